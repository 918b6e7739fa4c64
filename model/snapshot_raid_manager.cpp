/*
 * Answers questions about a RAID controller from one cached build of its adapter, drive lists and
 * configuration, and asks the RmData for the rest. initialize fills current_, and the getters hand
 * out its members, which stay the manager's. A rebuild moves the old pieces to retired_ while
 * memory allows, so pointers given out earlier stay usable. builtFromController_ and
 * builtGeneration_ decide whether a rebuild is needed; loading another configuration or reading a
 * foreign one clears the flag. Drive and virtual drive lookups that find no match in the snapshot
 * go on to the RmData.
 */
#include "model/snapshot_raid_manager.h"

#include <new>

#include "access/controller.h"
#include "core/app_log.h"
#include "core/status.h"
#include "core/system.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/disk_group.h"
#include "model/encl_slot_id.h"
#include "model/physical_device.h"
#include "model/pd_id.h"
#include "model/rm_cfg.h"
#include "model/spare.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"

namespace {

constexpr uint16_t kNoDevice = 0xFFFF;

// The device id of a drive: its id's when it has one (no firmware request), else its data's.
bool deviceIdOf(PhysicalDevice *pd, uint16_t *id) {
  if (pd == nullptr) return false;
  if (const PdIdVki *known = dynamic_cast<const PdIdVki *>(pd->getId())) {
    *id = known->getDeviceId();
    return true;
  }
  return pd->getDeviceId(id) == 0;
}

void appendAll(ArrayList<PhysicalDevice *> *to, ArrayList<PhysicalDevice *> *from) {
  for (uint16_t i = 0; from != nullptr && i < from->getCount(); ++i) to->add(from->get(i));
}

// The list stays the manager's. A null list means that part was not built: the caller gets a
// failure and its pointer is left unwritten.
template <class T>
uint32_t answerList(ArrayList<T> *list, ArrayList<T> **out) {
  if (out == nullptr || list == nullptr) return kStatusFailure;
  *out = list;
  return 0;
}

} // namespace

bool SnapShotRaidManager::Snapshot::empty() const {
  return adapter == nullptr && drives == nullptr && uncfg == nullptr && system == nullptr &&
         cfg == nullptr;
}

// The lists only point at drives, which belong to the RmData. The reset at the end nulls the
// pointers, so a second clear deletes nothing twice.
void SnapShotRaidManager::Snapshot::clear() {
  delete drives;
  delete uncfg;
  delete cfg;
  delete adapter;
  delete system;
  *this = Snapshot();
}

SnapShotRaidManager::SnapShotRaidManager(Controller *controller, RmData *rmData)
    : RaidManager(controller, rmData), retired_(4) {}

// The snapshots go before the RmData (the base deletes it), whose drives they point at.
SnapShotRaidManager::~SnapShotRaidManager() {
  current_.clear();
  // Newest first. The index runs one above the entry, because an unsigned i counting down to 0
  // could not end on i >= 0: with 3 kept, i is 3, 2, 1 and the entries are 2, 1, 0.
  for (uint16_t i = retired_.getCount(); i > 0; --i) {
    Snapshot *kept = retired_.get(static_cast<uint16_t>(i - 1));
    kept->clear();
    delete kept;
  }
}

uint16_t SnapShotRaidManager::retiredSnapshotCount() const { return retired_.getCount(); }

// Ownership moves by copying the pointers to a heap Snapshot and then emptying current_; Snapshot
// has no destructor, so neither step deletes what they point at.
void SnapShotRaidManager::retireSnapshot() {
  if (current_.empty()) return;
  Snapshot *kept = new (std::nothrow) Snapshot(current_);
  const uint16_t before = retired_.getCount();
  if (kept != nullptr) retired_.add(kept);
  // An unchanged count is how a failed add shows, and it also covers a kept that could not be
  // allocated.
  if (retired_.getCount() == before) {
    // Out of memory: nothing can be kept, so the old snapshot has to go.
    appLog(AppLogLevel::WARNING, "SnapShotRaidManager: previous snapshot released");
    // Frees only the copied struct; the pieces it names are still held by current_ and are deleted
    // by the clear that follows.
    delete kept;
    current_.clear();
  }
  current_ = Snapshot();
}

