// The keyword table of the controller property views, and the row mechanism.
#include <cinttypes>
#include <cstdio>

#include "cli/token_ids.h"
#include "commands/controller/property_rows.h"
#include "commands/controller/property_set.h"
#include "commands/controller/sw_ct_pr_cp.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "model/adapter.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/ctrl_sched.h"

namespace property {

namespace {

using report::InfoWord;
using report::Word;

// A source over an Adapter getter with one output: the value it hands out (the preset when it
// writes nothing).
template <class T>
struct OutOf;
// Matches a pointer to an Adapter member that returns uint32_t and takes one pointer, and picks
// out the pointed-to type: a getter taking uint16_t * gives uint16_t. The primary template has no
// definition, so get<> over a getter of another shape fails to compile instead of reading a wrong
// width.
template <class T>
struct OutOf<uint32_t (Adapter::*)(T *)> {
  using type = T;
};

// The getter is a template argument, so each instantiation is an ordinary function with the source
// signature. That is what lets the constant table hold it as a plain function pointer, with no
// object to carry the member pointer.
template <auto Get, uint64_t Preset = 0>
uint32_t get(Run &run, Reading &reading) {
  // The local has the getter's own output width, so the getter writes into storage of the right
  // size. The preset decides what shows if the getter succeeds without writing: the alarm row
  // passes 0xFF, which has no word in kAlarm and so shows "UNKNOWN" where a preset of 0 would show
  // "OFF".
  typename OutOf<decltype(Get)>::type value = static_cast<typename OutOf<decltype(Get)>::type>(Preset);
  const uint32_t status = (run.adapter->*Get)(&value);
  // The value is stored even when the getter failed. runRow looks at the returned status before it
  // formats the reading, unless the row takes its status from NONE.
  reading.value = value;
  return status;
}

// A source over an Adapter getter that answers its value and no status.
template <auto Get>
uint32_t valueOf(Run &run, Reading &reading) {
  reading.value = (run.adapter->*Get)();
  // runRow takes zero as success, so a row over this source cannot reach the failure branch. The
  // two rows that use it also set StatusFrom::NONE, which keeps this made-up zero out of the run's
  // status.
  return 0;
}

// The on/off words.
const VxCodeWord kOnWhenOne[] = {{1, "ON"}};    // 1: "ON", else "OFF"
// For properties where 0 means on. The set option of such a row has to write the same codes: NCQ
// shows "ON" for 0 and is set with onOff(..., 0, 1, ...).
const VxCodeWord kOnWhenZero[] = {{0, "ON"}};   // 0: "ON", else "OFF"
// Only zero has a word, so 1, 2 or 255 all fall through to "ON". With kOnWhenOne a reading of 2
// shows "OFF", so the two are not interchangeable for a getter that can answer more than 0 and 1.
const VxCodeWord kOffWhenZero[] = {{0, "OFF"}}; // nonzero: "ON"
// AutoRebuild uses this: 1 shows "OFF", while 0 and any other code show "ON". Its set option
// writes 0 for on and 1 for off to agree.
const VxCodeWord kOffWhenOne[] = {{1, "OFF"}};  // 1: "OFF", else "ON"
// Each of these shared values pairs a one-entry word table with the text for every code not in it.
// They refer to the arrays above, which therefore need static storage.
constexpr Value kOn1 = words(kOnWhenOne, "OFF");
constexpr Value kOn0 = words(kOnWhenZero, "OFF");
constexpr Value kOnNonzero = words(kOffWhenZero, "ON");

// Code 2 has no word here and shows as "UNKNOWN". It exists on the set side, where kAlarmWords
// offers it as "SILENCE"; code 3 is the reverse, shown but not offered for setting.
const VxCodeWord kAlarm[] = {{0, "OFF"}, {1, "ON"}, {3, "Missing"}};
// Code 4 is absent. A lookup through valueText finds no word for it and gives the empty fallback
// named by the rows.
const VxCodeWord kAutoConfigBehavior[] = {{0, "NONE"}, {1, "SSCR0"}, {2, "R0"},
                                          {3, "ALLR0"}, {5, "EPD"},  {6, "JBOD"}};
// Used with wordsOrFailed, so a code outside 0 to 3 gets no fallback text: a reading of 4 makes
// valueText return false, and runRow adds the row with a failure status and an empty value.
const VxCodeWord kBackplane[] = {{0, "auto detect logic of backplanes like SGPIO & i2c SEP"},
                                 {1, "disable auto detect SGPIO"},
                                 {2, "disable i2c SEP auto detect"},
                                 {3, "disable both auto detect"}};
// The row falls back to "Stop on errors", so a code above 3 looks the same as code 0.
const VxCodeWord kBiosBootMode[] = {{0, "Stop on errors"}, {1, "Pause on errors"},
                                    {2, "Ignore errors"}, {3, "Safe mode on errors"}};
// Codes 0 and 1 share one wording. From 2 upwards the row has no word and prints the number
// itself, so 2 shows as "2".
const VxCodeWord kDeviceExposure[] = {{0, "Expose All"}, {1, "Expose All"}};
const VxCodeWord kCacheFlush[] = {{1, "Disabled"}};
// "Invalid" is a code the getter can answer, here 3. A code from 4 upwards shows as the row's
// fallback, "Unknown".
const VxCodeWord kCcMode[] = {{0, "Disabled"}, {1, "Sequential"}, {2, "Concurrent"}, {3, "Invalid"}};
const VxCodeWord kCcState[] = {{0, "Stopped"}, {1, "Ready"}, {2, "Active"}, {3, "Aborted"},
                               {4, "Unknown"}};
// The constant is matched against the raw reading, before the row's divisor of 3600 is applied.
// Dividing first would lose the match.
const VxCodeWord kContinuous[] = {{VX_SCHEDULE_CONTINUOUS, "Continuous"}};
// Zero is tested on the undivided reading: 0 shows "unknown", but 1800 finds no word, is divided
// by 3600 and shows "0 hours". A reading of 7200 shows "2 hours".
const VxCodeWord kPrDelay[] = {{0, "unknown"}, {VX_SCHEDULE_CONTINUOUS, "Continuous"}};
const VxCodeWord kPrMode[] = {{0, "Auto"}, {1, "Manual"}, {2, "Disable"}};
// Code 1 is covered by the row's fallback, "128MB", which also appears for any code above 2.
const VxCodeWord kCoercion[] = {{0, "Disabled"}, {2, "1GB"}};
const VxCodeWord kCopyBack[] = {{0, "ON"}, {1, "OFF"}};
const VxCodeWord kIov[] = {{1, "Enabled"}};
const VxCodeWord kJbodWriteCache[] = {{0, "Disk's Default"}, {1, "Enabled"}, {2, "Disabled"}};
// Any nonzero code shows as "Default". The set option follows the same split, with 0 for MAX and 1
// as its other code.
const VxCodeWord kLdLimit[] = {{0, "Max"}};
const VxCodeWord kLoadBalance[] = {{0, "ON"}, {1, "OFF"}};
const VxCodeWord kMaintenance[] = {{0, "Normal"}};
const VxCodeWord kDetectionType[] = {{0, "Disabled"},
                                     {1, "Enabled, High latency is OK"},
                                     {2, "Enabled, High latency is Not OK"},
                                     {3, "Enabled, Use NVDATA value"}};
// Zero is the one code with its own word; every other code shows as "Take Corrective Action".
const VxCodeWord kCorrectiveAction[] = {{0, "Only Log Events"}};
const VxCodeWord kErrorThreshold[] = {{0, "Every 8 Hours"}, {1, "Every 1 Hours"},
                                      {2, "Every 15 minutes"}, {3, "Every 5 minutes"}};
const VxCodeWord kPerfMode[] = {{0, "0 - tuned to provide Best IOPS"},
                                {1, "1 - tuned to provide Least Latency"}};

// Without this flag a failed read ends the keyword, because runRow returns false and runKey leaves
// its loop. Rows that carry it let the rows after them run. It is a bit, so it can be combined
// with SETS_LEGEND or GOES_ON_AFTER_REFUSAL.
constexpr uint8_t kGoesOn = GOES_ON_AFTER_FAILURE;

// Set-side builders. A setter over an Adapter member taking its value or a pointer to it.
template <class T>
uint32_t invokeSetter(Adapter &adapter, uint32_t (Adapter::*set)(T *), uint32_t value) {
  // The cast narrows silently: 300 for a setter over uint8_t would become 44. The limit given to
  // upTo therefore has to fit the setter's type. The local lives only for the call, so its address
  // is valid no longer than that.
  T argument = static_cast<T>(value);
  return (adapter.*set)(&argument);
}
// A setter that takes a pointer matches both overloads, and partial ordering prefers the T * one
// as more specialized. This overload is left for setters taking a plain value. With it alone, a
// pointer setter would not compile, since an integer cannot be static_cast to a pointer.
template <class T>
uint32_t invokeSetter(Adapter &adapter, uint32_t (Adapter::*set)(T), uint32_t value) {
  return (adapter.*set)(static_cast<T>(value));
}
// Turns a member setter into a plain function of the type Setting keeps in its apply field. The
// value type is deduced in invokeSetter, so table entries name only the setter.
template <auto Set>
uint32_t setter(Adapter &adapter, uint32_t value) {
  return invokeSetter(adapter, Set, value);
}
// setDPMState takes a second argument, which neither overload of invokeSetter can supply, so it
// needs its own wrapper. The table's onOff codes make the first argument 1 or 0; the second is
// fixed at 0.
uint32_t setDpmState(Adapter &adapter, uint32_t value) {
  return adapter.setDPMState(static_cast<uint8_t>(value), 0);
}

// A null pointer must not become a FIXED text, because textOf would build a std::string from it,
// which is undefined. Table entries pass nullptr on purpose when a later failing() or labelled()
// supplies a text of another kind.
constexpr Text textOrNone(const char *text) { return text != nullptr ? fixed(text) : noText(); }

// Adds chainable edits to Setting without adding data, so nothing is lost when a builder is
// converted back to a plain Setting. Each call returns a changed copy, which keeps the chain
// usable in constant expressions. The methods touch different fields, so the order of calls in a
// chain does not matter.
struct SettingBuilder : Setting {
  // Left implicit so that the functions below can return a Setting{...} directly as a
  // SettingBuilder.
  constexpr SettingBuilder(Setting s) : Setting(s) {}
  constexpr SettingBuilder labelled(Text t) const { SettingBuilder s = *this; s.label = t; return s; }
  // Replaces the complaint text only; the limit that upTo stored is unchanged.
  constexpr SettingBuilder ranged(Text t) const { SettingBuilder s = *this; s.range = t; return s; }
  constexpr SettingBuilder failing(Text t) const { SettingBuilder s = *this; s.failure = t; return s; }
  // This gate belongs to the set option and is separate from the row's own gate, which runRow
  // tests for showing. JBOD Write Cache names OPS4 bit 22 in both places, so a changed condition
  // has to be changed twice.
  constexpr SettingBuilder gated(Gate g) const { SettingBuilder s = *this; s.gate = g; return s; }
  // Overrides the builder's default, which is BATCHED for onOff, upTo and wordsSetting and AT_ONCE
  // for stepSetting.
  constexpr SettingBuilder by(SetWay w) const { SettingBuilder s = *this; s.way = w; return s; }
  // The flag has to agree with the conversion in the format: the table pairs "%d second(s)" with
  // true and "%s%%" with the default false. A mismatch would hand a printf-style format an
  // argument of the wrong type.
  constexpr SettingBuilder showing(const char *format, bool ofNumber = false) const {
    SettingBuilder s = *this;
    s.shown = format;
    s.shownNumber = ofNumber;
    return s;
  }
};

// on and off are the codes to write, not truth values. NCQ passes 0 and 1, and the headless safe
// mode option passes 3 and 0. Swapping them reverses the option without any compile error.
constexpr SettingBuilder onOff(uint16_t key, const char *label, uint32_t on, uint32_t off,
                               uint32_t (*apply)(Adapter &, uint32_t), const char *failure) {
  // The fields are filled by position, here and in the three builders below. A field added to or
  // moved within Setting has to be followed in each of them, as neighbouring integers would
  // otherwise shift silently.
  return Setting{key, textOrNone(label), SetValue::ON_OFF, on, off, 0, noText(), nullptr, 0,
                 ungated(), apply, SetWay::BATCHED, textOrNone(failure), nullptr, false, nullptr};
}
// The limit and the range text are independent arguments. Raising a limit such as 255 needs the
// matching edit to "from 0 to 255", or the message will state another range than the one stored.
constexpr SettingBuilder upTo(uint16_t key, const char *label, uint32_t max, const char *range,
                              uint32_t (*apply)(Adapter &, uint32_t), const char *failure) {
  return Setting{key, textOrNone(label), SetValue::NUMBER, 0, 0, max, textOrNone(range), nullptr,
                 0, ungated(), apply, SetWay::BATCHED, textOrNone(failure), nullptr, false, nullptr};
}
// N is deduced from the array, so the stored count follows the table when words are added. The
// table is kept by address and has to outlive the setting, which the namespace-scope arrays do.
template <unsigned N>
constexpr SettingBuilder wordsSetting(uint16_t key, const char *label,
                                      const VxCodeWord (&table)[N], uint32_t otherwise,
                                      uint32_t (*apply)(Adapter &, uint32_t),
                                      const char *failure) {
  // A WORDS setting leaves the on field at 0 and carries its otherwise code in the off field, so
  // off has a different meaning here than in onOff.
  return Setting{key, textOrNone(label), SetValue::WORDS, 0, otherwise, 0, noText(), table, N,
                 ungated(), apply, SetWay::BATCHED, textOrNone(failure), nullptr, false, nullptr};
}
// For options whose work is done by their own function. apply stays null and step is set, the
// opposite of the other three builders, so code that uses a Setting has to look at its kind before
// calling through either pointer.
constexpr SettingBuilder stepSetting(uint16_t key, Text label, SetStep step) {
  return Setting{key, label, SetValue::STEP, 0, 0, 0, noText(), nullptr, 0, ungated(), nullptr,
                 SetWay::AT_ONCE, noText(), nullptr, false, step};
}

// The codes agree with kAlarm for 0 and 1, so a value set as ON reads back as "ON". The words here
// are what the set option offers and are kept apart from the display words.
const VxCodeWord kAlarmWords[] = {{1, "ON"}, {0, "OFF"}, {2, "SILENCE"}};
// Same codes as kJbodWriteCache with different wording: 0 is set as DEFAULT and shown as "Disk's
// Default". A code changed in one table has to be changed in the other.
const VxCodeWord kJbodWriteCacheWords[] = {{1, "ON"}, {2, "OFF"}, {0, "DEFAULT"}};
const VxCodeWord kLdLimitWords[] = {{0, "MAX"}};
const VxCodeWord kMaintenanceWords[] = {{0, "NORMAL"}};

// Order matters. Rows of one key must stand next to each other, because rowsOf takes a single
// unbroken run, and they print in table order. A setting has its own key, which may differ from
// its row's: TOKEN_EXPOSE is set from a row shown under TOKEN_AUTOBACKPLANE. settingOf returns the
// first match, so a second setting with the same key would be unreachable. The gate on a key's
// first row can refuse the whole keyword, since a refusal ends it unless GOES_ON_AFTER_REFUSAL is
// set.
const Row kTable[] = {
    row(TOKEN_ABORTCCONERROR, "AbortCCOnError", get<&Adapter::getAbortCCOnError>, kOn1,
        "getAbortCCOnError failed")
        .settable(onOff(TOKEN_ABORTCCONERROR, "AbortCCOnError", 1, 0, setter<&Adapter::setAbortCCOnError>, "setAbortCCOnError failed")),
    row(TOKEN_ACTIVITYFORLOCATE, "Use Disk Activity For Locate",
        get<&Adapter::isDiskActivityUsedForLocate>, kOn1, "isDiskActivityUsedForLocate failed")
        .settable(onOff(TOKEN_ACTIVITYFORLOCATE, "Activity For Locate", 1, 0, setter<&Adapter::setUseDiskActivityForLocate>, "setUseDiskActivityForLocate failed")),
    // The state is left as preset for a reply it does not know.
    row(TOKEN_CTRL_ALARM, "Alarm", get<&Adapter::getalarmState, 0xFF>, words(kAlarm, "UNKNOWN"),
        "getalarmState failed")
        .settable(wordsSetting(TOKEN_CTRL_ALARM, "Alarm", kAlarmWords, 0, setter<&Adapter::setalarmState>, "setalarmState failed").by(SetWay::AT_ONCE)),
    stepRow(TOKEN_AUTOCONFIG, fixed("AutoConfig"), showAutoConfig, fixed("getautoPDcache failed"))
        .valued(words(kAutoConfigBehavior, ""))
        .settable(stepSetting(TOKEN_AUTOCONFIG, fixed("AutoConfig"), setAutoConfig)),
    stepRow(TOKEN_AUTOPDCACHE, fixed("AutoPDCache"), showAutoConfig,
            fixed("getautoPDcache failed"))
        .valued(words(kAutoConfigBehavior, ""))
        .settable(stepSetting(TOKEN_AUTOPDCACHE, fixed("AutoPDCache"), setAutoConfig)),
    row(TOKEN_AUTOREBUILD, "AutoRebuild", get<&Adapter::getautoRbldState>,
        words(kOffWhenOne, "ON"), "getautoRbldState failed")
        .settable(onOff(TOKEN_AUTOREBUILD, "AutoRebuild", 0, 1, setter<&Adapter::setautoRbldState>, "setautoRbldState failed")),
    row(TOKEN_AUTOBACKPLANE, "BackPlaneState", get<&Adapter::getautoDetectBackPlaneState>,
        wordsOrFailed(kBackplane), "getautoDetectBackPlaneState failed")
        .with(kGoesOn)
        .settable(stepSetting(TOKEN_AUTOBACKPLANE, fixed("BackPlaneState"), setBackplane)),
    row(TOKEN_AUTOBACKPLANE, "Expose Backplane", get<&Adapter::getExposeEnclDevicesState>, kOn1,
        "getExposeEnclDevicesState failed")
        .settable(onOff(TOKEN_EXPOSE, "ExposeEnclDevice", 1, 0, setter<&Adapter::setExposeEnclDevicesState>, "setExposeEnclDevicesState failed")),
    row(TOKEN_BADBLOCKS, "Bad Block Count", readBadBlocks, number64(), "BadBlockCount failed"),
    row(TOKEN_BATTERYWARNING, "BatteryWarning", get<&Adapter::getBatteryWarningState>, kOn0,
        "getBatteryWarningState failed")
        .settable(onOff(TOKEN_BATTERYWARNING, "BatteryWarning", 0, 1, setter<&Adapter::setBatteryWarningState>, "setBatteryWarningState failed")),
    row(TOKEN_BGIRATE, "BGI Rate", get<&Adapter::getbgiRate>, number("%u%%"),
        "getbgiRate failed")
        .settable(upTo(TOKEN_BGIRATE, "BGI Rate", kVxCtlrPropRateMax, "Valid range for Background initialization rate is from 0 to 100", setter<&Adapter::setbgiRate>, "setbgiRate failed").showing("%s%%")),
    row(TOKEN_BIOS, "Basic Input/Output System (BIOS)", get<&Adapter::getbiosStatus>, kOn1,
        "Bios failed")
        .with(kGoesOn)
        .settable(onOff(TOKEN_BIOS, "BIOS", 1, 0, setter<&Adapter::setbiosStatus>, "setbiosStatus failed").by(SetWay::BIOS)),
    row(TOKEN_BIOS, "Auto Boot Select(ABS)", get<&Adapter::getbiosABS>, kOn1,
        "getbiosABS failed")
        .with(kGoesOn)
        .settable(onOff(TOKEN_ABS, "Auto Select Boot Logical Drive", 1, 0, setter<&Adapter::setbiosABS>, "setbiosABS failed").by(SetWay::BIOS)),
    row(TOKEN_BIOS, "BIOS Boot Mode", get<&Adapter::getBIOSBootMode>,
        words(kBiosBootMode, "Stop on errors"), "getBIOSBootMode failed")
        .with(kGoesOn)
        .settable(stepSetting(TOKEN_BIOSMODE, fixed("BIOS Mode"), setBiosMode)),
    row(TOKEN_BIOS, "Device Exposure", get<&Adapter::getbiosDeviceExposure>,
        wordsOrNumber(kDeviceExposure, "%u"), "get bios Device Exposure failed")
        .settable(stepSetting(TOKEN_DEVICEEXPOSURE, fixed("Device Exposure"), setDeviceExposure)),
    stepRow(TOKEN_BOOTDRIVE, fixed("BootDrive"), showBootDrive,
            terms("Drive get failed", "PD get failed")),
    row(TOKEN_ALLOWBOOTWITHPINNEDCACHE, "Boot With Pinned Cache",
        get<&Adapter::getBootWithPinnedCacheState>, kOn1, "getBootWithPinnedCacheState failed")
        .settable(onOff(TOKEN_ALLOWBOOTWITHPINNEDCACHE, "Boot With Pinned Cache", 1, 0, setter<&Adapter::setBootWithPinnedCacheState>, "setBootWithPinnedCacheState failed")),
    row(TOKEN_CACHEBYPASS, "Cache By Pass", get<&Adapter::getCacheBypassState>, kOn0,
        "getCacheBypassState failed")
        .settable(onOff(TOKEN_CACHEBYPASS, "Cache By Pass", 0, 1, setter<&Adapter::setCacheBypassState>, "setCacheBypassState failed")),
    row(TOKEN_CACHEFLUSH, "Cache Flush", get<&Adapter::getCacheBypassState>,
        words(kCacheFlush, "Enabled"), "getCacheBypassState failed"),
    row(TOKEN_CACHEFLUSH_INTERVAL, "Cache Flush Interval", get<&Adapter::getcacheFlushInterval>,
        number("%u sec"), "getcacheFlushInterval failed")
        .settable(upTo(TOKEN_CACHEFLUSH_INTERVAL, "Cache Flush Interval", 255, "Valid range for Cache flush interval is from 0 to 255", setter<&Adapter::setcacheFlushInterval>, "setcacheFlushInterval failed")),
    row(TOKEN_CC, "CC Operation Mode", readCcMode, words(kCcMode, "Unknown"),
        "getCcSchedMode failed")
        .with(kGoesOn | SETS_LEGEND)
        .settable(stepSetting(TOKEN_CC, noText(), setCc)),
    row(TOKEN_CC, "CC Execution Delay", get<&Adapter::getCcSchedExecDelay>,
        wordsOrNumber(kContinuous, "%u", 3600), "getCcSchedExecDelay failed")
        .with(kGoesOn),
    // Left out when row 1 read the mode as 0.
    row(TOKEN_CC, "CC Next Starttime", readCcStartTime, text(), "getCcSchedStartTime failed")
        .with(kGoesOn),
    row(TOKEN_CC, "CC Current State", get<&Adapter::getCcSchedState>, words(kCcState, "Unknown"),
        "getCcSchedState failed")
        .with(kGoesOn),
    row(TOKEN_CC, "CC Number of iterations", get<&Adapter::getCcSchedNumIteration>, number("%u"),
        "getCcSchedNumIteration failed")
        .with(kGoesOn),
    row(TOKEN_CC, message(117), get<&Adapter::getCcSchedNumLdDone>, number("%u"),
        fixed("getCcSchedNumLdDone failed"))
        .with(kGoesOn),
    row(TOKEN_CC, "CC Excluded VDs", readCcExcludedVds, text(), "getCcSchedExcludedLdList failed"),
    row(TOKEN_CCRATE, "CC Rate", get<&Adapter::getccRate>, number("%u%%"), "getccRate failed")
        .settable(upTo(TOKEN_CCRATE, "CC Rate", kVxCtlrPropRateMax, "Valid range for Check Consistency  is from 0 to 100", setter<&Adapter::setccRate>, "Failed to set ccRate").showing("%s%%").gated(infoBit(InfoWord::ADP_OPS, 1, fixed("Operation not supported")))),
    row(TOKEN_MCOERCIONMODE, "Coercion Mode", get<&Adapter::getcoercionMode>,
        words(kCoercion, "128MB"), "getcoercionMode failed")
        .settable(upTo(TOKEN_MCOERCIONMODE, "Coercion Mode", kVxCtlrPropCoercionMax, "Valid range for Coercion mode is from 0 to 2", setter<&Adapter::setcoercionMode>, "setcoercionMode failed")),
    row(TOKEN_CONFIGAUTOBALANCE, "CONFIGAUTOBALANCE", get<&Adapter::getConfigAutoBalance>, kOn1,
        "getConfigAutoBalance  failed")
        .gated(infoBitAfterRead(InfoWord::OPS3, 24,
                                fixed("Configuration AutoBalance Not Supported ")))
        .settable(onOff(TOKEN_CONFIGAUTOBALANCE, "CONFIGAUTOBALANCE", 1, 0, setter<&Adapter::setConfigAutoBalance>, "setConfigAutoBalance failed").gated(infoBit(InfoWord::OPS3, 24, fixed("Configuration autobalance is not supported ")))),
    row(TOKEN_COPYBACK, "Copy Back", get<&Adapter::getCopyBackState>, words(kCopyBack, ""),
        "getCopyBackState failed")
        .settable(stepSetting(TOKEN_COPYBACK, fixed("Copy Back"), setCopyback)),
    row(TOKEN_COPYBACK, "SSDSMARTerEnabled", get<&Adapter::getSSDSMARTCopyBackState>, kOn1,
        "getSSDSMARTCopyBackState failed")
        .failingUnder("Copy Back")
        .with(kGoesOn),
    row(TOKEN_COPYBACK, "SMARTerEnabled", get<&Adapter::getSMARTCopyBackState>, kOn1,
        "getSMARTCopyBackState failed")
        .failingUnder("Copy Back")
        .statusFrom(StatusFrom::OWN),
    row(TOKEN_FIRMWAREDEVICEORDER, fixed("Firmware based device ordering"),
        get<&Adapter::getFirmwareBasedDeviceOrdering>, kOn1, fwStatus())
        .gated(infoBit(InfoWord::OPS6, 21,
                       fixed("Controller does not support firmware based device ordering")))
        .settable(onOff(TOKEN_FIRMWAREDEVICEORDER, "Firmware based device ordering", 1, 0, setter<&Adapter::setFirmwareBasedDeviceOrdering>, nullptr).failing(fwStatus()).gated(infoBit(InfoWord::OPS6, 21, fixed("Controller does not support enable/disable of firmware based device ordering")))),
    row(TOKEN_DIRECTPDMAPPING, "Directpdmapping", readDirectPdMapping, kOnNonzero,
        "Failed to get data on Controller")
        .settable(stepSetting(TOKEN_DIRECTPDMAPPING, fixed("Directpdmapping"), setDirectPdMapping)),
    row(TOKEN_DPM, fixed("DPMENABLE"), readDpm, kOnNonzero, fwStatus())
        .settable(onOff(TOKEN_DPM, "DPMENABLE", 1, 0, setDpmState, nullptr).failing(fwStatus()).by(SetWay::AT_ONCE)),
    row(TOKEN_DRIVEACTIVITY_LED, "Drive Activity LED", get<&Adapter::getDriveActivityLED>, kOn1,
        "getDriveActivityLED failed")
        .gated(infoBit(InfoWord::OPS4, 13,
                       fixed("Controller does not support Drive activity LED setting")))
        .settable(onOff(TOKEN_DRIVEACTIVITY_LED, "Drive Activity LED", 1, 0, setter<&Adapter::setDriveActivityLED>, "setDriveActivityLED failed").gated(infoBit(InfoWord::OPS4, 13, fixed("Controller does not support Drive activity LED setting")))),
    row(TOKEN_ECCBUCKETLEAKRATE, "EccBucketLeakRate", get<&Adapter::getEccBucketLeakRate>,
        number("%u min"), "getEccBucketLeakRate failed")
        .settable(upTo(TOKEN_ECCBUCKETLEAKRATE, "EccBucketLeakRate", 65535, "Valid range for ECC Bucket Leake is from 0 to 65535", setter<&Adapter::setEccBucketLeakRate>, "setEccBucketLeakRate failed").showing("%d minutes", true)),
    row(TOKEN_ECCBUCKETSIZE, "EccBucketSize", get<&Adapter::getEccBucketSize>, number("%u"),
        "getEccBucketSize failed")
        .settable(upTo(TOKEN_ECCBUCKETSIZE, "EccBucketSize", 255, "Valid range for ECC Bucket size is from 0 to 255", setter<&Adapter::setEccBucketSize>, "Failed to set EccBucketSize")),
    // One gate for the keyword: a refusal gives one row.
    row(TOKEN_ENBL_GHSP, "EmergencySmarter", get<&Adapter::getUseEmergencySparesForSMARTer>,
        kOnNonzero, "getUseEmergencySparesForSMARTer failed")
        .gated(infoBit(InfoWord::OPS3, 8, fixed("Controller does not support Emergency Spare")))
        .with(kGoesOn)
        .settable(onOff(TOKEN_ENBL_SMARTER, "EmergencySmarter", 1, 0, setter<&Adapter::setUseEmergencySparesForSMARTer>, "setUseEmergencySparesForSMARTer failed").gated(infoBit(InfoWord::OPS3, 8, fixed("Controller doesn't support Emergency Spare")))),
    row(TOKEN_ENBL_GHSP, "EmergencyGHS", get<&Adapter::getUseGlobalSparesForEmergency>,
        kOnNonzero, "getUseGlobalSparesForEmergency failed")
        .with(kGoesOn)
        .settable(onOff(TOKEN_ENBL_GHSP, "EmergencyGHS", 1, 0, setter<&Adapter::setUseGlobalSparesForEmergency>, "setUseGlobalSparesForEmergency failed")),
    row(TOKEN_ENBL_GHSP, "EmergencyUG", get<&Adapter::getUseUnconfGoodForEmergency>, kOnNonzero,
        "getUseUnconfGoodForEmergency failed")
        .settable(onOff(TOKEN_ENBL_UG, "EmergencyUG", 1, 0, setter<&Adapter::setUseUnconfGoodForEmergency>, "setUseUnconfGoodForEmergency failed")),
    row(TOKEN_SMARTERROR, "failPdOnSmartError", get<&Adapter::getfailPdOnSmartError>, kOnNonzero,
        "failPdOnSmartError failed")
        .settable(onOff(TOKEN_SMARTERROR, "failPdOnSmartError", 1, 0, setter<&Adapter::setfailPdOnSmartError>, "failPdOnSmartError failed")),
    row(TOKEN_ENABLEFLUSHWRITEVERIFY, "Flush Write Verify", get<&Adapter::getFlushWriteVerify>,
        kOn1, "get FlushWriteVerify failed")
        .gated(infoBit(InfoWord::OPS4, 27, message(121)))
        .settable(onOff(TOKEN_ENABLEFLUSHWRITEVERIFY, "Flush write verify", 1, 0, setter<&Adapter::setFlushWriteVerify>, "set FlushWriteVerify failed").gated(infoBit(InfoWord::OPS4, 27, message(121)))),
    row(TOKEN_FOREIGNAUTOIMPORT, "ForeignAutoImport", get<&Adapter::getAutoEnhancedImportState>,
        kOn1, "getAutoEnhancedImportState failed")
        .settable(onOff(TOKEN_FOREIGNAUTOIMPORT, "ForeignAutoImport", 1, 0, setter<&Adapter::setAutoEnhancedImportState>, "setAutoEnhancedImportState failed")),
    // The drive power-saving settings: the rows of their own view and set option.
    stepRow(TOKEN_GW, fixed("GW"), showGw)
        .settable(stepSetting(TOKEN_GW, noText(), setGw)),
    row(TOKEN_HDDTHERMALPOLLINT, "HDD ThermalPollInterval",
        get<&Adapter::getHDDThermalPollInterval>, number("%u sec"),
        "getHDDThermalPollInterval failed")
        .gated(check(&Adapter::isSupportThermalPollInterval,
                     fixed("Controller does not support ThermalPollInterval")))
        .settable(upTo(TOKEN_HDDTHERMALPOLLINT, "HDD ThermalPollInterval", 65535, "Valid range for ThermalPollInterval is from 0 to 65535", setter<&Adapter::setHDDThermalPollInterval>, "setHDDThermalPollInterval failed").showing("%d second(s)", true).gated(check(&Adapter::isSupportThermalPollInterval, fixed("Controller does not support ThermalPollInterval")))),
    row(TOKEN_IMMEDIATE_IO, "Immediate IO", get<&Adapter::getImmediateIO>, kOn0,
        "getImmediateIO failed")
        .gated(infoBit(InfoWord::OPS4, 3,
                       fixed("Controller does not support enable/disable Legacy ImmeditateIO")))
        .settable(onOff(TOKEN_IMMEDIATE_IO, "Immediate IO", 0, 1, setter<&Adapter::setImmediateIO>, "setImmediateIO failed").gated(infoBit(InfoWord::OPS4, 3, fixed("Controller does not support enable/disable Legacy ImmeditateIO")))),
    row(TOKEN_CTRL_IOV, "IOV support Reset NowEx", readIov, words(kIov, "Disabled"),
        "getIOVPrivateInfo failed"),
    row(TOKEN_JBOD, "JBOD", get<&Adapter::getJBODState>, kOn1, "getJBODState failed")
        .gated(infoBit(InfoWord::OPS3, 11, message(118)))
        .settable(stepSetting(TOKEN_JBOD, fixed("JBOD"), setJbod)),
    row(TOKEN_JBODWRITECACHE, message(119), get<&Adapter::getJbodWriteCache>,
        words(kJbodWriteCache, ""), fixed("getJbodWriteCache failed"))
        .gated(infoBit(InfoWord::OPS4, 22, message(120)))
        .settable(wordsSetting(TOKEN_JBODWRITECACHE, "JBOD Write Cache", kJbodWriteCacheWords, 0, setter<&Adapter::setJbodWriteCache>, "set JBOD write cache failed").gated(infoBit(InfoWord::OPS4, 22, message(120)))),
    row(TOKEN_KEYID, fixed("KeyID"), readKeyId, text(), fwStatus())
        .gated(flag(&Adapter::isSecurityEnabled, RefusalStatus::FAILURE,
                    fixed("Security is disabled."))),
    row(TOKEN_LARGEIOSUPPORT, "Large IO Support", get<&Adapter::getLargeIOSupport>, kOn1,
        "getLargeIoSupport failed")
        .gated(infoBit(InfoWord::OPS4, 30,
                       fixed("Controller does not support enable/disable Large IO Support")))
        .settable(onOff(TOKEN_LARGEIOSUPPORT, "Large IO Support", 1, 0, setter<&Adapter::setLargeIOSupport>, "SetLargeIOSupport failed").gated(infoBit(InfoWord::OPS4, 30, fixed("Controller does not support enable/disable Large IO Support")))),
    row(TOKEN_LARGEQDEPTH, "Large Queue Depth", get<&Adapter::getLargeQDepth>, kOn1,
        "getLargeQDepth failed")
        .gated(infoBit(InfoWord::OPS4, 28,
                       fixed("Controller does not support enable/disable Large Queue Depth")))
        .settable(onOff(TOKEN_LARGEQDEPTH, "Large Queue Depth", 1, 0, setter<&Adapter::setLargeQDepth>, "setting Large Queue Depth failed").gated(infoBit(InfoWord::OPS4, 28, fixed("Controller does not support enable/disable Large Queue Depth")))),
    row(TOKEN_LDRESTRICT, "LDLimit", get<&Adapter::getLDRestriction>, words(kLdLimit, "Default"),
        "getLDLimit failed")
        .gated(check(&Adapter::isLDExtensionSupported, fixed("Unsupported")))
        .settable(wordsSetting(TOKEN_LDRESTRICT, "LDLimit", kLdLimitWords, 1, setter<&Adapter::setLDRestriction>, "setLDLimit failed").gated(check(&Adapter::isLDExtensionSupported, fixed("Unsupported")))),
    row(TOKEN_LIMIT_SATA_3G, "LimitMaxRateSATAto3G", get<&Adapter::getLimitMaxRateSATA3G>,
        kOnNonzero, "get LimitMaxRateSATAto3G failed")
        .gated(check(&Adapter::isSupportLimitMaxRateSATA,
                     fixed("Controller does not support LimitMaxRateSATAto3G")))
        .settable(onOff(TOKEN_LIMIT_SATA_3G, "LimitMaxRateSATAto3G", 1, 0, setter<&Adapter::setLimitMaxRateSATA3G>, "set LimitMaxRateSATAto3G failed").gated(check(&Adapter::isSupportLimitMaxRateSATA, fixed("Controller does not support LimitMaxRateSATAto3G")))),
    // Members of the response, not rows; the set option writes at once.
    stepRow(TOKEN_LINK_INFO, fixed("LINKCONFIG"), showLinkConfig)
        .settable(stepSetting(TOKEN_LINK_INFO, noText(), setLinkConfig)),
    row(TOKEN_LOADBALANCE, "Load Balance", get<&Adapter::getLoadBalanceState>,
        words(kLoadBalance, ""), "getLoadBalanceState failed")
        .settable(onOff(TOKEN_LOADBALANCE, "Load Balance", 1, 0, setter<&Adapter::setLoadBalanceState>, "setLoadBalanceState failed")),
    row(TOKEN_MAINTAINPDFAILHISTORY, "maintainPdFailHistory",
        get<&Adapter::getMaintPDFailHistState>, kOn1, "getMaintPDFailHistState failed")
        .settable(onOff(TOKEN_MAINTAINPDFAILHISTORY, "maintainPdFailHistory", 1, 0, setter<&Adapter::setMaintPDFailHistState>, "setMaintPDFailHistState failed")),
    row(TOKEN_MAINTENANCE, "Maintenance mode Support", get<&Adapter::getMaintenanceMode>,
        words(kMaintenance, "NoDevices"), "getMaintenanceMode failed")
        .gated(flag(&Adapter::isMaintenanceModeSupported, RefusalStatus::QUERY,
                    fixed("Controller does not support Maintenance mode.")))
        .settable(wordsSetting(TOKEN_MAINTENANCE, "Maintenance Mode", kMaintenanceWords, 1, setter<&Adapter::setMaintenanceMode>, "setMaintenanceMode failed").by(SetWay::AT_ONCE).gated(flag(&Adapter::isMaintenanceModeSupported, RefusalStatus::FAILURE, fixed("Controller don't support Maintenance mode")))),
    row(TOKEN_MNCQ, "NCQ", get<&Adapter::getNCQState>, kOn0, "getNCQState failed")
        .settable(onOff(TOKEN_MNCQ, "NCQ", 0, 1, setter<&Adapter::setNCQState>, "setNCQState failed")),
    row(TOKEN_OCR, "Online Controller Reset", get<&Adapter::getOnlineCtrlResetState>, kOn0,
        "getOnlineCtrlResetState failed")
        .settable(onOff(TOKEN_OCR, "Online Controller Reset", 0, 1, setter<&Adapter::setOnlineCtrlResetState>, "setOnlineCtrlResetState failed")),
    stepRow(TOKEN_PATROLREAD, fixed("PR Mode"), showPrMode, fixed("getPrMode failed"))
        .valued(words(kPrMode, ""))
        .with(SETS_LEGEND)
        .settable(stepSetting(TOKEN_PATROLREAD, fixed("patrolread mode"), setPatrolRead)),
    row(TOKEN_PATROLREAD, fixed("PR Execution Delay"), valueOf<&Adapter::getPrExecDelay>,
        wordsOrNumber(kPrDelay, "%u hours", 3600), noText())
        .statusFrom(StatusFrom::NONE),
    row(TOKEN_PATROLREAD, fixed("PR iterations completed"), valueOf<&Adapter::getPrNumIteration>,
        number("%u"), noText())
        .statusFrom(StatusFrom::NONE),
    row(TOKEN_PATROLREAD, "PR Next Start time", readPrStartTime, text(),
        "getPatrolReadSchedStartTime failed")
        .with(kGoesOn),
    row(TOKEN_PATROLREAD, fixed("PR on SSD"), readPrOnSsd, text(), noText())
        .statusFrom(StatusFrom::NONE)
        .settable(onOff(TOKEN_SUPPORTSSDPATROLREAD, "SUPPORTSSDPATROLREAD ", 1, 0, setter<&Adapter::setSSDPatrolReadState>, "SUPPORTSSDPATROLREAD failed")),
    stepRow(TOKEN_PATROLREAD, fixed("PR Current State"), showPrCurrentState),
    stepRow(TOKEN_PATROLREAD, fixed("PR Excluded VDs"), showPrExcludedVds,
            fixed("getPRproperties failed")),
    stepRow(TOKEN_PATROLREAD, fixed("PR MaxConcurrentPd"), showPrMaxConcurrentPd),
    // The three rows come from one read.
    row(TOKEN_PCI, "Bus Number", readPciBus, number("%u"), "getpciinfo failed")
        .failingUnder(""),
    row(TOKEN_PCI, fixed("Device Number"), readPciDevice, number("%u"), noText())
        .statusFrom(StatusFrom::NONE),
    row(TOKEN_PCI, fixed("Function Number"), readPciFunction, number("%u"), noText())
        .statusFrom(StatusFrom::NONE),
    // One gate for the keyword, under the keyword's own label.
    row(TOKEN_PDFAILEVENT_OPT, "Drive Detection Type", get<&Adapter::getPDDgdDetectionType>,
        words(kDetectionType, ""), "getPDDgdDetectionType failed")
        .gated(infoBit(InfoWord::PD_OPS, 16, message(122)))
        .failingUnder("Drive Failure Event Options")
        .with(kGoesOn)
        .settable(stepSetting(TOKEN_PDFAILEVENT_OPT, fixed("Drive Failure Event Options"), setPdFailEventOptions).gated(infoBit(InfoWord::PD_OPS, 16, message(122)))),
    row(TOKEN_PDFAILEVENT_OPT, "Drive Corrective Action",
        get<&Adapter::getPDDgdCorrectiveAction>, words(kCorrectiveAction, "Take Corrective Action"),
        "getPDDgdCorrectiveAction failed")
        .with(kGoesOn),
    row(TOKEN_PDFAILEVENT_OPT, "Drive Error Threshold", get<&Adapter::getPDDgdErrorThreshold>,
        words(kErrorThreshold, ""), "getPDDgdErrorThreshold failed"),
    row(TOKEN_PERFMODE, fixed("Perf Mode"), readPerfMode, words(kPerfMode, ""), noText())
        .gated(infoBit(InfoWord::OPS3, 13, fixed("FW doesn't support Perf Tuning")))
        .statusFrom(StatusFrom::NONE)
        .settable(stepSetting(TOKEN_PERFMODE, fixed("Perf Mode"), setPerfMode).gated(infoBit(InfoWord::OPS3, 13, fixed("FW does not support Perf Tuning")))),
    stepRow(TOKEN_PERFMODEVALUES, fixed("Perf Tuned Mode"), showPerfModeValues, fwStatus())
        .gated(infoBit(InfoWord::OPS3, 13, fixed("FW doesn't support Perf Tuning")))
        .failingUnder("Perf Mode Values"),
    stepRow(TOKEN_PERSONALITY, fixed("Current Personality"), showPersonality,
            fixed("getPersonality failed"))
        .gated(flag(&Adapter::getsupportPersonalityChange, RefusalStatus::STATUS_WORD,
                    fixed("Controller does not support personality")))
        .settable(stepSetting(TOKEN_PERSONALITY, fixed("Set Personality"), setPersonality)),
    row(TOKEN_PI, "PI Support", get<&Adapter::getPreventEnablePI>, kOnNonzero,
        "getPreventEnablePI failed")
        .gated(flag(&Adapter::isPISupported, RefusalStatus::QUERY,
                    withWord("Controller does not support %s", Word::PI)))
        .with(kGoesOn | GOES_ON_AFTER_REFUSAL)
        .settable(onOff(TOKEN_PI, "Enable PI", 1, 0, setter<&Adapter::setPreventEnablePI>, "setPreventEnablePI failed").gated(flag(&Adapter::isPISupported, RefusalStatus::FAILURE, withWord("Controller does not support %s", Word::PI)))),
    row(TOKEN_PI, "PI Import", get<&Adapter::getPreventPIImport>, kOn0,
        "getPreventPIImport failed")
        .settable(onOff(TOKEN_IMPORT, "PI Import", 0, 1, setter<&Adapter::setPreventPIImport>, nullptr).failing(withWord("%s Import failed", Word::PI))),
    stepRow(TOKEN_POWER_MONITORING, fixed("PowerMonitoring"), showPowerMonitor,
            fixed("Failed to get power information on Controller")),
    row(TOKEN_PRCORRECTCONFGUREDAREAS, "PR Correct UnConfigured Areas",
        get<&Adapter::getPrCorrectUncfgdAreas>, kOn1, "getPrCorrectUncfgdAreas failed")
        .settable(onOff(TOKEN_PRCORRECTCONFGUREDAREAS, "PR Correct UnConfigured Areas", 1, 0, setter<&Adapter::setPrCorrectUncfgdAreas>, "setPrCorrectUncfgdAreas failed")),
    row(TOKEN_PATROLREADRATE, "Patrol Read Rate", get<&Adapter::getpatrolReadRate>,
        number("%u%%"), "Failed to get Patrol Read Rate")
        .settable(upTo(TOKEN_PATROLREADRATE, "Patrol Read Rate", kVxCtlrPropRateMax, "Valid range for Patrol read rate is from 0 to 100", setter<&Adapter::setpatrolReadRate>, "setpatrolReadRate failed").showing("%s%%")),
    row(TOKEN_REBUILDRATE, "Rebuildrate", get<&Adapter::getRebuildRate>, number("%u%%"),
        "getRebuildRate failed")
        .settable(upTo(TOKEN_REBUILDRATE, "Rebuildrate", kVxCtlrPropRateMax, "range 0<=val<=100", setter<&Adapter::setRebuildRate>, "setRebuildRate failed").showing("%d%%", true)),
    row(TOKEN_RECONRATE, terms("ReconRate", "TransRate"), get<&Adapter::getreconRate>,
        number("%u%%"), ofLabel("get%s failed"))
        .settable(upTo(TOKEN_RECONRATE, nullptr, kVxCtlrPropRateMax, nullptr, setter<&Adapter::setreconRate>, nullptr).labelled(terms("ReconRate", "TransRate")).ranged(withWord("Valid range for %s is from 0 to 100", Word::RECON)).failing(ofLabel("set%s failed")).showing("%s%%")),
    row(TOKEN_RESTOREHOTSPAREONINSERTION, withWord("restore%sOnInsertion", Word::SPARE),
        get<&Adapter::getRestoreHotSpareOnInsertState>, kOn1,
        fixed("getRestoreHotSpareOnInsertState failed"))
        .settable(onOff(TOKEN_RESTOREHOTSPAREONINSERTION, nullptr, 1, 0, setter<&Adapter::setRestoreHotSpareOnInsertState>, nullptr).labelled(withWord("restore%sOnInsertion", Word::SPARE)).failing(withWord("setRestore%sOnInsertState failed", Word::SPARE))),
    stepRow(TOKEN_SBR, fixed("SBR"), showSbr, fixed("Failed to get data on Controller")),
    row(TOKEN_SESMONITORING, "SesMonitoring", get<&Adapter::getDisableSESMonitoring>, kOn0,
        "getDisableSESMonitoring failed")
        .gated(infoBit(InfoWord::OPS4, 16, fixed("Controller does not support sesMonitoring")))
        .settable(stepSetting(TOKEN_SESMONITORING, fixed("SesMonitoring"), setSesMonitoring)),
    row(TOKEN_SESMULTIPATHCFG, "SesMultiPathCfg", get<&Adapter::getSesMultiPathCfg>, kOn1,
        "getSesMultiPathCfg  failed")
        .gated(infoBitAfterRead(InfoWord::OPS5, 5, fixed("SesMultipathConfig Not Supported ")))
        .settable(onOff(TOKEN_SESMULTIPATHCFG, "SesMultiPathCfg", 1, 0, setter<&Adapter::setSesMultiPathCfg>, nullptr).failing(fwStatusElse("setMultiPathConfig failed")).gated(infoBit(InfoWord::OPS5, 5, fixed("Controller does not support SesMultiPathCfg config")))),
    row(TOKEN_SGPIOFORCE, "SGPIOFORCE", get<&Adapter::getForceSGPIO>, kOnNonzero,
        "SGPIOFORCE failed")
        .settable(onOff(TOKEN_SGPIOFORCE, "SGPIOFORCE ", 1, 0, setter<&Adapter::setForceSGPIO>, "SGPIOFORCE failed")),
    row(TOKEN_SMARTPOLLINTERVAL, "SmartPollInterval", get<&Adapter::getpredFailPollInterval>,
        number("%u sec"), "getpredFailPollInterval failed")
        .settable(upTo(TOKEN_SMARTPOLLINTERVAL, "SmartPollInterval", 65535, "Valid range for SmartPollInterval is from 0 to 65535", setter<&Adapter::setpredFailPollInterval>, "setpredFailPollInterval failed").showing("%d second(s)", true)),
    row(TOKEN_SPINUPDELAY, "Spin Up Delay", get<&Adapter::getspinupDelay>, number("%u second(s)"),
        "getspinupDelay failed")
        .settable(upTo(TOKEN_SPINUPDELAY, "Spin Up Delay", 255, "Valid range for Spin up delay is from 0 to 255", setter<&Adapter::setspinupDelay>, "setspinupDelay failed").showing("%s second(s)")),
    row(TOKEN_SPINUPDRVCNT, "Spin Up Drive Count", get<&Adapter::getspinupDriveCount>,
        number("%u"), "getSpinupDriveCount failed")
        .settable(upTo(TOKEN_SPINUPDRVCNT, "Spin Up Drive Count", 255, "Valid range for spinup drive count is from 0 to 255", setter<&Adapter::setspinupDriveCount>, "setspinupDriveCount failed")),
    row(TOKEN_SSDTHERMALPOLLINT, "SSD ThermalPollInterval",
        get<&Adapter::getSSDThermalPollInterval>, number("%u sec"),
        "getSSDThermalPollInterval failed")
        .gated(check(&Adapter::isSupportThermalPollInterval,
                     fixed("Controller does not support ThermalPollInterval")))
        .settable(upTo(TOKEN_SSDTHERMALPOLLINT, "SSD ThermalPollInterval", 65535, "Valid range for SSD ThermalPollInterval is from 0 to 65535", setter<&Adapter::setSSDThermalPollInterval>, "setSSDThermalPollInterval failed").showing("%d second(s)", true).gated(check(&Adapter::isSupportThermalPollInterval, fixed("Controller does not support ThermalPollInterval")))),
    row(TOKEN_TIME, "Time", readTime, text(), "CTRL_TIME_GET failed")
        .settable(stepSetting(TOKEN_TIME, fixed("Time"), setTime)),
    row(TOKEN_UNMAP, fixed("Scsi Unmap Support"), get<&Adapter::getScsiUnmap>, kOn1,
        fwStatusElse("getScsiUnmap failed"))
        .gated(infoBit(InfoWord::LD_OPS, 20,
                       fixed("Controller does not support enable/disable Scsi Unmap")))
        .settable(onOff(TOKEN_UNMAP, "Scsi Unmap", 1, 0, setter<&Adapter::setScsiUnmap>, nullptr).failing(fwStatusElse("setScsiUnmap failed")).gated(infoBit(InfoWord::LD_OPS, 20, fixed("Controller does not support enable/disable Scsi Unmap")))),
    row(TOKEN_USEFDEONLYENCRYPT, "Use FDE Only Encrypt", get<&Adapter::getUseFDEOnlyEncrypt>,
        kOn1, "getUseFDEOnlyEncrypt failed")
        .settable(onOff(TOKEN_USEFDEONLYENCRYPT, "Use FDE Only Encrypt", 1, 0, setter<&Adapter::setUseFDEOnlyEncrypt>, "setUseFDEOnlyEncrypt failed")),
    stepRow(TOKEN_WBSUPPORT, fixed("WBSUPPORT"), showWbSupport),
    // Options of the set command that no show keyword has.
    setOnly(stepSetting(TOKEN_DEBUG, fixed("FW Debug Option"), setDebug)),
    setOnly(onOff(TOKEN_HEADLESSAFEMODE, "HeadLess Safe Mode", 3, 0,
                  setter<&Adapter::setbiosHSMStatus>, "setbiosSMEStatus failed")
                .by(SetWay::BIOS)),
    setOnly(onOff(TOKEN_HEADLESSCONTINUEONERROR, "Head Less Continue On Error", 2, 0,
                  setter<&Adapter::setbiosHCOEStatus>, "setbiosIEStatus failed")
                .by(SetWay::BIOS)),
    setOnly(onOff(TOKEN_STOPONERROR, "Stop On Error", 1, 0, setter<&Adapter::setbiosSOEStatus>,
                  "setbiosSOEStatus failed")
                .by(SetWay::BIOS)),
};

// Shifting a 32-bit word by 32 or more is undefined, so such a bit counts as not set, which closes
// the gate. For bit 24, a word of 0x01000000 gives true.
bool bitSet(uint32_t word, uint8_t bit) { return bit < 32 && ((word >> bit) & 1u) != 0; }

// The format must hold exactly one unsigned conversion, such as "%u sec". The value is cut to
// unsigned to match it, so a reading beyond that width loses its high bits; NUMBER64 values take
// another path in valueText for this reason.
std::string numberText(const char *format, uint64_t value) {
  char buffer[64] = {0};
  // snprintf bounds the write and terminates the text, so a result longer than 63 characters is
  // cut short.
  std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(value));
  return buffer;
}

// Files the refusal under the failure label, so a refused keyword and a failed one appear under
// the same name. Drive Detection Type, for example, is refused as "Drive Failure Event Options".
// The status goes both into the record and into the text, where a firmware description may need
// it.
void refuse(Run &run, const Row &row, uint32_t status) {
  const std::string label = failureLabelOf(run, row);
  run.failure(status, label, textOf(run, row.gate.refusal, label, status));
}

}  // namespace

