// Time acting on the machine: each access of the emulator brings the machine to the emulated
// now. Background operations that moving with the clock pass a progress milestone or end log
// it, and one that ends applies its end state, once.
#pragma once

#include "emu/json_access.h"

namespace emu {

// Answers true when it changed the machine.
bool advanceMachine(Json &machine);

} // namespace emu
