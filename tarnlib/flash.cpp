/*
 * Writes firmware, boot images and CPLD images from a caller's buffer into an adapter's flash. A
 * command enters at DecideFlashCommand and goes on to flashIt or flashIr3 by the copy's kIt, where
 * firmware is checked against the adapter's identity and the versions now in the flash. Firmware
 * then takes one of two routes: doFwDownload alone, or DownloadFirmware, which saves the
 * manufacturing pages, erases, downloads, resets and restores, in that order. The extended-image
 * lookups share walkExtended, whose offsets count from a base that differs between plain and
 * component images. State kept between steps is the manufacturing-page backup and the controller's
 * stored BIOS version.
 */
#include "tarnlib/flash.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tarnlib/bios_flash.h"
#include "tarnlib/config_pages.h"
#include "tarnlib/os_layer.h"
#include "tarnlib/upload.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/fw_download.h"
#include "wire/mpi/fw_image.h"
#include "wire/mpi/fw_image_words.h"
#include "wire/mpi/messages.h"
#include "wire/product/mpi_product.h"

namespace tarnlib {

namespace {

using namespace mpi_wire;

// The image kinds of the command are the interface's (tarnlib.h); this one no image has.
constexpr uint8_t kKindUnused = 4;

// A package names at most this many components; a chain of extended images at most this many.
constexpr uint32_t kMaxPackageComponents = 16;
constexpr uint32_t kMaxExtendedImages = 64;

// The caller's image, read only inside it (wire/mpi/fw_image_words.h).
using Image = FwImageBytes;

// A firmware header the library reads up to its word at 124.
bool wholeHeader(const Image &image, uint32_t at) {
  return image.has(at, kFwHeaderExtendedImagesOffset + 4);
}

// Takes the published signature words alone. ValidateFirmwareImage uses this stricter test, while
// chainStart accepts either form.
bool plainSignature(const Image &image, uint32_t at) {
  return wholeHeader(image, at) && fwHeaderMasked(image, at);
}

// Either form of the header: the published signature words, or the second form.
bool anySignature(const Image &image, uint32_t at) {
  // The length test comes first, so the signature words are looked at only when the header lies
  // whole in the image.
  return wholeHeader(image, at) && (fwHeaderMasked(image, at) || fwHeaderWords(image, at));
}

// The adapter's identity as IOC page 0 gives it.
struct Identity {
  uint16_t vendor = 0;
  uint16_t device = 0;
  uint8_t revision = 0;
};

// Leaves *id as it was when the page read fails, so callers must check the status before using it.
template <typename Copy> TL_STATUS readIdentity(uint32_t ctrlId, Identity *id) {
  std::vector<uint8_t> raw;
  const TL_STATUS status = ReadPage<Copy>(Page::IOC0, ctrlId, &raw);
  if (status != TL_SUCCESS) return status;
  const MPI_IOC_PAGE0 p0 = pageAs<MPI_IOC_PAGE0>(raw);
  id->vendor = p0.vendorId;
  id->device = p0.deviceId;
  id->revision = p0.revisionId;
  return TL_SUCCESS;
}

bool inFamily(const uint16_t *ids, size_t count, uint16_t id) {
  return std::find(ids, ids + count, id) != ids + count;
}

// The first extended header of an image's chain and the base its offsets count from; false
// when the image has no firmware header where it should. `fromStart`: a plain image whose
// word at 44 names no firmware header chains from the header at its start, as the IR3 flash
// check reads it.
bool chainStart(const Image &image, bool component, bool fromStart, uint32_t *base, uint32_t *first) {
  // A component image holds its first offset at kFwHeaderExtendedImagesOffset of the header found
  // through its length word; a plain image holds it at kFwHeaderNextImageOffset of the header its
  // offset word names. The two must not be swapped, as the same chain walk follows either one.
  if (component) {
    if (!componentTagged(image)) return false;
    *base = image.u32(kComponentHeaderLength);
    if (!image.has(*base, kFwHeaderExtendedImagesOffset + 4)) return false;
    *first = image.u32(uint64_t{*base} + kFwHeaderExtendedImagesOffset);
    return true;
  }
  *base = image.u32(kFwHeaderOffsetWord);
  // With fromStart set, an unrecognised header is no failure as long as the image is long enough
  // to hold the next-image word at its own start; base 0 then makes the chain's offsets count from
  // the first byte.
  if (!anySignature(image, *base)) {
    if (!fromStart || !image.has(0, kFwHeaderNextImageOffset + 4)) return false;
    *base = 0;
  }
  *first = image.u32(uint64_t{*base} + kFwHeaderNextImageOffset);
  return true;
}

// The extended images of a chain in order, from the one `first` bytes after `base` on (the
// chain's offsets count from base): visit(pos) for each header that lies whole in the image,
// until it answers false. A chain only goes forward: one that comes back to an offset it has
// passed ends, as does one of more than kMaxExtendedImages images.
template <typename Visit> void walkExtended(const Image &image, uint32_t base, uint32_t first, Visit visit) {
  // Sums are made in 64 bits so that base plus a 32-bit offset cannot wrap round to a small
  // position. With base 1000 and first 200 the first header is at 1200; a next offset of 500 leads
  // on to 1500, and a next of 300 there gives 1300, which is behind, so the walk ends. A first or
  // next offset of 0 is the chain's normal end.
  uint64_t pos = uint64_t{base} + first;
  for (uint32_t i = 0, next = first; i < kMaxExtendedImages && next != 0; ++i) {
    // The whole header must be inside the image before visit sees it, so visitors may read header
    // fields without a test of their own; data beyond the header is theirs to check.
    if (!image.has(pos, kExtHeaderBytes) || !visit(pos)) return;
    next = image.u32(pos + kExtNextImageOffset);
    if (next != 0 && uint64_t{base} + next <= pos) return;
    pos = uint64_t{base} + next;
  }
}

// `highest`: a nonzero highest-revision byte bounds the adapter's revision (else the revision
// byte must equal it).
bool nvdataMatches(const Image &image, uint32_t at, const Identity &id, bool component, bool highest) {
  // The 16-bit word gives the distance from the image's header to its identity record in units of
  // four bytes: a value of 16 puts the record 64 bytes after `at`.
  const uint64_t n4 = uint64_t{image.u16(uint64_t{at} + kNvdataIdentityWords)} * 4;
  const uint64_t rec = uint64_t{at} + n4;
  // One test covers the vendor, device and revision fields, since they lie between the vendor id
  // and the highest-revision byte. A field read outside that span would need its own test.
  if (!image.has(rec + kNvdataVendorId, kNvdataHighestRevision - kNvdataVendorId + 1)) return false;
  if (image.u16(rec + kNvdataVendorId) != id.vendor) return false;
  const uint16_t device = image.u16(rec + kNvdataDeviceId);
  // For a component image this compares only whether the two device ids are zero, so two different
  // nonzero ids pass; a plain image needs equal ids.
  if (component ? ((device == 0) != (id.device == 0)) : device != id.device) return false;
  const uint8_t revision = image.u8(rec + kNvdataRevision);
  // This value marks a record that fits no adapter, whatever its bound byte says.
  if (revision == kNvdataNoRevision) return false;
  // A bound of 5 accepts adapter revisions 0 to 5, and the record's own revision byte is then no
  // lower limit. A bound of 0, or `highest` false, falls back to equality.
  const uint8_t bound = highest ? image.u8(rec + kNvdataHighestRevision) : 0;
  return bound != 0 ? id.revision <= bound : id.revision == revision;
}

// Walks the chain from `first` (offsets from base) and answers the image of the wanted type.
bool findExtended(const Image &image, uint32_t base, uint32_t first, uint8_t wanted,
                  const Identity *nvdataFor, bool component, bool highest, uint32_t *at,
                  uint32_t *size) {
  bool found = false;
  walkExtended(image, base, first, [&](uint64_t pos) {
    // The identity test applies to NVDATA images alone, and a null nvdataFor takes the first
    // NVDATA image. One that does not match is passed over, so a chain may hold several for
    // different adapters and the first fitting one wins.
    found = image.u8(pos + kExtImageType) == wanted &&
            (wanted != kExtImageNvdata || nvdataFor == nullptr ||
             nvdataMatches(image, static_cast<uint32_t>(pos), *nvdataFor, component, highest));
    // *at counts from the image's first byte, not from base. The size is cut to the bytes that are
    // left: a size word of 300 at position 900 of a 1000-byte image gives 100. Neither output is
    // written when nothing is found.
    if (found) {
      *at = static_cast<uint32_t>(pos);
      *size = static_cast<uint32_t>(std::min<uint64_t>(image.u32(pos + kExtImageSize), image.size - pos));
    }
    return !found;
  });
  return found;
}

template <typename Copy> TL_STATUS resetAdapter(uint32_t ctrlId) {
  return ResetControllerFunc<Copy>(ctrlId);
}

// The versions compared before an IT firmware download.
struct Versions {
  // The major version decides whether an asked-for downgrade is allowed; the NVDATA version
  // decides in flashItFirmware between the plain download and the one that erases first.
  uint8_t major = 0;
  uint16_t nvdata = 0;
};

// The view must begin at the header itself: the start of a component image, or the header a plain
// image's offset word points to.
Versions versionsAt(const Image &header, bool component) {
  Versions v;
  v.major = header.u8(component ? kComponentFwMajor : kFwHeaderMajor);
  v.nvdata = header.u16(component ? kComponentNvdataMajorMinor : kFwHeaderNvdataMajorMinor);
  return v;
}

// A component image shows its versions in the first upload. A plain image takes two: the first
// gives the offset word, the second reads the header there into the same buffer, so the offset
// must be copied out before the buffer is written again.
template <typename Copy> TL_STATUS flashVersions(uint32_t ctrlId, bool component, Versions *v) {
  uint8_t head[kFwVersionUploadSize] = {};
  uint32_t actual = 0;
  TL_STATUS status = UploadImage<Copy>(ctrlId, kMpiFwImageFirmware, head, sizeof head, 0, &actual);
  if (status != TL_SUCCESS) return status;
  if (!component) {
    uint32_t at = 0;
    std::memcpy(&at, head + kFwHeaderOffsetWord, 4);
    // Only the header where the word points is read, never the flash up to it.
    status = UploadImage<Copy>(ctrlId, kMpiFwImageFirmware, head, sizeof head, at, &actual);
    if (status != TL_SUCCESS) return status;
  }
  *v = versionsAt(Image(head, sizeof head), component);
  return TL_SUCCESS;
}

// Runs after DownloadFirmware whatever that answered, so the decision to keep the file is made
// here. An empty name or a true answer from ManPageBackupFileExisted leaves everything alone.
template <typename Copy> void deleteBackupFile() {
  const char *name = ManPageBackupName<Copy>();
  if (name[0] == '\0' || ManPageBackupFileExisted<Copy>()) return;
  // A restore that did not complete leaves the file: it holds the pages the adapter lost.
  if (!ManPageRestoreComplete<Copy>()) {
    TLDebugLog<Copy>(kLogError, "FlashCtrlFirmware : Keeping the file = %s\n", name);
    return;
  }
  TLDebugLog<Copy>(kLogInfo, "FlashCtrlFirmware : Deleting the file = %s\n", name);
  if (std::remove(name) != 0) {
    TLDebugLog<Copy>(kLogError, "FlashCtrlFirmware : Failed to delete the file = %s\n", name);
  }
}

// The BIOS-region kinds: written through the BIOS-region download.
template <typename Copy>
TL_STATUS biosDownload(CTLController *ctrl, uint8_t kind, const uint8_t *image, uint32_t length,
                       uint16_t device, bool component) {
  return doBiosFcodeDownload<Copy>(ctrl->ctrlId, kind, image, length, device, component);
}

// --- The IR3 copy ---------------------------------------------------------------------------

// The IR3 flash check of one extended image of a new image: a supported-devices image names
// the adapter's chip and revision, an NVDATA image carries its signature and the chip.
template <typename Copy> TL_STATUS ir3CheckExtended(const Image &image, uint64_t pos, const Identity &id) {
  // Image types other than these two pass without a look at their content.
  const uint8_t type = image.u8(pos + kExtImageType);
  if (type == kExtImageSupportedDevices) {
    const uint32_t count = image.u8(pos + kSupportedDeviceCount);
    bool found = false;
    // The count is one byte, so at most 255 entries are tried. An entry that runs past the image
    // ends the search, and a list without a match, an empty one included, refuses the image.
    for (uint32_t e = 0; e < count && !found; ++e) {
      const uint64_t entry = pos + kSupportedDeviceList + uint64_t{e} * kSupportedDeviceBytes;
      if (!image.has(entry, kSupportedDeviceBytes)) break;
      const uint16_t device = image.u16(entry + kSupportedDeviceId);
      const uint16_t mask = image.u16(entry + kSupportedDeviceMask);
      // Bits set in the mask are cleared from the adapter's id before the comparison: with mask
      // 0x0001 an entry of 0x0096 fits adapters 0x0096 and 0x0097. The entry's own id is not
      // masked. The cast is needed because the operands are promoted to int. Both revision limits
      // are inclusive.
      found = static_cast<uint16_t>(id.device & ~mask) == device &&
              id.revision >= image.u8(entry + kSupportedLowRevision) &&
              id.revision <= image.u8(entry + kSupportedHighRevision);
    }
    if (!found) {
      TLDebugLog<Copy>(kLogError,
                       "FlashCtrlFirmware: Image's Supported Device List appears to be wrong!\n");
      return TL_ERR_IMAGE_NVDATA;
    }
  } else if (type == kExtImageNvdata) {
    const uint32_t signature = image.u32(pos + kNvdataSignature);
    if (signature != kNvdataSignatureWord) {
      TLDebugLog<Copy>(kLogError, "FlashCtrlFirmware: invalid nvdata signature = %x\n", signature);
      return TL_ERR_IMAGE_NVDATA;
    }
    // The record is found as in nvdataMatches, but only the device id is compared, and the length
    // test covers just its two bytes.
    const uint64_t rec = pos + uint64_t{image.u16(pos + kNvdataIdentityWords)} * 4;
    if (!image.has(rec + kNvdataDeviceId, 2) || image.u16(rec + kNvdataDeviceId) != id.device) {
      TLDebugLog<Copy>(kLogError, "FlashCtrlFirmware: Device ID in NVDATA from FW image in file "
                                  "does not matches this Controller\n");
      return TL_ERR_IMAGE_NVDATA;
    }
  }
  return TL_SUCCESS;
}

// Stops at the first extended image that fails and answers its status; a chain with no image to
// visit leaves TL_SUCCESS.
template <typename Copy>
TL_STATUS ir3Checks(uint32_t ctrlId, const Image &image, const Identity &id) {
  TL_STATUS status = TL_SUCCESS;
  // The chain of the header at the image's start.
  walkExtended(image, 0, image.u32(kFwHeaderNextImageOffset), [&](uint64_t pos) {
    status = ir3CheckExtended<Copy>(image, pos, id);
    return status == TL_SUCCESS;
  });
  (void)ctrlId;
  return status;
}

// cmdParam_1b[0] is the image kind, and a nonzero cmdParam_1b[1] asks for a downgrade. The
// firmware checks run from cheap to costly, and nothing is written to the flash until the chosen
// route has passed its own.
template <typename Copy> TL_STATUS flashIr3(TL_LIB_CMD_PARAM_S *plcp, CTLController *ctrl) {
  const uint8_t kind = plcp->cmdParam_1b[0];
  const Image image(static_cast<const uint8_t *>(plcp->pData), plcp->dataSize);
  Identity id;
  TL_STATUS status = readIdentity<Copy>(ctrl->ctrlId, &id);
  if (status != TL_SUCCESS) return status;
  // Boot images skip the firmware header checks. The stored BIOS version belongs to the region
  // just replaced, so it is zeroed, but only after success; a failed download leaves it.
  if (kind != TL_FLASH_KIND_FIRMWARE) {
    status = biosDownload<Copy>(ctrl, kind, image.data, image.size, id.device, false);
    if (status == TL_SUCCESS) std::memset(ctrl->biosVersion, 0, sizeof ctrl->biosVersion);
    return status;
  }
  // The length test must precede the checksum and the header reads below, which use fields up to
  // the extended-images word.
  if (!image.has(0, kFwHeaderExtendedImagesOffset + 4) || fwImageWordSum(image) != 0) {
    TLDebugLog<Copy>(kLogError, "FlashCtrlFirmware: Image's checksum is invalid!\n");
    return TL_ERR_IMAGE_CHECKSUM;
  }
  // Here the fields are taken from the header at the start of the flash image, so one upload is
  // enough, unlike in flashVersions.
  uint8_t head[kFwVersionUploadSizeIr3] = {};
  uint32_t actual = 0;
  status = UploadImage<Copy>(ctrl->ctrlId, kMpiFwImageFirmware, head, sizeof head, 0, &actual);
  if (status != TL_SUCCESS) return status;
  const Image current{head, sizeof head};
  if (current.u16(kFwHeaderProductId) != image.u16(kFwHeaderProductId)) {
    TLDebugLog<Copy>(kLogError, "FlashCtrlFirmware: Current productID: %04x, new productID: %04x\n",
                     current.u16(kFwHeaderProductId), image.u16(kFwHeaderProductId));
    return TL_ERR_IMAGE_PRODUCT_ID;
  }
  const uint8_t curMajor = current.u8(kFwHeaderMajor);
  const uint8_t newMajor = image.u8(kFwHeaderMajor);
  // An asked-for downgrade needs a strictly lower major version: from 20 to 19 goes on, from 20 to
  // 20 is refused. It goes through DownloadFirmware, which keeps the manufacturing pages across
  // the erase.
  if (plcp->cmdParam_1b[1] != 0) {
    if (curMajor <= newMajor) {
      TLDebugLog<Copy>(kLogError, "FlashCtrlFirmware : Downgrading is not possible. Invalid "
                                  "firmware image\n");
      return TL_ERR_FW_DOWNGRADE;
    }
    status = DownloadFirmware<Copy>(ctrl->ctrlId, image.data, image.size);
    deleteBackupFile<Copy>();
    return status;
  }
  if (curMajor > newMajor) {
    TLDebugLog<Copy>(kLogError, "FlashCtrlFirmware: Firmware downgrade is not supported !!!");
    return TL_ERR_FW_DOWNGRADE;
  }
  // The NVDATA byte counts only between equal majors. With 20 and 12 in the flash, an image of 20
  // and 11 is refused here, while one of 21 and 11 passes this test.
  if (curMajor == newMajor && current.u8(kFwHeaderNvdataVersion + 3) > image.u8(kFwHeaderNvdataVersion + 3)) {
    TLDebugLog<Copy>(kLogError, "FlashCtrlFirmware: NVDATA version mismatch!!!");
    return TL_ERR_IMAGE_NVDATA;
  }
  status = ir3Checks<Copy>(ctrl->ctrlId, image, id);
  if (status != TL_SUCCESS) return status;
  // This route neither erases the persistent region nor resets the adapter, so the backup of the
  // manufacturing pages is not involved.
  return doFwDownload<Copy>(ctrl->ctrlId, kMpiFwDownloadFirmware, image.data, image.size, 0);
}

// --- The IT copy ----------------------------------------------------------------------------

// One piece of work: an image kind and its bytes (inside the command's image).
struct WorkEntry {
  // The bytes are not owned: data points into the caller's buffer, which must stay in place until
  // the last entry has been written.
  uint8_t kind = 0;
  const uint8_t *data = nullptr;
  uint32_t length = 0;
};

// Translates a package's component number into the command's image kind. ValidateFirmwarePackage
// has already refused numbers above 6, so from there the default case stands for 6.
uint8_t kindOfComponent(uint8_t type) {
  switch (type) {
  case 0:
  case 1: return TL_FLASH_KIND_FIRMWARE;
  case 2: return TL_FLASH_KIND_X86_BIOS;
  case 3:
  case 4: return TL_FLASH_KIND_EFI_BIOS;
  case 5: return TL_FLASH_KIND_FCODE;
  default: return TL_FLASH_KIND_BIOS_REGION;
  }
}

// Checks the whole package and turns its component table into work entries. Every component is
// checked before flashIt writes the first, so a bad one late in the table leaves the flash
// untouched. On a failure the list may be partly filled and must not be used.
template <typename Copy>
TL_STATUS ValidateFirmwarePackage(const Image &package, std::vector<WorkEntry> *entries) {
  // The byte sum over the whole package, kept to eight bits, has to come out as 0.
  const uint8_t sum = fwImageByteSum(package);
  const uint8_t type = package.u8(kPackageType);
  if (sum != 0 || (type != kPackageTypeGen3 && type != kPackageTypeGen35)) {
    TLDebugLog<Copy>(kLogError, "ValidateFirmwarePackage: invalid package checksum or type %d\n", type);
    return TL_ERR_IMAGE_CHECKSUM;
  }
  TLDebugLog<Copy>(kLogFirmware, "%s\n", type == kPackageTypeGen3 ? "Gen3 Package" : "Gen35 Package");
  // The table's full extent is tested once here, which lets the loop read each entry's fields
  // without further tests.
  const uint32_t count = package.u8(kPackageComponentCount);
  if (count > kMaxPackageComponents ||
      !package.has(kPackageComponents, uint64_t{count} * kPackageComponentBytes)) {
    return TL_ERR_IMAGE_CHECKSUM;
  }
  WorkEntry last;
  bool haveLast = false;
  for (uint32_t c = 0; c < count; ++c) {
    const uint64_t at = kPackageComponents + uint64_t{c} * kPackageComponentBytes;
    const uint8_t componentType = package.u8(at + kPackageComponentType);
    if (componentType > 6) {
      TLDebugLog<Copy>(kLogError, "Image Type unknown %d\n", componentType);
      return TL_ERR_FW_DOWNGRADE;
    }
    const uint32_t offset = package.u32(at + kPackageComponentOffset);
    const uint32_t length = package.u32(at + kPackageComponentLength);
    // A component lies inside the package, or the package is refused.
    if (length == 0 || !package.has(offset, length)) {
      TLDebugLog<Copy>(kLogError, "ValidateFirmwarePackage: component %u lies outside the image\n", c);
      return TL_ERR_IMAGE_CHECKSUM;
    }
    const WorkEntry entry{kindOfComponent(componentType), package.data + offset, length};
    // This component type is held back and appended after the loop, so it is written last wherever
    // it stands in the table; the others keep their order. A second one of the type would replace
    // the first in `last`.
    if (componentType == kPackageComponentLast) {
      last = entry;
      haveLast = true;
    } else {
      entries->push_back(entry);
    }
  }
  if (haveLast) entries->push_back(last);
  return TL_SUCCESS;
}

// Handles one firmware entry. *component tells the caller which form the image has; *done tells it
// that the erasing route was chosen, after which no further entry is worked on. A nonzero
// cmdParam_1b[1] asks for a downgrade, a nonzero cmdParam_1b[2] forbids the reset.
template <typename Copy>
TL_STATUS flashItFirmware(TL_LIB_CMD_PARAM_S *plcp, CTLController *ctrl, const WorkEntry &entry,
                          bool *component, bool *done) {
  const Image image(entry.data, entry.length);
  // Validation comes before the version reads because it sets *component, which selects the header
  // layout, and because it has checked the header that the offset word below points to.
  TL_STATUS status = ValidateFirmwareImage<Copy>(ctrl->ctrlId, image.data, image.size, component);
  if (status != TL_SUCCESS) return status;
  Versions current;
  status = flashVersions<Copy>(ctrl->ctrlId, *component, &current);
  if (status != TL_SUCCESS) return status;
  const uint32_t at = *component ? 0 : image.u32(kFwHeaderOffsetWord);
  const Versions fresh = versionsAt(image.from(at), *component);
  const bool noReset = plcp->cmdParam_1b[2] != 0;
  // An asked-for downgrade is refused unless the major version really goes down; without the
  // request the majors are not compared at all.
  if (plcp->cmdParam_1b[1] != 0 && current.major <= fresh.major) {
    TLDebugLog<Copy>(kLogError,
                     "FlashCtrlFirmware: Downgrading is not possible. Invalid firmware image\n");
    return TL_ERR_FW_DOWNGRADE;
  }
  // A lower NVDATA version needs the erase: 0x0E01 in the flash and 0x0D05 in the image takes this
  // route, while equal versions take the plain download below.
  if (current.nvdata > fresh.nvdata) {
    *done = true;
    // DownloadFirmware resets the adapter as part of its work, so a caller that forbids the reset
    // cannot have this route. The refusal comes before anything is saved or erased.
    if (noReset) {
      TLDebugLog<Copy>(kLogError, "FlashCtrlFirmware: Reset required \n");
      return TL_ERR_FLASH_RESET_REQUIRED;
    }
    TLDebugLog<Copy>(kLogInfo, "FlashCtrlFirmware: Downgrading !!!");
    status = DownloadFirmware<Copy>(ctrl->ctrlId, image.data, image.size);
    deleteBackupFile<Copy>();
    return status;
  }
  status = doFwDownload<Copy>(ctrl->ctrlId, kMpiFwDownloadFirmware, image.data, image.size, 0);
  // TL_ERR_POWER_CYCLE_REQUIRED is not TL_SUCCESS, so it skips the reset and goes back to the
  // caller as it is.
  if (status == TL_SUCCESS && !noReset) {
    // The new firmware runs only after the reset: a reset that fails is the command's failure,
    // told apart from a failed download (the image is in the flash).
    const TL_STATUS reset = resetAdapter<Copy>(ctrl->ctrlId);
    if (reset != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "FlashCtrlFirmware: reset after the download failed 0x%x\n", reset);
      return TL_ERR_CTRL_INVALID_STATE;
    }
  }
  return status;
}

// Builds a list of work, either a package's components or the caller's image as a single entry,
// then writes the entries in order. Only a command of the firmware kind is looked at as a package.
template <typename Copy> TL_STATUS flashIt(TL_LIB_CMD_PARAM_S *plcp, CTLController *ctrl) {
  const Image whole(static_cast<const uint8_t *>(plcp->pData), plcp->dataSize);
  std::vector<WorkEntry> entries;
  TL_STATUS status = TL_SUCCESS;
  if (plcp->cmdParam_1b[0] == TL_FLASH_KIND_FIRMWARE && isPackageImage(whole)) {
    TLDebugLog<Copy>(kLogFirmware, "FlashCtrlFirmware: FMP image\n");
    status = ValidateFirmwarePackage<Copy>(whole, &entries);
    if (status != TL_SUCCESS) return status;
  } else {
    entries.push_back({plcp->cmdParam_1b[0], whole.data, whole.size});
  }
  Identity id;
  status = readIdentity<Copy>(ctrl->ctrlId, &id);
  if (status != TL_SUCCESS) return status;
  // Stays true once an entry was a component image, so the order of entries matters: a later boot
  // image is judged by the firmware written before it.
  bool anyComponent = false;
  for (const WorkEntry &entry : entries) {
    const uint8_t kind = entry.kind;
    // An unsupported kind is logged and skipped without changing the status, so the remaining
    // entries are still written.
    if (kind > TL_FLASH_KIND_BIOS_REGION || kind == kKindUnused) {
      TLDebugLog<Copy>(kLogError, "FlashCtrlFirmware : Unsupported flash type 0x%x \n", kind);
      continue;
    }
    if (kind == TL_FLASH_KIND_FIRMWARE) {
      bool component = false;
      bool done = false;
      status = flashItFirmware<Copy>(plcp, ctrl, entry, &component, &done);
      anyComponent = anyComponent || component;
      if (done) return status;
      // An answer that a power cycle is required means the image was taken, so the other entries
      // follow; any other failure ends the command with the later entries unwritten.
      if (status != TL_SUCCESS && status != TL_ERR_POWER_CYCLE_REQUIRED) return status;
      continue;
    }
    if (kind == TL_FLASH_KIND_CPLD) {
      TLDebugLog<Copy>(kLogInfo, "FlashCtrlFirmware: Programming CPLD...\n");
      status = doFwDownload<Copy>(ctrl->ctrlId, kMpiFwDownloadCpld, entry.data, entry.length, 0);
      continue;
    }
    anyComponent = anyComponent || isComponentImage(Image(entry.data, entry.length));
    // With a component image in play, x86 BIOS is the only boot image accepted. The test comes
    // before the download, but entries written earlier stay in the flash.
    if (kind != TL_FLASH_KIND_X86_BIOS && anyComponent) {
      TLDebugLog<Copy>(kLogError, "FlashCtrlFirmware : Unsupported flash type 0x%x \n", kind);
      return TL_ERR_FLASH_KIND_NOT_ALLOWED;
    }
    status = biosDownload<Copy>(ctrl, kind, entry.data, entry.length, id.device, anyComponent);
    if (status != TL_SUCCESS) return status;
    std::memset(ctrl->biosVersion, 0, sizeof ctrl->biosVersion);
  }
  return status;
}

// Refuses a null buffer only when a size is given with it. Null with size 0 goes on as an empty
// image for the later checks to judge.
template <typename Copy> TL_STATUS FlashCtrlFirmware(TL_LIB_CMD_PARAM_S *plcp) {
  CTLController *ctrl = GetCtrl<Copy>(plcp->ctrlId);
  if (ctrl == nullptr) return TL_ERR_INVALID_CTRL;
  if (plcp->pData == nullptr && plcp->dataSize != 0) return TL_ERR_NULL_DATA_PTR;
  return Copy::kIt ? flashIt<Copy>(plcp, ctrl) : flashIr3<Copy>(plcp, ctrl);
}

} // namespace

