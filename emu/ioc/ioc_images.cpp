#include "emu/ioc/ioc_images.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "emu/device_validation.h"
#include "emu/held_model.h"
#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/page_store.h"
#include "wire/mpi/fw_download.h"
#include "wire/mpi/fw_image.h"

namespace emu {

namespace {

using namespace mpi_wire;

// The head of the firmware image: its header, and a second header where the word at 44 says
// (where an MPI 2.6 adapter's library reads the version), whose extended images follow it.
constexpr uint32_t kFwSecondHeaderAt = 0x200;
constexpr uint32_t kFwHeaderBytes = 0x100;
// The header area of the component form.
constexpr uint32_t kComponentAreaBytes = 0x100;
// The extended images behind a firmware header (offsets from it): the supported devices, then
// the NVDATA image with the adapter's identity.
constexpr uint32_t kSupportedDevicesAt = 0x100;
constexpr uint32_t kSupportedDevicesBytes = 0x100;
constexpr uint32_t kNvdataAt = kSupportedDevicesAt + kSupportedDevicesBytes;
constexpr uint32_t kNvdataBytes = 0x400;
constexpr uint32_t kNvdataVersionAt = kExtHeaderBytes + 8;
constexpr uint16_t kNvdataIdentityAt = 6; // the identity record stands 4 x 6 bytes on

// Where the PCI data structure stands in each expansion-ROM image the region holds, and the
// bytes of an image.
constexpr uint32_t kPcirAt = 0x40;
constexpr uint32_t kPcirVendorId = 4;
constexpr uint32_t kPcirLength = 10;
constexpr uint32_t kRomImageBytes = 4 * kRomBlock;

uint32_t flashBytes(const Json &adapter) {
  return static_cast<uint32_t>(getUnsigned(adapter, "flash_size", 16u << 20, UINT32_MAX));
}

uint32_t word(const Json *object, const char *key, uint32_t fallback) {
  return object == nullptr ? fallback
                           : static_cast<uint32_t>(getUnsigned(*object, key, fallback, UINT32_MAX));
}

// The product a firmware object names: the 16 bits its header carries.
uint16_t productId(const Json *fw) {
  return fw == nullptr ? 0x2290 : static_cast<uint16_t>(getUnsigned(*fw, "product_id", 0x2290, 0xFFFF));
}

// A firmware image header with the versions and product of the adapter's firmware, signed as
// its MPI version signs it (an IT adapter's 2.6, an IR3 adapter's 2.5).
void putFirmwareHeader(Bytes h, const Json &adapter, const Json *fw) {
  const bool mpi26 = iocFamily(adapter) == IocFamily::It;
  h.put32(kFwHeaderSignature, kFwHeaderSignatureWord);
  h.put32(kFwHeaderSignature0, mpi26 ? kFwHeaderSignature0Word26 : kFwHeaderSignature0Word);
  h.put32(kFwHeaderSignature1, mpi26 ? kFwHeaderSignature1Word26 : kFwHeaderSignature1Word);
  h.put32(kFwHeaderSignature2, mpi26 ? kFwHeaderSignature2Word26 : kFwHeaderSignature2Word);
  h.put32(kFwHeaderFwVersion, word(fw, "version", 0x10000300));
  h.put32(kFwHeaderNvdataVersion, word(fw, "nvdata_version", 0x0E000003));
  h.put32(kFwHeaderPackageVersion, word(fw, "package_version", 0x10000200));
  h.put16(kFwHeaderProductId, productId(fw));
}

// The extended images of a firmware image, behind the firmware header h: the adapter's chip
// among the supported devices and the NVDATA image for the adapter (its vendor, chip and
// revision).
void putExtendedImages(Bytes h, const Json &adapter, const Json *fw) {
  const IocPciIds ids = iocPciIds(adapter);
  Bytes devices = h.sub(kSupportedDevicesAt, kSupportedDevicesBytes);
  devices.put8(kExtImageType, kExtImageSupportedDevices);
  devices.put32(kExtImageSize, kSupportedDevicesBytes);
  devices.put32(kExtNextImageOffset, kNvdataAt);
  devices.put8(kSupportedDeviceCount, 1);
  devices.put16(kSupportedDeviceList + kSupportedDeviceId, ids.device);
  devices.put8(kSupportedDeviceList + kSupportedLowRevision, 0);
  devices.put8(kSupportedDeviceList + kSupportedHighRevision, 0xFF);
  Bytes nvdata = h.sub(kNvdataAt, kNvdataBytes);
  nvdata.put8(kExtImageType, kExtImageNvdata);
  nvdata.put32(kExtImageSize, kNvdataBytes);
  nvdata.put32(kNvdataSignature, kNvdataSignatureWord);
  nvdata.put32(kNvdataVersionAt, word(fw, "nvdata_version", 0x0E000003));
  nvdata.put16(kNvdataIdentityWords, kNvdataIdentityAt);
  const uint32_t identity = 4u * kNvdataIdentityAt;
  nvdata.put16(kNvdataVendorId + identity, ids.vendor);
  nvdata.put16(kNvdataDeviceId + identity, ids.device);
  nvdata.put8(kNvdataRevision + identity, ids.revision);
}

// A firmware object's image: the one it was given ("image", the bytes a download wrote), or
// one made of its versions and form.
IocImage firmwareObjectImage(const Json &adapter, const Json *fw) {
  IocImage image;
  if (fw != nullptr && fw->contains("image")) {
    image.written = getString(*fw, "image");
    image.size = static_cast<uint32_t>(iocImageLength(image.written, "firmware image", flashBytes(adapter)));
    return image;
  }
  image.size = word(fw, "size", 0x100000);
  if (fw != nullptr && getString(*fw, "form", "plain") == "component") {
    // The header area, its versions and CRC, then the firmware header and its images.
    image.head.assign(kComponentAreaBytes + kNvdataAt + kNvdataBytes, 0);
    Bytes h(image.head.data(), image.head.size());
    h.put32(0, kComponentSignatureWord);
    h.put32(kComponentTag, kComponentTagWord);
    h.put32(kComponentHeaderLength, kComponentAreaBytes);
    h.put32(kComponentPackageVersion, word(fw, "package_version", 0x10000200));
    h.put32(kComponentFwVersion, word(fw, "version", 0x10000300));
    h.put32(kComponentNvdataVersion, word(fw, "nvdata_version", 0x0E000003));
    // The product id stands where the plain form has it too.
    h.put16(kFwHeaderProductId, productId(fw));
    h.put32(kComponentCrc, iocComponentCrc(image.head, kComponentAreaBytes));
    Bytes header = h.sub(kComponentAreaBytes);
    putFirmwareHeader(header, adapter, fw);
    header.put32(kFwHeaderExtendedImagesOffset, kSupportedDevicesAt);
    putExtendedImages(header, adapter, fw);
    return image;
  }
  image.head.assign(kFwSecondHeaderAt + kNvdataAt + kNvdataBytes, 0);
  Bytes h(image.head.data(), image.head.size());
  putFirmwareHeader(h, adapter, fw);
  h.put32(kFwHeaderOffsetWord, kFwSecondHeaderAt);
  Bytes header = h.sub(kFwSecondHeaderAt);
  putFirmwareHeader(header, adapter, fw);
  header.put32(kFwHeaderImageSize, image.size > kFwSecondHeaderAt ? image.size - kFwSecondHeaderAt : 0);
  header.put32(kFwHeaderNextImageOffset, kSupportedDevicesAt);
  putExtendedImages(header, adapter, fw);
  return image;
}

// The running firmware, or with `inFlash` what the flash holds.
IocImage firmwareImage(const Json &adapter, bool inFlash) {
  if (!inFlash) return firmwareObjectImage(adapter, findObject(adapter, "firmware"));
  const Json flashed = iocFlashFirmware(adapter);
  return firmwareObjectImage(adapter, &flashed);
}

void romImage(std::vector<uint8_t> &region, uint8_t codeType, uint32_t version, uint16_t device,
              bool last) {
  const size_t at = region.size();
  region.resize(at + kRomImageBytes, 0);
  Bytes r(region.data() + at, kRomImageBytes);
  r.put16(0, kRomSignature);
  r.put16(kRomPcirPointer, kPcirAt);
  Bytes pcir = r.sub(kPcirAt);
  pcir.putBytes(0, "PCIR", 4);
  pcir.put16(kPcirVendorId, 0x1FC4);
  pcir.put16(kPcirDeviceId, device);
  pcir.put16(kPcirLength, kPcirSizeRev3);
  pcir.put8(kPcirRevision, 3);
  pcir.put16(kPcirImageLength, kRomImageBytes / kRomBlock);
  pcir.put16(kPcirCodeRevision, static_cast<uint16_t>(version >> 16));
  pcir.put8(kPcirCodeType, codeType);
  pcir.put8(kPcirIndicator, last ? kPcirLastImage : 0);
  if (codeType == kRomCodeTypeX86) {
    pcir.put8(kPcirSizeRev3, static_cast<uint8_t>(version >> 8));
    pcir.put8(kPcirSizeRev3 + 1, static_cast<uint8_t>(version));
  } else {
    r.put8(kRomEfiVersion, static_cast<uint8_t>(version));
    r.put8(kRomEfiVersion + 1, static_cast<uint8_t>(version >> 8));
  }
  uint8_t sum = 0;
  for (size_t i = 0; i + 1 < kRomImageBytes; ++i) sum = static_cast<uint8_t>(sum + r.u8(i));
  r.put8(kRomImageBytes - 1, static_cast<uint8_t>(0x100 - sum));
}

// An FCode image's version text, made from its word (major, then three two-digit numbers).
void fcodeText(std::vector<uint8_t> &region, size_t at, uint32_t version) {
  char text[64];
  std::snprintf(text, sizeof text, "@(#) VX FCode Version %X.%02u.%02u.%02u\n", version >> 24,
                (version >> 16) & 0xFF, (version >> 8) & 0xFF, version & 0xFF);
  std::memcpy(region.data() + at + 0x80, text, std::strlen(text));
}

IocImage biosRegion(const Json &adapter) {
  IocImage image;
  // A region the adapter was given stands as it was written.
  if (adapter.contains("bios_region")) {
    image.head = hexBytes(getString(adapter, "bios_region"), "bios_region");
    image.size = static_cast<uint32_t>(image.head.size());
    return image;
  }
  const IocBiosVersions v = iocBiosVersions(adapter);
  const uint16_t device = static_cast<uint16_t>(getUnsigned(adapter, "pci_device_id", 0, 0xFFFF));
  if (v.x86 != 0) romImage(image.head, kRomCodeTypeX86, v.x86, device, v.efi == 0 && v.fcode == 0);
  if (v.efi != 0) romImage(image.head, kRomCodeTypeEfi, v.efi, device, v.fcode == 0);
  if (v.fcode != 0) {
    const size_t at = image.head.size();
    romImage(image.head, kRomCodeTypeFCode, v.fcode, device, true);
    fcodeText(image.head, at, v.fcode);
    Bytes r(image.head.data() + at, kRomImageBytes);
    r.put8(kRomImageBytes - 1, 0);
    uint8_t sum = 0;
    for (size_t i = 0; i < kRomImageBytes; ++i) sum = static_cast<uint8_t>(sum + r.u8(i));
    r.put8(kRomImageBytes - 1, static_cast<uint8_t>(0x100 - sum));
  }
  image.size = static_cast<uint32_t>(image.head.size());
  return image;
}

// The manufacturing block: the NVRAM copy of every manufacturing page, header included, in page
// order.
IocImage manufacturingBlock(const Json &adapter) {
  constexpr uint8_t kManufacturingPages = 0x09;
  static const Json kNoPort = Json::object(); // the manufacturing pages do not depend on the port
  IocImage image;
  for (uint8_t number = 0; number < 16; ++number) {
    PageImage page;
    if (!readPage(kNoPort, adapter, PageKey{kManufacturingPages, number, 0}, PageCopy::Nvram, &page)) continue;
    image.head.insert(image.head.end(), page.bytes.begin(), page.bytes.end());
  }
  image.size = static_cast<uint32_t>(image.head.size());
  return image;
}

// The load check: every member of each firmware object the flash keeps, also where the bytes
// it was given stand in for the image its members make (a reset makes the staged one's
// versions the adapter's, a download compares its product).
void checkFirmwareObjects(const Json &, const Json &, const Json &adapter) {
  for (const char *name : {"firmware", "staged_firmware", "firmware_backup"}) {
    const Json *fw = findObject(adapter, name);
    if (fw == nullptr) continue;
    for (const char *key : {"version", "nvdata_version", "package_version", "size"}) (void)word(fw, key, 0);
    (void)productId(fw);
    (void)getString(*fw, "form", "plain");
    if (fw->contains("image")) {
      (void)iocImageLength(getString(*fw, "image"), "firmware image", flashBytes(adapter));
    }
  }
}

const DeviceValidationRegistration firmwareValidation(PortKind::Adapter, checkFirmwareObjects);

} // namespace

uint32_t iocComponentCrcByte(uint32_t crc, uint8_t byte) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ ((c & 1) != 0 ? 0xEDB88320u : 0);
      t[i] = c;
    }
    return t;
  }();
  return table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

