// The drive-group topology table: the rows of RAID 1, RAID 5 and spanned RAID 10 groups with
// a dedicated spare, the carried members, missing drives and arrays, the foreign and
// transport-ready marks, the legends and the hot-spare descriptions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_flags.h"
#include "tests/data/pd_test_support.h"
#include "tests/model/model_test_support.h"

namespace topology_test {

using model_test::ModelTest;
using test_support::rowText;

namespace {

// Checks the topology tables and spare descriptions against exact text. Edits go into the emulated
// machine, group() fetches a drive group from the built snapshot, and rows() lets it fill a JSON
// table and turns each row into a string, so that cell order and quoting are checked along with
// the values. A test that edits the machine after reading it must call
// RaidManager::deleteInstances() before the next read, or it may see the earlier configuration;
// edits made before the first read need no such step.
class TopologyTest : public ModelTest {
 protected:
  explicit TopologyTest(const std::string &fixture = "") : ModelTest(fixture) {}
  // The run flags are global, so they are reset here even when a failed assertion ends a test
  // before its own reset.
  ~TopologyTest() override { resetRunFlags(); }

  // Gives null when there is no manager, the list cannot be read or the index is past the end:
  // with two groups, index 2 gives null. The group belongs to the manager, so fetch it again after
  // deleteInstances().
  DiskGroup *group(uint16_t index) {
    RaidManager *m = built();
    ArrayList<DiskGroup *> *groups = nullptr;
    // The order of the conditions matters: the manager is tested before it is used, and groups is
    // read only after getDgList() has succeeded.
    if (m == nullptr || m->getDgList(&groups) != 0 || index >= groups->getCount()) return nullptr;
    return groups->get(index);
  }
  std::vector<std::string> rows(uint16_t index, uint8_t sscdOnly = 0, uint8_t foreign = 0) {
    std::vector<std::string> out;
    DiskGroup *g = group(index);
    // A fatal ASSERT needs a function that returns void, so the failure is recorded here and the
    // next line returns early with no rows.
    EXPECT_NE(nullptr, g);
    if (g == nullptr) return out;
    json::Array table;
    g->getTopologyInfo(table, static_cast<uint8_t>(index), sscdOnly, 0, foreign);
    for (uint32_t i = 0; i < table.Size(); ++i) {
      // The cast is unchecked and relies on getTopologyInfo() adding nothing but objects to the
      // table.
      out.push_back(rowText(static_cast<json::Object &>(table[i])));
    }
    return out;
  }
  // Selects the virtual drive by target id, not by group index, and changes only the emulated
  // machine, not a snapshot already built.
  void editLd(uint8_t target, const char *key, const nlohmann::json &value) {
    machine.edit([&](nlohmann::json &m) { test_support::ldJson(m, target)[key] = value; });
  }
  void editDrive(uint16_t id, const char *key, const nlohmann::json &value) {
    machine.edit([&](nlohmann::json &m) { test_support::driveJson(m, id)[key] = value; });
  }
};


// Five rows: the group, its one array and three drives. Strings are quoted and numbers are not, so
// Arr="-" is a placeholder and Arr=0 a real index. The size 2.182 is about twice the 1.090 of one
// drive, as RAID 5 gives up one drive of three to parity.
TEST_F(TopologyTest, Raid5GroupOfOneArray) {
  EXPECT_EQ(
      (std::vector<std::string>{
          "DG=0|Arr=\"-\"|Row=\"-\"|EID:Slot=\"-\"|DID=\"-\"|Type=\"RAID5\"|State=\"Optl\"|BT=\"N\"|"
          "Size=\"2.182 TB\"|PDC=\"dflt\"|PI=\"N\"|SED=\"N\"|GW3=\"dflt\"|FSpace=\"N\"|TR=\"N\"",
          "DG=0|Arr=0|Row=\"-\"|EID:Slot=\"-\"|DID=\"-\"|Type=\"RAID5\"|State=\"Optl\"|BT=\"N\"|"
          "Size=\"2.182 TB\"|PDC=\"dflt\"|PI=\"N\"|SED=\"N\"|GW3=\"dflt\"|FSpace=\"N\"|TR=\"N\"",
          "DG=0|Arr=0|Row=0|EID:Slot=\"252:0\"|DID=8|Type=\"DRIVE\"|State=\"Onln\"|BT=\"N\"|"
          "Size=\"1.090 TB\"|PDC=\"dflt\"|PI=\"N\"|SED=\"N\"|GW3=\"dflt\"|FSpace=\"-\"|TR=\"N\"",
          "DG=0|Arr=0|Row=1|EID:Slot=\"252:1\"|DID=9|Type=\"DRIVE\"|State=\"Onln\"|BT=\"N\"|"
          "Size=\"1.090 TB\"|PDC=\"dflt\"|PI=\"N\"|SED=\"N\"|GW3=\"dflt\"|FSpace=\"-\"|TR=\"N\"",
          "DG=0|Arr=0|Row=2|EID:Slot=\"252:2\"|DID=10|Type=\"DRIVE\"|State=\"Onln\"|BT=\"N\"|"
          "Size=\"1.090 TB\"|PDC=\"dflt\"|PI=\"N\"|SED=\"N\"|GW3=\"dflt\"|FSpace=\"-\"|TR=\"N\"",
      }),
      rows(0));
}

// Four rows: the group, its array and two drives. As a mirror, the group has the size of a single
// drive, 894.250 GB. DG=1 is the index passed to getTopologyInfo().
TEST_F(TopologyTest, Raid1GroupOfSolidStateDrives) {
  EXPECT_EQ(
      (std::vector<std::string>{
          "DG=1|Arr=\"-\"|Row=\"-\"|EID:Slot=\"-\"|DID=\"-\"|Type=\"RAID1\"|State=\"Optl\"|BT=\"N\"|"
          "Size=\"894.250 GB\"|PDC=\"dflt\"|PI=\"N\"|SED=\"N\"|GW3=\"dflt\"|FSpace=\"N\"|TR=\"N\"",
          "DG=1|Arr=0|Row=\"-\"|EID:Slot=\"-\"|DID=\"-\"|Type=\"RAID1\"|State=\"Optl\"|BT=\"N\"|"
          "Size=\"894.250 GB\"|PDC=\"dflt\"|PI=\"N\"|SED=\"N\"|GW3=\"dflt\"|FSpace=\"N\"|TR=\"N\"",
          "DG=1|Arr=0|Row=0|EID:Slot=\"252:3\"|DID=11|Type=\"DRIVE\"|State=\"Onln\"|BT=\"N\"|"
          "Size=\"894.250 GB\"|PDC=\"dflt\"|PI=\"N\"|SED=\"N\"|GW3=\"dflt\"|FSpace=\"-\"|TR=\"N\"",
          "DG=1|Arr=0|Row=1|EID:Slot=\"252:4\"|DID=12|Type=\"DRIVE\"|State=\"Onln\"|BT=\"N\"|"
          "Size=\"894.250 GB\"|PDC=\"dflt\"|PI=\"N\"|SED=\"N\"|GW3=\"dflt\"|FSpace=\"-\"|TR=\"N\"",
      }),
      rows(1));
}

// The members that follow the first virtual drive's attributes.
TEST_F(TopologyTest, GroupAttributesInEveryArrayAndDriveRow) {
  struct Case {
    const char *key;
    int value;
    const char *member;
    const char *shown;
  } cases[] = {
      {"disk_cache", 1, "PDC", "enbl"}, {"disk_cache", 2, "PDC", "dsbl"},
      {"pi", 1, "PI", "Y"},             {"encryption", 1, "SED", "Y"},
      {"power_policy", 6, "GW3", "maxnchc"}, {"current_access", 14, "TR", "Y"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + std::to_string(c.value));
    editLd(1, c.key, c.value);
    // Drops the snapshot of the previous round, so that rows() reads the value just edited.
    RaidManager::deleteInstances();
    // Builds the cell as rowText() prints it, for example PDC="enbl" for the first case.
    const std::string cell = std::string(c.member) + "=\"" + c.shown + "\"";
    std::vector<std::string> table = rows(1);
    ASSERT_EQ(4u, table.size());
    for (const std::string &r : table) EXPECT_NE(std::string::npos, r.find(cell)) << r;
    // Set back so that the next case sees its own change alone; the deleteInstances() of the next
    // round makes this take effect.
    editLd(1, c.key, 0);
  }
}

TEST_F(TopologyTest, ForeignGroupShowsForeignInEveryRow) {
  // The mark comes from the last argument alone: the same group without it shows Optl and Onln in
  // the test above.
  std::vector<std::string> table = rows(1, 0, 1);
  ASSERT_EQ(4u, table.size());
  for (const std::string &r : table) EXPECT_NE(std::string::npos, r.find("State=\"Frgn\"")) << r;
}

TEST_F(TopologyTest, BackgroundTasksOfTheVirtualDriveAndOfADrive) {
  machine.edit([](nlohmann::json &m) {
    test_support::ldJson(m, 0)["operations"] = {{{"kind", "cc"}, {"progress", 100}}};
    test_support::driveJson(m, 9)["state"] = "rebuild";
    test_support::driveJson(m, 9)["operations"] = {{{"kind", "rebuild"}, {"progress", 200}}};
  });
  std::vector<std::string> table = rows(0);
  ASSERT_EQ(5u, table.size());
  // The consistency check of the virtual drive marks the group and array rows but no drive. Of the
  // drives 8, 9 and 10 in rows 2 to 4, only 9 has a task of its own, so the pattern is Y, Y, N, Y,
  // N.
  const char *expected[] = {"BT=\"Y\"", "BT=\"Y\"", "BT=\"N\"", "BT=\"Y\"", "BT=\"N\""};
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_NE(std::string::npos, table[i].find(expected[i])) << table[i];
  }
  EXPECT_NE(std::string::npos, table[3].find("State=\"Rbld\"")) << table[3];
}

TEST_F(TopologyTest, AlternateTerminologySizesGroupAndArrayInIecUnits) {
  altTerminology = true;
  std::vector<std::string> table = rows(0);
  // Reset as soon as the table is built, because the flag is read while the rows are made and not
  // by the checks below.
  resetRunFlags();
  ASSERT_EQ(5u, table.size());
  EXPECT_NE(std::string::npos, table[0].find("Size=\"2.182 TiB\"")) << table[0];
  EXPECT_NE(std::string::npos, table[1].find("Size=\"2.182 TiB\"")) << table[1];
  // 1.20 TB in decimal units is 1.2e12 bytes, and divided by 2^40 that is about 1.091, close to
  // the 1.090 this drive shows in the default wording.
  EXPECT_NE(std::string::npos, table[2].find("Size=\"1.20 TB\"")) << "the drive row: decimal " << table[2];
}

TEST_F(TopologyTest, GroupsThatShowNoRows) {
  // An empty result does mean a group without rows, since rows() reports a failure of its own when
  // the group is not found.
  EXPECT_TRUE(rows(0, 1).empty()) << "an ordinary virtual drive under the SSD-cache-only view";
  editLd(0, "volume_flags", 0x04);
  // The call above has already built a snapshot, so it must go before the edited flags can be
  // seen.
  RaidManager::deleteInstances();
  EXPECT_TRUE(rows(0).empty()) << "an EPD volume";
}

TEST_F(TopologyTest, SummaryOfAGroup) {
  DiskGroup *g = group(0);
  ASSERT_NE(nullptr, g);
  EXPECT_EQ("Number of Spans: 1\n", g->toString());
}

// This fixture has one RAID 10 group over two mirrors, drives 8 and 9 and drives 10 and 13, with
// 14 as dedicated and 15 as global spare.
class Raid10Topology : public TopologyTest {
 protected:
  Raid10Topology() : TopologyTest("model_topology_raid10.json") {}
};

// Eight rows: the group, two arrays with two drives each, and the spare. The array rows say RAID1
// where the group says RAID10, and each array has half the group's size. The spare belongs to the
// whole group, so its Arr and Row are blank.
TEST_F(Raid10Topology, SpannedGroupWithItsDedicatedSpare) {
  EXPECT_EQ(
      (std::vector<std::string>{
          "DG=0|Arr=\"-\"|Row=\"-\"|EID:Slot=\"-\"|DID=\"-\"|Type=\"RAID10\"|State=\"Optl\"|BT=\"N\"|"
          "Size=\"2.182 TB\"|PDC=\"dflt\"|PI=\"N\"|SED=\"N\"|GW3=\"dflt\"|FSpace=\"N\"|TR=\"N\"",
          "DG=0|Arr=0|Row=\"-\"|EID:Slot=\"-\"|DID=\"-\"|Type=\"RAID1\"|State=\"Optl\"|BT=\"N\"|"
          "Size=\"1.090 TB\"|PDC=\"dflt\"|PI=\"N\"|SED=\"N\"|GW3=\"dflt\"|FSpace=\"N\"|TR=\"N\"",
          "DG=0|Arr=0|Row=0|EID:Slot=\"252:0\"|DID=8|Type=\"DRIVE\"|State=\"Onln\"|BT=\"N\"|"
          "Size=\"1.090 TB\"|PDC=\"dflt\"|PI=\"N\"|SED=\"N\"|GW3=\"dflt\"|FSpace=\"-\"|TR=\"N\"",
          "DG=0|Arr=0|Row=1|EID:Slot=\"252:1\"|DID=9|Type=\"DRIVE\"|State=\"Onln\"|BT=\"N\"|"
          "Size=\"1.090 TB\"|PDC=\"dflt\"|PI=\"N\"|SED=\"N\"|GW3=\"dflt\"|FSpace=\"-\"|TR=\"N\"",
          "DG=0|Arr=1|Row=\"-\"|EID:Slot=\"-\"|DID=\"-\"|Type=\"RAID1\"|State=\"Optl\"|BT=\"N\"|"
          "Size=\"1.090 TB\"|PDC=\"dflt\"|PI=\"N\"|SED=\"N\"|GW3=\"dflt\"|FSpace=\"N\"|TR=\"N\"",
          "DG=0|Arr=1|Row=0|EID:Slot=\"252:2\"|DID=10|Type=\"DRIVE\"|State=\"Onln\"|BT=\"N\"|"
          "Size=\"1.090 TB\"|PDC=\"dflt\"|PI=\"N\"|SED=\"N\"|GW3=\"dflt\"|FSpace=\"-\"|TR=\"N\"",
          "DG=0|Arr=1|Row=1|EID:Slot=\"252:5\"|DID=13|Type=\"DRIVE\"|State=\"Onln\"|BT=\"N\"|"
          "Size=\"1.090 TB\"|PDC=\"dflt\"|PI=\"N\"|SED=\"N\"|GW3=\"dflt\"|FSpace=\"-\"|TR=\"N\"",
          // the dedicated spare; the global one (15) is no row of the group
          "DG=0|Arr=\"-\"|Row=\"-\"|EID:Slot=\"252:6\"|DID=14|Type=\"DRIVE\"|State=\"DHS\"|BT=\"-\"|"
          "Size=\"1.819 TB\"|PDC=\"-\"|PI=\"-\"|SED=\"-\"|GW3=\"-\"|FSpace=\"-\"|TR=\"N\"",
      }),
      rows(0));
}

TEST_F(Raid10Topology, EnhancedRaid1eShowsOneArrayNumberedOnAcrossArrays) {
  machine.edit([](nlohmann::json &m) {
    test_support::raidController(m)["adapter_operations3"] = "0x3133EBCF";
  });
  std::vector<std::string> table = rows(0);
  // One row fewer than the plain RAID 10 table: the second array row is gone and its drives count
  // on. Drive 10 in slot 2, otherwise Arr=1 and Row=0, becomes Arr=0 and Row=2.
  ASSERT_EQ(7u, table.size());
  // A find() result of 0 means that the row starts with this text.
  EXPECT_EQ(0u, table[1].find("DG=0|Arr=0|Row=\"-\"")) << table[1];
  EXPECT_NE(std::string::npos, table[1].find("Size=\"2.182 TB\"")) << "the group's size";
  const char *drives[] = {"Arr=0|Row=0|EID:Slot=\"252:0\"", "Arr=0|Row=1|EID:Slot=\"252:1\"",
                          "Arr=0|Row=2|EID:Slot=\"252:2\"", "Arr=0|Row=3|EID:Slot=\"252:5\""};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NE(std::string::npos, table[2 + i].find(drives[i])) << table[2 + i];
  }
  EXPECT_NE(std::string::npos, table[6].find("DID=14")) << table[6];
}