// The command's entry point. Kinds this copy does not flash are answered with TL_SUCCESS and
// nothing is sent to the adapter.
template <typename Copy> TL_STATUS DecideFlashCommand(TL_LIB_CMD_PARAM_S *plcp) {
  const uint8_t *p = plcp->cmdParam_1b;
  // kFlashParamsLogged must not exceed the number of elements in cmdParam_1b, as it is the only
  // limit on this loop.
  for (uint32_t i = 0; i < Copy::kFlashParamsLogged; ++i) {
    TLDebugLog<Copy>(kLogInfo, "DecideFlashCommand:CommandParam cmdParam_1b[%d] received:%d", i, p[i]);
  }
  const uint8_t kind = p[0];
  if (kind <= TL_FLASH_KIND_EFI_BIOS || (Copy::kFlashesCpld && kind == TL_FLASH_KIND_CPLD)) {
    return FlashCtrlFirmware<Copy>(plcp);
  }
  return TL_SUCCESS;
}

// Sends the image in order, one message per piece, and stops at the first failure; pieces already
// sent are not taken back. If kFwDownloadPiece were 16384, an image of 40000 bytes would go as
// 16384, 16384 and 7232 bytes at offsets 0, 16384 and 32768.
template <typename Copy>
TL_STATUS doFwDownload(uint32_t ctrlId, uint8_t imageType, const uint8_t *buffer, int64_t length,
                       uint32_t offset) {
  if (GetCtrl<Copy>(ctrlId) == nullptr) return TL_ERR_INVALID_CTRL;
  // A length of zero or less counts as nothing to do. The 64-bit parameter lets a length too large
  // for the message's 32-bit fields be refused rather than cut short.
  if (length <= 0) return TL_SUCCESS;
  if (length > UINT32_MAX) return TL_ERR_INCORRECT_DATA_SIZE;
  const uint32_t total = static_cast<uint32_t>(length);
  uint32_t sent = 0;
  while (sent < total) {
    const uint32_t piece = std::min(total - sent, kFwDownloadPiece);
    MPI_FW_DOWNLOAD_REQUEST request = {};
    request.imageType = imageType;
    request.function = MPI_FUNCTION_FW_DOWNLOAD;
    // Only the piece that completes the total carries the last-segment flag; an image that fits in
    // one piece has it on its single message.
    request.msgFlags = sent + piece == total ? kMpiFwDownloadLastSegment : 0;
    request.totalImageSize = total;
    // The caller's offset shifts where the pieces go, while totalImageSize counts just the bytes
    // of this call.
    request.imageOffset = offset + sent;
    request.imageSize = piece;
    MPI_DEFAULT_REPLY reply = {};
    MpiOptions options;
    if (Copy::kDownloadTimedByIni) options.timeout = debugLog<Copy>().fwDownloadTimeout;
    const TL_STATUS status =
        mpiExchange<Copy>(ctrlId, request, &reply, {buffer + sent, piece}, {}, options);
    if (status != TL_SUCCESS) return status;
    // The mask removes the bits that are not part of the status code, so the comparisons and the
    // answered error see the bare code.
    const uint16_t iocStatus = reply.iocStatus & kIocStatusMask;
    // The answer is the same as for other IOC errors below; the difference is that a busy adapter
    // is not logged as a failed download.
    if (Copy::kDownloadStopsWhenBusy && iocStatus == MPI_IOCSTATUS_BUSY) return TL_ERR_IOC_STATUS_BASE | iocStatus;
    if (iocStatus != 0) {
      TLDebugLog<Copy>(kLogFirmware, "Download failed, maskedIOCStatus = %04x (%s)\n", iocStatus,
                       translateIOCStatus(iocStatus));
      return TL_ERR_IOC_STATUS_BASE | iocStatus;
    }
    // This arrives in a reply whose IOC status is 0. DownloadFirmware and flashIt therefore treat
    // the answer as a download that went through, not as a failure.
    if (Copy::kDownloadAsksPowerCycle && reply.iocLogInfo == kLogInfoPowerCycleRequired) {
      TLDebugLog<Copy>(kLogFirmware, "doFwDownload : Power on reset required\n");
      return TL_ERR_POWER_CYCLE_REQUIRED;
    }
    sent += piece;
  }
  TLDebugLog<Copy>(kLogFirmware, "Download succeeded\n");
  return TL_SUCCESS;
}

