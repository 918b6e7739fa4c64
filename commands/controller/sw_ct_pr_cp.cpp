/*
 * Runs one controller's show command and chooses between two outputs. process() gathers the
 * controller information, the RAID manager, the adapter, the EPD mode and the OEM type into a Run,
 * then counts the property keywords. With none, runSummary() writes the summary sections into the
 * shared response and notes each failure without stopping. With some, runPropertyLoop() hands each
 * keyword to property::runKey() and publishes the collected rows once the loop is over. The table
 * members are thin entries to SummaryTables, and CheckCachePolicyImmediateWB() is a separate check
 * that reads the battery and the virtual drives itself.
 */
#include "commands/controller/sw_ct_pr_cp.h"

#include <cstdio>
#include <new>

#include "access/controller.h"
#include "access/controller_id.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/controller/property_rows.h"
#include "commands/controller/summary_tables.h"
#include "commands/foreign/foreign_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "model/virtual_disk.h"
#include "wire/vki/ctrl_bbu.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_ld_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, SwCtPrCp);

namespace {

const uint8_t kAutoConfigEpd = 5;  // auto-configuration option that exposes drives as EPDs
const uint32_t kSummaryMessage = 0x37232;
const uint8_t kBatteryTypeGeneric = 2;

}  // namespace

// The state of one command, built on the stack of process(). The options pointer refers to a local
// list there, so a Run must not be kept after process() returns.
struct SwCtPrCp::Run {
  CpController *controller = nullptr;
  SectionStatus sections;
  VX_CTRL_INFO ctrlInfo = {};
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  uint32_t oemType = 0;
  bool epdMode = false;
  KeyValueList *options = nullptr;
};

// Works by subtraction: the list size, less one for LOG_FILE, less one for VXONLY, less the
// controller items. With one controller item, LOG_FILE and two properties the size is 4, then 3,
// and 3 - 1 gives 2. firstProperty receives the controller count, here 1, which is the index of
// the first property only if the controller items come first and the properties follow them
// directly. The comparison at the end keeps the unsigned result from wrapping below 0.
uint32_t SwCtPrCp::countPropertyKeywords(const KeyValueList &options, uint32_t *firstProperty) {
  uint32_t n = options.getSize();
  if (n > 0 && options.getCount(TOKEN_LOG_FILE) > 0) --n;
  if (n > 0 && options.getCount(TOKEN_VXONLY) > 0) --n;
  const int32_t c = options.getCount(TOKEN_OBJ_CONTROLLER);
  const uint32_t controllers = c > 0 ? static_cast<uint32_t>(c) : 0;
  if (firstProperty != nullptr) *firstProperty = controllers;
  return n > controllers ? n - controllers : 0;
}

// The preparation has a fixed order: controller information, RAID model, drive modes, keywords,
// OEM type. A failed information read, model or OEM read prints its own message and ends the
// command before any section or property runs.
int32_t SwCtPrCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SwCtPrCp::process");
  Run run;
  run.controller = controller;
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  if (device != nullptr && device->getControllerId() != nullptr) {
    run.sections.ctrl = device->getControllerId()->getIndex();
  }

  kit::Session session;
  session.find(controller);
  // This status is held back until the information read has been judged, so a missing controller
  // is reported as an information failure and not as a communication failure.
  uint32_t status = session.askAdapter();
  run.manager = session.manager;
  run.adapter = session.adapter;

  // The controller information is the adapter's record; with no controller there is none.
  const int32_t infoStatus =
      device == nullptr ? kStatusSignedFailure
      : run.adapter != nullptr
          ? static_cast<int32_t>(run.adapter->copyCtrlInfo(&run.ctrlInfo))
          : 0;
  run.sections.statusWord = statusByte(static_cast<uint32_t>(infoStatus));
  if (infoStatus != 0) {
    handleOuput(infoStatus, "Failed to get information from controller");
    return failureResult(infoStatus);
  }
  if (status != 0) {
    // The information read succeeded; without a RAID model the command still failed.
    const int32_t failure = static_cast<int32_t>(status);
    handleOuput(failure, "Failed to Communicate with the Controller");
    return failureResult(failure);
  }

  // EPD mode needs three things: the JBOD query works, it answers 0, and the auto-configuration
  // option reads 5. A failure of either query leaves epdMode false and the command goes on.
  uint32_t jbod = 0;
  uint8_t autoCfgOpt = 0;
  const bool jbodRead = run.adapter->isJBODSupported(&jbod) == 0;
  if (jbodRead && jbod == 0 && run.adapter->getAutoPDCache(&autoCfgOpt) == 0) {
    run.epdMode = autoCfgOpt == kAutoConfigEpd;
  }
  appLog(AppLogLevel::INFO, "SwCtPrCp::process supportJBODorEPD=%d autoCfgOpt=%d",
         jbodRead && jbod == 0 ? 1 : 0, autoCfgOpt);

  // Stands in for the option list when there is no command, so that the keyword count is 0 and the
  // summary runs.
  LinkedList<KeyValue *> noOptions;
  KeyValueList options(command != nullptr ? command->getKeyValueList() : &noOptions);
  run.options = &options;
  uint32_t first = 0;
  const uint32_t properties = countPropertyKeywords(options, &first);

  status = run.adapter->getOem(&run.oemType);
  if (status != 0) {
    handleOuput(static_cast<int32_t>(status), "getOem failed");
    return failureResult(static_cast<int32_t>(status));
  }

  // The loop range is half open: with one controller item and two properties, first is 1 and the
  // end is 3, so items 1 and 2 run.
  if (properties == 0) return runSummary(run);
  return runPropertyLoop(run, options, first, first + properties);
}

