/*
 * Keeps one copy's controllers in a packed array: the used slots sit at positions 0 to count - 1,
 * in the order they were added. AddCtrl appends a slot, and RemoveCtrl cleans one up and moves the
 * later ones down. The lookups hand out pointers into the array itself, so a pointer or index
 * taken before a removal may name another controller afterwards. Operations with a TableLock hold
 * the library mutex until they return; GetCtrlIndex takes none.
 */
#include "tarnlib/library.h"

#include <cstring>

#include "tarnlib/os_seam.h"

namespace tarnlib {

template <typename Copy> CTLLibrary &library() {
  static CTLLibrary lib;
  return lib;
}

template <typename Copy> CTLDebug &debugLog() {
  // The initialiser runs once, on the first call, and puts the copy's own retry count in place of
  // the 20 that CTLDebug starts with.
  static CTLDebug log = [] {
    CTLDebug fresh;
    fresh.scsiCommandRetryCount = Copy::kScsiRetryDefault;
    return fresh;
  }();
  return log;
}

namespace {

// Takes the library mutex for one table operation (none before TL_INIT_LIB made it).
template <typename Copy> class TableLock {
public:
  TableLock() : mutex_(&library<Copy>().mutex) {
    // held_ turns true only after a successful acquire, so the destructor never releases a mutex
    // this object did not get.
    if (*mutex_ != nullptr && TLAcquireMutex<Copy>(mutex_) == TL_SUCCESS) held_ = true;
    if (*mutex_ != nullptr && !held_) {
      TLDebugLog<Copy>(kLogError, "%s: TLAcquireMutex Failed. ", "GetCtrl");
    }
  }
  ~TableLock() {
    if (held_) TLReleaseMutex<Copy>(mutex_);
  }
  TableLock(const TableLock &) = delete;
  TableLock &operator=(const TableLock &) = delete;

private:
  platform::MutexHandle *mutex_;
  bool held_ = false;
};

} // namespace

template <typename Copy> CTLController *GetCtrl(uint32_t ctrlId) {
  TableLock<Copy> lock;
  CTLLibrary &lib = library<Copy>();
  uint32_t seen = 0;
  // Free slots do not count in seen, so the search ends once count used slots were looked at.
  // Asking for kFreeSlot (255) finds nothing.
  for (uint32_t i = 0; i < TL_MAX_CONTROLLERS && seen < lib.count; ++i) {
    if (lib.ctrl[i].ctrlId == kFreeSlot) continue;
    ++seen;
    if (lib.ctrl[i].ctrlId == ctrlId) return &lib.ctrl[i];
  }
  return nullptr;
}

template <typename Copy> CTLController *GetCtrlByIndex(uint32_t index) {
  TableLock<Copy> lock;
  CTLLibrary &lib = library<Copy>();
  if (index >= lib.count || index >= TL_MAX_CONTROLLERS) return nullptr;
  return lib.ctrl[index].ctrlId == kFreeSlot ? nullptr : &lib.ctrl[index];
}

// kFreeSlot doubles as the "not found" answer: 255 lies beyond the 64 positions of the table.
template <typename Copy> uint32_t GetCtrlIndex(uint32_t ctrlId) {
  CTLLibrary &lib = library<Copy>();
  const uint32_t n = lib.count < TL_MAX_CONTROLLERS ? lib.count : TL_MAX_CONTROLLERS;
  for (uint32_t i = 0; i < n; ++i) {
    if (lib.ctrl[i].ctrlId == ctrlId) return i;
  }
  return kFreeSlot;
}

// Copies the whole slot, port and mutex handles included; CtrlCleanUp later closes them through
// the table, so the caller must not close them too. When the table is full nothing is taken over.
template <typename Copy> TL_STATUS AddCtrl(const CTLController &slot) {
  TableLock<Copy> lock;
  CTLLibrary &lib = library<Copy>();
  if (lib.count >= TL_MAX_CONTROLLERS) return TL_ERR_INVALID_PARAM;
  lib.ctrl[lib.count] = slot;
  ++lib.count;
  return TL_SUCCESS;
}

template <typename Copy> void CtrlCleanUp(CTLController *slot) {
  slot->ctrlId = kFreeSlot;
  slot->protocol = kProtocolUnset;
  // Both handles must be released before the slot is set back to its defaults, which would
  // overwrite them.
  if (slot->portHandle != platform::kInvalidDevice) {
    deviceSeam().close(slot->portHandle);
    slot->portHandle = platform::kInvalidDevice;
  }
  if (slot->mutex != nullptr) {
    const TL_STATUS status = TLDestroyMutex<Copy>(&slot->mutex);
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "%s: TLDestroyMutex Failed %d\n", "CtrlCleanUp", status);
    }
  }
  *slot = CTLController();
}

