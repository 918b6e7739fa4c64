// The IR3 copy's configuration commands (type 4) and the volume delete (TL_DELETE_LD): the active
// configuration as VX_CONFIG_DATA, volume and hot-spare creation with the rollback of a call
// that fails half-way, deletion, and the foreign volumes (scan, read, import, clear).
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "tarnlib/config_pages.h"
#include "tarnlib/drive_record.h"
#include "tarnlib/drives.h"
#include "tarnlib/ir3_volumes.h"
#include "tarnlib/os_seam.h"
#include "tarnlib/passthru.h"
#include "tarnlib/pd_cache.h"
#include "wire/mpi/codes.h"
#include "wire/raid/raid_geometry.h"

namespace tarnlib {

using namespace mpi_wire;

namespace {

// Waited after each volume creation, before the new volume's handle is turned into a target id,
// and once more at the end of AddConfigFunc before the drive cache is rebuilt.
constexpr uint32_t kSettleMs = 5000;
// These four sizes are the layout of the caller's record: one header, then all arrays, all volumes
// and all spares, packed without gaps. writeRecord and AddConfigFunc must agree on that order.
constexpr size_t kHead = sizeof(VX_CONFIG_DATA);
constexpr size_t kArray = sizeof(VX_ARRAY);
constexpr size_t kVolume = sizeof(VX_LD_CONFIG);
constexpr size_t kSpare = sizeof(VX_SPARE);
// Bounds both the entries a scan stores and the index a later foreign command may name.
constexpr uint32_t kMaxForeign = 8;
// Bounds the spares gathered from foreign configurations; the active configuration's spares are
// not counted against it.
constexpr uint32_t kMaxRecordSpares = 64;


using ConfigParts = TL_IR3_CONFIG_S;

uint32_t recordSize(const ConfigParts &p) {
  return static_cast<uint32_t>(kHead + kArray * p.arrays.size() + kVolume * p.volumes.size() + kSpare * p.spares.size());
}

// Writes a record: the header always, the body only when the caller's size holds it all.
void writeRecord(const ConfigParts &p, void *buffer, uint32_t size) {
  // The whole buffer is cleared first, so a caller with too little room finds the header, or the
  // part of it that fits, and zeros behind it. The header's size field tells how many bytes a full
  // record needs, which lets the caller ask again with enough room.
  std::memset(buffer, 0, size);
  VX_CONFIG_DATA head = {};
  head.size = recordSize(p);
  head.array_count = static_cast<uint16_t>(p.arrays.size());
  head.array_size = kArray;
  head.ld_count = static_cast<uint16_t>(p.volumes.size());
  head.ld_size = kVolume;
  head.spare_count = static_cast<uint16_t>(p.spares.size());
  head.spare_size = kSpare;
  auto *out = static_cast<uint8_t *>(buffer);
  std::memcpy(out, &head, std::min<size_t>(kHead, size));
  // No partial body is written: a buffer one byte short of head.size gets the header alone,
  // although its counts name the arrays, volumes and spares that exist.
  if (size < head.size) return;
  size_t at = kHead;
  for (const VX_ARRAY &a : p.arrays) std::memcpy(out + at, &a, kArray), at += kArray;
  for (const VX_LD_CONFIG &v : p.volumes) std::memcpy(out + at, &v, kVolume), at += kVolume;
  for (const VX_SPARE &s : p.spares) std::memcpy(out + at, &s, kSpare), at += kSpare;
}

// Builds one array record and one volume record from a volume's page 0. `index` becomes the
// array's reference, so a caller collecting several volumes must pass a different index for each.
// On failure the two outputs may be partly filled, and the callers here discard them.
template <typename Copy>
TL_STATUS FillArrayAndLd(uint32_t ctrlId, VX_ARRAY *array, VX_LD_CONFIG *volume, uint16_t index,
                         const std::vector<uint8_t> &page0) {
  const MPI_RAID_VOLUME_PAGE0 p = pageAs<MPI_RAID_VOLUME_PAGE0>(page0);
  VX_LD_INFO info;
  TL_STATUS status = GetLDInfoFunc<Copy>(ctrlId, volumeTargetOf<Copy>(ctrlId, p.devHandle), index, page0, &info);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "FillArrayAndLd: GetLDInfoFunc failed, nLogDrvIndex: %d, rval: 0x%x\n", index, status);
    return status;
  }
  // The volume record is the leading part of VX_LD_INFO, copied as bytes; this relies on both
  // structures starting with the same layout.
  std::memcpy(volume, &info, sizeof *volume);
  std::memset(array, 0, sizeof *array);
  array->array_ref = index;
  array->size = info.span[0].num_blocks;
  for (uint8_t number : volumeMembers(page0)) {
    // The pd table has room for kVxArrayMaxDrives entries; members beyond that are left out
    // instead of being written past its end.
    if (array->num_drives >= kVxArrayMaxDrives) break;
    MPI_RAID_PHYS_DISK_PAGE0 disk = {};
    status = GetPhysDiskPage0<Copy>(ctrlId, number, 0, &disk);
    if (status != TL_SUCCESS) return status;
    VX_ARRAY_PD &pd = array->pd[array->num_drives];
    // The invalid id is set first and stays for a missing disk, which is not looked up, and for a
    // disk that the drive cache does not know. Such a member still takes a slot and counts in
    // num_drives.
    pd.device_id = TL_INVALID_DEVICE_ID;
    if (disk.offlineReason != kMpiRaidPdOfflineMissing) {
      const PdEntry<Copy> *e = GetPdInfoByPhysDiskNum<Copy>(pdCacheOf<Copy>(ctrlId), number, false);
      if (e != nullptr) {
        pd.device_id = e->deviceId;
        pd.reserved_6[0] = e->enclIndex;
      }
    }
    pd.fw_state = MapPhysDiskStateToPdState(disk.physDiskState, disk.offlineReason, pd.fw_state);
    std::vector<uint8_t> page1;
    status = GetPhysDiskPage1<Copy>(ctrlId, number, &page1);
    if (status != TL_SUCCESS) return status;
    const MPI_RAID_PHYS_DISK_PAGE1 p1 = pageAs<MPI_RAID_PHYS_DISK_PAGE1>(page1);
    // The owner identifier is taken from the first path alone, and only if the page lists a path
    // and that path's flags are not 1; otherwise the byte keeps the zero from the memset.
    if (p1.numPhysDiskPaths > 0 && p1.path[0].flags != 1) pd.reserved_6[1] = p1.path[0].ownerIdentifier;
    // The count rises only after the slot is filled, since it is also the index of the slot being
    // written.
    ++array->num_drives;
  }
  return TL_SUCCESS;
}

