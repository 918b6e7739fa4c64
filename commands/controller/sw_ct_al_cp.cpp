/*
 * Runs the full controller report for one controller. It reads the controller information,
 * rebuilds the model, walks a table of adapter sections, runs the foreign-configuration view,
 * rebuilds the model again and then adds the topology, drive and battery tables. All parts write
 * into one shared response, and a section tally notes each outcome so that a failing section does
 * not stop those after it. Only a failed information read or a failed model rebuild ends the run
 * early. The success row and the final output come last, once every section has been noted.
 */
#include "commands/controller/sw_ct_al_cp.h"

#include <cstdio>
#include <new>

#include "access/controller.h"
#include "access/controller_id.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/controller/summary_tables.h"
#include "commands/foreign/foreign_cp.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "core/size_format.h"
#include "core/status.h"
#include "data/controller/ctrl_report_rows.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_registration.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/vx_ctrl_info.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, SwCtAlCp);

namespace {

const uint8_t kAutoConfigEpd = 5;  // auto-configuration option that exposes drives as EPDs
const uint32_t kSummaryMessage = 0x37232;
const int32_t kNothingScheduled = 2;  // the schedule query has nothing to show
const int32_t kNoModel = -1;

// Which controllers show a section.
enum class Gate : uint8_t {
  // Sections behind a closed gate are skipped entirely: they are not queried, logged or counted as
  // failures.
  ALWAYS,
  SINGLE_IMAGE,    // the controller keeps no second firmware image
  KEY_MANAGEMENT,  // adapter_operations bit 26
  SECURE_BOOT,     // adapter_operations6 bit 12
};

// What a section adds to the builder's work.
enum class Extra : uint8_t {
  NONE,
  CONTROLLER_FIRST,   // "Controller" = the controller number before the rows
  DUAL_IMAGES,        // the image versions of a dual-image controller after the rows
  STRIP_SIZES,        // "Min Strip Size" and "Max Strip Size" after the rows
  NA_WHEN_NOTHING,    // a result of 2 shows "NA" and is no failure
};

// One entry describes a whole section: which adapter method fills it, under which name it appears,
// when it applies and how a failure is treated. An ordinary new section needs just a new entry,
// with no change to the loop.
struct ReportSection {
  const char *member;
  const char *altMember;  // the member under the alternate terminology, or null
  uint32_t (Adapter::*build)(json::Object &section);
  const char *logName;  // the operation named in the log line, or null for none
  const char *fallback;
  Gate gate;
  // When true, whatever the builder filled in before failing is still written under the member;
  // when false, a failed section leaves no member.
  bool writtenOnFailure;
  Extra extra;
};

// The sections run in this order. The order also matters for errors, since the detail list keeps
// the row of the latest failure.
const ReportSection kSections[] = {
    {"Basics", nullptr, &Adapter::getShowBasic, "getShowBasic",
     "Failed to get Basic Information", Gate::ALWAYS, true, Extra::CONTROLLER_FIRST},
    {"Version", nullptr, &Adapter::getShowVersion, "getShowVersion", "Failed to get Version Info",
     Gate::ALWAYS, true, Extra::DUAL_IMAGES},
    {"Bus", nullptr, &Adapter::getShowBus, "getShowBus", "Failed to get Bus Information",
     Gate::ALWAYS, true, Extra::NONE},
    {"Pending Images in Flash", nullptr, &Adapter::getShowPendingImages, "getShowPendingImages",
     "Failed to get Pending Images Information", Gate::SINGLE_IMAGE, true, Extra::NONE},
    {"Status", nullptr, &Adapter::getShowStatus, "getShowStatus",
     "Failed to get Status Information", Gate::ALWAYS, true, Extra::NONE},
    {"Supported Adapter Operations", nullptr, &Adapter::getShowSupportedAdpOperations,
     "getShowSupportedAdpOperations", "Failed to get Controller operations Information",
     Gate::ALWAYS, true, Extra::NONE},
    {"Enterprise Key management", nullptr, &Adapter::getSecurityCapabilityInfo, nullptr,
     "Failed to get EKMS details", Gate::KEY_MANAGEMENT, false, Extra::NONE},
    {"Supported PD Operations", "Supported Drive Operations",
     &Adapter::getShowSupportedPDOperations, "getShowSupportedPDOperations",
     "Failed to get Physical drive operations Information", Gate::ALWAYS, true, Extra::NONE},
    {"Supported VD Operations", nullptr, &Adapter::getShowSupportedVDOperations,
     "getShowSupportedVDOperations", "Failed to get VD operations Information", Gate::ALWAYS,
     true, Extra::NONE},
    {"HwCfg", nullptr, &Adapter::getShowHwConfig, "getShowHwConfig", "Failed to get Hwconfig",
     Gate::ALWAYS, true, Extra::NONE},
    {"Policies", nullptr, &Adapter::getShowPolicies, "getShowPolicies", "Failed to get Policies",
     Gate::ALWAYS, true, Extra::NONE},
    {"Boot", nullptr, &Adapter::getShowBoot, "getShowBoot", "Failed to get Boot Information",
     Gate::ALWAYS, true, Extra::NONE},
    {"High Availability", nullptr, &Adapter::getShowClusterInfo, "getShowClusterInfo",
     "Failed to get Cluster Information", Gate::ALWAYS, true, Extra::NONE},
    {"Defaults", nullptr, &Adapter::getShowDefaults, "getShowDefaults",
     "Failed to get Defaults Information", Gate::ALWAYS, true, Extra::NONE},
    {"Capabilities", nullptr, &Adapter::getShowCapabilities, "getShowCapabilities",
     "Failed to get Capabilities", Gate::ALWAYS, true, Extra::STRIP_SIZES},
    {"Scheduled Tasks", nullptr, &Adapter::getShowNextSchdTask, "getShowNextSchdTask",
     "Failed to get Schedule Task Information", Gate::ALWAYS, false, Extra::NA_WHEN_NOTHING},
    {"Secure Boot", nullptr, &Adapter::getSecureBootDetails, "getSecureBootDetails",
     "Failed to get Secure Boot details", Gate::SECURE_BOOT, false, Extra::NONE},
};

bool gateOpen(Gate gate, const VX_CTRL_INFO &info, bool dualImage) {
  switch (gate) {
    case Gate::ALWAYS: return true;
    case Gate::SINGLE_IMAGE: return !dualImage;
    // Shifting first and masking with 1 tests a single bit: 0x04000000 has bit 26 set and opens
    // this gate, while 0x02000000 does not.
    case Gate::KEY_MANAGEMENT: return ((info.adapter_operations >> 26) & 1u) != 0;
    case Gate::SECURE_BOOT: return ((info.adapter_operations6 >> 12) & 1u) != 0;
  }
  return false;
}

void logResult(const char *step, int32_t status) {
  appLog(AppLogLevel::INFO, "SwCtAlCp::process %s retCode=%d", step, static_cast<int>(status));
}

}  // namespace

