// "show file=<image>" of ShowSystemCp: the file read whole, its component headers found, the
// kind of file decided, and controller packages listed component by component (IT images go
// to show_system_it_image.cpp).
#include <cctype>
#include <cstdio>
#include <cstring>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/firmware/flash_hdr.h"
#include "commands/firmware/it_image_layout.h"
#include "commands/firmware/show_system_cp.h"
#include "core/app_log.h"
#include "core/ct_error.h"
#include "core/regular_file.h"
#include "core/status.h"

namespace {

using namespace it_image;

// Turns an image file named on the command line into a printed component table, or refuses it with
// a printed failure. ShowFirmwareImage drives the work: it loads the file into file_, scans it for
// component headers, tests the signature at offset 0, and only then chooses between the IT reading
// and the component loop. The load has to come first, because the view, the header scan and the
// header records all rest on file_. Refusals go through refuseImage, which prints the status block
// and hands a failure back for the caller to return.
const char kInvalidImage[] = "Invalid image";
const size_t kVersionRoom = 49;  // a version text's buffer holds 50 bytes
const uint32_t kSignedBiosTypeAt = 272;
const uint32_t kSignedBiosMarkerAt = 304;
const uint32_t kSbrCopyAt = 1024;
const uint32_t kSbrCopyBytes = 1280;
const uint32_t kSbrTableBias = 34;
const uint32_t kSbrEntryBytes = 6;
// These are dword numbers of PCI configuration space: dword 0 holds the vendor and device ids,
// dword 11 (byte 44, 0x2C) the subsystem ids.
const uint16_t kPciIdsDword = 0;
const uint16_t kSubsystemIdsDword = 11;

// The types listed with their version, compared on as many characters as given.
bool listsVersion(const std::string &type) {
  // The blank in "APP " has to match too, while "CBB" accepts any fourth character. BIOS is not
  // listed because its version is trimmed first, nor SBR because it yields two rows.
  static const char *const kPrefixes[] = {"CBB", "HIIM", "APP ", "NVDT", "CTLR", "PCLI", "BTBL"};
  for (const char *prefix : kPrefixes) {
    if (type.compare(0, std::strlen(prefix), prefix) == 0) return true;
  }
  return false;
}

std::string withoutTrailingSpace(std::string text) {
  // isspace is defined only for unsigned char values and EOF, so the cast keeps a negative char
  // from the file out of it. A text of blanks alone comes back empty.
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
    text.pop_back();
  }
  return text;
}

}  // namespace

int32_t ShowSystemCp::refuseImage(const std::string &text) {
  appLog(AppLogLevel::WARNING, "ShowSystemCp::ShowFirmwareImage %s", text.c_str());
  json::Object block;
  getHeadline(block);
  CtError::getInstance().buildJsonStatus(static_cast<uint32_t>(-1), text, json::Object(), block);
  printStatusAndResponse(block, json::Object());
  return kStatusSignedFailure;
}

int32_t ShowSystemCp::ShowFirmwareImage(CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ShowSystemCp::ShowFirmwareImage");
  if (command == nullptr) return refuseImage("File option is missing");
  const KeyValueList options(*command);
  KeyValue *option = options.findKey(TOKEN_FILEPATH, 0);
  if (option == nullptr) return refuseImage("File option is missing");
  const std::string path = option->getValue();
  if (path.empty()) return refuseImage("source file name is missing");
  uint32_t measured = 0;
  const ImageHandler::LoadStatus loaded = file_.loadFile(path.c_str(), &measured);
  if (loaded == ImageHandler::TOO_LARGE) {
    // The open took it; the image's own limit is what refuses it, and the user is told which.
    FileCheck check;
    check.rule = FileRule::TOO_LARGE;
    check.size = measured;
    check.limit = ImageHandler::kMaxImageBytes;
    // The report does not end the command: TOO_LARGE is not LOADED either, so the test below still
    // refuses the file.
    reportRefusedFile(path.c_str(), check, "it is not read");
  }
  if (loaded != ImageHandler::LOADED) return refuseImage("Reading File failed");
  const ImageView image(file_.buffer(), file_.bufferSize());
  appLog(AppLogLevel::INFO, "ShowSystemCp::ShowFirmwareImage file of %u bytes", image.size());

  const uint32_t count = getFlashHeadersInMem();
  const int32_t signature = CheckSignatureFields(image);
  const bool firstIsBios = isFlashHdrType(file_.record(0).header, "BIOS");
  appLog(AppLogLevel::INFO, "ShowSystemCp::ShowFirmwareImage headers=%u signature=%d", count,
         signature);
  // One sign is enough to go on: two headers, a leading BIOS header, or a known signature at
  // offset 0. A file with a single "APP " header and no signature is refused here.
  if (count < 2 && !firstIsBios && signature != 0) return refuseImage(kInvalidImage);
  // A signed BIOS must carry its component's fields; where the file is too short to hold
  // them they count as zero.
  if (isSignedImage(image) && firstIsBios && image.u32Or(kSignedBiosTypeAt, 0) == 0 &&
      image.u32Or(kSignedBiosMarkerAt, 0) == 0) {
    return refuseImage(kInvalidImage);
  }
  if (isITFirmware(image, count)) return readITImageContents(image);

  json::Object response;
  json::Array overview;
  for (uint32_t i = 0; i < count; ++i) {
    const FlashHdrRecord &record = file_.record(i);
    const std::string type = flashHdrType(record.header);
    // The sum is made in 64 bits, so a large version_offset from the file cannot wrap round to a
    // low address.
    std::string version =
        image.text(uint64_t{record.offset} + record.header.version_offset, kVersionRoom);
    json::Object row;
    row["Component"] = json::String(type);
    // An SBR component gives two rows. The version row is inserted here, then the same object is
    // refilled as the "PnP ID" row, which the insert at the end of the loop adds.
    if (type.compare(0, 3, "SBR") == 0) {
      row["Version"] = json::String(version);
      overview.Insert(row);
      row["Component"] = json::String("PnP ID");
      row["Version"] = json::String(getSbrPnpId(image, record.offset));
    } else if (listsVersion(type)) {
      row["Version"] = json::String(version);
    } else if (type == "BIOS") {
      row["Version"] = json::String(withoutTrailingSpace(version));
    }
    // A file with a single component reports no package version. With several "APP " components
    // the last one's value stands, since each writes the same response key.
    if (type == "APP " && count > 1) {
      // The environment block lies inside the component, as far as the file holds it.
      std::string package;
      const uint64_t room = image.roomFrom(record.offset);
      const int found = flashEnvValueIn(image.at(record.offset, room), static_cast<uint32_t>(room),
                                        record.header.size, record.header.env_offset, "PACKAGE",
                                        &package);
      json::Object value;
      value["Version"] = json::String(found == 1 ? package.substr(0, kVersionRoom) : "NA");
      response["Firmware Package Version"] = value;
    }
    overview.Insert(row);
  }
  if (!overview.Empty()) response["Image Overview"] = std::move(overview);
  json::Object block;
  getHeadline(block);
  CtError::getInstance().buildJsonStatus(0, std::string(), json::Object(), block);
  printStatusAndResponse(block, response);
  return 0;
}

