// The virtual-drive list row, its legends and the description object of one virtual drive.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/run_flags.h"
#include "core/size_format.h"
#include "data/vd/vd_data_vki.h"
#include "model/virtual_disk.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"

namespace vd_row_test {

using test_support::EmulatedMachine;
using test_support::hexOf;
using test_support::ldJson;
using test_support::raidController;
using test_support::rowText;
using test_support::TestController;

namespace {

// Tests that edit a virtual drive do so before calling vd(), since the object holds the
// information it reads. The destructor resets the run flags, which are global and would otherwise
// carry over to the next test.
struct VdRowTest : testing::Test {
  EmulatedMachine machine{"default_machine.json"};
  TestController controller;
  ~VdRowTest() override { resetRunFlags(); }
  std::unique_ptr<VdDataVki> vd(uint8_t targetId) {
    return std::make_unique<VdDataVki>(controller.get(), new VdIdVki(0, targetId, 0xFFFF));
  }
  // Finds the record by target id rather than by its position in the configuration's list.
  void editLd(uint8_t targetId, const std::function<void(nlohmann::json &)> &change) {
    machine.edit([&](nlohmann::json &m) { change(ldJson(m, targetId)); });
  }
};

TEST(VdLegends, ThreeWordings) {
  // The legend needs neither a controller nor an id, so both are null and no machine is set up.
  VdDataVki v(nullptr, nullptr);
  const char *legend = nullptr;
  ASSERT_EQ(0u, v.getLegend(&legend, 1));
  EXPECT_STREQ(
      "EID=Enclosure Device ID| VD=Virtual Drive| DG=Drive Group|Rec=Recovery\n"
      "Swi=SwiftKeep|OfLn=OffLine|Pdgd=Partially Degraded|Dgrd=Degraded\n"
      "Optl=Optimal|RO=Read Only|RW=Read Write|HD=Hidden|TRANS=TransportReady|B=Blocked|\n"
      "Consist=Consistent|R=Read Ahead Always|NR=No Read Ahead|WB=WriteBack|\n"
      "AWB=Always WriteBack|WT=WriteThrough|C=Cached IO|D=Direct IO|sCC=Scheduled\n"
      "Check Consistency\n",
      legend);
  // Wording 2 drops the enclosure, virtual drive and drive group entries of wording 1 and shows
  // forced write back as FWB instead of AWB.
  ASSERT_EQ(0u, v.getLegend(&legend, 2));
  EXPECT_STREQ(
      "Swi=SwiftKeep|Rec=Recovery|OfLn=OffLine|Pdgd=Partially Degraded|Dgrd=Degraded\n"
      "Optl=Optimal|RO=Read Only|RW=Read Write|HD=Hidden|TRANS=TransportReady|B=Blocked|\n"
      "Consist=Consistent|R=Read Ahead Always|NR=No Read Ahead|WB=WriteBack|\n"
      "FWB=Force WriteBack|WT=WriteThrough|C=Cached IO|D=Direct IO|sCC=Scheduled\n"
      "Check Consistency\n",
      legend);
  altTerminology = 1;
  ASSERT_EQ(0u, v.getLegend(&legend, 2));
  // Reset by hand right after the call, because this is a plain TEST without the fixture's
  // destructor. The same argument, 2, gave the FWB wording while the flag was 0.
  resetRunFlags();
  EXPECT_STREQ(
      "DG=Arrays|VD=Virtual Drive/Logical Drive|EID=Enclosure Device ID|Rec=Recovery\n"
      "Swi=SwiftKeep|OfLn=OffLine|Pdgd=Partially Degraded|Dgrd=Degraded\n"
      "Optl=Optimal|RO=Read Only|RW=Read Write|HD=Hidden|TRANS=TransportReady|B=Blocked|\n"
      "Consist=Consistent|R=Read Ahead Always|NR=No Read Ahead|WB=WriteBack|\n"
      "AWB=Always WriteBack|WT=WriteThrough|C=Cached IO|D=Direct IO|sCC=Scheduled\n"
      "Check Consistency\n",
      legend)
      << "the alternate wording whatever the OEM id";
}

// The description spells the state out ("Degraded"), where the list row uses "Dgrd". The space
// after the 3 in the RAID level text is part of the format.
TEST_F(VdRowTest, DescriptionOfAnOrdinaryVirtualDrive) {
  editLd(0, [](nlohmann::json &l) { l["state"] = 2; });
  auto v = vd(0);
  json::Object info;
  ASSERT_EQ(0u, v->VdInfo(info));
  uint64_t blocks = 0;
  ASSERT_EQ(0u, v->getLdSize(&blocks));
  // blocks counts 512-byte units, so half of it is the size in KB that kbText takes.
  std::string size = kbText(blocks / 2, false);
  EXPECT_EQ("VD=0|Name=\"Data\"|State=\"Degraded\"|RAID Level(PRL,SRL,RLQ)=\"5,0,3 \"|Size=\"" + size +
                "\"|Strip=\"128 KB\"",
            rowText(info));
}

TEST_F(VdRowTest, DescriptionStripAndStates) {
  // A strip code is a shift of 512 bytes: 1 gives 1 KB, 7 gives 64 KB and 11 gives 1 MB. Code 0 is
  // below 1 KB and is shown in bytes; from 1 MB on the text has three decimals.
  struct Case {
    int strip, state;
    const char *stripText, *stateText;
  } cases[] = {
      {0, 0, "512Bytes", "Offline"}, {7, 1, "64 KB", "Partially Degraded"},
      {1, 3, "1 KB", "Optimal"},     {11, 3, "1.000 MB", "Optimal"},
  };
  for (const Case &c : cases) {
    editLd(1, [&](nlohmann::json &l) {
      l["strip"] = c.strip;
      l["state"] = c.state;
    });
    // Each case needs a new object, as the last one still holds the strip and state it read.
    auto v = vd(1);
    json::Object info;
    ASSERT_EQ(0u, v->VdInfo(info));
    EXPECT_NE(std::string::npos, rowText(info).find("Strip=\"" + std::string(c.stripText) + "\""))
        << c.strip;
    EXPECT_NE(std::string::npos, rowText(info).find("State=\"" + std::string(c.stateText) + "\""))
        << c.state;
  }
}

// A non-zero sscd switches the description to the cache layout, which starts with the drive type
// and goes from the name straight to the size. The ids are taken from the controller's list: bytes
// 11 and 12 hold 0 and 3.
TEST_F(VdRowTest, DescriptionOfAnSsdCache) {
  editLd(1, [](nlohmann::json &l) { l["sscd"] = 1; });
  // The cache's associated virtual drives: count 2 at offset 4, ids from offset 11.
  uint8_t list[16] = {16, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3};
  machine.addFault({{"port", 1}, {"opcode", "0x03100200"}, {"action", "reply"}, {"status", 0},
                    {"data", hexOf(list, sizeof list)}});
  auto v = vd(1);
  json::Object info;
  ASSERT_EQ(0u, v->VdInfo(info));
  std::string text = rowText(info);
  // Position 0 means that the text begins with these members.
  EXPECT_EQ(0u, text.find("Virtual Drive Type=\"SwiftKeep\"|Name=\"Fast\"|Size=")) << text;
  auto it = info.Find("Target Id of the Associated LDs :");
  ASSERT_NE(info.end(), it);
  json::Array &ids = it->element.ConvertTo<json::Array>();
  ASSERT_EQ(2u, ids.Size());
  EXPECT_EQ(0, ids[0].ConvertTo<json::Long>().Value());
  EXPECT_EQ(3, ids[1].ConvertTo<json::Long>().Value());
}

// The count in a reply must not be trusted beyond the buffer. Ids start at offset 11, so a 32-byte
// buffer has room for 32 - 11 = 21 of them, although the reply claims 200.
TEST_F(VdRowTest, SsdCacheListCountsAreBounded) {
  editLd(1, [](nlohmann::json &l) { l["sscd"] = 2; });
  // The first reply says 2 ids (a 32-byte read follows), the second 200: only what the
  // buffer holds is read.
  uint8_t first[16] = {16, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 7, 8};
  uint8_t second[16] = {32, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 7, 8, 9, 10, 11};
  // With count 1 this reply is used up by the first request, and the fault added next answers the
  // second.
  machine.addFault({{"port", 1}, {"opcode", "0x03100200"}, {"action", "reply"}, {"status", 0},
                    {"data", hexOf(first, sizeof first)}, {"count", 1}});
  machine.addFault({{"port", 1}, {"opcode", "0x03100200"}, {"action", "reply"}, {"status", 0},
                    {"data", hexOf(second, sizeof second)}});
  auto v = vd(1);
  json::Object info;
  ASSERT_EQ(0u, v->VdInfo(info));
  auto it = info.Find("Target Id of the Associated LDs :");
  ASSERT_NE(info.end(), it);
  EXPECT_EQ(21u, it->element.ConvertTo<json::Array>().Size()) << "32 bytes hold 21 ids";
  // The second reply has no count and would go on answering, so the faults are emptied before the
  // next one is added.
  machine.edit([](nlohmann::json &m) { m["faults"] = nlohmann::json::array(); });
  // The count at offset 4 is 0, for which the member holds the text "None" instead of an array.
  uint8_t none[16] = {16, 0, 0, 0, 0};
  machine.addFault({{"port", 1}, {"opcode", "0x03100200"}, {"action", "reply"}, {"status", 0},
                    {"data", hexOf(none, sizeof none)}});
  auto w = vd(1);
  json::Object empty;
  ASSERT_EQ(0u, w->VdInfo(empty));
  EXPECT_NE(std::string::npos, rowText(empty).find("Target Id of the Associated LDs :=\"None\""));
}

// Status 12 is the controller's answer for an unknown target. No members are added on failure, so
// a caller never sees a half-filled description.
TEST_F(VdRowTest, DescriptionOfAMissingVirtualDrive) {
  auto v = vd(9);
  json::Object info;
  EXPECT_EQ(12u, v->VdInfo(info));
  EXPECT_TRUE(info.Empty());
}

TEST_F(VdRowTest, HelperAnswers) {
  auto v = vd(0);
  // Started at 9 so that the 1 below must come from the call.
  uint8_t scheduled = 9;
  ASSERT_EQ(0, v->isSchedCCEnabled(&scheduled));
  EXPECT_EQ(1, scheduled) << "the default machine schedules consistency checks";
  char level[8] = {};
  ASSERT_EQ(0, v->getRAIDLvl(level));
  EXPECT_STREQ("5", level);
  EXPECT_FALSE(v->isFlaxoVd()) << "hard drives";
}

TEST_F(VdRowTest, RaidLevelTexts) {
  // A depth above 1 appends a 0 to the level, whatever the depth is: level 5 over three spans is
  // "50". 0x11 is shown as "1". A level without a text, such as 32, still returns 0 but leaves the
  // caller's buffer alone, hence the starting text "same".
  struct Case {
    uint8_t prl, depth;
    const char *text;
  } cases[] = {
      {0, 1, "0"},  {1, 1, "1"},  {5, 1, "5"},  {6, 1, "6"},  {0, 2, "00"}, {1, 2, "10"},
      {5, 3, "50"}, {6, 2, "60"}, {0x11, 1, "1"}, {32, 1, "same"},
  };
  for (const Case &c : cases) {
    VX_LD_INFO info = {};
    info.parameters.prl = c.prl;
    info.parameters.span_depth = c.depth;
    // Faults without a count stay in force, so the reply of the previous case has to go before a
    // new one is added.
    machine.edit([](nlohmann::json &m) { m["faults"] = nlohmann::json::array(); });
    // The whole LD information is replaced by this structure, zero apart from the level and the
    // depth, so the text can depend on no other setting of the machine.
    machine.addFault({{"port", 1}, {"opcode", "0x03020000"}, {"action", "reply"}, {"status", 0},
                      {"data", hexOf(&info, sizeof info)}});
    auto v = vd(0);
    char level[8] = "same";
    EXPECT_EQ(0, v->getRAIDLvl(level)) << int(c.prl);
    EXPECT_STREQ(c.text, level) << int(c.prl) << " over " << int(c.depth);
  }
}

// The list rows of the virtual drives of a fresh configuration snapshot (whose virtual drives
// know their spans), as the show commands reach them.
struct VdListRowTest : VdRowTest {
  // Deletes the manager instances first, so each call reads the machine as it is now and edits
  // between two calls take effect. Failures come back as text in angle brackets, which then shows
  // up in the failed comparison. *status is written only when the virtual drive is found.
  std::string rowOf(uint8_t targetId, uint32_t *status = nullptr) {
    RaidManager::deleteInstances();
    RaidManager *manager = RaidManager::getInstance(controller.get());
    ArrayList<VirtualDisk *> *vds = nullptr;
    if (manager == nullptr || manager->initialize() != 0 || manager->getVdList(&vds) != 0) {
      return "<no snapshot>";
    }
    for (uint16_t i = 0; i < vds->getCount(); ++i) {
      const VdIdVki *id = dynamic_cast<const VdIdVki *>(vds->get(i)->getId());
      if (id == nullptr || id->getTargetId16() != targetId) continue;
      json::Object row;
      uint32_t s = vds->get(i)->getVdInfo(row);
      if (status != nullptr) *status = s;
      return rowText(row);
    }
    return "<no virtual drive>";
  }
  // Cuts one member out of the row text: it looks for name=" and takes everything up to the next
  // quote. If rowOf fails, its marker text has no such key, so the result is "<absent>" as well.
  std::string memberOf(uint8_t targetId, const char *name) {
    std::string row = rowOf(targetId);
    std::string key = std::string(name) + "=\"";
    size_t at = row.find(key);
    if (at == std::string::npos) return "<absent>";
    at += key.size();
    return row.substr(at, row.find('"', at) - at);
  }
  // Edits add up within a test, since nothing restores the machine between calls.
  void editController(const std::function<void(nlohmann::json &)> &change) {
    machine.edit([&](nlohmann::json &m) { change(raidController(m)); });
  }
};

TEST_F(VdListRowTest, TheWholeRowsInTheirOrder) {
  // Started at 1 so that the 0 checked below has to be set by rowOf.
  uint32_t status = 1;
  EXPECT_EQ("DG/VD=\"0/0\"|TYPE=\"RAID5\"|State=\"Optl\"|Access=\"RW\"|Consist=\"Yes\"|"
            "Cache=\"RWBD\"|Swi=\"-\"|sCC=\"ON\"|Size=\"2.182 TB\"|Name=\"Data\"",
            rowOf(0, &status));
  EXPECT_EQ(0u, status);
  EXPECT_EQ("DG/VD=\"1/1\"|TYPE=\"RAID1\"|State=\"Optl\"|Access=\"RW\"|Consist=\"Yes\"|"
            "Cache=\"NRWBD\"|Swi=\"-\"|sCC=\"ON\"|Size=\"894.250 GB\"|Name=\"Fast\"",
            rowOf(1));
}

TEST_F(VdListRowTest, MembersByTheVirtualDrive) {
  // Each case sets one key of virtual drive 0 and names the member it should change. Cache
  // examples: 0x0D has bits 2 and 3 set (R), bit 0 (WB) and not both of bits 5 and 6 (D), giving
  // RWBD. 0x21 has bit 5 alone, which is not enough for C. Bit 4 turns WB into FWB, but without
  // bit 0, as in 0x10, the drive is still write through.
  struct Case {
    const char *key;
    nlohmann::json value;
    const char *member;
    const char *shown;
  } cases[] = {
      {"state", 2, "State", "Dgrd"},          {"state", 1, "State", "Pdgd"},
      {"state", 0, "State", "OfLn"},          {"current_access", 2, "Access", "RO"},
      {"current_access", 3, "Access", "B"},   {"current_access", 14, "Access", "TRANS"},
      {"current_access", 15, "Access", "HD"}, {"consistent", false, "Consist", "No"},
      // read ahead (bits 2-3 1 or 3), write back (bit 0), cached IO (bits 5 and 6)
      {"current_cache", 0x0D, "Cache", "RWBD"},   {"current_cache", 0x08, "Cache", "NRWTD"},
      {"current_cache", 0x61, "Cache", "NRWBC"},  {"current_cache", 0x21, "Cache", "NRWBD"},
      {"current_cache", 0x15, "Cache", "RFWBD"},  {"current_cache", 0x10, "Cache", "NRWTD"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value.dump());
    machine.edit([](nlohmann::json &m) { m["faults"] = nlohmann::json::array(); });
    editLd(0, [&](nlohmann::json &l) { l[c.key] = c.value; });
    EXPECT_EQ(c.shown, memberOf(0, c.member));
    // Removes the key again, so that the next case differs from the defaults by its own key alone.
    editLd(0, [&](nlohmann::json &l) { l.erase(c.key); });
  }
}

// The same policy, 0x15, reads RFWBD on the default controller and RAWBD with this OEM id: forced
// write back is shown as AWB here.
TEST_F(VdListRowTest, AlwaysWriteBackOnOtherControllers) {
  editController([](nlohmann::json &c) { c["oem"] = 1; });
  editLd(0, [](nlohmann::json &l) { l["current_cache"] = 0x15; });
  EXPECT_EQ("RAWBD", memberOf(0, "Cache"));
}

// The Swi column shows "-" both when caching is supported but unused and when the supported size
// is 0. A schedule mode of 0 turns the sCC column to OFF.
TEST_F(VdListRowTest, ScheduledCheckAndSsdCaching) {
  EXPECT_EQ("-", memberOf(0, "Swi")) << "no SSD cache configured";
  editController([](nlohmann::json &c) { c["max_configurable_ssc_size"] = 0; });
  EXPECT_EQ("-", memberOf(0, "Swi")) << "no SSD caching support";
  editController([](nlohmann::json &c) { c["cc_schedule"]["mode"] = 0; });
  EXPECT_EQ("OFF", memberOf(0, "sCC"));
}

// Two ways to reach RAID10: a RAID 1 over two spans, and a RAID 1 on one span of four drives. The
// second depends on treat_r1e_as_r10, so it is checked with the setting at 0 and at 1.
TEST_F(VdListRowTest, SpannedMirrorAndFourDriveMirror) {
  editController([](nlohmann::json &c) {
    c["config"]["arrays"] = {{{"ref", 0}, {"drives", {8, 9}}}, {{"ref", 1}, {"drives", {10, 13}}}};
    c["config"]["lds"] = {{{"target_id", 0}, {"name", "M"}, {"raid", 1},
                           {"spans", {{{"array", 0}}, {{"array", 1}}}}}};
    c["config"]["spares"] = nlohmann::json::array();
  });
  EXPECT_EQ("RAID10", memberOf(0, "TYPE"));

  // Replaces both lists as a whole, so the two-span layout from the first half is gone.
  editController([](nlohmann::json &c) {
    c["config"]["arrays"] = {{{"ref", 0}, {"drives", {8, 9, 10, 13}}}};
    c["config"]["lds"] = {{{"target_id", 0}, {"name", "M"}, {"raid", 1},
                           {"spans", {{{"array", 0}}}}}};
  });
  editController([](nlohmann::json &c) { c["mfc_defaults"]["treat_r1e_as_r10"] = 0; });
  EXPECT_EQ("RAID1", memberOf(0, "TYPE"));
  editController([](nlohmann::json &c) { c["mfc_defaults"]["treat_r1e_as_r10"] = 1; });
  EXPECT_EQ("RAID10", memberOf(0, "TYPE"));
}

TEST_F(VdListRowTest, SizeByTheBlockSize) {
  // Drive 15 has 4096-byte blocks, drive 14 512-byte ones.
  editController([](nlohmann::json &c) {
    c["config"]["arrays"].push_back({{"ref", 2}, {"drives", {15}}});
    c["config"]["arrays"].push_back({{"ref", 3}, {"drives", {14}}});
    c["config"]["lds"].push_back(
        {{"target_id", 2}, {"name", "K"}, {"raid", 0}, {"spans", {{{"array", 2}, {"blocks", 1000}}}}});
    c["config"]["lds"].push_back(
        {{"target_id", 3}, {"name", "B"}, {"raid", 0}, {"spans", {{{"array", 3}, {"blocks", 1000}}}}});
    c["config"]["spares"] = nlohmann::json::array();
  });
  // 1000 * 4096 = 4,096,000 bytes, which is 3.906 MB; the same 1000 blocks at 512 bytes are
  // 512,000 bytes, or 500 KB. The block count alone therefore does not give the size.
  EXPECT_EQ("3.906 MB", memberOf(2, "Size")) << "1000 blocks of 4 KB";
  EXPECT_EQ("500 KB", memberOf(3, "Size")) << "1000 blocks of 512 bytes";
}

// Virtual drive 1 is "1/1" in the default machine. With flag 0x04 on virtual drive 0, that drive
// does not use up group number 0, so virtual drive 1 gets it.
TEST_F(VdListRowTest, AnEpdVolumeDoesNotAdvanceTheGroupNumber) {
  editLd(0, [](nlohmann::json &l) { l["volume_flags"] = 0x04; });
  EXPECT_EQ("0/1", memberOf(1, "DG/VD"));
}

} // namespace

}  // namespace vd_row_test
