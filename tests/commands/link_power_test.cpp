// The PCIe link configuration ("/cx show|set linkconfig"), the drive power-saving settings
// ("/cx show|set gw") and the connector multiplexers ("/cx/mx show|set mode="), run as the
// program runs them against the emulated machine.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "access/vki_requests.h"
#include "commands/controller/ct_mode_mux_cp.h"
#include "commands/controller/link_config.h"
#include "emu/emulator.h"
#include "emu/json_access.h"
#include "emu/request_trace.h"
#include "emu/vki/ctrl/link_config.h"
#include "tests/commands/command_run.h"
#include "wire/vki/opcodes.h"

namespace link_power_test {

namespace {

using nlohmann::json;

// Runs the three command families on the emulated controller at port 1. A test usually picks a
// fixture, changes the controller's state or scripts a fault, runs a command, and then checks both
// the printed document and the stored state, since either can be wrong alone.
class LinkPower : public command_test::CommandRun {
 protected:
  // A copy of the state at the time of the call, so it has to be called again after a command to
  // see what was written.
  json controllerState() { return machine.state()["ports"][1]["controller"]; }
  // The state may hold a property as a number or as text. Base 0 lets the text's prefix decide the
  // radix, so "0x10" reads as 16 and "10" as 10.
  uint64_t property(const char *field) {
    const json value = controllerState()["properties"][field];
    return value.is_string() ? std::stoull(value.get<std::string>(), nullptr, 0) : value.get<uint64_t>();
  }
  // Counts the commands with this opcode since the counters were last reset. An opcode that was
  // not sent has no entry and counts as 0. The iterator points into the local copy, which has to
  // outlive it.
  uint64_t sent(uint32_t opcode) {
    const auto stats = emu::emulatorStats();
    auto it = stats.byOpcode.find(opcode);
    return it == stats.byOpcode.end() ? 0 : it->second;
  }
  // Scripts a single firmware status for an opcode. With count 1, the next matching command takes
  // it and later ones get the emulator's own answer. A non-zero "after" first lets that many
  // through, so after=1 hits the second.
  void fail(uint32_t opcode, uint32_t status, uint32_t after = 0) {
    json fault = {{"port", 1}, {"opcode", emu::hexText(opcode)}, {"action", "status"},
                  {"status", status}, {"count", 1}};
    if (after > 0) fault["after"] = after;
    machine.addFault(fault);
  }
  // Value of each row of "Controller Properties", by label, in order.
  static std::vector<std::pair<std::string, std::string>> rows(const json &document) {
    // Pairs in a vector keep the order of the rows and any repeated label, which a map would lose.
    // A missing table gives an empty list, but "Response Data" itself must be there, because [] on
    // a const document cannot add it.
    std::vector<std::pair<std::string, std::string>> out;
    for (const json &row : document["Response Data"].value("Controller Properties", json::array())) {
      out.emplace_back(row.value("Ctrl_Prop", ""), row.value("Value", ""));
    }
    return out;
  }
  // The same shape for the detailed status rows, with the error message in place of the value. A
  // row that lacks either member gives an empty string for it.
  static std::vector<std::pair<std::string, std::string>> failures(const json &document) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const json &row : statusRows(document)) {
      out.emplace_back(row.value("Ctrl_Prop", ""), row.value("ErrMsg", ""));
    }
    return out;
  }
  // A command that must change nothing: "Failure", a non-zero exit, the state file unchanged
  // byte for byte. Its document.
  json refused(const std::string &line) {
    // The state is captured before the run. It is compared later with EXPECT_TRUE instead of
    // EXPECT_EQ, so a mismatch reports the command line and not two whole state files.
    const std::string before = stateText();
    int status = 0;
    json document = runJson(line, &status);
    EXPECT_NE(0, status) << line;
    EXPECT_EQ("Failure", document["Command Status"].value("Status", "")) << line;
    EXPECT_TRUE(before == stateText()) << line;
    return document;
  }
  static std::string description(const json &document) {
    return document["Command Status"].value("Description", "");
  }
  // A connector mode failure: the bare description (null: a row), or one row with the
  // message; no mode rows either way.
  void expectMuxFailure(const json &document, const char *text, const char *message, const std::string &line) {
    // Exactly one of text and message is meant to be set. With text, the failure must have no
    // detailed row; with message, it must have a single one.
    if (text != nullptr) {
      EXPECT_EQ(text, description(document)) << line;
      EXPECT_TRUE(statusRows(document).empty()) << line;
    } else {
      // ASSERT guards the index below, but it leaves this helper only; the calling test goes on.
      ASSERT_EQ(1u, statusRows(document).size()) << line;
      EXPECT_EQ(message, statusRows(document)[0]["ErrMsg"]) << line;
      EXPECT_FALSE(document.value("Response Data", json::object()).contains("Mux Info")) << line;
    }
  }
};

using Rows = std::vector<std::pair<std::string, std::string>>;

// ---- The lane ranges ----

