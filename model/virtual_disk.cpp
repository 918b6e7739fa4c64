/*
 * Builds the virtual drive facade, walks its spans down to their arrays, and finds a drive's
 * target number from its id. The spare search passes over branches it cannot read and keeps a list
 * it has found; the foreign configuration search stops at the first failed lookup and keeps
 * nothing.
 */
#include "model/virtual_disk.h"

#include <new>

#include "core/status.h"
#include "model/array.h"
#include "model/element_lists.h"
#include "model/physical_device.h"
#include "model/span.h"
#include "model/spare.h"
#include "model/vd_id.h"

// The controller is not used. Data of another kind gives null, as does a failed allocation.
RaidElement *VirtualDisk::create(RaidElementData *data, Controller *) {
  VdData *vd = dynamic_cast<VdData *>(data);
  return vd != nullptr ? new (std::nothrow) VirtualDisk(vd) : nullptr;
}

VirtualDisk::~VirtualDisk() { delete dedicatedSpares_; }

uint32_t VirtualDisk::getDedicatedSpareList(ArrayList<Spare *> **spares) {
  if (spares == nullptr) return kStatusFailure;
  ArrayList<Span *> *spans = nullptr;
  uint32_t result = getSpanList(&spans);
  // A list found once is answered with status 0 even if the span lookup above failed, and it is
  // not refreshed for this object.
  if (dedicatedSpares_ != nullptr) {
    *spares = dedicatedSpares_;
    return 0;
  }
  ArrayList<Spare *> *collected = new (std::nothrow) ArrayList<Spare *>(4);
  if (collected == nullptr) {
    *spares = nullptr;
    return kStatusFailure;
  }
  // Every lookup sets the result: 0 when the element was there, else its status.
  auto driveOf = [&result](Spare *spare, PhysicalDevice **pd) {
    *pd = nullptr;
    result = spare != nullptr ? spare->getPd(pd) : kStatusFailure;
    return result == 0 && *pd != nullptr;
  };
  const uint16_t spanCount = spans != nullptr ? spans->getCount() : 0;
  for (uint16_t s = 0; s < spanCount; ++s) {
    Array *array = nullptr;
    result = spans->get(s) != nullptr ? spans->get(s)->getArray(&array) : kStatusFailure;
    if (result != 0 || array == nullptr) continue;
    ArrayList<Spare *> *own = nullptr;
    result = array->getSpareList(&own);
    if (result != 0 || own == nullptr) continue;
    for (uint16_t i = 0; i < own->getCount(); ++i) {
      PhysicalDevice *pd = nullptr;
      uint16_t id = 0;
      if (!driveOf(own->get(i), &pd)) continue;
      pd->getDeviceId(&id);
      // Spares are compared by the device id of their drive: arrays with spares on drives 8, 9 and
      // 9, 10 give three entries. A collected spare whose drive cannot be read counts as
      // different.
      bool known = false;
      for (uint16_t k = 0; !known && k < collected->getCount(); ++k) {
        PhysicalDevice *other = nullptr;
        uint16_t otherId = 0;
        known = driveOf(collected->get(k), &other) && other->getDeviceId(&otherId) == 0 &&
                otherId == id;
      }
      if (!known) collected->add(own->get(i));
    }
  }
  if (collected->getCount() == 0) {
    delete collected;
    *spares = nullptr;
    return result;
  }
  dedicatedSpares_ = collected;
  *spares = collected;
  return result;
}

uint32_t VirtualDisk::doesVdContainFrnCfg(uint8_t *contains) {
  if (contains == nullptr) return kStatusFailure;
  ArrayList<Span *> *spans = nullptr;
  uint32_t status = getSpanList(&spans);
  if (status != 0) return status;
  if (spans == nullptr) return kStatusFailure;
  for (uint16_t s = 0; s < spans->getCount(); ++s) {
    Array *array = nullptr;
    if (spans->get(s) == nullptr) return kStatusFailure;
    status = spans->get(s)->getArray(&array);
    if (status != 0) return status;
    if (array == nullptr) return kStatusFailure;
    uint8_t missing = 0;
    status = array->isRecordMissing(&missing);
    if (status != 0) return status;
    // An array whose record is missing is skipped before its drives are asked, so it cannot fail
    // the whole search.
    if (missing != 0) continue;
    uint8_t foreign = 0;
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

// The VdIdVki form is tried first, so an id that has it answers with its 16-bit target. A null
// drive or an id of neither type gives -1.
int32_t vdNumber(VirtualDisk *vd) {
  if (vd == nullptr) return -1;
  if (VdIdVki *id = dynamic_cast<VdIdVki *>(vd->getId())) return id->getTargetId16();
  if (VdId *id = dynamic_cast<VdId *>(vd->getId())) return id->getTargetId();
  return -1;
}