// Answers through *status whether the disk page could be read; on failure the returned record is
// all zero and must not be used.
template <typename Copy> VX_SPARE spareOf(uint32_t ctrlId, uint8_t physDiskNum, TL_STATUS *status) {
  VX_SPARE spare = {};
  MPI_RAID_PHYS_DISK_PAGE0 disk = {};
  *status = GetPhysDiskPage0<Copy>(ctrlId, physDiskNum, 0, &disk);
  if (*status == TL_SUCCESS) {
    spare.device_id = GetDeviceIdByTargetId<Copy>(ctrlId, disk.devHandle);
    TLDebugLog<Copy>(kLogInfo, "ReadConfigFunc: HSP added nHotSpareCount = %d, physdiskstate = %d", 1, disk.physDiskState);
  }
  return spare;
}

// Walks one read of the active configuration twice, volumes first and spares second, and stops at
// the first failure. Parts gathered before a failure remain in *parts, so callers look at the
// status before using them.
template <typename Copy> TL_STATUS readActiveParts(uint32_t ctrlId, ConfigParts *parts) {
  std::vector<uint8_t> config;
  TL_STATUS status = GetRaidConfigPage<Copy>(ctrlId, kMpiPgadRaidConfigActive, &config);
  if (status != TL_SUCCESS) return status;
  const std::vector<MPI_RAIDCONFIG0_ELEMENT> elements = configElements(config);
  uint16_t index = 0;
  for (const MPI_RAIDCONFIG0_ELEMENT &e : elements) {
    if ((e.elementFlags & kMpiRaidConfigElementTypeMask) != kMpiRaidConfigElementVolume) continue;
    std::vector<uint8_t> page0;
    status = GetVolumePage0<Copy>(ctrlId, kMpiPgadRaidVolumeHandle | e.volDevHandle, &page0);
    if (status != TL_SUCCESS) return status;
    VX_ARRAY array;
    VX_LD_CONFIG volume;
    // The index counts volumes, not elements: a configuration listing volume, spare, volume gives
    // its arrays the references 0 and 1.
    status = FillArrayAndLd<Copy>(ctrlId, &array, &volume, index++, page0);
    if (status != TL_SUCCESS) return status;
    parts->arrays.push_back(array);
    parts->volumes.push_back(volume);
  }
  for (const MPI_RAIDCONFIG0_ELEMENT &e : elements) {
    if ((e.elementFlags & kMpiRaidConfigElementTypeMask) != kMpiRaidConfigElementHotSpare) continue;
    const VX_SPARE spare = spareOf<Copy>(ctrlId, e.physDiskNum, &status);
    if (status != TL_SUCCESS) return status;
    parts->spares.push_back(spare);
  }
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS ReadConfigFunc(uint32_t ctrlId, void *buffer, uint32_t size) {
  ConfigParts parts;
  const TL_STATUS status = ReadActiveConfig<Copy>(ctrlId, &parts);
  if (status != TL_SUCCESS) {
    // On failure the caller still gets a well-formed record, with zero counts and the bare
    // header's size, instead of whatever its buffer held before.
    writeRecord(ConfigParts(), buffer, size);
    return status;
  }
  writeRecord(parts, buffer, size);
  return TL_SUCCESS;
}

// A failed rebuild is logged and not returned, so the commands that call this report the result of
// the RAID action itself.
template <typename Copy> void refreshDriveCache(uint32_t ctrlId) {
  const TL_STATUS status = UpdateCtrlCache<Copy>(ctrlId);
  if (status != TL_SUCCESS) TLDebugLog<Copy>(kLogError, "UpdateCtrlCache failed. rval %x\n", status);
}

// Counts of volumes: the active configuration's and every foreign configuration's.
template <typename Copy> TL_STATUS volumeCounts(uint32_t ctrlId, uint32_t *native, uint32_t *foreign) {
  *native = *foreign = 0;
  std::vector<uint8_t> page;
  TL_STATUS status = GetRaidConfigPage<Copy>(ctrlId, kMpiPgadRaidConfigActive, &page);
  if (status != TL_SUCCESS) return status;
  *native = pageAs<MPI_RAID_CONFIG_PAGE0>(page).numVolumes;
  // The walk asks for the configuration after a number, starting from 0xFF, and passes on the
  // number of the one it got. It ends at a page without elements, at a number that repeats, or
  // after 256 steps.
  uint32_t number = 0xFF;
  for (int walked = 0; walked < 256; ++walked) {
    status = GetRaidConfigPage<Copy>(ctrlId, kMpiPgadRaidConfigGetNextNumber | number, &page);
    if (status != TL_SUCCESS) return status;
    const MPI_RAID_CONFIG_PAGE0 head = pageAs<MPI_RAID_CONFIG_PAGE0>(page);
    if (head.numElements == 0) break;
    // Bit 0 of the flags marks a foreign configuration; the others met on this walk add nothing,
    // as the active one was counted above.
    if ((head.flags & 1) != 0) *foreign += head.numVolumes;
    if (head.configNum == number) break; // no progress: the walk would not end
    number = head.configNum;
  }
  return TL_SUCCESS;
}

// Every volume deletion in this code ends here, whether it starts from a target id, a
// configuration element or a foreign handle. The drive cache is not touched, so the command that
// deletes has to refresh it.
template <typename Copy> TL_STATUS DeleteVolumeByHandle(uint32_t ctrlId, uint16_t handle) {
  return SimpleRaidAction<Copy>(ctrlId, kMpiRaidActionDeleteVolume, handle, 0, kMpiRaidDeleteVolumeMetadata);
}

// Deletes the volumes the call made (their target ids in the records' byte 0), and in mode 1
// also the first `spares` spares of the record.
template <typename Copy>
void CleanUp(uint32_t ctrlId, const std::vector<uint16_t> &created, const std::vector<uint16_t> &spareIds, size_t spares) {
  // A deletion that fails is logged and the loop goes on, so one volume that cannot be removed
  // does not keep the rest in place.
  for (uint16_t target : created) {
    const TL_STATUS status = DeleteRAIDVolume<Copy>(ctrlId, target);
    if (status != TL_SUCCESS) TLDebugLog<Copy>(kLogError, "CleanUp: DeleteRAIDVolume failed, rval %x\n", status);
  }
  // `spares` is the number of spares made before the failure: when the third creation fails it is
  // 2, and the first two are removed. Deletion wants a physical disk number, so each device id is
  // translated first.
  for (size_t i = 0; i < spares && i < spareIds.size(); ++i) {
    const TL_STATUS status = DeleteHotSpare<Copy>(ctrlId, GetPhysDiskNumByDeviceId<Copy>(ctrlId, spareIds[i]));
    if (status != TL_SUCCESS) TLDebugLog<Copy>(kLogError, "CleanUp: DeleteHotSpare failed, rval %x\n", status);
  }
}

// Builds the creation request from values AddLogicalDrive has already checked, sends it and
// answers the new volume's target id. It relies on `size` being above zero and does no check of
// its own on level or drive count.
template <typename Copy>
TL_STATUS CreateRAIDVolume(uint32_t ctrlId, uint8_t type, const VX_LD_CONFIG &record, const VX_ARRAY &array,
                           uint64_t size, uint32_t stripe, uint32_t settings, uint8_t resync, uint16_t scrub,
                           uint32_t dataWord, uint16_t *newTarget) {
  const size_t drives = std::min<size_t>(array.num_drives, kVxArrayMaxDrives);
  // The request has a variable tail of 4 bytes per drive behind the fixed part, so a two-drive
  // volume adds 8 bytes. Header and drive entries are copied into this buffer separately.
  std::vector<uint8_t> data(offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, physDisk) + 4 * drives, 0);
  MPI_RAID_VOLUME_CREATION_STRUCT head = {};
  head.numPhysDisks = static_cast<uint8_t>(drives);
  head.volumeType = type;
  // Byte 39 of the volume record selects the initialisation: 1 is quick, 2 is full, and other
  // values set neither flag.
  const uint8_t init = reinterpret_cast<const uint8_t *>(&record)[39];
  head.volumeCreationFlags = init == 1 ? kMpiRaidVolCreateQuickInit : init == 2 ? kMpiRaidVolCreateFullInit : 0;
  // The record's no_bgi is honoured for RAID 0 alone; for RAID 1 and 1E background initialisation
  // is requested whatever the record says.
  if (!(type == kMpiRaidVolTypeRaid0 && record.properties.no_bgi != 0)) {
    head.volumeCreationFlags |= kMpiRaidVolCreateBackgroundInit;
  }
  head.volumeCreationFlags |= kMpiRaidVolCreateDefaultSettings;
  head.volumeSettings = settings;
  head.resyncRate = resync;
  head.dataScrubDuration = scrub;
  // The field holds the last block's address, not a count: a volume of 1000 blocks gets 999. A
  // size of zero would wrap, which is why AddLogicalDrive refuses it beforehand.
  head.volumeMaxLba = size - 1;
  head.stripeSize = type == kMpiRaidVolTypeRaid1 ? 0 : stripe;
  std::memcpy(head.name, record.properties.name, sizeof head.name);
  std::memcpy(data.data(), &head, offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, physDisk));
  for (size_t i = 0; i < drives; ++i) {
    // The device id leads to a target id, the target id to the cached drive and its handle. A
    // drive that is not found ends the call before anything is sent, so there is nothing to roll
    // back for this volume.
    const uint16_t target = GetTargetIdByDeviceId<Copy>(ctrlId, array.pd[i].device_id);
    const PdEntry<Copy> *e = GetDeviceByTargetId<Copy>(ctrlId, target);
    if (e == nullptr) {
      TLDebugLog<Copy>(kLogError, "CreateRAIDVolume: Invalid TargetId: %d\n", target);
      return TL_ERR_NO_HANDLE;
    }
    MPI_RAID_VOLUME_CREATION_PHYS_DISK d = {};
    // In RAID 1 the first drive of the array becomes the primary and the other the secondary, so
    // the caller's order matters. The other levels number the drives 0, 1, 2 in array order.
    d.physDiskMap = static_cast<uint8_t>(type == kMpiRaidVolTypeRaid1
                                             ? (i == 0 ? kMpiRaidPhysDiskMapPrimary : kMpiRaidPhysDiskMapSecondary)
                                             : i);
    d.physDiskDevHandle = e->deviceHandle;
    std::memcpy(&data[offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, physDisk) + 4 * i], &d, sizeof d);
  }
  TL_RAID_ACTION_S action;
  action.ctrlId = ctrlId;
  action.data = data.data();
  action.dataLength = static_cast<uint32_t>(data.size());
  action.direction = 1;
  action.request.action = kMpiRaidActionCreateVolume;
  action.request.actionDataWord = dataWord;
  const TL_STATUS status = RaidActionRequest<Copy>(&action);
  if (status != TL_SUCCESS) return status;
  // The pause comes before the lookup of the target id. The handle of the new volume is the low 16
  // bits of the reply's totalBlocks.
  deviceSeam().sleepMilliseconds(kSettleMs);
  *newTarget = volumeTargetOf<Copy>(ctrlId, static_cast<uint16_t>(action.reply.totalBlocks & 0xFFFF));
  return TL_SUCCESS;
}

