#pragma once

// The one rule for a status that must fit in one byte: the process exit status, and the
// members whose result is a status byte. Cutting to the low byte would turn 1392 into 112
// (another status, with another meaning) and 256 into success, so:
//   0          success, and only success
//   1 to 255   the status itself
//   otherwise  255 (a negative status, or one a byte cannot hold)

#include <cstdint>

const uint8_t kStatusByteOutOfRange = 255;

uint8_t statusByte(int64_t status);
