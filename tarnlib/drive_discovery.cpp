/*
 * Walks the adapter's lists of SAS and PCIe device pages and fills the drive cache with the drives
 * found, their enclosures, slots, target ids and paths. Each walk asks for the page after the last
 * handle, filters the device, loads its enclosure page and hands both to an add function. An add
 * fills the entry at index m_count and counts it only once an INQUIRY has succeeded, so a failed
 * new entry is reused. The SAS walk also matches devices by enclosure and slot, to record a second
 * path on an entry instead of listing a drive twice. WalkEnd tells the caller whether the first
 * page was read and whether an error cut the walk short. The Copy parameter selects the entry
 * layout and the optional steps.
 */
#include "tarnlib/drive_discovery.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tarnlib/config_pages.h"
#include "tarnlib/drive_queries.h"
#include "tarnlib/ir3_volumes.h"
#include "tarnlib/library.h"
#include "tarnlib/passthru.h"
#include "wire/mpi/device_pages.h"
#include "wire/mpi/pages.h"
#include "wire/mpi/raid_pages.h"
#include "wire/vki/vx_pd_info.h"

namespace tarnlib {

namespace {

using namespace mpi_wire;

constexpr uint32_t kWalkLimit = 0x10000; // more pages than handles means a looping walk

// A device qualifies with any one of these bits, as the walk tests the mask for nonzero. ATAPI
// devices count only for a copy that selects them.
template <typename Copy> constexpr uint32_t selectionMask() {
  return kMpiSasDeviceInfoSataDevice | kMpiSasDeviceInfoStpTarget | kMpiSasDeviceInfoSspTarget |
         kMpiSasDeviceInfoSep | (Copy::kSelectsAtapiDevices ? kMpiSasDeviceInfoAtapiDevice : 0);
}

// The handles of an empty entry that only the IT layout marks absent.
void startLayoutFields(TL_IT_PD_ENTRY_S *e) {
  e->altDeviceHandle = TL_INVALID_HANDLE;
  e->sepDevHandle = TL_INVALID_HANDLE;
}
// This layout has no such handles; the empty overload lets startEntry compile for both.
void startLayoutFields(TL_IR_PD_ENTRY_S *) {}

// The empty form of a new entry.
template <typename Copy> void startEntry(PdEntry<Copy> *e, uint16_t deviceId) {
  *e = PdEntry<Copy>();
  // The entry has just been value-initialised; the fields set from here on are those whose empty
  // form is not zero. An invalid deviceHandle is what marks an entry as holding no device, and
  // sameSlot skips it.
  e->deviceId = deviceId;
  e->deviceHandle = TL_INVALID_HANDLE;
  e->targetId = TL_INVALID_HANDLE;
  e->partnerTargetId = TL_INVALID_HANDLE;
  e->partnerEnclDeviceId = TL_INVALID_DEVICE_ID;
  e->physDiskNum = TL_INVALID_PHYS_DISK;
  e->enclLogicalId = TL_EMPTY_ENCL_LOGICAL_ID;
  e->scsiDevType = TL_EMPTY_DEVICE_TYPE;
  startLayoutFields(e);
}

// What an add resets beside the paths in each layout: the IT entry's volume and media hint
// (the IR3 copy takes the volume from its RAID pages), the IR3 entry's second-path enclosure.
void resetLayoutFields(TL_IT_PD_ENTRY_S *e) {
  e->volumeTargetId = TL_INVALID_HANDLE;
  e->mediaTypeHint = 0xFF;
}
void resetLayoutFields(TL_IR_PD_ENTRY_S *e) { e->partnerEnclIndex = 0; }

// The path and enclosure fields every add resets, a refreshed entry too.
template <typename Copy> void resetPathFields(PdEntry<Copy> *e) {
  // Runs before the enclosure page is looked at, so whatever that page does not supply stays empty
  // instead of keeping a refreshed entry's old value.
  e->pathCount = 0;
  e->brokenPathMask = 0;
  e->enclDeviceId = TL_INVALID_DEVICE_ID;
  e->partnerEnclDeviceId = TL_INVALID_DEVICE_ID;
  e->enclIndex = 0;
  e->sgpioEnclIndex = 0;
  e->enclType = TL_ENCL_TYPE_NONE;
  e->sepBus = 0xFF;
  e->sepTargetId = 0xFF;
  e->sepDevHandle = TL_INVALID_HANDLE; // no SEP until the enclosure page names one
  resetLayoutFields(e);
}

// An entry whose INQUIRY failed: no device there.
template <typename Copy> void clearEntry(PdEntry<Copy> *e) {
  // startEntry overwrites the whole entry, so the id is saved first; it ties the entry to its
  // place in the cache.
  const uint16_t id = e->deviceId;
  startEntry<Copy>(e, id);
  e->deviceHandle = TL_INVALID_HANDLE;
}

template <typename Copy>
void mapSep(uint32_t ctrlId, PdEntry<Copy> *e, uint16_t sepHandle) {
  // If the handle cannot be mapped, the entry keeps the 0xFF bus and target that resetPathFields
  // gave it.
  uint32_t bus = 0, target = 0;
  if (mapDevHandleToBusTarget<Copy>(ctrlId, &bus, &target, sepHandle, false) == TL_SUCCESS) {
    e->sepBus = static_cast<uint8_t>(bus);
    e->sepTargetId = static_cast<uint8_t>(target);
  }
}

// IR3: the drive's volume and physical disk number (a member's, or a hot spare's).
template <typename Copy> void raidMembership(uint32_t ctrlId, PdEntry<Copy> *e) {
  // Needs e->targetId already set, since both lookups go by it. The empty values come first, so a
  // failed lookup leaves the drive outside any volume with state 0.
  e->volumeTargetId = TL_INVALID_HANDLE;
  e->physDiskNum = TL_INVALID_PHYS_DISK;
  e->physDiskState = 0;
  TL_PD_VOLUME_INFO_S volume;
  if (GetPDVolumeInfo<Copy>(ctrlId, e->targetId, &volume) == TL_SUCCESS && volume.inVolume != 0) {
    e->volumeTargetId = volume.volumeTargetId;
    e->physDiskNum = volume.page.physDiskNum;
    e->physDiskState = volume.page.physDiskState;
    return;
  }
  // Reached only when the drive was not found in a volume. A hot spare gets its disk number but no
  // volume, and its state stays 0 if the disk page cannot be read.
  uint8_t number = TL_INVALID_PHYS_DISK;
  if (IsPdHSPByTargetId<Copy>(ctrlId, e->targetId, &number) == 1) {
    e->physDiskNum = number;
    MPI_RAID_PHYS_DISK_PAGE0 disk = {};
    if (GetPhysDiskPage0<Copy>(ctrlId, number, 0, &disk) == TL_SUCCESS) e->physDiskState = disk.physDiskState;
  }
}

// Adds one SAS device, or refreshes the entry that has its SAS address already.
template <typename Copy>
void AddPd(PdCache<Copy> *cache, uint32_t ctrlId, const MPI_SAS_DEVICE_PAGE0 &dev,
           std::vector<uint8_t> *enclPage) {
  // enclPage is the walk's own buffer: this function reads into it and may edit it, and the walk
  // goes on using it for the next devices of the same enclosure.
  PdEntry<Copy> *entries = liveEntries(cache);
  PdEntry<Copy> *e = nullptr;
  if (cache->m_count > 0) e = GetPdInfoBySasAddress<Copy>(cache, dev.sasAddress, true);
  const bool refreshed = e != nullptr;
  if (!refreshed) {
    // A full cache drops a new device silently, while a device already listed can still be
    // refreshed.
    if (cache->m_count >= TL_MAX_PDS) return;
    // The entry just past the counted ones. Its id is its index, and it stays invisible to lookups
    // bounded by m_count until the count goes up at the end.
    e = &entries[cache->m_count];
    startEntry<Copy>(e, static_cast<uint16_t>(cache->m_count));
  }
  uint32_t bus = 0, target = 0;
  if (mapDevHandleToBusTarget<Copy>(ctrlId, &bus, &target, dev.devHandle, false) == TL_SUCCESS) {
    TLDebugLog<Copy>(kLogDriveCache, Copy::kAddPdMappedLog, target, dev.devHandle);
    e->bus = static_cast<uint8_t>(bus);
  }
  resetPathFields<Copy>(e);
  MPI_SAS_ENCLOSURE_PAGE0 encl = {};
  bool haveEncl = false;
  if (dev.enclosureHandle != 0) {
    haveEncl = GetSasEnclosurePage0<Copy>(ctrlId, kMpiPgadEnclosureHandle | dev.enclosureHandle,
                                          enclPage) == TL_SUCCESS;
    if (haveEncl) encl = pageAs<MPI_SAS_ENCLOSURE_PAGE0>(*enclPage);
    TLDebugLog<Copy>(kLogDriveCache, "%s::AddPd: pSasEnclPg0->Flags & MPI_SAS_ENCLS0_FLAGS_MNG_MASK %x\n",
                     Copy::kPdInfoUnit, encl.flags & kMpiEnclosureMgmtMask);
  }
  if (!haveEncl) {
    // No page in hand: no SEP handle may be taken from an earlier one.
    if (!enclPage->empty() && enclPage->size() >= sizeof(MPI_SAS_ENCLOSURE_PAGE0)) {
      MPI_SAS_ENCLOSURE_PAGE0 stale = pageAs<MPI_SAS_ENCLOSURE_PAGE0>(*enclPage);
      stale.sepDevHandle = TL_INVALID_HANDLE;
      std::memcpy(enclPage->data(), &stale, sizeof stale);
    }
  } else {
    // Four cases follow: managed or unmanaged enclosure, and the device being the enclosure's SEP
    // or not. The SEP is recognised by its handle matching the one in the enclosure page.
    const uint16_t method = encl.flags & kMpiEnclosureMgmtMask;
    const bool isSep = dev.devHandle == encl.sepDevHandle;
    if (method != kMpiEnclosureMgmtNone) {
      // In a managed enclosure each device gets the enclosure's index and logical id, which
      // sameSlot later compares.
      e->enclIndex = static_cast<decltype(e->enclIndex)>(dev.enclosureHandle);
      e->enclLogicalId = encl.enclosureLogicalId;
      e->sepDevHandle = encl.sepDevHandle;
      if (isSep) {
        // A SEP is its own enclosure device, so the entry points at itself.
        e->enclDeviceId = e->deviceId;
        mapSep<Copy>(ctrlId, e, encl.sepDevHandle);
        if (method == kMpiEnclosureMgmtSesScsi || method == kMpiEnclosureMgmtSesExpander) {
          e->enclType = TL_ENCL_TYPE_SES;
        }
      } else if (method == kMpiEnclosureMgmtSgpioIoc) {
        e->enclType = TL_ENCL_TYPE_SGPIO;
        // For SGPIO the handle moves to its own field: enclosure handle 2 ends as sgpioEnclIndex 2
        // and enclIndex 0.
        e->sgpioEnclIndex = static_cast<decltype(e->sgpioEnclIndex)>(dev.enclosureHandle);
        e->enclIndex = 0;
      }
    } else if (isSep) {
      // Without a management method a SEP still records its enclosure, but as type none.
      e->enclDeviceId = e->deviceId;
      e->enclType = TL_ENCL_TYPE_NONE;
      e->enclIndex = static_cast<decltype(e->enclIndex)>(dev.enclosureHandle);
      e->enclLogicalId = encl.enclosureLogicalId;
      e->sepDevHandle = encl.sepDevHandle;
      mapSep<Copy>(ctrlId, e, encl.sepDevHandle);
    } else {
      // A plain device of an unmanaged enclosure takes nothing from the page. The SEP handle is
      // struck out in the shared buffer, so while the walk reuses this page it treats no further
      // device of the enclosure as a SEP.
      MPI_SAS_ENCLOSURE_PAGE0 marked = encl;
      marked.sepDevHandle = TL_INVALID_HANDLE;
      std::memcpy(enclPage->data(), &marked, sizeof marked);
    }
  }
  // Cut to 8 bits; the walk casts the slot the same way before calling sameSlot, and the two must
  // agree.
  e->slotNumber = static_cast<uint8_t>(dev.slot);
  e->sasAddr[0] = dev.sasAddress;
  // The address found now is the first path, for a refreshed entry too; a second path has to be
  // recorded again by the walk.
  e->pathCount = 1;
  e->targetId = static_cast<uint16_t>(target);
  // Must follow the targetId assignment above, as the membership is looked up by target id.
  if constexpr (Copy::kCollectsRaidMembership) raidMembership<Copy>(ctrlId, e);
  uint8_t inquiry[TL_INQUIRY_LENGTH];
  TL_DEVICE_ADDRESS_S address = addressOf<Copy>(ctrlId, *e);
  // The entry's deviceHandle is not set until the INQUIRY succeeds, so the handle comes from the
  // device page.
  address.devHandle = dev.devHandle;
  const TL_STATUS status = FireSCSIInquiry<Copy>(address, sizeof inquiry, inquiry, 0);
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "AddPd: FireSCSIInquiry failed!! targetId %d, rval %x\n", target,
                     status);
    // The entry that was being filled is the one cleared, a refreshed one included.
    clearEntry<Copy>(e);
    return;
  }
  // The low five bits of the first INQUIRY byte are the peripheral device type; the upper three
  // are the qualifier and are masked off.
  uint8_t type = inquiry[0] & 0x1F;
  // Zoned drives are stored as plain disks, so code that goes by scsiDevType handles them alike.
  if (type == kZonedBlockDevice) {
    TLDebugLog<Copy>(kLogDriveCache, "%s: targetId %d is SMR harddisk", "AddPd", target);
    type = VX_PD_DEVICE_DISK;
  }
  e->scsiDevType = type;
  // Setting the handle makes the entry count as a present device, so it waits until the INQUIRY
  // has answered.
  e->deviceHandle = dev.devHandle;
  if constexpr (Copy::kEntryKeepsDeviceInfo) e->deviceInfo = dev.deviceInfo;
  // A refreshed entry is already counted; raising the count again would expose an unfilled one.
  if (!refreshed) ++cache->m_count;
}