// True once a configuration is held. getRmCfg and setVxCfgData can bring that about without any
// drive list, so code using current_.drives still has to test it for null.
bool SnapShotRaidManager::hasSnapshot() const { return current_.cfg != nullptr; }

uint32_t SnapShotRaidManager::initialize() {
  appLog(AppLogLevel::INFO, "Entering SnapShotRaidManager::initialize");
  Controller *controller = getController();
  // One snapshot per command: nothing changed on the controller since the last build, so
  // that build still describes it.
  if (builtFromController_ && hasSnapshot() && controller != nullptr &&
      builtGeneration_ == controller->readGeneration()) {
    appLog(AppLogLevel::INFO, "Exiting SnapShotRaidManager::initialize unchanged");
    return 0;
  }
  // Read before the build, not after. If it moves from 7 to 8 while the data is being read, 7 is
  // stored and the next initialize sees a difference and rebuilds.
  const uint64_t generation = controller != nullptr ? controller->readGeneration() : 0;
  // Cleared before anything can fail, so the early return below cannot leave a partial build
  // marked as reusable.
  builtFromController_ = false;
  retireSnapshot();
  // Set even if the build fails later: the drive list getters start a build only while this is
  // false, so they do not repeat a failed one. getDgList tests hasSnapshot instead and does try
  // again.
  initialized_ = true;
  rmData()->initialize();
  Adapter *adapter = nullptr;
  uint32_t status = rmData()->createAdapter(&adapter);
  if (status != 0) return status;
  current_.adapter = adapter;

  uint32_t result = rmData()->getUncfgPdList(&current_.uncfg);
  if (result == 0) {
    current_.drives = new (std::nothrow) ArrayList<PhysicalDevice *>(4);
    if (current_.drives == nullptr) result = kStatusFailure;
  }
  if (result == 0) {
    appendAll(current_.drives, current_.uncfg);
    ArrayList<PhysicalDevice *> *system = nullptr;
    // A failure here does not fail the build: current_.system stays null, and getSystemPdList then
    // answers kStatusFailure while the other lists work.
    if (rmData()->getSystemPdList(&system) == 0) {
      current_.system = system;
      appendAll(current_.drives, system);
    }
    result = rmData()->getRmCfg(&current_.cfg);
  }
  if (result == 0) {
    ArrayList<Array *> *arrays = current_.cfg->getArrayList();
    for (uint16_t a = 0; arrays != nullptr && a < arrays->getCount(); ++a) {
      ArrayList<PhysicalDevice *> *members = nullptr;
      // An array without readable drives (its record is missing) adds none; it is shown as
      // missing, not a reason to fail every command on the controller.
      if (arrays->get(a) == nullptr || arrays->get(a)->getPdList(&members) != 0) continue;
      for (uint16_t i = 0; i < members->getCount(); ++i) {
        uint16_t id = kNoDevice;
        // Drives without a usable id are left out, because getPd(deviceId) ends its walk at the
        // first entry whose id cannot be read.
        if (deviceIdOf(members->get(i), &id) && id != kNoDevice) {
          current_.drives->add(members->get(i));
        }
      }
    }
  }

  // Filled once and kept over later rebuilds. The SSD flag is passed before the HDD one, unlike
  // the order in which they are read.
  if (!matrix_.isFilled()) {
    uint8_t hddSsd = 0, hddMix = 0, ssdMix = 0;
    adapter->isAllowHDDSSDMix(&hddSsd);
    adapter->isAllowMixInLd(&hddMix);
    adapter->isAllowSSDMixInLd(&ssdMix);
    matrix_.initialize(hddSsd, ssdMix, hddMix);
  }
  appLog(AppLogLevel::INFO, "Exiting SnapShotRaidManager::initialize retCode = %d",
         static_cast<int>(result));
  // Only a build that got through every required step may be reused; after a failure the next
  // initialize starts over.
  builtFromController_ = result == 0;
  builtGeneration_ = generation;
  return result;
}

const PdMixMatrix *SnapShotRaidManager::getMixMatrix() const {
  return matrix_.isFilled() ? &matrix_ : nullptr;
}

// Makes the adapter on demand and stores it in current_, so the manager owns it and the next
// rebuild retires it with the rest.
uint32_t SnapShotRaidManager::getAdapter(Adapter **adapter) {
  if (adapter == nullptr) return kStatusFailure;
  if (current_.adapter == nullptr) {
    Adapter *made = nullptr;
    const uint32_t status = rmData()->createAdapter(&made);
    if (status != 0) return status;
    current_.adapter = made;
  }
  *adapter = current_.adapter;
  return 0;
}

