// The configuration writers of new virtual drives, read back from the emulated controller:
// the levels and span lengths they write, the array refs and target ids they choose, the
// dedicated spares, the operating system's view after a commit, and the spin-up of drives.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "access/exp_ld.h"
#include "commands/config/add_vd_cp.h"
#include "core/status.h"
#include "data/config/cfg_view.h"
#include "data/config/rm_data_vki.h"
#include "data/config/vd_create_params.h"
#include "data/config/vki_data.h"
#include "dispatch/root_cp.h"
#include "model/encl_slot_id.h"
#include "model/unconfigured_vd.h"
#include "tests/data/emu_dcmd.h"
#include "tests/model/model_test_support.h"
#include "wire/vki/vx_cfg_data.h"

namespace vd_writer_test {

namespace {

using model_test::ModelTest;
using test_support::raidController;

// Deliberately not a multiple of the 128-block strip: the largest per-drive size is 7812 * 128 =
// 999,936, so the tests can see the rounding.
constexpr uint64_t kDriveBlocks = 1000000;

// view() points into bytes, so the Config must stay alive as long as the view or a record found
// through it is used.
struct Config {
  std::vector<uint8_t> bytes;
  CfgView view() const { return CfgView(bytes.data(), bytes.size()); }
};
// Reads the configuration with a raw request to the emulated controller, so the tests see what was
// written and not what a manager object remembers.
Config readConfig() { return Config{test_support::sendRawDcmd(0x04010000, {2}, 16384).data}; }

// Adds four equal hard drives, device ids 16 to 19 in slots 8 to 11, before the tests build a
// manager. Their raw block count is 4096 above the coerced one, so a size taken from the wrong
// field would miss the expected values.
class Writer : public ModelTest {
 protected:
  Writer() {
    machine.edit([](nlohmann::json &m) {
      nlohmann::json &drives = raidController(m)["drives"];
      for (int i = 0; i < 4; ++i) {
        drives.push_back({{"device_id", 16 + i}, {"enclosure", 252}, {"slot", 8 + i}, {"medium", "HDD"},
                          {"blocks", kDriveBlocks + 4096}, {"non_coerced_blocks", kDriveBlocks},
                          {"coerced_blocks", kDriveBlocks}});
      }
    });
  }
  // The in-use answer is static state of ExpLd and would otherwise reach the next test.
  ~Writer() override { ExpLd::clearInUseAnswer(); }

  RmDataVki *rmData() { return dynamic_cast<RmDataVki *>(built()->getRmData()); }
  // Looks the drive up in the current manager, so built() has to come first, as it does in plan
  // and in the tests.
  PhysicalDevice *drive(int slot) {
    EnclSlotId address(252, static_cast<uint8_t>(slot));
    return manager()->getPd(&address);
  }

  // addVd on the drives of the slots.
  uint32_t addVd(uint8_t level, const std::vector<int> &slots, uint64_t size) {
    RaidManager *m = built();
    ArrayList<EnclSlotId *> drives(4);
    // drives holds plain pointers; this vector keeps the ids alive until addVd has returned.
    std::vector<std::unique_ptr<EnclSlotId>> owned;
    for (int slot : slots) {
      owned.emplace_back(new EnclSlotId(252, static_cast<uint8_t>(slot)));
      drives.add(owned.back().get());
    }
    VdCreateParams params;
    params.raid_level = level;
    params.size = size;
    params.drives = &drives;
    const uint32_t status = m->addVd(&params);
    // The id that addVd leaves in the parameters belongs to the caller.
    delete params.vdId;
    return status;
  }