template <typename Copy>
void AddPciePd(PdCache<Copy> *cache, uint32_t ctrlId, const MPI_PCIE_DEVICE_PAGE0 &dev,
               std::vector<uint8_t> *enclPage) {
  // Unlike AddPd this does no lookup by address, so each call that succeeds appends an entry. A
  // copy that collects no NVMe devices compiles to nothing.
  if constexpr (Copy::kCollectsNvmeDevices) {
    TLDebugLog<Copy>(kLogDriveCache, "%s: Entry", "AddPciePd");
    if (cache->m_count >= TL_MAX_PDS) return;
    PdEntry<Copy> *e = &liveEntries(cache)[cache->m_count];
    startEntry<Copy>(e, static_cast<uint16_t>(cache->m_count));
    uint32_t bus = 0, target = 0;
    mapDevHandleToBusTarget<Copy>(ctrlId, &bus, &target, dev.devHandle, false);
    e->bus = static_cast<uint8_t>(bus);
    resetPathFields<Copy>(e);
    // Without an enclosure page the device is still added, with the empty enclosure fields from
    // the reset.
    if (dev.enclosureHandle != 0 &&
        GetSasEnclosurePage0<Copy>(ctrlId, kMpiPgadEnclosureHandle | dev.enclosureHandle,
                                   enclPage) == TL_SUCCESS) {
      const MPI_SAS_ENCLOSURE_PAGE0 encl = pageAs<MPI_SAS_ENCLOSURE_PAGE0>(*enclPage);
      const uint16_t method = encl.flags & kMpiEnclosureMgmtMask;
      if (method != kMpiEnclosureMgmtNone) {
        e->enclIndex = dev.enclosureHandle;
        e->enclLogicalId = encl.enclosureLogicalId;
        e->sepDevHandle = encl.sepDevHandle;
        if (method == kMpiEnclosureMgmtSgpioIoc) {
          TLDebugLog<Copy>(kLogDriveCache, "%s: IOC_SGPIO", "AddPciePd");
          e->enclType = TL_ENCL_TYPE_SGPIO;
          e->sgpioEnclIndex = dev.enclosureHandle;
          e->enclIndex = 0;
        }
      }
    }
    e->slotNumber = static_cast<uint8_t>(dev.slot);
    TLDebugLog<Copy>(kLogDriveCache, "%s: pDevPage0->Slot 0x%x", "AddPciePd", dev.slot);
    // The WWID takes the place that a SAS address has in other entries.
    e->sasAddr[0] = dev.wwid;
    e->pathCount = 1;
    e->physDiskNum = TL_INVALID_PHYS_DISK;
    e->targetId = static_cast<uint16_t>(target);
    uint8_t inquiry[TL_INQUIRY_LENGTH];
    TL_DEVICE_ADDRESS_S address = addressOf<Copy>(ctrlId, *e);
    address.devHandle = dev.devHandle;
    const TL_STATUS status = FireSCSIInquiry<Copy>(address, sizeof inquiry, inquiry, 0);
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "AddPd: FireSCSIInquiry failed!! DevHandle %d, rval %x\n",
                       dev.devHandle, status);
      clearEntry<Copy>(e);
      return;
    }
    e->scsiDevType = inquiry[0] & 0x0F;
    e->deviceHandle = dev.devHandle;
    // Only the type bits are kept, where AddPd stores the device info whole.
    e->deviceInfo = dev.deviceInfo & kMpiPcieDeviceInfoTypeMask;
    ++cache->m_count;
    TLDebugLog<Copy>(kLogDriveCache, "%s: Exit SUCCESS", "AddPciePd");
  } else {
    (void)cache, (void)ctrlId, (void)dev, (void)enclPage;
  }
}

