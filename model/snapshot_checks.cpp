// The snapshot manager's decisions: drive mixing, drives and spares for arrays, replacement
// drives, room for a new virtual drive, and the drive group that span drive lists name.
#include <new>

#include "core/status.h"
#include "core/system.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/disk_group.h"
#include "model/physical_device.h"
#include "model/rm_cfg.h"
#include "model/snapshot_raid_manager.h"
#include "model/spare.h"
#include "model/virtual_disk.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_info.h"

namespace {

constexpr uint32_t kVdLimitError = 0x0201001A;  // recorded as a firmware failure, status 0x1A

// A null pointer or a failed query counts as absent: missing starts at 1, and the drive is present
// only when the query succeeds and reports 0.
bool isPresent(PhysicalDevice *pd) {
  uint8_t missing = 1;
  return pd != nullptr && pd->isPdMissing(&missing) == 0 && missing == 0;
}

} // namespace

// Until the matrix is filled no pair may mix, not even two drives of the same class. Block sizes
// play no part here; isPdMixAllowedWithPds compares them.
bool SnapShotRaidManager::IsPdMixAllowed(PhysicalDevice *a, PhysicalDevice *b) {
  if (!matrix_.isFilled()) return false;
  return matrix_.isMixAllowed(PdMixMatrix::mixClass(a), PdMixMatrix::mixClass(b));
}

// Absent members are skipped, so a degraded array is judged by the drives it still has, and a null
// or empty list accepts a non-null drive. One present member with another block size, say 4096
// against 512, refuses the drive before the mix matrix is asked.
bool SnapShotRaidManager::isPdMixAllowedWithPds(PhysicalDevice *pd,
                                                ArrayList<PhysicalDevice *> *drives) {
  if (pd == nullptr) return false;
  uint16_t blockSize = 0;
  pd->getBlockSize(&blockSize);
  for (uint16_t i = 0; drives != nullptr && i < drives->getCount(); ++i) {
    PhysicalDevice *member = drives->get(i);
    if (!isPresent(member)) continue;
    uint16_t memberBlockSize = 0;
    member->getBlockSize(&memberBlockSize);
    if (memberBlockSize != blockSize || !IsPdMixAllowed(pd, member)) return false;
  }
  return true;
}

// The array's level must be redundant, the drive (configurable, when asked) must mix with
// the array's drives and be at least as large as the blocks each member gives.
uint32_t SnapShotRaidManager::usableWithArray(PhysicalDevice *pd, Array *array,
                                              bool testConfigurable, uint8_t *usable) {
  if (pd == nullptr || array == nullptr || usable == nullptr) return kStatusFailure;
  uint8_t redundant = 0;
  uint32_t status = array->isRedundant(&redundant);
  // A failure up to this point leaves *usable as the caller had it. From here on, "not usable" is
  // an answer and not an error: status 0 with *usable 0.
  if (status != 0) return status;
  *usable = 0;
  if (redundant == 0) return 0;
  // Asked for by isPdUsableForArray only; isHspValidForArray passes false, so a spare is judged
  // without regard to isConfigurable.
  if (testConfigurable) {
    uint8_t configurable = 0;
    status = pd->isConfigurable(&configurable);
    if (status != 0) return status;
    if (configurable == 0) return 0;
  }
  ArrayList<PhysicalDevice *> *members = nullptr;
  status = array->getPdList(&members);
  if (status != 0) return status;
  if (!isPdMixAllowedWithPds(pd, members)) return 0;
  // Equality is enough: with 1000 blocks needed, a coerced size of 1000 is usable and 999 is not.
  uint64_t coerced = 0, needed = 0;
  status = array->getSize(&needed);
  if (status != 0) return status;
  status = pd->getCoercedSize(&coerced);
  if (status != 0) return status;
  *usable = coerced >= needed ? 1 : 0;
  return 0;
}

uint32_t SnapShotRaidManager::isPdUsableForArray(PhysicalDevice *pd, Array *array,
                                                 uint8_t *usable) {
  return usableWithArray(pd, array, true, usable);
}

