/*
 * Runs the configuration data layer against an emulated controller and compares what it reads with
 * the JSON the controller is modelled from. VkiData fetches and keeps raw replies, one instance
 * per controller, while RmDataVki answers with drive lists, counts and adapters. Many tests count
 * the exchanges with the controller to show which answers are kept and which are asked for again,
 * so the fixture makes its own requests first and then clears the counters. Others cover failed
 * requests, the registries that create objects, and who owns what is handed out.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "data/config/cfg_view.h"
#include "data/config/rm_data_vki.h"
#include "data/config/vki_data.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_element_factory.h"
#include "model/rm_data_factory.h"
#include "tests/data/data_test_support.h"
#include "wire/vki/list_views.h"

namespace config_data_test {

using test_support::EmulatedMachine;
using test_support::exchanges;
using test_support::raidController;
using test_support::TestController;

namespace {

// machine is declared before controller, so it is built first and torn down last, and the
// controller object has its emulated machine for its whole life.
struct ConfigDataTest : testing::Test {
  EmulatedMachine machine{"default_machine.json"};
  TestController controller;
  VkiData *data() { return VkiData::getInstance(controller.get()); }
  // The adapter holds the controller information, so the counts below are the
  // configuration's own requests.
  void SetUp() override {
    RaidManager *manager = RaidManager::getInstance(controller.get());
    Adapter *adapter = nullptr;
    ASSERT_EQ(0u, manager->getAdapter(&adapter));
    // Called for its effect: the answer is ignored, but asking makes the adapter fetch its
    // controller information now.
    adapter->isSupportVxArrayExt();
    // Must come last, or the requests made above would be counted in the tests.
    emu::resetEmulatorStats();
  }
  // Drops this controller's instance, since one test checks the process-wide instance count and
  // expects none left over from others.
  void TearDown() override { VkiData::release(controller.get()); }

  // The view points into bytes that VkiData keeps, so treat it as valid only until the next
  // refresh or release. Refresh defaults to 1 because tests often change the configuration just
  // before reading.
  CfgView readConfig(uint8_t refresh = 1) {
    uint8_t *raw = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(0u, data()->getVxCfgData(&raw, refresh, &length));
    return CfgView(raw, length);
  }
  void setConfig(const nlohmann::json &config) {
    machine.edit([&](nlohmann::json &m) { raidController(m)["config"] = config; });
  }
};

// What the controller's model says, read back through the configuration record.
void expectMatchesModel(const CfgView &cfg, const nlohmann::json &config) {
  // The ASSERT macros here leave only this helper; the calling test goes on.
  ASSERT_TRUE(cfg.complete());
  ASSERT_EQ(config["arrays"].size(), cfg.arrayCount());
  for (uint16_t i = 0; i < cfg.arrayCount(); ++i) {
    const nlohmann::json &a = config["arrays"][i];
    CfgArrayView view = cfg.findArray(a["ref"].get<uint16_t>());
    ASSERT_TRUE(view.present());
    ASSERT_EQ(a["drives"].size(), view.driveCount());
    for (uint8_t k = 0; k < view.driveCount(); ++k) {
      EXPECT_EQ(a["drives"][k].get<uint16_t>(), view.drive(k).deviceId);
    }
  }
  ASSERT_EQ(config["lds"].size(), cfg.ldCount());
  for (const nlohmann::json &l : config["lds"]) {
    const VX_LD_CONFIG *ld = cfg.findLd(l["target_id"].get<uint8_t>());
    ASSERT_NE(nullptr, ld);
    EXPECT_EQ(l["spans"].size(), CfgView::spanCount(*ld));
    EXPECT_EQ(l["spans"][0]["array"].get<uint16_t>(), ld->span[0].array_ref);
    EXPECT_TRUE(cfg.findArray(ld->span[0].array_ref).present());
  }
  ASSERT_EQ(config["spares"].size(), cfg.spareCount());
  for (uint16_t i = 0; i < cfg.spareCount(); ++i) {
    const VX_SPARE *s = cfg.spare(i);
    EXPECT_EQ(config["spares"][i]["device_id"].get<uint16_t>(), s->device_id);
    for (uint8_t r = 0; r < CfgView::spareArrayCount(*s); ++r) {
      EXPECT_TRUE(cfg.findArray(s->array_ref[r]).present()) << "a spare names an existing array";
    }
  }
}

TEST_F(ConfigDataTest, RoundTripInBothArrayLayouts) {
  for (bool extended : {true, false}) {
    SCOPED_TRACE(extended ? "extended" : "standard");
    machine.edit([&](nlohmann::json &m) {
      raidController(m)["config"]["extended_arrays"] = extended;
    });
    CfgView cfg = readConfig();
    // The reader goes by the record size the header names, whichever layout came.
    EXPECT_EQ(cfg.extendedArrays() ? 544 : 288, cfg.arraySize());
    // With extended_arrays on, either layout is accepted; only the off case is pinned.
    if (!extended) {
      EXPECT_FALSE(cfg.extendedArrays());
    }
    expectMatchesModel(cfg, machine.state()["ports"][1]["controller"]["config"]);
  }
}

TEST_F(ConfigDataTest, RoundTripOfTwoVirtualDrivesOnOneArrayAndASpare) {
  std::ifstream in(test_support::fixturePath("cfg_two_vds_one_array.json"));
  nlohmann::json fixture = nlohmann::json::parse(in);
  setConfig(fixture["config"]);
  CfgView cfg = readConfig();
  expectMatchesModel(cfg, fixture["config"]);
  // The second drive starts where the first ends and takes the rest of the array.
  const VX_LD_CONFIG *second = cfg.findLd(7);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(1048576u, second->span[0].start_block);
  // The array's size is in the same unit as the span's start and length, so the rest is simply the
  // size less the start.
  EXPECT_EQ(cfg.array(0).size() - 1048576u, second->span[0].num_blocks);
  EXPECT_EQ(VX_SPARE_DEDICATED, cfg.spare(0)->spare_type & VX_SPARE_DEDICATED);
  EXPECT_EQ(12, second->properties.ld_ref.seq_num);
}

TEST_F(ConfigDataTest, ConfigurationIsReadOnceUntilRefreshed) {
  uint8_t *first = nullptr, *again = nullptr;
  ASSERT_EQ(0u, data()->getVxCfgData(&first, 0));
  uint64_t after = exchanges();
  EXPECT_EQ(2u, after) << "header read, then the whole configuration";
  ASSERT_EQ(0u, data()->getVxCfgData(&again, 0));
  EXPECT_EQ(after, exchanges());
  EXPECT_EQ(first, again);
  // A refresh costs both reads again. Do not use `first` after this, as the copy it points to may
  // have been replaced.
  ASSERT_EQ(0u, data()->getVxCfgData(&again, 1));
  EXPECT_EQ(after + 2, exchanges());
}

TEST_F(ConfigDataTest, SmallConfigurationComesFromTheFirstRead) {
  // One array and one spare need at most 32 + 544 + 40 = 616 bytes, which the first read already
  // brings.
  setConfig({{"arrays", {{{"ref", 0}, {"drives", {8, 9}}}}}, {"spares", {{{"device_id", 13}}}}});
  CfgView cfg = readConfig();
  EXPECT_EQ(1u, exchanges());
  EXPECT_TRUE(cfg.complete());
  EXPECT_EQ(1, cfg.arrayCount());
  EXPECT_EQ(1, cfg.spareCount());
}

TEST_F(ConfigDataTest, SeveralArraysWithoutVirtualDrivesAreReadWhole) {
  setConfig({{"arrays",
              {{{"ref", 0}, {"drives", {8, 9}}},
               {{"ref", 1}, {"drives", {10, 11}}},
               {{"ref", 2}, {"drives", {12, 14}}}}}});
  // Three arrays need 32 + 3 * 544 = 1664 bytes, or 896 with standard records, more than the first
  // read brings. Having no virtual drives must not hide that a second read is due.
  CfgView cfg = readConfig();
  EXPECT_EQ(2u, exchanges());
  EXPECT_TRUE(cfg.complete());
  EXPECT_EQ(3, cfg.arrayCount());
  EXPECT_EQ(12, cfg.findArray(2).drive(0).deviceId);
}

TEST_F(ConfigDataTest, EmptyConfiguration) {
  // No keys at all: the header answers with zero counts, and a zero count is no reason to read
  // again.
  setConfig(nlohmann::json::object());
  CfgView cfg = readConfig();
  EXPECT_EQ(1u, exchanges());
  EXPECT_EQ(0, cfg.arrayCount());
  EXPECT_EQ(0, cfg.ldCount());
}

TEST_F(ConfigDataTest, FailedReadsAreFailuresNotEmptyConfigurations) {
  // count says which read is to fail; exchanges says how many requests are made until the failure
  // is returned, which also shows that nothing is retried.
  struct Case {
    const char *what;
    int count;
    uint64_t exchanges;
  } cases[] = {{"first read", 1, 1}, {"second read", 2, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    emu::resetEmulatorStats();
    // The fault answers the first `count` reads; only the last of them is meant to fail, so
    // the first of two is let through by a fault on the header alone.
    machine.edit([&](nlohmann::json &m) {
      // Emptied for each case so that no fault of the case before is left to answer.
      m["faults"] = nlohmann::json::array();
      if (c.count == 2) {
        // This entry is used first and once: it answers the header read with 872 bytes, which is
        // 32 + 544 + 256 + 40, a header with one extended array, one virtual drive and one spare.
        // The status fault queued behind it then meets the second read.
        m["faults"].push_back({{"port", 1}, {"opcode", "0x04010000"}, {"action", "short"},
                               {"length", 872}, {"count", 1}});
      }
      m["faults"].push_back(
          {{"port", 1}, {"opcode", "0x04010000"}, {"action", "status"}, {"status", 0x2D}, {"count", 1}});
    });
    // A marker that is no real address: if it is still there afterwards, the failing call did not
    // touch the output.
    uint8_t *raw = reinterpret_cast<uint8_t *>(1);
    // Refresh must be 1 here, as the first case ends with a good read that could otherwise be
    // served.
    EXPECT_EQ(0x2Du, data()->getVxCfgData(&raw, 1));
    EXPECT_EQ(reinterpret_cast<uint8_t *>(1), raw);
    EXPECT_EQ(c.exchanges, exchanges());
    // Nothing was kept: the next read asks the controller again and succeeds.
    EXPECT_EQ(0u, data()->getVxCfgData(&raw, 0));
  }
}

TEST_F(ConfigDataTest, FailedLdListIsAFailure) {
  // One fault only, so the second getVxLdList() shows that the failure was not kept as an answer.
  machine.addFault({{"port", 1}, {"opcode", "0x03010000"}, {"action", "status"}, {"status", 0x2D}, {"count", 1}});
  VX_LD_LIST *list = nullptr;
  EXPECT_EQ(0x2Du, data()->getVxLdList(&list));
  EXPECT_EQ(nullptr, list);
  ASSERT_EQ(0u, data()->getVxLdList(&list));
  EXPECT_EQ(2u, list->count);
}

TEST_F(ConfigDataTest, DriveListOfAControllerWithoutDevices) {
  machine.edit([](nlohmann::json &m) {
    nlohmann::json &c = raidController(m);
    c["config"] = nlohmann::json::object();
    c["drives"] = nlohmann::json::array();
    c["enclosures"] = nlohmann::json::array();
  });
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(0u, data()->getVxPdList(&raw, &length));
  EXPECT_EQ(32u, length) << "count 0 asks for the first read's 32 bytes again";
  EXPECT_EQ(0u, PdListView(raw, length).count());
  RmDataVki rm(controller.get());
  ArrayList<PhysicalDevice *> *drives = nullptr;
  // Having no drives is still a success with an empty list, and the list is the caller's to
  // delete.
  ASSERT_EQ(0u, rm.getPdList(&drives));
  EXPECT_EQ(0, drives->getCount());
  delete drives;
}

TEST_F(ConfigDataTest, SameInstancePerControllerAndReleaseLeavesTheOthers) {
  VkiData *mine = data();
  EXPECT_EQ(mine, data());
  std::vector<std::unique_ptr<TestController>> others;
  std::vector<VkiData *> instances;
  // More controllers than the firmware's table of 32 held.
  for (int i = 0; i < 40; ++i) {
    others.push_back(std::make_unique<TestController>());
    instances.push_back(VkiData::getInstance(others.back()->get()));
    ASSERT_NE(nullptr, instances.back());
  }
  EXPECT_EQ(41, VkiData::instanceCount());
  // The first release removes the instance; the second finds none, which is reported as
  // 0xFFFFFFFF.
  EXPECT_EQ(0u, VkiData::release(others[5]->get()));
  EXPECT_EQ(0xFFFFFFFFu, VkiData::release(others[5]->get()));
  EXPECT_EQ(instances[6], VkiData::getInstance(others[6]->get()));
  EXPECT_EQ(mine, data());
  for (auto &c : others) {
    VkiData::release(c->get());
  }
  EXPECT_EQ(1, VkiData::instanceCount());
  EXPECT_EQ(nullptr, VkiData::getInstance(nullptr));
}

// The model knows the data objects only by what they registered: an empty registry makes
// nothing, the process's holds the one creator the data objects registered before main ran,
// and the element creators are registered once however often they are asked.
TEST(RmDataFactoryTest, EmptyFactoryCreatesNothing) {
  RmDataFactory empty;
  EXPECT_EQ(nullptr, empty.create(nullptr));
  EXPECT_EQ(1, RmDataFactory::getInstance()->creatorCount());
  registerModelFactories();
  registerModelFactories(); // once only
  EXPECT_EQ(1, RmDataFactory::getInstance()->creatorCount());
  for (uint8_t kind = RAID_ELEMENT_ADAPTER; kind <= RAID_ELEMENT_SPAN; ++kind) {
    EXPECT_EQ(1, RaidElementFactory::getInstance()->creatorCount(kind)) << int(kind);
  }
}

TEST_F(ConfigDataTest, TheRegistryMakesTheControllersConfigurationData) {
  std::unique_ptr<RmData> made(RmDataFactory::getInstance()->create(controller.get()));
  ASSERT_NE(nullptr, made);
  EXPECT_NE(nullptr, dynamic_cast<RmDataVki *>(made.get()));
  EXPECT_EQ(controller.get(), made->getController());
}

TEST_F(ConfigDataTest, InitializeRebuildsOneDriveList) {
  RmDataVki rm(controller.get());
  ASSERT_EQ(0u, rm.initialize());
  ASSERT_NE(nullptr, rm.ownPdList());
  // Eight drives and the enclosure device, which the list also carries.
  EXPECT_EQ(9, rm.ownPdList()->getCount());
  uint64_t once = exchanges();
  EXPECT_EQ(2u, once) << "the drive list in two reads";
  // The list is rebuilt, not added to: still 9 and not 18.
  ASSERT_EQ(0u, rm.initialize());
  EXPECT_EQ(9, rm.ownPdList()->getCount());
  EXPECT_EQ(once, exchanges()) << "nothing changed: the controller's held answers serve";
  // Throws away the held answers, so the next initialize() goes to the controller: 2 exchanges
  // more, 4 in all.
  controller.get()->dropReads();
  ASSERT_EQ(0u, rm.initialize());
  EXPECT_EQ(9, rm.ownPdList()->getCount());
  EXPECT_EQ(2 * once, exchanges()) << "a fresh drive list";
  // A drive of the list is found; a device the controller does not list gets no element.
  PhysicalDevice *pd = rm.getPd(10);
  ASSERT_NE(nullptr, pd);
  // The same element again, so a lookup gives a pointer that is kept and not a new object.
  EXPECT_EQ(pd, rm.getPd(10));
  uint16_t slot16 = 0;
  ASSERT_EQ(0u, pd->getEnclDeviceId(&slot16));
  EXPECT_EQ(252, slot16);
  EXPECT_EQ(nullptr, rm.getPd(300));
  EXPECT_EQ(9, rm.ownPdList()->getCount());
}

TEST_F(ConfigDataTest, CountsAndEnclosures) {
  RmDataVki rm(controller.get());
  uint16_t drives = 0;
  uint8_t vds = 0;
  ASSERT_EQ(0u, rm.getPdCount(&drives));
  ASSERT_EQ(0u, rm.getVdCount(&vds));
  EXPECT_EQ(8, drives) << "the enclosure device is no drive";
  EXPECT_EQ(2, vds);
  uint32_t enclosures = 0;
  uint16_t id = 0;
  // Starts at 9 so that the 0 expected below must have been written by the call.
  uint8_t connector = 9;
  ASSERT_EQ(0u, rm.getEnclCount(&enclosures));
  ASSERT_EQ(0u, rm.getEnclDevId(0, &id));
  ASSERT_EQ(0u, rm.getEnclConnId(252, &connector));
  EXPECT_EQ(1u, enclosures);
  EXPECT_EQ(252, id);
  EXPECT_EQ(0, connector);
  EXPECT_EQ(0xFFFFFFFFu, rm.getEnclDevId(1, &id)) << "beyond the count";
  uint64_t before = exchanges();
  rm.getEnclCount(&enclosures);
  EXPECT_EQ(before, exchanges()) << "the enclosure list is kept";
  VX_PD_INFO info;
  ASSERT_EQ(0u, rm.getEnclPDInfo(252, &info));
  EXPECT_EQ(252, info.encl_device_id);
  uint8_t *ext = nullptr;
  ASSERT_EQ(0u, rm.getVxExtEnclList(&ext));
  // The reply's own size field sets the length given to the view, through the same readSize()
  // rule. The buffer is the caller's to free with delete[].
  EnclExtListView view(ext, EnclExtListView::readSize(reinterpret_cast<VX_ENCL_EXT_LIST *>(ext)->size));
  EXPECT_EQ(1u, view.count());
  delete[] ext;
}

TEST_F(ConfigDataTest, DrivesOfAVirtualDriveInConfigurationOrder) {
  RaidManager *manager = RaidManager::getInstance(controller.get());
  ASSERT_NE(nullptr, manager);
  ASSERT_EQ(0u, manager->initialize());
  ArrayList<PhysicalDevice *> list(32);
  ASSERT_EQ(0u, manager->getPdListInLd(&list, 0));
  ASSERT_EQ(3, list.getCount());
  uint16_t ids[3] = {};
  for (uint16_t i = 0; i < 3; ++i) {
    list.get(i)->getDeviceId(&ids[i]);
  }
  EXPECT_EQ(8, ids[0]);
  EXPECT_EQ(9, ids[1]);
  EXPECT_EQ(10, ids[2]);
  EXPECT_EQ(0xFFFFFFFFu, manager->getPdListInLd(&list, 5)) << "no such virtual drive";
  EXPECT_EQ(manager, RaidManager::getInstance(controller.get()));
}

} // namespace

namespace {

TEST_F(ConfigDataTest, AdapterIsMadeOnceThroughTheElementFactory) {
  RaidManager *manager = RaidManager::getInstance(controller.get());
  Adapter *first = nullptr, *again = nullptr;
  ASSERT_EQ(0u, manager->getAdapter(&first));
  ASSERT_EQ(0u, manager->getAdapter(&again));
  EXPECT_EQ(first, again);
  RmDataVki rm(controller.get());
  Adapter *own = nullptr;
  // Unlike getAdapter(), which hands out the manager's one adapter, createAdapter() makes a
  // separate one that the caller must delete.
  ASSERT_EQ(0u, rm.createAdapter(&own));
  ASSERT_NE(nullptr, own);
  EXPECT_NE(first, own);
  EXPECT_TRUE(own->isSupportVxArrayExt());
  delete own;
}

} // namespace

}  // namespace config_data_test
