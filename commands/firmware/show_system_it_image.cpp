// The IT reading of ShowSystemCp: IT firmware images (unsigned MPI images, or led by signed
// component headers) and complete IT flash images, whose flash layout names the firmware and
// BIOS regions of a whole flash part. It reports the firmware, package and NVDATA versions, the
// PnP id and, for a complete flash image, the option ROMs of its BIOS region.
#include <cstdio>
#include <cstring>

#include "commands/firmware/flash_hdr.h"
#include "commands/firmware/it_image_layout.h"
#include "commands/firmware/show_system_cp.h"
#include "core/app_log.h"
#include "core/json_writer.h"
#include "core/status.h"

namespace {

using namespace it_image;

// Reads an IT image in two ways and prints what it finds. readITImageContents first tries the file
// as a single firmware image; only when that test fails does isCompleteFlashImage search for a
// flash layout and pass its regions to the firmware, NVDATA and BIOS readers. Results gather in
// it_, whose flags steer the later steps and choose the description, the tables and the returned
// status, so the order of the steps matters. Signed and unsigned files follow the same path but
// take their fields from different offsets, chosen by the word at the start of the file.
const uint32_t kHeaderTypeLimit = 0x800000;
const uint32_t kSignedFirmwareLimit = 0x7D0000;
const uint32_t kRomBlock = 512;
const uint16_t kRomSignatures[2] = {0xAA55, 0xBB55};
const uint32_t kRomPciDataAt = 24;
const uint32_t kLayoutProbeStep = 0x40000;
const uint32_t kSignedProbeStep = 0x20000;
const uint32_t kErased = 0xFFFFFFFFu;
const uint32_t kLayoutsAt = 16;  // after the layout data's own fields
const uint32_t kLayoutHead = 16;  // flash size and the bytes before the regions
const uint32_t kRegionFieldBytes = 12;
const uint8_t kRegionFirmware = 1;
const uint8_t kRegionBios = 2;
const uint8_t kCodeLegacy = 0;
const uint8_t kCodeFcode = 1;
const uint8_t kCodeEfi = 3;

// "%.2d.%.2d.%.2d.%.2d" of four bytes, the first given the most significant.
std::string dottedDecimal(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  char text[32];
  // The precision sets a minimum of two digits, not a maximum: 7 prints as "07" and 200 as "200".
  // The longest text is 15 characters.
  std::snprintf(text, sizeof text, "%.2d.%.2d.%.2d.%.2d", a, b, c, d);
  return text;
}

std::string dottedDecimal(uint32_t word) {
  return dottedDecimal(static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                       static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word));
}

// The version of four bytes at `at` read from the last to the first; empty when they do not
// lie inside the file, or (when `zeroIsNone`) are all 0.
std::string versionBytes(const ImageView &image, uint64_t at, bool zeroIsNone) {
  const uint8_t *p = image.at(at, 4);
  if (p == nullptr) return std::string();
  if (zeroIsNone && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0) return std::string();
  return dottedDecimal(p[3], p[2], p[1], p[0]);
}

int digitAt(const char *text, size_t length, size_t position) {
  // A missing or non-digit character counts as 0, so a short or odd version text still yields a
  // number.
  if (position >= length) return 0;
  const char c = text[position];
  return c >= '0' && c <= '9' ? c - '0' : 0;
}

