#include "model/disk_group.h"

#include <new>

RaidElement *DiskGroup::create(RaidElementData *data, Controller *) {
  DgData *group = dynamic_cast<DgData *>(data);
  return group != nullptr ? new (std::nothrow) DiskGroup(group) : nullptr;
}

uint32_t DiskGroup::getArrayList(ArrayList<Array *> **list) {
  if (list == nullptr || arrays_.getCount() == 0) return 0xFFFFFFFFu;
  *list = &arrays_;
  return 0;
}

uint32_t DiskGroup::addArray(Array *array) {
  const uint16_t before = arrays_.getCount();
  arrays_.add(array);
  return arrays_.getCount() > before ? 0 : 0xFFFFFFFFu;
}
