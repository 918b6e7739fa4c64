// The battery's capacity, properties and learn views.
#include <cstdint>

#include "commands/battery/bbu_text.h"
#include "commands/battery/sw_bbu_cp.h"
#include "core/app_log.h"
#include "model/adapter.h"

namespace {

using bbu_text::printed;

constexpr uint8_t kCacheProtectionType = 6;
constexpr uint8_t kModeSettableType = 5;
constexpr uint8_t kGenericType = 2;
constexpr uint16_t kTimeUnavailable = 0xFFFF;
constexpr uint8_t kAutoLearnDisabled = 1;
constexpr uint8_t kAutoLearnWarn = 2;
constexpr uint32_t kSecondsPerDay = 86400;
constexpr uint32_t kSecondsPerWeek = 7 * kSecondsPerDay;

// Only 0xFFFF means that there is no value; 0 is an ordinary time and prints "0 min".
std::string minutesText(uint16_t minutes) {
  return minutes == kTimeUnavailable ? std::string("Unavailable") : printed("%d min", minutes);
}

// The next learn time as firmware time, when the auto-learn mode schedules one.
std::string nextLearnText(const VX_BBU_PROPERTIES &p) {
  // Modes 0 and 2 format the time; another mode keeps "None" whatever time the record holds.
  std::string text = "None";
  if (p.auto_learn_mode == 0 || p.auto_learn_mode == kAutoLearnWarn) {
    SwBbuCp::formatFwTime(p.next_learn_time, text);
  }
  return text;
}

// The transparent flag counts only in mode 0, and a mode other than 0 or 2 reads "Disabled", not
// just mode 1.
const char *autoLearnText(uint8_t mode, bool transparent) {
  if (mode == 0) return transparent ? "Transparent" : "Enabled";
  if (mode == kAutoLearnWarn) return "Warn via Event";
  return "Disabled";
}

}  // namespace

// The battery type decides the rows: type 6 gets none and so no section, type 5 gets the eight
// general rows, and other types also get the three below.
int32_t SwBbuCp::handleGetBbuCapacityInfo(CpController *) {
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::handleGetBbuCapacityInfo");
  const uint8_t type = bbuStatus.battery_type;
  // Must come before the three extra rows, because printBbuCapInfo starts by clearing
  // propertyRows.
  if (type != kCacheProtectionType && capacityRead) printBbuCapInfo();
  if (type != kModeSettableType && type != kCacheProtectionType) {
    const VX_BBU_CAPACITY_INFO &c = capacityInfo;
    addRow("Max Error", printed("%d%%", c.max_error));
    addRow("Remaining Capacity Alarm", printed("%d mAh", c.remaining_capacity_alarm));
    addRow("Remaining Time Alarm", printed("%d minutes(s)", c.remaining_time_alarm));
  }
  if (!propertyRows.Empty()) storeSection(*responseData, "BBU_Capacity_Info");
  propertyRows.Clear();
  return 0;
}

void SwBbuCp::printBbuCapInfo() {
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::printBbuCapInfo");
  uint32_t oemType = 0;
  if (adapter != nullptr) adapter->getOem(&oemType);
  propertyRows.Clear();
  const VX_BBU_CAPACITY_INFO &c = capacityInfo;
  addRow("Relative State of Charge", printed("%d%%", c.relative_state_of_charge));
  addRow("Absolute State of charge", printed("%d%%", c.absolute_state_of_charge));
  addRow("Remaining Capacity", printed("%d mAh", c.remaining_capacity));
  addRow("Full Charge Capacity", printed("%d mAh", c.full_charge_capacity));
  addRow("Run time to empty", minutesText(c.run_time_to_empty));
  addRow("Average time to empty", minutesText(c.average_time_to_empty));
  // For this one OEM a time of 0 prints as "N/A " with a trailing space; for others it prints "0
  // min", and 0xFFFF is "Unavailable" for both.
  addRow("Average Time to full",
         oemType == bbu_text::kOemNoChargeTime && c.average_time_to_full == 0
             ? std::string("N/A ")
             : minutesText(c.average_time_to_full));
  addRow("Cycle Count", printed("%d", c.cycle_count));
}

int32_t SwBbuCp::handleGetBbuProperties(CpController *) {
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::handleGetBbuProperties");
  printBbuProperties();
  return 0;
}

