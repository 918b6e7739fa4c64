// Online capacity expansion, drive-group properties and mirror join: the expansion arithmetic,
// what each command shows, sends and refuses, and that a refusal leaves the state file as it
// was byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cli/token_ids.h"
#include "commands/config/expand_vd_cp.h"
#include "commands/config/mirror_cp.h"
#include "commands/config/set_dg_cp.h"
#include "emu/emulator.h"
#include "tests/commands/command_run.h"
#include "tests/data/data_test_support.h"

namespace {

using nlohmann::json;

std::string fileText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class Expansion : public command_test::CommandRun {
 protected:
  void load(const char *fixture) { machine.writeFile(fileText(test_support::fixturePath(fixture))); }
  // The command's document; the state file unchanged by it and nothing but reads sent.
  json refused(const std::string &command, int *status, uint32_t unsent) {
    run("/c0 show");
    const std::string before = fileText(machine.path());
    emu::resetEmulatorStats();
    json doc = runJson(command, status);
    EXPECT_TRUE(before == fileText(machine.path())) << command << ": the state file changed";
    EXPECT_EQ(0u, emu::emulatorStats().byOpcode.count(unsent)) << command;
    return doc;
  }
  static json rows(const json &doc, const char *table) { return doc["Response Data"][table]; }
};

TEST(ExpansionCommands, ServeOnlyTheFirmwareFrameControllers) {
  command_test::expectRaidProcessor<ExpandVdCp>(TOKEN_CPID_VD_EXPANSION);
  command_test::expectRaidProcessor<SetDgCp>(TOKEN_CPID_SET_DG_PROPERTY);
  command_test::expectRaidProcessor<MirrorCp>(TOKEN_CPID_DG_MIRROR);
}

TEST(ExpansionArithmetic, ShareRoundsUpAndNeverDividesByZero) {
  struct Case {
    uint64_t size, max;
    uint8_t share;
  };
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
  EXPECT_EQ(201000u, expansion::sharedBlocks(300000, 67));
  EXPECT_EQ(2301000u, 2100000u + expansion::sharedBlocks(300000, 67));
  EXPECT_EQ(UINT64_MAX, expansion::sharedBlocks(UINT64_MAX, 100));
  // A subtraction below zero stays at zero instead of wrapping to a huge maximum.
  EXPECT_EQ(0u, expansion::minus(1000000, 2100000));
  EXPECT_EQ(900000u, expansion::minus(3000000, 2100000));
  uint64_t capacity = 0;
  ASSERT_TRUE(expansion::spanCapacity(5, 4, 1000000, &capacity));
  EXPECT_EQ(3000000u, capacity);
  ASSERT_TRUE(expansion::spanCapacity(1, 2, 1000000, &capacity));
  EXPECT_EQ(1000000u, capacity);
  ASSERT_TRUE(expansion::spanCapacity(6, 4, 1000000, &capacity));
  EXPECT_EQ(2000000u, capacity);
  EXPECT_FALSE(expansion::spanCapacity(17, 3, 1000000, &capacity));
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
    if (c.row != nullptr) {
      EXPECT_EQ(c.row, statusRows(doc)[0]["Status"]) << printed;
    }
    EXPECT_EQ(0u, emu::emulatorStats().byOpcode.count(VX_DCMD_CFG_ARRAY_QUERY));
  }
  // Without the capability nothing is looked at.
  editController([](json &c) { c["adapter_operations"] = "0x2FF7FFDF"; });
  int status = -1;
  json doc = refused("/c0/v0 show expansion", &status, VX_DCMD_LD_RECON_START);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Online Capacity Expansion without adding drives is not supported", doc["Command Status"]["Description"]);
}

}  // namespace
