// The free-space and drive-group views, the per-drive and EPD paths of add vd and the SSD-cache
// virtual drive with its association list: what each shows or makes, and each refusal with
// its text, its exit status and the state file as it was byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cli/token_ids.h"
#include "commands/config/free_space_cp.h"
#include "commands/config/show_dg_cp.h"
#include "tests/commands/command_run.h"
#include "tests/data/data_test_support.h"

namespace free_space_views_test {

namespace {

using nlohmann::json;

// The RAID controller of a state document.
json controllerState(json state) { return test_support::raidController(state); }

using test_support::fileText;

class FreeSpace : public command_test::CommandRun {
 protected:
  void load(const char *fixture) { machine.writeFile(fileText(test_support::fixturePath(fixture))); }
  // The view's sections: one object under "Response Data" inside the response data.
  static json sections(const json &doc) { return doc["Response Data"]["Response Data"]; }
  json freeRows() { return sections(runJson("/c0 show freespace"))["FREE SPACE DETAILS"]; }
  // The command's document, the state file unchanged by it.
  json refused(const std::string &command, int *status) {
    run("/c0 show");
    const std::string before = fileText(machine.path());
    json doc = runJson(command, status);
    EXPECT_TRUE(before == fileText(machine.path())) << command << ": the state file changed";
    return doc;
  }
};

TEST(FreeSpaceViews, ServeOnlyTheFirmwareFrameControllers) {
  command_test::expectRaidProcessor<CpShowFreeSpc>(TOKEN_CPID_SHOW_FREESPACE);
  command_test::expectRaidProcessor<CpShowDgrp>(TOKEN_CPID_SHOW_DG);
}

TEST_F(FreeSpace, SegmentsOfEveryGroupInOrder) {
  load("cfg_segments.json");
  // A gap before the first VD, one between the two, the rest; the EPD group takes no number;
  // RAID 5 of four drives: 1,000,000 blocks each give 3,000,000 blocks (1,500,000 KB); the
  // 4 KB drives' 400,000 blocks are 1,600,000 KB exactly.
  const json expected = json::parse(R"([
    {"ID": 1, "DG": 0, "AftrVD": "-", "Size": "488.281 MB"},
    {"ID": 2, "DG": 0, "AftrVD": 0, "Size": "488.281 MB"},
    {"ID": 3, "DG": 0, "AftrVD": 1, "Size": "1.087 TB"},
    {"ID": 4, "DG": 1, "AftrVD": 3, "Size": "1.429 GB"},
    {"ID": 5, "DG": 2, "AftrVD": 4, "Size": "1.525 GB"},
    {"ID": 6, "DG": 3, "AftrVD": 5, "Size": "1.635 TB"}])");
  EXPECT_EQ(expected, freeRows()) << printed;
  json doc = runJson("/c0 show freespace");
  EXPECT_EQ(6, sections(doc)["Total Slot Count"]);
}

TEST_F(FreeSpace, AGroupsViewCountsItsOwnSlots) {
  load("cfg_segments.json");
  struct Case {
    const char *command;
    size_t rows;
    int status;
  };
  const Case kCases[] = {
      {"/c0/d0 show all", 3, 0},
      {"/c0/d1 show all", 1, 0},
      {"/c0/d0,2 show all", 4, 0},
      // A number past the groups adds no row and is reported.
      {"/c0/d1,7 show all", 1, 255},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.command);
    int status = -1;
    json data = sections(runJson(c.command, &status));
    EXPECT_EQ(c.status, status) << printed;
    EXPECT_EQ(c.rows, data["FREE SPACE DETAILS"].size());
    EXPECT_EQ(static_cast<int>(c.rows), data["Total Free Slots"]);
    for (size_t i = 0; i < c.rows; ++i) EXPECT_EQ(static_cast<int>(i + 1), data["FREE SPACE DETAILS"][i]["ID"]);
  }
}

