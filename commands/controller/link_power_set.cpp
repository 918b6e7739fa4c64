// The two options of "/cx set" that do more than one row: the PCIe link configuration
// (LINKCONFIG, written at once) and the drive power-saving settings (GW, GLOWDIAL, batched).
#include <cctype>
#include <cstdio>
#include <memory>
#include <new>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/controller/link_config.h"
#include "commands/controller/property_set.h"
#include "commands/controller/st_ct_pr_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/fw_status.h"

namespace {

const uint8_t kPolicyNone = 254;
const uint8_t kPolicyMaxNoCache = 6;
const char kAdapterFailure[] = "Failed to connect with Adapter";
const char kLdPowerSavingsUnsupported[] = "LD Power savings is unsupported.";
const char kTypeRange[] = "Parm type should be 1(UncDrv),2(HS),3(VD) and 4(all)";

bool bitOf(uint32_t word, unsigned bit) { return ((word >> bit) & 1u) != 0; }

// The item's number (saturating at 32 bits), or -1 when the command has no such item.
int32_t numberOf(const property::SetRun &run, uint16_t key, uint32_t n = 0) {
  const KeyValue *item = run.find(key, n);
  return item != nullptr ? item->getIntValue() : -1;
}

// A given number within 0 to max.
bool within(int32_t value, uint32_t max) { return static_cast<uint32_t>(value) <= max; }

struct PolicyWord {
  const char *word;
  uint8_t code;
};
const PolicyWord kPolicies[] = {{"AUTO", 1}, {"MAX", 2}, {"MAXNOCACHE", 6}, {"NONE", 254}};

std::string numberText(const char *pattern, int value) {
  char text[64] = {0};
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// The rows of one GW option, and the status its result is made of.
struct GwRows {
  property::SetRun &run;
  Adapter &adapter;
  const GwCmdFull &request;
  bool ldPowerSavings;   // ld_operations bit 12
  bool maxNoCacheLevel;  // bit 13: maximum saving without caching is a level of its own
  int32_t last = 0;
  bool failed = false;

  void refuse(const char *label, const char *message) {
    run.label = label;
    run.failure(kStatusFailure, message);
    failed = true;
  }
  // A read the option needs failed: its row under the label.
  void readFailed(uint32_t status, const char *label, const char *message) {
    last = static_cast<int32_t>(status);
    run.label = label;
    run.failure(status, message);
    failed = true;
  }
  // A batched setter's row: its value, or its failure under the failure label.
  void applied(uint32_t status, const char *label, const std::string &value,
               const char *failureLabel, const char *failure) {
    last = static_cast<int32_t>(status);
    if (status != 0) {
      run.label = failureLabel;
      run.failure(status, failure);
      failed = true;
      return;
    }
    run.pending = true;
    run.label = label;
    run.success(value, true);
  }
  // 0 when every setting was taken; -1 for a refusal while the last status is 0.
  int32_t result() const { return last == 0 && failed ? -1 : last; }
};

constexpr int32_t kEveryType = 4;

// The default policy of the virtual drives: none for off; for on the policy word given.
void virtualDrivePolicy(GwRows &rows, bool on) {
  if (!rows.ldPowerSavings) {
    rows.refuse("DfltLdPSPol", kLdPowerSavingsUnsupported);
    return;
  }
  if (!on) {
    rows.applied(rows.adapter.setDefaultLDPSPolicy(kPolicyNone), "DfltLdPSPol", "NONE", "DefaultLdType",
                 "setDefaultLDPSPolicy failed");
    return;
  }
  const std::string &word = rows.request.ldpsPolicy;
  const PolicyWord *policy = nullptr;
  for (const PolicyWord &p : kPolicies) {
    if (word == p.word) policy = &p;
  }
  if (word.empty()) {
    rows.refuse("DefaultLdType", "DefaultLdType should be auto | max | maxnocache | none for type=3|4");
  } else if (policy == nullptr) {
    rows.refuse("DefaultLdType", "ldpsPolicy should be auto | max | maxnocache | none");
  } else {
    // Without a level of its own, maximum saving leaves the cache off.
    const uint8_t code = !rows.maxNoCacheLevel && policy->code == 2 ? kPolicyMaxNoCache : policy->code;
    rows.applied(rows.adapter.setDefaultLDPSPolicy(code), "DfltLdPSPol", word, "DefaultLdType",
                 "setDefaultLDPSPolicy failed");
  }
}

// The drive classes "gw=on|off type=" spins down, in the order their rows come: type=n names
// one class, type=4 every class. A class without a setter is a step of its own.
struct SpinDownClass {
  int32_t type;
  uint32_t (Adapter::*set)(uint32_t);
  uint32_t on;
  uint32_t off;
  const char *label;
  const char *failureLabel;
  const char *failure;
  void (*step)(GwRows &rows, bool on);
};
const SpinDownClass kSpinDownClasses[] = {
    {1, &Adapter::setEnableSpinDnUnconfState, 1, 0, "SpnDwnUncDrv", "EnblSpnUpUncDrv",
     "setEnableSpinDnUnconfState failed", nullptr},
    {2, &Adapter::setDisableSpinDnHSState, 0, 1, "SpnDwnHS", "DsblSpnDnHS", "setDisableSpinDnHSState failed",
     nullptr},
    {3, nullptr, 0, 0, nullptr, nullptr, nullptr, virtualDrivePolicy},
};

void spinDownClasses(GwRows &rows, bool on) {
  const int32_t type = rows.request.type;
  for (const SpinDownClass &c : kSpinDownClasses) {
    if (type != c.type && type != kEveryType) continue;
    if (c.step != nullptr) {
      c.step(rows, on);
      continue;
    }
    rows.applied((rows.adapter.*c.set)(on ? c.on : c.off), c.label, on ? "Enabled" : "Disabled",
                 c.failureLabel, c.failure);
  }
  if (type < 1 || type > kEveryType) rows.refuse("-", kTypeRange);
}

// A number of the option with its range: refused outside it (unsigned), else set.
struct GwNumber {
  int32_t GwCmdFull::*given;  // -1: not given
  uint32_t low;
  uint32_t high;
  const char *label;          // the refusal's and the failure's
  const char *range;
  const char *successLabel;
  const char *format;
  uint32_t (*set)(Adapter &adapter, uint32_t value);
  const char *failure;
};
const GwNumber kSpinDownTime = {
    &GwCmdFull::spinDownTime, 30, 1440, "SpnDwnTm", "SpinDown time value should be with in 30-1440 minutes",
    "SpnDwnTm", "%d minutes",
    [](Adapter &adapter, uint32_t value) { return adapter.setSpinDownTime(static_cast<uint16_t>(value)); },
    "setSpinDownTime failed"};
const GwNumber kEnclosureSpinUp[] = {
    {&GwCmdFull::spinUpEncDelay, 0, 255, "SpnUpEncDly", "spinUpEncDelay value range is from 0 to 255",
     "SpnUpEncDly", "%d",
     [](Adapter &adapter, uint32_t value) { return adapter.setSpinUpEncDelay(static_cast<uint8_t>(value)); },
     "setSpinUpEncDelay failed"},
    {&GwCmdFull::spinUpEncDrvCnt, 0, 255, "SpnUpEncDrvCnt", "spinUpEncDrvCnt value range is from 0 to 255",
     "SpinUpEncDrvCnt", "%d",
     [](Adapter &adapter, uint32_t value) { return adapter.setSpinUpEncDrvCnt(static_cast<uint8_t>(value)); },
     "setSpinUpEncDrvCnt failed"},
};

void setNumber(GwRows &rows, const GwNumber &number) {
  const int32_t given = rows.request.*number.given;
  if (given == -1) return;
  const uint32_t value = static_cast<uint32_t>(given);
  if (value < number.low || value > number.high) {
    rows.refuse(number.label, number.range);
    return;
  }
  rows.applied(number.set(rows.adapter, value), number.successLabel,
               numberText(number.format, static_cast<int>(value)), number.label, number.failure);
}

// The daily window without virtual-drive power saving: its interval, then its start.
void disableWindow(GwRows &rows) {
  const GwCmdFull &request = rows.request;
  uint8_t options = 0;
  const uint32_t read = rows.adapter.isPowerSavingsSupported(&options);
  if (!within(request.disableLdpsHour, 23) || !within(request.disableLdpsMinute, 59)) {
    rows.refuse("DisableLdPS", "Valid range for the power savings disable start time is 00:00 to 23:59");
  } else if (!within(request.disableLdpsInterval, 255)) {
    rows.refuse("DsblLdPsInterval", "Valid range for the power savings disable interval is from 0 to 255 hours");
  } else if (read != 0) {
    rows.readFailed(read, "DslbLdPS", "Failed to read MFC default data");
  } else if (options == 255 || !bitOf(options, 6)) {
    rows.refuse("DisableLdPS", "Failed to schedule disable power savings on the Controller");
  } else {
    const uint32_t status =
        rows.adapter.setDisableLDPSInterval(static_cast<uint8_t>(request.disableLdpsInterval));
    if (status != 0) {
      rows.applied(status, "", "", "DsblLdPsInterval", "setDisableLDPSInterval");
      return;
    }
    char text[64] = {0};
    std::snprintf(text, sizeof text, "%d hours and %d minutes", request.disableLdpsHour,
                  request.disableLdpsMinute);
    rows.run.pending = true;
    rows.applied(rows.adapter.setDisableLdPsTime(static_cast<uint16_t>(request.disableLdpsHour * 60 +
                                                                       request.disableLdpsMinute)),
                 "DisableLdPS hh:mm", text, "DsblLdPsTime", "setDisableLdPsTime failed");
  }
}

// The settings that need virtual-drive power saving: the window and the enclosure spin-up.
void ldPowerSavingSettings(GwRows &rows) {
  const GwCmdFull &request = rows.request;
  const bool window = request.disableLdpsHour != -1 || request.disableLdpsMinute != -1;
  if (!window && request.spinUpEncDrvCnt == -1 && request.spinUpEncDelay == -1) return;
  if (!rows.ldPowerSavings) {
    rows.refuse("DfltLdPSPol", kLdPowerSavingsUnsupported);
    return;
  }
  if (window) disableWindow(rows);
  for (const GwNumber &number : kEnclosureSpinUp) setNumber(rows, number);
}

}  // namespace

int32_t StCtPrCp::handleSetGWCommand(property::SetRun &run) {
  appLog(AppLogLevel::INFO, "Entering StCtPrCp::handleSetGWCommand");
  GwCmdFull request;
  if (const KeyValue *gw = run.find(TOKEN_GW)) {
    std::string word = gw->getValue();
    for (char &c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    request.gw_on = word == "ON" ? 1 : word == "OFF" ? 0 : -1;
  }
  if (run.find(TOKEN_RAID_TYPE) != nullptr) request.type = numberOf(run, TOKEN_RAID_TYPE);
  if (const KeyValue *policy = run.find(TOKEN_DEFAULTLDPSPOLICY)) {
    request.ldpsPolicy = policy->getValue();
    for (char &c : request.ldpsPolicy) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  if (run.find(TOKEN_DISABLELDPS) != nullptr) {
    request.disableLdpsHour = numberOf(run, TOKEN_DISABLELDPS, 0);
    request.disableLdpsMinute = numberOf(run, TOKEN_DISABLELDPS, 1);
    request.disableLdpsInterval = numberOf(run, TOKEN_INTERVAL);
  }
  request.spinDownTime = numberOf(run, TOKEN_SPINDOWNTIME);
  request.spinUpEncDrvCnt = numberOf(run, TOKEN_SPINUPENCDRVCNT);
  request.spinUpEncDelay = numberOf(run, TOKEN_SPINUPENCDELAY);
  appLog(AppLogLevel::INFO,
         "StCtPrCp::handleSetGWCommand gwCmdFull.gw_on=%d, gwCmdFull.spinDownTime=%d, "
         "gwCmdFull.spinUpEncDelay=%d, gwCmdFull.spinUpEncDrvCnt=%d, gwCmdFull.ldpsPolicy=%s",
         request.gw_on, request.spinDownTime, request.spinUpEncDelay, request.spinUpEncDrvCnt,
         request.ldpsPolicy.c_str());
  return processSetGWCmd(run, request);
}

int32_t StCtPrCp::processSetGWCmd(property::SetRun &run, const GwCmdFull &request) {
  appLog(AppLogLevel::INFO, "Entering StCtPrCp::processSetGWCmd ");
  Adapter &adapter = *run.adapter;
  uint8_t powerState = 0;
  const uint32_t queried = adapter.isPowerStateSupported(&powerState);
  GwRows rows{run, adapter, request, bitOf(run.info.ld_operations, 12), bitOf(run.info.ld_operations, 13)};
  appLog(AppLogLevel::INFO,
         "StCtPrCp::processSetGWCmd isPowerStateSupported=%d supportPowerSavings=%d", powerState,
         rows.ldPowerSavings ? 1 : 0);
  // The early ends stop the command: nothing of it is applied, as the bare failure says.
  if (queried != 0 || powerState == 0) {
    run.endBare(-1, "Controller does not support PowerState");
    return kStatusSignedFailure;
  }
  if (request.type < 3 && !request.ldpsPolicy.empty()) {
    rows.refuse("DefaultLdType", "DefaultLdType is applicable only for power savings on VDs.");
  }
  // A level the controller lacks ends the command before anything is changed.
  const bool virtualDrives = request.type == 3 || request.type == kEveryType;
  if (request.gw_on == 1 && virtualDrives && rows.ldPowerSavings && !rows.maxNoCacheLevel &&
      request.ldpsPolicy == "MAXNOCACHE") {
    run.endBare(-1, "Invalid power savings level input.");
    return kStatusSignedFailure;
  }
  if (request.gw_on == 0 || request.gw_on == 1) spinDownClasses(rows, request.gw_on == 1);
  setNumber(rows, kSpinDownTime);
  ldPowerSavingSettings(rows);
  appLog(AppLogLevel::INFO, "StCtPrCp::processSetGWCmd msgBuf=%s", run.label.c_str());
  return rows.result();
}

int32_t StCtPrCp::processLinkConfig(CpController *controller, uint16_t configId,
                                    std::string *message) {
  appLog(AppLogLevel::INFO, "Entering StCtPrCp::processLinkConfig");
  kit::Session session;
  if (!session.find(controller) || session.askAdapter() != 0) {
    *message = "Failed to communicate with the controller";
    return kStatusSignedFailure;
  }
  Adapter *adapter = session.adapter;
  std::unique_ptr<VX_PCIE_LANE_CONNECTIONS> lanes(new (std::nothrow) VX_PCIE_LANE_CONNECTIONS());
  const uint32_t read = lanes != nullptr ? adapter->getAllLaneConnectionInfo(lanes.get()) : kStatusFailure;
  appLog(AppLogLevel::INFO, "StCtPrCp::processLinkConfig called getAllLaneConnectionInfo retcode=%d",
         static_cast<int>(read));
  if (read != 0) {
    *message = "Failed to get Lane Information";
    return static_cast<int32_t>(read);
  }
  appLog(AppLogLevel::INFO, "StCtPrCp::processLinkConfig CSW Index:%d, configID:%d",
         VX_PCIE_EVERY_CSW, configId);
  const int32_t status = static_cast<int32_t>(
      adapter->setPcieLinkConfig(VX_PCIE_EVERY_CSW, static_cast<uint8_t>(configId)));
  if (status == static_cast<int32_t>(kFwRebootRequired)) {
    *message = getfwerrordescription(status);
  }
  return status;
}

namespace property {

void setGw(SetRun &run, const Setting &) {
  run.status = run.cp.handleSetGWCommand(run);
}

namespace {

// The configuration the controller holds, read whole, when it may be changed; else the
// command ends with its text alone and false.
bool changeableLinkConfig(SetRun &run, LinkConfigReply &reply) {
  uint8_t supported = 0;
  if (run.adapter->isPCIESupported(&supported) != 0 || supported == 0) {
    char text[200] = {0};
    std::snprintf(text, sizeof text, "%s does not support Lane Configuration",
                  Resource::wordsOf(altTerminology).strCtrlObj);
    run.endBare(-1, text);
    return false;
  }
  if (reply.readHead(run.adapter) != 0) {
    run.endBare(-1, kAdapterFailure);
    return false;
  }
  const uint32_t read = reply.readWhole(run.adapter);
  if (read != 0) {
    run.endBare(static_cast<int32_t>(read), kAdapterFailure);
    return false;
  }
  switch (linkConfigMode(reply.head())) {
    case kVxLinkConfigModeHomogeneous: return true;
    case kVxLinkConfigModeNone: run.endBare(-1, "Link Configuration changes not supported"); return false;
    case kVxLinkConfigModeHeterogeneous:
      run.endBare(-1, "Heterogeneous link configuration not supported");
      return false;
    default: run.endBare(-1, "Unknown link configuration"); return false;
  }
}

// The connectors as typed, echoed in the row (the write names every switch).
std::string connectorText(const SetRun &run) {
  std::string connectors;
  if (const KeyValue *first = run.find(TOKEN_CONNECTOR_NAME, 0)) {
    connectors = first->getValue();
    if (const KeyValue *second = run.find(TOKEN_CONNECTOR_NAME, 1)) {
      connectors += "'" + second->getValue();
    }
  }
  return connectors;
}

}  // namespace

// Every refusal ends the command with its text alone: nothing is written.
void setLinkConfig(SetRun &run, const Setting &) {
  LinkConfigReply reply;
  if (!changeableLinkConfig(run, reply)) return;
  const std::string connectors = connectorText(run);
  const KeyValue *id = run.find(TOKEN_LINK_CONFIG_ID);
  const int64_t configId = id != nullptr ? id->getInt64Value() : -1;
  if (id == nullptr || !reply.offers(configId)) {
    run.endBare(-1, "Invalid config index");
    return;
  }
  std::string message;
  const int32_t status =
      run.cp.processLinkConfig(run.controller, static_cast<uint16_t>(configId), &message);
  run.special = true;
  json::Object row;
  if (status == static_cast<int32_t>(kFwRebootRequired)) {
    // Only this option's row is a success: failures of other options stand.
    StCtPrCp::buildLinkConfigRow(run.ctrl, 0, static_cast<uint32_t>(configId), connectors, message, row);
    run.addSuccessObject(row);
    run.cp.descriptionText() = "System reboot required";
    run.status = 0;
  } else if (status != 0) {
    StCtPrCp::buildLinkConfigRow(run.ctrl, static_cast<uint32_t>(status),
                                 static_cast<uint32_t>(configId), connectors, message, row);
    run.addFailureObject(row);
    run.status = status;
  } else {
    run.status = 0;
  }
}

}  // namespace property