TEST_F(Raid10Topology, MissingPositionAndTheDriveAfterIt) {
  machine.edit([](nlohmann::json &m) {
    // The first position of the second array is emptied, which takes drive 10 out, and drive 13
    // keeps the second position.
    test_support::raidController(m)["config"]["arrays"][1]["drives"] = {65535, 13};
  });
  std::vector<std::string> table = rows(0);
  // Still eight rows, because the missing position keeps a row of its own. Row 4 is the second
  // array, 5 the missing position, 6 drive 13 and 7 the spare.
  ASSERT_EQ(8u, table.size());
  EXPECT_EQ("DG=0|Arr=1|Row=0|EID:Slot=\"-\"|DID=\"-\"|Type=\"DRIVE\"|State=\"Msng\"|BT=\"-\"|"
            "Size=\"1.090 TB\"|PDC=\"-\"|PI=\"-\"|SED=\"-\"|GW3=\"-\"|FSpace=\"-\"|TR=\"N\"",
            table[5]);
  EXPECT_EQ("DG=0|Arr=1|Row=1|EID:Slot=\"252:5\"|DID=13|Type=\"DRIVE\"|State=\"Onln\"|BT=\"N\"|"
            "Size=\"1.090 TB\"|PDC=\"dflt\"|PI=\"N\"|SED=\"N\"|GW3=\"dflt\"|FSpace=\"-\"|TR=\"N\"",
            table[6])
      << "a present drive sets again what the missing one blanked";
  // With one of its two drives missing, the mirror is shown as degraded.
  EXPECT_NE(std::string::npos, table[4].find("State=\"Dgrd\"")) << table[4];
}

