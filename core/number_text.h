#pragma once

#include <cstdint>

// Reads a number the way the C library's atoi does (leading white space, an optional sign,
// decimal digits; 0 when the text does not start with a number), but saturates at the
// limits of 32 bits instead of overflowing. A null text reads as 0.
int32_t parseLeadingInt(const char *text);
