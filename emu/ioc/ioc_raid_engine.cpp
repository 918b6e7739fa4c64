// RAID ACTION on an IR3 adapter: the firmware's side of volume creation and deletion, member
// offline and online (a rebuild that runs on the emulated clock), import of a foreign volume,
// write cache and name, global hot spares, consistency check and capacity expansion, the
// progress indicator and the compatibility check. Each action checks what firmware would
// (a drive already used, the drive counts, the limits of IOC page 6) and answers a refusal
// with an IOC status, changing nothing.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "emu/clock.h"
#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/ioc_events.h"
#include "emu/ioc/ioc_exchange.h"
#include "emu/ioc/ioc_raid_model.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/raid_action.h"
#include "wire/mpi/raid_pages.h"
#include "wire/product/event_catalogue.h"

namespace emu {

namespace {

using namespace mpi_wire;
using namespace event_catalogue;

// Seconds each operation takes.
constexpr uint64_t kOperationSeconds = 3600;

// The fallback serves both an adapter without "raid_limits" and one that leaves out this key.
// Values are read with 255 as their upper bound, the "capabilities" mask included.
uint64_t limit(const Json &adapter, const char *key, uint64_t fallback) {
  const Json *raid = findObject(adapter, "raid_limits");
  return raid != nullptr ? getUnsigned(*raid, key, fallback, 255) : fallback;
}

// Points into the adapter's own array so that callers can edit the volume in place. Adding to or
// erasing from "volumes" can leave the pointer dangling, so it must not be used after that.
Json *volumeJson(Json &adapter, uint16_t handle) {
  Json *volumes = findArray(adapter, "volumes");
  for (size_t i = 0; volumes != nullptr && i < volumes->size(); ++i) {
    Json &v = (*volumes)[i];
    if (v.is_object() && getUnsigned(v, "handle", 0, 0xFFFF) == handle) return &v;
  }
  return nullptr;
}

// Searches the decoded copies. The actions work with a pair: this copy keeps the state from before
// the action, for checks and event logs, while the JSON from volumeJson takes the edits.
const RaidVolume *findVolume(const std::vector<RaidVolume> &volumes, uint16_t handle) {
  for (const RaidVolume &v : volumes) {
    if (v.handle == handle) return &v;
  }
  return nullptr;
}

// raidPhysDisks is indexed by physical disk number and holds device handles, so this looks for a
// value, not a position.
bool inUse(const Json &adapter, uint16_t drive) {
  const std::vector<uint16_t> disks = raidPhysDisks(adapter);
  return std::find(disks.begin(), disks.end(), drive) != disks.end();
}

uint64_t now(const MpiExchange &x) { return clockMilliseconds(x.io.machine); }

// A member's MPI physical disk state.
uint8_t memberState(const std::string &state) {
  if (state == "offline") return kMpiRaidPdStateOffline;
  if (state == "rebuilding") return kMpiRaidPdStateRebuilding;
  if (state == "online") return kMpiRaidPdStateOnline;
  // Any other string lands here, "optimal" among them, which is also what a drive without
  // "raid_state" counts as.
  return kMpiRaidPdStateOptimal;
}

// Stores only the kind, the start time and the length; indicator works out the progress from the
// clock on each request. It replaces an operation already there, so callers working on an existing
// volume first check that none runs.
void startOperation(Json &volume, const char *kind, const Json &machine) {
  volume["operation"] = {{"kind", kind}, {"started_ms", clockMilliseconds(machine)}, {"seconds", kOperationSeconds}};
}

// Gives the "raid_level" number kept in the JSON, where 17 stands for RAID 1E. Whatever is neither
// RAID 0 nor 1E becomes 1, which holds because createVolume has already refused other types.
uint64_t levelOf(uint8_t type) {
  return type == kMpiRaidVolTypeRaid0 ? 0 : type == kMpiRaidVolTypeRaid1E ? 17 : 1;
}

// Progress is elapsed time over the operation's length, applied to the volume's blocks. With
// 1,000,000 blocks, 3600 seconds and 900 of them gone, 250,000 are done, 750,000 remain and the
// elapsed time reads 900. Nothing in the adapter is changed.
void indicator(MpiExchange &x, const RaidVolume &v) {
  const uint64_t total = raidVolumeBlocks(x.adapter, v);
  uint32_t op = 0x0F; // no operation runs: an operation code the library reports nothing for
  if (v.operation == "bgi") op = kMpiRaidOpBackgroundInit;
  if (v.operation == "oce") op = kMpiRaidOpOce;
  if (v.operation == "cc") op = kMpiRaidOpConsistencyCheck;
  if (v.operation == "resync") op = kMpiRaidOpResync;
  uint64_t elapsedMs = 0;
  const uint64_t now = clockMilliseconds(x.io.machine);
  // The comparison guards the unsigned subtraction: a start time later than the clock would
  // otherwise wrap to a huge elapsed time.
  if (!v.operation.empty() && now > v.startedMs) elapsedMs = now - v.startedMs;
  // At least one second, so a length of 0 cannot cause a division by zero below.
  const uint64_t span = std::max<uint64_t>(v.seconds, 1) * 1000;
  // Capped at the full length, so an operation past its end reports 0 blocks remaining instead of
  // wrapping below zero.
  elapsedMs = std::min(elapsedMs, span);
  // Floating point keeps the product from overflowing: 2^43 blocks times 3,600,000 ms is about
  // 3.2e19, more than 64 bits hold.
  const long double done = static_cast<long double>(total) * elapsedMs / span;
  x.reply.put64(offsetof(MPI_RAID_ACTION_REPLY, totalBlocks), total);
  x.reply.put64(offsetof(MPI_RAID_ACTION_REPLY, blocksRemaining), v.operation.empty() ? 0 : total - static_cast<uint64_t>(done));
  x.reply.put32(offsetof(MPI_RAID_ACTION_REPLY, flags), op | (v.operation.empty() ? 0 : kMpiRaidIndicatorElapsedValid));
  x.reply.put32(offsetof(MPI_RAID_ACTION_REPLY, elapsedSeconds), static_cast<uint32_t>(elapsedMs / 1000));
  x.status(MPI_IOCSTATUS_SUCCESS);
}

// Every refusal comes before the first change to the adapter: the new volume is built in a local
// object and joins "volumes" only after the size check. A new check belongs above that point too.
void createVolume(MpiExchange &x) {
  Bytes data = x.written();
  const size_t head = offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, physDisk);
  if (data.size() < head) return x.status(MPI_IOCSTATUS_INVALID_FIELD);
  const uint8_t count = data.u8(offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, numPhysDisks));
  const uint8_t type = data.u8(offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, volumeType));
  // The fixed part had to be complete before the count could be read from it; now each disk entry
  // needs 4 more bytes, so 2 drives need the head plus 8.
  if (data.size() < head + 4u * count) return x.status(MPI_IOCSTATUS_INVALID_FIELD);
  const uint32_t caps = static_cast<uint32_t>(limit(x.adapter, "capabilities", 0x0E));
  uint64_t minDrives = 0, maxDrives = 0;
  uint32_t cap = 0;
  switch (type) {
  case kMpiRaidVolTypeRaid0:
    minDrives = limit(x.adapter, "min_drives_raid0", 2), maxDrives = limit(x.adapter, "max_drives_raid0", 10), cap = kMpiIoc6CapabilityStripe;
    break;
  case kMpiRaidVolTypeRaid1:
    minDrives = limit(x.adapter, "min_drives_raid1", 2), maxDrives = limit(x.adapter, "max_drives_raid1", 2), cap = kMpiIoc6CapabilityMirror;
    break;
  case kMpiRaidVolTypeRaid1E:
    minDrives = limit(x.adapter, "min_drives_raid1e", 3), maxDrives = limit(x.adapter, "max_drives_raid1e", 10), cap = kMpiIoc6CapabilityMirrorEnhanced;
    break;
  default:
    return x.status(MPI_IOCSTATUS_INVALID_FIELD);
  }
  // The type's capability bit must be set and the count within its range. By default RAID 1 takes
  // exactly 2 drives, as its minimum and maximum are both 2, while RAID 1E takes 3 to 10.
  if ((caps & cap) == 0 || count < minDrives || count > maxDrives) return x.status(MPI_IOCSTATUS_INVALID_FIELD);
  const std::vector<RaidVolume> volumes = raidVolumes(x.adapter);
  size_t native = 0;
  // Foreign volumes do not count towards the limit: by default one native and one foreign volume
  // still leave room for another, two native ones do not.
  for (const RaidVolume &v : volumes) native += v.foreign ? 0 : 1;
  if (native >= limit(x.adapter, "max_volumes", 2)) return x.status(MPI_IOCSTATUS_INSUFFICIENT_RESOURCES);
  // The request's drives are added before comparing: at the default limit of 14, a count of 12
  // accepts 2 more drives and refuses 3.
  if (raidPhysDiskCount(raidPhysDisks(x.adapter)) + count > limit(x.adapter, "max_phys_disks", 14)) {
    return x.status(MPI_IOCSTATUS_INSUFFICIENT_RESOURCES);
  }
  const auto topology = iocTopology(x.adapter);
  Json members = Json::array();
  uint16_t blockSize = 0;
  for (uint8_t i = 0; i < count; ++i) {
    const uint16_t handle = data.u16(head + 4u * i + offsetof(MPI_RAID_VOLUME_CREATION_PHYS_DISK, physDiskDevHandle));
    const TopoDrive *d = topology->drive(handle);
    // Peripheral type 0 is a SCSI direct-access disk. The drive must also be larger than the RAID
    // metadata area, or no room would be left for data.
    if (d == nullptr || d->peripheralType != 0 || d->rawBlocks <= kRaidMetadataBlocks) {
      return x.status(MPI_IOCSTATUS_INVALID_FIELD);
    }
    // The second search catches a handle named twice in the same request, which the adapter's disk
    // table cannot show yet.
    if (inUse(x.adapter, handle) || std::find(members.begin(), members.end(), Json(handle)) != members.end()) {
      return x.status(MPI_IOCSTATUS_INVALID_STATE); // a drive already used
    }
    // Zero means no drive has been taken yet; from the second drive on, the block size must match
    // the first.
    if (blockSize != 0 && d->blockSize != blockSize) return x.status(MPI_IOCSTATUS_INVALID_FIELD);
    blockSize = d->blockSize;
    members.push_back(handle);
  }
  // A new volume takes the highest free handle below the adapter's maximum device handle.
  uint16_t handle = static_cast<uint16_t>(iocMaxDevHandle(x.adapter) - 1);
  while (handle > 0 && (findVolume(volumes, handle) != nullptr || topology->drive(handle) != nullptr)) --handle;
  // The search ran down to 0, which is kept as the sign that no handle is free. With a maximum of
  // 100, 99 a volume and 98 a drive, the new volume gets 97.
  if (handle == 0) return x.status(MPI_IOCSTATUS_INSUFFICIENT_RESOURCES);
  Json volume = {{"handle", handle}, {"raid_level", levelOf(type)}, {"state", "optimal"}, {"members", members}};
  // 17 zeroed bytes for a 16-byte field: a name that fills the field still ends in a zero, and a
  // shorter one stops at its own.
  char name[17] = {};
  std::memcpy(name, data.sub(offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, name), 16).data(),
              data.sub(offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, name), 16).size());
  volume["name"] = std::string(name);
  const uint32_t stripe = data.u32(offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, stripeSize));
  // RAID 1 has no stripe, and a size of 0 leaves the member out too.
  if (type != kMpiRaidVolTypeRaid1 && stripe != 0) volume["stripe_blocks"] = stripe;
  // A stand-alone volume with just type and members, enough to ask raidVolumeBlocks how many
  // blocks these drives can offer.
  RaidVolume shape;
  shape.type = type;
  for (const Json &m : members) shape.members.push_back(m.get<uint16_t>());
  const uint64_t room = raidVolumeBlocks(x.adapter, shape);
  // The host sends the last block address, so 999 means 1000 blocks. An address of all ones wraps
  // to 0 here, which is why 0 is refused along with sizes beyond the room.
  const uint64_t asked = data.u64(offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, volumeMaxLba)) + 1;
  if (asked == 0 || asked > room) return x.status(MPI_IOCSTATUS_INVALID_FIELD);
  volume["blocks"] = asked;
  volume["write_cache"] = (data.u32(offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, volumeSettings)) &
                           kMpiRaidVolSettingsWriteCacheMask) == kMpiRaidVolSettingsWriteCacheEnable;
  const bool bgi =
      (data.u32(offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, volumeCreationFlags)) & kMpiRaidVolCreateBackgroundInit) != 0;
  if (bgi) startOperation(volume, "bgi", x.io.machine);
  // Clears what an earlier membership left on the drives; a leftover "offline" would make the new
  // volume's member count as offline from the start.
  for (const Json &m : members) {
    if (Json *d = raidDriveJson(x.adapter, m.get<uint16_t>())) d->erase("raid_state");
  }
  // Each change to "volumes" or "hot_spares" in these actions stands between two of these calls.
  // The host addresses disks by number, so new code that adds or removes disks needs the same
  // pair.
  keepRaidPhysDiskNumbers(x.adapter);
  arrayMember(x.adapter, "volumes").push_back(volume);
  keepRaidPhysDiskNumbers(x.adapter);
  logVolumeEvent(x.adapter, now(x), kEventVolumeCreated, handle);
  if (bgi) logVolumeEvent(x.adapter, now(x), kEventBgiStarted, handle);
  // The new handle goes out as 16 bits at the offset where the indicator action puts its total
  // blocks; the reply's own volume handle field still echoes the request.
  x.reply.put16(offsetof(MPI_RAID_ACTION_REPLY, totalBlocks), handle);
  x.setChanged();
  x.status(MPI_IOCSTATUS_SUCCESS);
}