// The version of an FCode image from its "@(#)" text: major, minor, unit and development
// numbers in one word; 0 when the image holds none.
uint32_t fcodeVersion(const ImageView &image, uint64_t start, uint64_t length) {
  const uint64_t room = image.roomFrom(start);
  const uint64_t held = length < room ? length : room;
  const char *bytes = reinterpret_cast<const char *>(image.at(start, held));
  // The length test also protects the loop below, where length - 3 is unsigned and would wrap to a
  // huge bound for a shorter image.
  if (bytes == nullptr || length < 4) return 0;
  uint64_t mark = 0;
  for (; mark < length - 3 && mark + 4 <= held; ++mark) {
    if (std::memcmp(bytes + mark, "@(#)", 4) == 0) break;
  }
  // Both ways the search can run out are tested again, because the loop ends in the same way
  // whether it found the mark or not.
  if (mark >= length - 3 || mark + 4 > held) return 0;
  const char *text = bytes + mark + 4;
  size_t size = 0;
  const size_t most = static_cast<size_t>(held - mark - 4);
  // The text ends at a NUL, a quote, a '>' or a newline, and at the latest where the held bytes
  // end, so an unterminated text is not read past the file.
  while (size < most && text[size] != '\0' && text[size] != '"' && text[size] != '>' &&
         text[size] != '\n') {
    ++size;
  }
  const std::string body(text, size);
  const size_t word = body.find("Version");
  if (word == std::string::npos) return 0;
  // The 8 skips the seven letters of "Version" and one separator. If nothing follows, left is 0
  // and every digit reads as 0.
  const char *digits = body.c_str() + word + 8;
  const size_t left = word + 8 < size ? size - word - 8 : 0;
  const uint32_t major = static_cast<uint32_t>(digitAt(digits, left, 0));
  const uint32_t minor = static_cast<uint32_t>(10 * digitAt(digits, left, 2) + digitAt(digits, left, 3));
  const uint32_t unit = static_cast<uint32_t>(10 * digitAt(digits, left, 5) + digitAt(digits, left, 6));
  // A '(' in the column where the development number would start means there is none, so it counts
  // as 0.
  const bool open = left > 8 && digits[8] == '(';
  const uint32_t development =
      open ? 0 : static_cast<uint32_t>(10 * digitAt(digits, left, 8) + digitAt(digits, left, 9));
  return major << 24 | (minor & 0xFF) << 16 | (unit & 0xFF) << 8 | (development & 0xFF);
}

}  // namespace

void ShowSystemCp::buildStatusObject(int32_t status, const std::string &description,
                                     const json::Object &info, json::Object &target) {
  target["Status Code"] = json::Long(status);
  target["Status"] = json::String(status == 0 ? "Success" : "Failure");
  target["Description"] = json::String(description);
  if (!info.Empty()) target[json::kObjectInformation] = info;
}

int32_t ShowSystemCp::getImageHeaderType(const ImageView &image, uint32_t sizeLimit) {
  if (sizeLimit < kSignedHeaderBytes) return -3;
  uint32_t size = 0;
  if (hasWords(image, 0, kMpi26Words) && image.u32Or(100, 0) == kWhatMark &&
      image.u32Or(136, 0) == kWhatMark && image.u32(kFwImageSizeAt, &size) && size <= sizeLimit) {
    // The flag word starts as 1, so a word the file does not hold is not taken for a 0 and answers
    // 0 rather than 1.
    uint16_t flags = 1;
    image.u16(kFwFlagsAt, &flags);
    return flags == 0 ? 1 : 0;
  }
  if (image.u32Or(0, 0) == kSignedWord && image.u32Or(kSignedMarkerAt, 0) == kFlashHdrExtMarker &&
      image.u32Or(kSignedLengthAt, 0) == kSignedHeaderBytes && image.u32(kSignedSizeAt, &size) &&
      size <= sizeLimit) {
    // A signed header with any other component type falls through to -1, even when its marker,
    // length and size fit.
    if (image.equals(16, "CBB ")) return 3;
    if (image.equals(16, "APP ")) return 2;
  }
  return -1;
}

bool ShowSystemCp::regionFirmware(const ImageView &image, uint64_t regionOffset,
                                  uint64_t *at) const {
  if (isSignedImage(image)) {
    // The distance to the firmware comes from the header at the start of the file, not from one at
    // the region, and is then applied from the region's own offset. The caller may use *at only
    // when the answer is true.
    uint32_t next = 0;
    if (!image.u32(kSignedSizeAt, &next)) return false;
    *at = regionOffset + next;
    return image.has(*at, kSignedVersionAt + 4);
  }
  uint32_t next = 0;
  if (!image.u32(kFwImageSizeAt, &next)) return false;
  *at = regionOffset + next;
  return carriesMpi26(image, *at) && image.has(*at, kFwPackageAt + 4);
}

