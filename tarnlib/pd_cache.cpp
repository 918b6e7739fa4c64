/*
 * Keeps a table of the devices behind each controller, plus a second list of devices saved from
 * before earlier rebuilds, and answers lookups on both. UpdateCtrlCache takes the library's cache
 * mutex, waits for readers to leave, saves the live entries, empties the table, lets the device
 * walks refill it and then strikes from the saved list what was found again. Lookups count
 * themselves in and out around a scan and hand back a pointer into the table itself. The reader
 * count doubles as the rebuild's hold: a rebuild sets it to TL_CACHE_HELD, and readers that agreed
 * to wait stay out until it falls below that mark.
 */
#include "tarnlib/pd_cache.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "tarnlib/config_pages.h"
#include "tarnlib/drive_discovery.h"
#include "tarnlib/enclosures.h"
#include "tarnlib/held_reads.h"
#include "tarnlib/library.h"
#include "tarnlib/os_seam.h"
#include "wire/mpi/raid_pages.h"

namespace {

// The neutral entry of the IR3 class: no device, no volume, no partner.
TL_IR_PD_ENTRY_S neutralIrEntry() {
  // Value-initialised first, so every field not named below is 0.
  TL_IR_PD_ENTRY_S e = {};
  e.deviceId = TL_INVALID_DEVICE_ID;
  e.deviceHandle = TL_INVALID_HANDLE;
  e.targetId = TL_INVALID_HANDLE;
  e.volumeTargetId = TL_INVALID_HANDLE;
  e.partnerTargetId = TL_INVALID_HANDLE;
  e.partnerEnclDeviceId = TL_INVALID_DEVICE_ID;
  e.physDiskNum = TL_INVALID_PHYS_DISK;
  return e;
}

} // namespace

// Both arrays need the marked entries because validity is judged by the handle alone: a
// zero-filled entry would carry handle 0 and pass for a device.
CTLIRPDInfo::CTLIRPDInfo() {
  std::fill(std::begin(m_irPdInfo), std::end(m_irPdInfo), neutralIrEntry());
  std::fill(std::begin(m_removed_pdInfo), std::end(m_removed_pdInfo), neutralIrEntry());
}

// Copies the live table only. The delegated constructor leaves the new object's removed list
// neutral, and the source's list is not carried over. The count is clipped to TL_MAX_PDS, so a
// scan of the copy stays within that bound even if the source's count ran past it.
CTLIRPDInfo::CTLIRPDInfo(const CTLIRPDInfo &source) : CTLIRPDInfo() {
  m_count = std::min(source.m_count, TL_MAX_PDS);
  m_walkCut = source.m_walkCut;
  std::copy(std::begin(source.m_irPdInfo), std::end(source.m_irPdInfo), m_irPdInfo);
}

