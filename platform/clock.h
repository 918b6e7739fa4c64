// Waiting. On the host build with ARVOCLI_EMULATOR_FAST_CLOCK=1 a wait advances the emulated
// clock instead of taking time.
#pragma once

#include <cstdint>

namespace platform {

void sleepMilliseconds(uint32_t milliseconds);

} // namespace platform
