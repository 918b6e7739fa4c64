/*
 * Runs a time-limited controller diagnostic and reports its result. The type, the build switch,
 * the duration and the controller kind are checked before a session is opened, so a refused
 * request starts no test. RAID controllers run either test through the adapter object, while
 * library adapters have the loop-back only. Both loop-back paths share one function that turns
 * status, link speed and rows into the printed result. Rows delivered by the test take the place
 * of the summary row.
 */
#include "commands/ctrlops/start_diag_cp.h"

#include <new>

#include "cli/parsed_command.h"
#include "access/controller.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/output_mode.h"
#include "data/it/it_phy.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"

#ifndef KORB_PHY_LOOPBACK_DIAG
#define KORB_PHY_LOOPBACK_DIAG 0
#endif

bool phyLoopbackDiagEnabled = KORB_PHY_LOOPBACK_DIAG != 0;

// Registered in both sets because process serves both families and branches on the controller's
// kind itself.
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, StartDiagCp);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, StartDiagCp);

namespace {

constexpr uint16_t kRaidKind = CP_KIND_QEN_SAS_HWR;
constexpr uint8_t kTypeDefault = 0;
constexpr uint8_t kTypeLoopback = 1;
constexpr uint32_t kDefaultDurationS = 20;
constexpr uint32_t kDefaultLoopbackDurationS = 2;

constexpr uint32_t kMsgPerformingDiag = 0x31601;
constexpr uint32_t kMsgPerformingLoopback = 0x31606;

const char kDiagnosticLabel[] = "Adapter Diagnostic";

}  // namespace

// The loop-back test uses this row too, so its summary also carries the "Adapter Diagnostic"
// label.
void StartDiagCp::fillSuccessRow(uint8_t ctrl, uint32_t duration, json::Object &row) {
  row["Ctrl"] = json::Long(ctrl);
  row["Property"] = json::String(kDiagnosticLabel);
  row["Value"] = json::Long(static_cast<int32_t>(duration));
}

// Expects a duration already checked by process: the limit of 180 fits the 8-bit argument of the
// library call, while 256 would be cut to 0.
int32_t StartDiagCp::libraryLoopback(CpController *controller, uint32_t duration) {
  const uint8_t ctrl = getCtrlId();
  kit::LibrarySession session;
  if (!session.find(controller)) return -1;
  // The notice is printed before the call, because the user would otherwise see nothing while the
  // test runs. Other output modes skip it to keep their output parseable.
  if (getOutputMode() == OUTPUT_MODE_TEXT) {
    printCtMessage(kMsgPerformingLoopback, static_cast<int>(ctrl), static_cast<int>(duration));
  }
  json::Array rows;
  uint8_t allAt12G = 1;
  bool noTransport = false;
  const int32_t status = ITPhyData::phyLoopback(session.type, session.ctrlId, static_cast<uint8_t>(duration), &rows,
                                                &allAt12G, &noTransport);
  // Without the library the root processor prints the failure.
  if (noTransport) return -1;
  return loopbackOutcome(status, allAt12G != 0, duration, rows);
}

// Separates three results. Status 0 with every link at 12G is a success with a summary row. Status
// 0 with a slower link is a failure without a summary row. A nonzero status is a failure with an
// error row, whatever the link flag says.
int32_t StartDiagCp::loopbackOutcome(int32_t status, bool allAt12G, uint32_t duration,
                                     json::Array &rows) {
  const uint8_t ctrl = getCtrlId();
  json::Object row;
  std::string text;
  bool failed = false;
  if (status == 0 && allAt12G) {
    text = "PhyLoopBack Diagnostic test completed on controller";
    fillSuccessRow(ctrl, duration, row);
    showDetailedStatus = true;
  } else {
    text = status != 0 ? "PhyLoopBack diagnostic test failed on controller"
                       : "One or more phy's did not connect at 12Gbps";
    if (status != 0) {
      kit::operationFailureRow(row, ctrl, static_cast<uint32_t>(status), "Adapter PhyLoopBack Diagnostic");
    }
    failed = true;
  }
  // The summary row is a fallback for a test that returned no rows. With a slow link and no rows
  // both are empty, so the detailed status stays untouched and only the text is printed.
  if (rows.Empty() && !row.Empty()) rows.Insert(json::UnknownElement(row));
  if (!rows.Empty()) *detailedStatus = rows;
  handleOuput(failed ? 1 : 0, text);
  // A slow PHY prints "Failure" with a status of 0: it must not exit 0.
  return failed ? failureResult(status) : 0;
}

