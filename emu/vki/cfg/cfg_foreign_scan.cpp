// VX_DCMD_CFG_FOREIGN_SCAN: the number of foreign configurations on the controller's drives,
// "foreign_configs" in the controller's object (a list, one entry per configuration).
#include "emu/json_access.h"
#include "emu/registry.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_cfg_lists.h"

namespace emu {

namespace {

uint8_t scanForeign(DcmdExchange &x) {
  const Json *configs = findArray(x.controller, "foreign_configs");
  VX_FRN_CFG_INFO info = {};
  info.count = configs != nullptr ? static_cast<uint32_t>(configs->size()) : 0;
  return x.reply(&info, sizeof info);
}

const DcmdRegistration registration(VX_DCMD_CFG_FOREIGN_SCAN, scanForeign);

} // namespace

} // namespace emu
