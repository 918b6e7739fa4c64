// Online capacity expansion, drive-group properties and mirror join: the expansion arithmetic,
// what each command shows, sends and refuses, and that a refusal leaves the state file as it
// was byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "commands/config/expand_vd_cp.h"
#include "commands/config/mirror_cp.h"
#include "commands/config/set_dg_cp.h"
#include "emu/emulator.h"
#include "tests/commands/command_run.h"
#include "tests/data/data_test_support.h"
#include "wire/raid/raid_geometry.h"

namespace expansion_dg_mirror_test {

namespace {

using nlohmann::json;

using test_support::fileText;

// Test fixture for commands that change the configuration. A test loads a state file, runs
// commands against the emulated machine, and checks three things: the document printed, the
// requests counted by the emulator, and the state left behind.
class Expansion : public command_test::CommandRun {
 protected:
  // Replaces the machine's state file with the fixture's text, so a second load in one test also
  // drops what earlier commands, edits and injected faults left there.
  void load(const char *fixture) { machine.writeFile(fileText(test_support::fixturePath(fixture))); }
  // The command's document; the state file unchanged by it and nothing but reads sent.
  json refused(const std::string &command, int *status, uint32_t unsent) {
    // A plain read goes first, so that whatever a run writes to the state file by itself is
    // already in the snapshot and isn't blamed on the command under test.
    run("/c0 show");
    const std::string before = fileText(machine.path());
    // Reset after the preparing read, so the counts cover the command alone. They stay readable
    // after the return, and callers rely on that for further checks.
    emu::resetEmulatorStats();
    json doc = runJson(command, status);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both whole state files on a
    // mismatch.
    EXPECT_TRUE(before == fileText(machine.path())) << command << ": the state file changed";
    // The key must be absent, not merely zero. Callers with no single opcode to rule out pass 0
    // and rely on the comparison of the state file.
    EXPECT_EQ(0u, emu::emulatorStats().byOpcode.count(unsent)) << command;
    return doc;
  }
  // Returns a copy, so the result outlives the local state but doesn't follow later commands.
  // Tests call it again after each change they want to see.
  json controllerOf() {
    json state = machine.state();
    return test_support::raidController(state);
  }
  // The table must exist: on a const document nlohmann's operator[] neither adds a missing key nor
  // reports it. Tests that expect no table ask contains() instead.
  static json rows(const json &doc, const char *table) { return doc["Response Data"][table]; }
};

TEST(ExpansionCommands, ServeOnlyTheFirmwareFrameControllers) {
  command_test::expectRaidProcessor<ExpandVdCp>(TOKEN_CPID_VD_EXPANSION);
  command_test::expectRaidProcessor<SetDgCp>(TOKEN_CPID_SET_DG_PROPERTY);
  command_test::expectRaidProcessor<MirrorCp>(TOKEN_CPID_DG_MIRROR);
}

// share() turns a block count into a whole percentage of the maximum, rounded up, and
// sharedBlocks() turns the percentage back into blocks. Rounding up means the drive never gets
// less than was asked for.
TEST(ExpansionArithmetic, ShareRoundsUpAndNeverDividesByZero) {
  struct Case {
    uint64_t size, max;
    uint8_t share;
  };
  // The last three rows have sizes whose product with 100 doesn't fit in 64 bits. They also pin
  // the rounding next to one half: UINT64_MAX / 2 is just under 50 % and is raised to 50, one
  // block more is just over and gives 51.
  const Case kCases[] = {
      {200000, 300000, 67},  // 66.67 raised
      {204800, 300000, 69},  // 100 MB of the worked example
      {409600, 900000, 46},  // 200 MB with the array grown
      {300000, 300000, 100}, {1, 1000, 1}, {1000, 1000, 100},
      {150000, 300000, 50},  // exact: not raised
      {5, 0, 0},             // nothing to take
      {UINT64_MAX - 1, UINT64_MAX, 100}, {UINT64_MAX / 2, UINT64_MAX, 50}, {UINT64_MAX / 2 + 1, UINT64_MAX, 51},
  };
  for (const Case &c : kCases) {
    EXPECT_EQ(c.share, expansion::share(c.size, c.max)) << c.size << " of " << c.max;
  }
  // The way back gives more than the 200,000 blocks that made up the 67 %: 300,000 x 67 / 100 =
  // 201,000. Added to a drive of 2,100,000 blocks this is its new size.
  EXPECT_EQ(201000u, expansion::sharedBlocks(300000, 67));
  EXPECT_EQ(2301000u, 2100000u + expansion::sharedBlocks(300000, 67));
  // The full share must return the maximum itself, even where multiplying by 100 first would
  // overflow.
  EXPECT_EQ(UINT64_MAX, expansion::sharedBlocks(UINT64_MAX, 100));
  // A subtraction below zero stays at zero instead of wrapping to a huge maximum.
  EXPECT_EQ(0u, expansion::minus(1000000, 2100000));
  EXPECT_EQ(900000u, expansion::minus(3000000, 2100000));
  // The grown capacity of a span is the geometry's span data over the smallest drive.
  uint64_t capacity = 0;
  // Level, drives in the span, blocks of the smallest drive. RAID 5 over four drives keeps three
  // drives of data, RAID 1 over two keeps one, and RAID 6 over four keeps two.
  ASSERT_TRUE(raid_geometry::spanDataBlocks(5, 4, 1000000, &capacity));
  EXPECT_EQ(3000000u, capacity);
  ASSERT_TRUE(raid_geometry::spanDataBlocks(1, 2, 1000000, &capacity));
  EXPECT_EQ(1000000u, capacity);
  ASSERT_TRUE(raid_geometry::spanDataBlocks(6, 4, 1000000, &capacity));
  EXPECT_EQ(2000000u, capacity);
  // A combination without a result is reported through the return value, so callers must check it
  // before using the capacity.
  EXPECT_FALSE(raid_geometry::spanDataBlocks(17, 3, 1000000, &capacity));
}

TEST_F(Expansion, ShowTellsHowFarEachDriveGrows) {
  load("cfg_oce.json");
  int status = -1;
  json doc = runJson("/c0/vall show expansion", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("None", doc["Command Status"]["Description"]);
  // RAID 5 over four drives: 100,000 free blocks per drive after the drive (150,000 KB), the
  // drives' 200,000 blocks beyond the array: 3,000,000 - 2,100,000 blocks (450,000 KB). The
  // two-span drive has a row per span; free space only before a drive gives no OCE.
  const json expected = json::parse(R"([
    {"VD": 0, "Size": "1.000 GB", "OCE": "Y", "NoArrExp": "146.484 MB", "WithArrExp": "439.453 MB", "Status": "-"},
    {"VD": 1, "Size": "390.625 MB", "OCE": "Y", "NoArrExp": "195.312 MB", "WithArrExp": "97.656 MB", "Status": "-"},
    {"VD": 1, "Size": "390.625 MB", "OCE": "Y", "NoArrExp": "195.312 MB", "WithArrExp": "97.656 MB", "Status": "-"},
    {"VD": 2, "Size": "1.907 GB", "OCE": "Y", "NoArrExp": "1.907 GB", "WithArrExp": "-", "Status": "-"},
    {"VD": 3, "Size": "341.796 MB", "OCE": "N", "NoArrExp": "-", "WithArrExp": "-", "Status": "-"}])");
  EXPECT_EQ(expected, rows(doc, "EXPANSION INFORMATION")) << printed;
  // One missing drive fails the whole command, yet the drive that exists is still answered: one
  // status row for drive 9, one table row for drive 0.
  doc = runJson("/c0/v0,9 show expansion", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ(json::parse(R"([{"VD": 9, "Status": "Not Found"}])"), statusRows(doc)) << printed;
  EXPECT_EQ(1u, rows(doc, "EXPANSION INFORMATION").size());
}

TEST_F(Expansion, RefusalsChangeNothing) {
  load("cfg_oce.json");
  struct Case {
    const char *command;
    const char *description;
    const char *row;  // the drive's status row, or null
  };
  // Drive 0 can take 300,000 blocks as it is and 900,000 with its array grown. 200 MB is 409,600
  // blocks, so the text points to expanding the array. 1 TB is beyond both, so it reads the same
  // with or without expandarray.
  const Case kCases[] = {
      {"/c0/v0 expand size=200MB", "expansion operation failed",
       "Insufficient Space, expand array to get the additional space"},
      {"/c0/v0 expand size=1TB", "expansion operation failed", "Insufficient Space"},
      {"/c0/v0 expand size=1TB expandarray", "expansion operation failed", "Insufficient Space"},
      {"/c0/v3 expand size=1MB", "expansion operation failed", "Insufficient Space"},
      {"/c0/v0 expand size=0", "Online Capacity Expansion with size zero is not needed", nullptr},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.command);
    int status = -1;
    json doc = refused(c.command, &status, VX_DCMD_LD_RECON_START);
    EXPECT_EQ(255, status) << printed;
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]);
    // A size of zero is turned down for the command as a whole, so its text is looked for in the
    // description and no drive row is read.
    if (c.row != nullptr) {
      EXPECT_EQ(c.row, statusRows(doc)[0]["Status"]) << printed;
    }
    // Still counted from the reset inside refused(). Even the case with expandarray must fail on
    // the arithmetic before this request goes out.
    EXPECT_EQ(0u, emu::emulatorStats().byOpcode.count(VX_DCMD_CFG_ARRAY_QUERY));
  }
  // Without the capability nothing is looked at.
  editController([](json &c) { c["adapter_operations"] = "0x2FF7FFDF"; });
  int status = -1;
  json doc = refused("/c0/v0 show expansion", &status, VX_DCMD_LD_RECON_START);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Online Capacity Expansion without adding drives is not supported", doc["Command Status"]["Description"]);
}



