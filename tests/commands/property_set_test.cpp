// "/cx set <property>=<value> ...", the controller property set command, run as the program
// runs it against the emulated machine: what the controller keeps afterwards, what the next
// show reads back, the requests sent, and the refusals that must change nothing.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/controller/st_ct_pr_cp.h"
#include "emu/emulator.h"
#include "emu/json_access.h"
#include "tests/commands/command_run.h"
#include "wire/vki/opcodes.h"

namespace property_set_test {

namespace {

// Base of the property tests. A test runs a command line, then looks at the result from three
// sides: the stored state through property() and bit(), the text a later show prints through
// shown(), and the number of requests through writes(). The helpers fetch the state or run the
// show anew on each call, so they can be used again after every command.
class PropertySet : public command_test::CommandRun {
 protected:
  void SetUp() override {
    command_test::CommandRun::SetUp();
    // The state file exists from the first command on.
    ASSERT_EQ(0, run("/c0 show rebuildrate"));
  }
  nlohmann::json controllerState() { return machine.state()["ports"][1]["controller"]; }
  nlohmann::json properties() { return controllerState()["properties"]; }

  // Takes a JSON number or a text; base 0 reads "0x2000" as 8192 by its prefix. Anything that is
  // neither, such as null, makes the conversion throw.
  static uint64_t number(const nlohmann::json &value) {
    if (value.is_string()) return std::stoull(value.get<std::string>(), nullptr, 0);
    return value.get<uint64_t>();
  }
  // A field missing from the state reads as null and throws, so a misspelt name fails the test
  // instead of reading as 0.
  uint64_t property(const char *field) { return number(properties()[field]); }
  // Bits count from 0, so bit 13 is the one with the value 0x2000.
  bool bit(const char *field, unsigned b) { return ((property(field) >> b) & 1u) != 0; }

  // The number of requests with this opcode since the last emu::resetEmulatorStats(). Tests reset
  // right before the command they measure, because SetUp and earlier show commands send requests
  // too. An opcode that was not sent has no entry and counts as 0.
  uint64_t writes(uint32_t opcode) {
    const auto stats = emu::emulatorStats();
    auto it = stats.byOpcode.find(opcode);
    return it == stats.byOpcode.end() ? 0 : it->second;
  }

  // The value the show command gives the label, or "" when it shows no such row.
  std::string shown(const std::string &keywords, const std::string &label) {
    // The show must answer with a "Response Data" object, since value() throws on anything else;
    // an object without the property table gives "".
    nlohmann::json document = runJson("/c0 show " + keywords);
    for (const auto &row : document["Response Data"].value("Controller Properties", nlohmann::json::array())) {
      if (row.value("Ctrl_Prop", "") == label) return row.value("Value", "");
    }
    return "";
  }

  // Makes the next request with this opcode on port 1 answer the given status. The count of 1 uses
  // the fault up, so later commands reach the controller again.
  void failWrite(uint32_t opcode, uint32_t status) {
    machine.addFault({{"port", 1}, {"opcode", emu::hexText(opcode)}, {"action", "status"},
                      {"status", status}, {"count", 1}});
  }

  // Runs a command that must be refused: "Failure", a non-zero exit, the state file unchanged
  // byte for byte. The failure rows.
  std::string refusedDescription(const std::string &line) {
    // Checks just the unchanged state and returns the text for the command as a whole, for
    // refusals that are judged by that text. The exit status and the "Failure" word are checked in
    // refused().
    const std::string before = stateText();
    nlohmann::json document = runJson(line);
    EXPECT_TRUE(before == stateText()) << line;
    return document["Command Status"].value("Description", "");
  }