TEST(LaneRangeText, LinksFollowEachOtherFromTheFirstLane) {
  // The count is given apart from the widths, so a case can make the two disagree.
  struct Case {
    uint16_t first;
    std::vector<uint8_t> widths;
    uint8_t count;
    const char *text;
  };
  // Each link starts where the one before ended. Widths 2, 2 and 4 from lane 0 cover 0-1, 2-3 and
  // 4-7; width 8 from lane 8 ends at 8 + 8 - 1 = 15. A count of 0 gives an empty text even though
  // widths are filled in.
  const Case cases[] = {
      {8, {8}, 1, "8-15:x8"},
      {0, {2, 2, 4}, 3, "0-1:x2,2-3:x2,4-7:x4"},
      {0, {4, 4}, 0, ""},
      // A count past the 16 widths an entry holds shows those 16.
      {0, std::vector<uint8_t>(16, 1), 200,
       "0-0:x1,1-1:x1,2-2:x1,3-3:x1,4-4:x1,5-5:x1,6-6:x1,7-7:x1,8-8:x1,9-9:x1,10-10:x1,"
       "11-11:x1,12-12:x1,13-13:x1,14-14:x1,15-15:x1"},
  };
  for (const Case &c : cases) {
    // The zeroed entry leaves unused widths at 0. The loop below does not check its bound, so a
    // case may list at most the 16 widths an entry holds.
    VX_PCIE_LINK_CFG_INFO entry = {};
    entry.link_count = c.count;
    for (size_t k = 0; k < c.widths.size(); ++k) entry.link_width[k] = c.widths[k];
    EXPECT_EQ(c.text, laneRangeText(c.first, entry)) << c.text;
  }
}

// ---- show linkconfig ----

TEST_F(LinkPower, TheConfigurationsInForcePendingAndOfferedAreShownPerSwitch) {
  useFixture("link_homogeneous.json");
  int status = -1;
  nlohmann::ordered_json document = runOrdered("/c0 show linkconfig", &status);
  EXPECT_EQ(0, status);
  // Both switches run configuration 1, but the second one's ranges go on from lane 8.
  // Configuration 1 is missing from "Available Config" because it is in force.
  const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(R"({
    "Current Config": [{"Conn": "C0, C1", "ConfigID": 1, "LinkConfig": "0-3:x4,4-7:x4"},
                       {"Conn": "C2, C3", "ConfigID": 1, "LinkConfig": "8-11:x4,12-15:x4"}],
    "Link Configuration": "Homogeneous",
    "Available Config": [{"ConfigID": 0, "LinkConfig": "0-7:x8"},
                         {"ConfigID": 2, "LinkConfig": "0-1:x2,2-3:x2,4-7:x4"}]})");
  EXPECT_EQ(expected, document["Response Data"]);

  // A pending configuration is offered still; it is listed on its switch and as available.
  useFixture("link_pending.json");
  document = runOrdered("/c0 show linkconfig");
  EXPECT_EQ(nlohmann::ordered_json::parse(
                R"([{"Conn": "C0, C1", "ConfigID": 2, "LinkConfig": "0-1:x2,2-3:x2,4-7:x4"}])"),
            document["Response Data"]["Pending Config"]);
  // The offered list still holds two entries, so being pending does not take a configuration off
  // it, unlike being in force.
  EXPECT_EQ(2u, document["Response Data"]["Available Config"].size());
}

TEST_F(LinkPower, ASwitchPastTheLaneTableHasNoConnectorAndIsNotReadPastIt) {
  useFixture("link_switch3.json");
  json document = runJson("/c0 show linkconfig");
  // This switch's lanes, 24-31, lie outside the lane table. Its row is still shown, with an empty
  // connector name.
  EXPECT_EQ((json{{{"Conn", ""}, {"ConfigID", 0}, {"LinkConfig", "24-31:x8"}}}),
            document["Response Data"]["Current Config"]);
  // A lane table that claims more lanes than it holds is read within its room.
  VX_PCIE_LANE_CONNECTIONS lanes = {};
  // The claimed 200 lanes are more than the table's VX_PCIE_MAX_LANES entries, so a reader that
  // trusted the count would run past the end.
  lanes.count = 200;
  // All lanes are first marked 255, which shows as no connector; then lane 1 alone gets connector
  // 1.
  for (uint32_t l = 0; l < VX_PCIE_MAX_LANES; ++l) lanes.lane[l].lane_connector_index = 255;
  lanes.lane[1].lane_connector_index = 1;
  json fault = test_support::replyFault(1, VX_DCMD_PCIE_GET_LANE_CONNECTIONS, &lanes, sizeof lanes);
  machine.addFault(fault);
  // One current configuration means one switch, whose lanes begin at 0 and so include the lane set
  // above.
  editController([](json &c) { c["pcie_link_config"]["current"] = {1}; });
  document = runJson("/c0 show linkconfig");
  // The first lane has no connector: only the second's name, with no separator before it.
  EXPECT_EQ("C1", document["Response Data"]["Current Config"][0]["Conn"]);
}

