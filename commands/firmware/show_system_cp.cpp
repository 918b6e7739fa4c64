// The system view of ShowSystemCp: the dispatch of the four forms, the controller count, the
// system information, the summary and the full overview with the drives that need attention.
#include "commands/firmware/show_system_cp.h"

#include <cstdio>
#include <new>
#include <utility>

#include "access/controller.h"
#include "access/controller_id.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/controller/summary_tables.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/command_flags.h"
#include "core/ct_error.h"
#include "core/output_mode.h"
#include "core/run_flags.h"
#include "core/run_status.h"
#include "core/status.h"
#include "core/system.h"
#include "data/it/it_utils.h"
#include "dispatch/cp_controller.h"
#include "dispatch/cp_controller_mgmt.h"
#include "dispatch/cp_registration.h"
#include "dispatch/library_link.h"
#include "dispatch/processor_sets.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"

// One class serves both processor sets; create() then narrows it to the kind without a controller,
// as the view covers all controllers instead of a selected one.
KORB_REGISTER_SUB_PROCESSOR(CP_SET_IT, ShowSystemCp);
KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, ShowSystemCp);

namespace {

const char kSystemOverview[] = "System Overview";
const char kItSystemOverview[] = "IT System Overview";
const char kRowFailed[] = "Failed to get Controller Information";
const char kProbeFailedText[] = "Failed to discover the controllers";

// The firmware's text of the status, or the fallback when it has none.
std::string statusText(int32_t status, const char *fallback) {
  // Callers ask for the text before they know whether the status is a failure, so this also runs
  // with status 0.
  std::string text = VWCliRootCp::getfwerrordescription(status);
  return text.empty() ? std::string(fallback) : text;
}

}  // namespace

ShowSystemCp::ShowSystemCp() {}

// The list that process() fetched and the controllers in it belong to this object. attentionDrive_
// is only borrowed and is not deleted here.
ShowSystemCp::~ShowSystemCp() {
  if (controllers_ != nullptr) {
    for (uint16_t i = 0; i < controllers_->getCount(); ++i) delete controllers_->get(i);
    delete controllers_;
  }
}

// Null means either a kind this processor does not accept or a failed allocation.
CommandProcessor *ShowSystemCp::create(uint16_t kind) {
  static const uint16_t kKinds[] = {CP_KIND_NO_CONTROLLER};
  if (!isAcceptedKind(kKinds, kind)) return nullptr;
  return new (std::nothrow) ShowSystemCp();
}

// The count passed to makeIdList must match the length of kIds.
ArrayList<unsigned short> *ShowSystemCp::getSubTokenIdList() {
  static const uint16_t kIds[] = {TOKEN_CPID_SYSTEM_SHOW};
  return makeIdList(kIds, 1);
}

// Works in a fixed order: read the options, fetch the controllers, rule out a busy or incomplete
// discovery, then run one form. The two flags are tested after the fetch because they tell how it
// went.
int32_t ShowSystemCp::process(CpController *, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering ShowSystemCp::process");
  // Everything this command prints comes from the members below.
  responsePrinted = true;
  if (command == nullptr) return kStatusSignedFailure;
  const KeyValueList options(*command);
  // The summary prints the adapters' records alone: the library starts for no more.
  const bool summary = options.countKey(TOKEN_CTRL_CNT) == 0 && options.countKey(TOKEN_ALL) == 0 &&
                       options.countKey(TOKEN_FILEPATH) == 0;
  // Has to be set before the controllers are fetched, so that the fetch already sees it. The
  // condition above is the reverse of the dispatch at the end of this method: a new form needs its
  // key in both places, or it would run as a summary.
  if (summary) SummaryStart = 1;
  controllers_ = CpControllerMgmt::getInstance()->getCpControllers(command);
  if (controllerBusy) {
    appLog(AppLogLevel::INFO, "ShowSystemCp::process a controller is busy");
    return kStatusControllerBusy;
  }
  // A count or summary over ports that could not be read would be a false success.
  if (discoveryIncomplete) {
    appLog(AppLogLevel::INFO, "ShowSystemCp::process a port could not be probed");
    FirstFailure failure;
    failure.note(kStatusSignedFailure, kProbeFailedText);
    return printSystemView(failure, json::Object());
  }
  // A null list counts as no controllers, so the forms below can be given 0 and still print.
  const uint32_t count = controllers_ != nullptr ? controllers_->getCount() : 0;
  appLog(AppLogLevel::WARNING, "ShowSystemCp::process controllers=%u", count);
  // The first key present wins: a command with both the count and the "all" key prints just the
  // count.
  if (options.countKey(TOKEN_CTRL_CNT) > 0) return PrintCtrlCount(count);
  if (options.countKey(TOKEN_ALL) > 0) return ShwSystemOverview(count);
  if (options.countKey(TOKEN_FILEPATH) > 0) return ShowFirmwareImage(command);
  return ShowSystemSummary(count);
}

