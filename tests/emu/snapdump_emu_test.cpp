// The emulated controller's snapdumps: the settings record, the directory and data forms of
// the data request, deletion and the on-demand snapdump; and the fault matched by mailbox
// bytes that tests of the download use.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "emu/vki/ctrl/snapdump.h"
#include "tests/data/ctrl_data_support.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "wire/vki/ctrl_dumps.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/opcodes.h"

namespace snapdump_emu_test {

using test_support::DcmdAnswer;
using test_support::sendRawDcmd;

namespace {

// 70000 bytes take three requests of length 32768, 10 bytes take one. The ids leave a gap, so 5 is
// unknown and the next new id is 10.
const nlohmann::json kEntries = nlohmann::json::array(
    {{{"id", 4}, {"time", {2024, 3, 5, 7, 8, 9}}, {"trigger", 1}, {"type", 1}, {"size", 70000}},
     {{"id", 9}, {"time", {2023, 12, 31, 23, 59, 58}}, {"trigger", 2}, {"type", 2}, {"size", 10}}});

class EmuSnapdump : public ::testing::Test {
 protected:
  // Two entries under a save count of 3 leave room for one more before the oldest has to go. The
  // data test makes its expected bytes from the same seed, 77.
  void SetUp() override {
    machine.edit([](nlohmann::json &m) {
      m["ports"][1]["controller"]["snapdump"] = {{"save_count", 3}, {"delay_ocr", 20},
                                                 {"seed", 77}, {"entries", kEntries}};
    });
  }
  nlohmann::json snapdump() { return machine.state()["ports"][1]["controller"]["snapdump"]; }
  // Byte 0 chooses the form, 2 for data where the directory requests send 1; byte 1 is the id and
  // bytes 4 to 7 the offset.
  static std::vector<uint8_t> dataMailbox(uint8_t id, uint32_t offset) {
    std::vector<uint8_t> mailbox(12, 0);
    mailbox[0] = 2;
    mailbox[1] = id;
    std::memcpy(&mailbox[4], &offset, 4);
    return mailbox;
  }
  static uint32_t payloadLength(const DcmdAnswer &a) {
    uint32_t n = 0;
    std::memcpy(&n, a.data.data() + offsetof(SnapDumpDataChunk, length), 4);
    return n;
  }
  test_support::EmulatedMachine machine;
};

}  // namespace

// Length 40 has room for one entry, yet the count still says 2, so a caller can tell that more are
// there. The second entry starts at byte 40, and 40 + 32 = 72 bytes hold both.
TEST_F(EmuSnapdump, TheDirectoryHoldsTheCountAndTheEntriesTheLengthHasRoomFor) {
  DcmdAnswer one = sendRawDcmd(VX_DCMD_CTRL_SNAPDUMP_GET_DATA, {1}, 40);
  ASSERT_EQ(0, one.status);
  SnapDumpHdrList list;
  std::memcpy(&list, one.data.data(), sizeof list);
  EXPECT_EQ(2, list.count);
  EXPECT_EQ(4, list.entry[0].id);
  EXPECT_EQ(2024, list.entry[0].year);
  EXPECT_EQ(9, list.entry[0].second);
  EXPECT_EQ(1, list.entry[0].trigger);
  EXPECT_EQ(1, list.entry[0].content_type);
  EXPECT_EQ(70000u, list.entry[0].size);

  DcmdAnswer both = sendRawDcmd(VX_DCMD_CTRL_SNAPDUMP_GET_DATA, {1}, 72);
  ASSERT_EQ(0, both.status);
  SnapDumpHdrEntry second;
  std::memcpy(&second, both.data.data() + 40, sizeof second);
  EXPECT_EQ(9, second.id);
  EXPECT_EQ(2, second.trigger);
  EXPECT_EQ(10u, second.size);
}

TEST_F(EmuSnapdump, DataComeInPayloadsOfAtMostTheRoomAndWhatIsLeft) {
  struct Case {
    uint8_t id;
    uint32_t offset;
    uint32_t length;  // the request's data length
    uint8_t status;
    uint32_t payload;
  };
  // The payload is the smaller of the length less a 12-byte header and what is left after the
  // offset: 32768 - 12 = 32756, but at 65512 only 70000 - 65512 = 4488. An offset equal to the
  // size is answered with no bytes; one past it, an unknown id, or a length of 8, too short for
  // the header, is refused with 3.
  const Case cases[] = {
      {4, 0, 32768, 0, 32756},  {4, 65512, 32768, 0, 4488}, {4, 0, 1012, 0, 1000},
      {4, 70000, 32768, 0, 0},  {4, 70001, 32768, 3, 0},    {5, 0, 32768, 3, 0},
      {9, 0, 32768, 0, 10},     {4, 0, 8, 3, 0},
  };
  emu::SnapdumpEntry entry;
  entry.id = 4;
  entry.contentType = 1;
  entry.size = 70000;
  for (const Case &c : cases) {
    DcmdAnswer a = sendRawDcmd(VX_DCMD_CTRL_SNAPDUMP_GET_DATA, dataMailbox(c.id, c.offset), c.length);
    EXPECT_EQ(c.status, a.status) << int(c.id) << " at " << c.offset;
    if (c.status != 0) continue;
    EXPECT_EQ(c.payload, payloadLength(a)) << int(c.id) << " at " << c.offset;
    // The expected bytes are made for entry 4 alone, and an empty payload has none to compare.
    if (c.id != 4 || c.payload == 0) continue;
    std::vector<uint8_t> expected(c.payload);
    // Made for the same offset, so a payload at 65512 that began again from byte 0 would not
    // match.
    emu::snapdumpBytes(77, entry, c.offset, expected.data(), expected.size());
    EXPECT_EQ(0, std::memcmp(expected.data(), a.data.data() + 12, c.payload));
  }
}

TEST_F(EmuSnapdump, TheSettingsKeepEveryByteWrittenAndRefuseADelayOutsideTheRange) {
  for (uint8_t delay : {14, 61, 0}) {
    VX_SNAPDUMP_PROPERTIES record = {};
    record.save_count = 9;
    record.delay_ocr = delay;
    std::vector<uint8_t> out(sizeof record);
    std::memcpy(out.data(), &record, sizeof record);
    // The whole state is compared, so a refused record that still stored its save count of 9 would
    // fail here.
    const nlohmann::json before = machine.state();
    EXPECT_EQ(3, sendRawDcmd(VX_DCMD_CTRL_SNAPDUMP_SET_PROPERTIES, {}, 16, true, out).status);
    EXPECT_EQ(before, machine.state()) << int(delay);
  }
  // All sixteen bytes differ, so one lost or moved shows when the record is read back.
  std::vector<uint8_t> out = {200, 1, 2, 60, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  ASSERT_EQ(0, sendRawDcmd(VX_DCMD_CTRL_SNAPDUMP_SET_PROPERTIES, {}, 16, true, out).status);
  DcmdAnswer read = sendRawDcmd(VX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES, {}, 16);
  EXPECT_EQ(out, std::vector<uint8_t>(read.data.begin(), read.data.begin() + 16));
}

TEST_F(EmuSnapdump, ADeletionEmptiesTheDirectory) {
  ASSERT_EQ(0, sendRawDcmd(VX_DCMD_CTRL_SNAPDUMP_DELETE, {}, 0).status);
  EXPECT_TRUE(snapdump()["entries"].empty());
  EXPECT_EQ(0, sendRawDcmd(VX_DCMD_CTRL_SNAPDUMP_GET_DATA, {1}, 40).data[0]);
}

TEST_F(EmuSnapdump, ATriggerAddsTheNextIdOnDemandAndKeepsTheSaveCount) {
  machine.edit([](nlohmann::json &m) {
    m["clock"] = {{"pinned_ms", 1709623815000ull}, {"offset_ms", 0}};  // 2024-03-05 07:30:15 UTC
  });
  // The entry's time is compared with the UTC reading of the pinned clock, so the zone must not be
  // left to the system running the test.
  ScopedTimeZone zone("UTC0");
  const uint64_t newestBefore = machine.state()["ports"][1]["controller"]["event_log"]["newest"];
  ASSERT_EQ(0, sendRawDcmd(VX_DCMD_CTRL_SNAPDUMP_TRIGGER, {}, 0).status);
  nlohmann::json entries = snapdump()["entries"];
  ASSERT_EQ(3u, entries.size());
  EXPECT_EQ(10, entries[2]["id"]);
  EXPECT_EQ(2, entries[2]["trigger"]);
  EXPECT_EQ(nlohmann::json({2024, 3, 5, 7, 30, 15}), entries[2]["time"]);
  EXPECT_EQ(70000, entries[2]["size"]);
  const nlohmann::json log = machine.state()["ports"][1]["controller"]["event_log"];
  EXPECT_EQ(newestBefore + 1, log["newest"].get<uint64_t>());
  EXPECT_EQ("Snapdump 10 taken on demand", log["entries"].back()["text"]);

  // Past the save count the oldest go.
  ASSERT_EQ(0, sendRawDcmd(VX_DCMD_CTRL_SNAPDUMP_TRIGGER, {}, 0).status);
  entries = snapdump()["entries"];
  ASSERT_EQ(3u, entries.size());
  // The oldest is not the one with the earliest date: entry 4 is dated 2024 and entry 9 2023, yet
  // 4 goes and 9, 10 and 11 stay.
  EXPECT_EQ(9, entries[0]["id"]);
  EXPECT_EQ(11, entries[2]["id"]);
}

TEST_F(EmuSnapdump, AFaultMatchesByMailboxBytes) {
  // The mailbox keys are byte positions: a request must have 2 in byte 0 and 9 in byte 1 to match.
  // The directory request and the one for entry 4 each differ in a byte and pass; the second match
  // gets status 4.
  machine.addFault({{"opcode", VX_DCMD_CTRL_SNAPDUMP_GET_DATA}, {"mailbox", {{"0", 2}, {"1", 9}}},
                    {"action", "status"}, {"status", 4}, {"after", 1}});
  EXPECT_EQ(0, sendRawDcmd(VX_DCMD_CTRL_SNAPDUMP_GET_DATA, dataMailbox(9, 0), 32768).status)
      << "the first match passes";
  EXPECT_EQ(0, sendRawDcmd(VX_DCMD_CTRL_SNAPDUMP_GET_DATA, {1}, 40).status);
  EXPECT_EQ(0, sendRawDcmd(VX_DCMD_CTRL_SNAPDUMP_GET_DATA, dataMailbox(4, 0), 32768).status);
  EXPECT_EQ(4, sendRawDcmd(VX_DCMD_CTRL_SNAPDUMP_GET_DATA, dataMailbox(9, 0), 32768).status);
}

}  // namespace snapdump_emu_test
