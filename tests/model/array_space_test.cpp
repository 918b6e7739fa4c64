// How an emulated array's blocks divide between its virtual drives and free space, and the
// capacities of its drive group.
#include <memory>

#include <gtest/gtest.h>

#include "model/array_space_info.h"
#include "tests/model/model_test_support.h"

namespace array_space_test {

using namespace model_test;

namespace {

struct Segment {
  uint64_t start, blocks;
  int target;  // -1: free
  bool operator==(const Segment &o) const {
    return start == o.start && blocks == o.blocks && target == o.target;
  }
};

std::ostream &operator<<(std::ostream &os, const Segment &s) {
  return os << "{" << s.start << ", " << s.blocks << ", " << s.target << "}";
}

std::vector<Segment> segments(ArrayList<ArraySpaceInfo *> *list) {
  std::vector<Segment> out;
  for (uint16_t i = 0; list != nullptr && i < list->getCount(); ++i) {
    ArraySpaceInfo *s = list->get(i);
    out.push_back({s->getStartBlock(), s->getNumBlocks(),
                   s->getVd() != nullptr ? targetOf(s->getVd()) : -1});
  }
  return out;
}

constexpr uint64_t kUnit = 1048576;

// One RAID 1 array of two drives; virtual drive 7 listed before virtual drive 5, which lies
// in front of it, with gaps before, between and after them.
class ArraySpace : public ModelTest {
 protected:
  ArraySpace() {
    patchController(machine,
                    {{"config",
                      {{"arrays", {{{"ref", 0}, {"drives", {8, 9}}}}},
                       {"lds", {{{"target_id", 7}, {"raid", 1},
                                 {"spans", {{{"array", 0}, {"start", 4 * kUnit}, {"blocks", kUnit}}}}},
                                {{"target_id", 5}, {"raid", 1},
                                 {"spans", {{{"array", 0}, {"start", kUnit}, {"blocks", kUnit}}}}}}},
                       {"spares", nlohmann::json::array()}}}});
  }
};

TEST_F(ArraySpace, SegmentsInBlockOrderWithTheGaps) {
  RaidManager *m = built();
  Array *array = arrayOf(m, 0);
  ASSERT_NE(nullptr, array);
  uint64_t size = 0;
  ASSERT_EQ(0u, array->getSize(&size));
  ASSERT_LT(5 * kUnit, size);
  ArrayList<ArraySpaceInfo *> *layout = nullptr;
  ASSERT_EQ(0u, array->getSpaceInfoList(&layout));
  EXPECT_EQ((std::vector<Segment>{{0, kUnit, -1},
                                  {kUnit, kUnit, 5},
                                  {2 * kUnit, 2 * kUnit, -1},
                                  {4 * kUnit, kUnit, 7},
                                  {5 * kUnit, size - 5 * kUnit, -1}}),
            segments(layout));
  Array::deleteSpaceList(layout);

  ArrayList<ArraySpaceInfo *> *free = nullptr;
  ASSERT_EQ(0u, array->getFreeSpaceList(&free));
  EXPECT_EQ((std::vector<Segment>{{0, kUnit, -1}, {2 * kUnit, 2 * kUnit, -1},
                                  {5 * kUnit, size - 5 * kUnit, -1}}),
            segments(free));
  Array::deleteSpaceList(free);

  // A mirror of two drives: each free block of the array holds one block of data.
  DiskGroup *group = nullptr;
  ASSERT_EQ(0u, array->getDiskGroup(&group));
  EXPECT_EQ(size - 2 * kUnit, group->getFreeSpace());
  EXPECT_EQ(size, group->getUsableSize());
  uint8_t redundant = 0;
  ASSERT_EQ(0u, array->isRedundant(&redundant));
  EXPECT_EQ(1, redundant);
}

// The default machine: a RAID 5 drive fills array 0 (three drives).
class FullArray : public ModelTest {};

TEST_F(FullArray, NoFreeSegment) {
  RaidManager *m = built();
  Array *array = arrayOf(m, 0);
  ASSERT_NE(nullptr, array);
  uint64_t size = 0;
  ASSERT_EQ(0u, array->getSize(&size));
  ArrayList<ArraySpaceInfo *> *layout = nullptr;
  ASSERT_EQ(0u, array->getSpaceInfoList(&layout));
  EXPECT_EQ((std::vector<Segment>{{0, size, 0}}), segments(layout));
  Array::deleteSpaceList(layout);
  ArrayList<ArraySpaceInfo *> *free = reinterpret_cast<ArrayList<ArraySpaceInfo *> *>(1);
  EXPECT_EQ(kArrayNoFreeSpace, array->getFreeSpaceList(&free));
  EXPECT_EQ(reinterpret_cast<ArrayList<ArraySpaceInfo *> *>(1), free) << "nothing handed out";
  DiskGroup *group = nullptr;
  ASSERT_EQ(0u, array->getDiskGroup(&group));
  EXPECT_EQ(0u, group->getFreeSpace());
  EXPECT_EQ(2 * size, group->getUsableSize()) << "one drive's worth holds parity";
}

// A mirror over three drives keeps every strip twice: the group holds one and a half drives'
// worth, as its virtual drive does, not one (the integer half of three).
class OddMirror : public ModelTest {
 protected:
  OddMirror() {
    patchController(machine,
                    {{"config",
                      {{"arrays", {{{"ref", 0}, {"drives", {8, 9, 10}}}}},
                       {"lds", {{{"target_id", 0}, {"raid", 0x11}, {"spans", {{{"array", 0}}}}}}},
                       {"spares", nlohmann::json::array()}}}});
  }
};

TEST_F(OddMirror, GroupAndVirtualDriveHoldTheSame) {
  RaidManager *m = built();
  Array *array = arrayOf(m, 0);
  ASSERT_NE(nullptr, array);
  uint64_t size = 0;
  ASSERT_EQ(0u, array->getSize(&size));
  DiskGroup *group = nullptr;
  ASSERT_EQ(0u, array->getDiskGroup(&group));
  EXPECT_EQ(3 * size / 2, group->getArrayUsableSize(0));
  EXPECT_EQ(3 * size / 2, group->getUsableSize());
  ArrayList<VirtualDisk *> *vds = nullptr;
  ASSERT_EQ(0u, array->getVdList(&vds));
  uint64_t usable = 0;
  ASSERT_EQ(0u, vds->get(0)->getUsableSize(&usable));
  EXPECT_EQ(group->getUsableSize(), usable);
  ArrayList<ArraySpaceInfo *> *layout = nullptr;
  ASSERT_EQ(0u, array->getSpaceInfoList(&layout));
  EXPECT_EQ((std::vector<Segment>{{0, size, 0}}), segments(layout)) << "fills its array";
  Array::deleteSpaceList(layout);
}

} // namespace

}  // namespace array_space_test