// Walks the array itself instead of using volumeJson because the erase needs the position. It
// takes the handle, not a pointer, since the volume's JSON is gone afterwards.
void deleteVolume(MpiExchange &x, uint16_t handle) {
  Json *volumes = findArray(x.adapter, "volumes");
  for (size_t i = 0; volumes != nullptr && i < volumes->size(); ++i) {
    Json &v = (*volumes)[i];
    if (!v.is_object() || getUnsigned(v, "handle", 0, 0xFFFF) != handle) continue;
    for (const Json &m : v.value("members", Json::array())) {
      if (Json *d = raidDriveJson(x.adapter, static_cast<uint16_t>(asUnsigned(m, "volume member", 0xFFFF)))) {
        d->erase("raid_state");
      }
    }
    // Read before the erase: v refers to the element being removed, yet the flag decides below
    // whether a second event is logged.
    const bool foreign = getBool(v, "foreign", false);
    keepRaidPhysDiskNumbers(x.adapter);
    volumes->erase(volumes->begin() + static_cast<std::ptrdiff_t>(i));
    keepRaidPhysDiskNumbers(x.adapter);
    logVolumeEvent(x.adapter, now(x), kEventVolumeDeleted, handle);
    if (foreign) logEvent(x.adapter, now(x), kEventForeignCleared);
    x.setChanged();
    return x.status(MPI_IOCSTATUS_SUCCESS);
  }
  x.status(MPI_IOCSTATUS_INVALID_FIELD);
}

