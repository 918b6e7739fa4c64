// The built-in machine's host bus adapters: an IT adapter on port 2 and an IR3 adapter with
// one RAID 1 volume on port 3, beside the RAID controller of port 1. They are ports of their
// own driver, so the RAID side of the machine does not see them.
#include "emu/default_machine.h"
#include "emu/ioc/ioc_defaults.h"
#include "wire/mpi/event_messages.h"
#include "wire/product/pci_ids.h"

namespace emu {

namespace {

Json phys(size_t count) {
  Json list = Json::array();
  for (size_t i = 0; i < count; ++i) list.push_back(Json::object());
  return list;
}

Json connectors() {
  return Json::array({{{"name", "C0.0"}, {"location", "internal"}, {"phys", {0, 1, 2, 3}}},
                      {{"name", "C0.1"}, {"location", "internal"}, {"phys", {4, 5, 6, 7}}}});
}

// PHYs 0-3 are a wide port to an expander that carries a 12-slot SES enclosure with a 4 TB
// SAS disk, a SAS SSD, a SATA SSD, a 4Kn disk and a tape; a SATA disk sits on PHY 4 and an
// NVMe drive on lane 0 of the adapter's four PCIe lanes. Its chip carries no PSoC.
Json itExpanders() {
  return Json::array({{{"device_id", 9}, {"sas_address", "0x500605B0090A1CC0"}, {"phys", 24},
                       {"enclosure", 10}, {"links", {{{"phy", 0}, {"width", 4}, {"controller_phy", 0}}}}}});
}

Json itEnclosures() {
  return Json::array({{{"device_id", 10}, {"slots", 12}, {"sas_address", "0x500605B0090A1CFE"},
                       {"vendor", "VANTORIX"}, {"product", "VX-JB12-12G"}, {"revision", "0210"}}});
}

Json itDrives() {
  return Json::array({{{"device_id", 11}, {"enclosure", 10}, {"slot", 0}, {"interface", "SAS"}, {"medium", "HDD"},
                       {"sas_address", "0x5000C500D4E50001"}, {"blocks", 7814037168},
                       {"vendor", "VANTORIX"}, {"product", "VX-HD4T-12S"}, {"serial", "VXH4D0E50001"}},
                      {{"device_id", 12}, {"enclosure", 10}, {"slot", 1}, {"interface", "SAS"}, {"medium", "SSD"},
                       {"sas_address", "0x5000C500D4E60001"}, {"blocks", 1875385008},
                       {"vendor", "VANTORIX"}, {"product", "VX-SS960-12S"}, {"serial", "VXS9D0E60001"}},
                      {{"device_id", 13}, {"enclosure", 10}, {"slot", 2}, {"interface", "SATA"}, {"medium", "SSD"},
                       {"sas_address", "0x500605B0090A1CC2"}, {"blocks", 937703088},
                       {"vendor", "ATA"}, {"product", "VX-SD480-6G"}, {"serial", "VXD48A1CC2"}},
                      {{"device_id", 14}, {"enclosure", 10}, {"slot", 3}, {"interface", "SAS"}, {"medium", "HDD"},
                       {"sas_address", "0x5000C500D4E70001"}, {"blocks", 1953506646}, {"block_size", 4096},
                       {"vendor", "VANTORIX"}, {"product", "VX-HD8T-4KN"}, {"serial", "VXH8D0E70001"}},
                      {{"device_id", 15}, {"enclosure", 10}, {"slot", 4}, {"interface", "SAS"}, {"scsi_dev_type", 1},
                       {"sas_address", "0x5000C500D4E80001"}, {"blocks", 0},
                       {"vendor", "VANTORIX"}, {"product", "VX-LT8-TAPE"}, {"serial", "VXT8D0E80001"}},
                      {{"device_id", 16}, {"host_phy", 4}, {"interface", "SATA"}, {"medium", "HDD"},
                       {"sas_address", "0x500605B0090A1C04"}, {"blocks", 1953525168},
                       {"vendor", "ATA"}, {"product", "VX-HD1T-6G"}, {"serial", "VXD1TA1C04"}},
                      {{"device_id", 17}, {"interface", "NVMe"}, {"medium", "SSD"}, {"slot", 0},
                       {"sas_address", "0x00A0B1C2D3E40017"}, {"blocks", 1953525168},
                       {"vendor", "NVMe"}, {"product", "VX-NV1T-G4"}, {"serial", "VXN1T0E40017"}}});
}

// The event types a driver records: the ones its library asked for when it last ran.
Json driverEvents(std::initializer_list<uint32_t> codes) {
  uint32_t types[mpi_wire::kDriverEventTypeWords] = {};
  for (uint32_t code : codes) types[mpi_wire::eventTypeWord(code)] |= mpi_wire::eventTypeBit(code);
  Json words = Json::array();
  for (uint32_t t : types) words.push_back(hexText(t));
  return Json{{"types", words}};
}

Json itAdapter() {
  return Json{
      {"family", "it"},
      {"pci_vendor_id", hexText(kFamilyPciVendorId, 4)},
      {"pci_device_id", hexText(kDefaultItDeviceId, 4)},
      {"pci_revision", 2},
      {"pci_sub_vendor_id", hexText(kOemPciVendorId, 4)},
      {"pci_sub_device_id", "0x30A2"},
      {"driver_version", "vxsas3-2.51.25.02"},
      {"board_name", "VX-9300-8i"},
      {"board_assembly", "VX-A9300-02"},
      {"board_tracer", "VXT93A0C0412"},
      {"chip_name", "VX3008"},
      {"sas_address", "0x500605B0090A1C00"},
      {"facts", {{"msg_version", "0x0206"}, {"header_version", "0x2A00"}, {"fw_version", "0x10000300"}}},
      {"firmware", {{"version", "0x10000300"}, {"package_version", "0x10000200"}, {"product_id", "0x2290"}}},
      {"bios", {{"x86", "0x08120100"}, {"efi", "0x0E020000"}}},
      {"nvdata", {{"default", "0x0E000003"}, {"persistent", "0x0E000003"}}},
      {"temperatures", {{"ioc", 52}, {"ioc_units", 2}, {"board", 38}, {"board_units", 2}}},
      {"host_trace_buffer", {{"decrement_kb", 2}, {"max_kb", 4096}, {"min_kb", 512}}},
      {"connectors", connectors()},
      {"phys", phys(8)},
      // The NVMe drive's lanes: the adapter takes NVMe drives on its PCIe side.
      {"pcie_lanes", Json::array({{{"drive", 17}}, Json::object(), Json::object(), Json::object()})},
      {"expanders", itExpanders()},
      {"enclosures", itEnclosures()},
      {"drives", itDrives()},
      {"driver_events",
       driverEvents({mpi_wire::kMpiEventSasDeviceStatusChange, mpi_wire::kMpiEventSasDiscovery,
                     mpi_wire::kMpiEventSasTopologyChangeList, mpi_wire::kMpiEventSasEnclDeviceStatusChange,
                     mpi_wire::kMpiEventPcieDeviceStatusChange, mpi_wire::kMpiEventPcieEnumeration,
                     mpi_wire::kMpiEventPcieTopologyChangeList, mpi_wire::kMpiEventPcieLinkCounter,
                     mpi_wire::kMpiEventDiagnosticTrigger})},
  };
}

// Four drives on PHYs 0-3; the two SAS disks on PHYs 0 and 1 form the volume.
Json ir3Drives() {
  return Json::array({{{"device_id", 9}, {"interface", "SAS"}, {"medium", "HDD"}, {"host_phy", 0},
                       {"sas_address", "0x5000C500A1B20001"}, {"blocks", 1953525168},
                       {"vendor", "VANTORIX"}, {"product", "VX-HD2T-12S"}, {"serial", "VXH2A1B20001"}},
                      {{"device_id", 10}, {"interface", "SAS"}, {"medium", "HDD"}, {"host_phy", 1},
                       {"sas_address", "0x5000C500A1B20009"}, {"blocks", 1953525168},
                       {"vendor", "VANTORIX"}, {"product", "VX-HD2T-12S"}, {"serial", "VXH2A1B20002"}},
                      {{"device_id", 11}, {"interface", "SATA"}, {"medium", "SSD"}, {"host_phy", 2},
                       {"sas_address", "0x500605B0091B2D02"}, {"blocks", 937703088},
                       {"vendor", "ATA"}, {"product", "VX-SD480-6G"}, {"serial", "VXD48B2D02"}},
                      {{"device_id", 12}, {"interface", "SAS"}, {"medium", "HDD"}, {"host_phy", 3},
                       {"sas_address", "0x5000C500A1B20004"}, {"blocks", 3907029168},
                       {"vendor", "VANTORIX"}, {"product", "VX-HD2T-12S"}, {"serial", "VXH2A1B20004"}}});
}

Json ir3Adapter() {
  return Json{
      {"family", "ir3"},
      {"pci_vendor_id", hexText(kFamilyPciVendorId, 4)},
      {"pci_device_id", hexText(kDefaultIr3DeviceId, 4)},
      {"pci_revision", 1},
      {"pci_sub_vendor_id", hexText(kOemPciVendorId, 4)},
      {"pci_sub_device_id", "0x30AC"},
      {"driver_version", "vxsas3-2.51.25.02"},
      {"board_name", "VX-9341-8i"},
      {"board_assembly", "VX-A9341-01"},
      {"board_tracer", "VXT9341B0077"},
      {"chip_name", "VX3108"},
      {"sas_address", "0x500605B0091B2D00"},
      // Volume handles sit just below the highest device handle, so volume target ids are small.
      {"facts", {{"msg_version", "0x0205"}, {"header_version", "0x1A00"}, {"fw_version", "0x10000300"},
                 {"max_dev_handle", "0x0121"}}},
      {"firmware", {{"version", "0x10000300"}, {"package_version", "0x10000200"}, {"product_id", "0x2291"}}},
      {"bios", {{"x86", "0x08120100"}, {"efi", "0x0E020000"}}},
      {"nvdata", {{"default", "0x0E000001"}, {"persistent", "0x0E000001"}}},
      {"temperatures", {{"ioc", 49}, {"ioc_units", 2}, {"board", 35}, {"board_units", 2}}},
      {"connectors", connectors()},
      {"phys", phys(8)},
      {"drives", ir3Drives()},
      {"volumes", Json::array({{{"handle", 0x0120}, {"raid_level", 1}, {"state", "optimal"},
                                {"members", {9, 10}}, {"name", "VX-IR1"}}})},
      {"driver_events",
       driverEvents({mpi_wire::kMpiEventIrOperationStatus, mpi_wire::kMpiEventSasDiscovery,
                     mpi_wire::kMpiEventSasTopologyChangeList, mpi_wire::kMpiEventSasEnclDeviceStatusChange,
                     mpi_wire::kMpiEventDiagnosticTrigger})},
  };
}

void addAdapters(Json &machine) {
  Json &ports = machine["ports"];
  ports.push_back({{"port", kDefaultItPort},
                   {"driver", "vxsas3"},
                   {"pci", {{"bus", 0x3B}, {"device", 0}, {"function", 0}}},
                   {"pcie_link", {{"width", 8}, {"speed", 3}}},
                   {"adapter", itAdapter()}});
  ports.push_back({{"port", kDefaultIr3Port},
                   {"driver", "vxsas3"},
                   {"pci", {{"bus", 0x5E}, {"device", 0}, {"function", 0}}},
                   {"pcie_link", {{"width", 8}, {"speed", 3}}},
                   {"adapter", ir3Adapter()}});
}

// After every part of the RAID controller, which keep their ranks.
const DefaultMachinePart part(900, addAdapters);

} // namespace

} // namespace emu
