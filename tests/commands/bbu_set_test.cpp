// Battery and cache-protection module settings: set ... and start learn, on the emulated
// module, and the learn-start arithmetic in a fixed time zone.
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/battery/st_bbu_cp.h"
#include "tests/commands/command_run.h"
#include "tests/data/ctrl_data_support.h"

namespace bbu_set_test {

namespace {

using nlohmann::json;

// The pinned clock of the battery fixtures: Monday 2024-03-04 10:30:15, in firmware time.
constexpr uint32_t kFixtureNow = 762863415;

using test_support::fileText;

// Commands run one after another in a test act on the same emulated machine, so state stored by
// the first is still there for the second. Tests that load no fixture work on the built-in
// cache-protection module.
class BbuSet : public command_test::CommandRun {
 protected:
  // Replaces the machine's state with the named fixture, so call it before adding faults, running
  // a command or taking a reading to compare against.
  void useFixture(const char *name) {
    machine.setState(test_support::fixtureJson(name));
  }
  // Returns a snapshot by value, read from the machine at the time of the call. Call it after the
  // command under test, since a copy taken earlier does not follow later writes.
  json battery() { return machine.state()["ports"][1]["controller"]["battery"]; }
  json properties() { return battery()["properties"]; }

  // Weekday and hour options are worked out in local time, so the zone is held at UTC for the
  // whole test. The expected next learn times and the printed completion time would otherwise
  // depend on the host's zone.
  ScopedTimeZone zone{"UTC0"};
};

// A refused command: its text, exit 255, and the state file as it was, byte for byte.
struct RefusalCase {
  const char *name;
  const char *fixture;  // null: the built-in cache-protection module
  const char *command;
  const char *description;
};

// BbuSet already brings in the test base class, so only the parameter interface is added.
// TestWithParam would add a second test base.
class BbuSetRefusal : public BbuSet, public ::testing::WithParamInterface<RefusalCase> {};

// Loads the module, records the state file, runs the command and compares the file afterwards. The
// refusal must therefore come before the first write, also when a valid option stands ahead of the
// bad one.
TEST_P(BbuSetRefusal, ChangesNothing) {
  const RefusalCase &c = GetParam();
  // A null fixture keeps the built-in module, which is how the /c0/cg cases get something to
  // refuse.
  if (c.fixture != nullptr) useFixture(c.fixture);
  (void)machine.state();  // the file as the emulator writes it
  // Read only after the emulator has written the file in its own layout, so a mere change of
  // formatting cannot pass for a change made by the command.
  const std::string before = fileText(machine.path());
  // Starts at 0, a value the check below rejects, so a run that never sets the status cannot pass.
  int status = 0;
  const json doc = runJson(c.command, &status);
  EXPECT_EQ(255, status) << printed;
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  EXPECT_EQ(c.description, doc["Command Status"]["Description"]) << printed;
  EXPECT_FALSE(doc.contains("Response Data")) << printed;
  EXPECT_EQ(before, fileText(machine.path()));
}

// The limits are tested one step past the last good value: 169 hours against 168, mode 256 against
// 255 and hour 24 against 23. SetCase holds the accepted side for 168 and 255. Descriptions are
// compared whole, including the trailing space some of them have.
INSTANTIATE_TEST_SUITE_P(
    Options, BbuSetRefusal,
    ::testing::Values(
        RefusalCase{"DelayPastAWeek", "bbu_type1.json", "/c0/bbu set learnDelayInterval=169",
                    "learnDelayInterval shouldn't be not greater than 168 hours (7days)"},
        RefusalCase{"DelayOnModule", nullptr, "/c0/cg set learnDelayInterval=5",
                    "learnDelayInterval Not supported "},
        RefusalCase{"ModeWithoutSupport", "bbu_type1.json", "/c0/bbu set bbuMode=1",
                    "BBU Mode not supported "},
        RefusalCase{"ModePastAByte", "bbu_type5.json", "/c0/bbu set bbuMode=256",
                    "bbuMode range 0-255"},
        RefusalCase{"WarnWithTransparentLearn", "bbu_type5.json", "/c0/bbu set autolearnmode=2",
                    "Invalid AutoLearn mode."},
        RefusalCase{"WideModeOnOtherTypes", "bbu_type2.json", "/c0/bbu set autolearnmode=3",
                    "Invalid AutoLearn mode."},
        // It would be stored as its low byte, 0.
        RefusalCase{"AutoLearnPastAByte", "bbu_type1.json", "/c0/bbu set autolearnmode=256",
                    "Invalid AutoLearn mode."},
        RefusalCase{"HourPastTheDay", "bbu_type1.json", "/c0/bbu set learnStartTime=MON 24",
                    "not valid hour."},
        RefusalCase{"StartTimeOnModule", nullptr, "/c0/cg set learnStartTime=off",
                    "learnStartTime Not supported "},
        RefusalCase{"SleepOnModule", nullptr, "/c0/cg set powermode=sleep",
                    "Power Mode Not supported "},
        RefusalCase{"SealOnModule", nullptr, "/c0/cg set writeaccess=sealed",
                    "write access Not supported "},
        RefusalCase{"BatteryPathOnModule", nullptr, "/c0/bbu set autolearnmode=1", "use /cx/cg"},
        RefusalCase{"ModulePathOnBattery", "bbu_type1.json", "/c0/cg start learn",
                    "Cellguard doesn't exist"},
        RefusalCase{"NoModule", "ctrl_no_battery.json", "/c0/bbu start learn", "BBU not present"},
        RefusalCase{"NoModuleByItsName", "ctrl_no_battery.json", "/c0/cg start learn",
                    "Cellguard not present"},
        // The first option would have been written before the second was looked at.
        RefusalCase{"SecondOptionRefused", "bbu_type1.json",
                    "/c0/bbu set learnDelayInterval=10 autolearnmode=256",
                    "Invalid AutoLearn mode."},
        RefusalCase{"SecondOptionRefusedAfterAStart", "bbu_type1.json",
                    "/c0/bbu set learnStartTime=TUE 3 learnDelayInterval=200",
                    "learnDelayInterval shouldn't be not greater than 168 hours (7days)"}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return info.param.name; });

// An accepted command: its success texts and what the module then holds.
struct SetCase {
  const char *name;
  // Null means the built-in module. It also decides which section and column names the test looks
  // for, so a /c0/cg command needs null here and a /c0/bbu command needs a fixture.
  const char *fixture;
  const char *command;
  // Each entry is a pair of option name and description, such as ["learnDelayInterval", "168
  // hour(s)"].
  json rows;    // the "BBU_Set_Prop" or "Cellguard_Set_Prop" descriptions, in order
  // Only the members listed here are compared; other properties may hold anything.
  json stored;  // members of the module's properties afterwards
};

class BbuSetStores : public BbuSet, public ::testing::WithParamInterface<SetCase> {};

// Checks both halves of an accepted command: the rows it prints and the properties the module
// holds once it has finished.
TEST_P(BbuSetStores, WhatItSays) {
  const SetCase &c = GetParam();
  if (c.fixture != nullptr) useFixture(c.fixture);
  // Starts at -1 because 0 is the expected result and must come from the run itself.
  int status = -1;
  const json doc = runJson(c.command, &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Success", doc["Command Status"]["Status"]);
  const json &data = doc["Response Data"];
  const char *section = c.fixture == nullptr ? "Cellguard_Set_Prop" : "BBU_Set_Prop";
  const char *name = c.fixture == nullptr ? "Cellguard-Prop" : "BBU-Prop";
  // Has to stop the test on failure, because the loop below indexes the constant document with
  // this name, and that is not defined for a missing member.
  ASSERT_TRUE(data.contains(section)) << printed;
  json descriptions = json::array();
  for (const json &row : data[section]) {
    // Reduces each row to its name and description, so other members of a row do not affect the
    // comparison, while the number and order of the rows do.
    descriptions.push_back(json::array({row[name], row["Description"]}));
  }
  EXPECT_EQ(c.rows, descriptions);
  const json held = properties();
  for (auto it = c.stored.begin(); it != c.stored.end(); ++it) {
    EXPECT_EQ(it.value(), held[it.key()]) << it.key();
  }
}

// The clock stands at Monday 10:30:15. MON 3 has passed by 7 h 30 min 15 s, or 27015 s, so the
// next one is 604800 - 27015 = 577785 s away. TUE 3 is 86400 - 27015 = 59385 s away and MON 12 is
// 5385 s away. Option words are accepted in other letter cases and reported in capitals: tue
// becomes TUE, Off becomes OFF.
INSTANTIATE_TEST_SUITE_P(
    Options, BbuSetStores,
    ::testing::Values(
        SetCase{"DelayOfAWeek", "bbu_type1.json", "/c0/bbu set learnDelayInterval=168",
                json::parse(R"x([["learnDelayInterval", "168 hour(s)"]])x"),
                {{"learn_delay_interval", 168}}},
        SetCase{"ModeOfTypeFive", "bbu_type5.json", "/c0/bbu set bbuMode=255",
                json::parse(R"x([["bbuMode", "255"]])x"), {{"bbu_mode", 255}}},
        SetCase{"WideModeOfTypeOne", "bbu_type1.json", "/c0/bbu set autolearnmode=3",
                json::parse(R"x([["autolearnmode", "3"]])x"), {{"auto_learn_mode", 3}}},
        SetCase{"ModuleAutoLearn", nullptr, "/c0/cg set autolearnmode=1",
                json::parse(R"x([["autolearnmode", "1"]])x"), {{"auto_learn_mode", 1}}},
        SetCase{"LearningOff", "bbu_type1.json", "/c0/bbu set learnStartTime=Off",
                json::parse(R"x([["learnStartTime", "OFF"]])x"),
                {{"auto_learn_mode", 1}, {"next_learn_time", 764650800}}},
        SetCase{"NextWeekSameDay", "bbu_type1.json", "/c0/bbu set learnStartTime=MON 3",
                json::parse(R"x([["learnStartTime", "MON 3"]])x"),
                {{"auto_learn_mode", 0}, {"next_learn_time", kFixtureNow + 577785}}},
        SetCase{"Tomorrow", "bbu_type1.json", "/c0/bbu set learnStartTime=tue 3",
                json::parse(R"x([["learnStartTime", "TUE 3"]])x"),
                {{"next_learn_time", kFixtureNow + 59385}}},
        // Both written whole: the second write carries the first change.
        SetCase{"TwoOptions", "bbu_type1.json",
                "/c0/bbu set learnDelayInterval=24 learnStartTime=MON 12",
                json::parse(R"x([["learnDelayInterval", "24 hour(s)"], ["learnStartTime", "MON 12"]])x"),
                {{"learn_delay_interval", 24}, {"next_learn_time", kFixtureNow + 5385}}}),
    [](const ::testing::TestParamInfo<SetCase> &info) { return info.param.name; });

// Both flags are read after the second command, so this also shows that sealing leaves the earlier
// sleep record in place.
TEST_F(BbuSet, SleepAndSealAreRecorded) {
  useFixture("bbu_type1.json");
  EXPECT_EQ(0, run("/c0/bbu set powermode=sleep")) << printed;
  EXPECT_EQ(0, run("/c0/bbu set writeaccess=sealed")) << printed;
  EXPECT_EQ(true, battery()["sleeping"]);
  EXPECT_EQ(true, battery()["sealed"]);
}

TEST_F(BbuSet, AFailedWriteIsReportedAndTheNextOptionStillRuns) {
  useFixture("bbu_type1.json");
  // A count of 1 makes only the first matching request fail. The write for the second option then
  // goes through, which is what gives one failed and one successful row.
  machine.addFault({{"opcode", "0x05050200"}, {"action", "status"}, {"status", 3}, {"count", 1}});
  int status = -1;
  const json doc = runJson("/c0/bbu set learnDelayInterval=12 autolearnmode=2", &status);
  // The exit status is that of the failed write, although the last option succeeded.
  EXPECT_EQ(3, status) << printed;
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  // The rows are compared whole, so the spelling of the keys matters: the failed row has Bbu-Prop
  // and the successful one BBU-Prop.
  EXPECT_EQ(json::parse(R"([
      {"Ctrl": 0, "Status": "Failed", "Bbu-Prop": "learnDelayInterval",
       "ErrMsg": "BBU set prop failed", "ErrCd": 3},
      {"Ctrl": 0, "Status": "Success", "BBU-Prop": "autolearnmode", "ErrMsg": "-", "ErrCd": 0}])"),
            doc["Command Status"]["Detailed Status"]);
  // The second write carried the first change too.
  EXPECT_EQ(12, properties()["learn_delay_interval"]);
  // The option after the failed one is stored as well, so a failed write does not end the loop
  // over the options.
  EXPECT_EQ(2, properties()["auto_learn_mode"]);
}

// Only the weekday option needs the clock, but it must be read before any option is written. The
// delay of 5 hours comes first on the command line and still must not reach the module.
TEST_F(BbuSet, AnUnreadableClockEndsTheCommand) {
  useFixture("bbu_type1.json");
  // No count is given here, unlike the single failure in the test above.
  machine.addFault({{"opcode", "0x01080201"}, {"action", "status"}, {"status", 12}});
  int status = 0;
  const json doc = runJson("/c0/bbu set learnDelayInterval=5 learnStartTime=MON 3", &status);
  EXPECT_EQ(12, status) << printed;
  EXPECT_EQ("BBU Mode not supported ", doc["Command Status"]["Description"]);
  // Still 0 rather than 5, which shows that nothing was written before the clock failed.
  EXPECT_EQ(0, properties()["learn_delay_interval"]);
}

// Starts a learn, sees it active, has a second start refused, then moves the clock past its end.
// The rows are picked by position, 3 for the active flag and 4 for the last status, so adding a
// row ahead of them in the view breaks this test.
TEST_F(BbuSet, TheLearnRunsOnTheClockAndEnds) {
  useFixture("bbu_type1.json");
  EXPECT_EQ(0, run("/c0/bbu start learn")) << printed;
  json learn = runJson("/c0/bbu show learn")["Response Data"]["BBU Learn"];
  EXPECT_EQ(json({{"Property", "Learn Cycle Active"}, {"Value", "Yes"}}), learn[3]) << learn;

  // A second one while it runs is refused by the module.
  int status = 0;
  const json again = runJson("/c0/bbu start learn", &status);
  // The module's own status, 50, becomes the exit status, while the message in the row is the
  // command's text.
  EXPECT_EQ(50, status) << printed;
  EXPECT_EQ("Start bbu learn failed", again["Command Status"]["Detailed Status"][0]["ErrMsg"]);

  // The fixture's learn takes two hours.
  machine.edit([](json &m) { m["clock"]["offset_ms"] = 7200 * 1000; });
  learn = runJson("/c0/bbu show learn")["Response Data"]["BBU Learn"];
  EXPECT_EQ(json({{"Property", "Learn Cycle Active"}, {"Value", "No"}}), learn[3]) << learn;
  // The offset of 7200 * 1000 ms moves the clock from 10:30:15 to 12:30:15, and that is the
  // completion time shown.
  EXPECT_EQ(json({{"Property", "Last Successful Learn status"},
                  {"Value", "Completed, MON, March 4, 2024 at 12:30:15"}}),
            learn[4]);
}

// The seconds to the next start from a broken-down local time (no zone involved).
struct StartCase {
  const char *name;
  int weekday, hour, minute, second;  // now
  // Day counts from Sunday as 0, like tm_wday, and at is a whole hour from 0 to 23.
  int day, at;                        // the start asked for
  int32_t seconds;
};

// Needs no emulated machine, since the function under test works on the broken-down time alone.
class LearnStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(LearnStart, IsTheNextOne) {
  const StartCase &c = GetParam();
  // Only the weekday and the time of day are filled in; the date stays zero. The result must
  // therefore not depend on the date members.
  struct tm now = {};
  now.tm_wday = c.weekday;
  now.tm_hour = c.hour;
  now.tm_min = c.minute;
  now.tm_sec = c.second;
  EXPECT_EQ(c.seconds, StBbuCp::secondsToLearnStart(now, c.day, c.at));
}

// A start is at least one second and at most a full week ahead, never 0: at 10:00:00 exactly, a
// start at 10 gives 604800. Going back in the week wraps round: from Wednesday 23:59:59 to Sunday
// 0:00 is 4 * 86400 - 86399 = 259201.
INSTANTIATE_TEST_SUITE_P(
    Weekdays, LearnStart,
    ::testing::Values(StartCase{"SameDayEarlierHour", 1, 10, 30, 15, 1, 3, 577785},
                      StartCase{"NextDay", 1, 10, 30, 15, 2, 3, 59385},
                      StartCase{"SameDayLaterHour", 1, 10, 30, 15, 1, 12, 5385},
                      StartCase{"SameHourStarted", 1, 10, 30, 15, 1, 10, 602985},
                      // At the hour's minute 0: next week, like a started hour.
                      StartCase{"SameHourAtMinuteZero", 1, 10, 0, 5, 1, 10, 604795},
                      StartCase{"SameHourAtItsFirstSecond", 1, 10, 0, 0, 1, 10, 604800},
                      StartCase{"EarlierWeekday", 3, 23, 59, 59, 0, 0, 259201},
                      StartCase{"Saturday", 0, 0, 0, 0, 6, 23, 601200}),
    [](const ::testing::TestParamInfo<StartCase> &info) { return info.param.name; });

// The stored next learn time, in time zones with and without summer time.
struct NextLearnCase {
  const char *name;
  const char *zone;
  uint32_t now;  // controller clock, firmware time
  int day, hour;
  // An absolute firmware time, not a distance like the seconds in StartCase.
  uint32_t next;
};

class NextLearn : public ::testing::TestWithParam<NextLearnCase> {};

TEST_P(NextLearn, CountsFromTheControllerClock) {
  const NextLearnCase &c = GetParam();
  // Must be in force before the calls below, because both work from the process's local zone and
  // neither takes a zone as an argument.
  ScopedTimeZone zone(c.zone);
  EXPECT_EQ(c.next, StBbuCp::nextLearnTime(c.now, c.day, c.hour));
  // The bias belongs to the zone and not to the date: the winter case expects 3600 too. The first
  // letter is enough to tell UTC0 from the Central European zone.
  EXPECT_EQ(c.zone[0] == 'U' ? 0 : 3600, StBbuCp::getDstBias());
}

// A POSIX zone rule: one hour ahead of UTC, summer time from the last Sunday of March to the last
// Sunday of October, ending at 3:00. Spelled out in full, it does not rely on the host's zone
// database.
const char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";
// Monday 2024-07-01 10:30:15 and Monday 2024-01-08 10:30:15, firmware time.
constexpr uint32_t kSummerMonday = 773145015;
// Both dates are Mondays at the same time of day as the pinned clock, so the distances worked out
// for it apply here unchanged.
constexpr uint32_t kWinterMonday = 758025015;

// In the summer case the result is 773145015 + 5385 = 773150400, which reads as 12:00 on the
// firmware's own scale, the hour asked for. A shift applied on one side only would put it 3600
// seconds off.
INSTANTIATE_TEST_SUITE_P(
    Zones, NextLearn,
    ::testing::Values(
        NextLearnCase{"Utc", "UTC0", kFixtureNow, 1, 3, kFixtureNow + 577785},
        NextLearnCase{"WinterHasNoShift", kCentralEurope, kWinterMonday, 2, 3,
                      kWinterMonday + 59385},
        // In summer the clock's seconds read an hour ahead, and a start in summer time is
        // moved one shift later: the two cancel out at the hour asked for.
        NextLearnCase{"SummerStartIsShifted", kCentralEurope, kSummerMonday, 1, 12,
                      kSummerMonday + 5385}),
    [](const ::testing::TestParamInfo<NextLearnCase> &info) { return info.param.name; });

// The checks are in a helper shared with the show command's test, so a change there affects both.
TEST(BbuSetCreate, ServesOnlyTheFirmwareFrameControllers) {
  command_test::expectRaidProcessor<StBbuCp>(31);
}

}  // namespace

}  // namespace bbu_set_test
