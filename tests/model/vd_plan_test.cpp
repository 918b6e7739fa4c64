// The add vd planner (model/vd_plan.h) on its own, with no command around it: its free rules
// (level codes, power savings, requested sizes, the segment a drive takes, the SSD-cache
// association records), the option record it settles and the refusals in the order it meets
// them, the arrays it builds, and the steps of the plans it makes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/resource.h"
#include "core/status.h"
#include "model/array_space_info.h"
#include "model/encl_slot_id.h"
#include "model/unconfigured_vd.h"
#include "model/vd_plan.h"
#include "tests/model/model_test_support.h"
#include "tests/support/files.h"
#include "wire/vki/vx_ld_info.h"

namespace vd_plan_test {

namespace {

using model_test::ModelTest;

// Expected texts are fetched by resource number, so rewording a string in the resources leaves the
// cases intact, while a refusal that picks another row fails.
std::string row(int32_t n) { return Resource::getInstance()->getString(n); }

// ---- the free rules ----

struct LevelCase {
  // Number and spelling are both passed because the number cannot tell the zeros apart: 0 with "0"
  // is RAID 0, 0 with "00" is level 00, and 0 with "000" is no level.
  int32_t typed;
  const char *text;
  // 255 is the answer for an unknown level; 2 and the empty text both expect it.
  uint8_t code;
};

const LevelCase kLevels[] = {
    {0, "0", VX_PRL_RAID0},      {0, "00", VX_RAID_LEVEL_00}, {0, "000", 255},
    {1, "1", VX_PRL_RAID1},      {5, "5", VX_PRL_RAID5},      {6, "6", VX_PRL_RAID6},
    {10, "10", VX_RAID_LEVEL_10}, {50, "50", VX_RAID_LEVEL_50}, {60, "60", VX_RAID_LEVEL_60},
    {2, "2", 255},               {-1, "", 255},
};

TEST(VdPlanRules, LevelCodes) {
  for (const LevelCase &c : kLevels) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.code, vdLevelCode(c.typed, c.text));
  }
}

constexpr uint32_t kPowerSavings = 1u << 12;  // VX_CTRL_INFO.ld_operations
constexpr uint32_t kPowerMaxCache = 1u << 13;

struct PowerCase {
  const char *name;
  // 25 stands for no request: it passes and yields level 0 even where the controller offers no
  // savings or the manufacturing byte is 0x8.
  uint8_t asked;
  uint32_t ldOperations;
  // The cases use 255 for an unset byte and 0 for one that allows savings; 0x8 refuses, but just
  // when a level was asked for.
  uint8_t mfc;
  int32_t status;
  std::string message;
  uint8_t level;  // when not refused
};

TEST(VdPlanRules, PowerSavings) {
  const uint32_t both = kPowerSavings | kPowerMaxCache;
  // The capability bits can change the level as well as refuse it: 2 asked with both bits stays 2,
  // and with bit 12 alone it comes back as 6. A caller therefore has to use the returned level,
  // not the one it asked for.
  const PowerCase kCases[] = {
      {"none asked", 25, 0, 255, 0, "", 0},
      {"none asked, no savings offered", 25, 0, 0x8, 0, "", 0},
      {"auto", 1, both, 255, 0, "", 1},
      {"max with its cache", 2, both, 255, 0, "", 2},
      {"max without the cache becomes max-no-cache", 2, kPowerSavings, 255, 0, "", 6},
      {"max-no-cache without the cache", 6, kPowerSavings, 255, kStatusSignedFailure,
       "Invalid power savings level input", 0},
      {"none", 254, both, 0, 0, "", 254},
      {"asked of a controller without savings", 0, 0, 255, kStatusSignedFailure, row(40), 0},
      {"asked with the manufacturing byte refusing", 1, both, 0x8, kStatusSignedFailure, row(41), 0},
      {"the manufacturing byte unset (255)", 1, both, 255, 0, "", 1},
  };
  for (const PowerCase &c : kCases) {
    SCOPED_TRACE(c.name);
    // 99 is no level in the table, so finding it again after a refusal proves that the output was
    // left untouched.
    uint8_t level = 99;
    const VdRefusal r = vdPowerSavings(c.asked, c.ldOperations, c.mfc, &level);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.message, r.message);
    EXPECT_EQ(c.status == 0 ? c.level : 99, level);
  }
}

struct SizeCase {
  const char *name;
  // When given is false the rule receives a null request, which is a different input from a
  // request of zero blocks: the first yields the largest size, the second yields zero.
  bool given, remaining;
  // The request and the drive use different units. With 4096-byte blocks one drive block is 8
  // request blocks, so 8000 becomes 1000, and a remaining size of 5000 is printed as 40000. A
  // request of 3 would divide to 0 and is raised to 1.
  int64_t blocks;      // 512-byte blocks
  uint64_t largest;    // drive blocks
  uint16_t blockSize;
  int32_t status;
  // The refused row expects 77, the value the test puts in beforehand, because a refusal must not
  // write a size.
  uint64_t size;
  const char *remainingText;
};

