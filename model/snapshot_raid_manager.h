// SnapShotRaidManager: the RAID manager of a firmware-frame controller. initialize reads the
// controller's adapter, its unconfigured and system drives and its configuration once and
// keeps them as the snapshot every later question of the command is answered from; changes
// and data the snapshot does not hold go to the RmData. On top of the snapshot it decides
// which drives may be mixed, built into or used to replace arrays, whether a new virtual
// drive fits, and which drive group a set of span drive lists names.
//
// A rebuild keeps the previous snapshot (adapter, lists, configuration snapshot) unchanged
// until the manager is deleted, so nothing handed out before it is ever left dangling. A
// rebuild asked for while nothing changed on the controller (no write, no wait, no new
// command: its read generation stands) keeps the current snapshot: one per command.
#pragma once

#include <cstdint>

#include "model/pd_mix_matrix.h"
#include "model/raid_manager.h"

class SnapShotRaidManager : public RaidManager {
 public:
  // rmData: owned.
  SnapShotRaidManager(Controller *controller, RmData *rmData);
  ~SnapShotRaidManager() override;

  PhysicalDevice *getPd(uint16_t deviceId) override;
  PhysicalDevice *getPd(EnclSlotId *slot) override;
  uint32_t getSingleEnclDevId(uint16_t *enclDevId) override;
  uint32_t initialize() override;
  uint32_t getRmCfg(RmCfg **cfg) override;
  uint32_t getAdapter(Adapter **adapter) override;
  uint32_t getDgList(ArrayList<DiskGroup *> **groups) override;
  uint32_t getVd(VdId *id, VirtualDisk **vd) override;
  uint32_t deleteVd(VdId *id, uint8_t skipOsCheck, uint8_t option4, uint8_t option6) override;
  uint32_t getVdList(ArrayList<VirtualDisk *> **vds) override;
  uint32_t getArrayList(ArrayList<Array *> **arrays) override;
  uint32_t getHspList(ArrayList<Spare *> **spares) override;
  uint32_t getPdList(ArrayList<PhysicalDevice *> **drives) override;
  uint32_t getUncfgPdList(ArrayList<PhysicalDevice *> **drives) override;
  uint32_t getSystemPdList(ArrayList<PhysicalDevice *> **drives) override;
  uint32_t getConfigurablePdList(ArrayList<PhysicalDevice *> **drives, bool sataOnly) override;
  uint32_t isSuitableReplacement(PhysicalDevice *pd, PhysicalDevice *candidate,
                                 uint8_t *suitable) override;
  int32_t getFrnCfgCount(uint8_t *status) override;
  uint32_t getFrnRmCfg(RmCfg **cfg, uint8_t index, uint8_t afterImport) override;
  uint32_t importFrnCfg(uint8_t index) override;
  uint32_t isConfigOnFreshPdAllowed(uint8_t *allowed, uint8_t *nonPiDriveSeen) override;
  uint32_t isConfigOnFreeSpaceAllowed(DiskGroup *group, uint8_t *allowed) override;
  uint32_t isPdUsableForArray(PhysicalDevice *pd, Array *array, uint8_t *usable) override;
  uint32_t isHspValidForArray(Spare *spare, Array *array, uint8_t *valid) override;
  bool IsPdMixAllowed(PhysicalDevice *a, PhysicalDevice *b) override;
  bool isPdMixAllowedWithPds(PhysicalDevice *pd, ArrayList<PhysicalDevice *> *drives) override;
  uint32_t getDGForPdLists(List<ArrayList<PhysicalDevice *> *> *spans, DiskGroup **group,
                           uint8_t mode) override;
  uint32_t setVxCfgData(uint8_t *config, uint32_t length) override;
  const PdMixMatrix *getMixMatrix() const override;

  // Snapshots kept since the manager was made (the current one not counted).
  uint16_t retiredSnapshotCount() const;

 private:
  // What one build of the snapshot made; the lists point at drives of the RmData.
  struct Snapshot {
    Adapter *adapter = nullptr;
    ArrayList<PhysicalDevice *> *drives = nullptr;  // unconfigured, system, then array drives
    ArrayList<PhysicalDevice *> *uncfg = nullptr;
    ArrayList<PhysicalDevice *> *system = nullptr;
    RmCfg *cfg = nullptr;
    bool empty() const;
    // Deletes what the snapshot holds and clears it.
    void clear();
  };
  // Moves the current snapshot to the kept ones and starts an empty one.
  void retireSnapshot();
  bool hasSnapshot() const;
  // The VD count and the controller's maximum: 0, or the failing status.
  uint32_t vdCountAndLimit(uint8_t *count, uint8_t *limit);
  uint32_t spanArrayMatch(List<ArrayList<PhysicalDevice *> *> *spans, bool *degraded);
  uint32_t usableWithArray(PhysicalDevice *pd, Array *array, bool testConfigurable,
                           uint8_t *usable);

  Snapshot current_;
  ArrayList<Snapshot *> retired_;
  bool initialized_ = false;
  // The current snapshot was built whole from the controller, under this read generation
  // (Controller::readGeneration): until the generation moves, a rebuild would read the same.
  bool builtFromController_ = false;
  uint64_t builtGeneration_ = 0;
  int32_t foreignCount_ = -1;
  PdMixMatrix matrix_;
};
