// What a controller restart (VX_DCMD_CTRL_SHUTDOWN, byte 1) makes current: the settings
// requested for the next start, the factory defaults marked by VX_DCMD_CTRL_FACTORY_DEFAULTS;
// patrol read stops.
#pragma once

#include "emu/registry.h"

namespace emu {

void applyAtRestart(DcmdExchange &x);

} // namespace emu
