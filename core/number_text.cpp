/*
 * Both readers walk the text once and stop at the first character that is no digit; a number too
 * large is clamped by the decimal reader, while the hexadecimal one keeps its last eight digits.
 */
#include "core/number_text.h"

#include <cctype>

int32_t parseLeadingInt(const char *text) {
  if (text == nullptr) return 0;
  // isspace and isdigit need unsigned values: a plain char above 0x7F may be negative.
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (isspace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  // The negative limit is one larger, so "-2147483648" reads exactly; 64 bits hold the one digit
  // that overshoots.
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  while (isdigit(*p)) {
    value = value * 10 + (*p++ - '0');
    if (value > limit) {
      value = limit;
      while (isdigit(*p)) ++p;
    }
  }
  return static_cast<int32_t>(negative ? -value : value);
}

uint32_t hexTextToValue(const char *text) {
  if (text == nullptr) return 0;
  const char *p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  uint32_t value = 0;
  for (;; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    // Nine digits, "123456789", give 0x23456789.
    value = (value << 4) | digit;
  }
  return value;
}
