#pragma once

// The one rule that turns a command's status into the process exit status. Systems keep only
// the low byte of an exit status (1392 would read as 112, 256 as success), so:
//   0          success, and only success
//   1 to 255   the status itself
//   otherwise  255 (a negative status, or one a byte cannot hold)

#include <cstdint>

const int kExitStatusOutOfRange = 255;

int processExitStatus(int64_t status);