int32_t ShowSystemCp::checkITNVDATASignature(const ImageView &image, uint32_t *version,
                                             uint16_t *id1, uint16_t *id2, uint16_t *id3,
                                             uint16_t *id4, uint64_t base) {
  appLog(AppLogLevel::INFO, "Entering ShowSystemCp::checkITNVDATASignature base=%llu",
         static_cast<unsigned long long>(base));
  uint64_t anchor = 0;
  uint32_t first = 0;
  if (isSignedImage(image)) {
    // A signed file has to open with its boot block, since that header's size field is what leads
    // to the component carrying the extended headers.
    if (!image.equals(16, "CBB ")) return kStatusSignedFailure;
    uint32_t next = 0;
    if (!image.u32(kSignedSizeAt, &next)) return kStatusSignedFailure;
    // With base 0 the anchor is the component right after the leading one; for a flash region,
    // base is the region's offset and the same distance is added to it.
    anchor = base + next;
    if (!image.u32(anchor + kSignedExtAt, &first)) return kStatusSignedFailure;
  } else {
    uint32_t next = 0;
    if (!image.u32(kFwImageSizeAt, &next)) return kStatusSignedFailure;
    anchor = base + next;
    if (!carriesMpi26(image, anchor) || !image.u32(anchor + kFwExtAt, &first)) return kStatusSignedFailure;
  }
  uint64_t header = 0;
  if (!findExtHeader(image, anchor, first, kExtNvdata, &header)) return kStatusSignedFailure;
  const uint64_t nvdata = header + kExtHeaderBytes;
  uint32_t word = 0;
  uint16_t length = 0;
  if (!image.u32(nvdata + 8, &word) || !image.u16(nvdata + 28, &length)) return kStatusSignedFailure;
  // The length field counts 4-byte units, so the ids move with it: a length of 10 puts them at 10
  // * 4 + 40 = 80 bytes into the NVDATA, then 82, 84 and 86.
  const uint64_t ids = nvdata + uint64_t{length} * 4 + 40;
  uint16_t values[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    if (!image.u16(ids + 2 * i, &values[i])) return kStatusSignedFailure;
  }
  // The outputs are written only after every read has worked, so a failure leaves the caller's
  // values as they were. A null output is skipped.
  if (version != nullptr) *version = word;
  if (id1 != nullptr) *id1 = values[0];
  if (id2 != nullptr) *id2 = values[1];
  if (id3 != nullptr) *id3 = values[2];
  if (id4 != nullptr) *id4 = values[3];
  appLog(AppLogLevel::INFO, "ShowSystemCp::checkITNVDATASignature NVDATA version 0x%08X", word);
  return 0;
}

void ShowSystemCp::noteNvdata(uint32_t version, const uint16_t (&ids)[4]) {
  it_.nvdataFound = 1;
  char text[32];
  // NVDATA versions print in hexadecimal, unlike the decimal firmware versions: 0x0E010007 gives
  // "0e.01.00.07".
  std::snprintf(text, sizeof text, "%.2x.%.2x.%.2x.%.2x", version >> 24, (version >> 16) & 0xFF,
                (version >> 8) & 0xFF, version & 0xFF);
  it_.nvdataVersion = text;
  char pnp[128];
  // These ids print in lower case without padding, such as "1000_97_1000_90", whereas getSbrPnpId
  // pads each to four upper-case digits.
  std::snprintf(pnp, sizeof pnp, "%x_%x_%x_%x", ids[0], ids[1], ids[2], ids[3]);
  it_.pnpId = pnp;
}