TEST_F(Raid10Topology, SparesKeepTheirOwnStateAndTransportMark) {
  machine.edit([](nlohmann::json &m) {
    test_support::ldJson(m, 0)["current_access"] = 14;
    test_support::driveJson(m, 14)["disabled_for_removal"] = 1;
  });
  std::vector<std::string> foreignTable = rows(0, 0, 1);
  ASSERT_EQ(8u, foreignTable.size());
  // Rows 0 to 6 are the group, arrays and member drives, which take the foreign mark from the
  // argument and the transport mark from the virtual drive. Row 7, the spare, does neither.
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_NE(std::string::npos, foreignTable[i].find("State=\"Frgn\"")) << foreignTable[i];
    EXPECT_NE(std::string::npos, foreignTable[i].find("TR=\"Y\"")) << foreignTable[i];
  }
  EXPECT_NE(std::string::npos, foreignTable[7].find("State=\"DHS\"")) << foreignTable[7];
  EXPECT_NE(std::string::npos, foreignTable[7].find("TR=\"Y\"")) << "prepared for removal";

  // Only the drive's own flag is cleared while the virtual drive stays transport ready, so the N
  // below proves that the spare does not inherit the group's mark.
  machine.edit([](nlohmann::json &m) { test_support::driveJson(m, 14)["disabled_for_removal"] = 0; });
  RaidManager::deleteInstances();
  std::vector<std::string> table = rows(0);
  ASSERT_EQ(8u, table.size());
  EXPECT_NE(std::string::npos, table[7].find("TR=\"N\"")) << table[7];
}