uint32_t iocComponentCrc(const std::vector<uint8_t> &b, uint32_t area) {
  uint32_t crc = 0;
  for (uint32_t i = 0; i < area && i < b.size(); ++i) {
    if (i >= kComponentCrc && i < kComponentCrc + 4) continue;
    crc = iocComponentCrcByte(crc, b[i]);
  }
  return crc;
}

IocBiosVersions iocBiosVersions(const Json &adapter) {
  const Json *bios = findObject(adapter, "bios");
  IocBiosVersions v;
  v.x86 = word(bios, "x86", 0x08120100);
  v.efi = word(bios, "efi", 0x0E020000);
  v.fcode = word(bios, "fcode", 0);
  return v;
}

Json iocFlashFirmware(const Json &adapter) {
  const Json *fw = findObject(adapter, "firmware");
  Json flashed = fw != nullptr ? *fw : Json::object();
  const Json *staged = findObject(adapter, "staged_firmware");
  if (staged == nullptr) return flashed;
  for (const char *key : kFlashedFirmwareMembers) {
    if (staged->contains(key)) {
      flashed[key] = (*staged)[key];
    } else {
      flashed.erase(key); // in the form and with the bytes it was written with
    }
  }
  for (const char *key : {"version", "nvdata_version", "package_version"}) {
    if (staged->contains(key)) flashed[key] = (*staged)[key];
  }
  return flashed;
}

