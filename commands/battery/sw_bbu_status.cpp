// The battery status report: the module section, the firmware-status section and the
// gas-gauge section, all from the status record process read.
#include <cstring>
#include <memory>
#include <new>

#include "commands/battery/bbu_text.h"
#include "commands/battery/sw_bbu_cp.h"
#include "core/app_log.h"
#include "core/status.h"
#include "model/adapter.h"

namespace {

using bbu_text::printed;
using bbu_text::yesNo;

// This type selects the pack energy and capacitance rows in printGasGauge.
constexpr uint8_t kCacheProtectionType = 6;
// adapter_operations6 bit 3: the module's NV cache state is reported.
constexpr unsigned kNvCacheReportedBit = 3;

// The bit number must be below 32, since a wider shift of a 32-bit word is undefined.
bool bitOf(uint32_t word, unsigned bit) { return ((word >> bit) & 1u) != 0; }

// One flag row of the firmware-status section.
struct FirmwareFlag {
  const char *label;
  unsigned bit;
  // The pair of texts carries the meaning of the bit: for "Voltage" a 1 prints "Low" and a 0
  // prints "OK", while for "Learn Cycle Active" the same bit values print "Yes" and "No".
  const char *set;
  const char *clear;
  bool battery;      // shown for a battery
  bool module;       // shown for a cache-protection module
  bool nvCacheOnly;  // and then only when the controller reports the NV cache state
};

// Table order is the row order of the section. A row may be marked for both kinds of module, as
// "Replacement required" is; "NVCache State" is the one row tied to the controller's NV cache
// report. The three trailing booleans are positional, so their order must match the struct.
const FirmwareFlag kFirmwareFlags[] = {
    {"Voltage", VX_BBU_FW_STATUS_BIT_VOLTAGE_LOW, "Low", "OK", true, false, false},
    {"Temperature", VX_BBU_FW_STATUS_BIT_TEMPERATURE_HIGH, "High", "OK", true, false, false},
    {"Learn Cycle Requested", VX_BBU_FW_STATUS_BIT_LEARN_REQUESTED, "Yes", "No", true, false,
     false},
    {"Learn Cycle Active", VX_BBU_FW_STATUS_BIT_LEARN_ACTIVE, "Yes", "No", true, false, false},
    {"Learn Cycle Status", VX_BBU_FW_STATUS_BIT_LEARN_FAILED, "Failed", "OK", true, false, false},
    {"Learn Cycle Timeout", VX_BBU_FW_STATUS_BIT_LEARN_TIMEOUT, "Yes", "No", true, false, false},
    {"I2C Errors Detected", VX_BBU_FW_STATUS_BIT_I2C_ERRORS, "Yes", "No", true, false, false},
    {"Battery Pack Missing", VX_BBU_FW_STATUS_BIT_PACK_MISSING, "Yes", "No", true, false, false},
    {"NVCache State", VX_BBU_FW_STATUS_BIT_CACHE_FAULTY, "Faulty", "OK", false, true, true},
    {"Replacement required", VX_BBU_FW_STATUS_BIT_REPLACE_PACK, "Yes", "No", true, true, false},
    {"Remaining Capacity Low", VX_BBU_FW_STATUS_BIT_CAPACITY_LOW, "Yes", "No", true, false,
     false},
    {"Periodic Learn Required", VX_BBU_FW_STATUS_BIT_PERIODIC_LEARN, "Yes", "No", true, false,
     false},
    {"Transparent Learn", VX_BBU_FW_STATUS_BIT_TRANSPARENT_LEARN, "Yes", "No", true, false,
     false},
    {"No space to cache offload", VX_BBU_FW_STATUS_BIT_NO_SPACE_TO_OFFLOAD, "Yes", "No", true,
     true, false},
    {"Pack is about to fail & should be replaced", VX_BBU_FW_STATUS_BIT_ABOUT_TO_FAIL, "Yes",
     "No", true, false, false},
    {"Module microcode update required", VX_BBU_FW_STATUS_BIT_MICROCODE_UPDATE, "Yes", "No", true,
     true, false},
};

// The gas-gauge flags, bits of the gauge's status word.
const struct {
  // printGasGauge walks this table in both of its flag branches, so a new entry appears with Yes
  // or No for some battery types and as "N/A" for the others.
  const char *label;
  unsigned bit;
} kGaugeFlags[] = {
    {"Fully Discharged", VX_BBU_GAUGE_BIT_FULLY_DISCHARGED},
    {"Fully Charged", VX_BBU_GAUGE_BIT_FULLY_CHARGED},
    {"Discharging", VX_BBU_GAUGE_BIT_DISCHARGING},
    {"Initialized", VX_BBU_GAUGE_BIT_INITIALIZED},
    {"Remaining Time Alarm", VX_BBU_GAUGE_BIT_REMAINING_TIME_ALARM},
    {"Terminate Discharge Alarm", VX_BBU_GAUGE_BIT_TERMINATE_DISCHARGE_ALARM},
    {"Over Temperature", VX_BBU_GAUGE_BIT_OVER_TEMPERATURE},
    {"Charging Terminated", VX_BBU_GAUGE_BIT_CHARGING_TERMINATED},
    {"Over Charged", VX_BBU_GAUGE_BIT_OVER_CHARGED},
};

// The gauge layout of types 1, 3, 4 and 5.
bool hasNamedGauge(uint8_t type) { return type == 1 || type == 3 || type == 4 || type == 5; }

}  // namespace