  // A fresh-drive planner over span lists of slots, at its largest size unless a size is given.
  std::unique_ptr<UnCfgdVdOnFreshPd> plan(uint8_t level, const std::vector<std::vector<int>> &spans,
                                          uint64_t requested = 0) {
    built();
    std::unique_ptr<UnCfgdVdOnFreshPd> p(UnCfgdVdOnFreshPd::create(controller.get()));
    ArrayList<PhysicalDevice *> *configurable = nullptr;
    p->getConfigurablePdList(&configurable);
    p->setPrl(level);
    // Taken from the first span, so the spans passed in must have equal drive counts.
    p->setPdPerSpan(static_cast<uint8_t>(spans[0].size()));
    // The planner gets plain pointers, while the fixture owns the outer list here and the inner
    // ones in owned_. A second call to plan replaces the outer list, so the planner from the first
    // call must no longer be in use.
    lists_.reset(new ArrayList<ArrayList<PhysicalDevice *> *>(4));
    for (const std::vector<int> &slots : spans) {
      owned_.emplace_back(new ArrayList<PhysicalDevice *>(4));
      for (int slot : slots) owned_.back()->add(drive(slot));
      lists_->add(owned_.back().get());
    }
    *p->getSpanDrvLists() = lists_.get();
    uint64_t size = 0;
    // The maximum is worked out once level, drives per span and span lists are set. For a
    // requested size the planner is asked again, and its own figure, not the request, is what gets
    // set at the end.
    p->getMaxVdSize(&size);
    if (requested != 0) {
      p->setSize(requested);
      p->getVdSize(&size);
    }
    p->setSize(size);
    return p;
  }

  std::unique_ptr<ArrayList<ArrayList<PhysicalDevice *> *>> lists_;
  std::vector<std::unique_ptr<ArrayList<PhysicalDevice *>>> owned_;
};

// RAID 1 is requested in both cases; the third drive makes the writer store RAID 1E. Its 1,499,904
// blocks are stored twice over three drives: 1,499,904 * 2 / 3 = 999,936 on each.
TEST_F(Writer, MirrorsOnThreeOrMoreDrivesAreRaidOneE) {
  struct Case {
    std::vector<int> slots;
    uint8_t prl;
    uint64_t perDrive; // of a 1,500,000-block request
  };
  const Case kCases[] = {{{8, 9}, VX_PRL_RAID1, 999936}, {{8, 9, 10}, VX_PRL_RAID1E, 999936}};
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.slots.size());
    ASSERT_EQ(0u, addVd(VX_PRL_RAID1, c.slots, c.slots.size() == 2 ? 999936 : 1499904));
    const Config config = readConfig();
    // The default machine uses target ids 0 and 1, so the new drive is found under 2.
    const VX_LD_CONFIG *ld = config.view().findLd(2);
    ASSERT_NE(nullptr, ld);
    EXPECT_EQ(c.prl, ld->parameters.prl);
    EXPECT_EQ(c.slots.size(), ld->parameters.num_drives);
    EXPECT_EQ(c.perDrive, ld->span[0].num_blocks);
    // Takes the new drive and its array out again, so the second case also gets target id 2 and
    // finds the slots free.
    machine.edit([](nlohmann::json &m) {
      nlohmann::json &config = raidController(m)["config"];
      config["lds"].erase(2);
      config["arrays"].erase(2);
    });
  }
}

TEST_F(Writer, RaidSixOnFourDrivesTakesHalfTheSizeOfEachDrive) {
  ASSERT_EQ(0u, addVd(VX_PRL_RAID6, {8, 9, 10, 11}, 1000000));
  const Config config = readConfig();
  const VX_LD_CONFIG *ld = config.view().findLd(2);
  ASSERT_NE(nullptr, ld);
  EXPECT_EQ(499968u, ld->span[0].num_blocks);  // 500,000 down to the 128-block strip
}

