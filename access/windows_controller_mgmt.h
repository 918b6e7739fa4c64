// Discovery of the firmware-frame controllers behind the family's miniport driver: the SCSI
// ports "\\.\scsi0:" to "\\.\scsi249:" are probed one by one (the driver's probe command,
// the port's inquiry data, the controller information), and each controller found becomes a
// WindowsCtrlId, ordered by PCI location, type-0 ids before type-1 ids.
#pragma once

#include <cstdint>
#include <string>

#include "access/controller_explorer.h"
#include "access/controller_id.h"
#include "access/controller_mgmt.h"

class WindowsControllerExplorer : public ControllerExplorer {
 public:
  static constexpr int kPortCount = WindowsCtrlId::kPortCount;
  static constexpr uint32_t kInquiryBufferSize = 20480;

  static WindowsControllerExplorer *getInstance();
  ArrayList<ControllerId *> *explore(ArrayList<CtVendorDeviceId *> *supportedIds) override;

  // The id type that a port's inquiry data (SCSI_ADAPTER_BUS_INFO) give: 1 when the last
  // marker entry is path 3 / target 3, 0 when it is path 1 / target 64 or 254 or there is
  // none. Every count and offset is bounded by the buffer.
  static uint8_t inquiryIdType(const uint8_t *data, uint32_t size);

  // Three-way order of two ids by PCI bus, device and function.
  static int compareByPciLocation(const void *a, const void *b);

 private:
  WindowsControllerExplorer() = default;
  // Probes one open port: 0 and a new id, or the failing status.
  int32_t probePort(const std::string &path, void *handle, WindowsCtrlId **id);

  ArrayList<ControllerId *> *ids_ = nullptr; // the list of the last exploration (not owned)
};

class WindowsCddp : public ControllerDetectorDataProvider {
 public:
  static WindowsCddp *getInstance();
  CddpData *makeCddpData(ControllerId *id) override;
  uint8_t getDriverInfo(ControllerId *id, VX_DRV_PCI_INFO *out) override;

 private:
  WindowsCddp() = default;
};

class WindowsControllerMgmt : public ControllerMgmt {
 public:
  static WindowsControllerMgmt *getInstance();
  ArrayList<ControllerId *> *getControllerIds() override;
  Controller *getController(ControllerId *id) override;

 private:
  WindowsControllerMgmt() = default;
};
