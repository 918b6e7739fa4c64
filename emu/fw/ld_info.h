// The virtual-drive records of an emulated controller, built from its configuration model
// (emu/fw/cfg_model.h): the configuration's LD record, which opens the LD information too.
#pragma once

#include "data/records/vx_cfg_data.h"
#include "emu/fw/cfg_model.h"

namespace emu {

void buildLdConfig(const ConfigModel &m, const CfgLd &ld, VX_LD_CONFIG &record);

// Creation time of a virtual drive as the NAA identifier carries it: the "created" member,
// 0xFFFFFFFF when none was recorded.
uint32_t ldCreationTime(const CfgLd &ld);

} // namespace emu
