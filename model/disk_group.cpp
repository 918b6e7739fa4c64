/*
 * Answers a drive group's capacity and health questions by walking its arrays and combining what
 * they report. Capacity starts from the smallest array: getMinArraySize feeds getArrayUsableSize,
 * whose smallest result getUsableSize multiplies by the array count. Free space is instead summed
 * from the arrays' free segments. Arrays must be linked before these calls can answer, since the
 * list is made by the first addArray.
 */
#include "model/disk_group.h"

#include <new>

#include "core/status.h"
#include "model/array.h"
#include "model/element_lists.h"
#include "model/virtual_disk.h"
#include "wire/raid/raid_geometry.h"

namespace {
// Serves both as the start value of a search for a minimum and as the answer for a size that could
// not be read.
constexpr uint64_t kAllBits = ~uint64_t(0);
} // namespace

RaidElement *DiskGroup::create(RaidElementData *data, Controller *) {
  DgData *group = dynamic_cast<DgData *>(data);
  // A failed cast and null data both leave group null; only the failed cast is refused.
  if (data != nullptr && group == nullptr) return nullptr;
  return new (std::nothrow) DiskGroup(group);
}

DiskGroup::~DiskGroup() { delete arrays_; }

uint8_t DiskGroup::getIndex() const {
  return data_ != nullptr && data_->groupId() != nullptr ? data_->groupId()->getIndex() : 0xFF;
}

uint32_t DiskGroup::addArray(Array *array) { return model_lists::appendTo(arrays_, array); }

uint32_t DiskGroup::getArrayList(ArrayList<Array *> **list) {
  return model_lists::handOut(arrays_, list);
}

uint16_t DiskGroup::getArrayCount() const { return arrays_ != nullptr ? arrays_->getCount() : 0; }

bool DiskGroup::groupLevel(uint8_t *prl) {
  ArrayList<VirtualDisk *> *vds = nullptr;
  Array *first = arrays_ != nullptr ? arrays_->get(0) : nullptr;
  return first != nullptr && first->getVdList(&vds) == 0 && vds->getCount() > 0 &&
         vds->get(0) != nullptr && vds->get(0)->getPrl(prl) == 0;
}

uint64_t DiskGroup::getMinArraySize() {
  uint64_t smallest = kAllBits;
  for (uint16_t i = 0; i < getArrayCount(); ++i) {
    uint64_t size = 0;
    if (arrays_->get(i) == nullptr || arrays_->get(i)->getSize(&size) != 0) return kAllBits;
    if (size < smallest) smallest = size;
  }
  return smallest;
}

uint64_t DiskGroup::getArrayUsableSize(uint16_t index) {
  if (arrays_ == nullptr) return kAllBits;
  Array *array = arrays_->get(index);
  uint64_t size = 0;
  uint8_t prl = 0;
  ArrayList<PhysicalDevice *> *drives = nullptr;
  if (array == nullptr || array->getSize(&size) != 0 || !groupLevel(&prl) ||
      array->getPdList(&drives) != 0) {
    return 0;
  }
  // Spans are sized by the group's smallest array, not by this one: a 4-drive RAID 5 array of 1200
  // blocks beside one of 1000 gives 3 x 1000 = 3000.
  const uint64_t smallest = getMinArraySize();
  if (smallest == kAllBits) return 0;
  uint64_t usable = 0;
  return raid_geometry::spanDataBlocks(prl, drives->getCount(), smallest, &usable) ? usable : 0;
}

uint64_t DiskGroup::getUsableSize() {
  const uint16_t count = getArrayCount();
  if (count == 0) return 0;
  uint64_t smallest = kAllBits;
  for (uint16_t i = 0; i < count; ++i) {
    // An array that answers 0 pulls the whole group's result to 0.
    const uint64_t usable = getArrayUsableSize(i);
    if (usable < smallest) smallest = usable;
  }
  return smallest == kAllBits ? 0 : count * smallest;
}

uint64_t DiskGroup::getArrayFreeSpace(uint16_t index) {
  ArrayHmg *array = arrays_ != nullptr ? dynamic_cast<ArrayHmg *>(arrays_->get(index)) : nullptr;
  ArrayList<ArraySpaceInfo *> *free = nullptr;
  if (array == nullptr || array->getFreeSpaceList(&free) != 0) return 0;
  uint64_t total = 0;
  for (uint16_t i = 0; i < free->getCount(); ++i) {
    uint64_t usable = 0;
    if (array->getUsableSpace(free->get(i), &usable) == 0) total += usable;
  }
  // The segment list and its segments belong to this call, so they are freed after their last use.
  Array::deleteSpaceList(free);
  return total;
}

uint64_t DiskGroup::getFreeSpace() {
  uint64_t total = 0;
  for (uint16_t i = 0; i < getArrayCount(); ++i) total += getArrayFreeSpace(i);
  return total;
}

// The answer is written only once it is settled, so an error status leaves the caller's value
// alone.
uint32_t DiskGroup::doesPdContainFrnCfg(uint8_t *contains) {
  if (contains == nullptr || arrays_ == nullptr) return kStatusFailure;
  for (uint16_t i = 0; i < arrays_->getCount(); ++i) {
    Array *array = arrays_->get(i);
    if (array == nullptr) return kStatusFailure;
    uint8_t missing = 0, foreign = 0;
    uint32_t status = array->isRecordMissing(&missing);
    if (status != 0) return status;
    if (missing != 0) continue;
    status = array->doesPdContainFrnCfg(&foreign);
    if (status != 0) return status;
    if (foreign != 0) {
      *contains = 1;
      return 0;
    }
  }
  *contains = 0;
  return 0;
}

uint32_t DiskGroup::isOptimal(uint8_t *optimal) {
  if (optimal == nullptr || arrays_ == nullptr) return kStatusFailure;
  for (uint16_t i = 0; i < arrays_->getCount(); ++i) {
    if (arrays_->get(i) == nullptr) return kStatusFailure;
    uint8_t arrayOptimal = 0;
    const uint32_t status = arrays_->get(i)->isOptimal(&arrayOptimal);
    if (status != 0) return status;
    // The first array that is not optimal decides, so an error status from a later array goes
    // unseen.
    if (arrayOptimal == 0) {
      *optimal = 0;
      return 0;
    }
  }
  *optimal = 1;
  return 0;
}