// A spare that yields a null drive ends in kStatusFailure, through the null test of
// usableWithArray.
uint32_t SnapShotRaidManager::isHspValidForArray(Spare *spare, Array *array, uint8_t *valid) {
  PhysicalDevice *pd = nullptr;
  if (spare == nullptr) return kStatusFailure;
  const uint32_t status = spare->getPd(&pd);
  if (status != 0) return status;
  return usableWithArray(pd, array, false, valid);
}

// The state of pd selects the rule: an online pd looks for a drive to take its place, an idle one
// for an online drive to copy from. In both cases pd must report an array, because candidate has
// to mix with that array's drives. Being unsuitable is reported as status 0 with *suitable 0.
uint32_t SnapShotRaidManager::isSuitableReplacement(PhysicalDevice *pd, PhysicalDevice *candidate,
                                                    uint8_t *suitable) {
  if (suitable == nullptr) return kStatusFailure;
  *suitable = 0;
  if (pd == nullptr || candidate == nullptr) return 0;
  Array *array = nullptr;
  ArrayList<PhysicalDevice *> *members = nullptr;
  if (pd->getArray(&array) != 0 || array == nullptr || array->getPdList(&members) != 0) return 0;
  if (!isPdMixAllowedWithPds(candidate, members)) return 0;
  uint16_t state = 0, candidateState = 0;
  uint64_t size = 0, candidateSize = 0;
  pd->getFwState(&state);
  candidate->getFwState(&candidateState);
  pd->getCoercedSize(&size);
  candidate->getCoercedSize(&candidateSize);

  if (state == VX_PD_STATE_ONLINE) {
    if (candidateState == VX_PD_STATE_UNCONFIGURED_GOOD) {
      *suitable = 1;
    } else if (candidateState == VX_PD_STATE_HOT_SPARE) {
      // A hot spare qualifies when it is in the manager's spare list or, failing that, in the
      // spare list of pd's own array. The match compares pointers, so candidate must be the very
      // object the spares refer to, not a second object for the same drive.
      ArrayList<Spare *> *globals = nullptr;
      bool found = false;
      if (getHspList(&globals) == 0) {
        for (uint16_t i = 0; !found && i < globals->getCount(); ++i) {
          PhysicalDevice *drive = nullptr;
          found = globals->get(i) != nullptr && globals->get(i)->getPd(&drive) == 0 &&
                  drive == candidate;
        }
      }
      if (!found) {
        Array *own = nullptr;
        const uint32_t status = pd->getArray(&own);
        if (status != 0) return status;
        if (own == nullptr) return kStatusFailure;
        ArrayList<Spare *> *dedicated = nullptr;
        own->getSpareList(&dedicated);
        for (uint16_t i = 0; !found && dedicated != nullptr && i < dedicated->getCount(); ++i) {
          PhysicalDevice *drive = nullptr;
          found = dedicated->get(i) != nullptr && dedicated->get(i)->getPd(&drive) == 0 &&
                  drive == candidate;
        }
      }
      *suitable = found ? 1 : 0;
    }
    return 0;
  }
  // The roles turn round here: candidate is the online drive, must be allowed to start a copy
  // back, and must fit on pd. A pd of 1000 blocks accepts a candidate of 900 but not one of 1100.
  if (state == VX_PD_STATE_UNCONFIGURED_GOOD || state == VX_PD_STATE_HOT_SPARE) {
    uint8_t copyBack = 0;
    *suitable = size >= candidateSize && candidateState == VX_PD_STATE_ONLINE &&
                        candidate->isCopyBackAllowedToStart(&copyBack) == 0 && copyBack != 0
                    ? 1
                    : 0;
  }
  return 0;
}

// Without a current adapter there is no limit to compare with, so both configuration checks stop
// with the failure status.
uint32_t SnapShotRaidManager::vdCountAndLimit(uint8_t *count, uint8_t *limit) {
  uint32_t status = getVdCount(count);
  if (status != 0) return status;
  Adapter *adapter = current_.adapter;
  if (adapter == nullptr) return kStatusFailure;
  return adapter->getMaxAllowedVd(limit);
}