uint8_t ShowSystemCp::isCompleteFlashImage(const ImageView &image, uint8_t *layoutPresent,
                                           bool layoutOnly) {
  appLog(AppLogLevel::INFO, "Entering ShowSystemCp::isCompleteFlashImage layoutOnly=%d",
         layoutOnly ? 1 : 0);
  uint64_t layout = 0;
  bool found = false;
  if (!isSignedImage(image)) {
    uint32_t start = 0;
    if (image.u32(kFwImageSizeAt, &start)) {
      uint64_t probe = start;
      uint64_t remaining = image.size();
      while (remaining > 0 && !found) {
        // The step is added before the first look, so a leading image of 0x20000 bytes is followed
        // by probes at 0x60000, 0xA0000 and so on.
        probe += kLayoutProbeStep;
        // Every later probe lies further out.
        if (probe >= image.size()) break;
        uint32_t size = 0;
        // A size field of all ones is what blank flash reads as; it is treated like a field
        // outside the file, and the probe moves on.
        const bool erased = !image.u32(probe + kFwImageSizeAt, &size) || size == kErased;
        const bool mpi2 = image.u32Or(probe, 0) == kMpi2FirstWord && hasWords(image, probe, kMpi2Words);
        if (!erased && (mpi2 || carriesMpi26(image, probe))) {
          found = findExtHeader(image, probe, image.u32Or(probe + kFwExtAt, 0), kExtFlashLayout,
                                &layout);
        }
        remaining -= remaining < kLayoutProbeStep ? remaining : kLayoutProbeStep;
      }
    }
  } else {
    // Signed components are looked for from offset 0 in steps of 0x20000. Only the extended header
    // that the component's offset field leads to is tested for a layout.
    for (uint64_t at = 0; at < image.size() && !found; at += kSignedProbeStep) {
      if (image.u32Or(at, 0) != kSignedWord) continue;
      uint32_t next = 0;
      uint32_t first = 0;
      if (!image.u32(at + kSignedSizeAt, &next)) continue;
      const uint64_t component = at + next;
      if (!image.u32(component + kSignedExtAt, &first) || first == kErased) continue;
      uint8_t type = 0;
      const uint64_t header = component + first;
      if (image.has(header, kExtHeaderBytes) && image.u8(header, &type) && type == kExtFlashLayout) {
        layout = header;
        found = true;
      }
    }
  }
  // The layout search itself proves nothing against the image, so the stored flag is handed back
  // unchanged. The returns of 0 further down are for layouts that were found but do not hold
  // together.
  if (!found) return it_.completeFlash;
  if (layoutPresent != nullptr) *layoutPresent = 1;
  if (layoutOnly) return 1;

  const uint64_t data = layout + kExtHeaderBytes;
  uint8_t entryBytes = 0;
  // The layout data gives the size of one region entry, the number of layouts and the number of
  // regions, which is the same for every layout.
  uint16_t layouts = 0;
  uint16_t regions = 0;
  if (!image.u8(data + 2, &entryBytes) || !image.u16(data + 4, &layouts) ||
      !image.u16(data + 6, &regions)) {
    return 0;
  }
  // Entries too short for their fields describe no flash.
  if (regions > 0 && entryBytes < kRegionFieldBytes) return 0;
  // The layouts lie one after another at this stride: three regions of 16 bytes each take 16 + 48
  // = 64 bytes.
  const uint64_t layoutBytes = kLayoutHead + uint64_t{regions} * entryBytes;
  uint64_t at = data + kLayoutsAt;
  bool matched = false;
  for (uint16_t l = 0; l < layouts; ++l, at += layoutBytes) {
    if (!image.has(at, layoutBytes)) return 0;
    const uint32_t flashSize = image.u32Or(at, 0);
    // A layout applies when its flash size equals the file's size exactly. The ones passed over on
    // the way must still be consistent, or the whole test answers 0.
    if (flashSize == image.size()) {
      matched = true;
      break;
    }
    uint64_t sum = 0;
    for (uint16_t r = 0; r < regions; ++r) {
      const uint64_t entry = at + kLayoutHead + uint64_t{r} * entryBytes;
      const uint64_t offset = image.u32Or(entry + 4, 0);
      const uint64_t size = image.u32Or(entry + 8, 0);
      sum += size;
      // Each region must end where the next begins. Regions of 0x100000 and 0x300000 bytes at 0
      // and 0x100000 pass for a flash size of 0x400000; a gap or an overlap fails.
      if (r + 1 < regions && offset + size != image.u32Or(entry + entryBytes + 4, 0)) return 0;
    }
    if (sum != flashSize) return 0;
  }
  if (!matched) return it_.completeFlash;

  // The file's own layout: its regions are read in order, each after the end of the one
  // before and inside the file, so no byte is read twice.
  uint64_t end = 0;
  for (uint16_t r = 0; r < regions; ++r) {
    const uint64_t entry = at + kLayoutHead + uint64_t{r} * entryBytes;
    uint8_t type = 0;
    image.u8(entry, &type);
    const uint64_t offset = image.u32Or(entry + 4, 0);
    const uint64_t size = image.u32Or(entry + 8, 0);
    // A bad region ends the reading but does not undo it: what earlier regions gave stays, and
    // completeFlash is set once at least one region was good. A first region that fails leaves it
    // as it was.
    if (size == 0 || offset < end || !image.has(offset, size)) break;
    end = offset + size;
    it_.completeFlash = 1;
    if (type == kRegionFirmware) {
      // Both readers set firmwareVerified from the same region test, so a region without firmware
      // leaves it 0 and adds no versions.
      readFWVersionFromFlash(image, offset);
      readNVDATAVersionFromFlash(image, offset, size, 0);
    } else if (type == kRegionBios) {
      readBIOSVersionFromFlash(image, offset, size, 0);
    }
  }
  return it_.completeFlash;
}

