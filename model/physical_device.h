// PhysicalDevice: the RAID model's facade of one drive or enclosure device. It owns its drive
// data object and forwards every operation of PdData to it, answering its result unchanged.
#pragma once

#include "data/drive/pd_data.h"
#include "model/raid_element.h"

class PhysicalDevice : public RaidElement {
 public:
  PD_DATA_OPERATIONS(PD_DATA_FORWARDER)

  // The element factory's creator (kind 1): a facade over a PdData, else null.
  static RaidElement *create(RaidElementData *data, Controller *controller);

 private:
  explicit PhysicalDevice(PdData *data) : RaidElement(data, data->elementId()), data_(data) {}
  PdData *pdData() const { return data_; }

  PdData *data_;
};