// The parameters carry no size, so each span takes whole drives, rounded down to the strip. Refs 0
// and 1 are in use, which leaves 2 and 3 for the new arrays.
TEST_F(Writer, ASpannedDriveTakesTheTemplatesLevelOnOneArrayPerSpan) {
  RaidManager *m = built();
  VirtualDisk *mirror = model_test::vdOf(m, 1);  // RAID 1, strip code 7
  ASSERT_NE(nullptr, mirror);
  ArrayList<PhysicalDevice *> first(4), second(4);
  first.add(drive(8));
  first.add(drive(9));
  second.add(drive(10));
  second.add(drive(11));
  ArrayList<ArrayList<PhysicalDevice *> *> spans(4);
  spans.add(&first);
  spans.add(&second);
  VdCreateParams params;
  ASSERT_EQ(0u, m->CreateSvd(mirror, &spans, &params));
  EXPECT_EQ(2, model_test::targetOf(mirror));  // the template carries the new drive's id
  const Config config = readConfig();
  const VX_LD_CONFIG *ld = config.view().findLd(2);
  ASSERT_NE(nullptr, ld);
  EXPECT_EQ(VX_PRL_RAID1, ld->parameters.prl);
  EXPECT_EQ(2, ld->parameters.span_depth);
  EXPECT_EQ(2, ld->span[0].array_ref);
  EXPECT_EQ(3, ld->span[1].array_ref);
  EXPECT_EQ(999936u, ld->span[1].num_blocks);  // the whole drives, on the strip
}

TEST_F(Writer, UnevenMirrorSpansShareTheSizeOverEveryDrive) {
  // With the shared RAID 1E layout a sized drive of uneven spans of mirrors is one RAID 1E
  // over all five drives: no drive count per span, each span the share of all drives.
  machine.edit([](nlohmann::json &m) { raidController(m)["adapter_operations3"] = "0x3113EBCF"; });
  RaidManager *m = built();
  VirtualDisk *mirror = model_test::vdOf(m, 1);
  ASSERT_NE(nullptr, mirror);
  ArrayList<PhysicalDevice *> first(4), second(4);
  for (int slot : {8, 9, 10}) first.add(drive(slot));
  // The fixture adds four drives only; the fifth, in slot 6, comes from the default machine.
  for (int slot : {11, 6}) second.add(drive(slot));
  ArrayList<ArrayList<PhysicalDevice *> *> spans(4);
  spans.add(&first);
  spans.add(&second);
  VdCreateParams params;
  params.size = 500000;
  params.max_size = 2000000;
  params.io_policy = 1;  // direct I/O: the current policy is the template's
  uint8_t templateCurrent = 0;
  // Read before CreateSvd, because that call changes the template, which afterwards carries the
  // new drive's id.
  ASSERT_EQ(0u, mirror->getCurrentCachePolicy(&templateCurrent));
  ASSERT_EQ(0u, m->CreateSvd(mirror, &spans, &params));
  const Config config = readConfig();
  const VX_LD_CONFIG *ld = config.view().findLd(2);
  ASSERT_NE(nullptr, ld);
  EXPECT_EQ(VX_PRL_RAID1E, ld->parameters.prl);
  EXPECT_EQ(0, ld->parameters.rlq);
  EXPECT_EQ(0, ld->parameters.num_drives);
  EXPECT_EQ(2, ld->parameters.span_depth);
  EXPECT_EQ(templateCurrent, ld->properties.current_cache_policy);
  EXPECT_EQ(0, ld->properties.default_cache_policy & VX_LD_CACHE_CACHED_IO);
  // The spans have three and two drives, yet both get the same share: 500,000 * 2 / 5 = 200,000
  // blocks on each drive.
  EXPECT_EQ(200000u, ld->span[0].num_blocks);  // 500,000 blocks twice over five drives
  EXPECT_EQ(200000u, ld->span[1].num_blocks);
}

TEST_F(Writer, NewArraysTakeTheSmallestFreeRefs) {
  // The second array carries ref 3: "the array count" would give the new array ref 2 and the
  // next one 3, which is taken.
  machine.edit([](nlohmann::json &m) {
    nlohmann::json &config = raidController(m)["config"];
    config["arrays"][1]["ref"] = 3;
    // The virtual drive's span is moved to ref 3 along with the array, so the configuration still
    // matches itself.
    config["lds"][1]["spans"][0]["array"] = 3;
  });
  auto p = plan(VX_RAID_LEVEL_10, {{8, 9}, {10, 11}});
  ASSERT_EQ(0u, manager()->commitConfig(p.get()));
  const Config config = readConfig();
  const VX_LD_CONFIG *ld = config.view().findLd(2);
  ASSERT_NE(nullptr, ld);
  // Refs 0 and 3 are taken, so the new arrays fill the gap with 1 and 2.
  EXPECT_EQ(1, ld->span[0].array_ref);
  EXPECT_EQ(2, ld->span[1].array_ref);
}