// The global and the dedicated spare of the fixture.
class SpareDescriptions : public TopologyTest {
 protected:
  SpareDescriptions() : TopologyTest("model_topology_raid10.json") {}
  // Fills both outputs, with null for a spare that cannot be found, so callers assert on them
  // before use.
  void spares(Spare **dedicated, Spare **global) {
    RaidManager *m = built();
    ArrayList<Spare *> *list = nullptr;
    *global = m != nullptr && m->getHspList(&list) == 0 && list->getCount() > 0 ? list->get(0)
                                                                               : nullptr;
    // Cleared so that the list of global spares cannot pass for the list of the array.
    list = nullptr;
    // The dedicated spare is reached through array 0; it serves array 1 as well, so either would
    // do.
    Array *array = m != nullptr ? model_test::arrayOf(m, 0) : nullptr;
    *dedicated = array != nullptr && array->getSpareList(&list) == 0 && list != nullptr &&
                         list->getCount() > 0
                     ? list->get(0)
                     : nullptr;
  }
};

TEST_F(SpareDescriptions, GlobalAndDedicated) {
  Spare *dedicated = nullptr, *global = nullptr;
  spares(&dedicated, &global);
  ASSERT_NE(nullptr, dedicated);
  ASSERT_NE(nullptr, global);
  EXPECT_EQ(14, model_test::spareDrive(dedicated));

  json::Object info;
  EXPECT_EQ(0u, dedicated->getHspInfo(info));
  EXPECT_EQ("Type=\"Dedicated Hot Spare\"|Enclosure Affinity=\"No\"|Revertible=\"No\"|"
            "Dedicated Array(s)=\"0, 1\"",
            rowText(info));
  // A dedicated spare ends its text with a line naming its arrays, while the global one below has
  // an empty line in that place.
  EXPECT_EQ("Hotspare Information: \nType: Dedicated\nArray #: 0, 1\n", dedicated->toString());
  json::Object globalInfo;
  EXPECT_EQ(0u, global->getHspInfo(globalInfo));
  EXPECT_EQ("Type=\"Global Hot Spare\"|Enclosure Affinity=\"No\"|Revertible=\"No\"",
            rowText(globalInfo));
  EXPECT_EQ("Hotspare Information: \nType: Global\n\n", global->toString());
}

