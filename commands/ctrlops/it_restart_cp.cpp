/*
 * Resets an adapter through the in-house library and, once that succeeds, answers with a single
 * status row, while a failure is put out by ResetController itself.
 */
#include "commands/ctrlops/it_restart_cp.h"

#include "core/app_log.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ITRestartCp);

void ITRestartCp::buildSuccessRow(uint8_t ctrl, json::Object &row) {
  row["Ctrl"] = json::Long(ctrl);
  row["Property"] = json::String("Adapter Restart");
  row["Value"] = json::Long(0);
}

int32_t ITRestartCp::ResetController(CpController *controller) {
  appLog(AppLogLevel::INFO, "Entering ITRestartCp::ResetController");
  const int32_t status =
      ITUtils::resetController(controller != nullptr ? controller->getController() : nullptr);
  if (status != 0) handleOuput(status, "Reset Controller failed\n");
  return status;
}

int32_t ITRestartCp::process(CpController *controller, CmdObject *) {
  appLog(AppLogLevel::INFO, "Entering ITRestartCp::process");
  const uint8_t ctrl = getCtrlId();
  const int32_t status = ResetController(controller);
  // The failure response is already out, so only the status is passed on; another handleOuput here
  // would answer twice.
  if (status != 0) return status;
  json::Object row;
  buildSuccessRow(ctrl, row);
  json::Array rows;
  rows.Insert(json::UnknownElement(row));
  *detailedStatus = rows;
  // The rows and this flag have to be in place before handleOuput puts out the response.
  showDetailedStatus = true;
  return handleOuput(0, "Reset Controller successful");
}
