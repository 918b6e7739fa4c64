// What the command layer asks of the snapshot manager before the snapshot itself is built:
// the drive list, read once per snapshot, and drives found by enclosure and slot.
#include <gtest/gtest.h>

#include "model/encl_slot_id.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "tests/data/data_test_support.h"

using test_support::EmulatedMachine;
using test_support::TestController;

namespace {

// Exercises the drive queries a RaidManager answers for an emulated controller, and checks that
// the group, virtual drive and enclosure queries fail without touching their outputs. The tests
// obtain the manager through getInstance() from the test controller. The machine is declared
// before the controller, so it is set up first and destroyed last.
class SnapshotDriveLookup : public testing::Test {
 protected:
  EmulatedMachine machine{"default_machine.json"};
  TestController controller;
};

TEST_F(SnapshotDriveLookup, DriveListIsTheManagers) {
  RaidManager *manager = RaidManager::getInstance(controller.get());
  ASSERT_NE(nullptr, manager);
  ArrayList<PhysicalDevice *> *first = nullptr;
  ASSERT_EQ(0u, manager->getPdList(&first));
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(9, first->getCount());  // eight drives and the enclosure device
  // Counted after the first call, so the comparison below covers the second call alone.
  const uint64_t before = test_support::exchanges();
  ArrayList<PhysicalDevice *> *again = nullptr;
  ASSERT_EQ(0u, manager->getPdList(&again));
  EXPECT_EQ(first, again);
  EXPECT_EQ(before, test_support::exchanges()) << "read once per snapshot";
  ASSERT_EQ(0u, manager->initialize());
  ASSERT_EQ(0u, manager->getPdList(&again));
  // Only the count is compared after initialize(), not the pointer, since the list may be a new
  // one.
  EXPECT_EQ(9, again->getCount());
}

TEST_F(SnapshotDriveLookup, DriveByEnclosureAndSlot) {
  RaidManager *manager = RaidManager::getInstance(controller.get());
  ASSERT_NE(nullptr, manager);
  struct {
    uint16_t encl;
    uint8_t slot;
    int deviceId;  // -1: no drive
  } cases[] = {{252, 0, 8}, {252, 7, 15}, {252, 8, -1}, {9, 0, -1}, {0xFFFF, 0, -1}};
  for (const auto &c : cases) {
    EnclSlotId address(c.encl, c.slot);
    PhysicalDevice *pd = manager->getPd(&address);
    uint16_t id = 0;
    // A found id is widened to int, so even id 0xFFFF would differ from the -1 that stands for no
    // drive.
    EXPECT_EQ(c.deviceId, pd != nullptr && pd->getDeviceId(&id) == 0 ? id : -1)
        << c.encl << ":" << int(c.slot);
  }
  EXPECT_EQ(nullptr, manager->getPd(static_cast<EnclSlotId *>(nullptr)));
}

TEST_F(SnapshotDriveLookup, SnapshotListsAreNotThereYet) {
  RaidManager *manager = RaidManager::getInstance(controller.get());
  ASSERT_NE(nullptr, manager);
  ArrayList<DiskGroup *> *groups = nullptr;
  ArrayList<VirtualDisk *> *vds = nullptr;
  // A non-zero start value shows whether a failed call wrote to its output: 5 must still be 5.
  uint16_t encl = 5;
  EXPECT_NE(0u, manager->getDgList(&groups));
  EXPECT_NE(0u, manager->getVdList(&vds));
  EXPECT_NE(0u, manager->getSingleEnclDevId(&encl));
  EXPECT_EQ(nullptr, groups);
  EXPECT_EQ(nullptr, vds);
  EXPECT_EQ(5, encl);
}

}  // namespace