void ShowSystemCp::readFWVersionFromFlash(const ImageView &image, uint64_t regionOffset) {
  appLog(AppLogLevel::INFO, "Entering ShowSystemCp::readFWVersionFromFlash");
  uint64_t fw = 0;
  if (!regionFirmware(image, regionOffset, &fw)) {
    it_.firmwareVerified = 0;
    return;
  }
  it_.firmwareVerified = 1;
  it_.itFirmwareImage = 1;
  const bool isSigned = isSignedImage(image);
  it_.firmwareVersion = versionBytes(image, fw + (isSigned ? kSignedVersionAt : kFwVersionAt), false);
  const std::string package =
      versionBytes(image, fw + (isSigned ? kSignedPackageAt : kFwPackageAt), true);
  // A package of four zero bytes, or one outside the file, comes back empty and does not wipe out
  // a package found in an earlier firmware region.
  if (!package.empty()) it_.packageVersion = package;
}

void ShowSystemCp::readNVDATAVersionFromFlash(const ImageView &image, uint64_t regionOffset,
                                              uint64_t, uint64_t) {
  appLog(AppLogLevel::INFO, "Entering ShowSystemCp::readNVDATAVersionFromFlash");
  uint64_t fw = 0;
  it_.firmwareVerified = regionFirmware(image, regionOffset, &fw) ? 1 : 0;
  if (it_.firmwareVerified == 0) return;
  uint32_t version = 0;
  uint16_t ids[4] = {0, 0, 0, 0};
  if (checkITNVDATASignature(image, &version, &ids[0], &ids[1], &ids[2], &ids[3], regionOffset) ==
      0) {
    noteNvdata(version, ids);
  }
}

