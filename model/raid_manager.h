// RaidManager: the RAID model's entry for one controller. getInstance makes one per
// controller on first use (a SnapShotRaidManager over the controller's RmData; at most 32 in
// a run) and keeps it until deleteInstances; the first call ever registers the model's
// factories.
//
// Operations the manager serves itself are virtual (a snapshot manager answers them from its
// snapshot; the base answers as a manager without snapshot: it forwards where the RmData has
// the operation, else "not there"). The others go to the RmData operation of the same name
// unchanged (the list in rm_data_ops.h).
//
// Status values: 0; 0xFFFFFFFF (-1) for a missing element, list, manager or snapshot or a
// refused request; firmware statuses passed on; and the manager's own codes (firmware-code
// numbers): 1 to 12 of the drive-group and enclosure checks, 26 at the virtual-drive limit,
// 28 while a drive of the group rebuilds. Outputs are written only on success.
//
// Lifetimes: lists handed out by the manager stay the manager's; lists from RmData
// operations are the caller's. A rebuild of the snapshot (initialize) never deletes what an
// earlier snapshot handed out: the old snapshot is kept, unchanged, until deleteInstances at
// the end of the run, so a pointer taken before a rebuild stays valid (and describes the
// controller as it was then); re-fetch after a rebuild to see the new state.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "core/status.h"
#include "model/rm_data_forwards.h"

class Adapter;
class Array;
class Controller;
class DiskGroup;
class EnclSlotId;
class PdMixMatrix;
class PhysicalDevice;
class RmCfg;
class RmData;
class Spare;
class VdId;
class VirtualDisk;

// Codes of the manager's own: kRmVdLimitReached, kRmRebuildInProgress (core/status.h).

class RaidManager : private RmDataForwards {
 public:
  // The controller's manager, made on first use; null for a null controller, when no RmData
  // can be made for it, or when 32 managers exist already.
  static RaidManager *getInstance(Controller *controller);
  // Deletes every manager (the end of a run; tests).
  static void deleteInstances();
  static constexpr uint8_t kMaxInstances = 32;

  // Makes the managers in place of the snapshot manager over the controller's RmData (tests);
  // null restores it. Answers the previous maker.
  typedef RaidManager *(*Maker)(Controller *controller);
  static Maker setMaker(Maker maker);

  // Deletes the RmData.
  virtual ~RaidManager();
  Controller *getController() const { return controller_; }
  virtual RmData *getRmData() const { return ownRmData(); }

  // Served by the manager.
  virtual PhysicalDevice *getPd(uint16_t deviceId);
  virtual PhysicalDevice *getPd(EnclSlotId *slot);
  // The device id of the controller's only enclosure (0xFFFF for none): 0; 1 several
  // enclosures; 2 a drive without enclosure.
  virtual uint32_t getSingleEnclDevId(uint16_t *enclDevId);
  // Rebuilds the snapshot.
  virtual uint32_t initialize();
  virtual uint32_t getRmCfg(RmCfg **cfg);
  // The controller's Adapter facade, made once per snapshot.
  virtual uint32_t getAdapter(Adapter **adapter);
  virtual uint32_t getDgList(ArrayList<DiskGroup *> **groups);
  virtual uint32_t getVd(VdId *id, VirtualDisk **vd);
  virtual uint32_t deleteVd(VdId *id, uint8_t skipOsCheck, uint8_t option4, uint8_t option6);
  virtual uint32_t getVdList(ArrayList<VirtualDisk *> **vds);
  virtual uint32_t getArrayList(ArrayList<Array *> **arrays);
  virtual uint32_t getHspList(ArrayList<Spare *> **spares);
  virtual uint32_t getPdList(ArrayList<PhysicalDevice *> **drives);
  virtual uint32_t getUncfgPdList(ArrayList<PhysicalDevice *> **drives);
  virtual uint32_t getSystemPdList(ArrayList<PhysicalDevice *> **drives);
  // A new list (the caller's) of the configurable unconfigured drives, smallest coerced size
  // first; 12 when there is none.
  virtual uint32_t getConfigurablePdList(ArrayList<PhysicalDevice *> **drives, bool sataOnly);
  // A new drive list read from the controller now (the caller's, with its drives).
  virtual uint32_t getUpdatedPdList(ArrayList<PhysicalDevice *> **drives);
  virtual uint32_t isSuitableReplacement(PhysicalDevice *pd, PhysicalDevice *candidate,
                                         uint8_t *suitable);
  // The number of foreign configurations (read once per run), -1 when it cannot be read.
  virtual int32_t getFrnCfgCount(uint8_t *status);
  virtual uint32_t getFrnRmCfg(RmCfg **cfg, uint8_t index, uint8_t afterImport);
  virtual uint32_t importFrnCfg(uint8_t index);
  virtual uint32_t isConfigOnFreshPdAllowed(uint8_t *allowed, uint8_t *nonPiDriveSeen);
  virtual uint32_t isConfigOnFreeSpaceAllowed(DiskGroup *group, uint8_t *allowed);
  virtual uint32_t isPdConfigurable(PhysicalDevice *pd, uint8_t *configurable);
  virtual uint32_t isPdUsableForArray(PhysicalDevice *pd, Array *array, uint8_t *usable);
  virtual uint32_t isHspValidForArray(Spare *spare, Array *array, uint8_t *valid);
  virtual bool IsPdMixAllowed(PhysicalDevice *a, PhysicalDevice *b);
  virtual bool isPdMixAllowedWithPds(PhysicalDevice *pd, ArrayList<PhysicalDevice *> *drives);
  // The existing drive group the span drive lists name (null for unconfigured drives).
  virtual uint32_t getDGForPdLists(List<ArrayList<PhysicalDevice *> *> *spans, DiskGroup **group,
                                   uint8_t mode);
  // The firmware status of the last recorded firmware failure (the record is cleared), or 0.
  virtual uint8_t getLastErrorStatus();
  // Builds the snapshot of a configuration record of `length` bytes instead of the
  // controller's (the drive lists stay).
  virtual uint32_t setVxCfgData(uint8_t *config, uint32_t length);
  virtual uint32_t sortVdList(ArrayList<VirtualDisk *> *vds);
  virtual uint32_t getPdListInLd(ArrayList<PhysicalDevice *> *list, uint8_t targetId);
  // The manager's drive-mix matrix; null before its first snapshot.
  virtual const PdMixMatrix *getMixMatrix() const { return nullptr; }