// Offline and online of a member: offline degrades a redundant volume (fails a RAID 0);
// online of an offline member starts its rebuild.
void memberAction(MpiExchange &x, const RaidVolume &v, Json &volume, uint8_t physDiskNum, bool online) {
  const std::vector<uint16_t> disks = raidPhysDisks(x.adapter);
  if (physDiskNum >= disks.size()) return x.status(MPI_IOCSTATUS_INVALID_FIELD);
  const uint16_t drive = disks[physDiskNum];
  // The number may be valid and still belong to another volume or to a hot spare; such a disk is
  // refused here.
  if (std::find(v.members.begin(), v.members.end(), drive) == v.members.end()) {
    return x.status(MPI_IOCSTATUS_INVALID_FIELD);
  }
  Json *d = raidDriveJson(x.adapter, drive);
  if (d == nullptr) return x.status(MPI_IOCSTATUS_INVALID_STATE);
  const std::string state = getString(*d, "raid_state", "optimal");
  if (!online) {
    if (state == "offline") return x.status(MPI_IOCSTATUS_INVALID_STATE);
    (*d)["raid_state"] = "offline";
    // RAID 0 has no second copy, so losing one member fails the volume; the other types go on
    // degraded.
    const uint8_t after = v.type == kMpiRaidVolTypeRaid0 ? kMpiRaidVolStateFailed : kMpiRaidVolStateDegraded;
    volume["state"] = after == kMpiRaidVolStateFailed ? "failed" : "degraded";
    // A rebuild cannot outlive a member going offline, so it is dropped. Any other operation stays
    // in place.
    if (v.operation == "resync") volume.erase("operation");
    logDriveState(x.adapter, now(x), drive, memberState(state), kMpiRaidPdStateOffline);
    logVolumeState(x.adapter, now(x), v.handle, v.state, after);
  } else {
    if (state != "offline") return x.status(MPI_IOCSTATUS_INVALID_STATE);
    // A RAID 0 has nothing to rebuild from. A volume also holds one operation at a time, so with
    // two members offline the second must wait until the first one's rebuild is gone.
    if (v.type == kMpiRaidVolTypeRaid0 || !v.operation.empty()) return x.status(MPI_IOCSTATUS_INVALID_STATE);
    (*d)["raid_state"] = "rebuilding";
    // The volume's "state" is left as it was: starting a rebuild does not make it optimal.
    startOperation(volume, "resync", x.io.machine);
    logDriveState(x.adapter, now(x), drive, kMpiRaidPdStateOffline, kMpiRaidPdStateRebuilding);
    logDriveEvent(x.adapter, now(x), kEventRebuildStarted, drive);
  }
  x.setChanged();
  x.status(MPI_IOCSTATUS_SUCCESS);
}

