/*
 * Prints the VPD area of manufacturing page 1, or compiles a source text into an image and writes
 * it over the start of that area. The page is read first in both cases, because the write sends
 * the whole page back and keeps its header and the bytes behind the image. The compiler pulls
 * single tokens into a shared buffer, appends bytes to a fixed image and notes offsets and line
 * numbers. Those notes are then checked against the stated lengths and against a walk by the same
 * reader that prints, so an image show vpd would misread is not written.
 */
#include "commands/it/it_st_vpd_cp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/file_io.h"
#include "core/format_check.h"
#include "core/printable_text.h"
#include "core/regular_file.h"
#include "core/status.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "wire/mpi/mfg_pages.h"
#include "wire/mpi/pages.h"
#include "wire/tarnlib/statuses.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITStVpdCp);

namespace {

constexpr uint8_t kMan1 = 1;
// Page reads are counted in 32-bit words: the 260 bytes of header and area make 65.
constexpr uint32_t kMan1Dwords = sizeof(MPI_MANUFACTURING_PAGE1) / 4;
constexpr size_t kPageHeader = offsetof(MPI_MANUFACTURING_PAGE1, vpd);
constexpr uint8_t kIdStringTag = 0x82;
constexpr uint8_t kEndTag = 0x78;
// Tags up to this value are no sections to readVpd: among them it accepts the end tag, and another
// one stops its walk.
constexpr uint8_t kLargeResource = 0x80;
constexpr uint8_t kReadOnlySection = 0x90;
// A VPD source text is a few hundred characters; a file far past that is no VPD source.
constexpr uint64_t kMaxSourceBytes = 64 * 1024;
const char kUtilityName[] = "Torvex SAS3 Management Utility";
const char kRule[] = "\n-----------------------------------------------------------";

// With '=' among the separators, KEY=value and KEY = value give the same two tokens.
bool separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '='; }
bool tokenEnd(char c) { return c == ' ' || c == '=' || c == '\r' || c == '\n'; }

}  // namespace

// Moves the cursor to the next token or to the terminator. Blanks and comments may alternate,
// hence one loop for both. A ';' opens a comment only here, between tokens; inside a token
// GetVPDString keeps it as an ordinary character.
void ITStVpdCp::ClearOutNonStrings() {
  while (*vpdCursor != '\0') {
    if (separator(*vpdCursor)) {
      ++vpdCursor;
    } else if (*vpdCursor == ';') {
      while (*vpdCursor != '\0' && *vpdCursor != '\n') ++vpdCursor;
      if (*vpdCursor == '\n') ++vpdCursor;
    } else {
      return;
    }
  }
}

// Fills vpdToken with the next token and answers false only at the end of the text. A pair of
// empty quotes is a token of length 0. An overlong token also answers true, so that parsing goes
// on and can report more, while overflow_ makes parseVpd refuse the result.
bool ITStVpdCp::GetVPDString() {
  ClearOutNonStrings();
  // Taken after the skip, so that tokenLine names the line of the token itself and not that of the
  // blanks or comments before it.
  tokenAt_ = vpdCursor;
  std::memset(vpdToken, 0, sizeof vpdToken);
  if (*vpdCursor == '\0') return false;
  size_t n = 0;
  bool tooLong = false;
  // Stores at most 99 characters; the zeroed last byte stays as the terminator that strlen and
  // strcasecmp need on the token.
  auto keep = [&](char c) {
    if (n + 1 < sizeof vpdToken) {
      vpdToken[n++] = c;
    } else {
      tooLong = true;
    }
  };
  while (*vpdCursor != '\0') {
    const char c = *vpdCursor++;
    if (tokenEnd(c)) break;
    // A closing quote does not end the token: AB" "CD gives the one token AB CD. Without a closing
    // quote the token takes in the rest of the text.
    if (c == '"') {
      while (*vpdCursor != '\0' && *vpdCursor != '"') keep(*vpdCursor++);
      if (*vpdCursor == '"') ++vpdCursor;
      continue;
    }
    keep(c);
  }
  if (tooLong) {
    // Never stored cut: a token the buffer cannot hold fails the compilation.
    printCtText("VPD token longer than %u characters: %.20s...\n",
            static_cast<unsigned>(sizeof vpdToken - 1), vpdToken);
    overflow_ = true;
  }
  return true;
}

