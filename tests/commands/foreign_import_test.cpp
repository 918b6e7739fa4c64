/*
 * Runs the import, delete, preview and full-view commands for foreign configurations on an
 * emulated controller and checks how they end and what they leave behind. The machine's state is a
 * JSON file: a test loads a fixture into it, may edit the controller or add a firmware fault, runs
 * a command, and then reads the outcome from the command's JSON, a later show or the state itself.
 * A table of cases covers exit statuses and descriptions, while the tests after it follow the
 * drives, arrays and virtual drives that a command moves.
 */
#include <fstream>
#include <sstream>
#include <string>

#include "access/exp_ld.h"
#include "emu/emulator.h"
#include "tests/commands/command_run.h"
#include "tests/data/pd_test_support.h"
#include "wire/vki/opcodes.h"

namespace foreign_import_test {

namespace {

using J = nlohmann::json;

using test_support::fileText;

// Counts since the last emu::resetEmulatorStats(), so a caller resets before the command it wants
// to measure. An opcode with no entry counts as 0.
uint64_t sent(uint32_t opcode) {
  const emu::EmulatorStats stats = emu::emulatorStats();
  auto it = stats.byOpcode.find(opcode);
  return it != stats.byOpcode.end() ? it->second : 0;
}

class ForeignImport : public command_test::CommandRun {
 protected:
  // A null name keeps whatever machine is already loaded and just runs the show.
  void useFixture(const char *name) {
    if (name != nullptr) machine.writeFile(fileText(test_support::fixturePath(name)));
    run("/c0 show");  // the machine as a first run leaves it
  }
  // The rows of one drive group of the controller's topology.
  J topologyOf(int dg) {
    J rows = J::array();
    const J doc = runJson("/c0 show");
    // The DG column can hold the text "-" as well as a number. Comparing such a value with an int
    // is simply false, so those rows drop out without an error.
    for (const J &row : doc["Response Data"]["TOPOLOGY"]) {
      if (row["DG"] == dg) rows.push_back(row);
    }
    return rows;
  }
  // A slot with no row gives a null value. Looking up a column directly on that temporary yields
  // null again, so an expectation on it fails instead of matching by accident.
  J pdRow(const std::string &slot) {
    const J doc = runJson("/c0 show");
    for (const J &row : doc["Response Data"]["PD LIST"]) {
      if (row["EID:Slt"] == slot) return row;
    }
    return J();
  }
};

// One row of the table below. The controller edit and the fault are both optional and default to
// null, so a row can end after its unchanged flag.
struct Case {
  const char *name;
  const char *fixture;  // null: the built-in machine
  const char *command;
  int exit;
  const char *description;
  // True demands a state file identical byte for byte. False demands nothing here; what import and
  // delete change is checked by the tests further down.
  bool unchanged;
  std::function<void(J &)> controller = nullptr;
  J fault = nullptr;
};

// An import the firmware refuses with a status that has no text of its own.
const J kImportRefused = {{"opcode", "0x04060400"}, {"action", "status"}, {"status", 255}};

// The edits rely on the fixture: drives are addressed by index, and max_lds is 2 because two
// native virtual drives already fill that limit. Two import rows share one fault and differ just
// in adapter_operations, which decides between the missing-key text and the general failure text.
// kImportRefused has to stay defined above this table, since its value is copied in while the
// table is initialised.
const Case kCases[] = {
    {"nothing foreign: no import", nullptr, "/c0/fall import", 0,
     "Couldn't find any foreign Configuration", true},
    {"nothing foreign: no clear", nullptr, "/c0/fall del", 0,
     "Couldn't find any foreign Configuration", true},
    {"the preview imports nothing", "ctrl_foreign.json", "/c0/fall import preview", 0,
     "Operation on foreign configuration Succeeded", true},
    {"the full view changes nothing", "ctrl_foreign.json", "/c0/fall show all", 0,
     "Operation on foreign configuration Succeeded", true},
    {"import", "ctrl_foreign.json", "/c0/fall import", 0,
     "Successfully imported foreign configuration", false},
    {"delete", "ctrl_foreign.json", "/c0/fall delete", 0,
     "Successfully deleted foreign configuration", false},
    // Security is on and no lock key is assigned: the firmware's own text comes first.
    {"a member locked by another key", "ctrl_foreign.json", "/c0/fall import", 0x4E,
     "The physical drive's security properties are not valid for the requested operation", true,
     [](J &c) { c["drives"][9]["security_flags"] = 24; }},
    {"a member now in the own configuration", "ctrl_foreign.json", "/c0/fall import", 0x0B,
     "resources already in use", true,
     [](J &c) { c["config"]["spares"].push_back({{"device_id", 17}}); c["drives"][9].erase("foreign"); }},
    {"no room for the virtual drive", "ctrl_foreign.json", "/c0/fall import", 0x1A,
     "reached maximum supported virtual disks", true, [](J &c) { c["max_lds"] = 2; }},
    {"security on, no lock key", "ctrl_foreign.json", "/c0/fall import", 255,
     "FW does not have Security key", true, nullptr, kImportRefused},
    {"security off", "ctrl_foreign.json", "/c0/fall import", 255, "Foreign import failed", true,
     [](J &c) { c["adapter_operations"] = "0x3BF7FFDF"; }, kImportRefused},
    {"the clear refused", "ctrl_foreign.json", "/c0/fall del", 255,
     "Could not delete entire foreign configuration", true, nullptr,
     {{"opcode", "0x04060500"}, {"action", "status"}, {"status", 255}}},
};

TEST_F(ForeignImport, EachFormEndsAsItShould) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    // The rows share one machine, and a null name would keep the one the previous row left. The
    // built-in machine is therefore loaded by its own fixture name.
    useFixture(c.fixture != nullptr ? c.fixture : "default_machine.json");
    if (c.controller) editController(c.controller);
    // Runs again because the edit came after the show in useFixture: anything a show writes for
    // the edited controller is then in the file before the snapshot.
    run("/c0 show");
    // Added after the show, so that run does not meet the fault, and before the snapshot, so any
    // trace of it in the state file is on both sides of the comparison.
    if (!c.fault.is_null()) machine.addFault(c.fault);
    const std::string before = fileText(machine.path());
    emu::resetEmulatorStats();
    // No row expects -1, so a status that was never set cannot pass.
    int status = -1;
    const J doc = runJson(c.command, &status);
    EXPECT_EQ(c.exit, status) << printed;
    EXPECT_EQ(c.description, doc["Command Status"]["Description"].get<std::string>());
    if (c.unchanged) {
      EXPECT_EQ(before, fileText(machine.path()));
    }
    // The message alone would not prove that the firmware was left alone, so the counters must
    // show that neither request was sent.
    if (c.fixture == nullptr) {
      EXPECT_EQ(0u, sent(VX_DCMD_CFG_FOREIGN_IMPORT));
      EXPECT_EQ(0u, sent(VX_DCMD_CFG_FOREIGN_CLEAR));
    }
  }
}

