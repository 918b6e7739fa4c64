/*
 * Reads members of JSON records by type and turns faults into messages that say where they lie.
 * The getters and finders go through one lookup that refuses a non-object; a fallback or null
 * stands only for a missing member, while a present one of the wrong type throws StateError. A
 * fault may carry the address of the offending value, which is later searched for in the document,
 * or in a noted copy of part of it, to give a JSON pointer path. Hex conversions for stored bytes
 * stand at the end.
 */
#include "emu/json_access.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <mutex>
#include <string_view>

namespace emu {

namespace {

constexpr size_t kShownLength = 40;

std::string cut(std::string text) {
  // The dots count towards the limit: a longer text keeps its first 37 bytes and gains three.
  if (text.size() > kShownLength) {
    text = text.substr(0, kShownLength - 3) + "...";
  }
  return text;
}

std::string shown(const Json &value) {
  // The replace handler matters: by default dump throws on invalid UTF-8, and that error would
  // take the place of the fault being described.
  return cut(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Marked as not returning, so callers such as getSigned can end on it without a return value.
[[noreturn]] void wrongType(const char *key, const char *expected, const Json &value) {
  throw StateError(std::string("member \"") + key + "\" must be " + expected + " (found " +
                   shown(value) + ")");
}

bool parseUnsignedText(const std::string &text, uint64_t *out) {
  // strtoull would skip a leading space, and would turn "-1" into 18446744073709551615 rather than
  // refuse it.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') {
    return false;
  }
  // strtoull sets errno on overflow but does not clear it on success, so an older error would look
  // like one of its own.
  errno = 0;
  char *end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != '\0') {
    return false;
  }
  *out = v;
  return true;
}

} // namespace

// Takes a number or a text such as "0x10", which reads as 16. The limit is inclusive and holds for
// every form; a negative number is refused as being of the wrong type.
uint64_t asUnsigned(const Json &value, const char *what, uint64_t max) {
  uint64_t v = 0;
  if (value.is_number_unsigned()) {
    v = value.get<uint64_t>();
  } else if (value.is_number_integer() && value.get<int64_t>() >= 0) {
    v = static_cast<uint64_t>(value.get<int64_t>());
  } else if (!(value.is_string() && parseUnsignedText(value.get<std::string>(), &v))) {
    wrongType(what, "an unsigned number", value);
  }
  if (v > max) {
    wrongType(what, ("at most " + std::to_string(max)).c_str(), value);
  }
  return v;
}

namespace {

constexpr char kNotARecord[] = "must be an object";

// A key as the search for a member holds it: measured once, and set against each member's name
// the search passes byte by byte, in the names' own order (as unsigned bytes), where the names
// of a record mostly differ in their first bytes.
struct SoughtKey {
  const char *text;
  size_t size;
};

// Must agree with the order the object's map is sorted by, or find would take wrong turns. When
// one text begins the other, the shorter comes first: "at" before "at_ms".
bool before(const char *a, size_t aSize, const char *b, size_t bSize) {
  const size_t n = aSize < bSize ? aSize : bSize;
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return aSize < bSize;
}

// The map's find compares in both directions and takes neither being less as a match, so both
// operators are needed. They spare it a std::string made for each lookup.
bool operator<(const std::string &name, const SoughtKey &key) {
  return before(name.data(), name.size(), key.text, key.size);
}
bool operator<(const SoughtKey &key, const std::string &name) {
  return before(key.text, key.size, name.data(), name.size());
}

// The member, or null when the object lacks it; a member that holds null is present (and of
// the wrong type for every reader). A record that is no object holds no member a reader could
// take: it is refused, not read as an empty one.
const Json *member(const Json &object, const char *key) {
  const Json::object_t &members = asRecord(object).get_ref<const Json::object_t &>();
  auto it = members.find(SoughtKey{key, std::strlen(key)});
  return it == members.end() ? nullptr : &it->second;
}

} // namespace

const Json &asRecord(const Json &value) {
  if (!value.is_object()) {
    // The value's address goes with the fault so that placedFault can look up its path.
    throw StateError(std::string("a record ") + kNotARecord + " (found " + shown(value) + ")", &value);
  }
  return value;
}

// Asked only for a fault's message.
bool pathTo(const Json &root, const Json *value, std::string *path) {
  // Compares addresses, not contents, so an equal value elsewhere in the document is not mistaken
  // for this one.
  if (&root == value) return true;
  // A branch that fails is cut back to this length, so on false the path is as the caller gave it.
  const size_t length = path->size();
  if (root.is_object()) {
    for (auto it = root.begin(); it != root.end(); ++it) {
      *path += "/";
      // JSON pointer escapes: a member named "a/b" adds "/a~1b". Without them the path could not
      // be read back as a pointer.
      for (char c : it.key()) *path += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
      if (pathTo(*it, value, path)) return true;
      path->resize(length);
    }
  } else if (root.is_array()) {
    for (size_t i = 0; i < root.size(); ++i) {
      *path += "/" + std::to_string(i);
      if (pathTo(root[i], value, path)) return true;
      path->resize(length);
    }
  }
  return false;
}

namespace {

// Null means the member is missing; a member present with another type, JSON null included,
// throws.
const Json *memberOfKind(const Json &object, const char *key,
                         bool (Json::*is)() const noexcept, const char *expected) {
  const Json *m = member(object, key);
  if (m != nullptr && !(m->*is)()) {
    wrongType(key, expected, *m);
  }
  return m;
}

} // namespace

// The limit is checked only against a value found, not against the fallback.
uint64_t getUnsigned(const Json &object, const char *key, uint64_t fallback, uint64_t max) {
  const Json *m = member(object, key);
  return m == nullptr ? fallback : asUnsigned(*m, key, max);
}

// Numeric texts are refused here, unlike in getUnsigned, and so are fractions such as 5.0.
int64_t getSigned(const Json &object, const char *key, int64_t fallback) {
  const Json *m = member(object, key);
  if (m == nullptr) {
    return fallback;
  }
  if (m->is_number_integer()) {
    return m->get<int64_t>();
  }
  if (m->is_number_unsigned() && m->get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX)) {
    return static_cast<int64_t>(m->get<uint64_t>());
  }
  wrongType(key, "an integer", *m);
}

