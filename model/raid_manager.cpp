/*
 * Keeps a process-wide table of managers, one per controller, and supplies the answers of a
 * manager that has no snapshot. getInstance searches the table first and makes a manager only on a
 * miss, through an installed maker or else by wrapping a new RmData in a SnapShotRaidManager. The
 * base operations below either pass the request to the RmData or report failure without touching
 * their outputs. Pointers from getInstance are good until deleteInstances, which empties the
 * table.
 */
#include "model/raid_manager.h"

#include <new>

#include "core/app_log.h"
#include "core/status.h"
#include "core/system.h"
#include "model/physical_device.h"
#include "model/rm_data.h"
#include "model/rm_data_factory.h"
#include "model/snapshot_raid_manager.h"

namespace {

// Entries 0 to count - 1 are in use, in order of creation; initialised records that the factories
// are registered and outlives deleteInstances.
struct InstanceTable {
  RaidManager *entries[RaidManager::kMaxInstances] = {};
  uint8_t count = 0;
  bool initialised = false;
};

InstanceTable &instances() {
  static InstanceTable table;
  return table;
}

// A function-local static, so the maker exists before its first use whatever the order of static
// initialisation; null selects the default path in makeManager.
RaidManager::Maker &installedMaker() {
  static RaidManager::Maker maker = nullptr;
  return maker;
}

// An installed maker replaces the whole default path, so no RmData is created here for it and its
// null answer is passed on.
RaidManager *makeManager(Controller *controller) {
  if (installedMaker() != nullptr) return installedMaker()(controller);
  RmDataFactory *factory = RmDataFactory::getInstance();
  RmData *rmData = factory != nullptr ? factory->create(controller) : nullptr;
  if (rmData == nullptr) return nullptr;
  RaidManager *manager = new (std::nothrow) SnapShotRaidManager(controller, rmData);
  // Without a manager nobody has taken over the RmData, so it has to be deleted here.
  if (manager == nullptr) delete rmData;
  return manager;
}

} // namespace

RaidManager *RaidManager::getInstance(Controller *controller) {
  InstanceTable &table = instances();
  // This runs before the null check, so even a call with a null controller registers the
  // factories, and it comes before makeManager, which relies on a factory.
  if (!table.initialised) {
    for (RaidManager *&entry : table.entries) entry = nullptr;
    registerModelFactories();
    table.initialised = true;
  }
  if (controller == nullptr) return nullptr;
  // Controllers are matched by pointer, not by id: another Controller object gets a manager of its
  // own.
  for (uint8_t i = 0; i < table.count; ++i) {
    if (table.entries[i] != nullptr && table.entries[i]->getController() == controller) {
      return table.entries[i];
    }
  }
  appLog(AppLogLevel::EVERYTHING, "initializing the RaidManager Instance ");
  // The limit is tested after the search, so with 32 managers the known controllers are still
  // served and only a new one is refused.
  if (table.count >= kMaxInstances) {
    appLog(AppLogLevel::WARNING, "RaidManager::getInstance: %u managers exist, no more",
           unsigned(kMaxInstances));
    return nullptr;
  }
  RaidManager *manager = makeManager(controller);
  // A failure leaves no entry behind, so the next call for this controller tries again.
  if (manager == nullptr) return nullptr;
  table.entries[table.count++] = manager;
  return manager;
}

// Managers already in the table stay; the new maker counts only for controllers that have no entry
// yet.
RaidManager::Maker RaidManager::setMaker(Maker maker) {
  Maker previous = installedMaker();
  installedMaker() = maker;
  return previous;
}

// Every pointer obtained from getInstance dangles afterwards. Since initialised stays set, a later
// getInstance makes new managers without registering the factories again.
void RaidManager::deleteInstances() {
  InstanceTable &table = instances();
  for (uint8_t i = 0; i < table.count; ++i) {
    delete table.entries[i];
    table.entries[i] = nullptr;
  }
  table.count = 0;
}

// Ownership of the RmData passed to the constructor ends here; a null one is harmless to delete.
RaidManager::~RaidManager() { delete ownRmData(); }