// Can fill the configuration alone. hasSnapshot is then true, so getDgList answers from it without
// building the drive lists.
uint32_t SnapShotRaidManager::getRmCfg(RmCfg **cfg) {
  if (cfg == nullptr) return kStatusFailure;
  if (current_.cfg == nullptr) {
    RmCfg *made = nullptr;
    const uint32_t status = rmData()->getRmCfg(&made);
    if (status != 0) return status;
    current_.cfg = made;
  }
  *cfg = current_.cfg;
  return 0;
}

// Builds the snapshot when there is no configuration yet; the virtual drive, array and hot spare
// getters below fail in that case instead. The second test catches a build that failed.
uint32_t SnapShotRaidManager::getDgList(ArrayList<DiskGroup *> **groups) {
  if (!hasSnapshot()) initialize();
  if (!hasSnapshot()) return kStatusFailure;
  return answerList(current_.cfg->getDgList(), groups);
}

uint32_t SnapShotRaidManager::getVdList(ArrayList<VirtualDisk *> **vds) {
  return hasSnapshot() ? answerList(current_.cfg->getVdList(), vds) : kStatusFailure;
}

uint32_t SnapShotRaidManager::getArrayList(ArrayList<Array *> **arrays) {
  return hasSnapshot() ? answerList(current_.cfg->getArrayList(), arrays) : kStatusFailure;
}

uint32_t SnapShotRaidManager::getHspList(ArrayList<Spare *> **spares) {
  return hasSnapshot() ? answerList(current_.cfg->getHspList(), spares) : kStatusFailure;
}

// The drive lists are always the manager's: without a snapshot one is built first, so a
// caller never has to guess whether it owns the list it got.
uint32_t SnapShotRaidManager::getPdList(ArrayList<PhysicalDevice *> **drives) {
  if (!initialized_) initialize();
  return answerList(current_.drives, drives);
}

uint32_t SnapShotRaidManager::getUncfgPdList(ArrayList<PhysicalDevice *> **drives) {
  if (!initialized_) initialize();
  return answerList(current_.uncfg, drives);
}

uint32_t SnapShotRaidManager::getSystemPdList(ArrayList<PhysicalDevice *> **drives) {
  if (!initialized_) initialize();
  return answerList(current_.system, drives);
}

// An unreadable id ends the walk, and the RmData then answers, as it does when no drive matches.
PhysicalDevice *SnapShotRaidManager::getPd(uint16_t deviceId) {
  ArrayList<PhysicalDevice *> *drives = current_.drives;
  for (uint16_t i = 0; drives != nullptr && i < drives->getCount(); ++i) {
    uint16_t id = 0;
    if (!deviceIdOf(drives->get(i), &id)) break;
    if (id == deviceId) return drives->get(i);
  }
  return rmData()->getPd(deviceId);
}

// Only disks and tapes (SCSI device types 0 and 1) are matched; a drive whose address cannot
// be read ends the walk.
PhysicalDevice *SnapShotRaidManager::getPd(EnclSlotId *slot) {
  if (slot == nullptr) return nullptr;
  ArrayList<PhysicalDevice *> *drives = current_.drives;
  for (uint16_t i = 0; drives != nullptr && i < drives->getCount(); ++i) {
    PhysicalDevice *pd = drives->get(i);
    uint8_t type = 255;
    // The type starts at 255 so that one left unwritten is skipped too. Skipping goes on to the
    // next drive, unlike the break below.
    if (pd == nullptr || pd->getDeviceType(&type) != 0 || type > 1) continue;
    uint16_t encl = 0;
    uint8_t number = 0;
    if (pd->getEnclDeviceId(&encl) != 0 || pd->getSlotNumber(&number) != 0) break;
    if (encl == slot->getEnclId() && number == slot->getSlotId()) return pd;
  }
  return rmData()->getPd(slot);
}

