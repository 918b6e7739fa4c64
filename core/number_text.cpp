#include "core/number_text.h"

#include <cctype>

int32_t parseLeadingInt(const char *text) {
  if (text == nullptr) return 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (isspace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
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
