// RaidElement: the base of the RAID model's elements (adapter, physical device, virtual disk,
// array, drive group, span, spare). An element owns the data object it forwards to; the
// data object owns the element's id, which the element hands out.
#pragma once

#include "model/raid_element_data.h"

class RaidElement {
 public:
  virtual ~RaidElement();

  // The element's id object (a PdIdVki, a VdIdVki, an ArrayIdVki, ...), kept by its data
  // object; null for elements without one.
  RaidOwnedObject *getId() const { return data_ != nullptr ? data_->getId() : nullptr; }
  Controller *getController() const { return data_ != nullptr ? data_->getController() : nullptr; }

 protected:
  // data: owned, deleted with the element.
  explicit RaidElement(RaidElementData *data) : data_(data) {}
  RaidElement(const RaidElement &) = delete;
  RaidElement &operator=(const RaidElement &) = delete;

  RaidElementData *elementData() const { return data_; }

 private:
  RaidElementData *data_;
};
