#include "emu/ioc/ioc_flash.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>

#include "emu/device_validation.h"
#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/ioc_exchange.h"
#include "emu/ioc/ioc_image_stream.h"
#include "emu/ioc/ioc_images.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/fw_download.h"
#include "wire/mpi/fw_image.h"
#include "wire/mpi/messages.h"

namespace emu {

namespace {

using namespace mpi_wire;

constexpr uint32_t kHeaderBytes = 128;

// The room of the region a download writes (emu/ioc/ioc_images.h: the firmware region takes a
// quarter of the flash, the BIOS region a sixteenth); a larger image is refused at its first
// piece.
uint64_t regionBytes(const Json &adapter, uint8_t type) {
  if (type == kMpiFwDownloadFirmware) return iocFlashRegion(adapter, kMpiFwImageFirmware).room;
  if (type == kMpiFwDownloadBiosRegion) return iocFlashRegion(adapter, kMpiFwImageBiosRegion).room;
  return getUnsigned(adapter, "flash_size", 16u << 20, UINT32_MAX);
}

uint16_t productOf(const Json &adapter, bool it) {
  const Json *fw = findObject(adapter, "firmware");
  const uint64_t fallback = it ? 0x2290 : 0x2291;
  return static_cast<uint16_t>(fw != nullptr ? getUnsigned(*fw, "product_id", fallback, 0xFFFF) : fallback);
}

// The loader reads an image as it comes (emu/ioc/ioc_image_stream.h): the checks read fields
// of the stream, which keeps what they ask for; a field still to come stops a check until it
// has come. The sums are the stream's, taken as the pieces pass.
using Stream = IocImageStream;

// The firmware header at `at`: as long as the loader reads it, signed either way.
bool signedHeader(Stream &s, uint64_t at) {
  if (!s.inside(at, kHeaderBytes)) return false;
  s.want(at, kHeaderBytes);
  if (s.u32(at) != kFwHeaderSignatureWord) return false;
  const bool mpi2 = s.u32(at + kFwHeaderSignature0) == kFwHeaderSignature0Word &&
                    s.u32(at + kFwHeaderSignature1) == kFwHeaderSignature1Word &&
                    s.u32(at + kFwHeaderSignature2) == kFwHeaderSignature2Word;
  return mpi2 || (s.u32(at + kFwHeaderSignature0) & kFwHeaderSignature0Mask) < 2;
}

// Whether the supported-devices image of the chain that starts `first` bytes after the header
// at `base` (offsets count from that header, and only go forward) names the chip.
bool supportsChip(Stream &s, uint64_t base, uint32_t first, const IocPciIds &ids) {
  uint64_t pos = base + first;
  for (int i = 0; i < 64 && pos > base && pos + kExtHeaderBytes <= s.total(); ++i) {
    s.want(pos, kSupportedDeviceList);
    if (s.u8(pos + kExtImageType) == kExtImageSupportedDevices) {
      const uint32_t count = s.u8(pos + kSupportedDeviceCount);
      s.want(pos + kSupportedDeviceList, uint64_t{count} * kSupportedDeviceBytes);
      for (uint32_t e = 0; e < count; ++e) {
        const uint64_t entry = pos + kSupportedDeviceList + uint64_t{e} * kSupportedDeviceBytes;
        if (entry + kSupportedDeviceBytes > s.total()) break;
        const uint16_t mask = s.u16(entry + kSupportedDeviceMask);
        if (static_cast<uint16_t>(ids.device & ~mask) == s.u16(entry + kSupportedDeviceId) &&
            ids.revision >= s.u8(entry + kSupportedLowRevision) &&
            ids.revision <= s.u8(entry + kSupportedHighRevision)) {
          return true;
        }
      }
      return false;
    }
    const uint32_t next = s.u32(pos + kExtNextImageOffset);
    if (next == 0 || base + next <= pos) break;
    pos = base + next;
  }
  return false;
}

// What a firmware image's checks leave to its end: the sum of its words (the plain form), or
// its header area's CRC (the component form).
enum class Sum : uint8_t { Words, Crc };

// The component form the IT firmware also takes: its tag, a header area inside the image whose
// CRC holds, then the firmware header, as long as the image, with the product and the chip
// (its extended images chain from the header's word at 124). The versions are those of the
// header area.
bool componentImageGood(const Json &adapter, Stream &s, Json *staged, Sum *sum) {
  if (iocFamily(adapter) != IocFamily::It || s.u32(kComponentTag) != kComponentTagWord) return false;
  const uint32_t area = s.u32(kComponentHeaderLength);
  if (area < kComponentFwVersion + 8 || area > s.total() || !signedHeader(s, area)) return false;
  // The image is as long as its firmware header says.
  if (uint64_t{area} + s.u32(uint64_t{area} + kFwHeaderImageSize) != s.total()) return false;
  if (s.u16(uint64_t{area} + kFwHeaderProductId) != productOf(adapter, true)) return false;
  if (!supportsChip(s, area, s.u32(uint64_t{area} + kFwHeaderExtendedImagesOffset), iocPciIds(adapter))) {
    return false;
  }
  *sum = Sum::Crc;
  (*staged)["version"] = hexText(s.u32(kComponentFwVersion));
  (*staged)["nvdata_version"] = hexText(s.u32(kComponentNvdataVersion));
  (*staged)["package_version"] = hexText(s.u32(kComponentPackageVersion));
  (*staged)["form"] = "component";
  return true;
}

// The firmware's own check of an image: the header where this family keeps it, the product
// and the chip, and (at its end) the word sum. Fills the versions of a good image.
bool firmwareImageGood(const Json &adapter, Stream &s, Json *staged, Sum *sum) {
  if (s.u32(0) == kComponentSignatureWord) return componentImageGood(adapter, s, staged, sum);
  const bool it = iocFamily(adapter) == IocFamily::It;
  const uint64_t at = it ? s.u32(kFwHeaderOffsetWord) : 0;
  if (!signedHeader(s, 0) || !signedHeader(s, at)) return false;
  if (s.u16(at + kFwHeaderProductId) != productOf(adapter, it)) return false;
  if (!supportsChip(s, at, s.u32(at + kFwHeaderNextImageOffset), iocPciIds(adapter))) return false;
  *sum = Sum::Words;
  (*staged)["version"] = hexText(s.u32(at + kFwHeaderFwVersion));
  (*staged)["nvdata_version"] = hexText(s.u32(at + kFwHeaderNvdataVersion));
  (*staged)["package_version"] = hexText(s.u32(at + kFwHeaderPackageVersion));
  return true;
}

bool sumHolds(Stream &s, Sum sum) {
  if (sum == Sum::Words) return s.wordSum() == 0;
  return s.componentCrc() == s.u32(kComponentCrc);
}

// Where the BIOS region's check of its ROM chain stands: the next image to check, and whether
// the chain has ended with its last image. A check stopped for bytes still to come takes up
// again at the image it stopped at; the images behind it are not read again.
struct RomWalk {
  bool started = false;
  bool ended = false;
  uint64_t at = 0;
};

// The BIOS region's own check: a chain of ROM images, each signed, with its PCI data structure
// and a byte sum of 0, the last one flagged.
bool romChainGood(Stream &s, RomWalk *walk) {
  while (walk->at < s.total()) {
    const uint64_t pos = walk->at;
    s.want(pos, kRomPcirPointer + 2);
    const uint16_t signature = s.u16(pos);
    if (signature != kRomSignature && signature != kRomBlankSignature) return false;
    const uint64_t pcir = pos + uint64_t{s.u16(pos + kRomPcirPointer)};
    if (pcir + kPcirSize > s.total()) return false;
    s.want(pcir, kPcirSize);
    if (s.u32(pcir) != kPcirSignatureWord) return false;
    const uint64_t bytes = uint64_t{s.u16(pcir + kPcirImageLength)} * kRomBlock;
    if (bytes == 0 || pos + bytes > s.total()) return false;
    if (signature == kRomSignature && s.byteSum(pos, pos + bytes) != 0) return false;
    const bool last = (s.u8(pcir + kPcirIndicator) & kPcirLastImage) != 0;
    walk->at = pos + bytes;
    s.forget(walk->at);
    if (last) return true;
  }
  return false;
}

// A BIOS region: the ROM chain, or on an IT adapter the component form, a header area whose
// CRC holds (known once the area has come) before the chain; the adapter keeps either as it
// was written.
bool biosRegionGood(const Json &adapter, Stream &s, RomWalk *walk) {
  const bool component = s.u32(0) == kComponentSignatureWord;
  if (component) {
    if (iocFamily(adapter) != IocFamily::It) return false;
    const uint32_t area = s.u32(kComponentHeaderLength);
    if (area < kComponentCrc + 4 || area > s.total()) return false;
  }
  if (!walk->started) {
    walk->started = true;
    walk->at = component ? kComponentBiosHeaderSize : 0;
  }
  if (!walk->ended) {
    if (!romChainGood(s, walk)) return false;
    walk->ended = true;
  }
  return !component || s.componentCrc() == s.u32(kComponentCrc);
}

bool flashRefuses(const Json &adapter) { return getBool(adapter, "flash_refuses", false); }
const char *const kWriteCounters[] = {"cpld_writes", "flash_writes"};

// A download in progress on a port: the loader's reading of what came so far, and the image
// as the flash will keep it (the firmware's compact text, the BIOS region's hex), never a
// copy of its bytes. It lives as the adapter's RAM does, for the run; the state file only
// sees a completed image.
struct Download {
  Download(uint8_t imageType, uint32_t size)
      : type(imageType), stream(size, imageType == kMpiFwDownloadBiosRegion) {}

