/*
 * Exercises foreign configurations, those found on drives that came from another controller:
 * reading, clearing and importing them, and listing the drives they leave over. The fixture plants
 * one such configuration in the emulated controller, and the tests reach it through RaidManager
 * and its RmData, then check returned objects, request counts or the machine's state. A snapshot
 * obtained from getFrnRmCfg belongs to the caller, who deletes it. Tests that need a different
 * machine edit it before the call under test.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "core/json.h"
#include "data/config/rm_data_vki.h"
#include "emu/emulator.h"
#include "model/disk_group.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/rm_cfg.h"
#include "model/virtual_disk.h"
#include "tests/data/data_test_support.h"
#include "wire/vki/opcodes.h"

namespace rm_data_foreign_test {

namespace {

using nlohmann::json;

// All foreign drives share one block count, so a size can differ between them only through the
// block size.
json foreignDrive(int id, int slot) {
  return {{"device_id", id}, {"enclosure", 252}, {"slot", slot}, {"interface", "SAS"},
          {"medium", "HDD"}, {"blocks", 2344225968u}, {"foreign", true}};
}

class ForeignConfig : public ::testing::Test {
 protected:
  ForeignConfig() {
    machine.edit([](json &m) {
      json &c = test_support::raidController(m);
      // The built-in enclosure is given 16 slots to make room: the fixture fills slots 8 to 13,
      // and some tests add drives in 14 and 15.
      c["enclosures"][0]["slots"] = 16;
      // Creates device IDs 16 to 21. The configuration below uses 16 and 17 for the first mirror,
      // 18 and 19 for the second, and 20 and 21 as spares.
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
  // Asks the disk group itself, so the foreign mark is checked on the member drives as well as on
  // the snapshot.
  EXPECT_EQ(0u, cfg->getDgList()->get(0)->doesPdContainFrnCfg(&foreign));
  EXPECT_EQ(1, foreign);
  delete cfg;
}

TEST_F(ForeignConfig, AFailedReadIsReturned) {
  machine.addFault({{"opcode", "0x04060300"}, {"action", "status"}, {"status", 3}});
  RmCfg *cfg = nullptr;
  // The firmware status is passed on unchanged and cfg stays null, so there is nothing to delete
  // on this path.
  EXPECT_EQ(3u, manager()->getFrnRmCfg(&cfg, 255, 1));
  EXPECT_EQ(nullptr, cfg);
}

TEST_F(ForeignConfig, AnImageLargerThanAnyControllerHoldsIsRefused) {
  // A header stating 65535 LD records of 65535 bytes.
  machine.addFault({{"opcode", "0x04060300"}, {"action", "reply"}, {"status", 0},
                    {"data", "0000000000000000FFFFFFFF"}});
  RmCfg *cfg = nullptr;
  // The reply has status 0, so the refusal comes from checking the header. 65535 times 65535 is
  // 4294836225, which still fits in 32 unsigned bits, so wrap-around would not give the size away.
  EXPECT_EQ(0xFFFFFFFFu, manager()->getFrnRmCfg(&cfg, 255, 1));
  EXPECT_EQ(nullptr, cfg);
}

// Number of requests the emulator has counted for one opcode since the last reset. An opcode that
// was never sent has no entry and counts as 0.
uint64_t sent(uint32_t opcode) {
  const emu::EmulatorStats stats = emu::emulatorStats();
  auto it = stats.byOpcode.find(opcode);
  return it != stats.byOpcode.end() ? it->second : 0;
}

TEST_F(ForeignConfig, AClearOfOneConfigurationIsBoundedByTheCount) {
  // The counters are cleared first because the totals checked below are absolute, not differences.
  emu::resetEmulatorStats();
  // One configuration: index 1 is refused before any request, 255 and 0 are sent.
  EXPECT_EQ(0xFFFFFFFFu, manager()->clearFrnCfg(1));
  EXPECT_EQ(0u, sent(VX_DCMD_CFG_FOREIGN_CLEAR));
  EXPECT_EQ(0u, manager()->clearFrnCfg(0));
  EXPECT_EQ(1u, sent(VX_DCMD_CFG_FOREIGN_CLEAR));
  EXPECT_TRUE(machine.state()["ports"][1]["controller"]["foreign_configs"].empty());
  // With nothing foreign the clear of all is still sent, and taken.
  EXPECT_EQ(0u, manager()->clearFrnCfg(255));
  EXPECT_EQ(2u, sent(VX_DCMD_CFG_FOREIGN_CLEAR));
}

TEST_F(ForeignConfig, TheEmulatedFirmwareRefusesAnIndexPastTheCount) {
  machine.edit([](json &m) {
    json &c = test_support::raidController(m);
    c["foreign_configs"].push_back(c["foreign_configs"][0]);
    // The second configuration is a copy of the first with its arrays removed, so the two claim no
    // drives in common.
    c["foreign_configs"][1]["arrays"] = json::array();
  });
  // The import goes through RmData directly: status 3 is the firmware's own answer, unlike the
  // 0xFFFFFFFF with which clearFrnCfg turns down a bad index before sending.
  RmData *data = manager()->getRmData();
  const std::string before = machine.state().dump();
  EXPECT_EQ(3u, data->importFrnCfg(2));
  // Comparing the whole state as text shows that a refused import changes nothing at all, not just
  // the list of configurations.
  EXPECT_EQ(before, machine.state().dump());
  // Index 1 names a configuration without arrays; importing index 0 leaves it foreign.
  EXPECT_EQ(0u, data->importFrnCfg(0));
  EXPECT_EQ(1u, machine.state()["ports"][1]["controller"]["foreign_configs"].size());
}

TEST_F(ForeignConfig, OrphansAreForeignDrivesOfNoForeignArray) {
  machine.edit([](json &m) {
    json &c = test_support::raidController(m);
    c["drives"].push_back(foreignDrive(22, 14));
  });
  ArrayList<PhysicalDevice *> orphans(8);
  ASSERT_EQ(0u, manager()->getRmData()->getOrphanPdList(&orphans));
  // A set makes the comparison independent of the order in which the drives are listed.
  std::set<uint16_t> ids;
  for (uint16_t i = 0; i < orphans.getCount(); ++i) {
    uint16_t id = 0;
    orphans.get(i)->getDeviceId(&id);
    ids.insert(id);
  }
  // 20 and 21 are spares of the foreign configuration, 22 belongs to none of it.
  EXPECT_EQ(std::set<uint16_t>({20, 21, 22}), ids);
  EXPECT_EQ(0xFFFFFFFFu, manager()->getRmData()->getOrphanPdList(nullptr));
}

TEST_F(ForeignConfig, LockedForeignDrivesAreCounted) {
  machine.edit([](json &m) {
    json &c = test_support::raidController(m);
    json locked = foreignDrive(22, 14);
    // Both added drives are marked as not foreign, so only their security flags can make them
    // count. 0x18 and 0x08 differ in bit 0x10, which is what separates another controller's key
    // from this one's; the result is 1, not 2.
    locked["foreign"] = false;
    locked["security_flags"] = 0x18;  // locked, by another controller's key
    c["drives"].push_back(locked);
    json own = foreignDrive(23, 15);
    own["foreign"] = false;
    own["security_flags"] = 0x08;  // locked by this controller's key
    c["drives"].push_back(own);
  });
  uint16_t count = 0;
  ASSERT_EQ(0u, manager()->getRmData()->getLockedForeignPDCount(&count));
  EXPECT_EQ(1, count);
  EXPECT_EQ(0xFFFFFFFFu, manager()->getRmData()->getLockedForeignPDCount(nullptr));
}

TEST_F(ForeignConfig, AForeignRowScalesItsSizeByTheBlockSize) {
  // The second group on 4096-byte drives of the same block count.
  machine.edit([](json &m) {
    for (json &d : test_support::raidController(m)["drives"]) {
      if (d["device_id"] == 18 || d["device_id"] == 19) d["block_size"] = 4096;
    }
  });
  RmCfg *cfg = nullptr;
  ASSERT_EQ(0u, manager()->getFrnRmCfg(&cfg, 255, 1));
  ASSERT_NE(nullptr, cfg);
  ArrayList<VirtualDisk *> *vds = cfg->getVdList();
  ASSERT_EQ(2, vds->getCount());
  ::json::Object rows[2];
  for (int i = 0; i < 2; ++i) ASSERT_EQ(0u, vds->get(i)->getForeignVdInfo(rows[i]));
  // The leading :: selects the row type of core/json.h, since plain json means nlohmann::json
  // here. The static_cast checks nothing, so this may be used only for members that hold strings.
  const auto text = [](::json::Object &row, const char *name) {
    return static_cast<const ::json::String &>(row[name]).Value();
  };
  EXPECT_EQ("RAID1", text(rows[0], "TYPE"));
  EXPECT_EQ("N", text(rows[0], "EPD"));
  EXPECT_EQ("1.090 TB", text(rows[0], "Size"));
  // The block count is the same for both groups: 2344225968 blocks are about 1.09 TB at 512 bytes
  // each and about 8.73 TB at 4096, so a row that ignored the block size would show the two as
  // equal.
  EXPECT_EQ("8.732 TB", text(rows[1], "Size"));
  delete cfg;
}

} // namespace

}  // namespace rm_data_foreign_test
