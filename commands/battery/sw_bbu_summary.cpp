// The battery's one-row summary table and its mode text, and the firmware-time texts shared by
// the battery views.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "access/controller.h"
#include "access/controller_id.h"
#include "commands/battery/bbu_text.h"
#include "commands/battery/sw_bbu_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/fw_time.h"
#include "dispatch/cp_controller.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/fw_status.h"

namespace {

using bbu_text::fieldText;
using bbu_text::printed;

constexpr uint8_t kCacheProtectionType = 6;
// 30 years of 365 days make 10950, plus the 7 leap days of 1972 to 1996.
constexpr int64_t kDays1970To2000 = 10957;

// Unpacks day from bits 0 to 4, month from bits 5 to 8 and year from the 16 bits above, with no
// offset added to the year. The word 1030383 is 2012 * 512 + 7 * 32 + 15 and prints "2012/07/15";
// a word of 0 prints "0/00/00".
std::string mfgDateText(uint32_t word) {
  char text[32];
  std::snprintf(text, sizeof text, "%d/%02d/%02d", static_cast<int>((word >> 9) & 0xFFFF),
                static_cast<int>((word >> 5) & 0xF), static_cast<int>(word & 0x1F));
  return text;
}

Controller *deviceOf(CpController *controller) {
  return controller != nullptr ? controller->getController() : nullptr;
}

}  // namespace

// Opens its own session, reads the status, design and property records, and builds one row from
// whatever could be read. A failed design read costs only the columns that need it. The row
// members are cleared first because they are shared with the other commands of this object and
// would otherwise carry old rows along.
int32_t SwBbuCp::handleBbuShowInfo(CpController *controller, json::Object &output) {
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::handleBbuShowInfo");
  int32_t status = 0;
  propertyRows.Clear();
  propertyRow.Clear();
  bool designOk = true;
  Controller *device = deviceOf(controller);
  // Also when borrowed by the controller summary, whose failure rows name the controller.
  if (device != nullptr && device->getControllerId() != nullptr) {
    ctrlNum = device->getControllerId()->getIndex();
  }

  kit::Session session;
  if (!session.find(controller)) {
    buildRow(static_cast<uint32_t>(-1), "-", std::string(), "Memory allocation failed");
    failureRows.Insert(json::UnknownElement(failureRow));
    *detailedStatus = failureRows;
    return handleOuput(-1, std::string());
  }
  session.manager->initialize();
  const uint32_t adapterStatus = session.askAdapter();
  // printBbuDesignMode and readModeHead go through this member and not through the session, so it
  // has to be set before the mode text is asked for at the end.
  adapter = session.adapter;
  if (adapterStatus != 0) {
    const int32_t code = static_cast<int32_t>(adapterStatus);
    buildRow(static_cast<uint32_t>(code), "-", std::string(),
             "Failed to Communicate with the Controller");
    failureRows.Insert(json::UnknownElement(failureRow));
    *detailedStatus = failureRows;
    return handleOuput(code, std::string());
  }
  uint32_t oemType = 0;
  adapter->getOem(&oemType);

  // Zeroed so that a failed read leaves defined values to build the row from.
  VX_BBU_STATUS statusRecord = {};
  const uint32_t statusRead = adapter->getBbuStatus(&statusRecord);
  // These two answers end the call with no row, no section and no failure text, so the caller has
  // only the returned code to act on. Other read failures go on and are returned at the end.
  if (statusRead == kFwCommandUnsupported || statusRead == kFwNotPresent) return static_cast<int32_t>(statusRead);
  isCG = statusRecord.battery_type == kCacheProtectionType;

  VX_BBU_DESIGN_INFO design = {};
  if (adapter->readBbuDesignInfo(&design) != 0) designOk = false;

  const char *model = vxWordOf(kVxBbuTypeWords, statusRecord.battery_type, nullptr);
  // Follows the naming rule of printBbuStatus for unknown types and for type 5 with a sub type. If
  // the name has to come from the design record and that could not be read, the row has no
  // "Model".
  const bool namedByDesign =
      model == nullptr || (statusRecord.battery_type == 5 && statusRecord.battery_sub_type != 0);
  if (!namedByDesign) {
    propertyRow["Model"] = json::String(model);
  } else if (designOk) {
    propertyRow["Model"] = json::deviceText(fieldText(design.device_name));
  }

  uint32_t state = 0;
  status = static_cast<int32_t>(adapter->getBatteryState(&state));
  if (status == 0) {
    scratchText = vxWordOf(kVxBbuStateWords, kVxBbuStateSummaryView, state, "Unknown");
    propertyRow["State"] = json::String(scratchText);
  }
  if (!isCG) {
    propertyRow["RetentionTime"] = json::String(bbu_text::chargeTimeText(statusRecord.charge_time, oemType));
  }
  propertyRow["Temp"] = json::String(printed("%dC", statusRecord.temperature));
  if (designOk) {
    propertyRow["Mode"] =
        json::String(design.design_mode == 0 ? std::string("-") : printed("%d", design.design_mode));
    propertyRow["MfgDate"] = json::String(mfgDateText(design.mfg_date));
  }
  if (!isCG) {
    VX_BBU_PROPERTIES properties = {};
    status = static_cast<int32_t>(adapter->readBbuProperties(&properties));
    if (status == 0 && oemType != bbu_text::kOemNoNextLearn) {
      std::string next = "None";
      // Only automatic learn modes 0 and 2 show a time; the rest keep "None". formatFwTime also
      // writes "None" for a time of 0.
      if (properties.auto_learn_mode == 0 || properties.auto_learn_mode == 2) {
        formatFwTime(properties.next_learn_time, next);
      }
      propertyRow["Next Learn"] = json::String(next);
    }
  }
  propertyRows.Insert(json::UnknownElement(propertyRow));
  storeSection(output, isCG ? "Cellguard_Info" : "BBU_Info");

  std::string modeLine;
  std::string lifeLine;
  // A current mode of 0 also returns 1 but leaves both lines empty, so the text is tested too;
  // otherwise the message would be a bare "Mode".
  if (printBbuDesignMode(modeLine, lifeLine) == 1 &&
      (!modeLine.empty() || !lifeLine.empty())) {
    output["Legacy Message"] = json::String("Mode " + modeLine + " \n        " + lifeLine);
  }
  // A row built on a status record that could not be read is no success.
  return statusRead != 0 ? static_cast<int32_t>(statusRead) : status;
}

