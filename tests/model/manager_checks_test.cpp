// The RAID manager's own decisions on the emulated controller: drive mixing, the configurable
// drives, room for a new virtual drive, the drive group span drive lists name, the single
// enclosure and the foreign-configuration count.
#include <gtest/gtest.h>

#include "core/system.h"
#include "model/encl_slot_id.h"
#include "model/pd_mix_matrix.h"
#include "model/snapshot_raid_manager.h"
#include "tests/model/model_test_support.h"

namespace manager_checks_test {

using namespace model_test;
using Ids = std::vector<uint16_t>;

namespace {

// Sets a member of one drive of the RAID controller.
void setDrive(test_support::EmulatedMachine &machine, uint16_t deviceId, const std::string &key,
              const nlohmann::json &value) {
  // Changes the emulated machine, not a snapshot already taken, so call it before built(). An id
  // that matches no drive changes nothing and raises no error.
  machine.edit([&](nlohmann::json &m) {
    for (nlohmann::json &d : test_support::raidController(m)["drives"]) {
      if (d["device_id"] == deviceId) d[key] = value;
    }
  });
}

// Arrays in a patch replace those of the machine, so the empty ones wipe the default configuration
// instead of merging with it.
const nlohmann::json kNoConfig = {
    {"config",
     {{"arrays", nlohmann::json::array()},
      {"lds", nlohmann::json::array()},
      {"spares", nlohmann::json::array()}}}};

// Array 0 lost its second drive; its RAID 5 virtual drive runs degraded.
const nlohmann::json kDegraded = {
    {"config",
     {{"arrays", {{{"ref", 0}, {"drives", {8, 65535, 10}}}}},
      {"lds", {{{"target_id", 0}, {"raid", 5}, {"spans", {{{"array", 0}}}}}}},
      {"spares", nlohmann::json::array()}}}};

// The tests patch the machine first and build the manager afterwards. The helpers below turn
// device ids into the nested drive lists that getDGForPdLists takes.
class ManagerChecks : public ModelTest {
 protected:
  // A span drive list of the manager's drives (a device id of 0xFFFF stands for null).
  ArrayList<PhysicalDevice *> *span(RaidManager *m, const Ids &ids) {
    // The fixture owns the list and frees it when the test ends; callers get a plain pointer and
    // must not delete it.
    spans_.emplace_back(new ArrayList<PhysicalDevice *>(4));
    // For 0xFFFF the manager is not asked at all: a null entry goes straight into the list.
    for (uint16_t id : ids) spans_.back()->add(id == 0xFFFF ? nullptr : m->getPd(id));
    return spans_.back().get();
  }
  ArrayList<ArrayList<PhysicalDevice *> *> *spanLists(RaidManager *m,
                                                     const std::vector<Ids> &lists) {
    lists_.emplace_back(new ArrayList<ArrayList<PhysicalDevice *> *>(4));
    for (const Ids &ids : lists) lists_.back()->add(span(m, ids));
    return lists_.back().get();
  }
  // Only drops the managers; the next built() creates one. Drives and groups fetched from the old
  // manager must not be used after this call.
  void rebuildManager() { RaidManager::deleteInstances(); }