const SizeCase kSizes[] = {
    {"none: the largest", false, false, 0, 5000, 512, 0, 5000, ""},
    {"REMAINING: the largest, its text in 512-byte blocks", true, true, 0, 5000, 512, 0, 5000, "5000"},
    {"REMAINING on 4 KB blocks", true, true, 0, 5000, 4096, 0, 5000, "40000"},
    {"a size in 512-byte blocks", true, false, 1234, 5000, 512, 0, 1234, ""},
    {"the same on 4 KB blocks", true, false, 8000, 5000, 4096, 0, 1000, ""},
    {"below one 4 KB block: one block", true, false, 3, 5000, 4096, 0, 1, ""},
    {"zero: zero (the planner's smallest)", true, false, 0, 5000, 512, 0, 0, ""},
    {"a block below 512 bytes counts as one", true, false, 700, 5000, 256, 0, 700, ""},
    {"the largest itself", true, false, 5000, 5000, 512, 0, 5000, ""},
    {"over the largest", true, false, 5001, 5000, 512, 13, 77, ""},
};

TEST(VdPlanRules, RequestedSizes) {
  for (const SizeCase &c : kSizes) {
    SCOPED_TRACE(c.name);
    const VdSizeRequest asked{c.remaining, c.blocks};
    uint64_t size = 77;
    std::string text;
    // A fresh size and text for each case keep a result of the previous one from passing as this
    // one's.
    const VdRefusal r = vdRequestedSize(c.given ? &asked : nullptr, c.largest, c.blockSize, &size, &text);
    EXPECT_EQ(c.status, r.status);
    if (c.status != 0) {
      EXPECT_EQ("Insufficient space.", r.message);
    }
    EXPECT_EQ(c.size, size);
    EXPECT_EQ(c.remainingText, text);
  }
}

TEST(VdPlanRules, AssociationRecords) {
  // The size is stored low byte first, 15 + 2 = 17. The ids start at byte 8 and take four bytes
  // each, which puts id 2 at byte 12 and leaves one zero byte at the end.
  const std::vector<uint8_t> record = vdAssociationRecord({0, 2});
  // size 15 + count, count, three reserved bytes, the ids, and the rest of the size zero.
  const std::vector<uint8_t> expected = {17, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0};
  EXPECT_EQ(expected, record);
  // Id 0 has to survive the round trip: it is a real drive id and not an end mark, so the reader
  // must go by the count and the size.
  EXPECT_EQ((std::vector<uint8_t>{0, 2}), vdAssociations(record.data()));
  EXPECT_EQ((std::vector<uint8_t>{}), vdAssociations(vdAssociationRecord({}).data()));

  // A size field that covers fewer ids than the count states: only those it covers.
  std::vector<uint8_t> shortened = vdAssociationRecord({4, 5, 6});
  // The full size for three ids is 15 + 3 = 18. Writing 16 into the low byte leaves 16 - 15 = 1 id
  // covered, while the count byte still says 3.
  shortened[0] = 16;
  EXPECT_EQ((std::vector<uint8_t>{4}), vdAssociations(shortened.data()));
  // A size below the header covers none.
  shortened[0] = 3;
  EXPECT_EQ((std::vector<uint8_t>{}), vdAssociations(shortened.data()));
}

TEST(VdPlanRules, PiTextTakesTheDataProtectionWord) {
  // The expected text is joined from the resource's own word, so the test holds whatever that word
  // is; the format must carry one %s for it.
  EXPECT_EQ(std::string("Controller does not support ") + Resource::getInstance()->strObjPi + ".",
            vdPiText("Controller does not support %s."));
}

// ---- the segment a drive in free space takes ----

constexpr uint64_t kUnit = 1048576;

// One RAID 1 array of drives 8 and 9: free, VD 5, free, VD 7, free; or, with VD 7 right
// behind VD 5, free, VD 5, VD 7, free.
nlohmann::json mirrorWithTwoDrives(bool adjacent) {
  // VD 5 fills units 1 to 2. VD 7 starts at unit 4, which leaves units 2 to 4 free between them,
  // or at unit 2, which leaves no gap.
  const uint64_t second = adjacent ? 2 * kUnit : 4 * kUnit;
  // VD 7 is listed before VD 5 although it lies further along the drives, so a result in the right
  // order must come from the start blocks and not from the order of this list.
  return {{"config",
           {{"arrays", {{{"ref", 0}, {"drives", {8, 9}}}}},
            {"lds", {{{"target_id", 7}, {"raid", 1}, {"spans", {{{"array", 0}, {"start", second}, {"blocks", kUnit}}}}},
                     {{"target_id", 5}, {"raid", 1}, {"spans", {{{"array", 0}, {"start", kUnit}, {"blocks", kUnit}}}}}}},
            {"spares", nlohmann::json::array()}}}};
}