// For a sized drive each span carries half: 600,000 / 2 = 300,000, rounded down to 2343 * 128 =
// 299,904. In a mirrored span each drive holds the span's full share.
TEST_F(Writer, SpansOfASpannedDriveFollowItsSize) {
  struct Case {
    const char *name;
    uint64_t requested; // 0: the largest size
    uint64_t perDrive;
  };
  const Case kCases[] = {
      {"a sized RAID 10 halves its size over two spans", 600000, 299904},
      {"a RAID 10 at its largest takes the smallest drive on the strip", 0, 999936},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    auto p = plan(VX_RAID_LEVEL_10, {{8, 9}, {10, 11}}, c.requested);
    ASSERT_EQ(0u, manager()->commitConfig(p.get()));
    const Config config = readConfig();
    const VX_LD_CONFIG *ld = config.view().findLd(2);
    ASSERT_NE(nullptr, ld);
    EXPECT_EQ(VX_PRL_RAID1, ld->parameters.prl);
    EXPECT_EQ(2, ld->parameters.span_depth);
    EXPECT_EQ(c.perDrive, ld->span[0].num_blocks);
    EXPECT_EQ(c.perDrive, ld->span[1].num_blocks);
    machine.edit([](nlohmann::json &m) {
      nlohmann::json &config = raidController(m)["config"];
      config["lds"].erase(2);
      // Index 3 goes first; erasing 2 first would move the last array down to index 2.
      config["arrays"].erase(3);
      config["arrays"].erase(2);
    });
  }
}

TEST_F(Writer, DedicatedSparesNameEveryNewArray) {
  auto p = plan(VX_RAID_LEVEL_10, {{8, 9}, {10, 11}});
  RaidManager *m = manager();
  // The cast picks the getPd that takes a device id, as opposed to the one taking an enclosure and
  // slot address.
  p->getSpareList()->add(m->getPd(static_cast<uint16_t>(14)));
  p->getSpareList()->add(m->getPd(static_cast<uint16_t>(15)));
  p->setSpareCount(2);
  ASSERT_EQ(0u, m->commitConfig(p.get()));
  const Config config = readConfig();
  ASSERT_EQ(3, config.view().spareCount());
  // Starts at 1 because entry 0 is the spare the default machine already has; entries 1 and 2 are
  // devices 14 and 15. Each names both new arrays, refs 2 and 3, so either spare can serve either
  // span.
  for (uint16_t j = 1; j < 3; ++j) {
    const VX_SPARE *spare = config.view().spare(j);
    EXPECT_EQ(13 + j, spare->device_id);
    EXPECT_EQ(VX_SPARE_DEDICATED | VX_SPARE_REVERTIBLE, spare->spare_type);
    ASSERT_EQ(2, spare->array_count);
    EXPECT_EQ(2, spare->array_ref[0]);
    EXPECT_EQ(3, spare->array_ref[1]);
  }
}