void SwCtPrCp::noteSection(Run &run, int32_t status, const std::string &fallback,
                           bool firmwareText) {
  run.sections.note(*detailedStatus, status, fallback, firmwareText);
}

// Each section reports through noteSection(), which only records a failure, so one unreadable
// table does not keep the later ones from being shown. The overall verdict is taken from
// run.sections at the end.
int32_t SwCtPrCp::runSummary(Run &run) {
  if (getOutputMode() == OUTPUT_MODE_TEXT) printCtMessage(kSummaryMessage);
  Resource *words = Resource::getInstance();

  noteSection(run, static_cast<int32_t>(run.adapter->getBasicCtrlInfo(*responseData)),
              "Failed to get Controller information");

  uint8_t dualImage = 0;
  // A controller that does not answer the support query, or answers 0, simply has no image
  // section. That is not counted as a failure.
  if (run.adapter->supportsDualImage(&dualImage) == 0 && dualImage != 0) {
    const int32_t status = run.adapter->getShowDualImageInfo(*responseData);
    // This section's text is its own, never the firmware's.
    noteSection(run, status, "Failed to get Dual Images Information", false);
  }

  // The foreign view writes into this command's response; it lives until the summary ends.
  ForeignCp *foreignCp = ForeignCp::create(kind_);
  // A ForeignCp that could not be created gives -1, so the section is noted as failed and the
  // summary continues.
  const int32_t foreign = foreignCp != nullptr ? foreignCp->process_show(run.options, 1) : -1;
  appLog(AppLogLevel::INFO, "SwCtPrCp::process calling ForeignCp::process_show retCode=%d",
         foreign);
  noteSection(run, foreign, "Failed to get Foreign configuaration");

  char text[200];
  std::snprintf(text, sizeof text, "Failed to get %s Information", words->strDgObj);
  noteSection(run, getDGInfo(run.manager), text);
  noteSection(run, getMissingDrvTable(run.manager),
              "Failed to get missing Physical Drive Information");
  noteSection(run, getVDInfoTable(run.manager), words->getString(84));
  noteSection(run, getEPDInfoTable(run.manager, run.epdMode), words->getString(85));
  noteSection(run, getJBODInfoTable(run.manager), "Failed to get Physical drive Information");
  noteSection(run, getPDInfoTable(run.manager), "Failed to get Physical drive Information");
  if (!altTerminology) {
    noteSection(run, getBBUInfoTable(run.controller), "Failed to get BBU Information");
  } else {
    // No battery section runs under the alternative terminology, so the status word is cleared
    // here by hand. The failed flag is left as the earlier sections set it.
    run.sections.statusWord = 0;
  }

  // closeRun() works on the detail list, so it has to come before the output call that ends the
  // command.
  run.sections.closeRun(*detailedStatus);
  handleOuput(run.sections.failed ? 1 : 0, std::string());
  delete foreignCp;
  // A summary with a failed section fails, even when the sections after it worked.
  return run.sections.result();
}