// The erase takes the manufacturing pages with it, so the order is fixed: save, erase, download,
// reset, restore. Once the erase has succeeded there is no early return before the restore.
template <typename Copy>
TL_STATUS DownloadFirmware(uint32_t ctrlId, const uint8_t *image, uint32_t length) {
  // Drops what an earlier run left, so that the restore below cannot write back another run's
  // pages.
  ClearManPageBackup<Copy>();
  // A maxManPageCount of 0 turns off both the save here (mode 1) and the restore below (mode 2).
  // An answer of 0 from StoreOrRestoreConfigPage is a failure.
  if (debugLog<Copy>().maxManPageCount != 0 && StoreOrRestoreConfigPage<Copy>(ctrlId, 1) == 0) {
    // Nothing is erased when the pages could not be kept.
    TLDebugLog<Copy>(kLogError, "DownloadFirmware: manufacturing pages not saved; nothing erased\n");
    return TL_ERR_MAN_PAGES_SAVE;
  }
  TL_STATUS status = UseToolBoxToClean<Copy>(ctrlId, kToolboxCleanPersistentRegion);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "DownloadFirmware: Failed Erase Persistent region\n");
    DiscardManPageBackup<Copy>(); // nothing was erased: nothing to restore
    return status;
  }
  const TL_STATUS download = doFwDownload<Copy>(ctrlId, kMpiFwDownloadFirmware, image, length, 0);
  // Where the copy knows the power-cycle answer, the image counts as downloaded, and that answer
  // is still what the caller gets at the end.
  const bool downloaded =
      download == TL_SUCCESS || (Copy::kDownloadAsksPowerCycle && download == TL_ERR_POWER_CYCLE_REQUIRED);
  // The reset is tried after a failed download too, and its own failure is only noted for now,
  // because the restore must still be attempted.
  const TL_STATUS reset = resetAdapter<Copy>(ctrlId);
  if (reset != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "DownloadFirmware: reset failed 0x%x\n", reset);
  }
  // The erased pages come back whether the download went through or not.
  const bool saved = debugLog<Copy>().maxManPageCount != 0;
  // Both conditions must hold when pages were saved: the call reports success and the backup says
  // that every page went back. Without a save there is nothing to restore, which counts as
  // restored.
  const bool restored = !saved || (StoreOrRestoreConfigPage<Copy>(ctrlId, 2) != 0 &&
                                   ManPageRestoreComplete<Copy>());
  // The first failure in this order is the one answered: download, then reset, then restore. The
  // log is the only place where a reset failure after a failed download shows up.
  if (!downloaded) return download;
  // The image stands in the flash: a reset that fails is answered apart from a failed
  // download, as after an upgrade.
  if (reset != TL_SUCCESS) return TL_ERR_CTRL_INVALID_STATE;
  if (!restored) return TL_ERR_MAN_PAGES_RESTORE;
  return download;
}

