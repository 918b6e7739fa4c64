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

// Modes 0 to 2 index the text table. The argument is unsigned, so this one comparison bounds the
// index, and 3 or more gives "Unknown".
const char *modeText(uint32_t mode) {
  return mode < 3 ? kLinkConfigModeTexts[mode] : "Unknown";
}

// The connector of lane record L, or 255 when the table has no such record.
uint8_t connectorOfLane(const VX_PCIE_LANE_CONNECTIONS &lanes, uint32_t lane) {
  // The reported count is capped at VX_PCIE_MAX_LANES, so a larger count in the reply cannot lead
  // the index beyond that limit.
  const uint32_t count = lanes.count < VX_PCIE_MAX_LANES ? lanes.count : VX_PCIE_MAX_LANES;
  return lane < count ? lanes.lane[lane].lane_connector_index : VX_PCIE_NO_CONFIG;
}

// The bit must be below 32, because shifting a 32-bit word by its full width or more is undefined.
// Bytes such as the power-saving options widen to the word first.
bool bitOf(uint32_t word, unsigned bit) { return ((word >> bit) & 1u) != 0; }

}  // namespace

// Fills one output row for an entry placed on the switch whose lanes begin at firstLane. Connector
// names come through linkAdapter_, which processShowLinkInfo sets around its calls; while it is
// null the row is still made, with an empty "Conn".
void SwCtPrCp::generateLinkConfig(const VX_PCIE_LINK_CFG_INFO &entry, uint16_t firstLane,
                                  const VX_PCIE_LANE_CONNECTIONS &lanes, uint16_t index,
                                  json::Object &out) {
  appLog(AppLogLevel::INFO, "Entering SwCtPrCp::generateLinkConfig");
  // The entry counts its lanes from the start of its switch, so the switch's first lane is added
  // to get the controller-wide lane number.
  const uint16_t start = static_cast<uint16_t>(firstLane + entry.start_lane);
  const uint32_t count = lanes.count < VX_PCIE_MAX_LANES ? lanes.count : VX_PCIE_MAX_LANES;
  const uint8_t first = connectorOfLane(lanes, firstLane);
  uint8_t second = VX_PCIE_NO_CONFIG;
  // Looks for the first later lane on a different connector and stops there, so at most two
  // connectors are named. Connectors 0, 0, 1, 1 from firstLane on give first 0 and second 1. The
  // search runs to the end of the lane table. If the differing lane holds VX_PCIE_NO_CONFIG, the
  // row counts as having no second connector.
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
    // Reset for each connector, so a lookup that sets nothing leaves null here and not the pointer
    // freed in the previous round.
    char *name = nullptr;
    // A connector the controller does not list has no name.
    if (linkAdapter_->getConnectorName(connector, &name) == 0 && name != nullptr) {
      if (!names.empty()) names += ", ";
      names += name;
    }
    // The name buffer belongs to this loop. The release stands outside the test so that it also
    // covers a lookup that failed; delete[] on null does nothing.
    delete[] name;
  }
  // The limit applies to the joined text, so the second name may be cut in the middle: two names
  // of 30 characters make 62 with the separator, and 49 remain.
  if (names.size() > 49) names.resize(49);
  const std::string ranges = laneRangeText(start, entry);
  appLog(AppLogLevel::INFO, "SwCtPrCp::generateLinkConfig connName=%s idx=%d lnkCfg=%s",
         names.c_str(), index, ranges.c_str());
  out["Conn"] = json::String(names);
  out["ConfigID"] = json::Long(entry.link_config_index);
  out["LinkConfig"] = json::String(ranges);
}

