#include "emu/emulator.h"
#include "platform/clock.h"

namespace platform {

void sleepMilliseconds(uint32_t milliseconds) { emu::sleepMilliseconds(milliseconds); }

} // namespace platform
