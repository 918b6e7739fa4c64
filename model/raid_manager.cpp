#include "model/raid_manager.h"

#include <new>

#include "data/config/rm_data.h"
#include "data/config/rm_data_factory.h"
#include "model/adapter.h"

namespace {

ArrayList<RaidManager *> &managers() {
  static ArrayList<RaidManager *> list(4);
  return list;
}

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
  delete adapter_;
  delete rmData_;
}

uint32_t SnapShotRaidManager::initialize() { return rmData_->initialize(); }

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
