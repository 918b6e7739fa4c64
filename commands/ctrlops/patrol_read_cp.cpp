/*
 * Starts, stops, pauses or resumes patrol read on a RAID controller. The four processors share
 * PrCtrlCp::run and differ only in the PrRequest they hand it, which selects the checks, the
 * adapter call and the texts. run sends one request for each patrolread option of the command and
 * sorts the resulting rows into failures and successes. Both lists go out together at the end,
 * unless the support check cannot be read, which ends the run at once.
 */
#include "commands/ctrlops/patrol_read_cp.h"

#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, StrtCtrP);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, StopCtrP);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, SusCtrP);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, ResCtrP);

// What one member asks and says.
struct PrRequest {
  enum Kind : uint8_t { kStart, kStop, kPause, kResume };
  Kind kind;
  const char *className;
  const char *method;
  const char *failure;     // "ErrMsg" of a failed request (start: the firmware's text first)
  const char *failedWord;  // "Result" of a failed request
};

namespace {

constexpr uint16_t kRaidKinds[] = {7};
constexpr uint8_t kPrStopped = 0;

// Inside this file a bare kStart is this request; the enum value of the same name needs its
// PrRequest:: prefix.
const PrRequest kStart = {PrRequest::kStart, "StrtCtrP", "Start PatrolRead", "startPr failed",
                          "-"};
const PrRequest kStop = {PrRequest::kStop, "StopCtrP", "Stop PatrolRead", "stopPr failed", "-"};
const PrRequest kPause = {PrRequest::kPause, "SusCtrP", "Pause PatrolRead", "Failed", "-"};
const PrRequest kResume = {PrRequest::kResume, "ResCtrP", "Resume PatrolRead", "resumePr failed",
                           "Failed"};

uint32_t send(Adapter *adapter, PrRequest::Kind kind) {
  switch (kind) {
    case PrRequest::kStart:
      return adapter->startPr();
    case PrRequest::kStop:
      return adapter->stopPr();
    case PrRequest::kPause:
      return adapter->suspendPr();
    case PrRequest::kResume:
      return adapter->resumePr();
  }
  // Reached only with a kind outside the enum, since each enumerator returns above.
  return kStatusFailure;
}

}  // namespace

int32_t PrCtrlCp::run(CpController *controller, CmdObject *command, const PrRequest &request) {
  appLog(AppLogLevel::INFO, "Entering %s::process", request.className);
  const uint8_t ctrl = getCtrlId();
  kit::Session session;
  if (!session.open(*this, controller,
                    {kit::kNoManagerText, kit::kNoAdapterText, true})) {
    return session.ended();
  }
  Adapter *adapter = session.adapter;

  json::Array failures;
  json::Array successes;
  json::Object row;
  // Kept apart from status because a refusal can fail the run while status stays 0, as when stop
  // finds nothing running.
  bool failed = false;
  int32_t status = 0;
  const KeyValueList options(command != nullptr ? command->getKeyValueList() : nullptr);
  for (uint32_t i = 0; i < options.getSize(); ++i) {
    const KeyValue *option = options.getAt(i);
    // Other options are skipped. A command without a patrolread option sends nothing and ends with
    // status 0 and no rows.
    if (option == nullptr || option->getKey() != TOKEN_PATROLREAD) continue;
    std::string method = request.method;
    // The checks before the request; a refusal is a row of the failure list.
    if (request.kind == PrRequest::kStop && adapter->getPrState() == kPrStopped) {
      kit::methodRow(row, ctrl, 0, method, "Patrol Read not in progress", request.failedWord);
      failures.Insert(json::UnknownElement(row));
      failed = true;
      continue;
    }
    if (request.kind == PrRequest::kPause || request.kind == PrRequest::kResume) {
      uint8_t supported = 0;
      const uint32_t check = adapter->isSuspendResumeBGOpsSupported(&supported);
      // Unreadable: the root processor reports the check's status.
      if (check != 0) return static_cast<int32_t>(check);
      if (supported == 0) {
        // Pause refuses with a failure row of its own status; resume shows the text as the
        // result of a row without method.
        const bool pause = request.kind == PrRequest::kPause;
        kit::methodRow(row, ctrl, pause ? kStatusFailure : 0, pause ? method : std::string(),
                       "Not Supported", request.failedWord);
        failures.Insert(json::UnknownElement(row));
        failed = true;
        // Only pause sets a status here; a refused resume leaves it as it was and relies on failed
        // for the exit code.
        if (pause) status = -1;
        continue;
      }
    }
    const uint32_t answer = send(adapter, request.kind);
    appLog(AppLogLevel::EVERYTHING, "%s::process returned with retCode=%d", request.className,
           static_cast<int32_t>(answer));
    if (answer != 0) {
      std::string message = request.failure;
      // Start prefers the firmware's description and keeps "startPr failed" when that is empty.
      // The other kinds use their fixed text.
      if (request.kind == PrRequest::kStart) {
        const std::string text = getfwerrordescription(static_cast<int32_t>(answer));
        if (!text.empty()) message = text;
      }
      kit::methodRow(row, ctrl, answer, method, message, request.failedWord);
      failures.Insert(json::UnknownElement(row));
      failed = true;
      // The last failing request wins, and a later success does not reset it: answers 5, 0, 7 give
      // 7, and 5, 0 give 5.
      status = static_cast<int32_t>(answer);
    } else {
      kit::methodRow(row, ctrl, 0, method, "Success", request.failedWord);
      successes.Insert(json::UnknownElement(row));
    }
  }
  *detailedStatus = failures;
  if (!successes.Empty()) (*responseData)["Controller Properties"] = successes;
  // The response carries just 1 or 0; the firmware status itself travels in the return value.
  handleOuput(failed ? 1 : 0, std::string());
  appLog(AppLogLevel::INFO, "Exiting %s::process", request.className);
  // A refusal printed "Failure" as well: it must not exit 0.
  return failed ? failureResult(status) : status;
}

// The expansions use kRaidKinds and the request constants, so they have to stay below them. create
// answers null for a kind other than 7.
KORB_CTRLOPS_CP_MEMBERS(StrtCtrP, TOKEN_CPID_CTRL_START, kRaidKinds, kStart)
KORB_CTRLOPS_CP_MEMBERS(StopCtrP, TOKEN_CPID_CTRL_STOP, kRaidKinds, kStop)
KORB_CTRLOPS_CP_MEMBERS(SusCtrP, TOKEN_CPID_CTRL_SUSPEND, kRaidKinds, kPause)
KORB_CTRLOPS_CP_MEMBERS(ResCtrP, TOKEN_CPID_CTRL_RESUME, kRaidKinds, kResume)
