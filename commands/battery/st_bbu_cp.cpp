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

}  // namespace

// The option table of the settings: per option its property name, its refusals and what it
// writes. The types have a named namespace, so that the processor's steps can carry them.
namespace bbu_set {

// The module as read before any option is looked at.
struct Module {
  VX_BBU_DESIGN_INFO design = {};
  VX_BBU_PROPERTIES properties = {};
  uint8_t type = 0;
  bool protection() const { return type == kCacheProtectionType; }
};

// What an accepted option changes in the properties record; None: it asks the module for an
// action instead.
enum class Change { None, LearnDelay, BbuMode, AutoLearnMode, LearnOff, LearnStart };

struct Row;

// An accepted option: its row and what it writes.
struct Option {
  const Row *row = nullptr;
  Change change = Change::None;
  uint32_t value = 0;  // the new field value (LearnStart: the next learn time)
  std::string success;
  int weekday = 0;  // LearnStart: the start asked for
  int hour = 0;
};

// The options at the command's cursor: the item and the one after it.
struct Cursor {
  const KeyValueList &options;
  uint32_t at;
  const KeyValue &item() const { return *options.itemAt(at); }
};

// A row's checks of the value: null with the option filled, else the refusal's text.
using Plan = const char *(*)(const Module &module, Cursor &cursor, Option *option);

struct Row {
  uint16_t key;
  const char *property;
  const char *notOnModule;        // the refusal on a cache-protection module; null: allowed
  Plan plan;                      // null: an action, "Success"
  uint32_t (Adapter::*action)();  // what the module is asked to do (plan null)
  const char *failure;
  const char *moduleFailure;      // the failure's text on a cache-protection module
};

const char *learnDelay(const Module &, Cursor &cursor, Option *option) {
  const int32_t value32 = cursor.item().getIntValue();
  // Compared unsigned: a negative value is past the week too.
  if (static_cast<uint32_t>(value32) > kMaxLearnDelayHours) {
    return "learnDelayInterval shouldn't be not greater than 168 hours (7days)";
  }
  option->change = Change::LearnDelay;
  option->value = static_cast<uint32_t>(value32) & 0xFF;
  option->success = printed("%d hour(s)", value32);
  return nullptr;
}

const char *bbuMode(const Module &module, Cursor &cursor, Option *option) {
  const int32_t value32 = cursor.item().getIntValue();
  if (module.design.design_mode == 0 || module.type != kModeSettableType) {
    return "BBU Mode not supported ";
  }
  if (static_cast<uint32_t>(value32) > kMaxByteValue) return "bbuMode range 0-255";
  option->change = Change::BbuMode;
  option->value = static_cast<uint32_t>(value32);
  option->success = printed("%d", value32);
  return nullptr;
}

const char *autoLearnMode(const Module &module, Cursor &cursor, Option *option) {
  const int32_t value32 = cursor.item().getIntValue();
  // A value past a byte would be stored as its low byte: refused instead.
  if (static_cast<uint32_t>(value32) > kMaxByteValue) return "Invalid AutoLearn mode.";
  const uint8_t mode = static_cast<uint8_t>(value32);
  if (module.design.transparent_learn_support != 0 && mode == kAutoLearnWarn) {
    return "Invalid AutoLearn mode.";
  }
  if (mode > kMaxAutoLearnMode && module.type != kWideAutoLearnType) {
    return "Invalid AutoLearn mode.";
  }
  option->change = Change::AutoLearnMode;
  option->value = mode;
  option->success = printed("%d", value32);
  return nullptr;
}

// "off", or the day word with the hour as the next item (which the option takes too).
const char *learnStartTime(const Module &, Cursor &cursor, Option *option) {
  const std::string word = upperCase(cursor.item().getValue());
  if (word == "OFF") {
    option->change = Change::LearnOff;
    option->value = kAutoLearnDisabled;
    option->success = word;
    return nullptr;
  }
  const KeyValue *hourItem = cursor.options.itemAt(cursor.at + 1);
  if (hourItem == nullptr || hourItem->getKey() != TOKEN_BBULEARN_STARTTIME) {
    return "not valid hour.";
  }
  ++cursor.at;
  int weekday = -1;
  for (int d = 0; d < 7; ++d) {
    if (word == kDays[d]) weekday = d;
  }
  if (weekday < 0) return "not valid day.";
  const int32_t hour = hourItem->getIntValue();
  if (hour < 0 || hour > 23) return "not valid hour.";
  option->change = Change::LearnStart;
  option->weekday = weekday;
  option->hour = hour;
  option->success = printed("%s %d", kDays[weekday], hour);
  return nullptr;
}

const Row kRows[] = {
    {TOKEN_BBULEARN_INT, "learnDelayInterval", "learnDelayInterval Not supported ", learnDelay,
     nullptr, "BBU set prop failed", nullptr},
    {TOKEN_BBUMODE, "bbuMode", nullptr, bbuMode, nullptr, "BBUMode set prop failed", nullptr},
    {TOKEN_BBUAUTOLEARNMODE, "autolearnmode", nullptr, autoLearnMode, nullptr,
     "autoLearnmode set prop failed", nullptr},
    {TOKEN_BBULEARN_STARTTIME, "learnStartTime", "learnStartTime Not supported ", learnStartTime,
     nullptr, "startlearntime set prop failed", nullptr},
    {TOKEN_POWERMODE, "Power Mode Sleep", "Power Mode Not supported ", nullptr, &Adapter::bbuSleep,
     "Set bbu sleep prop failed", nullptr},
    {TOKEN_WRITEACCESS, "set write access to Sealed", "write access Not supported ", nullptr,
     &Adapter::bbuSeal, "Set bbu seal prop failed", nullptr},
    {TOKEN_LEARNJOB, "Start Learn", nullptr, nullptr, &Adapter::startManualLearnCycle,
     "Start bbu learn failed", "Start Cellguard learn failed"},
};

// The row of an option key; null for the keys the command passes over.
const Row *rowOf(uint16_t key) {
  for (const Row &row : kRows) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

// The option checked: null with it filled, else the refusal's text.
const char *planOption(const Row &row, const Module &module, Cursor &cursor, Option *option) {
  if (module.protection() && row.notOnModule != nullptr) return row.notOnModule;
  option->row = &row;
  if (row.plan != nullptr) return row.plan(module, cursor, option);
  option->success = "Success";
  return nullptr;
}

// The option's change made in the record.
void applyChange(const Option &option, VX_BBU_PROPERTIES *properties) {
  switch (option.change) {
    case Change::LearnDelay:
      properties->learn_delay_interval = static_cast<uint8_t>(option.value);
      break;
    case Change::BbuMode:
      properties->bbu_mode = static_cast<uint8_t>(option.value);
      break;
    case Change::AutoLearnMode:
    case Change::LearnOff:
      properties->auto_learn_mode = static_cast<uint8_t>(option.value);
      break;
    case Change::LearnStart:
      properties->next_learn_time = option.value;
      properties->auto_learn_mode = kAutoLearnEnabled;
      break;
    case Change::None:
      break;
  }
}

}  // namespace bbu_set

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

// The module present, its three records and its kind as the command names it: null, or the
// refusal's text.
const char *StBbuCp::readModule(Adapter *adapter, const KeyValueList &options,
                                bbu_set::Module *module) {
  const bool onModule = options.countKey(TOKEN_OBJ_CG) > 0;
  uint8_t present = 0;
  adapter->isBBUPresent(&present);
  appLog(AppLogLevel::EVERYTHING, "StBbuCp::process bbupresent=%d", present);
  if (present == 0) return onModule ? "Cellguard not present" : "BBU not present";
  // Only the mode options need the design record.
  if (adapter->readBbuDesignInfo(&module->design) != 0 &&
      (options.countKey(TOKEN_BBUMODE) > 0 || options.countKey(TOKEN_BBUAUTOLEARNMODE) > 0)) {
    return "Get BBU Design Info Failed";
  }
  if (adapter->readBbuProperties(&module->properties) != 0) return "Get BBU Properties Failed";
  VX_BBU_STATUS status = {};
  if (adapter->getBbuStatus(&status) != 0) return "Get BBU Status Failed";
  module->type = status.battery_type;
  isCG = module->protection();
  if (onModule && !isCG) return "Cellguard doesn't exist";
  if (!onModule && options.countKey(TOKEN_OBJ_BBU) > 0 && isCG) return "use /cx/cg";
  return nullptr;
}

// Every option checked, in the command's order, before anything is written: false once a
// refusal (or a failed clock read) ended the command.
bool StBbuCp::planOptions(Adapter *adapter, const KeyValueList &options,
                          const bbu_set::Module &module, std::vector<bbu_set::Option> *planned) {
  bbu_set::Cursor cursor{options, 0};
  for (; cursor.at < options.size(); ++cursor.at) {
    const KeyValue *item = options.itemAt(cursor.at);
    if (item == nullptr) continue;
    appLog(AppLogLevel::EVERYTHING, "StBbuCp::process processing subTokenId=%d value32=%d",
           item->getKey(), item->getIntValue());
    const bbu_set::Row *row = bbu_set::rowOf(item->getKey());
    if (row == nullptr) continue;
    bbu_set::Option option;
    if (const char *refusal = bbu_set::planOption(*row, module, cursor, &option)) {
      ended_ = handleOuput(-1, refusal);
      return false;
    }
    if (option.change == bbu_set::Change::LearnStart) {
      // The start counts from the controller's clock, read when the option is checked.
      uint32_t seconds = 0;
      const uint32_t clockStatus = getControllerSeconds(adapter, &seconds);
      if (clockStatus != 0) {
        ended_ = static_cast<int32_t>(clockStatus);
        return false;
      }
      option.value = nextLearnTime(seconds, option.weekday, option.hour);
    }
    planned->push_back(option);
  }
  return true;
}

// Each option written in turn with its row. Each writes the whole record, so a later one
// carries the earlier ones' changes.
int32_t StBbuCp::writeOptions(Adapter *adapter, uint8_t ctrlNumber, bbu_set::Module *module,
                              const std::vector<bbu_set::Option> &planned) {
  json::Object statusRow;
  json::Object propertyRow;
  json::Array statusRows;
  json::Array propertyRows;
  kit::Outcome outcome;
  for (const bbu_set::Option &option : planned) {
    const bbu_set::Row &row = *option.row;
    bbu_set::applyChange(option, &module->properties);
    const uint32_t result = option.change == bbu_set::Change::None
                                ? (adapter->*row.action)()
                                : adapter->writeBbuProperties(&module->properties);
    outcome.note(result);
    const char *failure = isCG && row.moduleFailure != nullptr ? row.moduleFailure : row.failure;
    fillResultRows(ctrlNumber, result, row.property, result != 0 ? failure : option.success,
                   statusRow, propertyRow);
    statusRows.Insert(json::UnknownElement(statusRow));
    if (result == 0) propertyRows.Insert(json::UnknownElement(propertyRow));
  }
  if (!statusRows.Empty()) *detailedStatus = statusRows;
  if (!propertyRows.Empty()) {
    (*responseData)[isCG ? "Cellguard_Set_Prop" : "BBU_Set_Prop"] = propertyRows;
  }
  handleOuput(outcome.failed() ? 1 : 0, std::string());
  // The last failed option's status: a command that reports one does not end as a success.
  return outcome.exitStatus();
}

int32_t StBbuCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering StBbuCp::process");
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
  bbu_set::Module module;
  if (const char *refusal = readModule(session.adapter, options, &module)) {
    return handleOuput(-1, refusal);
  }
  std::vector<bbu_set::Option> planned;
  if (!planOptions(session.adapter, options, module, &planned)) return ended_;
  return writeOptions(session.adapter, ctrlNumber, &module, planned);
}
