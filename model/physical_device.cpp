/*
 * Links one drive's facade to the array and hot spare that use it; these are plain pointers that
 * own nothing, so whichever side goes first has to clear the other's link.
 */
#include "model/physical_device.h"

#include <new>

#include "model/array.h"
#include "model/spare.h"

// The cast turns away data of another type with null, and a failed allocation gives null too.
RaidElement *PhysicalDevice::create(RaidElementData *data, Controller *) {
  PdData *pd = dynamic_cast<PdData *>(data);
  return pd != nullptr ? new (std::nothrow) PhysicalDevice(pd) : nullptr;
}

PhysicalDevice::~PhysicalDevice() {
  if (array_ != nullptr) array_->dropPd(this);
  if (spare_ != nullptr) spare_->dropPd(this);
}

uint32_t PhysicalDevice::assignArray(Array *array) {
  array_ = array;
  return 0;
}

uint32_t PhysicalDevice::getArray(Array **array) const {
  if (array != nullptr) *array = array_;
  return 0;
}

uint32_t PhysicalDevice::setSpare(Spare *spare) {
  spare_ = spare;
  return 0;
}

uint32_t PhysicalDevice::getSpareInfo(json::Object &info) {
  return spare_ != nullptr ? spare_->getHspInfo(info) : 0;
}

void PhysicalDevice::dropArray(Array *array) {
  // The drive may have been assigned elsewhere since, so an array that is no longer linked must
  // not clear the newer link.
  if (array_ == array) array_ = nullptr;
}

void PhysicalDevice::dropSpare(Spare *spare) {
  if (spare_ == spare) spare_ = nullptr;
}