 private:
  std::vector<std::unique_ptr<ArrayList<PhysicalDevice *>>> spans_;
  std::vector<std::unique_ptr<ArrayList<ArrayList<PhysicalDevice *> *>>> lists_;
};

// Drives of the default machine: 8, 9, 10, 13 SAS hard disks; 14 a SATA hard disk; 15 a SAS
// solid-state drive (4096-byte blocks); 11, 12 SATA solid-state drives.
TEST_F(ManagerChecks, MixMatrixFollowsTheControllersFlags) {
  // A pair that differs in both interface and medium, such as 8 with 11, is refused under 0x08
  // alone and allowed under 0x6B, which has bits 3, 5 and 6 set. Under 0x40 drives 14 and 11 pass
  // because both are SATA, while 8 and 14 fail because bit 3 is clear.
  struct {
    const char *mixSupport;  // bit 3 HDD SAS/SATA, bit 5 SSD SAS/SATA, bit 6 HDD/SSD
    uint16_t a, b;
    bool allowed;
  } cases[] = {
      {"0x00", 8, 9, true},   {"0x00", 11, 12, true},  {"0x00", 8, 14, false},
      {"0x00", 8, 15, false}, {"0x00", 15, 11, false}, {"0x08", 8, 14, true},
      {"0x08", 15, 11, false}, {"0x08", 8, 11, false}, {"0x20", 15, 11, true},
      {"0x20", 8, 14, false}, {"0x40", 8, 15, true},   {"0x40", 14, 11, true},
      {"0x40", 8, 14, false}, {"0x6B", 8, 11, true},
  };
  for (const auto &c : cases) {
    patchController(machine, {{"pd_mix_support", c.mixSupport}});
    // The matrix is filled once per manager, so without a new manager every case would be judged
    // by the flags of the first.
    rebuildManager();
    RaidManager *m = built();
    EXPECT_EQ(c.allowed, m->IsPdMixAllowed(m->getPd(c.a), m->getPd(c.b)))
        << c.mixSupport << ": " << c.a << " with " << c.b;
    EXPECT_EQ(c.allowed, m->IsPdMixAllowed(m->getPd(c.b), m->getPd(c.a))) << "symmetric";
  }
}

TEST_F(ManagerChecks, MixMatrixIsFilledOncePerManager) {
  patchController(machine, {{"pd_mix_support", "0x00"}});
  RaidManager *m = built();
  EXPECT_FALSE(m->IsPdMixAllowed(m->getPd(8), m->getPd(14)));
  patchController(machine, {{"pd_mix_support", "0x6B"}});
  // The same manager is initialized again under flags that would allow SAS with SATA hard disks;
  // the refusal below therefore comes from the matrix of the first build.
  ASSERT_EQ(0u, m->initialize());
  EXPECT_FALSE(m->IsPdMixAllowed(m->getPd(8), m->getPd(14))) << "kept from the first build";
  EXPECT_FALSE(manager()->getMixMatrix() == nullptr);
}

TEST_F(ManagerChecks, MixWithDrivesNeedsEqualBlockSizesAndIgnoresMissingMembers) {
  patchController(machine, kDegraded);
  RaidManager *m = built();
  ArrayList<PhysicalDevice *> *members = nullptr;
  ASSERT_EQ(0u, arrayOf(m, 0)->getPdList(&members));
  ASSERT_EQ(3, members->getCount());
  // Index 1 is the lost drive, entered as 65535 in the patch; the array still lists three members.
  EXPECT_EQ(3, PdMixMatrix::mixClass(members->get(1))) << "an unreadable drive counts as class 3";
  // Drive 14 is thus compared with 8 and 10 only.
  EXPECT_TRUE(m->isPdMixAllowedWithPds(m->getPd(14), members)) << "the missing member is skipped";
  EXPECT_FALSE(m->isPdMixAllowedWithPds(m->getPd(15), members)) << "4096-byte blocks";
  ArrayList<PhysicalDevice *> empty(4);
  // The drive refused just above passes here, since an empty list holds nothing to compare it
  // with.
  EXPECT_TRUE(m->isPdMixAllowedWithPds(m->getPd(15), &empty));
}

TEST_F(ManagerChecks, ConfigurableDrivesSmallestFirst) {
  // Without arrays and spares all eight drives become configurable, so the whole order can be
  // checked.
  patchController(machine, kNoConfig);
  RaidManager *m = built();
  ArrayList<PhysicalDevice *> *list = nullptr;
  ASSERT_EQ(0u, m->getConfigurablePdList(&list, false));
  // The caller owns the returned list. Holding the first one until the end of the test also gives
  // the address comparison below its meaning: once freed, its address could be handed out again
  // for the second list.
  std::unique_ptr<ArrayList<PhysicalDevice *>> all(list);
  EXPECT_EQ((Ids{15, 11, 12, 8, 9, 10, 13, 14}), deviceIds(list));
  uint64_t previous = 0;
  for (uint16_t i = 0; i < list->getCount(); ++i) {
    uint64_t size = 0;
    ASSERT_EQ(0u, list->get(i)->getCoercedSize(&size));
    // Equal neighbours are accepted, since drives of one size may follow each other.
    EXPECT_LE(previous, size);
    previous = size;
  }
  // The second argument narrows the list to SATA drives whatever their medium: solid-state drives
  // 11 and 12 and hard disk 14.
  ASSERT_EQ(0u, m->getConfigurablePdList(&list, true));
  std::unique_ptr<ArrayList<PhysicalDevice *>> sata(list);
  EXPECT_EQ((Ids{11, 12, 14}), deviceIds(list));
  EXPECT_NE(all.get(), sata.get()) << "a new list per call";
}

TEST_F(ManagerChecks, NoConfigurableDrive) {
  // Drives 14 and 15 are the only unconfigured ones of the default machine, so nothing is left to
  // configure.
  setDrive(machine, 14, "state", "unconfigured_bad");
  setDrive(machine, 15, "state", "unconfigured_bad");
  RaidManager *m = built();
  ArrayList<PhysicalDevice *> *list = nullptr;
  EXPECT_EQ(12u, m->getConfigurablePdList(&list, false));
  EXPECT_EQ(nullptr, list);
  // 7 is neither yes nor no, so the 0 expected below must have been written by the call.
  uint8_t allowed = 7, nonPi = 7;
  EXPECT_EQ(11u, m->isConfigOnFreshPdAllowed(&allowed, &nonPi));
  EXPECT_EQ(0, allowed);
}

// The default machine holds two virtual drives, each filling its array.
TEST_F(ManagerChecks, RoomForANewVirtualDrive) {
  // With max_lds at 2 the two existing virtual drives use up the controller's limit, so both
  // checks fail. With one virtual drive per array, group 0 is full but unconfigured drives would
  // form a new array, so only the free-space check fails. With no patch the free-space check
  // answers 3, as the arrays have no room left.
  struct {
    nlohmann::json patch;
    uint32_t fresh;         // on unconfigured drives
    uint16_t group;         // on the free space of this group
    uint32_t freeSpace;
    uint8_t lastError;      // recorded by the free-space check
  } cases[] = {
      {nlohmann::json::object(), 0, 0, 3, 0},
      {{{"max_lds", 2}}, kRmVdLimitReached, 1, kRmVdLimitReached, 0x1A},
      {{{"max_lds_per_array", 1}}, 0, 0, kRmVdLimitReached, 0x1A},
  };
  for (const auto &c : cases) {
    patchController(machine, c.patch);
    rebuildManager();
    RaidManager *m = built();
    uint8_t allowed = 7, nonPi = 7;
    EXPECT_EQ(c.fresh, m->isConfigOnFreshPdAllowed(&allowed, &nonPi)) << c.patch;
    EXPECT_EQ(c.fresh == 0 ? 1 : 0, allowed) << c.patch;
    ArrayList<DiskGroup *> *groups = nullptr;
    ASSERT_EQ(0u, m->getDgList(&groups));
    // Clears what earlier calls may have recorded, so the value read below belongs to the
    // free-space check.
    setLastError(0);
    allowed = 7;
    EXPECT_EQ(c.freeSpace, m->isConfigOnFreeSpaceAllowed(groups->get(c.group), &allowed))
        << c.patch;
    EXPECT_EQ(0, allowed) << c.patch;
    EXPECT_EQ(c.lastError, m->getLastErrorStatus()) << c.patch;
    // The first read above cleared the record, so the two expectations must stay in this order.
    EXPECT_EQ(0, m->getLastErrorStatus()) << "the record is read once";
    // Patches add up on the one machine: if max_lds stayed at 2, the next case would fail on that
    // limit instead of the one per array.
    patchController(machine, {{"max_lds", 64}, {"max_lds_per_array", 16}});
  }
}

TEST_F(ManagerChecks, RebuildingDriveBlocksTheGroup) {
  // Drive 9 is a member of array 0, hence of group 0.
  setDrive(machine, 9, "state", "rebuild");
  RaidManager *m = built();
  ArrayList<DiskGroup *> *groups = nullptr;
  ASSERT_EQ(0u, m->getDgList(&groups));
  uint8_t allowed = 1;
  EXPECT_EQ(28u, m->isConfigOnFreeSpaceAllowed(groups->get(0), &allowed));
  // Just the rebuild status is ruled out: group 1 may still be refused for another reason, as its
  // virtual drive fills the array.
  EXPECT_NE(28u, m->isConfigOnFreeSpaceAllowed(groups->get(1), &allowed))
      << "the other group has no rebuilding drive";
}

// Default machine: group 0 is array 0 (8, 9, 10), group 1 array 1 (11, 12); 13 is a hot
// spare, 14 and 15 are unconfigured.
TEST_F(ManagerChecks, DriveGroupOfSpanLists) {
  RaidManager *m = built();
  ArrayList<DiskGroup *> *groups = nullptr;
  ASSERT_EQ(0u, m->getDgList(&groups));
  // The statuses show the order of the checks: in mode 0 spans of three and two drives stop at 3,
  // while mode 1 lets the different lengths pass and the same lists then fail with 10, for lying
  // in two groups.
  struct {
    std::vector<Ids> spans;
    uint8_t mode;
    uint32_t status;
    int group;  // index in the group list; -1 for none
  } cases[] = {
      {{{14, 15}}, 0, 0, -1},           // unconfigured drives: no group
      {{{8, 14}}, 0, 1, -1},            // configured and unconfigured mixed
      {{{14}, {8}}, 0, 1, -1},
      {{{8, 9, 10}}, 0, 0, 0},
      {{{10, 8, 9}}, 0, 0, 0},          // any order within the span
      {{{11, 12}}, 0, 0, 1},
      {{{8, 9}}, 0, 5, -1},             // not the whole array
      {{{8, 9, 10}, {11, 12}}, 0, 3, -1},  // spans of different lengths
      {{{8, 9, 10}, {11, 12}}, 1, 10, -1}, // two groups
      {{}, 0, 7, -1},
      {{{}}, 0, 7, -1},
      {{{0xFFFF}}, 0, 2, -1},           // a drive that is not there
  };
  for (const auto &c : cases) {
    // A marker address that is never dereferenced. Success without a group must overwrite it with
    // null, which a null start value could not show.
    DiskGroup *group = reinterpret_cast<DiskGroup *>(1);
    const uint32_t status = m->getDGForPdLists(spanLists(m, c.spans), &group, c.mode);
    EXPECT_EQ(c.status, status) << testing::PrintToString(c.spans);
    // The group is compared on success only; what a failed call leaves in it is not laid down
    // here.
    if (status == 0) {
      EXPECT_EQ(c.group < 0 ? nullptr : groups->get(static_cast<uint16_t>(c.group)), group)
          << testing::PrintToString(c.spans);
    }
  }
  DiskGroup *group = nullptr;
  EXPECT_EQ(6u, m->getDGForPdLists(nullptr, &group, 0));
}

TEST_F(ManagerChecks, DriveGroupOfFailedDrive) {
  setDrive(machine, 9, "state", "failed");
  RaidManager *m = built();
  DiskGroup *group = nullptr;
  // A failed drive gets the same status as a null entry in the list.
  EXPECT_EQ(2u, m->getDGForPdLists(spanLists(m, {{8, 9, 10}}), &group, 0));
}

TEST_F(ManagerChecks, DegradedGroupFoundWithoutItsMissingDrive) {
  patchController(machine, kDegraded);
  RaidManager *m = built();
  ArrayList<DiskGroup *> *groups = nullptr;
  ASSERT_EQ(0u, m->getDgList(&groups));
  DiskGroup *group = nullptr;
  // Two drives are enough for this array of three, because the lost one is not counted; on a
  // healthy array the partial list 8, 9 gives 5.
  ASSERT_EQ(0u, m->getDGForPdLists(spanLists(m, {{8, 10}}), &group, 0));
  EXPECT_EQ(groups->get(0), group);
}

TEST_F(ManagerChecks, SingleEnclosure) {
  // Status 1 stands for several enclosures, and its encl value is not compared. When no drive has
  // an enclosure the call still succeeds and answers 0xFFFF.
  struct {
    nlohmann::json patch;
    uint32_t status;
    uint16_t encl;
  } cases[] = {
      {nlohmann::json::object(), 0, 252},
      {readFixture("model_dual_path_enclosures.json"), 1, 0},
      {{{"enclosures", nlohmann::json::array()}}, 0, 0xFFFF},
  };
  for (const auto &c : cases) {
    patchController(machine, c.patch);
    // The last case removes the enclosures, so drives 8 to 15 must be detached too; otherwise they
    // would still name enclosure 252.
    if (c.patch.contains("enclosures") && c.patch["enclosures"].empty()) {
      for (uint16_t id = 8; id <= 15; ++id) setDrive(machine, id, "enclosure", 65535);
    }
    rebuildManager();
    RaidManager *m = built();
    uint16_t encl = 0;
    EXPECT_EQ(c.status, m->getSingleEnclDevId(&encl)) << c.patch;
    if (c.status == 0) {
      EXPECT_EQ(c.encl, encl) << c.patch;
    }
  }
}

TEST_F(ManagerChecks, SingleEnclosureWithDirectAttachedDrive) {
  // One direct-attached drive beside enclosure drives gives 2, unlike a machine on which every
  // drive is direct-attached.
  setDrive(machine, 14, "enclosure", 65535);
  RaidManager *m = built();
  uint16_t encl = 0;
  EXPECT_EQ(2u, m->getSingleEnclDevId(&encl));
}

TEST_F(ManagerChecks, ForeignCountReadOncePerRun) {
  patchController(machine, {{"foreign_configs", {nlohmann::json::object(),
                                                 nlohmann::json::object()}}});
  // The count of 1 limits the fault to the first read, so the second call can succeed.
  machine.addFault({{"port", 1}, {"opcode", "0x04060100"}, {"action", "status"},
                    {"status", 12}, {"count", 1}});
  RaidManager *m = built();
  uint8_t status = 0;
  EXPECT_EQ(-1, m->getFrnCfgCount(&status)) << "the failed read is not kept";
  EXPECT_EQ(2, m->getFrnCfgCount(&status));
  const uint64_t before = test_support::exchanges();
  // This answer matches the read before it; that no exchange is needed is proved further down, by
  // the counter taken after the rebuild.
  EXPECT_EQ(2, m->getFrnCfgCount(&status));
  controller.get()->dropReads();  // a change came between: the rebuild reads the controller anew
  ASSERT_EQ(0u, m->initialize());
  const uint64_t afterRebuild = test_support::exchanges();
  EXPECT_EQ(2, m->getFrnCfgCount(nullptr)) << "kept across a rebuild";
  // An unchanged counter means the count came from memory, even though the reads were dropped and
  // the snapshot rebuilt.
  EXPECT_EQ(afterRebuild, test_support::exchanges());
  // Guards the test itself: the rebuild did talk to the controller, so the kept count is not
  // explained by an idle initialize.
  EXPECT_LT(before, afterRebuild);
}

} // namespace

}  // namespace manager_checks_test
