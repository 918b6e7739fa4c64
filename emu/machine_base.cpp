// The ports of the built-in machine and its RAID controller's identity.
#include "emu/default_machine.h"
#include "wire/product/pci_ids.h"
#include "wire/vki/flash_product.h"

namespace emu {

namespace {

// Every element of the braces is a pair led by a string, which is what makes nlohmann build an
// object from them. One element of another shape would turn the whole into an array, and
// validatePortKind refuses a "controller" that is no object. Members may mix hexText texts and
// plain numbers because getUnsigned reads both.
Json raidController() {
  return Json{
      {"pci_vendor_id", hexText(kFamilyPciVendorId, 4)},
      {"pci_device_id", hexText(kRaidChipDeviceIds[6], 4)},
      {"pci_sub_vendor_id", hexText(kOemPciVendorId, 4)},
      {"pci_sub_device_id", "0x4240"},
      {"chip_revision", "C0"},
      {"product_name", "Vantorix VX-4240-16i"},
      {"serial_no", "VXR4C2A0178"},
      {"package_version", "52.24.0-4872"},
      {"image_check_word", hexText(flash_product::kEmulatedFamilyWord, 8)},
      {"images",
       Json::array({
           {{"name", "BIOS"}, {"version", "7.24.01.0_0x07180100"}},
           {{"name", "APP"}, {"version", "5.240.02-3957"}},
           {{"name", "PCLI"}, {"version", "07.24.03.00"}},
           {{"name", "BTBL"}, {"version", "7.10.00.00-0019"}},
           {{"name", "NVDT"}, {"version", "5.2400.00-0221"}},
           {{"name", "HIIM"}, {"version", "07.24.04.00"}},
       })},
      {"oem", 2},
      {"host_interface", 0x02},
      {"pcie_link_speed", 3},
      {"device_interface", 0x60},
      {"back_end_port_count", 16},
      {"max_arms", 32},
      {"max_spans", 8},
      {"max_arrays", 128},
      {"max_lds", 64},
      {"max_lds_per_array", 16},
      {"max_concurrent_cmds", 1008},
      {"max_sge_count", 60},
      {"max_data_transfer_size", 2048},
      {"max_strips_per_io", 42},
      {"nvram_size", 128},
      {"memory_size", 8192},
      {"flash_size", 16},
      {"fw_cache_size", 7552},
      {"fw_forward_compat_version", 0},
      {"fw_backward_compat_version", 0},
  };
}

void basePorts(Json &machine) {
  // A missing "ports" is created here as null, and the first push_back turns it into an array.
  Json &ports = machine["ports"];
  // The chipset's SATA ports: another vendor's driver.
  ports.push_back({{"port", 0}, {"driver", "storahci"}, {"pci", {{"bus", 0}, {"device", 23}}}});
  // This number must differ from 0, the port above, or validateMembers refuses the machine as
  // listing a port twice. The "controller" member alone makes portKind answer RaidController.
  ports.push_back({{"port", kDefaultRaidPort},
                   {"driver", "vxraid"},
                   {"pci", {{"bus", 0x17}, {"device", 0}, {"function", 0}}},
                   {"pcie_link", {{"width", 8}, {"speed", 3}}},
                   {"controller", raidController()}});
  machine["clock"] = {{"offset_ms", 0}};
  // An explicit array is needed: a null here would count as present with the wrong type, and
  // findArray would throw.
  machine["faults"] = Json::array();
}

const DefaultMachinePart part(0, basePorts);

} // namespace

} // namespace emu