TEST_F(SpareDescriptions, DedicatedSpareNamesItsGroupInTheDriveRow) {
  Spare *dedicated = nullptr, *global = nullptr;
  spares(&dedicated, &global);
  ASSERT_NE(nullptr, dedicated);
  PhysicalDevice *pd = nullptr;
  ASSERT_EQ(0u, dedicated->getPd(&pd));
  json::Object row;
  ASSERT_EQ(0u, pd->PdInfo(row));
  // Only the start of the row is compared. DG is a quoted string here, unlike the number in the
  // topology rows, and names the one group that holds both arrays the spare serves.
  EXPECT_EQ(0u, rowText(row).find("EID:Slt=\"252:6\"|DID=14|State=\"DHS\"|DG=\"0\"|")) << rowText(row);
}

TEST_F(SpareDescriptions, EnclosureAffinityAndRevertible) {
  machine.edit([](nlohmann::json &m) {
    // Entry 1 is the global spare of the fixture, which is why the checks below look at that one.
    auto &spare = test_support::raidController(m)["config"]["spares"][1];
    spare["revertible"] = true;
    spare["affinity"] = true;
  });
  Spare *dedicated = nullptr, *global = nullptr;
  spares(&dedicated, &global);
  ASSERT_NE(nullptr, global);
  json::Object info;
  global->getHspInfo(info);
  EXPECT_EQ("Type=\"Global Hot Spare\"|Enclosure Affinity=\"Yes\"|Revertible=\"Yes\"",
            rowText(info));
  EXPECT_EQ("Hotspare Information: \nType: Global, with enclosure affinity, is revertible\n\n",
            global->toString());
}

