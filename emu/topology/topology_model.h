// The device topology of an emulated controller or adapter: its enclosures, its expanders with
// their PHYs and what each PHY links, and its drives with everything a drive is. It lives in
// the owner's object, a RAID controller's "controller" or a host bus adapter's "adapter":
//
//   "enclosures": [ {"device_id": 252, "slots": 12, "connector": 0, ...} ],
//   "drives":     [ {"device_id": 8, "enclosure": 252, "slot": 0, "interface": "SAS",
//                    "medium": "HDD", "blocks": 1953525168, "block_size": 512, ...} ],
//   "expanders":  [ {"sas_address": "0x500605B0000E0100", "phys": 24, "links": [...]} ]
//
// A device's "device_id" is its handle: drives, enclosures and the expanders that carry one
// share one space of ids. What a RAID controller builds over its drives (arrays, virtual
// drives, spares) is its configuration (emu/vki/cfg/cfg_model.h), which names drives by device
// id; an adapter without RAID owns a topology and no configuration.
//
// Drive members the model reads: device_id, enclosure (its device id; absent: attached
// directly), slot, host_phy (the owner's PHY a directly attached drive sits on), interface
// ("SAS", "SATA", "NVMe", "SCSI"), medium ("HDD", "SSD"), blocks (raw capacity), block_size
// (512 or 4096), physical_block_size, scsi_dev_type (0 a disk, 1 a tape, ...), sas_address,
// second_path {"sas_address"} (a dual-ported drive's other port). The rest of a drive (its
// identity texts, SCSI/ATA/NVMe answers, counters, security and microcode) are members of its
// object that the areas answering for it read through `json`.
// Enclosure members: device_id, index, slots, position, connector, status, type, level,
// partner, sas_address (its SES device's), host_phy.
// Expander members: sas_address, phys (its PHY count), type ("edge", "fanout"), device_id,
// links, enclosure (the enclosure it carries: drives by slot from PHY "slot_phys", default 8,
// the SES device on the last PHY, a virtual one), enclosure_path (1: the enclosure's second
// side, the drives' second ports and the second SES device), counters ([{"phy", "values": [4]}]: invalid
// dwords, running disparity errors, loss of dword synchronisation, PHY reset problems).
// A link: {"phy", "width", "controller_phy"} to the owner's PHYs, {"phy", "width", "expander",
// "expander_phy"} to another expander (seen from both), {"phy", "drive", "path"} a drive's
// port 0 or 1, {"phy", "enclosure", "virtual", "path"} an enclosure's SES device (path 1: the
// second one of an enclosure with a "second_path").
//
// The model owns a copy of the members it was built from: the records' "json" pointers point
// into that copy, so a model stays valid (and unchanged) however the document changes after.
// buildTopologyModel checks it and throws StateError, naming the fault, for a topology that no
// machine could hold. Its one writer is emu/topology/topology_change.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emu/json_access.h"

