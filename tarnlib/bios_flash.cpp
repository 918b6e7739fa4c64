// The BIOS region written by the flash command: the new ROM image checked, the images it does
// not bring fetched from the adapter's flash, and the region rebuilt (device ids, last-image
// flag, sums) and written as one BIOS-region download.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "tarnlib/bios_flash.h"
#include "tarnlib/flash.h"
#include "tarnlib/upload.h"
#include "wire/mpi/fw_download.h"
#include "wire/mpi/fw_image.h"
#include "wire/mpi/fw_image_words.h"
#include "wire/product/mpi_product.h"

namespace tarnlib {

namespace {

using namespace mpi_wire;
using Bytes = std::vector<uint8_t>;

// Kept clear of the ROM code types: doBiosFcodeDownload sets it only in a copy that writes whole
// regions, and such an image is sent on before its code type could be compared.
constexpr uint8_t kCodeTypeBiosRegion = 6;
constexpr uint32_t kPcirHead = 24; // the bytes of the PCI data structure read
// 16 MiB, 16777216 bytes: the largest region that is read back and the largest size a ROM image is
// stretched to from its own length field.
constexpr uint32_t kRegionLimit = 16u << 20;

// A field the caller has bounded.
uint16_t get16(const uint8_t *p) { return FwImageBytes::half(p); }

// The PCI data structure of the ROM image at `at` (inside n bytes), or none.
bool pcirOf(const uint8_t *bytes, size_t n, size_t at, size_t *pcir) {
  // The first test keeps n - at from wrapping below zero; the second leaves room for the two bytes
  // of the pointer read next.
  if (at > n || n - at < kRomPcirPointer + 2) return false;
  // The pointer counts from the start of its own ROM image, so the offset handed back counts from
  // the start of the whole buffer: an image at 0x8000 with pointer 0x1C gives 0x801C.
  const size_t p = at + get16(bytes + at + kRomPcirPointer);
  if (p > n || n - p < kPcirHead || std::memcmp(bytes + p, "PCIR", 4) != 0) return false;
  *pcir = p;
  return true;
}

// The length is passed along because ROM images hold zero bytes, at which a C string search would
// stop.
bool hasText(const uint8_t *bytes, size_t n, const char *text) {
  const size_t k = std::strlen(text);
  return std::search(bytes, bytes + n, text, text + k) != bytes + n;
}

// The BIOS family of a chip: the family's first id, the chip's own id for one that is a
// family of its own, else an id no chip has.
template <typename Copy> uint16_t biosFamily(uint16_t id) {
  // Two ids are compatible when this gives the same value for both. An unlisted id is shifted by a
  // fixed 100, so two unlisted ids match only when they are equal.
  if (Copy::kBiosFamily.holds(id)) return Copy::kBiosFamily.ids[0];
  if (Copy::kBiosSingles.holds(id)) return id;
  return static_cast<uint16_t>(id + 100);
}

// Whether a vendor-extension image belongs to the x86 (0x10) or the EFI (0x30) BIOS.
bool extensionOf(const uint8_t *rom, size_t n, uint8_t codeType) {
  // Byte 59 is the last one read here, hence the 60. A shorter image belongs to neither BIOS.
  if (n < 60 || std::memcmp(rom + 4, "QENL", 4) != 0 || rom[52] != 2) return false;
  // The high half of the byte names the owner; the low half is ignored, so 0x31 counts as EFI just
  // as 0x30 does.
  const uint8_t owner = rom[59] & 0xF0;
  return (codeType == kRomCodeTypeX86 && owner == 0x10) || (codeType == kRomCodeTypeEfi && owner == 0x30);
}

// The pieces of a new image by code type.
struct Pieces {
  Bytes x86, efi, fcode, extra;
};

// Splits the image at its ROM images; a position without a PCI data structure ends the walk.
Pieces GetCoreImage(const uint8_t *image, size_t length) {
  // On return the vectors hold copies, so the caller's image may go away. A type the image does
  // not bring stays empty, which tells doBiosFcodeDownload to fetch it from the flash.
  Pieces p;
  size_t pos = 0;
  while (pos < length) {
    size_t pcir = 0;
    if (!pcirOf(image, length, pos, &pcir)) break;
    const size_t bytes = size_t{get16(image + pcir + kPcirImageLength)} * kRomBlock;
    // A stated length of zero would leave pos where it is and the loop would never end.
    if (bytes == 0) break;
    // An image that claims more than is left is cut at the end of the buffer.
    const size_t take = std::min(bytes, length - pos);
    const uint8_t type = image[pcir + kPcirCodeType];
    Bytes *into = type == kRomCodeTypeX86 ? &p.x86 : type == kRomCodeTypeEfi ? &p.efi
                  : type == kRomCodeTypeFCode ? &p.fcode : nullptr;
    // The first image of another code type takes everything up to the end with it, so whatever
    // follows it stays in its order and is not sorted by type.
    if (into == nullptr) {
      p.extra.assign(image + pos, image + length);
      break;
    }
    // A second image of the same type replaces the first instead of joining it.
    into->assign(image + pos, image + pos + take);
    pos += take;
  }
  return p;
}

// Makes one image fit its place in the rebuilt region: device id, last-image flag, length and sum,
// in that order because the sum covers the earlier changes. An empty image has no PCI data
// structure and is left as it is.
void fixupBiosFcodeImage(uint16_t device, Bytes *rom, bool last) {
  size_t pcir = 0;
  if (!pcirOf(rom->data(), rom->size(), 0, &pcir)) return;
  uint8_t *ds = rom->data() + pcir;
  if (ds[kPcirCodeType] != kRomCodeTypeVendor) std::memcpy(ds + kPcirDeviceId, &device, 2);
  ds[kPcirIndicator] = static_cast<uint8_t>(last ? ds[kPcirIndicator] | kPcirLastImage
                                                 : ds[kPcirIndicator] & ~kPcirLastImage);
  // The length is read before the resize, which may move the buffer and leave ds pointing at freed
  // memory. The resize then pads the image with zeros or cuts it to its stated length.
  const size_t bytes = size_t{get16(ds + kPcirImageLength)} * kRomBlock;
  if (bytes != 0 && bytes <= kRegionLimit) rom->resize(bytes, 0);
  if (rom->empty()) return;
  // The old sum byte must not count towards the new one. If the other bytes add up to 0x3A, the
  // last byte becomes 0xC6 and the total is 0 modulo 256; a sum of 0 gives 0x100, stored as 0.
  rom->back() = 0;
  rom->back() = static_cast<uint8_t>(0x100 - fwImageByteSum(rom->data(), rom->size()));
}

} // namespace

// Checks the head of the buffer: signature, PCI data structure, device family, code type. The byte
// sum runs over the full length given, before or after those checks depending on the copy, which
// decides the error reported for an image that fails in two ways.
template <typename Copy>
TL_STATUS verifyBiosFcodeImage(uint16_t device, const uint8_t *image, uint32_t length,
                               uint8_t codeType, bool component) {
  if (Copy::kWritesBiosRegionImages && codeType == kCodeTypeBiosRegion) return TL_SUCCESS;
  // Covers both fields read at fixed places, the signature at 0 and the pointer at
  // kRomPcirPointer.
  if (length < kRomPcirPointer + 2) return TL_ERR_BIOS_SIGNATURE;
  const uint16_t signature = get16(image);
  if (signature == kRomBlankSignature) {
    TLDebugLog<Copy>(kLogFirmware, "verifyBiosFcodeImage: This appears to be the special "
                                   "non-functional (blank) image!\n");
    return TL_SUCCESS;
  }
  if (signature != kRomSignature) {
    TLDebugLog<Copy>(kLogError, "verifyBiosFcodeImage: Image's ROM signature %04x is invalid!\n", signature);
    return TL_ERR_BIOS_SIGNATURE;
  }
  const auto sum = [&]() -> TL_STATUS {
    // An x86 image must always sum to zero; another type is held to it only if it carries the
    // "@(#)" marker. A component image is exempt in copies that know the format.
    const bool summed = codeType == kRomCodeTypeX86 || hasText(image, length, "@(#)");
    if (!summed || (Copy::kKnowsComponentImages && component) || fwImageByteSum(image, length) == 0) {
      return TL_SUCCESS;
    }
    TLDebugLog<Copy>(kLogError, "verifyBiosFcodeImage: Image's checksum is invalid!\n");
    TLDebugLog<Copy>(kLogError, "The image appears to be corrupted, proceed with caution\n");
    return TL_ERR_BIOS_CHECKSUM;
  };
  if (Copy::kSumsBiosImageFirst) {
    const TL_STATUS s = sum();
    if (s != TL_SUCCESS) return s;
  }
  const uint32_t at = get16(image + kRomPcirPointer);
  if (uint64_t{at} + kPcirHead > length) {
    TLDebugLog<Copy>(kLogError, "verifyBiosFcodeImage: Image's PCIR offset %04x is invalid!\n", at);
    return TL_ERR_BIOS_IMAGE;
  }
  const uint8_t *ds = image + at;
  if (std::memcmp(ds, "PCIR", 4) != 0) return TL_ERR_BIOS_SIGNATURE;
  const uint16_t imageDevice = get16(ds + kPcirDeviceId);
  // An EFI image passes whatever device id it carries. The others need the family of the adapter,
  // not the exact id.
  if (codeType != kRomCodeTypeEfi && biosFamily<Copy>(imageDevice) != biosFamily<Copy>(device)) {
    TLDebugLog<Copy>(kLogError, "verifyBiosFcodeImage: Image's PCI Device ID %04x is not compatible!\n",
                     imageDevice);
    return TL_ERR_BIOS_IMAGE;
  }
  if (ds[kPcirCodeType] != codeType) {
    TLDebugLog<Copy>(kLogError, "verifyBiosFcodeImage: Image's PCI Type %d is not correct!\n",
                     ds[kPcirCodeType]);
    return TL_ERR_BIOS_IMAGE;
  }
  return Copy::kSumsBiosImageFirst ? TL_SUCCESS : sum();
}

// Reads the whole region and appends to out each image of the wanted type, then the vendor
// extensions owned by it. Success with an empty out means that the flash holds none, which callers
// must tell apart from an error.
template <typename Copy>
TL_STATUS doBiosFcodeUpload(uint32_t ctrlId, std::vector<uint8_t> *out, uint8_t codeType) {
  out->clear();
  uint32_t size = 0;
  // Without a buffer the call only reports the size of the region, so that the buffer can be
  // allocated for the second call.
  TL_STATUS status = UploadImage<Copy>(ctrlId, kMpiFwImageBiosRegion, nullptr, 0, 0, &size);
  if (status != TL_SUCCESS) return status;
  if (size == 0) return TL_SUCCESS;
  if (size > kRegionLimit) return TL_ERR_MEMORY_ALLOC_FAILED;
  Bytes region(size, 0);
  uint32_t actual = 0;
  status = UploadImage<Copy>(ctrlId, kMpiFwImageBiosRegion, region.data(), size, 0, &actual);
  if (status != TL_SUCCESS) return status;
  // A region that came back shorter than it was announced is no region to rebuild from.
  if (actual < size) return TL_ERR_INCORRECT_DATA_SIZE;
  size_t pos = 0;
  if (Copy::kKnowsComponentImages && isComponentImage(FwImageBytes(region.data(), size))) {
    pos = kComponentBiosHeaderSize;
  }
  bool found = false;
  // The walk goes to the region's end: the vendor extension images stand after the image
  // flagged last, and what follows them may be the flash's erased bytes.
  bool pastLast = false;
  while (pos < size) {
    // A single byte left over cannot hold a signature; it is read as 0 and ends the walk below.
    const uint16_t signature = size - pos >= 2 ? get16(&region[pos]) : 0;
    if (signature != kRomSignature && signature != kRomBlankSignature) {
      TLDebugLog<Copy>(kLogError, "doBiosFcodeUpload: Image's ROM signature %04x is invalid, retVal = 0x%x\n",
                       signature, TL_ERR_BIOS_SIGNATURE);
      // Unknown bytes are an error only at the start of the walk. Once the wanted image or the one
      // flagged last has been passed, they are taken as the end of the images.
      return found || pastLast ? TL_SUCCESS : TL_ERR_BIOS_SIGNATURE;
    }
    size_t pcir = 0;
    if (!pcirOf(region.data(), size, pos, &pcir)) {
      TLDebugLog<Copy>(kLogError, "doBiosFcodeUpload: Image's PCIR signature is invalid, retVal = 0x%x\n",
                       TL_ERR_BIOS_SIGNATURE);
      return found || pastLast ? TL_SUCCESS : TL_ERR_BIOS_SIGNATURE;
    }
    const size_t bytes = std::min<size_t>(size_t{get16(&region[pcir + kPcirImageLength])} * kRomBlock, size - pos);
    if (bytes == 0) break;
    const uint8_t type = region[pcir + kPcirCodeType];
    if (type == codeType) {
      out->insert(out->end(), region.begin() + pos, region.begin() + pos + bytes);
      found = true;
    } else if (found && type == kRomCodeTypeVendor && extensionOf(&region[pos], bytes, codeType)) {
      out->insert(out->end(), region.begin() + pos, region.begin() + pos + bytes);
    }
    if ((region[pcir + kPcirIndicator] & kPcirLastImage) != 0) pastLast = true;
    pos += bytes;
  }
  return TL_SUCCESS;
}

// Replaces one kind of image while keeping the others: the region is written as a whole, so what
// the new file does not bring is read back first and written again. No step before the final
// download writes to the flash, so an early return leaves it as it was.
template <typename Copy>
TL_STATUS doBiosFcodeDownload(uint32_t ctrlId, uint8_t kind, const uint8_t *image, uint32_t length,
                              uint16_t device, bool component) {
  uint8_t codeType = 0;
  switch (kind) {
  case TL_FLASH_KIND_X86_BIOS: codeType = kRomCodeTypeX86; break;
  case TL_FLASH_KIND_FCODE: codeType = kRomCodeTypeFCode; break;
  case TL_FLASH_KIND_EFI_BIOS: codeType = kRomCodeTypeEfi; break;
  case TL_FLASH_KIND_BIOS_REGION:
    if (Copy::kWritesBiosRegionImages) {
      codeType = kCodeTypeBiosRegion;
      break;
    }
    [[fallthrough]];
  default:
    TLDebugLog<Copy>(kLogError, "doBiosFcodeDownload: Invalid Type = 0x%x\n", kind);
    return TL_ERR_BIOS_IMAGE;
  }
  if (Copy::kWritesBiosRegionImages && codeType == kCodeTypeBiosRegion) {
    return doFwDownload<Copy>(ctrlId, kMpiFwDownloadBiosRegion, image, length, 0);
  }
  // A component image is written as it came, header included and without a rebuild; its CRC covers
  // the whole file, while the ROM checks start behind the header.
  if (Copy::kKnowsComponentImages && kind == TL_FLASH_KIND_X86_BIOS && component) {
    if (!IsImageCrcGood(image, length)) {
      TLDebugLog<Copy>(kLogError, "doBiosFcodeDownload: CRC check failed");
      return TL_ERR_BIOS_CHECKSUM;
    }
    // Needed before the subtraction below, which would wrap to a huge length.
    if (length < kComponentBiosHeaderSize) return TL_ERR_BIOS_SIGNATURE;
    const TL_STATUS s = verifyBiosFcodeImage<Copy>(device, image + kComponentBiosHeaderSize,
                                                   length - kComponentBiosHeaderSize, kRomCodeTypeX86, true);
    if (s != TL_SUCCESS) return s;
    return doFwDownload<Copy>(ctrlId, kMpiFwDownloadBiosRegion, image, length, 0);
  }
  TL_STATUS status = verifyBiosFcodeImage<Copy>(device, image, length, codeType, component);
  if (status != TL_SUCCESS) return status;
  const Pieces fresh = GetCoreImage(image, length);
  struct Slot {
    uint8_t codeType;
    const Bytes *fresh;
    const char *name;
    Bytes image;
    Bytes trailing;
  };
  // This is also the order of the images in the region; the indices used further down rely on it.
  Slot slots[] = {{kRomCodeTypeX86, &fresh.x86, "x86 BIOS", {}, {}},
                  {kRomCodeTypeEfi, &fresh.efi, "EFI BIOS", {}, {}},
                  {kRomCodeTypeFCode, &fresh.fcode, "FCODE", {}, {}}};
  bool anyInFlash = false;
  for (Slot &s : slots) {
    if (!s.fresh->empty()) {
      // The check above looked at the file's head under the requested kind; here each piece is
      // checked under its own code type and length.
      status = verifyBiosFcodeImage<Copy>(device, s.fresh->data(), static_cast<uint32_t>(s.fresh->size()),
                                          s.codeType, component);
      if (status != TL_SUCCESS) return status;
      s.image = *s.fresh;
      continue;
    }
    Bytes current;
    status = doBiosFcodeUpload<Copy>(ctrlId, &current, s.codeType);
    if (status != TL_SUCCESS) return status;
    if (current.empty()) {
      TLDebugLog<Copy>(kLogInfo, "doBiosFcodeDownload:No %s image exists in FLASH, and image won't be downloaded\n",
                       s.name);
      continue;
    }
    anyInFlash = true;
    size_t pcir = 0;
    // Splits the flash's answer into the BIOS image and its extensions: 96 KiB whose first image
    // states 64 KiB gives a 64 KiB image and 32 KiB trailing. Without the split, the fixup would
    // cut the extensions off.
    const size_t first = pcirOf(current.data(), current.size(), 0, &pcir)
                             ? std::min<size_t>(size_t{get16(&current[pcir + kPcirImageLength])} * kRomBlock,
                                                current.size())
                             : current.size();
    if (s.codeType != kRomCodeTypeFCode && first != 0 && first < current.size()) {
      s.trailing.assign(current.begin() + first, current.end());
      current.resize(first);
    }
    s.image = current;
  }
  Slot &x86 = slots[0];
  Slot &efi = slots[1];
  Slot &fcode = slots[2];
  // Exactly the final non-empty image of the three may carry the last-image flag: x86 with an
  // FCode image behind it loses the flag, x86 alone gets it.
  fixupBiosFcodeImage(device, &x86.image, efi.image.empty() && fcode.image.empty());
  fixupBiosFcodeImage(device, &efi.image, fcode.image.empty());
  fixupBiosFcodeImage(device, &fcode.image, true);
  Bytes region;
  // Extensions go behind the three images, first those of the new file and then those kept from
  // the flash.
  const Bytes *parts[] = {&x86.image, &efi.image, &fcode.image, &fresh.extra, &x86.trailing, &efi.trailing};
  for (const Bytes *part : parts) {
    region.insert(region.end(), part->begin(), part->end());
  }
  if (region.empty()) {
    if (!anyInFlash) return TL_BIOS_NOTHING_TO_WRITE;
    region.assign(kRomBlock, 0xFF);
  }
  return doFwDownload<Copy>(ctrlId, kMpiFwDownloadBiosRegion, region.data(),
                            static_cast<int64_t>(region.size()), 0);
}

#define TARNLIB_BIOS_FLASH(Copy)                                                               \
  template TL_STATUS verifyBiosFcodeImage<Copy>(uint16_t, const uint8_t *, uint32_t, uint8_t,  \
                                                bool);                                         \
  template TL_STATUS doBiosFcodeUpload<Copy>(uint32_t, std::vector<uint8_t> *, uint8_t);       \
  template TL_STATUS doBiosFcodeDownload<Copy>(uint32_t, uint8_t, const uint8_t *, uint32_t,   \
                                               uint16_t, bool);
// The templates are defined in this source file, so other sources can link only against the copies
// instantiated here.
TARNLIB_BIOS_FLASH(ItCopy)
TARNLIB_BIOS_FLASH(Ir3Copy)
#undef TARNLIB_BIOS_FLASH

} // namespace tarnlib