// Returns 1 if the current mode is known and 0 if any read fails, the list is empty or the mode is
// not in it. The two texts are written only when an entry is found, so callers should pass them in
// empty.
int32_t SwBbuCp::printBbuDesignMode(std::string &modeLine, std::string &lifeLine) {
  appLog(AppLogLevel::INFO, "Entering SwBbuCp::printBbuDesignMode");
  VX_BBU_PROPERTIES properties = {};
  if (adapter == nullptr || adapter->readBbuProperties(&properties) != 0) return 0;
  VX_BBU_MODES head = {};
  if (readModeHead(head) != 0) return 0;
  if (head.count < 1) return 0;
  std::unique_ptr<uint8_t[]> list;
  uint32_t entries = 0;
  if (readModeList(head.count, list, &entries) != 0) return 0;

  const uint8_t current = properties.bbu_mode;
  if (current == 0) return 1;
  const VX_BBU_MODE_INFO *found = nullptr;
  // The loop stops at the first entry with the current number, so a later duplicate is ignored.
  // found points into list and is valid only while list lives.
  for (uint32_t i = 0; i < entries && found == nullptr; ++i) {
    const VX_BBU_MODE_INFO *entry = reinterpret_cast<const VX_BBU_MODE_INFO *>(
        list.get() + offsetof(VX_BBU_MODES, mode) + i * sizeof(VX_BBU_MODE_INFO));
    if (entry->mode == current) found = entry;
  }
  if (found == nullptr) return 0;

  const char *retention = "12+ Hrs";
  if (found->retention_hours == 24) retention = "24+ Hrs";
  if (found->retention_hours == 48) retention = "48+ Hrs";
  const char *life = "moderate";
  if (found->service_life == 3) life = "balanced";
  if (found->service_life == 5) life = "best";
  const char *learn = (found->flags & 1) != 0 ? "transparent" : "non-transparent";

  char text[128];
  // Mode 4 with 24 hours, service life 5 and flag bit 0 set gives "4: 24+ Hrs retention with a
  // transparent learn cycle" and, in the second line, "   and best service life."
  std::snprintf(text, sizeof text, "%d: %s retention with a %s learn cycle", found->mode,
                retention, learn);
  modeLine = text;
  std::snprintf(text, sizeof text, "   and %s service life.", life);
  lifeLine = text;
  return 1;
}

