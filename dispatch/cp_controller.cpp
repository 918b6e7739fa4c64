/*
 * Carries one command to one controller and makes the command-layer object for it. A run starts a
 * new pass on the controller, puts firmware-frame controllers through the checks, then hands the
 * command to a processor that is looked up once and kept for later passes. The factory chooses the
 * class from the controller's type id, so registerCpControllers has to run before the first
 * create. The checks also set the shared object-word selection that processors read afterwards.
 */
#include "dispatch/cp_controller.h"

#include <memory>
#include <new>

#include "access/controller.h"
#include "access/controller_id.h"
#include "access/ctrl_records.h"
#include "cli/parsed_command.h"
#include "core/ct_message.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "dispatch/command_processor.h"
#include "dispatch/cp_registry.h"
#include "model/adapter.h"
#include "model/raid_manager.h"

Resource *currentResource = Resource::getInstance();

namespace {

const uint32_t kCtrlInfoSize = 2384;
const uint32_t kOemAlternateTerms = 3;

// A controller without an id counts as a firmware-frame one and so goes through the checks.
bool isLibraryAdapter(Controller *controller) {
  ControllerId *id = controller->getControllerId();
  return id != nullptr &&
         (id->getType() == CTRL_ID_TARNLIB_IT || id->getType() == CTRL_ID_TARNLIB_IR3);
}

}  // namespace

CpController::CpController(Controller *controller, ParsedObject *command)
    : controller_(controller), command_(command) {}

// The command goes before the processor, so a processor's destructor must not read it. A lent
// command is left to its lender.
CpController::~CpController() {
  if (ownsCommand_) delete command_;
  command_ = nullptr;
  delete processor_;
  processor_ = nullptr;
}

uint16_t CpController::getType() { return CP_KIND_NO_CONTROLLER; }

Controller *CpController::getController() { return controller_; }

CmdObject *CpController::getCommand() const { return dynamic_cast<CmdObject *>(command_); }

uint8_t CpController::getCommandCtrlId() const {
  return command_ != nullptr ? command_->getCtrlId() : kNoControllerId;
}

bool CpController::isComplete() { return processor_ == nullptr || processor_->isComplete(); }

// The checks before a firmware-frame controller runs a command. Answers the status to return
// at once, or 0 with `held` set to the status the lookup then keeps.
int32_t CpController::runControllerChecks() {
  const int32_t number = getCommandCtrlId();
  RaidManager *manager = RaidManager::getInstance(controller_);
  if (manager == nullptr) {
    printCtMessage(0x30021, number);
    return -1;
  }

  std::unique_ptr<uint8_t[]> info(new (std::nothrow) uint8_t[kCtrlInfoSize]());
  if (!info) return -1;
  // Only the success of this read matters: the data is dropped, and any failure, whatever its
  // status, is answered as controller busy.
  if (ctrl_records::readInfo(controller_, DpBuffer(info.get(), kCtrlInfoSize)) != 0) {
    return kStatusControllerBusy;
  }
  info.reset();

  // A command whose processor reads no snapshot (an event listing, a log, a dump) builds none.
  int32_t status = 0;
  if (CpSubRegistry::getInstance()->needsSnapshot(getCommand())) {
    status = static_cast<int32_t>(manager->initialize());
    if (status != 0) return status;
  }

  Adapter *adapter = nullptr;
  status = static_cast<int32_t>(manager->getAdapter(&adapter));
  if (status != 0 || adapter == nullptr) {
    printCtMessage(0x30023, number);
    // No adapter with a success status is still a failure.
    return status != 0 ? status : -1;
  }

  // Chosen again on each checked pass, because the controller before may have had another OEM
  // code. altTerminology is only switched on here, so one such controller keeps it on for those
  // that follow.
  currentResource = Resource::getInstance();
  uint32_t oem = 0;  // a failed query leaves the default words
  adapter->getOem(&oem);
  currentResource->setPersonality(oem);
  if (oem == kOemAlternateTerms) altTerminology = true;

  uint8_t needed = 0;
  uint16_t fwVersion = 0;
  uint16_t appVersion = 0;
  // A failure of this query stops the command, unlike a failure of the firmware query further
  // down.
  status = static_cast<int32_t>(adapter->doesAppNeedToBeUpdated(&needed, &fwVersion, &appVersion));
  if (status != 0) return status;
  if (needed == 1) {
    printCtMessage(0x36019, number, static_cast<int32_t>(fwVersion),
                   static_cast<int32_t>(appVersion));
    return -1;
  }

  needed = 0;
  fwVersion = 0;
  appVersion = 0;
  // The answer in needed is judged even when the query failed. Unless it is 1, the status is only
  // held, and process returns it just when no processor can be had; otherwise the processor's own
  // status takes its place.
  status = static_cast<int32_t>(adapter->doesFwNeedToBeUpdated(&needed, &fwVersion, &appVersion));
  if (needed == 1) {
    printCtMessage(0x36018, number, static_cast<int32_t>(fwVersion),
                   static_cast<int32_t>(appVersion));
    return -1;
  }
  held_ = status;
  return 0;
}

