/*
 * Keeps one RAID array's links to its drives, virtual drives and spares, and answers questions
 * about its size, layout and state from those lists and from the record behind data_. Reads of the
 * record pass through recordGuard first, so a missing record turns into a failure status instead
 * of stale numbers. The central path is the space map: getSpaceInfoList sorts the virtual drives
 * by start block, asks occupiedBlocks for the extent of each and fills the gaps with free
 * segments, and getFreeSpaceList then filters that map. ArrayHmg adds the answers that depend on
 * the RAID level, which it takes from the first virtual drive.
 */
#include "model/array.h"

#include <new>

#include "core/app_log.h"
#include "core/status.h"
#include "model/adapter.h"
#include "model/element_lists.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/span.h"
#include "model/spare.h"
#include "model/virtual_disk.h"
#include "wire/raid/raid_geometry.h"
#include "wire/vki/vx_ld_info.h"

// Spares and drives hold links back to this array, so both are told to forget it while the lists
// still exist. Deleting a list frees the container only, not the elements it points to.
Array::~Array() {
  if (spares_ != nullptr) {
    for (uint16_t i = 0; i < spares_->getCount(); ++i) {
      if (spares_->get(i) != nullptr) spares_->get(i)->removeArray(this);
    }
  }
  if (pds_ != nullptr) {
    for (uint16_t i = 0; i < pds_->getCount(); ++i) {
      if (pds_->get(i) != nullptr) pds_->get(i)->dropArray(this);
    }
  }
  delete spares_;
  delete vds_;
  delete pds_;
}

uint32_t Array::addPd(PhysicalDevice *pd) { return model_lists::appendTo(pds_, pd); }
uint32_t Array::addVd(VirtualDisk *vd) { return model_lists::appendTo(vds_, vd); }
uint32_t Array::addSpare(Spare *spare) { return model_lists::appendTo(spares_, spare); }

uint32_t Array::setDiskGroup(DiskGroup *group) {
  group_ = group;
  return 0;
}

// Repeats until no match is left, so a spare that was added twice is removed completely.
void Array::dropSpare(Spare *spare) {
  while (model_lists::removeFirst(spares_, spare)) {
  }
}

// A drive element going away (the missing-drive element of a rebuilt drive list) leaves its
// positions null; readers skip null entries.
void Array::dropPd(PhysicalDevice *pd) {
  if (pds_ == nullptr) return;
  // The copy has the same length as the original, because a dropped drive becomes a null entry and
  // is not removed. Callers that use getCount() as the number of drives therefore still see the
  // full width: four drives with one dropped still count as four.
  ArrayList<PhysicalDevice *> kept(pds_->getCount());
  for (uint16_t i = 0; i < pds_->getCount(); ++i) {
    kept.add(pds_->get(i) == pd ? nullptr : pds_->get(i));
  }
  *pds_ = kept;
}

uint32_t Array::getDiskGroup(DiskGroup **group) const {
  // Having no group set is a failure, and the output is then left untouched.
  if (group == nullptr || group_ == nullptr) return kStatusFailure;
  *group = group_;
  return 0;
}

// Returns 0 only when data_ exists and its record is present, so callers may dereference data_
// after a zero status without checking it again. The flag starts at 1, so the record counts as
// missing unless the query clears it.
uint32_t Array::recordGuard() {
  uint8_t missing = 1;
  const uint32_t status = data_ != nullptr ? data_->isRecordMissing(&missing) : kStatusFailure;
  if (status != 0) return status;
  return missing != 0 ? kStatusFailure : 0;
}

uint32_t Array::getPdList(ArrayList<PhysicalDevice *> **list) {
  const uint32_t status = recordGuard();
  if (status != 0) return status;
  return model_lists::handOut(pds_, list);
}

// Unlike getPdList, this works without a record, since it skips recordGuard.
uint32_t Array::getVdList(ArrayList<VirtualDisk *> **list) {
  return model_lists::handOut(vds_, list);
}