TEST_F(Expansion, GrowsInPlaceWithTheShareOfTheFreeSpace) {
  load("cfg_oce.json");
  emu::resetEmulatorStats();
  int status = -1;
  json doc = runJson("/c0/v0 expand size=100MB", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("expansion operation succeeded", doc["Command Status"]["Description"]);
  // 204,800 of 300,000 blocks: 69 %, 207,000 blocks (103,500 KB).
  const json expected = json::parse(R"([{"VD": 0, "Size": "1.000 GB", "FreSpc": "146.484 MB", "ReqSize": "100.000 MB",
    "AbsUsrSz": "101.074 MB", "%FreSpc": 69, "NewSize": "1.099 GB", "Status": "-", "NoArrExp": "146.484 MB"}])");
  // The request is 204,800 blocks, but the whole percentage makes it 207,000, so AbsUsrSz is above
  // ReqSize. NewSize follows from the larger figure: 2,100,000 + 207,000 blocks.
  EXPECT_EQ(expected, rows(doc, "EXPANSION RESULT"));
  EXPECT_EQ(1u, emu::emulatorStats().byOpcode[VX_DCMD_LD_RECON_START]);
  // While it runs the drive cannot grow again.
  EXPECT_EQ("N", rows(runJson("/c0/v0 show expansion"), "EXPANSION INFORMATION")[0]["OCE"]);
  doc = runJson("/c0/v0 expand size=1MB", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Expansion not possible", statusRows(doc)[0]["Status"]);
  // Moves the emulated clock on by an hour so the reconstruction can end without waiting. The
  // command after it gives the machine a run in which to bring its state up to date before that is
  // read.
  machine.edit([](json &m) { m["clock"]["offset_ms"] = 3600 * 1000; });
  run("/c0 show");
  json controller = controllerOf();
  // A span's blocks are counted per drive: 700,000 before, plus 207,000 / 3 = 69,000.
  EXPECT_EQ(769000u, controller["config"]["lds"][0]["spans"][0]["blocks"].get<uint64_t>());  // 3 x 69,000 more
  EXPECT_FALSE(controller["config"]["lds"][0].contains("operations"));
}