  // Forwarded unchanged.
  using RmDataForwards::CreateSvd;
  using RmDataForwards::SpinUpPds;
  using RmDataForwards::addVd;
  using RmDataForwards::clearConfiguration;
  using RmDataForwards::clearFrnCfg;
  using RmDataForwards::commitAutoConfig;
  using RmDataForwards::commitConfig;
  using RmDataForwards::createAutoConfig;
  using RmDataForwards::getControllerStatus;
  using RmDataForwards::getEKMLockedFrgPDCnt;
  using RmDataForwards::getEmptyVd;
  using RmDataForwards::getEnclConnId;
  using RmDataForwards::getEnclCount;
  using RmDataForwards::getEnclDevId;
  using RmDataForwards::getEnclListInfo;
  using RmDataForwards::getEnclPDInfo;
  using RmDataForwards::getLdVfMap;
  using RmDataForwards::getLockedForeignPDCount;
  using RmDataForwards::getNonOptVdCount;
  using RmDataForwards::getOrphanPdList;
  using RmDataForwards::getPdCount;
  using RmDataForwards::getPinnedTargetIdsList;
  using RmDataForwards::getSKVdCount;
  using RmDataForwards::getSSDCachingStatus;
  using RmDataForwards::getSnapshotInfo;
  using RmDataForwards::getSscdTargetIdsList;
  using RmDataForwards::getSwiftkeepState;
  using RmDataForwards::getVdCount;
  using RmDataForwards::getViewInfo;
  using RmDataForwards::getViewList;
  using RmDataForwards::getVxCfgData;
  using RmDataForwards::getVxExtEnclList;
  using RmDataForwards::getVxLDVFMapAffiliationList;
  using RmDataForwards::isAnyVDhasOS;
  using RmDataForwards::isDriveMissing;
  using RmDataForwards::isEnclFaulty;
  using RmDataForwards::isPdOptimal;
  using RmDataForwards::isTargetIdUsed;
  using RmDataForwards::isVdOptimal;
  using RmDataForwards::restoreConfiguration;
  using RmDataForwards::saveConfiguration;
  using RmDataForwards::setLdVfMap;
  using RmDataForwards::setSscdTargetIdsList;
  using RmDataForwards::setVxLDVFMapAffiliationList;
  using RmDataForwards::snapshotQuery;

 protected:
  // rmData: owned (deleted with the manager); may be null.
  explicit RaidManager(Controller *controller, RmData *rmData = nullptr)
      : RmDataForwards(rmData), controller_(controller) {}
  RaidManager(const RaidManager &) = delete;
  RaidManager &operator=(const RaidManager &) = delete;

  using RmDataForwards::rmData;

 private:
  Controller *controller_;
};