void ShowSystemCp::getHeadline(json::Object &object) { putStatusBlockHead(object); }

// The common exit of the system forms. The response is printed even with a failure, so the rows
// gathered before or after the failing step still reach the user beside the error text. The result
// is 0 for status 0, else what failureResult makes of the status.
int32_t ShowSystemCp::printSystemView(const FirstFailure &failure, const json::Object &response) {
  json::Object block;
  getHeadline(block);
  CtError::getInstance().buildJsonStatus(static_cast<uint32_t>(failure.status), failure.text,
                                         json::Object(), block);
  printStatusAndResponse(block, response);
  return failure.status == 0 ? 0 : failureResult(failure.status);
}

// Counts every entry in the list, including those that addRows would skip or could not show. The
// default FirstFailure makes this a success.
int32_t ShowSystemCp::PrintCtrlCount(uint32_t count) {
  appLog(AppLogLevel::INFO, "Entering ShowSystemCp::PrintCtrlCount");
  json::Object response;
  response["Controller Count"] = json::Long(static_cast<int32_t>(count));
  return printSystemView(FirstFailure(), response);
}

// The returned status speaks for the host queries alone: that of the host name when it fails, else
// that of the operating system. The library versions do not affect it; one that cannot be read is
// left out of the object.
int32_t ShowSystemCp::getBasicSystemInfo(uint32_t count, json::Object &object) {
  appLog(AppLogLevel::INFO, "Entering ShowSystemCp::getBasicSystemInfo");
  object["Number of Controllers"] = json::Long(static_cast<int32_t>(count));
  char name[256] = "Unknown";
  uint32_t status = System::getInstance()->getComputerName(name);
  if (status == 0) {
    // Ends the text inside the buffer even if the call filled all 256 bytes.
    name[sizeof name - 1] = '\0';
    object["Host Name"] = json::String(name);
    char os[256] = "Unknown";
    status = System::getInstance()->getOsName(os);
    os[sizeof os - 1] = '\0';
    if (status == 0) object["Operating System "] = json::String(os);
  }
  std::string version;
  if (getTLITVersion(version) == 0) object["TarnLib IT Version"] = json::String(version);
  // Empties the string so that no IT version text can carry over into the IR3 query.
  version.clear();
  if (getTLIR3Version(version) == 0) object["TarnLib IR3 Version"] = json::String(version);
  appLog(AppLogLevel::INFO, "ShowSystemCp::getBasicSystemInfo status=%u", status);
  return static_cast<int32_t>(status);
}

int32_t ShowSystemCp::getTLITVersion(std::string &version) {
  return ITUtils::getItLibraryVersion(&version);
}

int32_t ShowSystemCp::getTLIR3Version(std::string &version) {
  const int32_t status = ITUtils::getIr3LibraryVersion(&version);
  // A copy that is not up has not failed a command: only the library's own answer is told.
  if (status != 0 && status != kStatusSignedFailure) {
    std::fprintf(consoleNoteStream(), "LibraryVersion: ProcessLibCommandCall failed; rval = 0x%X\n",
                 static_cast<uint32_t>(status));
    std::fflush(consoleNoteStream());
  }
  return status;
}