// Letter case is ignored, also where a data value is compared: reserved works like RESERVED in
// VPD_DATA.
bool ITStVpdCp::tokenIs(const char *key) const { return strcasecmp(vpdToken, key) == 0; }

unsigned ITStVpdCp::tokenLine() const {
  unsigned line = 1;
  for (const char *c = text_; c != nullptr && c < tokenAt_; ++c) line += *c == '\n' ? 1 : 0;
  return line;
}

// Leaves *value alone on failure. The range is tested after each digit, so v cannot overflow on a
// long text: with width 1, 0x82 passes as 130 and 0x100 fails at its third digit, because 0x100 >>
// 8 is 1.
bool ITStVpdCp::tokenNumber(size_t width, uint64_t *value) const {
  // "0x" first, then hexadecimal digits that fit the field.
  if (vpdToken[0] != '0' || (vpdToken[1] != 'x' && vpdToken[1] != 'X')) return false;
  const char *digits = vpdToken + 2;
  const size_t count = std::strlen(digits);
  uint64_t v = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t d = CommandProcessor::hexDigitValue(digits[i], 16);
    if (d == 0xFF) return false;
    v = v << 4 | d;
    if (v >> (8 * width) != 0) return false;
  }
  *value = v;
  return true;
}

// Adds the bytes whole or not at all. vpdImageLength never exceeds kVpdArea, so the subtraction
// cannot wrap. A refusal sets overflow_, which stays set until the next parseVpd; callers can
// therefore ignore the answer, as the image is refused in the end.
bool ITStVpdCp::append(const uint8_t *bytes, size_t count) {
  if (count > kVpdArea - vpdImageLength) {
    if (!overflow_) printCtText("VPD image longer than %u bytes\n", static_cast<unsigned>(kVpdArea));
    overflow_ = true;
    return false;
  }
  if (count > 0) std::memcpy(vpdImage + vpdImageLength, bytes, count);
  vpdImageLength += static_cast<uint32_t>(count);
  return true;
}

// Stores the low byte first, as readVpd expects of lengths: 0x0123 with width 2 becomes 23 01. The
// width must be 1 or 2, the room of the local array.
bool ITStVpdCp::appendNumber(uint64_t value, size_t width) {
  uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return append(bytes, width);
}

// Appends the token without its terminator. The answer is true even when the image is full;
// overflow_ carries that failure.
bool ITStVpdCp::CopyVPDString() {
  append(reinterpret_cast<const uint8_t *>(vpdToken), std::strlen(vpdToken));
  return true;
}

// The sum wraps at 8 bits: 0x90 and 0x80 add up to 0x10, so the answer is 0xF0. For a sum of 0 the
// 256 is cut to 0.
uint8_t ITStVpdCp::calcVPDChecksum(const uint8_t *start, size_t count) {
  uint8_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + start[i]);
  return static_cast<uint8_t>(256 - sum);
}

