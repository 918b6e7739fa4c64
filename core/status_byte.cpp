/*
 * Folds a wide status into one byte without letting a failure become 0.
 */
#include "core/status_byte.h"

uint8_t statusByte(int64_t status) {
  if (status >= 0 && status <= 255) return static_cast<uint8_t>(status);
  return kStatusByteOutOfRange;
}