// Sorts the controllers into two tables: RAID rows go to `raid`, library adapters to `it`, and
// entries without an identifier or of another type are passed over. A failed row is noted and the
// walk goes on, so one bad controller does not hide the rest.
bool ShowSystemCp::addRows(json::Array &raid, json::Array &it, FirstFailure &failure) {
  bool met = false;
  for (uint16_t i = 0; controllers_ != nullptr && i < controllers_->getCount(); ++i) {
    CpController *controller = controllers_->get(i);
    if (controller == nullptr) continue;
    if (controller->getType() == CP_KIND_QEN_SAS_HWR) {
      // Set before the row is read: the answer says that a RAID controller exists, not that its
      // row succeeded. With one whose row fails, `raid` may be empty while the result is true.
      met = true;
      const int32_t status = GetBasicCtrlInfo(CP_KIND_QEN_SAS_HWR, controller, raid);
      failure.note(status, statusText(status, kRowFailed));
      continue;
    }
    Controller *device = controller->getController();
    ControllerId *id = device != nullptr ? device->getControllerId() : nullptr;
    if (id == nullptr ||
        (id->getType() != CTRL_ID_TARNLIB_IT && id->getType() != CTRL_ID_TARNLIB_IR3)) {
      continue;
    }
    // An adapter the library could not bring up has no row to show: the view says why.
    if (const uint32_t down = libraryAdapterDown(device)) {
      // The index goes into the text because the adapter has no row to identify it, as in
      // "Controller 2: " followed by the reason.
      failure.note(static_cast<int32_t>(down), "Controller " + std::to_string(id->getIndex()) + ": " +
                                                   libraryAdapterDownText(down));
      continue;
    }
    const int32_t status = GetBasicCtrlInfo(id->getType(), controller, it);
    failure.note(status, statusText(status, kRowFailed));
  }
  return met;
}

void ShowSystemCp::addOverview(json::Array raid, json::Array it, bool itLegend,
                               json::Object &response) {
  // Decided before the moves below, after which the arrays can no longer be relied on to show
  // whether they had rows. RAID rows bring the legend by themselves; IT rows do so only when
  // itLegend is set.
  const bool legend = !raid.Empty() || (itLegend && !it.Empty());
  if (!raid.Empty()) response[kSystemOverview] = std::move(raid);
  if (!it.Empty()) response[kItSystemOverview] = std::move(it);
  if (legend) response[json::kLegacyMessage] = json::String(getOverviewLegend());
}

// A failure to read the host is noted but does not stop the controller rows. Without controllers
// the host information is the whole response. IT rows alone get no legend here, unlike in the full
// overview.
int32_t ShowSystemCp::ShowSystemSummary(uint32_t count) {
  appLog(AppLogLevel::INFO, "Entering ShowSystemCp::ShowSystemSummary");
  FirstFailure failure;
  json::Object response;
  const int32_t hostStatus = getBasicSystemInfo(count, response);
  failure.note(hostStatus, statusText(hostStatus, "Failed to get Information from Host"));
  if (count == 0) return printSystemView(failure, response);

  json::Array raid;
  json::Array it;
  addRows(raid, it, failure);
  addOverview(std::move(raid), std::move(it), false, response);
  return printSystemView(failure, response);
}

// Does the work of the summary and adds the drives that need attention. Those are looked up on
// RAID controllers only, so without one the method prints the IT table and skips the drive scan.
int32_t ShowSystemCp::ShwSystemOverview(uint32_t count) {
  appLog(AppLogLevel::INFO, "Entering ShowSystemCp::ShwSystemOverview");
  FirstFailure failure;
  json::Object response;
  const int32_t hostStatus = getBasicSystemInfo(count, response);
  failure.note(hostStatus, statusText(hostStatus, "Failed to get Host Info"));
  if (count == 0 || controllers_ == nullptr) return printSystemView(failure, response);

  json::Array raid;
  json::Array it;
  if (!addRows(raid, it, failure)) {
    // Only IT adapters: their overview gets the legend too.
    addOverview(json::Array(), std::move(it), true, response);
    return printSystemView(failure, response);
  }

  json::Object attention;
  // A failure here still leaves in `attention` the tables of the controllers read before it, and
  // they are printed below.
  const int32_t driveStatus = GetNAPdInfo(attention);
  failure.note(driveStatus, statusText(driveStatus, altTerminology ? "Failed to get Drive Info"
                                                                   : "Failed to get PD Info"));
  addOverview(std::move(raid), std::move(it), false, response);
  // A non-empty object means that some row was inserted, and getNAPdRows sets attentionDrive_
  // before it inserts one. The drive serves only as the source of the legend.
  if (!attention.Empty() && attentionDrive_ != nullptr) {
    response["Need Attention"] = std::move(attention);
    response[json::kLegacyMessage] = json::String(attentionDrive_->getLegend());
  }
  return printSystemView(failure, response);
}