TEST_F(LinkPower, EveryEntryIsMarkedAndUnknownModesHaveAText) {
  useFixture("link_homogeneous.json");
  // The configuration in force is the last of 40, with id 39. That lies beyond what a 32-bit mask
  // could mark, so a narrow mark would leave 39 in the available list. Mode 5 has no text of its
  // own and shows as "Unknown".
  editController([](json &c) {
    json configs = json::array();
    for (int id = 0; id < 40; ++id) configs.push_back({{"id", id}, {"widths", {8}}});
    c["pcie_link_config"] = {{"mode", 5}, {"current", {39}}, {"configs", configs}};
  });
  json document = runJson("/c0 show linkconfig");
  EXPECT_EQ("Unknown", document["Response Data"]["Link Configuration"]);
  EXPECT_EQ(1u, document["Response Data"]["Current Config"].size());
  const json &available = document["Response Data"]["Available Config"];
  // 40 configurations less the one in force leaves 39.
  ASSERT_EQ(39u, available.size());
  for (const json &entry : available) EXPECT_NE(39, entry["ConfigID"]);

  // Nothing offered: the mode alone (the second read asks for the 48-byte head).
  editController([](json &c) { c["pcie_link_config"] = {{"mode", 1}}; });
  emu::startRequestTrace();
  document = runJson("/c0 show linkconfig");
  std::vector<uint32_t> lengths;
  for (const emu::TracedRequest &r : emu::requestTrace()) {
    // The trace holds the requests of the whole run, so other opcodes are skipped. What remains is
    // the data length of each configuration read, in the order sent.
    if (r.opcode == VX_DCMD_PCIE_LINK_CONFIG_GET) lengths.push_back(r.dataLength);
  }
  emu::stopRequestTrace();
  // The command reads the configuration twice. With nothing offered, the second request is 48
  // bytes long, shorter than the first one's 80.
  EXPECT_EQ((std::vector<uint32_t>{80, 48}), lengths);
  // Comparing the whole object shows that the empty tables are left out and not printed empty.
  EXPECT_EQ((json{{"Link Configuration", "Homogeneous"}}), document["Response Data"]);
}

TEST_F(LinkPower, AShowWithoutLaneConfigurationOrWithAFailedReadFails) {
  struct Case {
    const char *fixture;
    uint32_t failing;  // opcode, 0 for none
    uint32_t after;
    const char *text;
  };
  // The show reads the link configuration twice and the two failures have different texts: after=0
  // breaks the first read, after=1 lets it pass and breaks the second. The texts are compared
  // exactly, spelling included.
  const Case cases[] = {
      {"link_no_lane_support.json", 0, 0, "Controller does not support Lane Configuration"},
      {"link_homogeneous.json", VX_DCMD_PCIE_LINK_CONFIG_GET, 0,
       "Failed to retrieve link config information"},
      {"link_homogeneous.json", VX_DCMD_PCIE_LINK_CONFIG_GET, 1, "Failed to connect with Adatpter"},
      {"link_homogeneous.json", VX_DCMD_PCIE_GET_LANE_CONNECTIONS, 0,
       "Failed to connect with Adatpter"},
  };
  for (const Case &c : cases) {
    useFixture(c.fixture);
    // The fault is scripted after the fixture is in place and before the command runs. Each one is
    // used up by a single request.
    if (c.failing != 0) fail(c.failing, 3, c.after);
    int status = 0;
    // A later keyword still runs; the failure is what is printed and the exit.
    json document = runJson("/c0 show linkconfig rebuildrate", &status);
    EXPECT_NE(0, status) << c.text;
    EXPECT_EQ("Failure", document["Command Status"]["Status"]) << c.text;
    EXPECT_EQ(c.text, description(document));
  }
}

// ---- set linkconfig ----

TEST_F(LinkPower, AChosenConfigurationIsPendingUntilTheRestart) {
  useFixture("link_homogeneous.json");
  // Clears the counters so that the checks below see this command's writes alone.
  emu::resetEmulatorStats();
  int status = -1;
  nlohmann::ordered_json document = runOrdered("/c0 set linkconfig configid=2", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("Success", document["Command Status"]["Status"]);
  EXPECT_EQ("System reboot required", document["Command Status"]["Description"]);
  EXPECT_EQ(nlohmann::ordered_json::parse(
                R"([{"Ctrl": 0, "Status": "Success", "LinkCfgId": 2,
                     "Description": "Status ok and reboot is required to take effect"}])"),
            document["Response Data"]["Controller Properties"]);
  // The choice travels in its own command; the general controller properties are not written.
  EXPECT_EQ(0u, sent(VX_DCMD_CTRL_SET_PROPERTIES));
  // No conname was given, and the first mailbox byte is then 255.
  EXPECT_EQ(255, emu::emulatorStats().lastDcmd.at(VX_DCMD_PCIE_LINK_CONFIG_SET).mailbox[0]);
  // The new configuration waits once for each of the two switches, while the current ones stay as
  // they were.
  EXPECT_EQ((json{2, 2}), controllerState()["pcie_link_config"]["pending"]);

  json shown = runJson("/c0 show linkconfig");
  EXPECT_EQ(2u, shown["Response Data"]["Pending Config"].size());
  EXPECT_EQ(2u, shown["Response Data"]["Available Config"].size());

  // The restart brings it into force.
  machine.edit([](json &m) { emu::linkConfigAfterRestart(m["ports"][1]["controller"]); });
  // The edit above applies the emulator's restart step straight to the state. The pending
  // configuration then becomes the current one and the pending list disappears.
  shown = runJson("/c0 show linkconfig");
  EXPECT_EQ("0-1:x2,2-3:x2,4-7:x4", shown["Response Data"]["Current Config"][0]["LinkConfig"]);
  EXPECT_FALSE(shown["Response Data"].contains("Pending Config"));

  // The connector names are echoed.
  document = runOrdered("/c0 set linkconfig conname=c0,c1 configid=1");
  // The echo joins the names with an apostrophe where the command line had a comma.
  EXPECT_EQ("c0'c1", document["Response Data"]["Controller Properties"][0]["ConnName"]);
}

