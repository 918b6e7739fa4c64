// RaidManager: the RAID model's entry for one controller. getInstance makes one per
// controller on first use (a SnapShotRaidManager over the controller's RmData); the first call
// ever registers the model's factories. This holds what the data objects call themselves; the
// snapshot and the forwarding of the other RmData operations are added beside it.
#pragma once

#include <cstdint>

#include "core/list.h"

class Adapter;
class Controller;
class DiskGroup;
class EnclSlotId;
class PhysicalDevice;
class RmData;
class VirtualDisk;

class RaidManager {
 public:
  // The controller's manager, made on first use; null for a null controller or when no RmData
  // can be made for it.
  static RaidManager *getInstance(Controller *controller);
  // Deletes every manager (the end of a run; tests).
  static void deleteInstances();

  // Makes the managers in place of the snapshot manager over the controller's RmData (tests);
  // null restores it. Answers the previous maker.
  typedef RaidManager *(*Maker)(Controller *controller);
  static Maker setMaker(Maker maker);

  virtual ~RaidManager() {}
  Controller *getController() const { return controller_; }

  // Drops and rebuilds what the manager and its RmData hold.
  virtual uint32_t initialize() = 0;
  // The controller's Adapter facade, made once and kept: 0, or the failure.
  virtual uint32_t getAdapter(Adapter **adapter) = 0;
  // The drive of that device id, null when none can be had.
  virtual PhysicalDevice *getPd(uint16_t deviceId) = 0;
  // The drive at the enclosure and slot, null when none can be had.
  virtual PhysicalDevice *getPd(EnclSlotId *slot) = 0;
  // The device id of the controller's only enclosure (0xFFFF for none): 0; 1 several
  // enclosures; 2 a drive without enclosure; 0xFFFFFFFF without a snapshot.
  virtual uint32_t getSingleEnclDevId(uint16_t *enclDevId) = 0;
  // The drive groups, virtual drives and drives of the snapshot; the lists stay the manager's.
  virtual uint32_t getDgList(ArrayList<DiskGroup *> **groups) = 0;
  virtual uint32_t getVdList(ArrayList<VirtualDisk *> **vds) = 0;
  virtual uint32_t getPdList(ArrayList<PhysicalDevice *> **drives) = 0;
  virtual uint32_t sortVdList(ArrayList<VirtualDisk *> *vds) = 0;
  // Appends the drives of a virtual drive, in configuration order.
  virtual uint32_t getPdListInLd(ArrayList<PhysicalDevice *> *list, uint8_t targetId) = 0;
  virtual RmData *getRmData() const = 0;

 protected:
  explicit RaidManager(Controller *controller) : controller_(controller) {}
  RaidManager(const RaidManager &) = delete;
  RaidManager &operator=(const RaidManager &) = delete;

 private:
  Controller *controller_;
};

class SnapShotRaidManager : public RaidManager {
 public:
  // rmData: owned.
  SnapShotRaidManager(Controller *controller, RmData *rmData);
  ~SnapShotRaidManager() override;

  uint32_t initialize() override;
  uint32_t getAdapter(Adapter **adapter) override;
  PhysicalDevice *getPd(uint16_t deviceId) override;
  PhysicalDevice *getPd(EnclSlotId *slot) override;
  uint32_t getSingleEnclDevId(uint16_t *enclDevId) override;
  uint32_t getDgList(ArrayList<DiskGroup *> **groups) override;
  uint32_t getVdList(ArrayList<VirtualDisk *> **vds) override;
  uint32_t getPdList(ArrayList<PhysicalDevice *> **drives) override;
  uint32_t sortVdList(ArrayList<VirtualDisk *> *vds) override;
  uint32_t getPdListInLd(ArrayList<PhysicalDevice *> *list, uint8_t targetId) override;
  RmData *getRmData() const override { return rmData_; }

 private:
  void dropDriveList();

  RmData *rmData_;
  Adapter *adapter_ = nullptr;
  // Every drive of the controller, read once per snapshot; the list and its drives are the
  // manager's.
  ArrayList<PhysicalDevice *> *drives_ = nullptr;
};
