// The drive side of the IR3 copy's RAID layer: offline, online and rebuild of a member, global
// hot spares, and the questions the drive cache and the drive record ask of one drive (its
// volume, hot spare or not, may it become one, out of sync, its sizes).
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "tarnlib/config_pages.h"
#include "tarnlib/ctrl_info.h"
#include "tarnlib/drive_record.h"
#include "tarnlib/held_reads.h"
#include "tarnlib/ir3_volumes.h"
#include "tarnlib/os_disks.h"
#include "tarnlib/passthru.h"
#include "tarnlib/pd_cache.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/device_pages.h"
#include "wire/raid/raid_geometry.h"
#include "wire/vki/vx_ctrl_info_lib.h"

namespace tarnlib {

using namespace mpi_wire;

namespace {

// Bits of the controller record's drive-mix word. A set bit lets a spare differ from the volume's
// first member in that respect, so IsSpareAllowed skips the matching comparison.
constexpr uint32_t kMixInterfaces = 1u << 3;
constexpr uint32_t kMixMedia = 1u << 6;
// The device-info bits that count when mixing is not allowed. Spare and first member must have at
// least one of them in common: 0x480 against 0x401 shares 0x400 and passes, 0x080 against 0x401
// shares none of the three.
constexpr uint32_t kSharedInterfaceBits = 0x80 | 0x200 | 0x400;

bool memberOnline(uint8_t state) {
  return state == kMpiRaidPdStateOnline || state == kMpiRaidPdStateOptimal;
}

// Offline (or online) of a drive in every volume that uses it.
template <typename Copy> TL_STATUS memberAction(uint32_t ctrlId, uint16_t deviceId, bool online) {
  const char *name = online ? "MakePDOnline" : "MakePDOffline";
  std::vector<uint16_t> targets;
  TL_STATUS status = GetLDofPD<Copy>(ctrlId, deviceId, &targets);
  if (status != TL_SUCCESS) return status;
  if (targets.empty()) {
    TLDebugLog<Copy>(kLogError, "%s: PD not in any LD\n", name);
    return TL_ERR_PD_NOT_IN_LD;
  }
  const uint8_t number = GetPhysDiskNumByDeviceId<Copy>(ctrlId, deviceId);
  if (!online) {
    // Taking an online member of a volume that is already degraded offline would fail the
    // volume: refused before anything is sent.
    MPI_RAID_PHYS_DISK_PAGE0 disk = {};
    // A disk page that cannot be read counts below as an online member, so a volume that is not
    // optimal refuses the offline. A member already known not to be online passes, since taking it
    // offline costs the volume nothing.
    const bool diskRead = GetPhysDiskPage0<Copy>(ctrlId, number, 0, &disk) == TL_SUCCESS;
    // Every volume is checked before the first action goes out, so a refusal on the second volume
    // cannot leave the drive already offline in the first. A volume whose page 0 cannot be read
    // does not block the action.
    for (uint16_t target : targets) {
      std::vector<uint8_t> page0;
      if (GetVolumePage0<Copy>(ctrlId, kMpiPgadRaidVolumeHandle | volumeHandleOf<Copy>(ctrlId, target), &page0) != TL_SUCCESS) {
        continue;
      }
      const MPI_RAID_VOLUME_PAGE0 p = pageAs<MPI_RAID_VOLUME_PAGE0>(page0);
      if (p.volumeState != kMpiRaidVolStateOptimal && (!diskRead || memberOnline(disk.physDiskState))) {
        TLDebugLog<Copy>(kLogError, "%s: LD Target Id %d is not optimal; its online member stays\n", name, target);
        return TL_ERR_INVALID_PARAM;
      }
    }
  }
  // A failure on one volume is logged and the loop goes on to the next.
  for (uint16_t target : targets) {
    status = SimpleRaidAction<Copy>(ctrlId, online ? kMpiRaidActionPhysDiskOnline : kMpiRaidActionPhysDiskOffline,
                                    volumeHandleOf<Copy>(ctrlId, target), number, 0);
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "%s: RaidActionRequest failed on LD Target Id %d with rval %d", name, target, status);
    }
  }
  return status;
}

// Rebuild is reached by taking the member offline and then bringing it online. When the offline
// step reports that the drive is in no volume, or refuses, the online step is not tried. After
// another offline failure it still is, and the answer is then that of the online step.
template <typename Copy> TL_STATUS StartRebuild(uint32_t ctrlId, uint16_t deviceId) {
  const TL_STATUS offline = memberAction<Copy>(ctrlId, deviceId, false);
  if (offline == TL_ERR_PD_NOT_IN_LD || offline == TL_ERR_INVALID_PARAM) return offline;
  if (offline != TL_SUCCESS) TLDebugLog<Copy>(kLogError, "StartRebuild: MakePDOffline failed rval 0x%x\n", offline);
  const TL_STATUS online = memberAction<Copy>(ctrlId, deviceId, true);
  if (online != TL_SUCCESS) TLDebugLog<Copy>(kLogError, "StartRebuild: MakePDOnline failed rval 0x%x\n", online);
  return online;
}

} // namespace