// Finds the first extended image of the wanted type; for NVDATA it must also fit this adapter. A
// missing chain and a missing image give the same error, while a failed identity read keeps its
// own status. *at and *size are written only on success.
template <typename Copy>
TL_STATUS GetFirmwareExtendedImage(uint32_t ctrlId, const uint8_t *image, uint32_t length,
                                   uint32_t *at, uint32_t *size, uint8_t wanted, bool component) {
  Identity id;
  const TL_STATUS status = readIdentity<Copy>(ctrlId, &id);
  if (status != TL_SUCCESS) return status;
  const Image img(image, length);
  uint32_t base = 0;
  uint32_t first = 0;
  if (!chainStart(img, component, Copy::kChainsFromImageStart, &base, &first) ||
      !findExtended(img, base, first, wanted, &id, component, Copy::kNvdataTakesHighestRevision, at, size)) {
    return TL_ERR_EXT_IMAGE_NOT_FOUND;
  }
  return TL_SUCCESS;
}

// Two different ids count as equal when both belong to the same flash family, and the list used
// depends on the image's form. Ids outside the list must be identical.
bool DeviceIdCompare(uint16_t imageId, uint16_t adapterId, bool component) {
  using namespace mpi_product;
  const uint16_t *family = component ? kFlashFamilyComponent : kFlashFamilyPlain;
  const size_t count = component ? std::size(kFlashFamilyComponent) : std::size(kFlashFamilyPlain);
  if (inFamily(family, count, imageId) && inFamily(family, count, adapterId)) return true;
  return imageId == adapterId;
}

