// RaidManager: the RAID model's entry for one controller. getInstance makes one per
// controller on first use (a SnapShotRaidManager over the controller's RmData); the first call
// ever registers the model's factories. This holds what the data objects call themselves; the
// snapshot and the forwarding of the other RmData operations are added beside it.
#pragma once

#include <cstdint>

#include "core/list.h"

class Adapter;
class Controller;
class PhysicalDevice;
class RmData;

class RaidManager {
 public:
  // The controller's manager, made on first use; null for a null controller or when no RmData
  // can be made for it.
  static RaidManager *getInstance(Controller *controller);
  // Deletes every manager (the end of a run; tests).
  static void deleteInstances();

  virtual ~RaidManager() {}
  Controller *getController() const { return controller_; }

  // Drops and rebuilds what the manager and its RmData hold.
  virtual uint32_t initialize() = 0;
  // The controller's Adapter facade, made once and kept: 0, or the failure.
  virtual uint32_t getAdapter(Adapter **adapter) = 0;
  // The drive of that device id, null when none can be had.
  virtual PhysicalDevice *getPd(uint16_t deviceId) = 0;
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
  uint32_t getPdListInLd(ArrayList<PhysicalDevice *> *list, uint8_t targetId) override;
  RmData *getRmData() const override { return rmData_; }

 private:
  RmData *rmData_;
  Adapter *adapter_ = nullptr;
};