// The single way to the table from outside the unnamed namespace. The array is static and
// constant, so the pointers that rowsOf and settingOf derive from it stay valid for the whole run.
const Row *table(size_t *count) {
  *count = sizeof kTable / sizeof kTable[0];
  return kTable;
}

// Gives the first row of the key's group and the group's length, or null and 0 for a key that has
// no row to show. For TOKEN_PATROLREAD it returns the "PR Mode" row and a count of 8.
const Row *rowsOf(uint16_t key, size_t *count) {
  size_t size = 0;
  const Row *all = table(&size);
  // A SET_ONLY row counts as a mismatch even when its key is right. Placed in the middle of a
  // group, it would end the run early and hide the rows behind it.
  auto shows = [&](size_t i) { return all[i].key == key && (all[i].flags & SET_ONLY) == 0; };
  for (size_t i = 0; i < size; ++i) {
    if (!shows(i)) continue;
    // Row i has already matched, so counting starts at 1. The bound is tested before shows() in
    // the loop below, which keeps a group at the table's end from reading past it.
    size_t n = 1;
    while (i + n < size && shows(i + n)) ++n;
    *count = n;
    return all + i;
  }
  *count = 0;
  return nullptr;
}

// Searches by the setting's key, not the row's, and includes SET_ONLY rows. TOKEN_ABS is therefore
// found on the second TOKEN_BIOS row, although rowsOf has no group for TOKEN_ABS.
const Setting *settingOf(uint16_t key) {
  size_t size = 0;
  const Row *all = table(&size);
  for (size_t i = 0; i < size; ++i) {
    // Rows without a set option still contain a Setting. Testing the kind first keeps the key of
    // such an empty one from matching by accident.
    if (all[i].set.kind != SetValue::NONE && all[i].set.key == key) return &all[i].set;
  }
  return nullptr;
}