// Checks one volume, works out its size, stripe and settings, then has CreateRAIDVolume make it.
// All refusals here come before the creation request, so a failing check leaves the controller
// unchanged. On success the target id goes both into *newTarget and into the record.
template <typename Copy>
TL_STATUS AddLogicalDrive(uint32_t ctrlId, VX_LD_CONFIG *record, const VX_ARRAY &array, uint16_t *newTarget) {
  const uint8_t prl = record->parameters.prl;
  const size_t drives = std::min<size_t>(array.num_drives, kVxArrayMaxDrives);
  if ((prl == VX_PRL_RAID1E && record->parameters.rlq != 0) || (prl == VX_PRL_RAID1 && drives >= 3)) {
    return TL_ERR_INVALID_PARAM;
  }
  MPI_IOC_PAGE6 p6;
  ReadIocPage6<Copy>(ctrlId, &p6);
  uint8_t type = 0;
  // RAID 0 with fewer drives than the controller's minimum matches no branch and ends in
  // TL_ERR_RAID_LEVEL, the same answer as an unsupported level.
  if (prl == VX_PRL_RAID0 && drives >= p6.minDrivesRaid0) {
    type = kMpiRaidVolTypeRaid0;
  } else if (prl == VX_PRL_RAID1) {
    type = kMpiRaidVolTypeRaid1;
    record->parameters.strip_size = 0;
  } else if (prl == VX_PRL_RAID1E) {
    type = kMpiRaidVolTypeRaid1E;
  } else {
    TLDebugLog<Copy>(kLogError, "AddLogicalDrive: Incorrect RAID Level %d\n", prl);
    return TL_ERR_RAID_LEVEL;
  }
  uint32_t small = 0, large = 0;
  uint16_t blockSize = 512;
  for (size_t i = 0; i < drives; ++i) {
    VX_PD_INFO *info = new (std::nothrow) VX_PD_INFO;
    if (info == nullptr) return TL_ERR_MEMORY_ALLOC_FAILED;
    const TL_STATUS status = GetPDInfoFunc<Copy>(ctrlId, array.pd[i].device_id, info);
    // The two values needed are copied out and the record is freed at once, so none of the returns
    // below has anything left to release.
    const uint16_t state = info->fw_state;
    const uint16_t bs = info->block_size;
    delete info;
    if (status != TL_SUCCESS) return status;
    // Only unconfigured good drives may join a volume; one in any other state refuses the whole
    // volume.
    if (state != VX_PD_STATE_UNCONFIGURED_GOOD) {
      TLDebugLog<Copy>(kLogError, "pd in wrong state deviceId %d, fwState %x\n", array.pd[i].device_id, state);
      return TL_ERR_WRONG_STATE;
    }
    small += bs == 512;
    large += bs == 4096;
    blockSize = bs;
  }
  // All drives must have 512-byte blocks or all 4096-byte blocks. Two of 512 and one of 4096 give
  // small 2 and large 1, neither equal to 3, and are refused; so is a set with any other block
  // size.
  if (small != drives && large != drives) {
    TLDebugLog<Copy>(kLogError,
                     "AddLogicalDrive: Participating PDs are of MIX sector. This configuration is not supported\n");
    return TL_ERR_MIXED_BLOCK_SIZE;
  }
  // A mirror (RAID 1, 1E) holds half of its drives' blocks.
  uint64_t size = 0;
  raid_geometry::spanDataBlocks(type == kMpiRaidVolTypeRaid0 ? VX_PRL_RAID0 : VX_PRL_RAID1, drives,
                                record->span[0].num_blocks, &size);
  uint32_t stripe = 0;
  // With 4096-byte drives a strip of 65536 bytes becomes 16 blocks, with 512-byte drives 128. RAID
  // 1 has no stripe and keeps its size unrounded.
  if (type != kMpiRaidVolTypeRaid1) {
    // The strip in bytes (blocks of 512) over the drives' block size.
    stripe = static_cast<uint32_t>(
        raid_geometry::stripBlocks(std::min<uint8_t>(record->parameters.strip_size, 15)) * 512u / blockSize);
    if (stripe == 0) return TL_ERR_INVALID_PARAM; // a strip below one block
    // The volume is cut to whole strips: 1000 blocks with a strip of 128 lose 1000 % 128 = 104 and
    // leave 896. A volume smaller than one strip ends at zero and is refused below.
    size -= size % stripe;
  }
  if (size == 0) return TL_ERR_INVALID_PARAM;
  std::vector<uint8_t> man4;
  TL_STATUS status = ReadPage<Copy>(Page::Man4, ctrlId, &man4);
  if (status != TL_SUCCESS) return status;
  // The reads below use fixed offsets up to byte 103, so a shorter page is padded with zeros,
  // which then stand as its settings.
  man4.resize(std::max<size_t>(man4.size(), 108), 0);
  uint32_t settings = 0;
  // Each volume type has its own default settings word in the page: at 72 for RAID 0, at 76 for
  // RAID 1E and at 80 for RAID 1.
  std::memcpy(&settings, &man4[type == kMpiRaidVolTypeRaid0 ? 72 : type == kMpiRaidVolTypeRaid1E ? 76 : 80], 4);
  uint16_t scrub = 0;
  std::memcpy(&scrub, &man4[102], 2);
  for (size_t i = 0; i < drives; ++i) {
    if (GetPdInfoByDeviceId<Copy>(pdCacheOf<Copy>(ctrlId), array.pd[i].device_id, false) == nullptr) {
      return TL_ERR_NO_DEVICE;
    }
  }
  uint32_t dataWord = 0;
  std::vector<uint8_t> man10;
  // Protection information is requested when the page can be read, the adapter declares the
  // capability and the record's byte is 8. If page 10 cannot be read the volume is still created,
  // without it.
  if (ReadPage<Copy>(Page::Man10, ctrlId, &man10) == TL_SUCCESS &&
      (pageAs<MPI_MANUFACTURING_PAGE10>(man10).oemFlags & kMpiMan10PiCapable) != 0 &&
      reinterpret_cast<const uint8_t *>(record)[TL_LD_INFO_PI_OFFSET] == 8) {
    TLDebugLog<Copy>(kLogInfo, "AddLogicalDrive: Setting actionDataWord indicating create PI volume");
    dataWord = kMpiRaidCreateWithPi;
  }
  uint16_t target = 0;
  status = CreateRAIDVolume<Copy>(ctrlId, type, *record, array, size, stripe, settings, man4[101], scrub, dataWord,
                                  &target);
  if (status == TL_SUCCESS) {
    // AddConfigFunc copies this byte back into the caller's buffer; `record` itself is its private
    // copy.
    record->properties.ld_ref.target_id = static_cast<uint8_t>(target);
    *newTarget = target;
  }
  return status;
}