namespace {

// Who belongs to the RAID setup, as each drive's record asks it: the volumes' present members
// and the hot spares, in the order the walks meet them. In an entry that only reads, the
// membership is held with the drive cache; the pages carrying a member's or its volume's state
// are still read for the drive asked about, and a membership they no longer bear out is walked
// again.
#pragma pack(push, 1)
struct HeldMember {
  // The device handle the disk page reported during the walk. It is the search key of memberOf,
  // and the value that the later re-read must still find.
  uint16_t devHandle;
  uint16_t volumeHandle; // the member's volume (a hot spare: unused)
  // Kept so that readMember can repeat the walk's own get-next request for this volume instead of
  // addressing the volume by its handle.
  uint16_t walkFrom;     // the handle the volume walk asked after to reach that volume
  uint8_t physDiskNum;   // as the volume's or the configuration's element names it
};
#pragma pack(pop)

struct RaidMembers {
  // Held together with the list, so that a drive that is not a member gets the same answer from
  // the held copy as from a fresh walk, without reading a page.
  TL_STATUS end = TL_SUCCESS; // the volume walk's answer for a drive it does not meet
  std::vector<HeldMember> members;
};

// Keeps the two lists apart under the one kind HeldKind::RaidMembers. The volume list and the
// hot-spare list share the byte layout, so mixing up the keys would go unnoticed by fromHeld.
enum MembersKey : uint64_t { kVolumeMembers = 0, kHotSpares = 1 };

// Linear search in walk order. If a handle was noted twice, the first entry is the answer. The
// pointer goes into m.members and is lost once that vector is changed or reset.
const HeldMember *memberOf(const RaidMembers &m, uint16_t targetId) {
  for (const HeldMember &member : m.members) {
    if (member.devHandle == targetId) return &member;
  }
  return nullptr;
}

// Unpacks what holdMembers packed: the end status, then 7 bytes per member, so two members take 14
// bytes after the status. Any other length is refused before m is touched, which leaves the caller
// an empty list to walk into.
bool fromHeld(const std::vector<uint8_t> &bytes, RaidMembers *m) {
  if (bytes.size() < sizeof m->end || (bytes.size() - sizeof m->end) % sizeof(HeldMember) != 0) return false;
  std::memcpy(&m->end, bytes.data(), sizeof m->end);
  m->members.resize((bytes.size() - sizeof m->end) / sizeof(HeldMember));
  if (!m->members.empty()) {
    std::memcpy(m->members.data(), bytes.data() + sizeof m->end, m->members.size() * sizeof(HeldMember));
  }
  return true;
}

// The layout must stay in step with fromHeld. The packed struct is copied as raw bytes, so a new
// field in HeldMember changes the stride on both sides at once, but it must remain trivially
// copyable.
template <typename Copy> void holdMembers(HeldRead<Copy> *held, const RaidMembers &m) {
  std::vector<uint8_t> bytes(sizeof m.end + m.members.size() * sizeof(HeldMember));
  std::memcpy(bytes.data(), &m.end, sizeof m.end);
  if (!m.members.empty()) std::memcpy(bytes.data() + sizeof m.end, m.members.data(), m.members.size() * sizeof(HeldMember));
  held->hold(bytes.data(), bytes.size());
}

// A member's pages: its volume's page 0 and its own physical disk page 0.
struct MemberPages {
  std::vector<uint8_t> volume;
  MPI_RAID_PHYS_DISK_PAGE0 disk = {};
};

// Walks the volumes from the first, noting each present member; `stop`: at `targetId`'s,
// TL_SUCCESS with its pages. Else how the walk ended.
template <typename Copy>
TL_STATUS walkVolumeMembers(uint32_t ctrlId, bool stop, uint16_t targetId, RaidMembers *m, MemberPages *found) {
  // Each request asks for the volume after the given handle, and the handle it returns feeds the
  // next request. The count of 256 bounds the walk should the handles run in a circle.
  uint16_t handle = kMpiFirstHandle;
  for (int walked = 0; walked < 256; ++walked) {
    std::vector<uint8_t> page0;
    const TL_STATUS status = GetVolumePage0<Copy>(ctrlId, kMpiPgadRaidVolumeGetNextHandle | handle, &page0);
    // The normal way out: the read that finds no further volume fails, and its status becomes the
    // answer for drives that were not met.
    if (status != TL_SUCCESS) return m->end = status;
    const MPI_RAID_VOLUME_PAGE0 v = pageAs<MPI_RAID_VOLUME_PAGE0>(page0);
    // A volume that answers with the handle just asked after would repeat forever, so the walk
    // ends here.
    if (v.devHandle == handle) return m->end = TL_ERR_INVALID_PARAM;
    // Saved before handle moves on, because the entry needs the handle that led to this volume and
    // not the volume's own.
    const uint16_t from = handle;
    handle = v.devHandle;
    for (uint8_t number : volumeMembers(page0)) {
      MPI_RAID_PHYS_DISK_PAGE0 disk = {};
      // A member whose page cannot be read, or that is marked missing, is left out of the list and
      // does not end the walk. A drive known only through such an entry is therefore answered as
      // not found.
      if (GetPhysDiskPage0<Copy>(ctrlId, number, 0, &disk) != TL_SUCCESS) continue;
      if (disk.offlineReason == kMpiRaidPdOfflineMissing) continue;
      m->members.push_back(HeldMember{disk.devHandle, v.devHandle, from, number});
      // The page is moved out only here, on the way out of the function, since the loop over its
      // members has no further use for it. In this case m->end keeps its initial TL_SUCCESS.
      if (stop && disk.devHandle == targetId) {
        found->volume = std::move(page0);
        found->disk = disk;
        return TL_SUCCESS;
      }
    }
  }
  return m->end = TL_ERR_INVALID_PARAM;
}

// The held member's pages read again: false when they no longer make it `targetId`'s.
template <typename Copy>
bool readMember(uint32_t ctrlId, const HeldMember &member, uint16_t targetId, MemberPages *pages) {
  // Asks again after walkFrom and requires the same volume to come back. If a volume was added or
  // removed in between, another handle may answer, and the held entry is then treated as outdated.
  if (GetVolumePage0<Copy>(ctrlId, kMpiPgadRaidVolumeGetNextHandle | member.walkFrom, &pages->volume) != TL_SUCCESS ||
      pageAs<MPI_RAID_VOLUME_PAGE0>(pages->volume).devHandle != member.volumeHandle) {
    return false;
  }
  // The same conditions under which the walk noted the member: page readable, handle matching, not
  // missing. Disk numbers can come to name another drive, so the handle has to be compared again.
  return GetPhysDiskPage0<Copy>(ctrlId, member.physDiskNum, 0, &pages->disk) == TL_SUCCESS &&
         pages->disk.devHandle == targetId && pages->disk.offlineReason != kMpiRaidPdOfflineMissing;
}

// Outside a page read scope it walks only as far as the drive and holds nothing. Inside one it
// uses the held list, confirms the entry by reading its pages, and walks everything again when the
// entry no longer fits.
template <typename Copy> TL_STATUS findVolumeMember(uint32_t ctrlId, uint16_t targetId, MemberPages *pages) {
  if (!PageReadScopeOpen<Copy>()) {
    RaidMembers walked;
    return walkVolumeMembers<Copy>(ctrlId, true, targetId, &walked, pages);
  }
  HeldRead<Copy> held(ctrlId, HeldKind::RaidMembers, kVolumeMembers);
  RaidMembers m;
  if (held.found() && fromHeld(held.bytes(), &m)) {
    const HeldMember *member = memberOf(m, targetId);
    // A held list without this drive is taken at its word: the stored end status is returned with
    // no page read.
    if (member == nullptr) return m.end;
    if (readMember<Copy>(ctrlId, *member, targetId, pages)) return TL_SUCCESS;
    // The walk appends to the list, so the outdated entries must go first. Otherwise memberOf
    // would find the old entry ahead of the new one.
    m = RaidMembers{};
  }
  // Runs through all volumes without stopping, because the list is held for other drives too. The
  // status can be ignored here as the walk has stored it in m.end, and pages stays unfilled until
  // readMember below.
  walkVolumeMembers<Copy>(ctrlId, false, targetId, &m, pages);
  holdMembers(&held, m);
  const HeldMember *member = memberOf(m, targetId);
  if (member == nullptr) return m.end;
  // Within the entry the pages just walked are answered as they were.
  return readMember<Copy>(ctrlId, *member, targetId, pages) ? TL_SUCCESS : TL_ERR_INVALID_PARAM;
}

// Walks the configurations' hot-spare elements, noting each; `stop`: at `targetId`'s, 1 with its
// disk number. Else 0.
template <typename Copy>
int walkHotSpares(uint32_t ctrlId, bool stop, uint16_t targetId, RaidMembers *m, uint8_t *physDiskNum) {
  // The get-next request starts from number 0xFF and then from each configuration's own number. A
  // failed read or a configuration without elements ends the walk and is not reported as an error.
  uint32_t number = 0xFF;
  for (int walked = 0; walked < 256; ++walked) {
    std::vector<uint8_t> config;
    if (GetRaidConfigPage<Copy>(ctrlId, kMpiPgadRaidConfigGetNextNumber | number, &config) != TL_SUCCESS) break;
    const MPI_RAID_CONFIG_PAGE0 head = pageAs<MPI_RAID_CONFIG_PAGE0>(config);
    if (head.numElements == 0) break;
    for (const MPI_RAIDCONFIG0_ELEMENT &e : configElements(config)) {
      if ((e.elementFlags & kMpiRaidConfigElementTypeMask) != kMpiRaidConfigElementHotSpare) continue;
      MPI_RAID_PHYS_DISK_PAGE0 disk = {};
      // The element gives only a disk number. The handle that callers search by has to come from
      // the disk's own page, so a spare whose page cannot be read is not noted.
      if (GetPhysDiskPage0<Copy>(ctrlId, e.physDiskNum, 0, &disk) != TL_SUCCESS) continue;
      m->members.push_back(HeldMember{disk.devHandle, 0, 0, e.physDiskNum});
      if (stop && disk.devHandle == targetId) {
        *physDiskNum = disk.physDiskNum;
        return 1;
      }
    }
    // Tested after the elements, so a configuration that answers to its own number is noted once
    // more before the walk ends. The extra entries change no answer, since memberOf returns the
    // first.
    if (head.configNum == number) break;
    number = head.configNum;
  }
  return 0;
}

// Confirms a held spare by asking its disk number again and comparing the handle. The output is
// written only on a match, so after a failure the caller's TL_INVALID_PHYS_DISK stands.
template <typename Copy> bool readHotSpare(uint32_t ctrlId, const HeldMember &spare, uint16_t targetId, uint8_t *physDiskNum) {
  MPI_RAID_PHYS_DISK_PAGE0 disk = {};
  if (GetPhysDiskPage0<Copy>(ctrlId, spare.physDiskNum, 0, &disk) != TL_SUCCESS || disk.devHandle != targetId) return false;
  *physDiskNum = disk.physDiskNum;
  return true;
}

} // namespace