std::vector<IocFlashRegion> iocFlashLayout(const Json &adapter) {
  // Each region's place and room in sixteenths of the flash.
  static const struct {
    uint8_t imageType;
    uint32_t at, room;
  } kLayout[] = {{kMpiFwImageFirmware, 0, 4},
                 {kMpiFwImageBackup, 4, 4},
                 {kMpiFwImageBiosRegion, 8, 1},
                 {kMpiFwImageManufacturing, 15, 1}};
  const uint64_t flash = flashBytes(adapter);
  std::vector<IocFlashRegion> layout;
  for (const auto &r : kLayout) {
    layout.push_back(IocFlashRegion{r.imageType, static_cast<uint32_t>(flash * r.at / 16),
                                    static_cast<uint32_t>(flash * r.room / 16)});
  }
  return layout;
}

IocFlashRegion iocFlashRegion(const Json &adapter, uint8_t imageType) {
  for (const IocFlashRegion &r : iocFlashLayout(adapter)) {
    if (r.imageType == imageType) return r;
  }
  return IocFlashRegion{imageType, 0, 0};
}

IocImage iocImage(const Json &adapter, uint8_t imageType) {
  switch (imageType) {
  case kMpiFwImageRunning:
    return firmwareImage(adapter, false);
  case kMpiFwImageFirmware:
    return firmwareImage(adapter, true);
  case kMpiFwImageBackup: {
    // Until a download keeps the firmware it replaced, the backup holds the flash's.
    const Json *backup = findObject(adapter, "firmware_backup");
    return backup != nullptr ? firmwareObjectImage(adapter, backup) : firmwareImage(adapter, true);
  }
  case kMpiFwImageManufacturing:
    return manufacturingBlock(adapter);
  case kMpiFwImageBiosRegion:
    return biosRegion(adapter);
  case kMpiFwImageFlash: {
    IocImage flash;
    flash.size = flashBytes(adapter);
    for (const IocFlashRegion &r : iocFlashLayout(adapter)) {
      flash.placed.push_back(IocPlacedImage{r.at, r.room, iocImage(adapter, r.imageType)});
    }
    return flash;
  }
  default:
    return IocImage();
  }
}

