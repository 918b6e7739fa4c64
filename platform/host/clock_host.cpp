#include "emu/clock.h"
#include "emu/emulator.h"
#include "platform/clock.h"
#include "platform/host/started_threads.h"

namespace platform {

void sleepMilliseconds(uint32_t milliseconds) {
  // A started thread waits for the clock the program's own thread moves.
  if (host::onStartedThread() && emu::fastClock()) {
    emu::waitOnThreadClock(emu::threadClockMilliseconds() + milliseconds, [] { return false; });
    return;
  }
  emu::sleepMilliseconds(milliseconds);
}

uint64_t waitClockMilliseconds() { return emu::threadClockMilliseconds(); }

} // namespace platform
