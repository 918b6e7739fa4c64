// Discovery of the in-house library's adapters: the explorer asks the IR3 copy and the IT
// copy for their controller lists and makes one TlItCtrlId per adapter they list (IT adapters
// first, then IR3), one the library could not bring up too; the manager turns an id into a
// TlItController with the copy's data provider attached. A command that addresses one adapter
// asks the copies one at a time, in the order their adapters are numbered.
#pragma once

#include <cstdint>

#include "access/controller_explorer.h"
#include "access/controller_id.h"
#include "access/controller_mgmt.h"

// The id of a library adapter: the copy's own controller id and the adapter's PCI location.
class TlItCtrlId : public ControllerId {
 public:
  // Adapter statuses.
  static constexpr uint32_t kUsable = 1;

  TlItCtrlId(uint32_t ctrlId, uint32_t bus, uint8_t device, uint8_t function,
             uint32_t adapterStatus, uint8_t index);
  ~TlItCtrlId() override;

  // The copy's controller id, which every block for this adapter carries.
  uint32_t getCtrlId() const { return ctrlId_; }
  uint32_t getBus() const { return bus_; }
  uint8_t getDevice() const { return device_; }
  uint8_t getFunction() const { return function_; }
  // 1 usable; the library's invalid-state statuses, or the status the library answered when
  // it could not bring the adapter up.
  uint32_t getAdapterStatus() const { return adapterStatus_; }
  // Not 0 for an adapter the library could not bring up: the status it answers. It keeps its
  // place among the controllers, and every command addressed to it fails naming that.
  uint32_t downStatus() const;

  // The PCI ids of the controller information discovery read, which the steps that make the
  // adapter's controller in the same command (the detection, the OEM code) take instead of
  // reading the record again; an id discovery could not describe has none. The command's own
  // steps read the record afresh.
  struct PciIds {
    uint16_t vendor;
    uint16_t device;
    uint16_t subVendor;
    uint16_t subDevice;
  };
  void setDiscoveredIds(const PciIds &ids) {
    discovered_ = ids;
    haveDiscovered_ = true;
  }
  const PciIds *discoveredIds() const { return haveDiscovered_ ? &discovered_ : nullptr; }

 private:
  uint32_t ctrlId_;
  uint32_t bus_;
  uint8_t device_;
  uint8_t function_;
  uint32_t adapterStatus_;
  PciIds discovered_ = {};
  bool haveDiscovered_ = false;
};

class TlItControllerExplorer : public ControllerExplorer {
 public:
  static TlItControllerExplorer *getInstance();
  // IT ids (type 15) then IR3 ids (type 16), or null when neither copy lists a controller.
  // A copy that does not come up leaves out only its own adapters.
  ArrayList<ControllerId *> *explore(ArrayList<CtVendorDeviceId *> *supportedIds) override;
  // One copy's ids (type 15 IT, 16 IR3), the other copy left unstarted; null when the copy
  // does not come up or lists no controller.
  ArrayList<ControllerId *> *exploreCopy(uint8_t type);

 private:
  TlItControllerExplorer() = default;
};

class TlItCddp : public ControllerDetectorDataProvider {
 public:
  static TlItCddp *getInstance();
  // The PCI ids of the adapter's controller information; null when it cannot be read (an
  // adapter in the recoverable invalid state is described only for download, erase, set and
  // get).
  CddpData *makeCddpData(ControllerId *id) override;
  uint8_t getDriverInfo(ControllerId *, VX_DRV_PCI_INFO *) override { return 0; }

 private:
  TlItCddp() = default;
};

class TlItControllerMgmt : public ControllerMgmt {
 public:
  static TlItControllerMgmt *getInstance(uint8_t disabled = 0);
  ArrayList<ControllerId *> *getControllerIds() override;
  // One copy's adapters (TlItControllerExplorer::exploreCopy).
  ArrayList<ControllerId *> *getCopyIds(uint8_t type);
  Controller *getController(ControllerId *id) override;

 private:
  explicit TlItControllerMgmt(uint8_t disabled);
  uint8_t disabled_;
};
