/*
 * Reads 256 bytes of vital product data from a controller and saves them to the file the user
 * names, as text where the bytes follow the expected layout and as raw bytes otherwise. process
 * checks the session, region and file name, reads the image and passes it to writeReport, which
 * fills the member report and answers which form to save. The lengths that steer the walk come
 * from the data itself, so Image checks offsets against the image size.
 */
#include "commands/ctrlops/get_vpd_cp.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "access/controller.h"
#include "access/controller_id.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/file_io.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, GetVPDCp);

namespace {

const char kNotProgrammed[] = "VPD information is not programmed on this controller";
const char kBannerTitle[] = "  Vantorix controller vital product data";

// Reads of the image: each answers false past its end, so no walk wraps or over-reads.
class Image {
 public:
  explicit Image(const uint8_t *bytes) : bytes_(bytes) {}
  bool has(size_t at, size_t count) const {
    // Testing at first keeps the subtraction from wrapping, where at + count could overflow. At
    // offset 254 a count of 3 is refused, since only 2 bytes remain.
    return at <= GetVPDCp::kImageSize && count <= GetVPDCp::kImageSize - at;
  }
  bool u8(size_t at, uint8_t *v) const {
    if (!has(at, 1)) return false;
    *v = bytes_[at];
    return true;
  }
  bool u16(size_t at, uint16_t *v) const {
    if (!has(at, 2)) return false;
    *v = static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    return true;
  }
  // The text of count bytes at `at`, cut to `room` characters and at its first zero.
  bool text(size_t at, size_t count, size_t room, std::string *out) const {
    // The whole declared count must fit, not just the part kept, so a value that runs past the
    // image is refused even when its first characters are there.
    if (!has(at, count)) return false;
    const size_t n = count < room ? count : room;
    out->assign(reinterpret_cast<const char *>(bytes_ + at), n);
    // c_str() adds a zero of its own, so strlen stops even when the bytes hold none.
    out->resize(std::strlen(out->c_str()));
    return true;
  }

 private:
  const uint8_t *bytes_;
};

void appendf(std::string &to, const char *format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  to += line;
}

void banner(std::string &to, size_t hyphens, const char *title) {
  to += std::string(76, '*') + "\n\n" + kBannerTitle + "\n" + std::string(76, '*') + "\n";
  to += "\n" + std::string(hyphens, '-') + "\n" + title + "\n" + std::string(hyphens, '-') + "\n";
}

bool isLetter(uint8_t c, char upper) { return c == upper || c == upper + ('a' - 'A'); }

}  // namespace

GetVPDCp::GetVPDCp(uint16_t) { *operationName = "Get VPD"; }

GetVPDCp::~GetVPDCp() {}

void GetVPDCp::printKeywords(uint16_t length, const uint8_t *list) {
  size_t at = 0;
  // An entry is two name characters, a size byte and the data. One or two bytes left over cannot
  // hold an entry and are ignored: in a list of 10 bytes, an entry with 5 data bytes ends at 8 and
  // the walk stops.
  while (at + 3 <= length) {
    const char a = static_cast<char>(list[at]);
    const char b = static_cast<char>(list[at + 1]);
    size_t size = list[at + 2];
    at += 3;
    // A keyword whose data runs past the list keeps what the list holds.
    if (size > length - at) size = length - at;
    // The size byte is at most 255, so zeros remain behind the data and %s finds its end.
    char data[260] = {};
    std::memcpy(data, list + at, size);
    if (a == 'R' && b == 'V') {
      // RV holds a binary value, so its first byte is shown in hex; without data the zeroed buffer
      // gives 0x00.
      appendf(report, "\n %c%c             : 0x%02x ", a, b, static_cast<uint8_t>(data[0]));
    } else {
      appendf(report, "\n %c%c             : %s", a, b, data);
    }
    at += size;
  }
}

