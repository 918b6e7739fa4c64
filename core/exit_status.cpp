/*
 * Passes 0 to 255 through; -1 or 1392 becomes 255.
 */
#include "core/exit_status.h"

int processExitStatus(int64_t status) {
  if (status >= 0 && status <= 255) return static_cast<int>(status);
  return kExitStatusOutOfRange;
}
