// The built-in machine's host bus adapters: an IT adapter on port 2 and an IR3 adapter with
// one RAID 1 volume on port 3, beside the RAID controller of port 1. They are ports of their
// own driver, so the RAID side of the machine does not see them.
#include "access/ctrl_pci_ids.h"
#include "emu/default_machine.h"
#include "emu/ioc/ioc_defaults.h"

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

// A SAS disk and a SATA SSD on PHYs 4 and 5.
Json itDrives() {
  return Json::array({{{"device_id", 9}, {"interface", "SAS"}, {"medium", "HDD"}, {"host_phy", 4},
                       {"sas_address", "0x5000C500B2C30001"}, {"blocks", 3907029168},
                       {"vendor", "VANTORIX"}, {"product", "VX-HD4T-12S"}},
                      {{"device_id", 10}, {"interface", "SATA"}, {"medium", "SSD"}, {"host_phy", 5},
                       {"sas_address", "0x500605B0090A1C05"}, {"blocks", 937703088},
                       {"vendor", "VANTORIX"}, {"product", "VX-SD480-6G"}}});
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
      {"psoc_version", "0102000300040005"},
      {"connectors", connectors()},
      {"phys", phys(8)},
      {"drives", itDrives()},
  };
}

// Two SAS drives on PHYs 0 and 1 form the volume.
Json ir3Drives() {
  return Json::array({{{"device_id", 9}, {"interface", "SAS"}, {"medium", "HDD"}, {"host_phy", 0},
                       {"sas_address", "0x5000C500A1B20001"}, {"blocks", 1953525168},
                       {"vendor", "VANTORIX"}, {"product", "VX-HD2T-12S"}},
                      {{"device_id", 10}, {"interface", "SAS"}, {"medium", "HDD"}, {"host_phy", 1},
                       {"sas_address", "0x5000C500A1B20002"}, {"blocks", 1953525168},
                       {"vendor", "VANTORIX"}, {"product", "VX-HD2T-12S"}}});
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
      {"facts", {{"msg_version", "0x0205"}, {"header_version", "0x1A00"}, {"fw_version", "0x10000300"}}},
      {"firmware", {{"version", "0x10000300"}, {"package_version", "0x10000200"}, {"product_id", "0x2291"}}},
      {"bios", {{"x86", "0x08120100"}, {"efi", "0x0E020000"}}},
      {"nvdata", {{"default", "0x0E000001"}, {"persistent", "0x0E000001"}}},
      {"temperatures", {{"ioc", 49}, {"ioc_units", 2}, {"board", 35}, {"board_units", 2}}},
      {"connectors", connectors()},
      {"phys", phys(8)},
      {"drives", ir3Drives()},
      {"volumes", Json::array({{{"handle", 0x0120}, {"raid_level", 1}, {"state", "optimal"},
                                {"members", {9, 10}}, {"name", "VX-IR1"}}})},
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
