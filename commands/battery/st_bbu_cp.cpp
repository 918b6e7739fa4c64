#include "commands/battery/st_bbu_cp.h"

#include <cctype>
#include <cstring>
#include <new>
#include <vector>

#include "access/controller.h"
#include "access/controller_id.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/battery/bbu_text.h"
#include "commands/battery/sw_bbu_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/fw_time.h"
#include "core/number_text.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/ctrl_bbu.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, StBbuCp);

namespace {

using bbu_text::printed;

constexpr uint8_t kCacheProtectionType = 6;
constexpr uint8_t kModeSettableType = 5;
constexpr uint8_t kWideAutoLearnType = 1;
constexpr uint32_t kMaxLearnDelayHours = 168;
constexpr uint32_t kMaxByteValue = 255;
constexpr uint8_t kMaxAutoLearnMode = 2;
constexpr uint8_t kAutoLearnWarn = 2;
constexpr uint8_t kAutoLearnEnabled = 0;
constexpr uint8_t kAutoLearnDisabled = 1;
constexpr int kHoursPerDay = 24;
constexpr int32_t kSecondsPerHour = 3600;
constexpr int32_t kSecondsPerDay = 86400;
constexpr int32_t kSixDays = 6 * kSecondsPerDay;

const char *const kDays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

Controller *deviceOf(CpController *controller) {
  return controller != nullptr ? controller->getController() : nullptr;
}

std::string upperCase(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// What an accepted option changes in the properties record, or the request it sends.
enum class Change { None, LearnDelay, BbuMode, AutoLearnMode, LearnOff, LearnStart };

struct PlannedOption {
  Change change;
  uint32_t value;                 // the new field value (LearnStart: the next learn time)
  uint32_t (Adapter::*action)();  // Change::None: what the module is asked to do
  std::string property;
  std::string success;
  std::string failure;
};

}  // namespace

StBbuCp::StBbuCp(uint16_t) {}

uint32_t StBbuCp::getControllerSeconds(Adapter *adapter, uint32_t *seconds) {
  appLog(AppLogLevel::INFO, "Entering StBbuCp::getControllerSeconds");
  *seconds = 0;
  const uint32_t status = adapter->readCtrlSeconds(seconds);
  if (status != 0) {
    handleOuput(-1, "BBU Mode not supported ");
    return status;
  }
  return 0;
}

int64_t StBbuCp::getDstBias() { return SwBbuCp::getDstOffset(); }

void StBbuCp::fillResultRows(uint8_t controllerNumber, uint32_t status, const std::string &property,
                             const std::string &text, json::Object &statusRow,
                             json::Object &propertyRow) {
  kit::ResultRow row(statusRow);
  propertyRow.Clear();
  row.ctrl(controllerNumber);
  if (status != 0) {
    row.status(false).text(isCG ? "Cellguard-Prop" : "Bbu-Prop", property).failure(text, status);
    return;
  }
  propertyRow[isCG ? "Cellguard-Prop" : "BBU-Prop"] = json::String(property);
  propertyRow["Description"] = json::String(text);
  row.status(true).text("BBU-Prop", property).errMsg("-").errCd(0);
}

int32_t StBbuCp::secondsToLearnStart(const struct tm &now, int weekday, int hour) {
  int daysAhead = 0;
  if (now.tm_wday < weekday) {
    daysAhead = weekday - now.tm_wday;
  } else if (now.tm_wday > weekday) {
    daysAhead = 7 - now.tm_wday + weekday;
  }
  const int32_t intoHour = now.tm_min * 60 + now.tm_sec;
  if (daysAhead >= 1) {
    return (daysAhead - 1) * kSecondsPerDay + (kHoursPerDay - now.tm_hour + hour) * kSecondsPerHour -
           intoHour;
  }
  if (now.tm_hour < hour) return (hour - now.tm_hour) * kSecondsPerHour - intoHour;
  // Today's start has begun or passed (also at its minute 0): the same hour next week.
  return kSixDays + (kHoursPerDay - now.tm_hour + hour) * kSecondsPerHour - intoHour;
}

uint32_t StBbuCp::nextLearnTime(uint32_t controllerSeconds, int weekday, int hour) {
  const time_t base = firmwareEpoch(0);
  const time_t now = base + static_cast<time_t>(controllerSeconds);
  struct tm local = {};
  const struct tm *converted = std::localtime(&now);
  if (converted != nullptr) local = *converted;
  int64_t next = static_cast<int64_t>(now) + secondsToLearnStart(local, weekday, hour);
  const time_t at = static_cast<time_t>(next);
  const struct tm *then = std::localtime(&at);
  if (then != nullptr && then->tm_isdst > 0) next += getDstBias();
  return static_cast<uint32_t>(next - static_cast<int64_t>(base));
}

int32_t StBbuCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering StBbuCp::process");
  json::Object statusRow;
  json::Object propertyRow;
  json::Array statusRows;
  json::Array propertyRows;
  bool optionFailed = false;
  uint32_t lastStatus = 0;
  uint32_t lastFailure = 0;
  isCG = false;

