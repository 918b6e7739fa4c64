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

const std::map<uint32_t, const char *> &mpiFunctions() {
  static const std::map<uint32_t, const char *> table = [] {
    std::map<uint32_t, const char *> t;
    const Named rows[] = {
#define MPI_FUNCTION(name, code, trace) {code, #name},
#include "wire/mpi/functions.def"
#undef MPI_FUNCTION
    };
    for (const Named &row : rows) t[row.code] = row.name;
    return t;
  }();
  return table;
}

// The system's own statuses (core/status.h): -1 (and its byte form), -2 and the busy
// controller's 250.
bool isSystemStatus(int64_t value) {
  return value == -1 || value == 0xFFFFFFFFLL || value == -2 || value == 0xFFFFFFFELL ||
         value == 0xFF || value == 250;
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

// The command processors and the help catalogue, which reach access/ through a few headers.
bool theProcessors(const std::string &path) {
  return under(path, "commands/") || under(path, "help/");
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

bool space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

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

bool contains(const std::string &text, const char *part) {
  return text.find(part) != std::string::npos;
}

// The offset of the bracket that closes the one at `open`, or npos.
size_t closingOf(const std::string &s, size_t open) {
  int depth = 0;
  for (size_t i = open; i < s.size(); ++i) {
    if (s[i] == '(' || s[i] == '[' || s[i] == '{') ++depth;
    if (s[i] == ')' || s[i] == ']' || s[i] == '}') {
      if (--depth == 0) return i;
    }
  }
  return std::string::npos;
}

// The offset of the bracket that opens the one that closes at `close`, or npos.
size_t openingOf(const std::string &s, size_t close) {
  int depth = 0;
  for (size_t i = close + 1; i-- > 0;) {
    if (s[i] == ')' || s[i] == ']' || s[i] == '}') ++depth;
    if (s[i] == '(' || s[i] == '[' || s[i] == '{') {
      if (--depth == 0) return i;
    }
  }
  return std::string::npos;
}

// The last character before `at` that is not a space, or '\0'.
char before(const std::string &s, size_t at) {
  while (at > 0 && space(s[at - 1])) --at;
  return at > 0 ? s[at - 1] : '\0';
}

// The first character from `at` that is not a space, or '\0'.
char from(const std::string &s, size_t at) {
  while (at < s.size() && space(s[at])) ++at;
  return at < s.size() ? s[at] : '\0';
}

// The last identifier of a text (a name, not a number), or empty.
std::string lastIdentifier(const std::string &text) {
  std::string found;
  for (size_t i = 0; i < text.size();) {
    if (!identifierChar(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && identifierChar(text[end])) ++end;
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) found = text.substr(i, end - i);
    i = end;
  }
  return found;
}

// Whether the operand being read stops at s[i] (read away from the operator): a statement,
// list or condition mark, or another operator (a member arrow, a scope, a cast's angle
// brackets go on).
bool operandEnds(const std::string &s, size_t i) {
  const char c = s[i];
  if (c == ';' || c == ',' || c == '{' || c == '}' || c == '?' || c == '=' || c == '!' ||
      c == '&' || c == '|' || c == '+' || c == '*' || c == '/' || c == '%' || c == '^' ||
      c == '~') {
    return true;
  }
  if (c == ':') return !((i > 0 && s[i - 1] == ':') || (i + 1 < s.size() && s[i + 1] == ':'));
  if (c == '-') return !(i + 1 < s.size() && s[i + 1] == '>');
  return false;
}

// The operand that ends just before `end` (read leftwards, brackets kept whole).
std::string operandBefore(const std::string &s, size_t end) {
  int depth = 0;
  size_t i = end;
  while (i > 0) {
    const char c = s[i - 1];
    if (c == ')' || c == ']') {
      ++depth;
    } else if (c == '(' || c == '[') {
      if (depth == 0) break;
      --depth;
    } else if (depth == 0 && operandEnds(s, i - 1)) {
      break;
    }
    --i;
  }
  return s.substr(i, end - i);
}

// The operand that starts at `begin` (read rightwards, brackets kept whole).
std::string operandAfter(const std::string &s, size_t begin) {
  int depth = 0;
  size_t i = begin;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      if (depth == 0) break;
      --depth;
    } else if (depth == 0 && operandEnds(s, i)) {
      break;
    }
  }
  return s.substr(begin, i - begin);
}