// The controller argument is unused: the report works from the adapter, bbuStatus, designInfo and
// isCG members, which must be set before this call.
int32_t SwBbuCp::handleGetBbuStatus(CpController *) {
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::handleGetBbuStatus");
  return printBbuStatus();
}

// Stores up to three sections in order: module, firmware status, gas gauge. A missing adapter or
// failed controller information ends it before any section is stored. After that the only failure
// it returns is that of the battery state read, and the later sections are still printed.
int32_t SwBbuCp::printBbuStatus() {
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::printBbuStatus");
  scratchText.clear();
  if (adapter == nullptr) return static_cast<int32_t>(kStatusFailure);
  const uint8_t type = bbuStatus.battery_type;
  const uint8_t subType = bbuStatus.battery_sub_type;

  // Allocated zeroed and held by a unique_ptr, so each early return below frees it.
  // printFirmwareStatus later takes the NV cache bit from it.
  std::unique_ptr<VX_CTRL_INFO> info(new (std::nothrow) VX_CTRL_INFO());
  if (info == nullptr) return static_cast<int32_t>(kStatusFailure);
  const uint32_t infoStatus = adapter->getControllerInfo(info.get());
  // Nothing can be reported without it; the command says so.
  if (infoStatus != 0) return static_cast<int32_t>(infoStatus);
  int32_t status = 0;

  // The null default marks a type that the word table does not know, and the name then comes from
  // the design information. Type 5 does the same when its sub type is not 0: type 5 with sub type
  // 0 prints the table's word, with sub type 1 the device name.
  const char *model = type == 0 ? "No_Batt" : vxWordOf(kVxBbuTypeWords, type, nullptr);
  if (model == nullptr || (type == 5 && subType != 0)) {
    scratchText = bbu_text::fieldText(designInfo.device_name);
  } else {
    scratchText = model;
  }
  addRow("Type", scratchText);
  const char *section = isCG ? "Cellguard_Info" : "BBU_Info";
  if (type == 0) {
    // No module to report on: its section holds the type alone.
    storeSection(*responseData, section);
    return 0;
  }
  if (!isCG) {
    addRow("Voltage", printed("%d mV", bbuStatus.voltage));
    addRow("Current", printed("%d mA", bbuStatus.current));
  }
  addRow("Temperature", printed("%d C", bbuStatus.temperature));

  scratchText.clear();
  const char *stateLabel = isCG ? "State" : "Battery State";
  uint32_t state = 0;
  const uint32_t stateStatus = adapter->getBatteryState(&state);
  if (stateStatus == 0) {
    scratchText = vxWordOf(kVxBbuStateWords, kVxBbuStateReportView, state, "");
    addRow(stateLabel, scratchText);
  } else {
    // Only this row fails; the rows after it are reported as they are.
    status = static_cast<int32_t>(stateStatus);
    // buildRow fills the failureRow member, which is then put into failureRows, so the two calls
    // must stay together and in this order.
    buildRow(stateStatus, stateLabel, scratchText,
             isCG ? "Unable to get Status" : "Unable to get battery Status");
    failureRows.Insert(json::UnknownElement(failureRow));
  }

  std::string modeLine;
  std::string lifeLine;
  // A result of 0 means the mode could not be determined, and both rows are left out. The second
  // row has an empty label because it continues the sentence of the first. Mode 0 returns 1 with
  // both texts empty, so the rows then appear blank.
  if (printBbuDesignMode(modeLine, lifeLine) != 0) {
    addRow("Design Mode", modeLine);
    addRow("", lifeLine);
  }
  // Must come before printFirmwareStatus, which starts to add rows for a section of its own.
  storeSection(*responseData, section);

  printFirmwareStatus(*info);
  printGasGauge();
  return status;
}

