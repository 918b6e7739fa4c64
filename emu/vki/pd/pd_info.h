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

// The SAS address of a drive (its "sas_address", or one made from its device id).
uint64_t driveSasAddress(const CfgDrive &d);
// The SAS address of an enclosure's SES device (its "sas_address", or one made from its
// device id).
uint64_t enclosureSasAddress(const CfgEnclosure &e);
// The address of a device's second path ("second_path": {"sas_address"}, default the first
// plus one); 0 for a device without a second path.
uint64_t secondSasAddress(const Json &device, uint64_t first);

} // namespace emu