TEST_F(FreeSpace, NoGroupsNoRows) {
  load("cfg_unconfigured.json");
  editController([](json &c) {
    c["config"]["arrays"] = json::array();
    c["config"]["lds"] = json::array();
    c["config"]["spares"] = json::array();
  });
  int status = -1;
  json data = sections(runJson("/c0 show freespace", &status));
  EXPECT_EQ(0, status);
  EXPECT_FALSE(data.contains("FREE SPACE DETAILS"));
  EXPECT_EQ(0, data["Total Slot Count"]);
  // No group, no spare: the drive-group view says so in text only.
  EXPECT_EQ(0, run("/c0/dall show"));
  EXPECT_NE(std::string::npos, printed.find("Drive Group not found.")) << printed;
  EXPECT_EQ("Show Drive Group Succeeded", runJson("/c0/dall show")["Command Status"]["Description"]);
}

TEST_F(FreeSpace, DriveGroupViews) {
  int status = -1;
  json data = sections(runJson("/c0/dall show all", &status));
  EXPECT_EQ(0, status);
  ASSERT_EQ(10u, data["TOPOLOGY"].size());
  EXPECT_EQ("GHS", data["TOPOLOGY"][9]["State"]);
  EXPECT_EQ("252:5", data["TOPOLOGY"][9]["EID:Slot"]);
  EXPECT_EQ(2, data["Total VD Count"]);
  EXPECT_EQ(5, data["Total Drive Count"]);
  ASSERT_EQ(3u, data["UN-CONFIGURED DRIVE LIST"].size());
  EXPECT_EQ("252:5", data["UN-CONFIGURED DRIVE LIST"][0]["EID:Slt"]);
  // One group: its drives, no unconfigured ones; the hot spare still in the topology.
  data = sections(runJson("/c0/d1 show all"));
  EXPECT_FALSE(data.contains("UN-CONFIGURED DRIVE LIST"));
  EXPECT_EQ(2, data["Total Drive Count"]);
  EXPECT_EQ("1/1", data["VD LIST"][0]["DG/VD"]);
  EXPECT_EQ("GHS", data["TOPOLOGY"].back()["State"]);

  struct Case {
    const char *command;
    int status;
    const char *description;
  };
  const Case kCases[] = {
      {"/c0/d5 show", 255, "Some of the mentioned Drive Groups do not exist"},
      {"/c0/d0 show swiftkeep", 255, "Show Drive Group Failed"},
      {"/c0/dall show swiftkeep all", 255, "Show Drive Group Failed"},
      {"/c0/dall show mirror", 255, "Some of the mentioned drive groups doesn't have mirror"},
      {"/c0/dall show swiftkeep", 0, "Show Drive Group Succeeded"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.command);
    json doc = runJson(c.command, &status);
    EXPECT_EQ(c.status, status) << printed;
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]);
  }
  json doc = runJson("/c0/d5 show");
  EXPECT_EQ(json::parse(R"([{"DG": 5, "Status": "Not found"}])"), doc["Command Status"]["Detailed Status"]);
  EXPECT_EQ(1u, sections(doc)["TOPOLOGY"].size());
}

// Each view keeps its sections in one object under "Response Data" inside the response data:
// the mirror view also when it found nothing, the other views only when the object has members.
TEST_F(FreeSpace, TheViewsNestTheirSections) {
  json doc = runJson("/c0/dall show");
  EXPECT_EQ(1u, doc["Response Data"].size()) << printed;
  EXPECT_TRUE(sections(doc).contains("TOPOLOGY")) << printed;
  doc = runJson("/c0 show freespace");
  EXPECT_EQ(1u, doc["Response Data"].size()) << printed;
  EXPECT_TRUE(sections(doc).contains("Total Slot Count")) << printed;
  doc = runJson("/c0/dall show mirror");
  EXPECT_EQ(json::parse(R"({"Response Data": {}})"), doc["Response Data"]) << printed;
  doc = runJson("/c0/dall show swiftkeep");
  EXPECT_FALSE(doc.contains("Response Data")) << printed;
}

