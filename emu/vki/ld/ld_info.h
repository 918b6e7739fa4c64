// The virtual-drive records of an emulated controller, built from its configuration model
// (emu/vki/cfg/cfg_model.h): the configuration's LD record, which opens the LD information too.
#pragma once

#include "emu/vki/cfg/cfg_model.h"
#include "wire/vki/vx_cfg_data.h"

namespace emu {

void buildLdConfig(const ConfigModel &m, const CfgLd &ld, VX_LD_CONFIG &record);

// The device-identification page (VPD 0x83) of a virtual drive as the host sees it and as
// VX_LD_INFO.vpd_page83 carries it: one 16-byte NAA designator of the controller (its port's
// PCI location), the creation time, the target id and the sequence number.
void ldIdentificationPage(const Json &port, const CfgLd &ld, uint8_t (&page)[64]);

// The same form for any object the controller shows the host: creation time, id, a kind byte
// (0 for virtual drives) and a sequence number.
void naaIdentificationPage(const Json &port, uint32_t created, uint8_t id, uint8_t kind,
                           uint16_t seq, uint8_t (&page)[64]);

// Creation time of a virtual drive as the NAA identifier carries it: the "created" member,
// 0xFFFFFFFF when none was recorded.
uint32_t ldCreationTime(const CfgLd &ld);

} // namespace emu