namespace {

// The images made of one adapter, by type.
struct IocImageSet {
  mutable std::map<uint8_t, std::shared_ptr<const IocImage>> made;
};

} // namespace

std::shared_ptr<const IocImage> heldIocImage(const Json &adapter, uint8_t imageType) {
  static HeldModels<IocImageSet> &held = *new HeldModels<IocImageSet>;
  static std::mutex &guard = *new std::mutex;
  const std::shared_ptr<const IocImageSet> set = held.get(adapter, [] { return IocImageSet(); });
  {
    std::lock_guard<std::mutex> lock(guard);
    const auto it = set->made.find(imageType);
    if (it != set->made.end()) return it->second;
  }
  auto image = std::make_shared<const IocImage>(iocImage(adapter, imageType));
  std::lock_guard<std::mutex> lock(guard);
  return set->made.emplace(imageType, std::move(image)).first->second;
}

std::string iocImageText(const std::vector<uint8_t> &bytes) {
  IocImageTextWriter writer;
  writer.add(bytes.data(), bytes.size());
  return writer.finish();
}

void IocImageTextWriter::add(const uint8_t *bytes, size_t size) {
  size_t at = 0;
  while (at < size) {
    if (run_ == 0) {
      value_ = bytes[at++];
      run_ = 1;
      continue;
    }
    if (bytes[at] != value_) {
      endRun();
      continue;
    }
    // Erased or zeroed flash is most of a large image: its runs are measured a word at a time.
    size_t end = at;
    const uint8_t value = value_;
    const uint64_t pattern = 0x0101010101010101ull * value;
    for (uint64_t w = 0; end + 8 <= size; end += 8) {
      std::memcpy(&w, bytes + end, 8);
      if (w != pattern) break;
    }
    while (end < size && bytes[end] == value) ++end;
    run_ += end - at;
    at = end;
  }
}

