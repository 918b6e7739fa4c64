// Page 8 of a configuration-page request (emu/vki/ctrl/ctrl_aec_mfg.cpp), which the
// configuration-page handler hands on.
#pragma once

#include "emu/registry.h"
#include "wire/vki/ctrl_sas.h"

namespace emu {

uint8_t manufacturingPage8(DcmdExchange &x, const VX_SAS_CONFIG_PAGE &header);

} // namespace emu
