// RaidManager: the per-controller entry to the RAID configuration model. Exactly one manager
// exists per Controller object for the run: created on the first request, kept in a table of
// 32, deleted at the end of the run by deleteInstances. Only the operations command dispatch
// uses are declared here, in the order of the full interface.
#pragma once

#include <cstdint>

#include "core/list.h"

class Adapter;
class Controller;
class DiskGroup;
class EnclSlotId;
class PhysicalDevice;
class VirtualDisk;

class RaidManager {
 public:
  explicit RaidManager(Controller *controller) : controller_(controller) {}
  RaidManager(const RaidManager &) = delete;
  RaidManager &operator=(const RaidManager &) = delete;

  Controller *getController() const { return controller_; }

  // The manager of the controller, made on first use; null when none can be made.
  static RaidManager *getInstance(Controller *controller);
  // Deletes every manager and empties the table.
  static void deleteInstances();

  // Makes the manager of a controller, or null. Until the snapshot manager is in place the
  // table has no maker and getInstance answers null; tests install their own.
  typedef RaidManager *(*Creator)(Controller *controller);
  static Creator setCreator(Creator creator);

  // The drive at the enclosure and slot, or null.
  virtual PhysicalDevice *getPd(EnclSlotId *slot) = 0;
  // The only enclosure's device id (0xFFFF for none): 0; 1 several enclosures; 2 a drive
  // without enclosure.
  virtual int32_t getSingleEnclDevId(uint16_t *enclDevId) = 0;
  // Rebuilds the configuration snapshot.
  virtual int32_t initialize() = 0;
  virtual int32_t getAdapter(Adapter **adapter) = 0;
  // Lists of the snapshot, owned by the manager.
  virtual int32_t getDgList(ArrayList<DiskGroup *> **groups) = 0;
  virtual int32_t getVdList(ArrayList<VirtualDisk *> **vds) = 0;
  virtual int32_t getPdList(ArrayList<PhysicalDevice *> **drives) = 0;
  virtual int32_t sortVdList(ArrayList<VirtualDisk *> *vds) = 0;
  virtual ~RaidManager() {}

 private:
  Controller *controller_;
};
