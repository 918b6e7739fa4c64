// The configuration snapshot on the emulated controller: virtual drives, the arrays their
// spans lie on, the drive groups, spans and spares, the snapshot's drive list, and what a
// rebuild leaves valid.
#include <gtest/gtest.h>

#include <functional>

#include "access/vki_requests.h"
#include "core/system.h"
#include "data/config/cfg_view.h"
#include "data/config/rm_data_vki.h"
#include "model/encl_slot_id.h"
#include "model/rm_cfg.h"
#include "model/snapshot_raid_manager.h"
#include "model/span.h"
#include "tests/model/model_test_support.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/opcodes.h"

namespace snapshot_test {

using namespace model_test;
using Ids = std::vector<uint16_t>;

namespace {

// Two virtual drives on two arrays, the first array shared by both; a global spare and a
// spare dedicated to both arrays and to an array no virtual drive uses.
class SharedArraySnapshot : public ModelTest {
 protected:
  SharedArraySnapshot() : ModelTest("model_shared_array.json") {}
};

// Virtual drive 4 lies on array 3 and virtual drive 2 on arrays 3 and 6. Drive 2 ties the two
// arrays together, so they form one group with index 0 instead of two, and the links back from
// array to virtual drives and to the group must agree with that.
TEST_F(SharedArraySnapshot, VirtualDrivesArraysAndOneDriveGroup) {
  RaidManager *m = built();
  ArrayList<VirtualDisk *> *vds = nullptr;
  ArrayList<Array *> *arrays = nullptr;
  ArrayList<DiskGroup *> *groups = nullptr;
  ASSERT_EQ(0u, m->getVdList(&vds));
  ASSERT_EQ(0u, m->getArrayList(&arrays));
  ASSERT_EQ(0u, m->getDgList(&groups));
  EXPECT_EQ((Ids{4, 2}), targets(vds)) << "in record order";
  EXPECT_EQ((Ids{3, 6}), refs(arrays)) << "in order of first use; array 9 has no virtual drive";
  ASSERT_EQ(1, groups->getCount()) << "the arrays of one virtual drive share one group";
  EXPECT_EQ(0, groups->get(0)->getIndex());
  ArrayList<Array *> *inGroup = nullptr;
  ASSERT_EQ(0u, groups->get(0)->getArrayList(&inGroup));
  EXPECT_EQ((Ids{3, 6}), refs(inGroup));

  ArrayList<VirtualDisk *> *onFirst = nullptr, *onSecond = nullptr;
  ASSERT_EQ(0u, arrayOf(m, 3)->getVdList(&onFirst));
  ASSERT_EQ(0u, arrayOf(m, 6)->getVdList(&onSecond));
  EXPECT_EQ((Ids{4, 2}), targets(onFirst));
  EXPECT_EQ((Ids{2}), targets(onSecond));
  // The link back must give the same object as the group list, not an equal copy, because callers
  // compare elements by pointer as this test does.
  for (uint16_t ref : {3, 6}) {
    DiskGroup *group = nullptr;
    ASSERT_EQ(0u, arrayOf(m, ref)->getDiskGroup(&group));
    EXPECT_EQ(groups->get(0), group);
  }

  ArrayList<Span *> *spans = nullptr;
  ASSERT_EQ(0u, vdOf(m, 2)->getSpanList(&spans));
  ASSERT_EQ(2, spans->getCount());
  Array *first = nullptr, *second = nullptr;
  uint64_t start = 0, blocks = 0;
  ASSERT_EQ(0u, spans->get(0)->getArray(&first));
  ASSERT_EQ(0u, spans->get(1)->getArray(&second));
  EXPECT_EQ(arrayOf(m, 3), first);
  EXPECT_EQ(arrayOf(m, 6), second);
  ASSERT_EQ(0u, spans->get(0)->getStartBlock(&start));
  ASSERT_EQ(0u, spans->get(0)->getNumBlocks(&blocks));
  // The start block is not zero, so a span that lost its offset into the array would show here.
  EXPECT_EQ(1048576u, start);
  EXPECT_EQ(1048576u, blocks);
}

TEST_F(SharedArraySnapshot, ArrayDrivesAndDriveLinks) {
  RaidManager *m = built();
  ArrayList<PhysicalDevice *> *drives = nullptr;
  ASSERT_EQ(0u, arrayOf(m, 3)->getPdList(&drives));
  EXPECT_EQ((Ids{8, 9}), deviceIds(drives));
  ASSERT_EQ(0u, arrayOf(m, 6)->getPdList(&drives));
  EXPECT_EQ((Ids{10, 13}), deviceIds(drives));
  // Starts as a non-null dummy that is never dereferenced, so the null expected below proves that
  // getArray() wrote it and did not just leave the variable alone.
  Array *of10 = nullptr, *of11 = reinterpret_cast<Array *>(1);
  ASSERT_EQ(0u, m->getPd(10)->getArray(&of10));
  ASSERT_EQ(0u, m->getPd(11)->getArray(&of11));
  EXPECT_EQ(arrayOf(m, 6), of10);
  EXPECT_EQ(nullptr, of11) << "a hot spare is in no array";
  // Unconfigured drives (hot spares among them), then the array drives in array order.
  ASSERT_EQ(0u, m->getPdList(&drives));
  // Three unconfigured drives, then 8 and 9 of array 3, then 10 and 13 of array 6: seven in all.
  // Drive 14 appears in neither part, because it is in an array record and so not unconfigured,
  // yet in no array that a virtual drive uses.
  EXPECT_EQ((Ids{11, 12, 15, 8, 9, 10, 13}), deviceIds(drives));
  ASSERT_EQ(0u, m->getUncfgPdList(&drives));
  EXPECT_EQ((Ids{11, 12, 15}), deviceIds(drives)) << "drive 14 sits in an array record";
}

TEST_F(SharedArraySnapshot, GlobalAndDedicatedSpares) {
  RaidManager *m = built();
  ArrayList<Spare *> *globals = nullptr;
  ASSERT_EQ(0u, m->getHspList(&globals));
  ASSERT_EQ(1, globals->getCount());
  EXPECT_EQ(11, spareDrive(globals->get(0)));
  ArrayList<Array *> *none = nullptr;
  EXPECT_NE(0u, globals->get(0)->getArrayList(&none)) << "a global spare has no arrays";

  // The spare also names array 9, which no virtual drive uses: the snapshot is built all the
  // same, and the spare serves the arrays it can.
  ArrayList<Spare *> *dedicated = nullptr;
  ASSERT_EQ(0u, arrayOf(m, 3)->getSpareList(&dedicated));
  ASSERT_NE(nullptr, dedicated);
  ASSERT_EQ(1, dedicated->getCount());
  Spare *spare = dedicated->get(0);
  EXPECT_EQ(12, spareDrive(spare));
  ArrayList<Array *> *served = nullptr;
  ASSERT_EQ(0u, spare->getArrayList(&served));
  // Array 9 is dropped from the list and the other two stay. Their order, 6 before 3, differs from
  // the snapshot's own array list, which has 3 first.
  EXPECT_EQ((Ids{6, 3}), refs(served));
  // One Spare object stands for the drive: it is reached from the drive, from array 3 and from
  // array 6, and the pointers must match.
  EXPECT_EQ(spare, m->getPd(12)->getSpare());
  ASSERT_EQ(0u, arrayOf(m, 6)->getSpareList(&dedicated));
  EXPECT_EQ(spare, dedicated->get(0));

  // Listed once for a virtual drive over both arrays, and the same list when asked again.
  ArrayList<Spare *> *ofVd = nullptr, *again = nullptr;
  ASSERT_EQ(0u, vdOf(m, 2)->getDedicatedSpareList(&ofVd));
  ASSERT_NE(nullptr, ofVd);
  // Arrays 3 and 6 both list this spare, so simply joining their lists would give 2.
  ASSERT_EQ(1, ofVd->getCount());
  EXPECT_EQ(spare, ofVd->get(0));
  ASSERT_EQ(0u, vdOf(m, 2)->getDedicatedSpareList(&again));
  EXPECT_EQ(ofVd, again);
}

TEST_F(SharedArraySnapshot, SnapshotOfAGivenRecordAndVirtualDriveLookup) {
  RaidManager *m = built();
  uint8_t *raw = nullptr;
  ASSERT_EQ(0u, m->getVxCfgData(&raw));
  const uint32_t length = reinterpret_cast<VX_CONFIG_DATA *>(raw)->size;
  // The bytes are copied so that the input to setVxCfgData() is not the very buffer that
  // getVxCfgData() handed out. The length comes from the record's own size field.
  std::vector<uint8_t> record(raw, raw + length);
  VirtualDisk *before = vdOf(m, 4);
  ASSERT_EQ(0u, m->setVxCfgData(record.data(), length));
  EXPECT_NE(before, vdOf(m, 4)) << "a new snapshot of the same configuration";
  EXPECT_EQ(4, targetOf(before)) << "the old one stays readable";
  // The lookups below run after this refused call, so they also show that a refused record leaves
  // the manager with a usable snapshot.
  EXPECT_NE(0u, m->setVxCfgData(record.data(), 20)) << "shorter than a header";

  // The lookup goes by target id: the id for target 2 is built with 0xFFFF, which is not its
  // sequence number, and is still found and comes back holding 22.
  VdIdVki known(0, 2, 0xFFFF), absent(0, 7, 0xFFFF);
  VirtualDisk *vd = nullptr;
  ASSERT_EQ(0u, m->getVd(&known, &vd));
  EXPECT_EQ(vdOf(m, 2), vd);
  EXPECT_EQ(22, known.getSeqNum()) << "the sequence number is filled in";
  // Cleared so that the pointer found by the previous lookup cannot be mistaken for a result of
  // the failing one.
  vd = nullptr;
  EXPECT_NE(0u, m->getVd(&absent, &vd));
  EXPECT_EQ(nullptr, vd);
}

TEST_F(SharedArraySnapshot, VirtualDrivesSortByTargetId) {
  RaidManager *m = built();
  VirtualDisk *two = vdOf(m, 2), *four = vdOf(m, 4);
  ArrayList<VirtualDisk *> list(4);
  // The same two elements are added repeatedly, so the sort must keep duplicates: 4, 2, 4, 2, 4
  // becomes 2, 2, 4, 4, 4. Five entries also go past the 4 the list was constructed with.
  for (VirtualDisk *vd : {four, two, four, two, four}) list.add(vd);
  ASSERT_EQ(0u, m->sortVdList(&list));
  EXPECT_EQ((Ids{2, 2, 4, 4, 4}), targets(&list));
  EXPECT_NE(0u, m->sortVdList(nullptr));
}

// A rebuild keeps everything an earlier snapshot handed out (sanitizer builds check it).
TEST_F(SharedArraySnapshot, RebuildLeavesEarlierElementsValid) {
  // The elements and the list are fetched before the rebuilds and read again after them, which is
  // only valid while the manager keeps retired snapshots alive.
  RaidManager *m = built();
  VirtualDisk *vd = vdOf(m, 2);
  Array *array = arrayOf(m, 3);
  PhysicalDevice *drive = m->getPd(8);
  ArrayList<PhysicalDevice *> *drives = nullptr;
  ASSERT_EQ(0u, m->getPdList(&drives));
  Adapter *adapter = nullptr;
  ASSERT_EQ(0u, m->getAdapter(&adapter));
  // Two changes on the controller, each followed by a rebuild.
  m->getController()->dropReads();
  // Without the dropReads() before it, initialize() would find nothing changed and keep the
  // current snapshot, and nothing would be retired.
  ASSERT_EQ(0u, m->initialize());
  m->getController()->dropReads();
  ASSERT_EQ(0u, m->initialize());
  // One snapshot is retired per rebuild, so two rebuilds give 2. The static_cast is unchecked and
  // relies on the manager really being a SnapShotRaidManager.
  EXPECT_EQ(2u, static_cast<SnapShotRaidManager *>(m)->retiredSnapshotCount());
  // Comparing addresses is meaningful because the old element still exists, so a new one cannot
  // have been given its address.
  EXPECT_NE(vd, vdOf(m, 2));
  EXPECT_EQ(2, targetOf(vd));
  EXPECT_EQ(7, drives->getCount());
  Array *of8 = nullptr;
  ASSERT_EQ(0u, drive->getArray(&of8));
  EXPECT_EQ(array, of8) << "an old drive still belongs to its old array";
  EXPECT_EQ(3, refOf(array));
  ArrayList<PhysicalDevice *> *fresh = nullptr;
  ASSERT_EQ(0u, m->getPdList(&fresh));
  EXPECT_NE(drives, fresh);
  uint8_t flag = 0;
  EXPECT_EQ(0u, adapter->isAllowMixInLd(&flag)) << "the old adapter still answers";
}

// Runs on the fixture ModelTest takes by default, in which devices 8 to 15 are drives and 252 is
// the enclosure.
class SnapshotTest : public ModelTest {};

// One snapshot per command: a rebuild asked for while nothing changed on the controller keeps
// it; a write to the controller, a wait or a foreign view that marked the drives makes it anew.
TEST_F(SnapshotTest, RebuiltOnlyWhenSomethingChangedBetween) {
  RaidManager *m = built();
  auto *snapshots = static_cast<SnapShotRaidManager *>(m);
  VirtualDisk *vd = vdOf(m, 0);
  // The count covers both the initialize() call and the lookup after it, so neither may reach the
  // controller.
  const uint64_t before = test_support::exchanges();
  ASSERT_EQ(0u, m->initialize());
  EXPECT_EQ(vd, vdOf(m, 0));
  EXPECT_EQ(0u, snapshots->retiredSnapshotCount());
  EXPECT_EQ(before, test_support::exchanges()) << "nothing asked again";

  const struct {
    const char *name;
    std::function<void()> change;
  } changes[] = {
      {"a write", [&] {
         VX_CTLR_PROP prop = {};
         DcmdVkiDpParams set(VX_DCMD_CTRL_SET_PROPERTIES, 0, 0, 0, DpBuffer(prop), 0, 0, 0);
         // The result is not checked; the test looks only at whether sending the command leads to
         // a new snapshot.
         controller.get()->sendCommand(&set);
       }},
      {"a wait", [] { System::getInstance()->sleep(1); }},
      {"a foreign view", [&] {
         // The caller owns the configuration it receives and deletes it. Starting from null keeps
         // the delete harmless if the call supplies nothing.
         RmCfg *foreign = nullptr;
         m->getFrnRmCfg(&foreign, 0, 0);
         delete foreign;
       }},
  };
  for (const auto &c : changes) {
    SCOPED_TRACE(c.name);
    // Read anew in each round because the count keeps growing: the three rounds start at 0, 1 and
    // 2 and end at 1, 2 and 3.
    const uint16_t retired = snapshots->retiredSnapshotCount();
    c.change();
    ASSERT_EQ(0u, m->initialize());
    EXPECT_EQ(retired + 1, snapshots->retiredSnapshotCount());
    // The rebuild must also clear whatever marked the snapshot as outdated, or this second call
    // would retire another one.
    ASSERT_EQ(0u, m->initialize());
    EXPECT_EQ(retired + 1, snapshots->retiredSnapshotCount()) << "and then kept";
  }
}

TEST_F(SnapshotTest, DriveListsAreTheManagersAndBuiltOnFirstUse) {
  // Uses manager() and not built(), so that getPdList() itself has to create the snapshot.
  RaidManager *m = manager();
  ArrayList<PhysicalDevice *> *first = nullptr, *again = nullptr;
  ASSERT_EQ(0u, m->getPdList(&first)) << "builds the snapshot";
  // Drives 13 to 15 come first despite their higher ids, since unconfigured drives are listed
  // ahead of those in arrays.
  EXPECT_EQ((Ids{13, 14, 15, 8, 9, 10, 11, 12}), deviceIds(first));
  const uint64_t before = test_support::exchanges();
  ASSERT_EQ(0u, m->getPdList(&again));
  EXPECT_EQ(first, again);
  EXPECT_EQ(before, test_support::exchanges()) << "answered from the snapshot";
}

TEST_F(SnapshotTest, OnlyListedDrivesHaveElements) {
  RaidManager *m = built();
  struct {
    uint16_t encl;
    uint8_t slot;
    int deviceId;  // -1: no such drive
  } bySlot[] = {{252, 0, 8}, {252, 7, 15}, {252, 8, -1}, {9, 0, -1}, {0xFFFF, 0, -1}};
  for (const auto &c : bySlot) {
    EnclSlotId address(c.encl, c.slot);
    PhysicalDevice *pd = m->getPd(&address);
    EXPECT_EQ(c.deviceId, pd != nullptr ? deviceIdOf(pd) : -1) << c.encl << ":" << int(c.slot);
  }
  EXPECT_EQ(nullptr, m->getPd(static_cast<EnclSlotId *>(nullptr)));
  // 7 and 16 lie just outside the drive ids 8 to 15, 300 does not fit in a byte, and 0xFFFF is the
  // value that marks an empty array position.
  for (uint16_t unknown : {0, 7, 16, 300, 0xFFFF}) {
    EXPECT_EQ(nullptr, m->getPd(unknown)) << unknown;
  }
  // Lookup by id is wider than the drive list: it finds the enclosure device, which getPdList()
  // leaves out.
  EXPECT_EQ(252, deviceIdOf(m->getPd(252))) << "the enclosure device is listed";
  ArrayList<PhysicalDevice *> *drives = nullptr;
  ASSERT_EQ(0u, m->getPdList(&drives));
  for (uint16_t id : deviceIds(drives)) EXPECT_NE(252, id) << "no enclosure among the drives";
}

// An array position without a drive, and one naming a device the controller does not list,
// hold the snapshot's missing-drive element.
TEST_F(SnapshotTest, MissingPositionsHoldTheMissingDrive) {
  // The configuration is patched before built(), which reads it. The middle position of array 0
  // holds 65535, so the array has drives 8 and 10 around a gap.
  patchController(machine, {{"config",
                             {{"arrays", {{{"ref", 0}, {"drives", {8, 65535, 10}}}}},
                              {"lds", {{{"target_id", 0}, {"raid", 5},
                                        {"spans", {{{"array", 0}}}}}}},
                              {"spares", nlohmann::json::array()}}}});
  RaidManager *m = built();
  ArrayList<PhysicalDevice *> *drives = nullptr;
  ASSERT_EQ(0u, arrayOf(m, 0)->getPdList(&drives));
  // The gap keeps its place: the list has three entries, not two, and drive 10 stays at index 2.
  ASSERT_EQ(3, drives->getCount());
  uint8_t missing = 0;
  ASSERT_EQ(0u, drives->get(1)->isPdMissing(&missing));
  EXPECT_EQ(1, missing);
  ASSERT_EQ(0u, m->getPdList(&drives));
  for (uint16_t id : deviceIds(drives)) EXPECT_NE(0xFFFF, id) << "the missing drive is no drive";

  RmCfg *cfg = nullptr;
  RmDataVki rm(controller.get());
  ASSERT_EQ(0u, rm.getRmCfg(&cfg));
  // getRmCfg() leaves the new configuration to the caller, so it is handed to a unique_ptr before
  // the check.
  std::unique_ptr<RmCfg> own(cfg);
  EXPECT_NE(nullptr, cfg->getMissingPd()) << "each snapshot has its own";
}

// Counts the record states beyond its room are cut to it: spans, drive entries, spare arrays.
TEST_F(SnapshotTest, RecordCountsAreBounded) {
  RaidManager *m = built();
  uint8_t *raw = nullptr;
  ASSERT_EQ(0u, m->getVxCfgData(&raw));
  VX_CONFIG_DATA *header = reinterpret_cast<VX_CONFIG_DATA *>(raw);
  std::vector<uint8_t> record(raw, raw + header->size);
  CfgView view(record.data(), record.size());
  // Removing const is allowed because the view looks into the vector above, which is itself
  // writable.
  VX_LD_CONFIG *ld = const_cast<VX_LD_CONFIG *>(view.ld(0));
  ld->parameters.span_depth = 200;
  // All spans name an array that exists, so the 8 expected below comes from the cut of 200 and not
  // from spans dropped for an unknown array.
  for (auto &span : ld->span) span.array_ref = view.array(0).arrayRef();
  uint8_t *array = const_cast<uint8_t *>(view.array(0).record());
  // The array record has two layouts with their own count field, and either count is far above the
  // 32 drives expected at the end.
  if (view.extendedArrays()) {
    reinterpret_cast<VX_ARRAY_EXT *>(array)->num_drives = 4000;
  } else {
    reinterpret_cast<VX_ARRAY *>(array)->num_drives = 250;
  }
  VX_SPARE *spare = const_cast<VX_SPARE *>(view.spare(0));
  // Made dedicated so that the array count matters, since a global spare has no arrays.
  spare->spare_type = VX_SPARE_DEDICATED;
  spare->array_count = 255;
  // A stated LD count beyond the bytes given reads only what is there.
  reinterpret_cast<VX_CONFIG_DATA *>(record.data())->ld_count = 60000;
  ASSERT_EQ(0u, m->setVxCfgData(record.data(), static_cast<uint32_t>(record.size())));
  ArrayList<Span *> *spans = nullptr;
  ArrayList<VirtualDisk *> *vds = nullptr;
  ASSERT_EQ(0u, m->getVdList(&vds));
  // Guards the get(0) below; the exact number of virtual drives is left open.
  ASSERT_LE(1, vds->getCount());
  ASSERT_EQ(0u, vds->get(0)->getSpanList(&spans));
  EXPECT_EQ(8, spans->getCount());
  ArrayList<PhysicalDevice *> *drives = nullptr;
  ASSERT_EQ(0u, arrayOf(m, view.array(0).arrayRef())->getPdList(&drives));
  EXPECT_EQ(32, drives->getCount());
}

} // namespace

}  // namespace snapshot_test