namespace {

// The configurations in force and pending on each lane switch, as the switch shows them;
// the entries in force are marked.
void placeSwitchConfigs(SwCtPrCp &cp, const LinkConfigReply &reply, const VX_PCIE_LANE_CONNECTIONS &lanes,
                        json::Array &current, json::Array &pending, std::vector<bool> &inForce) {
  const VX_PCIE_LINK_CONFIG &head = reply.head();
  for (uint32_t csw = 0; csw < VX_PCIE_MAX_CSW; ++csw) {
    // Switch 0 starts at lane 0, switch 1 at VX_PCIE_LANES_PER_CSW, and so on.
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
      // The VX_PCIE_NO_CONFIG test keeps a switch without a configuration from matching an entry
      // that has that same number. Because the pending test is the else branch, an entry both in
      // force and pending on one switch, say 2 and 2, is listed only as current.
      if (head.current_csw_config[csw] != VX_PCIE_NO_CONFIG &&
          head.current_csw_config[csw] == entry.link_config_index) {
        cp.generateLinkConfig(entry, firstLane, lanes, static_cast<uint16_t>(j), shown);
        current.Insert(shown);
        // Marks go by the entry's position in the reply, not by its configuration number. An entry
        // in force on two switches gives two rows but a single mark.
        inForce[j] = true;
      } else if (head.pending_csw_config[csw] != VX_PCIE_NO_CONFIG &&
                 head.pending_csw_config[csw] == entry.link_config_index) {
        // No mark is set here, so a configuration that is pending but in force on no switch also
        // appears among the available ones.
        cp.generateLinkConfig(entry, firstLane, lanes, static_cast<uint16_t>(j), shown);
        pending.Insert(shown);
      }
    }
  }
}

// The entries in force on no switch, with their lanes from their own first lane.
json::Array availableConfigs(const LinkConfigReply &reply, const std::vector<bool> &inForce) {
  json::Array available;
  for (uint32_t j = 0; j < reply.entries(); ++j) {
    if (inForce[j]) continue;
    const VX_PCIE_LINK_CFG_INFO &entry = reply.entry(j);
    json::Object offered;
    offered["ConfigID"] = json::Long(entry.link_config_index);
    // No switch is chosen yet, so the ranges start at the entry's own start lane, without the
    // switch offset that generateLinkConfig adds.
    offered["LinkConfig"] = json::String(laneRangeText(entry.start_lane, entry));
    available.Insert(offered);
  }
  return available;
}

}  // namespace

// Reads the head of the reply, then the whole reply, then the lane table, and stops at the first
// failure after reporting it through handleOuput. The two row lists are unused: the results go
// straight into responseData, and showLinkConfig recognises a reported failure by the response
// having been printed.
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
  // The nothrow form turns a failed allocation into null, which the next line maps to
  // kStatusFailure, so it shares the failed read's exit. The unique_ptr frees the table on every
  // return.
  std::unique_ptr<VX_PCIE_LANE_CONNECTIONS> lanes(new (std::nothrow) VX_PCIE_LANE_CONNECTIONS());
  status = lanes != nullptr ? adapter->getAllLaneConnectionInfo(lanes.get()) : kStatusFailure;
  if (status != 0) {
    handleOuput(-1, kAdapterFailure);
    return static_cast<int32_t>(status);
  }

  // generateLinkConfig takes the adapter from this member, not from an argument, so it must be set
  // before the switches are placed. It is cleared afterwards so that no pointer outlives this
  // call.
  linkAdapter_ = adapter;
  json::Array current;
  json::Array pending;
  // One mark per entry: shown as a configuration in force on some switch.
  std::vector<bool> inForce(reply.entries(), false);
  placeSwitchConfigs(*this, reply, *lanes, current, pending, inForce);
  // Must follow placeSwitchConfigs, which fills the marks read here; with the marks still clear,
  // every entry would be offered as available.
  const json::Array available = availableConfigs(reply, inForce);
  linkAdapter_ = nullptr;
  // An empty list leaves its key out of the response, while "Link Configuration" is written on
  // every successful run.
  if (!current.Empty()) (*responseData)["Current Config"] = current;
  (*responseData)["Link Configuration"] = json::String(modeText(linkConfigMode(reply.head())));
  if (!pending.Empty()) (*responseData)["Pending Config"] = pending;
  if (!available.Empty()) (*responseData)["Available Config"] = available;
  return 0;
}