// Compiles tag, length and string in that order. The stage advances only on a usable value, and
// tokens that do not fit the current stage are passed over. The tag's value is not judged here:
// with a tag other than 0x82 readVpd finds nothing, so readsBack refuses the image.
bool ITStVpdCp::GetIDStringInfo() {
  int stage = 0;
  uint64_t value = 0;
  while (GetVPDString()) {
    if (stage == 0 && tokenIs("LR_ID_STRING_TAG")) {
      if (!GetVPDString()) {
        printCtText("Failed to find the value of LR_ID_STRING_TAG\n");
      } else if (!tokenNumber(1, &value)) {
        printCtText("Failed to convert LR_ID_STRING_TAG value to a number %s\n",
                std::strlen(vpdToken) > 2 ? vpdToken + 2 : "");
      } else {
        appendNumber(value, 1);
        idTagLine_ = tokenLine();
        stage = 1;
      }
    } else if (stage == 1 && tokenIs("LR_ID_STRING_LENGTH")) {
      if (!GetVPDString()) {
        printCtText("Failed to find the value of LR_ID_STRING_LENGTH\n");
      } else if (!tokenNumber(2, &value)) {
        printCtText("Failed to convert LR_ID_STRING_LENGTH value to a number%s\n",
                std::strlen(vpdToken) > 2 ? vpdToken + 2 : "");
      } else {
        appendNumber(value, 2);
        idLength_.value = static_cast<uint32_t>(value);
        idLength_.line = tokenLine();
        stage = 2;
      }
    } else if (stage == 2 && tokenIs("LR_ID_STRING")) {
      if (!GetVPDString()) {
        printCtText("Failed to find the value of LR_ID_STRING\n");
        return false;
      }
      // Counted from the token and not taken from LR_ID_STRING_LENGTH, so that lengthsHold can
      // compare the two.
      idStringBytes_ = static_cast<uint32_t>(std::strlen(vpdToken));
      return CopyVPDString();
    }
  }
  return false;
}

// The caller has already read LR_VPD_TAG, so the loop looks at the current token before it fetches
// another. LoadVPDKeywordInfo is entered in the same way.
bool ITStVpdCp::GetVPDTagInfo() {
  int stage = 0;
  uint64_t value = 0;
  do {
    if (stage == 0 && tokenIs("LR_VPD_TAG")) {
      if (!GetVPDString()) {
        printCtText("Failed to read LR_VPD_TAG value\n");
        return false;
      }
      if (tokenNumber(1, &value)) {
        // The section before ends where this tag byte goes, so its end must be noted before the
        // tag is appended.
        if (!sections_.empty()) sections_.back().end = vpdImageLength;
        appendNumber(value, 1);
        Section section;
        section.tag = static_cast<uint8_t>(value);
        section.tagLine = tokenLine();
        sections_.push_back(section);
        stage = 1;
      }
    } else if (stage == 1 && tokenIs("LR_VPD_LENGTH")) {
      if (!GetVPDString()) return false;
      if (tokenNumber(2, &value)) {
        appendNumber(value, 2);
        sections_.back().length = StatedLength{static_cast<uint32_t>(value), tokenLine()};
        // Set after the tag and the two length bytes, so begin - 3 is the offset of the section's
        // tag, which readsBack relies on.
        sections_.back().begin = vpdImageLength;
        return true;
      }
    } else {
      printCtText("Failed to find LR_VPD_LENGTH\n");
    }
  } while (GetVPDString());
  return false;
}

