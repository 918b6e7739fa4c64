// Controller profiles and the auto-configuration behaviour on the emulated controller: the
// profile table, the profile chosen for the next restart and the refusals that send nothing;
// the behaviour mode and its options written in one record, and the reads whose failure
// writes nothing.
#include <cstring>
#include <string>
#include <vector>

#include "emu/request_trace.h"
#include "tests/commands/command_run.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/opcodes.h"

namespace profile_personality_test {

namespace {

using J = nlohmann::json;

// Copies the traced requests with this opcode in the order they were sent, so tests can index
// them: first the reads, then the write. Calling emu::startRequestTrace() again starts from an
// empty trace, which lets a test count the requests of one command alone.
std::vector<emu::TracedRequest> requestsOf(uint32_t opcode) {
  std::vector<emu::TracedRequest> found;
  for (const emu::TracedRequest &r : emu::requestTrace()) {
    if (r.opcode == opcode) found.push_back(r);
  }
  return found;
}

// Reads the 32-bit word at the given index in host byte order; index 1 is bytes 4 to 7. The copy
// avoids reading a uint32_t through a byte pointer that may not be aligned. The mailbox must hold
// at least 4 * index + 4 bytes.
uint32_t word(const std::vector<uint8_t> &mailbox, size_t index) {
  uint32_t w = 0;
  std::memcpy(&w, mailbox.data() + 4 * index, 4);
  return w;
}

class Profiles : public command_test::CommandRun {
 protected:
  // The base SetUp comes first because it prepares the machine that the profile fixture then
  // replaces. The show command runs last, so whatever a first command adds to the state is already
  // there when a test takes its snapshot.
  void SetUp() override {
    CommandRun::SetUp();
    machine.setState(test_support::fixtureJson("ctrl_profiles.json"));
    run("/c0 show");  // the machine as a first run leaves it
  }
  void TearDown() override {
    emu::stopRequestTrace();
    CommandRun::TearDown();
  }
  // The controller addressed as /c0 sits at index 1 of the ports list. The result is a copy, so it
  // must be fetched again after a command to see what that command changed.
  J controllerState() { return machine.state()["ports"][1]["controller"]; }
  // "Curr" and "Pend" of each row, as "1:YN" texts.
  std::vector<std::string> marks() {
    std::vector<std::string> out;
    J doc = runJson("/c0 show profile");
    for (const J &row : doc["Response Data"]["Controller Properties"]) {
      // The leftmost operand is a std::string, so the single characters are appended as text and
      // not added as integers. Curr "Yes" and Pend "No" on profile 1 give "1:YN".
      out.push_back(row["ProfID"].get<std::string>() + ":" + row["Curr"].get<std::string>()[0] +
                    row["Pend"].get<std::string>()[0]);
    }
    return out;
  }
};

class Personality : public command_test::CommandRun {
 protected:
  void SetUp() override {
    CommandRun::SetUp();
    run("/c0 show");
  }
  void TearDown() override {
    emu::stopRequestTrace();
    CommandRun::TearDown();
  }
  J autoConfig() { return machine.state()["ports"][1]["controller"]["auto_config"]; }
  // State values may be JSON numbers or texts. Base 0 lets the prefix decide how a text is read,
  // so "0x10" gives 16 and "10" gives 10.
  static uint64_t number(const J &value) {
    return value.is_string() ? std::stoull(value.get<std::string>(), nullptr, 0) : value.get<uint64_t>();
  }
};

}  // namespace

TEST_F(Profiles, TheTableHasTwelveColumnsAndTheLegend) {
  // Starts at -1 so that a status never written back cannot pass for success.
  int exit = -1;
  J doc = runJson("/c0 show profile", &exit);
  EXPECT_EQ(0, exit);
  const J rows = doc["Response Data"]["Controller Properties"];
  ASSERT_EQ(4u, rows.size());
  // The row is compared as a whole object, so a missing, renamed or additional column fails the
  // test as well as a wrong value.
  const J first = {{"Mode", "RAID"},   {"ProfID", "1"},     {"MaxPhyDrv", 240}, {"MaxLD", 64},
                   {"MaxPCIeDev", 32}, {"MaxAHCIDev", 0},   {"Dflt", "Yes"},    {"Curr", "Yes"},
                   {"Optm", "Yes"},    {"Pend", "No"},      {"WBSup", "Yes"},   {"Cmp", "Yes"}};
  EXPECT_EQ(first, rows[0]);
  // Mode 8 reads eHBA on an OEM type 2 controller; an unknown mode is Undefined.
  EXPECT_EQ("eHBA", rows[1]["Mode"]);
  EXPECT_EQ("HBA", rows[2]["Mode"]);
  EXPECT_EQ("Undefined", rows[3]["Mode"]);
  // The legend follows the table in the text form.
  run("/c0 show profile");
  EXPECT_NE(std::string::npos, printed.find("ProfID=Profile ID|MaxPhyDrv=Maximum Physical Drives"));
  // The profile records stay as they are and the OEM alone changes, yet row 1 now reads JBOD
  // instead of eHBA. The word therefore depends on the OEM as well as on the stored mode.
  reportOem(1);
  EXPECT_EQ("JBOD", runJson("/c0 show profile")["Response Data"]["Controller Properties"][1]["Mode"]);
}

TEST_F(Profiles, TheChosenProfileIsPendingUntilTheRestart) {
  int exit = -1;
  J doc = runJson("/c0 set profile profileid=2", &exit);
  EXPECT_EQ(0, exit);
  EXPECT_EQ("ProfileID 2 has been set. Please reboot the system for the changes to take effect",
            doc["Command Status"]["Description"]);
  // Setting a profile moves no "Curr" mark: profile 1 still runs and profile 2 is pending. After
  // the restart the pending mark is gone and profile 2 is current.
  EXPECT_EQ((std::vector<std::string>{"1:YN", "2:NY", "3:NN", "4:NN"}), marks());
  EXPECT_EQ(0, run("/c0 restart")) << printed;
  EXPECT_EQ((std::vector<std::string>{"1:NN", "2:YN", "3:NN", "4:NN"}), marks());
  // The comma operator finishes the command before exit is read, so the comparison sees the status
  // of this run and not the one left by an earlier command.
  EXPECT_EQ(0, (runJson("/c0 set profile profileid=3", &exit), exit));
  // The running profile while another is pending is sent, and withdraws it.
  EXPECT_EQ(0, (runJson("/c0 set profile profileid=2", &exit), exit));
  EXPECT_EQ((std::vector<std::string>{"1:NN", "2:YN", "3:NN", "4:NN"}), marks());
}

TEST_F(Profiles, RefusalsSendNothing) {
  struct Case {
    const char *command;
    int exit;
    const char *description;
    // Changes the controller before the command runs; nullptr leaves the fixture as loaded.
    std::function<void(J &)> controller;
  };
  // Profile 1 is running with nothing pending, so asking for it succeeds without a request, unlike
  // the pending case in the test above. The two capability words differ in bit 2: with 0x7115
  // profiles can be shown but not set, and with 0x7111 the show is refused too.
  const Case cases[] = {
      {"/c0 set profile profileid=1", 0, "No change in profile settings", nullptr},
      {"/c0 set profile profileid=256", 255, "Invalid profile id", nullptr},
      // 65536 is 0 in 16 bits: the typed number is what is checked.
      {"/c0 set profile profileid=65536", 255, "Invalid profile id", nullptr},
      {"/c0 set profile profileid=2", 255, "Set profile not supported",
       [](J &c) { c["adapter_operations6"] = "0x00007115"; }},
      {"/c0 set profile profileid=2", 255, "Profile management operations are not supported",
       [](J &c) { c["adapter_operations6"] = "0x00007111"; }},
      {"/c0 show profile", 255, "Profile management operations are not supported",
       [](J &c) { c["adapter_operations6"] = "0x00007111"; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    // Reloading the fixture keeps a capability word edited by one case from reaching the next.
    machine.setState(test_support::fixtureJson("ctrl_profiles.json"));
    if (c.controller) editController(c.controller);
    // This warm-up run comes before the snapshot and the trace, so neither its requests nor its
    // state changes count against the command under test.
    run("/c0 show");
    const std::string before = stateText();
    emu::startRequestTrace();
    int exit = -1;
    J doc = runJson(c.command, &exit);
    EXPECT_EQ(c.exit, exit);
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]);
    EXPECT_TRUE(requestsOf(VX_DCMD_CTRL_PERSONALITY_SET).empty());
    EXPECT_EQ(before, stateText());
  }
}

// Id 9 is within the range the command accepts but is not among the four profiles. The request
// therefore goes out and the exit status is the firmware's 3, not the 255 of the command's own
// refusals, and no requested profile is stored.
TEST_F(Profiles, AnUnlistedIdIsTheFirmwaresToRefuse) {
  int exit = -1;
  J doc = runJson("/c0 set profile profileid=9", &exit);
  EXPECT_EQ(3, exit);
  EXPECT_FALSE(controllerState().contains("requested_profile"));
}

TEST_F(Profiles, TheWalkFollowsTheStrideAndStaysInItsBuffer) {
  // recordSize is the stride the controller reports between records, and rows is how many the show
  // must print. A stride of 64 with 100 records spans 6400 bytes and 200 with 300 spans 60000;
  // strides of 8, 19 and 0 end in a refusal with no rows.
  struct Case {
    int recordSize;
    size_t count;
    int exit;
    size_t rows;
  };
  // More than 64 records, a stride past 64 bytes, and strides too small for the fields.
  for (const Case &c : {Case{64, 100, 0, 100}, Case{80, 3, 0, 3}, Case{200, 300, 0, 300},
                        Case{8, 3, 255, 0}, Case{19, 3, 255, 0}, Case{0, 2, 255, 0}}) {
    SCOPED_TRACE(c.recordSize);
    editController([&c](J &ctrl) {
      J list = J::array();
      for (size_t i = 0; i < c.count; ++i) {
        // Each record carries its own index as its drive count, so the last of 100 rows must read
        // 99. A walk with the wrong stride would land on other bytes and show another number.
        list.push_back({{"profile_id", i + 1}, {"mode", 1}, {"max_physical_drives", i}});
      }
      ctrl["profiles"] = {{"record_size", c.recordSize}, {"list", list}};
    });
    int exit = -1;
    J doc = runJson("/c0 show profile", &exit);
    EXPECT_EQ(c.exit, exit);
    // A refused show may carry no object here, and value() throws on anything but an object, so
    // the type is tested first.
    const J rows = doc["Response Data"].is_object()
                       ? doc["Response Data"].value("Controller Properties", J::array())
                       : J::array();
    ASSERT_EQ(c.rows, rows.size());
    // With no rows expected, c.rows - 1 would wrap round to a huge index.
    if (c.rows != 0) {
      EXPECT_EQ(c.count - 1, rows[c.rows - 1]["MaxPhyDrv"].get<size_t>());
    }
  }
}

TEST_F(Profiles, NoProfilesShowNothingAndSucceed) {
  editController([](J &c) { c["profiles"]["list"] = J::array(); });
  int exit = -1;
  J doc = runJson("/c0 show profile", &exit);
  EXPECT_EQ(0, exit);
  EXPECT_FALSE(doc["Response Data"].is_object() && doc["Response Data"].contains("Controller Properties"));
  run("/c0 show profile");
  EXPECT_EQ(std::string::npos, printed.find("ProfID=Profile ID"));
}

TEST_F(Personality, BehaviourAndOptionsAreWrittenInOneRecord) {
  emu::startRequestTrace();
  int exit = -1;
  J doc = runJson("/c0 set personality behavior=jbod sesmgmt=on", &exit);
  EXPECT_EQ(0, exit);
  EXPECT_EQ("Set personality property success", doc["Command Status"]["Description"]);
  const J rows = doc["Response Data"]["Controller Properties"];
  EXPECT_EQ((J{{{"Ctrl", 0}, {"Method", "Behavior Mode"}, {"Result", "JBOD"}},
               {{"Ctrl", 0}, {"Method", "SES Management"}, {"Result", "ON"}}}),
            rows);
  // The behaviour jbod is stored as mode 6. SES management is kept inverted in bit 2 of the second
  // options word: "on" leaves the bit clear and "off" sets it to 4, as the second command below
  // shows.
  EXPECT_EQ(6u, number(autoConfig()["auto_pd_cache"]));
  EXPECT_EQ(0u, number(autoConfig()["auto_cfg_options2"]) & 4);
  // One read of the current record, one of mode 6, one write (word 0 = 1).
  const auto sent = requestsOf(VX_DCMD_CFG_AUTO_CONFIG_PARAMS);
  ASSERT_EQ(3u, sent.size());
  EXPECT_EQ(6u, word(sent[1].mailbox, 1));
  EXPECT_EQ(1u, word(sent[2].mailbox, 0));
  // The same mode again is not read again.
  emu::startRequestTrace();
  runJson("/c0 set personality behavior=jbod sesmgmt=off", &exit);
  // The two requests are the read of the current record and the write. The record already holds
  // mode 6, so the read of that mode's own record is left out.
  EXPECT_EQ(2u, requestsOf(VX_DCMD_CFG_AUTO_CONFIG_PARAMS).size());
  EXPECT_EQ(4u, number(autoConfig()["auto_cfg_options2"]) & 4);
}

TEST_F(Personality, EachOptionSetsItsBits) {
  struct Case {
    const char *options;
    const char *label;
    // The bits of auto_cfg_options to compare. A mask wider than the expected value also proves
    // the neighbouring bit clear: lowlatency=low must give 1 under mask 3. It also keeps out bits
    // that earlier cases may have left, since the machine is not reset between cases.
    uint64_t mask;
    uint64_t options1;
    uint64_t options2;
  };
  const Case cases[] = {
      {"securesed=on", "Auto Secure JBOD SED", 0, 0, 0x2},
      {"multipath=on", "Multipath", 0x100, 0x100, 0},
      {"multiinit=on", "Multi Init", 0x400, 0x400, 0},
      {"failpdonreadme=on", "Fail Pd On Read Error", 0x800, 0x800, 0},
      {"lowlatency=low", "Low Latency", 0x3, 0x1, 0},
      {"discardpinnedcache=6", "Discard PinnedCache ", 0x3000, 0x2000, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.options);
    int exit = -1;
    J doc = runJson(std::string("/c0 set personality behavior=none ") + c.options, &exit);
    EXPECT_EQ(0, exit) << printed;
    // Row 0 is the behaviour itself, so the option's row is at index 1.
    EXPECT_EQ(c.label, doc["Response Data"]["Controller Properties"][1]["Method"]);
    EXPECT_EQ(c.options1, number(autoConfig()["auto_cfg_options"]) & c.mask);
    if (c.options2 != 0) {
      EXPECT_EQ(c.options2, number(autoConfig()["auto_cfg_options2"]) & c.options2);
    }
  }
}

TEST_F(Personality, ImmediateWhereTheModeForbidsItWritesNothing) {
  const std::string before = stateText();
  emu::startRequestTrace();
  int exit = -1;
  J doc = runJson("/c0 set personality behavior=jbod sesmgmt=on immediate", &exit);
  EXPECT_EQ(255, exit);
  EXPECT_EQ("Option Immediate is not supported in this behavior mode.", doc["Command Status"]["Description"]);
  EXPECT_EQ(before, stateText());
  // A mode that allows it is written with word 0 = 2.
  editController([](J &c) {
    c["auto_config"]["auto_cfg_options2"] = 1;
    c["auto_config"]["modes"] = J::array({{{"mode", 6}, {"auto_cfg_options2", 1}}});
  });
  emu::startRequestTrace();
  EXPECT_EQ(0, (runJson("/c0 set personality behavior=jbod sesmgmt=on immediate", &exit), exit)) << printed;
  const auto sent = requestsOf(VX_DCMD_CFG_AUTO_CONFIG_PARAMS);
  ASSERT_FALSE(sent.empty());
  // The write follows the reads, so it is the last request with this opcode. Word 0 tells the
  // kinds apart: 0 for a read, 1 for a plain write and 2 for an immediate one.
  EXPECT_EQ(2u, word(sent.back().mailbox, 0));
  // The firmware refuses immediate for a mode whose record forbids it.
  editController([](J &c) { c["auto_config"]["modes"][0]["auto_cfg_options2"] = 0; c["auto_config"]["auto_pd_cache"] = 0; });
  EXPECT_EQ(3, (runJson("/c0 set personality behavior=jbod sesmgmt=on immediate", &exit), exit)) << printed;
}

TEST_F(Personality, AFailedReadWritesNothing) {
  struct Case {
    const char *name;
    J mailbox;
    const char *method;
  };
  const Case cases[] = {
      {"the current record", {{"0", 0}, {"4", 0}}, "Personality Options"},
      {"the new mode's record", {{"0", 0}, {"4", 6}}, "Behavior Mode"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the fault of the case before, so that just one of the two reads fails.
    machine.edit([](J &m) { m["faults"] = J::array(); });
    // The mailbox keys are byte offsets: "0" is word 0, which is 0 for a read, and "4" is word 1,
    // which is the mode asked for. A write has a non-zero word 0 and does not match, so one sent
    // by mistake would get past this fault and be caught by the checks below.
    machine.addFault({{"opcode", "0x04070100"}, {"mailbox", c.mailbox}, {"action", "status"}, {"status", 12}});
    const std::string before = stateText();
    emu::startRequestTrace();
    int exit = -1;
    J doc = runJson("/c0 set personality behavior=jbod sesmgmt=on", &exit);
    EXPECT_EQ(12, exit);
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
    const J rows = statusRows(doc);
    ASSERT_EQ(1u, rows.size());
    // The method names the read that failed, which shows that the command stopped at the intended
    // step.
    EXPECT_EQ(c.method, rows[0]["Method"]);
    EXPECT_EQ(12, rows[0]["ErrCd"]);
    for (const emu::TracedRequest &r : requestsOf(VX_DCMD_CFG_AUTO_CONFIG_PARAMS)) {
      EXPECT_EQ(0u, word(r.mailbox, 0)) << "a write was sent";
    }
    EXPECT_EQ(before, stateText());
  }
}

}  // namespace profile_personality_test
