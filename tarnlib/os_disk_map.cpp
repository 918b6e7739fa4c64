// Which operating-system disk shows a drive or an IR3 volume. The driver does not say: the
// library reads the identification page (VPD 0x83) of each drive through the adapter and of
// each disk through the disk's own device, and pairs equal pages; a volume is paired by the
// WWID of its RAID volume page 1 against the NAA identifier of the disk.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/device.h"
#include "tarnlib/config_pages.h"
#include "tarnlib/drive_queries.h"
#include "tarnlib/held_reads.h"
#include "tarnlib/ir3_volumes.h"
#include "tarnlib/os_disks.h"
#include "tarnlib/os_layer.h"
#include "tarnlib/os_seam.h"
#include "tarnlib/passthru.h"
#include "tarnlib/pd_cache.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/frame.h"

namespace tarnlib {

namespace {

using os_disk_wire::SCSI_ADDRESS;

constexpr uint8_t kDesignatorNaa = 3;
constexpr uint8_t kNaaRegisteredExtended = 6;
constexpr size_t kVolumeWwidAt = 16; // the identifier extension of a 16-byte NAA 6 designator
constexpr uint8_t kNaaExtendedLength = 16;
constexpr uint32_t kVolumeMapRetryMs = 1000;

// The bytes of a page 0x83 that identify it: the header and what its length covers, at most
// the 96 bytes read.
uint32_t comparedLength(const uint8_t *page) {
  return std::min<uint32_t>(4 + (uint32_t(page[2]) << 8 | page[3]), TL_OS_PAGE83_SIZE);
}

void addEntry(TL_DRIVE_MAP_INFO_S *map, uint32_t id, uint32_t disk, const SCSI_ADDRESS &address,
              const char *name) {
  if (map->count >= TL_MAX_OS_DISKS) return;
  TL_DRIVE_MAP_ENTRY_S &e = map->entry[map->count++];
  e.id = id;
  e.osDiskNum = disk;
  e.pathId = address.path;
  e.targetId = address.target;
  std::snprintf(e.name, sizeof e.name, "%s", name);
}

struct KeptPage {
  uint16_t deviceId;
  bool mapped;
  uint8_t page[TL_OS_PAGE83_SIZE];
};

// Where the drives outside every volume are reached; copied out under read access so that
// no lock is held while they are asked.
template <typename Copy> bool freeDrives(uint32_t ctrlId, std::vector<TL_DEVICE_ADDRESS_S> *drives,
                                         std::vector<uint16_t> *ids) {
  PdCache<Copy> *cache = pdCacheOf<Copy>(ctrlId);
  if (cache == nullptr || !WaitAndGetReadAccess<Copy>(false)) return false;
  const PdEntry<Copy> *entries = liveEntries(cache);
  for (uint32_t i = 0; i < std::min(cache->m_count, TL_MAX_PDS); ++i) {
    const PdEntry<Copy> &e = entries[i];
    if (e.deviceHandle == TL_INVALID_HANDLE || e.physDiskNum != TL_INVALID_PHYS_DISK) continue;
    if (Copy::kCollectsRaidMembership && e.volumeTargetId != TL_INVALID_HANDLE) continue;
    TL_DEVICE_ADDRESS_S a;
    a.ctrlId = ctrlId;
    a.bus = e.bus;
    a.targetId = e.targetId;
    a.devHandle = e.deviceHandle;
    drives->push_back(a);
    ids->push_back(e.deviceId);
  }
  StopReadAccess<Copy>();
  return true;
}

struct VolumeWwid {
  uint16_t targetId;
  uint64_t wwid;
};

// The WWID of every volume whose page 1 reads; the status of a failed read, or
// TL_ERR_INVALID_PARAM when there is no volume.
template <typename Copy> TL_STATUS GetAllLdVpd83(uint32_t ctrlId, std::vector<VolumeWwid> *volumes) {
  VX_LD_LIST *list = new (std::nothrow) VX_LD_LIST;
  if (list == nullptr) {
    TLDebugLog<Copy>(kLogError, "GetAllLdVpd83: Memory alloc failed\n");
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  TL_STATUS status = GetLDListFunc<Copy>(ctrlId, list);
  if (status == TL_SUCCESS && list->count == 0) {
    TLDebugLog<Copy>(kLogInfo, "GetAllLdVpd83: No config present\n");
    status = TL_ERR_INVALID_PARAM;
  }
  const uint32_t count = status == TL_SUCCESS ? std::min<uint32_t>(list->count, kVxLdListMaxEntries) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t target = 0;
    std::memcpy(&target, &list->ld[i].ld_ref, sizeof target);
    uint16_t handle = 0;
    MPI_RAID_VOLUME_PAGE1 page1 = {};
    TL_STATUS read = mapBusTargetToDevHandle<Copy>(ctrlId, 0, target, &handle, true);
    if (read == TL_SUCCESS) read = GetVolumePage1<Copy>(ctrlId, handle, &page1);
    if (read != TL_SUCCESS) {
      status = read;
      continue;
    }
    TLDebugLog<Copy>(kLogInfo, "GetAllLdVpd83: ctrlId %d, targetId %d\n", ctrlId, target);
    volumes->push_back({static_cast<uint16_t>(target), page1.wwid});
  }
  delete list;
  return status;
}

// One pass of the volume map: the number of volumes listed, or a failure.
template <typename Copy> TL_STATUS mapVolumes(uint32_t ctrlId, TL_DRIVE_MAP_INFO_S *map) {
  std::memset(map, 0, sizeof *map);
  std::vector<VolumeWwid> volumes;
  const TL_STATUS listed = GetAllLdVpd83<Copy>(ctrlId, &volumes);
  // No volume: an empty map. A list that could not be read is its failure, not an empty map.
  if (volumes.empty()) return listed == TL_ERR_INVALID_PARAM ? TL_SUCCESS : listed;
  uint8_t page[TL_OS_PAGE83_SIZE];
  for (const VolumeWwid &v : volumes) {
    if (GetVpdPage83ByLdNumber<Copy>(ctrlId, v.targetId, page, map) != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "GetOSDriveFunc: Failed to match LD %d with an OS VPD page 83\n", v.targetId);
    }
  }
  TLDebugLog<Copy>(kLogInfo, "GetOsDriveFunc: mappedDevicesCount %d, ld count %d\n", map->count,
                   static_cast<uint32_t>(volumes.size()));
  if (map->count != volumes.size()) {
    TLDebugLog<Copy>(kLogError,
                     "GetOSDriveFunc: OS drive count less than # ld present OS drv cnt %d, num ld %d\n",
                     map->count, static_cast<uint32_t>(volumes.size()));
    return TL_ERR_FEWER_OS_DISKS;
  }
  return listed;
}

} // namespace

