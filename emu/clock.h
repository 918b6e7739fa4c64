// The emulated clock: the host's time plus the offset the machine keeps in "clock.offset_ms".
// With ARVOCLI_EMULATOR_FAST_CLOCK=1 a wait adds to the offset instead of taking time, so
// retry loops of seconds run at once while the machine still sees the time pass. A machine
// whose clock has "pinned_ms" (milliseconds since the Unix epoch) stands at that time plus
// the offset, whatever the host's time: only waits move it.
//
// Threads the program starts besides its own never move the clock: their waits last until the
// clock has reached their end (waitOnThreadClock), so that a test decides when they wake.
#pragma once

#include <cstdint>
#include <functional>

#include "emu/json_access.h"

namespace emu {

bool fastClock();

// Milliseconds since the Unix epoch on the machine's clock.
uint64_t clockMilliseconds(const Json &machine);

// Seconds the host's local time is ahead of UTC at the given Unix time (negative west of UTC).
int64_t localOffsetSeconds(int64_t unixSeconds);

// Moves the machine's clock on and wakes the waits of waitOnThreadClock.
void advanceClock(Json &machine, uint64_t milliseconds);

// The clock of the waits below, in milliseconds: the machine's clock with the fast clock (the
// host's time when the state cannot be read), the host's monotonic clock without it.
uint64_t threadClockMilliseconds();

// Waits until threadClockMilliseconds() has reached the deadline (false) or woken() answers
// true (true). woken() is asked again after each wakeClockWaiters().
bool waitOnThreadClock(uint64_t deadline, const std::function<bool()> &woken);
void wakeClockWaiters();

} // namespace emu
