// Driver commands about the controller's place on the PCI bus: VX_DRIVER_CTRL_PROBE (the
// location in one u32) and VX_DRIVER_CTRL_INFO_GET (VX_DRV_PCI_INFO). Both come from the
// port's "pci" member and, for the link, "pcie_link": {"width": 8, "speed": 3}.
#include "emu/machine.h"
#include "emu/registry.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_driver_info.h"

namespace emu {

namespace {

uint8_t probe(DcmdExchange &x) {
  PciLocation pci = portPciLocation(x.port);
  uint32_t location = (pci.device & 0x1Fu) | (pci.function & 0x07u) << 5 | pci.bus << 8;
  x.data.put32(0, location);
  return 0;
}

uint8_t pciInfo(DcmdExchange &x) {
  PciLocation pci = portPciLocation(x.port);
  VX_DRV_PCI_INFO info = {};
  info.bus = pci.bus;
  info.device = pci.device;
  info.function = pci.function;
  if (const Json *link = findObject(x.port, "pcie_link")) {
    uint32_t width = static_cast<uint32_t>(getUnsigned(*link, "width", 0, 32));
    uint32_t speed = static_cast<uint32_t>(getUnsigned(*link, "speed", 0, 15));
    info.link_status = width << 4 | speed;
  }
  return x.reply(&info, sizeof info);
}

const DriverCommandRegistration probeRegistration(VX_DRIVER_CTRL_PROBE, probe);
const DriverCommandRegistration pciInfoRegistration(VX_DRIVER_CTRL_INFO_GET, pciInfo);

} // namespace

} // namespace emu