  // Returns the failure rows, so that a test can check the label, message and code of the option
  // that was refused.
  nlohmann::json refused(const std::string &line) {
    const std::string before = stateText();
    int status = 0;
    nlohmann::json document = runJson(line, &status);
    EXPECT_NE(0, status) << line;
    EXPECT_EQ("Failure", document["Command Status"].value("Status", "")) << line;
    EXPECT_TRUE(before == stateText()) << line;
    return statusRows(document);
  }
};

TEST_F(PropertySet, IsTheSetCommandOfTheRaidControllers) {
  command_test::expectRaidProcessor<StCtPrCp>(27);
}

TEST_F(PropertySet, TwoBatchedOptionsGoInOneWriteAndTheNextShowReadsThem) {
  emu::resetEmulatorStats();
  int status = -1;
  nlohmann::json document = runJson("/c0 set rebuildrate=60 ncq=on", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("Success", document["Command Status"]["Status"]);
  // Two inner objects make an array of two rows, in the order the options were typed. For a single
  // row the additional pair of braces is still needed, or the value would be an object instead of
  // an array holding one.
  EXPECT_EQ((nlohmann::json{{{"Ctrl_Prop", "Rebuildrate"}, {"Value", "60%"}},
                            {{"Ctrl_Prop", "NCQ"}, {"Value", "ON"}}}),
            document["Response Data"]["Controller Properties"]);
  EXPECT_EQ(1u, writes(VX_DCMD_CTRL_SET_PROPERTIES));
  EXPECT_EQ(60u, property("rebuild_rate"));
  // The bit is stored inverted: NCQ "on" leaves bit 4 clear.
  EXPECT_FALSE(bit("on_off_properties", 4));
  EXPECT_EQ("60%", shown("rebuildrate", "Rebuildrate"));
  EXPECT_EQ("ON", shown("ncq", "NCQ"));
}

TEST_F(PropertySet, RefusedValuesChangeNothing) {
  struct Case {
    const char *line;
    const char *label;
    const char *message;
  };
  // Most values lie one step past a bound, such as 101 for a limit of 100, or 65536, which would
  // be 0 if cut to 16 bits. The dates have the right shape but name no real moment: month 13, hour
  // 24, and 29 February in 2023 and 2031, which are not leap years.
  const Case cases[] = {
      {"/c0 set rebuildrate=101", "Rebuildrate", "range 0<=val<=100"},
      {"/c0 set smartpollinterval=-1", "SmartPollInterval",
       "Valid range for SmartPollInterval is from 0 to 65535"},
      {"/c0 set cacheflushint=256", "Cache Flush Interval",
       "Valid range for Cache flush interval is from 0 to 255"},
      {"/c0 set smartpollinterval=65536", "SmartPollInterval",
       "Valid range for SmartPollInterval is from 0 to 65535"},
      {"/c0 set coercion=3", "Coercion Mode", "Valid range for Coercion mode is from 0 to 2"},
      {"/c0 set perfmode=2", "Perf Mode",
       "Valid range for Performance tuning parameter is from 0 to 1"},
      // Wider than its byte: refused, never stored cut to 44.
      {"/c0 set perfmode=1 maxflushlines=300", "Max Flush Lines",
       "Valid range for Max Flush Lines is from 0 to 255"},
      {"/c0 set time=19991231 23:59:59", "Time", "Year should be greater than or equal to 2000"},
      {"/c0 set time=20241399 09:05:00", "Time", "Invalid Time"},
      {"/c0 set time=20230229 09:05:00", "Time", "Invalid Time"},
      {"/c0 set time=20240307 24:05:00", "Time", "Invalid Time"},
      {"/c0 set cc starttime=2031/02/29 02", "CC Starttime", "Invalid Time"},
      {"/c0 set patrolread delay=65536", "PR delay",
       "Invalid value provided! Valid range is from 0 to 65535"},
  };
  for (const Case &c : cases) {
    emu::resetEmulatorStats();
    const nlohmann::json rows = refused(c.line);
    ASSERT_EQ(1u, rows.size()) << c.line;
    // The whole row is compared, with 255 as the code of the command's own refusals.
    EXPECT_EQ((nlohmann::json{{"Ctrl", 0}, {"Status", "Failed"}, {"Ctrl_Prop", c.label},
                              {"Value", "-"}, {"ErrMsg", c.message}, {"ErrCd", 255}}),
              rows[0])
        << c.line;
    // An unchanged state alone would not prove this, because writing back the same values leaves
    // the state as it was. The counter shows that no write was sent.
    EXPECT_EQ(0u, writes(VX_DCMD_CTRL_SET_PROPERTIES)) << c.line;
  }
}

TEST_F(PropertySet, BoundsAreAccepted) {
  for (const char *line : {"/c0 set rebuildrate=100", "/c0 set rebuildrate=0",
                           "/c0 set cacheflushint=255", "/c0 set smartpollinterval=65535",
                           "/c0 set eccbucketleakrate=65535", "/c0 set coercion=2"}) {
    EXPECT_EQ(0, run(line)) << line << printed;
  }
  // The rate was set to 100 and then to 0, so 0 here shows that the lower bound was stored and not
  // taken for a missing value.
  EXPECT_EQ(0u, property("rebuild_rate"));
  EXPECT_EQ(255u, property("cache_flush_interval"));
  EXPECT_EQ(65535u, property("pred_fail_poll_interval"));
  EXPECT_EQ(65535u, property("ecc_bucket_leak_rate"));
  EXPECT_EQ(2u, property("coercion_mode"));
}

// An option written at once no longer keeps the batch from being written: what is printed is
// what happened, in either order.
TEST_F(PropertySet, BatchedChangesAreWrittenBesideBiosChanges) {
  // The first line has the batched option before the BIOS change and the second has it after. The
  // values 31 and 32 differ, so the rate read below must come from the second line.
  for (const char *line : {"/c0 set rebuildrate=31 bios state=off",
                           "/c0 set bios state=on rebuildrate=32"}) {
    EXPECT_EQ(0, run(line)) << line << printed;
  }
  EXPECT_EQ(32u, property("rebuild_rate"));
  // The emulated firmware refuses BIOS data whose bytes do not sum to 0: it was taken.
  EXPECT_EQ(0u, number(controllerState()["bios"]["bios_disable"]));
  EXPECT_EQ("ON", shown("bios", "Basic Input/Output System (BIOS)"));
}

TEST_F(PropertySet, AFailedWriteShowsItsRowAndNoneOfTheBatch) {
  const std::string before = stateText();
  // Status 3 comes back as the exit status and as the row's ErrCd. The row has "-" for its
  // property because one write carried both options, so the failure belongs to neither alone.
  failWrite(VX_DCMD_CTRL_SET_PROPERTIES, 3);
  int status = 0;
  nlohmann::json document = runJson("/c0 set rebuildrate=45 ncq=off", &status);
  EXPECT_EQ(3, status);
  EXPECT_EQ("Failure", document["Command Status"]["Status"]);
  EXPECT_EQ("invalid arguments ", document["Command Status"]["Description"]);
  EXPECT_EQ((nlohmann::json{{{"Ctrl", 0}, {"Status", "Failed"}, {"Ctrl_Prop", "-"}, {"Value", "-"},
                             {"ErrMsg", "Failed to set controller properties"}, {"ErrCd", 3}}}),
            statusRows(document));
  // Both options had been accepted before the write failed. Their rows must not appear, as nothing
  // was stored.
  EXPECT_FALSE(document.contains("Response Data"));
  EXPECT_NE(45u, property("rebuild_rate"));
}

TEST_F(PropertySet, AWriteThatNeedsARebootSucceeds) {
  // Status 116 is not treated as a failure: the command exits 0, shows the option's row and asks
  // for a reboot in the description.
  failWrite(VX_DCMD_CTRL_SET_PROPERTIES, 116);
  int status = -1;
  nlohmann::json document = runJson("/c0 set rebuildrate=45", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("Please reboot the system for the changes to take effect",
            document["Command Status"]["Description"]);
  EXPECT_EQ((nlohmann::json{{{"Ctrl_Prop", "Rebuildrate"}, {"Value", "45%"}}}),
            document["Response Data"]["Controller Properties"]);
}

TEST_F(PropertySet, ARefusalBesideAGoodOptionFailsTheCommand) {
  int status = 0;
  // 200 is out of range and is refused, while the good option beside it is still written and
  // shown. The command as a whole fails with 255, so a failing exit status does not mean that
  // nothing changed.
  nlohmann::json document = runJson("/c0 set rebuildrate=200 bgirate=40", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Failure", document["Command Status"]["Status"]);
  EXPECT_EQ(40u, property("bgi_rate"));
  EXPECT_EQ((nlohmann::json{{{"Ctrl_Prop", "BGI Rate"}, {"Value", "40%"}}}),
            document["Response Data"]["Controller Properties"]);
}

TEST_F(PropertySet, ConsistencyCheckSchedule) {
  // Mode 0 is the state in which cc=seq counts as enabling the check, which is what makes the
  // start time necessary.
  editController([](nlohmann::json &c) { c["cc_schedule"]["mode"] = 0; });
  // Enabling without a start time is refused.
  nlohmann::json rows = refused("/c0 set cc=seq delay=24");
  EXPECT_EQ("Set start time while enabling CC", rows[0]["ErrMsg"]);

  int status = -1;
  nlohmann::json document = runJson("/c0 set cc=seq starttime=2030/01/01 02 delay=24", &status);
  EXPECT_EQ(0, status) << document.dump();
  EXPECT_EQ((nlohmann::json{{{"Ctrl_Prop", "CC Mode"}, {"Value", "SEQ"}},
                            {{"Ctrl_Prop", "CC Starttime"}, {"Value", "2030/01/01 02:00:00"}},
                            {{"Ctrl_Prop", "CC delay"}, {"Value", "24"}}}),
            document["Response Data"]["Controller Properties"]);
  EXPECT_EQ("Sequential", shown("cc", "CC Operation Mode"));
  // The same moment is written in two ways: the set command answers 2030/01/01 02:00:00 with the
  // year first, the show 01/01/2030, 02:00:00 with the month first. The hour typed as 02 is filled
  // up with zero minutes and seconds.
  EXPECT_EQ("01/01/2030, 02:00:00", shown("cc", "CC Next Starttime"));
  EXPECT_EQ("24", shown("cc", "CC Execution Delay"));
  // A leap day of a leap year is a real start.
  EXPECT_EQ(0, run("/c0 set cc starttime=2032/02/29 05")) << printed;
  EXPECT_EQ("02/29/2032, 05:00:00", shown("cc", "CC Next Starttime"));
}

TEST_F(PropertySet, ExclusionListsTakeTheVirtualDrivesThereAre) {
  int status = 0;
  // The machine has virtual drives 0 and 1. The range is handled drive by drive: 0 and 1 are
  // stored and shown as successes, 2 gets its own failure row, and the command ends with a
  // non-zero status.
  nlohmann::json document = runJson("/c0 set cc excludevd=0-2", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ((nlohmann::json{{{"Ctrl_Prop", "CC ExcludeVD(0)"}, {"Value", "Success"}},
                            {{"Ctrl_Prop", "CC ExcludeVD(1)"}, {"Value", "Success"}}}),
            document["Response Data"]["Controller Properties"]);
  ASSERT_EQ(1u, statusRows(document).size());
  EXPECT_EQ("CC ExcludeVD(2)", statusRows(document)[0]["Ctrl_Prop"]);
  EXPECT_EQ("Invalid VD Number", statusRows(document)[0]["ErrMsg"]);
  EXPECT_EQ((nlohmann::json{0, 1}), controllerState()["cc_schedule"]["lds"]);

  EXPECT_EQ(0, run("/c0 set patrolread excludevd=1")) << printed;
  // The braces build the array [1], not the number 1.
  EXPECT_EQ((nlohmann::json{1}), controllerState()["patrol_read"]["excluded_lds"]);
  EXPECT_EQ(0, run("/c0 set patrolread excludevd=none")) << printed;
  EXPECT_EQ(nlohmann::json::array(), controllerState()["patrol_read"]["excluded_lds"]);
}

TEST_F(PropertySet, PatrolReadSettings) {
  EXPECT_EQ(0, run("/c0 set patrolread mode=auto maxconcurrentpd=4 delay=12")) << printed;
  const nlohmann::json pr = controllerState()["patrol_read"];
  EXPECT_EQ(0u, number(pr["mode"]));
  EXPECT_EQ(4u, number(pr["max_concurrent_pd"]));
  // The delay is typed in hours and stored in seconds: 12 becomes 43200.
  EXPECT_EQ(12u * 3600, number(pr["exec_freq"]));
  EXPECT_EQ(0, run("/c0 set patrolread=off")) << printed;
  EXPECT_EQ(2u, number(controllerState()["patrol_read"]["mode"]));
}

TEST_F(PropertySet, PersonalityChangeWaitsForAReboot) {
  useFixture("prop_personality.json");
  editController([](nlohmann::json &c) {
    c["personality"] = 1;
    c["requested_personality"] = 0;
  });
  int status = -1;
  nlohmann::json document = runJson("/c0 set personality=hba", &status);
  EXPECT_EQ(0, status) << document.dump();
  EXPECT_EQ((nlohmann::json{{{"Ctrl_Prop", "Set Personality"},
                             {"Value", "HBA (Reboot the system for the change to take effect.)"}}}),
            document["Response Data"]["Controller Properties"]);
  // The new personality goes to the requested field as 2, to take effect at the reboot.
  EXPECT_EQ(2u, number(controllerState()["requested_personality"]));
  // A personality the current one may not change to.
  editController([](nlohmann::json &c) { c["personality"] = 2; });
  const nlohmann::json rows = refused("/c0 set personality=ehba");
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ(118, rows[0]["ErrCd"]);
  EXPECT_EQ("EHBA (The requested operation is not possible at this time.)", rows[0]["ErrMsg"]);
  // A word of the other OEM's vocabulary is no personality here.
  EXPECT_EQ("Invalid input", refusedDescription("/c0 set personality=jbod"));
}

TEST_F(PropertySet, JbodOffAsksForForceWhileAJbodDriveHoldsPartitions) {
  patch("pd_jbod_partitioned.json");
  // 0x2000 is bit 13, so JBOD starts out on and the refused command has something to turn off.
  editController([](nlohmann::json &c) { c["properties"]["on_off_properties"] = 0x2000; });
  const nlohmann::json rows = refused("/c0 set jbod=off");
  EXPECT_EQ("Drive has OS/FS! Use -force option to confirm", rows[0]["ErrMsg"]);
  EXPECT_TRUE(bit("on_off_properties", 13));
  // The drive still holds its partitions; force alone makes the difference to the refusal above.
  EXPECT_EQ(0, run("/c0 set jbod=off force")) << printed;
  EXPECT_FALSE(bit("on_off_properties", 13));
}

TEST_F(PropertySet, FirmwareDebugLevelIsSentAsItsTwoHalves) {
  // The first eight digits after the prefix are the high word, the rest the low word.
  EXPECT_EQ(0, run("/c0 set debug type=1 option=1 level=0x123456789")) << printed;
  const nlohmann::json debug = controllerState()["fw_debug"];
  EXPECT_EQ(1u, number(debug["type"]));
  EXPECT_EQ(1u, number(debug["option"]));
  // The text is split by digit position and not by numeric value: "12345678" becomes the high word
  // and the remaining "9" the low word. Read as one number it would be 0x123456789, which is not
  // what is sent.
  EXPECT_EQ(0x1234567800000009ull, number(debug["level"]));
}

TEST_F(PropertySet, ANotHexadecimalLevelEndsTheCommandBeforeAnyWrite) {
  const std::string before = stateText();
  emu::resetEmulatorStats();
  // The rebuild rate is good and comes first, but batched options are written after the whole line
  // has been read. The bad level ends the command before that, so the rate is not stored either.
  EXPECT_EQ(1, run("/c0 set rebuildrate=20 debug type=1 option=1 level=12G4"));
  EXPECT_NE(std::string::npos, printed.find("Given String is not a valid number!")) << printed;
  EXPECT_TRUE(before == stateText());
  EXPECT_EQ(0u, writes(VX_DCMD_CTRL_SET_PROPERTIES));
}

TEST_F(PropertySet, HexadecimalLevelsSplitIntoHighAndLowWords) {
  // Up to 8 characters (the prefix counts) are the low word alone; 9 to 16 give the first
  // eight digits after the prefix to the high word and the rest to the low word; longer texts
  // are refused untouched. A character that is no digit ends the reading: the half being read
  // keeps the digits before it, a half not reached reads 0 (unchanged below 9 characters).
  struct Case {
    const char *text;
    // result is 1 for a text read to its end and 0 for a refused one; low and high are the words
    // expected afterwards, even when the text is refused.
    uint32_t result, low, high;
  };
  // "0x12345678" has ten characters with its prefix, so its eight digits fill the high word and
  // the low word is 0. "0x123456789012345" has seventeen and is refused for its length.
  // "1234567890G" fills the high word, then reads 90 into the low word before the G ends it with
  // result 0.
  const Case cases[] = {
      {"1A", 1, 0x1A, 7},
      {"0x1A", 1, 0x1A, 7},
      {"0x123456", 1, 0x123456, 7},
      {"123456789", 1, 0x9, 0x12345678},
      {"0x12345678", 1, 0, 0x12345678},
      {"0XFFFFFFFFFFFFFF", 1, 0xFFFFFF, 0xFFFFFFFF},
      {"fedcba9876543210", 1, 0x76543210, 0xFEDCBA98},
      {"12345678901234567", 0, 7, 7},
      {"0x12345678901234", 1, 0x901234, 0x12345678},
      {"0x123456789012345", 0, 7, 7},
      {"12G4", 0, 0x12, 7},
      {"12345G789", 0, 0, 0x12345},
      {"1234567890G", 0, 0x90, 0x12345678},
      {"", 1, 0, 7},
  };
  for (const Case &c : cases) {
    // Both words start at 7, a value no case reads from its text, so a 7 afterwards means that
    // parseHex left the word untouched.
    uint32_t low = 7;
    uint32_t high = 7;
    EXPECT_EQ(c.result, StCtPrCp::parseHex(c.text, &low, &high)) << c.text;
    EXPECT_EQ(c.low, low) << c.text;
    EXPECT_EQ(c.high, high) << c.text;
  }
}

TEST_F(PropertySet, ControllerTimeTakesTheDateGiven) {
  EXPECT_EQ(0, run("/c0 set time=20240307 09:05:00")) << printed;
  EXPECT_EQ(0u, printed.find("CLI Version")) << printed;
  const std::string time = shown("time", "Time");
  // The comparison stops at the minute, so the seconds may move on between the two commands.
  EXPECT_EQ(0u, time.find("2024/03/07 09:05")) << time;
}

// Leaving the SSDs out of patrol read answers its row whatever the drive-class write says:
// while SSD patrol read is already off that write is refused, and off is what was asked.
TEST_F(PropertySet, SsdsLeftOutOfPatrolReadWhileAlreadyOff) {
  // Bit 6 is cleared to put SSD patrol read in its off state. The mask is widened to 64 bits
  // before it is inverted; inverted as a 32-bit value it would clear the upper half of the word as
  // well.
  const uint64_t switches = property("on_off_properties") & ~uint64_t{1u << 6};
  editController([&](nlohmann::json &c) { c["properties"]["on_off_properties"] = switches; });
  int status = -1;
  const nlohmann::json doc = runJson("/c0 set patrolread=on mode=auto includessds=off", &status);
  EXPECT_EQ(0, status) << printed;
  const nlohmann::json rows = doc["Response Data"]["Controller Properties"];
  EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(),
                                  nlohmann::json{{"Ctrl_Prop", "PR IncludeSSDs"}, {"Value", "OFF"}}))
      << rows;
  EXPECT_FALSE(bit("on_off_properties", 6));
}

// A sub-option refused after the mode ends the option with the mode stored and shown.
TEST_F(PropertySet, APerfModeStaysWhenASubOptionAfterItIsRefused) {
  // Here the mode stays stored although the command fails. That differs from perfmode=1 with
  // maxflushlines=300 in the refused values above, where the state does not change at all.
  int status = 0;
  const nlohmann::json doc = runJson("/c0 set perfmode=1 numiostoorder=30", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ((nlohmann::json{{{"Ctrl_Prop", "Perf Mode"}, {"Value", "1"}}}),
            doc["Response Data"]["Controller Properties"]);
  const nlohmann::json rows = statusRows(doc);
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("Number Order IOs", rows[0]["Ctrl_Prop"]);
  EXPECT_EQ("numOrderIOs is an Invalid option", rows[0]["ErrMsg"]);
  EXPECT_EQ(1u, property("perf_mode") & 3u);
}

// A controller without JBOD support refuses under the label the option before left.
TEST_F(PropertySet, TheJbodRefusalCarriesTheLabelBeforeIt) {
  // Clearing bit 11 of this capability word takes JBOD support away from the controller.
  const uint64_t ops3 = number(controllerState()["adapter_operations3"]) & ~uint64_t{1u << 11};
  editController([&](nlohmann::json &c) { c["adapter_operations3"] = ops3; });
  const struct {
    const char *line;
    const char *label;
  } cases[] = {{"/c0 set jbod=on", ""}, {"/c0 set rebuildrate=30 jbod=on", "Rebuildrate"}};
  for (const auto &c : cases) {
    const nlohmann::json doc = runJson(c.line);
    const nlohmann::json rows = statusRows(doc);
    ASSERT_EQ(1u, rows.size()) << c.line << printed;
    EXPECT_EQ(c.label, rows[0]["Ctrl_Prop"]) << c.line;
    EXPECT_EQ("Controller does not support JBOD", rows[0]["ErrMsg"]) << c.line;
  }
}

// An OEM-3 controller in the machine (here on a port after the served one) puts the run under
// the alternate terminology: the set texts take its words.
TEST_F(PropertySet, TheSetTextsTakeTheWordsOfTheTerminologyInUse) {
  machine.edit([](nlohmann::json &m) {
    m["ports"].push_back({{"port", 4}, {"driver", "vxraid"},
                          {"pci", {{"bus", 94}, {"device", 0}, {"function", 0}}},
                          {"controller", {{"product_name", "Vantorix VX-4810-8e"}, {"oem", 3}}}});
  });
  nlohmann::json rows = refused("/c0 set reconrate=101");
  ASSERT_EQ(1u, rows.size());
  // The same option answers as "ReconRate" under the usual terminology; the label and the range
  // message both change their words here.
  EXPECT_EQ("TransRate", rows[0]["Ctrl_Prop"]);
  EXPECT_EQ("Valid range for Transformation is from 0 to 100", rows[0]["ErrMsg"]);
  EXPECT_EQ(0, run("/c0 set restorehotspare=on J")) << printed;
  // The usual label is "restoreHot SpareOnInsertion"; the alternate terminology drops "Hot" from
  // the name.
  EXPECT_NE(std::string::npos, printed.find("\"restoreSpareOnInsertion\"")) << printed;
  const uint64_t ops3 = number(controllerState()["adapter_operations3"]) & ~uint64_t{1};
  editController([&](nlohmann::json &c) { c["adapter_operations3"] = ops3; });
  rows = refused("/c0 set pi state=on");
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ("Controller does not support Data Integrity", rows[0]["ErrMsg"]);
}

TEST_F(PropertySet, AlarmStates) {
  EXPECT_EQ(0, run("/c0 set alarm=silence")) << printed;
  // Silence is a stored state of its own, 2, and not the same as turning the alarm off.
  EXPECT_EQ(2u, number(controllerState()["alarm"]));
  EXPECT_EQ(0, run("/c0 set alarm=off")) << printed;
  EXPECT_EQ("OFF", shown("alarm", "Alarm"));
  // Without this entry the controller has no alarm to set, and the refusal carries code 34 instead
  // of the 255 of a value out of range.
  editController([](nlohmann::json &c) { c.erase("alarm"); });
  const nlohmann::json rows = refused("/c0 set alarm=on");
  EXPECT_EQ(34, rows[0]["ErrCd"]);
}

// Each batched on/off option set on and then off: the field or bit the controller keeps, and
// the show keyword's row.
TEST_F(PropertySet, BatchedOptionsRoundTrip) {
  struct Case {
    const char *option;  // set as <option>=on / =off
    const char *field;
    int bitIndex;        // -1: the whole field
    // The raw values expected after "on" and after "off". Several settings are stored inverted:
    // ncq "on" leaves its bit at 0, while jbod "on" sets its bit to 1. The show must print ON and
    // OFF the right way round in both kinds.
    uint64_t on, off;
    const char *show, *label, *shownOn, *shownOff;
  };
  const Case cases[] = {
      {"ncq", "on_off_properties", 4, 0, 1, "ncq", "NCQ", "ON", "OFF"},
      {"autorebuild", "auto_rebuild", -1, 0, 1, "autorebuild", "AutoRebuild", "ON", "OFF"},
      {"batterywarning", "battery_warning", -1, 0, 1, "batterywarning", "BatteryWarning", "ON", "OFF"},
      {"abortcconerror", "abort_cc_on_error", -1, 1, 0, "abortcconerror", "AbortCCOnError", "ON", "OFF"},
      {"maintainpdfailhistory", "maint_pd_fail_history", -1, 1, 0, "maintainpdfailhistory",
       "maintainPdFailHistory", "ON", "OFF"},
      {"restorehotspare", "restore_hot_spare_on_insert", -1, 1, 0, "restorehotspare",
       "restoreHot SpareOnInsertion", "ON", "OFF"},
      {"loadbalancemode", "load_balance_mode", -1, 0, 1, "loadbalancemode", "Load Balance", "ON", "OFF"},
      {"cachebypass", "on_off_properties", 14, 0, 1, "cachebypass", "Cache By Pass", "ON", "OFF"},
      {"ocr", "on_off_properties", 10, 0, 1, "ocr", "Online Controller Reset", "ON", "OFF"},
      {"bootwithpinnedcache", "on_off_properties", 11, 1, 0, "bootwithpinnedcache",
       "Boot With Pinned Cache", "ON", "OFF"},
      {"activityforlocate", "on_off_properties", 15, 1, 0, "activityforlocate",
       "Use Disk Activity For Locate", "ON", "OFF"},
      {"usefdeonlyencrypt", "on_off_properties", 3, 1, 0, "usefdeonlyencrypt",
       "Use FDE Only Encrypt", "ON", "OFF"},
      {"prcorrectunconfiguredareas", "on_off_properties", 2, 1, 0, "prcorrectunconfiguredareas",
       "PR Correct UnConfigured Areas", "ON", "OFF"},
      {"sgpioforce", "on_off_properties", 21, 1, 0, "sgpioforce", "SGPIOFORCE", "ON", "OFF"},
      {"foreignautoimport", "on_off_properties", 8, 1, 0, "foreignautoimport", "ForeignAutoImport",
       "ON", "OFF"},
      {"failpdonsmarterror", "on_off_properties", 23, 1, 0, "failpdonsmarterror",
       "failPdOnSmartError", "ON", "OFF"},
      {"jbod", "on_off_properties", 13, 1, 0, "jbod", "JBOD", "ON", "OFF"},
  };
  for (const Case &c : cases) {
    // Setting on and then off makes at least one of the two commands change the stored value,
    // whatever it was at the start.
    for (bool on : {true, false}) {
      const std::string line = std::string("/c0 set ") + c.option + (on ? "=on" : "=off");
      ASSERT_EQ(0, run(line)) << line << printed;
      // A negative index compares the whole field; otherwise the bit is shifted down, so that both
      // kinds compare with 0 or 1.
      const uint64_t kept = c.bitIndex < 0 ? property(c.field)
                                           : (property(c.field) >> c.bitIndex) & 1u;
      EXPECT_EQ(on ? c.on : c.off, kept) << line;
      EXPECT_EQ(on ? c.shownOn : c.shownOff, shown(c.show, c.label)) << line;
    }
  }
}

TEST_F(PropertySet, NumericOptionsRoundTrip) {
  struct Case {
    const char *line;
    const char *field;
    uint64_t kept;
    const char *show, *label, *shownValue;
  };
  // No two cases use the same number, so a value that ended up in another option's field would not
  // match. The show adds the unit: a percent sign, "second(s)" or "sec", or nothing for plain
  // counts.
  const Case cases[] = {
      {"/c0 set bgirate=41", "bgi_rate", 41, "bgirate", "BGI Rate", "41%"},
      {"/c0 set ccrate=42", "cc_rate", 42, "ccrate", "CC Rate", "42%"},
      {"/c0 set prrate=43", "patrol_read_rate", 43, "prrate", "Patrol Read Rate", "43%"},
      {"/c0 set reconrate=44", "recon_rate", 44, "reconrate", "ReconRate", "44%"},
      {"/c0 set spinupdelay=7", "spinup_delay", 7, "spinupdelay", "Spin Up Delay", "7 second(s)"},
      {"/c0 set spinupdrivecount=3", "spinup_drive_count", 3, "spinupdrivecount",
       "Spin Up Drive Count", "3"},
      {"/c0 set eccbucketsize=9", "ecc_bucket_size", 9, "eccbucketsize", "EccBucketSize", "9"},
      {"/c0 set cacheflushint=6", "cache_flush_interval", 6, "cacheflushint",
       "Cache Flush Interval", "6 sec"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(0, run(c.line)) << c.line << printed;
    EXPECT_EQ(c.kept, property(c.field)) << c.line;
    EXPECT_EQ(c.shownValue, shown(c.show, c.label)) << c.line;
  }
}

TEST_F(PropertySet, BiosOptionsWriteTheBootErrorMode) {
  struct Case {
    const char *line;
    uint64_t mode;
  };
  // Different options share one stored mode: stoponerror=on and bios mode=soe both give 0, and
  // headlesscontinueonerror=on and bios mode=ie both give 2.
  const Case cases[] = {{"/c0 set stoponerror=on", 0}, {"/c0 set stoponerror=off", 1},
                        {"/c0 set headlesscontinueonerror=on", 2}, {"/c0 set headlesssafemode=on", 3},
                        {"/c0 set bios mode=soe", 0}, {"/c0 set bios mode=ie", 2}};
  for (const Case &c : cases) {
    emu::resetEmulatorStats();
    ASSERT_EQ(0, run(c.line)) << c.line << printed;
    EXPECT_EQ(c.mode, number(controllerState()["bios"]["continue_on_error"])) << c.line;
    EXPECT_EQ(1u, writes(VX_DCMD_CTRL_BIOS_DATA_SET)) << c.line;
    // BIOS options go out in their own request. With no batched option on the line, the property
    // write must not be sent.
    EXPECT_EQ(0u, writes(VX_DCMD_CTRL_SET_PROPERTIES)) << c.line;
  }
  // Automatic boot selection reads back as it was set.
  for (const char *value : {"on", "off"}) {
    ASSERT_EQ(0, run(std::string("/c0 set bios abs=") + value)) << printed;
    EXPECT_EQ(std::string(value) == "on" ? "ON" : "OFF", shown("bios", "Auto Boot Select(ABS)"));
  }
}

TEST_F(PropertySet, CopybackTypes) {
  EXPECT_EQ(0, run("/c0 set copyback=off type=ctrl")) << printed;
  // Bit 0 is inverted: set means that copyback is off. The smartssd type needs copyback on, so it
  // is refused here and accepted once type=ctrl has been turned on again.
  EXPECT_TRUE(bit("on_off_properties", 0));
  const nlohmann::json rows = refused("/c0 set copyback=on type=smartssd");
  EXPECT_EQ("Copyback is in disabled state", rows[0]["ErrMsg"]);
  EXPECT_EQ(0, run("/c0 set copyback=on type=ctrl")) << printed;
  EXPECT_EQ(0, run("/c0 set copyback=on type=smartssd")) << printed;
  EXPECT_TRUE(bit("on_off_properties", 5));
  EXPECT_EQ(0, run("/c0 set copyback=off type=all")) << printed;
  // type=all sets the inverted bit 0 and clears bits 1 and 5, which are set when their types are
  // on.
  EXPECT_TRUE(bit("on_off_properties", 0));
  EXPECT_FALSE(bit("on_off_properties", 1));
  EXPECT_FALSE(bit("on_off_properties", 5));
}

TEST_F(PropertySet, DriveFailureEventOptions) {
  EXPECT_EQ(0, run("/c0 set pdfaileventoptions detectiontype=2 correctiveaction=1 errorthreshold=3"))
      << printed;
  // Three settings share one value: the detection type in the lowest two bits, the corrective
  // action in bit 2 and the error threshold from bit 4 up. 2, 1 and 3 give 2 + 4 + 48 = 54, or
  // 0x36; the mask 0x37 leaves out the bits not set here. A detection type of 4 would not fit its
  // two bits.
  EXPECT_EQ(2u | 4u | (3u << 4), property("pd_degraded_settings") & 0x37u);
  const nlohmann::json rows = refused("/c0 set pdfaileventoptions detectiontype=4");
  EXPECT_EQ("Drive Failure Event Options", rows[0]["Ctrl_Prop"]);
}

TEST_F(PropertySet, DirectSettingsReachTheController) {
  EXPECT_EQ(0, run("/c0 set directpdmapping=on")) << printed;
  // These settings are kept outside the properties record, each in a part of the controller state
  // of its own, so property() cannot read them.
  EXPECT_EQ(1u, number(controllerState()["mfc_defaults"]["direct_pd_mapping"]));
  EXPECT_EQ(0, run("/c0 set dpm=on")) << printed;
  EXPECT_EQ(1u, number(controllerState()["dpm"]["state"]));
  EXPECT_EQ("ON", shown("dpm", "DPMENABLE"));
}

}  // namespace

}  // namespace property_set_test