void IocImageTextWriter::endRun() {
  if (run_ >= kImageRunBytes) {
    char run[32];
    std::snprintf(run, sizeof run, "(%zxx%02x)", run_, value_);
    text_ += run;
  } else if (run_ > 0) {
    uint8_t same[kImageRunBytes];
    std::memset(same, value_, run_);
    text_ += hexOfBytes(same, run_);
  }
  run_ = 0;
}

std::string IocImageTextWriter::finish() {
  endRun();
  std::string text;
  text.swap(text_);
  return text;
}

namespace {

// Where the bytes of an image text go: appended to `all`, and those from image offset `from`
// on copied into `window` (as far as it goes); none kept without either.
struct ImageSink {
  std::vector<uint8_t> *all = nullptr;
  const Bytes *window = nullptr;
  uint64_t from = 0;
};

// The part of the `length` bytes at image offset `at` that falls into the sink's window: its
// start in the window and in the bytes, and its length (0: none).
struct Overlap {
  size_t windowAt = 0;
  size_t bytesAt = 0;
  size_t length = 0;
};
Overlap overlapOf(const ImageSink &sink, uint64_t at, uint64_t length) {
  Overlap o;
  if (sink.window == nullptr) return o;
  const uint64_t begin = std::max(at, sink.from);
  const uint64_t end = std::min(at + length, sink.from + sink.window->size());
  if (begin >= end) return o;
  o.windowAt = static_cast<size_t>(begin - sink.from);
  o.bytesAt = static_cast<size_t>(begin - at);
  o.length = static_cast<size_t>(end - begin);
  return o;
}

// Reads an image text into the sink; answers the count of its bytes.
uint64_t readImageText(const std::string &text, const char *member, uint64_t limit, const ImageSink &sink) {
  const auto bad = [member](const char *why) {
    return StateError(std::string("member \"") + member + "\" " + why);
  };
  uint64_t total = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('(', at);
    const size_t plainEnd = open == std::string::npos ? text.size() : open;
    if (plainEnd > at) {
      const std::vector<uint8_t> plain = hexBytes(text.substr(at, plainEnd - at), member);
      const Overlap o = overlapOf(sink, total, plain.size());
      if (o.length > 0) sink.window->putBytes(o.windowAt, plain.data() + o.bytesAt, o.length);
      total += plain.size();
      if (total > limit) throw bad("is longer than the adapter's flash");
      if (sink.all != nullptr) sink.all->insert(sink.all->end(), plain.begin(), plain.end());
    }
    if (open == std::string::npos) break;
    const size_t close = text.find(')', open);
    const size_t times = text.find('x', open);
    if (close == std::string::npos || times == std::string::npos || times > close || times == open + 1 ||
        close != times + 3) {
      throw bad("holds a run that is not \"(<count>x<byte>)\"");
    }
    uint64_t count = 0;
    for (size_t i = open + 1; i < times; ++i) {
      const char c = text[i];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) throw bad("holds a run whose count is not hex");
      count = count * 16 + static_cast<uint64_t>(d);
      if (count > limit) throw bad("is longer than the adapter's flash");
    }
    const std::vector<uint8_t> value = hexBytes(text.substr(times + 1, 2), member);
    if (count == 0 || value.size() != 1) throw bad("holds a run that is not \"(<count>x<byte>)\"");
    if (total + count > limit) throw bad("is longer than the adapter's flash");
    const Overlap o = overlapOf(sink, total, count);
    if (o.length > 0) sink.window->fill(o.windowAt, o.length, value[0]);
    total += count;
    if (sink.all != nullptr) sink.all->insert(sink.all->end(), count, value[0]);
    at = close + 1;
  }
  return total;
}

} // namespace

