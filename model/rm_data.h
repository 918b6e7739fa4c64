// RmData: the configuration-data interface of one controller. The controller's RAID manager
// owns one and forwards most of its operations to the slot of the same name; the operations
// and their order come from rm_data_ops.h. RmDataVki implements it for the firmware-frame
// controllers.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "model/data_not_supported.h"
#include "model/rm_data_ops.h"
#include "wire/vki/vx_cfg_lists.h"
#include "wire/vki/vx_encl_list.h"
#include "wire/vki/vx_pd_info.h"

class Adapter;
class Controller;
class DiskGroup;
class ControllerId;
class EnclSlotId;
class PhysicalDevice;
class RmCfg;
class UnCfgdVdOnFreeSpOnPd;
class UnCfgdVdOnFreshPd;
class VdId;
class VirtualDisk;
struct VdCreateParams;

class RmData {
 public:
  virtual ~RmData() {}

#define RM_DATA_DECLARE_PURE(state, result, name, params, args) virtual result name params = 0;
  RM_DATA_OPERATIONS(RM_DATA_DECLARE_PURE)
#undef RM_DATA_DECLARE_PURE

  Controller *getController() const { return controller_; }
  ControllerId *getControllerId() const { return controllerId_; }

 protected:
  explicit RmData(Controller *controller);
  RmData(const RmData &) = delete;
  RmData &operator=(const RmData &) = delete;

 private:
  Controller *controller_;
  ControllerId *controllerId_;
};

// Expands, inside a class body, one forwarder per operation; the class provides
// `RmData *rmData() const`.
#define RM_DATA_FORWARDER(state, result, name, params, args)                                      \
  result name params { return rmData()->name args; }
