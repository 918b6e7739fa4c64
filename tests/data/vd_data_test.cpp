/*
 * Checks what VdDataVki answers for one virtual drive, against an emulated controller loaded from
 * a JSON machine description. A test first edits that JSON, if it needs to, and then builds a new
 * object, because the object holds on to the LD information it has read and would miss a later
 * edit. The count from exchanges() shows which answers came from held data and which cost a
 * request. Tests on sizes also call addSpans, which gives the object the spans and arrays that the
 * block arithmetic works from.
 */
#include "data/vd/vd_data_vki.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/config/array_data_vki.h"
#include "data/config/cfg_view.h"
#include "data/config/vki_data.h"
#include "model/array.h"
#include "model/physical_device.h"
#include "model/raid_element_factory.h"
#include "model/span.h"
#include "tests/data/data_test_support.h"

namespace vd_data_test {

using test_support::EmulatedMachine;
using test_support::exchanges;
using test_support::raidController;
using test_support::TestController;

namespace {

struct VdDataTest : testing::Test {
  // Declared ahead of the controller, so the emulated machine exists before the controller is
  // built and is torn down after it.
  EmulatedMachine machine{"default_machine.json"};
  TestController controller;
  // The fixture owns the arrays; the spans get plain pointers to them. As a member, this list
  // outlives any VdDataVki declared in a test body.
  std::vector<std::unique_ptr<RaidElement>> arrays;

  // Returns a new object with nothing read yet, which is why the tests call it again after each
  // machine edit. The id goes over as a raw pointer and is not deleted here.
  std::unique_ptr<VdDataVki> vd(uint8_t targetId, uint16_t seq = 0xFFFF) {
    return std::make_unique<VdDataVki>(controller.get(), new VdIdVki(0, targetId, seq));
  }