uint32_t SnapShotRaidManager::isConfigOnFreshPdAllowed(uint8_t *allowed, uint8_t *nonPiDriveSeen) {
  if (allowed == nullptr || nonPiDriveSeen == nullptr) return kStatusFailure;
  *nonPiDriveSeen = 0;
  uint8_t count = 0, limit = 0;
  uint32_t status = vdCountAndLimit(&count, &limit);
  if (status != 0) return status;
  // Reaching the limit already refuses: with a limit of 64, a count of 63 goes on and 64 does not.
  if (count >= limit) {
    *allowed = 0;
    return kRmVdLimitReached;
  }
  ArrayList<PhysicalDevice *> *uncfg = nullptr;
  status = getUncfgPdList(&uncfg);
  if (status != 0) return status;
  for (uint16_t i = 0; i < uncfg->getCount(); ++i) {
    PhysicalDevice *pd = uncfg->get(i);
    if (pd == nullptr) continue;
    uint8_t configurable = 0;
    status = pd->isConfigurable(&configurable);
    if (status != 0) return status;
    uint16_t eligible = 1;
    // Tested before the return below, so the first configurable drive is itself included. The scan
    // ends at that drive, and *nonPiDriveSeen therefore speaks only for the drives up to it.
    if (pd->isPDPIEligibile(&eligible) == 0 && eligible == 0) *nonPiDriveSeen = 1;
    // One configurable drive is enough to go on; the controller's RmData then has the last word.
    if (configurable != 0) return rmData()->isConfigOnFreshPdAllowed(allowed);
  }
  *allowed = 0;
  // Reached when the list is empty or holds no configurable drive.
  return 11;
}

// The arrays are examined in order and the first obstacle decides for the whole group; RmData is
// asked only when each array has passed. Callers must look at the status before *allowed, since
// some early returns do not write it.
uint32_t SnapShotRaidManager::isConfigOnFreeSpaceAllowed(DiskGroup *group, uint8_t *allowed) {
  if (group == nullptr || allowed == nullptr) return kStatusFailure;
  uint8_t count = 0, limit = 0;
  uint32_t status = vdCountAndLimit(&count, &limit);
  if (status != 0) return status;
  if (count >= limit) {
    *allowed = 0;
    setLastError(kVdLimitError);
    return kRmVdLimitReached;
  }
  ArrayList<Array *> *arrays = nullptr;
  status = group->getArrayList(&arrays);
  if (status != 0) return status;
  for (uint16_t a = 0; a < arrays->getCount(); ++a) {
    Array *array = arrays->get(a);
    if (array == nullptr) return kStatusFailure;
    ArrayList<PhysicalDevice *> *members = nullptr;
    if (array->getPdList(&members) == 0) {
      for (uint16_t i = 0; i < members->getCount(); ++i) {
        uint16_t state = 0;
        // A single member in rebuild holds back the whole group, whichever array it belongs to.
        if (members->get(i) != nullptr && members->get(i)->getFwState(&state) == 0 &&
            state == VX_PD_STATE_REBUILD) {
          return kRmRebuildInProgress;
        }
      }
    }
    ArrayList<VirtualDisk *> *vds = nullptr;
    if (array->getVdList(&vds) != 0) {
      *allowed = 0;
      return 3;
    }
    uint8_t perArray = 0;
    status = array->getMaxLdPerArray(&perArray);
    if (status != 0) return status;
    // A second limit, separate from the controller's: with 16 allowed per array, an array holding
    // 16 refuses even while the controller has room for more.
    if (vds->getCount() >= perArray) {
      *allowed = 0;
      setLastError(kVdLimitError);
      return kRmVdLimitReached;
    }
    ArrayList<ArraySpaceInfo *> *free = nullptr;
    status = array->getFreeSpaceList(&free);
    // A full array is reported as a status of its own. It is turned into a plain refusal before
    // the general error test, which would otherwise pass it on as a failure.
    if (status == kArrayNoFreeSpace) {
      *allowed = 0;
      return 3;
    }
    if (status != 0) return status;
    // Only the existence of free space matters here, so the segment list is released at once, on
    // each pass of the loop.
    Array::deleteSpaceList(free);
  }
  return rmData()->isConfigOnFreeSpaceAllowed(group, allowed);
}

