// DiskGroup: one drive group of a configuration, the arrays that its virtual drives span. Its
// data object carries only the group's id; the element lists its arrays, which it does not own.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "model/raid_element.h"

class Array;

class DiskGroupId : public RaidOwnedObject {
 public:
  explicit DiskGroupId(uint8_t index) : index_(index) {}
  uint8_t getIndex() const { return index_; }

 private:
  uint8_t index_;
};

class DgData : public RaidElementData {
 public:
  DgData(Controller *controller, DiskGroupId *id) : RaidElementData(controller, id), id_(id) {}
  DiskGroupId *groupId() const { return id_; }

 private:
  DiskGroupId *id_;
};

class DiskGroup : public RaidElement {
 public:
  // The element factory's creator (kind 4): a drive group over a DgData, else null.
  static RaidElement *create(RaidElementData *data, Controller *controller);

  // 0 and the group's arrays; 0xFFFFFFFF while the group has none.
  uint32_t getArrayList(ArrayList<Array *> **list);
  uint32_t addArray(Array *array);

 private:
  explicit DiskGroup(DgData *data) : RaidElement(data, data->groupId()) {}
  ArrayList<Array *> arrays_{4};
};
