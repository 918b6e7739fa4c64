/*
 * Reads images out of an adapter's flash and picks version numbers out of their headers. Image
 * reads go through UploadImage, where a null buffer with zero length and offset asks only for the
 * size; uploadPieces does the transfer in bounded requests. Callers that want a whole image ask
 * its size first, check it against the limit, then read. While a page read scope is open, a size
 * answer can be held and used again. The PSoC version is the exception: it comes from a toolbox
 * request and not from an image.
 */
#include "tarnlib/upload.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "tarnlib/config_pages.h"
#include "tarnlib/flash.h"
#include "tarnlib/held_reads.h"
#include "tarnlib/os_layer.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/fw_download.h"
#include "wire/mpi/fw_image.h"
#include "wire/mpi/messages.h"

namespace tarnlib {

namespace {

using namespace mpi_wire;

// Above any flash an adapter of the family has: a larger size from the adapter is refused.
constexpr uint32_t kUploadLimit = kMpiLargestFlashBytes;
// PCI option ROM images state their length in units of 512 bytes, and the BIOS scan also moves by
// this step when it finds no image.
constexpr uint32_t kRomBlock = 512;
constexpr uint16_t kRomSignature = 0xAA55;
constexpr uint16_t kRomBlankSignature = 0xBB55;
// Offset in the ROM header of the 16-bit pointer to the PCI data structure, counted from the start
// of that image.
constexpr uint32_t kRomPcirPointer = 24;
constexpr uint8_t kCodeTypeX86 = 0;
constexpr uint8_t kCodeTypeFCode = 1;
constexpr uint8_t kCodeTypeEfi = 3;
// Bit 7 of the indicator byte marks the last image of a ROM; the other bits are ignored.
constexpr uint8_t kIndicatorLastImage = 0x80;

// Copies the bytes because p may be unaligned. The value is in host byte order, and the caller
// must make sure that 4 bytes are there.
uint32_t get32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t get16(const uint8_t *p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// The version text in the 12 bytes a slot keeps (a part above 99 is cut at the end).
void versionText(char *text, uint8_t major, uint8_t minor, uint8_t unit, uint8_t dev) {
  char full[20];
  const int n = std::snprintf(full, sizeof full, "%.2d.%.2d.%.2d.%.2d", major, minor, unit, dev);
  const size_t keep = std::min<size_t>(n > 0 ? static_cast<size_t>(n) : 0, 11);
  std::memcpy(text, full, keep);
  text[keep] = '\0';
}

// A character that is no hex digit counts as 0, so a malformed version gives a wrong number and
// not an error.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// The version word of an FCode image's "@(#)" text, 0 without one.
uint32_t fcodeVersion(const uint8_t *image, uint32_t length) {
  static const char kTag[] = "@(#)";
  const uint8_t *end = image + length;
  // The length of 4 leaves the terminator of kTag out of the search; the image text need not have
  // a zero there.
  const uint8_t *at = std::search(image, end, kTag, kTag + 4);
  if (at == end) return 0;
  const uint8_t *text = at + 4;
  const uint8_t *stop = text;
  while (stop < end && *stop != 0 && *stop != '\n' && *stop != '"' && *stop != '>') ++stop;
  static const char kVersion[] = "Version";
  const uint8_t *v = std::search(text, stop, kVersion, kVersion + 7);
  // The 18 bytes are "Version", one separator and the ten characters d[0] to d[9] read below; a
  // shorter text would be read past its end.
  if (v == stop || stop - v < 18) return 0;
  const char *d = reinterpret_cast<const char *>(v + 8);
  // A '(' here means the text has only three parts, and the last one becomes 0.
  const uint32_t low = d[8] == '(' ? 0 : static_cast<uint32_t>(hexValue(d[8]) * 10 + hexValue(d[9]));
  return static_cast<uint32_t>(hexValue(d[0])) << 24 |
         static_cast<uint32_t>(hexValue(d[2]) * 10 + hexValue(d[3])) << 16 |
         static_cast<uint32_t>(hexValue(d[5]) * 10 + hexValue(d[6])) << 8 | (low & 0xFF);
}

template <typename Copy> bool uploadType(uint8_t type) {
  for (uint8_t t : Copy::kUploadTypes) {
    if (t == type) return true;
  }
  return false;
}

// The whole image of a type, read after asking its size.
template <typename Copy>
TL_STATUS uploadWhole(uint32_t ctrlId, uint8_t type, std::vector<uint8_t> *image) {
  uint32_t size = 0;
  TL_STATUS status = UploadImage<Copy>(ctrlId, type, nullptr, 0, 0, &size);
  if (status != TL_SUCCESS) return status;
  // Tested before the allocation, so a senseless size from the adapter cannot claim that much
  // memory.
  if (size > kUploadLimit) return TL_ERR_MEMORY_ALLOC_FAILED;
  try {
    image->assign(size, 0);
  } catch (const std::bad_alloc &) {
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  // An empty image is a success with an empty vector, so callers must check the size before they
  // read from it. Going on would send a zero length, which is a size question.
  if (size == 0) return TL_SUCCESS;
  uint32_t actual = 0;
  return UploadImage<Copy>(ctrlId, type, image->data(), size, 0, &actual);
}

} // namespace

namespace {

// Splits a transfer into requests of at most kUploadPiece bytes: with a piece of 4, a length of 10
// goes out as 4, 4 and 2. The loop tests at its end so that a length of 0 still sends the one
// request that asks the size.
template <typename Copy>
TL_STATUS uploadPieces(uint32_t ctrlId, uint8_t imageType, uint8_t *buffer, uint32_t length,
                       uint32_t offset, uint32_t *actualSize) {
  uint32_t received = 0;
  do {
    const uint32_t piece = std::min(length - received, Copy::kUploadPiece);
    MPI_FW_UPLOAD_REQUEST request = {};
    request.imageType = imageType;
    request.function = MPI_FUNCTION_FW_UPLOAD;
    request.imageOffset = offset + received;
    request.imageSize = piece;
    MPI_FW_UPLOAD_REPLY reply = {};
    const MpiRoom out = {buffer != nullptr ? buffer + received : nullptr,
                         buffer != nullptr ? piece : 0};
    const TL_STATUS status = mpiExchange<Copy>(ctrlId, request, &reply, {}, out);
    if (status != TL_SUCCESS) return status;
    const uint16_t iocStatus = reply.iocStatus & kIocStatusMask;
    if (iocStatus != 0) {
      // The adapter may refuse a request and still name the image's size. If that is more than the
      // caller's length, the size is handed back with its own error code, so the caller can tell a
      // short buffer from a real failure.
      if (reply.actualImageSize > length) {
        if (actualSize != nullptr) *actualSize = reply.actualImageSize;
        return TL_ERR_INCORRECT_DATA_SIZE;
      }
      TLDebugLog<Copy>(kLogFirmware, "Upload failed, maskedIOCStatus = %04x (%s)\n", iocStatus,
                       translateIOCStatus(iocStatus));
      return TL_ERR_IOC_STATUS_BASE | iocStatus;
    }
    // Set again after each piece, so the caller sees the value from the last reply.
    if (actualSize != nullptr) *actualSize = reply.actualImageSize;
    received += piece;
  } while (received < length);
  TLDebugLog<Copy>(kLogFirmware, "Upload succeeded\n");
  return TL_SUCCESS;
}

} // namespace

template <typename Copy>
TL_STATUS UploadImage(uint32_t ctrlId, uint8_t imageType, uint8_t *buffer, uint32_t length,
                      uint32_t offset, uint32_t *actualSize) {
  if (GetCtrl<Copy>(ctrlId) == nullptr) return TL_ERR_INVALID_CTRL;
  // An image's size, which only a download changes, is asked once by the entries that only
  // read while nothing changes the adapter.
  if (buffer != nullptr || length != 0 || offset != 0 || !PageReadScopeOpen<Copy>()) {
    return uploadPieces<Copy>(ctrlId, imageType, buffer, length, offset, actualSize);
  }
  // The status is held beside the size, so a repeated question gets the same pair as the first one
  // did.
  struct SizeAnswer {
    TL_STATUS status;
    uint32_t size;
  };
  // The held answer is keyed by controller and image type; sizes of different images must not be
  // mixed.
  HeldRead<Copy> held(ctrlId, HeldKind::ImageSize, imageType);
  SizeAnswer answer = {TL_SUCCESS, 0};
  if (!held.take(&answer)) {
    answer.status = uploadPieces<Copy>(ctrlId, imageType, nullptr, 0, 0, &answer.size);
    // Only an answer that gives the size is kept; a failure is asked again.
    if (answer.status != TL_SUCCESS && answer.status != TL_ERR_INCORRECT_DATA_SIZE) {
      return answer.status;
    }
    held.hold(answer);
  }
  if (actualSize != nullptr) *actualSize = answer.size;
  return answer.status;
}

namespace {

// How the caller's buffer fits the image.
template <typename Copy> void logFit(uint32_t dataSize, uint32_t size) {
  if (dataSize < size) {
    TLDebugLog<Copy>(kLogFirmware, "UploadCtrlImage: Buffer UnderRun\n");
  } else if (dataSize > size) {
    TLDebugLog<Copy>(kLogFirmware, "UploadCtrlImage: Buffer OverRun\n");
  }
}

} // namespace

// A null pData asks for the size, which comes back in dataSize. When data is copied, dataSize is
// left as the caller set it.
template <typename Copy> TL_STATUS UploadCtrlImage(TL_LIB_CMD_PARAM_S *plcp) {
  if (GetCtrl<Copy>(plcp->ctrlId) == nullptr) return TL_ERR_INVALID_CTRL;
  const uint8_t type = plcp->cmdParam_1b[0];
  if (!uploadType<Copy>(type)) {
    TLDebugLog<Copy>(kLogError, "%s", Copy::kUploadTypeRefusedLog);
    return TL_ERR_INVALID_PARAM;
  }
  std::vector<uint8_t> image;
  uint32_t from = 0;
  uint32_t size = 0;
  // NVDATA is a part of the firmware image, so the whole firmware is read first and the part's
  // offset and size are looked up in it.
  if (type == kMpiFwImageNvdata) {
    std::vector<uint8_t> fw;
    uint32_t at = 0;
    // The NVDATA image of this adapter, found as a download finds it (also in the component
    // form where the copy knows it).
    const bool uploaded = uploadWhole<Copy>(plcp->ctrlId, kMpiFwImageFirmware, &fw) == TL_SUCCESS;
    // The size test comes before get32 because fw can be empty, either after a failed upload or
    // for an empty image.
    const bool component =
        Copy::kKnowsComponentImages && fw.size() >= 4 && get32(fw.data()) == kComponentSignatureWord;
    if (!uploaded || GetFirmwareExtendedImage<Copy>(plcp->ctrlId, fw.data(), static_cast<uint32_t>(fw.size()),
                                                    &at, &size, kExtImageNvdata, component) != TL_SUCCESS) {
      // A failed upload and a failed lookup end in the same error; the cause of an upload failure
      // is not passed on.
      TLDebugLog<Copy>(kLogError, "UploadCtrlImage: GetFirmwareExtendedImage not present\n");
      return TL_ERR_IMAGE_NOT_PRESENT;
    }
    // Here a zero dataSize is also a size question, while for the other types a zero dataSize with
    // a buffer is an error.
    if (plcp->dataSize == 0 || plcp->pData == nullptr) {
      plcp->dataSize = size;
      return TL_SUCCESS;
    }
    // The swap keeps the firmware bytes alive past this block without copying them; from marks
    // where NVDATA starts in them.
    image.swap(fw);
    from = at;
  } else {
    const TL_STATUS status = UploadImage<Copy>(plcp->ctrlId, type, nullptr, 0, 0, &size);
    if (status != TL_SUCCESS) return status;
    if (plcp->pData == nullptr) {
      plcp->dataSize = size;
      return TL_SUCCESS;
    }
    if (size == 0 || plcp->dataSize == 0) {
      TLDebugLog<Copy>(kLogError, "UploadCtrlImage: Requested image does not exist\n");
      return TL_ERR_IMAGE_NOT_PRESENT;
    }
    if (size > kUploadLimit) return TL_ERR_MEMORY_ALLOC_FAILED;
    // What the caller's buffer takes is all that is copied out: a shorter buffer is filled
    // with the image's start, so only that much is read, straight into it.
    const uint32_t wanted = std::min(size, plcp->dataSize);
    uint32_t actual = 0;
    const TL_STATUS read =
        UploadImage<Copy>(plcp->ctrlId, type, static_cast<uint8_t *>(plcp->pData), wanted, 0, &actual);
    if (read != TL_SUCCESS) return read;
    logFit<Copy>(plcp->dataSize, size);
    return TL_SUCCESS;
  }
  logFit<Copy>(plcp->dataSize, size);
  // The smaller of the two sizes bounds the copy. Bytes of a larger buffer beyond the image stay
  // as they were.
  std::memcpy(plcp->pData, image.data() + from, std::min(plcp->dataSize, size));
  return TL_SUCCESS;
}

// Needs 12 bytes at text. Success alone does not mean that there is a version: the caller must
// test found, since text is written only when it is true.
template <typename Copy> TL_STATUS GetFirmwareVersion(uint32_t ctrlId, char *text, bool *found) {
  *found = false;
  const uint32_t length = Copy::kFwVersionUpload;
  std::vector<uint8_t> head(length, 0);
  uint32_t actual = 0;
  TL_STATUS status = UploadImage<Copy>(ctrlId, kMpiFwImageFirmware, head.data(), length, 0, &actual);
  if (status != TL_SUCCESS) return status;
  const uint8_t *h = head.data();
  if (Copy::kKnowsComponentImages && get32(h) == kComponentSignatureWord) {
    const uint8_t *v = h + kComponentFwVersion;
    versionText(text, v[3], v[2], v[1], v[0]);
    *found = true;
    return TL_SUCCESS;
  }
  if (Copy::kFollowsFwHeaderOffset) {
    const CTLController *ctrl = GetCtrl<Copy>(ctrlId);
    // On these copies the offset word is followed only for this message version; otherwise the
    // call ends in success with found still false.
    if (ctrl == nullptr || ctrl->iocFacts.msgVersion != kMpiMsgVersion26) return TL_SUCCESS;
    const uint32_t at = get32(h + kFwHeaderOffsetWord);
    // The second upload overwrites head, so h now points at the header found at that offset and
    // the version is read at the usual position. The offset had to be taken out before.
    status = UploadImage<Copy>(ctrlId, kMpiFwImageFirmware, head.data(), length, at, &actual);
    if (status != TL_SUCCESS) return status;
  }
  const uint8_t *v = h + kFwHeaderFwVersion;
  versionText(text, v[3], v[2], v[1], v[0]);
  *found = true;
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS GetPackageVersion(uint32_t ctrlId, char *text) {
  // Success here does not mean that text was written; a caller must give it a value beforehand.
  if (Copy::kPackageVersionChecksCtrl && GetCtrl<Copy>(ctrlId) == nullptr) return TL_SUCCESS;
  const uint32_t length = Copy::kPackageVersionUpload;
  // Sized for the larger of the two upload lengths, so every copy can share the declaration; the
  // assertion fails the build if a copy asks for more.
  uint8_t head[std::max(kPackageUploadSize, kPackageUploadSizeIr3)] = {};
  static_assert(Copy::kPackageVersionUpload <= sizeof head, "the upload fits its buffer");
  uint32_t actual = 0;
  const TL_STATUS status =
      UploadImage<Copy>(ctrlId, kMpiFwImageFirmware, head, length, 0, &actual);
  if (status != TL_SUCCESS) return status;
  if (Copy::kKnowsComponentImages && get32(head) == kComponentSignatureWord) {
    const uint32_t w = get32(head + kComponentPackageVersion);
    versionText(text, w >> 24, (w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF);
  } else {
    const uint8_t *v = head + kFwHeaderPackageVersion;
    versionText(text, v[3], v[2], v[1], v[0]);
  }
  return TL_SUCCESS;
}

// Walks the ROM images in the BIOS region and fills slot 0 from x86, slot 1 from EFI and slot 2
// from FCode. A type that is not found stays 0, and of several images of one type the last one
// read counts.
template <typename Copy> TL_STATUS GetAllBiosVersions(uint32_t ctrlId, uint32_t versions[3]) {
  versions[0] = versions[1] = versions[2] = 0;
  std::vector<uint8_t> region;
  const TL_STATUS status = uploadWhole<Copy>(ctrlId, kMpiFwImageBiosRegion, &region);
  if (status != TL_SUCCESS) return status;
  const uint32_t n = static_cast<uint32_t>(region.size());
  uint32_t pos = 0;
  if (Copy::kKnowsComponentImages && n >= 4 && get32(region.data()) == kComponentSignatureWord) {
    pos = kComponentBiosHeaderSize;
  }
  // An image length can carry pos beyond n, so pos < n must be tested first or the unsigned n -
  // pos would wrap. The 26 bytes cover the pointer at offset 24.
  while (pos < n && n - pos >= kRomPcirPointer + 2) {
    const uint8_t *rom = &region[pos];
    const uint16_t signature = get16(rom);
    const uint32_t pcir = get16(rom + kRomPcirPointer);
    // The bounds test stands before memcmp so that a wild pointer is never followed. It covers 24
    // bytes, enough for all the fields read from ds below.
    if ((signature != kRomSignature && signature != kRomBlankSignature) ||
        pcir + 24u > n - pos || std::memcmp(rom + pcir, "PCIR", 4) != 0) {
      // No image starts here, so the search goes on at the next block and can pick up images after
      // a gap.
      pos += kRomBlock;
      continue;
    }
    const uint8_t *ds = rom + pcir;
    const uint8_t codeType = ds[20];
    const uint16_t revision = get16(ds + 18);
    // Widened before the product: 128 blocks are 65536 bytes, which no longer fit in 16 bits.
    const uint32_t imageLength = static_cast<uint32_t>(get16(ds + 16)) * kRomBlock;
    const uint32_t room = n - pos;
    if (codeType == kCodeTypeX86) {
      // The version bytes follow the PCI data structure, whose length depends on its revision in
      // byte 12: 24 bytes below revision 3, otherwise 28. The result holds the image revision in
      // its upper half, so 0x0102 with bytes 03 04 gives 0x01020304.
      const uint32_t at = pcir + (ds[12] < 3 ? 24u : 28u);
      if (at + 2 <= room) {
        versions[0] = static_cast<uint32_t>(revision) << 16 | rom[at] << 8 | rom[at + 1];
      }
    } else if (codeType == kCodeTypeEfi) {
      // The loop guarantees only 26 bytes, hence the further test. The two bytes are stored low
      // byte first, the reverse of the x86 case.
      if (room >= 28) versions[1] = static_cast<uint32_t>(revision) << 16 | rom[27] << 8 | rom[26];
    } else if (codeType == kCodeTypeFCode) {
      // A stated length of 0 means the rest of the region is searched, and a length beyond the
      // region is cut to it.
      versions[2] = fcodeVersion(rom, std::min(imageLength == 0 ? room : imageLength, room));
    }
    if ((ds[21] & kIndicatorLastImage) != 0) break;
    // A zero length still moves on by one block; otherwise the loop would stay on this image for
    // ever.
    pos += imageLength == 0 ? kRomBlock : imageLength;
  }
  return TL_SUCCESS;
}

// Reads kMpiPsocVersionSize bytes straight into version with one request, without reserving the
// channel here.
template <typename Copy> TL_STATUS psocReadVersion(uint32_t ctrlId, uint8_t version[8]) {
  static const char kName[] = "psocReadVersion";
  if (GetCtrl<Copy>(ctrlId) == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: pCtrl is NULL, ctrlId %d", kName, ctrlId);
    return TL_ERR_INVALID_CTRL;
  }
  MPI_TOOLBOX_ISTWI_REQUEST request = {};
  request.tool = kMpiToolboxIstwi;
  request.function = MPI_FUNCTION_TOOLBOX;
  request.msgFlags = 1;
  request.action = kMpiIstwiRead;
  request.rxDataLength = kMpiPsocVersionSize;
  request.deviceAddress = kMpiIstwiAddressPsocVersion;
  MPI_TOOLBOX_ISTWI_REPLY reply = {};
  // The request frame ends where the data it sends would begin.
  const TL_STATUS status =
      mpiExchange<Copy>(ctrlId, MpiBytes{&request, kMpiToolboxIstwiSendSize},
                        MpiRoom{&reply, sizeof reply}, {}, {version, kMpiPsocVersionSize});
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "%s: failed while programming PSOC\n", kName);
    return status;
  }
  // The exchange can succeed while the adapter reports an error, so version counts as valid only
  // after this second check.
  const uint16_t iocStatus = reply.iocStatus & kIocStatusMask;
  if (iocStatus != 0) {
    TLDebugLog<Copy>(kLogError,
                     "%s: reqStatus == 1 : PSOC Programming failed, maskedIOCStatus=%d\n", kName,
                     iocStatus);
    return TL_ERR_IOC_STATUS_BASE | iocStatus;
  }
  return TL_SUCCESS;
}

// Lists each template that other files call, so that its code exists for both copies. Array
// parameters appear here as pointers, which is the type the compiler gives them.
#define TARNLIB_UPLOAD(Copy)                                                                   \
  template TL_STATUS UploadImage<Copy>(uint32_t, uint8_t, uint8_t *, uint32_t, uint32_t,       \
                                       uint32_t *);                                            \
  template TL_STATUS UploadCtrlImage<Copy>(TL_LIB_CMD_PARAM_S *);                              \
  template TL_STATUS GetFirmwareVersion<Copy>(uint32_t, char *, bool *);                       \
  template TL_STATUS GetPackageVersion<Copy>(uint32_t, char *);                                \
  template TL_STATUS GetAllBiosVersions<Copy>(uint32_t, uint32_t *);                           \
  template TL_STATUS psocReadVersion<Copy>(uint32_t, uint8_t *);
TARNLIB_UPLOAD(ItCopy)
TARNLIB_UPLOAD(Ir3Copy)
#undef TARNLIB_UPLOAD

} // namespace tarnlib