template <typename Copy>
TL_STATUS GetDeviceSCSIAddress(uint32_t disk, SCSI_ADDRESS *address, char name[16]) {
  char path[platform::kDevicePathRoom];
  platform::diskPath(disk, path);
  const DeviceSeam &seam = deviceSeam();
  const platform::DeviceHandle handle = seam.open(path, platform::kShareReadWrite);
  if (handle == platform::kInvalidDevice) return TL_ERR_IOCTL_FAILED;
  SCSI_ADDRESS reply = {};
  uint32_t returned = 0;
  const uint32_t error =
      seam.control(handle, vki_wire::IOCTL_SCSI_GET_ADDRESS, &reply, sizeof reply, &reply, sizeof reply, &returned);
  TL_STATUS status = TL_SUCCESS;
  if (error != 0 || returned < sizeof reply) {
    status = TL_ERR_IOCTL_FAILED;
    TLDebugLog<Copy>(kLogError, "GetDeviceSCSIAddress::IOCTL_SCSI_GET_ADDRESS drivenum %d failed!! retVal %X\n", disk,
                     error);
  } else {
    *address = reply;
    TLDebugLog<Copy>(kLogInfo,
                     "GetDeviceSCSIAddress::IOCTL_SCSI_GET_ADDRESS drivenum %d succeeded. ch %d, tg %d, ln %d, "
                     "portnum %d\n",
                     disk, reply.path, reply.target, reply.lun, reply.port);
  }
  seam.close(handle);
  std::snprintf(name, 16, "%s %d", "Disk", static_cast<int>(disk));
  return status;
}