// The entry of the same enclosure and slot as a device met in the walk.
template <typename Copy>
PdEntry<Copy> *sameSlot(PdCache<Copy> *cache, uint64_t logicalId, uint8_t slot) {
  // Returns the first match. Cleared entries are passed over, since they may still be counted but
  // hold no device.
  PdEntry<Copy> *entries = liveEntries(cache);
  for (uint32_t i = 0; i < std::min(cache->m_count, TL_MAX_PDS); ++i) {
    if (entries[i].deviceHandle != TL_INVALID_HANDLE && entries[i].enclLogicalId == logicalId &&
        entries[i].slotNumber == slot) {
      return &entries[i];
    }
  }
  return nullptr;
}

// A second path recorded on an entry that has room for it.
template <typename Copy>
void addPath(PdEntry<Copy> *e, uint64_t sasAddress, uint16_t target, uint16_t enclosureHandle) {
  // An entry holds two paths at most; a further one is ignored.
  if (e->pathCount >= 2) return;
  e->sasAddr[1] = sasAddress;
  e->pathCount = static_cast<uint8_t>(e->pathCount + 1);
  e->partnerTargetId = target;
  // A copy that keeps the second path by handle has no use for the enclosure here; its callers set
  // altDeviceHandle themselves.
  if constexpr (!Copy::kSecondPathByHandle) e->partnerEnclIndex = static_cast<uint8_t>(enclosureHandle);
  (void)enclosureHandle;
}

