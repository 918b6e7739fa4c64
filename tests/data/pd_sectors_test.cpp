// Sector reads, sense data and the partition scan over the emulated drives' own blocks
// (tests/fixtures/pd_partitions.json: MBR and GPT images on the built-in drives).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/drive/pd_data_vki.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"

namespace pd_sectors_test {

using test_support::EmulatedMachine;
using test_support::exchanges;
using test_support::TestController;

namespace {

// machine is declared before controller, so it is built first and destroyed last. The patch is
// applied in the constructor body, when both members already exist.
struct PdSectorsTest : testing::Test {
  PdSectorsTest() { test_support::patchRaidController(machine, "pd_partitions.json"); }
  PdDataVki drive(uint16_t deviceId) {
    return PdDataVki(controller.get(), new PdIdVki(0xFF, 0xFF, deviceId, 0xFFFF));
  }
  EmulatedMachine machine;
  TestController controller;
};

TEST_F(PdSectorsTest, PartitionTables) {
  struct Case {
    uint16_t deviceId;
    const char *disk;
    // Expected answer of scanPdPartitions: 1 when the disk counts as partitioned, 0 when it counts
    // as empty. Devices 10 and 13 both have an entry beyond the coerced size and differ in the
    // boot flag, which turns 0 into 1.
    uint8_t partitioned;
  } cases[] = {
      {8, "no 55 AA signature", 0},
      {9, "MBR: active entry inside the drive", 1},
      {10, "MBR: active entry beyond the coerced size (the boot flag alone counts)", 1},
      {11, "protective MBR, GPT header without EFI PART", 0},
      {12, "GPT: a data partition inside the drive", 1},
      {13, "MBR: inactive entry beyond the coerced size", 0},
      {14, "GPT: only an EFI system partition", 1},
      {15, "GPT on 4096-byte blocks: the partition ends beyond the coerced size", 0},
  };
  for (const Case &c : cases) {
    PdDataVki pd = drive(c.deviceId);
    EXPECT_EQ(c.partitioned, pd.scanPdPartitions()) << c.disk;
  }
}

// The scan decides whether data may be destroyed: whatever keeps it from reading the disk
// counts as partitioned. A one-shot failing READ(10) shows whether a sector was asked for.
TEST_F(PdSectorsTest, ADiskThatCannotBeReadCountsAsPartitioned) {
  const nlohmann::json failingRead = {{"port", 1}, {"frame", 4}, {"cdb", 0x28},
                                      {"action", "status"}, {"status", 0x2D}, {"count", 1}};
  struct Case {
    const char *what;
    nlohmann::json otherFault;
    uint16_t reportedBlockSize; // 0: as the drive has it
    bool readsSectors;
  } cases[] = {
      {"sector read fails", nullptr, 0, true},
      {"drive information missing",
       {{"port", 1}, {"opcode", "0x02020000"}, {"action", "status"}, {"status", 12}}, 0, false},
      {"block larger than the sector buffer", nullptr, 8192, false},
  };
  for (const Case &c : cases) {
    machine.edit([&](nlohmann::json &m) {
      // The list is rebuilt for each case, because a read fault that the previous case never
      // triggered would still be waiting here.
      m["faults"] = nlohmann::json::array();
      if (!c.otherFault.is_null()) m["faults"].push_back(c.otherFault);
      m["faults"].push_back(failingRead);
      nlohmann::json &d = test_support::driveJson(m, 8); // an empty disk when it can be read
      if (c.reportedBlockSize != 0) {
        d["reported_block_size"] = c.reportedBlockSize;
      } else {
        // Dropping the override keeps the cases independent of their order: a block size set by
        // one case must not reach the next.
        d.erase("reported_block_size");
      }
    });
    PdDataVki pd = drive(8);
    EXPECT_EQ(1, pd.scanPdPartitions()) << c.what;
    bool readLeft = false;
    const nlohmann::json state = machine.state();
    // Only the READ fault has a "cdb" member, the drive information fault being matched by opcode.
    // Finding one left in the state therefore means that no sector was requested.
    for (const nlohmann::json &f : state["faults"]) readLeft = readLeft || f.contains("cdb");
    EXPECT_EQ(c.readsSectors, !readLeft) << c.what;
  }
}

TEST_F(PdSectorsTest, ReadSectorReadsOneBlockARequest) {
  PdDataVki pd = drive(15); // 4096-byte blocks
  // The device ID is fetched before the counter is sampled, so whatever requests that takes stay
  // out of the count below.
  uint16_t id = 0;
  pd.getDeviceId(&id);
  uint8_t buffer[3 * 4096];
  // The 0xEE fill makes unwritten bytes recognisable: the zero expected in the last byte can only
  // come from the third block.
  std::memset(buffer, 0xEE, sizeof buffer);
  uint64_t before = exchanges();
  ASSERT_EQ(0u, pd.readSector(buffer, sizeof buffer, 0, 3));
  EXPECT_EQ(3u, exchanges() - before);
  // The signature stays at bytes 510 and 511 even though the block is 4096 bytes long.
  EXPECT_EQ(0x55, buffer[510]);
  EXPECT_EQ(0xAA, buffer[511]);
  EXPECT_EQ(0, std::memcmp(buffer + 4096, "EFI PART", 8)); // block 1 right after block 0
  EXPECT_EQ(0x00, buffer[3 * 4096 - 1]);                    // block 2 filled too

  before = exchanges();
  // Three blocks need 12288 bytes and 12287 are offered, so the call is refused as a whole instead
  // of reading the two blocks that would fit. The exchange count below covers this call and the
  // empty one.
  EXPECT_EQ(0xFFFFFFFFu, pd.readSector(buffer, sizeof buffer - 1, 0, 3)) << "does not fit";
  EXPECT_EQ(0u, pd.readSector(buffer, sizeof buffer, 0, 0)) << "nothing asked";
  EXPECT_EQ(0u, exchanges() - before);
}

TEST_F(PdSectorsTest, ReadSectorStopsAtTheFirstFailure) {
  machine.addFault({{"port", 1}, {"frame", 4}, {"cdb", 0x28}, {"action", "status"}, {"status", 0x2D}});
  PdDataVki pd = drive(9);
  uint16_t id = 0;
  pd.getDeviceId(&id);
  uint8_t buffer[2 * 512];
  const uint64_t before = exchanges();
  // Two blocks are wanted but the first READ fails: its status comes back unchanged, and the
  // single exchange shows that the second block was not tried.
  EXPECT_EQ(0x2Du, pd.readSector(buffer, sizeof buffer, 0, 2));
  EXPECT_EQ(1u, exchanges() - before);
}

TEST_F(PdSectorsTest, SenseData) {
  PdDataVki pd = drive(8);
  // Starting from 0xAA shows that a successful call writes zeros to all three values when there is
  // no sense to report.
  uint8_t key = 0xAA, asc = 0xAA, ascq = 0xAA;
  char message[kPdMessageSize] = {};
  ASSERT_EQ(0u, pd.requestSenseData(8, &key, &asc, &ascq, message));
  EXPECT_EQ(0, key);
  EXPECT_EQ(0, asc);
  EXPECT_EQ(0, ascq);
  EXPECT_STREQ("", message);

  // CDB opcode 3 is REQUEST SENSE. When it fails, the caller gets the raw status and also a fixed
  // text in the message buffer.
  machine.addFault({{"port", 1}, {"cdb", 3}, {"target", 8}, {"action", "status"}, {"status", 0x2D}});
  EXPECT_EQ(0x2Du, pd.requestSenseData(8, &key, &asc, &ascq, message));
  EXPECT_STREQ("Unable to retrieve the sense data from the drive", message);
}

} // namespace

}  // namespace pd_sectors_test