// Runs the items from first up to, but not including, end. The steps collect their rows in the
// property::Run, and those rows reach the response only after the loop, so a step that ends the
// command early leaves them out.
int32_t SwCtPrCp::runPropertyLoop(Run &run, const KeyValueList &options, uint32_t first,
                                  uint32_t end) {
  property::Run steps(*this, run.ctrlInfo);
  steps.ctrl = run.sections.ctrl;
  steps.controller = run.controller;
  steps.device = run.controller != nullptr ? run.controller->getController() : nullptr;
  steps.manager = run.manager;
  steps.adapter = run.adapter;
  steps.oemType = run.oemType;
  steps.epdMode = run.epdMode;
  steps.statusWord = run.sections.statusWord;
  bool unsupported = false;
  for (uint32_t i = first; i < end; ++i) {
    // The description is emptied for each keyword, so the output after the loop carries the text
    // of the last keyword alone. With three keywords, texts set by the first two are gone by then.
    steps.description.clear();
    KeyValue *item = options.getAt(i);
    // A missing item is run as key 0 rather than skipped, so it goes through the same lookup as
    // any other key.
    const uint16_t key = item != nullptr ? item->getKey() : 0;
    appLog(AppLogLevel::INFO, "SwCtPrCp::process subtokenid=%d", key);
    if (!property::runKey(steps, key)) {
      // The first output is the one the user sees; the later keywords still run.
      steps.output(-1, "Un-supported command");
      unsupported = true;
    }
    // A step that has ended the command decides its result. Nothing below runs, neither the rows
    // nor the legend nor the final output.
    if (steps.ended) return steps.endResult;
  }

  // This assignment replaces the detail list. Whatever the list held before is dropped once there
  // is at least one failure row.
  if (!steps.failures.Empty()) *detailedStatus = steps.failures;
  if (!steps.successes.Empty()) (*responseData)["Controller Properties"] = steps.successes;
  if (legendFlag_ != 0 && altTerminology) {
    (*responseData)[json::kLegacyMessage] = json::String(getLegend());
  }
  steps.output(steps.failed ? 1 : 0, steps.description);
  // An unsupported keyword outranks the other results: the command fails even when the remaining
  // keywords worked.
  if (unsupported) return kStatusSignedFailure;
  // A command that printed "Failure" never ends with 0, whatever its last request answered.
  if (steps.failed || steps.printedFailure) return failureResult(steps.statusWord);
  return steps.statusWord;
}

void SwCtPrCp::buildPropertyRow(uint8_t ctrl, uint32_t status, const std::string &label,
                                const std::string &value, json::Object &row) {
  if (status == 0) {
    row["Ctrl_Prop"] = json::String(label);
    row["Value"] = json::deviceText(value);  // a controller's own text among them (its key id)
    return;
  }
  kit::ResultRow(row, kit::ResultRow::Continued{})
      .ctrl(ctrl)
      .status(false)
      .text("Ctrl_Prop", label)
      .text("Value", "-")
      .failure(value, status);
}

// The row is written only on success. A missing adapter gives kStatusFailure and leaves the row as
// the caller passed it, so the returned status must be checked before the row is used.
int32_t SwCtPrCp::processShowPowerMonitorCmd(CpController *controller, json::Object &row) {
  appLog(AppLogLevel::INFO, "Entering SwCtPrCp::processShowPowerMonitorCmd");
  const uint8_t ctrl = getCtrlId();
  VX_CTRL_POWER power = {};
  Adapter *adapter = kit::adapterOf(controller);
  const int32_t status =
      static_cast<int32_t>(adapter != nullptr ? adapter->readPowerMonitor(&power) : kStatusFailure);
  if (status == 0) {
    row["Controller"] = json::Long(ctrl);
    row["Power(milli watts)"] = json::Long(power.power_mw);
  }
  return status;
}