TEST_F(ForeignImport, TheImportedGroupIsTheOnePreviewed) {
  useFixture("ctrl_foreign.json");
  J preview = runJson("/c0/fall import preview");
  EXPECT_EQ(1, preview["Response Data"]["Total foreign Drive Groups"]);
  J previewed = preview["Response Data"]["FOREIGN PREVIEW"];
  ASSERT_EQ(4u, previewed.size()) << printed;

  ASSERT_EQ(0, run("/c0/fall import")) << printed;
  J imported = topologyOf(2);
  // The loop indexes both lists with one counter, so their lengths have to agree first.
  ASSERT_EQ(previewed.size(), imported.size());
  for (size_t i = 0; i < imported.size(); ++i) {
    // The group number is left out of the comparison: the imported group becomes 2, behind the
    // native groups, whatever number the preview showed.
    previewed[i].erase("DG");
    imported[i].erase("DG");
    EXPECT_EQ(previewed[i], imported[i]) << i;
  }
  // Without this flag the loop would pass silently if no row were 2/2.
  bool listed = false;
  const J shown = runJson("/c0 show");
  for (const J &vd : shown["Response Data"]["VD LIST"]) {
    if (vd["DG/VD"] != "2/2") continue;
    listed = true;
    EXPECT_EQ("RAID1", vd["TYPE"]);
    EXPECT_EQ("Moved", vd["Name"]);
  }
  EXPECT_TRUE(listed) << printed;
  for (const char *slot : {"252:8", "252:9"}) EXPECT_EQ("Onln", pdRow(slot)["State"]) << slot;

  // What stays foreign is the drive another controller's key locks.
  const J after = runJson("/c0/fall show");
  EXPECT_EQ(0, after["Response Data"]["Total foreign Drive Groups"]);
  EXPECT_EQ(1, after["Response Data"]["Total Locked Foreign PDs"]);
  EXPECT_EQ(1u, after["Response Data"]["FOREIGN CONFIGURATION"].size());
}

// Array refs must be unique in the merged configuration, and a span names its array by ref. Drives
// 19 and 20 end up in ref 3, so the span of "Second" must say 3 too; a span left with its old ref
// would point at another group's drives.
TEST_F(ForeignImport, ClashingArrayRefsMoveAndTheSpansFollow) {
  useFixture("ctrl_foreign.json");
  // A second configuration whose array ref clashes with the first's and with a native one.
  test_support::patchRaidController(machine, "pd_foreign_second_config.json");
  ASSERT_EQ(0, run("/c0/fall import")) << printed;
  const J config = machine.state()["ports"][1]["controller"]["config"];
  // Two native entries plus two imported ones. The assertion also guards the fixed indexes below,
  // because reading past the end of a const JSON array is undefined.
  ASSERT_EQ(4u, config["arrays"].size());
  ASSERT_EQ(4u, config["lds"].size());
  // Native refs 0 and 1 stay; the imported ones take 2 and 3, target ids 2 and 3.
  EXPECT_EQ(2, config["arrays"][2]["ref"]);
  EXPECT_EQ(J({16, 17}), config["arrays"][2]["drives"]);
  EXPECT_EQ(3, config["arrays"][3]["ref"]);
  EXPECT_EQ(J({19, 20}), config["arrays"][3]["drives"]);
  EXPECT_EQ("Moved", config["lds"][2]["name"]);
  EXPECT_EQ(2, config["lds"][2]["target_id"]);
  EXPECT_EQ(2, config["lds"][2]["spans"][0]["array"]);
  EXPECT_EQ("Second", config["lds"][3]["name"]);
  EXPECT_EQ(3, config["lds"][3]["target_id"]);
  EXPECT_EQ(3, config["lds"][3]["spans"][0]["array"]);
  // Both foreign configurations were taken in, not just the first.
  EXPECT_TRUE(machine.state()["ports"][1]["controller"]["foreign_configs"].empty());
}