uint32_t ShowSystemCp::getFlashHeadersInMem() {
  return file_.scanHeaders(imageRegionTypes, kImageRegionTypeCount);
}

int32_t ShowSystemCp::CheckSignatureFields(const ImageView &image) {
  if (isSignedImage(image)) return 0;
  return hasWords(image, 0, kMpi26Words) ? 0 : 1;
}

bool ShowSystemCp::isSignedImage(const ImageView &image) {
  return image.u32Or(0, 0) == kSignedWord;
}

bool ShowSystemCp::isITFirmware(const ImageView &image, uint32_t headerCount) {
  appLog(AppLogLevel::INFO, "Entering ShowSystemCp::isITFirmware headers=%u", headerCount);
  // For a signed file, no component headers means IT, and with headers only a flash layout makes
  // it IT. For an unsigned file, any header means a controller package, and without one the MPI
  // 2.6 test at offset 0 decides.
  if (isSignedImage(image)) {
    if (headerCount == 0) return true;
    uint8_t layout = 0;
    isCompleteFlashImage(image, &layout, true);
    // The out flag is used instead of the return value, which falls back to it_.completeFlash when
    // no layout is found.
    return layout != 0;
  }
  if (headerCount != 0) return false;
  return carriesMpi26(image, 0);
}

std::string ShowSystemCp::getSbrPnpId(const ImageView &image, uint64_t regionStart) {
  // The record's copy holds only what the file holds of it.
  uint8_t copy[kSbrCopyBytes] = {0};
  const uint64_t from = regionStart + kSbrCopyAt;
  const uint64_t room = image.roomFrom(from);
  const uint32_t held = static_cast<uint32_t>(room < kSbrCopyBytes ? room : kSbrCopyBytes);
  if (held > 0) std::memcpy(copy, image.at(from, held), held);
  // The view ends at the bytes really held, so a read past them fails instead of returning the
  // zero fill as data.
  const ImageView record(copy, held);

  uint32_t vendorDevice = 0;
  uint32_t subsystem = 0;
  uint32_t start = 0;
  uint32_t length = 0;
  if (record.u32(4, &start) && record.u32(8, &length)) {
    const uint64_t table = uint64_t{start} + kSbrTableBias;
    // The table length is kept to one byte, so the walk covers at most 255 bytes, or 42 entries. A
    // stored length of 46 gives 46 - 34 = 12 bytes, two entries.
    const uint8_t bytes = static_cast<uint8_t>(length - kSbrTableBias);
    for (uint64_t at = table; at + kSbrEntryBytes <= table + bytes; at += kSbrEntryBytes) {
      uint32_t value = 0;
      uint16_t index = 0;
      if (!record.u32(at, &value) || !record.u16(at + 4, &index)) break;
      // Only the low ten bits number the dword. If a dword occurs twice, the later entry wins.
      index &= 0x3FF;
      if (index == kPciIdsDword) vendorDevice = value;
      if (index == kSubsystemIdsDword) subsystem = value;
    }
  }
  char text[32];
  // The low half is printed first: 0x00141000 and 0x93611000 give "1000_0014_1000_9361". Ids that
  // were not found print as "0000".
  std::snprintf(text, sizeof text, "%04X_%04X_%04X_%04X", vendorDevice & 0xFFFF,
                vendorDevice >> 16, subsystem & 0xFFFF, subsystem >> 16);
  return text;
}