void ShowSystemCp::readBIOSVersionFromFlash(const ImageView &image, uint64_t regionOffset,
                                            uint64_t regionSize, uint64_t) {
  appLog(AppLogLevel::INFO, "Entering ShowSystemCp::readBIOSVersionFromFlash");
  uint64_t p = regionOffset;
  // A region may open with a signed header; the option ROMs then start after it, and all offsets
  // below count from there.
  if (image.u32Or(p, 0) == kSignedWord) p += kSignedHeaderBytes;
  const uint64_t n = regionSize;
  uint32_t legacy = 0;
  uint32_t efi = 0;
  uint32_t fcode = 0;
  uint64_t o = 0;
  // The walk moves in 512-byte blocks until it meets a ROM signature with a "PCIR" structure
  // behind it, then jumps by whole images. A read that falls outside the file ends it, keeping the
  // versions already found.
  while (o < n) {
    uint16_t signature = 0;
    if (!image.u16(p + o, &signature)) break;
    if (signature != kRomSignatures[0] && signature != kRomSignatures[1]) {
      o += kRomBlock;
      continue;
    }
    uint16_t dataAt = 0;
    if (!image.u16(p + o + kRomPciDataAt, &dataAt)) break;
    // The structure's first 24 bytes must lie inside the region size, or the pointer is taken as
    // bad and the walk ends.
    if (uint64_t{dataAt} + 24 >= n) break;
    const uint64_t pcir = p + o + dataAt;
    if (!image.equals(pcir, "PCIR")) {
      o += kRomBlock;
      continue;
    }
    uint16_t units = 0;
    uint8_t revision = 0;
    uint16_t codeRevision = 0;
    uint8_t codeType = 0;
    uint8_t indicator = 0;
    if (!image.u16(pcir + 16, &units) || !image.u8(pcir + 12, &revision) ||
        !image.u16(pcir + 18, &codeRevision) || !image.u8(pcir + 20, &codeType) ||
        !image.u8(pcir + 21, &indicator)) {
      break;
    }
    // The length is stored in 512-byte units: 128 units make 65536 bytes.
    const uint64_t length = uint64_t{units} * kRomBlock;
    // An image of no length would not move the walk on.
    if (length > n || length == 0) break;
    if (codeType == kCodeLegacy) {
      const uint8_t *bytes = image.at(pcir + (revision < 3 ? 24 : 28), 2);
      if (bytes != nullptr) legacy = uint32_t{codeRevision} << 16 | uint32_t{bytes[0]} << 8 | bytes[1];
    } else if (codeType == kCodeFcode) {
      fcode = fcodeVersion(image, p + o, length);
    } else if (codeType == kCodeEfi) {
      // For EFI images the two bytes come from the ROM header and are stored low byte first, the
      // reverse of the legacy order.
      const uint8_t *bytes = image.at(p + o + 26, 2);
      if (bytes != nullptr) efi = uint32_t{codeRevision} << 16 | uint32_t{bytes[1]} << 8 | bytes[0];
    }
    // The top bit of the indicator marks the last image; adding the whole region size pushes the
    // offset past the loop's bound.
    if ((indicator & 0x80) != 0) o += n;
    o += length;
  }
  appLog(AppLogLevel::INFO, "ShowSystemCp::readBIOSVersionFromFlash legacy=0x%X efi=0x%X fcode=0x%X",
         legacy, efi, fcode);

  char text[32];
  std::snprintf(text, sizeof text, "%08X", fcode);
  const struct {
    uint32_t codeType;
    const char *name;
    uint32_t version;
    std::string text;
  } kRoms[3] = {{kCodeLegacy, "Legacy BIOS", legacy, legacy != 0 ? dottedDecimal(legacy) : ""},
                {kCodeEfi, "EFI BIOS", efi, efi != 0 ? dottedDecimal(efi) : ""},
                {kCodeFcode, "FCODE", fcode, fcode != 0 ? std::string(text) : ""}};
  for (int i = 0; i < 3; ++i) {
    it_.opRoms[i].codeType = kRoms[i].codeType;
    it_.opRoms[i].name = kRoms[i].name;
    // A version of 0 stands for "not found", so a ROM whose version reads as 0 is reported as not
    // present.
    it_.opRoms[i].present = kRoms[i].version != 0;
    it_.opRoms[i].version = kRoms[i].text;
  }
}