// A non-zero status does not mean that nothing was written: 0xFFFFFFFE reports a stored
// configuration that the system did not take, while the firmware's own status, 12, means no new
// virtual drive exists. Callers have to tell the two apart.
TEST_F(Writer, TheCommitReportsWhatTheSystemAndTheFirmwareAnswered) {
  struct Case {
    const char *name;
    nlohmann::json fault;   // on the configuration write; null: none
    bool osRefuses;
    uint32_t status;
    bool written;
  };
  const Case kCases[] = {
      {"written and taken", nullptr, false, 0, true},
      // The configuration stands even when the system could not take it.
      {"written, not taken by the system", nullptr, true, 0xFFFFFFFEu, true},
      {"refused by the firmware", {{"port", 1}, {"opcode", "0x04020000"}, {"action", "status"}, {"status", 12}},
       false, 12, false},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    if (!c.fault.is_null()) machine.addFault(c.fault);
    if (c.osRefuses) {
      ExpLd::setInUseAnswer(1);
    } else {
      // Undoes the answer set by the previous case before the next commit.
      ExpLd::clearInUseAnswer();
    }
    auto p = plan(VX_PRL_RAID1, {{8, 9}});
    EXPECT_EQ(c.status, manager()->commitConfig(p.get()));
    EXPECT_EQ(c.written, readConfig().view().findLd(2) != nullptr);
    machine.edit([](nlohmann::json &m) {
      nlohmann::json &config = raidController(m)["config"];
      // After the refused write there is nothing at index 2, so the sizes are checked before
      // erasing.
      if (config["lds"].size() > 2) config["lds"].erase(2);
      if (config["arrays"].size() > 2) config["arrays"].erase(2);
      m["faults"] = nlohmann::json::array();
    });
  }
}

// The two lookups can differ. With id 2 pinned and id 3 listed as a peer's on a controller outside
// a cluster, VkiData skips 2 and answers 3, while RmDataVki answers 2. In a cluster both skip the
// peers' 2 and 3 and answer 4. With max_lds 2, ids 0 and 1 are in use and none is left.
TEST_F(Writer, TargetIdsSkipUsedPinnedAndPeerIdsUpToTheLimit) {
  struct Case {
    const char *name;
    nlohmann::json controller;  // merged into the controller
    nlohmann::json fault;
    uint32_t status;
    uint8_t vkiId, rmId;        // VkiData's and RmDataVki's answers
  };
  const Case kCases[] = {
      {"the first free id", nlohmann::json::object(), nullptr, 0, 2, 2},
      {"pinned ids (kind 1 with snapshots, kind 2 with snapshots or SSD caching)",
       {{"adapter_operations", "0x7FF7FFDF"}, {"pinned_target_ids", {2}}, {"peer_target_ids", {3}}}, nullptr,
       0, 3, 2},
      {"peer ids of a cluster", {{"max_ha_nodes", 2}, {"peer_target_ids", {2, 3}}}, nullptr, 0, 4, 4},
      {"no id below the limit", {{"max_lds", 2}}, nullptr, kStatusFailure, 0, 0},
      {"a pinned list that cannot be read pins every id", {{"adapter_operations", "0x7FF7FFDF"}},
       {{"port", 1}, {"opcode", "0x03010100"}, {"action", "status"}, {"status", 3}}, kStatusFailure, 0, 0},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    // The merge may add or replace several keys, so the whole machine state is saved and put back
    // at the end instead of undoing single edits.
    const nlohmann::json original = machine.state();
    machine.edit([&](nlohmann::json &m) { raidController(m).merge_patch(c.controller); });
    if (!c.fault.is_null()) machine.addFault(c.fault);
    // Drops the managers built on the previous case's settings, so the controller is read again
    // with the merged ones.
    RaidManager::deleteInstances();
    RmDataVki *rm = rmData();
    ASSERT_NE(nullptr, rm);
    uint8_t vkiId = 0, rmId = 0;
    EXPECT_EQ(c.status, rm->vkiData()->getAvailableTargetId(&vkiId));
    EXPECT_EQ(c.status, rm->getAvailableTargetId(&rmId));
    if (c.status == 0) {
      EXPECT_EQ(c.vkiId, vkiId);
      EXPECT_EQ(c.rmId, rmId);
    }
    machine.setState(original);
  }
}