class VdPlanSegments : public ModelTest {
 protected:
  // The segments of array 0 of the machine patched with `config`.
  ArrayList<ArraySpaceInfo *> *segmentsOf(const nlohmann::json &config) {
    // The patch has to be in the machine before the manager is built, and instances of an earlier
    // case are dropped in between; otherwise the loop could go on reading the previous layout.
    model_test::patchController(machine, config);
    RaidManager::deleteInstances();
    RaidManager *m = built();
    ArrayList<Array *> *arrays = nullptr;
    if (m == nullptr || m->getArrayList(&arrays) != 0 || arrays == nullptr || arrays->getCount() == 0) return nullptr;
    ArrayList<ArraySpaceInfo *> *list = nullptr;
    // The status is not looked at: a failed call leaves the list null, which the test asserts
    // against. The caller frees the list with Array::deleteSpaceList.
    arrays->get(0)->getSpaceInfoList(&list);
    return list;
  }
};

struct SegmentCase {
  const char *name;
  bool adjacent;
  // 255 means that no drive was named, and the first free segment is taken.
  uint8_t afterVd;
  int64_t start;  // the chosen segment's start block; -1: none
  // Tells the two empty results apart: an unknown VD 9 gives no segment and false, while VD 5 with
  // VD 7 right behind it gives no segment and true.
  bool occupied;
};

const SegmentCase kSegments[] = {
    {"the first free one", false, 255, 0, false},
    {"behind VD 5", false, 5, 2 * kUnit, false},
    {"behind VD 7, the last", false, 7, 5 * kUnit, false},
    {"behind a VD the array does not hold", false, 9, -1, false},
    {"behind VD 5, occupied by VD 7", true, 5, -1, true},
    {"behind VD 7, free again", true, 7, 3 * kUnit, false},
};

TEST_F(VdPlanSegments, TheSegmentADriveTakes) {
  for (const SegmentCase &c : kSegments) {
    SCOPED_TRACE(c.name);
    ArrayList<ArraySpaceInfo *> *list = segmentsOf(mirrorWithTwoDrives(c.adjacent));
    ASSERT_NE(nullptr, list);
    // Starts as the opposite of the expected value, so the case fails unless the function writes
    // the flag, for false as well as for true.
    bool occupied = !c.occupied;
    ArraySpaceInfo *chosen = vdChooseSegment(list, c.afterVd, &occupied);
    EXPECT_EQ(c.occupied, occupied);
    EXPECT_EQ(c.start, chosen != nullptr ? static_cast<int64_t>(chosen->getStartBlock()) : -1);
    if (chosen != nullptr) {
      // A segment with a virtual drive on it must not be handed out as free space.
      EXPECT_EQ(nullptr, chosen->getVd());
    }
    // The chosen segment comes out of this list, so the list is freed after the last look at it.
    Array::deleteSpaceList(list);
  }
}

// ---- the option record ----

VdRequest raid5(std::vector<int32_t> arrays = {3}) {
  VdRequest r;
  r.typedLevel = 5;
  r.typedLevelText = "5";
  // One entry for each drive list of the command, holding its number of drives: {3} is one list of
  // three, {2, 2} two lists of two.
  r.arraySizes = std::move(arrays);
  return r;
}

class VdPlanSettle : public ModelTest {
 protected:
  VdRefusal settle(const VdRequest &request, uint32_t oemId = 0) {
    // Each call makes a new planner, so no setting of an earlier request leaks into the next. It
    // is kept in a member so that the test can read the settings afterwards; a reference into the
    // previous planner's settings dies here.
    planner.reset(new VdPlanner(built(), oemId));
    return planner->settle(request);
  }
  std::unique_ptr<VdPlanner> planner;
};

struct RefusalCase {
  const char *name;
  VdRequest request;
  uint32_t oemId;
  int32_t status;
  // An empty message beside a failing status means that the wording is not fixed here; the loop
  // then just requires some text.
  std::string message;
  VdReport report;
};

// Takes the request by value, so the base request stays usable for further cases. It marks options
// as given and nothing more: one that carries a value, such as a strip size or a spare count,
// needs its field set as well.
VdRequest with(VdRequest r, std::initializer_list<VdRequest::Given> given) {
  for (VdRequest::Given g : given) r.set(g);
  return r;
}

