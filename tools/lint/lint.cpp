#include "tools/lint/lint.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

namespace lint {

namespace {

// --- What the tables name ------------------------------------------------------------------

struct Named {
  uint32_t code;
  const char *name; // null for a row without a name
};

const std::map<uint32_t, const char *> &opcodes() {
  static const std::map<uint32_t, const char *> table = [] {
    std::map<uint32_t, const char *> t;
    const Named rows[] = {
#define VX_OPCODE(name, code, table, length, rule, direction, mailbox, cache) {code, #name},
#define VX_OPCODE_UNNAMED(code, table, length, rule, direction, mailbox, cache) {code, nullptr},
#include "wire/vki/opcodes.def"
#undef VX_OPCODE
#undef VX_OPCODE_UNNAMED
    };
    for (const Named &row : rows) t[row.code] = row.name;
    return t;
  }();
  return table;
}

const std::map<uint32_t, const char *> &fwStatuses() {
  static const std::map<uint32_t, const char *> table = [] {
    std::map<uint32_t, const char *> t;
    const Named rows[] = {
#define VX_FW_STATUS(name, code, text, alternate) {code, #name},
#define VX_FW_STATUS_UNNAMED(code, text, alternate) {code, nullptr},
#include "wire/vki/fw_status.def"
#undef VX_FW_STATUS
#undef VX_FW_STATUS_UNNAMED
    };
    for (const Named &row : rows) t[row.code] = row.name;
    return t;
  }();
  return table;
}

const std::map<uint32_t, const char *> &libraryStatuses() {
  static const std::map<uint32_t, const char *> table = [] {
    std::map<uint32_t, const char *> t;
    const Named rows[] = {
#define TL_STATUS_ROW(name, code, text) {code, #name},
#define TL_STATUS_ALIAS(name, of)
#include "wire/tarnlib/statuses.def"
#undef TL_STATUS_ROW
#undef TL_STATUS_ALIAS
    };
    for (const Named &row : rows) t[row.code] = row.name;
    return t;
  }();
  return table;
}

// The system's own statuses (core/status.h): -1, -2 and the busy controller's 250.
bool isSystemStatus(int64_t value) {
  return value == -1 || value == 0xFFFFFFFFLL || value == -2 || value == 0xFFFFFFFELL ||
         value == 250;
}

// --- Scopes --------------------------------------------------------------------------------

bool under(const std::string &path, const char *folder) {
  return path.compare(0, std::char_traits<char>::length(folder), folder) == 0;
}

bool outsideWire(const std::string &path) { return !under(path, "wire/"); }

bool ownStatusesMayBeDefined(const std::string &path) {
  return under(path, "wire/") || path == "core/status.h";
}

bool outsideStatusTables(const std::string &path) { return !ownStatusesMayBeDefined(path); }

// Every folder of the system above access/ but the data objects' own (data/), where a request
// is built on access/'s request objects.
bool aboveTheDataObjects(const std::string &path) {
  for (const char *folder : {"cli/", "commands/", "dispatch/", "help/", "model/"}) {
    if (under(path, folder)) return true;
  }
  return false;
}

// The folders that print through the writers and the console print service, never to
// standard output themselves (core/ keeps the writers, cli/ and dispatch/ the run's frame).
bool besideTheWriters(const std::string &path) {
  return under(path, "access/") || under(path, "commands/") || under(path, "data/") ||
         under(path, "help/") || under(path, "model/") || under(path, "tarnlib/");
}

// The library and the system above it, which hand the library's statuses on.
bool besideTheLibrary(const std::string &path) {
  for (const char *folder : {"access/", "cli/", "commands/", "core/", "data/", "dispatch/",
                             "help/", "model/", "tarnlib/"}) {
    if (under(path, folder)) return true;
  }
  return false;
}

// The system above the library, which reaches it through its face.
bool aboveTheLibrary(const std::string &path) {
  for (const char *folder : {"access/", "cli/", "commands/", "data/", "dispatch/", "help/",
                             "model/"}) {
    if (under(path, folder)) return true;
  }
  return false;
}

bool inDataOrCommands(const std::string &path) {
  return under(path, "data/") || under(path, "commands/");
}

// The callers of the RAID arithmetic, the library's RAID volumes among them; the emulated
// firmware keeps its own rule on purpose (docs/emulator.md).
bool outsideGeometry(const std::string &path) {
  for (const char *folder : {"access/", "cli/", "commands/", "core/", "data/", "dispatch/",
                             "help/", "model/", "tarnlib/"}) {
    if (under(path, folder)) return true;
  }
  return false;
}

// --- Helpers -------------------------------------------------------------------------------

bool identifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// A number as C++ writes it (decimal or hex, with u/l suffixes, -1 and static_cast<...>(-1)
// included); false for anything else.
bool numberOf(std::string text, int64_t *value) {
  static const std::regex cast(R"(^\s*static_cast<[^>]*>\s*\((.*)\)\s*$)");
  std::smatch m;
  while (std::regex_match(text, m, cast)) text = m[1];
  static const std::regex number(R"(^\s*\(?\s*(-?)\s*(0[xX][0-9A-Fa-f]+|[0-9]+)[uUlL]*\s*\)?\s*$)");
  if (!std::regex_match(text, m, number)) return false;
  const std::string digits = m[2];
  int64_t v = static_cast<int64_t>(std::strtoull(digits.c_str(), nullptr, 0));
  *value = m[1].length() != 0 ? -v : v;
  return true;
}

std::string lower(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// --- Rules ---------------------------------------------------------------------------------

// The line with its double-quoted text blanked: what a comment or the code says, without the
// data it quotes (a fixture's syntax, a message).
std::string unquoted(const std::string &raw) {
  std::string s = raw;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (quoted && s[i] == '\\' && i + 1 < s.size()) {
      s[i] = s[i + 1] = ' ';
      ++i;
    } else if (s[i] == '"') {
      quoted = !quoted;
    } else if (quoted) {
      s[i] = ' ';
    }
  }
  return s;
}

// A DCMD opcode or driver command code written as a number, in code or in a comment.
std::string opcodeLiteral(const Line &line) {
  const std::string s = unquoted(line.raw);
  for (size_t at = s.find("0x"); at != std::string::npos; at = s.find("0x", at + 2)) {
    if (at > 0 && identifierChar(s[at - 1])) continue;
    size_t end = at + 2;
    while (end < s.size() && std::isxdigit(static_cast<unsigned char>(s[end]))) ++end;
    if (end == at + 2 || end - at - 2 > 8) continue;
    while (end < s.size() && (s[end] == 'u' || s[end] == 'U' || s[end] == 'l' || s[end] == 'L')) {
      ++end;
    }
    if (end < s.size() && identifierChar(s[end])) continue;
    const uint32_t value = static_cast<uint32_t>(std::strtoul(s.c_str() + at + 2, nullptr, 16));
    auto found = opcodes().find(value);
    if (found == opcodes().end()) continue;
    return found->second != nullptr
               ? s.substr(at, end - at) + " is " + found->second + ": write the name " +
                     "(wire/vki/opcodes.def)"
               : s.substr(at, end - at) + " is an opcode without a name: name its row in " +
                     "wire/vki/opcodes.def and write the name";
  }
  return std::string();
}

// A firmware status written as a number where a status is compared or stored.
std::string statusLiteral(const Line &line) {
  if (line.code.find("tatus") == std::string::npos) return std::string();
  static const std::regex compared(
      R"(([A-Za-z_][A-Za-z0-9_]*)\s*\)?\s*(?:==|!=)\s*(0[xX][0-9A-Fa-f]+|[0-9]+)[uU]?\b)"
      R"(|(0[xX][0-9A-Fa-f]+|[0-9]+)[uU]?\s*(?:==|!=)\s*([A-Za-z_][A-Za-z0-9_]*))"
      R"(|([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(0[xX][0-9A-Fa-f]+|[0-9]+)[uU]?\s*;)");
  for (std::sregex_iterator it(line.code.begin(), line.code.end(), compared), end; it != end;
       ++it) {
    const std::smatch &m = *it;
    const std::string name = m[1].matched ? m[1] : m[4].matched ? m[4] : m[5];
    const std::string literal = m[2].matched ? m[2] : m[3].matched ? m[3] : m[6];
    // A constant's definition is local-status-constant's finding.
    if (m[5].matched && name.size() > 1 && name[0] == 'k' && std::isupper(name[1])) continue;
    const std::string lowered = lower(name);
    if (lowered.find("status") == std::string::npos || lowered.find("scsi") != std::string::npos) {
      continue;
    }
    // A decimal number beside a plain "status" may be another kind of status (a policy's, a
    // SCSI device's); a hex one, or any beside a firmware status, is the firmware's.
    const bool isHex = literal.size() > 1 && (literal[1] == 'x' || literal[1] == 'X');
    if (!isHex && lowered.find("fw") == std::string::npos) continue;
    int64_t value = 0;
    if (!numberOf(literal, &value) || value == 0) continue;
    auto found = fwStatuses().find(static_cast<uint32_t>(value));
    if (found == fwStatuses().end() || value > 0xFF) continue;
    return literal + " is firmware status " + hex(static_cast<uint32_t>(value)) +
           (found->second != nullptr ? std::string(": write ") + found->second
                                     : std::string(": name its row")) +
           " (wire/vki/fw_status.def)";
  }
  return std::string();
}

// A library status written as a hex number in code (a comment may cite it): the library's own
// range, the IOC-status errors it names and the adapter's not-ready answer.
std::string libraryStatusLiteral(const Line &line) {
  const std::string &s = line.code;
  for (size_t at = s.find("0x"); at != std::string::npos; at = s.find("0x", at + 2)) {
    if (at > 0 && identifierChar(s[at - 1])) continue;
    size_t end = at + 2;
    while (end < s.size() && std::isxdigit(static_cast<unsigned char>(s[end]))) ++end;
    if (end == at + 2 || end - at - 2 > 8) continue;
    const uint32_t value = static_cast<uint32_t>(std::strtoul(s.c_str() + at + 2, nullptr, 16));
    while (end < s.size() && (s[end] == 'u' || s[end] == 'U' || s[end] == 'l' || s[end] == 'L')) {
      ++end;
    }
    if (end < s.size() && identifierChar(s[end])) continue;
    // Small codes are everyone's (counts, bits, firmware bytes), and so is 0xFFFF ("none").
    if (value < 0x4000 || value == 0xFFFF) continue;
    auto found = libraryStatuses().find(value);
    if (found == libraryStatuses().end()) continue;
    return s.substr(at, end - at) + " is library status " + found->second +
           ": write the name (wire/tarnlib/statuses.def)";
  }
  return std::string();
}

// A status named again outside its table: a firmware status, or one of the system's own.
std::string localStatusConstant(const Line &line) {
  if (line.code.find("const") == std::string::npos) return std::string();
  static const std::regex defined(
      R"(\b(?:constexpr|const)\s+(?:static\s+)?(?:std::)?)"
      R"((?:u?int(?:8|16|32|64)_t|int|unsigned|long|size_t)\s+(k[A-Za-z0-9_]+)\s*=\s*([^;]+);)");
  std::smatch m;
  if (!std::regex_search(line.code, m, defined)) return std::string();
  const std::string name = m[1];
  const std::string value = m[2];
  static const std::regex statusName(R"(^k(?:Fw[A-Z]|.*Status|.*Failure|.*Refused))");
  // Offsets, sizes and the like of a status field; firmware states are not statuses.
  static const std::regex notAStatus(
      R"((At|Offset|Size|Bytes|Length|Count|Mask|Bit|Bits|Index|Room|Field)$|State)");
  if (!std::regex_search(name, statusName) || std::regex_search(name, notAStatus)) {
    return std::string();
  }
  const bool ownByName = name.find("Failure") != std::string::npos ||
                         name.find("Refused") != std::string::npos;
  int64_t number = 0;
  const bool numeric = numberOf(value, &number);
  static const std::regex alias(R"(^\s*(kFw[A-Z]\w*|kStatus\w+)\s*$)");
  if (ownByName || (numeric && isSystemStatus(number))) {
    return name + " names a status of the system again: use core/status.h (kStatusFailure, ...)";
  }
  if (numeric && number >= 0 && number <= 0xFF && fwStatuses().count(uint32_t(number)) != 0) {
    const char *named = fwStatuses().at(uint32_t(number));
    return name + " names firmware status " + hex(uint32_t(number)) + " again: use " +
           (named != nullptr ? named : "its row") + " (wire/vki/fw_status.def)";
  }
  if (std::regex_match(value, alias)) {
    return name + " renames a status: use the status's own name";
  }
  return std::string();
}

// The top folder of a path ("data/" of "data/vd/x.cpp"); empty for a path without one.
std::string topFolder(const std::string &path) {
  const size_t slash = path.find('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The floors' arrows: an include of a higher floor, or of a folder that names who reaches it
// from any other, runs the wrong way; what both sides need goes down a floor.
std::string layerInclude(const Line &line) {
  if (line.floors.floorOf.empty()) return std::string(); // the table's own finding says why
  static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::smatch m;
  if (!std::regex_search(line.raw, m, include)) return std::string();
  const std::string target = m[1];
  const std::string from = topFolder(line.path);
  const std::string to = topFolder(target);
  if (to.empty() || to == from) return std::string();
  const auto fromFloor = line.floors.floorOf.find(from);
  const auto toFloor = line.floors.floorOf.find(to);
  if (fromFloor == line.floors.floorOf.end() || toFloor == line.floors.floorOf.end()) {
    return (fromFloor == line.floors.floorOf.end() ? from : to) +
           " stands on no floor: give it its row in " + kFloorTable + " (Floors)";
  }
  if (toFloor->second > fromFloor->second) {
    return from + " (floor " + std::to_string(fromFloor->second) + ") includes " + target +
           " of floor " + std::to_string(toFloor->second) + ": a file includes its own floor "
           "and those below (" + kFloorTable + ", Floors); move what both need down";
  }
  const auto reached = line.floors.reachedFrom.find(to);
  if (reached != line.floors.reachedFrom.end() &&
      std::find(reached->second.begin(), reached->second.end(), from) == reached->second.end()) {
    return to + " is reached only from its own row's folders (" + kFloorTable +
           ", Floors), not from " + from + " (" + target + ")";
  }
  return std::string();
}

// An include of the library's insides from the system: its face is tarnlib/tarnlib.h (and
// what that includes) alone.
std::string libraryFace(const Line &line) {
  static const std::regex include(R"(^\s*#\s*include\s*"(tarnlib/[^"]+)\")");
  std::smatch m;
  if (!std::regex_search(line.raw, m, include) || m.str(1) == "tarnlib/tarnlib.h") {
    return std::string();
  }
  return m.str(1) + " is inside the library: the system includes tarnlib/tarnlib.h alone; move "
         "what it needs of the library there";
}

// A switch from a firmware code to a word (a number, a character or a wire name as the case,
// a text as what it gives).
std::string codeWordSwitch(const Line &line) {
  if (line.code.find("case") == std::string::npos) return std::string();
  static const std::regex decoder(
      R"(\bcase\s+(?:'[^']*'|[-+]?(?:0[xX][0-9A-Fa-f]+|[0-9]+)[uUlL]*|(?:VX_|kVx|kFw)\w*)\s*:)"
      R"(\s*(?:return\s*"|[A-Za-z_]\w*\s*\+?=\s*"))");
  if (!std::regex_search(line.code, decoder)) return std::string();
  return "a switch from codes to words: look the code up in a VxCodeWord table beside its record "
         "(vxWordOf, wire/vki/vx_common.h)";
}

// RAID capacity arithmetic: a span's data or parity drives, a mirror's half, a strip's blocks.
std::string raidArithmetic(const Line &line) {
  static const std::regex arithmetic(
      R"([*/]\s*\(\s*(?:\w*[dD]rives?\w*|\w*[aA]rms\w*|n|d)\s*-\s*[12][uU]?\s*\))"
      R"(|\(\s*(?:\w*[dD]rives?\w*|\w*[aA]rms\w*|n|d)\s*-\s*[12][uU]?\s*\)\s*\*)"
      R"(|\b\w*[dD]rives?\w*\s*/\s*2\b)"
      R"(|<<\s*\(?\s*\w*[sS]tripe?\w*)");
  std::smatch m;
  if (!std::regex_search(line.code, m, arithmetic)) return std::string();
  return "RAID arithmetic (" + m.str(0) + "): use wire/raid/raid_geometry.h (spanDataBlocks, "
         "perDriveBlocks, stripBlocks, ...)";
}

// A drive or virtual-drive state or a RAID level named again outside the wire module.
std::string localStateConstant(const Line &line) {
  static const std::regex defined(
      R"(\b(?:constexpr|const)\s+(?:static\s+)?(?:std::)?)"
      R"((?:u?int(?:8|16|32|64)_t|int|unsigned|long|size_t)\s+(k[A-Za-z0-9_]+)\s*=\s*([^;,]+)[;,])"
      R"(|^\s*(k[A-Z][A-Za-z0-9_]*)\s*=\s*([^;,]+?)\s*,?\s*(?:\}\s*;?\s*)?$)");
  std::smatch m;
  if (!std::regex_search(line.code, m, defined)) return std::string();
  const std::string name = m[1].matched ? m[1] : m[3];
  const std::string value = m[1].matched ? m[2] : m[4];
  int64_t number = 0;
  if (!numberOf(value, &number)) return std::string();
  static const std::regex stateName(
      R"(^kState[A-Z]|(?:Pd|Ld|Vd|Fw|Drive)State)"
      R"(|(?:Online|Offline|Rebuild|Jbod|JBOD|Optimal|Degraded|Copyback|Hotspare)State$)"
      R"(|^k(?:Pd|Ld|Vd|Drive)(?:Online|Offline|Optimal|Degraded|Rebuild|Jbod|Failed|Good|Bad)"
      R"(|Unconfigured|Hotspare|Copyback))"
      R"(|Raid(?:[0-9]+|1E)(?![A-Za-z])|Prl[0-9])");
  // Event and message ids that name a state, and sizes, bits and limits of a level's field.
  static const std::regex notAState(R"(^k(?:Msg|Evt)|(?:Bit|Bits|Mask|Shift|Limit|At|Offset)$)");
  if (!std::regex_search(name, stateName) || std::regex_search(name, notAState)) {
    return std::string();
  }
  return name + " names a drive or virtual-drive state or a RAID level again: use VX_PD_STATE_*, "
         "VX_LD_STATE_*, VX_PRL_* or VX_RAID_LEVEL_* (wire/vki/)";
}

// The first driver command named in the code, or null.
const char *driverCommandIn(const std::string &code, const std::regex &name) {
  for (std::sregex_iterator it(code.begin(), code.end(), name), end; it != end; ++it) {
    for (const auto &row : opcodes()) {
      if (row.second != nullptr && it->str() == row.second) return row.second;
    }
  }
  return nullptr;
}

// A processor, the dispatcher, the entry point or the model building or sending a request
// itself: a request object, a frame, a send, the command layer's request helpers or an opcode,
// or the headers that bring them.
std::string requestInProcessor(const Line &line) {
  static const std::regex built(
      R"(\b(\w*Vki[Dd][Pp]\w*Params|ctrl_request|sendCmd|sendCommand|sendDcmd|sendSmpRequest)"
      R"(|pdScsiCommand|VkiFrame\w*|VKI_FRAME_\w+|VX_DCMD_\w+)\b)");
  // The driver commands by their table names (a record named alike, VX_DRIVER_..._PARAMS, is
  // no command).
  static const std::regex driverName(R"(\bVX_DRIVER_\w+)");
  static const std::regex include(
      R"re(^\s*#\s*include\s*"((?:access/(?:vki_requests|dp_params)|data/controller/ctrl_request)re"
      R"re(|wire/vki/(?:opcodes|frame))\.h)")re");
  std::smatch m;
  std::string what;
  if (std::regex_search(line.code, m, built)) {
    what = m.str(1);
  } else if (const char *named = driverCommandIn(line.code, driverName)) {
    what = named;
  } else if (std::regex_search(line.raw, m, include)) {
    what = "#include \"" + m.str(1) + "\"";
  } else {
    return std::string();
  }
  return "no request is built above the data objects (" + what + "): ask a data object "
         "(AdapterDataVki, the drive or virtual-drive data object) or a named read of access/ "
         "(access/ctrl_records.h), adding the named operation there if it has none";
}

// A text written straight to standard output, where under J the JSON document stands alone.
std::string consoleStdout(const Line &line) {
  static const std::regex written(
      R"(\b(?:std::)?(?:fputs|fwrite|fprintf|fputc|putc)\s*\([^;]*\bstdout\b)"
      R"(|(?:^|[^.>:\w])(?:std::)?(?:printf|puts|putchar)\s*\(|\bstd::cout\b)");
  if (!std::regex_search(line.code, written)) return std::string();
  return "a text written to standard output: print it with printCtMessage, or write it to "
         "consoleNoteStream() (core/output_mode.h), so that under J standard output holds the "
         "JSON document alone";
}

// --- Reading the files ---------------------------------------------------------------------

// The text with comments and string and character literals blanked; newlines stay.
std::string codeOnly(const std::string &text) {
  std::string out = text;
  enum { CODE, LINE_COMMENT, BLOCK_COMMENT, STRING, CHAR, RAW } state = CODE;
  std::string rawEnd;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    switch (state) {
      case CODE:
        if (c == '/' && next == '/') {
          state = LINE_COMMENT;
          out[i] = ' ';
        } else if (c == '/' && next == '*') {
          state = BLOCK_COMMENT;
          out[i] = ' ';
          out[++i] = ' ';
        } else if (c == 'R' && next == '"' && (i == 0 || !identifierChar(text[i - 1]))) {
          const size_t open = text.find('(', i + 2);
          if (open == std::string::npos) break;
          rawEnd = ")" + text.substr(i + 2, open - i - 2) + "\"";
          state = RAW;
          i = open;
        } else if (c == '"') {
          state = STRING;
        } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1])))) {
          state = CHAR; // a quote after a digit separates digits
        }
        break;
      case LINE_COMMENT:
        if (c == '\n') {
          state = CODE;
        } else {
          out[i] = ' ';
        }
        break;
      case BLOCK_COMMENT:
        if (c == '*' && next == '/') {
          out[i] = ' ';
          out[++i] = ' ';
          state = CODE;
        } else if (c != '\n') {
          out[i] = ' ';
        }
        break;
      case STRING:
      case CHAR:
        if (c == '\\' && next != '\n') {
          out[i] = ' ';
          out[++i] = ' ';
        } else if ((state == STRING && c == '"') || (state == CHAR && c == '\'')) {
          state = CODE;
        } else if (c != '\n') {
          out[i] = ' ';
        }
        break;
      case RAW:
        if (text.compare(i, rawEnd.size(), rawEnd) == 0) {
          i += rawEnd.size() - 1;
          state = CODE;
        } else if (c != '\n') {
          out[i] = ' ';
        }
        break;
    }
  }
  return out;
}

std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The folders of the program, the emulator and the tools; the tests write raw wire values on
// purpose, as the independent side of their checks.
const char *const kFolders[] = {"access", "bench", "cli",      "commands", "core",
                                "data",   "dispatch", "emu",   "help",     "model",
                                "platform", "tarnlib", "tools", "wire"};

bool isSource(const std::filesystem::path &path) {
  const std::string ext = path.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".c" || ext == ".def";
}

} // namespace