// The Run is not used. The text depends on the label, the status and the global terminology
// choice, so this overload only forwards for callers that hold a Run.
std::string textOf(const Run &, const Text &t, const std::string &label, uint32_t status) {
  return textOf(t, label, status);
}

// Differs from textOf for WORD texts alone: the object word is taken from the set that
// altTerminology selects, passed in explicitly, where textOf leaves the choice to objectWord. The
// other kinds give the same text on both sides.
std::string setTextOf(const Text &t, const std::string &label, uint32_t status) {
  if (t.kind != TextKind::WORD) return textOf(t, label, status);
  return report::withWord(t.text, report::objectWord(t.word, Resource::wordsOf(altTerminology)));
}

// Resolves a table text when it is needed, since the wording can depend on the terminology, the
// message catalogue or a status known only then. label matters only to OF_LABEL and status only to
// the two firmware kinds; callers without them pass an empty string and 0.
std::string textOf(const Text &t, const std::string &label, uint32_t status) {
  switch (t.kind) {
    case TextKind::NONE: return std::string();
    // Requires a non-null pointer, which textOrNone ensures for the builders that take optional
    // strings.
    case TextKind::FIXED: return t.text;
    case TextKind::MESSAGE: return Resource::getInstance()->getString(t.message);
    case TextKind::TERMS: return altTerminology ? t.alt : t.text;
    case TextKind::WORD: return report::withWord(t.text, report::objectWord(t.word));
    // Puts the row's label into the message: with the label "ReconRate", "get%s failed" becomes
    // "getReconRate failed". The message thus follows the label when the terminology changes it.
    case TextKind::OF_LABEL: return report::withWord(t.text, label.c_str());
    case TextKind::FW_STATUS:
      return VWCliRootCp::getfwerrordescription(static_cast<int32_t>(status));
    case TextKind::FW_STATUS_ELSE: {
      const std::string described =
          VWCliRootCp::getfwerrordescription(static_cast<int32_t>(status));
      // A status without a firmware description would leave the failure text blank, so the fixed
      // text stands in, for instance "getScsiUnmap failed".
      return described.empty() ? std::string(t.text) : described;
    }
  }
  // Reached only by a kind that has no case above. A new TextKind needs its own case, or its texts
  // come out empty.
  return std::string();
}

