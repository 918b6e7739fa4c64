// VX_DCMD_CTRL_OEM_GET: the controller's OEM record.
#include "emu/registry.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_mfc_oem.h"

namespace emu {

namespace {

// Builds a zeroed record from two controller members, each at most 255, with defaults of 2 and 0,
// and sends it as the reply.
uint8_t getOem(DcmdExchange &x) {
  VX_MFC_OEM oem = {};
  oem.oem_type = static_cast<uint8_t>(getUnsigned(x.controller, "oem", 2, 255));
  oem.sas_disable = static_cast<uint8_t>(getUnsigned(x.controller, "sas_disable", 0, 255));
  return x.reply(&oem, sizeof oem);
}

const DcmdRegistration getOemRegistration(VX_DCMD_CTRL_OEM_GET, getOem);

} // namespace

} // namespace emu
