#include "model/array.h"

#include <new>

#include "data/config/cfg_view.h"

ArrayDataVki::ArrayDataVki(Controller *controller, ArrayIdVki *id, const uint8_t *record,
                           uint16_t size, bool extended)
    : RaidElementData(controller, id), id_(id), extended_(extended) {
  uint16_t least = extended ? sizeof(VX_ARRAY_EXT) : sizeof(VX_ARRAY);
  if (record != nullptr && size >= least) {
    record_.assign(record, record + least);
  }
}

RaidElement *Array::create(RaidElementData *data, Controller *controller) {
  (void)controller;
  ArrayDataVki *array = dynamic_cast<ArrayDataVki *>(data);
  return array != nullptr ? new (std::nothrow) Array(array) : nullptr;
}

Array::~Array() {
  delete pds_;
  delete vds_;
}

namespace {

template <class T>
uint32_t appendTo(ArrayList<T> *&list, T item) {
  if (list == nullptr) {
    list = new (std::nothrow) ArrayList<T>(4);
    if (list == nullptr) {
      return 0xFFFFFFFFu;
    }
  }
  list->add(item);
  return 0;
}

template <class T>
uint32_t handOut(ArrayList<T> *list, ArrayList<T> **out) {
  if (out == nullptr || list == nullptr) {
    return 0xFFFFFFFFu;
  }
  *out = list;
  return 0;
}

} // namespace

uint32_t Array::getPdList(ArrayList<PhysicalDevice *> **list) { return handOut(pds_, list); }
uint32_t Array::getVdList(ArrayList<VirtualDisk *> **list) { return handOut(vds_, list); }
uint32_t Array::addPd(PhysicalDevice *pd) { return appendTo(pds_, pd); }
uint32_t Array::addVd(VirtualDisk *vd) { return appendTo(vds_, vd); }

uint16_t Array::getArrayRef() const {
  return data_->arrayId() != nullptr ? data_->arrayId()->getArrayRef() : 0xFFFF;
}

uint64_t Array::getSize() const {
  return CfgArrayView(data_->record(), data_->extended()).size();
}