// Fills the record from the two pages that findVolumeMember leaves behind. The defaults set first
// are what a caller sees for a drive in no volume: target 0xFFFF, type 0xFF and inVolume 0.
template <typename Copy>
TL_STATUS GetPDVolumeInfo(uint32_t ctrlId, uint16_t targetId, TL_PD_VOLUME_INFO_S *record) {
  std::memset(record, 0, sizeof *record);
  record->volumeTargetId = 0xFFFF;
  record->volumeType = 0xFF;
  MPI_IOC_PAGE6 p6;
  TL_STATUS status = ReadIocPage6<Copy>(ctrlId, &p6, true);
  if (status != TL_SUCCESS) return status;
  // An adapter that supports no volumes is not an error: the record goes back with its defaults,
  // and no volume is walked.
  if (p6.maxVolumes == 0) return TL_SUCCESS;
  MemberPages pages;
  status = findVolumeMember<Copy>(ctrlId, targetId, &pages);
  if (status != TL_SUCCESS) return status;
  const MPI_RAID_VOLUME_PAGE0 v = pageAs<MPI_RAID_VOLUME_PAGE0>(pages.volume);
  const MPI_RAID_PHYS_DISK_PAGE0 &disk = pages.disk;
  record->page = disk;
  // The blocks between the device's last address and the host's, turned into whole MiB. A gap of
  // 1048576 blocks of 512 bytes gives 512. The comparison keeps the subtraction from going below
  // zero, and a rest under one MiB is dropped.
  record->metadataMiB =
      disk.deviceMaxLba >= disk.hostMaxLba ? ((disk.deviceMaxLba - disk.hostMaxLba) * v.blockSize) >> 20 : 0;
  record->badBlockTableFull = (v.volumeStatusFlags & kMpiRaidVolFlagBadBlockTableFull) != 0 ? 1 : 0;
  // Three values are in use: 0 for no volume (from the memset), 1 for a member of an active
  // volume, 2 for a member of an inactive one.
  record->inVolume = (v.volumeStatusFlags & kMpiRaidVolFlagInactive) != 0 ? 2 : 1;
  record->volumeMaxLba = v.maxLba;
  uint32_t bus = 0, target = 0xFFFF;
  // The status of this mapping is the function's answer, but the state and type are still filled
  // in after it, so a failure here returns a record that is otherwise complete.
  status = mapDevHandleToBusTarget<Copy>(ctrlId, &bus, &target, v.devHandle, true);
  record->volumeTargetId = static_cast<uint16_t>(target);
  record->volumeState = v.volumeState;
  record->volumeType = v.volumeType;
  return status;
}

