// Waiting. On the host build with ARVOCLI_EMULATOR_FAST_CLOCK=1 a wait of the program's own
// thread advances the emulated clock instead of taking time, and a wait of a thread started
// through platform/sync.h lasts until the emulated clock has reached its end.
#pragma once

#include <cstdint>

namespace platform {

void sleepMilliseconds(uint32_t milliseconds);

// The clock of timed waits (waitEventUntil), in milliseconds from an arbitrary start: the
// system's monotonic clock, or the emulated clock as above.
uint64_t waitClockMilliseconds();

} // namespace platform