void SwBbuCp::printBbuProperties() {
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::printBbuProperties");
  // Without the record no section is stored, and handleGetBbuProperties still answers 0.
  if (!propertiesRead) return;
  const VX_BBU_PROPERTIES &p = bbuProperties;
  const std::string next = nextLearnText(p);
  const bool disabled = p.auto_learn_mode == kAutoLearnDisabled;
  // The day count is whole days, with the exact seconds beside it: 2592000 gives "30d (2592000
  // seconds)" and 100000 gives "1d (100000 seconds)".
  addRow("Auto Learn Period",
         disabled ? std::string("None")
                  : printed("%ud (%u seconds)", p.auto_learn_period / kSecondsPerDay,
                            p.auto_learn_period));
  // Uses the oem member that process filled, so this OEM's report has no such row at all.
  if (oem != bbu_text::kOemNoNextLearn) {
    // Mode 1 or a time of 0 prints the bare text with a trailing space; otherwise the raw firmware
    // seconds follow the formatted time.
    addRow("Next Learn time", !disabled && p.next_learn_time != 0
                                  ? printed("%s (%u seconds)", next.c_str(), p.next_learn_time)
                                  : next + " ");
  }
  addRow("Learn Delay Interval", printed("%d hour(s)", p.learn_delay_interval));
  addRow("Auto-Learn Mode",
         autoLearnText(p.auto_learn_mode, designInfo.transparent_learn_support != 0));
  if (p.last_successful_learn_time != 0) {
    addRow("Last Successful Learn Time", lastLearnText(p.last_successful_learn_time));
  }
  // The mode is shown only for type 5, and only when the design record holds a nonzero design
  // mode.
  if (bbuStatus.battery_type == kModeSettableType && designInfo.design_mode != 0) {
    addRow("BBU Mode", printed("%d", p.bbu_mode));
  }
  storeSection(*responseData, isCG ? "Properties" : "BBU_Properties");
}

// Sends no request of its own: it formats the status, design and property records that process
// read, and answers 0.
int32_t SwBbuCp::handleShowBbuLearn(CpController *) {
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::handleShowBbuLearn");
  scratchText.clear();
  *operationName = isCG ? "Get Cellguard Learn" : "Get BBU Learn";
  const uint8_t type = bbuStatus.battery_type;
  const uint8_t support = bbuStatus.detail.generic.auto_learn_mode_support;
  const VX_BBU_PROPERTIES &p = bbuProperties;
  const uint8_t mode = p.auto_learn_mode;
  const bool transparent = designInfo.transparent_learn_support != 0;
  appLog(AppLogLevel::EVERYTHING,
         "SwBbuCp::handleShowBbuLearn batteryType=%d autoLearnModeSupport=%d mode=%d", type,
         support, mode);

  // A type 2 battery reporting no auto-learn support gets a mode row only in mode 0; in another
  // mode the row is left out instead of reading "Disabled".
  if (type != kGenericType || support != 0) {
    addRow("Auto Learn Mode", autoLearnText(mode, transparent));
  } else if (mode == 0) {
    // The generic battery without the setting knows only the enabled forms.
    addRow("Auto Learn Mode", transparent ? "Transparent" : "Enabled");
  }
  std::string schedule = "None";
  // Only mode 0 shows a schedule here, whereas the properties view also formats the time in mode
  // 2. The text is on the host's local clock, not in the firmware time format of that view.
  if (mode == 0) formatLearnClock(p.next_learn_time, false, schedule);
  addRow("Schedule Time", schedule);
  // Splits the period into whole weeks and the days left over: 2592000 seconds are 30 days,
  // printed as "4 Weeks 2 Days". A remainder of less than a day is dropped.
  addRow("Interval", printed("%u Weeks %u Days", p.auto_learn_period / kSecondsPerWeek,
                             (p.auto_learn_period / kSecondsPerDay) % 7));
  // From the record, zeroed when it could not be read (the command then fails).
  const bool active = ((bbuStatus.fw_status >> VX_BBU_FW_STATUS_BIT_LEARN_ACTIVE) & 1u) != 0;
  addRow("Learn Cycle Active", bbu_text::yesNo(active));
  // A time of 0 leaves the row out; the special values 1 and 0xFFFFFFFF get fixed texts from
  // lastLearnText.
  if (p.last_successful_learn_time != 0) {
    addRow("Last Successful Learn status", lastLearnText(p.last_successful_learn_time));
  }
  if (!propertyRows.Empty()) storeSection(*responseData, isCG ? "Cellguard Learn" : "BBU Learn");
  propertyRows.Clear();
  return 0;
}