// Compiles one entry: two name characters, a length byte and the data. It joins keywords_ only
// once its data was handled; an earlier exit can leave part of the entry in the image, which
// parseVpd then refuses through its failed flag.
bool ITStVpdCp::LoadVPDKeywordInfo() {
  int stage = 0;
  uint64_t value = 0;
  bool checksumKeyword = false;
  Keyword keyword;
  uint32_t dataAt = 0;
  do {
    if (stage == 0 && tokenIs("VPD_KEYWORD")) {
      if (!GetVPDString()) {
        printCtText("Failed to read the value of VPD_KEYWORD\n\n");
        return false;
      }
      // A keyword is two characters: any other count shifts every entry after it.
      if (std::strlen(vpdToken) != 2) {
        printCtText("VPD_KEYWORD %s is not two characters (line %u)\n", vpdToken, tokenLine());
        return false;
      }
      checksumKeyword = tokenIs("RV");
      // The offset of the name's first character, the same place readSection reports for the
      // entry.
      keyword.at = vpdImageLength;
      keyword.line = tokenLine();
      CopyVPDString();
      stage = 1;
    } else if (stage == 1 && tokenIs("VPD_LENGTH")) {
      if (!GetVPDString()) {
        printCtText("Failed to read the value of VPD_LENGTH\n\n");
        return false;
      }
      // A length that is no 8-bit "0x" number is none: VPD_DATA refuses it.
      vpdKeywordLength = tokenNumber(1, &value) ? static_cast<uint32_t>(value) : 0;
      appendNumber(vpdKeywordLength, 1);
      stage = 2;
    } else if (stage == 2 && tokenIs("VPD_DATA")) {
      if (vpdKeywordLength == 0) {
        printCtText("Invalid VPD LENGTH \n\n");
        return false;
      }
      if (!GetVPDString()) return false;
      dataAt = vpdImageLength;
      // The position is kept for lengthsHold, which adds up the bytes through this one. An RV
      // before the first section has no section to note it in.
      if (checksumKeyword && !sections_.empty()) {
        sections_.back().checksumAt = vpdImageLength;
        sections_.back().checksumLine = keyword.line;
      }
      if (tokenIs("RESERVED")) {
        // 256 zeros suffice, as a one-byte length is at most 255.
        const uint8_t zeros[256] = {};
        append(zeros, vpdKeywordLength);
      } else if (tokenIs("CHECKSUM")) {
        // Covers the bytes compiled so far, the RV name and its length byte included. Bytes
        // compiled later are not in the sum, so the place of the entry in the text matters.
        const uint8_t sum = calcVPDChecksum(vpdImage, vpdImageLength);
        append(&sum, 1);
      } else {
        const size_t actual = std::strlen(vpdToken);
        if (actual != vpdKeywordLength) {
          printCtText("Mismatch in length for VPD Value %s Expected Length %X Actual Length %X\n",
                  vpdToken, vpdKeywordLength, static_cast<unsigned>(actual));
          return false;
        }
        CopyVPDString();
      }
      // Taken from the image's growth, so it fits text, zeros and checksum alike.
      keyword.bytes = vpdImageLength - dataAt;
      keywords_.push_back(keyword);
      return true;
    }
  } while (GetVPDString());
  return false;
}

// Resets what an earlier compilation left, then compiles the identifier and the blocks after it. A
// bad section or keyword is noted and parsing goes on, so one run can show several problems.
// *image is assigned only when the checks hold; a null text counts as empty and fails at the
// identifier.
bool ITStVpdCp::parseVpd(const char *text, std::vector<uint8_t> *image) {
  vpdImageLength = 0;
  vpdKeywordLength = 0;
  overflow_ = false;
  vpdCursor = text != nullptr ? text : "";
  text_ = vpdCursor;
  idLength_ = StatedLength();
  idTagLine_ = 0;
  idStringBytes_ = 0;
  sections_.clear();
  keywords_.clear();
  endTagLine_ = 0;
  if (!GetIDStringInfo()) {
    printCtText("Failed to find LR_ID_STRING\n");
    return false;
  }
  bool failed = false;
  while (GetVPDString()) {
    if (tokenIs("VPD_KEYWORD")) {
      if (!LoadVPDKeywordInfo()) {
        printCtText("Failed to parse VPD_KEYWORD %s\n", vpdToken);
        failed = true;
      }
    } else if (tokenIs("LR_VPD_TAG")) {
      if (!GetVPDTagInfo()) {
        printCtText("Failed to parse LR_VPD_TAG %s\n", vpdToken);
        failed = true;
      }
    } else if (tokenIs("SR_END_TAG")) {
      // Closed before the end tag is appended, so that the tag byte does not count in the
      // section's length.
      if (!sections_.empty()) sections_.back().end = vpdImageLength;
      endTagLine_ = tokenLine();
      append(&kEndTag, 1);
      break;
    }
  }
  // Closes the last section of a text without SR_END_TAG. An end of 0 means not yet closed: a real
  // end lies behind the identifier's bytes and cannot be 0.
  if (!sections_.empty() && sections_.back().end == 0) sections_.back().end = vpdImageLength;
  // The offsets are only worth checking once everything was compiled, so the earlier tests come
  // first and cut the rest short.
  if (failed || overflow_ || !lengthsHold() || !readsBack()) return false;
  image->assign(vpdImage, vpdImage + vpdImageLength);
  return true;
}