// The calendar is the Gregorian one throughout: until 2100-02-28 it agrees with a plain
// four-year cycle, after that it does not count 2100 as a leap year.
void SwBbuCp::formatFwTime(uint32_t fwTime, std::string &text) {
  if (fwTime == 0) {
    text = "None";
    return;
  }
  // A top byte of 0xFF marks a time counted from power-on, with the seconds in the low 24 bits.
  // 0xFF00003C is 60 seconds and prints "9999/01/01  00:01:00". Other values are seconds since
  // 2000-01-01.
  const bool sincePowerOn = (fwTime >> 24) == 0xFF;
  const uint32_t value = sincePowerOn ? (fwTime & 0x00FFFFFFu) : fwTime;
  const int second = static_cast<int>(value % 60);
  const int minute = static_cast<int>((value / 60) % 60);
  const int hour = static_cast<int>((value / 3600) % 24);
  // Days counted from 0000-03-01, so that the leap day ends each year.
  const int64_t shifted = static_cast<int64_t>(value / 86400) + kDays1970To2000 + 719468;
  // An era is 400 Gregorian years, which always have 146097 days. Day 0 of firmware time gives
  // shifted 730425, so era 4 and day 146037 of that era.
  const int64_t era = shifted / 146097;
  const int64_t dayOfEra = shifted - era * 146097;
  // Removes the leap days before dividing by 365. For day 146037 this is (146037 - 100 + 3 - 0) /
  // 365 = 399, and the day of the year below becomes 306.
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March, and each run of five from there has 153 days. Day 306 gives 1532 /
  // 153 = 10, which is January, and the next line gives day 1.
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  // January and February close the March-based year, so they belong to the next calendar year: 399
  // + 4 * 400 + 1 = 2000.
  int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  // 9999 replaces the year because a time since power-on has no calendar year. The month and day
  // still show the distance from January 1, at most 194 days with 24 bits of seconds.
  if (sincePowerOn) year = 9999;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d  %02d:%02d:%02d", year, month, day, hour,
                minute, second);
  text = buffer;
}

int32_t SwBbuCp::getDstOffset() { return localDaylightOffset(); }

// If the stamp cannot be converted, the text is emptied, so nothing of an earlier value remains.
void SwBbuCp::formatLearnClock(uint32_t fwTime, bool completed, std::string &text) {
  static const char *const kDays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
  static const char *const kMonths[] = {"January", "February", "March",     "April",
                                        "May",     "June",     "July",      "August",
                                        "September", "October", "November", "December"};
  struct tm local = {};
  if (!firmwareStampToLocal(fwTime, true, local)) {
    text.clear();
    return;
  }
  char buffer[128];
  // tm_mon starts at 0 like kMonths, and tm_year counts from 1900. A finished learn cycle reads,
  // for example, "Completed, SUN, March 3, 2013 at 04:05:06".
  std::snprintf(buffer, sizeof buffer, "%s%s, %s %d, %d at %.2d:%.2d:%.2d",
                completed ? "Completed, " : "", kDays[local.tm_wday % 7], kMonths[local.tm_mon % 12],
                local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  text = buffer;
}

// The stamps 1 and 0xFFFFFFFF are markers and not times, so they must be caught before
// formatLearnClock would turn them into dates. The result is empty if the conversion fails.
std::string SwBbuCp::lastLearnText(uint32_t fwTime) {
  if (fwTime == 1) return "Unknown";
  if (fwTime == 0xFFFFFFFFu) return "Completed, time unknown";
  std::string text;
  formatLearnClock(fwTime, true, text);
  return text;
}
