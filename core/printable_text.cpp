/*
 * Works byte by byte, so a UTF-8 character of three bytes becomes three blanks.
 */
#include "core/printable_text.h"

std::string printableOrBlank(const uint8_t *bytes, size_t count) {
  std::string out(count, ' ');
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] >= 0x20 && bytes[i] <= 0x7E) {
      out[i] = static_cast<char>(bytes[i]);
    }
  }
  return out;
}

std::string printableOrBlank(const std::string &text) {
  return printableOrBlank(reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

bool holdsControlCharacter(const std::string &text) {
  for (char c : text) {
    // Without the cast, bytes from 0x80 up could be negative and count as control characters.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}