TEST_F(FreeSpace, MirrorViewShowsTheDrivesOfJoinableGroups) {
  load("cfg_segments.json");
  int status = -1;
  json doc = runJson("/c0/d4 show mirror", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ(json::parse(R"([
    {"DG": 4, "EID:Slot": "252:12", "DID": 28, "Type": "RAID1", "State": "-", "Size": "1.090 TB"},
    {"DG": 4, "EID:Slot": "252:13", "DID": 29, "Type": "RAID1", "State": "-", "Size": "1.090 TB"}])"),
            sections(doc)["TOPOLOGY"]);
  // Without the controller's support nothing is looked at.
  editController([](json &c) { c["ld_operations"] = "0x0011B23F"; });
  doc = runJson("/c0/d4 show mirror", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Mirroring feature is not supported", doc["Command Status"]["Description"]);
}

TEST_F(FreeSpace, EachDriveItsOwnRaid0) {
  load("cfg_unconfigured.json");
  editController([](json &c) { c["drives"][9]["state"] = "unconfigured_bad"; });
  int status = -1;
  json doc = runJson("/c0 add vd each r0 drives=252:8-10", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ(json::parse(R"([
    {"Drive": "252:8", "ErrCd": 0, "Status": "Success", "Description": "-"},
    {"Drive": "252:9", "ErrCd": 255, "Status": "Failed", "Description": "Not Configurable"},
    {"Drive": "252:10", "ErrCd": 0, "Status": "Success", "Description": "-"}])"),
            doc["Command Status"]["Detailed Status"]);
  EXPECT_EQ(4u, runJson("/c0 show")["Response Data"]["VD LIST"].size());
  // Every unconfigured drive that can be, without rows; then none is left.
  doc = runJson("/c0 add vd each r0", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_FALSE(doc["Command Status"].contains("Detailed Status"));
  EXPECT_EQ(7u, runJson("/c0 show")["Response Data"]["VD LIST"].size());
  doc = refused("/c0 add vd each r0", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Configuration not allowed", doc["Command Status"]["Description"]);
}

TEST_F(FreeSpace, EpdAndJbodForms) {
  int status = -1;
  json doc = runJson("/c0 add jbod drives=252:6", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Add JBOD Succeeded.", doc["Command Status"]["Description"]);
  json data = runJson("/c0 show")["Response Data"];
  ASSERT_EQ(1u, data["JBOD LIST"].size());
  EXPECT_EQ("252:6", data["JBOD LIST"][0]["EID:Slt"]);
  EXPECT_EQ(2, data["JBOD LIST"][0]["ID"]);
  // The volume takes no drive-group number and no VD row.
  EXPECT_EQ(2u, data["VD LIST"].size());
  EXPECT_EQ(2, sections(runJson("/c0/dall show all"))["Total VD Count"]);

  struct Case {
    const char *command;
    const char *description;
    json rows;
  };
  const Case kCases[] = {
      // A drive that is a volume already is refused before anything is looked at.
      {"/c0 add jbod drives=252:6", "At least one of the drives is not configurable", nullptr},
      // A form that made no drive a volume did not succeed.
      {"/c0 add jbod drives=252:3", "Add JBOD Failed.",
       json::parse(R"([{"Drive": "252:3", "ErrCd": 255, "Status": "Failed", "Description": "Not Configurable"}])")},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.command);
    doc = refused(c.command, &status);
    EXPECT_EQ(255, status);
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]);
    if (!c.rows.is_null()) {
      EXPECT_EQ(c.rows, doc["Command Status"]["Detailed Status"]);
    }
  }
}

TEST_F(FreeSpace, TheEmulatedFirmwareRefusesAnEpdOfADriveInUse) {
  // The firmware's own rule, whatever the tool checked first.
  load("cfg_unconfigured.json");
  machine.addFault({{"port", 1}, {"opcode", "0x04070200"}, {"action", "status"}, {"status", 0x32}});
  int status = -1;
  json doc = refused("/c0 add jbod drives=252:8", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Failed", doc["Command Status"]["Detailed Status"][0]["Status"]);
  EXPECT_EQ(0x32, doc["Command Status"]["Detailed Status"][0]["ErrCd"]);
}

class SsdCache : public FreeSpace {
 protected:
  void SetUp() override {
    FreeSpace::SetUp();
    load("cfg_ssd.json");
  }
};

TEST_F(SsdCache, CreatedAndCachingTheListedDrives) {
  int status = -1;
  json doc = runJson("/c0 add vd swiftkeep r1 drives=252:8-9 assignvds=0,1", &status);
  EXPECT_EQ(0, status) << printed;
  json rows = doc["Command Status"]["Detailed Status"];
  ASSERT_EQ(2u, rows.size()) << printed;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(i, rows[i]["VD"]);
    EXPECT_EQ("SSDCaching", rows[i]["Property"]);
    EXPECT_EQ("On", rows[i]["Value"]);
    EXPECT_EQ("Success", rows[i]["Status"]);
  }
  EXPECT_EQ(json::parse("[0, 1]"), controllerState(machine.state())["config"]["ssc_targets"]);
  json data = sections(runJson("/c0/dall show swiftkeep"));
  EXPECT_EQ(1, data["Total Swift Keep Virtual  Drives"]);
  EXPECT_EQ(2, data["Total Cached Drives"]);
  EXPECT_EQ("0/0", data["Cached Virtual Drives"][0]["DG/VD"]);
  // The size in use follows the new drive: the cache is full at its limit.
  editController([](json &c) { c["max_configurable_ssc_size"] = 373; });
  doc = refused("/c0 add vd swiftkeep r0 drives=252:6", &status);
  EXPECT_EQ("Maximum Swiftkeep size is already configured", doc["Command Status"]["Description"]);
}

TEST_F(SsdCache, AnAssociatedDriveIsReportedAndTheOthersStillAdded) {
  editController([](json &c) { c["config"]["ssc_targets"] = json::array({1}); });
  int status = -1;
  json rows = runJson("/c0 add vd swiftkeep r1 drives=252:8-9 assignvds=0,1", &status)["Command Status"]["Detailed Status"];
  EXPECT_EQ(255, status);
  ASSERT_EQ(2u, rows.size()) << printed;
  EXPECT_EQ("Success", rows[0]["Status"]);
  EXPECT_EQ("Failed", rows[1]["Status"]);
  EXPECT_EQ("SSD Caching is already enabled", rows[1]["ErrMsg"]);
  EXPECT_EQ(json::parse("[1, 0]"), controllerState(machine.state())["config"]["ssc_targets"]);
}

TEST_F(SsdCache, RefusalsChangeNothing) {
  struct Case {
    const char *command;
    const char *description;
    std::function<void(json &)> controller;
  };
  const Case kCases[] = {
      {"/c0 add vd swiftkeep r1 drives=252:6,252:8", "Some of the PDs specified are not SSD", nullptr},
      // Write back is refused before any drive is looked at: the hard disk is not reported.
      {"/c0 add vd swiftkeep r1 drives=252:6,252:8 wb", "Swiftkeep doesn't support WriteBack Mode",
       [](json &c) { c["ld_operations"] = "0x0011723F"; }},
      {"/c0 add vd swiftkeep r1 drives=252:8-9", "Unsupported RAID level",
       [](json &c) { c["ld_operations"] = "0x0011723F"; }},
      {"/c0 add vd swiftkeep r1 drives=252:8-9", "Swiftkeep is not supported",
       [](json &c) { c["max_configurable_ssc_size"] = 0; }},
      // Over the size limit: the firmware's refusal of the SSD-cache drive.
      {"/c0 add vd swiftkeep r1 drives=252:8-9", "SSC memory is unvailable to complete the operation",
       [](json &c) { c["max_configurable_ssc_size"] = 100; }},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.command);
    load("cfg_ssd.json");
    if (c.controller) editController(c.controller);
    int status = -1;
    json doc = refused(c.command, &status);
    EXPECT_NE(0, status);
    EXPECT_NE(std::string::npos, doc["Command Status"]["Description"].get<std::string>().find(c.description))
        << doc["Command Status"]["Description"];
  }
}