namespace {

// One run of the power-saving show: its rows go to the two lists; the result is the status
// of the last read that failed.
struct GwShow {
  uint8_t ctrl;
  Adapter &adapter;
  const VX_CTRL_INFO &info;
  json::Array &successes;
  json::Array &failures;
  int32_t result = 0;
  // Scratch shared by the steps, and overwritten by each use. This works because the text is
  // copied into a std::string before the next row is formatted.
  char text[200] = {0};

  // Adds a row without touching result, so a caller reporting a failure must go through shown for
  // the command to return it.
  void add(json::Array &list, uint32_t status, const char *label, const std::string &value) {
    json::Object row;
    SwCtPrCp::buildPropertyRow(ctrl, status, label, value, row);
    list.Insert(row);
  }
  // A read's row: its value in the success list, or its failure in the failure list.
  void shown(uint32_t status, const char *label, const std::string &value, const std::string &failure) {
    // A later success does not clear result: statuses 5, 0, 3 in that order leave 3, and 5, 0
    // leave 5.
    if (status != 0) {
      add(failures, status, label, failure);
      result = static_cast<int32_t>(status);
    } else {
      add(successes, 0, label, value);
    }
  }
};

// A row: one value read and shown as words (1 and any other value) or as a number; or a step
// that makes its rows itself. The rows from the policy on are made only where the virtual
// drives save power.
struct GwShowRow {
  const char *label;
  // Null in the rows that have a step; processShowGWCmd tests step first, so it is not called
  // there.
  uint32_t (*read)(Adapter &adapter, uint32_t *value);
  const char *logged;  // the value's name in the read's log line; null: no line
  const char *format;  // the number's text; null: the words
  const char *whenOne;
  const char *otherwise;
  const char *failure;
  void (*step)(GwShow &show);
  bool ofVirtualDrives;
};

// Gives getters of different widths one plain function signature, so that they fit in a table
// column. T must be the getter's own type, since the getter writes through a pointer to it; the
// result is then widened to 32 bits.
template <class T, uint32_t (Adapter::*Get)(T *)>
uint32_t readValue(Adapter &adapter, uint32_t *value) {
  T read = 0;
  const uint32_t status = (adapter.*Get)(&read);
  *value = read;
  return status;
}

// Makes one table row from one read. The format must take exactly one int, as value is passed that
// way.
void showRead(GwShow &show, const GwShowRow &row) {
  uint32_t value = 0;
  const uint32_t status = row.read(show.adapter, &value);
  if (row.logged != nullptr) {
    appLog(AppLogLevel::EVERYTHING, "SwCtPrCp::processShowGWCmd retCode=%d, %s=%d", static_cast<int>(status),
           row.logged, static_cast<int>(value));
  }
  if (row.format != nullptr) {
    // A spin-down time of 30 becomes "30 minute(s)". The text is made even after a failed read,
    // but shown then uses the failure text instead.
    std::snprintf(show.text, sizeof show.text, row.format, static_cast<int>(value));
    show.shown(status, row.label, show.text, row.failure);
  } else {
    show.shown(status, row.label, value == 1 ? row.whenOne : row.otherwise, row.failure);
  }
}

// One read yields two rows: whether configured drives spin down at all, and which policy applies.
// A failed read gives a single failure row in place of both.
void showPolicy(GwShow &show) {
  uint8_t policy = 0;
  const uint32_t status = show.adapter.getDefaultLDPSPolicy(&policy);
  appLog(AppLogLevel::EVERYTHING, "SwCtPrCp::processShowGWCmd retCode=%d, DefaultLDPSPolicy=%d",
         static_cast<int>(status), policy);
  if (status != 0) {
    show.shown(status, "DefaultLdPSPolicy", "", "getDefaultLDPSPolicy failed");
    return;
  }
  show.add(show.successes, 0, "SpnDwnCfgDrv", policy == VX_LD_POWER_NONE ? "Disabled" : "Enabled");
  const bool maxWithoutCaching = bitOf(show.info.ld_operations, 13);
  // When the controller information lacks bit 13, VX_LD_POWER_MAX_NO_CACHE is shown with the plain
  // maximum word; with the bit set, the policy is looked up in the word table.
  show.add(show.successes, 0, "DefaultLdPSPolicy",
           policy == VX_LD_POWER_MAX_NO_CACHE && !maxWithoutCaching
               ? kVxPsPolicyMaxWord
               : vxWordOf(kVxPsPolicyWords, kVxPsPolicyShowView, policy, "Enabled"));
}

// Why the window cannot be scheduled, from the manufacturing defaults' options.
std::string windowOffReason(GwShow &show, uint8_t options) {
  // Must come first: 255 has all bits set, so the bit 2 test would otherwise claim it. After that
  // the first set bit in the order 2, 1, 0 decides, so options of 3 name the spare drives.
  if (options == 255) return "All power saving options are disabled!!";
  if (bitOf(options, 2)) return "Don't auto spin down configured drives is set";
  if (bitOf(options, 1)) {
    std::snprintf(show.text, sizeof show.text, "Don't auto spin down %s drives is set",
                  Resource::getInstance()->strObjSpare);
    return show.text;
  }
  if (bitOf(options, 0)) return "Don't auto spin down unconfigured drives is set";
  return "-";
}

// The disable window, where the manufacturing defaults let it be scheduled.
void showWindow(GwShow &show) {
  VX_MFC_DEFAULTS defaults = {};
  uint32_t status = show.adapter.readMfcDefaults(&defaults);
  if (status != 0) {
    show.shown(status, "DsblLDPS", "", "Failed to read MFC default data");
    return;
  }
  const uint8_t options = defaults.power_saving_options;
  // 255 also has bit 6 set, so it needs its own test to be kept from the window reads. Options of
  // 64 go on to the reads; options of 0 give a row with "-".
  if (options == 255 || !bitOf(options, 6)) {
    show.add(show.successes, 0, "DsblPwStt", windowOffReason(show, options));
    return;
  }
  uint8_t interval = 0;
  uint16_t start = 0;
  // The start time is requested only once the interval has been read, and rows are made only when
  // both succeed. The outcome is either two success rows or one failure row.
  if ((status = show.adapter.getDisableLDPSInterval(&interval)) != 0) {
    show.shown(status, "DsblLdPsIntvl", "", "getDisableLDPSInterval failed");
  } else if ((status = show.adapter.getDisableLdPsTime(&start)) != 0) {
    show.shown(status, "DsblLdPsTime", "", "getDisableLdPsTime failed");
  } else {
    std::snprintf(show.text, sizeof show.text, "%d hours", interval);
    show.add(show.successes, 0, "DsblLdPsInterval", show.text);
    std::snprintf(show.text, sizeof show.text, "%d minutes", start);
    show.add(show.successes, 0, "DsblLdPsTime", show.text);
  }
}

// The table order is the output order. Rows marked ofVirtualDrives must stay together at the end,
// because the loop in processShowGWCmd stops at the first one it may not show.
const GwShowRow kGwShowRows[] = {
    {"SpnDwnUncDrv", readValue<uint32_t, &Adapter::getEnableSpinDnUnconfState>, "EnableSpinDnUnconfState",
     nullptr, "Enabled", "Disabled", "getEnableSpinDnUnconfState failed", nullptr, false},
    {"SpnDwnHS", readValue<uint32_t, &Adapter::getDisableSpinDnHSState>, "DisableSpinDnHSState", nullptr,
     "Disabled", "Enabled", "getDisableSpinDnHSState failed", nullptr, false},
    {"SpnDwnTm", readValue<uint16_t, &Adapter::getSpinDownTime>, "SpinDownTime", "%d minute(s)", nullptr,
     nullptr, "getSpinDownTime failed", nullptr, false},
    {"DefaultLdPSPolicy", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, showPolicy, true},
    {"DsblLDPS", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, showWindow, true},
    {"SpnUpEncDly", readValue<uint8_t, &Adapter::getSpinUpEncDelay>, "SpinUpEncDelay", "%d second(s)",
     nullptr, nullptr, "getSpinUpEncDelay failed", nullptr, true},
    {"spinUpEncDrvCnt", readValue<uint8_t, &Adapter::getSpinUpEncDrvCnt>, nullptr, "%d ", nullptr, nullptr,
     "getSpinUpEncDrvCnt failed", nullptr, true},
};

}  // namespace

