// An MPI adapter as its firmware and driver know it: the port's "adapter" object.
//
//   "adapter": {"family": "it", "pci_device_id": "0x0090", "pci_revision": 2,
//               "pci_sub_vendor_id": "0x1FC5", "pci_sub_device_id": "0x3090",
//               "sas_address": "0x500605B0090A0000", "phys": [{}, ...],
//               "driver_version": "vxsas3-2.51.25.02", ...}
//
// "family" is "it" (an initiator-target adapter, adapter type 7) or "ir3" (integrated RAID,
// adapter type 6); the rest are read by the areas that answer for them, through the helpers
// of emu/json_access.h. Its drives, enclosures and expanders are its topology
// (emu/topology/topology_model.h).
#pragma once

#include <cstdint>

#include "emu/json_access.h"
#include "emu/topology/topology_model.h"

namespace emu {

enum class IocFamily : uint8_t { It, Ir3 };

// "family"; StateError for a name no adapter has.
IocFamily iocFamily(const Json &adapter);
// The adapter type the driver's adapter page reports for a family: 7 IT, 6 IR3.
uint32_t iocAdapterType(IocFamily family);

struct IocPciIds {
  uint16_t vendor = 0;
  uint16_t device = 0;
  uint8_t revision = 0;
  uint32_t classCode = 0;
  uint16_t subVendor = 0;
  uint16_t subDevice = 0;
};
IocPciIds iocPciIds(const Json &adapter);

// The adapter's own SAS address ("sas_address").
uint64_t iocSasAddress(const Json &adapter);
// The highest device handle its IOC facts report ("facts": {"max_dev_handle"}, default
// 0x0452); a volume's target id is this minus the volume's handle.
uint16_t iocMaxDevHandle(const Json &adapter);
// Its PHYs: the entries of "phys" (at most kIocMaxPhys are served).
inline constexpr size_t kIocMaxPhys = 16;
size_t iocPhyCount(const Json &adapter);
// The PHY's object, or null past the count.
const Json *iocPhy(const Json &adapter, size_t phy);

// The topology of the adapter, as the model holds it.
std::shared_ptr<const TopologyModel> iocTopology(const Json &adapter);

} // namespace emu