// Answers 1 for a hot spare, 0 for none, or an error status cast to int. Callers must compare with
// 1, since an error is also non-zero.
template <typename Copy> int IsPdHSPByTargetId(uint32_t ctrlId, uint16_t targetId, uint8_t *physDiskNum) {
  *physDiskNum = TL_INVALID_PHYS_DISK;
  // Refused early because a spare's page that carries this same handle value would otherwise
  // match.
  if (targetId == TL_INVALID_HANDLE) return static_cast<int>(TL_ERR_INVALID_PARAM);
  if (!PageReadScopeOpen<Copy>()) {
    RaidMembers walked;
    return walkHotSpares<Copy>(ctrlId, true, targetId, &walked, physDiskNum);
  }
  HeldRead<Copy> held(ctrlId, HeldKind::RaidMembers, kHotSpares);
  RaidMembers m;
  if (held.found() && fromHeld(held.bytes(), &m)) {
    const HeldMember *spare = memberOf(m, targetId);
    // As with volume members, absence from the held list is final and costs no read. Only a spare
    // that is found gets confirmed, and a failed confirmation leads to a new walk.
    if (spare == nullptr) return 0;
    if (readHotSpare<Copy>(ctrlId, *spare, targetId, physDiskNum)) return 1;
    m = RaidMembers{};
  }
  walkHotSpares<Copy>(ctrlId, false, targetId, &m, physDiskNum);
  holdMembers(&held, m);
  const HeldMember *spare = memberOf(m, targetId);
  return spare != nullptr && readHotSpare<Copy>(ctrlId, *spare, targetId, physDiskNum) ? 1 : 0;
}

// Translates the device id to its handle and asks IsPdHSPByTargetId. The disk number is filled in
// for a drive that is no spare as well, through the lookup by device id, so a caller must go by
// the return value and not by the number.
template <typename Copy> int IsPdHSP(uint32_t ctrlId, uint16_t deviceId, uint8_t *physDiskNum) {
  *physDiskNum = TL_INVALID_PHYS_DISK;
  const uint16_t target = GetTargetIdByDeviceId<Copy>(ctrlId, deviceId);
  if (target == TL_INVALID_HANDLE) return static_cast<int>(TL_ERR_INVALID_PARAM);
  if (IsPdHSPByTargetId<Copy>(ctrlId, target, physDiskNum) == 1) return 1;
  *physDiskNum = GetPhysDiskNumByDeviceId<Copy>(ctrlId, deviceId);
  return 0;
}

// Any partition on the drive's disk counts, not only a bootable one: a data disk must never be
// rebuilt over. A disk that cannot be checked counts as holding data.
template <typename Copy> int IsDiskBootable(uint32_t ctrlId, uint16_t deviceId) {
  // The map asks every free drive and every host disk: it is made once while nothing
  // changes the adapter, for every drive asked about, and read where it is held.
  HeldRead<Copy> held(ctrlId, HeldKind::DriveMap, 0);
  // Owns a newly made map until the function returns. When the held bytes are used it stays empty,
  // and map points into held instead, so held has to outlive every use of map.
  std::unique_ptr<TL_DRIVE_MAP_INFO_S> made;
  const uint8_t *map = nullptr;
  if (held.found() && held.bytes().size() == sizeof(TL_DRIVE_MAP_INFO_S)) {
    map = held.bytes().data();
  } else {
    made.reset(new (std::nothrow) TL_DRIVE_MAP_INFO_S);
    // No memory or no map means the disk cannot be checked, hence 1. Nothing is held in that case,
    // so the next drive asked about tries again.
    if (made == nullptr || GetDriveMapInfoFunc<Copy>(ctrlId, made.get()) != TL_SUCCESS) return 1;
    held.hold(*made);
    map = reinterpret_cast<const uint8_t *>(made.get());
  }
  uint32_t count = 0;
  // Copied out rather than read through a struct pointer, because map may point into a plain byte
  // vector. The entries below are copied for the same reason.
  std::memcpy(&count, map + offsetof(TL_DRIVE_MAP_INFO_S, count), sizeof count);
  // The count comes from the map, so it is capped at the size of the entry array before it is used
  // as a bound.
  for (uint32_t i = 0; i < std::min(count, TL_MAX_OS_DISKS); ++i) {
    TL_DRIVE_MAP_ENTRY_S entry;
    std::memcpy(&entry, map + offsetof(TL_DRIVE_MAP_INFO_S, entry) + i * sizeof entry, sizeof entry);
    if (entry.id != deviceId) continue;
    uint8_t head[TL_PARTITION_HDR_LEN];
    const TL_STATUS read = GetPartitionInfoFunc<Copy>(entry.osDiskNum, head, sizeof head);
    uint32_t partitions = 0;
    std::memcpy(&partitions, head + 4, sizeof partitions);
    // The first entry with this device id decides. A drive that has no entry leaves the loop and
    // counts as holding no data.
    return read != TL_SUCCESS || partitions > 0 ? 1 : 0;
  }
  return 0;
}

