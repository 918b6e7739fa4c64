// The two views of "/cx show" that do more than property rows: the PCIe link configuration
// (LINKCONFIG) and the drive power-saving settings (GW, GLOWDIAL).
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "access/controller.h"
#include "commands/controller/link_config.h"
#include "commands/controller/property_rows.h"
#include "commands/controller/sw_ct_pr_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/json_writer.h"
#include "core/resource.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/ctrl_mfc.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/vx_ctrl_info.h"

namespace {

const char kAdapterFailure[] = "Failed to connect with Adatpter";

const char *modeText(uint32_t mode) {
  return mode < 3 ? kLinkConfigModeTexts[mode] : "Unknown";
}

// The connector of lane record L, or 255 when the table has no such record.
uint8_t connectorOfLane(const VX_PCIE_LANE_CONNECTIONS &lanes, uint32_t lane) {
  const uint32_t count = lanes.count < VX_PCIE_MAX_LANES ? lanes.count : VX_PCIE_MAX_LANES;
  return lane < count ? lanes.lane[lane].lane_connector_index : VX_PCIE_NO_CONFIG;
}

bool bitOf(uint32_t word, unsigned bit) { return ((word >> bit) & 1u) != 0; }

}  // namespace

void SwCtPrCp::generateLinkConfig(const VX_PCIE_LINK_CFG_INFO &entry, uint16_t firstLane,
                                  const VX_PCIE_LANE_CONNECTIONS &lanes, uint16_t index,
                                  json::Object &out) {
  appLog(AppLogLevel::INFO, "Entering SwCtPrCp::generateLinkConfig");
  const uint16_t start = static_cast<uint16_t>(firstLane + entry.start_lane);
  const uint32_t count = lanes.count < VX_PCIE_MAX_LANES ? lanes.count : VX_PCIE_MAX_LANES;
  const uint8_t first = connectorOfLane(lanes, firstLane);
  uint8_t second = VX_PCIE_NO_CONFIG;
  for (uint32_t lane = static_cast<uint32_t>(firstLane) + 1; lane < count; ++lane) {
    if (lanes.lane[lane].lane_connector_index != first) {
      second = lanes.lane[lane].lane_connector_index;
      break;
    }
  }
  appLog(AppLogLevel::INFO, "SwCtPrCp::generateLinkConfig LinkIndx:%d ,StartLaneId:%d,ConnIdx0:%d,",
         index, start, first);
  if (second != VX_PCIE_NO_CONFIG) {
    appLog(AppLogLevel::INFO, "SwCtPrCp::generateLinkConfig ConnIndx1:%d ", second);
  }

  std::string names;
  for (uint8_t connector : {first, second}) {
    if (connector == VX_PCIE_NO_CONFIG || linkAdapter_ == nullptr) continue;
    char *name = nullptr;
    // A connector the controller does not list has no name.
    if (linkAdapter_->getConnectorName(connector, &name) == 0 && name != nullptr) {
      if (!names.empty()) names += ", ";
      names += name;
    }
    delete[] name;
  }
  if (names.size() > 49) names.resize(49);
  const std::string ranges = laneRangeText(start, entry);
  appLog(AppLogLevel::INFO, "SwCtPrCp::generateLinkConfig connName=%s idx=%d lnkCfg=%s",
         names.c_str(), index, ranges.c_str());
  out["Conn"] = json::String(names);
  out["ConfigID"] = json::Long(entry.link_config_index);
  out["LinkConfig"] = json::String(ranges);
}