TEST(TopologyTexts, PowerPolicyWords) {
  // Values without a word of their own, such as 3 and 255, fall back to the same text as 0.
  const std::pair<int, const char *> cases[] = {{0, "dflt"},    {1, "auto"}, {2, "max"},
                                                {3, "dflt"},    {6, "maxnchc"},
                                                {254, "none"}, {255, "dflt"}};
  for (const auto &c : cases) {
    EXPECT_STREQ(c.second, DiskGroup::getPowerPolicyText(static_cast<uint8_t>(c.first)))
        << c.first;
  }
}

TEST(TopologyTexts, LegendInBothWordings) {
  EXPECT_STREQ(
      "DG=Disk Group Index|Arr=Array Index|Row=Row Index|EID=Enclosure Device ID\n"
      "DID=Device ID|Type=Drive Type|Onln=Online|Rbld=Rebuild|Dgrd=Degraded\n"
      "Pdgd=Partially degraded|Offln=Offline|BT=Background Task Active\n"
      "PDC=PD Cache|PI=Protection Info|SED=Self Encrypting Drive|Frgn=Foreign\n"
      "GW3=Glow Dial 3|dflt=Default|Msng=Missing|FSpace=Free Space Present\n"
      "TR=Transport Ready\n",
      DiskGroup::getLegend());
  altTerminology = true;
  // Copied into a string while the flag is set, then the flag is reset before the check. This test
  // has no fixture whose destructor would do it, so a leftover flag would change the wording in
  // later tests.
  std::string alternate = DiskGroup::getLegend();
  resetRunFlags();
  EXPECT_EQ(
      "DG=Array|VD=Logical Drive|Slot=Drive Bay No|Span=Span Index|Row=Row Index|"
      "EID=Enclosure Device ID\n"
      "DID=Device ID|Type=Physical Drive Type|Onln=Online|Rbld=Rebuild|Dgrd=Degraded\n"
      "Pdgd=Partially degraded|Offln=Offline|BT=Background Task Active\n"
      "PDC=Drive Cache|PI=Data Integrity Info|SED=Self Encrypting Drive|Frgn=Foreign\n"
      "GW3=Glow Dial 3|dflt=Default|Msng=Missing|FSpace=Free Space Present\n"
      "TR=Transport Ready\n",
      alternate);
}

} // namespace

}  // namespace topology_test