TEST_F(LinkPower, ALinkConfigurationThatCannotBeTakenChangesNothing) {
  struct Case {
    const char *fixture;
    const char *line;
    const char *text;
    int mode;  // -1: the fixture's
  };
  // Each line fails for a reason of its own: an id not offered, a mode that forbids the change, or
  // a controller without the feature. The mode column overrides the fixture's to reach the texts
  // for modes 0 and 5.
  const Case cases[] = {
      {"link_homogeneous.json", "/c0 set linkconfig configid=9", "Invalid config index", -1},
      // Only the low byte would reach the controller: 258 is no configuration 2.
      {"link_homogeneous.json", "/c0 set linkconfig configid=258", "Invalid config index", -1},
      {"link_heterogeneous.json", "/c0 set linkconfig configid=1",
       "Heterogeneous link configuration not supported", -1},
      {"link_homogeneous.json", "/c0 set linkconfig configid=1",
       "Link Configuration changes not supported", 0},
      {"link_homogeneous.json", "/c0 set linkconfig configid=1", "Unknown link configuration", 5},
      {"link_no_lane_support.json", "/c0 set linkconfig configid=1",
       "Controller does not support Lane Configuration", -1},
      // An option before it is not written either.
      {"link_homogeneous.json", "/c0 set rebuildrate=60 linkconfig configid=9",
       "Invalid config index", -1},
  };
  for (const Case &c : cases) {
    useFixture(c.fixture);
    if (c.mode >= 0) editController([&c](json &ctrl) { ctrl["pcie_link_config"]["mode"] = c.mode; });
    // Reset after the fixture and the edit, so that the count below belongs to the refused
    // command.
    emu::resetEmulatorStats();
    json document = refused(c.line);
    EXPECT_EQ(c.text, description(document)) << c.line;
    // An unchanged state could also mean that the firmware refused the write. A count of 0 shows
    // that the command stopped before sending it.
    EXPECT_EQ(0u, sent(VX_DCMD_PCIE_LINK_CONFIG_SET)) << c.line;
    EXPECT_FALSE(document.contains("Response Data") &&
                 document["Response Data"].contains("Controller Properties"))
        << c.line;
  }
}

TEST_F(LinkPower, TheWritesAnswerDecidesTheRow) {
  useFixture("link_homogeneous.json");
  // Taken at once: no row at all.
  fail(VX_DCMD_PCIE_LINK_CONFIG_SET, 0);
  // The fault scripted above answers with status 0, a plain success in place of the emulator's
  // usual answer that a restart is needed. The command succeeds but has no restart to report.
  int status = -1;
  json document = runJson("/c0 set linkconfig configid=2", &status);
  EXPECT_EQ(0, status);
  EXPECT_FALSE(document["Response Data"].contains("Controller Properties"));
  // Refused by the firmware: the failed row.
  fail(VX_DCMD_PCIE_LINK_CONFIG_SET, 3);
  document = runJson("/c0 set linkconfig configid=2", &status);
  EXPECT_NE(0, status);
  // The scripted status 3 comes back as ErrCd, and the message stays empty.
  EXPECT_EQ((json{{{"Ctrl", 0}, {"Status", "Failed"}, {"LinkCfgId", 2}, {"ErrMsg", ""}, {"ErrCd", 3}}}),
            statusRows(document));
  // 116 makes its own row a success, never another option's failure.
  document = runJson("/c0 set rebuildrate=101 linkconfig configid=2", &status);
  // Both scripted answers are used up by now, so the link write gets the emulator's own. The
  // command as a whole fails, but the rebuild rate's row must be the single failure listed.
  EXPECT_NE(0, status);
  EXPECT_EQ("Failure", document["Command Status"]["Status"]);
  EXPECT_EQ((Rows{{"Rebuildrate", "range 0<=val<=100"}}), failures(document));
}

// ---- show gw ----

TEST_F(LinkPower, ThePowerSavingViewFollowsTheCapabilitiesAndDefaults) {
  int status = -1;
  json document = runJson("/c0 show gw", &status);
  EXPECT_EQ(0, status);
  // The comparison fixes the order of the rows as well as their texts, including the space at the
  // end of "2 ". Other tests pick rows by their index in this list.
  EXPECT_EQ((Rows{{"SpnDwnUncDrv", "Disabled"},
                  {"SpnDwnHS", "Enabled"},
                  {"SpnDwnTm", "30 minute(s)"},
                  {"SpnDwnCfgDrv", "Enabled"},
                  {"DefaultLdPSPolicy", "Enabled"},
                  {"DsblPwStt", "All power saving options are disabled!!"},
                  {"SpnUpEncDly", "12 second(s)"},
                  {"spinUpEncDrvCnt", "2 "}}),
            rows(document));

  // Without power saving on virtual drives the view stops after the spin-down time, so the policy,
  // window and enclosure rows are all absent. The keyword glowdial gives the same view as gw.
  useFixture("power_no_ld_savings.json");
  document = runJson("/c0 show glowdial");
  EXPECT_EQ((Rows{{"SpnDwnUncDrv", "Disabled"}, {"SpnDwnHS", "Enabled"}, {"SpnDwnTm", "30 minute(s)"}}),
            rows(document));

  useFixture("power_window.json");
  document = runJson("/c0 show gw");
  const Rows window = rows(document);
  // A window that is set shows two rows, interval and start time, where the default view has the
  // single DsblPwStt row: 8 - 1 + 2 = 9.
  ASSERT_EQ(9u, window.size());
  EXPECT_EQ((std::pair<std::string, std::string>{"DsblLdPsInterval", "3 hours"}), window[5]);
  EXPECT_EQ((std::pair<std::string, std::string>{"DsblLdPsTime", "90 minutes"}), window[6]);
}

