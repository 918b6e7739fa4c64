// The RAID engine of an IR3 adapter as its state holds it: the adapter's "volumes" and
// "hot_spares",
//
//   "volumes": [{"handle": 288, "raid_level": 1, "state": "optimal", "members": [9, 10],
//                "name": "VX-IR1", "wwid": "0x600605B0091B2D20", "write_cache": false,
//                "foreign": false, "oce_allowed": false, "bad_block_table_full": false,
//                "blocks": 1953523120,
//                "operation": {"kind": "cc", "started_ms": 0, "seconds": 3600}}],
//   "hot_spares": [12]
//
// members and spares naming drives of the topology by device id (a drive's device handle);
// a member's "raid_state" on its drive ("optimal" when absent; a rebuilding member is out of
// sync), "certified" not 0 on a drive the firmware does not certify (as a drive's record
// says it), and "protection_information" true on a drive that carries it ("protection_enabled"
// false: formatted without it). RAID levels: 0, 1, 10 and 17
// (1E). A foreign volume is inactive, each in a configuration of its own after the active one.
// Physical disk numbers stay with their disks, as the firmware keeps them: a disk that joins
// takes the lowest free number, one that leaves frees its own ("phys_disk_numbers": the
// handle of each number, null for a free one, kept by every RAID action that changes the
// disks); without that member the disks are numbered in order, the members of every volume,
// then the spares.
// The pages (emu/ioc/ioc_raid_pages.cpp) read it; RAID ACTION (emu/ioc/ioc_raid_engine.cpp)
// changes it; a running operation ends on the emulated clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emu/json_access.h"

namespace emu {

struct MpiExchange;

// The blocks each member keeps for the configuration.
inline constexpr uint64_t kRaidMetadataBlocks = 2048;

struct RaidVolume {
  uint16_t handle = 0;
  uint8_t type = 0;  // MPI volume type
  uint8_t state = 0; // MPI volume state
  uint32_t stripeBlocks = 128;
  std::vector<uint16_t> members;
  std::string name;
  uint64_t wwid = 0;
  bool foreign = false;
  bool writeCache = false;
  bool oceAllowed = false;
  bool badBlockTableFull = false;
  uint64_t blocks = 0; // 0: as the members give it
  std::string operation; // "", "cc", "bgi", "resync", "oce"
  uint64_t startedMs = 0;
  uint64_t seconds = 0;
};

// The adapter's volumes (none for an IT adapter), and its spares.
std::vector<RaidVolume> raidVolumes(const Json &adapter);
std::vector<uint16_t> raidHotSpares(const Json &adapter);
// A number no disk holds in the list below.
inline constexpr uint16_t kRaidFreeNumber = 0xFFFF;
// The physical disks by number: the handle of each number, kRaidFreeNumber for a free one.
std::vector<uint16_t> raidPhysDisks(const Json &adapter);
// Whether the drive `id` holds a RAID physical disk number (raidPhysDisks), without numbering
// them all when nothing names it.
bool raidPhysDisk(const Json &adapter, uint16_t id);
// How many disks the list holds.
size_t raidPhysDiskCount(const std::vector<uint16_t> &disks);
// A disk's number, 0xFF when the drive is no physical disk.
uint8_t raidPhysDiskNumber(const std::vector<uint16_t> &disks, uint16_t handle);
// Keeps the numbers as they stand in "phys_disk_numbers" (before and after a change of the
// disks, so that the disks that stay keep theirs).
void keepRaidPhysDiskNumbers(Json &adapter);

// The volume's size in blocks and its block size (the members' largest).
uint64_t raidVolumeBlocks(const Json &adapter, const RaidVolume &v);
uint16_t raidVolumeBlockSize(const Json &adapter, const RaidVolume &v);
// The status flags its page 0 reports.
uint32_t raidVolumeStatusFlags(const RaidVolume &v);

// A drive's object in "drives" by device id, or null.
Json *raidDriveJson(Json &adapter, uint16_t id);
const Json *raidDriveJson(const Json &adapter, uint16_t id);
// A member's state name ("optimal" when the drive has none; "missing" when it is gone).
std::string raidMemberState(const Json &adapter, uint16_t id);

// Ends the operations whose time is up (before every MPI request of an IR3 adapter).
void raidEngineTick(MpiExchange &x);

} // namespace emu