int32_t ShowSystemCp::readITImageContents(const ImageView &image) {
  appLog(AppLogLevel::INFO, "ShowSystemCp::readITImageContents Entering");
  for (OpRom &rom : it_.opRoms) rom = OpRom();
  it_.firmwareVersion.clear();
  it_.nvdataVersion.clear();
  it_.packageVersion.clear();
  it_.pnpId.clear();
  json::Object block;
  getHeadline(block);

  uint64_t fw = 0;
  if (isSignedImage(image)) {
    it_.bootBlockVerified = image.equals(16, "CBB ") ? 1 : 0;
    // A signed file counts as plain firmware only when a boot block leads it and it is smaller
    // than 0x7D0000 bytes. A larger one goes on to the flash layout test.
    it_.firmwareVerified =
        getImageHeaderType(image, kHeaderTypeLimit) == 3 && image.size() < kSignedFirmwareLimit;
    it_.checksumValid = 1;
  } else {
    it_.bootBlockVerified = carriesMpi26(image, 0) ? 1 : 0;
    uint32_t next = 0;
    // If the size field cannot be read, fw becomes the end of the file, where no firmware header
    // can be found.
    fw = image.u32(kFwImageSizeAt, &next) ? next : image.size();
    it_.firmwareVerified = carriesMpi26(image, fw) ? 1 : 0;
    // The words of an unsigned firmware file have to add up to 0. A bad sum does not clear
    // firmwareVerified, so such a file skips the flash layout test as well as the version reading
    // and is not recognised.
    if (it_.firmwareVerified != 0 && wordSum(image) != 0) it_.checksumValid = 0;
  }
  appLog(AppLogLevel::INFO,
         "ShowSystemCp::readITImageContents bootBlock=%d firmware=%d checksum=%d",
         it_.bootBlockVerified, it_.firmwareVerified, it_.checksumValid);
  // The call may set firmwareVerified again from a flash region. The step after it therefore also
  // requires completeFlash to be 0, as fw does not point at that region's firmware.
  if (it_.firmwareVerified == 0) {
    uint8_t layout = 0;
    it_.completeFlash = isCompleteFlashImage(image, &layout, false);
  }
  if (it_.firmwareVerified != 0 && it_.checksumValid != 0 && it_.completeFlash == 0) {
    const bool isSigned = isSignedImage(image);
    const std::string version =
        versionBytes(image, isSigned ? kSignedVersionAt : fw + kFwVersionAt, false);
    // Without its version bytes the header is no firmware image's.
    if (!version.empty()) {
      it_.itFirmwareImage = 1;
      it_.firmwareVersion = version;
      if (!isSigned) it_.packageVersion = versionBytes(image, fw + kFwPackageAt, true);
    }
  }
  if (it_.completeFlash == 0) {
    uint32_t version = 0;
    uint16_t ids[4] = {0, 0, 0, 0};
    // A complete flash image has had its NVDATA read region by region, so only a single image is
    // searched here, from the start of the file. The outcome of the firmware tests does not matter
    // for this search.
    if (checkITNVDATASignature(image, &version, &ids[0], &ids[1], &ids[2], &ids[3], 0) == 0) {
      noteNvdata(version, ids);
    }
  }

  std::string description = "Unknown file";
  if (it_.completeFlash != 0) {
    description = "File is a IT Complete flash image";
  } else if (it_.itFirmwareImage != 0) {
    description = it_.nvdataFound != 0 ? "File is a IT Firmware image with NVDATA"
                                       : "File is a IT Firmware image without NVDATA";
  }
  appLog(AppLogLevel::INFO, "ShowSystemCp::readITImageContents %s", description.c_str());

  json::Object response;
  json::Array overview;
  auto addRow = [&overview](const char *component, const std::string &version) {
    json::Object row;
    row["Component"] = json::String(component);
    row["Version"] = json::String(version);
    overview.Insert(row);
  };
  // The rows follow their own flags, not the final status, so NVDATA found in a file that is not
  // recognised is still printed beside the failure.
  if (it_.itFirmwareImage != 0) {
    addRow("Firmware", it_.firmwareVersion);
    if (!it_.packageVersion.empty()) addRow("FW Package", it_.packageVersion);
  }
  if (it_.nvdataFound != 0) {
    addRow("NVDATA", it_.nvdataVersion);
    if (!it_.pnpId.empty()) addRow("PnP ID", it_.pnpId);
  }
  if (!overview.Empty()) response["Image Overview"] = std::move(overview);
  if (it_.completeFlash != 0) {
    json::Array roms;
    for (const OpRom &rom : it_.opRoms) {
      json::Object row;
      row["OpROM"] = json::String(rom.name);
      row["Present"] = json::String(rom.present ? "Yes" : "No");
      // A dash stands in for the version of an absent ROM, so the column is not left blank.
      row["Version"] = json::String(rom.present ? rom.version : "-");
      roms.Insert(row);
    }
    response["OpROM Overview"] = std::move(roms);
  }
  // A file the reading does not recognise is a failure, printed and returned alike.
  const bool recognised = it_.completeFlash != 0 || it_.itFirmwareImage != 0;
  const int32_t status = recognised ? 0 : -1;
  buildStatusObject(status, description, json::Object(), block);
  printStatusAndResponse(block, response);
  return status;
}
