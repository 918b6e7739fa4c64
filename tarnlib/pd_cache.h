// The drive cache of each controller: the end devices the adapter reports (drives, NVMe drives
// in the IT copy, enclosure processors), each with the library's device id, its handles,
// target ids, enclosure and slot and SAS addresses, and beside them the removed list of
// drives gone since an earlier rebuild. Every drive, enclosure and event operation finds its
// device here. A reader count per copy separates the lookups from the rebuild.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarnlib/copy_trait.h"
#include "tarnlib/tarnlib.h"

inline constexpr uint32_t TL_MAX_PDS = 256;
inline constexpr uint32_t TL_MAX_ENCLOSURES = 32;
// Marks of an empty or absent field.
inline constexpr uint16_t TL_INVALID_HANDLE = 0xFFFF;
inline constexpr uint16_t TL_INVALID_DEVICE_ID = 0xFFFF;
inline constexpr uint8_t TL_INVALID_PHYS_DISK = 0xFF;
inline constexpr uint8_t TL_EMPTY_DEVICE_TYPE = 0x1F;
inline constexpr uint64_t TL_EMPTY_ENCL_LOGICAL_ID = 0xFFFFFFFF;
// The reader count while a rebuild holds the cache.
inline constexpr uint32_t TL_CACHE_HELD = 65535;

// Enclosure management kinds of an entry (enclType).
inline constexpr uint8_t TL_ENCL_TYPE_NONE = 0;
inline constexpr uint8_t TL_ENCL_TYPE_SES = 1;
inline constexpr uint8_t TL_ENCL_TYPE_SGPIO = 2;

// deviceInfo of an NVMe entry.
inline constexpr uint32_t TL_DEVICE_INFO_NVME = 3;

// One device of the IT copy's cache (88 bytes).
struct TL_IT_PD_ENTRY_S {
  uint16_t deviceId;          // 0: library device id; 0xFFFF in an emptied entry
  uint16_t deviceHandle;      // 2: first path; 0xFFFF marks the entry empty
  uint16_t altDeviceHandle;   // 4: second path, 0xFFFF none
  uint16_t targetId;          // 6: OS target id of the first path (the handle)
  uint16_t volumeTargetId;    // 8: never filled in this copy
  uint16_t enclDeviceId;      // 10: device id of the enclosure's SEP entry (its own for a SEP)
  uint16_t sepDevHandle;      // 12
  uint8_t bus;                // 14: always 0
  uint16_t enclIndex;         // 16: enclosure handle (0 for an SGPIO-managed slot)
  uint8_t slotNumber;         // 18
  uint8_t scsiDevType;        // 19: peripheral device type; 0x1F emptied
  uint8_t physDiskNum;        // 20: 0xFF
  uint8_t physDiskState;      // 21
  uint8_t pathCount;          // 22: 1 or 2
  uint8_t brokenPathMask;     // 23
  uint8_t enclType;           // 24: TL_ENCL_TYPE_*
  uint8_t sepBus;             // 25: 0xFF none
  uint8_t sepTargetId;        // 26: 0xFF none
  uint16_t sgpioEnclIndex;    // 28
  uint16_t partnerTargetId;   // 30: target id of the second path, 0xFFFF none
  uint16_t partnerEnclDeviceId; // 32: the other SEP of a dual-SEP enclosure
  uint32_t deviceInfo;        // 36: SAS device page 0 DeviceInfo; 3 for NVMe
  uint16_t enclSlotCount;     // 40: a SEP's slot count
  uint64_t enclLogicalId;     // 48
  uint64_t sasAddr[2];        // 56: path 0 and 1 (NVMe: the WWID); 0 absent
  uint8_t mediaTypeHint;      // 72: 0xFF
  uint8_t readCapDone;        // 73: 1 once the capacity below was read
  uint8_t blockExponent;      // 74
  uint16_t blockSize;         // 76
  uint64_t capacity;          // 80: last logical block address as the drive reports it
};