// Looks for an entry in the image's supported-devices list that covers the adapter's id and
// revision. A failed identity read or a missing list answers false, so a caller cannot tell these
// from a real mismatch.
template <typename Copy>
bool DoesImageMatchController(uint32_t ctrlId, const uint8_t *image, uint32_t length,
                              bool component) {
  Identity id;
  if (readIdentity<Copy>(ctrlId, &id) != TL_SUCCESS) return false;
  uint32_t at = 0;
  uint32_t size = 0;
  if (GetFirmwareExtendedImage<Copy>(ctrlId, image, length, &at, &size, kExtImageSupportedDevices,
                                     component) != TL_SUCCESS) {
    return false;
  }
  // The view ends where the list image ends, so a count that is too large cannot make the loop
  // read entries from whatever follows. The sum cannot wrap, because findExtended has already cut
  // size to the bytes left after `at`.
  const Image img(image, std::min<uint32_t>(length, at + size));
  const uint32_t count = img.u8(uint64_t{at} + kSupportedDeviceCount);
  for (uint32_t e = 0; e < count; ++e) {
    const uint64_t entry = uint64_t{at} + kSupportedDeviceList + uint64_t{e} * kSupportedDeviceBytes;
    if (!img.has(entry, kSupportedDeviceBytes)) break;
    // Ids are compared by family, with no use of the entry's mask, unlike in ir3CheckExtended. The
    // revision range is inclusive: limits 2 and 5 accept 2, 3, 4 and 5.
    if (DeviceIdCompare(img.u16(entry + kSupportedDeviceId), id.device, component) &&
        id.revision >= img.u8(entry + kSupportedLowRevision) &&
        id.revision <= img.u8(entry + kSupportedHighRevision)) {
      return true;
    }
  }
  return false;
}

