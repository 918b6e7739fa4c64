/*
 * Formats battery values into short strings through a fixed buffer.
 */
#include "commands/battery/bbu_text.h"

#include <cstdarg>
#include <cstdio>

namespace bbu_text {

std::string printed(const char *format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return length < 0 ? std::string() : std::string(text);
}

std::string chargeTimeText(uint8_t hours, uint32_t oemType) {
  if (oemType == kOemNoChargeTime && hours == 0) return "N/A";
  // 48 itself still prints as "48 hour(s)"; 49 is the first to read "48 hours +".
  if (hours > 48) return "48 hours +";
  return printed("%d hour(s)", hours);
}

}  // namespace bbu_text