namespace {

// What a hot-spare check reads is the same for every drive asked about: the IOC and RAID
// configuration pages, the volumes' pages, their first members' device pages and media (and
// the adapter's drive mix, which the controller record holds). Each is read once and held with
// the drive cache.
enum class SpareRead : uint64_t { Ioc6 = 1, Config = 2, Volume = 3, Device = 4, Media = 5 };

// The key carries the kind of page in its upper 32 bits and the handle or id in the lower, so
// volume 0x011E is held under 0x30000011E and cannot meet a device of the same number. Only
// successful reads are held, and a failure is asked again next time.
template <typename Copy, class Read>
TL_STATUS sparePage(uint32_t ctrlId, SpareRead what, uint32_t which, std::vector<uint8_t> *page, Read read) {
  HeldRead<Copy> held(ctrlId, HeldKind::SparePage, static_cast<uint64_t>(what) << 32 | which);
  if (held.found()) {
    *page = held.bytes();
    return TL_SUCCESS;
  }
  const TL_STATUS status = read(page);
  if (status == TL_SUCCESS) held.hold(page->data(), page->size());
  return status;
}

template <typename Copy> TL_STATUS spareIoc6(uint32_t ctrlId, std::vector<uint8_t> *page) {
  return sparePage<Copy>(ctrlId, SpareRead::Ioc6, 0, page,
                         [&](std::vector<uint8_t> *p) { return ReadPage<Copy>(Page::IOC6, ctrlId, p); });
}

template <typename Copy> TL_STATUS spareConfig(uint32_t ctrlId, std::vector<uint8_t> *page) {
  return sparePage<Copy>(ctrlId, SpareRead::Config, 0, page, [&](std::vector<uint8_t> *p) {
    return GetRaidConfigPage<Copy>(ctrlId, kMpiPgadRaidConfigActive, p);
  });
}

// The media type of a drive (its record's), as one byte.
template <typename Copy> TL_STATUS spareMedia(uint32_t ctrlId, uint16_t deviceId, uint8_t *media) {
  std::vector<uint8_t> held;
  // The reader stores the byte whatever the read returned, but sparePage holds it, and media is
  // written, only on success. The caller's initial value survives a failure.
  const TL_STATUS status = sparePage<Copy>(ctrlId, SpareRead::Media, deviceId, &held, [&](std::vector<uint8_t> *p) {
    VX_PD_INFO *other = new (std::nothrow) VX_PD_INFO;
    if (other == nullptr) return TL_ERR_MEMORY_ALLOC_FAILED;
    const TL_STATUS read = GetPDInfoFunc<Copy>(ctrlId, deviceId, other);
    p->assign(1, other->phy_device_type);
    delete other;
    return read;
  });
  if (status == TL_SUCCESS && !held.empty()) *media = held[0];
  return status;
}

// The drive-mix word of the controller record (the record held for the adapter, unless it may
// have changed since).
template <typename Copy> TL_STATUS spareMix(uint32_t ctrlId, uint32_t *mix) {
  VX_CTRL_INFO *info = new (std::nothrow) VX_CTRL_INFO;
  if (info == nullptr) return TL_ERR_MEMORY_ALLOC_FAILED;
  const TL_STATUS got = GetCtrlInfoFunc<Copy>(ctrlId, info);
  if (got == TL_SUCCESS) *mix = info->pd_mix_support;
  delete info;
  return got;
}

} // namespace

