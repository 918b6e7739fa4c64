// "show", "show all" and "show ctrlcount" without a controller named: the system information,
// one overview row per RAID controller and the drives that need attention, against the
// emulated machine.
#include <string>
#include <vector>

#include "access/controller_mgmt.h"
#include "commands/firmware/show_system_cp.h"
#include "core/run_flags.h"
#include "dispatch/cp_controller.h"
#include "tests/commands/command_run.h"
#include "tests/data/pd_test_support.h"

namespace show_system_test {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Searched for as one string, so the text, the line breaks and the order of the lines must all
// match what the command prints.
const char kLegend[] =
    "Ctl=Controller Index|DGs=Drive groups|VDs=Virtual drives|Fld=Failed\n"
    "PDs=Physical drives|DNOpt=Array NotOptimal|VNOpt=LD NotOptimal|Opt=Optimal\n"
    "Msng=Missing|Dgd=Degraded|NdAtn=Need Attention|Unkwn=Unknown\n"
    "sPR=Scheduled Patrol Read|GW=GlowDial|EHS=Emergency Spare Drive\n"
    "Y=Yes|N=No|BBU=Battery backup unit\n"
    "Hlth=Health|Safe=Safe-mode boot\n";

// Gives the keys in the order they were inserted, which ordered_json keeps and plain json would
// sort. The tests use it to pin the order of the members, not just their presence.
std::vector<std::string> keysOf(const ordered_json &object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Runs the command lines against the emulated machine. A test changes the machine first, through
// setState(), addFault() or editController(), and then reads the document or the printed text of a
// run.
class SystemView : public command_test::CommandRun {
 protected:
  // A run that found no controller drops the driver's manager from the registry for the rest
  // of the process: each test starts with it registered again.
  void SetUp() override {
    // The base class goes first, and the registry is emptied before registering, so a manager
    // still there from an earlier test is not registered twice.
    CommandRun::SetUp();
    resetControllerMgmts();
    registerControllerMgmts();
  }
  void TearDown() override {
    // Done again on the way out, so that tests of other fixtures in the same process do not
    // inherit a registry without its manager.
    resetControllerMgmts();
    registerControllerMgmts();
    CommandRun::TearDown();
  }
  // Suits only machines with a single RAID controller, as it expects exactly one row. With none it
  // returns an empty object, because rows[0] on an empty list would not be valid.
  ordered_json overviewRow(const std::string &line = "show") {
    const ordered_json doc = runOrdered(line);
    const ordered_json rows = doc["Response Data"]["System Overview"];
    EXPECT_EQ(1u, rows.size()) << printed;
    return rows.empty() ? ordered_json::object() : rows[0];
  }
  // The RAID controller's properties word with the bit set or cleared.
  static void setBit(json &c, const char *member, unsigned bit, bool on) {
    // The machine keeps the word as hex text. Base 16 lets stoul() take it with its "0x" prefix.
    const uint32_t word =
        static_cast<uint32_t>(std::stoul(c[member].get<std::string>(), nullptr, 16));
    char text[16];
    // The shift binds tighter than the "|", so this sets a single bit: bit 7 turns 0x00000000 into
    // 0x00000080. The text needs ten characters and a terminator, which fit in 16. The bit must be
    // below 32.
    std::snprintf(text, sizeof text, "0x%08X", on ? word | 1u << bit : word & ~(1u << bit));
    c[member] = text;
  }
};

TEST(ShowSystemCpRegistration, ServesTheSystemLevelOnlyUnderItsId) {
  // Kinds that are not the system level give a null pointer, not a processor that fails later.
  for (uint16_t kind : {7, 15, 16}) EXPECT_EQ(nullptr, ShowSystemCp::create(kind)) << kind;
  CommandProcessor *made = ShowSystemCp::create(0);
  EXPECT_NE(nullptr, dynamic_cast<ShowSystemCp *>(made));
  // Both create() and getSubTokenIdList() hand over a heap object that the caller must delete.
  delete made;
  ArrayList<unsigned short> *ids = ShowSystemCp::getSubTokenIdList();
  ASSERT_NE(nullptr, ids);
  // Fatal, so that get(0) is not reached with an empty list.
  ASSERT_EQ(1, ids->getCount());
  EXPECT_EQ(14, ids->get(0));
  delete ids;
}

TEST_F(SystemView, ShowListsTheHostAndOneRowPerRaidController) {
  int status = -1;
  const ordered_json doc = runOrdered("show", &status);
  EXPECT_EQ(0, status) << printed;
  const ordered_json block = doc["Command Status"];
  EXPECT_EQ((std::vector<std::string>{"CLI Version", "Operating system", "Status Code", "Status",
                                      "Description"}),
            keysOf(block));
  EXPECT_EQ("Success", block["Status"]);
  EXPECT_EQ("None", block["Description"]);
  const ordered_json data = doc["Response Data"];
  // The blank at the end of "Operating System " is part of the key and must be kept in lookups.
  EXPECT_EQ((std::vector<std::string>{"Number of Controllers", "Host Name", "Operating System ",
                                      "TarnLib IT Version", "TarnLib IR3 Version",
                                      "System Overview", "IT System Overview"}),
            keysOf(data));
  // The RAID controller and the built-in machine's two library adapters.
  EXPECT_EQ(3, data["Number of Controllers"]);
  EXPECT_EQ(2u, data["IT System Overview"].size());
  // The system's name appears twice, in the status block and in the data, under keys that differ
  // in spelling; the two values must agree.
  EXPECT_EQ(block["Operating system"], data["Operating System "]);
  const ordered_json row = data["System Overview"][0];
  EXPECT_EQ((std::vector<std::string>{"Ctl", "Model", "Ports", "PDs", "DGs", "DNOpt", "VDs",
                                      "VNOpt", "BBU", "sPR", "GW", "EHS", "Hlth"}),
            keysOf(row));
  // Comparing ordered_json checks the column order along with the values. This row is the default
  // machine's, the baseline from which the later tests change one column at a time.
  EXPECT_EQ(ordered_json({{"Ctl", 0}, {"Model", "VantorixVX-4240-16i"}, {"Ports", 16}, {"PDs", 8},
                          {"DGs", 2}, {"DNOpt", 0}, {"VDs", 2}, {"VNOpt", 0}, {"BBU", "Opt"},
                          {"sPR", "On"}, {"GW", "2&3"}, {"EHS", "Y"}, {"Hlth", "Opt"}}),
            row);
  EXPECT_EQ(std::string::npos, printed.find("Legacy Message"));
}

TEST_F(SystemView, TextOutputEndsTheTableWithItsLegend) {
  EXPECT_EQ(0, run("show"));
  EXPECT_NE(std::string::npos, printed.find("System Overview :")) << printed;
  EXPECT_NE(std::string::npos, printed.find(kLegend)) << printed;
}

TEST_F(SystemView, ShowAllWithoutDrivesNeedingAttentionAddsNothing) {
  int status = -1;
  const ordered_json doc = runOrdered("show all", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_FALSE(doc["Response Data"].contains("Need Attention"));
  // The same request as text: with no drive to list, the legend of the drive table must be missing
  // too.
  EXPECT_EQ(0, run("show all"));
  EXPECT_EQ(std::string::npos, printed.find("EID=Enclosure Device ID")) << printed;
}

TEST_F(SystemView, ShowAllListsTheDrivesNeedingAttentionByEnclosureAndSlot) {
  // The drive list comes back in the reverse order; the rows still go by slot.
  editController([](json &c) {
    // The states are set before the list is reversed, so the indexes 6 and 2 refer to the original
    // order. Among the eight drives, slot 6 then comes back ahead of slot 2, and only sorting puts
    // 252:2 first.
    c["drives"][6]["state"] = "unconfigured_bad";
    c["drives"][2]["state"] = "rebuild";
    json reversed = json::array();
    for (auto it = c["drives"].rbegin(); it != c["drives"].rend(); ++it) reversed.push_back(*it);
    c["drives"] = reversed;
  });
  int status = -1;
  const ordered_json doc = runOrdered("show all", &status);
  EXPECT_EQ(0, status) << printed;
  const ordered_json data = doc["Response Data"];
  EXPECT_EQ("Need Attention", keysOf(data).back());
  const ordered_json rows = data["Need Attention"]["Controller 0"];
  ASSERT_EQ(2u, rows.size()) << printed;
  EXPECT_EQ("252:2", rows[0]["EID:Slt"]);
  EXPECT_EQ("Rbld", rows[0]["State"]);
  EXPECT_EQ("252:6", rows[1]["EID:Slt"]);
  EXPECT_EQ("UBad", rows[1]["State"]);
  // The drives also change the overview: health was "Opt" on the same machine without them.
  EXPECT_EQ("NdAtn", data["System Overview"][0]["Hlth"]);

  EXPECT_EQ(0, run("show all"));
  // The text form must print the overview with its legend before the table of drives, so the two
  // positions are compared.
  const size_t overview = printed.find(kLegend);
  const size_t drives = printed.find("EID=Enclosure Device ID|Slt=Slot No.");
  EXPECT_NE(std::string::npos, overview) << printed;
  EXPECT_NE(std::string::npos, drives) << printed;
  EXPECT_LT(overview, drives);
}

TEST_F(SystemView, CtrlCountCountsTheControllers) {
  int status = -1;
  ordered_json doc = runOrdered("show ctrlcount", &status);
  EXPECT_EQ(0, status);
  // The count covers the two library adapters as well as the RAID controller, and is the only
  // member of the response.
  EXPECT_EQ(ordered_json({{"Controller Count", 3}}), doc["Response Data"]);
  EXPECT_EQ("None", doc["Command Status"]["Description"]);

  machine.setState(test_support::fixtureJson("two_controllers.json"));
  doc = runOrdered("show ctrlcount", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(2, doc["Response Data"]["Controller Count"]);
}

TEST_F(SystemView, WithoutControllersEveryFormSucceedsWithACountOfZero) {
  // Keeps the default machine but replaces its list of ports with an empty one, so no controller
  // can be found.
  machine.setState({{"extends", "default"}, {"ports", json::array()}});
  // The second form runs after the first has already found nothing, so it also shows that a
  // repeated run still succeeds.
  for (const char *line : {"show", "show all"}) {
    int status = -1;
    const ordered_json doc = runOrdered(line, &status);
    EXPECT_EQ(0, status) << line;
    EXPECT_EQ("Success", doc["Command Status"]["Status"]) << line;
    EXPECT_EQ("None", doc["Command Status"]["Description"]) << line;
    EXPECT_EQ(0, doc["Response Data"]["Number of Controllers"]) << line;
    EXPECT_FALSE(doc["Response Data"].contains("System Overview")) << line;
  }
  int status = -1;
  EXPECT_EQ(0, runOrdered("show ctrlcount", &status)["Response Data"]["Controller Count"]);
  EXPECT_EQ(0, status);
}

// The processor prints nothing of the system; the command layer reports the busy controller.
TEST_F(SystemView, ABusyControllerEndsEveryFormWith250AndNoSystemView) {
  // The fault stays in place for all three forms. Each must end with exit status 250 and print
  // neither the controller count nor the overview's heading lines.
  machine.addFault({{"opcode", "0x010E8481"}, {"action", "busy"}});
  for (const char *line : {"show", "show all", "show ctrlcount"}) {
    EXPECT_EQ(250, run(line)) << line;
    EXPECT_NE(std::string::npos, printed.find("At least one controller is busy")) << line;
    EXPECT_EQ(std::string::npos, printed.find("Number of Controllers")) << line;
    EXPECT_EQ(std::string::npos, printed.find("Controller Count")) << line;
  }
}

// Of two controllers, the one whose properties cannot be read has no row; the status block
// names that failure whichever controller it was, and the command fails.
TEST_F(SystemView, AFailingRowIsDroppedAndItsFailureKept) {
  // Fails each controller in turn. With port 1 failing the remaining row is controller 1, and with
  // port 3 failing it is controller 0, so neither the first nor the last failure gets lost.
  for (int port : {1, 3}) {
    SCOPED_TRACE(port);
    json machineState = test_support::fixtureJson("two_controllers.json");
    // The fault is part of the state, so it is in force as soon as setState() returns.
    machineState["faults"] = json::array(
        {{{"port", port}, {"opcode", "0x01020100"}, {"action", "status"}, {"status", 3}}});
    machine.setState(machineState);
    for (const char *line : {"show", "show all"}) {
      int status = -1;
      const ordered_json doc = runOrdered(line, &status);
      // The status 3 set in the fault comes through unchanged as both the exit status and the
      // "Status Code".
      EXPECT_EQ(3, status) << line;
      EXPECT_EQ("Failure", doc["Command Status"]["Status"]) << line;
      EXPECT_EQ(3, doc["Command Status"]["Status Code"]) << line;
      EXPECT_EQ("invalid arguments ", doc["Command Status"]["Description"]) << line;
      const ordered_json rows = doc["Response Data"]["System Overview"];
      ASSERT_EQ(1u, rows.size()) << line;
      EXPECT_EQ(port == 1 ? 1 : 0, rows[0]["Ctl"]) << line;
    }
  }
}

// The drive list feeds the row (through the snapshot) and the drives needing attention.
TEST_F(SystemView, AFailingDriveListFailsBothForms) {
  machine.addFault({{"opcode", "0x02010000"}, {"action", "status"}, {"status", 3}});
  for (const char *line : {"show", "show all"}) {
    int status = -1;
    const ordered_json doc = runOrdered(line, &status);
    // Any non-zero status will do here; the test pins the failure and the missing drive section,
    // not the code.
    EXPECT_NE(0, status) << line;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]) << printed;
    EXPECT_FALSE(doc["Response Data"].contains("Need Attention")) << line;
  }
}

TEST_F(SystemView, ModelDropsEveryBlank) {
  // Blanks inside the name count as well as the one at the end: all four go, including the pair
  // before "4240".
  editController([](json &c) { c["product_name"] = "Vantorix VX  4240 "; });
  EXPECT_EQ("VantorixVX4240", overviewRow()["Model"]);
}

// Spin-down of unconfigured drives (A), spin-down of hot spares disabled (B), power saving on
// virtual drives (C).
TEST_F(SystemView, GlowDialFollowsItsTruthTable) {
  // The column joins the digits that apply: 1 when A is set, 2 when B is clear, 3 when C is set.
  // All three give "All" and none gives "-". The eight rows cover every combination.
  const struct {
    bool a, b, c;
    const char *gw;
  } kCases[] = {{true, false, true, "All"}, {true, false, false, "1&2"}, {true, true, true, "1&3"},
                {true, true, false, "1"},   {false, false, true, "2&3"}, {false, false, false, "2"},
                {false, true, true, "3"},   {false, true, false, "-"}};
  for (const auto &k : kCases) {
    // Each case sets or clears all three bits, so nothing is left over from the case before.
    editController([&k](json &c) {
      setBit(c["properties"], "on_off_properties", 7, k.a);
      setBit(c["properties"], "on_off_properties", 12, k.b);
      setBit(c, "ld_operations", 12, k.c);
    });
    EXPECT_EQ(k.gw, overviewRow()["GW"]) << k.a << k.b << k.c;
  }
}

TEST_F(SystemView, PatrolReadSparesAndBatteryColumns) {
  // Only mode 2 reads as "Off"; modes 0 and 1 both show "On".
  for (int mode : {0, 1, 2}) {
    editController([mode](json &c) { c["patrol_read"]["mode"] = mode; });
    EXPECT_EQ(mode == 2 ? "Off" : "On", overviewRow()["sPR"]) << mode;
  }
  editController([](json &c) { setBit(c, "adapter_operations3", 8, false); });
  EXPECT_EQ("N", overviewRow()["EHS"]);
  // A controller without a battery shows "N/A", which differs from "Msng", the alternate terms'
  // text for a module whose status cannot be read.
  editController([](json &c) { c.erase("battery"); });
  EXPECT_EQ("N/A", overviewRow()["BBU"]);
}

TEST_F(SystemView, EpdGroupsAreLeftOutOfTheGroupAndDriveCounts) {
  test_support::patchRaidController(machine, "pd_epd.json");
  const ordered_json row = overviewRow();
  // The counts are those of the default machine, so the groups added by the patch must not show in
  // them.
  EXPECT_EQ(2, row["DGs"]);
  EXPECT_EQ(2, row["VDs"]);
  EXPECT_EQ(0, row["DNOpt"]);
}

TEST_F(SystemView, ADegradedGroupCountsAsNotOptimal) {
  // One failed drive makes both its group and the virtual drive on it count as not optimal. The
  // group stays in the total of two.
  editController([](json &c) { c["drives"][1]["state"] = "failed"; });
  const ordered_json row = overviewRow();
  EXPECT_EQ(1, row["DNOpt"]);
  EXPECT_EQ(1, row["VNOpt"]);
  EXPECT_EQ(2, row["DGs"]);
}

// The "BBU" member of the RAID row under the alternate terms, read directly (the OEM that
// chooses them is not served by this build); the row's status in *status.
json alternateBbu(int32_t *status) {
  command_test::resetCommandState();
  test_support::TestController controller;
  QenSasHwrCpController cp(controller.get(), nullptr);
  ShowSystemCp processor;
  // A global that changes the terms for the whole process, so it is set just around the call and
  // cleared before returning; later tests expect the usual terms.
  altTerminology = true;
  ::json::Object row;
  *status = processor.GetCtrlInfo(&cp, row);
  altTerminology = false;
  return command_test::toJson(row)["BBU"];
}

// The alternate terms read the module's status word: the first of bits 0, 3, 9, 10 and 19 set
// decides; a module whose status cannot be read is missing.
TEST_F(SystemView, AlternateTermsReadTheModuleStatusWord) {
  // 0x208 is bit 3 plus bit 9, and the lower one decides, giving "Chrg". The others set one bit
  // each: 0x1 is bit 0, 0x400 bit 10 and 0x80000 bit 19. A word of zero means "Opt".
  const struct {
    const char *word;
    const char *bbu;
  } kCases[] = {{"0x00000000", "Opt"}, {"0x00000208", "Chrg"}, {"0x00000001", "Msng"},
                {"0x00000400", "Fld"}, {"0x00080000", "MsngCbl"}};
  int32_t status = -1;
  for (const auto &k : kCases) {
    editController([&k](json &c) { c["battery"]["fw_status"] = k.word; });
    EXPECT_EQ(k.bbu, alternateBbu(&status)) << k.word;
    EXPECT_EQ(0, status);
  }
  // The battery state and presence have been read by then; the status record's own read fails.
  machine.addFault({{"opcode", "0x05010000"}, {"action", "status"}, {"status", 3}, {"after", 2}});
  // The battery still holds the last case's word, which would read "MsngCbl". "Msng" therefore
  // comes from the failed read, and that failure does not fail the row: the status stays 0.
  EXPECT_EQ("Msng", alternateBbu(&status));
  EXPECT_EQ(0, status);
  // The legend is made from the same global as the rows, so the flag must be set when it is
  // fetched.
  altTerminology = true;
  const std::string legend = ShowSystemCp::getOverviewLegend();
  altTerminology = false;
  EXPECT_NE(std::string::npos, legend.find("Y=Yes|N=No|BBU=Energy Pack\n"));
  EXPECT_NE(std::string::npos, legend.find("Chrg=Charging|MsngCbl=Missing Cable"));
}

}  // namespace

}  // namespace show_system_test