// A manager without snapshot: what the RmData answers where it has the operation with the
// same meaning, "not there" otherwise.
PhysicalDevice *RaidManager::getPd(uint16_t deviceId) { return rmData()->getPd(deviceId); }
PhysicalDevice *RaidManager::getPd(EnclSlotId *slot) { return rmData()->getPd(slot); }
uint32_t RaidManager::getSingleEnclDevId(uint16_t *) { return kStatusFailure; }
uint32_t RaidManager::initialize() { return rmData()->initialize(); }
uint32_t RaidManager::getRmCfg(RmCfg **) { return kStatusFailure; }
uint32_t RaidManager::getAdapter(Adapter **) { return kStatusFailure; }
uint32_t RaidManager::getDgList(ArrayList<DiskGroup *> **) { return kStatusFailure; }
uint32_t RaidManager::getVd(VdId *, VirtualDisk **) { return kStatusFailure; }
uint32_t RaidManager::deleteVd(VdId *id, uint8_t skipOsCheck, uint8_t option4, uint8_t option6) {
  return rmData()->deleteVd(id, skipOsCheck, option4, option6);
}
uint32_t RaidManager::getVdList(ArrayList<VirtualDisk *> **) { return kStatusFailure; }
uint32_t RaidManager::getArrayList(ArrayList<Array *> **) { return kStatusFailure; }
uint32_t RaidManager::getHspList(ArrayList<Spare *> **) { return kStatusFailure; }
uint32_t RaidManager::getPdList(ArrayList<PhysicalDevice *> **) { return kStatusFailure; }
uint32_t RaidManager::getUncfgPdList(ArrayList<PhysicalDevice *> **) { return kStatusFailure; }
uint32_t RaidManager::getSystemPdList(ArrayList<PhysicalDevice *> **) { return kStatusFailure; }
uint32_t RaidManager::getConfigurablePdList(ArrayList<PhysicalDevice *> **, bool) {
  return kStatusFailure;
}
// Unlike getPdList this needs no snapshot, because the RmData supplies the list.
uint32_t RaidManager::getUpdatedPdList(ArrayList<PhysicalDevice *> **drives) {
  return rmData()->getPdList(drives);
}
uint32_t RaidManager::isSuitableReplacement(PhysicalDevice *, PhysicalDevice *, uint8_t *) {
  return kStatusFailure;
}
int32_t RaidManager::getFrnCfgCount(uint8_t *status) { return rmData()->getFrnCfgCount(status); }
uint32_t RaidManager::getFrnRmCfg(RmCfg **cfg, uint8_t index, uint8_t afterImport) {
  return rmData()->getFrnRmCfg(cfg, index, afterImport);
}
uint32_t RaidManager::importFrnCfg(uint8_t index) { return rmData()->importFrnCfg(index); }
uint32_t RaidManager::isConfigOnFreshPdAllowed(uint8_t *, uint8_t *) { return kStatusFailure; }
uint32_t RaidManager::isConfigOnFreeSpaceAllowed(DiskGroup *, uint8_t *) { return kStatusFailure; }
// The drive answers for itself, so this works without a snapshot; only a null drive fails.
uint32_t RaidManager::isPdConfigurable(PhysicalDevice *pd, uint8_t *configurable) {
  return pd != nullptr ? pd->isConfigurable(configurable) : kStatusFailure;
}
uint32_t RaidManager::isPdUsableForArray(PhysicalDevice *, Array *, uint8_t *) { return kStatusFailure; }
uint32_t RaidManager::isHspValidForArray(Spare *, Array *, uint8_t *) { return kStatusFailure; }
// With no status to return, the two mix checks refuse every pairing, since there is no matrix to
// consult.
bool RaidManager::IsPdMixAllowed(PhysicalDevice *, PhysicalDevice *) { return false; }
bool RaidManager::isPdMixAllowedWithPds(PhysicalDevice *, ArrayList<PhysicalDevice *> *) {
  return false;
}
uint32_t RaidManager::getDGForPdLists(List<ArrayList<PhysicalDevice *> *> *, DiskGroup **,
                                      uint8_t) {
  return kStatusFailure;
}
uint32_t RaidManager::setVxCfgData(uint8_t *, uint32_t) { return kStatusFailure; }
uint32_t RaidManager::sortVdList(ArrayList<VirtualDisk *> *vds) {
  return rmData()->sortVdList(vds);
}
uint32_t RaidManager::getPdListInLd(ArrayList<PhysicalDevice *> *list, uint8_t targetId) {
  return rmData()->getPdListInLd(list, targetId);
}

// Bits 16 to 23 must hold 1 and the low 16 bits must not be zero for the error to count as a
// firmware one. For example, 0x0001000C gives 12, while 0x0002000C gives 0 because its source byte
// is 2. The top byte is ignored and only the low byte is returned, so 0x00010100 also gives 0.
uint8_t RaidManager::getLastErrorStatus() {
  const uint32_t last = getLastError();
  const bool firmware = ((last >> 16) & 0xFF) == 1 && (last & 0xFFFF) != 0;
  return firmware ? static_cast<uint8_t>(last & 0xFF) : 0;
}