template <typename Copy> void RemoveCtrl(uint32_t ctrlId) {
  TableLock<Copy> lock;
  CTLLibrary &lib = library<Copy>();
  for (uint32_t i = 0; i < lib.count && i < TL_MAX_CONTROLLERS; ++i) {
    if (lib.ctrl[i].ctrlId != ctrlId) continue;
    CtrlCleanUp<Copy>(&lib.ctrl[i]);
    // The slots stay packed, so that the next slot added lands on a free position.
    for (uint32_t j = i + 1; j < lib.count && j < TL_MAX_CONTROLLERS; ++j) {
      lib.ctrl[j - 1] = lib.ctrl[j];
    }
    // After the shift the last used slot repeats the handles of the one before it, so it is reset
    // by plain assignment; CtrlCleanUp would close handles its neighbour now owns. With three
    // slots and the first removed, slots 1 and 2 move to 0 and 1, and slot 2 is reset.
    lib.ctrl[lib.count - 1] = CTLController();
    --lib.count;
    return;
  }
}

template <typename Copy> bool IsCtrlIT(uint32_t ctrlId) {
  const CTLController *ctrl = GetCtrl<Copy>(ctrlId);
  if (Copy::kIt) {
    if (ctrl == nullptr) {
      TLDebugLog<Copy>(kLogError, "%s: cannot find controller ID 0x%x", "IsCtrlIT", ctrlId);
      return true;
    }
    if (ctrl->protocol == kProtocolUnset) {
      TLDebugLog<Copy>(kLogError, "%s: Protocol not setup for ctrlID:0x%x", "IsCtrlIT", ctrlId);
      return true;
    }
    return ctrl->protocol == kProtocolIt;
  }
  if (ctrl == nullptr) return false;
  // No IOC page 6 flags and no volumes count as IT here, whatever the protocol field says.
  if (ctrl->ioc6Flags == 0 && ctrl->maxVolumes == 0) return true;
  return ctrl->protocol == kProtocolIt;
}

template <typename Copy> void FillCtrlList(TL_CTRL_LIST_S *list) {
  std::memset(list, 0, sizeof *list);
  TableLock<Copy> lock;
  CTLLibrary &lib = library<Copy>();
  // n is both the write position and the number of used slots found, so the ids lie without gaps.
  uint16_t n = 0;
  for (uint32_t i = 0; i < TL_MAX_CONTROLLERS && n < lib.count; ++i) {
    if (lib.ctrl[i].ctrlId == kFreeSlot) continue;
    list->ctrlId[n++] = lib.ctrl[i].ctrlId;
  }
  list->count = n;
}

#define TARNLIB_TABLE(Copy)                                                                    \
  template CTLLibrary &library<Copy>();                                                        \
  template CTLDebug &debugLog<Copy>();                                                         \
  template CTLController *GetCtrl<Copy>(uint32_t);                                             \
  template CTLController *GetCtrlByIndex<Copy>(uint32_t);                                      \
  template uint32_t GetCtrlIndex<Copy>(uint32_t);                                              \
  template TL_STATUS AddCtrl<Copy>(const CTLController &);                                     \
  template void RemoveCtrl<Copy>(uint32_t);                                                    \
  template void CtrlCleanUp<Copy>(CTLController *);                                            \
  template bool IsCtrlIT<Copy>(uint32_t);                                                      \
  template void FillCtrlList<Copy>(TL_CTRL_LIST_S *);
TARNLIB_TABLE(ItCopy)
TARNLIB_TABLE(Ir3Copy)
#undef TARNLIB_TABLE

} // namespace tarnlib
