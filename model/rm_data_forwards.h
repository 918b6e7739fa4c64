// The forwarding half of the RAID manager: one method per RmData operation, generated from
// the same list as the RmData interface (model/rm_data_ops.h), each calling the
// operation of the same name on the controller's RmData and answering its result unchanged.
// The manager makes public the ones it forwards as they are; a manager without RmData (a
// test's) answers every one "not supported" in its result shape.
#pragma once

#include "model/rm_data.h"

class RmDataForwards {
 protected:
  // data: owned by the manager, not by this part; may be null.
  explicit RmDataForwards(RmData *data) : data_(data) {}
  ~RmDataForwards() = default;
  RmDataForwards(const RmDataForwards &) = delete;
  RmDataForwards &operator=(const RmDataForwards &) = delete;

  // The RmData to call: the manager's, or the one that supports nothing.
  RmData *rmData() const;
  RmData *ownRmData() const { return data_; }

  RM_DATA_OPERATIONS(RM_DATA_FORWARDER)

 private:
  RmData *data_;
};
