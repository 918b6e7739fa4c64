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

// The rows of one GW option, and the status its result is made of.
struct GwRows {
  property::SetRun &run;
  int32_t last = 0;
  bool failed = false;

  void refuse(const char *label, const char *message) {
    run.label = label;
    run.failure(kStatusFailure, message);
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
};

std::string numberText(const char *pattern, int value) {
  char text[64] = {0};
  std::snprintf(text, sizeof text, pattern, value);
  return text;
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
  const bool ldPowerSavings = bitOf(run.info.ld_operations, 12);
  const bool maxNoCacheLevel = bitOf(run.info.ld_operations, 13);
  appLog(AppLogLevel::INFO,
         "StCtPrCp::processSetGWCmd isPowerStateSupported=%d supportPowerSavings=%d", powerState,
         ldPowerSavings ? 1 : 0);
  // The early ends stop the command: nothing of it is applied, as the bare failure says.
  if (queried != 0 || powerState == 0) {
    run.endBare(-1, "Controller does not support PowerState");
    return kStatusSignedFailure;
  }

  GwRows rows{run};
  const int32_t type = request.type;
  const bool unconfigured = type == 1 || type == 4;
  const bool hotSpares = type == 2 || type == 4;
  const bool virtualDrives = type == 3 || type == 4;
  if (type < 3 && !request.ldpsPolicy.empty()) {
    rows.refuse("DefaultLdType", "DefaultLdType is applicable only for power savings on VDs.");
  }
  if (request.gw_on == 0) {
    if (unconfigured) {
      rows.applied(adapter.setEnableSpinDnUnconfState(0), "SpnDwnUncDrv", "Disabled",
                   "EnblSpnUpUncDrv", "setEnableSpinDnUnconfState failed");
    }
    if (hotSpares) {
      rows.applied(adapter.setDisableSpinDnHSState(1), "SpnDwnHS", "Disabled", "DsblSpnDnHS",
                   "setDisableSpinDnHSState failed");
    }
    if (virtualDrives) {
      if (ldPowerSavings) {
        rows.applied(adapter.setDefaultLDPSPolicy(kPolicyNone), "DfltLdPSPol", "NONE",
                     "DefaultLdType", "setDefaultLDPSPolicy failed");
      } else {
        rows.refuse("DfltLdPSPol", kLdPowerSavingsUnsupported);
      }
    }
    if (type < 1 || type > 4) rows.refuse("-", kTypeRange);
  } else if (request.gw_on == 1) {
    // A level the controller lacks ends the command before anything is changed.
    if (virtualDrives && ldPowerSavings && !maxNoCacheLevel && request.ldpsPolicy == "MAXNOCACHE") {
      run.endBare(-1, "Invalid power savings level input.");
      return kStatusSignedFailure;
    }
    if (unconfigured) {
      rows.applied(adapter.setEnableSpinDnUnconfState(1), "SpnDwnUncDrv", "Enabled",
                   "EnblSpnUpUncDrv", "setEnableSpinDnUnconfState failed");
    }
    if (hotSpares) {
      rows.applied(adapter.setDisableSpinDnHSState(0), "SpnDwnHS", "Enabled", "DsblSpnDnHS",
                   "setDisableSpinDnHSState failed");
    }
    if (virtualDrives) {
      const PolicyWord *policy = nullptr;
      for (const PolicyWord &p : kPolicies) {
        if (request.ldpsPolicy == p.word) policy = &p;
      }
      if (!ldPowerSavings) {
        rows.refuse("DfltLdPSPol", kLdPowerSavingsUnsupported);
      } else if (request.ldpsPolicy.empty()) {
        rows.refuse("DefaultLdType",
                    "DefaultLdType should be auto | max | maxnocache | none for type=3|4");
      } else if (policy == nullptr) {
        rows.refuse("DefaultLdType", "ldpsPolicy should be auto | max | maxnocache | none");
      } else {
        // Without a level of its own, maximum saving leaves the cache off.
        const uint8_t code = !maxNoCacheLevel && policy->code == 2 ? kPolicyMaxNoCache : policy->code;
        rows.applied(adapter.setDefaultLDPSPolicy(code), "DfltLdPSPol", request.ldpsPolicy,
                     "DefaultLdType", "setDefaultLDPSPolicy failed");
      }
    }
    if (type < 1 || type > 4) rows.refuse("-", kTypeRange);
  }

  if (request.spinDownTime != -1) {
    const uint32_t minutes = static_cast<uint32_t>(request.spinDownTime);
    if (minutes < 30 || minutes > 1440) {
      rows.refuse("SpnDwnTm", "SpinDown time value should be with in 30-1440 minutes");
    } else {
      rows.applied(adapter.setSpinDownTime(static_cast<uint16_t>(minutes)), "SpnDwnTm",
                   numberText("%d minutes", static_cast<int>(minutes)), "SpnDwnTm",
                   "setSpinDownTime failed");
    }
  }

  const bool window = request.disableLdpsHour != -1 || request.disableLdpsMinute != -1;
  if (window || request.spinUpEncDrvCnt != -1 || request.spinUpEncDelay != -1) {
    if (!ldPowerSavings) {
      rows.refuse("DfltLdPSPol", kLdPowerSavingsUnsupported);
    } else {
      if (window) {
        uint8_t options = 0;
        const uint32_t read = adapter.isPowerSavingsSupported(&options);
        if (!within(request.disableLdpsHour, 23) || !within(request.disableLdpsMinute, 59)) {
          rows.refuse("DisableLdPS", "Valid range for the power savings disable start time is 00:00 to 23:59");
        } else if (!within(request.disableLdpsInterval, 255)) {
          rows.refuse("DsblLdPsInterval", "Valid range for the power savings disable interval is from 0 to 255 hours");
        } else if (read != 0) {
          rows.last = static_cast<int32_t>(read);
          run.label = "DslbLdPS";
          run.failure(read, "Failed to read MFC default data");
          rows.failed = true;
        } else if (options == 255 || !bitOf(options, 6)) {
          rows.refuse("DisableLdPS", "Failed to schedule disable power savings on the Controller");
        } else {
          const uint32_t status =
              adapter.setDisableLDPSInterval(static_cast<uint8_t>(request.disableLdpsInterval));
          if (status != 0) {
            rows.applied(status, "", "", "DsblLdPsInterval", "setDisableLDPSInterval");
          } else {
            char text[64] = {0};
            std::snprintf(text, sizeof text, "%d hours and %d minutes", request.disableLdpsHour,
                          request.disableLdpsMinute);
            run.pending = true;
            rows.applied(adapter.setDisableLdPsTime(static_cast<uint16_t>(
                             request.disableLdpsHour * 60 + request.disableLdpsMinute)),
                         "DisableLdPS hh:mm", text, "DsblLdPsTime", "setDisableLdPsTime failed");
          }
        }
      }
      if (request.spinUpEncDelay != -1) {
        if (!within(request.spinUpEncDelay, 255)) {
          rows.refuse("SpnUpEncDly", "spinUpEncDelay value range is from 0 to 255");
        } else {
          rows.applied(adapter.setSpinUpEncDelay(static_cast<uint8_t>(request.spinUpEncDelay)),
                       "SpnUpEncDly", numberText("%d", request.spinUpEncDelay), "SpnUpEncDly",
                       "setSpinUpEncDelay failed");
        }
      }
      if (request.spinUpEncDrvCnt != -1) {
        if (!within(request.spinUpEncDrvCnt, 255)) {
          rows.refuse("SpnUpEncDrvCnt", "spinUpEncDrvCnt value range is from 0 to 255");
        } else {
          rows.applied(adapter.setSpinUpEncDrvCnt(static_cast<uint8_t>(request.spinUpEncDrvCnt)),
                       "SpinUpEncDrvCnt", numberText("%d", request.spinUpEncDrvCnt),
                       "SpnUpEncDrvCnt", "setSpinUpEncDrvCnt failed");
        }
      }
    }
  }
  appLog(AppLogLevel::INFO, "StCtPrCp::processSetGWCmd msgBuf=%s", run.label.c_str());
  return rows.last == 0 && rows.failed ? -1 : rows.last;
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

// Every refusal ends the command with its text alone: nothing is written.
void setLinkConfig(SetRun &run, const Setting &) {
  uint8_t supported = 0;
  if (run.adapter->isPCIESupported(&supported) != 0 || supported == 0) {
    char text[200] = {0};
    std::snprintf(text, sizeof text, "%s does not support Lane Configuration",
                  Resource::wordsOf(altTerminology).strCtrlObj);
    run.endBare(-1, text);
    return;
  }
  LinkConfigReply reply;
  if (reply.readHead(run.adapter) != 0) {
    run.endBare(-1, kAdapterFailure);
    return;
  }
  const uint32_t read = reply.readWhole(run.adapter);
  if (read != 0) {
    run.endBare(static_cast<int32_t>(read), kAdapterFailure);
    return;
  }
  switch (linkConfigMode(reply.head())) {
    case kVxLinkConfigModeHomogeneous: break;
    case kVxLinkConfigModeNone: run.endBare(-1, "Link Configuration changes not supported"); return;
    case kVxLinkConfigModeHeterogeneous:
      run.endBare(-1, "Heterogeneous link configuration not supported");
      return;
    default: run.endBare(-1, "Unknown link configuration"); return;
  }
  // The connectors are echoed in the row; the write names every switch.
  std::string connectors;
  if (const KeyValue *first = run.find(TOKEN_CONNECTOR_NAME, 0)) {
    connectors = first->getValue();
    if (const KeyValue *second = run.find(TOKEN_CONNECTOR_NAME, 1)) {
      connectors += "'" + second->getValue();
    }
  }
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
