#include "model/raid_manager.h"

#include "core/app_log.h"

namespace {

const uint8_t kMaxManagers = 32;

struct InstanceTable {
  RaidManager *instances[kMaxManagers] = {};
  uint8_t count = 0;
  RaidManager::Creator creator = nullptr;
};

InstanceTable &table() {
  static InstanceTable instanceTable;
  return instanceTable;
}

}  // namespace

RaidManager *RaidManager::getInstance(Controller *controller) {
  InstanceTable &t = table();
  for (uint8_t i = 0; i < t.count; ++i) {
    if (t.instances[i] != nullptr && t.instances[i]->getController() == controller) {
      return t.instances[i];
    }
  }
  appLog(AppLogLevel::EVERYTHING, "initializing the RaidManager Instance ");
  if (t.creator == nullptr || t.count >= kMaxManagers) return nullptr;
  RaidManager *manager = t.creator(controller);
  if (manager == nullptr) return nullptr;
  t.instances[t.count++] = manager;
  return manager;
}

void RaidManager::deleteInstances() {
  InstanceTable &t = table();
  for (uint8_t i = 0; i < t.count; ++i) {
    delete t.instances[i];
    t.instances[i] = nullptr;
  }
  t.count = 0;
}

RaidManager::Creator RaidManager::setCreator(Creator creator) {
  Creator previous = table().creator;
  table().creator = creator;
  return previous;
}