// Succeeds even when no spare was ever added, in which case the caller receives a null list and
// must check for it.
uint32_t Array::getSpareList(ArrayList<Spare *> **list) {
  if (list != nullptr) *list = spares_;
  return 0;
}

uint32_t Array::isRecordMissing(uint8_t *missing) {
  return data_ != nullptr ? data_->isRecordMissing(missing) : kStatusFailure;
}

uint32_t Array::getSize(uint64_t *size) {
  const uint32_t status = recordGuard();
  return status != 0 ? status : data_->getSize(size);
}

uint32_t Array::getArrayRef(uint16_t *arrayRef) {
  const uint32_t status = recordGuard();
  return status != 0 ? status : data_->getArrayRef(arrayRef);
}

uint32_t Array::getMaxLdPerArray(uint8_t *count) {
  const uint32_t status = recordGuard();
  return status != 0 ? status : data_->getMaxLdPerArray(count);
}

// Finds the smallest coerced size among the drives that are present. Null entries, missing drives
// and drives whose presence can't be read are skipped, but a failed size query on a present drive
// ends the search. With sizes 1000, missing and 800 the result is 800; with no present drive it is
// 0 and the status is still success.
uint32_t Array::getMinPdSize(uint64_t *size) {
  if (size == nullptr) return kStatusFailure;
  bool any = false;
  uint64_t smallest = 0;
  for (uint16_t i = 0; pds_ != nullptr && i < pds_->getCount(); ++i) {
    PhysicalDevice *pd = pds_->get(i);
    uint8_t missing = 1;
    if (pd == nullptr || pd->isPdMissing(&missing) != 0 || missing != 0) continue;
    uint64_t coerced = 0;
    const uint32_t status = pd->getCoercedSize(&coerced);
    if (status != 0) return status;
    if (!any || coerced < smallest) smallest = coerced;
    any = true;
  }
  *size = any ? smallest : 0;
  return 0;
}

uint32_t Array::expandArray() {
  uint64_t target = 0;
  uint32_t status = getMinPdSize(&target);
  if (status != 0) return status;
  uint64_t current = 0;
  status = getSize(&current);
  if (status != 0) return status;
  // Zero means no present drive was found, and a smaller target would shrink the array. A target
  // equal to the current size goes through to resize.
  if (target == 0 || target < current) {
    appLog(AppLogLevel::WARNING, "Array::expandArray: size %llu refused (now %llu)",
           static_cast<unsigned long long>(target), static_cast<unsigned long long>(current));
    return kStatusFailure;
  }
  // data_ is known to be non-null here because getSize passed recordGuard.
  return data_->resize(target);
}

// The sort hands over pointers to list entries, hence the double indirection. Null entries and
// drives with an unreadable start block go last and compare equal to each other. The 64-bit starts
// are compared, not subtracted, because a difference might not fit in the int result.
int Array::compareVdByStartBlock(const void *a, const void *b) {
  VirtualDisk *first = *static_cast<VirtualDisk *const *>(a);
  VirtualDisk *second = *static_cast<VirtualDisk *const *>(b);
  uint64_t x = 0, y = 0;
  const bool xKnown = first != nullptr && first->getStartBlock(&x) == 0;
  const bool yKnown = second != nullptr && second->getStartBlock(&y) == 0;
  if (xKnown != yKnown) return xKnown ? -1 : 1;
  if (!xKnown || x == y) return 0;
  return x < y ? -1 : 1;
}

void Array::deleteSpaceList(ArrayList<ArraySpaceInfo *> *list) { model_lists::deleteAll(list); }

namespace {

// The controller's layout flags through its manager's adapter.
uint32_t layoutFlags(Controller *controller, uint8_t *r1e, uint8_t *srl03) {
  RaidManager *manager = RaidManager::getInstance(controller);
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr) {
    return kStatusFailure;
  }
  // The second flag is queried only if the first query succeeds; otherwise the first error is
  // returned.
  uint32_t status = adapter->isEnhancedRaid1Esupported(r1e);
  return status != 0 ? status : adapter->isSRL03Supported(srl03);
}