TEST_F(VdPlanSettle, RefusalsInTheOrderTheyAreMet) {
  using G = VdRequest;
  VdRequest longName = raid5();
  longName.names = {"sixteen-letters!"};
  VdRequest fifteen = raid5();
  fifteen.names = {"fifteen-letters"};
  // Holds the escape byte 0x1b, which starts a terminal control sequence. The hex escape in the
  // literal ends at the bracket, since that is no hex digit.
  VdRequest control = raid5();
  control.names = {"db\x1b[2J"};
  // Breaks two rules at once, lists of 2 and 3 drives and a 16-letter name, so the message that
  // comes back shows which check runs first.
  VdRequest mismatch = raid5({2, 3});
  mismatch.names = {"sixteen-letters!"};
  // 5 drives in arrays of 2 leave one over, so no whole number of arrays fits.
  VdRequest perArray = raid5({5});
  perArray.pdPerArray = 2;
  VdRequest each = raid5({1});
  each.set(G::Each);
  // Level 0 removes the refusal that the plain each request meets, so in the rows built on this
  // one it is the added size or spare option that is refused.
  VdRequest eachR0 = each;
  eachR0.typedLevel = 0;
  eachR0.typedLevelText = "0";
  VdRequest bypass = with(raid5(), {G::CacheBypass});
  // 8 is the first value past the highest mode accepted, 7.
  bypass.cacheBypassMode = 8;
  VdRequest swift = with(raid5(), {G::SwiftKeep});
  swift.typedLevel = 6;
  swift.typedLevelText = "6";
  // The OEM number matters for two rows: forced write-back is refused under OEM 0, and always
  // write-back under OEM 2. The two accepted rows sit right at a limit or a refusal, a name of
  // exactly 15 letters and each on RAID 0.
  const RefusalCase kCases[] = {
      {"a plain RAID 5", raid5(), 0, 0, "", VdReport::Described},
      {"drive lists of different sizes, before the names", mismatch, 0, kStatusSignedFailure,
       "Array size mismatch", VdReport::Described},
      {"a name of 16 letters", longName, 0, kStatusSignedFailure, row(35), VdReport::Described},
      {"a name of 15 letters", fifteen, 0, 0, "", VdReport::Described},
      {"a name with a control character", control, 0, kStatusSignedFailure, row(123), VdReport::Described},
      {"wb and wt", with(raid5(), {G::WriteBack, G::WriteThrough}), 0, kStatusSignedFailure,
       "Invalid combination of caching option", VdReport::Described},
      {"ra and nora", with(raid5(), {G::ReadAhead, G::NoReadAhead}), 0, kStatusSignedFailure,
       "Invalid combination of caching option", VdReport::Described},
      {"fwb of another OEM", with(raid5(), {G::ForcedWriteBack}), 0, kStatusSignedFailure,
       "Unsupported writecache option", VdReport::Described},
      {"awb of OEM 2", with(raid5(), {G::AlwaysWriteBack}), 2, kStatusSignedFailure,
       "Unsupported writecache option", VdReport::Described},
      {"drives per array that divide no list", perArray, 0, kStatusSignedFailure,
       "PD per array doesn't match with the specifed arrays", VdReport::Described},
      {"each on another level than RAID 0", each, 0, kStatusSignedFailure,
       "Invalid attributes specified with option each", VdReport::Described},
      {"each with a size", with(eachR0, {G::Sizes}), 0, kStatusSignedFailure,
       "Invalid attributes specified with option each", VdReport::Described},
      {"each with spares", with(eachR0, {G::Spares}), 0, kStatusSignedFailure,
       "Invalid attributes specified with option each", VdReport::Described},
      {"each alone", eachR0, 0, 0, "", VdReport::Described},
      {"swiftkeep above RAID 5", swift, 0, kStatusSignedFailure, row(36), VdReport::Described},
      {"a cache bypass mode over 7", bypass, 0, kStatusSignedFailure, "", VdReport::Described},
  };
  for (const RefusalCase &c : kCases) {
    SCOPED_TRACE(c.name);
    const VdRefusal r = settle(c.request, c.oemId);
    EXPECT_EQ(c.status, r.status);
    if (c.status != 0 && !c.message.empty()) {
      EXPECT_EQ(c.message, r.message);
    }
    if (c.status != 0 && c.message.empty()) {
      EXPECT_FALSE(r.message.empty());
    }
    EXPECT_EQ(c.report, r.report);
  }
}

