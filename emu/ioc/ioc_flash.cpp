#include "emu/ioc/ioc_flash.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <vector>

#include "emu/device_validation.h"
#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/ioc_exchange.h"
#include "emu/ioc/ioc_images.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/fw_download.h"
#include "wire/mpi/fw_image.h"
#include "wire/mpi/messages.h"

namespace emu {

namespace {

using namespace mpi_wire;

constexpr uint32_t kHeaderBytes = 128;

// The room a region of the flash has: the firmware region and the BIOS region take a quarter
// and a sixteenth of the flash; a larger image is refused at its first piece.
uint64_t regionBytes(const Json &adapter, uint8_t type) {
  const uint64_t flash = getUnsigned(adapter, "flash_size", 16u << 20, UINT32_MAX);
  if (type == kMpiFwDownloadFirmware) return flash / 4;
  if (type == kMpiFwDownloadBiosRegion) return flash / 16;
  return flash;
}

// A download in progress on a port: what came so far. It lives as the adapter's RAM does,
// for the run; the state file only sees a completed image.
struct Download {
  uint8_t type = 0;
  uint32_t total = 0;
  std::vector<uint8_t> bytes;
};

std::map<uint32_t, Download> &downloads() {
  static std::map<uint32_t, Download> inProgress;
  return inProgress;
}

uint32_t u32(const std::vector<uint8_t> &b, uint64_t at) {
  if (at > b.size() || b.size() - at < 4) return 0;
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t u16(const std::vector<uint8_t> &b, uint64_t at) {
  if (at > b.size() || b.size() - at < 2) return 0;
  uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

bool signedHeader(const std::vector<uint8_t> &b, uint64_t at) {
  if (at > b.size() || b.size() - at < kHeaderBytes || u32(b, at) != kFwHeaderSignatureWord) return false;
  const bool mpi2 = u32(b, at + kFwHeaderSignature0) == kFwHeaderSignature0Word &&
                    u32(b, at + kFwHeaderSignature1) == kFwHeaderSignature1Word &&
                    u32(b, at + kFwHeaderSignature2) == kFwHeaderSignature2Word;
  return mpi2 || (u32(b, at + kFwHeaderSignature0) & kFwHeaderSignature0Mask) < 2;
}

// Whether the supported-devices image of the chain that starts `first` bytes after the header
// at `base` (offsets count from that header) names the chip.
bool supportsChip(const std::vector<uint8_t> &b, uint64_t base, uint32_t first, const IocPciIds &ids) {
  uint64_t pos = base + first;
  for (int i = 0; i < 64 && pos > base && pos + kExtHeaderBytes <= b.size(); ++i) {
    if (b[pos + kExtImageType] == kExtImageSupportedDevices) {
      const uint32_t count = b[pos + kSupportedDeviceCount];
      for (uint32_t e = 0; e < count; ++e) {
        const uint64_t entry = pos + kSupportedDeviceList + uint64_t{e} * kSupportedDeviceBytes;
        if (entry + kSupportedDeviceBytes > b.size()) break;
        const uint16_t mask = u16(b, entry + kSupportedDeviceMask);
        if (static_cast<uint16_t>(ids.device & ~mask) == u16(b, entry + kSupportedDeviceId) &&
            ids.revision >= b[entry + kSupportedLowRevision] &&
            ids.revision <= b[entry + kSupportedHighRevision]) {
          return true;
        }
      }
      return false;
    }
    const uint32_t next = u32(b, pos + kExtNextImageOffset);
    if (next == 0 || base + next <= pos) break;
    pos = base + next;
  }
  return false;
}

uint16_t productOf(const Json &adapter, bool it) {
  const Json *fw = findObject(adapter, "firmware");
  const uint64_t fallback = it ? 0x2290 : 0x2291;
  return static_cast<uint16_t>(fw != nullptr ? getUnsigned(*fw, "product_id", fallback, 0xFFFF) : fallback);
}

// The component form the IT firmware also takes: its tag, a header area inside the image whose
// CRC holds, then the firmware header, as long as the image, with the product and the chip
// (its extended images chain from the header's word at 124). The versions are those of the
// header area.
bool componentImageGood(const Json &adapter, const std::vector<uint8_t> &b, Json *staged) {
  if (iocFamily(adapter) != IocFamily::It || u32(b, kComponentTag) != kComponentTagWord) return false;
  const uint32_t area = u32(b, kComponentHeaderLength);
  if (area < kComponentFwVersion + 8 || area > b.size()) return false;
  if (iocComponentCrc(b, area) != u32(b, kComponentCrc) || !signedHeader(b, area)) return false;
  // The image is as long as its firmware header says.
  if (uint64_t{area} + u32(b, uint64_t{area} + kFwHeaderImageSize) != b.size()) return false;
  if (u16(b, uint64_t{area} + kFwHeaderProductId) != productOf(adapter, true)) return false;
  if (!supportsChip(b, area, u32(b, uint64_t{area} + kFwHeaderExtendedImagesOffset), iocPciIds(adapter))) {
    return false;
  }
  (*staged)["version"] = hexText(u32(b, kComponentFwVersion));
  (*staged)["nvdata_version"] = hexText(u32(b, kComponentNvdataVersion));
  (*staged)["package_version"] = hexText(u32(b, kComponentPackageVersion));
  (*staged)["form"] = "component";
  return true;
}

// The firmware's own check of a completed image: the header where this family keeps it, the
// word sum, the product and the chip. Fills the versions of a good image.
bool firmwareImageGood(const Json &adapter, const std::vector<uint8_t> &b, Json *staged) {
  if (u32(b, 0) == kComponentSignatureWord) return componentImageGood(adapter, b, staged);
  const bool it = iocFamily(adapter) == IocFamily::It;
  const uint64_t at = it ? u32(b, kFwHeaderOffsetWord) : 0;
  if (!signedHeader(b, 0) || !signedHeader(b, at)) return false;
  uint32_t sum = 0;
  for (size_t i = 0; i + 4 <= b.size(); i += 4) sum += u32(b, i);
  if (sum != 0) return false;
  if (u16(b, at + kFwHeaderProductId) != productOf(adapter, it)) return false;
  if (!supportsChip(b, at, u32(b, at + kFwHeaderNextImageOffset), iocPciIds(adapter))) return false;
  (*staged)["version"] = hexText(u32(b, at + kFwHeaderFwVersion));
  (*staged)["nvdata_version"] = hexText(u32(b, at + kFwHeaderNvdataVersion));
  (*staged)["package_version"] = hexText(u32(b, at + kFwHeaderPackageVersion));
  return true;
}

// The BIOS region's own check: a chain of ROM images from `pos`, each signed, with its PCI data
// structure and a byte sum of 0, the last one flagged.
bool romChainGood(const std::vector<uint8_t> &b, size_t pos) {
  while (pos < b.size()) {
    const uint16_t signature = u16(b, pos);
    if (signature != kRomSignature && signature != kRomBlankSignature) return false;
    const uint64_t pcir = pos + uint64_t{u16(b, pos + kRomPcirPointer)};
    if (pcir + 24 > b.size() || std::memcmp(b.data() + pcir, "PCIR", 4) != 0) return false;
    const uint64_t bytes = uint64_t{u16(b, pcir + kPcirImageLength)} * kRomBlock;
    if (bytes == 0 || pos + bytes > b.size()) return false;
    uint8_t sum = 0;
    for (uint64_t i = pos; i < pos + bytes; ++i) sum = static_cast<uint8_t>(sum + b[i]);
    if (signature == kRomSignature && sum != 0) return false;
    pos += bytes;
    if ((b[pcir + kPcirIndicator] & kPcirLastImage) != 0) return true;
  }
  return false;
}

// A BIOS region: the ROM chain, or on an IT adapter the component form, a header area whose
// CRC holds before the chain; the adapter keeps either as it was written.
bool biosRegionGood(const Json &adapter, const std::vector<uint8_t> &b) {
  if (u32(b, 0) != kComponentSignatureWord) return romChainGood(b, 0);
  if (iocFamily(adapter) != IocFamily::It) return false;
  const uint32_t area = u32(b, kComponentHeaderLength);
  if (area < kComponentCrc + 4 || area > b.size() || iocComponentCrc(b, area) != u32(b, kComponentCrc)) return false;
  return romChainGood(b, kComponentBiosHeaderSize);
}

bool flashRefuses(const Json &adapter) { return getBool(adapter, "flash_refuses", false); }
const char *const kWriteCounters[] = {"cpld_writes", "flash_writes"};

// A completed image: staged (firmware), or taken as it is (BIOS region, CPLD). False: refused.
bool completeImage(MpiExchange &x, const Download &d) {
  if (flashRefuses(x.adapter)) return false;
  if (d.type == kMpiFwDownloadFirmware) {
    Json staged = Json::object();
    if (!firmwareImageGood(x.adapter, d.bytes, &staged)) return false;
    // The flash keeps the image as written; what it held is the backup now.
    staged["image"] = iocImageText(d.bytes);
    x.adapter["firmware_backup"] = iocFlashFirmware(x.adapter);
    x.adapter["staged_firmware"] = staged;
  } else if (d.type == kMpiFwDownloadBiosRegion) {
    if (!biosRegionGood(x.adapter, d.bytes)) return false;
    x.adapter["bios_region"] = hexOfBytes(d.bytes.data(), d.bytes.size());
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
    Download fresh;
    fresh.type = type;
    fresh.total = total;
    fresh.bytes.reserve(total);
    all[x.io.portNumber] = std::move(fresh);
  }
  auto found = all.find(x.io.portNumber);
  // Pieces come in order, each where the last one ended, all inside the announced image.
  if (found == all.end() || found->second.type != type || found->second.total != total ||
      offset != found->second.bytes.size() || size > total - offset || size > x.written().size()) {
    all.erase(x.io.portNumber);
    x.status(MPI_IOCSTATUS_INVALID_STATE);
    return;
  }
  Download &d = found->second;
  Bytes data = x.written();
  d.bytes.insert(d.bytes.end(), data.data(), data.data() + size);
  const bool complete = d.bytes.size() == d.total;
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

const MpiRegistration fwDownloadRegistration(MPI_FUNCTION_FW_DOWNLOAD, fwDownload);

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