bool getBool(const Json &object, const char *key, bool fallback) {
  const Json *m = memberOfKind(object, key, &Json::is_boolean, "true or false");
  return m == nullptr ? fallback : m->get<bool>();
}

std::string getString(const Json &object, const char *key, const std::string &fallback) {
  const Json *m = memberOfKind(object, key, &Json::is_string, "a text");
  return m == nullptr ? fallback : m->get<std::string>();
}

const Json *findObject(const Json &object, const char *key) {
  return memberOfKind(object, key, &Json::is_object, "an object");
}

Json *findObject(Json &object, const char *key) {
  // The caller's object is not const; const is added only to share the lookup, so casting it away
  // again is allowed.
  return const_cast<Json *>(findObject(static_cast<const Json &>(object), key));
}

const Json *findArray(const Json &object, const char *key) {
  return memberOfKind(object, key, &Json::is_array, "an array");
}

Json *findArray(Json &object, const char *key) {
  return const_cast<Json *>(findArray(static_cast<const Json &>(object), key));
}

namespace {

// Expects found to be this object's member, already checked for kind. Otherwise operator[] inserts
// a null, which is replaced by the empty value at once.
Json &memberMade(Json &object, const char *key, const Json *found, Json empty) {
  if (found != nullptr) {
    return *const_cast<Json *>(found);
  }
  Json &made = object[key];
  made = std::move(empty);
  return made;
}

// Asked before the lookup so that the message names the wanted member; the lookup would refuse the
// same value without saying which.
void needObject(const Json &object, const char *key) {
  if (!object.is_object()) {
    throw StateError(std::string("no object to hold \"") + key + "\"");
  }
}

} // namespace

Json &objectMember(Json &object, const char *key) {
  needObject(object, key);
  // An existing member of another kind makes findObject throw, so it is never overwritten.
  return memberMade(object, key, findObject(object, key), Json::object());
}

Json &arrayMember(Json &object, const char *key) {
  needObject(object, key);
  return memberMade(object, key, findArray(object, key), Json::array());
}