TEST_F(LinkPower, ThePolicyAndTheDisableWindowTexts) {
  struct Case {
    uint32_t policy;
    // Policy 6 reads "Maximum without caching" with this bit set and plain "Maximum" without it.
    bool noCacheLevel;  // ld_operations bit 13
    uint32_t options;   // power_saving_options
    const char *configured;
    const char *policyText;
    const char *window;
  };
  // The options are tested in order: 255 has a text of its own, then 0x04 wins over 0x02, as 0x06
  // shows, and 0 gives "-". Policy 254 is the one here that makes configured drives read
  // "Disabled"; policy 0 still reads "Enabled".
  const Case cases[] = {
      {6, true, 255, "Enabled", "Maximum without caching", "All power saving options are disabled!!"},
      {6, false, 0x04, "Enabled", "Maximum", "Don't auto spin down configured drives is set"},
      {3, true, 0x06, "Enabled", "Enabled", "Don't auto spin down configured drives is set"},
      {254, true, 0x02, "Disabled", "None", "Don't auto spin down Hot Spare drives is set"},
      {5, true, 0x01, "Enabled", "Automatic", "Don't auto spin down unconfigured drives is set"},
      {0, true, 0x00, "Enabled", "Controller Defined", "-"},
  };
  for (const Case &c : cases) {
    editController([&c](json &ctrl) {
      ctrl["properties"]["default_ld_ps_policy"] = c.policy;
      // The two masks differ in 0x2000 alone, which is bit 13.
      ctrl["ld_operations"] = c.noCacheLevel ? "0x0011F23F" : "0x0011D23F";
      ctrl["mfc_defaults"]["power_saving_options"] = c.options;
    });
    const Rows shown = rows(runJson("/c0 show gw"));
    // Stops before the fixed indexes below if a row is missing, since they would then read the
    // wrong row or run past the end.
    ASSERT_EQ(8u, shown.size()) << c.policy;
    EXPECT_EQ(c.configured, shown[3].second) << c.policy;
    EXPECT_EQ(c.policyText, shown[4].second) << c.policy;
    EXPECT_EQ(c.window, shown[5].second) << c.policy;
  }
}