namespace tarnlib {

namespace {

// One round of a wait loop lasts a second, which is why the loops can compare their round counter
// directly with kCacheWaitLimitSeconds.
constexpr uint32_t kWaitStepMs = 1000;

// There is one store per Copy, with a cache per controller slot but a single state. A rebuild of
// one controller therefore also holds off the waiting readers of all the others.
template <typename Copy> struct CacheStore {
  std::mutex countLock; // makes each test-and-change of the reader count one step
  std::mutex tableLock; // guards the creation of a slot's cache
  // In readerCount, a value below TL_CACHE_HELD is a plain number of readers; at or above it a
  // hold is in place, and the excess is readers who came in without waiting.
  typename PdCacheTypes<Copy>::State state{};
  // Filled by pdCacheOf on first request and indexed by slot, not by controller id.
  std::unique_ptr<PdCache<Copy>> caches[TL_MAX_CONTROLLERS];
};

// A function-local static is built on first use, under the language's own guard, so callers need
// no start-up order.
template <typename Copy> CacheStore<Copy> &store() {
  static CacheStore<Copy> s;
  return s;
}

// The handle is the sole mark of an occupied entry; whatever empties an entry must set it to
// TL_INVALID_HANDLE.
template <typename Copy> bool valid(const PdEntry<Copy> &e) {
  return e.deviceHandle != TL_INVALID_HANDLE;
}

// Bounds each scan even if m_count ran past the table. The number covers slots, not devices:
// entries emptied in place still lie below it.
template <typename Copy> uint32_t liveCount(const PdCache<Copy> *cache) {
  return std::min(cache->m_count, TL_MAX_PDS);
}

template <typename Copy> uint32_t removedCount(const PdCache<Copy> *cache) {
  return std::min(cache->m_pdRmvdCount, TL_MAX_PDS);
}

// The first live entry (valid ones only, when asked) that the predicate accepts, under read
// access.
template <typename Copy, typename Pred>
PdEntry<Copy> *findLive(PdCache<Copy> *cache, bool noWait, bool validOnly, Pred pred) {
  // A refused access has counted nothing, so this exit must not call StopReadAccess. The caller
  // gets the same null for no cache, no access and no match.
  if (cache == nullptr || !WaitAndGetReadAccess<Copy>(noWait)) return nullptr;
  PdEntry<Copy> *entries = liveEntries(cache);
  PdEntry<Copy> *found = nullptr;
  for (uint32_t i = 0; i < liveCount<Copy>(cache); ++i) {
    if ((!validOnly || valid<Copy>(entries[i])) && pred(entries[i])) {
      found = &entries[i];
      break;
    }
  }
  // Access ends here, before the caller looks at the entry. The pointer addresses the cache's own
  // slot, not a copy, and a later rebuild rewrites that slot in place.
  StopReadAccess<Copy>();
  return found;
}

// Takes no read access of its own: callers count themselves in around the call and must have
// checked the cache for null. Validity is not tested either, since positions below the removed
// count are taken as filled.
template <typename Copy, typename Pred>
PdEntry<Copy> *findRemoved(PdCache<Copy> *cache, Pred pred) {
  for (uint32_t i = 0; i < removedCount<Copy>(cache); ++i) {
    if (pred(cache->m_removed_pdInfo[i])) return &cache->m_removed_pdInfo[i];
  }
  return nullptr;
}

// The emptied form of an entry.
void emptyEntry(TL_IT_PD_ENTRY_S *e) {
  // Fields not listed keep their old value, physDiskState among them, so readers must test the
  // handle before trusting the rest.
  e->deviceId = TL_INVALID_DEVICE_ID;
  e->deviceHandle = TL_INVALID_HANDLE;
  e->altDeviceHandle = TL_INVALID_HANDLE;
  e->targetId = TL_INVALID_HANDLE;
  e->volumeTargetId = TL_INVALID_HANDLE;
  e->enclDeviceId = TL_INVALID_DEVICE_ID;
  e->sepDevHandle = TL_INVALID_HANDLE;
  e->partnerTargetId = TL_INVALID_HANDLE;
  e->partnerEnclDeviceId = TL_INVALID_DEVICE_ID;
  e->sgpioEnclIndex = TL_INVALID_HANDLE;
  e->physDiskNum = TL_INVALID_PHYS_DISK;
  e->slotNumber = 0xFF;
  e->scsiDevType = TL_EMPTY_DEVICE_TYPE;
  e->pathCount = 0;
  e->brokenPathMask = 0;
  // Address 0 stands for "no path". sharesAddress and GetPdInfoBySasAddress both refuse it, so
  // emptied entries do not match one another.
  e->sasAddr[0] = e->sasAddr[1] = 0;
  e->enclLogicalId = TL_EMPTY_ENCL_LOGICAL_ID;
  e->enclIndex = 0;
  e->enclType = 0;
  e->readCapDone = 0;
}

// Unlike the other layout's form, this one leaves deviceId, slotNumber and scsiDevType as they
// were. A search by device id must therefore ask for valid entries only.
void emptyEntry(TL_IR_PD_ENTRY_S *e) {
  e->deviceHandle = TL_INVALID_HANDLE;
  e->targetId = TL_INVALID_HANDLE;
  e->volumeTargetId = TL_INVALID_HANDLE;
  e->enclDeviceId = TL_INVALID_DEVICE_ID;
  e->partnerTargetId = TL_INVALID_HANDLE;
  e->partnerEnclDeviceId = TL_INVALID_DEVICE_ID;
  e->physDiskNum = TL_INVALID_PHYS_DISK;
  e->pathCount = 0;
  e->brokenPathMask = 0;
  e->sasAddr[0] = e->sasAddr[1] = 0;
  e->enclLogicalId = TL_EMPTY_ENCL_LOGICAL_ID;
  e->sepBus = 0xFF;
  e->sepTargetId = 0xFF;
  e->enclIndex = 0;
  e->partnerEnclIndex = 0;
}

// The position in the removed list of a live entry: found (IT) by either SAS address; the
// IR3 copy also answers "keep" for a drive that lost one of two paths.
constexpr uint32_t kNotInRemovedList = 65535;
// Positions and these two answers share one uint32_t, so both values have to stay above any index
// the removed list can have.
constexpr uint32_t kKeepInRemovedList = 65534;

// The zero test matters for drives with one path: {A, 0} and {B, 0} would otherwise count as the
// same drive through their empty second address.
bool sharesAddress(uint64_t address, const uint64_t other[2]) {
  return address != 0 && (address == other[0] || address == other[1]);
}

// Scans the whole list for the entry's first address, then again for its second, and the first hit
// ends the search. A match on the first address therefore wins over an earlier position that
// matches only the second.
template <typename Copy> uint32_t removedPosition(PdCache<Copy> *cache, const PdEntry<Copy> &e) {
  for (int path = 0; path < 2; ++path) {
    for (uint32_t i = 0; i < removedCount<Copy>(cache); ++i) {
      const PdEntry<Copy> &r = cache->m_removed_pdInfo[i];
      // This test has to come before the plain match below, which would accept the same pair.
      // Example: removed {A, B}, live {A, 0}. Address A is shared, the live drive has no second
      // path but the removed one has, so the answer is "keep": SavePdInfo does not overwrite the
      // two-path record and CleanRemovedPdInfo does not delete it.
      if constexpr (Copy::kKeepsMultipathRemoved) {
        // An entry whose device id equals its enclosure id is the enclosure's own device. For it,
        // a first address equal to the removed entry's second one is enough to keep the record,
        // whatever its other address holds.
        const bool isSep = e.deviceId == e.enclDeviceId;
        if ((isSep && e.sasAddr[0] != 0 && e.sasAddr[0] == r.sasAddr[1]) ||
            (sharesAddress(e.sasAddr[path], r.sasAddr) && e.sasAddr[1] == 0 &&
             r.sasAddr[1] != 0)) {
          TLDebugLog<Copy>(kLogDriveCache, "CheckIfPdWithSasAddressExistinPdRemovedList: PD in "
                                           "multipath hence dont remove it");
          return kKeepInRemovedList;
        }
      }
      // Either address may match either address, so a drive whose paths changed places is still
      // found: live {B, A} meets removed {A, B} on the first pass.
      if (sharesAddress(e.sasAddr[path], r.sasAddr)) {
        TLDebugLog<Copy>(kLogDriveCache, "%s: PD entry found in list at position %d",
                         "CheckIfPdInRemovedList", i);
        return i;
      }
    }
  }
  TLDebugLog<Copy>(kLogDriveCache, "%s: PD not in the Removed List", "CheckIfPdInRemovedList");
  return kNotInRemovedList;
}

// Resets the count only. The old entries remain in the array but lie beyond the count, where scans
// do not reach, and later saves write over them.
template <typename Copy> void emptyRemovedList(PdCache<Copy> *cache) {
  TLDebugLog<Copy>(kLogDriveCache, "%s: Remove Count %d >= Max Count %d", "UpdateCtrlCache",
                   cache->m_pdRmvdCount, TL_MAX_PDS);
  cache->m_pdRmvdCount = 0;
}

// Waits until no reader is inside and holds the cache; false when readers stayed too long.
template <typename Copy> bool holdForUpdate() {
  CacheStore<Copy> &s = store<Copy>();
  for (uint32_t waited = 0;; ++waited) {
    uint32_t readers = 0;
    {
      // The lock covers the test and the change, not the sleep below: a reader needs this same
      // lock to count itself out, so sleeping with it would keep the count from falling.
      std::lock_guard<std::mutex> lock(s.countLock);
      readers = s.state.readerCount;
      // Zero means nobody is inside. A count at or above the mark is a hold already in place; it
      // is taken over at once and set back to the bare mark.
      if (readers == 0 || readers >= TL_CACHE_HELD) {
        s.state.readerCount = TL_CACHE_HELD;
        return true;
      }
    }
    // The count is tested once more after the last sleep. With a limit of 3 there would be four
    // tests and three sleeps before giving up.
    if (waited >= kCacheWaitLimitSeconds) return false;
    TLDebugLog<Copy>(kLogDriveCache, Copy::kRebuildWaitLog, "UpdateCtrlCache", readers);
    deviceSeam().sleepMilliseconds(kWaitStepMs);
  }
}

// Gives up the rebuild's hold; readers counted beside it stay counted.
template <typename Copy> void releaseHold() {
  // Subtracts the mark instead of clearing the count: with TL_CACHE_HELD + 2, two readers came in
  // during the hold, and 2 remains for them to count down.
  CacheStore<Copy> &s = store<Copy>();
  std::lock_guard<std::mutex> lock(s.countLock);
  s.state.readerCount =
      s.state.readerCount >= TL_CACHE_HELD ? s.state.readerCount - TL_CACHE_HELD : 0;
}

// The log line of a valid entry after a rebuild, with the second path as each layout keeps it.
template <typename Copy> void printEntry(const TL_IT_PD_ENTRY_S &e) {
  TLDebugLog<Copy>(kLogDriveCache,
                   "%s: DeviceId:0x%x DevH:0x%x AltDevH:0x%x EnclDeviceId:0x%x "
                   "PartnerEnclDeviceId:0x%x  EnclIndex:0x%x",
                   "PrintDeviceList", e.deviceId, e.deviceHandle, e.altDeviceHandle, e.enclDeviceId,
                   e.partnerEnclDeviceId, e.enclIndex);
}
template <typename Copy> void printEntry(const TL_IR_PD_ENTRY_S &e) {
  TLDebugLog<Copy>(kLogDriveCache,
                   "Printing DeviceId:%u deviceHandle:0x%x EnclDeviceId: %u "
                   "PartnerEnclDeviceId: %u EnclIndex: %u PartnerEnclIndex: %u "
                   "slotNumber:%d \n",
                   e.deviceId, e.deviceHandle, e.enclDeviceId, e.partnerEnclDeviceId, e.enclIndex,
                   e.partnerEnclIndex, e.slotNumber);
}

// Runs inside the rebuild and so takes no read access; a waiting request would be waiting for the
// rebuild's own hold.
template <typename Copy> void printDeviceList(PdCache<Copy> *cache) {
  const PdEntry<Copy> *e = liveEntries(cache);
  for (uint32_t i = 0; i < liveCount<Copy>(cache); ++i) {
    if (valid<Copy>(e[i])) printEntry<Copy>(e[i]);
  }
}

} // namespace

// --- The cache of a slot ------------------------------------------------------------------

template <typename Copy> PdCache<Copy> *pdCacheOf(uint32_t ctrlId) {
  // The answer is null for a controller id without a slot and when the allocation fails. The
  // lookups accept a null cache, so callers may pass the result straight on.
  const uint32_t index = GetCtrlIndex<Copy>(ctrlId);
  if (index >= TL_MAX_CONTROLLERS) return nullptr;
  CacheStore<Copy> &s = store<Copy>();
  // Makes two first callers share one cache. It guards the table of pointers, not the entries of
  // the cache returned.
  std::lock_guard<std::mutex> lock(s.tableLock);
  // A failed allocation leaves the slot empty, so the next call tries again.
  if (!s.caches[index]) s.caches[index].reset(new (std::nothrow) PdCache<Copy>());
  return s.caches[index].get();
}

// Frees the slot's cache together with its removed list, so any cache or entry pointer obtained
// for that slot ends here. The next pdCacheOf for the slot starts with a new cache.
template <typename Copy> void dropPdCache(uint32_t slotIndex) {
  if (slotIndex >= TL_MAX_CONTROLLERS) return;
  CacheStore<Copy> &s = store<Copy>();
  std::lock_guard<std::mutex> lock(s.tableLock);
  s.caches[slotIndex].reset();
}

// --- State and access ---------------------------------------------------------------------

template <typename Copy> typename PdCacheTypes<Copy>::State &pdCacheState() {
  // The state is common to all controllers of this Copy: the update flags tell of the latest
  // rebuild without saying which controller it was for.
  return store<Copy>().state;
}

// Each true answer has to be paired with one StopReadAccess; after false there is nothing to give
// back. With noWait the caller enters even under a hold. Code running inside a rebuild needs this,
// since otherwise it would wait until the limit for a hold that its own caller keeps.
template <typename Copy> bool WaitAndGetReadAccess(bool noWait) {
  CacheStore<Copy> &s = store<Copy>();
  for (uint32_t waited = 0;; ++waited) {
    {
      std::lock_guard<std::mutex> lock(s.countLock);
      // Under a hold, a noWait reader takes the count from TL_CACHE_HELD to TL_CACHE_HELD + 1;
      // releasing the hold then leaves 1, which is that reader.
      if (noWait || s.state.readerCount < TL_CACHE_HELD) {
        ++s.state.readerCount;
        if (Copy::kLogsReaderCount) {
          TLDebugLog<Copy>(kLogDriveCache, "Got Access, no of threads reading m_pdinfo : %d",
                           s.state.readerCount);
        }
        return true;
      }
    }
    // Gives up instead of waiting forever. Lookups turn this into null and counts into 0, the same
    // answers as for an empty table.
    if (waited >= kCacheWaitLimitSeconds) {
      TLDebugLog<Copy>(kLogError, "%s: no read access after %u seconds", "WaitAndGetReadAccess",
                       waited);
      return false;
    }
    TLDebugLog<Copy>(kLogDriveCache, Copy::kReadWaitLog, "WaitAndGetReadAccess");
    deviceSeam().sleepMilliseconds(kWaitStepMs);
  }
}

template <typename Copy> void StopReadAccess() {
  CacheStore<Copy> &s = store<Copy>();
  std::lock_guard<std::mutex> lock(s.countLock);
  // The count is unsigned: going below 0 would wrap to a huge number, which the tests against
  // TL_CACHE_HELD would take for a hold.
  if (s.state.readerCount > 0) --s.state.readerCount;
  if (Copy::kLogsReaderCount) {
    TLDebugLog<Copy>(kLogDriveCache, "Accessing stopped, no of threads reading m_pdinfo : %d",
                     s.state.readerCount);
  }
}

// Returns the raw count, so during a rebuild the number includes the hold mark.
template <typename Copy> uint32_t GetPdInfoReaderCount() {
  CacheStore<Copy> &s = store<Copy>();
  std::lock_guard<std::mutex> lock(s.countLock);
  return s.state.readerCount;
}

// Replaces the whole count, hold included. Readers still inside will count down from the new
// value.
template <typename Copy> void SetPdInfoReaderCount(uint32_t count) {
  CacheStore<Copy> &s = store<Copy>();
  std::lock_guard<std::mutex> lock(s.countLock);
  s.state.readerCount = count;
}

// Leaves the two abort flags alone, so an abort requested before the start is still there
// afterwards; CompleteCacheUpdate clears them.
template <typename Copy> void StartCacheUpdate() {
  auto &st = pdCacheState<Copy>();
  st.updateStarted = 1;
  st.updateComplete = 0;
}

// Also called when a rebuild could not be made, because the mutex or the hold was not obtained.
// "Complete" therefore says that the attempt is over, not that the table is fresh.
template <typename Copy> void CompleteCacheUpdate() {
  auto &st = pdCacheState<Copy>();
  st.updateComplete = 1;
  st.updateStarted = 0;
  st.updateAborted = 0;
  st.abortRequested = 0;
}

// An aborted update gives up its hold on the cache; readers inside stay counted, so that
// their leaving cannot take the count below zero.
template <typename Copy> void AbortCacheUpdate() {
  // The flag stays set until the next CompleteCacheUpdate. It is raised before the hold goes, so a
  // reader let in by the release comes after it.
  pdCacheState<Copy>().updateAborted = 1;
  releaseHold<Copy>();
}

// Does no more than raise the flag that IsCacheAbortRequested reads; it neither waits nor touches
// the hold.
template <typename Copy> void RequestAbortCacheUpdate() { pdCacheState<Copy>().abortRequested = 1; }
template <typename Copy> bool IsCacheUpdateAborted() { return pdCacheState<Copy>().updateAborted != 0; }
template <typename Copy> bool IsCacheUpdateComplete() {
  return pdCacheState<Copy>().updateComplete != 0;
}
template <typename Copy> bool IsCacheUpdateStarted() { return pdCacheState<Copy>().updateStarted != 0; }
template <typename Copy> bool IsCacheAbortRequested() {
  return pdCacheState<Copy>().abortRequested != 0;
}

// --- Lookups ------------------------------------------------------------------------------

template <typename Copy> PdEntry<Copy> *GetFirstPd(PdCache<Copy> *cache, bool noWait) {
  // The predicate accepts everything, so the valid-only switch does the selecting. Together with
  // GetNextPd this walks the table in slot order.
  return findLive<Copy>(cache, noWait, true, [](const PdEntry<Copy> &) { return true; });
}

// Finds its place by device id, not by pointer, so the caller may pass a copy of an entry. Each
// step takes and gives up access separately, so a rebuild can fall between two steps of a walk.
template <typename Copy>
PdEntry<Copy> *GetNextPd(PdCache<Copy> *cache, const PdEntry<Copy> *entry, bool noWait) {
  if (cache == nullptr || entry == nullptr || !WaitAndGetReadAccess<Copy>(noWait)) return nullptr;
  PdEntry<Copy> *entries = liveEntries(cache);
  const uint32_t n = liveCount<Copy>(cache);
  PdEntry<Copy> *found = nullptr;
  // Starting at n makes an unknown device id end the walk: the search below would begin at n + 1
  // and not run. With a match at 2 it begins at 3.
  uint32_t at = n;
  for (uint32_t i = 0; i < n; ++i) {
    if (entries[i].deviceId == entry->deviceId) {
      at = i;
      break;
    }
  }
  for (uint32_t i = at + 1; i < n; ++i) {
    if (valid<Copy>(entries[i])) {
      found = &entries[i];
      break;
    }
  }
  StopReadAccess<Copy>();
  return found;
}

// Does not ask for a valid entry, so TL_INVALID_HANDLE would match an emptied slot; callers have
// to turn that value away first, as RemoveDeviceFromCtrlCache does.
template <typename Copy>
PdEntry<Copy> *GetPdInfoByDeviceHandle(PdCache<Copy> *cache, uint16_t handle, bool noWait) {
  return findLive<Copy>(cache, noWait, false,
                        [&](const PdEntry<Copy> &e) { return e.deviceHandle == handle; });
}

template <typename Copy>
PdEntry<Copy> *GetPdInfoByAltDeviceHandle(PdCache<Copy> *cache, uint16_t handle, bool noWait) {
  // The branch is chosen at compile time because only a layout that keeps second paths by handle
  // is required to have altDeviceHandle; an ordinary if would have to compile for both.
  if constexpr (Copy::kSecondPathByHandle) {
    return findLive<Copy>(cache, noWait, false,
                          [&](const PdEntry<Copy> &e) { return e.altDeviceHandle == handle; });
  } else {
    (void)cache, (void)handle, (void)noWait;
    return nullptr;
  }
}

template <typename Copy>
PdEntry<Copy> *GetPdInfoByDeviceId(PdCache<Copy> *cache, uint16_t deviceId, bool noWait) {
  return findLive<Copy>(cache, noWait, true,
                        [&](const PdEntry<Copy> &e) { return e.deviceId == deviceId; });
}

template <typename Copy>
PdEntry<Copy> *GetPdInfoByTargetId(PdCache<Copy> *cache, uint16_t targetId, bool noWait) {
  return findLive<Copy>(cache, noWait, true,
                        [&](const PdEntry<Copy> &e) { return e.targetId == targetId; });
}

// An entry without a second path holds TL_INVALID_HANDLE as its partner target id, so passing that
// value finds the first such drive, not "none".
template <typename Copy>
PdEntry<Copy> *GetPdInfoByPartnerTargetId(PdCache<Copy> *cache, uint16_t targetId, bool noWait) {
  return findLive<Copy>(cache, noWait, true,
                        [&](const PdEntry<Copy> &e) { return e.partnerTargetId == targetId; });
}

template <typename Copy>
PdEntry<Copy> *GetPdInfoBySasAddress(PdCache<Copy> *cache, uint64_t sasAddress, bool noWait) {
  // An emptied entry holds address 0: it is no device's.
  if (sasAddress == 0) return nullptr;
  // Tests both addresses, so a drive with two paths is found through either.
  return findLive<Copy>(cache, noWait, false, [&](const PdEntry<Copy> &e) {
    return e.sasAddr[0] == sasAddress || e.sasAddr[1] == sasAddress;
  });
}

// TL_INVALID_PHYS_DISK is the "no number" value of an entry; asking for it finds the first valid
// entry without a number.
template <typename Copy>
PdEntry<Copy> *GetPdInfoByPhysDiskNum(PdCache<Copy> *cache, uint8_t physDiskNum, bool noWait) {
  return findLive<Copy>(cache, noWait, true,
                        [&](const PdEntry<Copy> &e) { return e.physDiskNum == physDiskNum; });
}

template <typename Copy>
PdEntry<Copy> *GetPdInfoByEnclIndexAndSlot(PdCache<Copy> *cache, uint16_t enclIndex,
                                           uint8_t slot, bool noWait) {
  return findLive<Copy>(cache, noWait, true, [&](const PdEntry<Copy> &e) {
    return e.enclIndex == enclIndex && e.slotNumber == slot;
  });
}

// Compares the enclosure id of the first path only; partnerEnclDeviceId is not looked at.
template <typename Copy>
PdEntry<Copy> *GetPdInfoByEnclDeviceIdAndSlot(PdCache<Copy> *cache, uint16_t enclDeviceId,
                                              uint8_t slot, bool noWait) {
  return findLive<Copy>(cache, noWait, false, [&](const PdEntry<Copy> &e) {
    return e.enclDeviceId == enclDeviceId && e.slotNumber == slot;
  });
}

// The live table is asked first and wins. The removed list is the fallback for a target that a
// rebuild has already taken out of the table, so the event can still be tied to its last known
// entry.
template <typename Copy>
PdEntry<Copy> *GetPdInfoForEventByTargetId(PdCache<Copy> *cache, uint16_t targetId) {
  PdEntry<Copy> *live = GetPdInfoByTargetId<Copy>(cache, targetId, false);
  if (live != nullptr) {
    TLDebugLog<Copy>(kLogDriveCache, "%s: Match m_pdInfo DeviceHandle:0x%x  targetId:0x%x",
                     "GetPdInfoForEventByTargetId", live->deviceHandle, targetId);
    return live;
  }
  if (cache == nullptr || !WaitAndGetReadAccess<Copy>(false)) return nullptr;
  PdEntry<Copy> *removed =
      findRemoved<Copy>(cache, [&](const PdEntry<Copy> &e) { return e.targetId == targetId; });
  StopReadAccess<Copy>();
  if (removed != nullptr) {
    TLDebugLog<Copy>(kLogDriveCache, "%s: Match m_removed_pdInfo targetId:0x%x",
                     "GetPdInfoForEventByTargetId", targetId);
  }
  return removed;
}

template <typename Copy>
PdEntry<Copy> *GetPdInfoForEventByPartnerTargetId(PdCache<Copy> *cache, uint16_t targetId) {
  PdEntry<Copy> *live = findLive<Copy>(cache, false, true, [&](const PdEntry<Copy> &e) {
    if constexpr (Copy::kSecondPathByHandle) {
      // In this layout a partner target id counts only while a second handle is present. The
      // removed list below is searched without this condition.
      if (e.altDeviceHandle == TL_INVALID_HANDLE) return false;
    }
    return e.partnerTargetId == targetId;
  });
  // When live is null, all remaining ways out of this line return null as well.
  if (live != nullptr || cache == nullptr || !WaitAndGetReadAccess<Copy>(false)) return live;
  PdEntry<Copy> *removed = findRemoved<Copy>(
      cache, [&](const PdEntry<Copy> &e) { return e.partnerTargetId == targetId; });
  StopReadAccess<Copy>();
  return removed;
}

// Returns the first valid member of the volume in the rebuilding state; further members in that
// state are not reported.
template <typename Copy>
PdEntry<Copy> *GetRebuildingPdFromCache(PdCache<Copy> *cache, uint16_t volumeTargetId) {
  return findLive<Copy>(cache, false, true, [&](const PdEntry<Copy> &e) {
    return e.volumeTargetId == volumeTargetId && e.physDiskState == mpi_wire::kMpiRaidPdStateRebuilding;
  });
}

// Looks in the removed list alone, so a drive that is present gives null unless an older record of
// it is still kept there.
template <typename Copy> PdEntry<Copy> *GetRemovedPdInfoByTargetId(PdCache<Copy> *cache, uint16_t targetId) {
  if (cache == nullptr || !WaitAndGetReadAccess<Copy>(false)) return nullptr;
  PdEntry<Copy> *removed =
      findRemoved<Copy>(cache, [&](const PdEntry<Copy> &e) { return e.targetId == targetId; });
  StopReadAccess<Copy>();
  return removed;
}

template <typename Copy>
PdEntry<Copy> *GetRemovedPdInfoByPartnerTargetId(PdCache<Copy> *cache, uint16_t targetId) {
  if (cache == nullptr || !WaitAndGetReadAccess<Copy>(false)) return nullptr;
  PdEntry<Copy> *removed = findRemoved<Copy>(
      cache, [&](const PdEntry<Copy> &e) { return e.partnerTargetId == targetId; });
  StopReadAccess<Copy>();
  return removed;
}

// Counts valid entries, where GetPdInfoCount counts slots. After one of five entries was emptied
// in place, this gives 4 and the other 5. A refused access gives 0.
template <typename Copy> uint32_t GetPDCount(PdCache<Copy> *cache) {
  if (cache == nullptr || !WaitAndGetReadAccess<Copy>(false)) return 0;
  uint32_t n = 0;
  for (uint32_t i = 0; i < liveCount<Copy>(cache); ++i) n += valid<Copy>(liveEntries(cache)[i]);
  StopReadAccess<Copy>();
  return n;
}

template <typename Copy> uint32_t GetPdInfoCount(PdCache<Copy> *cache) {
  return cache == nullptr ? 0 : liveCount<Copy>(cache);
}

template <typename Copy> uint32_t GetPdDiskCount(PdCache<Copy> *cache, bool usable) {
  if (cache == nullptr || !WaitAndGetReadAccess<Copy>(false)) return 0;
  uint32_t n = 0;
  for (uint32_t i = 0; i < liveCount<Copy>(cache); ++i) {
    const PdEntry<Copy> &e = liveEntries(cache)[i];
    // Type 0 is the SCSI code of a direct-access block device, so enclosures and other devices
    // fall out. With `usable`, states 1 and 2 are left out too: four disks in states 0, 1, 2 and 3
    // count as 2, or as 4 without it.
    n += valid<Copy>(e) && e.scsiDevType == 0 && (!usable || e.physDiskState == 0 || e.physDiskState > 2);
  }
  StopReadAccess<Copy>();
  return n;
}

// Answers the index itself when a valid entry with equal device and enclosure ids carries it,
// otherwise 0.
template <typename Copy> uint16_t IsSepEnclIndex(uint32_t ctrlId, uint16_t enclIndex) {
  PdCache<Copy> *cache = pdCacheOf<Copy>(ctrlId);
  const PdEntry<Copy> *sep = findLive<Copy>(cache, false, true, [&](const PdEntry<Copy> &e) {
    return e.deviceId == e.enclDeviceId && e.enclIndex == enclIndex;
  });
  return sep != nullptr ? enclIndex : 0;
}

// --- Controller-level wrappers --------------------------------------------------------------

template <typename Copy> PdEntry<Copy> *GetDeviceByTargetId(uint32_t ctrlId, uint16_t targetId) {
  PdEntry<Copy> *e = GetPdInfoByTargetId<Copy>(pdCacheOf<Copy>(ctrlId), targetId, false);
  if (e == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: Invalid TargetId: %d", "GetDeviceByTargetId", targetId);
  }
  return e;
}

template <typename Copy> uint16_t GetDeviceIdByTargetId(uint32_t ctrlId, uint16_t targetId) {
  const PdEntry<Copy> *e = GetPdInfoByTargetId<Copy>(pdCacheOf<Copy>(ctrlId), targetId, false);
  if (e == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: Invalid TargetId: %d", "GetDeviceIdByTargetId", targetId);
    return TL_INVALID_DEVICE_ID;
  }
  return e->deviceId;
}

template <typename Copy> uint16_t GetTargetIdByDeviceId(uint32_t ctrlId, uint16_t deviceId) {
  const PdEntry<Copy> *e = GetPdInfoByDeviceId<Copy>(pdCacheOf<Copy>(ctrlId), deviceId, false);
  if (e == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: Invalid DeviceId: %d", "GetTargetIdByDeviceId", deviceId);
    return TL_INVALID_HANDLE;
  }
  return e->targetId;
}

// A drive that is found may itself hold TL_INVALID_PHYS_DISK, so this answer alone does not tell
// an unknown device from one without a number.
template <typename Copy> uint8_t GetPhysDiskNumByDeviceId(uint32_t ctrlId, uint16_t deviceId) {
  const PdEntry<Copy> *e = GetPdInfoByDeviceId<Copy>(pdCacheOf<Copy>(ctrlId), deviceId, false);
  if (e == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: Invalid DeviceId: %d", "GetPhysDiskNumByDeviceId", deviceId);
    return TL_INVALID_PHYS_DISK;
  }
  return e->physDiskNum;
}

// --- Removed list ---------------------------------------------------------------------------

template <typename Copy> void SavePdInfo(PdCache<Copy> *cache) {
  const PdEntry<Copy> *live = liveEntries(cache);
  for (uint32_t i = 0; i < liveCount<Copy>(cache); ++i) {
    if (!valid<Copy>(live[i])) continue;
    const uint32_t at = removedPosition<Copy>(cache, live[i]);
    if (at == kKeepInRemovedList) {
      TLDebugLog<Copy>(kLogDriveCache, "UpdateCtrlCache: DO NOTHING\n");
    } else if (at != kNotInRemovedList) {
      TLDebugLog<Copy>(kLogDriveCache, "%s: PD already in removed list : updating the PD Info",
                       "SavePdInfo");
      // Overwrites at the same position, so the newest data is kept and the count does not change.
      cache->m_removed_pdInfo[at] = live[i];
    } else {
      // A full list is dropped whole, not entry by entry: with the count at TL_MAX_PDS the next
      // drive goes to position 0 and the count becomes 1.
      if (cache->m_pdRmvdCount >= TL_MAX_PDS) emptyRemovedList<Copy>(cache);
      cache->m_removed_pdInfo[cache->m_pdRmvdCount++] = live[i];
      TLDebugLog<Copy>(kLogDriveCache,
                       "%s: Adding the PD to the end of the m_removed_PD_List  Count 0x%x",
                       "SavePdInfo", cache->m_pdRmvdCount);
    }
  }
}

// Runs after the walk has refilled the live table. Each live drive strikes its match from the
// list, so what stays is mainly drives that did not come back, plus the two-path records kept on
// purpose.
template <typename Copy> void CleanRemovedPdInfo(PdCache<Copy> *cache) {
  const PdEntry<Copy> *live = liveEntries(cache);
  for (uint32_t i = 0; i < liveCount<Copy>(cache); ++i) {
    if (!valid<Copy>(live[i])) continue;
    const uint32_t at = removedPosition<Copy>(cache, live[i]);
    if (at == kNotInRemovedList || at == kKeepInRemovedList) continue;
    // The match was found below this count, so n is at least 1 and n - 1 below cannot wrap.
    const uint32_t n = removedCount<Copy>(cache);
    // Closes the gap and keeps the order. With at = 1 and n = 4, entries 2 and 3 move to 1 and 2,
    // position 3 is cleared and the count becomes 3.
    for (uint32_t k = at; k + 1 < n; ++k) {
      cache->m_removed_pdInfo[k] = cache->m_removed_pdInfo[k + 1];
    }
    PdEntry<Copy> &last = cache->m_removed_pdInfo[n - 1];
    last = PdEntry<Copy>();
    last.deviceId = TL_INVALID_DEVICE_ID;
    last.deviceHandle = TL_INVALID_HANDLE;
    if constexpr (Copy::kSecondPathByHandle) last.altDeviceHandle = TL_INVALID_HANDLE;
    cache->m_pdRmvdCount = n - 1;
    TLDebugLog<Copy>(kLogDriveCache, "%s: Removed entry at pos:0x%x m_pdRmvdCount:0x%x",
                     "CleanRemovedPdInfo", at, cache->m_pdRmvdCount);
  }
}

// The count is the loop's bound, so it may be zeroed only after the entries are emptied. Slots
// beyond it are not touched.
template <typename Copy> void InvalidatePdInfo(PdCache<Copy> *cache) {
  PdEntry<Copy> *live = liveEntries(cache);
  for (uint32_t i = 0; i < liveCount<Copy>(cache); ++i) emptyEntry(&live[i]);
  cache->m_count = 0;
}

// Only a cache that knows second paths by their handles takes one path out by its handle.
template <typename Copy> uint32_t RemoveDeviceFromCtrlCache(uint32_t ctrlId, uint16_t handle) {
  if constexpr (!Copy::kSecondPathByHandle) {
    (void)ctrlId, (void)handle;
    return 0;
  } else {
    TLDebugLog<Copy>(kLogDriveCache, "%s Entry: DeviceHandle:0x%x", "RemoveDeviceFromCtrlCache",
                     handle);
    // An emptied entry, or one without a second path, holds this very value and would be matched
    // by the lookups below. This is the one case answered with 65535; an absent cache, a failed
    // lock and an unknown handle all give 0.
    if (handle == TL_INVALID_HANDLE) {
      TLDebugLog<Copy>(kLogError, "%s: Invalid DeviceHandle", "RemoveDeviceFromCtrlCache");
      return 65535;
    }
    PdCache<Copy> *cache = pdCacheOf<Copy>(ctrlId);
    CTLLibrary &lib = library<Copy>();
    // The same mutex that UpdateCtrlCache takes, so a removal does not change entries while a
    // rebuild is saving or refilling them.
    const TL_STATUS locked = TLAcquireMutex<Copy>(&lib.cacheUpdateMutex);
    if (cache == nullptr || locked != TL_SUCCESS) {
      if (locked != TL_SUCCESS) {
        TLDebugLog<Copy>(kLogError, "%s: TLAccquireMutex Failed retVal 0x%x Exit",
                         "RemoveDeviceFromCtrlCache", locked);
      } else {
        // Reached only when the lock was obtained but there is no cache; after a failed lock there
        // is nothing to release.
        TLReleaseMutex<Copy>(&lib.cacheUpdateMutex);
      }
      return 0;
    }
    bool primary = true;
    // The first path is tried before the second, and `primary` records which one matched, because
    // losing the first path means moving the second into its place.
    PdEntry<Copy> *e = GetPdInfoByDeviceHandle<Copy>(cache, handle, false);
    if (e == nullptr) {
      e = GetPdInfoByAltDeviceHandle<Copy>(cache, handle, false);
      primary = false;
    }
    bool altPresent = false;
    if (e == nullptr) {
      TLDebugLog<Copy>(kLogDriveCache, "%s: No DevHandle or altDevHandle match for Devhandle:0x%x Exit",
                       "RemoveDeviceFromCtrlCache", handle);
    } else if (!primary) {
      TLDebugLog<Copy>(kLogDriveCache, "%s DeviceHandle matched secondary", "RemoveDeviceFromCtrlCache");
      // Only the second path is gone: its fields are reset, and the drive stays in the table under
      // its first handle.
      e->altDeviceHandle = TL_INVALID_HANDLE;
      e->partnerEnclDeviceId = TL_INVALID_DEVICE_ID;
      e->pathCount = 1;
      e->partnerTargetId = TL_INVALID_HANDLE;
      e->sasAddr[1] = 0;
    } else {
      TLDebugLog<Copy>(kLogDriveCache, "%s DeviceHandle matched primary", "RemoveDeviceFromCtrlCache");
      altPresent = e->altDeviceHandle != TL_INVALID_HANDLE;
      if (altPresent) {
        // The second path's values have to move before its fields are reset, or the invalid marks
        // would be copied instead. With handles 0x0A and 0x0B, removing 0x0A leaves 0x0B as
        // deviceHandle and no alternative.
        e->deviceHandle = e->altDeviceHandle;
        e->targetId = e->partnerTargetId;
        e->enclDeviceId = e->partnerEnclDeviceId;
        e->sasAddr[0] = e->sasAddr[1];
        e->altDeviceHandle = TL_INVALID_HANDLE;
        e->partnerTargetId = TL_INVALID_HANDLE;
        e->partnerEnclDeviceId = TL_INVALID_DEVICE_ID;
        e->pathCount = 1;
        e->sasAddr[1] = 0;
      } else {
        // The last path is gone, so the slot is emptied in place. Neither m_count nor the other
        // entries move, and pointers to other drives keep addressing the same drives.
        emptyEntry(e);
      }
    }
    // Reached also when no entry matched the handle.
    NoteAdapterChanged<Copy>(ctrlId);
    TLDebugLog<Copy>(kLogDriveCache, "%s: Exit: primaryMatch:0x%x altPresent:0x%x ",
                     "RemoveDeviceFromCtrlCache", primary ? 1 : 0, altPresent ? 1 : 0);
    TLReleaseMutex<Copy>(&lib.cacheUpdateMutex);
    return 0;
  }
}

// --- The rebuild ----------------------------------------------------------------------------

template <typename Copy> TL_STATUS UpdateCtrlCache(uint32_t ctrlId) {
  TLDebugLog<Copy>(kLogDriveCache, "%s: Entry", "UpdateCtrlCache");
  PdCache<Copy> *cache = pdCacheOf<Copy>(ctrlId);
  if (cache == nullptr) return TL_ERR_INVALID_CTRL;
  CTLLibrary &lib = library<Copy>();
  const TL_STATUS locked = TLAcquireMutex<Copy>(&lib.cacheUpdateMutex);
  if (locked != TL_SUCCESS) {
    CompleteCacheUpdate<Copy>();
    // The Copy decides what a failed mutex tells the caller: its status, or TL_SUCCESS although
    // the table was left as it was.
    if (Copy::kRebuildAnswersMutexFailure) {
      TLDebugLog<Copy>(kLogError, "%s: TLAccquireMutex Failed retVal 0x%x Exit", "UpdateCtrlCache",
                       locked);
      return locked;
    }
    TLDebugLog<Copy>(kLogError, "UpdateCtrlCache: TLAccquireMutex Failed ");
    return TL_SUCCESS;
  }
  if (!holdForUpdate<Copy>()) {
    // Readers that never left keep their entries; the rebuild is not made under them.
    TLReleaseMutex<Copy>(&lib.cacheUpdateMutex);
    CompleteCacheUpdate<Copy>();
    TLDebugLog<Copy>(kLogError, "%s: readers stayed inside the cache, no rebuild", "UpdateCtrlCache");
    return TL_ERR_DEVICE_BUSY;
  }
  StartCacheUpdate<Copy>();
  NoteAdapterChanged<Copy>(ctrlId);
  // The walk asks the same pages for many devices: each once.
  PageReadScope<Copy> pages;
  // Checked before saving so that an already full list is dropped up front. Otherwise the first
  // new drive would drop it midway, along with records this same pass had just updated.
  if (cache->m_pdRmvdCount >= TL_MAX_PDS) emptyRemovedList<Copy>(cache);
  // Saving comes before emptying: SavePdInfo skips invalid entries and would find nothing to keep
  // afterwards.
  SavePdInfo<Copy>(cache);
  InvalidatePdInfo<Copy>(cache);

  TL_STATUS result = TL_SUCCESS;
  // When both walks were cut short, the SAS reason is the one stored in m_walkCut. Where the Copy
  // has no PCIe walk, `pcie` keeps its initial state.
  WalkEnd sas, pcie;
  const TL_STATUS walked = CollectSasDevInfo<Copy>(ctrlId, cache, &sas);
  // The PCIe walk's trouble shows through pcie.cut alone; it does not enter the status returned.
  if constexpr (Copy::kCollectsNvmeDevices) CollectPcieDevInfo<Copy>(ctrlId, cache, &pcie);
  // A list the adapter did not give whole is not told as the drives it has.
  cache->m_walkCut = sas.cut != TL_SUCCESS ? sas.cut : pcie.cut;
  if (Copy::kRebuildFollowsWalk) result = walked;
  // A Copy that does not follow the walk finishes the table whatever the walk said and answers
  // TL_SUCCESS. One that follows it needs the first page read and a known controller. If those
  // hold, a later error still lets the table be finished, and the error is returned.
  const bool collected = !Copy::kRebuildFollowsWalk || (sas.firstPageRead && walked != TL_ERR_INVALID_CTRL);
  if (collected) {
    TLDebugLog<Copy>(kLogDriveCache, "%s: getting first PD \n", "UpdateEnclInfo");
    UpdateEnclInfo<Copy>(cache);
    // Needs the refilled table: before the walk there would be no live entries, and nothing would
    // be struck from the removed list.
    CleanRemovedPdInfo<Copy>(cache);
    printDeviceList<Copy>(cache);
  } else if (walked == TL_ERR_INVALID_CTRL) {
    result = TL_ERR_INVALID_CTRL;
  }
  // What was held of the devices the rebuild found anew is read again (but what the devices
  // themselves answered its walk).
  NoteAdapterRebuilt<Copy>(ctrlId);
  TLReleaseMutex<Copy>(&lib.cacheUpdateMutex);
  releaseHold<Copy>();
  CompleteCacheUpdate<Copy>();
  // A Copy may have no such line; the pointer is tested because passing null to %s is undefined.
  if (Copy::kRebuildCompletedLog != nullptr) TLDebugLog<Copy>(kLogDriveCache, "%s", Copy::kRebuildCompletedLog);
  TLDebugLog<Copy>(kLogDriveCache, Copy::kRebuildExitLog, "UpdateCtrlCache", result);
  return result;
}

// The template bodies live in this source file, so other units can link only to what is
// instantiated here. A new function meant for them needs a line in this list as well as its
// declaration.
#define TARNLIB_PD_CACHE(Copy)                                                                 \
  template PdCache<Copy> *pdCacheOf<Copy>(uint32_t);                                           \
  template void dropPdCache<Copy>(uint32_t);                                                   \
  template typename PdCacheTypes<Copy>::State &pdCacheState<Copy>();                           \
  template bool WaitAndGetReadAccess<Copy>(bool);                                              \
  template void StopReadAccess<Copy>();                                                        \
  template uint32_t GetPdInfoReaderCount<Copy>();                                              \
  template void SetPdInfoReaderCount<Copy>(uint32_t);                                          \
  template void StartCacheUpdate<Copy>();                                                      \
  template void CompleteCacheUpdate<Copy>();                                                   \
  template void AbortCacheUpdate<Copy>();                                                      \
  template void RequestAbortCacheUpdate<Copy>();                                               \
  template bool IsCacheUpdateAborted<Copy>();                                                  \
  template bool IsCacheUpdateComplete<Copy>();                                                 \
  template bool IsCacheUpdateStarted<Copy>();                                                  \
  template bool IsCacheAbortRequested<Copy>();                                                 \
  template TL_STATUS UpdateCtrlCache<Copy>(uint32_t);                                          \
  template PdEntry<Copy> *GetFirstPd<Copy>(PdCache<Copy> *, bool);                             \
  template PdEntry<Copy> *GetNextPd<Copy>(PdCache<Copy> *, const PdEntry<Copy> *, bool);       \
  template PdEntry<Copy> *GetPdInfoByDeviceHandle<Copy>(PdCache<Copy> *, uint16_t, bool);      \
  template PdEntry<Copy> *GetPdInfoByAltDeviceHandle<Copy>(PdCache<Copy> *, uint16_t, bool);   \
  template PdEntry<Copy> *GetPdInfoByDeviceId<Copy>(PdCache<Copy> *, uint16_t, bool);          \
  template PdEntry<Copy> *GetPdInfoByTargetId<Copy>(PdCache<Copy> *, uint16_t, bool);          \
  template PdEntry<Copy> *GetPdInfoByPartnerTargetId<Copy>(PdCache<Copy> *, uint16_t, bool);   \
  template PdEntry<Copy> *GetPdInfoBySasAddress<Copy>(PdCache<Copy> *, uint64_t, bool);        \
  template PdEntry<Copy> *GetPdInfoByPhysDiskNum<Copy>(PdCache<Copy> *, uint8_t, bool);        \
  template PdEntry<Copy> *GetPdInfoByEnclIndexAndSlot<Copy>(PdCache<Copy> *, uint16_t,         \
                                                            uint8_t, bool);                    \
  template PdEntry<Copy> *GetPdInfoByEnclDeviceIdAndSlot<Copy>(PdCache<Copy> *, uint16_t,      \
                                                               uint8_t, bool);                 \
  template PdEntry<Copy> *GetPdInfoForEventByTargetId<Copy>(PdCache<Copy> *, uint16_t);        \
  template PdEntry<Copy> *GetPdInfoForEventByPartnerTargetId<Copy>(PdCache<Copy> *, uint16_t); \
  template PdEntry<Copy> *GetRebuildingPdFromCache<Copy>(PdCache<Copy> *, uint16_t);           \
  template PdEntry<Copy> *GetRemovedPdInfoByTargetId<Copy>(PdCache<Copy> *, uint16_t);         \
  template PdEntry<Copy> *GetRemovedPdInfoByPartnerTargetId<Copy>(PdCache<Copy> *, uint16_t);  \
  template uint32_t GetPDCount<Copy>(PdCache<Copy> *);                                         \
  template uint32_t GetPdInfoCount<Copy>(PdCache<Copy> *);                                     \
  template uint32_t GetPdDiskCount<Copy>(PdCache<Copy> *, bool);                               \
  template uint16_t IsSepEnclIndex<Copy>(uint32_t, uint16_t);                                  \
  template PdEntry<Copy> *GetDeviceByTargetId<Copy>(uint32_t, uint16_t);                       \
  template uint16_t GetDeviceIdByTargetId<Copy>(uint32_t, uint16_t);                           \
  template uint16_t GetTargetIdByDeviceId<Copy>(uint32_t, uint16_t);                           \
  template uint8_t GetPhysDiskNumByDeviceId<Copy>(uint32_t, uint16_t);                         \
  template void SavePdInfo<Copy>(PdCache<Copy> *);                                             \
  template void CleanRemovedPdInfo<Copy>(PdCache<Copy> *);                                     \
  template void InvalidatePdInfo<Copy>(PdCache<Copy> *);                                       \
  template uint32_t RemoveDeviceFromCtrlCache<Copy>(uint32_t, uint16_t);
// Each body is compiled for both layouts, which is why fields that only one of them has must stay
// behind `if constexpr` or an overload.
TARNLIB_PD_CACHE(ItCopy)
TARNLIB_PD_CACHE(Ir3Copy)
#undef TARNLIB_PD_CACHE

} // namespace tarnlib