TEST_F(VdPlanSettle, TheArraysOfTheRecord) {
  struct Case {
    const char *name;
    std::vector<int32_t> lists;
    int32_t pdPerArray;
    int32_t arrays, perArray, total;
  };
  // Drives per array splits a single list: 6 drives at 3 each make 2 arrays, and the total stays
  // 6. Without it (0 here) each list is one array.
  const Case kCases[] = {
      {"one list", {3}, 0, 1, 3, 3},
      {"two lists", {2, 2}, 0, 2, 2, 4},
      {"one list in arrays of two", {4}, 2, 2, 2, 4},
      {"drives per array of one list", {6}, 3, 2, 3, 6},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    VdRequest r = raid5(c.lists);
    r.pdPerArray = c.pdPerArray;
    // The count takes both the field and its given mark; rows with 0 leave the mark off, as a
    // command without the option would.
    if (c.pdPerArray > 0) r.set(VdRequest::PdPerArray);
    ASSERT_EQ(0, settle(r).status);
    EXPECT_EQ(c.arrays, planner->settings().arrayCount);
    EXPECT_EQ(c.perArray, planner->settings().pdPerArray);
    EXPECT_EQ(c.total, planner->settings().totalPdCount);
    EXPECT_EQ(VX_PRL_RAID5, planner->settings().raidLevel);
  }
}

TEST_F(VdPlanSettle, TheStripCodeOfTheRequest) {
  struct Case {
    const char *name;
    int64_t kb;
    uint8_t code;
    int32_t error;
  };
  // The code is the power of two of the strip in 512-byte blocks: 64 KB is 128 blocks, code 7, and
  // 8 KB is 16 blocks, code 4. 96 KB is 192 blocks, 64 times 3, which halves evenly six times and
  // leaves 3, hence code 6 together with error 3.
  const Case kCases[] = {
      {"64 KB", 64, 7, 0},
      {"8 KB", 8, 4, 0},
      {"96 KB is no strip size", 96, 6, 3},
      {"0: none", 0, 255, 0},
      {"65535: none", 65535, 255, 0},
      {"over the controller's largest", 1ll << 30, 255, 3},
      {"negative", -64, 255, 3},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    VdRequest r = with(raid5(), {VdRequest::Strip});
    r.stripKB = c.kb;
    // A bad strip size does not fail the settling; it is stored as an error in the record. The
    // refusal comes on the way to a plan, as the new group refusals below show.
    ASSERT_EQ(0, settle(r).status);
    EXPECT_EQ(c.code, planner->settings().stripCode);
    EXPECT_EQ(c.error, planner->settings().stripSizeErr);
  }
}

TEST_F(VdPlanSettle, ThePoliciesOfTheRequest) {
  using G = VdRequest;
  struct Case {
    const char *name;
    VdRequest request;
    uint8_t write, read, io, exclusive;
  };
  VdRequest pdCacheOn = with(raid5(), {G::WriteThrough});
  pdCacheOn.pdCache = 1;
  ASSERT_EQ(0, settle(raid5()).status);
  // Has to be a copy, because the next settle replaces the planner that owns the settings.
  const VdSettings defaults = planner->settings();
  // Each row asks for one policy and expects the others at the defaults, so an option that
  // disturbs a neighbouring policy is caught. Write-through is 1 and write-back 0; no read-ahead
  // is 2 and read-ahead 0; direct is 1 and cached 0.
  const Case kCases[] = {
      {"wt", with(raid5(), {G::WriteThrough}), 1, defaults.readPolicy, 1, 0},
      {"wb", with(raid5(), {G::WriteBack}), 0, defaults.readPolicy, 1, 0},
      {"nora", with(raid5(), {G::NoReadAhead}), defaults.writePolicy, 2, 1, 0},
      {"ra", with(raid5(), {G::ReadAhead}), defaults.writePolicy, 0, 1, 0},
      {"cached", with(raid5(), {G::CachedIo}), defaults.writePolicy, defaults.readPolicy, 0, 0},
      {"direct", with(raid5(), {G::DirectIo}), defaults.writePolicy, defaults.readPolicy, 1, 0},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0, settle(c.request).status);
    EXPECT_EQ(c.write, planner->settings().writePolicy);
    EXPECT_EQ(c.read, planner->settings().readPolicy);
    EXPECT_EQ(c.io, planner->settings().ioPolicy);
    EXPECT_EQ(c.exclusive, planner->settings().exclusiveAccess);
    EXPECT_EQ(0, planner->settings().forceWriteBack);
  }
  ASSERT_EQ(0, settle(pdCacheOn).status);
  EXPECT_EQ(1, planner->settings().pdCachePolicy);
}

TEST_F(VdPlanSettle, ExclusiveAccessOfAControllerWithoutClusterIsPrintedAtOnce) {
  const VdRefusal r = settle(with(raid5(), {VdRequest::Exclusive}));
  EXPECT_EQ(kStatusSignedFailure, r.status);
  // The status is the same as for most refusals in the table above, so the report kind is what
  // tells this one, already printed, from those still to be described.
  EXPECT_EQ(VdReport::Printed, r.report);
  EXPECT_FALSE(r.message.empty());
}

// ---- the arrays and the plans, on four fresh drives (slots 8-11) ----

