// The emulated clock: the host's time plus the offset the machine keeps in "clock.offset_ms".
// With ARVOCLI_EMULATOR_FAST_CLOCK=1 a wait adds to the offset instead of taking time, so
// retry loops of seconds run at once while the machine still sees the time pass. A machine
// whose clock has "pinned_ms" (milliseconds since the Unix epoch) stands at that time plus
// the offset, whatever the host's time: only waits move it.
//
// Threads the program starts besides its own never move the clock: their waits last until the
// clock has reached their end (waitOnThreadClock), so that a test decides when they wake. The
// program's own wait moves the clock as real time would pass: in steps, to the end of each
// started thread's wait that falls within it, letting the started threads run until each waits
// again (settled) before the next step, so that all they do by the wait's end is done when it
// returns, whatever the machine's load.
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
// true (true). woken() is asked again after each wakeClockWaiters(), which ends the waits whose
// woken() then answers true.
bool waitOnThreadClock(uint64_t deadline, const std::function<bool()> &woken);
void wakeClockWaiters();

// The started threads that run, as the program's own waits see them. The thread that starts one
// counts it (clockThreadStarted, clockThreadNotStarted when the start failed); the started
// thread adopts the count first (clockThreadAdopted) and gives it up last (clockThreadEnded).
// A counted thread that waits for something other than the clock says so (clockThreadBlocked)
// and, when nobody handed it on, that it runs again (clockThreadResumed); a thread that ends
// such a wait hands the woken thread on at once (clockHandOver), so that it counts as running
// before it is scheduled, and the woken thread takes that hand-over instead of resuming, or
// gives it back (clockHandBack) when it finds it must wait again.
void clockThreadStarted();
void clockThreadNotStarted();
void clockThreadAdopted();
void clockThreadEnded();
bool clockThreadCounted();
void clockThreadBlocked();
void clockThreadResumed();
void clockHandOver(uint32_t threads = 1);
void clockHandBack();

// Waits (real time) until no counted thread runs: every started thread waits for the clock or
// for another thread. Answers the earliest end of a clock wait still waiting then (UINT64_MAX
// when none waits), or UINT64_MAX when the threads did not settle within a bound (a thread that
// never waits).
uint64_t settleStartedThreads();
// Ends the clock waits whose end the clock has reached (now on threadClockMilliseconds()).
void releaseClockWaits(uint64_t now);

} // namespace emu