std::vector<uint8_t> iocImageBytes(const std::string &text, const char *member, uint64_t limit) {
  std::vector<uint8_t> bytes;
  ImageSink sink;
  sink.all = &bytes;
  readImageText(text, member, limit, sink);
  return bytes;
}

uint64_t iocImageLength(const std::string &text, const char *member, uint64_t limit) {
  return readImageText(text, member, limit, ImageSink());
}

size_t readIocImage(const IocImage &image, uint32_t offset, Bytes out) {
  if (offset >= image.size) return 0;
  const size_t count = std::min<size_t>(out.size(), image.size - offset);
  out.fill(0, count, 0xFF);
  if (!image.written.empty()) {
    // The text was checked when the image was made.
    ImageSink sink;
    const Bytes window = out.sub(0, count);
    sink.window = &window;
    sink.from = offset;
    readImageText(image.written, "firmware image", image.size, sink);
  } else if (offset < image.head.size()) {
    out.putBytes(0, image.head.data() + offset, std::min(count, image.head.size() - offset));
  }
  // The regions of the flash that the window reaches, each as far as its room goes.
  for (const IocPlacedImage &p : image.placed) {
    const uint64_t begin = std::max<uint64_t>(offset, p.at);
    const uint64_t end =
        std::min<uint64_t>(uint64_t{offset} + count, uint64_t{p.at} + std::min(p.room, p.image.size));
    if (begin >= end) continue;
    readIocImage(p.image, static_cast<uint32_t>(begin - p.at),
                 out.sub(static_cast<size_t>(begin - offset), static_cast<size_t>(end - begin)));
  }
  return count;
}

} // namespace emu
