// The emulated clock: the host's time plus the offset the machine keeps in "clock.offset_ms".
// With ARVOCLI_EMULATOR_FAST_CLOCK=1 a wait adds to the offset instead of taking time, so
// retry loops of seconds run at once while the machine still sees the time pass. A machine
// whose clock has "pinned_ms" (milliseconds since the Unix epoch) stands at that time plus
// the offset, whatever the host's time: only waits move it.
#pragma once

#include <cstdint>

#include "emu/json_access.h"

namespace emu {

bool fastClock();

// Milliseconds since the Unix epoch on the machine's clock.
uint64_t clockMilliseconds(const Json &machine);

// Seconds the host's local time is ahead of UTC at the given Unix time (negative west of UTC).
int64_t localOffsetSeconds(int64_t unixSeconds);

void advanceClock(Json &machine, uint64_t milliseconds);

} // namespace emu