std::string shownText(const std::string &text) { return "\"" + cut(text) + "\""; }

namespace {

// Ties a copy to the value it was made from. The weak pointer does not keep the copy alive.
struct CopyNote {
  std::weak_ptr<const Json> copy;
  const Json *original;  // looked at only once found in the document
};

std::mutex copyNotesGuard;
std::vector<CopyNote> &copyNotes() {
  // Never destroyed, so faults placed during program exit can still use the list.
  static std::vector<CopyNote> &notes = *new std::vector<CopyNote>;
  return notes;
}

// Where the value lies in the document, or in a copy a model reads of one of its objects.
bool placeOf(const Json &root, const Json *value, std::string *path) {
  if (pathTo(root, value, path)) return true;
  std::lock_guard<std::mutex> lock(copyNotesGuard);
  for (const CopyNote &note : copyNotes()) {
    // Holds the copy for this turn, so it cannot be freed while pathTo walks it.
    const std::shared_ptr<const Json> copy = note.copy.lock();
    std::string inCopy, toOriginal;
    // The original's address is only compared while the document is searched, so a stale one is
    // not followed.
    if (copy == nullptr || !pathTo(*copy, value, &inCopy) || !pathTo(root, note.original, &toOriginal)) continue;
    // The copy may hold a place the original lacks; such a path would point at nothing in the
    // document.
    if (!note.original->contains(Json::json_pointer(inCopy))) continue;
    *path = toOriginal + inCopy;
    return true;
  }
  return false;
}

} // namespace

void noteCopyOf(const std::shared_ptr<const Json> &copy, const Json &original) {
  std::lock_guard<std::mutex> lock(copyNotesGuard);
  std::vector<CopyNote> &notes = copyNotes();
  // Notes whose copies are gone are dropped at each addition, so the list does not grow with every
  // copy ever made.
  notes.erase(std::remove_if(notes.begin(), notes.end(), [](const CopyNote &n) { return n.copy.expired(); }),
              notes.end());
  notes.push_back({copy, &original});
}

// Moves a fault found in a copy to the same place in the original and keeps its message. The fault
// comes back as it was when its value is not in the copy or the original has no such place.
StateError faultInOriginal(const StateError &fault, const Json &copy, const Json &original) {
  std::string path;
  if (fault.at() == nullptr || !pathTo(copy, fault.at(), &path)) return fault;
  const Json::json_pointer place(path);
  return original.contains(place) ? StateError(fault.what(), &original.at(place)) : fault;
}

std::string placedFault(const Json &root, const StateError &fault) {
  std::string path;
  // An empty path means the root itself is at fault; there is no member to name, so the plain
  // message serves.
  if (fault.at() == nullptr || !placeOf(root, fault.at(), &path) || path.empty()) return fault.what();
  return "member \"" + path + "\" " + kNotARecord + " (found " + shown(*fault.at()) + ")";
}

std::string hexOfBytes(const uint8_t *bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    // High four bits first, in lower case: 0x2F becomes "2f". hexBytes reads this back.
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

std::vector<uint8_t> hexBytes(const std::string &text, const char *member) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<uint8_t> bytes;
  // Holds the first digit of a pair, or -1 between pairs. "2F 0a" gives 0x2F and 0x0A; spaces are
  // skipped even inside a pair, and an empty text gives no bytes.
  int high = -1;
  for (char c : text) {
    if (c == ' ') {
      continue;
    }
    int d = digit(c);
    if (d < 0) {
      throw StateError(std::string("member \"") + member + "\" must be hex digits (found '" +
                       std::string(1, c) + "')");
    }
    if (high < 0) {
      high = d;
    } else {
      bytes.push_back(static_cast<uint8_t>(high << 4 | d));
      high = -1;
    }
  }
  // A digit still waiting here has no partner, so the text is refused rather than padded.
  if (high >= 0) {
    throw StateError(std::string("member \"") + member + "\" has an odd number of hex digits");
  }
  return bytes;
}

std::string hexText(uint64_t value, int digits) {
  char text[24];
  // The width is a minimum: 0x1234 with two digits is still "0x1234", and 5 becomes "0x05".
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

} // namespace emu