// One device of the IR3 copy's cache (64 bytes): no second handle, RAID membership instead.
struct TL_IR_PD_ENTRY_S {
  uint16_t deviceId;          // 0
  uint16_t deviceHandle;      // 2: 0xFFFF marks the entry empty
  uint16_t targetId;          // 4
  uint16_t volumeTargetId;    // 6: the volume that uses the drive, 0xFFFF none
  uint16_t enclDeviceId;      // 8
  uint16_t sepDevHandle;      // 10
  uint8_t bus;                // 12
  uint8_t enclIndex;          // 13: low byte of the enclosure handle
  uint8_t slotNumber;         // 14
  uint8_t scsiDevType;        // 15
  uint8_t physDiskNum;        // 16: 0xFF none
  uint8_t physDiskState;      // 17
  uint8_t pathCount;          // 18
  uint8_t brokenPathMask;     // 19
  uint8_t enclType;           // 20
  uint8_t sepBus;             // 21
  uint8_t sepTargetId;        // 22
  uint8_t sgpioEnclIndex;     // 23
  uint16_t partnerTargetId;   // 24
  uint16_t partnerEnclDeviceId; // 26
  uint8_t enclSlotCount;      // 28
  uint8_t partnerEnclIndex;   // 29: enclosure index of the second path
  uint64_t enclLogicalId;     // 32
  uint64_t sasAddr[2];        // 40
  uint8_t reserved_56[8];
};

static_assert(sizeof(TL_IT_PD_ENTRY_S) == 88, "IT drive entry is 88 bytes");
static_assert(offsetof(TL_IT_PD_ENTRY_S, enclIndex) == 16, "enclosure index at 16");
static_assert(offsetof(TL_IT_PD_ENTRY_S, sgpioEnclIndex) == 28, "SGPIO index at 28");
static_assert(offsetof(TL_IT_PD_ENTRY_S, deviceInfo) == 36, "device info at 36");
static_assert(offsetof(TL_IT_PD_ENTRY_S, enclLogicalId) == 48, "logical id at 48");
static_assert(offsetof(TL_IT_PD_ENTRY_S, sasAddr) == 56, "SAS addresses at 56");
static_assert(offsetof(TL_IT_PD_ENTRY_S, capacity) == 80, "capacity at 80");
static_assert(sizeof(TL_IR_PD_ENTRY_S) == 64, "IR3 drive entry is 64 bytes");
static_assert(offsetof(TL_IR_PD_ENTRY_S, partnerTargetId) == 24, "partner target at 24");
static_assert(offsetof(TL_IR_PD_ENTRY_S, enclLogicalId) == 32, "logical id at 32");
static_assert(offsetof(TL_IR_PD_ENTRY_S, sasAddr) == 40, "SAS addresses at 40");

// The cache of one IT controller: a plain record, all zero in a new slot.
struct CTLITPDInfo {
  uint32_t m_count = 0;      // live entries in use; below it 0xFFFF handles are empty
  uint32_t m_pdRmvdCount = 0;
  uint32_t m_fwRevCount = 0;
  TL_IT_PD_ENTRY_S m_itPdInfo[TL_MAX_PDS] = {};
  TL_IT_PD_ENTRY_S m_removed_pdInfo[TL_MAX_PDS] = {};
  // The status of the device-page read that cut the latest rebuild's walk short of the end of
  // the adapter's list; 0 when the walk read the list whole.
  TL_STATUS m_walkCut = 0;
};

// The cache of one IR3 controller. A new one holds neutral entries; a copy (a snapshot of a
// controller's live list) holds the live list only, the removed list neutral.
class CTLIRPDInfo {
 public:
  CTLIRPDInfo();
  CTLIRPDInfo(const CTLIRPDInfo &source);
  CTLIRPDInfo &operator=(const CTLIRPDInfo &) = delete;

