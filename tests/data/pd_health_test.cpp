// Power-on hours and the self-test that may come first, over the emulated drives: the SAS
// self-test results page, the SATA SMART attributes and a self-test followed on the emulated
// clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/drive/pd_data_vki.h"
#include "emu/clock.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"

namespace pd_health_test {

using test_support::EmulatedMachine;
using test_support::TestController;

namespace {

// The emulated machine is declared before the controller, so it is constructed first and destroyed
// last. The controller therefore has its machine for its whole life; keep this order when adding
// members.
struct PdHealthTest : testing::Test {
  PdDataVki drive(uint16_t deviceId) {
    return PdDataVki(controller.get(), new PdIdVki(0xFF, 0xFF, deviceId, 0xFFFF));
  }
  // The change runs inside machine.edit on the JSON of one drive, so a test names just the keys it
  // cares about. Edits stay for the rest of the test, and each loop below sets its keys again for
  // every case.
  void editDrive(uint16_t deviceId, const std::function<void(nlohmann::json &)> &change) {
    machine.edit([&](nlohmann::json &m) { change(test_support::driveJson(m, deviceId)); });
  }
  struct Hours {
    uint32_t status;
    uint64_t hours;
    std::string message;
  };
  Hours hoursOf(uint16_t deviceId, bool skipSelfTest) {
    PdDataVki pd = drive(deviceId);
    // 0xDEAD marks hours that were not written. A failed read is expected to leave this value in
    // place, which a start value of 0 would hide, because 0 is also a valid answer.
    Hours h{0, 0xDEAD, ""};
    char message[kPdMessageSize] = {};
    h.status = pd.getPDPowerOnHours(&h.hours, message, skipSelfTest ? 1 : 0);
    h.message = message;
    return h;
  }
  // Milliseconds the emulated clock has been moved on. A state without an offset counts as 0, so a
  // difference of two readings works before the first wait too.
  uint64_t clockOffset() { return machine.state()["clock"].value("offset_ms", uint64_t(0)); }
  EmulatedMachine machine;
  TestController controller;
};

const char kNoHours[] = "Unable to retrieve accumulated power on hours from the drive";

TEST_F(PdHealthTest, SasHoursFromTheSelfTestResults) {
  // The hours are big-endian: 256 is stored as 01 00. Zero hours are believed only with code 0x20,
  // whose low four bits (the result) are 0. Code 0x21 with zero hours is an error that leaves the
  // output alone, while 0x24 with 7 hours is accepted despite its result.
  struct Case {
    const char *what;
    int code;  // page byte 8
    int hours; // page bytes 10-11
    uint32_t status;
    uint64_t expected;
    const char *message;
  } cases[] = {
      {"bytes 01 00", 0x20, 256, 0, 256, ""},
      {"zero hours after a passed short test", 0x20, 0, 0, 0, ""},
      {"zero hours after any other result", 0x21, 0, 0xFFFFFFFF, 0xDEAD, kNoHours},
      {"hours whatever the result", 0x24, 7, 0, 7, ""},
  };
  for (const Case &c : cases) {
    editDrive(8, [&](nlohmann::json &d) { d["self_test_log"] = {{"code", c.code}, {"hours", c.hours}}; });
    const Hours h = hoursOf(8, true);
    EXPECT_EQ(c.status, h.status) << c.what;
    EXPECT_EQ(c.expected, h.hours) << c.what;
    EXPECT_EQ(c.message, h.message) << c.what;
  }
}

TEST_F(PdHealthTest, SataHoursFromAttributeNine) {
  // The raw value is little-endian: 34 12 00 00 is 0x1234 = 4660 hours. The three bytes after it
  // count milliseconds: 80 EE 36 is 0x36EE80 = 3 600 000, one full hour, giving 4661, while 7F EE
  // 36 is one millisecond short and adds nothing. Unlike the SAS page, a missing attribute gives 0
  // hours with status 0.
  struct Case {
    const char *what;
    nlohmann::json attributes;
    uint64_t expected;
  } cases[] = {
      {"raw 34 12 00 00 00 00", {{{"id", 9}, {"raw", "34 12 00 00 00 00"}}}, 4660},
      {"and 3 600 000 ms", {{{"id", 9}, {"raw", "34 12 00 00 80 EE 36"}}}, 4661},
      {"just under an hour of ms", {{{"id", 9}, {"raw", "34 12 00 00 7F EE 36"}}}, 4660},
      {"no attribute 9", {{{"id", 5}, {"raw", "01"}}, {{"id", 194}, {"raw", "23"}}}, 0},
      {"the last attribute 9 wins",
       {{{"id", 9}, {"raw", "01"}}, {{"id", 12}, {"raw", "02"}}, {{"id", 9}, {"raw", "10 27"}}},
       10000},
  };
  for (const Case &c : cases) {
    editDrive(11, [&](nlohmann::json &d) { d["smart_attributes"] = c.attributes; });
    const Hours h = hoursOf(11, true);
    EXPECT_EQ(0u, h.status) << c.what;
    EXPECT_EQ(c.expected, h.hours) << c.what;
  }
}

TEST_F(PdHealthTest, OnlyDrivesThatReportHoursAreTested) {
  struct Case {
    const char *what;
    nlohmann::json change;
  } cases[] = {
      {"SATA behind a SAS-SATA bridge", {{"bridge", {{"vendor", "VXBR"}}}}},
      {"NVMe", {{"interface", "NVMe"}}},
  };
  for (const Case &c : cases) {
    editDrive(12, [&](nlohmann::json &d) { d.merge_patch(c.change); });
    // The self-test is asked for here, so the refusal has to come before it is started; the state
    // check below relies on that.
    const Hours h = hoursOf(12, false);
    EXPECT_EQ(0xFFFFFFFFu, h.status) << c.what;
    EXPECT_EQ("Un-supported drive", h.message) << c.what;
    nlohmann::json state = machine.state();
    EXPECT_FALSE(test_support::driveJson(state, 12).contains("self_test"))
        << c.what << ": no self-test was started";
  }
}

TEST_F(PdHealthTest, ReadingWithoutTheSelfTestChangesNothing) {
  PdDataVki pd = drive(8);
  uint16_t id = 0;
  pd.getDeviceId(&id);
  // The whole state is compared, clock included, so a self-test or a wait would show. Drive 8
  // takes the SAS path and drive 11 the SATA path.
  const nlohmann::json before = machine.state();
  for (uint16_t d : {8, 11}) EXPECT_EQ(0u, hoursOf(d, true).status) << d;
  EXPECT_EQ(before, machine.state());
}

TEST_F(PdHealthTest, SelfTestOutcomes) {
  // A wait of 0 to 0 means the emulated clock must not move at all. A test that cannot be started
  // (SEND DIAGNOSTIC, 0x1D) returns the drive's own status 0x2D, whereas a failure while polling
  // (REQUEST SENSE, 0x03) becomes 0xFFFFFFFF. The test that never ends may overrun the limit by
  // one poll at most.
  struct Case {
    const char *what;
    nlohmann::json selfTest;
    nlohmann::json fault;
    uint32_t status;
    const char *message;
    uint64_t minWaitMs, maxWaitMs;
  } cases[] = {
      {"passes after 10 s", {{"duration_s", 10}}, nullptr, 0, "", 10000, 14000},
      {"fails after 20 s", {{"outcome", "fails"}, {"duration_s", 20}}, nullptr, 0xFFFFFFFF,
       "Self test failed on the drive", 20000, 24000},
      {"never ends: given up at the limit", {{"outcome", "never_ends"}}, nullptr, 0xFFFFFFFF,
       "Self test failed on the drive", PdDataVki::kSelfTestWaitLimitMs,
       PdDataVki::kSelfTestWaitLimitMs + PdDataVki::kSelfTestPollMs},
      {"the first sense request fails", {{"duration_s", 10}},
       {{"port", 1}, {"cdb", 3}, {"action", "status"}, {"status", 0x2D}}, 0xFFFFFFFF,
       "Self test failed on the drive", 0, 0},
      {"the test cannot be started", {{"duration_s", 10}},
       {{"port", 1}, {"cdb", 0x1D}, {"action", "status"}, {"status", 0x2D}}, 0x2D,
       "Self test failed or un-supported on the drive.", 0, 0},
  };
  for (const Case &c : cases) {
    machine.edit([&](nlohmann::json &m) {
      // Emptying the list first keeps one case's fault from reaching the next. A null fault means
      // the drive answers normally.
      m["faults"] = nlohmann::json::array();
      if (!c.fault.is_null()) m["faults"].push_back(c.fault);
      test_support::driveJson(m, 9)["self_test"] = c.selfTest;
    });
    // Read after the edit and just before the call, so the difference covers this one self-test.
    const uint64_t start = clockOffset();
    const Hours h = hoursOf(9, false);
    const uint64_t waited = clockOffset() - start;
    EXPECT_EQ(c.status, h.status) << c.what;
    EXPECT_EQ(c.message, h.message) << c.what;
    EXPECT_GE(waited, c.minWaitMs) << c.what;
    EXPECT_LE(waited, c.maxWaitMs) << c.what;
  }
}

TEST_F(PdHealthTest, TemperaturePage) {
  editDrive(10, [](nlohmann::json &d) { d["log_temperature"] = 41; });
  PdDataVki pd = drive(10);
  uint8_t page[32] = {};
  ASSERT_EQ(0u, pd.getPdTemparatureData(page));
  // Byte 9 follows from the SCSI log page layout: 4 bytes of page header, 4 of parameter header
  // and 1 reserved byte come before the temperature.
  EXPECT_EQ(41, page[9]);
}

} // namespace

}  // namespace pd_health_test