  Controller *device = deviceOf(controller);
  ControllerId *id = device != nullptr ? device->getControllerId() : nullptr;
  const uint8_t ctrlNumber = id != nullptr ? id->getIndex() : 0;
  if (command == nullptr) return handleOuput(-1, "Memory Allocation Failed");
  const KeyValueList options(*command);

  kit::Session session;
  if (!session.open(*this, controller,
                    {"Memory Allocation Failed", "Failed to communicate with the controller", true})) {
    return session.ended();
  }
  Adapter *adapter = session.adapter;
  const bool onModule = options.countKey(TOKEN_OBJ_CG) > 0;
  uint8_t present = 0;
  adapter->isBBUPresent(&present);
  appLog(AppLogLevel::EVERYTHING, "StBbuCp::process bbupresent=%d", present);
  if (present == 0) return handleOuput(-1, onModule ? "Cellguard not present" : "BBU not present");

  VX_BBU_DESIGN_INFO design = {};
  if (adapter->readBbuDesignInfo(&design) != 0 &&
      (options.countKey(TOKEN_BBUMODE) > 0 || options.countKey(TOKEN_BBUAUTOLEARNMODE) > 0)) {
    return handleOuput(-1, "Get BBU Design Info Failed");
  }
  VX_BBU_PROPERTIES properties = {};
  if (adapter->readBbuProperties(&properties) != 0) {
    return handleOuput(-1, "Get BBU Properties Failed");
  }
  VX_BBU_STATUS status = {};
  if (adapter->getBbuStatus(&status) != 0) {
    return handleOuput(-1, "Get BBU Status Failed");
  }
  const uint8_t type = status.battery_type;
  isCG = type == kCacheProtectionType;
  if (onModule && !isCG) return handleOuput(-1, "Cellguard doesn't exist");
  if (!onModule && options.countKey(TOKEN_OBJ_BBU) > 0 && isCG) {
    return handleOuput(-1, "use /cx/cg");
  }

