// The planners of new virtual drives: the sizes they answer (largest, aligned to the strip,
// the 100 MiB floor), the levels the drives allow under the mixing rules, the span checks and
// the parameters they keep.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/status.h"
#include "model/encl_slot_id.h"
#include "model/unconfigured_vd.h"
#include "tests/model/model_test_support.h"

namespace planner_test {

namespace {

using model_test::ModelTest;

// Four unconfigured drives in slots 8-11 of the default machine's enclosure (in place of those
// an earlier call put there), each with the given coerced size and block size.
void addDrives(test_support::EmulatedMachine &machine, uint64_t coerced, uint16_t blockSize,
               const std::vector<const char *> &interfaces = {"SAS", "SAS", "SAS", "SAS"}) {
  machine.edit([&](nlohmann::json &m) {
    nlohmann::json &drives = test_support::raidController(m)["drives"];
    while (drives.size() > 8) drives.erase(drives.size() - 1);
    for (int i = 0; i < 4; ++i) {
      drives.push_back({{"device_id", 16 + i}, {"enclosure", 252}, {"slot", 8 + i},
                        {"interface", interfaces[static_cast<size_t>(i)]}, {"medium", "HDD"},
                        {"blocks", coerced + 4096}, {"non_coerced_blocks", coerced + 1},
                        {"coerced_blocks", coerced}, {"block_size", blockSize}});
    }
  });
}

// Takes the default machine's other unconfigured drives (slots 6 and 7) out of the way, with
// further changes of the controller.
void onlySlotsEightOn(test_support::EmulatedMachine &machine,
                      const std::function<void(nlohmann::json &)> &more = nullptr) {
  machine.edit([&](nlohmann::json &m) {
    nlohmann::json &c = test_support::raidController(m);
    c["drives"][6]["state"] = "unconfigured_bad";
    c["drives"][7]["state"] = "unconfigured_bad";
    if (more) more(c);
  });
}

class Planner : public ModelTest {
 protected:
  // A fresh-drive planner at the level with one span list per entry of `spans` (slots).
  std::unique_ptr<UnCfgdVdOnFreshPd> plan(uint8_t level, const std::vector<std::vector<int>> &spans,
                                          uint8_t strip = 7) {
    RaidManager *m = built();
    std::unique_ptr<UnCfgdVdOnFreshPd> p(UnCfgdVdOnFreshPd::create(controller.get()));
    EXPECT_NE(nullptr, p);
    if (p == nullptr) return p;
    ArrayList<PhysicalDevice *> *configurable = nullptr;
    EXPECT_EQ(0u, p->getConfigurablePdList(&configurable));
    p->setPrl(level);
    p->setPdPerSpan(static_cast<uint8_t>(spans.empty() ? 0 : spans[0].size()));
    p->setStripSize(strip);
    lists_.reset(new ArrayList<ArrayList<PhysicalDevice *> *>(4));
    for (const std::vector<int> &slots : spans) {
      auto *list = new ArrayList<PhysicalDevice *>(4);
      for (int slot : slots) {
        EnclSlotId address(252, static_cast<uint8_t>(slot));
        list->add(m->getPd(&address));
      }
      lists_->add(list);
      owned_.emplace_back(list);
    }
    *p->getSpanDrvLists() = lists_.get();
    return p;
  }