namespace {

// A host disk as its identification paired it: held for the copy while an entry's scope is
// open, since every adapter's map asks the same disks.
struct HostDisk {
  SCSI_ADDRESS address;
  char name[16];
  uint8_t page[TL_OS_PAGE83_SIZE];
};

template <typename Copy>
TL_STATUS askHostDisk(uint32_t disk, SCSI_ADDRESS *address, char name[16], uint8_t page[TL_OS_PAGE83_SIZE]) {
  std::memset(page, 0, TL_OS_PAGE83_SIZE);
  TL_STATUS status = GetDeviceSCSIAddress<Copy>(disk, address, name);
  if (status != TL_SUCCESS) return status;
  uint8_t reply[TL_OS_PAGE83_SIZE];
  status = FireScsiInquiryByDevNum<Copy>(disk, scsi::kVpdDeviceIdentification, sizeof reply, reply);
  if (status != TL_SUCCESS) return status;
  TLDebugLog<Copy>(kLogInfo, "\nVpd Page 83 dump for OS Drive Num %d OS Disk Name %s\n", disk, name);
  TLDebugHexDump<Copy>(kLogDetail, "Vpd Page 83", reply, sizeof reply);
  if (reply[1] != scsi::kVpdDeviceIdentification) return TL_ERR_IOCTL_FAILED;
  std::memcpy(page, reply, comparedLength(reply));
  return TL_SUCCESS;
}

} // namespace