void createSpare(MpiExchange &x, uint32_t word) {
  // The upper half of the action data word is the drive's handle: 0x000B0000 names handle 11. The
  // lower half is not looked at.
  const uint16_t handle = static_cast<uint16_t>(word >> 16);
  const auto topology = iocTopology(x.adapter);
  const TopoDrive *d = topology->drive(handle);
  if (d == nullptr || d->peripheralType != 0) return x.status(MPI_IOCSTATUS_INVALID_FIELD);
  if (inUse(x.adapter, handle)) return x.status(MPI_IOCSTATUS_INVALID_STATE);
  // Both limits use "at or above" because one disk is about to be added: with the default of 2
  // spares, a third is refused.
  if (raidHotSpares(x.adapter).size() >= limit(x.adapter, "max_hot_spares", 2) ||
      raidPhysDiskCount(raidPhysDisks(x.adapter)) >= limit(x.adapter, "max_phys_disks", 14)) {
    return x.status(MPI_IOCSTATUS_INSUFFICIENT_RESOURCES);
  }
  keepRaidPhysDiskNumbers(x.adapter);
  arrayMember(x.adapter, "hot_spares").push_back(handle);
  keepRaidPhysDiskNumbers(x.adapter);
  logDriveEvent(x.adapter, now(x), kEventSpareCreated, handle);
  x.setChanged();
  x.status(MPI_IOCSTATUS_SUCCESS);
}

