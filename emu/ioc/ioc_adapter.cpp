/*
 * Turns an adapter's JSON object into typed values for the code that answers requests: its family,
 * PCI identity, SAS address, handle limit, PHYs and topology. The functions read the object they
 * are given and keep no state here, and absent members fall back to defaults. The topology is
 * built on the SAS address read here.
 */
#include "emu/ioc/ioc_adapter.h"

#include <algorithm>
#include <string_view>

#include "emu/topology/topology_change.h"
#include "wire/product/pci_ids.h"

namespace emu {

IocFamily iocFamily(const Json &adapter) {
  // Asked on every exchange: the text is compared where it stands.
  if (adapter.is_object()) {
    const Json::object_t &members = adapter.get_ref<const Json::object_t &>();
    const auto it = members.find(std::string_view("family"));
    if (it == members.end()) return IocFamily::It;
    if (it->second.is_string()) {
      const std::string &text = it->second.get_ref<const std::string &>();
      if (text == "it") return IocFamily::It;
      if (text == "ir3") return IocFamily::Ir3;
    }
  }
  // Reached only when the quick comparison above settled nothing: no object, a value that is not a
  // string, or an unknown name.
  const std::string family = getString(adapter, "family", "it");
  if (family == "it") return IocFamily::It;
  if (family == "ir3") return IocFamily::Ir3;
  throw StateError("adapter family " + shownText(family) + " is neither \"it\" nor \"ir3\"");
}

uint32_t iocAdapterType(IocFamily family) { return family == IocFamily::It ? 7 : 6; }

IocPciIds iocPciIds(const Json &adapter) {
  IocPciIds ids;
  ids.vendor = static_cast<uint16_t>(getUnsigned(adapter, "pci_vendor_id", kFamilyPciVendorId, 0xFFFF));
  ids.device = static_cast<uint16_t>(getUnsigned(adapter, "pci_device_id", kItChipDeviceIds[0], 0xFFFF));
  ids.revision = static_cast<uint8_t>(getUnsigned(adapter, "pci_revision", 0, 0xFF));
  // The limit is 24 bits because pciInformationOf stores the code as three bytes, lowest first:
  // the default 0x010700 becomes 00, 07, 01.
  ids.classCode = static_cast<uint32_t>(getUnsigned(adapter, "pci_class_code", 0x010700, 0xFFFFFF));
  ids.subVendor = static_cast<uint16_t>(getUnsigned(adapter, "pci_sub_vendor_id", kOemPciVendorId, 0xFFFF));
  ids.subDevice = static_cast<uint16_t>(getUnsigned(adapter, "pci_sub_device_id", 0, 0xFFFF));
  return ids;
}

uint64_t iocSasAddress(const Json &adapter) { return getUnsigned(adapter, "sas_address", 0); }

// With a limit of 0x0121, a volume on handle 0x0120 gets target id 1.
uint16_t iocMaxDevHandle(const Json &adapter) {
  const Json *facts = findObject(adapter, "facts");
  return static_cast<uint16_t>(facts != nullptr ? getUnsigned(*facts, "max_dev_handle", 0x0452, 0xFFFF) : 0x0452);
}

size_t iocPhyCount(const Json &adapter) {
  const Json *phys = findArray(adapter, "phys");
  const size_t count = phys != nullptr ? phys->size() : 0;
  return count < kIocMaxPhys ? count : kIocMaxPhys;
}

const Json *iocPhy(const Json &adapter, size_t phy) {
  const Json *phys = findArray(adapter, "phys");
  // The same cap as iocPhyCount, so with 20 entries index 15 is the last one served and 16 gives
  // null.
  if (phys == nullptr || phy >= std::min(phys->size(), kIocMaxPhys)) return nullptr;
  return &asRecord((*phys)[phy]);
}

std::shared_ptr<const TopologyModel> iocTopology(const Json &adapter) {
  return loadTopologyModel(adapter, topologyHost(adapter, iocSasAddress(adapter)));
}

} // namespace emu
