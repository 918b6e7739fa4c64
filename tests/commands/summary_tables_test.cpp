// The controller summary's tables: the missing-drive walk over a raw configuration record, the
// drive order, the status row and the count of property keywords.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/controller/summary_tables.h"
#include "commands/controller/sw_ct_pr_cp.h"
#include "core/run_flags.h"
#include "dispatch/cp_controller.h"
#include "tests/dispatch/dispatch_test_support.h"
#include "tests/model/model_test_support.h"
#include "wire/vki/vx_cfg_data.h"

namespace summary_tables_test {

namespace {

// The count in use is kept apart from the entries written, so that a record can claim fewer or
// more drives than it lists.
struct ArraySpec {
  uint64_t size;
  uint16_t inUse;                 // as the record states it
  std::vector<uint16_t> devices;  // the entries written
};

// A configuration record of the given arrays; `statedArrays` overrides the header's count,
// `statedSize` the record size it names.
std::vector<uint8_t> configOf(const std::vector<ArraySpec> &arrays, bool extended,
                              int statedArrays = -1, int statedSize = -1) {
  const size_t recordSize = extended ? sizeof(VX_ARRAY_EXT) : sizeof(VX_ARRAY);
  const size_t entrySize = extended ? sizeof(VX_ARRAY_EXT_PD) : sizeof(VX_ARRAY_PD);
  // The bytes start as zero, so an entry that is not written reads as device 0 and not as 0xFFFF:
  // a walk that strays into one does not report it as missing.
  std::vector<uint8_t> bytes(sizeof(VX_CONFIG_DATA) + arrays.size() * recordSize, 0);
  VX_CONFIG_DATA header = {};
  header.array_count = static_cast<uint16_t>(statedArrays < 0 ? arrays.size() : statedArrays);
  // This size is the one sign of the layout that the walk gets: findMissingDrives is given the
  // bytes and their length, but no flag for standard or extended.
  header.array_size = static_cast<uint16_t>(statedSize < 0 ? recordSize : statedSize);
  std::memcpy(bytes.data(), &header, sizeof header);
  for (size_t a = 0; a < arrays.size(); ++a) {
    uint8_t *record = bytes.data() + sizeof header + a * recordSize;
    std::memcpy(record, &arrays[a].size, 8);
    if (extended) {
      // The extended layout counts in two bytes, the standard one in a single byte. A count of
      // 65535 can therefore be stated only in an extended record, while 255 is the most a standard
      // one can hold.
      std::memcpy(record + 8, &arrays[a].inUse, 2);
    } else {
      record[8] = static_cast<uint8_t>(arrays[a].inUse);
    }
    for (size_t e = 0; e < arrays[a].devices.size(); ++e) {
      // In both layouts the entries begin at byte 32 and open with the two-byte device id; only
      // the step between them differs. No more than 32 devices may be given, or they would run
      // past the record.
      std::memcpy(record + 32 + e * entrySize, &arrays[a].devices[e], 2);
    }
  }
  return bytes;
}

struct Found {
  uint16_t array;
  uint8_t row;
  uint64_t size;
  bool operator==(const Found &o) const {
    return array == o.array && row == o.row && size == o.size;
  }
};

// The length is separate from the vector's size, so a shortened record can be claimed while the
// bytes behind it remain. A walk that ignored the length would then report a drive too many
// instead of reading outside the buffer.
std::vector<Found> walk(const std::vector<uint8_t> &config, size_t length) {
  std::vector<Found> out;
  for (const _PD_INCFG &d : findMissingDrives(config.data(), length)) {
    out.push_back({d.arrayIndex, d.rowIndex, d.arraySize});
  }
  return out;
}

const uint16_t M = 0xFFFF;  // missing

// All 32 entries of array 0 missing.
std::vector<Found> everyRow(uint64_t size) {
  // The array index is fixed at 0 and the rows run from 0 to 31, in the order in which the walk
  // has to report them.
  std::vector<Found> rows;
  for (uint8_t i = 0; i < 32; ++i) rows.push_back({0, i, size});
  return rows;
}

struct MissingCase {
  const char *name;
  std::vector<ArraySpec> arrays;
  bool extended;
  int statedArrays;
  long trimBytes;  // bytes cut off the end of the record
  std::vector<Found> expected;
  int statedSize = -1;  // the array record size the header names, when not the layout's
};

TEST(SummaryMissingDrives, WalkTable) {
  const std::vector<uint16_t> all(32, M);
  // 2147483648 blocks of 512 bytes make the 1 TiB of the first case. In the second, a count of 2
  // admits rows 0 and 1, so the missing entry in row 2 is passed over. Counts of 255 and 65535 are
  // both cut to 32 rows. With 400 arrays stated, the walk stops after the one that the length
  // covers; cutting a single byte drops the second array whole.
  const std::vector<MissingCase> cases = {
      {"one missing drive of a 1 TiB array", {{2147483648ull, 3, {8, 9, M}}}, false, -1, 0,
       {{0, 2, 2147483648ull}}},
      {"entries past the count in use are not read", {{100, 2, {M, 9, M}}}, false, -1, 0,
       {{0, 0, 100}}},
      {"second array, extended layout", {{10, 2, {8, 9}}, {20, 3, {10, M, 12}}}, true, -1, 0,
       {{1, 1, 20}}},
      // A controller that supports the extended layout may still answer standard records.
      {"second array, standard layout", {{10, 2, {8, 9}}, {20, 3, {10, M, 12}}}, false, -1, 0,
       {{1, 1, 20}}},
      {"records too small for either layout", {{7, 1, {M}}}, false, -1, 0, {}, 100},
      {"a count in use above the record's 32 entries", {{5, 255, all}}, false, -1, 0,
       everyRow(5)},
      {"an extended count of 65535", {{5, 65535, all}}, true, -1, 0,
       everyRow(5)},
      {"more arrays stated than held", {{7, 1, {M}}}, false, 400, 0, {{0, 0, 7}}},
      {"an array cut short is not read", {{7, 1, {M}}, {8, 1, {M}}}, false, -1, 1, {{0, 0, 7}}},
      {"a record shorter than its header", {{7, 1, {M}}}, false, -1, 300, {}},
  };
  for (const MissingCase &c : cases) {
    const std::vector<uint8_t> config =
        configOf(c.arrays, c.extended, c.statedArrays, c.statedSize);
    const size_t length = config.size() - static_cast<size_t>(c.trimBytes);
    EXPECT_EQ(c.expected, walk(config, length)) << c.name;
  }
}

// The length claims 4096 bytes, so the null pointer itself has to be noticed; a check of the
// length alone would let it through.
TEST(SummaryMissingDrives, NoRecord) { EXPECT_TRUE(findMissingDrives(nullptr, 4096).empty()); }

TEST(SummaryStatusRow, SuccessAndFailure) {
  json::Object ok;
  buildSummaryStatusRow(2, 0, "ignored", ok);
  EXPECT_EQ("-", static_cast<json::String &>(ok["ErrMsg"]).Value());
  EXPECT_EQ("Success", static_cast<json::String &>(ok["Status"]).Value());

  json::Object failed;
  // The code is unsigned on the way in and signed in the row: 0xFFFFFFFF is shown as -1.
  buildSummaryStatusRow(0, 0xFFFFFFFF, "Failed to get BBU Information", failed);
  EXPECT_EQ("Failed", static_cast<json::String &>(failed["Status"]).Value());
  EXPECT_EQ(-1, failed["ErrCd"].ConvertTo<json::Long>().Value());
  EXPECT_EQ("Failed to get BBU Information", static_cast<json::String &>(failed["ErrMsg"]).Value());
  // A second call replaces the members in place.
  buildSummaryStatusRow(0, 0, "", failed);
  // The row held a failure before this call. Four members, and not eight, show that the old ones
  // were overwritten and none was added twice.
  EXPECT_EQ(4u, failed.getCount());
  EXPECT_EQ("Success", static_cast<json::String &>(failed["Status"]).Value());
}

struct KeywordCase {
  const char *name;
  std::vector<uint16_t> keys;
  uint32_t properties;
};

TEST(SummaryKeywords, OnlyPropertyKeywordsCount) {
  const std::vector<KeywordCase> cases = {
      {"controller only", {TOKEN_OBJ_CONTROLLER}, 0},
      {"with a log file", {TOKEN_OBJ_CONTROLLER, TOKEN_LOG_FILE}, 0},
      {"with vxonly", {TOKEN_OBJ_CONTROLLER, TOKEN_VXONLY}, 0},
      {"both", {TOKEN_OBJ_CONTROLLER, TOKEN_LOG_FILE, TOKEN_VXONLY}, 0},
      {"one keyword", {TOKEN_OBJ_CONTROLLER, TOKEN_REBUILDRATE, TOKEN_LOG_FILE}, 1},
      {"two keywords", {TOKEN_OBJ_CONTROLLER, TOKEN_REBUILDRATE, TOKEN_SECUREERASE}, 2},
      {"nothing at all", {}, 0},
  };
  for (const KeywordCase &c : cases) {
    std::vector<KeyValue> items;
    for (uint16_t key : c.keys) items.emplace_back(key, "");
    LinkedList<KeyValue *> list;
    // The list keeps pointers into items, so the vector must be complete before the first is
    // taken; growing it later could move the elements and leave the pointers dangling.
    for (KeyValue &item : items) list.insert(list.end(), &item);
    // 99 is no index that could come back here, so the check below also proves that the value was
    // written, even for an empty list.
    uint32_t first = 99;
    EXPECT_EQ(c.properties, SwCtPrCp::countPropertyKeywords(KeyValueList(&list), &first)) << c.name;
    // The index points just past the leading controller keyword, whether or not a property
    // follows: it is 1 for a controller alone as well as for one followed by a log file.
    EXPECT_EQ(c.keys.empty() ? 0u : 1u, first) << c.name;
  }
}

class SummaryDriveOrder : public model_test::ModelTest {};

TEST_F(SummaryDriveOrder, UnreadableDrivesGoLast) {
  RaidManager *rm = built();
  ASSERT_NE(nullptr, rm);
  ArrayList<PhysicalDevice *> *drives = nullptr;
  ASSERT_EQ(0u, rm->getPdList(&drives));
  ASSERT_GE(drives->getCount(), 4);
  // Slots 3 and 1 of one enclosure, with two drives that cannot be placed among them.
  PhysicalDevice *slot1 = nullptr;
  PhysicalDevice *slot3 = nullptr;
  for (uint16_t i = 0; i < drives->getCount(); ++i) {
    // Reset for each drive, so one whose slot is not filled in matches neither 1 nor 3 and cannot
    // inherit the slot of the drive before it.
    uint8_t slot = 0xFF;
    drives->get(i)->getSlotNumber(&slot);
    if (slot == 1) slot1 = drives->get(i);
    if (slot == 3) slot3 = drives->get(i);
  }
  ASSERT_NE(nullptr, slot1);
  ASSERT_NE(nullptr, slot3);
  ArrayList<PhysicalDevice *> list;
  // Null pointers play the drives that cannot be placed. They stand before and between the real
  // ones, and the slots are in falling order, so the list is wrong in every position until it is
  // sorted.
  for (PhysicalDevice *pd : {static_cast<PhysicalDevice *>(nullptr), slot3,
                             static_cast<PhysicalDevice *>(nullptr), slot1}) {
    list.add(pd);
  }
  list.sort(pdSortFunc);
  EXPECT_EQ(slot1, list.get(0));
  EXPECT_EQ(slot3, list.get(1));
  EXPECT_EQ(nullptr, list.get(2));
  EXPECT_EQ(nullptr, list.get(3));
  // The comparison gets pointers to the list's elements, hence the address of a null pointer. Two
  // such drives must compare equal; if each came after the other, the order would contradict
  // itself.
  PhysicalDevice *none = nullptr;
  EXPECT_EQ(0, pdSortFunc(&none, &none));
  EXPECT_LT(pdSortFunc(&slot1, &slot3), 0);
  EXPECT_GT(pdSortFunc(&slot3, &slot1), 0);
}

TEST_F(SummaryDriveOrder, TablesUnderTheAlternateTerms) {
  RaidManager *rm = built();
  ASSERT_NE(nullptr, rm);
  // The alternate terms rename the table in the summary alone; the full listing keeps PD LIST even
  // with the flag set.
  const struct {
    bool alternate;
    SummaryTableMode mode;
    const char *table;
  } cases[] = {
      {false, SummaryTableMode::SUMMARY, "PD LIST"},
      {true, SummaryTableMode::SUMMARY, "Drive LIST"},
      {true, SummaryTableMode::SHOW_ALL, "PD LIST"},
  };
  for (const auto &c : cases) {
    altTerminology = c.alternate;
    json::Object response;
    EXPECT_EQ(0, (SummaryTables{response, c.mode}.physicalDrives(rm)));
    // The flag is global, so it is put back before the checks and no later test runs under the
    // alternate terms. The names are then compared in order, which fixes the place of the table
    // too.
    altTerminology = false;
    std::vector<std::string> names;
    for (const json::Object::Member &m : response) names.push_back(m.name);
    EXPECT_EQ((std::vector<std::string>{"Physical Drives", c.table, json::kLegacyMessage}), names)
        << c.table;
  }
}

}  // namespace

namespace {

// Serves as the maker of RaidManager, so that asking for a controller's manager yields none.
RaidManager *noManager(Controller *) { return nullptr; }

class SummaryWithoutModel : public dispatch_test::DispatchTest {
 protected:
  test_support::EmulatedMachine machine;
  test_support::TestController controller;
};

}  // namespace

TEST_F(SummaryWithoutModel, AMissingRaidManagerIsAFailure) {
  // Existing managers are dropped before the maker is replaced; one that was already built could
  // otherwise be handed out and the maker never asked.
  RaidManager::deleteInstances();
  RaidManager::setMaker(&noManager);
  QenSasHwrCpController cp(controller.get(), nullptr);
  SwCtPrCp processor(CP_KIND_QEN_SAS_HWR);
  // The response goes to standard output, so it is captured around the call alone. The capture
  // ends before the checks, and their messages are printed as usual.
  testing::internal::CaptureStdout();
  const int32_t result = processor.process(&cp, nullptr);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(0, result);
  EXPECT_NE(std::string::npos, out.find("\"Status\" : \"Failure\"")) << out;
  EXPECT_NE(std::string::npos, out.find("Failed to Communicate with the Controller")) << out;
}

}  // namespace summary_tables_test