template <typename Copy>
TL_STATUS GetOSVPD83(uint32_t port, uint32_t disk, SCSI_ADDRESS *address, char name[16],
                     uint8_t page[TL_OS_PAGE83_SIZE]) {
  (void)port; // the identifier decides, not where the disk sits
  if (!PageReadScopeOpen<Copy>()) return askHostDisk<Copy>(disk, address, name, page);
  HeldRead<Copy> held(kHeldForHost, HeldKind::HostDisk, disk);
  HostDisk d = {};
  if (held.take(&d)) {
    *address = d.address;
    std::memcpy(name, d.name, sizeof d.name);
    std::memcpy(page, d.page, sizeof d.page);
    return TL_SUCCESS;
  }
  const TL_STATUS status = askHostDisk<Copy>(disk, address, name, page);
  if (status != TL_SUCCESS) return status;
  d.address = *address;
  std::memcpy(d.name, name, sizeof d.name);
  std::memcpy(d.page, page, sizeof d.page);
  held.hold(d);
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS GetDriveMapInfoFunc(uint32_t ctrlId, TL_DRIVE_MAP_INFO_S *map) {
  std::memset(map, 0, sizeof *map);
  if (GetCtrl<Copy>(ctrlId) == nullptr) return TL_ERR_INVALID_CTRL;
  std::vector<TL_DEVICE_ADDRESS_S> drives;
  std::vector<uint16_t> ids;
  std::vector<KeptPage> kept;
  try {
    drives.reserve(TL_MAX_PDS);
    ids.reserve(TL_MAX_PDS);
    kept.reserve(TL_MAX_PDS);
  } catch (const std::bad_alloc &) {
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  if (!freeDrives<Copy>(ctrlId, &drives, &ids)) return TL_ERR_DEVICE_BUSY;
  for (size_t i = 0; i < drives.size(); ++i) {
    KeptPage k = {ids[i], false, {}};
    if (FireSCSIInquiry<Copy>(drives[i], sizeof k.page, k.page, scsi::kVpdDeviceIdentification) != TL_SUCCESS) {
      continue;
    }
    // A page that names no designator identifies nothing and would match any other such.
    if (k.page[1] != scsi::kVpdDeviceIdentification || comparedLength(k.page) <= 4) continue;
    kept.push_back(k);
  }
  TLDebugLog<Copy>(kLogInfo, "GetDriveMapInfoFunc:After FIRESCSI \n");
  TLDebugLog<Copy>(kLogInfo, "GetDriveMapInfoFunc:After FIRESCSI \n");
  if (kept.empty()) {
    TLDebugLog<Copy>(kLogInfo, "GetDriveMapInfoFunc:No VPD83 for any dev \n");
    return TL_SUCCESS;
  }
  const CTLController *ctrl = GetCtrl<Copy>(ctrlId);
  const uint32_t port = ctrl != nullptr ? ctrl->portNumber : 0;
  size_t unmapped = kept.size();
  for (uint32_t disk = 0; disk < TL_MAX_OS_DISKS && unmapped > 0; ++disk) {
    SCSI_ADDRESS address = {};
    char name[16] = {};
    uint8_t page[TL_OS_PAGE83_SIZE];
    if (GetOSVPD83<Copy>(port, disk, &address, name, page) != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogInfo, "GetDriveMapInfoFunc: GetOSVPD83 failed for tgt: %d\n", disk);
      continue;
    }
    const uint32_t n = comparedLength(page);
    for (KeptPage &k : kept) {
      if (std::memcmp(k.page, page, n) != 0) continue;
      addEntry(map, k.deviceId, disk, address, name);
      // A drive seen through a second path is listed again; the scan ends only when every
      // drive has been seen once.
      if (!k.mapped) --unmapped;
      k.mapped = true;
      break;
    }
  }
  TLDebugLog<Copy>(kLogInfo, "Freeing up pVpd83 after check\n");
  TLDebugLog<Copy>(kLogInfo, "Returning status=%d\n", TL_SUCCESS);
  return TL_SUCCESS;
}

template <typename Copy>
TL_STATUS GetVpdPage83ByLdNumber(uint32_t ctrlId, uint16_t targetId, uint8_t page[TL_OS_PAGE83_SIZE],
                                 TL_DRIVE_MAP_INFO_S *map) {
  const CTLController *ctrl = GetCtrl<Copy>(ctrlId);
  if (ctrl == nullptr) {
    TLDebugLog<Copy>(kLogError, "GetVpdPage83ByLdNumber: Invalid controller ID %d\n", ctrlId);
    return TL_ERR_INVALID_CTRL;
  }
  const uint32_t port = ctrl->portNumber;
  uint16_t handle = 0;
  TL_STATUS status = mapBusTargetToDevHandle<Copy>(ctrlId, 0, targetId, &handle, true);
  if (status != TL_SUCCESS) return status;
  MPI_RAID_VOLUME_PAGE1 page1 = {};
  status = GetVolumePage1<Copy>(ctrlId, handle, &page1);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "GetVpdPage83ByLdNumber: Failed to get Raid Volume Page 1 for ld %d\n", targetId);
    return status;
  }
  std::vector<uint8_t> raw0;
  status = GetVolumePage0<Copy>(ctrlId, mpi_wire::kMpiPgadRaidVolumeHandle | handle, &raw0);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "GetVpdPage83ByLdNumber: Failed to get Raid Volume Page 0 for ld %d\n", targetId);
    return status;
  }
  if (pageAs<MPI_RAID_VOLUME_PAGE0>(raw0).volumeState == mpi_wire::kMpiRaidVolStateFailed) {
    TLDebugLog<Copy>(kLogError, "GetVpdPage83ByLdNumber: Volume is in failed state\n");
    return TL_ERR_WRONG_STATE;
  }
  TL_STATUS probe = TL_SUCCESS;
  for (uint32_t disk = 0; disk < TL_MAX_OS_DISKS; ++disk) {
    SCSI_ADDRESS address = {};
    char name[16] = {};
    probe = GetOSVPD83<Copy>(port, disk, &address, name, page);
    if (probe != TL_SUCCESS) continue;
    // The first designator an NAA 6 identifier of 16 bytes, its extension the WWID.
    if ((page[5] & 0x0F) != kDesignatorNaa || page[7] < kNaaExtendedLength || (page[8] >> 4) != kNaaRegisteredExtended ||
        comparedLength(page) < kVolumeWwidAt + 8) {
      continue;
    }
    uint64_t wwid = 0;
    std::memcpy(&wwid, page + kVolumeWwidAt, sizeof wwid);
    if (wwid != page1.wwid) continue;
    TLDebugLog<Copy>(kLogInfo, "GetVpdPage83ByLdNumber: Matched ld %d with pd %s from tgt %d\n", targetId, name, disk);
    if (map != nullptr) addEntry(map, targetId, disk, address, name);
    return TL_SUCCESS;
  }
  // No disk shows the volume: never a success.
  return probe != TL_SUCCESS ? probe : TL_ERR_INVALID_PARAM;
}