// Computes the CRC over the length the image states for itself, leaving out the four bytes that
// hold the stored value. Bytes after that length take no part.
bool IsImageCrcGood(const uint8_t *image, uint32_t length) {
  const Image img(image, length);
  const uint32_t end = img.u32(kComponentHeaderLength);
  // The stated length must reach past the CRC field, so that the second run starts at or before
  // its end, and must stay inside the buffer, because the loop indexes it directly.
  if (end < kComponentCrc + 4 || end > length) return false;
  // Built on the first call and kept. Each entry is its index passed through eight steps of the
  // reflected CRC-32 polynomial: 128 shifts down to 1 in seven steps, and the eighth gives
  // 0xEDB88320.
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // The register starts at 0 and is not inverted at the end, so a stock CRC-32 routine, which does
  // both differently, would not give the same result.
  uint32_t crc = 0;
  auto run = [&](uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) crc = table[(crc ^ image[i]) & 0xFF] ^ (crc >> 8);
  };
  run(0, kComponentCrc);
  run(kComponentCrc + 4, end);
  return crc == img.u32(kComponentCrc);
}

// Decides whether a firmware image may go to this controller: form, signature, checksum, then fit.
// *component is set before the first check that can fail. The fit checks come last because they
// read the adapter's identity and rely on the headers tested before them.
template <typename Copy>
TL_STATUS ValidateFirmwareImage(uint32_t ctrlId, const uint8_t *image, uint32_t length,
                                bool *component) {
  const Image img(image, length);
  *component = isComponentImage(img);
  if (!*component) {
    // A plain image needs the published signature twice, at its start and in the header its offset
    // word names; the second header form is refused here.
    if (!plainSignature(img, 0) || !plainSignature(img, img.u32(kFwHeaderOffsetWord))) {
      TLDebugLog<Copy>(kLogError, "ValidateFirmwareImage: invalid image signature\n");
      return TL_ERR_IMAGE_SIGNATURE;
    }
    if (fwImageWordSum(img) != 0) {
      TLDebugLog<Copy>(kLogError, "ValidateFirmwareImage: invalid checksum\n");
      return TL_ERR_IMAGE_CHECKSUM;
    }
    const uint32_t at = img.u32(kFwHeaderOffsetWord);
    // Bits 8 to 11 of the product id tell the firmware type: 0x2713 shifted by 8 is 0x27, whose
    // low four bits are 7, and the image is refused. Either header alone is enough for that.
    if (((img.u16(kFwHeaderProductId) >> 8) & 0xF) == 7 ||
        ((img.u16(uint64_t{at} + kFwHeaderProductId) >> 8) & 0xF) == 7) {
      TLDebugLog<Copy>(kLogError, "ValidateFirmwareImage: IR FW flashing unsupported!!!");
      return TL_ERR_IR_FW_ON_IT;
    }
  } else {
    if (!componentTagged(img)) return TL_ERR_IMAGE_SIGNATURE;
    // Component images are covered by the CRC and not by the word sum that plain images use.
    if (!IsImageCrcGood(image, length)) {
      TLDebugLog<Copy>(kLogError, "ValidateFirmwareImage: CRC check failed");
      return TL_ERR_IMAGE_CHECKSUM;
    }
  }
  if (!DoesImageMatchController<Copy>(ctrlId, image, length, *component)) {
    TLDebugLog<Copy>(kLogError, "ValidateFirmwareImage: image is not for this controller\n");
    return TL_ERR_IMAGE_NOT_FOR_CTRL;
  }
  uint32_t at = 0;
  uint32_t size = 0;
  // Only the presence of a fitting NVDATA image matters; the position and size found are not used
  // further.
  if (GetFirmwareExtendedImage<Copy>(ctrlId, image, length, &at, &size, kExtImageNvdata,
                                     *component) != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "ValidateFirmwareImage: no NVDATA for this controller\n");
    return TL_ERR_IMAGE_NVDATA;
  }
  return TL_SUCCESS;
}

// The templates are defined in this source file, so other sources can link only to the versions
// instantiated here. A new copy needs its own line below, and a new public template needs an entry
// in the macro. DeviceIdCompare and IsImageCrcGood are plain functions and need none.
#define TARNLIB_FLASH(Copy)                                                                    \
  template TL_STATUS DecideFlashCommand<Copy>(TL_LIB_CMD_PARAM_S *);                           \
  template TL_STATUS doFwDownload<Copy>(uint32_t, uint8_t, const uint8_t *, int64_t, uint32_t); \
  template TL_STATUS DownloadFirmware<Copy>(uint32_t, const uint8_t *, uint32_t);              \
  template TL_STATUS ValidateFirmwareImage<Copy>(uint32_t, const uint8_t *, uint32_t, bool *); \
  template bool DoesImageMatchController<Copy>(uint32_t, const uint8_t *, uint32_t, bool);     \
  template TL_STATUS GetFirmwareExtendedImage<Copy>(uint32_t, const uint8_t *, uint32_t,       \
                                                    uint32_t *, uint32_t *, uint8_t, bool);
TARNLIB_FLASH(ItCopy)
TARNLIB_FLASH(Ir3Copy)
#undef TARNLIB_FLASH

} // namespace tarnlib
