// The abstract sides of discovery: an explorer finds controllers, a detection-data provider
// describes one for detection and fetches its driver record.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "wire/vki/vx_driver_info.h"

class CddpData;
class ControllerId;
class CtVendorDeviceId;

class ControllerExplorer {
 public:
  // The ids of the controllers found, or null for none; the caller owns the list and the ids.
  virtual ArrayList<ControllerId *> *explore(ArrayList<CtVendorDeviceId *> *supportedIds) = 0;
  virtual ~ControllerExplorer();
};

class ControllerDetectorDataProvider {
 public:
  // The platform's provider (WindowsCddp) for every caller.
  static ControllerDetectorDataProvider *getInstance();

  // A new detection record of the id (the caller deletes it), or null.
  virtual CddpData *makeCddpData(ControllerId *id) = 0;
  // The controller's VX_DRV_PCI_INFO record: 0, or 255 for any failure (out untouched).
  virtual uint8_t getDriverInfo(ControllerId *id, VX_DRV_PCI_INFO *out) = 0;
  virtual ~ControllerDetectorDataProvider();
};