int32_t SwCtPrCp::processShowLinkInfo(CpController *controller, json::Array &, json::Array &) {
  appLog(AppLogLevel::INFO, "Entering SwCtPrCp::processShowLinkInfo");
  Adapter *adapter = kit::adapterOf(controller);
  LinkConfigReply reply;
  if (adapter == nullptr || reply.readHead(adapter) != 0) {
    handleOuput(-1, "Failed to retrieve link config information");
    return kStatusSignedFailure;
  }
  uint32_t status = reply.readWhole(adapter);
  if (status != 0) {
    handleOuput(-1, kAdapterFailure);
    return static_cast<int32_t>(status);
  }
  std::unique_ptr<VX_PCIE_LANE_CONNECTIONS> lanes(new (std::nothrow) VX_PCIE_LANE_CONNECTIONS());
  status = lanes != nullptr ? adapter->getAllLaneConnectionInfo(lanes.get()) : kStatusFailure;
  if (status != 0) {
    handleOuput(-1, kAdapterFailure);
    return static_cast<int32_t>(status);
  }

  linkAdapter_ = adapter;
  const VX_PCIE_LINK_CONFIG &head = reply.head();
  json::Array current;
  json::Array pending;
  json::Array available;
  // One mark per entry: shown as a configuration in force on some switch.
  std::vector<bool> inForce(reply.entries(), false);
  for (uint32_t csw = 0; csw < VX_PCIE_MAX_CSW; ++csw) {
    const uint16_t firstLane = static_cast<uint16_t>(csw * VX_PCIE_LANES_PER_CSW);
    for (uint32_t j = 0; j < reply.entries(); ++j) {
      const VX_PCIE_LINK_CFG_INFO &entry = reply.entry(j);
      appLog(AppLogLevel::INFO,
             "SwCtPrCp::processShowLinkInfo linkConfig->currentCSWConfig[%d]=%d, "
             "linkCfgInfo[%d].linkConfigIndex=%d",
             csw, head.current_csw_config[csw], j, entry.link_config_index);
      appLog(AppLogLevel::INFO,
             "SwCtPrCp::processShowLinkInfo linkConfig->pendingCSWConfig[%d]=%d, "
             "linkCfgInfo[%d].linkConfigIndex=%d",
             csw, head.pending_csw_config[csw], j, entry.link_config_index);
      json::Object shown;
      if (head.current_csw_config[csw] != VX_PCIE_NO_CONFIG &&
          head.current_csw_config[csw] == entry.link_config_index) {
        generateLinkConfig(entry, firstLane, *lanes, static_cast<uint16_t>(j), shown);
        current.Insert(shown);
        inForce[j] = true;
      } else if (head.pending_csw_config[csw] != VX_PCIE_NO_CONFIG &&
                 head.pending_csw_config[csw] == entry.link_config_index) {
        generateLinkConfig(entry, firstLane, *lanes, static_cast<uint16_t>(j), shown);
        pending.Insert(shown);
      }
    }
  }
  for (uint32_t j = 0; j < reply.entries(); ++j) {
    if (inForce[j]) continue;
    const VX_PCIE_LINK_CFG_INFO &entry = reply.entry(j);
    json::Object offered;
    offered["ConfigID"] = json::Long(entry.link_config_index);
    offered["LinkConfig"] = json::String(laneRangeText(entry.start_lane, entry));
    available.Insert(offered);
  }

  linkAdapter_ = nullptr;
  if (!current.Empty()) (*responseData)["Current Config"] = current;
  (*responseData)["Link Configuration"] = json::String(modeText(linkConfigMode(head)));
  if (!pending.Empty()) (*responseData)["Pending Config"] = pending;
  if (!available.Empty()) (*responseData)["Available Config"] = available;
  return 0;
}

