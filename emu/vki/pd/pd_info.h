// The drive records of an emulated controller, built from its configuration model
// (emu/vki/cfg/cfg_model.h): the drive information of drives and of enclosure devices, its
// secondary form and the SMART summary. The handlers of the drive-information and drive-list
// commands answer with them; other areas (drive operations, validation) may build on them.
#pragma once

#include <cstdint>
#include <vector>

#include "emu/vki/cfg/cfg_model.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

// SCSI peripheral device type of an enclosure device.
inline constexpr uint8_t kEnclosureDeviceType = 0x0D;

// The drive's logical-unit name, the NAA designator of its identification page: a SAS drive's
// is its port address without the port bits; a SATA or NVMe drive has a name of its own (an
// NAA 5 name of the family's company id over the low 36 bits of its address), which a SATA
// drive's IDENTIFY data carries as its world wide name.
uint64_t driveLogicalUnitName(const CfgDrive &d);

void buildPdInfo(const ConfigModel &m, const CfgDrive &d, VX_PD_INFO &info);

// The temperature the drive's own pages report (its temperature log page, its SMART page):
// "log_temperature", else the drive information's (0 when that is 255, not known).
uint8_t driveLogTemperature(const ConfigModel &m, const CfgDrive &d);

// Whether the drive's write cache is on ("write_cache", default off): its caching mode page,
// its IDENTIFY data and its drive information say the same.
bool driveWriteCache(const CfgDrive &d);

// READ CAPACITY(10) (8 bytes; all ones past 2^32 blocks) or (16) (32 bytes, with the logical
// blocks per physical block) of a disk: its last block and the block length it reports
// ("reported_block_size", else its block size).
std::vector<uint8_t> readCapacityData(const CfgDrive &d, bool sixteen);
void buildEnclosurePdInfo(const ConfigModel &m, const CfgEnclosure &e, VX_PD_INFO &info);
void buildPdInfoExt(const ConfigModel &m, const CfgDrive &d, VX_PD_INFO_EXT &ext);
void buildPdSmartInfo(const ConfigModel &m, const CfgDrive &d, VX_PD_SMART_INFO &smart);

} // namespace emu