  uint32_t m_count = 0;
  TL_IR_PD_ENTRY_S m_irPdInfo[TL_MAX_PDS];
  TL_IR_PD_ENTRY_S m_removed_pdInfo[TL_MAX_PDS];
  uint32_t m_pdRmvdCount = 0;
  uint32_t m_fwRevCount = 0;
  TL_STATUS m_walkCut = 0; // as in the IT record
};

// Cache state of one library copy, shared by all its controllers.
struct TL_PD_CACHE_STATE_IT_S {
  uint32_t readerCount;    // 65535 while a rebuild holds the cache
  uint32_t updateComplete;
  uint8_t updateStarted;
  uint8_t updateAborted;
  uint8_t abortRequested;
};

struct TL_PD_CACHE_STATE_IR_S {
  uint32_t readerCount;
  uint32_t updateStarted;
  uint32_t updateAborted;
  uint32_t abortRequested;
  uint32_t updateComplete;
};

namespace tarnlib {

// The cache types of a copy.
template <typename Copy> struct PdCacheTypes;
template <> struct PdCacheTypes<ItCopy> {
  using Cache = CTLITPDInfo;
  using Entry = TL_IT_PD_ENTRY_S;
  using State = TL_PD_CACHE_STATE_IT_S;
};
template <> struct PdCacheTypes<Ir3Copy> {
  using Cache = CTLIRPDInfo;
  using Entry = TL_IR_PD_ENTRY_S;
  using State = TL_PD_CACHE_STATE_IR_S;
};
template <typename Copy> using PdCache = typename PdCacheTypes<Copy>::Cache;
template <typename Copy> using PdEntry = typename PdCacheTypes<Copy>::Entry;

inline TL_IT_PD_ENTRY_S *liveEntries(CTLITPDInfo *cache) { return cache->m_itPdInfo; }
inline TL_IR_PD_ENTRY_S *liveEntries(CTLIRPDInfo *cache) { return cache->m_irPdInfo; }

// The cache of a controller (none for an id not in the table). It lives as long as the slot.
template <typename Copy> PdCache<Copy> *pdCacheOf(uint32_t ctrlId);
// Drops the cache of a table slot (the slot was freed or the library exits).
template <typename Copy> void dropPdCache(uint32_t slotIndex);

// Cache state and access.
template <typename Copy> typename PdCacheTypes<Copy>::State &pdCacheState();
// False when the wait for a rebuild ran out (no access taken).
template <typename Copy> bool WaitAndGetReadAccess(bool noWait);
template <typename Copy> void StopReadAccess();
template <typename Copy> uint32_t GetPdInfoReaderCount();
template <typename Copy> void SetPdInfoReaderCount(uint32_t count);
template <typename Copy> void StartCacheUpdate();
template <typename Copy> void CompleteCacheUpdate();
template <typename Copy> void AbortCacheUpdate();
template <typename Copy> void RequestAbortCacheUpdate();
template <typename Copy> bool IsCacheUpdateAborted();
template <typename Copy> bool IsCacheUpdateComplete();
template <typename Copy> bool IsCacheUpdateStarted();
template <typename Copy> bool IsCacheAbortRequested();
// The longest a reader or a rebuild waits for the other, in one-second steps.
inline constexpr uint32_t kCacheWaitLimitSeconds = 120;

// Rebuilds a controller's cache.
template <typename Copy> TL_STATUS UpdateCtrlCache(uint32_t ctrlId);

// Lookups: each takes read access (the rebuild's own pass noWait), scans the live list from
// index 0 to m_count - 1 and answers the first match, or null.
template <typename Copy> PdEntry<Copy> *GetFirstPd(PdCache<Copy> *cache, bool noWait);
template <typename Copy>
PdEntry<Copy> *GetNextPd(PdCache<Copy> *cache, const PdEntry<Copy> *entry, bool noWait);
template <typename Copy>
PdEntry<Copy> *GetPdInfoByDeviceHandle(PdCache<Copy> *cache, uint16_t handle, bool noWait);
template <typename Copy>
PdEntry<Copy> *GetPdInfoByAltDeviceHandle(PdCache<Copy> *cache, uint16_t handle, bool noWait);
template <typename Copy>
PdEntry<Copy> *GetPdInfoByDeviceId(PdCache<Copy> *cache, uint16_t deviceId, bool noWait);
template <typename Copy>
PdEntry<Copy> *GetPdInfoByTargetId(PdCache<Copy> *cache, uint16_t targetId, bool noWait);
template <typename Copy>
PdEntry<Copy> *GetPdInfoByPartnerTargetId(PdCache<Copy> *cache, uint16_t targetId, bool noWait);
template <typename Copy>
PdEntry<Copy> *GetPdInfoBySasAddress(PdCache<Copy> *cache, uint64_t sasAddress, bool noWait);
template <typename Copy>
PdEntry<Copy> *GetPdInfoByPhysDiskNum(PdCache<Copy> *cache, uint8_t physDiskNum, bool noWait);
template <typename Copy>
PdEntry<Copy> *GetPdInfoByEnclIndexAndSlot(PdCache<Copy> *cache, uint16_t enclIndex,
                                           uint8_t slot, bool noWait);
template <typename Copy>
PdEntry<Copy> *GetPdInfoByEnclDeviceIdAndSlot(PdCache<Copy> *cache, uint16_t enclDeviceId,
                                              uint8_t slot, bool noWait);
// Live list first, then the removed list (event attribution after a removal).
template <typename Copy>
PdEntry<Copy> *GetPdInfoForEventByTargetId(PdCache<Copy> *cache, uint16_t targetId);
template <typename Copy>
PdEntry<Copy> *GetPdInfoForEventByPartnerTargetId(PdCache<Copy> *cache, uint16_t targetId);
// The first valid entry of the volume whose cached RAID state is rebuilding (IR3).
template <typename Copy>
PdEntry<Copy> *GetRebuildingPdFromCache(PdCache<Copy> *cache, uint16_t volumeTargetId);
// The removed list only (IR3 event attribution after a removal).
template <typename Copy>
PdEntry<Copy> *GetRemovedPdInfoByTargetId(PdCache<Copy> *cache, uint16_t targetId);
template <typename Copy>
PdEntry<Copy> *GetRemovedPdInfoByPartnerTargetId(PdCache<Copy> *cache, uint16_t targetId);
template <typename Copy> uint32_t GetPDCount(PdCache<Copy> *cache);
template <typename Copy> uint32_t GetPdInfoCount(PdCache<Copy> *cache);
// The valid entries that are disks; with `usable`, only those whose RAID physical disk state is
// not 1 (not compatible) or 2 (offline).
template <typename Copy> uint32_t GetPdDiskCount(PdCache<Copy> *cache, bool usable = false);
template <typename Copy> uint16_t IsSepEnclIndex(uint32_t ctrlId, uint16_t enclIndex);

// Controller-level wrappers (not found: null, 0xFFFF or 0xFF).
template <typename Copy> PdEntry<Copy> *GetDeviceByTargetId(uint32_t ctrlId, uint16_t targetId);
template <typename Copy> uint16_t GetDeviceIdByTargetId(uint32_t ctrlId, uint16_t targetId);
template <typename Copy> uint16_t GetTargetIdByDeviceId(uint32_t ctrlId, uint16_t deviceId);
template <typename Copy> uint8_t GetPhysDiskNumByDeviceId(uint32_t ctrlId, uint16_t deviceId);

// Removed-list maintenance (run inside the rebuild).
template <typename Copy> void SavePdInfo(PdCache<Copy> *cache);
template <typename Copy> void CleanRemovedPdInfo(PdCache<Copy> *cache);
template <typename Copy> void InvalidatePdInfo(PdCache<Copy> *cache);
// IT: takes one path (or the whole entry) of a device out of the cache; 65535 for handle
// 0xFFFF, else 0.
template <typename Copy> uint32_t RemoveDeviceFromCtrlCache(uint32_t ctrlId, uint16_t handle);

} // namespace tarnlib
