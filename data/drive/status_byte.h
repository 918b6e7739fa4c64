// Members whose result is a status cut to its low byte still report a failure whose low byte
// happens to be zero: it reads 255, never 0.
#pragma once

#include <cstdint>

inline uint8_t statusLowByte(uint32_t status) {
  if (status != 0 && (status & 0xFF) == 0) {
    return 0xFF;
  }
  return static_cast<uint8_t>(status);
}