const std::vector<Rule> &rules() {
  static const std::vector<Rule> table = {
      {"opcode-literal", outsideWire, opcodeLiteral},
      {"status-literal", outsideStatusTables, statusLiteral},
      {"local-status-constant", outsideStatusTables, localStatusConstant},
      {"library-status-literal", besideTheLibrary, libraryStatusLiteral},
      {"layer-include", [](const std::string &) { return true; }, layerInclude},
      {"library-face", aboveTheLibrary, libraryFace},
      {"code-word-switch", inDataOrCommands, codeWordSwitch},
      {"raid-arithmetic", outsideGeometry, raidArithmetic},
      {"local-state-constant", outsideWire, localStateConstant},
      {"request-in-processor", aboveTheDataObjects, requestInProcessor},
      {"console-stdout", besideTheWriters, consoleStdout},
  };
  return table;
}

Floors floorsFrom(const std::string &markdown) {
  // A table that cannot be read is no table: no floor stands.
  const auto unread = [](std::string why) { return Floors{{}, {}, std::move(why)}; };
  Floors floors;
  const std::vector<std::string> lines = linesOf(markdown);
  size_t at = 0;
  while (at < lines.size() && lines[at].rfind("## Floors", 0) != 0) ++at;
  if (at == lines.size()) {
    return unread("no \"## Floors\" section: the floor table is missing");
  }
  static const std::regex folderName("`([a-z][a-z0-9_]*/)`");
  static const std::regex row(R"(^\|\s*([0-9]+)\s*\|([^|]*)\|([^|]*)\|([^|]*)\|\s*$)");
  std::vector<std::pair<std::string, std::string>> reach; // folder, one that reaches it
  for (++at; at < lines.size() && lines[at].rfind("## ", 0) != 0; ++at) {
    std::smatch m;
    if (!std::regex_match(lines[at], m, row)) continue;
    const int floor = std::atoi(m.str(1).c_str());
    const std::string folders = m[2];
    const std::string reachers = m[4];
    std::vector<std::string> here;
    for (std::sregex_iterator it(folders.begin(), folders.end(), folderName), end; it != end;
         ++it) {
      here.push_back(it->str(1));
    }
    if (here.empty()) {
      return unread("floor " + m.str(1) + " names no folder");
    }
    for (const std::string &folder : here) {
      if (!floors.floorOf.emplace(folder, floor).second) {
        return unread(folder + " stands on two floors");
      }
      for (std::sregex_iterator it(reachers.begin(), reachers.end(), folderName), end; it != end;
           ++it) {
        reach.emplace_back(folder, it->str(1));
      }
    }
  }
  if (floors.floorOf.empty()) {
    return unread("the Floors section holds no row \"| floor | folders | holds | reached from |\"");
  }
  for (const auto &pair : reach) {
    if (floors.floorOf.count(pair.second) == 0) {
      return unread(pair.first + " is reached from " + pair.second + ", which stands on no floor");
    }
    floors.reachedFrom[pair.first].push_back(pair.second);
  }
  return floors;
}

