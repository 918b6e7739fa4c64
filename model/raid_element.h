// RaidElement: the base of the RAID model's elements (adapter, physical device, virtual disk,
// array, drive group, span, spare). An element owns the data object it forwards to; the
// data object owns the element's id, which the element hands out.
#pragma once

#include "model/raid_element_data.h"

class RaidElement {
 public:
  virtual ~RaidElement();

  // The element's id object (a PdIdVki, a VdIdVki, ...), or null for elements without one.
  RaidOwnedObject *getId() const { return id_; }

 protected:
  // data: owned, deleted with the element; id: owned by the data object.
  RaidElement(RaidElementData *data, RaidOwnedObject *id) : data_(data), id_(id) {}
  RaidElement(const RaidElement &) = delete;
  RaidElement &operator=(const RaidElement &) = delete;

  RaidElementData *elementData() const { return data_; }

 private:
  RaidElementData *data_;
  RaidOwnedObject *id_;
};