bool ITStVpdCp::lengthsHold() const {
  // The system's own reader walks the image by these lengths: one that disagrees with its data
  // makes all after it unreadable.
  bool hold = true;
  // A mismatch does not end the checks, so the later ones are still printed. A stated 0x10 needs a
  // string of 16 characters.
  if (idLength_.value != idStringBytes_) {
    printCtText("LR_ID_STRING_LENGTH 0x%X is not the %u characters of LR_ID_STRING (line %u)\n",
            idLength_.value, idStringBytes_, idLength_.line);
    hold = false;
  }
  for (const Section &s : sections_) {
    const uint32_t bytes = s.end - s.begin;
    if (s.length.value != bytes) {
      printCtText("LR_VPD_LENGTH 0x%X is not the %u bytes of its section (line %u)\n", s.length.value,
              bytes, s.length.line);
      hold = false;
    }
    // The bytes from the image's start through the RV keyword's first data byte add up to 0: a
    // system's reader refuses VPD whose checksum does not. A section without one is the text's
    // to state.
    const bool summed =
        s.checksumAt < vpdImageLength && calcVPDChecksum(vpdImage, s.checksumAt + 1) == 0;
    if (s.tag == kReadOnlySection && s.checksumAt != 0 && !summed) {
      printCtText("The RV checksum of the LR_VPD_TAG 0x%02X section does not hold (line %u)\n",
                  s.tag, s.checksumLine);
      hold = false;
    }
  }
  return hold;
}

// Puts what was compiled in image order and lets the reader of show vpd walk the same bytes; kind,
// offset and data length must agree item by item. This catches what matching lengths do not show,
// such as a keyword block before the first LR_VPD_TAG, whose name the reader takes for a tag.
bool ITStVpdCp::readsBack() const {
  struct Compiled {
    VpdItem::Kind kind;
    uint32_t at;
    uint32_t bytes;
    unsigned line;
  };
  std::vector<Compiled> compiled = {{VpdItem::kIdentifier, 0, idStringBytes_, idTagLine_}};
  for (const Section &s : sections_) {
    compiled.push_back({VpdItem::kSection, s.begin - 3, s.end - s.begin, s.tagLine});
  }
  for (const Keyword &k : keywords_) compiled.push_back({VpdItem::kKeyword, k.at, k.bytes, k.line});
  if (endTagLine_ != 0) compiled.push_back({VpdItem::kEnd, vpdImageLength - 1, 0, endTagLine_});
  // Sections and keywords were kept in separate lists. By offset a section comes right before its
  // own keywords, the order in which the walk below hands them over.
  std::stable_sort(compiled.begin(), compiled.end(),
                   [](const Compiled &a, const Compiled &b) { return a.at < b.at; });
  // Only what begins within the image is compared: past it the area keeps the bytes the page
  // held, which a text without end tag leaves to be read on.
  size_t next = 0;
  bool same = true;
  const VpdVisit match = [&](const VpdItem &item) {
    if (!same || item.at >= vpdImageLength) return;
    same = next < compiled.size() && compiled[next].kind == item.kind &&
           compiled[next].at == item.at && compiled[next].bytes == item.length;
    if (same) ++next;
  };
  readVpd(vpdImage, [&](const VpdItem &item) {
    match(item);
    if (item.kind == VpdItem::kSection) readSection(item, match);
  });
  // next must also have reached the end: a walk that stops early reports no mismatch by itself.
  if (same && next == compiled.size()) return true;
  // The index is held to the last item for the case that the reader found more than was compiled.
  printCtText("show vpd would not read the VPD as written from line %u on\n",
              compiled[std::min(next, compiled.size() - 1)].line);
  return false;
}