int32_t SwCtPrCp::processShowGWCmd(CpController *controller, json::Array &successes,
                                   json::Array &failures) {
  appLog(AppLogLevel::INFO, "Entering SwCtPrCp::processShowGWCmd");
  const uint8_t ctrl = getCtrlId();
  Adapter *adapter = kit::adapterOf(controller);
  VX_CTRL_INFO info = {};
  if (adapter != nullptr) adapter->getControllerInfo(&info);
  uint8_t powerState = 0;
  // A missing adapter counts as a failed query, so the function returns below before the adapter
  // is dereferenced for GwShow.
  const uint32_t queried =
      adapter != nullptr ? adapter->isPowerStateSupported(&powerState) : kStatusFailure;
  const bool ldPowerSavings = bitOf(info.ld_operations, 12);
  appLog(AppLogLevel::INFO, "SwCtPrCp::processShowGWCmd powerstate=%d, supportPowerSavings=%d",
         powerState, ldPowerSavings ? 1 : 0);
  // If the query succeeded but reported no support, the row carries status 0 although it goes into
  // the failure list; the return value is what tells the caller of the refusal.
  if (queried != 0 || powerState == 0) {
    json::Object row;
    buildPropertyRow(ctrl, queried, "GW", "Controller does not support Power savings.", row);
    failures.Insert(row);
    return kStatusSignedFailure;
  }
  // Initialised by position, so the values must follow the order of GwShow's fields; result and
  // text keep their defaults.
  GwShow show{ctrl, *adapter, info, successes, failures};
  for (const GwShowRow &row : kGwShowRows) {
    if (row.ofVirtualDrives && !ldPowerSavings) break;
    if (row.step != nullptr) {
      row.step(show);
    } else {
      showRead(show, row);
    }
  }
  return show.result;
}