// Spin-up of the drives of two arrays through the add command's retry.
class SpinUp : public Writer {
 protected:
  void spinDown(std::vector<int> devices) {
    machine.edit([&](nlohmann::json &m) {
      for (nlohmann::json &d : raidController(m)["drives"]) {
        for (int id : devices) {
          if (d["device_id"] == id) d["power_state"] = 2;
        }
      }
    });
  }
  // A drive counts as spun down while its record still has a power_state entry, which the emulator
  // removes on spin-up. An unknown device id gives false.
  bool spunDown(int device) {
    nlohmann::json state = machine.state();
    for (const nlohmann::json &d : raidController(state)["drives"]) {
      if (d["device_id"] == device) return d.contains("power_state");
    }
    return false;
  }
  int32_t spinUp() {
    RaidManager *m = built();
    // Set for the length of the call, since the command object is not given a manager, and cleared
    // again before returning.
    currentRaidManager = m;
    AddVDCp cp;
    std::unique_ptr<PdListList> lists(new PdListList(4));
    std::vector<std::unique_ptr<ArrayList<PhysicalDevice *>>> arrays;
    // Slots 8 to 11 are devices 16 to 19, so devices 16 and 19 used below lie in different arrays.
    for (const std::vector<int> &slots : {std::vector<int>{8, 9}, std::vector<int>{10, 11}}) {
      arrays.emplace_back(new ArrayList<PhysicalDevice *>(4));
      for (int slot : slots) arrays.back()->add(drive(slot));
      lists->add(arrays.back().get());
    }
    const int32_t status = cp.SpinUpDrives(lists.get());
    lists.reset();
    currentRaidManager = nullptr;
    return status;
  }
};

TEST_F(SpinUp, BusyAnswersAreAskedAgainABoundedNumberOfTimes) {
  struct Case {
    const char *name;
    // With count 2 the fault answers twice and the third request goes through. For -1 no count is
    // put into the fault, so it never runs out and the command returns the last status, 86.
    int count;       // statuses 86 before the firmware takes the request; -1: never
    int32_t status;
  };
  const Case kCases[] = {
      {"86, 86, then taken: three requests", 2, 0},
      {"always 86: given up", -1, 86},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    spinDown({16, 19});
    nlohmann::json fault = {{"port", 1}, {"opcode", "0x020D0200"}, {"action", "status"}, {"status", 86}};
    if (c.count >= 0) fault["count"] = c.count;
    machine.addFault(fault);
    EXPECT_EQ(c.status, spinUp());
    // On success both drives are up, on giving up both are still down; a request covering one
    // array alone would show here.
    EXPECT_EQ(c.status != 0, spunDown(16));
    EXPECT_EQ(c.status != 0, spunDown(19));
    machine.edit([](nlohmann::json &m) { m["faults"] = nlohmann::json::array(); });
    // The next case spins the same drives down again and needs a manager that reads their new
    // state.
    RaidManager::deleteInstances();
  }
}

TEST_F(SpinUp, NothingSpunDownSendsNothing) {
  // A spin-up request would fail: none is sent.
  machine.addFault({{"port", 1}, {"opcode", "0x020D0200"}, {"action", "status"}, {"status", 12}});
  // A request would have met the fault and returned 12, so the 0 shows that none went out.
  EXPECT_EQ(0, spinUp());
  EXPECT_EQ(1u, machine.state()["faults"].size());
}

TEST_F(SpinUp, DrivesOfAFailedRequestGoFirstAndTheCurrentOnesStillFollow) {
  spinDown({16});
  machine.addFault({{"port", 1}, {"opcode", "0x020D0200"}, {"action", "status"}, {"status", 12}, {"count", 1}});
  // The single failure uses up the fault and leaves device 16 down, so the second call starts with
  // a drive still owed.
  EXPECT_EQ(12, spinUp());
  EXPECT_TRUE(spunDown(16));
  // The next request brings the drive left before up, and the one asked for now.
  spinDown({18});
  EXPECT_EQ(0, spinUp());
  EXPECT_FALSE(spunDown(16));
  EXPECT_FALSE(spunDown(18));
}

} // namespace

}  // namespace vd_writer_test
