/*
 * Sleeps and reads a millisecond tick count through the system's own timer calls.
 */
#include "platform/clock.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace platform {

void sleepMilliseconds(uint32_t milliseconds) { Sleep(milliseconds); }

uint64_t waitClockMilliseconds() { return GetTickCount64(); }

} // namespace platform