void deleteSpare(MpiExchange &x, uint8_t physDiskNum) {
  const std::vector<uint16_t> disks = raidPhysDisks(x.adapter);
  Json *spares = findArray(x.adapter, "hot_spares");
  if (physDiskNum >= disks.size() || spares == nullptr) return x.status(MPI_IOCSTATUS_INVALID_FIELD);
  for (size_t i = 0; i < spares->size(); ++i) {
    // Goes from disk number to handle to the place in "hot_spares". A volume member's number finds
    // no match and ends in the refusal below. The disk table is a copy, so the handle can still be
    // logged after the erase.
    if (asUnsigned((*spares)[i], "hot spare", 0xFFFF) != disks[physDiskNum]) continue;
    keepRaidPhysDiskNumbers(x.adapter);
    spares->erase(spares->begin() + static_cast<std::ptrdiff_t>(i));
    keepRaidPhysDiskNumbers(x.adapter);
    logDriveEvent(x.adapter, now(x), kEventSpareDisabled, disks[physDiskNum]);
    x.setChanged();
    return x.status(MPI_IOCSTATUS_SUCCESS);
  }
  x.status(MPI_IOCSTATUS_INVALID_FIELD);
}

void startFunction(MpiExchange &x, const RaidVolume &v, Json &volume, uint32_t word) {
  // Comes before the function code is looked at, so a busy or foreign volume answers invalid state
  // even for an unknown function.
  if (v.foreign || !v.operation.empty()) return x.status(MPI_IOCSTATUS_INVALID_STATE);
  if (word == kMpiRaidFunctionConsistencyCheck) {
    // The check compares redundant data, so RAID 0 has nothing to check, and a degraded or failed
    // volume is refused as well.
    if (v.type == kMpiRaidVolTypeRaid0 || v.state != kMpiRaidVolStateOptimal) {
      return x.status(MPI_IOCSTATUS_INVALID_STATE);
    }
    for (const RaidVolume &other : raidVolumes(x.adapter)) {
      if (other.operation == "cc") return x.status(MPI_IOCSTATUS_INVALID_STATE); // one at a time
    }
    startOperation(volume, "cc", x.io.machine);
    logVolumeEvent(x.adapter, now(x), kEventCcStarted, v.handle);
  } else if (word == kMpiRaidFunctionOce) {
    if (!v.oceAllowed) return x.status(MPI_IOCSTATUS_INVALID_STATE);
    startOperation(volume, "oce", x.io.machine);
    logVolumeEvent(x.adapter, now(x), kEventReconStarted, v.handle);
  } else {
    return x.status(MPI_IOCSTATUS_INVALID_FIELD);
  }
  x.setChanged();
  x.status(MPI_IOCSTATUS_SUCCESS);
}