  // The spans of the configuration's LD record, each on an array holding the array's drives.
  void addSpans(VdDataVki &v, uint8_t targetId) {
    VkiData *data = VkiData::getInstance(controller.get());
    uint8_t *raw = nullptr;
    uint32_t length = 0;
    // A failed ASSERT leaves just this helper, not the calling test, and it compiles only because
    // the helper returns void.
    ASSERT_EQ(0u, data->getVxCfgData(&raw, 0, &length));
    CfgView cfg(raw, length);
    const VX_LD_CONFIG *ld = cfg.findLd(targetId);
    ASSERT_NE(nullptr, ld);
    for (uint8_t s = 0; s < CfgView::spanCount(*ld); ++s) {
      // array_ref is a reference to look up, not a position in the array list: a configuration may
      // hold refs 0, 1 and 5.
      CfgArrayView a = cfg.findArray(ld->span[s].array_ref);
      auto *arrayData = new ArrayDataVki(controller.get(), new ArrayIdVki(a.arrayRef()), a.record(),
                                         cfg.arraySize(), a.extended());
      Array *array = static_cast<Array *>(Array::create(arrayData, controller.get()));
      arrays.emplace_back(array);
      for (uint8_t k = 0; k < a.driveCount(); ++k) {
        array->addPd(nullptr); // the count is what the size rule reads
      }
      Span *span = static_cast<Span *>(
          Span::create(new SpanDataVki(controller.get(), &ld->span[s]), controller.get()));
      // The array is attached before the span is handed over, so the size rules find its drive
      // count through the span.
      span->setArray(array);
      ASSERT_EQ(0u, v.addSpan(span));
    }
    // Pairs with getInstance above. It comes last because the loop reads the configuration through
    // cfg and ld.
    VkiData::release(controller.get());
  }
};

// Expected values are those of virtual drive 0 in the default machine: RAID 5 on one span of three
// drives. Strip code 8 means 512 bytes shifted left by 8, which is 128 KB.
TEST_F(VdDataTest, GettersReadTheLdInformation) {
  auto v = vd(0);
  uint8_t prl = 0, drives = 0, depth = 0, state = 0, strip = 0, cache = 0;
  const char *name = nullptr;
  ASSERT_EQ(0u, v->getPrl(&prl));
  ASSERT_EQ(0u, v->getNumDrivesPerSpan(&drives));
  ASSERT_EQ(0u, v->getSpanDepth(&depth));
  ASSERT_EQ(0u, v->getState(&state));
  ASSERT_EQ(0u, v->getStripeSize(&strip));
  ASSERT_EQ(0u, v->getDefaultCachePolicy(&cache));
  ASSERT_EQ(0u, v->getName(&name));
  EXPECT_EQ(5, prl);
  EXPECT_EQ(3, drives);
  EXPECT_EQ(1, depth);
  EXPECT_EQ(3, state);
  EXPECT_EQ(8, strip);
  EXPECT_EQ(0x05, cache);
  EXPECT_STREQ("Data", name);
  uint64_t size = 0;
  ASSERT_EQ(0u, v->getLdSize(&size));
  EXPECT_GT(size, 0u);
  EXPECT_FALSE(v->isVolumeEPD());
  EXPECT_FALSE(v->isVdSSCD());
  EXPECT_EQ(0u, v->isSnapshotEnabled());
  // Counted after all the getters have run, so a getter that sent a request of its own would raise
  // the number above 1.
  EXPECT_EQ(1u, exchanges()) << "parameters, properties and size from one reply";
}

// A read that fails hands its status, here 0x0C, through each getter and leaves the output as it
// was: value still holds 0x5A after three calls.
TEST_F(VdDataTest, FailedLdInformationIsTheAnswerOfEveryGetter) {
  auto v = vd(9); // no such virtual drive
  uint8_t value = 0x5A;
  EXPECT_EQ(0x0Cu, v->getPrl(&value));
  EXPECT_EQ(0x0Cu, v->getState(&value));
  EXPECT_EQ(0x0Cu, v->getDefaultCachePolicy(&value));
  EXPECT_EQ(0x5A, value);
  EXPECT_EQ(nullptr, v->heldLdInfo());
  // Three getters make three requests, which also shows that heldLdInfo returns what is held
  // without asking the controller.
  EXPECT_EQ(3u, exchanges()) << "nothing is kept, each getter asks again";
  // The truth-value getters that answer true when the parameters cannot be read.
  EXPECT_TRUE(v->isVolumeEPD());
  EXPECT_TRUE(v->isVdSSCD());
  EXPECT_FALSE(v->isPeerExclusive());
  EXPECT_EQ(0x0Cu, v->isSnapshotEnabled());
  uint32_t health = 9, reason = 9;
  EXPECT_EQ(0x0Cu, v->getVDOverAllHealth(&health, &reason));
}

// After keepLdInfo a target the controller does not know no longer yields an error: getLdSize
// succeeds and overwrites the 7 with 0. Compare the preceding test, where the same target without
// keepLdInfo gives 0x0C.
TEST_F(VdDataTest, KeptLdInformationOfAForeignDriveReadsAsZeros) {
  auto v = vd(9);
  v->keepLdInfo();
  uint64_t size = 7;
  EXPECT_EQ(0u, v->getLdSize(&size));
  EXPECT_EQ(0u, size);
  // Taken after the first getLdSize, so whatever that call and keepLdInfo sent is left out of the
  // comparison.
  uint64_t before = exchanges();
  EXPECT_EQ(0u, v->getLdSize(&size));
  EXPECT_EQ(before, exchanges()) << "kept, not asked again";
}

// The first three fields go into the machine's LD record; prl is the answer expected from getPrl
// and prlR1E the one from getPrlR1E.
struct PrlCase {
  uint8_t raid, rlq, sscd, prl, prlR1E;
};

// getPrl turns the stored level 0x11 into 1, except that rlq 1 together with sscd 2 gives 0;
// either value alone still gives 1. getPrlR1E returns the stored level in each case, and a plain
// RAID 5 passes through both unchanged.
TEST_F(VdDataTest, EnhancedRaid1IsReportedAsRaid1) {
  const PrlCase cases[] = {
      {0x11, 0, 0, 1, 0x11}, {0x11, 1, 0, 1, 0x11}, {0x11, 0, 2, 1, 0x11},
      {0x11, 1, 2, 0, 0x11}, {5, 3, 0, 5, 5},
  };
  for (const PrlCase &c : cases) {
    machine.edit([&](nlohmann::json &m) {
      nlohmann::json &ld = raidController(m)["config"]["lds"][0];
      ld["raid"] = c.raid;
      ld["rlq"] = c.rlq;
      ld["sscd"] = c.sscd;
    });
    // Built inside the loop because an object from the previous case would answer from the
    // information it already holds.
    auto v = vd(0);
    uint8_t prl = 0, raw = 0;
    ASSERT_EQ(0u, v->getPrl(&prl));
    ASSERT_EQ(0u, v->getPrlR1E(&raw));
    EXPECT_EQ(c.prl, prl) << int(c.rlq) << "/" << int(c.sscd);
    EXPECT_EQ(c.prlR1E, raw);
  }
}

TEST_F(VdDataTest, CreationDateAndTime) {
  // The sizes fit the formats exactly: "18-03-2024" is 10 characters plus the terminator,
  // "09:41:27 AM" is 11 plus the terminator.
  char date[11] = "unchanged", time[12] = "unchanged";
  auto v = vd(0);
  ASSERT_EQ(0u, v->getVdCreatedDateTime(date, time));
  EXPECT_STREQ("18-03-2024", date);
  EXPECT_STREQ("09:41:27 AM", time);
  machine.edit([](nlohmann::json &m) {
    // Two different cases: a drive with no creation entry succeeds with "N/A" in both texts, while
    // a stored time of 0 fails and writes nothing.
    raidController(m)["config"]["lds"][0].erase("created");
    raidController(m)["config"]["lds"][1]["created"] = 0;
  });
  auto none = vd(0);
  ASSERT_EQ(0u, none->getVdCreatedDateTime(date, time));
  EXPECT_STREQ("N/A", date);
  EXPECT_STREQ("N/A", time);
  auto zero = vd(1);
  // Replaces the "N/A" left by the previous call, so that an untouched buffer can be told from a
  // rewritten one.
  std::strcpy(date, "x");
  EXPECT_EQ(0xFFFFFFFFu, zero->getVdCreatedDateTime(date, time));
  EXPECT_STREQ("x", date);
}

TEST_F(VdDataTest, SizesFromTheSpans) {
  auto v = vd(0);
  ArrayList<Span *> *spans = nullptr;
  EXPECT_EQ(0xFFFFFFFFu, v->getSpanList(&spans)) << "no span added yet";
  uint64_t data = 0, parity = 0, usable = 0, start = 9;
  // With no span added, the object reports failure rather than a size of zero.
  EXPECT_EQ(0xFFFFFFFFu, v->getDataAndParitySize(&data, &parity)) << "a span without blocks";
  addSpans(*v, 0);
  ASSERT_EQ(0u, v->getSpanList(&spans));
  EXPECT_EQ(1, spans->getCount());
  uint64_t perDrive = 0;
  ASSERT_EQ(0u, v->getNumSpanBlocks(&perDrive, 0));
  ASSERT_EQ(0u, v->getDataAndParitySize(&data, &parity));
  ASSERT_EQ(0u, v->getUsableSize(&usable));
  ASSERT_EQ(0u, v->getStartBlock(&start));
  // RAID 5 on three drives: two drives' worth of blocks hold data and one holds parity, so usable
  // equals data.
  EXPECT_EQ(2 * perDrive, data);
  EXPECT_EQ(perDrive, parity);
  EXPECT_EQ(data, usable);
  EXPECT_EQ(0u, start);
  uint64_t ldSize = 0;
  ASSERT_EQ(0u, v->getLdSize(&ldSize));
  EXPECT_EQ(ldSize, usable) << "the firmware's size agrees";
  // The drive has one span, so index 0 is the last valid one and index 1 is refused.
  EXPECT_EQ(0xFFFFFFFFu, v->getNumSpanBlocks(&perDrive, 1));
}

TEST_F(VdDataTest, EnhancedRaid1UsesTheArraysDriveCount) {
  machine.edit([](nlohmann::json &m) { raidController(m)["config"]["lds"][0]["raid"] = 0x11; });
  auto v = vd(0);
  addSpans(*v, 0);
  uint64_t usable = 0, perDrive = 0;
  ASSERT_EQ(0u, v->getNumSpanBlocks(&perDrive, 0));
  ASSERT_EQ(0u, v->getUsableSize(&usable));
  // Each block is stored twice over three drives, so 900 blocks per drive would give 1350 usable.
  // The 3 comes from the addPd calls in addSpans.
  EXPECT_EQ(perDrive * 3 / 2, usable);
}

TEST_F(VdDataTest, BlockSizeFromTheFirstPresentDrive) {
  // A RAID 0 over the 4K-native drive and the 512e drive, the 4K drive missing first.
  machine.edit([](nlohmann::json &m) {
    nlohmann::json &c = raidController(m);
    c["drives"][6]["physical_block_size"] = 512;
    c["config"]["arrays"].push_back({{"ref", 5}, {"drives", {0xFFFF, 14}}});
    c["config"]["lds"].push_back({{"target_id", 2}, {"raid", 0}, {"spans", {{{"array", 5}}}}});
  });
  RaidManager *manager = RaidManager::getInstance(controller.get());
  ASSERT_NE(nullptr, manager);
  // Initialized after the edit, so that the manager's view includes array 5 and virtual drive 2.
  ASSERT_EQ(0u, manager->initialize());
  auto v = vd(2);
  uint16_t size = 0, emulated = 7;
  uint8_t drives = 0;
  ASSERT_EQ(0u, v->getBlockSizeOfVd(&size));
  EXPECT_EQ(512, size);
  ASSERT_EQ(0u, v->getNumberOfDrives(&drives));
  EXPECT_EQ(1, drives) << "the missing entry is no drive";
  ASSERT_EQ(0u, v->isVdEmulated(&emulated));
  EXPECT_EQ(0, emulated);
  auto fast = vd(1);
  ASSERT_EQ(0u, fast->getNumberOfDrives(&drives));
  EXPECT_EQ(2, drives);
  // Every drive gone: block size 0.
  machine.edit([](nlohmann::json &m) { raidController(m)["config"]["arrays"][2]["drives"][1] = 0xFFFF; });
  // The manager is initialized again so that it takes in the edit; index 2 in that edit is the
  // array pushed above and index 1 its entry for drive 14.
  manager->initialize();
  auto gone = vd(2);
  // Set to 9 so that the 0 below must have been written by the call.
  size = 9;
  ASSERT_EQ(0u, gone->getBlockSizeOfVd(&size));
  EXPECT_EQ(0, size);
}

// One failed drive in the RAID 5 yields health 1 with reason 5. For a healthy drive only the
// health is written: reason keeps the 9 it was given.
TEST_F(VdDataTest, HealthFollowsTheState) {
  machine.edit([](nlohmann::json &m) { raidController(m)["drives"][1]["state"] = "failed"; });
  auto v = vd(0);
  uint32_t health = 9, reason = 9;
  ASSERT_EQ(0u, v->getVDOverAllHealth(&health, &reason));
  EXPECT_EQ(1u, health);
  EXPECT_EQ(5u, reason);
  auto fine = vd(1);
  health = 9;
  reason = 9;
  ASSERT_EQ(0u, fine->getVDOverAllHealth(&health, &reason));
  EXPECT_EQ(0u, health);
  EXPECT_EQ(9u, reason);
}

TEST_F(VdDataTest, DriveToBeCreatedHasItsOwnBlocks) {
  // The current cache policy (0x01) comes before the default one (0x05) in the arguments, as the
  // getters below confirm. Level 5, strip code 7 and encryption type 1 are read back too.
  VdDataVki v(controller.get(), new VdIdVki(0, 255, 0xFFFF), 5, 7, 0x01, 0x05, 1, 0);
  EXPECT_TRUE(v.isToBeCreated());
  uint8_t prl = 0, strip = 0, def = 0, cur = 0, enc = 0;
  ASSERT_EQ(0u, v.getPrl(&prl));
  ASSERT_EQ(0u, v.getStripeSize(&strip));
  ASSERT_EQ(0u, v.getDefaultCachePolicy(&def));
  ASSERT_EQ(0u, v.getCurrentCachePolicy(&cur));
  ASSERT_EQ(0u, v.getEncryptionType(&enc));
  EXPECT_EQ(5, prl);
  EXPECT_EQ(7, strip);
  EXPECT_EQ(0x05, def);
  EXPECT_EQ(0x01, cur);
  EXPECT_EQ(1, enc);
  // Such a drive answers from its constructor arguments, so nothing is sent even though target 255
  // is not on the controller.
  EXPECT_EQ(0u, exchanges());
}

TEST_F(VdDataTest, BlocksOfAConfigurationRecord) {
  VkiData *data = VkiData::getInstance(controller.get());
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(0u, data->getVxCfgData(&raw, 0, &length));
  CfgView cfg(raw, length);
  // The setters below take non-const pointers into the configuration buffer, while findLd returns
  // a const record.
  auto *record = const_cast<VX_LD_CONFIG *>(cfg.findLd(1));
  ASSERT_NE(nullptr, record);
  // Taken after the configuration has been read, so that the block below can show the getters send
  // nothing.
  uint64_t before = exchanges();
  {
    auto v = vd(1);
    // The object borrows both parts of the record and must not free them. The inner scope destroys
    // it first, and the record is read again afterwards.
    v->setLdProperties(&record->properties);
    v->setLdParameters(&record->parameters);
    uint8_t prl = 9;
    const char *name = nullptr;
    ASSERT_EQ(0u, v->getPrl(&prl));
    ASSERT_EQ(0u, v->getName(&name));
    EXPECT_EQ(1, prl);
    EXPECT_STREQ("Fast", name);
    EXPECT_EQ(before, exchanges());
  }
  // The record outlives the object that read it.
  EXPECT_EQ(1, cfg.findLd(1)->parameters.prl);
  VkiData::release(controller.get());
}

TEST_F(VdDataTest, NameWithoutTerminatorIsCut) {
  machine.edit([](nlohmann::json &m) {
    // Sixteen characters fill the name field and leave no room for a terminator. getName then
    // returns the first 15, dropping the P, so callers can treat the result as a C string.
    raidController(m)["config"]["lds"][0]["name"] = "ABCDEFGHIJKLMNOP";
  });
  auto v = vd(0);
  const char *name = nullptr;
  ASSERT_EQ(0u, v->getName(&name));
  EXPECT_STREQ("ABCDEFGHIJKLMNO", name);
}

TEST_F(VdDataTest, SsdCacheTargetIds) {
  auto v = vd(0);
  uint8_t *list = nullptr;
  // No virtual drive is associated with the SSD cache: the first 16 bytes are the list.
  ASSERT_EQ(0u, v->getSscdTargetIdsList(&list));
  ASSERT_NE(nullptr, list);
  uint32_t count = 0xFF;
  // The count is a 32-bit value at offset 4 of a byte buffer; memcpy reads it without relying on
  // alignment. Starting count at 0xFF means the zero has to come from the list.
  std::memcpy(&count, list + 4, 4);
  EXPECT_EQ(0u, count);
  // The caller owns the list and frees it with delete[].
  delete[] list;
}

} // namespace

}  // namespace vd_data_test