// The name an operand reads: a call's callee (`getStatus()`, `offsetof(T, status)`), a cast's
// or a bracketed group's content (`static_cast<int>(x.status)` is `status`), an element's
// array, else its last identifier.
std::string nameOf(std::string operand) {
  for (;;) {
    while (!operand.empty() && space(operand.back())) operand.pop_back();
    if (operand.empty() || (operand.back() != ')' && operand.back() != ']')) {
      return lastIdentifier(operand);
    }
    const size_t open = openingOf(operand, operand.size() - 1);
    if (open == std::string::npos) return lastIdentifier(operand);
    std::string callee = operand.substr(0, open);
    while (!callee.empty() && space(callee.back())) callee.pop_back();
    if (!callee.empty() && callee.back() == '>') {
      const size_t angle = callee.rfind('<');
      callee = angle == std::string::npos ? std::string() : callee.substr(0, angle);
    }
    const bool named = !callee.empty() && identifierChar(callee.back());
    const std::string name = named ? lastIdentifier(callee) : std::string();
    static const std::regex cast(
        R"(^(?:static_cast|reinterpret_cast|const_cast|u?int(?:8|16|32|64)_t|int|unsigned)$)");
    if (operand.back() == ']' || (named && !std::regex_match(name, cast))) {
      if (operand.back() == ']') {
        operand = callee;
        continue;
      }
      return name;
    }
    operand = operand.substr(open + 1, operand.size() - open - 2);
  }
}

// What a number stands beside: the name it is compared with (`name == N`, `N != name`: the
// name the other operand reads) or assigned to (`name = N`, the number the whole right side);
// empty for anything else.
struct Beside {
  std::string name;
  std::string operand; // as written
  bool assigned = false;
};

Beside besideOf(const std::string &s, const Number &n) {
  Beside beside;
  size_t left = n.at;
  while (left > 0 && (space(s[left - 1]) || s[left - 1] == '(')) --left;
  if (left >= 2 && (s.compare(left - 2, 2, "==") == 0 || s.compare(left - 2, 2, "!=") == 0)) {
    beside.operand = operandBefore(s, left - 2);
    beside.name = nameOf(beside.operand);
    return beside;
  }
  if (left >= 1 && s[left - 1] == '=' &&
      (left < 2 || std::string("=!<>+-*/%&|^").find(s[left - 2]) == std::string::npos)) {
    const char next = from(s, n.at + n.length);
    if (next == ';' || next == ',' || next == ')' || next == '}' || next == '\0') {
      beside.operand = operandBefore(s, left - 1);
      beside.name = nameOf(beside.operand);
      beside.assigned = true;
    }
    return beside;
  }
  size_t right = n.at + n.length;
  while (right < s.size() && (space(s[right]) || s[right] == ')')) ++right;
  if (right + 2 <= s.size() &&
      (s.compare(right, 2, "==") == 0 || s.compare(right, 2, "!=") == 0)) {
    beside.operand = operandAfter(s, right + 2);
    beside.name = nameOf(beside.operand);
  }
  return beside;
}

// A constant's definition: `const[expr] TYPE kName = value;` or an enum's row `kName = value,`
// (alone on its line, the enum's end after it allowed).
struct Definition {
  std::string name;
  std::string value;
};

bool definitionIn(const std::string &code, Definition *definition) {
  const size_t first = code.find_first_not_of(" \t");
  if (code.find('=') == std::string::npos ||
      (!contains(code, "const") && (first == std::string::npos || code[first] != 'k'))) {
    return false;
  }
  static const std::regex defined(
      R"(\b(?:constexpr|const)\s+(?:static\s+)?(?:std::)?)"
      R"((?:u?int(?:8|16|32|64)_t|int|unsigned|long|size_t|TL_STATUS)\s+(k[A-Za-z0-9_]+)\s*=)"
      R"(\s*([^;,]+)[;,])"
      R"(|^\s*(k[A-Z][A-Za-z0-9_]*)\s*=\s*([^;,]+?)\s*,?\s*(?:\}\s*;?\s*)?$)");
  std::smatch m;
  if (!std::regex_search(code, m, defined)) return false;
  definition->name = m[1].matched ? m[1] : m[3];
  definition->value = m[1].matched ? m[2] : m[4];
  return true;
}