namespace {

// Drives of a span are the array's, matched by enclosure and slot.
bool sameAddress(PhysicalDevice *a, PhysicalDevice *b) {
  // If any of the four queries fails the drives count as different, so an unreadable address
  // cannot produce a match.
  uint16_t ea = 0, eb = 0;
  uint8_t sa = 0, sb = 0;
  return a != nullptr && b != nullptr && a->getEnclDeviceId(&ea) == 0 &&
         b->getEnclDeviceId(&eb) == 0 && a->getSlotNumber(&sa) == 0 &&
         b->getSlotNumber(&sb) == 0 && ea == eb && sa == sb;
}

// False has two meanings, which the caller separates by *status: non-zero when the list of virtual
// drives could not be read, 0 when the first one is not known to be optimal. Later virtual drives
// of the array are not looked at.
bool firstVdOptimal(Array *array, uint32_t *status) {
  ArrayList<VirtualDisk *> *vds = nullptr;
  *status = array->getVdList(&vds);
  if (*status != 0) return false;
  uint8_t state = 0;
  return vds->get(0) != nullptr && vds->get(0)->getState(&state) == 0 &&
         state == VX_LD_STATE_OPTIMAL;
}

// Equal free segments on every array of the group (the layout a spanned drive needs).
uint32_t sameFreeSpace(ArrayList<Array *> *arrays) {
  ArrayList<ArraySpaceInfo *> *first = nullptr;
  // The first array is the pattern for the others. 11 means that a list could not be read, 12 that
  // the segments differ.
  if (arrays->get(0)->getFreeSpaceList(&first) != 0) return 11;
  uint32_t result = 0;
  for (uint16_t a = 1; result == 0 && a < arrays->getCount(); ++a) {
    ArrayList<ArraySpaceInfo *> *other = nullptr;
    if (arrays->get(a)->getFreeSpaceList(&other) != 0) {
      result = 11;
      // No second list was obtained on this path, so only the first remains to be released after
      // the loop.
      break;
    }
    // The outcome is stored instead of returned so that both lists still reach deleteSpaceList.
    // Once the counts agree, segments may match in any order; two segments against one give 12
    // without comparing any.
    if (other->getCount() != first->getCount()) result = 12;
    for (uint16_t i = 0; result == 0 && i < first->getCount(); ++i) {
      bool matched = false;
      for (uint16_t k = 0; !matched && k < other->getCount(); ++k) {
        matched = first->get(i)->isSame(other->get(k));
      }
      if (!matched) result = 12;
    }
    Array::deleteSpaceList(other);
  }
  Array::deleteSpaceList(first);
  return result;
}

} // namespace

// Each span must describe the array of its first drive: all of its drives, or, once the
// set is degraded, drives of that array only.
uint32_t SnapShotRaidManager::spanArrayMatch(List<ArrayList<PhysicalDevice *> *> *spans,
                                             bool *degraded) {
  // Relies on getDGForPdLists having ruled out null spans, empty spans and null drives, since the
  // lists are used here without a test.
  for (uint16_t s = 0; s < spans->getCount(); ++s) {
    ArrayList<PhysicalDevice *> *span = spans->get(s);
    Array *array = nullptr;
    ArrayList<PhysicalDevice *> *members = nullptr;
    if (span->get(0)->getArray(&array) != 0 || array == nullptr) return 1;
    uint32_t status = array->getPdList(&members);
    if (status != 0) return status;
    for (uint16_t i = 0; i < members->getCount(); ++i) {
      // 0xFFFF marks a missing member: it stays in place for a null entry, and a drive reporting
      // that id is treated alike.
      uint16_t id = 0xFFFF;
      if (members->get(i) != nullptr) members->get(i)->getDeviceId(&id);
      if (id != 0xFFFF) continue;
      // A missing member alone does not make the set degraded; the array's first virtual drive
      // must also be other than optimal.
      if (!firstVdOptimal(array, &status)) {
        if (status != 0) return kStatusFailure;
        *degraded = true;
      }
    }
    // The flag is not cleared between spans, so after one degraded array the later spans get this
    // looser test too. The count is not compared: for a four-drive array with one drive gone, a
    // span of the three others passes.
    if (*degraded) {
      for (uint16_t i = 0; i < span->getCount(); ++i) {
        Array *own = nullptr;
        if (span->get(i)->getArray(&own) != 0 || own != array) return 5;
      }
      continue;
    }
    // Equal counts come first, so a span of three drives against four members gives 5 before any
    // address is compared.
    if (span->getCount() != members->getCount()) return 5;
    for (uint16_t i = 0; i < members->getCount(); ++i) {
      bool found = false;
      for (uint16_t k = 0; !found && k < span->getCount(); ++k) {
        found = sameAddress(members->get(i), span->get(k));
      }
      if (!found) return 5;
    }
  }
  return 0;
}