TEST_F(Expansion, OneReconstructionPerDriveAndTheArrayGrownFirst) {
  load("cfg_oce.json");
  emu::resetEmulatorStats();
  int status = -1;
  json doc = runJson("/c0/v1 expand size=100MB", &status);
  EXPECT_EQ(0, status) << printed;
  // Drive 1 has two spans and so two result rows, but the reconstruction is started for the drive
  // and not per span.
  EXPECT_EQ(2u, rows(doc, "EXPANSION RESULT").size());
  EXPECT_EQ(1u, emu::emulatorStats().byOpcode[VX_DCMD_LD_RECON_START]);
  // 200 MB needs the array grown: 409,600 of 900,000 blocks, 46 %.
  doc = runJson("/c0/v0 expand size=200MB expandarray", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ(46, rows(doc, "EXPANSION RESULT")[0]["%FreSpc"]);
  // The array now reaches the end of its drives: 800,000 blocks each plus the 200,000 that lay
  // beyond it. Three data drives of 1,000,000 give the 3,000,000 blocks behind the 46 %.
  EXPECT_EQ(1000000u, controllerOf()["config"]["arrays"][0]["size"].get<uint64_t>());
  // The 4 KB drive counts the request in its own blocks: 8,192 blocks of 512 bytes are 1,024.
  emu::resetEmulatorStats();
  doc = runJson("/c0/v2 expand size=4MB", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("4.000 MB", rows(doc, "EXPANSION RESULT")[0]["ReqSize"]);
  // 4 MB of about 1.9 GB is some 0.2 %, raised to 1. Had the 8,192 blocks been taken as 4 KB ones,
  // the request would be 32 MB and the share 2 %.
  EXPECT_EQ(1, rows(doc, "EXPANSION RESULT")[0]["%FreSpc"]);
  EXPECT_EQ(1, emu::emulatorStats().lastDcmd.count(VX_DCMD_LD_RECON_START));
}

// Growing the array and starting the reconstruction are two requests. The fault hits the second
// one, and the first isn't undone: the command fails while the array keeps its new size.
TEST_F(Expansion, GrowthOfTheArrayStaysWhenTheStartIsRefused) {
  load("cfg_oce.json");
  machine.edit([](json &m) {
    m["faults"] = json::parse(R"([{"opcode": "0x03070100", "action": "status", "status": 29}])");
  });
  int status = -1;
  json doc = runJson("/c0/v0 expand size=200MB expandarray", &status);
  EXPECT_EQ(255, status);
  EXPECT_FALSE(statusRows(doc)[0]["Status"].get<std::string>().empty()) << printed;
  EXPECT_EQ(1000000u, controllerOf()["config"]["arrays"][0]["size"].get<uint64_t>());
}

TEST_F(Expansion, AFullArrayOrARefusedGrowthStartsNothing) {
  // The default machine's drives fill their arrays: nothing to take without growing one.
  load("default_machine.json");
  int status = -1;
  json doc = refused("/c0/v0 expand size=1MB", &status, VX_DCMD_LD_RECON_START);
  EXPECT_EQ(255, status) << printed;
  EXPECT_EQ("expansion operation failed", doc["Command Status"]["Description"]);
  EXPECT_EQ("OCE Not possible", statusRows(doc)[0]["Status"]) << printed;
  EXPECT_FALSE(doc["Response Data"].contains("EXPANSION RESULT")) << printed;

  // The firmware refuses the array's growth: no reconstruction, the array as it was.
  load("cfg_oce.json");
  machine.edit([](json &m) {
    m["faults"] = json::parse(R"([{"opcode": "0x04060000", "action": "status", "status": 3}])");
  });
  // Read before the command, so the check at the end compares with the loaded state and not with a
  // number repeated from the fixture.
  const uint64_t size = controllerOf()["config"]["arrays"][0]["size"].get<uint64_t>();
  emu::resetEmulatorStats();
  // Run without refused(), because the growth request is meant to reach the firmware here. Just
  // the reconstruction start must be missing.
  doc = runJson("/c0/v0 expand size=200MB expandarray", &status);
  EXPECT_EQ(255, status) << printed;
  EXPECT_EQ("expansion operation failed", doc["Command Status"]["Description"]);
  EXPECT_EQ("Array Expansion Failed", statusRows(doc)[0]["Status"]) << printed;
  EXPECT_EQ(0u, emu::emulatorStats().byOpcode.count(VX_DCMD_LD_RECON_START));
  EXPECT_EQ(size, controllerOf()["config"]["arrays"][0]["size"].get<uint64_t>());
}

// A switch is 0 when not given, and exclusive tells whether the group has exclusive spares. The
// byte is 0 for all spares, 2 for the exclusive ones alone and 1 for none. Asking for shared
// spares without switching the exclusive ones on is refused when the group has exclusive ones;
// when it has none, the byte is 0.
TEST(DriveGroupTransport, OptionsByteFromTheSpareSwitches) {
  struct Case {
    int32_t edhsp, sdhsp;
    bool exclusive;
    uint8_t options;
    bool refused;
  };
  const int32_t on = TOKEN_ON, off = TOKEN_OFF;
  const Case kCases[] = {
      {0, 0, true, 0, false},     {on, on, true, 0, false},   {on, 0, true, 2, false},
      {on, off, false, 2, false}, {off, off, true, 1, false}, {off, 0, false, 1, false},
      {0, off, false, 1, false},  {0, on, false, 0, false},   {off, on, false, 0, false},
      {0, on, true, 0, true},     {off, on, true, 0, true},
  };
  for (const Case &c : kCases) {
    // Starts as false for each case, so a refused combination can't carry over into the next one.
    bool refused = false;
    EXPECT_EQ(c.options, SetDgCp::transportOptions(c.edhsp, c.sdhsp, c.exclusive, &refused))
        << c.edhsp << "/" << c.sdhsp << "/" << c.exclusive;
    EXPECT_EQ(c.refused, refused) << c.edhsp << "/" << c.sdhsp << "/" << c.exclusive;
  }
}

// Takes over the load, refusal and state helpers, but starts each test from a configuration with
// three drive groups, of which group 0 is the half of a split mirror.
class DgCommands : public Expansion {
 protected:
  void SetUp() override {
    Expansion::SetUp();
    load("cfg_mirror.json");
  }
  // The description of each row of a command's document.
  static std::vector<std::string> descriptions(const json &doc) {
    // Keeps the rows' order and gives an empty list when there are none, so one comparison covers
    // the number of rows, their order and their texts.
    std::vector<std::string> out;
    for (const json &row : statusRows(doc)) out.push_back(row["Description"]);
    return out;
  }
};

TEST_F(DgCommands, RefusalsSendNothing) {
  using Texts = std::vector<std::string>;
  struct Case {
    const char *command;
    uint32_t unsent;
    const char *description;
    Texts rows;
  };
  const std::string missing = "Drive Group does not exist";
  // Texts(3, ...) expects the same text once per drive group. Refusals found per group put their
  // text in rows; the ones about the source value or the missing force have no rows and use the
  // description alone. The sources 0 and 2, which 256 and 258 would be cut to, are ones a join
  // accepts.
  const Case kCases[] = {
      {"/c0/dall set security=off", VX_DCMD_LD_MAKE_SECURE, "None",
       Texts(3, "disabling security is not supported")},
      // DG 1 has one exclusive and one shared dedicated spare.
      {"/c0/d1 set transport=on SDHSP=on", VX_DCMD_LD_TRANSPORT_READY, "None",
       {"Invalid option given, Exclusive hotspares present."}},
      // The EPD group takes no number: there are three groups.
      {"/c0/d3 set transport=on", VX_DCMD_LD_TRANSPORT_READY, "Drive Group does not exist", {missing}},
      {"/c0/dall split mirror", VX_DCMD_LD_JOIN_MIRROR, "Invalid Operation. Break mirror is an offline operation.",
       Texts(3, "Invalid Operation. Break mirror is an offline operation.")},
      {"/c0/d0 add mirror src=1", VX_DCMD_LD_JOIN_MIRROR, "This will change Data on Source VD. Use Force.\n", {}},
      {"/c0/d0 add mirror src=3", VX_DCMD_LD_JOIN_MIRROR, "Invalid SRC Value Specified", {}},
      // Not cut to 8 bits: 256 is no source 0, 258 no source 2.
      {"/c0/d0 add mirror src=256 force", VX_DCMD_LD_JOIN_MIRROR, "Invalid SRC Value Specified", {}},
      {"/c0/d0 add mirror src=258", VX_DCMD_LD_JOIN_MIRROR, "Invalid SRC Value Specified", {}},
      // Only the split group can be joined.
      {"/c0/d1,5 add mirror src=0", VX_DCMD_LD_JOIN_MIRROR, "Drive Group not Found",
       {"DG does not have mirror or join mirror is not supported", "Drive Group not Found"}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.command);
    int status = -1;
    json doc = refused(c.command, &status, c.unsent);
    EXPECT_EQ(255, status) << printed;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]) << printed;
    EXPECT_EQ(c.rows, descriptions(doc)) << printed;
  }
  // Without the controller's support nothing is sent either.
  editController([](json &c) { c["max_transportable_dgs"] = 0; });
  int status = -1;
  json doc = refused("/c0/d1 set transport=off", &status, VX_DCMD_LD_TRANSPORT_CLEAR);
  EXPECT_EQ(std::vector<std::string>{"Transport Drive Group is not Supported"}, descriptions(doc));
  // Text output says so too.
  EXPECT_EQ(255, run("/c0/dall set security=off"));
  EXPECT_EQ(3u, occurrences(printed, "disabling security is not supported")) << printed;
}

