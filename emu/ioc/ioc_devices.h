// The devices behind an MPI adapter as its firmware reports them, made from the adapter's
// topology (emu/topology/topology_model.h): every SAS end device (each port of a dual-ported
// drive, each SES device of an enclosure), its expanders, its NVMe drives and the enclosures,
// each with the handle the adapter gives it. The pages and the device requests of emu/ioc
// answer from this one view, so they agree with one another.
//
// Handles: a device's "device_id" is the handle of its first path; a drive's or enclosure's
// "second_path" {"sas_address", "handle"} names its second port (default handle: the device
// id + 0x400); an expander's "device_id" is its handle (default 0x300 + its index). The
// adapter's own PHYs have the handles 1 to the PHY count (their controller handles).
// Enclosures have handles of their own: 1 is the adapter's (what is attached directly, no
// management), a topology enclosure has "enclosure_handle" (default its index + 1) and, with
// a second SES device, "second_path": {"enclosure_handle"} for the side that device serves
// (default the handle + 0x40). Enclosure members beside the topology's: "management" ("ses",
// default, or "sgpio": no SES device), "logical_id" (default its SES device's address),
// "start_slot", "chassis_slot" (sets the chassis-slot flag), "position_flags" (the flag bits
// as they are), "oem_position", "slot_status" {"<slot>": the SEP status word last written}.
// Drive members: "access_status" (7: blocked), "link_rate" (the negotiated rate code; SATA
// 6 Gb/s, others 12 Gb/s), "pcie_link" {"supported", "negotiated"} of an NVMe drive.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "emu/json_access.h"
#include "emu/topology/topology_model.h"
#include "emu/vki/cfg/cfg_model.h"

namespace emu {

inline constexpr uint16_t kIocOwnEnclosureHandle = 1;

struct IocEnclosure {
  const CfgEnclosure *enclosure = nullptr; // null: the adapter's own
  uint8_t side = 0;                        // 1: the side of an enclosure's second SES device
  uint16_t handle = 0;
  uint64_t logicalId = 0;
  uint16_t flags = 0; // management method and position bits
  uint16_t numSlots = 0;
  uint16_t startSlot = 0;
  uint8_t chassisSlot = 0;
  uint8_t level = 0;
  uint8_t oemPosition = 0;
  uint16_t sepHandle = 0; // 0: none
};

enum class IocDeviceKind : uint8_t { Drive, Sep, Expander };

struct IocDevice {
  IocDeviceKind kind = IocDeviceKind::Drive;
  const CfgDrive *drive = nullptr;         // a drive's port
  const CfgEnclosure *enclosure = nullptr; // a SES device: its enclosure
  size_t expander = 0;                     // an expander's index in the topology
  uint8_t path = 0;
  uint16_t handle = 0;
  uint64_t sasAddress = 0;
  bool attached = false;       // linked to the adapter's fabric (an NVMe drive never is)
  bool direct = false;         // on one of the adapter's PHYs
  uint16_t parentHandle = 0;
  uint8_t parentPhy = 0;
  uint16_t enclosureHandle = kIocOwnEnclosureHandle;
  uint16_t slot = 0;
  uint32_t deviceInfo = 0;
  uint8_t accessStatus = 0;
  uint8_t linkRate = 0;
  bool nvme = false; // reported by PCIe device page 0, not SAS device page 0
};

struct IocDevices {
  std::shared_ptr<const ConfigModel> model; // the drives as the identity code knows them
  std::vector<IocEnclosure> enclosures;     // by handle
  std::vector<IocDevice> devices;           // by handle
  std::vector<uint8_t> ownerPorts;          // the port of each adapter PHY (a wide port shares one)

  const IocDevice *byHandle(uint16_t handle) const;
  // The device of the walk after `handle` (0xFFFF: the first) among the SAS devices (expanders
  // and end devices) or the NVMe drives.
  const IocDevice *next(uint16_t handle, bool nvme) const;
  const IocEnclosure *enclosure(uint16_t handle) const;
  // The drive port in a slot of an enclosure handle, or null.
  const IocDevice *inSlot(uint16_t enclosureHandle, uint16_t slot) const;
  // The expander's own device, or null.
  const IocDevice *expanderDevice(size_t expander) const;
  // The adapter's port a device is reached through (0 when it hangs from nothing).
  uint8_t portOf(const IocDevice &device) const;
};

// The adapter's devices; held while the machine is unchanged. Throws StateError for devices
// no adapter could report (a handle used twice).
std::shared_ptr<const IocDevices> iocDevices(const Json &adapter);

// The adapter's controller handle of one of its PHYs.
constexpr uint16_t iocPhyHandle(size_t phy) { return static_cast<uint16_t>(phy + 1); }

} // namespace emu