template <typename Copy> TL_STATUS GetOSDriveFunc(uint32_t ctrlId, TL_DRIVE_MAP_INFO_S *map) {
  TL_STATUS status = mapVolumes<Copy>(ctrlId, map);
  if (status == TL_ERR_FEWER_OS_DISKS) {
    // A disk may be arriving: one more pass after a second, asking the disks afresh.
    deviceSeam().sleepMilliseconds(kVolumeMapRetryMs);
    NoteHostDisksChanged<Copy>();
    status = mapVolumes<Copy>(ctrlId, map);
  }
  return status;
}

// The caller's record is filled in place (the map's layout is byte-aligned).
template <typename Copy> TL_STATUS GetDriveMapInfo(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->dataSize < sizeof(TL_DRIVE_MAP_INFO_S)) return TL_ERR_INCORRECT_DATA_SIZE;
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  return GetDriveMapInfoFunc<Copy>(plcp->ctrlId, static_cast<TL_DRIVE_MAP_INFO_S *>(plcp->pData));
}

template <typename Copy> TL_STATUS GetLDDriveMap(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  if (IsCtrlIT<Copy>(plcp->ctrlId)) return TL_ERR_INVALID_CMD;
  if (plcp->dataSize < sizeof(TL_DRIVE_MAP_INFO_S)) return TL_ERR_INCORRECT_DATA_SIZE;
  return GetOSDriveFunc<Copy>(plcp->ctrlId, static_cast<TL_DRIVE_MAP_INFO_S *>(plcp->pData));
}

#define TARNLIB_OS_DISK_MAP(Copy)                                                                  \
  template TL_STATUS GetDeviceSCSIAddress<Copy>(uint32_t, SCSI_ADDRESS *, char *);                 \
  template TL_STATUS GetOSVPD83<Copy>(uint32_t, uint32_t, SCSI_ADDRESS *, char *, uint8_t *);      \
  template TL_STATUS GetDriveMapInfoFunc<Copy>(uint32_t, TL_DRIVE_MAP_INFO_S *);                   \
  template TL_STATUS GetOSDriveFunc<Copy>(uint32_t, TL_DRIVE_MAP_INFO_S *);                        \
  template TL_STATUS GetVpdPage83ByLdNumber<Copy>(uint32_t, uint16_t, uint8_t *, TL_DRIVE_MAP_INFO_S *); \
  template TL_STATUS GetDriveMapInfo<Copy>(TL_LIB_CMD_PARAM_S *);                                  \
  template TL_STATUS GetLDDriveMap<Copy>(TL_LIB_CMD_PARAM_S *);
TARNLIB_OS_DISK_MAP(ItCopy)
TARNLIB_OS_DISK_MAP(Ir3Copy)
#undef TARNLIB_OS_DISK_MAP

} // namespace tarnlib
