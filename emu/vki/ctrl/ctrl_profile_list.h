// The controller's firmware profiles (emu/vki/ctrl/ctrl_profile_list.cpp).
#pragma once

#include <cstdint>

#include "emu/registry.h"

namespace emu {

// The personality request's profile form: the listed profile becomes pending (116, the
// change takes effect at the next restart); an id not listed answers 0x03.
uint8_t selectProfile(DcmdExchange &x, uint16_t profileId);

} // namespace emu