uint32_t addSegment(ArrayList<ArraySpaceInfo *> *list, uint64_t start, uint64_t blocks,
                    VirtualDisk *vd) {
  ArraySpaceInfo *segment = new (std::nothrow) ArraySpaceInfo(start, blocks, vd);
  if (segment == nullptr) return kStatusFailure;
  // The unchanged count is how a failed add is detected. The segment is then freed here, since no
  // list holds it.
  const uint16_t before = list->getCount();
  list->add(segment);
  if (list->getCount() == before) {
    delete segment;
    return kStatusFailure;
  }
  return 0;
}

// Drives on every array under the virtual drive's spans (the enhanced RAID 1E layout).
uint32_t drivesUnderSpans(VirtualDisk *vd, uint64_t *total) {
  ArrayList<Span *> *spans = nullptr;
  uint32_t status = vd->getSpanList(&spans);
  if (status != 0) return status;
  // Sums list lengths, so null positions count as drives: two spans on arrays of four entries give
  // 8. The output is written only after all spans were read.
  uint64_t sum = 0;
  for (uint16_t i = 0; spans != nullptr && i < spans->getCount(); ++i) {
    Array *array = nullptr;
    if (spans->get(i) == nullptr || spans->get(i)->getArray(&array) != 0 || array == nullptr) {
      return kStatusFailure;
    }
    ArrayList<PhysicalDevice *> *drives = nullptr;
    status = array->getPdList(&drives);
    if (status != 0) return status;
    sum += drives->getCount();
  }
  *total = sum;
  return 0;
}

} // namespace

// Blocks the virtual drive takes on each drive of this array. Counts the firmware reports
// that would divide by zero (or by a negative count) refuse the layout.
uint32_t Array::occupiedBlocks(VirtualDisk *vd, uint64_t arraySize, bool r1e, bool srl03,
                               uint64_t *blocks) {
  uint64_t usable = 0;
  uint8_t prl = 0, depth = 0, perSpan = 0;
  // Depth is checked for zero here because the per-span case below divides by it.
  if (vd->getUsableSize(&usable) != 0 || vd->getPrl(&prl) != 0 || vd->getSpanDepth(&depth) != 0 ||
      depth == 0) {
    return kStatusFailure;
  }
  // In this layout the virtual drive takes the whole array, so no free segment can follow it.
  if (depth >= 2 && srl03) {
    *blocks = arraySize;
    return 0;
  }
  // The remaining cases work from drive counts. Normally each span carries an equal share of the
  // capacity: 3000 usable blocks at depth 3 pass 1000 to the geometry helper with the drives per
  // span. The enhanced case passes the undivided capacity with the drives of all spans.
  if (vd->getNumDrivesPerSpan(&perSpan) != 0) return kStatusFailure;
  if (prl == VX_PRL_RAID1 && r1e && depth != 1) {
    // Enhanced RAID 1 over several spans: the data spreads over every drive of them.
    uint64_t total = 0;
    const uint32_t status = drivesUnderSpans(vd, &total);
    if (status != 0) return status;
    return raid_geometry::perDriveBlocks(prl, total, usable, blocks) ? 0 : kStatusFailure;
  }
  // A drive count that would leave no data drive (or divide by zero) refuses the layout.
  return raid_geometry::perDriveBlocks(prl, perSpan, usable / depth, blocks) ? 0
                                                                             : kStatusFailure;
}