TEST_F(DgCommands, TransportSendsTheChosenSparesAndTopologyShowsIt) {
  struct Case {
    const char *command;
    uint8_t options;
  };
  // DG 2's only spare is shared: without exclusive spares SDHSP=on alone is sent as all (0),
  // which the firmware refuses for the shared one.
  const Case kCases[] = {{"/c0/d1 set transport=on EDHSP=on", 2},
                         {"/c0/d2 set transport=on EDHSP=off SDHSP=off", 1}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.command);
    emu::resetEmulatorStats();
    int status = -1;
    json doc = runJson(c.command, &status);
    EXPECT_EQ(0, status) << printed;
    EXPECT_EQ(std::vector<std::string>{"Transport Drive Group success"}, descriptions(doc));
    EXPECT_EQ(c.options, emu::emulatorStats().lastDcmd[VX_DCMD_LD_TRANSPORT_READY].mailbox[4]);
  }
  json topology = runJson("/c0/dall show")["Response Data"]["Response Data"]["TOPOLOGY"];
  std::vector<std::string> ready;
  // The row standing for a group as a whole has dashes for array, row and slot; its TR column is
  // the group's transport state, here for groups 0 to 2.
  for (const json &row : topology) {
    if (row["Arr"] == "-" && row["Row"] == "-" && row["EID:Slot"] == "-") ready.push_back(row["TR"]);
  }
  EXPECT_EQ((std::vector<std::string>{"N", "Y", "Y"}), ready);
  // Only the exclusive spare went along with DG 1.
  json drives = controllerOf()["drives"];
  // The flag may be missing from a drive, and value() then reads it as false, so a drive never
  // prepared and one cleared again look alike.
  EXPECT_TRUE(drives[5].value("transport", false));
  EXPECT_FALSE(drives[6].value("transport", false));
  // Two groups are the controller's limit.
  int status = -1;
  json doc = refused("/c0/d0 set transport=on", &status, 0);
  EXPECT_EQ(255, status);
  EXPECT_EQ(std::vector<std::string>{"Maximum transportable disk group count reached"}, descriptions(doc)) << printed;
  doc = runJson("/c0/d1 set transport=off", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ(std::vector<std::string>{"Transport Clear success"}, descriptions(doc));
  drives = controllerOf()["drives"];
  EXPECT_FALSE(drives[5].value("transport", false));
  // The last transport request for group 2 carried 1. The reset makes sure the 0 read below comes
  // from the command that follows, which is sent and then refused by the firmware.
  emu::resetEmulatorStats();
  doc = runJson("/c0/d2 set transport=on SDHSP=on", &status);
  EXPECT_EQ(0u, emu::emulatorStats().lastDcmd[VX_DCMD_LD_TRANSPORT_READY].mailbox[4]);
  EXPECT_EQ(std::vector<std::string>{"DHSP is associated with more than one disk group"}, descriptions(doc));
}

