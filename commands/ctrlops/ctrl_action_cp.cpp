/*
 * Carries out six one-shot controller actions through one shared routine. Each action is a
 * CtrlAction descriptor holding its texts, the kind of success row it wants and a lambda that
 * calls the adapter. CtrlActionCp::run() opens the session, runs the lambda, and turns its status
 * into a row, a message and the exit status. A new action of this sort therefore needs mainly a
 * descriptor, a registration and a members line.
 */
#include "commands/ctrlops/ctrl_action_cp.h"

#include <new>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/resource.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, FlushCacheCp);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, FlashEraseCp);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, DownGradeCp);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, RestartCp);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, ShutDownCp);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, SetFacDefaultsCp);

namespace {

constexpr uint16_t kRaidKinds[] = {7};
constexpr int32_t kCodedNoAdapter = 60;

const char *const kNoManagerInstance = kit::kNoManagerText;
const char *const kNoAdapterAdapter = kit::kNoAdapterText;

// The descriptors are filled by position: class name, operation name, success text, row kind, row
// text, the texts for a missing manager and a missing adapter, then the call. Several neighbours
// are plain strings, so a swapped pair would still compile.
const CtrlAction kFlushCache = {
    "FlushCacheCp", "Cache Flush", "Controller and/or disk caches flushed successfully.",
    CtrlAction::kNoRow, "", "Memory Allocation Failed.",
    "Failed to communicate with the Controller.",
    [](Adapter *a, uint64_t *) { return a->flushCache(); }};

// The null after the manager text makes run() take the missing-adapter text from the resources.
// The closing true switches on the NV-cache question before the erase. The lambda's output value
// is the bad block count shown in the row.
const CtrlAction kFlashErase = {
    "FlashEraseCp", "Flash Erase", "Flash Erase Completed. Please reboot the system.",
    CtrlAction::kCountRow, "Bad Block Count", kNoManagerInstance, nullptr,
    [](Adapter *a, uint64_t *badBlocks) { return a->adpFlashErase(badBlocks, 1, nullptr); },
    true};

// The success text is empty because the message travels in the operation row instead.
const CtrlAction kDownGrade = {
    "DownGradeCp", "Firmware Downgrade", "", CtrlAction::kOperationRow,
    "Firmware Downgrade Completed. Please Shutdown the system and remove Memory Module to boot "
    "into iVX.",
    kNoManagerInstance, nullptr, [](Adapter *a, uint64_t *) { return a->downgrade(); }};

const CtrlAction kRestart = {
    "RestartCp", "Restart", "Adapter Restart in progress wait for few moments",
    CtrlAction::kPropertyRow, "Adapter Restart", kNoManagerInstance, kNoAdapterAdapter,
    [](Adapter *a, uint64_t *value) {
      // The status also serves as the row's value. That row is built only on success, so the value
      // it shows is 0.
      const uint32_t status = a->adpRestart(1);
      *value = status;
      return status;
    }};

const CtrlAction kShutDown = {
    "ShutDownCp", "ShutDown", "Adapter ShutDown Success", CtrlAction::kPropertyRow,
    "Adapter ShutDown", kNoManagerInstance, kNoAdapterAdapter,
    [](Adapter *a, uint64_t *value) {
      const uint32_t status = a->adpShutDown(1);
      *value = status;
      return status;
    }};

const CtrlAction kSetFacDefaults = {
    "SetFacDefaultsCp", "SetFactoryDefaults", "Please reboot for the system changes to take effect",
    CtrlAction::kNoRow, "", "Memory Allocation Failed", "Failed to communicate with the Controller",
    [](Adapter *a, uint64_t *) { return a->setfactoryDefaults(); }};

// The text the flash erase reports when the controller offers no NV-cache erase.
const char kNoNvCacheErase[] = "Adapter does not support NV Cache Erase.";

// Prefers the resource set currently in force and falls back to the shared instance when none is
// set.
Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

}  // namespace