// A device-page read of a walk: whether it gave a page. One that fails otherwise than with the
// adapter's end of the list cuts the walk short, and *end says so.
template <typename Copy>
bool walkedOn(TL_STATUS status, const char *walk, uint16_t previous, WalkEnd *end) {
  // Three outcomes: a page gives true, the end of the list gives false with end->cut untouched,
  // and another error gives false with its status in end->cut.
  if (status == TL_SUCCESS) return true;
  if (!IsNoSuchPage(status)) {
    TLDebugLog<Copy>(kLogError, "%s: the device page after handle 0x%x failed rval: 0x%x", walk,
                     previous, status);
    end->cut = status;
  }
  return false;
}

} // namespace

template <typename Copy> TL_STATUS CollectSasDevInfo(uint32_t ctrlId, PdCache<Copy> *cache, WalkEnd *end) {
  std::vector<uint8_t> devPage, enclPage;
  TL_STATUS result =
      GetSASDevicePage0<Copy>(ctrlId, kMpiPgadSasDeviceGetNextHandle | kMpiFirstHandle, &devPage);
  // A failed first read returns its status as it is, even when it only means that the list is
  // empty; firstPageRead lets the caller tell this from a later stop.
  end->firstPageRead = walkedOn<Copy>(result, "CollectSasDevInfo", kMpiFirstHandle, end);
  if (!end->firstPageRead) return result;
  bool haveEncl = false;
  uint16_t enclInHand = 0;
  // Stops when the cache is full or after kWalkLimit pages; neither sets end->cut.
  for (uint32_t loop = 0; cache->m_count < TL_MAX_PDS && loop < kWalkLimit; ++loop) {
    const MPI_SAS_DEVICE_PAGE0 dev = pageAs<MPI_SAS_DEVICE_PAGE0>(devPage);
    TLDebugLog<Copy>(kLogDriveCache, "%s: loop = %d devHandle 0x%x devicetype = 0x%x",
                     "CollectSasDevInfo", loop, dev.devHandle, dev.deviceInfo);
    // The type field must equal end device exactly, while one selected protocol bit is enough.
    // Blocked devices are passed over.
    const bool selected = (dev.deviceInfo & kMpiSasDeviceInfoTypeMask) == kMpiSasDeviceInfoEndDevice &&
                          (dev.deviceInfo & selectionMask<Copy>()) != 0 &&
                          dev.accessStatus != kMpiDeviceAccessStatusBlocked;
    if (selected) {
      if (dev.enclosureHandle == 0) {
        TLDebugLog<Copy>(kLogError, "%s: Enclosure handle was 0 for DevHandle 0x%x  This should not happen",
                         "CollectSasDevInfo", dev.devHandle);
        // Leaves the walk at once; entries added before stay in the cache.
        return TL_ERR_INVALID_CTRL;
      }
      bool usable = true;
      // The enclosure page is kept between neighbours: devices in enclosures 1, 1 and 2 make the
      // walk read it for the first and the third. After a failed read haveEncl is false, so the
      // next device tries again even with the same handle.
      if (!haveEncl || enclInHand != dev.enclosureHandle) {
        result = GetSasEnclosurePage0<Copy>(ctrlId, kMpiPgadEnclosureHandle | dev.enclosureHandle,
                                            &enclPage);
        haveEncl = result == TL_SUCCESS;
        enclInHand = dev.enclosureHandle;
        if (!haveEncl) {
          TLDebugLog<Copy>(kLogError, "%s: GetSasEnclosurePage0 returned rval: 0x%x",
                           "CollectSasDevInfo", result);
          usable = false;
        }
      }
      // A copy that does not map target ids here uses the device handle as the target.
      uint32_t bus = 0, target = dev.devHandle;
      if (usable && Copy::kMapsWalkTargetIds) {
        result = mapDevHandleToBusTarget<Copy>(ctrlId, &bus, &target, dev.devHandle, false);
        // An unmapped device is skipped and the walk goes on.
        usable = result == TL_SUCCESS;
      }
      if (usable) {
        // A copy, not a reference: AddPd below may rewrite the buffer, and the tests here must
        // keep the values read before.
        const MPI_SAS_ENCLOSURE_PAGE0 encl = pageAs<MPI_SAS_ENCLOSURE_PAGE0>(enclPage);
        PdEntry<Copy> *same =
            sameSlot<Copy>(cache, encl.enclosureLogicalId, static_cast<uint8_t>(dev.slot));
        const bool managed = (encl.flags & kMpiEnclosureMgmtMask) != kMpiEnclosureMgmtNone;
        const bool isSep = dev.devHandle == encl.sepDevHandle;
        if (same == nullptr) {
          AddPd<Copy>(cache, ctrlId, dev, &enclPage);
        } else if (managed && isSep) {
          TLDebugLog<Copy>(kLogDriveCache, "%s: Device exists slotNumber:%d devHandle:0x%x",
                           "CollectSasDevInfo", dev.slot, dev.devHandle);
          // Another address in the SEP's slot means a second SEP, which gets an entry of its own
          // and is then linked with the first. With address a in entry 0 and b in entry 1, entry 0
          // ends with paths a, b and entry 1 with b, a, both with pathCount 2 and each naming the
          // other as partner.
          if (same->sasAddr[0] != dev.sasAddress) {
            AddPd<Copy>(cache, ctrlId, dev, &enclPage);
            PdEntry<Copy> *second =
                GetPdInfoByTargetId<Copy>(cache, static_cast<uint16_t>(target), true);
            // The add may have failed or refreshed the same entry, so the link is made only to a
            // different entry that was found.
            if (second != nullptr && second != same) {
              same->partnerEnclDeviceId = second->deviceId;
              second->partnerEnclDeviceId = same->deviceId;
              if (second->pathCount < 2) {
                second->sasAddr[1] = same->sasAddr[0];
                second->pathCount = static_cast<uint8_t>(second->pathCount + 1);
                second->partnerTargetId = same->targetId;
                if constexpr (Copy::kSecondPathByHandle) {
                  second->altDeviceHandle = same->deviceHandle;
                } else {
                  second->partnerEnclIndex = same->enclIndex;
                }
              }
            }
          }
          addPath<Copy>(same, dev.sasAddress, static_cast<uint16_t>(target), dev.enclosureHandle);
        } else if (!isSep) {
          TLDebugLog<Copy>(kLogDriveCache, "%s: Device exists slotNumber:%d devHandle:0x%x",
                           "CollectSasDevInfo", dev.slot, dev.devHandle);
          // Must come before addPath, which raises pathCount; afterwards the test for a free
          // second path would fail.
          if constexpr (Copy::kSecondPathByHandle) {
            if (same->pathCount < 2) same->altDeviceHandle = dev.devHandle;
          }
          addPath<Copy>(same, dev.sasAddress, static_cast<uint16_t>(target), dev.enclosureHandle);
        } else {
          // A SEP of an unmanaged enclosure that shares a slot with another device goes through
          // AddPd, not into that device's second path.
          AddPd<Copy>(cache, ctrlId, dev, &enclPage);
        }
      }
    }
    // The handle just read is the cursor for the next page, so it is taken for skipped devices as
    // well.
    const uint16_t previous = dev.devHandle;
    devPage.clear();
    const TL_STATUS next =
        GetSASDevicePage0<Copy>(ctrlId, kMpiPgadSasDeviceGetNextHandle | previous, &devPage);
    if (!walkedOn<Copy>(next, "CollectSasDevInfo", previous, end)) {
      // The normal end of the list leaves result alone; only an error that cut the walk replaces
      // it.
      if (end->cut != TL_SUCCESS) result = next;
      break;
    }
  }
  // Unless the walk was cut, this is the status of the latest enclosure read or target mapping, so
  // a skipped device can show in it.
  return result;
}