// Virtual drives are matched by id value, not by id object, so the caller may pass an id of its
// own.
uint32_t SnapShotRaidManager::getVd(VdId *id, VirtualDisk **vd) {
  if (id == nullptr || vd == nullptr) return kStatusFailure;
  ArrayList<VirtualDisk *> *vds = hasSnapshot() ? current_.cfg->getVdList() : nullptr;
  for (uint16_t i = 0; vds != nullptr && i < vds->getCount(); ++i) {
    const VdId *own = vds->get(i) != nullptr ? dynamic_cast<const VdId *>(vds->get(i)->getId())
                                             : nullptr;
    if (own == nullptr) break;
    if (own->getValue() == id->getValue()) {
      // The status comes from the RmData but the element from the snapshot, so *vd is set even
      // when the status is not 0.
      const uint32_t status = rmData()->getVd(id, nullptr, true);
      *vd = vds->get(i);
      return status;
    }
  }
  VirtualDisk *made = nullptr;
  if (rmData()->getVd(id, &made) != 0 || made == nullptr) return kStatusFailure;
  *vd = made;
  return 0;
}

uint32_t SnapShotRaidManager::deleteVd(VdId *id, uint8_t skipOsCheck, uint8_t option4,
                                       uint8_t option6) {
  // The RmData goes first: if it refuses, the snapshot still lists the drive and the two keep
  // agreeing.
  const uint32_t status = rmData()->deleteVd(id, skipOsCheck, option4, option6);
  if (status != 0) return status;
  if (hasSnapshot()) current_.cfg->removeVd(id, skipOsCheck, option4, option6);
  return 0;
}

// Gives 0 and the id for one enclosure, 0 and 0xFFFF for none, 1 for several, and 2 when a drive
// reports 0xFFFF as its enclosure. With one enclosure and drives reporting 252 and 252 the answer
// is 252; with 252 and 0xFFFF it is 2.
uint32_t SnapShotRaidManager::getSingleEnclDevId(uint16_t *enclDevId) {
  if (enclDevId == nullptr) return kStatusFailure;
  uint32_t count = 0;
  if (getEnclCount(&count) != 0) return kStatusFailure;
  if (count == 0) {
    *enclDevId = kNoDevice;
    return 0;
  }
  if (count > 1) return 1;
  if (!hasSnapshot()) initialize();
  ArrayList<PhysicalDevice *> *drives = current_.drives;
  bool anyRead = false;
  uint16_t last = kNoDevice;
  for (uint16_t i = 0; drives != nullptr && i < drives->getCount(); ++i) {
    uint16_t encl = kNoDevice;
    if (drives->get(i) == nullptr || drives->get(i)->getEnclDeviceId(&encl) != 0) continue;
    if (encl == kNoDevice) return 2;
    last = encl;
    anyRead = true;
  }
  // No drive named an enclosure, so the one counted is asked for by index 0.
  if (!anyRead) {
    uint16_t only = kNoDevice;
    if (getEnclDevId(0, &only) != 0) return kStatusFailure;
    last = only;
  }
  *enclDevId = last;
  return 0;
}