TEST_F(SsdCache, AssociationNumbersOutsideTargetIdsAreRefused) {
  // Never taken as another virtual drive (256 is not VD 0): nothing is made.
  run("/c0 show");
  const std::string before = fileText(machine.path());
  run("/c0 add vd swiftkeep r1 drives=252:8-9 assignvds=256,1");
  EXPECT_EQ(std::string::npos, printed.find("Success")) << printed;
  EXPECT_TRUE(before == fileText(machine.path()));
}

TEST_F(SsdCache, AListShorterThanItsCountIsReadAsFarAsItsSize) {
  // size 15 + 1 while the count says 3: only the first id, 1, is the list's.
  machine.addFault({{"port", 1}, {"opcode", "0x03100200"}, {"action", "reply"},
                    {"data", "1000000003000000000000010203000000"}});
  int status = -1;
  runJson("/c0 add vd swiftkeep r1 drives=252:8-9 assignvds=0", &status);
  EXPECT_EQ(0, status) << printed;
  // The list written back: the one id read, then the new one.
  EXPECT_EQ(json::parse("[1, 0]"), controllerState(machine.state())["config"]["ssc_targets"]);
}

TEST_F(SsdCache, ANewDriveJoinsTheCacheWhenAsked) {
  ASSERT_EQ(0, run("/c0 add vd swiftkeep r1 drives=252:8-9")) << printed;
  int status = -1;
  json doc = runJson("/c0 add vd r0 size=100GB,100GB drives=252:6 cachevd", &status);
  EXPECT_EQ(0, status) << printed;
  // The new drive group's first drive and the one in its free space.
  EXPECT_EQ(json::parse("[3, 4]"), controllerState(machine.state())["config"]["ssc_targets"]);
  // Without manual association the drive is made and the association reported.
  editController([](json &c) { c["ld_operations"] = "0x0010F23F"; });
  doc = runJson("/c0 add vd r0 size=100GB drives=252:6 cachevd", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Failed", doc["Command Status"]["Detailed Status"][0]["Status"]);
  EXPECT_EQ("Could not associate VD to cache pool", doc["Command Status"]["Description"]);
  EXPECT_EQ(6u, runJson("/c0 show")["Response Data"]["VD LIST"].size());
}

TEST_F(SsdCache, TheSizeLimitCountsTheDrivesBlocks) {
  // 4 KB solid-state drives on a controller that sizes the cache to its limit: 100 GiB are
  // 26,214,400 blocks of the drives, not 209,715,200.
  editController([](json &c) {
    c["adapter_operations4"] = "0x5CDF3B0C";
    c["max_configurable_ssc_size"] = 100;
    for (json &d : c["drives"]) {
      if (d["device_id"] >= 16) {
        d["block_size"] = 4096;
        d["blocks"] = 97677846;
      }
    }
  });
  int status = -1;
  runJson("/c0 add vd swiftkeep r1 drives=252:8-9", &status);
  EXPECT_EQ(0, status) << printed;
  json lds = controllerState(machine.state())["config"]["lds"];
  ASSERT_EQ(3u, lds.size());
  EXPECT_EQ(26214400u, lds[2]["spans"][0]["blocks"]);
}

TEST_F(SsdCache, WithoutACacheDriveThereIsNoListToJoin) {
  int status = -1;
  json doc = runJson("/c0 add vd r0 drives=252:6 cachevd", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Controller has no Swiftkeep support", doc["Command Status"]["Description"]);
  // The drive is made; no list is written.
  EXPECT_EQ(3u, runJson("/c0 show")["Response Data"]["VD LIST"].size());
  EXPECT_FALSE(controllerState(machine.state())["config"].contains("ssc_targets"));
}

} // namespace

}  // namespace free_space_views_test