int32_t SwCtPrCp::processShowGWCmd(CpController *controller, json::Array &successes,
                                   json::Array &failures) {
  appLog(AppLogLevel::INFO, "Entering SwCtPrCp::processShowGWCmd");
  const uint8_t ctrl = getCtrlId();
  const auto add = [ctrl](json::Array &list, uint32_t status, const char *label,
                          const std::string &value) {
    json::Object row;
    buildPropertyRow(ctrl, status, label, value, row);
    list.Insert(row);
  };
  // A read's row: its value in the success list, or its failure in the failure list. The
  // result is the last failed read's status.
  int32_t result = 0;
  const auto shown = [&](uint32_t status, const char *label, const std::string &value,
                         const std::string &failure) {
    if (status != 0) {
      add(failures, status, label, failure);
      result = static_cast<int32_t>(status);
    } else {
      add(successes, 0, label, value);
    }
  };
  char text[200] = {0};

  Adapter *adapter = kit::adapterOf(controller);
  VX_CTRL_INFO info = {};
  if (adapter != nullptr) adapter->getControllerInfo(&info);
  uint8_t powerState = 0;
  const uint32_t queried =
      adapter != nullptr ? adapter->isPowerStateSupported(&powerState) : kStatusFailure;
  const bool ldPowerSavings = bitOf(info.ld_operations, 12);
  appLog(AppLogLevel::INFO, "SwCtPrCp::processShowGWCmd powerstate=%d, supportPowerSavings=%d",
         powerState, ldPowerSavings ? 1 : 0);
  if (queried != 0 || powerState == 0) {
    add(failures, queried, "GW", "Controller does not support Power savings.");
    return kStatusSignedFailure;
  }

  uint32_t flag = 0;
  uint32_t status = adapter->getEnableSpinDnUnconfState(&flag);
  appLog(AppLogLevel::EVERYTHING, "SwCtPrCp::processShowGWCmd retCode=%d, EnableSpinDnUnconfState=%d",
         static_cast<int>(status), flag);
  shown(status, "SpnDwnUncDrv", flag == 1 ? "Enabled" : "Disabled",
        "getEnableSpinDnUnconfState failed");
  flag = 0;
  status = adapter->getDisableSpinDnHSState(&flag);
  appLog(AppLogLevel::EVERYTHING, "SwCtPrCp::processShowGWCmd retCode=%d, DisableSpinDnHSState=%d",
         static_cast<int>(status), flag);
  shown(status, "SpnDwnHS", flag == 1 ? "Disabled" : "Enabled", "getDisableSpinDnHSState failed");
  uint16_t minutes = 0;
  status = adapter->getSpinDownTime(&minutes);
  appLog(AppLogLevel::EVERYTHING, "SwCtPrCp::processShowGWCmd retCode=%d, SpinDownTime=%d",
         static_cast<int>(status), minutes);
  std::snprintf(text, sizeof text, "%d minute(s)", minutes);
  shown(status, "SpnDwnTm", text, "getSpinDownTime failed");
  if (!ldPowerSavings) return result;

  uint8_t policy = 0;
  status = adapter->getDefaultLDPSPolicy(&policy);
  appLog(AppLogLevel::EVERYTHING, "SwCtPrCp::processShowGWCmd retCode=%d, DefaultLDPSPolicy=%d",
         static_cast<int>(status), policy);
  if (status != 0) {
    shown(status, "DefaultLdPSPolicy", "", "getDefaultLDPSPolicy failed");
  } else {
    add(successes, 0, "SpnDwnCfgDrv", policy == VX_LD_POWER_NONE ? "Disabled" : "Enabled");
    const bool maxWithoutCaching = bitOf(info.ld_operations, 13);
    add(successes, 0, "DefaultLdPSPolicy",
        policy == VX_LD_POWER_MAX_NO_CACHE && !maxWithoutCaching ? kVxPsPolicyMaxWord
                                                                  : vxWordOf(kVxPsPolicyWords, kVxPsPolicyShowView, policy, "Enabled"));
  }

  VX_MFC_DEFAULTS defaults = {};
  status = adapter->readMfcDefaults(&defaults);
  if (status != 0) {
    shown(status, "DsblLDPS", "", "Failed to read MFC default data");
  } else {
    const uint8_t options = defaults.power_saving_options;
    if (options != 255 && bitOf(options, 6)) {
      uint8_t interval = 0;
      uint16_t start = 0;
      status = adapter->getDisableLDPSInterval(&interval);
      if (status != 0) {
        shown(status, "DsblLdPsIntvl", "", "getDisableLDPSInterval failed");
      } else {
        status = adapter->getDisableLdPsTime(&start);
        if (status != 0) {
          shown(status, "DsblLdPsTime", "", "getDisableLdPsTime failed");
        } else {
          std::snprintf(text, sizeof text, "%d hours", interval);
          add(successes, 0, "DsblLdPsInterval", text);
          std::snprintf(text, sizeof text, "%d minutes", start);
          add(successes, 0, "DsblLdPsTime", text);
        }
      }
    } else {
      std::string why = "-";
      if (options == 255) {
        why = "All power saving options are disabled!!";
      } else if (bitOf(options, 2)) {
        why = "Don't auto spin down configured drives is set";
      } else if (bitOf(options, 1)) {
        std::snprintf(text, sizeof text, "Don't auto spin down %s drives is set",
                      Resource::getInstance()->strObjSpare);
        why = text;
      } else if (bitOf(options, 0)) {
        why = "Don't auto spin down unconfigured drives is set";
      }
      add(successes, 0, "DsblPwStt", why);
    }
  }

  uint8_t value = 0;
  status = adapter->getSpinUpEncDelay(&value);
  appLog(AppLogLevel::EVERYTHING, "SwCtPrCp::processShowGWCmd retCode=%d, SpinUpEncDelay=%d",
         static_cast<int>(status), value);
  std::snprintf(text, sizeof text, "%d second(s)", value);
  shown(status, "SpnUpEncDly", text, "getSpinUpEncDelay failed");
  value = 0;
  status = adapter->getSpinUpEncDrvCnt(&value);
  std::snprintf(text, sizeof text, "%d ", value);
  shown(status, "spinUpEncDrvCnt", text, "getSpinUpEncDrvCnt failed");
  return result;
}

namespace property {

bool showLinkConfig(Run &run, const Row &) {
  uint8_t supported = 0;
  if (run.adapter->isPCIESupported(&supported) != 0 || supported == 0) {
    char text[200] = {0};
    std::snprintf(text, sizeof text, "%s does not support Lane Configuration",
                  Resource::getInstance()->strCtrlObj);
    run.endCommand(-1, text);
    return false;
  }
  const bool printedBefore = responsePrinted;
  const int32_t status = run.cp.processShowLinkInfo(run.controller, run.successes, run.failures);
  // A failed read printed the command's response: it failed, whatever follows.
  if (status != 0 && !printedBefore && responsePrinted) run.printedFailure = true;
  run.noteStatus(static_cast<uint32_t>(status));
  return true;
}

bool showGw(Run &run, const Row &) {
  if (run.cp.processShowGWCmd(run.controller, run.successes, run.failures) != 0) run.failed = true;
  return true;
}

}  // namespace property
