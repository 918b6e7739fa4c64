// The partition tables of the operating system's disks through the IR3 copy (0/8 and 0/11):
// MBR, GPT (128 entries, the reserved partition left out, the EFI partition bootable), a disk
// without a table, a record with room for fewer entries than found, and bounded GPT headers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tarnlib/os_disks.h"
#include "tarnlib/tarnlib.h"
#include "tests/support/emulated_machine.h"
#include "tests/tarnlib/fake_adapter_support.h"

namespace os_disks_test {

namespace {

using nlohmann::json;
using test_support::EmulatedMachine;

constexpr uint64_t kBlocks = 1000215216;

struct Partitions {
  TL_STATUS status;
  uint32_t type = 0xFF, count = 0xFF;
  std::vector<uint8_t> raw;
  const uint8_t *entry(uint32_t i) const { return raw.data() + 8 + 112 * i; }
  uint64_t sectors(uint32_t i) const {
    uint64_t v = 0;
    std::memcpy(&v, entry(i) + 8, 8);
    return v;
  }
};

Partitions partitions(TL_ENTRY entry, uint8_t cmd, uint16_t disk, uint32_t size = 8 + 112 * 8) {
  Partitions p;
  p.raw.assign(size, 0xEE);
  TL_LIB_CMD_PARAM_S b = tarnlib_test::block(TL_SYSTEM_CMD_TYPE, cmd, 0, p.raw.data(), size);
  b.cmdParam_2b[0] = disk;
  p.status = entry(&b);
  if (size >= 8) {
    std::memcpy(&p.type, p.raw.data(), 4);
    std::memcpy(&p.count, p.raw.data() + 4, 4);
  }
  return p;
}

class OsDisks : public ::testing::Test {
 protected:
  void SetUp() override {
    machine.edit([](json &m) {
      json gpt = {{"disk", 20},    {"port", 0},           {"path", 0},   {"target", 1},
                  {"lun", 0},      {"naa", "0x50FC45A000031799"}, {"blocks", kBlocks},
                  {"partition_style", "gpt"}};
      gpt["partitions"] = json::array({{{"type", "efi"}, {"start", 2048}, {"blocks", 204800}, {"name", "EFI system"}},
                                       {{"type", "msr"}, {"start", 206848}, {"blocks", 32768}},
                                       {{"type", "basic"}, {"start", 239616}, {"blocks", 4096000}, {"name", "Data"}}});
      m["host_disks"].push_back(gpt);
      m["host_disks"].push_back({{"disk", 21}, {"port", 0}, {"path", 0}, {"target", 2}, {"lun", 0},
                                 {"naa", "0x50FC45A000031798"}, {"blocks", kBlocks}});
    });
    TL_CTRL_LIST_S list = {};
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIR3, &list));
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  }
  void TearDown() override {
    tarnlib_test::exitLibrary(ProcessLibCommandIR3);
    tarnlib_test::exitLibrary(ProcessLibCommandIT);
  }
  EmulatedMachine machine;
};

TEST_F(OsDisks, MbrReportsItsUsedSlots) {
  const Partitions p = partitions(ProcessLibCommandIR3, TL_GET_PARTITION_INFO, 0);
  ASSERT_EQ(TL_SUCCESS, p.status);
  EXPECT_EQ(TL_PARTITION_TYPE_MBR, p.type);
  EXPECT_EQ(2u, p.count);
  EXPECT_EQ(1, p.entry(0)[0]); // the boot partition
  EXPECT_EQ(7, p.entry(0)[1]);
  EXPECT_EQ(1124352u, p.sectors(0));
  EXPECT_EQ(0, p.entry(1)[0]);
}

TEST_F(OsDisks, GptLeavesOutTheReservedPartitionAndMarksTheEfiOneBootable) {
  const Partitions p = partitions(ProcessLibCommandIR3, TL_GET_PARTITION_INFO_EXT, 20);
  ASSERT_EQ(TL_SUCCESS, p.status);
  EXPECT_EQ(TL_PARTITION_TYPE_GPT, p.type);
  ASSERT_EQ(2u, p.count);
  EXPECT_EQ(1, p.entry(0)[0]);
  EXPECT_EQ(0xEE, p.entry(0)[1]);
  EXPECT_EQ(204800u, p.sectors(0));
  uint64_t mb = 0;
  std::memcpy(&mb, p.entry(0) + 16, 8);
  EXPECT_EQ(100u, mb);
  EXPECT_EQ(0, p.entry(1)[0]);
  EXPECT_EQ(4096000u, p.sectors(1));
  EXPECT_EQ('D', p.entry(1)[40]); // the name, in UTF-16
  EXPECT_EQ(0, p.entry(1)[41]);
  EXPECT_EQ('a', p.entry(1)[42]);
}

TEST_F(OsDisks, RecordRoomAndDisksWithoutTables) {
  // Room for one entry: both partitions are counted, one is written.
  const Partitions small = partitions(ProcessLibCommandIR3, TL_GET_PARTITION_INFO_EXT, 20, 8 + 112);
  EXPECT_EQ(TL_SUCCESS, small.status);
  EXPECT_EQ(2u, small.count);
  struct Case {
    TL_ENTRY entry;
    uint8_t cmd;
    uint16_t disk;
    TL_STATUS status;
    uint32_t type;
  };
  const Case cases[] = {
      {ProcessLibCommandIR3, TL_GET_PARTITION_INFO_EXT, 21, TL_SUCCESS, TL_PARTITION_TYPE_NONE}, // no 0x55AA
      {ProcessLibCommandIR3, TL_GET_PARTITION_INFO_EXT, 300, TL_ERR_READ_FAILED, 0},             // no such disk
      {ProcessLibCommandIT, TL_GET_PARTITION_INFO, 0, TL_ERR_INVALID_CMD, 0xEEEEEEEE},
  };
  for (const Case &c : cases) {
    const Partitions p = partitions(c.entry, c.cmd, c.disk);
    EXPECT_EQ(c.status, p.status) << c.disk;
    EXPECT_EQ(c.type, p.type) << c.disk;
    if (c.type == TL_PARTITION_TYPE_NONE) {
      EXPECT_EQ(0u, p.count);
    }
  }
  const Partitions tiny = partitions(ProcessLibCommandIR3, TL_GET_PARTITION_INFO, 0, 7);
  EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE, tiny.status);
}

} // namespace

}  // namespace os_disks_test