bool GetVPDCp::writeReport(const uint8_t *vpd, uint32_t region, uint8_t *writeFile) {
  report.clear();
  const Image image(vpd);
  // Region 0 must follow one fixed sequence: tag 0x82 with the name, tag 0x90, V0 to V7 in order,
  // RV, tag 0x79. The first mismatch returns true, and process then saves the raw image instead of
  // the lines already in report.
  if (region == 0) {
    banner(report, 59, "\t\t\t  VPD Information");
    size_t at = 0;
    uint8_t tag = 0;
    uint16_t length = 0;
    std::string value;
    if (!image.u8(at, &tag) || tag != 0x82) return true;
    appendf(report, "%-16s ", "Product Name");
    if (!image.u16(at + 1, &length) || !image.text(at + 3, length, kMaxValue, &value)) return true;
    appendf(report, ": %s\n", value.c_str());
    // Moves on by the stored length, not by the 99 characters shown at most: a name of 120 bytes
    // puts the next tag at 123.
    at += 3 + size_t{length};
    if (!image.u8(at, &tag) || tag != 0x90 || !image.has(at, 3)) return true;
    at += 3;
    for (char digit = '0'; digit <= '7'; ++digit) {
      uint8_t k0 = 0, k1 = 0, size = 0;
      if (!image.u8(at, &k0) || !image.u8(at + 1, &k1) || !image.u8(at + 2, &size)) return true;
      if (!isLetter(k0, 'V') || k1 != static_cast<uint8_t>(digit)) return true;
      if (!image.text(at + 3, size, kMaxValue, &value)) return true;
      const char keyword[3] = {static_cast<char>(k0), static_cast<char>(k1), '\0'};
      appendf(report, "%-16s : %s\n", keyword, value.c_str());
      at += 3 + size_t{size};
    }
    uint8_t k0 = 0, k1 = 0, checksum = 0, end = 0;
    if (!image.u8(at, &k0) || !image.u8(at + 1, &k1)) return true;
    const char keyword[3] = {static_cast<char>(k0), static_cast<char>(k1), '\0'};
    appendf(report, "%-16s : ", keyword);
    if (!isLetter(k0, 'R') || !isLetter(k1, 'V')) return true;
    // RV is taken to hold one byte: its value is at offset 3, behind the size byte, and the end
    // tag must follow at offset 4.
    if (!image.u8(at + 3, &checksum)) return true;
    appendf(report, "%0#x", checksum);
    appendf(report, "\n%s\n", std::string(59, '-').c_str());
    return !image.u8(at + 4, &end) || end != 0x79;
  }
  if (region != 1) {
    *writeFile = 0;
    return false;
  }
  uint8_t tag = 0;
  if (!image.u8(0, &tag) || tag != 0x82) {
    handleOuput(0, kNotProgrammed);
    *writeFile = 0;
    return true;
  }
  uint16_t length = 0;
  image.u16(1, &length);
  std::string identifier;
  // The stored length can reach 65535. Cut to 252, the text ends at offset 255 at the latest, so
  // the read below cannot be refused.
  const size_t shown = length < kMaxIdentifier ? length : kMaxIdentifier;
  image.text(3, shown, kMaxIdentifier, &identifier);
  banner(report, 77, "\t\t\t\t\t\t\t\tVPD Information");
  appendf(report, "\n Product Name   : %s ", identifier.c_str());
  bool malformed = false;
  size_t at = 3 + size_t{length};
  while (at < kImageSize) {
    image.u8(at, &tag);
    // A tag up to 0x80 ends the walk, and 0x78 is the expected one. Larger tags carry a two-byte
    // size: a block of 100 bytes at offset 40 puts the next tag at 143.
    if (tag <= 0x80) {
      malformed = tag != 0x78;
      break;
    }
    uint16_t size = 0;
    if (!image.u16(at + 1, &size) || !image.has(at + 3, size)) {
      malformed = true;
      break;
    }
    // printKeywords gets a bare pointer and cannot check it against the image, so the size has to
    // be checked before this call.
    printKeywords(size, vpd + at + 3);
    at += 3 + size_t{size};
  }
  report += "\n" + std::string(79, '-') + "\n";
  return malformed;
}

int32_t GetVPDCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering GetVPDCp::process");
  setCtrlIndex(controller);
  if (command == nullptr) return handleOuput(-1, std::string());
  kit::Session session;
  if (!session.open(*this, controller, {"Failed to get RAID Manager Instance", nullptr})) {
    return session.ended();
  }
  ControllerId *id = session.device->getControllerId();
  // These types are turned away before the manager is initialized and an adapter opened.
  if (id != nullptr && (id->getType() == 15 || id->getType() == 16)) {
    return handleOuput(-1, "Unsupported command for IT controller");
  }
  session.manager->initialize();
  if (!session.openAdapter(*this, kit::kNoAdapterText)) return session.ended();
  Adapter *adapter = session.adapter;
  KeyValueList options(*command);
  // The typed number is checked whole: region=256 must not read region 0.
  KeyValue *regionItem = options.findKey(TOKEN_REGION, 0);
  const int64_t region = regionItem != nullptr ? regionItem->getInt64Value() : 0;
  if (region != 0 && region != 1) return handleOuput(-1, "Invalid VPD region");
  if (region == 1 && !adapter->isExtMfgVPDFlashSupported()) {
    return handleOuput(-1, "Controller does not support flashing VPD in MPB");
  }
  KeyValue *fileItem = options.findKey(TOKEN_FILEPATH, 0);
  const std::string path = fileItem != nullptr ? fileItem->getValue() : std::string();
  if (path.empty()) return handleOuput(-1, "No file name given");

  uint8_t image[kImageSize] = {};
  const int32_t status =
      static_cast<int32_t>(adapter->readVpd(static_cast<uint8_t>(region), image, sizeof image));
  // The file is opened only after the read, so a failed read leaves an existing file alone.
  if (status != 0) return handleOuput(status, "Get VPD Failed");

  uint8_t writeFile = 1;
  const bool raw = writeReport(image, static_cast<uint32_t>(region), &writeFile);
  // Binary, so that the raw image's bytes reach the file unchanged; only a regular file.
  OutputFile file;
  if (!file.openReplacing(path.c_str())) {
    printCtMessage(0x30009, path.c_str());
    return kStatusSignedFailure;
  }
  bool written = true;
  if (writeFile != 0) {
    const void *data = raw ? static_cast<const void *>(image) : report.data();
    const uint32_t size = raw ? static_cast<uint32_t>(sizeof image) : static_cast<uint32_t>(report.size());
    written = size == 0 || FileIO::getInstance()->write(data, size, 1, file.handle) == 1;
  }
  // Kept only when all of it reached the file; else the file is as it was.
  if (!written || !file.commit()) return handleOuput(-1, "Get VPD Failed");
  return handleOuput(0, std::string());
}