namespace emu {

inline constexpr uint16_t kTopoNoDevice = 0xFFFF;

// The members of an owner's object the topology is made of.
inline constexpr const char *kTopologyMembers[] = {"enclosures", "drives", "expanders"};

enum class DriveProtocol : uint8_t { Sas, Sata, Nvme, Scsi };

// The kind of device at the far end of a PHY, numbered as SAS device types are.
enum class TopoDeviceType : uint8_t { None = 0, EndDevice = 1, EdgeExpander = 2, FanoutExpander = 3 };

// One way to an end device: the PHY of its parent (the owner or an expander) it is attached to.
struct TopoAttachment {
  bool viaExpander = false; // false: a PHY of the owner
  size_t expander = 0;      // the parent expander's index
  uint8_t phy = 0;          // the parent's PHY
  uint8_t path = 0;         // the device's port: 0, or 1 for a second path
  uint64_t sasAddress = 0;  // the device's address on this path
};

struct TopoEnclosure {
  const Json *json = nullptr;
  uint16_t deviceId = 0;
  uint8_t index = 0;
  uint8_t slots = 0;
  uint8_t position = 0;
  uint8_t connector = 0;
  uint8_t status = 0;
  uint8_t type = 0;
  uint8_t level = 0;
  uint16_t partner = kTopoNoDevice;
  uint64_t sasAddress = 0; // its SES device's
  uint64_t secondSasAddress = 0; // 0: one path
  std::vector<TopoAttachment> attachments;
};

struct TopoDrive {
  const Json *json = nullptr;
  uint16_t deviceId = 0;
  uint16_t enclosure = kTopoNoDevice; // device id of the enclosure
  uint8_t enclIndex = 0xFF;
  uint8_t slot = 0xFF;
  DriveProtocol protocol = DriveProtocol::Sas;
  uint8_t medium = 0;           // 0 rotating, 1 solid state
  uint8_t peripheralType = 0;   // SCSI peripheral device type: 0 a disk, 1 a tape
  uint64_t rawBlocks = 0;
  uint16_t blockSize = 512;
  uint8_t emulatedShift = 0;    // log2(physical / logical block size)
  uint64_t sasAddress = 0;
  uint64_t secondSasAddress = 0; // 0: one path
  uint8_t targetProtocols = 0;  // the protocol bits of its SAS identify (SSP, STP/SATA)
  std::vector<TopoAttachment> attachments;
};

struct TopoPhy {
  enum class Kind { None, Owner, Expander, Drive, Enclosure };
  Kind kind = Kind::None;
  uint8_t remotePhy = 0;     // the owner's PHY, or the other expander's PHY
  size_t expander = 0;       // the other expander's index
  uint16_t device = 0;       // drive or enclosure device id
  uint64_t address = 0;      // the attached SAS address
  uint8_t targets = 0;       // the attached device's target protocol bits
  bool virtualPhy = false;
  std::array<uint32_t, 4> counters{};
};

struct TopoExpander {
  const Json *json = nullptr;
  uint16_t deviceId = kTopoNoDevice;
  uint64_t sasAddress = 0;
  TopoDeviceType type = TopoDeviceType::EdgeExpander;
  std::vector<TopoPhy> phys;
};

// What one of the owner's PHYs links to.
struct OwnerPhyLink {
  TopoDeviceType type = TopoDeviceType::None;
  uint64_t address = 0;
  uint8_t phy = 0;        // the expander's PHY (0 for an end device)
  uint16_t device = kTopoNoDevice; // the end device, or the expander's device id
};

// The owner as the topology sees it: its SAS address and its PHY count (its "phys").
struct TopologyHost {
  uint64_t sasAddress = 0;
  size_t phyCount = 0;
};

struct TopologyModel {
  std::vector<TopoEnclosure> enclosures;
  std::vector<TopoDrive> drives;
  std::vector<TopoExpander> expanders;
  std::vector<OwnerPhyLink> ownerPhys; // one per owner PHY
  uint64_t hostSasAddress = 0;         // the owner's, what its own PHYs attach
  std::shared_ptr<const Json> source;  // the members as they were; the records point into it

  const TopoDrive *drive(uint16_t deviceId) const;
  const TopoEnclosure *enclosure(uint16_t deviceId) const;
  const TopoExpander *expander(uint64_t sasAddress) const;
  const TopoExpander *expanderWithId(uint16_t deviceId) const;
};

// Limits of the model itself; a kind keeps its own (a RAID controller reports fewer).
inline constexpr size_t kTopoMaxDevices = 1024;
inline constexpr size_t kTopoMaxExpanders = 256;
inline constexpr size_t kTopoMaxEnclosureSlots = 64;

// Reads and checks the topology of an owner object (or of a copy of its members); throws
// StateError.
TopologyModel buildTopologyModel(const Json &owner, const TopologyHost &host);

// The same, held while the machine is unchanged (machineEpoch), keyed by the object's address:
// only for objects that live in the state.
std::shared_ptr<const TopologyModel> loadTopologyModel(const Json &owner, const TopologyHost &host);

// The name of a drive protocol as the "interface" member gives it.
const char *driveProtocolName(DriveProtocol protocol);

} // namespace emu