// Each volume created writes its target id into byte 0 of the caller's volume record.
template <typename Copy> TL_STATUS AddConfigFunc(uint32_t ctrlId, uint8_t *data, uint32_t dataSize) {
  VX_CONFIG_DATA head;
  std::memcpy(&head, data, kHead);
  // The counts are bounded by the bytes the caller gave, with the fixed record sizes.
  if (kHead + uint64_t{head.array_count} * kArray + uint64_t{head.ld_count} * kVolume +
          uint64_t{head.spare_count} * kSpare > dataSize) {
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  // The records are copied out of the caller's bytes, which need not be aligned for these types.
  // The order of the three loops is the record's layout.
  std::vector<VX_ARRAY> arrays(head.array_count);
  std::vector<VX_LD_CONFIG> volumes(head.ld_count);
  std::vector<VX_SPARE> spares(head.spare_count);
  size_t at = kHead;
  for (VX_ARRAY &a : arrays) std::memcpy(&a, data + at, kArray), at += kArray;
  for (VX_LD_CONFIG &v : volumes) std::memcpy(&v, data + at, kVolume), at += kVolume;
  for (VX_SPARE &s : spares) std::memcpy(&s, data + at, kSpare), at += kSpare;

  MPI_IOC_PAGE6 p6;
  TL_STATUS status = ReadIocPage6<Copy>(ctrlId, &p6);
  if (status != TL_SUCCESS) return status;
  uint32_t native = 0, foreign = 0;
  status = volumeCounts<Copy>(ctrlId, &native, &foreign);
  if (status != TL_SUCCESS) return status;
  // The limit concerns the active volumes: with a maximum of 2 and one volume present, a record of
  // two is refused because 3 exceeds 2. The foreign count is not part of the sum.
  if (native + volumes.size() > p6.maxVolumes) {
    TLDebugLog<Copy>(kLogError, "AddConfigFunc: Maximum volume supported by ctrl has reached, maxvol %d\n", p6.maxVolumes);
    return TL_ERR_TOO_MANY_VOLUMES;
  }
  for (const VX_LD_CONFIG &v : volumes) {
    if (v.parameters.span_depth > 2) {
      TLDebugLog<Copy>(kLogError, "AddConfigFunc: Incorrect span depth %d\n", v.parameters.span_depth);
      return TL_ERR_SPAN_DEPTH;
    }
    // Depths up to 1 pass for any level here; a depth of 2 is accepted for RAID 1 alone.
    if (v.parameters.span_depth == 2 && v.parameters.prl != VX_PRL_RAID1) return TL_ERR_RAID_LEVEL;
  }
  std::vector<uint8_t> config;
  status = GetRaidConfigPage<Copy>(ctrlId, kMpiPgadRaidConfigActive, &config);
  if (status != TL_SUCCESS) return status;
  const MPI_RAID_CONFIG_PAGE0 active = pageAs<MPI_RAID_CONFIG_PAGE0>(config);
  // Spares count as drives. Two arrays of two drives and one spare ask for 5; with 4 disks and 1
  // spare already configured, the controller must allow at least 10.
  uint64_t asked = spares.size();
  for (const VX_ARRAY &a : arrays) asked += a.num_drives;
  if (asked + active.numHotSpares + active.numPhysDisks > p6.maxPhysDisks) return TL_ERR_TOO_MANY_DRIVES;

  std::vector<uint16_t> created;
  const size_t firstVolumeAt = kHead + arrays.size() * kArray;
  for (VX_LD_CONFIG &v : volumes) {
    const VX_ARRAY *array = nullptr;
    // The array is found by its reference, not by its position, so volumes and arrays may come in
    // different orders. Should two arrays carry the same reference, the last one is used.
    for (const VX_ARRAY &a : arrays) {
      if (a.array_ref == v.span[0].array_ref) array = &a;
    }
    status = TL_SUCCESS;
    uint16_t target = 0;
    if (array == nullptr) {
      TLDebugLog<Copy>(kLogError,
                       "AddConfigFunc: Incorrect arrayref specified in span pLdConfig[i].span[0].arrayRef %d\n",
                       v.span[0].array_ref);
      status = TL_ERR_INVALID_PARAM;
    } else {
      const uint8_t prl = v.parameters.prl;
      // Capability bits are tested for drive counts that fit the level. RAID 1 with other than two
      // drives passes this test unchecked, so that a three-drive request gets TL_ERR_INVALID_PARAM
      // from AddLogicalDrive instead of a level error.
      const bool capable = (prl == VX_PRL_RAID0 && (p6.capabilitiesFlags & kMpiIoc6CapabilityStripe) != 0) ||
                           (prl == VX_PRL_RAID1 && array->num_drives == 2 && (p6.capabilitiesFlags & kMpiIoc6CapabilityMirror) != 0) ||
                           (prl == VX_PRL_RAID1 && array->num_drives != 2) ||
                           (prl == VX_PRL_RAID1E && array->num_drives >= 3 && (p6.capabilitiesFlags & kMpiIoc6CapabilityMirrorEnhanced) != 0) ||
                           (prl == VX_PRL_RAID1E && array->num_drives < 3);
      if (!capable) {
        TLDebugLog<Copy>(kLogError, "AddConfigFunc: Incorrect RAID Level, pLdConfig[i].params.PRL %d\n", prl);
        status = TL_ERR_RAID_LEVEL;
      } else {
        status = AddLogicalDrive<Copy>(ctrlId, &v, *array, &target);
      }
    }
    // No spare exists yet at this point, so the rollback covers volumes only. The cache needs a
    // rebuild just when some volume had been created and then removed.
    if (status != TL_SUCCESS) {
      CleanUp<Copy>(ctrlId, created, {}, 0);
      if (!created.empty()) refreshDriveCache<Copy>(ctrlId);
      return status;
    }
    // Pushing first makes created.size() - 1 the index of the current volume, because the loop
    // leaves at the first failure and skips none. For the second volume the byte lies one kVolume
    // after the first record.
    created.push_back(target);
    data[firstVolumeAt + (created.size() - 1) * kVolume + offsetof(VX_LD_CONFIG, properties.ld_ref.target_id)] =
        v.properties.ld_ref.target_id;
  }
  std::vector<uint16_t> spareIds;
  for (const VX_SPARE &s : spares) spareIds.push_back(s.device_id);
  // Spares come after all volumes. A failure at position i passes i to CleanUp, so the spare that
  // failed and those after it are not deleted, while every volume of this call is.
  for (size_t i = 0; i < spares.size(); ++i) {
    status = CreateHotSpare<Copy>(ctrlId, spares[i].device_id);
    if (status != TL_SUCCESS) {
      CleanUp<Copy>(ctrlId, created, spareIds, i);
      refreshDriveCache<Copy>(ctrlId);
      return status;
    }
  }
  deviceSeam().sleepMilliseconds(kSettleMs);
  refreshDriveCache<Copy>(ctrlId);
  return TL_SUCCESS;
}

// Works from one copy of the active configuration's elements, so deleting volumes does not disturb
// the list that the spare loop walks afterwards. An empty configuration deletes nothing and still
// refreshes the cache.
template <typename Copy> TL_STATUS ClearConfigFunc(uint32_t ctrlId) {
  std::vector<uint8_t> config;
  TL_STATUS status = GetRaidConfigPage<Copy>(ctrlId, kMpiPgadRaidConfigActive, &config);
  if (status != TL_SUCCESS) return status;
  const std::vector<MPI_RAIDCONFIG0_ELEMENT> elements = configElements(config);
  for (const MPI_RAIDCONFIG0_ELEMENT &e : elements) {
    if ((e.elementFlags & kMpiRaidConfigElementTypeMask) == kMpiRaidConfigElementVolume) {
      status = DeleteVolumeByHandle<Copy>(ctrlId, e.volDevHandle);
    }
  }
  for (const MPI_RAIDCONFIG0_ELEMENT &e : elements) {
    if ((e.elementFlags & kMpiRaidConfigElementTypeMask) == kMpiRaidConfigElementHotSpare) {
      status = DeleteHotSpare<Copy>(ctrlId, e.physDiskNum);
    }
  }
  if (status == TL_SUCCESS) refreshDriveCache<Copy>(ctrlId);
  return status;
}

// The controller keeps the scan as bytes, without the record's alignment: a copy of it.
TL_FRN_CFG_INFO_S scanOf(const CTLController *ctrl) {
  TL_FRN_CFG_INFO_S scan;
  static_assert(sizeof ctrl->foreignScan == sizeof scan, "the stored scan is one record");
  std::memcpy(&scan, ctrl->foreignScan, sizeof scan);
  return scan;
}

// Lists the inactive foreign volumes for the caller and stores the same list in the controller.
// The later read, import and clear commands name a volume by its position in that stored list, so
// a scan has to come before them.
template <typename Copy> TL_STATUS ScanForeignConfigFunc(uint32_t ctrlId, TL_FRN_CFG_INFO_S *out) {
  CTLController *ctrl = GetCtrl<Copy>(ctrlId);
  if (ctrl == nullptr) return TL_ERR_INVALID_CTRL;
  TL_FRN_CFG_INFO_S found = {};
  // The old list goes before the walk, so an index from an earlier scan cannot select a volume
  // when this scan finds none.
  std::memset(ctrl->foreignScan, 0, sizeof ctrl->foreignScan);
  uint16_t handle = kMpiFirstHandle;
  for (int walked = 0; walked < 256; ++walked) {
    std::vector<uint8_t> page0;
    // A failed page read is the normal end of the walk, after the last volume, and not an error:
    // the command succeeds with what was found, even if that is nothing.
    if (GetVolumePage0<Copy>(ctrlId, kMpiPgadRaidVolumeGetNextHandle | handle, &page0) != TL_SUCCESS) break;
    const MPI_RAID_VOLUME_PAGE0 p = pageAs<MPI_RAID_VOLUME_PAGE0>(page0);
    if (p.devHandle == handle) break;
    handle = p.devHandle;
    const bool foreign = (p.volumeStatusFlags & kMpiRaidVolFlagInactive) != 0 &&
                         p.volumeState != kMpiRaidVolStateMissing &&
                         (p.reserved_37[2] & kMpiRaidVolInactiveForeign) != 0;
    // The record holds 8 entries: a ninth foreign volume ends the scan.
    if (foreign && found.count < kMaxForeign) found.entry[found.count++].devHandle = p.devHandle;
  }
  std::memcpy(out, &found, sizeof found);
  if (found.count > 0) std::memcpy(ctrl->foreignScan, &found, sizeof found);
  return TL_SUCCESS;
}

// The stored foreign volume of an index, still inactive.
template <typename Copy> TL_STATUS foreignHandle(uint32_t ctrlId, uint16_t index, uint16_t *handle) {
  CTLController *ctrl = GetCtrl<Copy>(ctrlId);
  if (ctrl == nullptr) return TL_ERR_INVALID_CTRL;
  const TL_FRN_CFG_INFO_S scan = scanOf(ctrl);
  // Only the low byte of the index counts. With two volumes stored, 0 and 1 are accepted, 2 is
  // refused, and 0x0101 selects entry 1. After a scan that found nothing every index is refused.
  const uint8_t i = static_cast<uint8_t>(index & 0xFF);
  if (i >= std::min<uint32_t>(scan.count, kMaxForeign)) return TL_ERR_INVALID_PARAM;
  *handle = scan.entry[i].devHandle;
  // The page is read again because the stored list may be older than the volume's state; the
  // status of that read decides whether the handle may be used.
  std::vector<uint8_t> page0;
  return GetInactiveRaidVolumePage0<Copy>(ctrlId, *handle, &page0);
}

// `volumeIndex` becomes the array reference of the foreign volume, which lets the caller append it
// behind active volumes without a clash. The spares come from all foreign configurations, not just
// from the one holding this volume.
template <typename Copy> TL_STATUS readForeign(uint32_t ctrlId, uint16_t handle, uint16_t volumeIndex, ConfigParts *parts) {
  std::vector<uint8_t> page0;
  TL_STATUS status = GetVolumePage0<Copy>(ctrlId, kMpiPgadRaidVolumeHandle | handle, &page0);
  if (status != TL_SUCCESS) return status;
  VX_ARRAY array;
  VX_LD_CONFIG volume;
  status = FillArrayAndLd<Copy>(ctrlId, &array, &volume, volumeIndex, page0);
  if (status != TL_SUCCESS) return status;
  parts->arrays.push_back(array);
  parts->volumes.push_back(volume);
  uint32_t number = 0xFF;
  for (int walked = 0; walked < 256; ++walked) {
    std::vector<uint8_t> config;
    status = GetRaidConfigPage<Copy>(ctrlId, kMpiPgadRaidConfigGetNextNumber | number, &config);
    if (status != TL_SUCCESS) return status;
    const MPI_RAID_CONFIG_PAGE0 head = pageAs<MPI_RAID_CONFIG_PAGE0>(config);
    if (head.numElements == 0) break;
    if ((head.flags & 1) != 0) {
      for (const MPI_RAIDCONFIG0_ELEMENT &e : configElements(config)) {
        if ((e.elementFlags & kMpiRaidConfigElementTypeMask) != kMpiRaidConfigElementHotSpare) continue;
        // This leaves the element loop alone; the walk over the configurations goes on but adds no
        // further spare.
        if (parts->spares.size() >= kMaxRecordSpares) break; // the spare list is bounded
        VX_SPARE spare = {};
        spare.device_id = GetDeviceIdByTargetId<Copy>(ctrlId, e.physDiskDevHandle);
        parts->spares.push_back(spare);
      }
    }
    if (head.configNum == number) break;
    number = head.configNum;
  }
  return TL_SUCCESS;
}

// Deletes a volume and, when it was the last active one, the hot spares as well. If the
// configuration cannot be read afterwards the spares stay and the deletion still counts as a
// success.
template <typename Copy> TL_STATUS DeleteLDFuncImpl(uint32_t ctrlId, uint16_t targetId) {
  TL_STATUS status = DeleteRAIDVolume<Copy>(ctrlId, targetId);
  if (status != TL_SUCCESS) return status;
  std::vector<uint8_t> config;
  if (GetRaidConfigPage<Copy>(ctrlId, kMpiPgadRaidConfigActive, &config) == TL_SUCCESS &&
      pageAs<MPI_RAID_CONFIG_PAGE0>(config).numVolumes == 0) {
    for (const MPI_RAIDCONFIG0_ELEMENT &e : configElements(config)) {
      if ((e.elementFlags & kMpiRaidConfigElementTypeMask) != kMpiRaidConfigElementHotSpare) continue;
      // Kept in a variable of its own so that a later success cannot hide an earlier failure; the
      // last failing status is the one returned. The remaining spares are tried in any case.
      const TL_STATUS one = DeleteHotSpare<Copy>(ctrlId, e.physDiskNum);
      if (one != TL_SUCCESS) {
        TLDebugLog<Copy>(kLogError, "DeleteLDFunc: Error deleting hot spare %d rval: %d\n", e.physDiskNum, one);
        status = one;
      }
    }
  }
  refreshDriveCache<Copy>(ctrlId);
  return status;
}

template <typename Copy> TL_STATUS GetConfigAllowedOperation(uint32_t ctrlId, uint32_t *bits) {
  *bits = 0;
  const CTLController *ctrl = GetCtrl<Copy>(ctrlId);
  if (ctrl == nullptr) return TL_ERR_INVALID_CTRL;
  // An IT adapter has no volumes to configure: it succeeds with no bit set.
  if (IsCtrlIT<Copy>(ctrlId)) return TL_SUCCESS;
  VX_LD_LIST list;
  const TL_STATUS status = GetLDListFunc<Copy>(ctrlId, &list);
  if (status != TL_SUCCESS) return status;
  if (list.count > 0) *bits |= TL_CONFIG_ALLOWED_HAS_VOLUME;
  TL_UNCONFIG_PD_LIST_S unconfigured = {};
  GetUnconfigPds<Copy>(ctrlId, &unconfigured);
  // Creation is offered when there is room for one more volume and at least two unconfigured
  // drives, the fewest a mirror needs. The list starts at zero, so without an answer creation is
  // not offered.
  if (list.count < ctrl->maxVolumes && unconfigured.count >= 2) *bits |= TL_CONFIG_ALLOWED_CREATE;
  return TL_SUCCESS;
}

} // namespace

