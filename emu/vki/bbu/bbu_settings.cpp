// What the system changes on a battery or cache-protection module: its learn settings
// (VX_DCMD_BBU_SET_PROPERTIES), sleep and seal (VX_DCMD_BBU_SLEEP, VX_DCMD_BBU_SEAL, kept as
// "sleeping" and "sealed" of the module) and the learn cycle (VX_DCMD_BBU_LEARN,
// emu/vki/bbu/bbu_learn.h). A refused request stores nothing.
#include "emu/device_validation.h"
#include "emu/vki/bbu/bbu_learn.h"

#include "emu/clock.h"
#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/events/event_log.h"
#include "wire/vki/ctrl_bbu.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

// This "type" value does two things here: it changes the noun in the event texts and makes
// markModule refuse sleep and seal.
constexpr uint8_t kCacheProtectionType = 6;
// The one battery type whose auto-learn mode may go past 2.
constexpr uint8_t kWideAutoLearnType = 1;
// The bound is inclusive: a delay of 168 hours (seven days) is stored, 169 is refused.
constexpr uint8_t kMaxLearnDelayHours = 168;
constexpr uint8_t kMaxAutoLearnMode = 2;
// Used both when a learn starts without a "learn_duration_s" and when a stored entry has no
// "duration_s", so the two paths agree on the length.
constexpr uint64_t kDefaultLearnSeconds = 3600;
constexpr uint32_t kLearnActiveBit = 1u << VX_BBU_FW_STATUS_BIT_LEARN_ACTIVE;

// An absent "type" reads as 0, which matches neither type constant: such a module is called
// "Battery", may sleep or be sealed, and keeps the auto-learn limit of 2.
uint8_t typeOf(const Json &module) {
  return static_cast<uint8_t>(getUnsigned(module, "type", 0, 255));
}

// How the events name the module.
const char *nounOf(const Json &module) {
  return typeOf(module) == kCacheProtectionType ? "Cache-protection module" : "Battery";
}

// The time stamp defaults to the present; finishBatteryLearn passes the learn's end instead, which
// may already lie in the past.
void logBattery(Json &machine, Json &controller, const Json &module, uint32_t code,
                const char *what, uint32_t timeStamp = kEventTimeNow) {
  appendEvent(machine, controller, code, kEvtClassInfo, kEvtLocaleBattery, EventArgs(),
              std::string(nounOf(module)) + " " + what, timeStamp);
}

uint32_t fwStatusOf(const Json &module) {
  return static_cast<uint32_t>(getUnsigned(module, "fw_status", 0, UINT32_MAX));
}

// Stored as hex text of eight digits, the form fwStatusOf reads back.
void setFwStatus(Json &module, uint32_t word) { module["fw_status"] = hexText(word, 8); }

// The index of the module's running learn in "operations", or false.
bool learnIndex(const Json &module, size_t *index) {
  const Json *ops = findArray(module, "operations");
  for (size_t i = 0; ops != nullptr && i < ops->size(); ++i) {
    const Json &op = (*ops)[i];
    // Called for its check alone: an entry that is not an object is rejected before its members
    // are read.
    asRecord(op);
    if (getString(op, "kind") == kBatteryLearnKind) {
      *index = i;
      return true;
    }
  }
  return false;
}

uint8_t setProperties(DcmdExchange &x) {
  Json *module = findObject(x.controller, "battery");
  if (module == nullptr) return kFwNotPresent;
  VX_BBU_PROPERTIES written = {};
  if (!takeWritten(x.data, written)) return kFwInvalidArguments;
  if (written.learn_delay_interval > kMaxLearnDelayHours) return kFwInvalidArguments;
  // Mode 3 is refused for type 6 but stored for type 1, which has no upper limit here beyond the
  // field itself.
  if (written.auto_learn_mode > kMaxAutoLearnMode && typeOf(*module) != kWideAutoLearnType) {
    return kFwInvalidArguments;
  }
  // The settable members; the period and the last learn time are the firmware's own.
  Json &properties = objectMember(*module, "properties");
  properties["next_learn_time"] = written.next_learn_time;
  properties["learn_delay_interval"] = written.learn_delay_interval;
  properties["auto_learn_mode"] = written.auto_learn_mode;
  properties["bbu_mode"] = written.bbu_mode;
  x.setChanged();
  logBattery(x.machine, x.controller, *module, kEvtBbuPropertiesChanged, "properties changed");
  return 0;
}

