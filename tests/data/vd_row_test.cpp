// The virtual-drive list row, its legends and the description object of one virtual drive.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "data/drive/row_text.h"
#include "data/vd/vd_data_vki.h"
#include "dispatch/oem_flag.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"

using test_support::EmulatedMachine;
using test_support::hexOf;
using test_support::ldJson;
using test_support::raidController;
using test_support::rowText;
using test_support::TestController;

namespace {

struct VdRowTest : testing::Test {
  EmulatedMachine machine{"default_machine.json"};
  TestController controller;
  ~VdRowTest() override { resetOemType3Present(); }
  std::unique_ptr<VdDataVki> vd(uint8_t targetId) {
    return std::make_unique<VdDataVki>(controller.get(), new VdIdVki(0, targetId, 0xFFFF));
  }
  void editLd(uint8_t targetId, const std::function<void(nlohmann::json &)> &change) {
    machine.edit([&](nlohmann::json &m) { change(ldJson(m, targetId)); });
  }
};

TEST(VdLegends, ThreeWordings) {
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
  ASSERT_EQ(0u, v.getLegend(&legend, 2));
  EXPECT_STREQ(
      "Swi=SwiftKeep|Rec=Recovery|OfLn=OffLine|Pdgd=Partially Degraded|Dgrd=Degraded\n"
      "Optl=Optimal|RO=Read Only|RW=Read Write|HD=Hidden|TRANS=TransportReady|B=Blocked|\n"
      "Consist=Consistent|R=Read Ahead Always|NR=No Read Ahead|WB=WriteBack|\n"
      "FWB=Force WriteBack|WT=WriteThrough|C=Cached IO|D=Direct IO|sCC=Scheduled\n"
      "Check Consistency\n",
      legend);
  oemType3Present = 1;
  ASSERT_EQ(0u, v.getLegend(&legend, 2));
  resetOemType3Present();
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

TEST_F(VdRowTest, DescriptionOfAnOrdinaryVirtualDrive) {
  editLd(0, [](nlohmann::json &l) { l["state"] = 2; });
  auto v = vd(0);
  json::Object info;
  ASSERT_EQ(0u, v->VdInfo(info));
  uint64_t blocks = 0;
  ASSERT_EQ(0u, v->getLdSize(&blocks));
  std::string size = kbText(blocks / 2, false);
  EXPECT_EQ("VD=0|Name=\"Data\"|State=\"Degraded\"|RAID Level(PRL,SRL,RLQ)=\"5,0,3 \"|Size=\"" + size +
                "\"|Strip=\"128 KB\"",
            rowText(info));
}

TEST_F(VdRowTest, DescriptionStripAndStates) {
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
    auto v = vd(1);
    json::Object info;
    ASSERT_EQ(0u, v->VdInfo(info));
    EXPECT_NE(std::string::npos, rowText(info).find("Strip=\"" + std::string(c.stripText) + "\""))
        << c.strip;
    EXPECT_NE(std::string::npos, rowText(info).find("State=\"" + std::string(c.stateText) + "\""))
        << c.state;
  }
}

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
  EXPECT_EQ(0u, text.find("Virtual Drive Type=\"SwiftKeep\"|Name=\"Fast\"|Size=")) << text;
  auto it = info.Find("Target Id of the Associated LDs :");
  ASSERT_NE(info.end(), it);
  json::Array &ids = it->element.ConvertTo<json::Array>();
  ASSERT_EQ(2u, ids.Size());
  EXPECT_EQ(0, ids[0].ConvertTo<json::Long>().Value());
  EXPECT_EQ(3, ids[1].ConvertTo<json::Long>().Value());
}

TEST_F(VdRowTest, SsdCacheListCountsAreBounded) {
  editLd(1, [](nlohmann::json &l) { l["sscd"] = 2; });
  // The first reply says 1 id, the second 200: only what the buffer holds is read.
  uint8_t first[16] = {16, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 7};
  uint8_t second[16] = {16, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 7, 8, 9, 10, 11};
  machine.addFault({{"port", 1}, {"opcode", "0x03100200"}, {"action", "reply"}, {"status", 0},
                    {"data", hexOf(first, sizeof first)}, {"count", 1}});
  machine.addFault({{"port", 1}, {"opcode", "0x03100200"}, {"action", "reply"}, {"status", 0},
                    {"data", hexOf(second, sizeof second)}});
  auto v = vd(1);
  json::Object info;
  ASSERT_EQ(0u, v->VdInfo(info));
  auto it = info.Find("Target Id of the Associated LDs :");
  ASSERT_NE(info.end(), it);
  EXPECT_EQ(5u, it->element.ConvertTo<json::Array>().Size()) << "16 bytes hold 5 ids";
  machine.edit([](nlohmann::json &m) { m["faults"] = nlohmann::json::array(); });
  uint8_t none[16] = {16, 0, 0, 0, 0};
  machine.addFault({{"port", 1}, {"opcode", "0x03100200"}, {"action", "reply"}, {"status", 0},
                    {"data", hexOf(none, sizeof none)}});
  auto w = vd(1);
  json::Object empty;
  ASSERT_EQ(0u, w->VdInfo(empty));
  EXPECT_NE(std::string::npos, rowText(empty).find("Target Id of the Associated LDs :=\"None\""));
}

TEST_F(VdRowTest, DescriptionOfAMissingVirtualDrive) {
  auto v = vd(9);
  json::Object info;
  EXPECT_EQ(12u, v->VdInfo(info));
  EXPECT_TRUE(info.Empty());
}

TEST_F(VdRowTest, HelperAnswers) {
  auto v = vd(0);
  uint8_t scheduled = 9;
  ASSERT_EQ(0, v->isSchedCCEnabled(&scheduled));
  EXPECT_EQ(1, scheduled) << "the default machine schedules consistency checks";
  char level[8] = {};
  ASSERT_EQ(0, v->getRAIDLvl(level));
  EXPECT_STREQ("5", level);
  EXPECT_FALSE(v->isFlaxoVd()) << "hard drives";
}

TEST_F(VdRowTest, RaidLevelTexts) {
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
    machine.edit([](nlohmann::json &m) { m["faults"] = nlohmann::json::array(); });
    machine.addFault({{"port", 1}, {"opcode", "0x03020000"}, {"action", "reply"}, {"status", 0},
                      {"data", hexOf(&info, sizeof info)}});
    auto v = vd(0);
    char level[8] = "same";
    EXPECT_EQ(0, v->getRAIDLvl(level)) << int(c.prl);
    EXPECT_STREQ(c.text, level) << int(c.prl) << " over " << int(c.depth);
  }
}

} // namespace