void stopFunction(MpiExchange &x, const RaidVolume &v, Json &volume, uint32_t word) {
  // The stop must name the operation that runs: stopping a consistency check during an expansion
  // is refused. A background initialisation or a rebuild matches neither code, so it cannot be
  // stopped here.
  const char *kind = word == kMpiRaidFunctionConsistencyCheck ? "cc" : word == kMpiRaidFunctionOce ? "oce" : "";
  if (v.operation != kind) return x.status(MPI_IOCSTATUS_INVALID_STATE);
  // The start time goes with the operation, so a later start begins again from zero.
  volume.erase("operation");
  if (word == kMpiRaidFunctionConsistencyCheck) logVolumeEvent(x.adapter, now(x), kEventCcAborted, v.handle);
  x.setChanged();
  x.status(MPI_IOCSTATUS_SUCCESS);
}

// The compatibility check of a candidate disk against a volume, or alone (its own handle the
// source): its block size, and protection information only on drives that carry it, on
// unless the drive was formatted without it.
void compatibilityCheck(MpiExchange &x) {
  Bytes input = x.written();
  if (input.size() < sizeof(MPI_RAID_COMPATIBILITY_INPUT)) return x.status(MPI_IOCSTATUS_INVALID_FIELD);
  const uint16_t source = input.u16(offsetof(MPI_RAID_COMPATIBILITY_INPUT, sourceDevHandle));
  const uint16_t candidate = input.u16(offsetof(MPI_RAID_COMPATIBILITY_INPUT, candidateDevHandle));
  const uint32_t flags = input.u32(offsetof(MPI_RAID_COMPATIBILITY_INPUT, flags));
  const bool againstVolume = (flags & kMpiRaidCompatibilityCandidateVolume) != 0;
  const std::vector<RaidVolume> volumes = raidVolumes(x.adapter);
  // The flag chooses the rule: with it the source must be a known volume, without it source and
  // candidate must be the same handle, so 9 against 10 is refused.
  if (againstVolume ? findVolume(volumes, source) == nullptr : source != candidate) {
    return x.status(MPI_IOCSTATUS_INVALID_FIELD);
  }
  const Json *d = raidDriveJson(x.adapter, candidate);
  const auto topology = iocTopology(x.adapter);
  const TopoDrive *drive = topology->drive(candidate);
  // Both views of the drive are needed: the JSON record for the protection members, the topology
  // for its type and block size.
  if (d == nullptr || drive == nullptr || drive->peripheralType != 0) return x.status(MPI_IOCSTATUS_INVALID_FIELD);
  // "protection_enabled" is read only on a capable drive, so alone it has no effect; a capable
  // drive without it counts as enabled.
  uint8_t pi = 0;
  if (getBool(*d, "protection_information", false)) {
    pi = kMpiRaidCompatibilityPiCapable;
    if (getBool(*d, "protection_enabled", true)) pi |= kMpiRaidCompatibilityPiEnabled;
  }
  x.reply.put32(kMpiRaidCompatibilityGenericAt, drive->blockSize == 4096 ? kMpiRaidCompatibility4kBlocks : 0);
  x.reply.put8(kMpiRaidCompatibilityOemAt, pi);
  x.status(MPI_IOCSTATUS_SUCCESS);
}