// Passes an empty label and status 0, so a row's label must not be of a kind that depends on
// either: an OF_LABEL label would have nothing to fill in.
std::string labelOf(const Run &run, const Row &row) { return textOf(run, row.label, "", 0); }

// Null and empty differ here. Null falls back to the row's label, while an empty string is used as
// it is: "Bus Number" asks for failures with no label, as its read serves three rows.
std::string failureLabelOf(const Run &run, const Row &row) {
  return row.failureLabel != nullptr ? std::string(row.failureLabel) : labelOf(run, row);
}

// Returns false only when a WORDS_OR_FAILED value has no word for the reading, and then leaves
// *out untouched. In the other cases handled here it fills *out and returns true, even if the text
// is empty.
bool valueText(const Value &value, const Reading &reading, std::string *out) {
  switch (value.kind) {
    case ValueKind::NONE: *out = std::string(); return true;
    case ValueKind::TEXT: *out = reading.text; return true;
    case ValueKind::NUMBER64: {
      char buffer[32] = {0};
      // Prints the full 64 bits. Through numberText, a count of 4294967297 would be cut to 32 bits
      // and show as 1.
      std::snprintf(buffer, sizeof buffer, "%" PRIu64, reading.value);
      *out = buffer;
      return true;
    }
    // A divisor of 0 stands for no division, which also guards against dividing by zero. The
    // division drops the remainder: 9000 with a divisor of 3600 gives 2.
    case ValueKind::NUMBER:
      *out = numberText(value.format, reading.value / (value.divisor != 0 ? value.divisor : 1));
      return true;
    case ValueKind::WORDS:
    case ValueKind::WORDS_OR_FAILED:
      for (uint8_t i = 0; i < value.wordCount; ++i) {
        // Codes are compared with the raw reading, before any divisor, and the first match wins.
        // Special codes such as the continuous schedule depend on this.
        if (value.words[i].code == reading.value) {
          *out = value.words[i].word;
          return true;
        }
      }
      // The two kinds share the search and part only here. The caller has to report the failure,
      // because no text was produced.
      if (value.kind == ValueKind::WORDS_OR_FAILED) return false;
      // A format takes precedence over the fallback word. CC Execution Delay uses "%u" with
      // divisor 3600, so a reading of 7200 that matches no word shows as "2".
      if (value.format != nullptr) {
        *out = numberText(value.format, reading.value / (value.divisor != 0 ? value.divisor : 1));
      } else {
        *out = value.otherwise != nullptr ? value.otherwise : "";
      }
      return true;
  }
  return true;
}

