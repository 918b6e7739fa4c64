/*
 * Builds readable, gtest-safe names for parameterised cases from an index and free text, with
 * helpers that make such text from word lists and codes.
 */
#include "tests/support/case_name.h"

#include <cctype>
#include <cstdio>

namespace test_support {

std::string caseName(size_t index, const std::string &text) {
  std::string name = std::to_string(index);
  // Starting true puts an underscore after the index, and writing it only before a kept character
  // leaves none at the end: 3 with "/c0 show " gives "3_c0_show".
  bool gap = true;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      if (gap) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

std::string joined(const std::vector<std::string> &words) {
  std::string text;
  for (const std::string &word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

std::string hexText(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%02llX", static_cast<unsigned long long>(value));
  return text;
}

} // namespace test_support
