// The operating system's disks through the library: which disk shows each drive (1/21) and
// the IR3 volume (1/12), paired by identification pages on the emulated machine's disks (the
// adapters' ports among them, a drive on two disks); and the partition tables of a disk (0/8
// and 0/11): MBR, GPT (128 entries, the reserved partition left out, the EFI partition
// bootable), a disk without a table, a record with room for fewer entries than found, and
// damaged GPT headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tarnlib/held_reads.h"
#include "tarnlib/os_disks.h"
#include "tarnlib/os_seam.h"
#include "tarnlib/pd_cache.h"
#include "tarnlib/tarnlib.h"
#include "wire/vki/vx_pd_list.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/host_disk_requests.h"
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

// A table read that succeeded, of this type and partition count.
void expectTable(const Partitions &p, uint32_t type, uint32_t count) {
  ASSERT_EQ(TL_SUCCESS, p.status);
  EXPECT_EQ(type, p.type);
  EXPECT_EQ(count, p.count);
}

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

// Both copies of the library running on an emulated machine.
class BothLibraries : public ::testing::Test {
 protected:
  BothLibraries() = default;
  explicit BothLibraries(const std::string &fixture) : machine(fixture) {}
  void start() {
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

class OsDisks : public BothLibraries {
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
    start();
  }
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
      {ProcessLibCommandIT, TL_GET_PARTITION_INFO, 0, TL_ERR_INVALID_CMD, 0}, // the record zeroed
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

// --- Tables read block by block from a disk of the test's own -------------------------------

struct BlockDisk {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(512 * 40, 0);
  int reads = 0;
  uint8_t *block(size_t lba) { return &bytes[512 * lba]; }
  void put32(size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
  void put64(size_t at, uint64_t v) { std::memcpy(&bytes[at], &v, 8); }
  void signature() {
    bytes[510] = 0x55;
    bytes[511] = 0xAA;
  }
  // A protective MBR and a header of count entries of size bytes from block 2.
  void gpt(uint32_t count, uint32_t size) {
    signature();
    bytes[446 + 4] = 0xEE;
    std::memcpy(block(1), "EFI PART", 8);
    put32(512 + 80, count);
    put32(512 + 84, size);
  }
  void gptEntry(size_t at, uint8_t firstTypeByte, uint64_t first, uint64_t last) {
    bytes[at] = firstTypeByte;
    put64(at + 32, first);
    put64(at + 40, last);
  }
};

BlockDisk *g_disk = nullptr;

platform::DeviceHandle openBlockDisk(const char *path, uint32_t) {
  return std::strcmp(path, "\\\\.\\PhysicalDrive0") == 0 ? reinterpret_cast<platform::DeviceHandle>(1) : nullptr;
}
void closeBlockDisk(platform::DeviceHandle) {}
uint32_t noControl(platform::DeviceHandle, uint32_t, const void *, uint32_t, void *, uint32_t, uint32_t *) { return 1; }
uint32_t fileNotFound() { return 2; }
void noSleep(uint32_t) {}
// Past its end the disk reads zeros, as a large disk would.
uint32_t readBlockDisk(platform::DeviceHandle, uint64_t offset, void *buffer, uint32_t size, uint32_t *read) {
  ++g_disk->reads;
  std::memset(buffer, 0, size);
  if (offset < g_disk->bytes.size()) {
    std::memcpy(buffer, &g_disk->bytes[offset], std::min<uint64_t>(size, g_disk->bytes.size() - offset));
  }
  *read = size;
  return 0;
}

const tarnlib::DeviceSeam kBlockDiskSeam = {openBlockDisk, closeBlockDisk, noControl, fileNotFound, noSleep,
                                            readBlockDisk};

Partitions tableOf(BlockDisk &disk, uint32_t size = 8 + 112 * 8) {
  g_disk = &disk;
  tarnlib::setDeviceSeam(&kBlockDiskSeam);
  Partitions p;
  p.raw.assign(size, 0xEE);
  p.status = tarnlib::GetPartitionInfoFunc<tarnlib::Ir3Copy>(0, p.raw.data(), size);
  tarnlib::setDeviceSeam(nullptr);
  g_disk = nullptr;
  std::memcpy(&p.type, p.raw.data(), 4);
  std::memcpy(&p.count, p.raw.data() + 4, 4);
  return p;
}

TEST(PartitionTables, AnEmptyFirstSlotIsNoPartition) {
  BlockDisk disk;
  disk.signature();
  uint8_t *slot1 = &disk.bytes[446 + 16];
  slot1[4] = 0x83;
  std::memcpy(slot1 + 12, "\x00\x10\x00\x00", 4); // 4096 sectors
  const Partitions p = tableOf(disk);
  expectTable(p, TL_PARTITION_TYPE_MBR, 1u);
  // Entry 0 is the used second slot, not the empty first one.
  EXPECT_EQ(0x83, p.entry(0)[1]);
  EXPECT_EQ(4096u, p.sectors(0));
}

TEST(PartitionTables, AGptOf128EntriesIsReadInThirtyTwoBlocks) {
  BlockDisk disk;
  disk.gpt(128, 128);
  const uint8_t efi[16] = {0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11, 0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B};
  std::memcpy(disk.block(2), efi, 16);
  disk.put64(1024 + 32, 2048);
  disk.put64(1024 + 40, 4095);
  disk.gptEntry(512 * 33 + 384, 0xA2, 10000, 10999); // the last entry of the array
  const Partitions p = tableOf(disk);
  expectTable(p, TL_PARTITION_TYPE_GPT, 2u);
  EXPECT_EQ(1, p.entry(0)[0]);
  EXPECT_EQ(2048u, p.sectors(0));
  EXPECT_EQ(1000u, p.sectors(1));
  EXPECT_EQ(2 + 32, disk.reads);
}

TEST(PartitionTables, GptHeadersAreBoundedAndDamagedOnesAreFailures) {
  struct Case {
    const char *what;
    uint32_t count, size;
    bool signature;
    TL_STATUS status;
    int maxReads;
  };
  const Case cases[] = {
      {"no signature", 128, 128, false, TL_ERR_READ_FAILED, 2},
      {"entry size 0", 128, 0, true, TL_ERR_READ_FAILED, 2},
      {"entry size 100", 128, 100, true, TL_ERR_READ_FAILED, 2},
      {"entry size above a block", 4, 1024, true, TL_ERR_READ_FAILED, 2},
      {"a huge count", 0xFFFFFFFF, 128, true, TL_SUCCESS, 2 + 4096 / 4},
      {"entries of 256 bytes", 4, 256, true, TL_SUCCESS, 2 + 2},
      {"no entries", 0, 128, true, TL_SUCCESS, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BlockDisk disk;
    disk.bytes.resize(512 * 1100, 0);
    disk.gpt(c.count, c.size);
    if (!c.signature) disk.bytes[512] = 'X';
    if (c.size == 256) disk.gptEntry(512 * 3 + 256, 0xA2, 100, 199); // the fourth entry
    const Partitions p = tableOf(disk);
    EXPECT_EQ(c.status, p.status);
    EXPECT_EQ(TL_PARTITION_TYPE_GPT, p.type);
    EXPECT_EQ(c.size == 256 ? 1u : 0u, p.count);
    EXPECT_LE(disk.reads, c.maxReads);
  }
}

// --- The disks of the adapters' drives and volume -------------------------------------------

constexpr uint32_t kItCtrl = 0x05000000;
constexpr uint32_t kIr3Ctrl = 0x04000000;

struct DriveMap {
  TL_STATUS status = 0xFFFF;
  TL_DRIVE_MAP_INFO_S map = {};
};

DriveMap driveMap(TL_ENTRY entry, uint32_t ctrl, uint8_t cmd) {
  DriveMap m;
  TL_LIB_CMD_PARAM_S b = tarnlib_test::block(TL_CTRL_CMD_TYPE, cmd, ctrl, &m.map, sizeof m.map);
  m.status = entry(&b);
  return m;
}

class AdapterDisks : public BothLibraries {
 protected:
  AdapterDisks() : BothLibraries("ioc_os_disks.json") {}
  void SetUp() override { start(); }
  // The emulated handle (the disk's SCSI target) of each library device id, by SAS address.
  std::map<uint32_t, uint16_t> handles(TL_ENTRY entry, uint32_t ctrl, size_t portIndex) {
    std::vector<uint8_t> raw(8192, 0);
    TL_LIB_CMD_PARAM_S b = tarnlib_test::block(TL_CTRL_CMD_TYPE, TL_GET_PD_LIST, ctrl, raw.data(),
                                               static_cast<uint32_t>(raw.size()));
    EXPECT_EQ(TL_SUCCESS, entry(&b));
    std::map<uint64_t, uint16_t> byAddress;
    const json state = machine.state();
    for (const json &d : state["ports"][portIndex]["adapter"]["drives"]) {
      byAddress[std::stoull(d["sas_address"].get<std::string>(), nullptr, 16)] = d["device_id"].get<uint16_t>();
    }
    VX_PD_LIST head;
    std::memcpy(&head, raw.data(), kVxPdListHeaderSize);
    std::map<uint32_t, uint16_t> out;
    for (uint32_t i = 0; i < head.count && i < 64; ++i) {
      VX_PD_ADDRESS a;
      std::memcpy(&a, &raw[kVxPdListHeaderSize + i * sizeof a], sizeof a);
      if (byAddress.count(a.sas_address) != 0) out[a.device_id] = byAddress[a.sas_address];
    }
    return out;
  }
};

TEST_F(AdapterDisks, EveryItDriveMapsToTheDiskThatShowsIt) {
  const DriveMap m = driveMap(ProcessLibCommandIT, kItCtrl, TL_GET_DRIVE_MAP_INFO);
  ASSERT_EQ(TL_SUCCESS, m.status);
  const std::map<uint32_t, uint16_t> handle = handles(ProcessLibCommandIT, kItCtrl, 2);
  std::set<uint16_t> mapped;
  std::set<uint32_t> disks;
  for (uint32_t i = 0; i < m.map.count; ++i) {
    const TL_DRIVE_MAP_ENTRY_S &e = m.map.entry[i];
    ASSERT_EQ(1u, handle.count(e.id)) << e.id;
    // The disk's SCSI address names the very drive the library paired it with.
    EXPECT_EQ(handle.at(e.id), e.targetId);
    EXPECT_EQ(0u, e.pathId);
    EXPECT_EQ("Disk " + std::to_string(e.osDiskNum), std::string(e.name));
    mapped.insert(handle.at(e.id));
    disks.insert(e.osDiskNum);
  }
  // The disks of the adapter; the tape and the enclosure have none.
  EXPECT_EQ((std::set<uint16_t>{11, 12, 13, 14, 16, 17}), mapped);
  EXPECT_EQ(m.map.count, disks.size());
}

TEST_F(AdapterDisks, AnIr3DriveOnTwoDisksDoesNotEndTheScanBeforeTheOthers) {
  const DriveMap m = driveMap(ProcessLibCommandIR3, kIr3Ctrl, TL_GET_DRIVE_MAP_INFO);
  ASSERT_EQ(TL_SUCCESS, m.status);
  const std::map<uint32_t, uint16_t> handle = handles(ProcessLibCommandIR3, kIr3Ctrl, 3);
  std::multiset<uint16_t> mapped;
  for (uint32_t i = 0; i < m.map.count; ++i) mapped.insert(handle.at(m.map.entry[i].id));
  // Drive 11 is seen through both its paths first; drive 12 is still mapped. The volume's
  // members never are.
  EXPECT_EQ((std::multiset<uint16_t>{11, 11, 12}), mapped);
  EXPECT_EQ(1u, m.map.entry[0].osDiskNum);
}

TEST_F(AdapterDisks, TheVolumeMapsByItsWwidAndItsDiskHoldsItsTable) {
  const DriveMap m = driveMap(ProcessLibCommandIR3, kIr3Ctrl, TL_GET_LD_DRIVE_MAP);
  ASSERT_EQ(TL_SUCCESS, m.status);
  ASSERT_EQ(1u, m.map.count);
  const TL_DRIVE_MAP_ENTRY_S &e = m.map.entry[0];
  EXPECT_EQ(0x0121u - 0x0120u, e.id); // the volume's target id
  EXPECT_EQ(1u, e.pathId);
  EXPECT_EQ(e.id, e.targetId);
  const Partitions p = partitions(ProcessLibCommandIR3, TL_GET_PARTITION_INFO_EXT, static_cast<uint16_t>(e.osDiskNum));
  expectTable(p, TL_PARTITION_TYPE_MBR, 1u);
  EXPECT_EQ(1, p.entry(0)[0]);
  // An IT adapter has no volumes; neither copy takes a short or missing record.
  EXPECT_EQ(TL_ERR_INVALID_CMD, driveMap(ProcessLibCommandIT, kItCtrl, TL_GET_LD_DRIVE_MAP).status);
  for (uint8_t cmd : {TL_GET_DRIVE_MAP_INFO, TL_GET_LD_DRIVE_MAP}) {
    TL_DRIVE_MAP_INFO_S map;
    TL_LIB_CMD_PARAM_S b = tarnlib_test::block(TL_CTRL_CMD_TYPE, cmd, kIr3Ctrl, &map, sizeof map - 1);
    EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE, ProcessLibCommandIR3(&b)) << int(cmd);
    b = tarnlib_test::block(TL_CTRL_CMD_TYPE, cmd, kIr3Ctrl, nullptr, sizeof map);
    EXPECT_EQ(TL_ERR_NULL_DATA_PTR, ProcessLibCommandIR3(&b)) << int(cmd);
  }
}

// A volume no disk shows is a failure (after a second pass); no volume at all is an empty map.
TEST_F(AdapterDisks, AVolumeNoDiskShowsIsAFailure) {
  machine.edit([](json &m) { m["ports"][3]["adapter"]["volumes"][0]["host_visible"] = false; });
  DriveMap m = driveMap(ProcessLibCommandIR3, kIr3Ctrl, TL_GET_LD_DRIVE_MAP);
  EXPECT_EQ(TL_ERR_FEWER_OS_DISKS, m.status);
  EXPECT_EQ(0u, m.map.count);
  machine.edit([](json &m) { m["ports"][3]["adapter"]["volumes"] = json::array(); });
  tarnlib::NoteAdaptersChanged<tarnlib::Ir3Copy>();  // as the event of the change has it
  m = driveMap(ProcessLibCommandIR3, kIr3Ctrl, TL_GET_LD_DRIVE_MAP);
  EXPECT_EQ(TL_SUCCESS, m.status);
  EXPECT_EQ(0u, m.map.count);
}

TEST_F(AdapterDisks, TheGptDiskOfAnItDrive) {
  const DriveMap m = driveMap(ProcessLibCommandIT, kItCtrl, TL_GET_DRIVE_MAP_INFO);
  const std::map<uint32_t, uint16_t> handle = handles(ProcessLibCommandIT, kItCtrl, 2);
  const TL_DRIVE_MAP_ENTRY_S *gpt = nullptr;
  for (uint32_t i = 0; i < m.map.count; ++i) {
    if (handle.at(m.map.entry[i].id) == 12) gpt = &m.map.entry[i];
  }
  ASSERT_NE(nullptr, gpt);
  const Partitions p = partitions(ProcessLibCommandIR3, TL_GET_PARTITION_INFO_EXT, static_cast<uint16_t>(gpt->osDiskNum));
  expectTable(p, TL_PARTITION_TYPE_GPT, 2u);
  EXPECT_EQ(1, p.entry(0)[0]);
  EXPECT_EQ(1000000u, p.sectors(1));
}

// Every adapter's map asks the same host disks: their answers are held for the library's
// copy, until a command that may change an adapter, a rebuild of any adapter's drive cache or
// the map's second pass for a disk that may be arriving has them asked again.
TEST_F(AdapterDisks, TheHostDisksAreAskedOnceForTheMapsThatFollow) {
  const auto asked = [](uint8_t cmd) {
    test_support::HostDiskRequests r;
    EXPECT_EQ(TL_SUCCESS, driveMap(ProcessLibCommandIR3, kIr3Ctrl, cmd).status) << int(cmd);
    return r.total();
  };
  const int first = asked(TL_GET_LD_DRIVE_MAP);
  EXPECT_GT(first, 0);
  EXPECT_EQ(0, asked(TL_GET_LD_DRIVE_MAP)) << "a second volume map";
  asked(TL_GET_DRIVE_MAP_INFO);  // the drives' map scans further than the volume's
  EXPECT_EQ(0, asked(TL_GET_DRIVE_MAP_INFO)) << "a second drives' map";
  ASSERT_EQ(TL_SUCCESS, tarnlib::UpdateCtrlCache<tarnlib::Ir3Copy>(kIr3Ctrl));
  EXPECT_EQ(first, asked(TL_GET_LD_DRIVE_MAP)) << "after a rebuild of the drive cache";
  TL_LIB_CMD_PARAM_S locate = tarnlib_test::block(TL_PD_CMD_TYPE, TL_START_LOCATE_PD, kIr3Ctrl);
  ProcessLibCommandIR3(&locate);
  EXPECT_EQ(first, asked(TL_GET_LD_DRIVE_MAP)) << "after a locate";
  {
    // The library's own threads run no entry: they ask each time.
    test_support::HostDiskRequests r;
    os_disk_wire::SCSI_ADDRESS address = {};
    char name[16] = {};
    uint8_t page[TL_OS_PAGE83_SIZE];
    for (int i = 0; i < 2; ++i) tarnlib::GetOSVPD83<tarnlib::Ir3Copy>(0, 0, &address, name, page);
    EXPECT_EQ(4, r.total()) << "outside an entry";
  }
  // A volume no disk shows: the second pass asks every disk again.
  machine.edit([](json &m) { m["ports"][3]["adapter"]["volumes"][0]["host_visible"] = false; });
  tarnlib::NoteAdaptersChanged<tarnlib::Ir3Copy>();  // as the event of the change has it
  test_support::HostDiskRequests r;
  EXPECT_EQ(TL_ERR_FEWER_OS_DISKS, driveMap(ProcessLibCommandIR3, kIr3Ctrl, TL_GET_LD_DRIVE_MAP).status);
  ASSERT_FALSE(r.asked.empty());
  for (const auto &a : r.asked) EXPECT_EQ(4, a.second) << a.first << ": its address and page, in both passes";
}

TEST_F(AdapterDisks, AMapThatCannotReadTheDriveCacheSaysSo) {
  tarnlib::SetPdInfoReaderCount<tarnlib::Ir3Copy>(TL_CACHE_HELD);
  const DriveMap m = driveMap(ProcessLibCommandIR3, kIr3Ctrl, TL_GET_DRIVE_MAP_INFO);
  tarnlib::SetPdInfoReaderCount<tarnlib::Ir3Copy>(0);
  EXPECT_EQ(TL_ERR_DEVICE_BUSY, m.status);
}

} // namespace

}  // namespace os_disks_test
