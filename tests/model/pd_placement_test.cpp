// Where a drive sits in the emulated controller's configuration: drive group, span and arm,
// the virtual drive over it, the groups it is a dedicated spare for, its copyback partner.
#include <memory>

#include <gtest/gtest.h>

#include "data/drive/pd_data_vki.h"
#include "tests/model/model_test_support.h"

namespace pd_placement_test {

using namespace model_test;

namespace {

// Arrays 3 (8, 9), 6 (10, 13) and 9 (14); virtual drive 4 on array 3, virtual drive 2 over
// arrays 3 and 6: one drive group. 11 is a global spare, 12 a spare of arrays 6, 9 and 3.
class Placement : public ModelTest {
 protected:
  Placement() : ModelTest("model_shared_array.json") {}

  std::unique_ptr<PdDataVki> data(uint16_t deviceId) {
    return std::make_unique<PdDataVki>(controller.get(),
                                       new PdIdVki(0xFF, 0xFF, deviceId, 0xFFFF));
  }
  std::vector<uint8_t> dedicatedGroups(uint16_t deviceId, uint8_t *status) {
    ArrayList<uint8_t> groups(4);
    *status = built()->getPd(deviceId)->getDedicatedDGList(&groups);
    std::vector<uint8_t> out;
    for (uint16_t i = 0; i < groups.getCount(); ++i) out.push_back(groups.get(i));
    return out;
  }
};

// Bit 20 of the third operations word: enhanced RAID 1E, under which a RAID 1 drive of three
// or more drives (virtual drive 2 spans four) is no regular mirror: only its group is told,
// span and arm stay as the caller set them.
const char *const kEnhancedR1e = "0x3133EBCF";
const char *const kPlainR1 = "0x3123EBCF";

TEST_F(Placement, DriveGroupSpanAndArm) {
  struct {
    const char *operations3;
    uint16_t deviceId;
    uint32_t status;
    uint8_t dg, span, arm, regular;
  } cases[] = {
      {kPlainR1, 8, 0, 0, 0, 0, 1},     {kPlainR1, 9, 0, 0, 0, 1, 1},
      {kPlainR1, 10, 0, 0, 1, 0, 1},    {kPlainR1, 13, 0, 0, 1, 1, 1},
      {kPlainR1, 11, 255, 0, 0, 0, 1},  // a hot spare is in no array
      {kPlainR1, 15, 255, 0, 0, 0, 1},
      {kEnhancedR1e, 9, 0, 0, 0, 1, 1},  // found before the wide mirror's second array
      {kEnhancedR1e, 13, 0, 0, 99, 99, 0},
  };
  for (const auto &c : cases) {
    patchController(machine, {{"adapter_operations3", c.operations3}});
    RaidManager::deleteInstances();
    built();
    std::unique_ptr<PdDataVki> pd = data(c.deviceId);
    uint8_t dg = 99, span = 99, arm = 99, regular = 99;
    EXPECT_EQ(c.status, pd->getPdConfigInfo(&dg, &span, &arm, &regular)) << c.deviceId;
    EXPECT_EQ((std::vector<int>{c.dg, c.span, c.arm, c.regular}),
              (std::vector<int>{dg, span, arm, regular}))
        << c.operations3 << " drive " << c.deviceId;
  }
}

TEST_F(Placement, NoConfiguration) {
  patchController(machine, {{"config",
                             {{"arrays", nlohmann::json::array()},
                              {"lds", nlohmann::json::array()},
                              {"spares", nlohmann::json::array()}}}});
  built();
  std::unique_ptr<PdDataVki> pd = data(8);
  uint8_t dg = 9, span = 9, arm = 9, regular = 9;
  EXPECT_EQ(255u, pd->getPdConfigInfo(&dg, &span, &arm, &regular));
  EXPECT_EQ(0, dg + span + arm);
  EXPECT_EQ(1, regular);
  VirtualDisk *vd = nullptr;
  EXPECT_NE(0u, built()->getPd(8)->getPdVd(&vd));
}

TEST_F(Placement, EnhancedMirrorOnOneArray) {
  patchController(machine, {{"config",
                             {{"arrays", {{{"ref", 0}, {"drives", {8, 9, 10}}}}},
                              {"lds", {{{"target_id", 0}, {"raid", 1},
                                        {"spans", {{{"array", 0}}}}}}},
                              {"spares", nlohmann::json::array()}}}});
  built();
  std::unique_ptr<PdDataVki> pd = data(10);
  uint8_t dg = 9, span = 9, arm = 9, regular = 9;
  ASSERT_EQ(0u, pd->getPdConfigInfo(&dg, &span, &arm, nullptr));
  EXPECT_EQ((std::vector<int>{0, 9, 9}), (std::vector<int>{dg, span, arm}));
  ASSERT_EQ(0u, pd->getPdConfigInfo(&dg, &span, &arm, &regular));
  EXPECT_EQ(0, regular);
}

TEST_F(Placement, VirtualDriveOverTheDrive) {
  RaidManager *m = built();
  struct {
    uint16_t deviceId;
    int target;  // -1: none found
  } cases[] = {{8, 4}, {9, 4}, {10, 2}, {13, 2}, {11, -1}, {15, -1}};
  for (const auto &c : cases) {
    VirtualDisk *vd = nullptr;
    const uint32_t status = m->getPd(c.deviceId)->getPdVd(&vd);
    EXPECT_EQ(c.target < 0 ? 0xFFFFFFFFu : 0u, status) << c.deviceId;
    if (c.target >= 0) {
      EXPECT_EQ(c.target, targetOf(vd)) << c.deviceId;
    }
  }
}

TEST_F(Placement, DedicatedSpareGroups) {
  uint8_t status = 99;
  EXPECT_EQ((std::vector<uint8_t>{0}), dedicatedGroups(12, &status));
  EXPECT_EQ(0, status);
  EXPECT_EQ((std::vector<uint8_t>{}), dedicatedGroups(11, &status)) << "a global spare";
  EXPECT_EQ(0, status);
  EXPECT_EQ((std::vector<uint8_t>{}), dedicatedGroups(8, &status)) << "no spare";
  EXPECT_EQ(0, status);
}

TEST_F(Placement, SpareOfOneArrayOfAGroupDoesNotServeIt) {
  machine.edit([](nlohmann::json &m) {
    test_support::raidController(m)["config"]["spares"][1]["arrays"] = {6, 9};
  });
  uint8_t status = 99;
  EXPECT_EQ((std::vector<uint8_t>{}), dedicatedGroups(12, &status));
  EXPECT_EQ(0, status);
}

TEST_F(Placement, CopybackPartner) {
  machine.edit([](nlohmann::json &m) {
    for (nlohmann::json &d : test_support::raidController(m)["drives"]) {
      if (d["device_id"] == 9) d["copyback_partner"] = 15;
    }
  });
  RaidManager *m = built();
  PhysicalDevice *partner = nullptr;
  ASSERT_EQ(0u, m->getPd(9)->getCpyBkPartnerPD(&partner));
  EXPECT_EQ(m->getPd(15), partner);
  partner = nullptr;
  EXPECT_EQ(0xFFFFFFFFu, m->getPd(8)->getCpyBkPartnerPD(&partner)) << "no partner";
  EXPECT_EQ(nullptr, partner);
}

} // namespace

}  // namespace pd_placement_test
