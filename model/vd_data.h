// VdData: the virtual-drive-data interface. The VirtualDisk facade of the RAID model holds one
// and forwards each of its operations to the slot of the same name; the operations and their
// order come from vd_data_ops.h.
#pragma once

#include <cstdint>

#include "core/json.h"
#include "core/list.h"
#include "model/data_not_supported.h"
#include "model/raid_element_data.h"
#include "model/vd_data_ops.h"
#include "wire/vki/vx_ld_info.h"

class PhysicalDevice;
class Span;
struct VdDateTime;

class VdData : public RaidElementData {
 public:
  ~VdData() override {}

#define VD_DATA_DECLARE_PURE(state, result, name, params, args) virtual result name params = 0;
  VD_DATA_OPERATIONS(VD_DATA_DECLARE_PURE)
#undef VD_DATA_DECLARE_PURE

  // The virtual drive's id object, owned by this object's base.
  RaidOwnedObject *elementId() const { return id_; }

 protected:
  VdData(Controller *controller, RaidOwnedObject *id) : RaidElementData(controller, id), id_(id) {}

 private:
  RaidOwnedObject *id_;
};

// Expands, inside a class body, one forwarder per operation; the class provides
// `VdData *vdData() const`.
#define VD_DATA_FORWARDER(state, result, name, params, args)                                      \
  result name params { return vdData()->name args; }