// Adds one table per RAID controller, keyed by controller index, and none for a controller whose
// drives are all fine. The first failure ends the walk: if controller 1 of 0, 1 and 2 fails, the
// table of 0 stays and 2 is not asked.
int32_t ShowSystemCp::GetNAPdInfo(json::Object &object) {
  appLog(AppLogLevel::INFO, "Entering ShowSystemCp::GetNAPdInfo");
  for (uint16_t i = 0; controllers_ != nullptr && i < controllers_->getCount(); ++i) {
    CpController *controller = controllers_->get(i);
    if (controller == nullptr || controller->getType() != CP_KIND_QEN_SAS_HWR) continue;
    json::Array table;
    const int32_t status = getNAPdRows(controller, table);
    if (status != 0) return status;
    if (table.Empty()) continue;
    Controller *device = controller->getController();
    const int number = device != nullptr && device->getControllerId() != nullptr
                           ? device->getControllerId()->getIndex()
                           : 0;
    object["Controller " + std::to_string(number)] = std::move(table);
  }
  return 0;
}

// Needs a session on the controller to reach its RaidManager, then filters the sorted drive list,
// so the rows keep that order.
int32_t ShowSystemCp::getNAPdRows(CpController *controller, json::Array &table) {
  kit::Session session;
  if (!session.find(controller)) return kStatusSignedFailure;
  RaidManager *manager = session.manager;
  ArrayList<PhysicalDevice *> drives(0);
  const uint32_t status = sortedDriveList(manager, &drives);
  if (status != 0) return static_cast<int32_t>(status);
  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    PhysicalDevice *pd = drives.get(i);
    uint8_t attention = 0;
    // A drive that cannot answer is skipped without failing the table; only an answer of exactly 1
    // earns a row.
    if (pd == nullptr || pd->doesItNdAttn(&attention) != 0 || attention != 1) continue;
    // Ends up as the last matching drive over all controllers. ShwSystemOverview uses it after
    // this session and list are gone, so the drive object must outlive both.
    attentionDrive_ = pd;
    json::Object row;
    pd->PdInfo(row);
    table.Insert(row);
  }
  return 0;
}

// Has the signature of a qsort comparator and leaves the order itself to pdSortFunc.
int ShowSystemCp::comparePdBySlot(const void *a, const void *b) { return pdSortFunc(a, b); }

// Entries are separated by "|" and lines by a newline. The two texts are kept by hand and differ
// in more than wording: Chrg and MsngCbl stand only in the first, so a new abbreviation has to be
// considered for both.
std::string ShowSystemCp::getOverviewLegend() {
  if (altTerminology) {
    return "Ctl=Adapter Index|DGs=Arrays|VDs=Virtual drives/Logical drives|Fld=Failed\n"
           "PDs=Physical drives|DNOpt=Array NotOptimal|VNOpt=LD NotOptimal|Opt=Optimal\n"
           "Msng=Missing|Dgd=Degraded|NdAtn=Need Attention|Chrg=Charging|MsngCbl=Missing Cable\n"
           "Unkwn=Unknown|sPR=Scheduled Patrol Read|GW=GlowDial|EHS=Emergency Spare Drive\n"
           "Y=Yes|N=No|BBU=Energy Pack\n"
           "Hlth=Health|Safe=Safe-mode boot\n";
  }
  return "Ctl=Controller Index|DGs=Drive groups|VDs=Virtual drives|Fld=Failed\n"
         "PDs=Physical drives|DNOpt=Array NotOptimal|VNOpt=LD NotOptimal|Opt=Optimal\n"
         "Msng=Missing|Dgd=Degraded|NdAtn=Need Attention|Unkwn=Unknown\n"
         "sPR=Scheduled Patrol Read|GW=GlowDial|EHS=Emergency Spare Drive\n"
         "Y=Yes|N=No|BBU=Battery backup unit\n"
         "Hlth=Health|Safe=Safe-mode boot\n";
}