namespace {

// The sort passes pointers to the list's slots, hence the double indirection. Sizes are compared,
// not subtracted, because a 64-bit difference such as 0x100000000 would become 0 when cut to an
// int.
int byCoercedSize(const void *a, const void *b) {
  PhysicalDevice *first = *static_cast<PhysicalDevice *const *>(a);
  PhysicalDevice *second = *static_cast<PhysicalDevice *const *>(b);
  uint64_t x = 0, y = 0;
  first->getCoercedSize(&x);
  second->getCoercedSize(&y);
  return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

// Unlike the other drive lists, this one is new and the caller must delete it; the drives in it
// are still shared. It is ordered from smallest to largest coerced size, and 12 means no drive
// qualified.
uint32_t SnapShotRaidManager::getConfigurablePdList(ArrayList<PhysicalDevice *> **drives,
                                                    bool sataOnly) {
  if (drives == nullptr) return kStatusFailure;
  ArrayList<PhysicalDevice *> *uncfg = nullptr;
  uint32_t status = getUncfgPdList(&uncfg);
  if (status != 0) return status;
  ArrayList<PhysicalDevice *> *list = new (std::nothrow) ArrayList<PhysicalDevice *>(4);
  if (list == nullptr) return kStatusFailure;
  for (uint16_t i = 0; i < uncfg->getCount(); ++i) {
    PhysicalDevice *pd = uncfg->get(i);
    if (pd == nullptr) {
      delete list;
      return kStatusFailure;
    }
    uint8_t configurable = 0, interface = 0;
    if (pd->isConfigurable(&configurable) != 0 || configurable == 0) continue;
    if (sataOnly && (pd->getDeviceInterface(&interface) != 0 || interface != 3)) continue;
    list->add(pd);
  }
  if (list->getCount() == 0) {
    delete list;
    return 12;
  }
  list->sort(&byCoercedSize);
  *drives = list;
  return 0;
}

// -1 stands for not known yet. Any negative answer is stored as -1, so a failure is asked again
// next time, while 0 counts as an answer and is kept.
int32_t SnapShotRaidManager::getFrnCfgCount(uint8_t *status) {
  if (foreignCount_ != -1) return foreignCount_;
  foreignCount_ = rmData()->getFrnCfgCount(status);
  if (foreignCount_ < 0) foreignCount_ = -1;
  return foreignCount_;
}

namespace {

// Requests for all foreign configurations at once need the controller's newer interface.
uint32_t allForeignAllowed(RaidManager *manager, uint8_t index) {
  Adapter *adapter = nullptr;
  uint32_t status = manager->getAdapter(&adapter);
  if (status != 0) return status;
  if (adapter == nullptr) return kStatusFailure;
  uint8_t supported = 0;
  status = adapter->isNewFrnCfgAPISupported(&supported);
  if (status != 0) return status;
  // Index 255 asks for all: it fails when supported is 0, while index 3 passes either way.
  return supported == 0 && index == 255 ? kStatusFailure : 0;
}

} // namespace

uint32_t SnapShotRaidManager::getFrnRmCfg(RmCfg **cfg, uint8_t index, uint8_t afterImport) {
  if (afterImport == 1) {
    const uint32_t status = allForeignAllowed(this, index);
    if (status != 0) return status;
  }
  // A foreign configuration marks the controller's drives with their foreign states: the
  // next rebuild makes them anew.
  builtFromController_ = false;
  return rmData()->getFrnRmCfg(cfg, index, afterImport);
}

uint32_t SnapShotRaidManager::importFrnCfg(uint8_t index) {
  const uint32_t status = allForeignAllowed(this, index);
  return status != 0 ? status : rmData()->importFrnCfg(index);
}

// Replaces only the configuration; the adapter and drive lists stay in current_. If the RmData
// rejects the data, nothing has changed.
uint32_t SnapShotRaidManager::setVxCfgData(uint8_t *config, uint32_t length) {
  RmCfg *made = nullptr;
  const uint32_t status = rmData()->setVxCfgData(config, length, &made);
  if (status != 0) return status;
  RmCfg *old = current_.cfg;
  current_.cfg = made;
  // The snapshot no longer shows the controller's own configuration.
  builtFromController_ = false;
  if (old == nullptr) return 0;
  // The old snapshot is kept for whoever holds its elements; drives it linked and the new one
  // did not take are let go of it.
  ArrayList<Array *> *arrays = old->getArrayList();
  for (uint16_t a = 0; arrays != nullptr && a < arrays->getCount(); ++a) {
    ArrayList<PhysicalDevice *> *members = nullptr;
    if (arrays->get(a) == nullptr || arrays->get(a)->getPdList(&members) != 0) continue;
    for (uint16_t i = 0; i < members->getCount(); ++i) {
      if (members->get(i) != nullptr) members->get(i)->dropArray(arrays->get(a));
    }
  }
  ArrayList<Spare *> *spares = old->getSpareList();
  for (uint16_t s = 0; spares != nullptr && s < spares->getCount(); ++s) {
    PhysicalDevice *pd = nullptr;
    // Spare::getPd fails when no drive is linked, so pd is not null here.
    if (spares->get(s) != nullptr && spares->get(s)->getPd(&pd) == 0) pd->dropSpare(spares->get(s));
  }
  // This kept snapshot holds just the old configuration; its other members stay null, which the
  // destructor's clear accepts.
  Snapshot *kept = new (std::nothrow) Snapshot();
  const uint16_t before = retired_.getCount();
  if (kept != nullptr) {
    kept->cfg = old;
    retired_.add(kept);
  }
  if (retired_.getCount() == before) {
    // Detached first, so that old has one owner when it is deleted below.
    if (kept != nullptr) kept->cfg = nullptr;
    delete kept;
    delete old;
  }
  return 0;
}