template <typename Copy> TL_STATUS ReadActiveConfig(uint32_t ctrlId, TL_IR3_CONFIG_S *config) {
  return readActiveParts<Copy>(ctrlId, config);
}

template <typename Copy> TL_STATUS GetConfig(uint32_t ctrlId, std::vector<uint8_t> *record) {
  ConfigParts parts;
  const TL_STATUS status = ReadActiveConfig<Copy>(ctrlId, &parts);
  if (status != TL_SUCCESS) return status;
  // Sized from the parts themselves, so writeRecord always finds room for the full body.
  record->assign(recordSize(parts), 0);
  writeRecord(parts, record->data(), static_cast<uint32_t>(record->size()));
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS CreateHotSpare(uint32_t ctrlId, uint16_t deviceId) {
  const PdEntry<Copy> *e = GetPdInfoByDeviceId<Copy>(pdCacheOf<Copy>(ctrlId), deviceId, false);
  if (e == nullptr) return TL_ERR_NO_DEVICE;
  // The pool goes into the low half of the word and the device handle into the high half: handle
  // 0x0012 contributes 0x00120000.
  const uint32_t word = kMpiRaidHotSparePoolGlobal | (uint32_t{e->deviceHandle} << 16);
  const TL_STATUS status = SimpleRaidAction<Copy>(ctrlId, kMpiRaidActionCreateHotSpare, 0, 0, word);
  // Refreshed whether or not the action succeeded. DeleteHotSpare and DeleteRAIDVolume leave this
  // step to their callers, which often delete several in a row.
  refreshDriveCache<Copy>(ctrlId);
  return status;
}

template <typename Copy> TL_STATUS DeleteHotSpare(uint32_t ctrlId, uint8_t physDiskNum) {
  return SimpleRaidAction<Copy>(ctrlId, kMpiRaidActionDeleteHotSpare, 0, physDiskNum, 0);
}

template <typename Copy> TL_STATUS DeleteRAIDVolume(uint32_t ctrlId, uint16_t targetId) {
  return DeleteVolumeByHandle<Copy>(ctrlId, volumeHandleOf<Copy>(ctrlId, targetId));
}

template <typename Copy> TL_STATUS DeleteLDFunc(TL_LIB_CMD_PARAM_S *plcp) {
  return DeleteLDFuncImpl<Copy>(plcp->ctrlId, plcp->targetId);
}

template <typename Copy> TL_STATUS ConfigCommand(TL_LIB_CMD_PARAM_S *plcp) {
  const uint32_t ctrlId = plcp->ctrlId;
  // The pointer is checked before the size, so a null buffer answers TL_ERR_NULL_DATA_PTR even
  // when the size is wrong too.
  auto sized = [&](uint32_t size) -> TL_STATUS {
    if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
    if (plcp->dataSize < size) return TL_ERR_INCORRECT_DATA_SIZE;
    return TL_SUCCESS;
  };
  TL_STATUS status = TL_SUCCESS;
  switch (plcp->cmd) {
  case TL_READ_CONFIG:
    if ((status = sized(TL_CONFIG_MIN_SIZE)) != TL_SUCCESS) return status;
    return ReadConfigFunc<Copy>(ctrlId, plcp->pData, plcp->dataSize);
  case TL_ADD_CONFIG:
    if ((status = sized(TL_CONFIG_MIN_SIZE)) != TL_SUCCESS) return status;
    // A read may be answered with part of a header, but AddConfigFunc copies a whole one before
    // any check of its own, so it needs kHead bytes.
    if (plcp->dataSize < kHead) return TL_ERR_INCORRECT_DATA_SIZE;
    return AddConfigFunc<Copy>(ctrlId, static_cast<uint8_t *>(plcp->pData), plcp->dataSize);
  case TL_CLEAR_CONFIG: return ClearConfigFunc<Copy>(ctrlId);
  case TL_SCAN_FOREIGN_CONFIG:
    if ((status = sized(sizeof(TL_FRN_CFG_INFO_S))) != TL_SUCCESS) return status;
    return ScanForeignConfigFunc<Copy>(ctrlId, static_cast<TL_FRN_CFG_INFO_S *>(plcp->pData));
  case TL_READ_FOREIGN_CONFIG:
  case TL_READ_CONFIG_AFTER_IMPORT: {
    if ((status = sized(TL_CONFIG_MIN_SIZE)) != TL_SUCCESS) return status;
    uint16_t handle = 0;
    status = foreignHandle<Copy>(ctrlId, plcp->devId, &handle);
    if (status != TL_SUCCESS) return status;
    // For a plain foreign read this stays empty and the foreign array gets reference 0. For the
    // after-import view the active parts come first: with three active volumes the foreign array
    // gets reference 3.
    ConfigParts parts;
    if (plcp->cmd == TL_READ_CONFIG_AFTER_IMPORT) {
      status = ReadActiveConfig<Copy>(ctrlId, &parts);
      if (status != TL_SUCCESS) return status;
    }
    ConfigParts frn;
    // The record is written even when this fails, holding whatever was gathered until then; the
    // status tells the caller that it is incomplete.
    status = readForeign<Copy>(ctrlId, handle, static_cast<uint16_t>(parts.volumes.size()), &frn);
    parts.arrays.insert(parts.arrays.end(), frn.arrays.begin(), frn.arrays.end());
    parts.volumes.insert(parts.volumes.end(), frn.volumes.begin(), frn.volumes.end());
    parts.spares.insert(parts.spares.end(), frn.spares.begin(), frn.spares.end());
    writeRecord(parts, plcp->pData, plcp->dataSize);
    return status;
  }
  case TL_IMPORT_FOREIGN_CONFIG: {
    uint16_t handle = 0;
    status = foreignHandle<Copy>(ctrlId, plcp->devId, &handle);
    if (status != TL_SUCCESS) return status;
    // The cache is rebuilt whether or not the activation succeeded, and the activation's status is
    // the one returned.
    status = SimpleRaidAction<Copy>(ctrlId, kMpiRaidActionActivateVolume, handle, 0, 0);
    const TL_STATUS cached = UpdateCtrlCache<Copy>(ctrlId);
    if (cached != TL_SUCCESS) TLDebugLog<Copy>(kLogError, "ImportForeignConfig: UpdateCtrlCache failed. rval %x\n", cached);
    return status;
  }
  case TL_CLEAR_FOREIGN_CONFIG: {
    uint16_t handle = 0;
    status = foreignHandle<Copy>(ctrlId, plcp->devId, &handle);
    if (status != TL_SUCCESS) return status;
    status = DeleteVolumeByHandle<Copy>(ctrlId, handle);
    refreshDriveCache<Copy>(ctrlId);
    return status;
  }
  case TL_GET_ARRAY_INFO: {
    if ((status = sized(TL_ARRAY_INFO_SIZE)) != TL_SUCCESS) return status;
    std::vector<uint8_t> out(TL_ARRAY_INFO_SIZE, 0);
    ConfigParts parts;
    status = ReadActiveConfig<Copy>(ctrlId, &parts);
    if (status != TL_SUCCESS) return status;
    const uint16_t ref = plcp->targetId;
    const auto found = std::find_if(parts.arrays.begin(), parts.arrays.end(),
                                    [&](const VX_ARRAY &a) { return a.array_ref == ref; });
    // An unknown reference is no error: the array stays zero, no volume matches, and the caller
    // gets a zeroed record with success.
    const VX_ARRAY array = found != parts.arrays.end() ? *found : VX_ARRAY{};
    if (found != parts.arrays.end()) std::memcpy(out.data(), &array, kArray);
    // Total and used count blocks over all drives: four drives of 1000 blocks give 4000, and a
    // volume taking 500 on each of them uses 2000.
    uint64_t total = array.size * array.num_drives, used = 0;
    uint32_t count = 0;
    for (const VX_LD_CONFIG &ld : parts.volumes) {
      for (size_t s = 0; s < std::min<size_t>(ld.parameters.span_depth, kVxLdMaxSpans); ++s) {
        if (found == parts.arrays.end() || ld.span[s].array_ref != ref) continue;
        used += uint64_t{ld.parameters.num_drives} * ld.span[s].num_blocks;
        // The entries are 24 bytes each from offset 832, the second at 856. One that would pass
        // the record's end is left out and not counted, though its blocks are still in `used`.
        if (832 + 24 * (count + 1) <= TL_ARRAY_INFO_SIZE) {
          uint8_t *e = &out[832 + 24 * count];
          e[0] = ld.properties.ld_ref.target_id;
          e[1] = ld.parameters.prl;
          std::memcpy(e + 8, &ld.span[s].start_block, 8);
          std::memcpy(e + 16, &ld.span[s].num_blocks, 8);
          ++count;
        }
        // One entry per volume: the first span on this array is taken and the volume's other spans
        // are not looked at.
        break;
      }
    }
    std::memcpy(&out[288], &total, 8);
    std::memcpy(&out[296], &used, 8);
    std::memcpy(&out[828], &count, 4);
    // The answer is built aside and copied at the end, so on failure the caller's buffer keeps its
    // former content.
    std::memcpy(plcp->pData, out.data(), out.size());
    return TL_SUCCESS;
  }
  case TL_GET_CONFIG_ALLOWED_OPERATION: {
    if ((status = sized(TL_LD_ALLOWED_SIZE)) != TL_SUCCESS) return status;
    uint32_t bits = 0;
    status = GetConfigAllowedOperation<Copy>(ctrlId, &bits);
    // Written on failure as well: the bits start at zero, so a failed query offers no operation.
    std::memcpy(plcp->pData, &bits, sizeof bits);
    return status;
  }
  default: return TL_ERR_INVALID_CMD;
  }
}

// Both library copies get these instances; the IT copy needs the functions too, since
// GetConfigAllowedOperation tells the adapter kind at run time.
#define TARNLIB_IR3_CONFIG(Copy)                                                                   \
  template TL_STATUS GetConfig<Copy>(uint32_t, std::vector<uint8_t> *);                            \
  template TL_STATUS ReadActiveConfig<Copy>(uint32_t, TL_IR3_CONFIG_S *);                          \
  template TL_STATUS CreateHotSpare<Copy>(uint32_t, uint16_t);                                     \
  template TL_STATUS DeleteHotSpare<Copy>(uint32_t, uint8_t);                                      \
  template TL_STATUS DeleteRAIDVolume<Copy>(uint32_t, uint16_t);                                   \
  template TL_STATUS DeleteLDFunc<Copy>(TL_LIB_CMD_PARAM_S *);                                     \
  template TL_STATUS ConfigCommand<Copy>(TL_LIB_CMD_PARAM_S *);
TARNLIB_IR3_CONFIG(ItCopy)
TARNLIB_IR3_CONFIG(Ir3Copy)
#undef TARNLIB_IR3_CONFIG

} // namespace tarnlib