// Builds an ordered map of the array in which a segment with a null virtual drive is free space.
// For an array of 1000 blocks with virtual drives taking 300 at 100 and 200 at 600, the segments
// are free 0+100, used 100+300, free 400+200, used 600+200 and free 800+200. On success the caller
// owns the list and its segments; on failure the output is untouched.
uint32_t Array::getSpaceInfoList(ArrayList<ArraySpaceInfo *> **out) {
  if (out == nullptr) return kStatusFailure;
  uint8_t r1e = 0, srl03 = 0, missing = 1;
  uint32_t status = layoutFlags(getController(), &r1e, &srl03);
  if (status != 0) return status;
  status = isRecordMissing(&missing);
  if (status != 0) return status;
  if (missing != 0 || vds_ == nullptr) return kStatusFailure;

  // Sorting happens on a copy, so the order of vds_ stays as it was; ArrayHmg depends on which
  // entry is first.
  ArrayList<VirtualDisk *> working(*vds_);
  ArrayList<ArraySpaceInfo *> *list = new (std::nothrow) ArrayList<ArraySpaceInfo *>(4);
  if (list == nullptr) return kStatusFailure;

  uint8_t srl = 0;
  // A lone virtual drive of this kind is reported as a single segment of its usable size, with no
  // free segments around it. If getSrl fails, the general walk below is used instead.
  if (working.getCount() == 1 && working.get(0)->getSrl(&srl) == 0 && srl == 3 && r1e == 0) {
    uint64_t start = 0, usable = 0;
    if (working.get(0)->getStartBlock(&start) != 0 ||
        working.get(0)->getUsableSize(&usable) != 0 ||
        addSegment(list, start, usable, working.get(0)) != 0) {
      deleteSpaceList(list);
      return kStatusFailure;
    }
    *out = list;
    return 0;
  }

  working.sort(&Array::compareVdByStartBlock);
  uint64_t arraySize = 0;
  // The status is not tested at once: a failure skips the loop and the tail and reaches the shared
  // cleanup at the end.
  status = getSize(&arraySize);
  uint64_t position = 0;
  for (uint16_t i = 0; status == 0 && i < working.getCount(); ++i) {
    VirtualDisk *vd = working.get(i);
    uint64_t start = 0, blocks = 0;
    if (vd == nullptr || vd->getStartBlock(&start) != 0) {
      status = kStatusFailure;
      break;
    }
    // position is the first block not yet mapped. A start beyond it means a gap, which is recorded
    // as free before the virtual drive's own segment.
    if (start > position) {
      status = addSegment(list, position, start - position, nullptr);
      position = start;
    }
    if (status == 0) status = occupiedBlocks(vd, arraySize, r1e != 0, srl03 != 0, &blocks);
    if (status == 0) status = addSegment(list, position, blocks, vd);
    position += blocks;
  }
  // The comparison also protects the unsigned subtraction, which would wrap if the segments
  // reached past the end of the array.
  if (status == 0 && position < arraySize) {
    status = addSegment(list, position, arraySize - position, nullptr);
  }
  if (status != 0) {
    deleteSpaceList(list);
    return status;
  }
  *out = list;
  return 0;
}

// Moves the free segments of the full map into a new list that the caller then owns. A full array
// gives kArrayNoFreeSpace, so callers can tell it apart from a real failure.
uint32_t Array::getFreeSpaceList(ArrayList<ArraySpaceInfo *> **out) {
  if (out == nullptr) return kStatusFailure;
  ArrayList<ArraySpaceInfo *> *all = nullptr;
  uint32_t status = getSpaceInfoList(&all);
  if (status != 0) return status;
  ArrayList<ArraySpaceInfo *> *free = new (std::nothrow) ArrayList<ArraySpaceInfo *>(4);
  if (free == nullptr) {
    deleteSpaceList(all);
    return kStatusFailure;
  }
  for (uint16_t i = 0; i < all->getCount(); ++i) {
    ArraySpaceInfo *segment = all->get(i);
    const uint16_t before = free->getCount();
    if (segment->getVd() == nullptr) free->add(segment);
    // One test covers both reasons to free a segment: it belongs to a virtual drive, or the add
    // failed. Either way the new list doesn't hold it.
    if (free->getCount() == before) delete segment;
  }
  // Only the container goes; its segments were either handed to the new list or deleted above.
  delete all;
  if (free->getCount() == 0) {
    delete free;
    return kArrayNoFreeSpace;
  }
  *out = free;
  return 0;
}

