/*
 * Holds the root processor and the global state of one dispatch. process() clears what the
 * previous command left, records the controller, lets the sub-registry create the fitting
 * processor and runs it, then prints the outcome through handleOuput and turns it into the result
 * of the run. The output parts belong to sharedResponseParts and not to the instance, so whatever
 * one command leaves in them is seen by the next unless it is cleared.
 */
#include "dispatch/root_cp.h"

#include <cstring>
#include <new>

#include "access/controller.h"
#include "access/controller_id.h"
#include "access/ctrl_records.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "core/app_log.h"
#include "core/dispatch_output.h"
#include "core/json_writer.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/cp_registry.h"
#include "dispatch/processor_sets.h"
#include "model/raid_manager.h"

RaidManager *currentRaidManager = nullptr;
CpController *currentCpController = nullptr;
int32_t commandResult = 0;
bool showDetailedStatus = false;
bool responsePrinted = false;
// Also 0 when there is no controller, so it must be read together with noController.
uint8_t currentCtrlIndex = 0;
bool noController = false;
bool destinationFailed = false;

// Joined to both sets because each is constructed on its own; the check for a repeated class
// compares the set as well.
KORB_REGISTER_ROOT_PROCESSOR(CP_SET_IT, VWCliRootCp);
KORB_REGISTER_ROOT_PROCESSOR(CP_SET_RAID, VWCliRootCp);

namespace {

const uint32_t kCtrlInfoSize = 2384;

const uint16_t kRootWords[] = {
    TOKEN_SHOW,     TOKEN_ADD,        TOKEN_SET,       TOKEN_GET,       TOKEN_DEL,
    TOKEN_DELETE,   TOKEN_START,      TOKEN_STOP,      TOKEN_PAUSE,     TOKEN_RESUME,
    TOKEN_IMPORT,   TOKEN_SUSPEND,    TOKEN_COMPARE,   TOKEN_INSERT,    TOKEN_HELP_VWCLI,
    TOKEN_DOWNLOAD, TOKEN_FLUSH,      TOKEN_FLASHERASE, TOKEN_TRANSFORM, TOKEN_VERIFY,
    TOKEN_RESTART,  TOKEN_SHUTDOWN,   TOKEN_APPLY,     TOKEN_SPLIT,     TOKEN_RESET,
    TOKEN_ERASE,    TOKEN_CLEAR,
};

}  // namespace

// Goes further than the clearing in process(): the run flags, the resource's personality, the
// document counts and the operation name are reset here only.
void resetDispatchState() {
  currentRaidManager = nullptr;
  currentCpController = nullptr;
  commandResult = 0;
  showDetailedStatus = false;
  responsePrinted = false;
  currentCtrlIndex = 0;
  noController = false;
  destinationFailed = false;
  resetRunFlags();
  currentResource = Resource::getInstance();
  currentResource->setPersonality(0);
  setDocumentCounts(0);
  SharedResponseParts &parts = sharedResponseParts();
  parts.detailedStatus.Clear();
  parts.responses.Clear();
  parts.response.Clear();
  parts.description.clear();
  parts.operationName.clear();
}

VWCliRootCp::VWCliRootCp()
    : detailedStatus(&sharedResponseParts().detailedStatus),
      responseArray(&sharedResponseParts().responses),
      responseData(&sharedResponseParts().response),
      description(&sharedResponseParts().description),
      operationName(&sharedResponseParts().operationName),
      tlDriveTable(nullptr),
      enclNotFound(0) {}

// Null stands for a refused kind as well as for failed memory; the caller can't tell them apart.
CommandProcessor *VWCliRootCp::create(uint16_t kind) {
  static const uint16_t kKinds[] = {CP_KIND_NO_CONTROLLER};
  if (!isAcceptedKind(kKinds, kind)) return nullptr;
  return new (std::nothrow) VWCliRootCp();
}

ArrayList<unsigned short> *VWCliRootCp::getTokenIdList() {
  return makeIdList(kRootWords, sizeof kRootWords / sizeof kRootWords[0]);
}

// Only ever raises noController and leaves the index alone in that case, so process() must reset
// both before the call.
void VWCliRootCp::setCtrlIndex(CpController *controller) {
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  if (device != nullptr && device->getControllerId() != nullptr) {
    currentCtrlIndex = device->getControllerId()->getIndex();
  } else {
    noController = true;
  }
}

int32_t VWCliRootCp::getCtrlInfo(CpController *controller, uint8_t *buffer) {
  if (buffer == nullptr) return -1;
  // The caller's buffer must hold kCtrlInfoSize bytes. It is zeroed before the controller is
  // checked, so a missing controller answers -1 with an all-zero buffer.
  std::memset(buffer, 0, kCtrlInfoSize);
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  if (device == nullptr) return -1;
  return ctrl_records::readInfo(device, DpBuffer(buffer, kCtrlInfoSize));
}

int32_t VWCliRootCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering VWCliRootCp::process");
  const uint16_t cpid = command != nullptr ? command->getSubTokenId() : 0;
  CpSubRegistry *registry = CpSubRegistry::getInstance();
  if (registry == nullptr) return 0;

  currentCtrlIndex = 0;
  noController = false;
  currentRaidManager = nullptr;
  currentCpController = nullptr;
  responsePrinted = false;
  commandResult = 0;
  description->clear();
  showDetailedStatus = false;
  destinationFailed = false;
  detailedStatus->Clear();
  responseData->Clear();
  responseArray->Clear();

  setCtrlIndex(controller);
  // noController also covers a controller without an id: its device exists, yet currentRaidManager
  // and currentCpController stay null.
  if (!noController && controller != nullptr && controller->getController() != nullptr) {
    currentRaidManager = RaidManager::getInstance(controller->getController());
    currentCpController = controller;
  }

  // The processor belongs to this method, which deletes it after the output is printed; every
  // later path must keep that.
  CommandProcessor *processor = registry->create(controller, command);
  if (processor == nullptr) {
    *description = "Un-supported command";
    handleOuput(-1, *description);
    // The block says Failure: the run must not end as a success.
    return 255;
  }
  commandResult = processor->process(controller, command);
  appLog(AppLogLevel::WARNING, "VWCliRootCp::process processed for subtokenID=%d errorCode=%d",
         cpid, commandResult);
  int32_t result = handleOuput(commandResult, *description);
  // The processor's output was printed; it serves no further.
  delete processor;
  // A document that could not be written is no success.
  if (result == 0 && destinationFailed) result = -1;
  // Negative results become 255: a printed result of 0 with destinationFailed set turns into -1
  // and then 255, while 5 is returned as 5.
  return result >= 0 ? result : 255;
}
