#include "cli/token.h"

#include <cstdio>

std::string TokenValueInt::toString() const {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
  return text;
}