class VdPlans : public ModelTest {
 protected:
  // The fixture is written in the constructor so that the manager, which the tests build later,
  // reads four unconfigured drives.
  VdPlans() { machine.writeFile(test_support::fileText(test_support::fixturePath("cfg_unconfigured.json"))); }

  PhysicalDevice *drive(int slot) {
    EnclSlotId address(252, static_cast<uint8_t>(slot));
    return manager()->getPd(&address);
  }
  // A planner with its record settled and its arrays built from the slots, array by array,
  // as the processor resolves the command's drives: the first refusal.
  VdRefusal arrays(const VdRequest &request, const std::vector<std::vector<int>> &slots) {
    planner.reset(new VdPlanner(built(), 0));
    // A refusal converts to true, so each of these lines hands back the first one met and skips
    // the rest. The order is fixed: settle the record, clear and start the arrays, then open, fill
    // and close each array, and finish once at the end.
    if (VdRefusal r = planner->settle(request)) return r;
    planner->clearArrays();
    // -99 is a status no test expects, so a failed start cannot pass for one of the planner's own
    // refusals.
    if (!planner->startArrays()) return VdRefusal::bare(-99);
    for (const std::vector<int> &array : slots) {
      if (VdRefusal r = planner->openArray()) return r;
      for (int slot : array) {
        if (VdRefusal r = planner->addArrayDrive(drive(slot))) return r;
      }
      if (VdRefusal r = planner->closeArray()) return r;
    }
    return planner->finishArrays();
  }
  // The same walked on to a plan of a new drive group.
  VdRefusal newGroup(const VdRequest &request, const std::vector<std::vector<int>> &slots, VdPlan *plan,
                     bool keepsId = true) {
    // The plan is filled by the last call alone. A refusal in any check before it returns with the
    // plan as the caller made it, which is why the refusal tests can expect empty steps.
    if (VdRefusal r = arrays(request, slots)) return r;
    if (VdRefusal r = planner->checkCommon()) return r;
    if (VdRefusal r = planner->checkStripCode()) return r;
    DiskGroup *group = nullptr;
    if (VdRefusal r = planner->findGroup(&group, planner->r1eFlag(), true)) return r;
    // Fresh drives belong to no drive group; a group found here would call for a plan in its free
    // space instead.
    EXPECT_EQ(nullptr, group);
    if (VdRefusal r = planner->checkFreshAllowed()) return r;
    return planner->planNewGroup(controller.get(), keepsId, plan);
  }

  std::unique_ptr<VdPlanner> planner;
};

TEST_F(VdPlans, ArrayRefusals) {
  VdRequest all = raid5();
  // Asking for all drives and also listing three is refused before any plan is made.
  all.allDrives = true;
  VdRefusal r = arrays(all, {{8, 9, 10}});
  EXPECT_EQ(kStatusSignedFailure, r.status);
  EXPECT_EQ(row(22), r.message);

  // Fewer drives than the array takes: the bare status, the description left to the caller.
  r = arrays(raid5({3}), {{8, 9}});
  EXPECT_EQ(12, r.status);
  EXPECT_EQ(VdReport::Bare, r.report);

  ASSERT_EQ(0, arrays(raid5({3}), {{8, 9, 10}}).status);
  // In this fixture the device ids are not the slot numbers: slots 8, 9 and 10 hold devices 16, 17
  // and 18.
  EXPECT_EQ((std::vector<uint16_t>{16, 17, 18}), model_test::deviceIds(planner->arrays()->get(0)));
  EXPECT_FALSE(planner->anySsd());
  EXPECT_FALSE(planner->allSsd());
}

TEST_F(VdPlans, OneSpanOfASpannedLevelIsRefusedByTheCommonChecks) {
  VdRequest r50;
  r50.typedLevel = 50;
  r50.typedLevelText = "50";
  r50.arraySizes = {3};
  // Building the arrays accepts a single array for level 50; the span count is judged in the
  // common checks, so skipping those would let the request through.
  ASSERT_EQ(0, arrays(r50, {{8, 9, 10}}).status);
  const VdRefusal r = planner->checkCommon();
  EXPECT_EQ(30, r.status);
  EXPECT_EQ("Cannot create configuration with 1 span", r.message);
}

struct StepCase {
  const char *name;
  // An initializer_list does not own its elements. They live as long as the table that is
  // brace-initialised with them, so a copy of a case must not outlive that table.
  std::initializer_list<VdRequest::Given> given;
  bool keepsId;
  std::vector<VdStep> steps;
};

