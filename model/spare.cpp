/*
 * Holds a hot spare's copied record and its links to a drive and to arrays. Each side drops its
 * link when the other goes: the destructor calls dropSpare, while dropPd and removeArray serve the
 * opposite direction.
 */
#include "model/spare.h"

#include <cstring>
#include <new>

#include "core/status.h"
#include "model/array.h"
#include "model/element_lists.h"
#include "model/physical_device.h"

SpareDataVki::SpareDataVki(Controller *controller, const VX_SPARE *record)
    : SpareData(controller) {
  setRecord(record);
}

void SpareDataVki::setRecord(const VX_SPARE *record) {
  if (record == nullptr) return;
  std::memcpy(&record_, record, sizeof record_);
  hasRecord_ = true;
}

// Gives exactly 0 or 1 wherever the bit sits, since answersYes compares the flag with 1.
uint32_t SpareDataVki::typeBit(uint8_t bit, uint8_t *flag) const {
  if (!hasRecord_ || flag == nullptr) return kStatusFailure;
  *flag = (record_.spare_type & bit) != 0 ? 1 : 0;
  return 0;
}

uint32_t SpareDataVki::isEnclAffinity(uint8_t *flag) {
  return typeBit(VX_SPARE_ENCL_AFFINITY, flag);
}

uint32_t SpareDataVki::isRevertible(uint8_t *flag) { return typeBit(VX_SPARE_REVERTIBLE, flag); }

RaidElement *Spare::create(RaidElementData *data, Controller *) {
  SpareData *spare = dynamic_cast<SpareData *>(data);
  return spare != nullptr ? new (std::nothrow) Spare(spare) : nullptr;
}

// Tells the drive and each array to forget this spare, then deletes its own list but not the
// arrays in it.
Spare::~Spare() {
  if (pd_ != nullptr) pd_->dropSpare(this);
  if (arrays_ != nullptr) {
    for (uint16_t i = 0; i < arrays_->getCount(); ++i) {
      if (arrays_->get(i) != nullptr) arrays_->get(i)->dropSpare(this);
    }
    delete arrays_;
  }
}

uint32_t Spare::setPd(PhysicalDevice *pd) {
  pd_ = pd;
  return 0;
}

// The comparison keeps a spare that has since been given another drive linked to that one.
void Spare::dropPd(PhysicalDevice *pd) {
  if (pd_ == pd) pd_ = nullptr;
}

uint32_t Spare::getPd(PhysicalDevice **pd) const {
  if (pd == nullptr || pd_ == nullptr) return kStatusFailure;
  *pd = pd_;
  return 0;
}

uint32_t Spare::addArray(Array *array) { return model_lists::appendTo(arrays_, array); }

void Spare::removeArray(Array *array) { model_lists::removeFirst(arrays_, array); }

uint32_t Spare::getArrayList(ArrayList<Array *> **arrays) const {
  return model_lists::handOut(arrays_, arrays);
}
