// The driver's own functions on an adapter's port: 1 the adapter information page, 3 the PCI
// information (the device's place and its configuration space). Both come from the adapter's
// model and the port's "pci" and "pcie_link".
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "emu/device_validation.h"
#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/ioc_exchange.h"
#include "emu/ioc/ioc_images.h"
#include "emu/machine.h"
#include "wire/mpi/driver_request.h"
#include "wire/mpi/messages.h"

namespace emu {

namespace {

using namespace mpi_wire;

// What the emulated device shows of its configuration space beside what the library reads
// (wire/mpi/driver_request.h): its identity, the other capabilities and the PCI Express
// link's capabilities.
namespace pci {
constexpr uint32_t kVendorId = 0x00;
constexpr uint32_t kDeviceId = 0x02;
constexpr uint32_t kCommand = 0x04;
constexpr uint32_t kRevisionId = 0x08;
constexpr uint32_t kClassCode = 0x09;
constexpr uint32_t kSubsystemVendorId = 0x2C;
constexpr uint32_t kSubsystemId = 0x2E;
constexpr uint32_t kInterruptPin = 0x3D;
constexpr uint8_t kCapPowerManagement = 0x01;
constexpr uint8_t kCapMsi = 0x05;
constexpr uint8_t kCapMsiX = 0x11;
constexpr uint32_t kPcieLinkCapabilities = 0x0C;
} // namespace pci

uint32_t pciLocationWord(const PciLocation &pci) {
  return (pci.device & 0x1Fu) | (pci.function & 0x07u) << 5 | pci.bus << 8;
}

MPI_ADAPTER_INFO_PAGE adapterPageOf(const Json &port, const Json &adapter) {
  const IocPciIds ids = iocPciIds(adapter);
  MPI_ADAPTER_INFO_PAGE page = {};
  page.adapterType = static_cast<uint32_t>(
      getUnsigned(adapter, "adapter_type", iocAdapterType(iocFamily(adapter)), UINT32_MAX));
  page.mpiPortNumber = static_cast<uint32_t>(getUnsigned(adapter, "mpi_port", 0, UINT32_MAX));
  page.pciDeviceHwId = ids.device;
  page.pciDeviceHwRevision = ids.revision;
  page.subSystemId = ids.subDevice;
  page.subSystemVendorId = ids.subVendor;
  page.numDevicesAttached = static_cast<uint32_t>(iocTopology(adapter)->drives.size());
  page.mpiVersion = static_cast<uint32_t>(getUnsigned(adapter, "mpi_version", uint32_t{kMpiMsgVersion26} << 16, UINT32_MAX));
  page.biosVersion = iocBiosVersions(adapter).x86;
  // A longer text fills the field without its terminating zero, as the driver's does.
  const std::string driver = getString(adapter, "driver_version", "vxsas3-2.51.25.02");
  std::memcpy(page.driverVersion, driver.data(), std::min(driver.size(), sizeof page.driverVersion));
  page.pciLocation = pciLocationWord(portPciLocation(port));
  return page;
}

uint32_t adapterPage(DriverFunctionExchange &x) {
  const MPI_ADAPTER_INFO_PAGE page = adapterPageOf(x.io.port, x.adapter);
  x.data.putBytes(0, &page, sizeof page);
  return 0;
}

// The capability list: power management, MSI, MSI-X, and last the PCI Express capability
// with the link the port names, or on a port whose "bus" is "pci-x" the PCI-X capability.
void capabilities(Bytes config, const Json &port) {
  struct Cap {
    uint8_t at;
    uint8_t id;
  };
  static const Cap kList[] = {{0x50, pci::kCapPowerManagement},
                              {0x68, pci::kCapMsi},
                              {0x80, pci::kCapMsiX},
                              {0xA0, kPciCapIdPciExpress}};
  config.put16(kPciStatus, kPciStatusCapList);
  config.put8(kPciCapabilitiesPointer, kList[0].at);
  for (size_t i = 0; i < std::size(kList); ++i) {
    config.put8(kList[i].at + kPciCapId, kList[i].id);
    config.put8(kList[i].at + kPciCapNext,
                i + 1 < std::size(kList) ? kList[i + 1].at : 0);
  }
  uint32_t width = 8;
  uint32_t speed = 3;
  if (const Json *link = findObject(port, "pcie_link")) {
    width = static_cast<uint32_t>(getUnsigned(*link, "width", width, 32));
    speed = static_cast<uint32_t>(getUnsigned(*link, "speed", speed, 15));
  }
  const uint32_t pcie = kList[std::size(kList) - 1].at;
  const std::string bus = getString(port, "bus", "pcie");
  if (bus != "pcie" && bus != "pci-x") throw StateError("a port's \"bus\" is \"pcie\" or \"pci-x\"");
  if (bus == "pci-x") {
    config.put8(pcie + kPciCapId, kPciCapIdPciX);
    return;
  }
  config.put32(pcie + pci::kPcieLinkCapabilities, width << 4 | speed);
  config.put16(pcie + kPcieLinkStatus, static_cast<uint16_t>(width << 4 | speed));
}

MPI_DRIVER_PCI_INFO pciInformationOf(const Json &port, const Json &adapter) {
  const IocPciIds ids = iocPciIds(adapter);
  const PciLocation pci = portPciLocation(port);
  MPI_DRIVER_PCI_INFO record = {};
  // The driver's own words before the configuration space: the device's place.
  Bytes place(record.reserved_0, sizeof record.reserved_0);
  place.put32(0, pci.bus);
  place.put32(4, pci.device);
  place.put32(8, pci.function);
  Bytes config(record.configSpace, sizeof record.configSpace);
  config.put16(pci::kVendorId, ids.vendor);
  config.put16(pci::kDeviceId, ids.device);
  config.put16(pci::kCommand, 0x0146);
  config.put8(pci::kRevisionId, ids.revision);
  config.put8(pci::kClassCode, static_cast<uint8_t>(ids.classCode));
  config.put8(pci::kClassCode + 1, static_cast<uint8_t>(ids.classCode >> 8));
  config.put8(pci::kClassCode + 2, static_cast<uint8_t>(ids.classCode >> 16));
  config.put16(pci::kSubsystemVendorId, ids.subVendor);
  config.put16(pci::kSubsystemId, ids.subDevice);
  config.put8(kPciInterruptLine,
              static_cast<uint8_t>(getUnsigned(adapter, "interrupt_line", 11, 255)));
  config.put8(pci::kInterruptPin, 1);
  if (!getBool(adapter, "no_capabilities", false)) capabilities(config, port);
  // A fixture may replace the configuration space's bytes from an offset: {"0x34": "a0"}.
  if (const Json *bytes = findObject(adapter, "pci_config_bytes")) {
    for (auto it = bytes->begin(); it != bytes->end(); ++it) {
      const uint64_t at = asUnsigned(Json(it.key()), "pci_config_bytes offset", kPciConfigSpaceSize - 1);
      if (!it->is_string()) throw StateError("\"pci_config_bytes\" holds hex texts");
      const std::vector<uint8_t> v = hexBytes(it->get<std::string>(), "pci_config_bytes");
      config.putBytes(static_cast<size_t>(at), v.data(), v.size());
    }
  }
  return record;
}

uint32_t pciInformation(DriverFunctionExchange &x) {
  const MPI_DRIVER_PCI_INFO record = pciInformationOf(x.io.port, x.adapter);
  x.data.putBytes(0, &record, sizeof record);
  return 0;
}

// The load check: both records the driver answers from the adapter and its port.
void checkDriverRecords(const Json &, const Json &port, const Json &adapter) {
  (void)adapterPageOf(port, adapter);
  (void)pciInformationOf(port, adapter);
}

const DeviceValidationRegistration driverRecordsValidation(PortKind::Adapter, checkDriverRecords);

const DriverFunctionRegistration adapterPageRegistration(kDriverFunctionAdapterInfo, adapterPage);
const DriverFunctionRegistration pciInformationRegistration(kDriverFunctionPciInfo, pciInformation);

} // namespace

} // namespace emu