TEST_F(VdPlans, TheStepsOfANewGroup) {
  using S = VdStep;
  // Order is the rule here: spares are taken before the commit, so that they are part of what is
  // committed, and associating comes after it. Without a kept id the associate step is dropped,
  // although the cache pool was asked for.
  const StepCase kCases[] = {
      {"plain", {}, true, {S::SpinUp, S::Commit}},
      {"with spares", {VdRequest::Spares}, true, {S::TakeSpares, S::SpinUp, S::Commit}},
      {"joining the cache pool", {VdRequest::CacheVd}, true, {S::SpinUp, S::Commit, S::Associate}},
      {"joining the cache pool, its id not kept", {VdRequest::CacheVd}, false, {S::SpinUp, S::Commit}},
  };
  for (const StepCase &c : kCases) {
    SCOPED_TRACE(c.name);
    VdRequest r = with(raid5(), c.given);
    if (r.has(VdRequest::Spares)) r.spares = 1;
    VdPlan plan;
    ASSERT_EQ(0, newGroup(r, {{8, 9, 10}}, &plan, c.keepsId).status);
    EXPECT_EQ(VdRoad::NewGroup, plan.road);
    EXPECT_EQ(c.steps, plan.steps);
    EXPECT_EQ(512, plan.blockSize);
    ASSERT_NE(nullptr, plan.vd);
    EXPECT_NE(nullptr, plan.spans);
    EXPECT_TRUE(plan.remainingText.empty());
  }
}

TEST_F(VdPlans, SparesAreTakenOnceACommand) {
  VdRequest r = with(raid5(), {VdRequest::Spares});
  r.spares = 1;
  VdPlan plan;
  ASSERT_EQ(0, newGroup(r, {{8, 9, 10}}, &plan).status);
  ASSERT_EQ(VdStep::TakeSpares, plan.steps.front());
  ASSERT_EQ(1, planner->startSpares());
  // A spare of the virtual drive's block size is taken; it is counted when they are all in.
  ASSERT_EQ(0, planner->takeSpare(&plan, drive(11)).status);
  planner->endSpares(&plan);
  EXPECT_EQ(1, plan.vd->getSpareCount());
  ASSERT_NE(nullptr, plan.vd->getSpareList());
  EXPECT_EQ(1, plan.vd->getSpareList()->getCount());

  VdPlan next;
  // Calls the planner directly, since newGroup would replace it and lose the memory that the
  // spares are gone. The request still carries the spares option, yet the second plan has no step
  // for it.
  ASSERT_EQ(0, planner->planNewGroup(controller.get(), true, &next).status);
  EXPECT_EQ((std::vector<VdStep>{VdStep::SpinUp, VdStep::Commit}), next.steps);
}

TEST_F(VdPlans, TheSizeOfANewGroup) {
  VdRequest remaining = with(raid5(), {VdRequest::Sizes});
  remaining.sizes = {VdSizeRequest{true, 0}};
  VdPlan plan;
  ASSERT_EQ(0, newGroup(remaining, {{8, 9, 10}}, &plan).status);
  uint64_t largest = 0, size = 0;
  ASSERT_EQ(0u, plan.vd->getMaxVdSize(&largest));
  plan.vd->getSize(&size);
  // No conversion is needed, because these drives have 512-byte blocks and the text counts in the
  // same unit.
  EXPECT_EQ(std::to_string(largest), plan.remainingText);
  EXPECT_EQ(largest, size);

  VdRequest over = with(raid5(), {VdRequest::Sizes});
  // 2 to the power of 40 blocks of 512 bytes is 512 TiB, far more than three drives hold. The ll
  // suffix is needed, as the shift would overflow a 32-bit int.
  over.sizes = {VdSizeRequest{false, 1ll << 40}};
  VdPlan refused;
  const VdRefusal r = newGroup(over, {{8, 9, 10}}, &refused);
  EXPECT_EQ(13, r.status);
  EXPECT_EQ("Insufficient space.", r.message);
  // A refused size must leave no steps behind, or a caller that walks the plan could commit a
  // drive that was turned down.
  EXPECT_TRUE(refused.steps.empty());
}

TEST_F(VdPlans, RefusalsOfANewGroup) {
  struct Case {
    const char *name;
    VdRequest request;
    std::vector<std::vector<int>> slots;
    int32_t status;
    std::string message;
  };
  VdRequest r6 = raid5();
  r6.typedLevel = 6;
  r6.typedLevelText = "6";
  r6.arraySizes = {2};
  VdRequest badStrip = with(raid5(), {VdRequest::Strip});
  badStrip.stripKB = 96;
  VdRequest unlisted = with(raid5(), {VdRequest::Strip});
  // 1 KB is two blocks, a proper power of two, so it passes as a strip size and fails on what the
  // controller supports. 96 KB fails earlier, with another status and text.
  unlisted.stripKB = 1;
  const Case kCases[] = {
      {"RAID 6 on two drives", r6, {{8, 9}}, kStatusSignedFailure, "Cannot create configuration with 2 drives"},
      {"a strip that is no strip size", badStrip, {{8, 9, 10}}, 3, "Un-supported strip size"},
      {"a strip the controller does not keep", unlisted, {{8, 9, 10}}, kStatusSignedFailure,
       "Controller Doesn't support the given Strip size\n"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    VdPlan plan;
    const VdRefusal r = newGroup(c.request, c.slots, &plan);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.message, r.message);
    EXPECT_TRUE(plan.steps.empty());
  }
}