// Walks from tag to tag: with 82 10 00 at the start the identifier has 16 characters and the next
// tag stands at 19. Answers kNotProgrammed before visiting anything, kComplete only at the end
// tag, and kIncomplete at another tag up to 0x80 or when the area runs out.
ITStVpdCp::VpdRead ITStVpdCp::readVpd(const uint8_t *area, const VpdVisit &visit) {
  if (area[0] != kIdStringTag) return VpdRead::kNotProgrammed;
  // Every length the area states is held to its 256 bytes.
  const size_t idLength = std::min<size_t>(area[1] | size_t{area[2]} << 8, kVpdArea - 3);
  visit(VpdItem{VpdItem::kIdentifier, 0, idLength, area});
  size_t at = 3 + idLength;
  while (at < kVpdArea) {
    const uint8_t tag = area[at];
    if (tag <= kLargeResource) {
      if (tag != kEndTag) break;
      visit(VpdItem{VpdItem::kEnd, at, 0, area + at});
      return VpdRead::kComplete;
    }
    // Tag and length need three bytes; the test also keeps the subtraction below from wrapping.
    if (at + 3 > kVpdArea) break;
    const size_t length = std::min<size_t>(area[at + 1] | size_t{area[at + 2]} << 8,
                                           kVpdArea - at - 3);
    visit(VpdItem{VpdItem::kSection, at, length, area + at});
    at += 3 + length;
  }
  return VpdRead::kIncomplete;
}

// Name and length take three bytes before the data, so an entry with 4 data bytes puts the next
// one at 7. One or two bytes left at the end are no entry and are passed over.
void ITStVpdCp::readSection(const VpdItem &section, const VpdVisit &visit) {
  const uint8_t *data = section.first + 3;
  size_t at = 0;
  while (at + 3 <= section.length) {
    // A keyword's data never runs past its section.
    const size_t n = std::min<size_t>(data[at + 2], section.length - at - 3);
    visit(VpdItem{VpdItem::kKeyword, section.at + 3 + at, n, data + at});
    at += 3 + n;
  }
}

void ITStVpdCp::VpdParseResTag(const VpdItem &section) {
  readSection(section, [](const VpdItem &keyword) {
    // The adapter's bytes reach the terminal printable or blank.
    const std::string name = printableOrBlank(keyword.first, 2);
    const char k0 = name[0];
    const char k1 = name[1];
    char value[260] = {};
    // The length comes from a single byte, so at most 255 bytes go into the zeroed 260 and the
    // text stays terminated.
    std::memcpy(value, keyword.first + 3, keyword.length);
    // RV holds a checksum and not text, so its first data byte is shown as a number.
    if (k0 == 'R' && k1 == 'V') {
      printCtText("\n %c%c             : 0x%02x ", k0, k1, static_cast<uint8_t>(value[0]));
    } else {
      printCtText("\n %c%c             : %s", k0, k1, printableOrBlank(std::string(value)).c_str());
    }
  });
}

// The headings are printed from the visitor once the identifier turns up, so an area that is not
// programmed prints its one message alone. That case answers true as well.
bool ITStVpdCp::PrintVPD(const uint8_t (&page)[260]) {
  appLog(AppLogLevel::INFO, "Entering ITStVpdCp::PrintVPD");
  const VpdRead read = readVpd(page + kPageHeader, [this](const VpdItem &item) {
    if (item.kind == VpdItem::kIdentifier) {
      // readVpd holds the length to 253, so the zeroed array keeps a terminator.
      char product[kVpdArea] = {};
      std::memcpy(product, item.first + 3, item.length);
      handleOuput(0, "");
      printCtMessage(CT_MSG_TEXT, kRule);
      printCtMessage(CT_MSG_TEXT, "\n                      VPD Information                      ");
      printCtMessage(CT_MSG_TEXT, kRule);
      printCtText("\n Product Name   : %s ", printableOrBlank(std::string(product)).c_str());
    } else if (item.kind == VpdItem::kSection) {
      VpdParseResTag(item);
    }
  });
  if (read == VpdRead::kNotProgrammed) {
    handleOuput(0, "VPD information is not programmed on this controller");
    return true;
  }
  printCtMessage(CT_MSG_TEXT, kRule);
  printCtMessage(CT_MSG_NEWLINE);
  if (read != VpdRead::kComplete) printCtText("\n%s: VPD information incomplete.\n", kUtilityName);
  return read == VpdRead::kComplete;
}