TEST_F(LinkPower, AnyFailedPowerSavingReadFailsTheView) {
  // The first read fails; the later ones (and the last) succeed.
  fail(VX_DCMD_CTRL_GET_PROPERTIES, 12);
  // The view makes several reads, so a result taken from the last one would hide this failure.
  int status = 0;
  json document = runJson("/c0 show gw", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("Failure", document["Command Status"]["Status"]);
  EXPECT_EQ((Rows{{"SpnDwnUncDrv", "getEnableSpinDnUnconfState failed"}}), failures(document));

  // The defaults' read fails: no window row, the enclosure rows follow.
  useFixture("power_window.json");
  fail(VX_DCMD_CTRL_MFC_DEFAULTS_GET, 12);
  document = runJson("/c0 show gw", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ((Rows{{"DsblLDPS", "Failed to read MFC default data"}}), failures(document));
  // The enclosure count is the view's last row. Finding it at the end shows that the view went on
  // after the failed read.
  EXPECT_EQ("spinUpEncDrvCnt", rows(document).back().first);

  // Without drive power states: one refusal row.
  editController([](json &c) { c["pd_operations"] = "0x001FEE07"; });
  document = runJson("/c0 show gw", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ((Rows{{"GW", ""}}), failures(document));
  // This refusal puts its text in "Value", not in "ErrMsg", which is why failures() gives an empty
  // message above.
  EXPECT_EQ("Controller does not support Power savings.", statusRows(document)[0]["Value"]);
}

// ---- set gw ----

TEST_F(LinkPower, PowerSavingOffForAllIsOneWrite) {
  // The counters start from 0 here, so the single write counted below must carry all three
  // settings of type=4.
  emu::resetEmulatorStats();
  int status = -1;
  json document = runJson("/c0 set gw=off type=4", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ((Rows{{"SpnDwnUncDrv", "Disabled"}, {"SpnDwnHS", "Disabled"}, {"DfltLdPSPol", "NONE"}}),
            rows(document));
  EXPECT_EQ(1u, sent(VX_DCMD_CTRL_SET_PROPERTIES));
  const uint64_t flags = property("on_off_properties");
  // The two flags have opposite senses. Bit 7 set means that unconfigured drives spin down, so off
  // clears it; bit 12 set means that hot spares do not, so off sets it.
  EXPECT_EQ(0u, (flags >> 7) & 1);
  EXPECT_EQ(1u, (flags >> 12) & 1);
  // 254 is the stored form of NONE, which the view shows as "None".
  EXPECT_EQ(254u, property("default_ld_ps_policy"));
  const Rows shown = rows(runJson("/c0 show gw"));
  EXPECT_EQ((std::pair<std::string, std::string>{"SpnDwnHS", "Disabled"}), shown[1]);
  EXPECT_EQ((std::pair<std::string, std::string>{"DefaultLdPSPolicy", "None"}), shown[4]);

  // With type=4 the policy comes from defaultldtype, and AUTO is stored as 1. The time of 1440
  // minutes is the top of its range.
  document = runJson("/c0 set gw=on type=4 defaultldtype=auto spindowntime=1440", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ((Rows{{"SpnDwnUncDrv", "Enabled"}, {"SpnDwnHS", "Enabled"}, {"DfltLdPSPol", "AUTO"},
                  {"SpnDwnTm", "1440 minutes"}}),
            rows(document));
  EXPECT_EQ(1u, property("default_ld_ps_policy"));
  EXPECT_EQ(1440u, property("spin_down_time"));
}

TEST_F(LinkPower, WithoutItsOwnLevelMaximumSavingLeavesTheCacheOff) {
  // Clears bit 13 of ld_operations, the level without caching. The word max is still accepted and
  // stored as 6, while maxnocache is refused.
  editController([](json &c) { c["ld_operations"] = "0x0011D23F"; });
  json document = runJson("/c0 set gw=on type=3 defaultldtype=max");
  EXPECT_EQ((Rows{{"DfltLdPSPol", "MAX"}}), rows(document));
  EXPECT_EQ(6u, property("default_ld_ps_policy"));
  // The level it lacks ends the command; nothing of it is written, nor of an option before it.
  for (const char *line : {"/c0 set gw=on type=3 defaultldtype=maxnocache",
                           "/c0 set rebuildrate=60 gw=on type=4 defaultldtype=maxnocache"}) {
    document = refused(line);
    // The refusal comes as a bare description with no detailed row. In the second line the valid
    // rebuildrate=60 comes first and must not be written either, which refused() checks through
    // the state text.
    EXPECT_EQ("Invalid power savings level input.", description(document)) << line;
    EXPECT_TRUE(statusRows(document).empty()) << line;
  }
}

TEST_F(LinkPower, RefusedPowerSavingSettingsChangeNothing) {
  // This fixture supports the disable window, so the window cases below fail for their values and
  // not for a missing feature.
  useFixture("power_window.json");
  struct Case {
    const char *line;
    Rows failed;
  };
  // Hours and minutes are checked separately: 24:00 breaks the hour limit, 02:60 the minute limit.
  // The last line has a valid type, but type=3 needs a defaultldtype to say which policy to set.
  const Case cases[] = {
      {"/c0 set gw spindowntime=20", {{"SpnDwnTm", "SpinDown time value should be with in 30-1440 minutes"}}},
      {"/c0 set gw spinupencdrvcnt=256", {{"SpnUpEncDrvCnt", "spinUpEncDrvCnt value range is from 0 to 255"}}},
      // Never stored cut to a byte (300 would be 44).
      {"/c0 set gw spinupencdelay=300", {{"SpnUpEncDly", "spinUpEncDelay value range is from 0 to 255"}}},
      {"/c0 set gw disableldps=24:00 interval=4",
       {{"DisableLdPS", "Valid range for the power savings disable start time is 00:00 to 23:59"}}},
      {"/c0 set gw disableldps=02:60 interval=4",
       {{"DisableLdPS", "Valid range for the power savings disable start time is 00:00 to 23:59"}}},
      {"/c0 set gw disableldps=99:00 interval=4",
       {{"DisableLdPS", "Valid range for the power savings disable start time is 00:00 to 23:59"}}},
      {"/c0 set gw disableldps=02:30 interval=256",
       {{"DsblLdPsInterval", "Valid range for the power savings disable interval is from 0 to 255 hours"}}},
      {"/c0 set gw=on type=5", {{"-", "Parm type should be 1(UncDrv),2(HS),3(VD) and 4(all)"}}},
      {"/c0 set gw=on type=3", {{"DefaultLdType", "DefaultLdType should be auto | max | maxnocache | none for type=3|4"}}},
  };
  for (const Case &c : cases) {
    json document = refused(c.line);
    EXPECT_EQ(c.failed, failures(document)) << c.line;
  }
  // Refused early: the bare failure, nothing of the command written.
  editController([](json &ctrl) { ctrl["pd_operations"] = "0x001FEE07"; });
  // The edit above removes the drive power states. The missing capability is found before anything
  // is written, so the rebuild rate ahead of gw is not stored.
  json document = refused("/c0 set rebuildrate=60 gw=off type=1");
  EXPECT_EQ("Controller does not support PowerState", description(document));
}

TEST_F(LinkPower, ARefusedSettingLeavesTheOthersOfTheOptionApplied) {
  int status = 0;
  // defaultldtype does not apply to type=1 and is refused, while the type=1 part is still carried
  // out. The command fails and yet changes the state, so refused() does not fit here.
  json document = runJson("/c0 set gw=on type=1 defaultldtype=auto", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ((Rows{{"SpnDwnUncDrv", "Enabled"}}), rows(document));
  EXPECT_EQ((Rows{{"DefaultLdType", "DefaultLdType is applicable only for power savings on VDs."}}),
            failures(document));
  // Bit 7 set confirms that spin-down of unconfigured drives was stored in spite of the failed
  // exit.
  EXPECT_EQ(1u, (property("on_off_properties") >> 7) & 1);

  // The window is not available on the built-in controller; the enclosure settings are taken.
  document = runJson("/c0 set gw disableldps=02:30 interval=4 spinupencdelay=20 spinupencdrvcnt=3",
                     &status);
  EXPECT_NE(0, status);
  EXPECT_EQ((Rows{{"DisableLdPS", "Failed to schedule disable power savings on the Controller"}}),
            failures(document));
  // The window's failure does not stop the settings that follow it on the line. Both appear as
  // rows and are checked in the stored properties too.
  EXPECT_EQ((Rows{{"SpnUpEncDly", "20"}, {"SpinUpEncDrvCnt", "3"}}), rows(document));
  EXPECT_EQ(20u, property("spinup_encl_delay"));
  EXPECT_EQ(3u, property("spinup_encl_drive_count"));

  // Without power saving on virtual drives nothing of the window or the enclosures is set.
  useFixture("power_no_ld_savings.json");
  // Here the same enclosure setting is refused, because it depends on power saving for virtual
  // drives.
  document = refused("/c0 set gw spinupencdelay=20");
  EXPECT_EQ((Rows{{"DfltLdPSPol", "LD Power savings is unsupported."}}), failures(document));
}

// The numbers of the option are taken at both ends of their ranges and refused one past.
TEST_F(LinkPower, PowerSavingNumbersAreTakenUpToTheirBounds) {
  struct Case {
    const char *line;
    Rows taken;
    const char *field;  // the property stored; null: refused
    uint64_t stored;
  };
  // For each number the lowest and highest accepted values are paired with the first value
  // outside. The lower end of the two byte-sized settings is 0, so they have no case below it.
  const Case cases[] = {
      {"/c0 set gw spindowntime=30", {{"SpnDwnTm", "30 minutes"}}, "spin_down_time", 30},
      {"/c0 set gw spindowntime=1440", {{"SpnDwnTm", "1440 minutes"}}, "spin_down_time", 1440},
      {"/c0 set gw spindowntime=29", {}, nullptr, 0},
      {"/c0 set gw spindowntime=1441", {}, nullptr, 0},
      {"/c0 set gw spinupencdelay=0", {{"SpnUpEncDly", "0"}}, "spinup_encl_delay", 0},
      {"/c0 set gw spinupencdelay=255", {{"SpnUpEncDly", "255"}}, "spinup_encl_delay", 255},
      {"/c0 set gw spinupencdelay=256", {}, nullptr, 0},
      {"/c0 set gw spinupencdrvcnt=0", {{"SpinUpEncDrvCnt", "0"}}, "spinup_encl_drive_count", 0},
      {"/c0 set gw spinupencdrvcnt=255", {{"SpinUpEncDrvCnt", "255"}}, "spinup_encl_drive_count", 255},
      {"/c0 set gw spinupencdrvcnt=256", {}, nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // A null field marks a value that must be refused: one failure row, and through refused() a
    // non-zero exit and an unchanged state.
    if (c.field == nullptr) {
      EXPECT_EQ(1u, failures(refused(c.line)).size());
      continue;
    }
    int status = -1;
    const json document = runJson(c.line, &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(c.taken, rows(document));
    // The stored property is read as well, since a value cut short on its way to the controller
    // could still be printed in full.
    EXPECT_EQ(c.stored, property(c.field));
  }
}

TEST_F(LinkPower, TheDisableWindowIsStoredInMinutes) {
  useFixture("power_window.json");
  int status = -1;
  json document = runJson("/c0 set gw disableldps=02:30 interval=4", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ((Rows{{"DisableLdPS hh:mm", "2 hours and 30 minutes"}}), rows(document));
  EXPECT_EQ(4u, property("disable_ld_ps_interval"));
  // 02:30 becomes 2 * 60 + 30 = 150 minutes. The interval is stored as given, in hours.
  EXPECT_EQ(150u, property("disable_ld_ps_time"));
  const Rows shown = rows(runJson("/c0 show gw"));
  // The answer to the set speaks of hours and minutes, but the view prints the stored minutes
  // unchanged.
  EXPECT_EQ((std::pair<std::string, std::string>{"DsblLdPsTime", "150 minutes"}), shown[6]);
}

// ---- connector modes ----

TEST_F(LinkPower, TheConnectorModeCommandServesTheRaidControllers) {
  command_test::expectRaidProcessor<CtModeMuxCp>(23);
}

TEST_F(LinkPower, AMultiplexerModeIsShownAndSet) {
  useFixture("mux_one.json");
  int status = -1;
  // The mode is stored as a number: 2 is shown as External and 1 as Internal, while auto is
  // written as 3. The space after "Success" is part of the text.
  nlohmann::ordered_json document = runOrdered("/c0/m0 show", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(nlohmann::ordered_json::parse(
                R"([{"Ctrl": 0, "Status": "Success ", "Modecount_No": 0, "Value": "External"}])"),
            document["Response Data"]["Connector Mode Info"]);
  document = runOrdered("/c0/m0 set mode=auto", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(nlohmann::ordered_json::parse(
                R"([{"Ctrl": 0, "Status": "Success ", "Description": "MUX Mode Set Successfully."}])"),
            document["Response Data"]["Connector Mode Info"]);
  EXPECT_EQ((json{3}), controllerState()["mux"]);

  // Both multiplexers.
  editController([](json &c) { c["mux"] = {2, 1}; });
  EXPECT_EQ(0, run("/c0/mall set mode=internal"));
  // The fixture has one multiplexer, so the edit above gives the controller a second, and mall
  // then writes both.
  EXPECT_EQ((json{1, 1}), controllerState()["mux"]);
  document = runOrdered("/c0/mall show");
  // With mall the rows come in "Mux Info"; a single multiplexer's row comes in "Connector Mode
  // Info".
  EXPECT_EQ(2u, document["Response Data"]["Mux Info"].size());
  EXPECT_EQ("Internal", document["Response Data"]["Mux Info"][1]["Value"]);
}

TEST_F(LinkPower, AConnectorModeThatCannotBeSetChangesNothing) {
  struct Case {
    const char *fixture;
    const char *line;
    const char *description;  // the bare failure's, or null for a row
    const char *message;      // the row's
  };
  // The same command can fail in two forms: a bare description when the number or the feature is
  // not found, or one detailed row when the operation fails. The "Set Connector Mode Failed" texts
  // differ by a final full stop between mall and a single number, and the comparison is exact.
  const Case cases[] = {
      {"default_machine.json", "/c0/m0 show", "Connector Mode Not Found on the Controller.", nullptr},
      {"default_machine.json", "/c0/m0 set mode=auto", "Connector Mode Not Found on the Controller.", nullptr},
      {"mux_one.json", "/c0/m2 show", "Invalid  Connector Mode Number.", nullptr},
      // Every digit counts: 256 is not connector 0, 257 not connector 1.
      {"mux_one.json", "/c0/m256 show", "Invalid  Connector Mode Number.", nullptr},
      {"mux_two.json", "/c0/m257 set mode=internal", "Invalid  Connector Mode Number.", nullptr},
      {"mux_one.json", "/c0/mall set mode=auto", nullptr, "Set Connector Mode Failed"},
      {"mux_one.json", "/c0/m1 set mode=auto", nullptr, "Set Connector Mode Failed."},
      // A multiplexer whose mode is 0 cannot be set.
      {"mux_two.json", "/c0/m1 set mode=auto", nullptr, "Set Connector Mode Failed."},
      {"mux_one.json", "/c0/mall show", nullptr, "Show MUXCount Operation Failed."},
  };
  for (const Case &c : cases) {
    useFixture(c.fixture);
    // The show commands go through refused() too, so they must also exit non-zero and leave the
    // state alone.
    expectMuxFailure(refused(c.line), c.description, c.message, c.line);
  }
}

TEST_F(LinkPower, AFailedMultiplexerReadOrWriteEndsTheCommandWithItsStatus) {
  struct Case {
    uint32_t failing;
    const char *line;
    const char *description;  // the bare failure's, or null for a row
    const char *message;      // the row's
  };
  const Case cases[] = {
      {VX_DCMD_SAS_CONFIG_GET_MUX_INFO, "/c0/m0 show", "Connector Mode Count Operation Failed.", nullptr},
      {VX_DCMD_SAS_CONFIG_GET_MUX_INFO, "/c0/m0 set mode=auto", "Connector Mode Count Operation Failed.", nullptr},
      {VX_DCMD_SAS_CONFIG_SET_MUX_INFO, "/c0/m0 set mode=auto", nullptr, "Connector Mode Operation Failed."},
  };
  for (const Case &c : cases) {
    useFixture("mux_one.json");
    // Scripted after the fixture is chosen. Both commands read the multiplexers first, so a failed
    // read gives the same text for show and set.
    fail(c.failing, 3);
    int status = 0;
    json document = runJson(c.line, &status);
    // The exit code is the firmware's own status, the 3 scripted above, and not a general failure
    // code.
    EXPECT_EQ(3, status) << c.line;
    EXPECT_EQ("Failure", document["Command Status"].value("Status", "")) << c.line;
    expectMuxFailure(document, c.description, c.message, c.line);
    // An ASSERT that fails in expectMuxFailure ends only that helper, so the rows are checked
    // again here before the first is read.
    if (c.message != nullptr && !statusRows(document).empty()) {
      EXPECT_EQ(3, statusRows(document)[0]["ErrCd"]) << c.line;
    }
    // The multiplexer keeps its mode 2, even where the write itself was sent and failed.
    EXPECT_EQ((json{2}), controllerState()["mux"]) << c.line;
  }
}

TEST_F(LinkPower, TheEmulatedFirmwareRefusesAModeForAFixedMultiplexer) {
  // In this fixture the second multiplexer has mode 0, which marks it as fixed. The request below
  // asks for mode 3 on it.
  useFixture("mux_two.json");
  VX_SAS_MUX_INFO info = {};
  info.count = 2;
  info.mode[0] = 2;
  info.mode[1] = 3;
  const std::string before = stateText();
  test_support::TestController controller;
  // The write goes straight to the controller. The set command refuses a fixed multiplexer itself,
  // so going through it would not show that the emulated firmware refuses as well.
  DcmdVkiDpParams write(VX_DCMD_SAS_CONFIG_SET_MUX_INFO, nullptr, DpBuffer(info), 0, 0, 0);
  EXPECT_EQ(3, controller.get()->sendCommand(&write));
  // The write is refused as a whole, leaving the state file as it was.
  EXPECT_TRUE(before == stateText());
}

}  // namespace

}  // namespace link_power_test