namespace property {

bool showLinkConfig(Run &run, const Row &) {
  uint8_t supported = 0;
  // A failed query is treated like a missing feature. Either way the command ends with the
  // message, and false stops the keyword's later rows.
  if (run.adapter->isPCIESupported(&supported) != 0 || supported == 0) {
    char text[200] = {0};
    std::snprintf(text, sizeof text, "%s does not support Lane Configuration",
                  Resource::getInstance()->strCtrlObj);
    run.endCommand(-1, text);
    return false;
  }
  // Taken before the call, because the response prints once per command: only a response that
  // appears during the call may be counted as this step's failure.
  const bool printedBefore = responsePrinted;
  const int32_t status = run.cp.processShowLinkInfo(run.controller, run.successes, run.failures);
  // A failed read printed the command's response: it failed, whatever follows.
  if (status != 0 && !printedBefore && responsePrinted) run.printedFailure = true;
  run.noteStatus(static_cast<uint32_t>(status));
  return true;
}

// processShowGWCmd inserts its failure rows directly and so bypasses Run::failure; the failed flag
// has to be set here from its result. The keyword goes on in either case.
bool showGw(Run &run, const Row &) {
  if (run.cp.processShowGWCmd(run.controller, run.successes, run.failures) != 0) run.failed = true;
  return true;
}

}  // namespace property
