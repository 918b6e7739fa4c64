/*
 * Builds a document in one forward pass over the text and gives up at the first byte it has no
 * rule for. The top-level step skips blanks, requires a bracket and hands over to a dispatch on
 * the next byte, which recurses through objects and arrays. Every step shares one cursor that is
 * not rewound, so a false answer goes straight up and ends the reading, with the output perhaps
 * half filled. A value starts exactly at the cursor: whoever asks for it skips the blanks on both
 * sides.
 */
#include "emu/plain_json.h"

#include <cstdint>
#include <string>
#include <utility>

#include "emu/state.h"

namespace emu {

namespace {

// The bytes a text runs over unchanged (neither a control byte, a byte past ASCII, the quote
// nor the backslash), and the blanks between values.
struct ByteClasses {
  bool plain[256] = {};
  bool blank[256] = {};
  constexpr ByteClasses() {
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
    for (const unsigned char c : {' ', '\n', '\r', '\t'}) blank[c] = true;
  }
};
constexpr ByteClasses kBytes;

// One pass over the text; any byte outside the plain form stops it (false).
class PlainReader {
 public:
  PlainReader(const char *text, size_t size) : at_(text), end_(text + size) {}

  bool document(Json &out) {
    skipBlanks();
    if (at_ == end_ || (*at_ != '{' && *at_ != '[')) return false;
    // The outermost bracket is level 1, so exactly kMaxStateNesting levels pass and one more is
    // refused.
    if (!value(out, 1)) return false;
    skipBlanks();
    return at_ == end_;
  }

 private:
  void skipBlanks() {
    while (at_ != end_ && kBytes.blank[static_cast<unsigned char>(*at_)]) ++at_;
  }

  bool take(char c) {
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }

  bool value(Json &out, int depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{':
        return object(out, depth);
      case '[':
        return array(out, depth);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        if (!literal("true", 4)) return false;
        out = true;
        return true;
      case 'f':
        if (!literal("false", 5)) return false;
        out = false;
        return true;
      case 'n':
        if (!literal("null", 4)) return false;
        out = nullptr;
        return true;
      default:
        return number(out);
    }
  }

  bool literal(const char *word, size_t length) {
    // Checked first so that the loop cannot read past the end of the text.
    if (static_cast<size_t>(end_ - at_) < length) return false;
    for (size_t i = 0; i < length; ++i) {
      if (at_[i] != word[i]) return false;
    }
    at_ += length;
    return true;
  }

  // A decimal without sign, fraction or exponent; a leading zero stands alone.
  bool number(Json &out) {
    const char *from = at_;
    // A long run of digits may wrap v, but the digit count is checked before v is used. The
    // largest value kept, 9999999999999999999, is below 2^64.
    uint64_t v = 0;
    while (at_ != end_ && *at_ >= '0' && *at_ <= '9') {
      v = v * 10 + static_cast<uint64_t>(*at_ - '0');
      ++at_;
    }
    const size_t digits = static_cast<size_t>(at_ - from);
    // Nineteen digits always fit 64 bits; more are the general parser's to judge.
    if (digits == 0 || digits > 19 || (digits > 1 && *from == '0')) return false;
    if (at_ != end_ && (*at_ == '.' || *at_ == 'e' || *at_ == 'E')) return false;
    out = v;
    return true;
  }

  bool string(std::string &out) {
    if (!take('"')) return false;
    for (;;) {
      // Plain bytes are copied a run at a time: for a\nb the run "a" is appended, then the newline
      // its escape stands for, then the run "b".
      const char *run = at_;
      while (at_ != end_ && kBytes.plain[static_cast<unsigned char>(*at_)]) ++at_;
      out.append(run, static_cast<size_t>(at_ - run));
      if (at_ == end_) return false;
      if (*at_ == '"') {
        ++at_;
        return true;
      }
      // Steps onto the letter after the backslash; a text that ends right after the backslash
      // fails here.
      if (*at_ != '\\' || ++at_ == end_) return false;
      char c = 0;
      switch (*at_) {
        case '"': c = '"'; break;
        case '\\': c = '\\'; break;
        case '/': c = '/'; break;
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        default: return false;
      }
      out.push_back(c);
      ++at_;
    }
  }

  bool object(Json &out, int depth) {
    if (depth > kMaxStateNesting) return false;
    ++at_;
    out = Json::object();
    Json::object_t &members = out.get_ref<Json::object_t &>();
    skipBlanks();
    if (take('}')) return true;
    for (;;) {
      std::string key;
      if (!string(key)) return false;
      skipBlanks();
      if (!take(':')) return false;
      skipBlanks();
      // A saved text lists the members in key order: each goes in at the end.
      const size_t before = members.size();
      auto it = members.emplace_hint(members.end(), std::move(key), nullptr);
      // An existing key is left as it was and the size does not grow, which is how a repeat shows.
      // A key out of order still goes in at its sorted place, since the end is only a hint.
      if (members.size() == before) return false;  // named twice
      if (!value(it->second, depth + 1)) return false;
      skipBlanks();
      if (take('}')) return true;
      if (!take(',')) return false;
      skipBlanks();
    }
  }

  bool array(Json &out, int depth) {
    if (depth > kMaxStateNesting) return false;
    ++at_;
    out = Json::array();
    Json::array_t &items = out.get_ref<Json::array_t &>();
    skipBlanks();
    if (take(']')) return true;
    for (;;) {
      // The item is filled in place. Nested values grow their own containers, so this reference
      // holds until the call returns.
      items.emplace_back();
      if (!value(items.back(), depth + 1)) return false;
      skipBlanks();
      if (take(']')) return true;
      if (!take(',')) return false;
      // A comma promises another item: in "[1,]" the next value meets the bracket, finds no digits
      // and fails.
      skipBlanks();
    }
  }

  const char *at_;
  const char *end_;
};

} // namespace

bool readPlainJson(const char *text, size_t size, Json *out) {
  if (text == nullptr || out == nullptr) return false;
  PlainReader reader(text, size);
  return reader.document(*out);
}

} // namespace emu
