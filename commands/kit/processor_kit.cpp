/*
 * Carries out the shared opening steps of command processors and the bookkeeping of their result
 * rows. Session goes from controller to RAID manager to adapter, each step needing the one before,
 * while LibrarySession resolves a library type and controller id instead. When an open fails,
 * ended_ holds what the processor must return. Targets adds rows to the caller's array and passes
 * failures on to its Outcome.
 */
#include "commands/kit/processor_kit.h"

#include "core/status.h"
#include "data/it/it_flash.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_controller.h"
#include "dispatch/root_cp.h"
#include "model/adapter.h"
#include "model/raid_manager.h"

namespace kit {

bool Session::find(CpController *controller) {
  *this = Session{};
  // The session was reset just above, so nothing from an earlier use survives. currentRaidManager
  // changes only when a manager is found; otherwise it keeps its previous value.
  device = controller != nullptr ? controller->getController() : nullptr;
  manager = device != nullptr ? RaidManager::getInstance(device) : nullptr;
  if (manager != nullptr) currentRaidManager = manager;
  return manager != nullptr;
}

uint32_t Session::askAdapter() {
  adapter = nullptr;
  if (manager == nullptr) return kStatusFailure;
  uint32_t status = manager->getAdapter(&adapter);
  // A manager that answers 0 but gives no adapter counts as a failure. With the next line this
  // keeps one rule: adapter is non-null exactly when the returned status is 0.
  if (status == 0 && adapter == nullptr) status = kStatusFailure;
  if (status != 0) adapter = nullptr;
  return status;
}

bool Session::openAdapter(VWCliRootCp &cp, const std::string &noAdapter) {
  if (askAdapter() == 0) return true;
  ended_ = cp.handleOuput(-1, noAdapter);
  return false;
}

bool Session::open(VWCliRootCp &cp, CpController *controller, const Prologue &prologue) {
  if (!find(controller)) {
    ended_ = cp.handleOuput(-1, prologue.noManager);
    return false;
  }
  // Must come after find, which sets manager, and before the adapter is asked for.
  if (prologue.initialize) manager->initialize();
  // The null test comes first because openAdapter takes a std::string, which can't be built from a
  // null pointer.
  return prologue.noAdapter == nullptr || openAdapter(cp, prologue.noAdapter);
}

Adapter *adapterOf(RaidManager *manager) {
  Session session;
  // Setting the manager directly bypasses find, so this overload leaves currentRaidManager alone;
  // the one taking a controller changes it. The status can be dropped because adapter is null on
  // failure.
  session.manager = manager;
  session.askAdapter();
  return session.adapter;
}

Adapter *adapterOf(CpController *controller) {
  Session session;
  if (session.find(controller)) session.askAdapter();
  return session.adapter;
}

bool LibrarySession::find(CpController *controller) {
  *this = LibrarySession{};
  device = controller != nullptr ? controller->getController() : nullptr;
  return ITUtils::libraryIds(device, &type, &ctrlId);
}

bool LibrarySession::open(VWCliRootCp &cp, CpController *controller, const CmdObject *command,
                          const LibraryPrologue &prologue) {
  // The order matters: find fills type, which the flash check then uses. Without a command find
  // doesn't run, so the fields keep their earlier values.
  if (command != nullptr && find(controller) && (!prologue.flash || ITFlash::available(type))) {
    return true;
  }
  ended_ = prologue.failure != nullptr ? cp.handleOuput(kStatusSignedFailure, prologue.failure)
                                       : kStatusSignedFailure;
  return false;
}

json::Object &Targets::row() {
  auto put = rows_.Insert(json::UnknownElement(json::Object()));
  // A row that could not be had is filled and lost, as an insert that failed loses it.
  if (put == rows_.end()) {
    // lost_ is shared by all failed inserts, so it is emptied before each reuse.
    lost_.Clear();
    return lost_;
  }
  return static_cast<json::Object &>(*put);
}

void Targets::drive(const std::string &name, const std::string &message, uint32_t code) {
  json::Object put;
  driveRow(put, name, message, code);
  rows_.Insert(put);
  // The row is inserted whatever the code; only a nonzero one reaches the outcome, reduced by
  // statusByte.
  if (code != 0) outcome.fail(statusByte(code));
}

void Targets::vdOperation(const char *kind, uint8_t number, const std::string &operation,
                          uint32_t code, const std::string &message) {
  json::Object put;
  vdOperationRow(put, kind, number, operation, code, message);
  rows_.Insert(put);
  // No status is passed, so code 5 marks the outcome failed but leaves its status unchanged. If
  // that is still 0, exitStatus answers its statusless value instead of 0.
  if (code != 0) outcome.fail();
}

}  // namespace kit