// Looks for reasons against write-back in steps: the battery status must be readable, the battery
// must be present and in order, and only then are the virtual drives searched for a running
// reconstruction. A single result and a single reason are kept, so the row names one obstacle even
// when there are several.
int32_t SwCtPrCp::CheckCachePolicyImmediateWB(CpController *controller) {
  appLog(AppLogLevel::INFO, "Entering SwCtPrCp::CheckCachePolicyImmediateWB");
  const char *const kWho = "SwCtPrCp::CheckCachePolicyImmediateWB - ";
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  const uint8_t ctrl =
      device != nullptr && device->getControllerId() != nullptr ? device->getControllerId()->getIndex() : 0;
  json::Object row;

  kit::Session session;
  if (!session.open(*this, controller,
                    {"Memory Allocation Failed.", "Failed to communicate with the Controller."})) {
    return session.ended();
  }
  RaidManager *manager = session.manager;

  VX_BBU_STATUS battery = {};
  const int32_t status = static_cast<int32_t>(session.adapter->getBbuStatus(&battery));
  // The row keeps the request's own status as its error code, while the caller gets the general
  // failure value.
  if (status != 0) {
    std::string reason = getfwerrordescription(status);
    if (reason.empty()) reason = "failed to get battery status";
    buildPropertyRow(ctrl, static_cast<uint32_t>(status), "WBSUPPORT", reason, row);
    detailedStatus->Insert(row);
    return kStatusSignedFailure;
  }

  int32_t result = 0;
  std::string reason;
  const uint32_t fw = battery.fw_status;
  const auto bit = [fw](unsigned b) { return ((fw >> b) & 1u) != 0; };
  // Type 0 means no battery here, so its status bits are not examined.
  if (battery.battery_type == 0) {
    appLog(AppLogLevel::INFO, "%sNo battery present", kWho);
    result = -1;
    reason = "No battery present.";
  } else {
    // These tests are not exclusive, and a later one overwrites the reason of an earlier one. A
    // pack that needs replacement and also has low capacity is reported with the capacity text;
    // the result is -1 in both cases.
    if (bit(VX_BBU_FW_STATUS_BIT_REPLACE_PACK)) {
      appLog(AppLogLevel::INFO, "%sBattery needs replacement", kWho);
      result = -1;
      reason = "Battery needs replacement.";
    }
    if (bit(VX_BBU_FW_STATUS_BIT_CAPACITY_LOW)) {
      appLog(AppLogLevel::INFO, "%sBattery capacity is below the threshold value", kWho);
      result = -1;
      reason = "Battery capacity is below the threshold value.";
    }
    // A requested learn cycle counts only while the periodic bit is clear. An active cycle,
    // discharging or low voltage counts whatever the other bits say.
    const bool learning = bit(VX_BBU_FW_STATUS_BIT_LEARN_ACTIVE) ||
                          (bit(VX_BBU_FW_STATUS_BIT_LEARN_REQUESTED) &&
                           !bit(VX_BBU_FW_STATUS_BIT_PERIODIC_LEARN)) ||
                          bit(VX_BBU_FW_STATUS_BIT_DISCHARGING) ||
                          bit(VX_BBU_FW_STATUS_BIT_VOLTAGE_LOW);
    // The generic battery type learns without giving up write back.
    if (battery.battery_type != kBatteryTypeGeneric && learning) {
      appLog(AppLogLevel::INFO, "%sLearn cycle is active currently.", kWho);
      result = -1;
      reason = "Learn cycle is active currently.";
    }
  }

  if (result == 0) {
    ArrayList<VirtualDisk *> *vds = nullptr;
    // If the drive list cannot be read, the result stays 0: only a reconstruction actually seen
    // blocks write-back.
    if (manager->getVdList(&vds) == 0 && vds != nullptr) {
      for (uint16_t i = 0; i < vds->getCount(); ++i) {
        VX_LD_PROGRESS progress = {};
        // A drive whose progress cannot be read is passed over and does not count as an obstacle.
        if (vds->get(i) == nullptr || vds->get(i)->getProgress(&progress) != 0) continue;
        if ((progress.active & VX_LD_ACTIVE_RECON) == 0) continue;
        appLog(AppLogLevel::INFO, "%sReconstruction is in progress", kWho);
        char text[250] = {0};
        std::snprintf(text, sizeof text, "%s is in progress.",
                      Resource::getInstance()->strReconObj);
        reason = text;
        result = -1;
      }
    }
  }

  // The cast keeps a failure non-zero: -1 becomes 4294967295, so buildPropertyRow() takes its
  // failure branch and shows the reason as the error text. With 0 the reason is empty, and so is
  // the value.
  buildPropertyRow(ctrl, static_cast<uint32_t>(result), "WBSUPPORT", reason, row);
  detailedStatus->Insert(row);
  return result;
}

// Each table member builds a SummaryTables around the current response for just one call. The
// SUMMARY mode has to be the same in all of them, or the sections of one report would follow
// different layouts.
int32_t SwCtPrCp::getDGInfo(RaidManager *manager) {
  return SummaryTables{*responseData, SummaryTableMode::SUMMARY}.topology(manager);
}

int32_t SwCtPrCp::getMissingDrvTable(RaidManager *manager) {
  return SummaryTables{*responseData, SummaryTableMode::SUMMARY}.missingDrives(manager);
}

int32_t SwCtPrCp::getVDInfoTable(RaidManager *manager) {
  return SummaryTables{*responseData, SummaryTableMode::SUMMARY}.virtualDrives(manager);
}

// epdMode is passed through as process() worked it out; this member does not query the adapter for
// it.
int32_t SwCtPrCp::getEPDInfoTable(RaidManager *manager, bool epdMode) {
  return SummaryTables{*responseData, SummaryTableMode::SUMMARY}.epdDrives(manager, epdMode);
}

int32_t SwCtPrCp::getJBODInfoTable(RaidManager *manager) {
  return SummaryTables{*responseData, SummaryTableMode::SUMMARY}.jbodDrives(manager);
}

int32_t SwCtPrCp::getPDInfoTable(RaidManager *manager) {
  return SummaryTables{*responseData, SummaryTableMode::SUMMARY}.physicalDrives(manager);
}

// The battery table needs the processor's kind and the controller, where the other tables take the
// RAID manager.
int32_t SwCtPrCp::getBBUInfoTable(CpController *controller) {
  return SummaryTables{*responseData, SummaryTableMode::SUMMARY}.battery(kind_, controller);
}

void SwCtPrCp::buildStatusRow(uint8_t ctrl, uint32_t status, std::string errorText,
                              json::Object &row) {
  buildSummaryStatusRow(ctrl, status, errorText, row);
}