template <typename Copy> TL_STATUS CollectPcieDevInfo(uint32_t ctrlId, PdCache<Copy> *cache, WalkEnd *end) {
  if constexpr (!Copy::kCollectsNvmeDevices) {
    (void)ctrlId, (void)cache, (void)end;
    // `end` is not touched here, so its fields stay as the caller set them.
    return TL_SUCCESS;
  } else {
    TLDebugLog<Copy>(kLogDriveCache, "%s Entry", "CollectPcieDevInfo");
    std::vector<uint8_t> devPage, enclPage;
    TL_STATUS result =
        GetPCIEDevicePage0<Copy>(ctrlId, kMpiPgadPcieDeviceGetNextHandle | kMpiFirstHandle, &devPage);
    end->firstPageRead = walkedOn<Copy>(result, "CollectPcieDevInfo", kMpiFirstHandle, end);
    if (!end->firstPageRead) return result;
    bool haveEncl = false;
    uint16_t enclInHand = 0;
    for (uint32_t loop = 0; cache->m_count < TL_MAX_PDS && loop < kWalkLimit; ++loop) {
      const MPI_PCIE_DEVICE_PAGE0 dev = pageAs<MPI_PCIE_DEVICE_PAGE0>(devPage);
      TLDebugLog<Copy>(kLogDriveCache, "%s: loop = %d devHandle 0x%x devicetype = 0x%x",
                       "CollectPcieDevInfo", loop, dev.devHandle, dev.deviceInfo);
      if ((dev.deviceInfo & kMpiPcieDeviceInfoTypeMask) == kMpiPcieDeviceInfoNvme &&
          dev.accessStatus != kMpiDeviceAccessStatusBlocked) {
        TLDebugLog<Copy>(kLogDriveCache, "%s: pPcieDevPage0->DeviceInfo is MPI26_PCIE_DEVINFO_NVME ",
                         "CollectPcieDevInfo");
        if (dev.enclosureHandle == 0) {
          TLDebugLog<Copy>(kLogError, "%s Exit (1) rval 0x%x", "CollectPcieDevInfo", TL_ERR_INVALID_CTRL);
          return TL_ERR_INVALID_CTRL;
        }
        bool usable = true;
        // Same scheme as in the SAS walk: read on a change of enclosure or after a failure, and
        // skip the device if the read fails.
        if (!haveEncl || enclInHand != dev.enclosureHandle) {
          TLDebugLog<Copy>(kLogDriveCache,
                           "%s: pSasEnclPg0->EnclosureHandle != pPcieDevPage0->EnclosureHandle",
                           "CollectPcieDevInfo");
          result = GetSasEnclosurePage0<Copy>(ctrlId, kMpiPgadEnclosureHandle | dev.enclosureHandle,
                                              &enclPage);
          haveEncl = result == TL_SUCCESS;
          enclInHand = dev.enclosureHandle;
          usable = haveEncl;
        }
        if (usable) {
          TLDebugLog<Copy>(kLogDriveCache, "%s: No Mutipathing supported as of now ",
                           "CollectPcieDevInfo");
          // No search for the same slot comes first, so a drive reported under two handles would
          // get two entries.
          AddPciePd<Copy>(cache, ctrlId, dev, &enclPage);
        }
      }
      const uint16_t previous = dev.devHandle;
      devPage.clear();
      const TL_STATUS next =
          GetPCIEDevicePage0<Copy>(ctrlId, kMpiPgadPcieDeviceGetNextHandle | previous, &devPage);
      if (!walkedOn<Copy>(next, "CollectPcieDevInfo", previous, end)) {
        if (end->cut != TL_SUCCESS) result = next;
        break;
      }
    }
    // Logs the whole cache, so entries that were there before this walk appear too; cleared ones
    // are left out.
    const PdEntry<Copy> *e = liveEntries(cache);
    for (uint32_t i = 0; i < std::min(cache->m_count, TL_MAX_PDS); ++i) {
      if (e[i].deviceHandle == TL_INVALID_HANDLE) continue;
      TLDebugLog<Copy>(kLogDriveCache,
                       "%s: DeviceId:0x%x DevH:0x%x enclType:0x%x sasAddr:0x%llx scsiDevType:0x%x  "
                       "slotNumber:0x%x",
                       "CollectPcieDevInfo", e[i].deviceId, e[i].deviceHandle, e[i].enclType,
                       static_cast<unsigned long long>(e[i].sasAddr[0]), e[i].scsiDevType,
                       e[i].slotNumber);
    }
    return result;
  }
}

#define TARNLIB_DRIVE_DISCOVERY(Copy)                                                          \
  template TL_STATUS CollectSasDevInfo<Copy>(uint32_t, PdCache<Copy> *, WalkEnd *);            \
  template TL_STATUS CollectPcieDevInfo<Copy>(uint32_t, PdCache<Copy> *, WalkEnd *);
// Both walks are defined in this source file, so callers can link only against the copies
// instantiated here.
TARNLIB_DRIVE_DISCOVERY(ItCopy)
TARNLIB_DRIVE_DISCOVERY(Ir3Copy)
#undef TARNLIB_DRIVE_DISCOVERY

} // namespace tarnlib
