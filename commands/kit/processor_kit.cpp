#include "commands/kit/processor_kit.h"

#include "dispatch/cp_controller.h"
#include "dispatch/root_cp.h"
#include "model/adapter.h"
#include "model/raid_manager.h"

namespace kit {

bool Session::open(VWCliRootCp &cp, CpController *controller, const Prologue &prologue) {
  *this = Session{};
  device = controller != nullptr ? controller->getController() : nullptr;
  manager = device != nullptr ? RaidManager::getInstance(device) : nullptr;
  if (manager == nullptr) {
    ended_ = cp.handleOuput(-1, prologue.noManager);
    return false;
  }
  currentRaidManager = manager;
  if (prologue.initialize) manager->initialize();
  if (prologue.noAdapter == nullptr) return true;
  if (manager->getAdapter(&adapter) != 0 || adapter == nullptr) {
    adapter = nullptr;
    ended_ = cp.handleOuput(-1, prologue.noAdapter);
    return false;
  }
  return true;
}

}  // namespace kit