// Shows or updates, depending on TOKEN_SET. The update path writes the page only after the file
// was read, compiled and checked, so an earlier failure leaves the adapter's copy as it was.
int32_t ITStVpdCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ITStVpdCp::process");
  kit::LibrarySession session;
  if (!session.open(*this, controller, command, {"VPD read failed.\n"})) return session.ended();
  const uint32_t type = session.type;
  const uint32_t ctrlId = session.ctrlId;
  uint8_t page[sizeof(MPI_MANUFACTURING_PAGE1)] = {};
  std::vector<uint8_t> stored;
  const int32_t read = ITUtils::readMfgPage(type, ctrlId, kMan1,
                                            mpi_wire::kMpiConfigActionReadNvram, kMan1Dwords,
                                            &stored);
  if (read != 0) {
    if (static_cast<uint32_t>(read) == TL_ERR_INVALID_CTRL) {
      printCtText("GetConfigPageInfo: Invalid controller\n");
    } else {
      printCtText("GetConfigPageInfo: ProcessLibCommandCall failed; rval = 0x%X\n",
              static_cast<uint32_t>(read));
    }
    // Neither shown nor written over: a page that was not read holds nothing of the adapter.
    return handleOuput(kStatusSignedFailure, "VPD read failed.\n");
  }
  // A shorter answer leaves zeros at the end of the page, and a longer one is cut.
  std::memcpy(page, stored.data(), std::min(sizeof page, stored.size()));
  const KeyValueList options(*command);
  if (options.countKey(TOKEN_SET) == 0) {
    PrintVPD(page);
    appLog(AppLogLevel::INFO, "Exiting ITStVpdCp::process");
    return 0;
  }

  const KeyValue *path = options.findKey(TOKEN_FILEPATH, 0);
  const std::string name = path != nullptr ? path->getValue() : std::string();
  FileIO *io = FileIO::getInstance();
  // The console line below says why, alone.
  FileCheck check;
  FileHandle *file = io != nullptr ? io->openInputFile(name.c_str(), kMaxSourceBytes, &check) : nullptr;
  if (file == nullptr) {
    printCtText("\n%s: File does not exists or not a regular file. Name: %s.\n", kUtilityName,
            name.c_str());
    return kStatusSignedFailure;
  }
  std::vector<char> text;
  char chunk[4096];
  uint64_t got = 0;
  // The size test stops the loop should the file yield more than was allowed at opening; the last
  // chunk can go past the limit by less than 4096 bytes.
  while ((got = io->read(chunk, 1, sizeof chunk, file)) > 0 && text.size() < kMaxSourceBytes) {
    text.insert(text.end(), chunk, chunk + std::min<uint64_t>(got, sizeof chunk));
  }
  io->close(file);
  // An empty file, or one that could not be read, is no VPD source.
  if (text.empty()) return handleOuput(kStatusSignedFailure, "Invalid VPD data.");
  // The text ends at its terminator: a NUL byte inside it would cut the rest away unread.
  const auto nul = std::find(text.begin(), text.end(), '\0');
  if (nul != text.end()) {
    printCtText("The VPD file holds a NUL byte (line %u)\n",
            static_cast<unsigned>(1 + std::count(text.begin(), nul, '\n')));
    return handleOuput(kStatusSignedFailure, "VPD File parse failed.\n");
  }
  text.push_back('\0');
  std::vector<uint8_t> image;
  if (!parseVpd(text.data(), &image)) {
    return handleOuput(kStatusSignedFailure, "VPD File parse failed.\n");
  }
  // The area's bytes after the image keep what the page held.
  if (!image.empty()) std::memcpy(page + kPageHeader, image.data(), image.size());
  const std::vector<uint8_t> bytes(page, page + sizeof page);
  if (ITUtils::writeMfgPage(type, ctrlId, kMan1, bytes) != 0) {
    return handleOuput(kStatusSignedFailure, "VPD write failed.\n");
  }
  handleOuput(0, "VPD Information Written successfully On the Controller.\n");
  appLog(AppLogLevel::INFO, "Exiting ITStVpdCp::process");
  return 0;
}
