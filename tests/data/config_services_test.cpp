// The configuration services of RmDataVki: the SSD cache's association list edited one id at a
// time, the SSD-cache drive counts, the missing-drive, optimal and enclosure questions, and the
// snapshot and view replies whose counts are cut to the bytes held.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "data/config/rm_data_vki.h"
#include "emu/request_trace.h"
#include "model/raid_manager.h"
#include "tests/data/data_test_support.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_cfg_lists.h"

namespace config_services_test {

using test_support::EmulatedMachine;
using test_support::raidController;
using test_support::TestController;

namespace {

struct ConfigServices : testing::Test {
  EmulatedMachine machine{"cfg_sscd.json"};
  TestController controller;
  RmDataVki *rm() {
    RaidManager *manager = RaidManager::getInstance(controller.get());
    return manager != nullptr ? dynamic_cast<RmDataVki *>(manager->getRmData()) : nullptr;
  }
  void TearDown() override { RaidManager::deleteInstances(); }
  void edit(const std::function<void(nlohmann::json &)> &change) {
    machine.edit([&](nlohmann::json &m) { change(raidController(m)); });
  }
  std::vector<uint8_t> cacheList() {
    nlohmann::json m = machine.state();
    return raidController(m)["config"].value("ssc_targets", std::vector<uint8_t>());
  }
  size_t sets() {
    size_t n = 0;
    for (const emu::TracedRequest &r : emu::requestTrace()) n += r.opcode == VX_DCMD_LD_SSC_TARGET_IDS_SET;
    return n;
  }
};

}  // namespace

TEST_F(ConfigServices, TheCacheListChangesOneIdAtATime) {
  ASSERT_NE(nullptr, rm());
  emu::startRequestTrace();
  // Already there, or not there to remove: nothing is sent.
  EXPECT_EQ(0u, rm()->setSscdTargetIdsList(0, 1));
  EXPECT_EQ(0u, rm()->setSscdTargetIdsList(1, 0));
  EXPECT_EQ(0u, sets());
  EXPECT_EQ(0u, rm()->setSscdTargetIdsList(1, 1));
  EXPECT_EQ((std::vector<uint8_t>{0, 1}), cacheList());
  EXPECT_EQ(0u, rm()->setSscdTargetIdsList(0, 0));
  EXPECT_EQ((std::vector<uint8_t>{1}), cacheList());
  // The only id goes: a list of none.
  EXPECT_EQ(0u, rm()->setSscdTargetIdsList(1, 0));
  EXPECT_TRUE(cacheList().empty());
  EXPECT_EQ(3u, sets());
  emu::stopRequestTrace();
  uint8_t cached = 9;
  EXPECT_EQ(0u, rm()->getSSDCachingStatus(0, &cached));
  EXPECT_EQ(0, cached);
}

TEST_F(ConfigServices, ACacheListClaimingMoreIdsThanItHoldsIsCut) {
  ASSERT_NE(nullptr, rm());
  // The first reply names two ids, the second two hundred in the 32 bytes sized for two.
  uint8_t head[16] = {17, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 3, 4};
  uint8_t whole[32] = {215, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 3, 4};
  nlohmann::json first = test_support::replyFault(1, VX_DCMD_LD_SSC_TARGET_IDS_GET, head, sizeof head);
  first["count"] = 1;
  machine.addFault(first);
  machine.addFault(test_support::replyFault(1, VX_DCMD_LD_SSC_TARGET_IDS_GET, whole, sizeof whole));
  emu::startRequestTrace();
  uint8_t *list = nullptr;
  ASSERT_EQ(0u, rm()->getSscdTargetIdsList(&list, 0));
  std::unique_ptr<uint8_t[]> owned(list);
  std::vector<uint32_t> lengths;
  for (const emu::TracedRequest &r : emu::requestTrace()) {
    if (r.opcode == VX_DCMD_LD_SSC_TARGET_IDS_GET) lengths.push_back(r.dataLength);
  }
  emu::stopRequestTrace();
  EXPECT_EQ((std::vector<uint32_t>{16, 32}), lengths);
  uint32_t count = 0;
  std::memcpy(&count, list + 4, 4);
  EXPECT_EQ(32u - 11, count);
  EXPECT_EQ(3, list[11]);
  EXPECT_EQ(4, list[12]);
}

TEST_F(ConfigServices, SsdCacheDrivesAreCountedAndTheirCachePolicyRead) {
  ASSERT_NE(nullptr, rm());
  uint8_t count = 0, state = 9;
  EXPECT_EQ(0u, rm()->getSKVdCount(&count));
  EXPECT_EQ(1, count);
  EXPECT_EQ(0u, rm()->getSwiftkeepState(&state));
  EXPECT_EQ(2, state);  // write back
}

TEST_F(ConfigServices, AMissingDriveIsFoundByItsArraysRef) {
  edit([](nlohmann::json &c) {
    c["config"]["arrays"][1]["drives"][1] = 65535;  // 252:4 gone from the mirror (ref 1)
    c["config"]["arrays"][0]["ref"] = 6;
    c["config"]["lds"][0]["spans"][0]["array"] = 6;
  });
  ASSERT_NE(nullptr, rm());
  EXPECT_TRUE(rm()->isDriveMissing(1, 1));
  EXPECT_FALSE(rm()->isDriveMissing(1, 0));
  // Ref 6 names the RAID 5 group, the third array record does not hold it.
  EXPECT_FALSE(rm()->isDriveMissing(6, 2));
  EXPECT_FALSE(rm()->isDriveMissing(6, 3));  // no such row
  EXPECT_FALSE(rm()->isDriveMissing(9, 0));  // no such array
}

TEST_F(ConfigServices, HealthQuestionsOfTheVirtualDrivesAndEnclosures) {
  edit([](nlohmann::json &c) { c["config"]["lds"][1]["state"] = 2; });
  ASSERT_NE(nullptr, rm());
  uint16_t degraded = 0;
  EXPECT_EQ(0u, rm()->getNonOptVdCount(&degraded));
  EXPECT_EQ(1, degraded);
  uint8_t optimal = 1, faulty = 9;
  EXPECT_EQ(0u, rm()->isVdOptimal(&optimal));
  EXPECT_EQ(0, optimal);
  EXPECT_EQ(0u, rm()->isEnclFaulty(&faulty));
  EXPECT_EQ(0, faulty);
  EXPECT_EQ(0u, rm()->isAnyVDhasOS());
}

TEST_F(ConfigServices, ViewAndSnapshotCountsStayWithinTheirBytes) {
  ASSERT_NE(nullptr, rm());
  // A view list that claims more views than any read holds.
  std::vector<uint8_t> head(kVxViewListFirstReadSize, 0);
  const uint32_t claimed = 100000;
  std::memcpy(head.data() + 4, &claimed, 4);
  machine.addFault(test_support::replyFault(1, VX_DCMD_LD_VIEW_GET_LIST, head.data(), head.size()));
  uint8_t *list = nullptr;
  ASSERT_EQ(0u, rm()->getViewList(&list));
  std::unique_ptr<uint8_t[]> owned(list);
  uint32_t count = 0;
  std::memcpy(&count, list + 4, 4);
  EXPECT_EQ(256u, count);

  // Snapshot information: the whole reply is sized from the first read's byte counts.
  std::vector<uint8_t> first(kVxSnapshotInfoFirstReadSize, 0);
  first[32] = 2;  // views
  first[33] = 3;  // points
  machine.addFault(test_support::replyFault(1, VX_DCMD_LD_SNAPSHOT_GET_INFO, first.data(), first.size()));
  emu::startRequestTrace();
  uint8_t *info = nullptr;
  const uint32_t status = rm()->getSnapshotInfo(0, &info);
  std::unique_ptr<uint8_t[]> infoOwned(info);
  std::vector<uint32_t> lengths;
  for (const emu::TracedRequest &r : emu::requestTrace()) {
    if (r.opcode == VX_DCMD_LD_SNAPSHOT_GET_INFO) lengths.push_back(r.dataLength);
  }
  emu::stopRequestTrace();
  ASSERT_EQ(2u, lengths.size());
  EXPECT_EQ(288u, lengths[0]);
  EXPECT_EQ(5u * 144 + 2 * 88, lengths[1]);
  ASSERT_EQ(0u, status);
  EXPECT_EQ(2, info[32]);
  EXPECT_EQ(3, info[33]);
}

}  // namespace config_services_test
