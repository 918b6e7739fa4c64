// VirtualDisk: the RAID model's facade of one virtual drive. It owns its virtual-drive data
// object and forwards every operation of VdData to it, answering its result unchanged.
#pragma once

#include "data/vd/vd_data.h"
#include "model/raid_element.h"

class VirtualDisk : public RaidElement {
 public:
  VD_DATA_OPERATIONS(VD_DATA_FORWARDER)

  // The element factory's creator (kind 2): a facade over a VdData, else null.
  static RaidElement *create(RaidElementData *data, Controller *controller);

 private:
  explicit VirtualDisk(VdData *data) : RaidElement(data, data->elementId()), data_(data) {}
  VdData *vdData() const { return data_; }

  VdData *data_;
};