// The foreign view's processor is owned here and kept beyond process(), so it is released with
// this object.
SwCtAlCp::~SwCtAlCp() { delete foreignCp_; }

// Rebuilds the manager's snapshot and fetches the adapter from it. The caller's pointer is cleared
// first, so after a failure it is null rather than an adapter obtained before the rebuild.
bool SwCtAlCp::refreshModel(RaidManager *manager, Adapter **adapter) {
  *adapter = nullptr;
  if (manager == nullptr) return false;
  // A snapshot that could not be rebuilt would describe the controller as it was.
  if (manager->initialize() != 0) return false;
  return manager->getAdapter(adapter) == 0 && *adapter != nullptr;
}

// Goes through the section table once, collecting each section in its own object before storing it
// in the response. It expects a non-null adapter and the controller information already read,
// because the gates and strip sizes depend on it.
void SwCtAlCp::runReportSections(Adapter *adapter, const VX_CTRL_INFO &info,
                                 SectionStatus &sections) {
  uint8_t dualFlag = 0;
  // A failed query counts as a single image, which opens the pending-images section and leaves out
  // the dual-image versions.
  const bool dualImage = adapter->supportsDualImage(&dualFlag) == 0 && dualFlag != 0;
  for (const ReportSection &s : kSections) {
    if (!gateOpen(s.gate, info, dualImage)) continue;
    json::Object section;
    // Set before the builder runs so that the controller number is the first member of the
    // section.
    if (s.extra == Extra::CONTROLLER_FIRST) section["Controller"] = json::Long(sections.ctrl);
    const int32_t status = static_cast<int32_t>((adapter->*s.build)(section));
    if (s.logName != nullptr) logResult(s.logName, status);
    const char *member = s.altMember != nullptr && altTerminology ? s.altMember : s.member;

    // Status 2 bypasses note(), which would treat any nonzero status as a failure and replace the
    // detail list. The status word holds 2 only until the next section is noted.
    if (s.extra == Extra::NA_WHEN_NOTHING && status == kNothingScheduled) {
      sections.statusWord = statusByte(static_cast<uint32_t>(status));
      (*responseData)[member] = json::String("NA");
      continue;
    }
    sections.note(*detailedStatus, status, s.fallback);
    // The image versions join the same section object but are noted as a result of their own. If
    // they fail, the run is marked as failed, yet the section is still judged by the first
    // builder's status.
    if (s.extra == Extra::DUAL_IMAGES && dualImage) {
      sections.note(*detailedStatus, adapter->getShowDualImageInfo(section),
                    "Failed to get Dual Images Information");
    }
    // Both sizes come from the controller information rather than from the builder, so they are
    // added even when the builder failed.
    if (s.extra == Extra::STRIP_SIZES) {
      section["Min Strip Size"] = json::String(report::stripSizeText(info.stripe_size_min));
      section["Max Strip Size"] = json::String(report::stripSizeText(info.stripe_size_max));
    }
    if (status == 0 || s.writtenOnFailure) (*responseData)[member] = section;
  }
}

