#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "model/disk_group.h"
#include "model/raid_manager.h"
#include "model/rm_cfg.h"
#include "model/virtual_disk.h"
#include "tests/data/data_test_support.h"

namespace {

using nlohmann::json;

json foreignDrive(int id, int slot) {
  return {{"device_id", id}, {"enclosure", 252}, {"slot", slot}, {"interface", "SAS"},
          {"medium", "HDD"}, {"blocks", 2344225968u}, {"foreign", true}};
}

class ForeignConfig : public ::testing::Test {
 protected:
  ForeignConfig() {
    machine.edit([](json &m) {
      json &c = test_support::raidController(m);
      c["enclosures"][0]["slots"] = 16;
      for (int i = 0; i < 6; ++i) c["drives"].push_back(foreignDrive(16 + i, 8 + i));
      c["foreign_configs"] = json::array(
          {{{"arrays", {{{"ref", 0}, {"drives", {16, 17}}}, {{"ref", 1}, {"drives", {18, 19}}}}},
            {"lds", {{{"target_id", 0}, {"raid", 1}, {"spans", {{{"array", 0}}}}},
                     {{"target_id", 1}, {"raid", 1}, {"spans", {{{"array", 1}}}}}}},
            {"spares", {{{"device_id", 20}}, {{"device_id", 21}}}}}});
    });
  }
  RaidManager *manager() { return RaidManager::getInstance(controller.get()); }

  test_support::EmulatedMachine machine;
  test_support::TestController controller;
};

TEST_F(ForeignConfig, IsReadWholeAsAForeignSnapshot) {
  RmCfg *cfg = nullptr;
  ASSERT_EQ(0u, manager()->getFrnRmCfg(&cfg, 255, 1));
  ASSERT_NE(nullptr, cfg);
  EXPECT_EQ(1, cfg->isForeign());
  ASSERT_NE(nullptr, cfg->getVdList());
  EXPECT_EQ(2, cfg->getVdList()->getCount());
  ASSERT_NE(nullptr, cfg->getDgList());
  EXPECT_EQ(2, cfg->getDgList()->getCount());
  // The header, two 288-byte arrays, two LD records and two spares: read whole.
  EXPECT_EQ(32u + 2 * 288 + 2 * 256 + 2 * 40, cfg->getRawConfigLength());
  uint8_t foreign = 0;
  EXPECT_EQ(0u, cfg->getDgList()->get(0)->doesPdContainFrnCfg(&foreign));
  EXPECT_EQ(1, foreign);
  delete cfg;
}

TEST_F(ForeignConfig, AFailedReadIsReturned) {
  machine.addFault({{"opcode", "0x04060300"}, {"action", "status"}, {"status", 3}});
  RmCfg *cfg = nullptr;
  EXPECT_EQ(3u, manager()->getFrnRmCfg(&cfg, 255, 1));
  EXPECT_EQ(nullptr, cfg);
}

TEST_F(ForeignConfig, AnImageLargerThanAnyControllerHoldsIsRefused) {
  // A header stating 65535 LD records of 65535 bytes.
  machine.addFault({{"opcode", "0x04060300"}, {"action", "reply"}, {"status", 0},
                    {"data", "0000000000000000FFFFFFFF"}});
  RmCfg *cfg = nullptr;
  EXPECT_EQ(0xFFFFFFFFu, manager()->getFrnRmCfg(&cfg, 255, 1));
  EXPECT_EQ(nullptr, cfg);
}

} // namespace