  std::unique_ptr<ArrayList<ArrayList<PhysicalDevice *> *>> lists_;
  std::vector<std::unique_ptr<ArrayList<PhysicalDevice *>>> owned_;
};

struct SizeCase {
  const char *name;
  uint16_t blockSize;
  uint8_t level;
  std::vector<std::vector<int>> spans;
  uint64_t requested;
  uint64_t largest;
  uint64_t aligned;
};

const SizeCase kSizes[] = {
    // 3 x 1,000,000 blocks at strip 7 (128 blocks): 999,936 of each drive.
    {"RAID 5 at its largest", 512, VX_PRL_RAID5, {{8, 9, 10}}, 1999872, 1999872, 1999872},
    {"RAID 5 asked for 1,000,000", 512, VX_PRL_RAID5, {{8, 9, 10}}, 1000000, 1999872, 999936},
    {"RAID 5 below the floor", 512, VX_PRL_RAID5, {{8, 9, 10}}, 1000, 1999872, 204800},
    {"RAID 5 of 4 KB blocks below the floor", 4096, VX_PRL_RAID5, {{8, 9, 10}}, 1000, 1999872, 25600},
    {"RAID 1 on two drives", 512, VX_PRL_RAID1, {{8, 9}}, 500000, 999936, 499968},
    {"RAID 6 on four drives", 512, VX_PRL_RAID6, {{8, 9, 10, 11}}, 1999872, 1999872, 1999872},
    {"RAID 0 on one drive", 512, VX_PRL_RAID0, {{8}}, 300000, 999936, 299904},
    {"RAID 10 over two spans", 512, VX_RAID_LEVEL_10, {{8, 9}, {10, 11}}, 1000000, 1999872, 999936},
};

TEST_F(Planner, SizesFollowTheLevelTheStripAndTheFloor) {
  for (const SizeCase &c : kSizes) {
    SCOPED_TRACE(c.name);
    addDrives(machine, 1000000, c.blockSize);
    RaidManager::deleteInstances();
    auto p = plan(c.level, c.spans);
    ASSERT_NE(nullptr, p);
    uint64_t largest = 0, aligned = 0;
    ASSERT_EQ(0u, p->getMaxVdSize(&largest));
    EXPECT_EQ(c.largest, largest);
    p->setSize(c.requested);
    ASSERT_EQ(0u, p->getVdSize(&aligned));
    EXPECT_EQ(c.aligned, aligned);
    p->setSize(aligned);
    uint8_t valid = 0;
    EXPECT_EQ(0u, p->isVdSizeValid(&valid));
    EXPECT_EQ(1, valid);
  }
}

TEST_F(Planner, SpansThatDoNotFitTheLevelHaveNoSize) {
  addDrives(machine, 1000000, 512);
  struct Case {
    const char *name;
    uint8_t level;
    std::vector<std::vector<int>> spans;
    uint8_t perSpan;
  };
  const Case kCases[] = {
      {"RAID 10 span of three drives", VX_RAID_LEVEL_10, {{8, 9, 10}, {11, 6, 7}}, 3},
      {"RAID 10 of spans of different widths", VX_RAID_LEVEL_10, {{8, 9}, {10, 11, 6, 7}}, 2},
      {"RAID 5 on two drives", VX_PRL_RAID5, {{8, 9}}, 2},
      // A spanned level whose drives per span were never set: no size, and no success.
      {"RAID 50 without drives per span", VX_RAID_LEVEL_50, {{8, 9, 10}, {11, 6, 7}}, 0},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    auto p = plan(c.level, c.spans);
    ASSERT_NE(nullptr, p);
    p->setPdPerSpan(c.perSpan);
    uint64_t largest = 77;
    EXPECT_NE(0u, p->getMaxVdSize(&largest));
    EXPECT_EQ(77u, largest);
  }
}

TEST_F(Planner, LevelsFollowTheDrivesTheMixingRulesLetTogether) {
  // Two SAS and two SATA hard disks (the other unconfigured drives taken out of the way):
  // without SAS/SATA mixing of hard disks only two of them can share a drive.
  addDrives(machine, 1000000, 512, {"SAS", "SAS", "SATA", "SATA"});
  onlySlotsEightOn(machine);
  for (const auto &mix : {std::make_pair("0x0000006B", true), std::make_pair("0x00000063", false)}) {
    SCOPED_TRACE(mix.first);
    machine.edit([&](nlohmann::json &m) { test_support::raidController(m)["pd_mix_support"] = mix.first; });
    RaidManager::deleteInstances();
    auto p = plan(VX_PRL_RAID1, {{8, 9}});
    ArrayList<uint8_t> *levels = nullptr;
    ASSERT_EQ(0u, p->getValidRaidLevels(&levels, 0));
    std::unique_ptr<ArrayList<uint8_t>> owned(levels);
    std::vector<uint8_t> got;
    for (uint16_t i = 0; i < levels->getCount(); ++i) got.push_back(levels->get(i));
    const std::vector<uint8_t> all = {0, 1, 5, 6, 0x24, 0x20};
    const std::vector<uint8_t> two = {0, 1, 0x24};
    EXPECT_EQ(mix.second ? all : two, got);
  }
}

TEST_F(Planner, MixingIsJudgedByInterface) {
  addDrives(machine, 1000000, 512, {"SAS", "SAS", "NVMe", "SCSI"});
  auto p = plan(VX_PRL_RAID1, {{8, 9}});
  RaidManager *m = manager();
  auto drive = [&](int slot) {
    EnclSlotId address(252, static_cast<uint8_t>(slot));
    return m->getPd(&address);
  };
  EXPECT_TRUE(p->isPdMixAllowed(drive(8)));
  EXPECT_TRUE(p->isPdMixAllowed(drive(10)));   // NVMe is always compatible
  EXPECT_FALSE(p->isPdMixAllowed(drive(11)));  // neither SAS nor SATA
}

TEST_F(Planner, ParametersKeepTheirRules) {
  addDrives(machine, 1000000, 512);
  auto p = plan(VX_PRL_RAID5, {{8, 9, 10}});
  const char *name = nullptr;
  EXPECT_EQ(0u, p->setName("fifteen-letters"));
  EXPECT_EQ(kStatusFailure, p->setName("sixteen-letters!"));
  p->getName(&name);
  EXPECT_STREQ("fifteen-letters", name);
  for (const auto &c : {std::make_pair(VX_PRL_RAID1, 4), std::make_pair(VX_RAID_LEVEL_10, 4),
                        std::make_pair(VX_PRL_RAID5, 5)}) {
    p->setPrl(c.first);
    p->setPdPerSpan(5);
    uint8_t perSpan = 0;
    p->getPdPerSpan(&perSpan);
    EXPECT_EQ(c.second, perSpan) << int(c.first);
  }
  std::unique_ptr<UnCfgdVdOnFreshPd> unset(UnCfgdVdOnFreshPd::create(controller.get()));
  uint64_t size = 0;
  EXPECT_EQ(kStatusFailure, unset->getVdSize(&size));
  uint64_t mask = 0;
  unset->setStripSize(7);
  unset->getStripMask(&mask);
  EXPECT_EQ(~uint64_t{127}, mask);
}

// The widest span the configurable drives allow: their count over the level's minimum span
// count, even for the mirrored levels, cut to the level's widest span, 0 below its narrowest.
TEST_F(Planner, TheWidestSpanTheConfigurableDrivesAllow) {
  addDrives(machine, 1000000, 512);
  // The widest span of the spanned levels: three drives.
  onlySlotsEightOn(machine, [](nlohmann::json &c) { c["max_arms"] = 3; });
  RaidManager::deleteInstances();
  struct Case {
    const char *name;
    uint8_t level;
    int drives;  // configurable drives left (slots 8 on)
    uint8_t widest;
  };
  const Case kCases[] = {
      {"RAID 5 on four drives", VX_PRL_RAID5, 4, 4},
      {"RAID 1 on three drives, kept even", VX_PRL_RAID1, 3, 2},
      {"RAID 10 on four drives over two spans", VX_RAID_LEVEL_10, 4, 2},
      {"RAID 50 on four drives over two spans, below its narrowest", VX_RAID_LEVEL_50, 4, 0},
      {"RAID 6 on three drives, below its narrowest", VX_PRL_RAID6, 3, 0},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    machine.edit([&](nlohmann::json &m) {
      nlohmann::json &drives = test_support::raidController(m)["drives"];
      for (int i = 0; i < 4; ++i) {
        drives[8 + i]["state"] = i < c.drives ? "unconfigured_good" : "unconfigured_bad";
      }
    });
    RaidManager::deleteInstances();
    auto p = plan(c.level, {});
    ASSERT_NE(nullptr, p);
    uint8_t widest = 99;
    EXPECT_EQ(0u, p->getMaxPdPerSpanAvailable(&widest));
    EXPECT_EQ(c.widest, widest);
  }
  // Without the level, or before the drives are read, there is no answer.
  std::unique_ptr<UnCfgdVdOnFreshPd> unread(UnCfgdVdOnFreshPd::create(controller.get()));
  uint8_t widest = 99;
  unread->setPrl(VX_PRL_RAID5);
  EXPECT_EQ(kStatusFailure, unread->getMaxPdPerSpanAvailable(&widest));
  EXPECT_EQ(99, widest);
}

// The configurable drives of one interface, and the mixing rule of two drives.
TEST_F(Planner, DrivesByInterfaceAndTheirMixing) {
  addDrives(machine, 1000000, 512, {"SAS", "SATA", "SATA", "NVMe"});
  // No SAS/SATA mixing of hard disks.
  onlySlotsEightOn(machine, [](nlohmann::json &c) { c["pd_mix_support"] = "0x00000063"; });
  RaidManager::deleteInstances();
  auto p = plan(VX_PRL_RAID1, {});
  ASSERT_NE(nullptr, p);
  auto slotsOf = [](ArrayList<PhysicalDevice *> *list) {
    std::vector<int> slots;
    for (uint16_t i = 0; i < list->getCount(); ++i) {
      uint8_t slot = 0;
      list->get(i)->getSlotNumber(&slot);
      slots.push_back(slot);
    }
    return slots;
  };
  ArrayList<PhysicalDevice *> *sas = nullptr, *sata = nullptr;
  ASSERT_EQ(0u, p->getSasPdList(&sas));
  std::unique_ptr<ArrayList<PhysicalDevice *>> ownedSas(sas);
  EXPECT_EQ(std::vector<int>({8}), slotsOf(sas));
  ASSERT_EQ(0u, p->getSataPdList(&sata));
  std::unique_ptr<ArrayList<PhysicalDevice *>> ownedSata(sata);
  EXPECT_EQ(std::vector<int>({9, 10}), slotsOf(sata));
  EXPECT_FALSE(p->IsPdMixAllowed(sas->get(0), sata->get(0)));
  EXPECT_TRUE(p->IsPdMixAllowed(sata->get(0), sata->get(1)));

  // No drive of the interface: no list.
  addDrives(machine, 1000000, 512, {"SAS", "SAS", "NVMe", "NVMe"});
  RaidManager::deleteInstances();
  auto sasOnly = plan(VX_PRL_RAID1, {});
  ASSERT_NE(nullptr, sasOnly);
  ArrayList<PhysicalDevice *> *none = nullptr;
  EXPECT_EQ(kStatusFailure, sasOnly->getSataPdList(&none));
  EXPECT_EQ(nullptr, none);
}

// A free-space planner tells whether its group's first array holds a virtual drive.
TEST_F(Planner, AFreeSpacePlannerKnowsWhetherItsGroupHoldsADrive) {
  RaidManager *m = built();
  ArrayList<DiskGroup *> *groups = nullptr;
  ASSERT_EQ(0u, m->getDgList(&groups));
  ASSERT_NE(nullptr, groups);
  ASSERT_GT(groups->getCount(), 0);
  std::unique_ptr<UnCfgdVdOnFreeSpOnPd> p(
      UnCfgdVdOnFreeSpOnPd::create(controller.get(), groups->get(0)));
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(0u, p->hasVd());
  UnCfgdVdOnFreeSpOnPd without(controller.get(), 7, 0, 0, 0, 0, nullptr, 0);
  EXPECT_EQ(kStatusFailure, without.hasVd());
}

} // namespace

}  // namespace planner_test
