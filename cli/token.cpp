/*
 * Wipes a text token's value on destruction and prints number tokens in decimal.
 */
#include "cli/token.h"

#include <cstdio>

#include "core/secret_wipe.h"

TokenValueStr::~TokenValueStr() { wipeSecret(value); }

std::string TokenValueInt::toString() const {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
  return text;
}