  // Every option is checked first: a refusal ends the command before anything is written.
  std::vector<PlannedOption> planned;
  const uint32_t count = options.size();
  for (uint32_t i = 0; i < count; ++i) {
    const KeyValue *item = options.itemAt(i);
    if (item == nullptr) continue;
    const uint16_t key = item->getKey();
    const int32_t value32 = item->getIntValue();
    const uint32_t value = static_cast<uint32_t>(value32);
    appLog(AppLogLevel::EVERYTHING, "StBbuCp::process processing subTokenId=%d value32=%d", key,
           value32);
    switch (key) {
      case TOKEN_BBULEARN_INT:
        if (isCG) return handleOuput(-1, "learnDelayInterval Not supported ");
        if (value > kMaxLearnDelayHours) {
          return handleOuput(-1,
                             "learnDelayInterval shouldn't be not greater than 168 hours (7days)");
        }
        planned.push_back({Change::LearnDelay, value & 0xFF, nullptr, "learnDelayInterval",
                           printed("%d hour(s)", value32), "BBU set prop failed"});
        break;
      case TOKEN_BBUMODE:
        if (design.design_mode == 0 || type != kModeSettableType) {
          return handleOuput(-1, "BBU Mode not supported ");
        }
        if (value > kMaxByteValue) return handleOuput(-1, "bbuMode range 0-255");
        planned.push_back({Change::BbuMode, value, nullptr, "bbuMode", printed("%d", value32),
                           "BBUMode set prop failed"});
        break;
      case TOKEN_BBUAUTOLEARNMODE: {
        // A value past a byte would be stored as its low byte: refused instead.
        if (value > kMaxByteValue) return handleOuput(-1, "Invalid AutoLearn mode.");
        const uint8_t mode = static_cast<uint8_t>(value);
        if (design.transparent_learn_support != 0 && mode == kAutoLearnWarn) {
          return handleOuput(-1, "Invalid AutoLearn mode.");
        }
        if (mode > kMaxAutoLearnMode && type != kWideAutoLearnType) {
          return handleOuput(-1, "Invalid AutoLearn mode.");
        }
        planned.push_back({Change::AutoLearnMode, mode, nullptr, "autolearnmode",
                           printed("%d", value32), "autoLearnmode set prop failed"});
        break;
      }
      case TOKEN_BBULEARN_STARTTIME: {
        const std::string word = upperCase(item->getValue());
        if (isCG) return handleOuput(-1, "learnStartTime Not supported ");
        if (word == "OFF") {
          planned.push_back({Change::LearnOff, kAutoLearnDisabled, nullptr, "learnStartTime", word,
                             "startlearntime set prop failed"});
          break;
        }
        // The day form: the day word, then the hour as the next item.
        const KeyValue *hourItem = options.itemAt(i + 1);
        if (hourItem == nullptr || hourItem->getKey() != TOKEN_BBULEARN_STARTTIME) {
          return handleOuput(-1, "not valid hour.");
        }
        ++i;
        int weekday = -1;
        for (int d = 0; d < 7; ++d) {
          if (word == kDays[d]) weekday = d;
        }
        if (weekday < 0) return handleOuput(-1, "not valid day.");
        const int32_t hour = hourItem->getIntValue();
        if (hour < 0 || hour > 23) return handleOuput(-1, "not valid hour.");
        uint32_t seconds = 0;
        const uint32_t clockStatus = getControllerSeconds(adapter, &seconds);
        if (clockStatus != 0) return static_cast<int32_t>(clockStatus);
        planned.push_back({Change::LearnStart, nextLearnTime(seconds, weekday, hour), nullptr,
                           "learnStartTime", printed("%s %d", kDays[weekday], hour),
                           "startlearntime set prop failed"});
        break;
      }
      case TOKEN_POWERMODE:
        if (isCG) return handleOuput(-1, "Power Mode Not supported ");
        planned.push_back({Change::None, 0, &Adapter::bbuSleep, "Power Mode Sleep", "Success",
                           "Set bbu sleep prop failed"});
        break;
      case TOKEN_WRITEACCESS:
        if (isCG) return handleOuput(-1, "write access Not supported ");
        planned.push_back({Change::None, 0, &Adapter::bbuSeal, "set write access to Sealed",
                           "Success", "Set bbu seal prop failed"});
        break;
      case TOKEN_LEARNJOB:
        planned.push_back({Change::None, 0, &Adapter::startManualLearnCycle, "Start Learn",
                           "Success",
                           isCG ? "Start Cellguard learn failed" : "Start bbu learn failed"});
        break;
      default:
        break;
    }
  }

  // Each option writes the whole record: a later one carries the earlier ones' changes.
  for (const PlannedOption &option : planned) {
    switch (option.change) {
      case Change::LearnDelay:
        properties.learn_delay_interval = static_cast<uint8_t>(option.value);
        break;
      case Change::BbuMode:
        properties.bbu_mode = static_cast<uint8_t>(option.value);
        break;
      case Change::AutoLearnMode:
      case Change::LearnOff:
        properties.auto_learn_mode = static_cast<uint8_t>(option.value);
        break;
      case Change::LearnStart:
        properties.next_learn_time = option.value;
        properties.auto_learn_mode = kAutoLearnEnabled;
        break;
      case Change::None:
        break;
    }
    const uint32_t result =
        option.change == Change::None
            ? (adapter->*option.action)()
            : adapter->writeBbuProperties(&properties);
    lastStatus = result;
    fillResultRows(ctrlNumber, result, option.property, result != 0 ? option.failure : option.success,
                   statusRow, propertyRow);
    statusRows.Insert(json::UnknownElement(statusRow));
    if (result != 0) {
      optionFailed = true;
      lastFailure = result;
    } else {
      propertyRows.Insert(json::UnknownElement(propertyRow));
    }
  }

  if (!statusRows.Empty()) *detailedStatus = statusRows;
  if (!propertyRows.Empty()) {
    (*responseData)[isCG ? "Cellguard_Set_Prop" : "BBU_Set_Prop"] = propertyRows;
  }
  handleOuput(optionFailed ? 1 : 0, std::string());
  // A command that reports a failed option does not end as a success.
  return static_cast<int32_t>(optionFailed ? lastFailure : lastStatus);
}