// Has three outcomes after the session opens: refused before anything is sent, failed by the
// controller, or done. The first two add a failure row, while success adds a row only when the
// descriptor asks for one. Exit status and printed status both come from targets.outcome, so every
// failing path has to mark it.
int32_t CtrlActionCp::run(CpController *controller, CmdObject *, const CtrlAction &action) {
  appLog(AppLogLevel::INFO, "Entering %s::process", action.className);
  const uint8_t ctrl = getCtrlId();
  // Kept in a named string because the session is given its c_str(), which must stay valid during
  // the call.
  const std::string noAdapter =
      action.noAdapter != nullptr ? action.noAdapter : words()->getString(kCodedNoAdapter);
  kit::Session session;
  if (!session.open(*this, controller,
                    {action.noManager, noAdapter.c_str()})) {
    return session.ended();
  }
  Adapter *adapter = session.adapter;

  // The controller is the one target: a row when the action failed or asks for one.
  json::Array rows;
  kit::Targets targets(rows);
  std::string text;
  // The flag is tested first, so an action without it never puts the question to the adapter.
  if (action.needsNvCacheErase && adapter->isSupportNVCacheErase()) {
    // Nothing is sent: the refusal row carries status 0, and the command fails.
    kit::operationFailureRow(targets.row(), ctrl, 0, kNoNvCacheErase);
    // The row's status of 0 would not count as a failure, so the outcome is marked directly.
    targets.outcome.fail();
  } else {
    uint64_t value = 0;
    appLog(AppLogLevel::EVERYTHING, "%s::process calling the controller", action.className);
    const uint32_t status = action.act(adapter, &value);
    appLog(AppLogLevel::EVERYTHING, "%s::process returned with retCode=%d", action.className,
           static_cast<int32_t>(status));
    if (status != 0) {
      kit::operationFailureRow(targets.row(), ctrl, status, action.operation);
      targets.outcome.note(status);
    } else {
      // The text is set only on success. After a failure it stays empty, and the row carries the
      // explanation.
      text = action.success;
      if (action.row != CtrlAction::kNoRow) {
        json::Object &row = targets.row();
        kit::ResultRow success(row);
        success.ctrl(ctrl);
        if (action.row == CtrlAction::kOperationRow) {
          success.status(true).text("Ctrl_Oper", action.rowText);
        } else {
          success.text("Property", action.rowText);
          if (action.row == CtrlAction::kCountRow) {
            // The count is written with its full 64 bits. The signed 32-bit form used for property
            // values would turn 5000000000 into 705032704.
            row["Value"] = json::UInt64(value, json::FORMAT_INTEGER);
          } else {
            success.number("Value", static_cast<int32_t>(value));
          }
        }
        // Success rows need this request of their own. Actions with kNoRow do not reach it and
        // answer with the text alone.
        showDetailedStatus = true;
      }
    }
  }
  // The detail list is replaced only when there is a row, so a success without one leaves it
  // untouched.
  if (!rows.Empty()) *detailedStatus = rows;
  handleOuput(targets.outcome.failed() ? 1 : 0, text);
  appLog(AppLogLevel::INFO, "Exiting %s::process", action.className);
  // A refusal printed "Failure" too: it must not exit 0.
  return targets.outcome.exitStatus();
}

// Each line ties a class to its token, the kind list and its descriptor. The descriptor must be
// the one written for that class, since the log lines and the texts shown are taken from it.
KORB_CTRLOPS_CP_MEMBERS(FlushCacheCp, TOKEN_CPID_FLUSH_CACHE, kRaidKinds, kFlushCache)
KORB_CTRLOPS_CP_MEMBERS(FlashEraseCp, TOKEN_CPID_CTRL_FLASHERASE, kRaidKinds, kFlashErase)
KORB_CTRLOPS_CP_MEMBERS(DownGradeCp, TOKEN_CPID_CTRL_TRANSFORM, kRaidKinds, kDownGrade)
KORB_CTRLOPS_CP_MEMBERS(RestartCp, TOKEN_CPID_CTRL_RESTART, kRaidKinds, kRestart)
KORB_CTRLOPS_CP_MEMBERS(ShutDownCp, TOKEN_CPID_CTRL_SHUTDOWN, kRaidKinds, kShutDown)
KORB_CTRLOPS_CP_MEMBERS(SetFacDefaultsCp, TOKEN_CPID_SET_FACTORY_DEFAULTS, kRaidKinds, kSetFacDefaults)