// Each property change names its row alike, whether the controller takes it or not; a change
// it cannot consider sends nothing.
TEST_F(DgCommands, EachChangeLabelsItsRow) {
  struct Case {
    const char *command;
    const char *controllerMember;  // set to 0 first ("" none): takes the capability away
    const char *property, *value, *status, *description;
  };
  // Values are compared with their case: a hide or unhide that is carried out reads On or Off, one
  // stopped by the missing capability repeats the lower-case word, and an unsupported transport
  // shows a dash.
  const Case kCases[] = {
      {"/c0/d0 set security=off", "", "Security", "Off", "Failed", "disabling security is not supported"},
      {"/c0/d0 set hidden=on", "", "Hidden", "On", "Success", "hide success"},
      {"/c0/d0 set hidden=off", "", "Hidden", "Off", "Success", "unhide success"},
      {"/c0/d0 set hidden=off", "ld_operations", "Hidden", "off", "Failed", "UnHide Drive Group not Supported"},
      {"/c0/d1 set transport=on EDHSP=on", "", "Transport", "ON", "Success", "Transport Drive Group success"},
      {"/c0/d1 set transport=off", "", "Transport", "OFF", "Success", "Transport Clear success"},
      {"/c0/d1 set transport=on", "max_transportable_dgs", "Transport", "-", "Failed",
       "Transport Drive Group is not Supported"},
      {"/c0/d7 set hidden=on", "", "Property", "-", "Failed", "Drive Group does not exist"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.controllerMember);
    // Loaded afresh for each case, since earlier ones hide groups, prepare them for transport or
    // take a capability away.
    load("cfg_mirror.json");
    if (*c.controllerMember != '\0') editController([&c](json &ctrl) { ctrl[c.controllerMember] = 0; });
    int status = -1;
    // Expected failures go through refused(), which also proves the state file unchanged;
    // successes have to change it and can't.
    const json doc = std::string(c.status) == "Failed" ? refused(c.command, &status, 0) : runJson(c.command, &status);
    EXPECT_EQ(std::string(c.status) == "Failed" ? 255 : 0, status) << printed;
    const json rows = statusRows(doc);
    // Stops the test here if the count is wrong, because rows[0] on an empty const array is
    // undefined.
    ASSERT_EQ(1u, rows.size()) << printed;
    EXPECT_EQ(c.property, rows[0]["Property"]);
    EXPECT_EQ(c.value, rows[0]["Value"]);
    EXPECT_EQ(c.status, rows[0]["Status"]);
    EXPECT_EQ(c.description, rows[0]["Description"]);
  }
  // A group secured prints no rows: its text is the command's description.
  load("cfg_mirror.json");
  int status = -1;
  const json doc = runJson("/c0/d1 set security=on", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Success", doc["Command Status"]["Description"]);
  EXPECT_TRUE(statusRows(doc).empty()) << printed;
}

TEST_F(DgCommands, HidingNeedsTheCapabilityAndNamesTheWholeGroup) {
  // This value and the one set further down differ in a single bit, 0x00200000, and the hide is
  // sent only with the second.
  editController([](json &c) { c["ld_operations"] = "0x0011F23F"; });
  int status = -1;
  json doc = refused("/c0/d0 set hidden=on", &status, VX_DCMD_LD_HIDE);
  EXPECT_EQ(255, status);
  EXPECT_EQ(std::vector<std::string>{"Hide Drive Group not Supported"}, descriptions(doc));
  EXPECT_EQ("on", statusRows(doc)[0]["Value"]);
  editController([](json &c) { c["ld_operations"] = "0x0031F23F"; });
  emu::resetEmulatorStats();
  runJson("/c0/d1 set hidden=on");
  EXPECT_EQ(1u, emu::emulatorStats().byOpcode[VX_DCMD_LD_HIDE]);
  const auto mailbox = emu::emulatorStats().lastDcmd[VX_DCMD_LD_HIDE].mailbox;
  EXPECT_EQ(2, mailbox[0]);  // DG 1's first virtual drive
  EXPECT_EQ(1, mailbox[4]);  // the whole group
  auto access = [this]() {
    std::vector<std::string> out;
    // Held in a named value because a loop directly over runJson(...)[...] would run on a
    // reference into a temporary document that is already gone.
    const json vds = runJson("/c0 show")["Response Data"]["VD LIST"];
    for (const json &vd : vds) out.push_back(vd["Access"]);
    return out;
  };
  EXPECT_EQ((std::vector<std::string>{"RW", "HD", "RW"}), access()) << printed;
  // Success prints the rows.
  EXPECT_EQ(0, run("/c0/d1 set hidden=off"));
  EXPECT_NE(std::string::npos, printed.find("unhide success")) << printed;
  EXPECT_EQ((std::vector<std::string>{"RW", "RW", "RW"}), access());
}

TEST_F(DgCommands, SecuringAGroupSecuresItsDrives) {
  int status = -1;
  json doc = runJson("/c0/d1 set security=on", &status);
  EXPECT_EQ(0, status) << printed;
  // Success without rows, the description "Success".
  EXPECT_EQ("Success", doc["Command Status"]["Description"]);
  EXPECT_FALSE(doc["Command Status"].contains("Detailed Status"));
  std::vector<std::string> sed;
  const json topology = runJson("/c0/d1 show")["Response Data"]["Response Data"]["TOPOLOGY"];
  for (const json &row : topology) {
    // Leaves out the group's spares and counts just the online members, which are the two drives
    // expected below.
    if (row["Type"] == "DRIVE" && row["State"] == "Onln") sed.push_back(row["SED"]);
  }
  EXPECT_EQ((std::vector<std::string>{"Y", "Y"}), sed);
  // Without a lock key the firmware's refusal is the row's text.
  editController([](json &c) { c.erase("key_id"); });
  doc = refused("/c0/d2 set security=on", &status, 0);
  EXPECT_EQ(255, status);
  ASSERT_EQ(1u, statusRows(doc).size()) << printed;
  EXPECT_EQ("Failed", statusRows(doc)[0]["Status"]);
  // Accepts any text but the general one, so the test doesn't depend on the wording of the
  // firmware status.
  EXPECT_NE("Failed to enable security", statusRows(doc)[0]["Description"]);
}

TEST_F(DgCommands, JoinPutsTheHalfBackOrMakesItAVirtualDrive) {
  int status = -1;
  json doc = runJson("/c0/d0 add mirror src=0", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Join mirror Succeeded", doc["Command Status"]["Description"]);
  EXPECT_FALSE(doc["Command Status"].contains("Detailed Status"));
  json controller = controllerOf();
  // Group 0 lies on the array at index 1. The join puts the split-off drive back beside its
  // partner, removes the drive's split mark and starts a rebuild on the returned drive.
  EXPECT_EQ(json::parse("[17, 18]"), controller["config"]["arrays"][1]["drives"]);
  EXPECT_FALSE(controller["config"]["lds"][1].contains("split_half"));
  EXPECT_EQ("rebuild", controller["drives"][2]["operations"][0]["kind"]);
  // Joined once: nothing left to join.
  doc = refused("/c0/d0 add mirror src=1 force", &status, VX_DCMD_LD_JOIN_MIRROR);
  EXPECT_EQ(std::vector<std::string>{"DG does not have mirror or join mirror is not supported"}, descriptions(doc));
  // The rebuild ends with the clock: the mirror is whole again.
  machine.edit([](json &m) { m["clock"]["offset_ms"] = 3600 * 1000; });
  json vds = runJson("/c0 show")["Response Data"]["VD LIST"];
  EXPECT_EQ("Optl", vds[0]["State"]) << printed;

  // The first join used up the split half, so the other outcome needs the configuration anew.
  // Source 2 leaves the mirror apart and turns the half into a virtual drive in a group of its
  // own.
  load("cfg_mirror.json");
  doc = runJson("/c0/d0 add mirror src=2", &status);
  EXPECT_EQ(0, status) << printed;
  vds = runJson("/c0 show")["Response Data"]["VD LIST"];
  // The entry at index 3 is read next, so a shorter list must end the test here.
  ASSERT_EQ(4u, vds.size()) << printed;
  EXPECT_EQ("3/4", vds[3]["DG/VD"]) << printed;
  EXPECT_EQ("Split-half", vds[3]["Name"]) << printed;
}

}  // namespace

}  // namespace expansion_dg_mirror_test
