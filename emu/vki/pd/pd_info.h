// The drive records of an emulated controller, built from its configuration model
// (emu/vki/cfg/cfg_model.h): the drive information of drives and of enclosure devices, its
// secondary form and the SMART summary. The handlers of the drive-information and drive-list
// commands answer with them; other areas (drive operations, validation) may build on them.
#pragma once

#include "emu/vki/cfg/cfg_model.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

// SCSI peripheral device type of an enclosure device.
inline constexpr uint8_t kEnclosureDeviceType = 0x0D;

void buildPdInfo(const ConfigModel &m, const CfgDrive &d, VX_PD_INFO &info);
void buildEnclosurePdInfo(const ConfigModel &m, const CfgEnclosure &e, VX_PD_INFO &info);
void buildPdInfoExt(const ConfigModel &m, const CfgDrive &d, VX_PD_INFO_EXT &ext);
void buildPdSmartInfo(const ConfigModel &m, const CfgDrive &d, VX_PD_SMART_INFO &smart);

} // namespace emu