// Returns the section tally's result, or the failure of an early step. A null controller is
// accepted and ends in the information failure below; a null command means no options.
int32_t SwCtAlCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SwCtAlCp::process");
  SectionStatus sections;
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  // Without a device or an id the controller number in the status rows stays 0.
  if (device != nullptr && device->getControllerId() != nullptr) {
    sections.ctrl = device->getControllerId()->getIndex();
  }

  kit::Session session;
  session.find(controller);
  RaidManager *manager = session.manager;
  // The controller information is the adapter's record, asked before the model is refreshed;
  // with no controller there is none, and without a model the refresh below fails.
  VX_CTRL_INFO info = {};
  Adapter *adapter = kit::adapterOf(manager);
  const bool infoRead = adapter != nullptr;
  // There are three cases: no device is a failure, an existing adapter gives the status of its
  // copy, and a device without an adapter passes as 0, to be settled by the model refresh below.
  const int32_t infoStatus =
      device == nullptr  ? kStatusSignedFailure
      : adapter != nullptr ? static_cast<int32_t>(adapter->copyCtrlInfo(&info))
                           : 0;
  if (infoStatus != 0) {
    handleOuput(infoStatus, "CTRL_GET_INFO failed");
    return failureResult(infoStatus);
  }
  // The heading message is printed in text mode only, which keeps it out of the other output
  // modes.
  if (getOutputMode() == OUTPUT_MODE_TEXT) printCtMessage(kSummaryMessage);

  if (!refreshModel(manager, &adapter)) {
    handleOuput(kNoModel, "getAdapter failed");
    return kNoModel;
  }
  // Catches up on the read skipped above when there was no adapter yet. It has to come before the
  // sections, which take their gates and strip sizes from this record.
  if (!infoRead) adapter->copyCtrlInfo(&info);

  bool epdMode = false;
  uint32_t jbod = 0;
  uint8_t autoCfgOpt = 0;
  // EPD naming needs a controller without JBOD support whose auto-configuration option is 5. If
  // JBOD is supported or either query fails, the mode stays false and the table of EPD drives is
  // titled as JBOD.
  if (adapter->isJBODSupported(&jbod) == 0 && jbod == 0 &&
      adapter->getAutoPDCache(&autoCfgOpt) == 0) {
    epdMode = autoCfgOpt == kAutoConfigEpd;
  }
  // The empty list stands in when there is no command, and it is declared first so that it
  // outlives the options built on it.
  LinkedList<KeyValue *> noOptions;
  KeyValueList options(command != nullptr ? command->getKeyValueList() : &noOptions);

  runReportSections(adapter, info, sections);

  // The foreign view writes into this command's response; it lives as long as the processor.
  delete foreignCp_;
  foreignCp_ = ForeignCp::create(kind_);
  const int32_t foreign = foreignCp_ != nullptr ? foreignCp_->process_show(&options, 1) : -1;
  logResult("ForeignCp::process_show", foreign);
  sections.note(*detailedStatus, foreign, "Failed to get Foreign configuration");

  // The tables below walk the manager's lists, so the snapshot is rebuilt after the foreign view
  // has run. A failure here ends the command without the tables and without a closing status row.
  if (!refreshModel(manager, &adapter)) {
    handleOuput(kNoModel, "getAdapter failed");
    return kNoModel;
  }
  Resource *words = Resource::getInstance();
  char text[200];
  std::snprintf(text, sizeof text, "Failed to get %s Information", words->strDgObj);
  int32_t status = getDGInfo(manager);
  logResult("getDGInfo", status);
  sections.note(*detailedStatus, status, text);
  status = getVDInfoTable(manager);
  logResult("getVDInfoTable", status);
  sections.note(*detailedStatus, status, words->getString(84));
  // The EPD table has to come before the JBOD table: outside EPD mode both use the same member
  // names, and the later one replaces the earlier.
  status = getEPDInfoTable(manager, epdMode);
  logResult("getEPDInfoTable", status);
  sections.note(*detailedStatus, status, words->getString(85));
  sections.note(*detailedStatus, getJBODInfoTable(manager),
                "Failed to get Physical drive Information");
  status = getPDInfoTable(manager);
  logResult("getPDInfoTable", status);
  sections.note(*detailedStatus, status, "Failed to get Physical Drive Information");
  if (!altTerminology) {
    sections.note(*detailedStatus, getBBUInfoTable(controller), "Failed to get BBU Information");
  } else {
    // With the battery section left out under the alternate terminology, the status word is set to
    // success instead of keeping the drive table's value. An earlier failure is remembered
    // separately and still decides the result.
    sections.statusWord = 0;
  }

  sections.closeRun(*detailedStatus);
  // The output call gets a plain 1 or 0, while the return value carries the result derived from
  // the last failing status.
  handleOuput(sections.failed ? 1 : 0, std::string());
  return sections.result();
}

