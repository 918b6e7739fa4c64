// The RAID pages of an IR3 adapter, from its RAID engine's state (emu/ioc/ioc_raid_model.h):
// RAID configuration page 0 (the active configuration, then one per foreign volume), volume
// pages 0 and 1, physical disk pages 0 and 1.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "emu/clock.h"
#include "emu/held_model.h"
#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/ioc_devices.h"
#include "emu/ioc/ioc_events.h"
#include "emu/ioc/ioc_exchange.h"
#include "emu/ioc/ioc_raid_model.h"
#include "emu/ioc/page_store.h"
#include "wire/mpi/raid_action.h"
#include "wire/mpi/raid_pages.h"
#include "wire/product/event_catalogue.h"

namespace emu {

using namespace mpi_wire;

namespace {

// Looks a state's text up exactly, case included, in a short table. A text the table lacks raises
// StateError, with `what` telling which kind of value was wrong, so a misspelt state stops the
// request instead of turning into some default state.
uint8_t named(const std::string &text, const std::vector<std::pair<const char *, uint8_t>> &names,
              const char *what) {
  for (const auto &n : names) {
    if (text == n.first) return n.second;
  }
  throw StateError(std::string(what) + " " + shownText(text) + " is not one an adapter knows");
}

// Absence of "raid_level" never reaches this switch, as raidVolumes fills in 1 before the call.
// Any level outside the four throws, so later code that switches on the type can take its default
// branch to mean RAID 1.
uint8_t volumeType(uint64_t level) {
  switch (level) {
  case 0:
    return kMpiRaidVolTypeRaid0;
  case 1:
    return kMpiRaidVolTypeRaid1;
  case 10:
    return kMpiRaidVolTypeRaid10;
  case 17:
    return kMpiRaidVolTypeRaid1E;
  default:
    throw StateError("a volume's \"raid_level\" is 0, 1, 10 or 17");
  }
}

// "missing", which raidMemberState may return, is deliberately no key here: raidPhysDiskPage0
// turns a drive the topology lacks into "offline" before it looks the state up. A new member state
// has to be added here, or page 0 of its disk throws.
const std::vector<std::pair<const char *, uint8_t>> kMemberStates = {
    {"online", kMpiRaidPdStateOnline},     {"offline", kMpiRaidPdStateOffline},
    {"hot_spare", kMpiRaidPdStateHotSpare}, {"degraded", kMpiRaidPdStateDegraded},
    {"rebuilding", kMpiRaidPdStateRebuilding}, {"optimal", kMpiRaidPdStateOptimal}};

} // namespace

// Parses the document afresh at each call and returns copies, so a caller sees the state as of
// that call and may keep pointers into its own list only. Both native and foreign volumes come
// back, in document order, which is what numbers the foreign configurations.
std::vector<RaidVolume> raidVolumes(const Json &adapter) {
  std::vector<RaidVolume> list;
  if (iocFamily(adapter) != IocFamily::Ir3) return list;
  const Json *volumes = findArray(adapter, "volumes");
  // At most 64 volumes are read here and at most 32 members of each below; entries past those
  // bounds are ignored without being checked.
  for (size_t i = 0; volumes != nullptr && i < volumes->size() && i < 64; ++i) {
    const Json &v = (*volumes)[i];
    if (!v.is_object()) throw StateError("every entry of \"volumes\" must be an object");
    RaidVolume vol;
    vol.handle = static_cast<uint16_t>(getUnsigned(v, "handle", 0, 0xFFFF));
    vol.type = volumeType(getUnsigned(v, "raid_level", 1, 255));
    vol.state = named(getString(v, "state", "optimal"),
                      {{"missing", kMpiRaidVolStateMissing}, {"failed", kMpiRaidVolStateFailed},
                       {"initializing", kMpiRaidVolStateInitializing}, {"online", kMpiRaidVolStateOnline},
                       {"degraded", kMpiRaidVolStateDegraded}, {"optimal", kMpiRaidVolStateOptimal}},
                      "volume state");
    vol.stripeBlocks = static_cast<uint32_t>(getUnsigned(v, "stripe_blocks", 128, UINT32_MAX));
    const Json *members = findArray(v, "members");
    for (size_t m = 0; members != nullptr && m < members->size() && m < 32; ++m) {
      vol.members.push_back(static_cast<uint16_t>(asUnsigned((*members)[m], "volume member", 0xFFFF)));
    }
    vol.name = getString(v, "name", "");
    // Without a "wwid" one is built from the low 24 bits of the adapter's SAS address, moved up 12
    // bits, and the handle beneath them. With address bits 0x123456 and handle 288 (0x120) that
    // gives 0x600605B123456120. Handles up to 0xFFF stay clear of the address bits, so volumes
    // with different handles get different names.
    vol.wwid = getUnsigned(v, "wwid", 0x600605B000000000ull | (iocSasAddress(adapter) & 0xFFFFFF) << 12 | vol.handle);
    vol.foreign = getBool(v, "foreign", false);
    vol.writeCache = getBool(v, "write_cache", false);
    vol.oceAllowed = getBool(v, "oce_allowed", false);
    vol.badBlockTableFull = getBool(v, "bad_block_table_full", false);
    vol.blocks = getUnsigned(v, "blocks", 0);
    // No "operation" object leaves the kind empty, which means idle. When the object is there its
    // kind must be one of the four below, so an object without a "kind" is an error too.
    if (const Json *op = findObject(v, "operation")) {
      vol.operation = getString(*op, "kind", "");
      vol.startedMs = getUnsigned(*op, "started_ms", 0);
      vol.seconds = getUnsigned(*op, "seconds", 3600);
      if (vol.operation != "cc" && vol.operation != "bgi" && vol.operation != "resync" &&
          vol.operation != "oce") {
        throw StateError("a volume's operation \"kind\" is cc, bgi, resync or oce");
      }
    }
    list.push_back(vol);
  }
  return list;
}

std::vector<uint16_t> raidHotSpares(const Json &adapter) {
  std::vector<uint16_t> spares;
  if (iocFamily(adapter) != IocFamily::Ir3) return spares;
  const Json *list = findArray(adapter, "hot_spares");
  for (size_t i = 0; list != nullptr && i < list->size() && i < 32; ++i) {
    spares.push_back(static_cast<uint16_t>(asUnsigned((*list)[i], "hot spare", 0xFFFF)));
  }
  return spares;
}

bool raidPhysDisk(const Json &adapter, uint16_t id) {
  if (iocFamily(adapter) != IocFamily::Ir3 || id == kRaidFreeNumber) return false;
  // A drive no volume names and no spare list names has no number; anything else, or an entry
  // that is not as it should be, is answered by the whole numbering (which names the fault).
  bool named = false;
  const Json *volumes = findArray(adapter, "volumes");
  for (size_t i = 0; !named && volumes != nullptr && i < volumes->size(); ++i) {
    const Json &v = (*volumes)[i];
    const Json *members = v.is_object() ? findArray(v, "members") : nullptr;
    if (!v.is_object()) named = true;
    for (size_t m = 0; !named && members != nullptr && m < members->size(); ++m) {
      const Json &member = (*members)[m];
      // The type test has to come first: reading a text or a negative entry as an unsigned number
      // would throw here or give a wrong value. A malformed entry counts as named, which sends the
      // question on to the full numbering.
      named = !member.is_number_unsigned() || member.get<uint64_t>() == id || member.get<uint64_t>() > 0xFFFF;
    }
  }
  const Json *spares = findArray(adapter, "hot_spares");
  for (size_t i = 0; !named && spares != nullptr && i < spares->size(); ++i) {
    const Json &spare = (*spares)[i];
    named = !spare.is_number_unsigned() || spare.get<uint64_t>() == id || spare.get<uint64_t>() > 0xFFFF;
  }
  // The scan above has no limit on entries, while raidVolumes and raidHotSpares stop at theirs, so
  // being named is only a hint. The numbering decides: a disk past those limits, or one left over
  // when all numbers are taken, still gets false.
  return named && raidPhysDiskNumber(raidPhysDisks(adapter), id) != 0xFF;
}

// Builds the list in three passes: which drives are disks now, which kept numbers still hold, and
// where newcomers go. With members 9 and 10, spare 12 and kept numbers [9, 11, 10], drive 11 is no
// longer a disk and its slot turns free, then 12 takes it, giving [9, 12, 10]. Free slots at the
// end are dropped, so the last entry is always a disk.
std::vector<uint16_t> raidPhysDisks(const Json &adapter) {
  // Numbers run from 0 to 254, which leaves 0xFF to mean "no number" in the 8-bit fields of the
  // pages.
  constexpr size_t kMaxNumbers = 255;
  std::vector<uint16_t> inOrder;
  auto add = [&](uint16_t d) {
    // Each drive enters once, at its first mention, even when two volumes or a volume and the
    // spare list name it. The free mark is kept out, so a null in the kept list can't match a disk
    // below.
    if (d != kRaidFreeNumber && std::find(inOrder.begin(), inOrder.end(), d) == inOrder.end()) inOrder.push_back(d);
  };
  for (const RaidVolume &v : raidVolumes(adapter)) {
    for (uint16_t m : v.members) add(m);
  }
  for (uint16_t s : raidHotSpares(adapter)) add(s);
  // The numbers kept for the disks that still are disks; the others are free.
  std::vector<uint16_t> disks;
  const Json *kept = iocFamily(adapter) == IocFamily::Ir3 ? findArray(adapter, "phys_disk_numbers") : nullptr;
  for (size_t i = 0; kept != nullptr && i < kept->size() && i < kMaxNumbers; ++i) {
    const Json &h = (*kept)[i];
    const uint16_t handle = h.is_null() ? kRaidFreeNumber : static_cast<uint16_t>(asUnsigned(h, "phys_disk_numbers", 0xFFFF));
    const bool disk = std::find(inOrder.begin(), inOrder.end(), handle) != inOrder.end();
    const bool twice = std::find(disks.begin(), disks.end(), handle) != disks.end();
    // A slot is pushed even when its handle is dropped, since the position in the list is the
    // number: skipping it would shift every later disk down by one. A handle listed twice keeps
    // its first slot.
    disks.push_back(disk && !twice ? handle : kRaidFreeNumber);
  }
  // The others take the lowest free numbers, in order.
  for (uint16_t d : inOrder) {
    if (std::find(disks.begin(), disks.end(), d) != disks.end()) continue;
    const auto hole = std::find(disks.begin(), disks.end(), kRaidFreeNumber);
    if (hole != disks.end()) {
      *hole = d;
    } else if (disks.size() < kMaxNumbers) {
      // Reached only when no hole is left. A disk beyond the 255th gets no number and is reported
      // as 0xFF.
      disks.push_back(d);
    }
  }
  while (!disks.empty() && disks.back() == kRaidFreeNumber) disks.pop_back();
  return disks;
}

size_t raidPhysDiskCount(const std::vector<uint16_t> &disks) {
  return static_cast<size_t>(std::count_if(disks.begin(), disks.end(), [](uint16_t d) { return d != kRaidFreeNumber; }));
}

uint8_t raidPhysDiskNumber(const std::vector<uint16_t> &disks, uint16_t handle) {
  const auto at = handle == kRaidFreeNumber ? disks.end() : std::find(disks.begin(), disks.end(), handle);
  return at == disks.end() ? 0xFF : static_cast<uint8_t>(at - disks.begin());
}

// Freezes the numbering as it is derived now. With members 9 and 10 and spare 12 it writes [9, 10,
// 12]; if 9 then leaves, the second call writes [null, 10, 12]. Without the first call nothing
// would hold the old places, and 10 would slide to number 0. The new array is built in full before
// it replaces the one raidPhysDisks reads.
void keepRaidPhysDiskNumbers(Json &adapter) {
  Json numbers = Json::array();
  for (uint16_t d : raidPhysDisks(adapter)) numbers.push_back(d == kRaidFreeNumber ? Json() : Json(d));
  adapter["phys_disk_numbers"] = numbers;
}

uint64_t raidVolumeBlocks(const Json &adapter, const RaidVolume &v) {
  // A size stated in the document wins, and the members aren't looked at.
  if (v.blocks != 0) return v.blocks;
  const auto topology = iocTopology(adapter);
  uint64_t smallest = UINT64_MAX;
  for (uint16_t m : v.members) {
    const TopoDrive *d = topology->drive(m);
    // A member the topology lacks counts as 0 blocks, which brings the whole volume down to size 0
    // rather than sizing it from the members that remain.
    smallest = std::min<uint64_t>(smallest, d != nullptr ? d->rawBlocks : 0);
  }
  // UINT64_MAX still standing means a volume without members. The comparison also guards the
  // subtraction, which would wrap round for a drive no larger than the metadata.
  const uint64_t usable = smallest == UINT64_MAX || smallest <= kRaidMetadataBlocks ? 0 : smallest - kRaidMetadataBlocks;
  const uint64_t members = v.members.size();
  switch (v.type) {
  case kMpiRaidVolTypeRaid0: return usable * members;
  // RAID 10 halves the member count first, so an odd member adds nothing: five members of 1000
  // usable blocks give 2000. RAID 1E multiplies first, because it mirrors across an odd number
  // too: three members of 1000 give 1500.
  case kMpiRaidVolTypeRaid10: return usable * (members / 2);
  case kMpiRaidVolTypeRaid1E: return usable * members / 2;
  default: return usable;
  }
}

uint16_t raidVolumeBlockSize(const Json &adapter, const RaidVolume &v) {
  const auto topology = iocTopology(adapter);
  // 512 is the floor, and also the answer for a volume with no members or none that the topology
  // finds.
  uint16_t size = 512;
  for (uint16_t m : v.members) {
    const TopoDrive *d = topology->drive(m);
    if (d != nullptr) size = std::max(size, d->blockSize);
  }
  return size;
}

uint32_t raidVolumeStatusFlags(const RaidVolume &v) {
  // Inactive and enabled exclude each other; the flags below are added to either. As an operation
  // has one kind, at most one of the last four is set.
  uint32_t flags = v.foreign ? kMpiRaidVolFlagInactive : kMpiRaidVolFlagEnabled;
  if (v.oceAllowed) flags |= kMpiRaidVolFlagOceAllowed;
  if (v.badBlockTableFull) flags |= kMpiRaidVolFlagBadBlockTableFull;
  if (v.operation == "cc") flags |= kMpiRaidVolFlagConsistencyCheck;
  if (v.operation == "bgi") flags |= kMpiRaidVolFlagBackgroundInit;
  if (v.operation == "resync") flags |= kMpiRaidVolFlagResyncInProgress;
  if (v.operation == "oce") flags |= kMpiRaidVolFlagCapacityExpansion;
  return flags;
}

// The first drive with that id wins. The pointer leads into the "drives" array itself, so callers
// can edit the drive through it, but adding or removing drives makes it invalid.
Json *raidDriveJson(Json &adapter, uint16_t id) {
  Json *drives = findArray(adapter, "drives");
  for (size_t i = 0; drives != nullptr && i < drives->size(); ++i) {
    Json &d = (*drives)[i];
    // A drive without a "device_id" reads as 0xFFFF, so it can't be taken for a drive with an
    // ordinary handle.
    if (d.is_object() && getUnsigned(d, "device_id", 0xFFFF, 0xFFFF) == id) return &d;
  }
  return nullptr;
}

const Json *raidDriveJson(const Json &adapter, uint16_t id) {
  // Borrows the search of the other overload. The search assigns nothing, and the result goes back
  // out as const.
  return raidDriveJson(const_cast<Json &>(adapter), id);
}

std::string raidMemberState(const Json &adapter, uint16_t id) {
  const Json *d = raidDriveJson(adapter, id);
  return d == nullptr ? "missing" : getString(*d, "raid_state", "optimal");
}

namespace {

// Whether any of the adapter's volumes runs an operation, as its document stands.
struct VolumeOperations {
  bool any = false;
};

bool runsOperations(const Json &adapter) {
  // A reference to a heap object that is never deleted, so no destructor runs for it at exit while
  // something might still use it.
  static HeldModels<VolumeOperations> &held = *new HeldModels<VolumeOperations>;
  return held.get(adapter, [&adapter] {
    VolumeOperations ops;
    const Json *volumes = findArray(adapter, "volumes");
    for (size_t i = 0; !ops.any && volumes != nullptr && i < volumes->size(); ++i) {
      const Json &v = (*volumes)[i];
      ops.any = v.is_object() && findObject(v, "operation") != nullptr;
    }
    return ops;
  })->any;
}

} // namespace

// Nothing runs in the background: an operation ends when the first request after its time comes
// through here. It must therefore run before the request is answered, or the pages would still
// show an operation that is over.
void raidEngineTick(MpiExchange &x) {
  if (iocFamily(x.adapter) != IocFamily::Ir3) return;
  // Asked on every exchange: a document whose volumes run nothing has nothing to end.
  if (!runsOperations(x.adapter)) return;
  Json *volumes = findArray(x.adapter, "volumes");
  if (volumes == nullptr) return;
  // The clock is read only for a volume that runs an operation (most exchanges meet none).
  uint64_t now = 0;
  bool clockRead = false;
  for (Json &v : *volumes) {
    const Json *op = v.is_object() ? findObject(v, "operation") : nullptr;
    if (op == nullptr) continue;
    if (!clockRead) {
      now = clockMilliseconds(x.io.machine);
      clockRead = true;
    }
    // With "started_ms" 1000 and "seconds" 3600 the end is 3601000. A request at 5000000 ends it
    // then, but the events below carry 3601000, so the log doesn't depend on when the host
    // happened to ask. Zero seconds ends at the first tick at or after the start.
    const uint64_t end = getUnsigned(*op, "started_ms", 0) + getUnsigned(*op, "seconds", 3600) * 1000;
    if (now < end) continue;
    // The firmware logs the end when it came.
    const std::string kind = getString(*op, "kind", "");
    const uint16_t handle = static_cast<uint16_t>(getUnsigned(v, "handle", 0, 0xFFFF));
    if (kind == "resync") {
      for (const Json &m : v.value("members", Json::array())) {
        const uint16_t member = static_cast<uint16_t>(asUnsigned(m, "volume member", 0xFFFF));
        Json *d = raidDriveJson(x.adapter, member);
        // Only members marked as rebuilding are brought back; an offline member, or one whose
        // drive is gone, stays as it is and logs nothing.
        if (d == nullptr || getString(*d, "raid_state", "") != "rebuilding") continue;
        // Removing the state is what makes the drive optimal, since raidMemberState reads an
        // absent one that way.
        d->erase("raid_state");
        logDriveEvent(x.adapter, end, event_catalogue::kEventRebuildComplete, member);
        logDriveState(x.adapter, end, member, kMpiRaidPdStateRebuilding, kMpiRaidPdStateOptimal);
      }
      logVolumeState(x.adapter, end, handle, kMpiRaidVolStateDegraded, kMpiRaidVolStateOptimal);
      v["state"] = "optimal";
    }
    if (kind == "cc") logVolumeEvent(x.adapter, end, event_catalogue::kEventCcDone, handle);
    if (kind == "bgi") logVolumeEvent(x.adapter, end, event_catalogue::kEventBgiCompleted, handle);
    if (kind == "oce") logVolumeEvent(x.adapter, end, event_catalogue::kEventReconComplete, handle);
    v.erase("operation");
    // Reports the edit to the exchange. It is called only when an operation was ended, so a tick
    // that ends nothing leaves the document unmarked.
    x.setChanged();
  }
}

namespace {

// The returned pointer leads into the caller's list, which has to outlive it. An address form that
// is neither of the two below finds nothing, and the page builders then answer that there is no
// such page.
const RaidVolume *volumeAt(const std::vector<RaidVolume> &volumes, uint32_t address) {
  const uint32_t form = address & kMpiPgadFormMask;
  const uint16_t handle = static_cast<uint16_t>(address & kMpiPgadHandleMask);
  const RaidVolume *found = nullptr;
  for (const RaidVolume &v : volumes) {
    if (form == kMpiPgadRaidVolumeHandle) {
      if (v.handle == handle) found = &v;
    } else if (form == kMpiPgadRaidVolumeGetNextHandle) {
      // The walk goes by handle, not by document order, by picking the smallest handle above the
      // given one. For volumes stored as 288, 290, 289 it yields 288 from kMpiFirstHandle, then
      // 289, then 290, and after 290 nothing, which ends the walk.
      const bool after = handle == kMpiFirstHandle || v.handle > handle;
      if (after && (found == nullptr || v.handle < found->handle)) found = &v;
    }
  }
  return found;
}

bool raidVolumePage0(const Json &, const Json &adapter, uint32_t address, PageImage *page) {
  const std::vector<RaidVolume> volumes = raidVolumes(adapter);
  const RaidVolume *found = volumeAt(volumes, address);
  if (found == nullptr) return false;
  const std::vector<uint16_t> disks = raidPhysDisks(adapter);
  MPI_RAID_VOLUME_PAGE0 head = {};
  head.devHandle = found->handle;
  head.volumeState = found->state;
  head.volumeType = found->type;
  head.volumeStatusFlags = raidVolumeStatusFlags(*found);
  head.volumeSettings[0] = found->writeCache ? kMpiRaidVolSettingsWriteCacheEnable
                                             : kMpiRaidVolSettingsWriteCacheDisable;
  head.stripeSize = found->type == kMpiRaidVolTypeRaid1 ? 0 : found->stripeBlocks;
  head.blockSize = raidVolumeBlockSize(adapter, *found);
  // The cast can't lose anything, as raidVolumes reads no more than 32 members.
  head.numPhysDisks = static_cast<uint8_t>(found->members.size());
  head.supportedPhysDisks = head.numPhysDisks;
  head.reserved_37[2] = found->foreign ? kMpiRaidVolInactiveForeign : 0; // InactiveStatus at 39
  const uint64_t blocks = raidVolumeBlocks(adapter, *found);
  // The last address is one less than the count: 1953523120 blocks give 1953523119. The test keeps
  // an empty volume from wrapping round to the largest 64-bit value.
  head.maxLba = blocks == 0 ? 0 : blocks - 1;
  const size_t first = offsetof(MPI_RAID_VOLUME_PAGE0, physDisk);
  // The length covers the fixed part up to the disk array and one entry per member, with room for
  // one entry even when there are none. It has to be set here, because the loop below copies
  // entries straight into those bytes.
  keepPage(page, head, kMpiPageAttrReadOnly, first + sizeof(MPI_RAIDVOL0_PHYS_DISK) * std::max<size_t>(found->members.size(), 1));
  for (size_t i = 0; i < found->members.size(); ++i) {
    MPI_RAIDVOL0_PHYS_DISK e = {};
    e.physDiskMap = static_cast<uint8_t>(found->type == kMpiRaidVolTypeRaid1 ? (i == 0 ? 0x01 : 0x02) : 0);
    // The page names members by number, so it must use the same numbering the physical disk pages
    // answer to. A member that holds no number shows as 0xFF.
    e.physDiskNum = raidPhysDiskNumber(disks, found->members[i]);
    std::memcpy(page->bytes.data() + first + i * sizeof e, &e, sizeof e);
  }
  return true;
}

bool raidVolumePage1(const Json &, const Json &adapter, uint32_t address, PageImage *page) {
  const std::vector<RaidVolume> volumes = raidVolumes(adapter);
  const RaidVolume *found = volumeAt(volumes, address);
  if (found == nullptr) return false;
  MPI_RAID_VOLUME_PAGE1 p = {};
  p.devHandle = found->handle;
  // A longer name is cut to the field and then has no ending zero; a shorter one is followed by
  // the zeros of the cleared structure.
  std::memcpy(p.name, found->name.data(), std::min(sizeof p.name, found->name.size()));
  p.wwid = found->wwid;
  keepPage(page, p, kMpiPageAttrReadOnly);
  return true;
}

// Fills with spaces and adds no ending zero, the way SCSI INQUIRY texts are laid out: "ABC" in an
// 8-byte field is followed by five spaces. An empty value gives a field of spaces, and a longer
// one is cut.
void text(char *field, size_t size, const std::string &value) {
  std::memset(field, ' ', size);
  std::memcpy(field, value.data(), std::min(size, value.size()));
}

// The disk a page address names (the next one holding a disk for the walk), or the count when
// none: a free number names no disk.
size_t diskIndex(const std::vector<uint16_t> &disks, uint32_t address) {
  const uint32_t form = address & kMpiPgadFormMask;
  size_t index = disks.size();
  if (form == kMpiPgadPhysDiskNumber) index = address & kMpiPgadPhysDiskNumberMask;
  if (form == kMpiPgadPhysDiskHandle) {
    const uint8_t n = raidPhysDiskNumber(disks, static_cast<uint16_t>(address & kMpiPgadHandleMask));
    index = n == 0xFF ? disks.size() : n;
  }
  if (form == kMpiPgadPhysDiskGetNextNumber) {
    const uint32_t after = address & kMpiPgadPhysDiskNumberMask;
    // 0xFF starts the walk at number 0; any other value continues after it. For disks [9, free,
    // 10] the step after 0 lands on 1, finds it free and moves to 2; the step after 2 runs past
    // the end, so the walk stops.
    index = after == 0xFF ? 0 : after + 1;
    while (index < disks.size() && disks[index] == kRaidFreeNumber) ++index;
  }
  // Also catches a number asked for directly, which the form above takes over unchecked: it may
  // lie past the end or be free.
  return index < disks.size() && disks[index] != kRaidFreeNumber ? index : disks.size();
}

// The drive's identity as its INQUIRY data name it.
void identify(const TopoDrive &d, MPI_RAID_PHYS_DISK_PAGE0 *p) {
  text(p->vendorId, sizeof p->vendorId, getString(*d.json, "vendor", ""));
  text(p->productId, sizeof p->productId, getString(*d.json, "product", ""));
  text(p->productRevLevel, sizeof p->productRevLevel, getString(*d.json, "revision", ""));
  text(p->serialNum, sizeof p->serialNum, getString(*d.json, "serial", ""));
}

// A disk the adapter sees that is no physical disk of its RAID setup: asked by its handle, the
// firmware answers its page too, not configured and without a number, its whole size the
// host's (nothing of it is kept for a configuration yet).
bool freeDiskPage0(const Json &adapter, uint16_t handle, PageImage *page) {
  // Only a SAS or SATA drive that is attached gets this answer. The peripheral type below must be
  // 0, a direct access block device, so a tape drive or an enclosure has no such page.
  const IocDevice *seen = iocDevices(adapter)->byHandle(handle);
  if (seen == nullptr || seen->kind != IocDeviceKind::Drive || seen->nvme || !seen->attached) return false;
  const auto topology = iocTopology(adapter);
  const TopoDrive *d = topology->drive(handle);
  if (d == nullptr || d->peripheralType != 0) return false;
  MPI_RAID_PHYS_DISK_PAGE0 p = {};
  p.devHandle = handle;
  p.physDiskNum = 0xFF;
  identify(*d, &p);
  p.physDiskState = kMpiRaidPdStateNotConfigured;
  p.deviceMaxLba = d->rawBlocks == 0 ? 0 : d->rawBlocks - 1;
  p.hostMaxLba = p.coercedMaxLba = p.deviceMaxLba;
  p.blockSize = d->blockSize;
  keepPage(page, p, kMpiPageAttrReadOnly);
  return true;
}

bool raidPhysDiskPage0(const Json &, const Json &adapter, uint32_t address, PageImage *page) {
  const bool byHandle = (address & kMpiPgadFormMask) == kMpiPgadPhysDiskHandle;
  const uint16_t handle = static_cast<uint16_t>(address & kMpiPgadHandleMask);
  // Each drive's record asks its own page by handle: a drive nothing names is answered
  // without numbering the disks.
  if (byHandle && !raidPhysDisk(adapter, handle)) {
    return iocFamily(adapter) == IocFamily::Ir3 && freeDiskPage0(adapter, handle, page);
  }
  const std::vector<uint16_t> disks = raidPhysDisks(adapter);
  const size_t index = diskIndex(disks, address);
  if (index >= disks.size()) {
    return byHandle && iocFamily(adapter) == IocFamily::Ir3 && freeDiskPage0(adapter, handle, page);
  }
  const std::vector<uint16_t> spares = raidHotSpares(adapter);
  // Being a spare wins over the drive's own "raid_state", which is not even read for a disk in the
  // spare list.
  const bool spare = std::find(spares.begin(), spares.end(), disks[index]) != spares.end();
  const auto topology = iocTopology(adapter);
  const TopoDrive *d = topology->drive(disks[index]);
  MPI_RAID_PHYS_DISK_PAGE0 p = {};
  p.devHandle = disks[index];
  p.physDiskNum = static_cast<uint8_t>(index);
  std::string state = spare ? "hot_spare" : raidMemberState(adapter, disks[index]);
  if (spare) p.physDiskSettings[2] = kMpiRaidHotSparePoolGlobal; // HotSparePool
  if (d != nullptr) {
    identify(*d, &p);
    p.deviceMaxLba = d->rawBlocks == 0 ? 0 : d->rawBlocks - 1;
    // The host sees the drive without the metadata blocks: 1953525168 raw blocks give a device
    // maximum of 1953525167 and a host maximum of 1953523119. A drive no larger than the metadata
    // shows 0 instead of wrapping round.
    p.hostMaxLba = d->rawBlocks > kRaidMetadataBlocks ? d->rawBlocks - kRaidMetadataBlocks - 1 : 0;
    p.coercedMaxLba = p.hostMaxLba;
    p.blockSize = d->blockSize;
    if (state == "offline") p.offlineReason = 0x05; // taken offline on request
    // As a RAID controller's drive record says it: 0 certified.
    if (getUnsigned(*d->json, "certified", 0, 255) != 0) p.physDiskStatusFlags |= kMpiRaidPdStatusNotCertified;
  } else {
    // Overrides whatever was chosen above, "hot_spare" included, and so keeps "missing" from
    // reaching the table, which doesn't know it. The offline reason tells this case from a disk
    // taken offline.
    state = "offline"; // a member the adapter no longer finds
    p.offlineReason = kMpiRaidPdOfflineMissing;
  }
  p.physDiskState = named(state, kMemberStates, "member state");
  if (p.physDiskState == kMpiRaidPdStateRebuilding) p.physDiskStatusFlags |= kMpiRaidPdStatusOutOfSync;
  keepPage(page, p, kMpiPageAttrReadOnly);
  return true;
}

bool raidPhysDiskPage1(const Json &, const Json &adapter, uint32_t address, PageImage *page) {
  const std::vector<uint16_t> disks = raidPhysDisks(adapter);
  const size_t index = diskIndex(disks, address);
  // Unlike page 0 there is no answer here for a drive outside the RAID setup. A numbered disk
  // whose drive is gone does get a page, with zero paths.
  if (index >= disks.size()) return false;
  const auto topology = iocTopology(adapter);
  const TopoDrive *d = topology->drive(disks[index]);
  MPI_RAID_PHYS_DISK_PAGE1 p = {};
  p.physDiskNum = static_cast<uint8_t>(index);
  if (d != nullptr) {
    p.numPhysDiskPaths = 1;
    p.path[0].devHandle = disks[index];
    p.path[0].wwid = d->sasAddress;
    p.path[0].ownerWwid = iocSasAddress(adapter);
    p.path[0].ownerIdentifier = d->slot;
  }
  keepPage(page, p, kMpiPageAttrReadOnly);
  return true;
}

// Configuration 0 is the active one (native volumes and the spares); configuration n > 0 the
// foreign volume n.
bool raidConfigPage0(const Json &, const Json &adapter, uint32_t address, PageImage *page) {
  const std::vector<RaidVolume> volumes = raidVolumes(adapter);
  const std::vector<uint16_t> spares = raidHotSpares(adapter);
  std::vector<const RaidVolume *> native, foreign;
  for (const RaidVolume &v : volumes) (v.foreign ? foreign : native).push_back(&v);
  // Spares alone are enough for an active configuration, even with no native volume.
  const bool activeUsed = !native.empty() || !spares.empty();
  const uint32_t form = address & kMpiPgadFormMask;
  const uint32_t number = address & 0xFF;
  int config = -1; // 0 active, n foreign volume n
  if (form == kMpiPgadRaidConfigActive) {
    if (activeUsed) config = 0;
  } else if (form == kMpiPgadRaidConfigNumber) {
    if (number == 0 ? activeUsed : number <= foreign.size()) config = static_cast<int>(number);
  } else if (form == kMpiPgadRaidConfigGetNextNumber) {
    // A walk from 0xFF starts at 0, or at 1 when no active configuration exists. With an active
    // one and two foreign volumes it gives 0, 1, 2 and then no page. Zero can only come out of the
    // first branch when the active one is in use, so it needs no second test below.
    const uint32_t next = number == 0xFF ? (activeUsed ? 0 : 1) : number + 1;
    if (next >= 1 && next <= foreign.size()) config = static_cast<int>(next);
    if (next == 0) config = 0;
  }
  if (config < 0) return false;
  const std::vector<uint16_t> disks = raidPhysDisks(adapter);
  std::vector<MPI_RAIDCONFIG0_ELEMENT> elements;
  // The checks above keep a foreign number between 1 and the count of foreign volumes, so
  // subtracting 1 gives a valid index.
  std::vector<const RaidVolume *> shown =
      config == 0 ? native : std::vector<const RaidVolume *>{foreign[static_cast<size_t>(config) - 1]};
  size_t members = 0;
  for (const RaidVolume *v : shown) {
    MPI_RAIDCONFIG0_ELEMENT e = {};
    e.elementFlags = kMpiRaidConfigElementVolume;
    e.volDevHandle = v->handle;
    // Elements stand in groups, each volume followed directly by its members, and the spares after
    // the last group.
    elements.push_back(e);
    for (uint16_t m : v->members) {
      MPI_RAIDCONFIG0_ELEMENT d = {};
      d.elementFlags = kMpiRaidConfigElementVolumePhysDisk;
      d.volDevHandle = v->handle;
      d.physDiskNum = raidPhysDiskNumber(disks, m);
      d.physDiskDevHandle = m;
      elements.push_back(d);
      ++members;
    }
  }
  size_t spareCount = 0;
  if (config == 0) {
    for (uint16_t s : spares) {
      MPI_RAIDCONFIG0_ELEMENT e = {};
      e.elementFlags = kMpiRaidConfigElementHotSpare;
      e.hotSparePool = kMpiRaidHotSparePoolGlobal;
      e.physDiskNum = raidPhysDiskNumber(disks, s);
      e.physDiskDevHandle = s;
      elements.push_back(e);
      ++spareCount;
    }
  }
  // The element count is an 8-bit field, while the volumes and members that can be read may give
  // far more. The cut comes before the count and the length are taken, so those two agree with
  // what is copied; the volume and member totals were counted before it.
  if (elements.size() > 255) elements.resize(255);
  MPI_RAID_CONFIG_PAGE0 head = {};
  head.numHotSpares = static_cast<uint8_t>(spareCount);
  head.numPhysDisks = static_cast<uint8_t>(std::min<size_t>(members, 255));
  head.numVolumes = static_cast<uint8_t>(std::min<size_t>(shown.size(), 255));
  head.configNum = static_cast<uint8_t>(config);
  head.flags = config == 0 ? 0 : 1; // bit 0: a foreign configuration
  head.numElements = static_cast<uint8_t>(elements.size());
  const size_t first = offsetof(MPI_RAID_CONFIG_PAGE0, configElement);
  keepPage(page, head, kMpiPageAttrReadOnly, first + sizeof(MPI_RAIDCONFIG0_ELEMENT) * std::max<size_t>(elements.size(), 1));
  if (!elements.empty()) {
    std::memcpy(page->bytes.data() + first, elements.data(), sizeof(MPI_RAIDCONFIG0_ELEMENT) * elements.size());
  }
  return true;
}

std::vector<uint32_t> volumeAddresses(const Json &adapter) {
  std::vector<uint32_t> addresses;
  for (const RaidVolume &v : raidVolumes(adapter)) addresses.push_back(kMpiPgadRaidVolumeHandle | v.handle);
  return addresses;
}
// The numbers that hold a disk.
std::vector<uint32_t> physDiskAddresses(const Json &adapter) {
  const std::vector<uint16_t> disks = raidPhysDisks(adapter);
  std::vector<uint32_t> addresses;
  for (size_t i = 0; i < disks.size(); ++i) {
    if (disks[i] != kRaidFreeNumber) addresses.push_back(kMpiPgadPhysDiskNumber | static_cast<uint32_t>(i));
  }
  return addresses;
}
// The active configuration and every foreign one.
std::vector<uint32_t> configAddresses(const Json &adapter) {
  // The active address is listed even when nothing is configured; raidConfigPage0 then answers
  // that there is no such page.
  std::vector<uint32_t> addresses{kMpiPgadRaidConfigActive};
  uint32_t n = 0;
  for (const RaidVolume &v : raidVolumes(adapter)) {
    // Counting only foreign volumes in document order, from 1, gives the same numbers
    // raidConfigPage0 uses for its index, so the two must keep the same order.
    if (v.foreign) addresses.push_back(kMpiPgadRaidConfigNumber | ++n);
  }
  return addresses;
}

// These objects do their work when they are constructed at program start, tying a page type and
// number to its builder and to the addresses it can be asked for. A new RAID page needs its own
// entry here.
const PageBuilderRegistration volume0(kMpiPageTypeRaidVolume, 0, raidVolumePage0, volumeAddresses);
const PageBuilderRegistration volume1(kMpiPageTypeRaidVolume, 1, raidVolumePage1, volumeAddresses);
const PageBuilderRegistration physDisk0(kMpiPageTypeRaidPhysDisk, 0, raidPhysDiskPage0, physDiskAddresses);
const PageBuilderRegistration physDisk1(kMpiPageTypeRaidPhysDisk, 1, raidPhysDiskPage1, physDiskAddresses);
const PageBuilderRegistration config0(kMpiExtPageTypeRaidConfig, 0, raidConfigPage0, configAddresses);

} // namespace

} // namespace emu