int32_t StartDiagCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "entering StartDiagCp::process ");
  const uint8_t ctrl = getCtrlId();
  const uint16_t kind = controller != nullptr ? controller->getType() : 0;
  const KeyValueList options(command != nullptr ? command->getKeyValueList() : nullptr);

  const KeyValue *typeOption = options.findKey(TOKEN_RAID_TYPE, 0);
  const uint8_t type = typeOption != nullptr ? static_cast<uint8_t>(typeOption->getIntValue()) : 0;
  // Leaves only types 0 and 1, which lets the branches further down treat "not default" as
  // loop-back.
  if (type != kTypeDefault && type != kTypeLoopback) {
    return handleOuput(-1, "Invalid diagnostic type");
  }
  // Tested before the kind, so a build without the loop-back gives the same refusal for RAID and
  // library controllers.
  if (type == kTypeLoopback && !phyLoopbackDiagEnabled) {
    return handleOuput(-1, "Utility doesn't support SAS Phy loopback diagnostic test");
  }
  const KeyValue *durationOption = options.findKey(TOKEN_DURATION, 0);
  // Compared unsigned: a negative duration is refused as well.
  const uint32_t duration =
      durationOption != nullptr ? static_cast<uint32_t>(durationOption->getIntValue())
                                : (type == kTypeLoopback ? kDefaultLoopbackDurationS
                                                         : kDefaultDurationS);
  appLog(AppLogLevel::EVERYTHING, "StartDiagCp::process startDiag calling with duration=%d",
         static_cast<int32_t>(duration));
  // The limit itself is accepted: 180 passes and 181 is refused. A value of -1 arrives as
  // 4294967295 and fails the same test.
  if (duration > kMaxDurationS) {
    return handleOuput(-1,
                       "Running Diag for more than 180 Sec can result in driver disconnect.Failed "
                       "to Start Diag on Controller.");
  }
  // The default test is a RAID controller's only; the loop-back of a library adapter goes
  // through its library.
  if (kind != kRaidKind && type == kTypeDefault) {
    return handleOuput(-1, "This diagnostic test is unsupported for this controller");
  }
  // From here on the controller is a RAID one. Library adapters leave before the RAID session
  // below is opened and find their own session.
  if (kind != kRaidKind) return libraryLoopback(controller, duration);

  kit::Session session;
  if (!session.open(*this, controller,
                    {"Memory allocation Failed.", "Failed to communicate with the Controller."})) {
    return session.ended();
  }
  Adapter *adapter = session.adapter;

  json::Array rows;
  json::Object row;
  std::string text;
  bool failed = false;
  uint32_t status = 0;
  // The waiting notice is text for the console: JSON output stays one document.
  const bool textMode = getOutputMode() == OUTPUT_MODE_TEXT;
  if (type == kTypeDefault) {
    if (textMode) printCtMessage(kMsgPerformingDiag, static_cast<int>(ctrl), static_cast<int>(duration));
    // The call may fill the rows as well as return a status; the rows are used below in both the
    // success and the failure case.
    status = adapter->startDiag(duration, &rows);
    appLog(AppLogLevel::EVERYTHING, "StartDiagCp::process startDiag returned with=%d",
           static_cast<int32_t>(status));
    if (status != 0) {
      text = getfwerrordescription(static_cast<int32_t>(status));
      kit::operationFailureRow(row, ctrl, status, kDiagnosticLabel);
      failed = true;
    } else {
      text = "Diagnostic Completed on Controller";
      fillSuccessRow(ctrl, duration, row);
      showDetailedStatus = true;
    }
  } else {
    if (textMode) {
      printCtMessage(kMsgPerformingLoopback, static_cast<int>(ctrl), static_cast<int>(duration));
    }
    uint8_t allAt12G = 1;
    status = adapter->startDiagPhyLoopBackTest(static_cast<uint8_t>(duration), &rows, &allAt12G);
    // Returns directly, so the reporting code after this block serves the default test only.
    return loopbackOutcome(static_cast<int32_t>(status), allAt12G != 0, duration, rows);
  }
  // The test's own rows stand alone; without them, the summary row.
  if (rows.Empty() && !row.Empty()) rows.Insert(json::UnknownElement(row));
  if (!rows.Empty()) *detailedStatus = rows;
  handleOuput(failed ? 1 : 0, text);
  appLog(AppLogLevel::INFO, "Exiting StartDiagCp::process");
  // A slow PHY prints "Failure" with a status of 0: it must not exit 0.
  return failed ? failureResult(static_cast<int32_t>(status)) : 0;
}
