// PdData: the drive-data interface. The PhysicalDevice facade of the RAID model holds one and
// forwards each of its operations to the slot of the same name; the operations and their order
// come from pd_data_ops.h.
#pragma once

#include <cstdint>

#include "core/json.h"
#include "core/list.h"
#include "model/data_not_supported.h"
#include "model/pd_data_ops.h"
#include "model/raid_element_data.h"
#include "wire/vki/vx_pd_info.h"

class Array;
class PhysicalDevice;
class VirtualDisk;

class PdData : public RaidElementData {
 public:
  ~PdData() override {}

#define PD_DATA_DECLARE_PURE(state, result, name, params, args) virtual result name params = 0;
  PD_DATA_OPERATIONS(PD_DATA_DECLARE_PURE)
#undef PD_DATA_DECLARE_PURE

  // The drive's id object, owned by this object's base.
  RaidOwnedObject *elementId() const { return id_; }

 protected:
  // id: owned (deleted with the object); may be null.
  PdData(Controller *controller, RaidOwnedObject *id) : RaidElementData(controller, id), id_(id) {}

 private:
  RaidOwnedObject *id_;
};

// Expands, inside a class body, one forwarder per operation; the class provides
// `PdData *pdData() const`. Each returns the operation's result unchanged.
#define PD_DATA_FORWARDER(state, result, name, params, args)                                      \
  result name params { return pdData()->name args; }