uint32_t Array::doesPdContainFrnCfg(uint8_t *contains) {
  if (contains == nullptr) return kStatusFailure;
  ArrayList<PhysicalDevice *> *drives = nullptr;
  uint32_t status = getPdList(&drives);
  if (status != 0) return status;
  // Stops at the first present drive with a foreign configuration, so later drives are not
  // queried.
  for (uint16_t i = 0; i < drives->getCount(); ++i) {
    PhysicalDevice *pd = drives->get(i);
    uint8_t missing = 1, foreign = 0;
    if (pd == nullptr || pd->isPdMissing(&missing) != 0 || missing != 0) continue;
    status = pd->doesPdContainFrnCfg(&foreign);
    if (status != 0) return status;
    if (foreign != 0) {
      *contains = 1;
      return 0;
    }
  }
  *contains = 0;
  return 0;
}

// An array without virtual drives counts as optimal. The first one in another state decides the
// answer, while a null entry or failed query met before that is an error.
uint32_t Array::isOptimal(uint8_t *optimal) {
  if (optimal == nullptr) return kStatusFailure;
  for (uint16_t i = 0; vds_ != nullptr && i < vds_->getCount(); ++i) {
    uint8_t state = 0;
    if (vds_->get(i) == nullptr) return kStatusFailure;
    const uint32_t status = vds_->get(i)->getState(&state);
    if (status != 0) return status;
    if (state != VX_LD_STATE_OPTIMAL) {
      *optimal = 0;
      return 0;
    }
  }
  *optimal = 1;
  return 0;
}

RaidElement *Array::create(RaidElementData *data, Controller *controller) {
  return ArrayHmg::create(data, controller);
}

RaidElement *ArrayHmg::create(RaidElementData *data, Controller *) {
  // Data of another type, or null, makes the cast yield null, and the caller then gets a null
  // element.
  ArrayData *array = dynamic_cast<ArrayData *>(data);
  return array != nullptr ? new (std::nothrow) ArrayHmg(array) : nullptr;
}

// The first virtual drive's RAID level stands for the whole array, so an array with no virtual
// drives has no answer and fails.
uint32_t ArrayHmg::isRedundant(uint8_t *redundant) {
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (redundant == nullptr || getVdList(&vds) != 0 || vds->getCount() == 0 ||
      vds->get(0) == nullptr) {
    return kStatusFailure;
  }
  uint8_t prl = 0;
  const uint32_t status = vds->get(0)->getPrl(&prl);
  if (status != 0) return status;
  *redundant = prl == VX_PRL_RAID1 || prl == VX_PRL_RAID5 || prl == VX_PRL_RAID6 ? 1 : 0;
  return 0;
}

// Converts a segment's blocks per drive into data capacity, using the first virtual drive's RAID
// level and the length of the drive list, null positions included.
uint32_t ArrayHmg::getUsableSpace(const ArraySpaceInfo *segment, uint64_t *blocks) {
  uint32_t status = recordGuard();
  if (status != 0) return status;
  ArrayList<VirtualDisk *> *vds = nullptr;
  ArrayList<PhysicalDevice *> *drives = nullptr;
  if (segment == nullptr || blocks == nullptr || getVdList(&vds) != 0 || vds->getCount() == 0 ||
      vds->get(0) == nullptr) {
    return kStatusFailure;
  }
  uint8_t prl = 0;
  status = vds->get(0)->getPrl(&prl);
  if (status != 0) return status;
  const uint64_t n = getPdList(&drives) == 0 ? drives->getCount() : 0;
  return raid_geometry::spanDataBlocks(prl, n, segment->getNumBlocks(), blocks) ? 0
                                                                               : kStatusFailure;
}
