// Adapter: the RAID model's facade of one controller. It owns its controller data object and
// forwards every operation of AdapterData to it, answering its result unchanged.
#pragma once

#include "data/controller/adapter_data.h"
#include "model/raid_element.h"

class Adapter : public RaidElement {
 public:
  ADAPTER_DATA_OPERATIONS(ADAPTER_DATA_FORWARDER)

  // The element factory's creator (kind 0): a facade over an AdapterData, else null.
  static RaidElement *create(RaidElementData *data, Controller *controller);

 private:
  explicit Adapter(AdapterData *data) : RaidElement(data, nullptr), data_(data) {}
  AdapterData *adapterData() const { return data_; }

  AdapterData *data_;
};