void raidAction(MpiExchange &x) {
  Bytes request = x.frame();
  const uint8_t action = request.u8(offsetof(MPI_RAID_ACTION_REQUEST, action));
  const uint16_t handle = request.u16(offsetof(MPI_RAID_ACTION_REQUEST, volDevHandle));
  const uint8_t physDiskNum = request.u8(offsetof(MPI_RAID_ACTION_REQUEST, physDiskNum));
  const uint32_t word = request.u32(offsetof(MPI_RAID_ACTION_REQUEST, actionDataWord));
  // The request's fields are echoed before any check, so a refusal carries them too. The message
  // length counts 32-bit words, hence the division by 4.
  x.reply.put8(offsetof(MPI_RAID_ACTION_REPLY, action), action);
  x.reply.put8(offsetof(MPI_RAID_ACTION_REPLY, msgLength), sizeof(MPI_RAID_ACTION_REPLY) / 4);
  x.reply.put16(offsetof(MPI_RAID_ACTION_REPLY, volDevHandle), handle);
  x.reply.put8(offsetof(MPI_RAID_ACTION_REPLY, physDiskNum), physDiskNum);
  if (iocFamily(x.adapter) != IocFamily::Ir3) return x.status(MPI_IOCSTATUS_INVALID_FUNCTION);
  // These actions need no existing volume and are answered before the handle is looked up. An
  // action that works on a volume belongs in the second switch, or it would run without that
  // lookup.
  switch (action) {
  case kMpiRaidActionCreateVolume: return createVolume(x);
  case kMpiRaidActionCreateHotSpare: return createSpare(x, word);
  case kMpiRaidActionDeleteHotSpare: return deleteSpare(x, physDiskNum);
  case kMpiRaidActionDeviceFwUpdateMode:
    // A member or spare may be held for a microcode update; any other number is no disk.
    return x.status(raidPhysDisks(x.adapter).size() > physDiskNum &&
                            raidPhysDisks(x.adapter)[physDiskNum] != kRaidFreeNumber
                        ? MPI_IOCSTATUS_SUCCESS
                        : MPI_IOCSTATUS_INVALID_FIELD);
  case kMpiRaidActionCompatibilityCheck: return compatibilityCheck(x);
  default:
    break;
  }
  // From here on the handle must name a volume, found both as decoded copy and as JSON; otherwise
  // the field is invalid.
  const std::vector<RaidVolume> volumes = raidVolumes(x.adapter);
  const RaidVolume *v = findVolume(volumes, handle);
  Json *volume = volumeJson(x.adapter, handle);
  if (v == nullptr || volume == nullptr) return x.status(MPI_IOCSTATUS_INVALID_FIELD);
  switch (action) {
  case kMpiRaidActionIndicatorStruct: return indicator(x, *v);
  case kMpiRaidActionDeleteVolume: return deleteVolume(x, handle);
  case kMpiRaidActionPhysDiskOffline: return memberAction(x, *v, *volume, physDiskNum, false);
  case kMpiRaidActionPhysDiskOnline: return memberAction(x, *v, *volume, physDiskNum, true);
  case kMpiRaidActionActivateVolume: {
    size_t native = 0;
    for (const RaidVolume &o : volumes) native += o.foreign ? 0 : 1;
    if (!v->foreign) return x.status(MPI_IOCSTATUS_INVALID_STATE);
    // An imported volume becomes native and takes up a place, so the limit applies as in
    // createVolume: by default two native volumes block the import.
    if (native >= limit(x.adapter, "max_volumes", 2)) return x.status(MPI_IOCSTATUS_INSUFFICIENT_RESOURCES);
    // Dropping the flag is the whole import; members and layout stay as they are.
    volume->erase("foreign");
    logEvent(x.adapter, now(x), kEventForeignImported);
    x.setChanged();
    return x.status(MPI_IOCSTATUS_SUCCESS);
  }
  case kMpiRaidActionChangeVolWriteCache:
    if (word != kMpiRaidWriteCacheEnable && word != kMpiRaidWriteCacheDisable) {
      return x.status(MPI_IOCSTATUS_INVALID_FIELD);
    }
    (*volume)["write_cache"] = word == kMpiRaidWriteCacheEnable;
    x.setChanged();
    return x.status(MPI_IOCSTATUS_SUCCESS);
  case kMpiRaidActionSetVolumeName: {
    Bytes name = x.written().sub(0, 16);
    std::string text(reinterpret_cast<const char *>(name.data()), name.size());
    // Cuts the name at its first zero byte. Without one, find returns npos and substr keeps all 16
    // characters.
    text = text.substr(0, text.find('\0'));
    (*volume)["name"] = text;
    x.setChanged();
    return x.status(MPI_IOCSTATUS_SUCCESS);
  }
  case kMpiRaidActionStartRaidFunction: return startFunction(x, *v, *volume, word);
  case kMpiRaidActionStopRaidFunction: return stopFunction(x, *v, *volume, word);
  default: return x.status(MPI_IOCSTATUS_INVALID_FIELD);
  }
}

const MpiRegistration raidActionRegistration(MPI_FUNCTION_RAID_ACTION, raidAction);

} // namespace

} // namespace emu