// Two questions in turn: does at least one volume accept the drive as a spare, and does the
// adapter have room for one more. Reads that fail for one volume drop only that volume, while
// failing IOC or configuration pages answer 0.
template <typename Copy> int IsSpareAllowed(uint32_t ctrlId, const VX_PD_INFO &drive, uint32_t deviceInfo) {
  std::vector<uint8_t> raw6;
  if (spareIoc6<Copy>(ctrlId, &raw6) != TL_SUCCESS) return 0;
  const MPI_IOC_PAGE6 p6 = pageAs<MPI_IOC_PAGE6>(raw6);
  if (p6.maxVolumes == 0) return 0;
  std::vector<uint8_t> config;
  if (spareConfig<Copy>(ctrlId, &config) != TL_SUCCESS) return 0;
  bool qualifies = false;
  for (const MPI_RAIDCONFIG0_ELEMENT &e : configElements(config)) {
    if (qualifies) break;
    if ((e.elementFlags & kMpiRaidConfigElementTypeMask) != kMpiRaidConfigElementVolume) continue;
    std::vector<uint8_t> page0;
    const auto volume = [&](std::vector<uint8_t> *p) {
      return GetVolumePage0<Copy>(ctrlId, kMpiPgadRaidVolumeHandle | e.volDevHandle, p);
    };
    if (sparePage<Copy>(ctrlId, SpareRead::Volume, e.volDevHandle, &page0, volume) != TL_SUCCESS) continue;
    const MPI_RAID_VOLUME_PAGE0 v = pageAs<MPI_RAID_VOLUME_PAGE0>(page0);
    // The page gives the last block address, so the size is one more. Zero is kept as zero to mean
    // a volume without a size, which the next line skips.
    const uint64_t size = v.maxLba == 0 ? 0 : v.maxLba + 1;
    // RAID 0 has no redundancy to rebuild from, so a spare is of no use to it.
    if (v.volumeType == kMpiRaidVolTypeRaid0 || size == 0 || v.numPhysDisks == 0) continue;
    uint64_t share = 0; // each member's blocks of the mirror
    raid_geometry::perDriveBlocks(VX_PRL_RAID1, v.numPhysDisks, size, &share);
    if (drive.coerced_size < share) continue;
    const std::vector<uint8_t> members = volumeMembers(page0);
    if (members.empty()) continue;
    const PdEntry<Copy> *first = GetPdInfoByPhysDiskNum<Copy>(pdCacheOf<Copy>(ctrlId), members[0], false);
    if (first == nullptr) continue;
    // Copied out so that the reads below no longer go through the pointer to the cache entry.
    const uint16_t firstHandle = first->deviceHandle;
    const uint16_t firstId = first->deviceId;
    std::vector<uint8_t> dev;
    const auto device = [&](std::vector<uint8_t> *p) {
      return GetSASDevicePage0<Copy>(ctrlId, kMpiPgadSasDeviceHandle | firstHandle, p);
    };
    if (sparePage<Copy>(ctrlId, SpareRead::Device, firstHandle, &dev, device) != TL_SUCCESS) continue;
    uint32_t mix = 0;
    if (spareMix<Copy>(ctrlId, &mix) != TL_SUCCESS) continue;
    const uint32_t firstInfo = pageAs<MPI_SAS_DEVICE_PAGE0>(dev).deviceInfo;
    if ((mix & kMixInterfaces) == 0 && (firstInfo & deviceInfo & kSharedInterfaceBits) == 0) continue;
    if ((mix & kMixMedia) == 0) {
      uint8_t media = 0;
      const TL_STATUS read = spareMedia<Copy>(ctrlId, firstId, &media);
      // A failed allocation rules the volume out. Any other failure to read the member's media
      // does not, and only a media type that is known and different does.
      if (read == TL_ERR_MEMORY_ALLOC_FAILED) continue;
      if (read == TL_SUCCESS && media != drive.phy_device_type) continue;
    }
    // Both sides must have the same block size, and only 512 and 4096 are accepted. A mismatch
    // rules out this volume alone, and the loop goes on to the next.
    if ((drive.block_size == 4096 && v.blockSize == 4096) || (drive.block_size == 512 && v.blockSize == 512)) {
      TLDebugLog<Copy>(kLogInfo, drive.block_size == 4096
                                     ? "IsSpareAllowed: Its a 4K drive and volume is 4K. Hot Spare creation allowed"
                                     : "IsSpareAllowed: Its a 512K drive and volume is 512K. Hot Spare creation allowed");
      qualifies = true;
    } else {
      TLDebugLog<Copy>(kLogInfo, "IsSpareAllowed: Hot Spare creation failed !!! PD sector mismatch");
    }
  }
  if (!qualifies) return 0;
  const CTLController *ctrl = GetCtrl<Copy>(ctrlId);
  if (ctrl == nullptr) return 0;
  // Without IOC page 6 maxDisks stays 0, the room test below cannot hold, and the answer is 0.
  uint32_t maxSpares = 1, maxDisks = 0;
  if (IsIOCPage6Supported(ctrl->iocFacts)) {
    if (spareIoc6<Copy>(ctrlId, &raw6) != TL_SUCCESS) return 0;
    maxSpares = pageAs<MPI_IOC_PAGE6>(raw6).maxGlobalHotSpares;
    maxDisks = pageAs<MPI_IOC_PAGE6>(raw6).maxPhysDisks;
  }
  if (spareConfig<Copy>(ctrlId, &config) != TL_SUCCESS) return 0;
  const MPI_RAID_CONFIG_PAGE0 head = pageAs<MPI_RAID_CONFIG_PAGE0>(config);
  // Spares count toward the disk limit on top of the configured disks. With a limit of 14, 12
  // disks and 1 spare leave room (13 < 14), while 12 disks and 2 spares do not.
  if (head.numHotSpares < maxSpares && uint32_t{head.numPhysDisks} + head.numHotSpares < maxDisks) {
    // Asked last, since it may need the whole drive map and matters only for a drive that has
    // passed everything else.
    return IsDiskBootable<Copy>(ctrlId, drive.device_id) ? 0 : 1;
  }
  return 0;
}

// The drive is matched by its device handle, which is what driveTargetId holds here, while
// volumeTargetId is turned into a handle first. Only the rebuilding state counts as out of sync,
// and a member whose page cannot be read is passed over.
template <typename Copy>
TL_STATUS IsPdOutOfSync(uint32_t ctrlId, uint16_t volumeTargetId, uint16_t driveTargetId, bool *outOfSync) {
  *outOfSync = false;
  std::vector<uint8_t> page0;
  TL_STATUS status = GetActiveRaidVolumePage0<Copy>(ctrlId, volumeHandleOf<Copy>(ctrlId, volumeTargetId), &page0);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "IsPdOutOfSync: GetActiveRaidVolumePage0 with ldTargetId %d failed with rval = %d",
                     volumeTargetId, status);
    return status;
  }
  PdCache<Copy> *cache = pdCacheOf<Copy>(ctrlId);
  // The loop does not stop at the drive asked about, because each member's cached disk number is
  // also checked on the way.
  for (uint8_t number : volumeMembers(page0)) {
    MPI_RAID_PHYS_DISK_PAGE0 disk = {};
    if (GetPhysDiskPage0<Copy>(ctrlId, number, 0, &disk) != TL_SUCCESS) continue;
    if (cache != nullptr) {
      // The cache entry is corrected under the cache's update protection.
      CTLLibrary &lib = library<Copy>();
      // Taken and released once per member, so it is not held across the page reads. If it cannot
      // be had, the correction is skipped but the state test below still runs.
      if (TLAcquireMutex<Copy>(&lib.cacheUpdateMutex) == TL_SUCCESS) {
        PdEntry<Copy> *e = GetPdInfoByDeviceHandle<Copy>(cache, disk.devHandle, false);
        // Only an entry that the cache already places in this volume is corrected. The log line
        // comes before the assignment because it prints the old number.
        if (e != nullptr && e->volumeTargetId == volumeTargetId && e->physDiskNum != disk.physDiskNum) {
          TLDebugLog<Copy>(kLogInfo,
                           "IsPdOutOfSync: PhysDiskNum mismatch detected between cached and FW, pdTargetId %d, "
                           "oldPhyDiskNum %d, newPhyDiskNum %d. Updating cache with FW's value.\n",
                           e->targetId, e->physDiskNum, disk.physDiskNum);
          e->physDiskNum = disk.physDiskNum;
        }
        TLReleaseMutex<Copy>(&lib.cacheUpdateMutex);
      }
    }
    if (disk.devHandle == driveTargetId && disk.physDiskState == kMpiRaidPdStateRebuilding) {
      TLDebugLog<Copy>(kLogInfo, "IsPdOutOfSync: pd with physdisknum %d out of sync", disk.physDiskNum);
      *outOfSync = true;
    }
  }
  return TL_SUCCESS;
}