// A name of a drive or virtual-drive state or of a RAID level.
bool stateName(const std::string &name) {
  static const std::regex named(
      R"(^kState[A-Z]|(?:Pd|Ld|Vd|Fw|Drive)State)"
      R"(|(?:Online|Offline|Rebuild|Jbod|JBOD|Optimal|Degraded|Copyback|Hotspare)State$)"
      R"(|^k(?:Pd|Ld|Vd|Drive)(?:Online|Offline|Optimal|Degraded|Rebuild|Jbod|Failed|Good|Bad)"
      R"(|Unconfigured|Hotspare|Copyback))"
      R"(|Raid(?:[0-9]+|1E)(?![A-Za-z])|Prl[0-9])");
  // Event and message ids that name a state, and sizes, bits and limits of a level's field.
  static const std::regex notAState(R"(^k(?:Msg|Evt)|(?:Bit|Bits|Mask|Shift|Limit|At|Offset)$)");
  return std::regex_search(name, named) && !std::regex_search(name, notAState);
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

// A DCMD opcode or driver command code written as a number, hex or decimal, in code or in a
// comment: the codes are large enough that no other number is worth one.
std::string opcodeLiteral(const Line &line) {
  for (const Number &n : line.citedNumbers) {
    if (n.value > 0xFFFFFFFFu) continue;
    const auto found = opcodes().find(static_cast<uint32_t>(n.value));
    if (found == opcodes().end()) continue;
    const std::string written = line.cited.substr(n.at, n.length);
    return found->second != nullptr
               ? written + " is " + found->second + ": write the name (wire/vki/opcodes.def)"
               : written + " is an opcode without a name: name its row in " +
                     "wire/vki/opcodes.def and write the name";
  }
  return std::string();
}

// A firmware status written as a number where a status is compared or stored: a hex number
// beside a name that says status (a SCSI device's is another table's), a decimal one beside a
// firmware status's own name (`status`, `fwStatus`, `cmdStatus`, ...): a decimal number beside
// another kind of status (an access policy's, an enclosure element's) is that kind's.
std::string statusLiteral(const Line &line) {
  if (!contains(lower(line.code), "status")) return std::string();
  static const std::regex firmwareName(
      R"(^(?:fw|cmd|dcmd|frame|last|ret|reply|request)?_?status$|fw_?status)");
  for (const Number &n : line.numbers) {
    if (n.value == 0 || n.value > 0xFF) continue;
    const auto found = fwStatuses().find(static_cast<uint32_t>(n.value));
    if (found == fwStatuses().end()) continue;
    const Beside beside = besideOf(line.code, n);
    const std::string lowered = lower(beside.name);
    if (!contains(lowered, "status") || contains(lowered, "scsi")) continue;
    if (!n.hex && !std::regex_search(lowered, firmwareName)) continue;
    // A constant's definition (an enum's row too) is local-status-constant's finding.
    const bool constant = beside.name.size() > 1 && beside.name[0] == 'k' &&
                          std::isupper(static_cast<unsigned char>(beside.name[1]));
    if (beside.assigned && (constant || contains(line.code, "const") ||
                            contains(line.code, "#define"))) {
      continue;
    }
    return line.code.substr(n.at, n.length) + " is firmware status " +
           hex(static_cast<uint32_t>(n.value)) +
           (found->second != nullptr ? std::string(": write ") + found->second
                                     : std::string(": name its row")) +
           " (wire/vki/fw_status.def)";
  }
  return std::string();
}

// A library status written as a number, hex or decimal, in code (a comment may cite it): the
// library's own range, the IOC-status errors it names and the adapter's not-ready answer.
std::string libraryStatusLiteral(const Line &line) {
  for (const Number &n : line.numbers) {
    // Small codes are everyone's (counts, bits, firmware bytes), and so is 0xFFFF ("none").
    if (n.value < 0x4000 || n.value == 0xFFFF || n.value > 0xFFFFFFFFu) continue;
    const auto found = libraryStatuses().find(static_cast<uint32_t>(n.value));
    if (found == libraryStatuses().end()) continue;
    return line.code.substr(n.at, n.length) + " is library status " + found->second +
           ": write the name (wire/tarnlib/statuses.def)";
  }
  return std::string();
}

// An MPI message function written as a number, hex or decimal, where a function is compared or
// stored (a name that says function, not an SMP or PCI function, a PCI location's or a RAID
// action's), or given to the emulated adapters' registration.
std::string mpiFunctionLiteral(const Line &line) {
  const std::string lowered = lower(line.code);
  if (!contains(lowered, "function") && !contains(lowered, "mpiregistration")) {
    return std::string();
  }
  static const std::regex registration(R"((?:\bMpiRegistration\s+\w+|\w*MpiFunction)\s*\(\s*$)");
  for (const Number &n : line.numbers) {
    if (n.value == 0 || n.value > 0xFF) continue;
    const auto found = mpiFunctions().find(static_cast<uint32_t>(n.value));
    if (found == mpiFunctions().end()) continue;
    const Beside beside = besideOf(line.code, n);
    const std::string operand = lower(beside.operand);
    const bool function = contains(lower(beside.name), "function") && !contains(operand, "smp") &&
                          !contains(operand, "pci") && !contains(operand, "location") &&
                          !contains(operand, "raid");
    if (!function && !std::regex_search(line.code.substr(0, n.at), registration)) continue;
    return line.code.substr(n.at, n.length) + " is " + found->second +
           ": write the name (wire/mpi/functions.def)";
  }
  return std::string();
}

// A status defined outside its table, as a constant or an enum's row: a firmware status, one
// of the system's own, or any constant a status's name gives (kStatus..., ...Failed).
std::string localStatusConstant(const Line &line) {
  Definition definition;
  if (!definitionIn(line.code, &definition)) return std::string();
  const std::string &name = definition.name;
  static const std::regex statusName(R"(^k(?:Fw[A-Z]|.*Status|.*Failure|.*Failed|.*Refused))");
  // Offsets, sizes, pages and the like of a status field, message and event ids; firmware
  // states are not statuses.
  static const std::regex notAStatus(
      R"((At|Offset|Size|Bytes|Length|Count|Mask|Bit|Bits|Index|Room|Field|Page)$)"
      R"(|State|^k(?:Msg|Evt))");
  if (!std::regex_search(name, statusName) || std::regex_search(name, notAStatus) ||
      stateName(name)) {
    return std::string();
  }
  int64_t number = 0;
  const bool numeric = numberOf(definition.value, &number);
  // A ...Failed of another kind (a health, a test's result) counts up from 1: the name says
  // a status of the system's when the value is one of its own or negative.
  static const std::regex alias(R"(^\s*(kFw[A-Z]\w*|kStatus\w+)\s*$)");
  static const std::regex failedOnly(R"(^k(?!Fw[A-Z])(?!.*(?:Status|Failure|Refused)).*Failed)");
  if (std::regex_search(name, failedOnly) && !std::regex_match(definition.value, alias) &&
      (!numeric || (number >= 0 && !isSystemStatus(number)))) {
    return std::string();
  }
  if (contains(name, "Fail") || contains(name, "Refused") || (numeric && isSystemStatus(number))) {
    return name + " names a status of the system again: use core/status.h (kStatusFailure, "
           "kStatusSignedFailure, kStatusByteFailure, ...), giving it its row there if it has none";
  }
  if (numeric && number >= 0 && number <= 0xFF && fwStatuses().count(uint32_t(number)) != 0) {
    const char *named = fwStatuses().at(uint32_t(number));
    return name + " names firmware status " + hex(uint32_t(number)) + " again: use " +
           (named != nullptr ? named : "its row") + " (wire/vki/fw_status.def)";
  }
  if (numeric) {
    return name + " is a status outside its table: give it its row in core/status.h (the "
           "system's own) or in wire/ (a device's)";
  }
  if (std::regex_match(definition.value, alias)) {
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
  if (!contains(line.code, "#") || !std::regex_search(line.raw, m, include)) return std::string();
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
  if (!contains(line.code, "#") || !std::regex_search(line.raw, m, include) ||
      m.str(1) == "tarnlib/tarnlib.h") {
    return std::string();
  }
  return m.str(1) + " is inside the library: the system includes tarnlib/tarnlib.h alone; move "
         "what it needs of the library there";
}

// The headers that bring request objects, frames, opcodes or the library's command block:
// what only the data objects and access/ include.
const char *const kRequestHeaders[] = {
    "access/vki_requests.h",  "access/dp_params.h", "access/tarnlib_it_dp.h",
    "access/tl_link.h",       "data/controller/ctrl_request.h", "wire/vki/opcodes.h",
    "wire/vki/frame.h"};

// An include of access/ from a processor or the help catalogue other than the headers it
// may use: the controller, its id and the named reads of its own records. Everything else of
// access/ is reached through the data objects (the request headers are request-in-processor's).
const char *const kProcessorAccessHeaders[] = {"access/controller.h", "access/controller_id.h",
                                               "access/ctrl_records.h"};

std::string processorAccess(const Line &line) {
  static const std::regex include(R"(^\s*#\s*include\s*"(access/[^"]+)\")");
  std::smatch m;
  if (!contains(line.code, "#") || !std::regex_search(line.raw, m, include)) return std::string();
  const std::string header = m[1];
  for (const char *allowed : kProcessorAccessHeaders) {
    if (header == allowed) return std::string();
  }
  for (const char *request : kRequestHeaders) {
    if (header == request) return std::string();
  }
  return header + " is below the processors: they include access/controller.h, "
         "access/controller_id.h and access/ctrl_records.h alone; ask a data object or add "
         "the named read there";
}

// A switch from a firmware code to a word (a number, a character or a wire name as the case,
// a text as what it gives), on the case's line or the line after it.
std::string codeWordSwitch(const Line &line) {
  if (!contains(line.code, "case")) return std::string();
  static const std::regex decoded(
      R"(\bcase\s+(?:'[^']*'|[-+]?(?:0[xX][0-9A-Fa-f]+|[0-9]+)[uUlL]*|(?:VX_|kVx|kFw)\w*)\s*:)"
      R"((?!:)\s*(\{?\s*$|(?:return\s*"|[A-Za-z_]\w*\s*\+?=\s*")))");
  static const std::regex word(R"(^\s*(?:return\s*"|[A-Za-z_]\w*\s*\+?=\s*"))");
  std::smatch m;
  if (!std::regex_search(line.code, m, decoded)) return std::string();
  if (m.length(1) == 0 || m.str(1).find('"') == std::string::npos) {
    if (!std::regex_search(line.next, word)) return std::string();
  }
  return "a switch from codes to words: look the code up in a VxCodeWord table beside its record "
         "(vxWordOf, wire/vki/vx_common.h)";
}

// A count of drives (or of a span's arms) as an expression names it.
bool driveCount(const std::string &expression) {
  static const std::regex count(
      R"(\w*[dD]rives?\w*|\w*[aA]rms\b|\w*[pP]hys[dD]isks\w*|^\s*[nd]\s*$)");
  return std::regex_search(expression, count);
}

// A drive count's name: drives, numDrives, num_phys_disks, numPhysDisks, driveCount, arms.
bool countNamed(const std::string &name) {
  static const std::regex count(
      R"(^(?:num_?|n_?)?(?:[pP]hys_?)?(?:[dD]rives|[dD]isks|[aA]rms)$)"
      R"(|^(?:drive|disk|arm)_?[cC]ount$|^num[A-Z]\w*(?:Drives|Disks|Arms)$)");
  return std::regex_match(name, count);
}

// The operand of a shift: a bracketed group, or a name (a member, a scope, template arguments)
// with its call's arguments.
std::string shiftOperand(const std::string &s, size_t at) {
  while (at < s.size() && space(s[at])) ++at;
  size_t end = at;
  if (end < s.size() && s[end] == '(') {
    end = closingOf(s, end);
    return end == std::string::npos ? s.substr(at) : s.substr(at, end - at + 1);
  }
  while (end < s.size()) {
    if (identifierChar(s[end]) || s[end] == '.' || s[end] == ':') {
      ++end;
    } else if (s.compare(end, 2, "->") == 0) {
      end += 2;
    } else if (s[end] == '<') {
      const size_t close = s.find('>', end);
      if (close == std::string::npos) break;
      end = close + 1;
    } else {
      break;
    }
  }
  if (end < s.size() && s[end] == '(') {
    const size_t close = closingOf(s, end);
    end = close == std::string::npos ? s.size() : close + 1;
  }
  return s.substr(at, end - at);
}

// RAID capacity arithmetic, read by its operation whatever the operands are spelt: a span's
// data or parity drives (a drive count less one or two, multiplied or divided by), a drive's
// share (a division by a drive count), a mirror's half (a drive count halved, `/ 2`, `>> 1`,
// or a size, capacity or block count halved in place, `/= 2`) and a strip's blocks (a shift
// by a strip code).
std::string raidArithmetic(const Line &line) {
  const std::string &s = line.code;
  const auto finding = [](const std::string &what) {
    return "RAID arithmetic (" + what + "): use wire/raid/raid_geometry.h (spanDataBlocks, "
           "perDriveBlocks, halfOf, stripBlocks, ...)";
  };
  static const std::regex parity(R"(-\s*[12][uU]?\s*\))");
  const bool subtracts = contains(s, "-");
  for (std::sregex_iterator it(subtracts ? s.begin() : s.end(), s.end(), parity), end; it != end;
       ++it) {
    const size_t close = static_cast<size_t>(it->position() + it->length() - 1);
    const size_t open = openingOf(s, close);
    if (open == std::string::npos || s[open] != '(') continue;
    const char left = before(s, open);
    if (identifierChar(left) || left == '>') continue; // a call's arguments
    if (!driveCount(s.substr(open + 1, static_cast<size_t>(it->position()) - open - 1))) continue;
    if (left == '*' || left == '/' || from(s, close + 1) == '*') {
      return finding(s.substr(open, close - open + 1));
    }
  }
  static const std::regex divided(R"(/=?\s*([A-Za-z_][\w.]*(?:->\w+)*))");
  const bool divides = contains(s, "/");
  for (std::sregex_iterator it(divides ? s.begin() : s.end(), s.end(), divided), end; it != end;
       ++it) {
    if (countNamed(lastIdentifier(it->str(1)))) return finding(it->str(0));
  }
  // Halving: a drive count in any form; a size, capacity or block count in place (a block
  // count halved in an expression is its KB).
  static const std::regex halved(R"(\b(\w+)\s*(/=?\s*2|>>=?\s*1)(?![\w.]))");
  static const std::regex quantity(R"([sS]ize|[cC]apacity|[bB]locks)");
  const bool halves = divides || contains(s, ">>");
  for (std::sregex_iterator it(halves ? s.begin() : s.end(), s.end(), halved), end; it != end;
       ++it) {
    const std::string name = it->str(1);
    if (countNamed(name) || (contains(it->str(2), "=") && std::regex_search(name, quantity))) {
      return finding(it->str(0));
    }
  }
  for (size_t at = s.find("<<"); at != std::string::npos; at = s.find("<<", at + 2)) {
    const size_t operandAt = at + 2 + (at + 2 < s.size() && s[at + 2] == '=' ? 1 : 0);
    const std::string operand = shiftOperand(s, operandAt);
    if (contains(operand, "strip") || contains(operand, "Strip")) {
      return finding("<< " + operand);
    }
  }
  return std::string();
}

// A drive or virtual-drive state or a RAID level named again outside the wire module, as a
// constant or an enum's row.
std::string localStateConstant(const Line &line) {
  Definition definition;
  if (!definitionIn(line.code, &definition)) return std::string();
  int64_t number = 0;
  if (!numberOf(definition.value, &number) || !stateName(definition.name)) return std::string();
  return definition.name + " names a drive or virtual-drive state or a RAID level again: use "
         "VX_PD_STATE_*, VX_LD_STATE_*, VX_PRL_* or VX_RAID_LEVEL_* (wire/vki/)";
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
// itself: a request object, a frame, a send, the command layer's request helpers, an opcode,
// a library command block or its transport, or the headers that bring them.
std::string requestInProcessor(const Line &line) {
  static const std::regex built(
      R"(\b(\w*Vki[Dd][Pp]\w*Params|ctrl_request|sendCmd|sendCommand|sendDcmd|sendSmpRequest)"
      R"(|pdScsiCommand|VkiFrame\w*|VKI_FRAME_\w+|VX_DCMD_\w+)"
      R"(|TL_LIB_CMD_PARAM_S|makeTlBlock|processLibCommand|TarnlibItDp\w*)\b)");
  // The driver commands by their table names (a record named alike, VX_DRIVER_..._PARAMS, is
  // no command).
  static const std::regex driverName(R"(\bVX_DRIVER_\w+)");
  static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  bool named = false;
  for (const char *word : {"Vki", "ctrl_request", "send", "pdScsiCommand", "VKI_FRAME_", "VX_DCMD_",
                           "VX_DRIVER_", "TL_LIB_CMD_PARAM_S", "makeTlBlock", "processLibCommand",
                           "TarnlibItDp", "#"}) {
    named = named || contains(line.code, word);
  }
  if (!named) return std::string();
  std::smatch m;
  std::string what;
  if (std::regex_search(line.code, m, built)) {
    what = m.str(1);
  } else if (const char *named = driverCommandIn(line.code, driverName)) {
    what = named;
  } else if (std::regex_search(line.raw, m, include) &&
             std::find(std::begin(kRequestHeaders), std::end(kRequestHeaders), m.str(1)) !=
                 std::end(kRequestHeaders)) {
    what = "#include \"" + m.str(1) + "\"";
  } else {
    return std::string();
  }
  return "no request is built above the data objects (" + what + "): ask a data object "
         "(AdapterDataVki, the drive or virtual-drive data object) or a named read of access/ "
         "(access/ctrl_records.h, access/library_reads.h), adding the named operation there if "
         "it has none";
}

// A text written straight to standard output, where under J the JSON document stands alone.
std::string consoleStdout(const Line &line) {
  static const std::regex written(
      R"(\b(?:std::)?(?:fputs|fwrite|fprintf|fputc|putc)\s*\([^;]*\bstdout\b)"
      R"(|(?:^|[^.>:\w])(?:std::)?(?:printf|puts|putchar)\s*\(|\bstd::cout\b)");
  const std::string &s = line.code;
  if ((!contains(s, "stdout") && !contains(s, "printf") && !contains(s, "puts") &&
       !contains(s, "putchar") && !contains(s, "cout")) ||
      !std::regex_search(s, written)) {
    return std::string();
  }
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
      {"mpi-function-literal", outsideWire, mpiFunctionLiteral},
      {"code-word-switch", inDataOrCommands, codeWordSwitch},
      {"raid-arithmetic", outsideGeometry, raidArithmetic},
      {"local-state-constant", outsideWire, localStateConstant},
      {"request-in-processor", aboveTheDataObjects, requestInProcessor},
      {"processor-access", theProcessors, processorAccess},
      {"console-stdout", besideTheWriters, consoleStdout},
  };
  return table;
}

const std::vector<Exception> &exceptions() {
  static const std::vector<Exception> table = {
      {"status-literal", "commands/vd/set_vd_prop_cp.cpp", "current == 3 && status == 1",
       "the virtual drive's access-policy status (getAccessPolicyStatus, 1: access blocked) is "
       "no firmware status"},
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

std::vector<Number> numbersIn(const std::string &text) {
  std::vector<Number> numbers;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      // A name's digits are no number.
      if (identifierChar(c)) {
        while (i < text.size() && identifierChar(text[i])) ++i;
      } else {
        ++i;
      }
      continue;
    }
    const size_t at = i;
    size_t end = i;
    const bool hexToken = text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0;
    // The whole token: digits, letters (base, suffix), separators, and a point or an
    // exponent's sign that make it a floating-point number.
    while (end < text.size()) {
      const char d = text[end];
      const char last = text[end - 1];
      const bool separator = d == '\'' && end + 1 < text.size() &&
                             std::isxdigit(static_cast<unsigned char>(text[end + 1]));
      const bool exponentSign = (d == '+' || d == '-') && end > at &&
                                (hexToken ? last == 'p' || last == 'P' : last == 'e' || last == 'E');
      if (identifierChar(d) || d == '.' || separator || exponentSign) {
        ++end;
      } else {
        break;
      }
    }
    i = end;
    if (at > 0 && text[at - 1] == '.') continue; // a fraction's digits
    std::string token;
    for (size_t k = at; k < end; ++k) {
      if (text[k] != '\'') token += text[k];
    }
    if (token.find('.') != std::string::npos) continue;
    int base = 10;
    size_t digits = 0;
    if (token.size() > 1 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
      base = 16;
      digits = 2;
    } else if (token.size() > 1 && token[0] == '0' && (token[1] == 'b' || token[1] == 'B')) {
      base = 2;
      digits = 2;
    } else if (token.size() > 1 && token[0] == '0') {
      base = 8;
    }
    size_t k = digits;
    uint64_t value = 0;
    bool fits = true;
    for (; k < token.size(); ++k) {
      const char d = token[k];
      int v = -1;
      if (d >= '0' && d <= '9') {
        v = d - '0';
      } else if (base == 16 && d >= 'a' && d <= 'f') {
        v = d - 'a' + 10;
      } else if (base == 16 && d >= 'A' && d <= 'F') {
        v = d - 'A' + 10;
      }
      if (v < 0 || v >= base) break;
      if (value > (UINT64_MAX - static_cast<uint64_t>(v)) / static_cast<uint64_t>(base)) {
        fits = false;
      }
      value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(v);
    }
    if (k == digits) continue; // "0x" alone
    // What follows the digits is a suffix, or the token is none of C++'s integers.
    bool suffix = true;
    for (size_t l = k; l < token.size(); ++l) {
      const char d = token[l];
      if (d != 'u' && d != 'U' && d != 'l' && d != 'L' && d != 'z' && d != 'Z') suffix = false;
    }
    if (!suffix || !fits) continue;
    numbers.push_back({at, end - at, value, base == 16});
  }
  return numbers;
}

namespace {

// The findings of one file's text, the exceptions applied; used[i] set for each exception
// that took a finding away.
std::vector<Finding> checkWith(const std::string &path, const std::string &text,
                               const Floors &floors, std::vector<bool> *used) {
  std::vector<Finding> findings;
  const std::vector<std::string> raw = linesOf(text);
  const std::vector<std::string> code = linesOf(codeOnly(text));
  std::vector<const Rule *> applying;
  for (const Rule &rule : rules()) {
    if (rule.applies(path)) applying.push_back(&rule);
  }
  std::vector<size_t> excepted;
  for (size_t e = 0; e < exceptions().size(); ++e) {
    if (path == exceptions()[e].path) excepted.push_back(e);
  }
  static const std::string empty;
  for (size_t i = 0; i < raw.size(); ++i) {
    const std::string &lineCode = i < code.size() ? code[i] : empty;
    const std::string &next = i + 1 < code.size() ? code[i + 1] : empty;
    const std::vector<Number> numbers = numbersIn(lineCode);
    const std::string cited = unquoted(raw[i]);
    const std::vector<Number> citedNumbers = numbersIn(cited);
    const Line line{path,    static_cast<unsigned>(i + 1), raw[i], lineCode, next, numbers,
                    cited,   citedNumbers,                 floors};
    for (const Rule *rule : applying) {
      std::string message = rule->check(line);
      if (message.empty()) continue;
      bool kept = true;
      for (size_t e : excepted) {
        const Exception &exception = exceptions()[e];
        if (rule->id == std::string(exception.rule) && contains(raw[i], exception.text)) {
          kept = false;
          if (used != nullptr) (*used)[e] = true;
        }
      }
      if (kept) findings.push_back({path, line.number, rule->id, std::move(message)});
    }
  }
  return findings;
}

} // namespace

std::vector<Finding> checkText(const std::string &path, const std::string &text,
                               const Floors &floors) {
  return checkWith(path, text, floors, nullptr);
}

std::vector<Finding> checkTree(const std::string &root, std::vector<std::string> *read) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::vector<std::string> folders;
  for (const char *folder : kFolders) {
    const fs::path top = fs::path(root) / folder;
    std::error_code error;
    if (!fs::is_directory(top, error)) continue;
    folders.push_back(folder);
    for (fs::recursive_directory_iterator it(top, error), end; it != end; it.increment(error)) {
      if (error) break;
      if (it->is_directory(error)) {
        folders.push_back(fs::relative(it->path(), root, error).generic_string());
      } else if (it->is_regular_file(error) && isSource(it->path())) {
        files.push_back(fs::relative(it->path(), root, error).generic_string());
      }
    }
  }
  std::sort(files.begin(), files.end());
  if (read != nullptr) {
    *read = folders;
    read->push_back(kFloorTable);
    read->insert(read->end(), files.begin(), files.end());
  }
  std::vector<Finding> findings;
  std::vector<bool> used(exceptions().size(), false);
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
    std::vector<Finding> found = checkWith(file, text, floors, &used);
    findings.insert(findings.end(), found.begin(), found.end());
  }
  // An exception whose finding went is no longer one: it would hide the next line written so.
  for (size_t e = 0; e < exceptions().size(); ++e) {
    if (used[e]) continue;
    const Exception &exception = exceptions()[e];
    findings.push_back({exception.path, 0, "exception",
                        std::string("the exception of ") + exception.rule + " for \"" +
                            exception.text + "\" finds nothing there: remove it from "
                            "lint::exceptions() (tools/lint/lint.cpp)"});
  }
  return findings;
}

std::string describe(const Finding &finding) {
  return finding.path + ":" + std::to_string(finding.line) + ": [" + finding.rule + "] " +
         finding.message;
}

} // namespace lint