// Status 0 has two outcomes: a null *group means that the drives are all configurable and belong
// to no group yet, a non-null one is the existing group the spans describe exactly. The non-zero
// codes tell which check failed, and *group is not written with them.
uint32_t SnapShotRaidManager::getDGForPdLists(List<ArrayList<PhysicalDevice *> *> *spans,
                                              DiskGroup **group, uint8_t mode) {
  if (group == nullptr) return kStatusFailure;
  if (spans == nullptr) return 6;
  if (spans->getCount() == 0) return 7;
  bool kindKnown = false;
  uint8_t kind = 0;
  for (uint16_t s = 0; s < spans->getCount(); ++s) {
    ArrayList<PhysicalDevice *> *span = spans->get(s);
    if (span == nullptr) return 6;
    if (span->getCount() == 0) return 7;
    // Mode 1 lifts the rule of equal spans; in other modes, spans of four and three drives give 3.
    if (mode != 1 && span->getCount() != spans->get(0)->getCount()) return 3;
    for (uint16_t i = 0; i < span->getCount(); ++i) {
      PhysicalDevice *pd = span->get(i);
      uint8_t configurable = 0;
      uint16_t state = 0;
      if (pd == nullptr || pd->getFwState(&state) != 0 ||
          state == VX_PD_STATE_UNCONFIGURED_BAD || state == VX_PD_STATE_FAILED) {
        return 2;
      }
      pd->isConfigurable(&configurable);
      // Reduced to 0 or 1 so that two different non-zero answers, such as 1 and 2, still count as
      // the same kind.
      configurable = configurable != 0 ? 1 : 0;
      // The first drive sets the kind for all spans; one drive of the other kind later on gives 1.
      if (!kindKnown) {
        kind = configurable;
        kindKnown = true;
      } else if (configurable != kind) {
        return 1;
      }
    }
  }
  if (kind != 0) {
    *group = nullptr;
    return 0;
  }

  bool degraded = false;
  uint32_t status = spanArrayMatch(spans, &degraded);
  if (status != 0) return status;

  Array *lastArray = nullptr;
  DiskGroup *found = nullptr;
  // The last span names the group, but any span would do, because the loop below requires all of
  // them to lie in the same one.
  spans->get(static_cast<uint16_t>(spans->getCount() - 1))->get(0)->getArray(&lastArray);
  if (lastArray == nullptr || lastArray->getDiskGroup(&found) != 0 || found == nullptr) return 8;

  // Every array of the group is the array of exactly one span, and no span lies elsewhere.
  ArrayList<Array *> *arrays = nullptr;
  if (found->getArrayList(&arrays) != 0) return 9;
  if (arrays->getCount() != spans->getCount()) return 10;
  for (uint16_t s = 0; s < spans->getCount(); ++s) {
    Array *array = nullptr;
    DiskGroup *own = nullptr;
    if (spans->get(s)->get(0)->getArray(&array) != 0 || array == nullptr) return 9;
    if (array->getDiskGroup(&own) != 0 || own == nullptr) return 8;
    if (own != found) return 10;
  }
  // With the counts already equal, finding a span for each array makes the pairing one to one. Two
  // spans on array A in a group of A and B pass the count test, but B is left without a span and
  // gives 10.
  for (uint16_t a = 0; a < arrays->getCount(); ++a) {
    if (arrays->get(a) == nullptr) return 9;
    bool spanned = false;
    for (uint16_t s = 0; !spanned && s < spans->getCount(); ++s) {
      Array *array = nullptr;
      spanned = spans->get(s)->get(0)->getArray(&array) == 0 && array == arrays->get(a);
    }
    if (!spanned) return 10;
  }
  // A group of one array has nothing to compare; with more, unequal free space refuses the group
  // even though the drives match.
  if (arrays->getCount() >= 2) {
    status = sameFreeSpace(arrays);
    if (status != 0) return status;
  }
  *group = found;
  return 0;
}
