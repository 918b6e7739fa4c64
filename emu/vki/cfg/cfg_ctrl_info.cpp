// What the controller information says of the configuration: the drive and virtual-drive
// counts, the SSD-cache size in use, and whether the controller keeps its arrays in the extended layout (bit 0 of both
// adapter_operations5 and adapter_operations6).
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/ctrl/ctrl_info.h"

namespace emu {

namespace {

void configInInfo(const Json &machine, const Json &controller, VX_CTRL_INFO &info) {
  (void)machine;
  const auto held = loadConfigModel(controller);
  const ConfigModel &m = *held;
  info.pd_present_count = static_cast<uint16_t>(m.drives.size());
  info.ld_present_count = static_cast<uint16_t>(m.lds.size());
  // GB in use by SSD-cache LDs, a started GB counting whole.
  const uint64_t gb = (sscLdBytes(m) + (uint64_t{1} << 30) - 1) >> 30;
  info.current_ssc_size = static_cast<uint16_t>(gb > 0xFFFF ? 0xFFFF : gb);
  if (m.extendedArrays) {
    info.adapter_operations5 = static_cast<uint16_t>(info.adapter_operations5 | 1u);
    info.adapter_operations6 |= 1u;
  } else {
    info.adapter_operations5 = static_cast<uint16_t>(info.adapter_operations5 & ~1u);
    info.adapter_operations6 &= ~1u;
  }
}

const CtrlInfoContribution contribution(configInInfo);

} // namespace

} // namespace emu