  // The next piece: read and kept, and the checks taken as far as the image has come.
  void take(const Json &adapter, const uint8_t *bytes, size_t size) {
    stream.take(bytes, size);
    if (type == kMpiFwDownloadFirmware) text.add(bytes, size);
    if (type == kMpiFwDownloadBiosRegion) hex += hexOfBytes(bytes, size);
    if (verdict == Verdict::Open && stream.received() >= resumeAt) check(adapter);
    stream.release();
  }

  // The image's checks, from its start (the firmware's header checks once they have answered)
  // up to a field still to come.
  void check(const Json &adapter) {
    try {
      bool good = true;
      if (type == kMpiFwDownloadFirmware) {
        if (!headerChecked) {
          headerGood = firmwareImageGood(adapter, stream, &staged, &sum);
          headerChecked = true;
        }
        good = headerGood && sumHolds(stream, sum);
      } else if (type == kMpiFwDownloadBiosRegion) {
        good = biosRegionGood(adapter, stream, &rom);
      }
      verdict = good ? Verdict::Good : Verdict::Bad;
    } catch (const Stream::Later &later) {
      resumeAt = later.until;
    } catch (const Stream::Unreadable &) {
      verdict = Verdict::Bad;
    }
  }

  enum class Verdict : uint8_t { Open, Good, Bad };
  uint8_t type;
  Stream stream;
  IocImageTextWriter text;
  std::string hex;
  Json staged = Json::object();
  Sum sum = Sum::Words;
  RomWalk rom;
  bool headerChecked = false;
  bool headerGood = false;
  uint64_t resumeAt = 0;
  Verdict verdict = Verdict::Open;
};

std::map<uint32_t, Download> &downloads() {
  static std::map<uint32_t, Download> inProgress;
  return inProgress;
}

// A completed image: staged (firmware), or taken as it is (BIOS region, CPLD). False: refused.
bool completeImage(MpiExchange &x, Download &d) {
  if (flashRefuses(x.adapter)) return false;
  if (d.type == kMpiFwDownloadFirmware) {
    if (d.verdict != Download::Verdict::Good) return false;
    // The flash keeps the image as written; what it held is the backup now.
    d.staged["image"] = d.text.finish();
    x.adapter["firmware_backup"] = iocFlashFirmware(x.adapter);
    x.adapter["staged_firmware"] = std::move(d.staged);
  } else if (d.type == kMpiFwDownloadBiosRegion) {
    if (d.verdict != Download::Verdict::Good) return false;
    x.adapter["bios_region"] = std::move(d.hex);
  } else {
    x.adapter[kWriteCounters[0]] = getUnsigned(x.adapter, kWriteCounters[0], 0) + 1;
  }
  x.adapter[kWriteCounters[1]] = getUnsigned(x.adapter, kWriteCounters[1], 0) + 1;
  x.setChanged();
  return true;
}

void fwDownload(MpiExchange &x) {
  Bytes request = x.frame();
  const uint8_t type = request.u8(offsetof(MPI_FW_DOWNLOAD_REQUEST, imageType));
  const bool last = (request.u8(offsetof(MPI_FW_DOWNLOAD_REQUEST, msgFlags)) & kMpiFwDownloadLastSegment) != 0;
  const uint32_t total = request.u32(offsetof(MPI_FW_DOWNLOAD_REQUEST, totalImageSize));
  const uint32_t offset = request.u32(offsetof(MPI_FW_DOWNLOAD_REQUEST, imageOffset));
  const uint32_t size = request.u32(offsetof(MPI_FW_DOWNLOAD_REQUEST, imageSize));
  std::map<uint32_t, Download> &all = downloads();
  if (type != kMpiFwDownloadFirmware && type != kMpiFwDownloadBiosRegion && type != kMpiFwDownloadCpld) {
    all.erase(x.io.portNumber);
    x.status(MPI_IOCSTATUS_INVALID_FIELD);
    return;
  }
  if (offset == 0) {
    all.erase(x.io.portNumber);
    if (total == 0 || total > regionBytes(x.adapter, type)) {
      x.status(MPI_IOCSTATUS_INVALID_FIELD);
      return;
    }
    all.emplace(x.io.portNumber, Download(type, total));
  }
  auto found = all.find(x.io.portNumber);
  // Pieces come in order, each where the last one ended, all inside the announced image.
  if (found == all.end() || found->second.type != type || found->second.stream.total() != total ||
      offset != found->second.stream.received() || size > total - offset || size > x.written().size()) {
    all.erase(x.io.portNumber);
    x.status(MPI_IOCSTATUS_INVALID_STATE);
    return;
  }
  Download &d = found->second;
  d.take(x.adapter, x.written().data(), size);
  const bool complete = d.stream.complete();
  if (last != complete) {
    all.erase(x.io.portNumber);
    x.status(MPI_IOCSTATUS_INVALID_STATE);
    return;
  }
  if (!complete) {
    x.status(MPI_IOCSTATUS_SUCCESS);
    return;
  }
  const bool good = completeImage(x, d);
  all.erase(x.io.portNumber);
  x.status(good ? MPI_IOCSTATUS_SUCCESS : MPI_IOCSTATUS_INVALID_FIELD);
}

// The load check: what a download reads of the adapter (its staged image is read with the
// flash's images, emu/ioc/ioc_requests.cpp).
void checkFlash(const Json &, const Json &, const Json &adapter) {
  (void)flashRefuses(adapter);
  for (const char *counter : kWriteCounters) (void)getUnsigned(adapter, counter, 0);
}

const DeviceValidationRegistration flashValidation(PortKind::Adapter, checkFlash);

// The firmware takes each piece where the request holds it and answers with its reply alone.
const MpiRegistration fwDownloadRegistration(MPI_FUNCTION_FW_DOWNLOAD, fwDownload, MpiData::InPlace);

} // namespace

bool runStagedFirmware(Json &adapter) {
  Json *staged = findObject(adapter, "staged_firmware");
  if (staged == nullptr) return false;
  const Json s = *staged;
  objectMember(adapter, "firmware") = iocFlashFirmware(adapter);
  adapter.erase("staged_firmware");
  if (s.contains("version")) objectMember(adapter, "facts")["fw_version"] = s["version"];
  if (s.contains("nvdata_version")) {
    Json &nv = objectMember(adapter, "nvdata");
    nv["default"] = s["nvdata_version"];
    nv["persistent"] = s["nvdata_version"];
  }
  return true;
}

} // namespace emu