// A resync flag on a failed volume does not count as an active rebuild.
template <typename Copy> TL_STATUS IsLdRebuildActive(uint32_t ctrlId, uint16_t volumeTargetId, bool *active) {
  *active = false;
  std::vector<uint8_t> page0;
  const TL_STATUS status =
      GetActiveRaidVolumePage0<Copy>(ctrlId, volumeHandleOf<Copy>(ctrlId, volumeTargetId), &page0);
  if (status != TL_SUCCESS) return status;
  const MPI_RAID_VOLUME_PAGE0 v = pageAs<MPI_RAID_VOLUME_PAGE0>(page0);
  *active = v.volumeState != kMpiRaidVolStateFailed && (v.volumeStatusFlags & kMpiRaidVolFlagResyncInProgress) != 0;
  return TL_SUCCESS;
}

// Addresses the disk page in one of two ways: by disk number, where only the low 8 bits of id are
// used, or by device handle, with 0xFF in the number's place. The results are the page's last
// block addresses with no 1 added, and all three are 0 after a failure.
template <typename Copy>
TL_STATUS GetCoercedSize(uint32_t ctrlId, uint16_t id, bool byNumber, uint64_t *coerced, uint64_t *host,
                         uint64_t *device) {
  *coerced = *host = *device = 0;
  MPI_RAID_PHYS_DISK_PAGE0 disk = {};
  const TL_STATUS status = byNumber ? GetPhysDiskPage0<Copy>(ctrlId, static_cast<uint8_t>(id), 0, &disk)
                                    : GetPhysDiskPage0<Copy>(ctrlId, 0xFF, id, &disk);
  if (status != TL_SUCCESS) return status;
  *coerced = disk.coercedMaxLba;
  *host = disk.hostMaxLba;
  *device = disk.deviceMaxLba;
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS IsRebuildActiveInCtrl(uint32_t ctrlId, bool *active) {
  *active = false;
  if (IsCtrlIT<Copy>(ctrlId)) return TL_ERR_INVALID_CMD;
  std::vector<uint8_t> config;
  const TL_STATUS status = GetRaidConfigPage<Copy>(ctrlId, kMpiPgadRaidConfigActive, &config);
  if (status != TL_SUCCESS) return status;
  for (const MPI_RAIDCONFIG0_ELEMENT &e : configElements(config)) {
    if ((e.elementFlags & kMpiRaidConfigElementTypeMask) != kMpiRaidConfigElementVolume) continue;
    bool rebuilding = false;
    // The configuration names volumes by handle but IsLdRebuildActive takes a target id, hence the
    // conversion. A volume that cannot be read is passed over, and the first active rebuild
    // settles the answer.
    if (IsLdRebuildActive<Copy>(ctrlId, volumeTargetOf<Copy>(ctrlId, e.volDevHandle), &rebuilding) == TL_SUCCESS &&
        rebuilding) {
      *active = true;
      break;
    }
  }
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS GetDedicatedHotspareInfo(uint32_t ctrlId, uint16_t deviceId, VX_SPARE *spare) {
  std::vector<uint8_t> record;
  const TL_STATUS status = GetConfig<Copy>(ctrlId, &record);
  if (status != TL_SUCCESS) return status;
  VX_CONFIG_DATA head = {};
  if (record.size() < sizeof head) return TL_ERR_INVALID_PARAM;
  std::memcpy(&head, record.data(), sizeof head);
  // The record holds the header, then the arrays, the volumes and the spares, with entry sizes
  // given by the header. Two arrays of 288 bytes and one volume of 416 put the first spare 992
  // bytes after the header.
  const size_t first = sizeof head + size_t{head.array_count} * head.array_size + size_t{head.ld_count} * head.ld_size;
  for (size_t i = 0; i < head.spare_count; ++i) {
    const size_t at = first + i * head.spare_size;
    // The step between spares is the record's own spare_size, so larger entries are read by their
    // leading part. Entries smaller than VX_SPARE, or reaching past the end of the record, end the
    // search, which then answers TL_ERR_INVALID_PARAM as for a drive not found.
    if (head.spare_size < sizeof(VX_SPARE) || at + sizeof(VX_SPARE) > record.size()) break;
    VX_SPARE s;
    std::memcpy(&s, &record[at], sizeof s);
    if ((s.spare_type & VX_SPARE_DEDICATED) != 0 && s.device_id == deviceId) {
      *spare = s;
      return TL_SUCCESS;
    }
  }
  return TL_ERR_INVALID_PARAM;
}

// Takes the metadata off the raw size and rounds down to a unit chosen by manufacturing page 4.
// Sizes are in blocks throughout, and a drive smaller than one unit comes out as 0.
template <typename Copy>
uint64_t CalculatePdSize(uint32_t ctrlId, uint64_t rawBlocks, uint64_t metadataBlocks, uint32_t blockSize) {
  constexpr uint64_t kMiB = 1048576, kGigabyte = 1000000000;
  constexpr uint32_t kModeMask = 0x1C00;
  if (rawBlocks == 0) {
    TLDebugLog<Copy>(kLogInfo, "CalculatePdSize: size passed in as zero\n");
    return 0;
  }
  // A block size the arithmetic cannot divide by gives no usable size.
  if (blockSize == 0 || blockSize > kMiB || rawBlocks <= metadataBlocks) return 0;
  const uint64_t size = rawBlocks - metadataBlocks;
  // 2048 for 512-byte blocks and 256 for 4096. The check above keeps this from becoming 0, which
  // would make the divisions below fail.
  const uint64_t perMiB = kMiB / blockSize;
  std::vector<uint8_t> raw4;
  uint32_t mode = 0;
  if (ReadPage<Copy>(Page::Man4, ctrlId, &raw4) == TL_SUCCESS) {
    const uint32_t flags = pageAs<MPI_MANUFACTURING_PAGE4>(raw4).flags & kModeMask;
    // Within the mask, 0x0400 selects 128 MiB units and 0 selects whole decimal gigabytes. Other
    // values, and a page that cannot be read, fall to 32 MiB units.
    mode = flags == 0x0400 ? 1 : flags == 0 ? 2 : 0;
  }
  switch (mode) {
  // With 512-byte blocks the unit is 262144 blocks, so 1000000 blocks become 786432.
  case 1: return size / (128 * perMiB) * (128 * perMiB);
  case 2: {
    // Rounds down twice, first to whole gigabytes and then to whole MiB. With 512-byte blocks a
    // gigabyte is 1953125 blocks, so 3000000 becomes 1953125 and then 953 MiB, or 1951744 blocks.
    const uint64_t perGigabyte = kGigabyte / blockSize;
    const uint64_t decimal = size / perGigabyte * perGigabyte;
    return decimal / perMiB * perMiB;
  }
  default: return size / (32 * perMiB) * (32 * perMiB);
  }
}

template <typename Copy> TL_STATUS DriveRaidCommand(TL_LIB_CMD_PARAM_S *plcp) {
  const uint32_t ctrlId = plcp->ctrlId;
  const uint16_t deviceId = plcp->devId;
  switch (plcp->cmd) {
  // Both commands take the same path, so making a drive online also takes it offline first. The
  // cache is refreshed whatever the outcome, since the offline step may have taken effect even if
  // the online one failed.
  case TL_MAKE_PD_ONLINE:
  case TL_START_PD_REBUILD: {
    const TL_STATUS status = StartRebuild<Copy>(ctrlId, deviceId);
    UpdateCtrlCache<Copy>(ctrlId);
    return status;
  }
  case TL_MAKE_PD_OFFLINE: {
    const TL_STATUS status = memberAction<Copy>(ctrlId, deviceId, false);
    // These are the codes memberAction gives when it stops before sending an action, and then the
    // cache is left alone. After any other result, failures included, the drive's state may have
    // changed.
    if (status != TL_ERR_PD_NOT_IN_LD && status != TL_ERR_INVALID_PARAM) UpdateCtrlCache<Copy>(ctrlId);
    return status;
  }
  case TL_MAKE_HOT_SPARE: return CreateHotSpare<Copy>(ctrlId, deviceId);
  case TL_REMOVE_HOT_SPARE: {
    // The command carries a device id, but the deletion works by physical disk number, so it is
    // looked up first.
    const TL_STATUS status = DeleteHotSpare<Copy>(ctrlId, GetPhysDiskNumByDeviceId<Copy>(ctrlId, deviceId));
    UpdateCtrlCache<Copy>(ctrlId);
    return status;
  }
  default: return TL_ERR_INVALID_CMD;
  }
}

// The templates are defined only in this source file, so other files can link only to the
// instances listed here. A new public function needs a line in this list, while the helpers in the
// unnamed namespaces are instantiated through their callers.
#define TARNLIB_IR3_SPARES(Copy)                                                                   \
  template TL_STATUS GetPDVolumeInfo<Copy>(uint32_t, uint16_t, TL_PD_VOLUME_INFO_S *);             \
  template int IsPdHSP<Copy>(uint32_t, uint16_t, uint8_t *);                                       \
  template int IsPdHSPByTargetId<Copy>(uint32_t, uint16_t, uint8_t *);                             \
  template int IsSpareAllowed<Copy>(uint32_t, const VX_PD_INFO &, uint32_t);                       \
  template int IsDiskBootable<Copy>(uint32_t, uint16_t);                                           \
  template TL_STATUS IsPdOutOfSync<Copy>(uint32_t, uint16_t, uint16_t, bool *);                    \
  template TL_STATUS IsLdRebuildActive<Copy>(uint32_t, uint16_t, bool *);                          \
  template TL_STATUS GetCoercedSize<Copy>(uint32_t, uint16_t, bool, uint64_t *, uint64_t *, uint64_t *); \
  template TL_STATUS IsRebuildActiveInCtrl<Copy>(uint32_t, bool *);                                \
  template TL_STATUS GetDedicatedHotspareInfo<Copy>(uint32_t, uint16_t, VX_SPARE *);                \
  template uint64_t CalculatePdSize<Copy>(uint32_t, uint64_t, uint64_t, uint32_t);                  \
  template TL_STATUS DriveRaidCommand<Copy>(TL_LIB_CMD_PARAM_S *);
TARNLIB_IR3_SPARES(ItCopy)
TARNLIB_IR3_SPARES(Ir3Copy)
#undef TARNLIB_IR3_SPARES

} // namespace tarnlib