int32_t CpController::process() {
  int32_t status = -1;
  // Each pass of a command looks at the controller anew.
  if (controller_ != nullptr) controller_->beginCommandPass();
  // Library adapters and commands without a controller skip the checks, so their status stays -1
  // if no processor is found.
  if (controller_ != nullptr && !isLibraryAdapter(controller_)) {
    held_ = 0;
    const int32_t failure = runControllerChecks();
    if (failure != 0) return failure;
    status = held_;
  }
  // An unfinished command comes through here again: the pass and the checks are repeated, but the
  // same processor goes on with the state it has built up.
  if (processor_ == nullptr) {
    CpRegistry *registry = CpRegistry::getInstance();
    if (registry == nullptr) return status;
    processor_ = registry->create(this, command_);
    if (processor_ == nullptr) {
      printCtMessage(CT_MSG_TEXT, "Un-supported command\n");
      return status;
    }
  }
  return processor_->processParsed(this, command_);
}

// A pure virtual destructor still needs a body, because the destructors of derived classes call
// it.
OemCpController::~OemCpController() {}
ProtocolCpController::~ProtocolCpController() {}
RAIDCpController::~RAIDCpController() {}
QenCpController::~QenCpController() {}
SasCpController::~SasCpController() {}
HwrCpController::~HwrCpController() {}

// CpController is a virtual base, so the concrete class constructs it with the real arguments and
// the nulls in the abstract classes' constructors are ignored.
CpController *QenSasHwrCpController::create(Controller *controller, ParsedObject *command) {
  return new (std::nothrow) QenSasHwrCpController(controller, command);
}

CpController *ITCpController::create(Controller *controller, ParsedObject *command) {
  return new (std::nothrow) ITCpController(controller, command);
}

CpControllerFactory *CpControllerFactory::getInstance() {
  static CpControllerFactory factory;
  return &factory;
}

// A later registration for the same type id replaces the earlier one.
void CpControllerFactory::registerCreator(uint16_t typeId, const CpControllerCreator &creator) {
  if (typeId < kSlots) slots_[typeId] = creator;
}

// On a null result the command has not been taken over and still belongs to the caller.
CpController *CpControllerFactory::create(Controller *controller, ParsedObject *command) {
  if (controller == nullptr) return nullptr;
  const uint32_t typeId = controller->getTypeId();
  if (typeId >= kSlots) return nullptr;
  const CpControllerCreator creator = slots_[typeId];
  // A slot nobody registered still equals a default-made creator.
  if (creator == CpControllerCreator()) return nullptr;
  return creator(controller, command);
}

// The registration objects do their work in their constructors and can go at once, since the
// factory keeps its own copy of each creator.
void registerCpControllers() {
  static bool pending = true;
  if (!pending) return;
  pending = false;
  { CpControllerRegistration<QenSasHwrCpController> raid; }
  { CpControllerRegistration<ITCpController> it; }
}