// ---- a plan in the free space of a drive group ----

class VdFreeSpacePlans : public VdPlanSegments {
 protected:
  // Drive group 0 of the machine patched with `config`, the planner settled on the request
  // and its arrays the drives of slots 8 and 9 (drive ids 8 and 9 of the fixture).
  DiskGroup *group(const nlohmann::json &config, const VdRequest &request) {
    // As in segmentsOf, the patch comes first and old instances go before the manager is built,
    // since the test calls this once for each case.
    model_test::patchController(machine, config);
    RaidManager::deleteInstances();
    RaidManager *m = built();
    planner.reset(new VdPlanner(m, 0));
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed settle is
    // recorded here and the null return below is left for the caller to assert on.
    EXPECT_EQ(0, planner->settle(request).status);
    ArrayList<DiskGroup *> *groups = nullptr;
    if (m->getDgList(&groups) != 0 || groups == nullptr || groups->getCount() == 0) return nullptr;
    return groups->get(0);
  }
  std::unique_ptr<VdPlanner> planner;
};

VdRequest raid1() {
  VdRequest r;
  r.typedLevel = 1;
  r.typedLevelText = "1";
  // Two drives, to match the two-drive mirror of the patched configuration.
  r.arraySizes = {2};
  return r;
}

TEST_F(VdFreeSpacePlans, TheStepsAndTheSegment) {
  struct Case {
    const char *name;
    bool adjacent;
    std::initializer_list<VdRequest::Given> given;
    uint8_t afterVd;
    int32_t status;
    std::vector<VdStep> steps;
  };
  using S = VdStep;
  // No plan in free space has a spin-up step, unlike those of a new group. Associating still
  // follows the commit, and an occupied place behind VD 5 gives status 3 and no steps.
  const Case kCases[] = {
      {"in the first free segment", false, {}, 255, 0, {S::Commit}},
      {"behind VD 5", false, {VdRequest::AfterVd}, 5, 0, {S::Commit}},
      {"joining the cache pool", false, {VdRequest::CacheVd}, 255, 0, {S::Commit, S::Associate}},
      {"behind VD 5, occupied", true, {VdRequest::AfterVd}, 5, 3, {}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    DiskGroup *g = group(mirrorWithTwoDrives(c.adjacent), with(raid1(), c.given));
    ASSERT_NE(nullptr, g);
    VdPlan plan;
    // The third argument is the index of the virtual drive within the command, 0 for the first.
    // The drive to follow is passed apart from the AfterVd mark, with 255 for none.
    const VdRefusal r = planner->planFreeSpace(controller.get(), g, 0, c.afterVd, &plan);
    EXPECT_EQ(c.status, r.status);
    if (c.status == 3) {
      EXPECT_EQ(row(42), r.message);
    }
    // Checked for the refused case too: the road is set before the segment is chosen, so it does
    // not show that the plan can be carried out.
    EXPECT_EQ(VdRoad::FreeSpace, plan.road);
    EXPECT_EQ(c.steps, plan.steps);
  }
}

TEST_F(VdFreeSpacePlans, RemainingTakesTheSegmentsSize) {
  VdRequest r = with(raid1(), {VdRequest::Sizes});
  // Sizes and names are matched by position. Planning index 1 must take the remaining size and the
  // name "second"; a planner stuck on the first entry would ask for 1000 blocks and leave the text
  // empty.
  r.sizes = {VdSizeRequest{false, 1000}, VdSizeRequest{true, 0}};
  r.names = {"first", "second"};
  DiskGroup *g = group(mirrorWithTwoDrives(false), r);
  ASSERT_NE(nullptr, g);
  VdPlan plan;
  ASSERT_EQ(0, planner->planFreeSpace(controller.get(), g, 1, 255, &plan).status);
  uint64_t largest = 0;
  plan.vd->getMaxVdSize(&largest);
  // The largest size counts drive blocks and the text 512-byte blocks, so it is scaled by the
  // block size over 512, a factor of 1 or 8 for drives of 512 or 4096 bytes.
  EXPECT_EQ(std::to_string(largest * (plan.blockSize / 512)), plan.remainingText);
  const char *name = nullptr;
  plan.vd->getName(&name);
  EXPECT_STREQ("second", name);
}

}  // namespace

}  // namespace vd_plan_test