// This and the following wrappers bind a short-lived builder to the shared response in full-report
// mode, which sets the log name and the rules for writing tables. The builder holds only a
// reference, so the rows remain after it is gone.
int32_t SwCtAlCp::getDGInfo(RaidManager *manager) {
  return SummaryTables{*responseData, SummaryTableMode::SHOW_ALL}.topology(manager);
}

int32_t SwCtAlCp::getVDInfoTable(RaidManager *manager) {
  return SummaryTables{*responseData, SummaryTableMode::SHOW_ALL}.virtualDrives(manager);
}

int32_t SwCtAlCp::getEPDInfoTable(RaidManager *manager, bool epdMode) {
  return SummaryTables{*responseData, SummaryTableMode::SHOW_ALL}.epdDrives(manager, epdMode);
}

int32_t SwCtAlCp::getJBODInfoTable(RaidManager *manager) {
  return SummaryTables{*responseData, SummaryTableMode::SHOW_ALL}.jbodDrives(manager);
}

int32_t SwCtAlCp::getPDInfoTable(RaidManager *manager) {
  return SummaryTables{*responseData, SummaryTableMode::SHOW_ALL}.physicalDrives(manager);
}

// The battery table needs the processor kind and the controller itself, because another command's
// processor builds it rather than the RAID manager's model.
int32_t SwCtAlCp::getBBUInfoTable(CpController *controller) {
  return SummaryTables{*responseData, SummaryTableMode::SHOW_ALL}.battery(kind_, controller);
}
