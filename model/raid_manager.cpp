#include "model/raid_manager.h"

#include <new>

#include "data/config/rm_data.h"
#include "data/config/rm_data_factory.h"
#include "model/adapter.h"
#include "model/encl_slot_id.h"
#include "model/physical_device.h"

namespace {

ArrayList<RaidManager *> &managers() {
  static ArrayList<RaidManager *> list(4);
  return list;
}

RaidManager::Maker &installedMaker() {
  static RaidManager::Maker maker = nullptr;
  return maker;
}

// Answers of the snapshot's own lists until the snapshot is built: none.
const uint32_t kNoSnapshot = 0xFFFFFFFFu;

} // namespace

RaidManager *RaidManager::getInstance(Controller *controller) {
  static bool registered = (registerModelFactories(), true);
  (void)registered;
  if (controller == nullptr) {
    return nullptr;
  }
  ArrayList<RaidManager *> &all = managers();
  for (uint16_t i = 0; i < all.getCount(); ++i) {
    if (all.get(i)->getController() == controller) {
      return all.get(i);
    }
  }
  if (installedMaker() != nullptr) {
    RaidManager *made = installedMaker()(controller);
    if (made != nullptr) all.add(made);
    return made;
  }
  RmDataFactory *factory = RmDataFactory::getInstance();
  RmData *rmData = factory != nullptr ? factory->create(controller) : nullptr;
  if (rmData == nullptr) {
    return nullptr;
  }
  RaidManager *manager = new (std::nothrow) SnapShotRaidManager(controller, rmData);
  if (manager == nullptr) {
    delete rmData;
    return nullptr;
  }
  uint16_t before = all.getCount();
  all.add(manager);
  if (all.getCount() == before) {
    delete manager;
    return nullptr;
  }
  return manager;
}

RaidManager::Maker RaidManager::setMaker(Maker maker) {
  Maker previous = installedMaker();
  installedMaker() = maker;
  return previous;
}

void RaidManager::deleteInstances() {
  ArrayList<RaidManager *> &all = managers();
  while (all.getCount() > 0) {
    RaidManager *manager = all.get(static_cast<uint16_t>(all.getCount() - 1));
    all.remove(static_cast<uint16_t>(all.getCount() - 1));
    delete manager;
  }
}

SnapShotRaidManager::SnapShotRaidManager(Controller *controller, RmData *rmData)
    : RaidManager(controller), rmData_(rmData) {}

SnapShotRaidManager::~SnapShotRaidManager() {
  dropDriveList();
  delete adapter_;
  delete rmData_;
}

void SnapShotRaidManager::dropDriveList() {
  if (drives_ == nullptr) return;
  for (uint16_t i = 0; i < drives_->getCount(); ++i) delete drives_->get(i);
  delete drives_;
  drives_ = nullptr;
}

uint32_t SnapShotRaidManager::initialize() {
  dropDriveList();
  return rmData_->initialize();
}

uint32_t SnapShotRaidManager::getAdapter(Adapter **adapter) {
  if (adapter == nullptr) {
    return 0xFFFFFFFFu;
  }
  if (adapter_ == nullptr) {
    uint32_t status = rmData_->createAdapter(&adapter_);
    if (status != 0) {
      adapter_ = nullptr;
      return status;
    }
  }
  *adapter = adapter_;
  return 0;
}

PhysicalDevice *SnapShotRaidManager::getPd(uint16_t deviceId) { return rmData_->getPd(deviceId); }

uint32_t SnapShotRaidManager::getPdListInLd(ArrayList<PhysicalDevice *> *list, uint8_t targetId) {
  return rmData_->getPdListInLd(list, targetId);
}

// Only drives (SCSI device types 0 and 1) are matched; a drive whose address cannot be read
// ends the walk.
PhysicalDevice *SnapShotRaidManager::getPd(EnclSlotId *slot) {
  if (slot == nullptr) return nullptr;
  ArrayList<PhysicalDevice *> *drives = nullptr;
  if (getPdList(&drives) == 0) {
    for (uint16_t i = 0; i < drives->getCount(); ++i) {
      PhysicalDevice *pd = drives->get(i);
      uint8_t type = 255;
      if (pd->getDeviceType(&type) != 0 || type > 1) continue;
      uint16_t encl = 0;
      uint8_t number = 0;
      if (pd->getEnclDeviceId(&encl) != 0 || pd->getSlotNumber(&number) != 0) break;
      if (encl == slot->getEnclId() && number == slot->getSlotId()) return pd;
    }
  }
  return rmData_->getPd(slot);
}

uint32_t SnapShotRaidManager::getSingleEnclDevId(uint16_t *) { return kNoSnapshot; }

uint32_t SnapShotRaidManager::getDgList(ArrayList<DiskGroup *> **) { return kNoSnapshot; }

uint32_t SnapShotRaidManager::getVdList(ArrayList<VirtualDisk *> **) { return kNoSnapshot; }

uint32_t SnapShotRaidManager::getPdList(ArrayList<PhysicalDevice *> **drives) {
  if (drives == nullptr) return kNoSnapshot;
  if (drives_ == nullptr) {
    const uint32_t status = rmData_->getPdList(&drives_);
    if (status != 0) {
      drives_ = nullptr;
      return status;
    }
  }
  *drives = drives_;
  return 0;
}

uint32_t SnapShotRaidManager::sortVdList(ArrayList<VirtualDisk *> *vds) {
  return rmData_->sortVdList(vds);
}
