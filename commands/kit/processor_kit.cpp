#include "commands/kit/processor_kit.h"

#include "dispatch/cp_controller.h"
#include "dispatch/root_cp.h"
#include "model/adapter.h"
#include "model/raid_manager.h"

namespace kit {

bool openSession(VWCliRootCp &cp, CpController *controller, const Prologue &prologue,
                 Session *session, int32_t *result) {
  *session = Session{};
  session->device = controller != nullptr ? controller->getController() : nullptr;
  session->manager =
      session->device != nullptr ? RaidManager::getInstance(session->device) : nullptr;
  if (session->manager == nullptr) {
    *result = cp.handleOuput(-1, prologue.noManager);
    return false;
  }
  currentRaidManager = session->manager;
  if (prologue.initialize) session->manager->initialize();
  if (prologue.noAdapter == nullptr) return true;
  if (session->manager->getAdapter(&session->adapter) != 0 || session->adapter == nullptr) {
    session->adapter = nullptr;
    *result = cp.handleOuput(-1, prologue.noAdapter);
    return false;
  }
  return true;
}

}  // namespace kit
