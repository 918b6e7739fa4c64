/*
 * Plans an automatic RAID configuration against an emulated controller and checks the bytes the
 * planner writes. A test may first change the controller's JSON, then calls plan(), which leaves a
 * header, array records and virtual drive records in the shared buffer. The readers header(),
 * arrayDrives(), arrayRef(), arraySize() and ld() decode that buffer, so they need a plan() before
 * them. commit() sends a copy of the planned bytes back through the manager, and the controller's
 * state then shows what was built.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/raid_manager.h"
#include "tests/data/data_test_support.h"
#include "wire/vki/vx_cfg_data.h"
#include "wire/vki/vx_ld_info.h"

namespace auto_config_test {

namespace {

using nlohmann::json;

// Four equal unconfigured 1.2 TB drives (devices 16 to 19) beside the built-in configuration,
// which holds arrays 0 and 1 and target ids 0 and 1.
class AutoConfig : public ::testing::Test {
 protected:
  AutoConfig() : machine("auto_config_drives.json") {}

  void edit(const std::function<void(json &)> &change) {
    machine.edit([&change](json &m) { change(test_support::raidController(m)); });
  }
  // Looked up at each call and not stored, since some tests call RaidManager::deleteInstances()
  // between plans and a kept pointer would dangle.
  RaidManager *manager() { return RaidManager::getInstance(controller.get()); }

  // Plans into a buffer of `room` bytes followed by guard bytes that must stay.
  uint32_t plan(uint8_t redundant, uint32_t room = 8192) {
    // The 0xAB fill serves twice: the last 64 bytes show a write past `room`, and a plan that
    // refuses early can be shown to have left the front untouched.
    buffer.assign(room + kGuard, 0xAB);
    const uint32_t status = manager()->createAutoConfig(buffer.data(), room, redundant, 0, 0);
    for (size_t i = room; i < buffer.size(); ++i) EXPECT_EQ(0xAB, buffer[i]) << i;
    return status;
  }
  VX_CONFIG_DATA header() const {
    VX_CONFIG_DATA h;
    std::memcpy(&h, buffer.data(), sizeof h);
    return h;
  }
  // The device ids of array record i.
  std::vector<uint16_t> arrayDrives(unsigned i) const {
    const VX_CONFIG_DATA h = header();
    const uint8_t *at = buffer.data() + 32 + size_t{i} * h.array_size;
    const bool extended = h.array_size == sizeof(VX_ARRAY_EXT);
    const unsigned n = extended ? reinterpret_cast<const VX_ARRAY_EXT *>(at)->num_drives
                                : reinterpret_cast<const VX_ARRAY *>(at)->num_drives;
    std::vector<uint16_t> ids;
    for (unsigned k = 0; k < n; ++k) {
      ids.push_back(extended ? reinterpret_cast<const VX_ARRAY_EXT *>(at)->pd[k].device_id
                             : reinterpret_cast<const VX_ARRAY *>(at)->pd[k].device_id);
    }
    return ids;
  }
  uint16_t arrayRef(unsigned i) const {
    const VX_CONFIG_DATA h = header();
    const uint8_t *at = buffer.data() + 32 + size_t{i} * h.array_size;
    return h.array_size == sizeof(VX_ARRAY_EXT) ? reinterpret_cast<const VX_ARRAY_EXT *>(at)->array_ref
                                                 : reinterpret_cast<const VX_ARRAY *>(at)->array_ref;
  }
  uint64_t arraySize(unsigned i) const {
    uint64_t size = 0;
    // Both layouts begin with the 64-bit size, so no cast by layout is needed here.
    std::memcpy(&size, buffer.data() + 32 + size_t{i} * header().array_size, sizeof size);
    return size;
  }
  VX_LD_CONFIG ld(unsigned i) const {
    VX_LD_CONFIG record;
    const VX_CONFIG_DATA h = header();
    // Virtual drive records come after all array records and are 256 bytes each: with one 288-byte
    // array, record 0 starts at 32 + 288 = 320.
    std::memcpy(&record, buffer.data() + 32 + size_t{h.array_count} * h.array_size + size_t{i} * 256,
                sizeof record);
    return record;
  }
  // Sends the planned write (the call frees its buffer).
  uint32_t commit() {
    // The length comes from the planned header, so call this only after a plan() that returned 0.
    // A copy is handed over because the vector's own storage must not be freed by the call.
    const uint32_t size = header().size;
    uint8_t *owned = new uint8_t[size];
    std::memcpy(owned, buffer.data(), size);
    return manager()->commitAutoConfig(owned);
  }

  static constexpr size_t kGuard = 64;
  test_support::EmulatedMachine machine;
  test_support::TestController controller;
  std::vector<uint8_t> buffer;
};

TEST_F(AutoConfig, FourEqualDrivesMakeOneRaid6OrOneRaid0) {
  ASSERT_EQ(0u, plan(1));
  VX_CONFIG_DATA h = header();
  ASSERT_EQ(1, h.array_count);
  ASSERT_EQ(1, h.ld_count);
  EXPECT_EQ(0, h.spare_count);
  EXPECT_EQ(32u + h.array_size + 256u, h.size);
  EXPECT_EQ(std::vector<uint16_t>({16, 17, 18, 19}), arrayDrives(0));
  EXPECT_EQ(2, arrayRef(0));  // the configuration holds refs 0 and 1
  VX_LD_CONFIG r6 = ld(0);
  EXPECT_EQ(VX_PRL_RAID6, r6.parameters.prl);
  EXPECT_EQ(3, r6.parameters.rlq);
  EXPECT_EQ(4, r6.parameters.num_drives);
  EXPECT_EQ(2, r6.properties.ld_ref.target_id);
  EXPECT_EQ(2, r6.span[0].array_ref);
  // Two drives' worth of data: each drive gives its whole (strip-aligned) size.
  const uint64_t mask = ~((uint64_t{1} << r6.parameters.strip_size) - 1);
  // The mask clears the low strip_size bits, rounding down to a multiple of 2^strip_size blocks:
  // with strip_size 9, 1300 becomes 1024. num_blocks counts one drive's share, not the total of
  // the virtual drive.
  EXPECT_EQ(arraySize(0) & mask, r6.span[0].num_blocks);

  ASSERT_EQ(0u, plan(0));
  h = header();
  ASSERT_EQ(1, h.ld_count);
  EXPECT_EQ(VX_PRL_RAID0, ld(0).parameters.prl);
  // The same length as for RAID 6, as it is a per-drive figure. Reusing the mask relies on both
  // plans choosing the same strip size.
  EXPECT_EQ(arraySize(0) & mask, ld(0).span[0].num_blocks);
}

TEST_F(AutoConfig, TheControllerTakesEveryPlanCommitted) {
  for (uint8_t redundant : {0, 1}) {
    SCOPED_TRACE(redundant);
    // The pass before committed its plan and used up the drives, so the fixture is restored and
    // the manager dropped.
    machine.setState(test_support::fixtureJson("auto_config_drives.json"));
    RaidManager::deleteInstances();
    ASSERT_EQ(0u, plan(redundant));
    ASSERT_EQ(0u, commit());
    json state = machine.state();
    const json config = test_support::raidController(state)["config"];
    ASSERT_EQ(3u, config["lds"].size());
    EXPECT_EQ(redundant != 0 ? 6 : 0, config["lds"][2]["raid"]);
    EXPECT_EQ(json({16, 17, 18, 19}), config["arrays"][2]["drives"]);
  }
}

TEST_F(AutoConfig, DrivesOfTwoSizesFormTwoArrays) {
  edit([](json &c) {
    for (json &d : c["drives"]) {
      if (d["device_id"] == 18 || d["device_id"] == 19) d["blocks"] = 1875385008u;
    }
  });
  ASSERT_EQ(0u, plan(1));
  const VX_CONFIG_DATA h = header();
  ASSERT_EQ(2, h.array_count);
  ASSERT_EQ(2, h.ld_count);
  EXPECT_EQ(std::vector<uint16_t>({16, 17}), arrayDrives(0));
  EXPECT_EQ(std::vector<uint16_t>({18, 19}), arrayDrives(1));
  // Compared as a set, because which array gets ref 2 and which gets 3 is left open.
  EXPECT_EQ(std::set<uint16_t>({2, 3}), std::set<uint16_t>({arrayRef(0), arrayRef(1)}));
  for (unsigned i = 0; i < 2; ++i) {
    EXPECT_EQ(VX_PRL_RAID1, ld(i).parameters.prl) << i;
    EXPECT_EQ(2 + i, ld(i).properties.ld_ref.target_id) << i;
    EXPECT_EQ(arrayRef(i), ld(i).span[0].array_ref) << i;
  }
  EXPECT_EQ(0u, commit());
}

TEST_F(AutoConfig, ForeignDrivesAndDevicesPastTheTablesTakeNoPart) {
  edit([](json &c) {
    for (json &d : c["drives"]) {
      if (d["device_id"] == 19) d["foreign"] = true;
    }
    c["enclosures"][0]["slots"] = 16;
    c["drives"].push_back({{"device_id", 300}, {"enclosure", 252}, {"slot", 12}, {"interface", "SAS"},
                           {"medium", "HDD"}, {"blocks", 2344225968u}});
  });
  ASSERT_EQ(0u, plan(1));
  ASSERT_EQ(1, header().array_count);
  EXPECT_EQ(std::vector<uint16_t>({16, 17, 18}), arrayDrives(0));
}

TEST_F(AutoConfig, ALoneDriveGetsAnArrayOnlyWithoutRedundancy) {
  // Drive 20 is smaller than the four others, so it finds no partner of its own size.
  edit([](json &c) {
    c["enclosures"][0]["slots"] = 16;
    c["drives"].push_back({{"device_id", 20}, {"enclosure", 252}, {"slot", 12}, {"interface", "SAS"},
                           {"medium", "HDD"}, {"blocks", 1875385008u}});
  });
  ASSERT_EQ(0u, plan(1));
  EXPECT_EQ(1, header().array_count);
  ASSERT_EQ(0u, plan(0));
  ASSERT_EQ(2, header().array_count);
  EXPECT_EQ(std::vector<uint16_t>({20}), arrayDrives(1));
  EXPECT_EQ(2, header().ld_count);
}

TEST_F(AutoConfig, NothingIsPlannedPastTheLimits) {
  ASSERT_EQ(0u, plan(1));
  // Taken from a successful plan, as the sizes tried next depend on the array layout in use.
  const uint32_t arrayBytes = header().array_size;
  // A buffer with room for the array but not its virtual drive.
  EXPECT_EQ(0xFFFFFFFFu, plan(1, 32 + arrayBytes + 255));
  // The refused plan still wrote a header, and it counts no virtual drive.
  EXPECT_EQ(0, header().ld_count);
  EXPECT_EQ(0xFFFFFFFFu, plan(1, 16));
  // The controller holds max_lds virtual drives already: the buffer is left as it was.
  edit([](json &c) { c["max_lds"] = 2; });
  // Dropping the manager makes the next plan start from the lowered limit and not from anything
  // held before.
  RaidManager::deleteInstances();
  EXPECT_EQ(0xFFFFFFFFu, plan(1));
  for (size_t i = 0; i < 64; ++i) EXPECT_EQ(0xAB, buffer[i]) << i;
}

TEST_F(AutoConfig, TargetIdsOfAPeerNodeAreLeftAlone) {
  edit([](json &c) { c["peer_target_ids"] = json::array({2}); });
  ASSERT_EQ(0u, plan(1));
  // Id 2 would be next after 0 and 1, but the peer has it, so 3 is given.
  EXPECT_EQ(3, ld(0).properties.ld_ref.target_id);
}

// The controller's defaults (raw manufacturing values) against the cache policy planned.
struct CacheCase {
  int readPolicy, writePolicy, badBbu;
  bool battery;
  uint8_t expected;
};

TEST_F(AutoConfig, TheCachePolicyFollowsTheControllerDefaults) {
  // The expected bytes add up from the settings: 0x04 for read ahead, 0x01 for write back, 0x10
  // for caching while the battery is bad. The fourth case has no battery but allows caching
  // anyway, so 0x04 + 0x01 + 0x10 = 0x15.
  const CacheCase cases[] = {
      {1, 1, 0, true, 0x05},   // read ahead, write back with a battery
      {0, 0, 0, true, 0x00},   // no read ahead, write through
      {1, 1, 0, false, 0x04},  // write back needs a battery ...
      {1, 1, 1, false, 0x15},  // ... or caching while it is bad
      {1, 2, 0, true, 0x04},   // nothing for an unknown write policy
  };
  for (const CacheCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.readPolicy << c.writePolicy << c.badBbu << c.battery);
    // A case without a battery erases it from the state, and without this reset it would be
    // missing from the later cases too.
    machine.setState(test_support::fixtureJson("auto_config_drives.json"));
    edit([&c](json &ctrl) {
      ctrl["mfc_defaults"]["default_read_policy"] = c.readPolicy;
      ctrl["mfc_defaults"]["default_write_policy"] = c.writePolicy;
      ctrl["mfc_defaults"]["cache_when_bbu_bad"] = c.badBbu;
      if (!c.battery) ctrl.erase("battery");
    });
    RaidManager::deleteInstances();
    ASSERT_EQ(0u, plan(1));
    EXPECT_EQ(c.expected, ld(0).properties.default_cache_policy);
    EXPECT_EQ(0, ld(0).properties.default_cache_policy & 0x02);
  }
}

}  // namespace

}  // namespace auto_config_test
