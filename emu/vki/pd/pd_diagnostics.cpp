// A drive's health through the DCDB pass-through: LOG SENSE pages 0x00 (the pages it serves),
// 0x0D (temperature) and 0x10 (self-test results, twenty of them), SEND DIAGNOSTIC (a background self-test) and REQUEST SENSE, which
// follows a running self-test on the emulated clock.
//
// Drive members:
//   "log_temperature"  the temperature page's value (default: the drive's temperature, 0
//                      when that is 255)
//   "power_on_hours"   the hours the self-test results show
//   "self_test"        {"duration_s": 10, "outcome": "passes" | "fails" | "never_ends"}; the
//                      drive keeps the start of its last test there as "started_ms"
//   "self_test_log"    {"code": 32, "hours": 0}: the last result as it stands, whatever ran
//
// The self-test start is the only thing these commands change: a drive remembers that it
// runs a test, as a real one does, so the next run of the tool can follow it.
#include <cstring>
#include <string>
#include <vector>

#include "emu/clock.h"
#include "emu/state.h"
#include "emu/vki/pd/pd_info.h"
#include "emu/vki/pd/pd_scsi.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

namespace {

constexpr uint64_t kDefaultSelfTestSeconds = 10;
constexpr uint8_t kResultInProgress = 0x0F;
constexpr uint8_t kResultFailed = 0x04;
constexpr uint8_t kShortBackgroundCode = 1 << 5;

size_t logAllocation(const ScsiExchange &s) { return size_t(s.cdb.u8(7)) << 8 | s.cdb.u8(8); }

const Json &noMembers() {
  static const Json empty = Json::object();
  return empty;
}

const Json &selfTestOf(const Json &drive) {
  const Json *t = findObject(drive, "self_test");
  return t != nullptr ? *t : noMembers();
}

enum class TestState { None, Running, Passed, Failed };

TestState selfTestState(const ScsiExchange &s) {
  const Json &test = selfTestOf(*s.drive->json);
  if (!test.contains("started_ms")) {
    return TestState::None;
  }
  const std::string outcome = getString(test, "outcome", "passes");
  if (outcome != "passes" && outcome != "fails" && outcome != "never_ends") {
    throw StateError("self_test outcome \"" + outcome + "\" is not passes, fails or never_ends");
  }
  const uint64_t started = getUnsigned(test, "started_ms", 0);
  const uint64_t ends = started + 1000 * getUnsigned(test, "duration_s", kDefaultSelfTestSeconds);
  if (outcome == "never_ends" || clockMilliseconds(s.frame.io.machine) < ends) {
    return TestState::Running;
  }
  return outcome == "fails" ? TestState::Failed : TestState::Passed;
}

uint16_t powerOnHours(const CfgDrive &d) {
  return static_cast<uint16_t>(getUnsigned(*d.json, "power_on_hours", 12000 + 37u * d.deviceId, 0xFFFF));
}

uint8_t temperaturePage(ScsiExchange &s) {
  if (s.drive == nullptr) {
    return s.invalidField();
  }
  uint8_t page[16] = {0x0D, 0x00, 0x00, sizeof page - 4};
  page[6] = 0x03;
  page[7] = 2;
  page[9] = driveLogTemperature(s.model, *s.drive);
  page[11] = 0x01; // the reference temperature
  page[12] = 0x03;
  page[13] = 2;
  page[15] = 65;
  return s.reply(page, sizeof page, logAllocation(s));
}

uint8_t selfTestResultsPage(ScsiExchange &s) {
  if (s.drive == nullptr) {
    return s.invalidField();
  }
  uint8_t result = kShortBackgroundCode;
  switch (selfTestState(s)) {
  case TestState::Running: result |= kResultInProgress; break;
  case TestState::Failed: result |= kResultFailed; break;
  default: break;
  }
  uint16_t hours = powerOnHours(*s.drive);
  if (const Json *log = findObject(*s.drive->json, "self_test_log")) {
    result = static_cast<uint8_t>(getUnsigned(*log, "code", result, 255));
    hours = static_cast<uint16_t>(getUnsigned(*log, "hours", hours, 0xFFFF));
  }
  // The page header, then the twenty result parameters, the most recent first; the older
  // ones hold no test.
  constexpr size_t kResults = 20;
  constexpr size_t kResultBytes = 20;
  uint8_t page[4 + kResults * kResultBytes] = {0x10, 0x00, static_cast<uint8_t>((sizeof page - 4) >> 8),
                                               static_cast<uint8_t>(sizeof page - 4)};
  for (size_t r = 0; r < kResults; ++r) {
    uint8_t *parameter = page + 4 + r * kResultBytes;
    parameter[1] = static_cast<uint8_t>(r + 1);
    parameter[2] = 0x03;
    parameter[3] = kResultBytes - 4;
  }
  page[8] = result;
  page[10] = static_cast<uint8_t>(hours >> 8);
  page[11] = static_cast<uint8_t>(hours);
  return s.reply(page, sizeof page, logAllocation(s));
}

// LOG SENSE page 0x00: the log pages the drive serves, in ascending order.
uint8_t supportedLogPages(ScsiExchange &s) {
  if (s.drive == nullptr) {
    return s.invalidField();
  }
  std::vector<uint8_t> page = {0x00, 0x00, 0x00, 0x00, 0x00, scsi::kLogTemperature, scsi::kLogSelfTestResults};
  if (s.drive->interface == VX_PD_INTERFACE_SAS) page.push_back(scsi::kLogProtocolPort);
  page.push_back(scsi::kLogInformationalExceptions);
  VX_PD_INFO info;
  buildPdInfo(s.model, *s.drive, info);
  if (info.sat_bridge_exists != 0) page.push_back(scsi::kLogBridgeVersion);
  page[3] = static_cast<uint8_t>(page.size() - 4);
  return s.reply(page.data(), page.size(), logAllocation(s));
}

// SEND DIAGNOSTIC with a background self-test code (1 short, 2 extended).
uint8_t sendDiagnostic(ScsiExchange &s) {
  const uint8_t code = s.cdb.u8(1) >> 5;
  if (s.drive == nullptr || (code != 1 && code != 2)) {
    return s.invalidField();
  }
  Json test = selfTestOf(*s.drive->json);
  test["started_ms"] = clockMilliseconds(s.frame.io.machine);
  ConfigChange change(s.frame, s.controller);
  if (change.setDriveField(s.drive->deviceId, "self_test", test) != 0) return s.invalidField();
  change.commit();
  return 0;
}

uint8_t requestSense(ScsiExchange &s) {
  uint8_t key = 0, asc = 0, ascq = 0;
  if (s.drive != nullptr) {
    switch (selfTestState(s)) {
    case TestState::Running: key = 0x02, asc = 0x04, ascq = 0x09; break; // self-test in progress
    case TestState::Failed: key = 0x04, asc = 0x3E, ascq = 0x03; break;  // failed self-test
    default: break;
    }
  }
  uint8_t sense[18] = {0x70, 0x00, key, 0, 0, 0, 0, 10};
  sense[12] = asc;
  sense[13] = ascq;
  return s.reply(sense, sizeof sense, s.cdb.u8(4));
}

const ScsiCdbRegistration logPagesRegistration(scsi::kLogSense, scsi::kLogSupportedPages, supportedLogPages);
const ScsiCdbRegistration temperatureRegistration(scsi::kLogSense, scsi::kLogTemperature, temperaturePage);
const ScsiCdbRegistration selfTestResultsRegistration(scsi::kLogSense, scsi::kLogSelfTestResults, selfTestResultsPage);
const ScsiCdbRegistration sendDiagnosticRegistration(scsi::kSendDiagnostic, kAnyScsiPage, sendDiagnostic);
const ScsiCdbRegistration requestSenseRegistration(scsi::kRequestSense, kAnyScsiPage, requestSense);

} // namespace

} // namespace emu
