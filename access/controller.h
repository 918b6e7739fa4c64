// A discovered controller as the data objects and command processors see it: its identity,
// the transports attached to it, and the one operation every request goes through,
// Controller::sendCommand. The class hierarchy below it is in access/controller_classes.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "access/controller_detect.h"
#include "access/read_cache.h"
#include "core/list.h"
#include "wire/vki/vx_driver_info.h"

class ControllerId;
struct VX_CTRL_INFO;
class DataProvider;
class DpParams;

// The type ids of an object's class chain, base first.
class ControllerTypeList {
 public:
  explicit ControllerTypeList(uint16_t capacity);
  virtual ~ControllerTypeList();
  ControllerTypeList(const ControllerTypeList &) = delete;
  ControllerTypeList &operator=(const ControllerTypeList &) = delete;

  // Appends while there is room; a further id is dropped.
  void add(uint16_t typeId);
  // The entry, or 255 at or beyond the count.
  uint16_t get(uint16_t index) const;
  uint16_t getCount() const { return count_; }

 private:
  uint16_t capacity_;
  uint16_t count_ = 0;
  std::unique_ptr<uint16_t[]> entries_;
};

class Controller {
 public:
  static constexpr uint16_t kTypeId = 0;

  explicit Controller(ControllerId *id);
  Controller(const Controller &) = delete;
  Controller &operator=(const Controller &) = delete;

  virtual uint32_t getTypeId() const { return kTypeId; }
  virtual ControllerTypeList *getTypeList() { return &typeList_; }
  virtual const char *getDisplayName() const = 0;
  virtual ControllerId *getControllerId() const { return ctrlId_; }
  // Deletes the object.
  virtual void release();
  virtual bool getIndexOffset() const = 0;
  virtual std::string &getVendorName(std::string &name) const = 0;
  virtual ~Controller() = 0;

  // Sends one request through the first attached transport that carries its type: that
  // transport's status; -1 when none does; 2, sending nothing, for the four direct commands
  // a controller of id type 1 refuses. The controller's id is stamped into the request first.
  // A record read before and unchanged since is answered from the controller's read cache
  // (access/read_cache.h) with status 0, without an exchange.
  int32_t sendCommand(DpParams *request);
  // Forgets every answer held in the read cache: a new command starts, or the controller was
  // changed another way.
  void dropReads() { reads_.clear(); }
  // A pass of a command begins on the controller: what is held is dropped; the first pass
  // then holds the controller information discovery read moments before.
  void beginCommandPass();
  // Keeps the controller information discovery read of the controller (its requests do not
  // go through sendCommand) for the first pass of the command.
  void keepDiscoveredInfo(const VX_CTRL_INFO &info);
  // Raised whenever held answers were dropped: what was read under an older generation may
  // no longer describe the controller.
  uint64_t readGeneration() {
    reads_.dropIfStale();
    return reads_.generation();
  }
  void addDataProvider(DataProvider *provider);

  // The driver's PCI record of this controller, fetched anew: 0, 255 when no detection-data
  // provider exists, or the provider's status (out is then untouched).
  uint8_t getDriverInfo(VX_DRV_PCI_INFO *out);

  // The id types 1 controller refuses these direct commands.
  static bool isRefusedOnMarkedPort(uint32_t opcode);

  // Detection (access/controller_classes.h): the Controller class's own detect-method list.
  static uint16_t detect(CddpData *data);
  static void addDetectMethod(const ControllerDetectFunctor &method);

 private:
  ControllerTypeList typeList_;
  ControllerId *ctrlId_;
  std::unique_ptr<ArrayList<DataProvider *>> providers_;
  VX_DRV_PCI_INFO driverInfo_;
  ReadCache reads_;
  uint32_t passesBegun_ = 0;
  std::unique_ptr<VX_CTRL_INFO> discoveredInfo_;
};

// Deletes a controller; nothing for null.
inline void releaseController(Controller *controller) {
  if (controller != nullptr) {
    controller->release();
  }
}