std::vector<Finding> checkText(const std::string &path, const std::string &text,
                               const Floors &floors) {
  std::vector<Finding> findings;
  const std::vector<std::string> raw = linesOf(text);
  const std::vector<std::string> code = linesOf(codeOnly(text));
  std::vector<const Rule *> applying;
  for (const Rule &rule : rules()) {
    if (rule.applies(path)) applying.push_back(&rule);
  }
  for (size_t i = 0; i < raw.size(); ++i) {
    static const std::string empty;
    const Line line{path, static_cast<unsigned>(i + 1), raw[i], i < code.size() ? code[i] : empty,
                    floors};
    for (const Rule *rule : applying) {
      std::string message = rule->check(line);
      if (!message.empty()) findings.push_back({path, line.number, rule->id, std::move(message)});
    }
  }
  return findings;
}

std::vector<Finding> checkTree(const std::string &root) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  for (const char *folder : kFolders) {
    const fs::path top = fs::path(root) / folder;
    std::error_code error;
    if (!fs::is_directory(top, error)) continue;
    for (fs::recursive_directory_iterator it(top, error), end; it != end; it.increment(error)) {
      if (error) break;
      if (it->is_regular_file(error) && isSource(it->path())) {
        files.push_back(fs::relative(it->path(), root, error).generic_string());
      }
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<Finding> findings;
  Floors floors;
  {
    std::ifstream in(fs::path(root) / kFloorTable, std::ios::binary);
    floors = in ? floorsFrom(std::string((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>()))
                : Floors{{}, {}, "the file cannot be read"};
    if (!floors.error.empty()) findings.push_back({kFloorTable, 0, "floor-table", floors.error});
  }
  for (const std::string &file : files) {
    std::ifstream in(fs::path(root) / file, std::ios::binary);
    if (!in) {
      findings.push_back({file, 0, "read", "the file cannot be read"});
      continue;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Finding> found = checkText(file, text, floors);
    findings.insert(findings.end(), found.begin(), found.end());
  }
  return findings;
}

std::string describe(const Finding &finding) {
  return finding.path + ":" + std::to_string(finding.line) + ": [" + finding.rule + "] " +
         finding.message;
}

} // namespace lint
