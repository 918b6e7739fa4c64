#pragma once

#include <cstdint>

// Reads a number the way the C library's atoi does (leading white space, an optional sign,
// decimal digits; 0 when the text does not start with a number), but saturates at the
// limits of 32 bits instead of overflowing. A null text reads as 0.
int32_t parseLeadingInt(const char *text);

// Reads hexadecimal digits: leading blanks skipped, then an optional "0x" or "0X", then the
// digits 0-9, a-f and A-F up to the first other character (0 without a digit). Digits past
// 32 bits push the first ones out. A null text reads as 0.
uint32_t hexTextToValue(const char *text);
