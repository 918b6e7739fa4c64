#include "emu/ioc/ioc_images.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "wire/mpi/fw_image.h"

namespace emu {

namespace {

using namespace mpi_wire;

// The head of the firmware image: its header, and a second header where the word at 44 says
// (where an MPI 2.6 adapter's library reads the version).
constexpr uint32_t kFwSecondHeaderAt = 0x200;
constexpr uint32_t kFwHeaderBytes = 0x100;
// The header area of the component form.
constexpr uint32_t kComponentAreaBytes = 0x100;

// Where the PCI data structure stands in each expansion-ROM image the region holds, and the
// bytes of an image.
constexpr uint32_t kPcirAt = 0x40;
constexpr uint32_t kPcirVendorId = 4;
constexpr uint32_t kPcirLength = 10;
constexpr uint32_t kRomImageBytes = 4 * kRomBlock;

uint32_t word(const Json *object, const char *key, uint32_t fallback) {
  return object == nullptr ? fallback
                           : static_cast<uint32_t>(getUnsigned(*object, key, fallback, UINT32_MAX));
}

// A firmware image header with the versions and product of the adapter's firmware.
void putFirmwareHeader(Bytes h, const Json *fw) {
  h.put32(kFwHeaderSignature, kFwHeaderSignatureWord);
  h.put32(kFwHeaderSignature0, kFwHeaderSignature0Word);
  h.put32(kFwHeaderSignature1, kFwHeaderSignature1Word);
  h.put32(kFwHeaderSignature2, kFwHeaderSignature2Word);
  h.put32(kFwHeaderFwVersion, word(fw, "version", 0x10000300));
  h.put32(kFwHeaderNvdataVersion, word(fw, "nvdata_version", 0x0E000003));
  h.put32(kFwHeaderPackageVersion, word(fw, "package_version", 0x10000200));
  h.put16(kFwHeaderProductId, static_cast<uint16_t>(word(fw, "product_id", 0x2290)));
}

// The running firmware, or with `inFlash` what the flash holds: a downloaded image that waits
// for the next reset ("staged_firmware") stands there with its versions and form.
IocImage firmwareImage(const Json &adapter, bool inFlash) {
  const Json *fw = findObject(adapter, "firmware");
  const Json *staged = inFlash ? findObject(adapter, "staged_firmware") : nullptr;
  Json flashed;
  if (staged != nullptr) {
    flashed = fw != nullptr ? *fw : Json::object();
    for (const char *key : {"version", "nvdata_version", "package_version"}) {
      if (staged->contains(key)) flashed[key] = (*staged)[key];
    }
    // In the form it was written in.
    if (staged->contains("form")) {
      flashed["form"] = (*staged)["form"];
    } else {
      flashed.erase("form");
    }
    fw = &flashed;
  }
  IocImage image;
  image.size = word(fw, "size", 0x100000);
  if (fw != nullptr && getString(*fw, "form", "plain") == "component") {
    // The header area, its versions and CRC, then the firmware header.
    image.head.assign(kComponentAreaBytes + kFwHeaderBytes, 0);
    Bytes h(image.head.data(), image.head.size());
    h.put32(0, kComponentSignatureWord);
    h.put32(kComponentTag, kComponentTagWord);
    h.put32(kComponentHeaderLength, kComponentAreaBytes);
    h.put32(kComponentPackageVersion, word(fw, "package_version", 0x10000200));
    h.put32(kComponentFwVersion, word(fw, "version", 0x10000300));
    h.put32(kComponentNvdataVersion, word(fw, "nvdata_version", 0x0E000003));
    // The product id stands where the plain form has it too.
    h.put16(kFwHeaderProductId, static_cast<uint16_t>(word(fw, "product_id", 0x2290)));
    h.put32(kComponentCrc, iocComponentCrc(image.head, kComponentAreaBytes));
    putFirmwareHeader(h.sub(kComponentAreaBytes), fw);
    return image;
  }
  image.head.assign(kFwSecondHeaderAt + kFwHeaderBytes, 0);
  Bytes h(image.head.data(), image.head.size());
  putFirmwareHeader(h, fw);
  h.put32(kFwHeaderOffsetWord, kFwSecondHeaderAt);
  h.putBytes(kFwSecondHeaderAt, image.head.data(), kFwHeaderBytes);
  return image;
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

} // namespace

uint32_t iocComponentCrc(const std::vector<uint8_t> &b, uint32_t area) {
  uint32_t crc = 0;
  for (uint32_t i = 0; i < area && i < b.size(); ++i) {
    if (i >= kComponentCrc && i < kComponentCrc + 4) continue;
    crc ^= b[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320u : 0);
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

IocImage iocImage(const Json &adapter, uint8_t imageType) {
  switch (imageType) {
  case kMpiFwImageRunning:
    return firmwareImage(adapter, false);
  case kMpiFwImageFirmware:
    return firmwareImage(adapter, true);
  case kMpiFwImageBiosRegion:
    return biosRegion(adapter);
  case kMpiFwImageFlash: {
    IocImage flash = firmwareImage(adapter, true);
    flash.size = static_cast<uint32_t>(getUnsigned(adapter, "flash_size", 16u << 20, UINT32_MAX));
    return flash;
  }
  default:
    return IocImage();
  }
}

size_t readIocImage(const IocImage &image, uint32_t offset, Bytes out) {
  if (offset >= image.size) return 0;
  const size_t count = std::min<size_t>(out.size(), image.size - offset);
  out.fill(0, count, 0xFF);
  if (offset < image.head.size()) {
    out.putBytes(0, image.head.data() + offset, std::min(count, image.head.size() - offset));
  }
  return count;
}

} // namespace emu