TEST_F(ForeignImport, AFailedRescanFailsTheCommandAfterTheImport) {
  useFixture("ctrl_foreign.json");
  ExpLd::setInUseAnswer(1);
  int status = -1;
  const J doc = runJson("/c0/fall import", &status);
  // The forced answer belongs to the class and not to this fixture, so it is withdrawn right after
  // the command, before it can reach another test.
  ExpLd::clearInUseAnswer();
  EXPECT_EQ(255, status);
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  EXPECT_EQ("Successfully imported, failed exposing to OS", doc["Command Status"]["Description"]);
  // Two native virtual drives plus the imported one: the failed exposure is reported, but the
  // import is not rolled back.
  EXPECT_EQ(3u, machine.state()["ports"][1]["controller"]["config"]["lds"].size());
}

TEST_F(ForeignImport, DeletedForeignDrivesBecomeUnconfiguredGood) {
  useFixture("ctrl_foreign.json");
  ASSERT_EQ(0, run("/c0/fall del")) << printed;
  for (const char *slot : {"252:8", "252:9"}) {
    const J row = pdRow(slot);
    EXPECT_EQ("UGood", row["State"]) << slot;
    EXPECT_EQ("-", row["DG"]) << slot;
  }
  // The two native virtual drives survive the delete.
  EXPECT_EQ(2u, machine.state()["ports"][1]["controller"]["config"]["lds"].size());
}

TEST_F(ForeignImport, TheFullViewListsGroupsVirtualDrivesAndLockedDrives) {
  useFixture("ctrl_foreign.json");
  const J doc = runJson("/c0/fall show all");
  const J &data = doc["Response Data"];
  const J topology = data["Foreign Topology"];
  // Four rows for the foreign group, followed by the locked drive at index 4.
  ASSERT_EQ(5u, topology.size()) << printed;
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ("Frgn", topology[i]["State"]) << i;
  EXPECT_EQ("252:10", topology[4]["EID:Slot"]);
  EXPECT_EQ("Locked", topology[4]["State"]);
  EXPECT_EQ(18, topology[4]["DID"]);
  // Each inner pair starts with a string, so the braces build an object, and equality allows no
  // further members. The virtual drive has number 2 here while its group is still 0.
  EXPECT_EQ(J({{"DG", 0}, {"VD", 2}, {"Size", "1.090 TB"}, {"Type", "RAID1"}, {"Name", "Moved"}}),
            data["Foreign VD List"][0]);
  EXPECT_EQ(1, data["Total foreign Drive Groups"]);
  EXPECT_EQ(1, data["Total Locked Foreign PDs"]);
}

TEST_F(ForeignImport, AForeignEpdVolumeCountsWithoutATopologyRow) {
  useFixture("ctrl_foreign.json");
  editController([](J &c) {
    // Takes the place of the fixture's RAID 1 group, leaving this volume on drive 16 as the one
    // foreign group.
    c["foreign_configs"][0] = {
        {"arrays", {{{"ref", 0}, {"drives", {16}}}}},
        {"lds", {{{"target_id", 0}, {"name", ""}, {"raid", 0}, {"volume_flags", 4}, {"spans", {{{"array", 0}}}}}}}};
  });
  const J doc = runJson("/c0/fall show all");
  const J &data = doc["Response Data"];
  ASSERT_EQ(1u, data["Foreign Topology"].size()) << printed;  // the locked drive alone
  EXPECT_EQ("Locked", data["Foreign Topology"][0]["State"]);
  ASSERT_EQ(1u, data["Foreign VD List"].size());
  EXPECT_EQ("RAID0", data["Foreign VD List"][0]["Type"]);
  EXPECT_EQ(1, data["Total foreign Drive Groups"]);
  const J preview = runJson("/c0/fall import preview");
  // The preview does not list the locked drive either, so it has no rows at all although the total
  // still says one group.
  EXPECT_TRUE(preview["Response Data"]["FOREIGN PREVIEW"].empty()) << printed;
  EXPECT_EQ(1, preview["Response Data"]["Total foreign Drive Groups"]);
}

}  // namespace

}  // namespace foreign_import_test