// Sleep and seal are battery commands; a cache-protection module does not take them.
uint8_t markModule(DcmdExchange &x, const char *member) {
  Json *module = findObject(x.controller, "battery");
  if (module == nullptr) return kFwNotPresent;
  if (typeOf(*module) == kCacheProtectionType) return kFwCommandUnsupported;
  (*module)[member] = true;
  x.setChanged();
  return 0;
}

uint8_t sleep(DcmdExchange &x) { return markModule(x, "sleeping"); }
uint8_t seal(DcmdExchange &x) { return markModule(x, "sealed"); }

uint8_t startLearn(DcmdExchange &x) {
  Json *module = findObject(x.controller, "battery");
  if (module == nullptr) return kFwNotPresent;
  size_t running = 0;
  // Keeps at most one learn in the list; learnIndex finds just the first, so a second entry would
  // outlive the end of the first.
  if (learnIndex(*module, &running)) return kFwWrongState;
  // Read before anything is stored, so a bad value leaves no half-started learn. The entry gets
  // its own copy, and a later change of "learn_duration_s" does not move the end of a running
  // learn.
  const uint64_t seconds = getUnsigned(*module, "learn_duration_s", kDefaultLearnSeconds, UINT32_MAX);
  arrayMember(*module, "operations")
      .push_back({{"kind", kBatteryLearnKind},
                  {"started_ms", clockMilliseconds(x.machine)},
                  {"duration_s", seconds}});
  // The OR keeps the other status bits: 0x00000001 becomes 0x00000041.
  setFwStatus(*module, fwStatusOf(*module) | kLearnActiveBit);
  x.setChanged();
  logBattery(x.machine, x.controller, *module, kEvtBbuLearnStarted, "learn started");
  return 0;
}

const DcmdRegistration setRegistration(VX_DCMD_BBU_SET_PROPERTIES, setProperties);
const DcmdRegistration sleepRegistration(VX_DCMD_BBU_SLEEP, sleep);
const DcmdRegistration sealRegistration(VX_DCMD_BBU_SEAL, seal);
const DcmdRegistration learnRegistration(VX_DCMD_BBU_LEARN, startLearn);

// The load check: what a learn reads of the module.
void checkLearn(const Json &, const Json &, const Json &controller) {
  // The value is dropped; the read is there so that an out-of-range duration is reported at load
  // and not at the first learn.
  if (const Json *module = findObject(controller, "battery")) {
    (void)getUnsigned(*module, "learn_duration_s", kDefaultLearnSeconds, UINT32_MAX);
  }
}

const DeviceValidationRegistration learnValidation(PortKind::RaidController, checkLearn);

} // namespace

bool batteryLearnEnd(const Json &controller, uint64_t *endMs) {
  const Json *module = findObject(controller, "battery");
  size_t index = 0;
  if (module == nullptr || !learnIndex(*module, &index)) return false;
  // learnIndex has just found the entry, so the array exists and the index is valid. A start at
  // 10000 ms with 3600 s ends at 10000 + 3600 * 1000 = 3610000 ms; the sum is done in 64 bits, as
  // the product can exceed 32.
  const Json &op = (*findArray(*module, "operations"))[index];
  *endMs = getUnsigned(op, "started_ms", 0) +
           getUnsigned(op, "duration_s", kDefaultLearnSeconds, UINT32_MAX) * 1000;
  return true;
}

// endMs is not compared with the clock: the caller decides that the learn is due.
bool finishBatteryLearn(Json &machine, Json &controller, uint64_t endMs) {
  Json *module = findObject(controller, "battery");
  size_t index = 0;
  if (module == nullptr || !learnIndex(*module, &index)) return false;
  Json &ops = *findArray(*module, "operations");
  ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(index));
  // An empty list is removed whole, and ops must not be used after this.
  if (ops.empty()) module->erase("operations");
  setFwStatus(*module, fwStatusOf(*module) & ~kLearnActiveBit);
  // Converted once, so the property and the logged event carry the same time.
  const uint32_t ended = eventTimeAt(endMs);
  objectMember(*module, "properties")["last_successful_learn_time"] = ended;
  logBattery(machine, controller, *module, kEvtBbuLearnComplete, "learn completed", ended);
  // There is no request here whose setChanged could report the change, so it is noted directly.
  noteMachineChanged();
  return true;
}

} // namespace emu