// The result tells runKey whether to go on to the next row, not whether this one succeeded: a
// failed row with GOES_ON_AFTER_FAILURE returns true. The order is gate, then step or source, then
// the late gate, then the read's status, and last the value.
bool runRow(Run &run, const Row &row) {
  // Done ahead of the gate, so the legend is asked for even if the row is then refused or its read
  // fails.
  if ((row.flags & SETS_LEGEND) != 0) run.cp.setLegendFlag();
  bool open = true;
  // Taken before the gate runs. INFO and CHECK refusals report this value, as does a FLAG gate
  // whose status is neither QUERY nor FAILURE.
  uint32_t refusalStatus = run.statusWord;
  switch (row.gate.kind) {
    case GateKind::INFO:
      open = bitSet(report::infoWord(run.info, row.gate.word), row.gate.bit);
      break;
    case GateKind::CHECK:
      open = (run.adapter->*row.gate.check)();
      break;
    case GateKind::FLAG: {
      // Preset to 0 so that a query which writes nothing leaves the gate closed.
      uint8_t flagValue = 0;
      const uint32_t queried = (run.adapter->*row.gate.flag)(&flagValue);
      // Both conditions are needed: a failed query refuses the row even if it wrote a nonzero
      // flag.
      open = queried == 0 && flagValue != 0;
      // QUERY reports the query's own status, which is 0 when the query succeeded and answered
      // that the feature is absent. FAILURE, on the next line, reports the fixed failure status in
      // either case.
      if (row.gate.status == RefusalStatus::QUERY) refusalStatus = queried;
      if (row.gate.status == RefusalStatus::FAILURE) refusalStatus = kStatusFailure;
      break;
    }
    case GateKind::NONE:
    // An AFTER_READ gate passes here on purpose and is tested further down, once the source has
    // run.
    case GateKind::AFTER_READ:
      break;
  }
  if (!open) {
    refuse(run, row, refusalStatus);
    // By default a refusal ends the keyword, which is how one gate on the first emergency spare
    // row covers all three. "PI Support" carries the flag, so "PI Import" is still shown after a
    // refusal.
    return (row.flags & GOES_ON_AFTER_REFUSAL) != 0;
  }
  // A step takes over from here: statuses, failures and added rows are its own business, and its
  // result has the same go-on meaning. An AFTER_READ gate on such a row would not be tested,
  // because that check comes later.
  if (row.step != nullptr) return row.step(run, row);

  Reading reading;
  // A row without a source counts as a successful read of an empty reading.
  const uint32_t status = row.source != nullptr ? row.source(run, reading) : 0;
  // A row left out made no request.
  if (reading.skip) return true;
  // Only READ rows pass their status on to the run; OWN and NONE rows leave it alone. This comes
  // before the late gate and the failure test, so the status is noted even when the row is then
  // refused or failed.
  if (row.status == StatusFrom::READ) run.noteStatus(status);
  // Tested before the read's status, so an unsupported feature is reported as refused and not as a
  // failed read. Unlike the early gates, the request has already been made by this point.
  if (row.gate.kind == GateKind::AFTER_READ &&
      !bitSet(report::infoWord(run.info, row.gate.word), row.gate.bit)) {
    // The refusal carries the status of the read just made, which may be 0, and not the
    // refusalStatus worked out above.
    refuse(run, row, status);
    return (row.flags & GOES_ON_AFTER_REFUSAL) != 0;
  }
  const std::string label = labelOf(run, row);
  // A NONE row skips this test and goes on to show its value whatever its source returned.
  if (row.status != StatusFrom::NONE && status != 0) {
    const std::string failureLabel = failureLabelOf(run, row);
    // The text is built from the row's own label, while the record is filed under the failure
    // label. An OF_LABEL message therefore names the row even if failingUnder groups it elsewhere.
    run.failure(status, failureLabel, textOf(run, row.failure, label, status));
    return (row.flags & GOES_ON_AFTER_FAILURE) != 0;
  }
  std::string value;
  // Comes after the failure test, so an unknown code is judged only for a read that succeeded or
  // whose status is ignored. The row is added with an empty value and the keyword goes on.
  if (!valueText(row.value, reading, &value)) {
    // A value the row has no word for: a failed row among the values, not a failure.
    run.addRow(run.successes, kStatusByteFailure, label, std::string());
    return true;
  }
  // An OWN row carries the status of its own read, which is 0 here, since a nonzero one has
  // already returned. The others carry the run's status word.
  run.addRow(run.successes, row.status == StatusFrom::OWN ? status : run.statusWord, label, value);
  return true;
}

// False means only that no row is shown under this key, so a caller can tell an unknown keyword
// from one that failed. Refusals and failures are recorded in the run and still give true.
bool runKey(Run &run, uint16_t key) {
  size_t count = 0;
  const Row *rows = rowsOf(key, &count);
  if (rows == nullptr) return false;
  // run.ended is checked before each row, including the first, so a run that has already ended
  // adds nothing, and a row that ends it stops the ones behind it even if it returned true.
  for (size_t i = 0; i < count && !run.ended; ++i) {
    if (!runRow(run, rows[i])) break;
  }
  return true;
}

}  // namespace property