// Picks the rows by isCG and the text of each by its bit in fw_status. If the charging and
// discharging bits are both set, charging wins because it is tested first; with neither set the
// row reads "None".
void SwBbuCp::printFirmwareStatus(const VX_CTRL_INFO &info) {
  scratchText.clear();
  const uint32_t word = bbuStatus.fw_status;
  if (bitOf(word, VX_BBU_FW_STATUS_BIT_CHARGING)) {
    scratchText = "Charging";
  } else if (bitOf(word, VX_BBU_FW_STATUS_BIT_DISCHARGING)) {
    scratchText = "Discharging";
  } else {
    scratchText = "None";
  }
  if (!isCG) addRow("Charging Status", scratchText);
  const bool nvCacheReported = bitOf(info.adapter_operations6, kNvCacheReportedBit);
  for (const FirmwareFlag &flag : kFirmwareFlags) {
    // isCG chooses which column of the table decides. With a module, "Voltage" is skipped because
    // its module column is false; with a battery, "NVCache State" is skipped in the same way.
    if (isCG ? !flag.module : !flag.battery) continue;
    if (flag.nvCacheOnly && !nvCacheReported) continue;
    addRow(flag.label, bitOf(word, flag.bit) ? flag.set : flag.clear);
  }
  storeSection(*responseData, isCG ? "Firmware_Status" : "BBU_Firmware_Status");
  scratchText.clear();
}

// The detail record is read through a different layout for each battery type, so each branch must
// touch only the layout of its own type. Flags come first, then the measured values, then the
// charge time for anything but a module.
void SwBbuCp::printGasGauge() {
  const uint8_t type = bbuStatus.battery_type;
  const uint8_t subType = bbuStatus.battery_sub_type;
  const VX_BBU_GAUGE &gauge = bbuStatus.detail;
  // Types 1 to 5 share the place of the gauge's status word.
  const uint16_t gaugeWord = gauge.named.gas_gauge_status;
  // This test has to precede the next one, which would also accept type 2 with a sub type. Here
  // the status word is shown raw in hexadecimal and its flags are "N/A". Type 5 still gets its
  // measured values below, as hasNamedGauge includes it.
  if (type == 5 || (type == 2 && subType != 0)) {
    addRow("GasGauge StatusCode", printed("0x%X", gaugeWord));
    for (const auto &flag : kGaugeFlags) addRow(flag.label, "N/A");
  } else if (type == 1 || type == 3 || type == 4 || type == 2) {
    for (const auto &flag : kGaugeFlags) addRow(flag.label, yesNo(bitOf(gaugeWord, flag.bit)));
  }

  scratchText.clear();
  if (hasNamedGauge(type)) {
    const VX_BBU_GAUGE_NAMED &g = gauge.named;
    // The shown charge is capped, so a gauge value of 104 prints as 100%.
    const unsigned charge = g.relative_state_of_charge > 100 ? 100 : g.relative_state_of_charge;
    addRow("Relative State of Charge", printed("%u%%", charge));
    addNumberRow("Charger System State", g.charger_system_state);
    addNumberRow("Charger System Ctrl", g.charger_system_ctrl);
    addRow("Charging current", printed("%d mA", g.charging_current));
    addRow("Absolute state of charge", printed("%d%%", g.absolute_state_of_charge));
    addRow("Max Error", printed("%d%%", g.max_error));
  } else if (type == 2) {
    const VX_BBU_GAUGE_GENERIC &g = gauge.generic;
    addRow("Relative State of Charge", printed("%d%%", g.relative_state_of_charge));
    addRow("Charger System State", vxWordOf(kVxBbuChargerWords, g.charger_status, "Unknown"));
    addNumberRow("Remaining Capacity", g.remaining_capacity);
    addNumberRow("Full Charge Capacity", g.full_charge_capacity);
    addRow("Is SOH Good", yesNo(g.is_soh_good != 0));
  } else if (type == kCacheProtectionType) {
    const VX_BBU_GAUGE_MODULE &g = gauge.module;
    // The energy is split into a high and a low part: high 1 and low 44 give 1 * 256 + 44 = 300 J.
    addRow("Pack Energy", printed("%d J", g.pack_energy_high * 256 + g.pack_energy_low));
    addRow("Capacitance", printed("%d %%", g.capacitance));
    addNumberRow("Remaining Reserve Space", g.remaining_reserve_space);
  }

  if (!isCG) {
    uint32_t oemId = 0;  // unreadable: not the OEM without charge times
    getBbuGetOem(&oemId);
    addRow("Battery backup charge time", bbu_text::chargeTimeText(bbuStatus.charge_time, oemId));
  }
  storeSection(*responseData, "GasGaugeStatus");
  scratchText.clear();
}
