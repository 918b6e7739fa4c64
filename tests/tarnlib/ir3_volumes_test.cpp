// The IR3 copy's RAID layer against the emulated IR3 adapter (port 3): the volume list and
// record, creation through a configuration record with its refusals and rollback, deletion,
// consistency check and rebuild progress on the emulated clock, foreign volumes, and what the
// drive record says of members and spares.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tarnlib/copy_trait.h"
#include "tarnlib/drives.h"
#include "tarnlib/held_reads.h"
#include "tarnlib/ir3_volumes.h"
#include "tarnlib/passthru.h"
#include "tarnlib/tarnlib.h"
#include "tests/support/emulated_machine.h"
#include "tests/tarnlib/fake_adapter_support.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_cfg_data.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_ld_list.h"
#include "wire/vki/vx_pd_info.h"
#include "wire/vki/vx_pd_list.h"

namespace ir3_volumes_test {

namespace {

using nlohmann::json;
using test_support::EmulatedMachine;

constexpr uint32_t kCtrl = 0x04000000;
constexpr uint16_t kDefaultTarget = 0x0121 - 0x0120; // MaxDevHandle - the volume's handle
constexpr uint16_t kPortIndex = 3;

TL_STATUS run(uint8_t type, uint8_t cmd, void *data, uint32_t size, uint16_t devId = 0, uint16_t target = 0) {
  TL_LIB_CMD_PARAM_S b = tarnlib_test::block(type, cmd, kCtrl, data, size);
  b.devId = devId;
  b.targetId = target;
  return ProcessLibCommandIR3(&b);
}

std::string fileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class Ir3Volumes : public ::testing::Test {
 protected:
  explicit Ir3Volumes(const std::string &fixture = "ir3_raid_drives.json") : machine(fixture) {}
  void SetUp() override { start(); }
  void TearDown() override { tarnlib_test::exitLibrary(ProcessLibCommandIR3); }
  void start() {
    TL_CTRL_LIST_S list = {};
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIR3, &list));
  }
  // A fresh run of the library: what the adapter holds now.
  void restart() {
    tarnlib_test::exitLibrary(ProcessLibCommandIR3);
    start();
  }
  // A change of the adapter, which the library learns of by the change's event.
  void edit(const std::function<void(json &)> &change) {
    machine.edit([&](json &m) { change(m["ports"][kPortIndex]["adapter"]); });
    tarnlib::NoteAdaptersChanged<tarnlib::Ir3Copy>();
  }
  VX_LD_LIST volumes() {
    VX_LD_LIST list = {};
    EXPECT_EQ(TL_SUCCESS, run(TL_CTRL_CMD_TYPE, TL_GET_LD_LIST, &list, sizeof list));
    return list;
  }
  VX_PD_INFO drive(uint16_t deviceId) {
    VX_PD_INFO info = {};
    EXPECT_EQ(TL_SUCCESS, run(TL_PD_CMD_TYPE, TL_GET_PD_INFO, &info, sizeof info, deviceId));
    return info;
  }
  // The library's device id of an emulated drive, by its SAS address.
  uint16_t deviceOf(uint64_t sasAddress) {
    std::vector<uint8_t> raw(8192, 0);
    EXPECT_EQ(TL_SUCCESS, run(TL_CTRL_CMD_TYPE, TL_GET_PD_LIST, raw.data(), static_cast<uint32_t>(raw.size())));
    VX_PD_LIST head;
    std::memcpy(&head, raw.data(), kVxPdListHeaderSize);
    for (uint32_t i = 0; i < head.count && i < 64; ++i) {
      VX_PD_ADDRESS a;
      std::memcpy(&a, &raw[kVxPdListHeaderSize + i * sizeof a], sizeof a);
      if (a.sas_address == sasAddress) return a.device_id;
    }
    ADD_FAILURE() << "no drive with address " << std::hex << sasAddress;
    return 0xFFFF;
  }
  std::vector<uint8_t> readConfig() {
    std::vector<uint8_t> head(TL_CONFIG_MIN_SIZE, 0);
    EXPECT_EQ(TL_SUCCESS, run(TL_CONFIG_CMD_TYPE, TL_READ_CONFIG, head.data(), TL_CONFIG_MIN_SIZE));
    uint32_t size = 0;
    std::memcpy(&size, head.data(), 4);
    std::vector<uint8_t> record(size, 0);
    EXPECT_EQ(TL_SUCCESS, run(TL_CONFIG_CMD_TYPE, TL_READ_CONFIG, record.data(), size));
    return record;
  }
  EmulatedMachine machine;
};

// Drive addresses of the fixture (emulated device ids 11 to 16).
constexpr uint64_t kSsd11 = 0x500605B0091B2D02;
constexpr uint64_t kDisk12 = 0x5000C500A1B20004;
constexpr uint64_t kDisk13 = 0x5000C500A1B2000D;
constexpr uint64_t kDisk14 = 0x5000C500A1B2000E;
constexpr uint64_t k4k15 = 0x5000C500A1B2000F;
constexpr uint64_t kDisk16 = 0x5000C500A1B20010;
constexpr uint64_t kMember9 = 0x5000C500A1B20001;

struct NewVolume {
  uint8_t prl;
  uint8_t spanDepth;
  std::vector<uint16_t> devices;
  uint64_t blocksPerDrive;
};

// A configuration record of new volumes (one array each) and spares.
std::vector<uint8_t> configRecord(const std::vector<NewVolume> &volumes, const std::vector<uint16_t> &spares = {}) {
  const size_t size = sizeof(VX_CONFIG_DATA) + volumes.size() * (sizeof(VX_ARRAY) + sizeof(VX_LD_CONFIG)) +
                      spares.size() * sizeof(VX_SPARE);
  std::vector<uint8_t> record(size, 0);
  VX_CONFIG_DATA head = {};
  head.size = static_cast<uint32_t>(size);
  head.array_count = head.ld_count = static_cast<uint16_t>(volumes.size());
  head.spare_count = static_cast<uint16_t>(spares.size());
  head.array_size = sizeof(VX_ARRAY);
  head.ld_size = sizeof(VX_LD_CONFIG);
  head.spare_size = sizeof(VX_SPARE);
  std::memcpy(record.data(), &head, sizeof head);
  for (size_t i = 0; i < volumes.size(); ++i) {
    VX_ARRAY a = {};
    a.array_ref = static_cast<uint16_t>(i);
    a.num_drives = static_cast<uint8_t>(volumes[i].devices.size());
    a.size = volumes[i].blocksPerDrive;
    for (size_t d = 0; d < volumes[i].devices.size(); ++d) a.pd[d].device_id = volumes[i].devices[d];
    std::memcpy(&record[sizeof head + i * sizeof a], &a, sizeof a);
    VX_LD_CONFIG v = {};
    std::snprintf(v.properties.name, sizeof v.properties.name, "NEW%u", static_cast<unsigned>(i % 100));
    v.parameters.prl = volumes[i].prl;
    v.parameters.strip_size = 7;
    v.parameters.num_drives = a.num_drives;
    v.parameters.span_depth = volumes[i].spanDepth;
    v.span[0].num_blocks = volumes[i].blocksPerDrive;
    v.span[0].array_ref = static_cast<uint16_t>(i);
    std::memcpy(&record[sizeof head + volumes.size() * sizeof a + i * sizeof v], &v, sizeof v);
  }
  for (size_t s = 0; s < spares.size(); ++s) {
    VX_SPARE sp = {};
    sp.device_id = spares[s];
    std::memcpy(&record[sizeof head + volumes.size() * (sizeof(VX_ARRAY) + sizeof(VX_LD_CONFIG)) + s * sizeof sp], &sp,
                sizeof sp);
  }
  return record;
}

TL_STATUS addConfig(std::vector<uint8_t> record) {
  return run(TL_CONFIG_CMD_TYPE, TL_ADD_CONFIG, record.data(), static_cast<uint32_t>(record.size()));
}

VX_LD_PROGRESS progressOf(uint16_t target) {
  VX_LD_PROGRESS p = {};
  EXPECT_EQ(TL_SUCCESS, run(TL_LD_CMD_TYPE, TL_GET_LD_PROGRESS, &p, sizeof p, 0, target));
  return p;
}

uint32_t targetAt(const VX_LD_LIST &list, uint32_t i) {
  uint32_t id = 0;
  std::memcpy(&id, &list.ld[i].ld_ref, sizeof id);
  return id;
}

TEST_F(Ir3Volumes, ListsTheDefaultVolumeAndItsRecord) {
  const VX_LD_LIST list = volumes();
  ASSERT_EQ(1u, list.count);
  EXPECT_EQ(kDefaultTarget, targetAt(list, 0));
  EXPECT_EQ(VX_LD_STATE_OPTIMAL, list.ld[0].state);
  EXPECT_EQ(1953525168u - 2048u, list.ld[0].size);

  VX_LD_INFO info = {};
  ASSERT_EQ(TL_SUCCESS, run(TL_LD_CMD_TYPE, TL_GET_LD_INFO, &info, sizeof info, 0, kDefaultTarget));
  EXPECT_EQ(VX_PRL_RAID1, info.parameters.prl);
  EXPECT_EQ(2, info.parameters.num_drives);
  EXPECT_EQ(7, info.parameters.strip_size);
  EXPECT_EQ(1, info.parameters.span_depth);
  EXPECT_EQ(info.size, info.span[0].num_blocks); // a mirror: each drive holds it whole
  EXPECT_STREQ("VX-IR1", info.properties.name);

  // An absent volume is an error, not another volume's record.
  EXPECT_EQ(TL_ERR_INVALID_PARAM, run(TL_LD_CMD_TYPE, TL_GET_LD_INFO, &info, sizeof info, 0, kDefaultTarget - 1));
}

TEST_F(Ir3Volumes, FailedConfigurationReadIsAnsweredNotAnEmptyList) {
  machine.addFault({{"port", 3}, {"mpi_function", "config"}, {"page", 0x16}, {"action", "ioc_status"}, {"ioc_status", 4}, {"count", 100}});
  tarnlib::NoteAdaptersChanged<tarnlib::Ir3Copy>();  // the configuration the start read is asked again
  VX_LD_LIST list = {};
  EXPECT_NE(TL_SUCCESS, run(TL_CTRL_CMD_TYPE, TL_GET_LD_LIST, &list, sizeof list));
}

TEST_F(Ir3Volumes, CreatedVolumesAndSpareAreReadByTheNextRun) {
  const uint16_t a = deviceOf(kSsd11), b = deviceOf(kDisk12), c = deviceOf(kDisk13);
  ASSERT_EQ(TL_SUCCESS, addConfig(configRecord({{VX_PRL_RAID1, 1, {b, deviceOf(kDisk16)}, 1000000}}, {c})));
  (void)a;
  restart();
  // The header alone tells the whole size; the body comes with a buffer that holds it.
  std::vector<uint8_t> head(TL_CONFIG_MIN_SIZE, 0xEE);
  ASSERT_EQ(TL_SUCCESS, run(TL_CONFIG_CMD_TYPE, TL_READ_CONFIG, head.data(), TL_CONFIG_MIN_SIZE));
  VX_CONFIG_DATA h = {};
  std::memcpy(&h, head.data(), TL_CONFIG_MIN_SIZE);
  EXPECT_EQ(32u + 2 * 544 + 40, h.size);
  EXPECT_EQ(2, h.array_count);
  EXPECT_EQ(2, h.ld_count);
  EXPECT_EQ(1, h.spare_count);
  const std::vector<uint8_t> record = readConfig();
  ASSERT_EQ(h.size, record.size());
  VX_SPARE spare;
  std::memcpy(&spare, &record[32 + 2 * 544], sizeof spare);
  EXPECT_EQ(c, spare.device_id);
  EXPECT_EQ(2u, volumes().count);
  // The drive record shows the roles.
  EXPECT_EQ(VX_PD_STATE_ONLINE, drive(b).fw_state);
  EXPECT_EQ(VX_PD_STATE_HOT_SPARE, drive(c).fw_state);
  EXPECT_NE(0, drive(c).allowed_ops & TL_PD_ALLOWED_REMOVE_SPARE);
  EXPECT_EQ(VX_PD_STATE_UNCONFIGURED_GOOD, drive(a).fw_state);
  // A drive whose disk could hold data is never offered as a spare.
  EXPECT_EQ(0u, drive(a).allowed_ops & TL_PD_ALLOWED_MAKE_SPARE);
}

// Who belongs to a volume or is a spare is held for the drives' records of one run: what the
// run changes, and a volume the adapter no longer has (its event received), show in the
// records that follow.
TEST_F(Ir3Volumes, TheRolesOfTheDrivesRecordsFollowTheSetupWithinOneRun) {
  const uint16_t b = deviceOf(kDisk12), c = deviceOf(kDisk13), member = deviceOf(kMember9);
  EXPECT_EQ(VX_PD_STATE_UNCONFIGURED_GOOD, drive(b).fw_state);
  EXPECT_EQ(VX_PD_STATE_UNCONFIGURED_GOOD, drive(c).fw_state);
  EXPECT_EQ(VX_PD_STATE_ONLINE, drive(member).fw_state);
  ASSERT_EQ(TL_SUCCESS, addConfig(configRecord({{VX_PRL_RAID1, 1, {b, deviceOf(kDisk16)}, 1000000}}, {c})));
  EXPECT_EQ(VX_PD_STATE_ONLINE, drive(b).fw_state);
  EXPECT_EQ(VX_PD_STATE_HOT_SPARE, drive(c).fw_state);
  EXPECT_EQ(VX_PD_STATE_ONLINE, drive(member).fw_state);
  // The adapter loses its volumes (no command of this run; the library has the change's event).
  edit([](json &a) { a["volumes"] = json::array(); });
  EXPECT_EQ(VX_PD_STATE_UNCONFIGURED_GOOD, drive(member).fw_state);
  EXPECT_EQ(VX_PD_STATE_UNCONFIGURED_GOOD, drive(b).fw_state);
}

TEST_F(Ir3Volumes, RefusedRecordsChangeNothing) {
  const uint16_t b = deviceOf(kDisk12), c = deviceOf(kDisk13), d = deviceOf(kDisk14), k = deviceOf(k4k15);
  struct Case {
    const char *what;
    std::vector<NewVolume> volumes;
    TL_STATUS expected;
  };
  const Case cases[] = {
      {"RAID 1 on three drives", {{VX_PRL_RAID1, 1, {b, c, d}, 1000000}}, TL_ERR_INVALID_PARAM},
      {"span depth 2 on RAID 0", {{VX_PRL_RAID0, 2, {b, c}, 1000000}}, TL_ERR_RAID_LEVEL},
      {"span depth 3", {{VX_PRL_RAID1, 3, {b, c}, 1000000}}, TL_ERR_SPAN_DEPTH},
      {"512 and 4096-byte drives", {{VX_PRL_RAID1, 1, {b, k}, 100000}}, TL_ERR_MIXED_BLOCK_SIZE},
      {"a drive already in a volume", {{VX_PRL_RAID1, 1, {b, deviceOf(kMember9)}, 100000}}, TL_ERR_WRONG_STATE},
      {"more volumes than the adapter holds", {{VX_PRL_RAID1, 1, {b, c}, 1000}, {VX_PRL_RAID1, 1, {d, k}, 1000}},
       TL_ERR_TOO_MANY_VOLUMES},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.what);
    const std::string before = fileBytes(machine.path());
    EXPECT_EQ(t.expected, addConfig(configRecord(t.volumes)));
    EXPECT_EQ(before, fileBytes(machine.path()));
  }
  // A record that claims more than it carries is refused before anything is read.
  std::vector<uint8_t> record = configRecord({{VX_PRL_RAID1, 1, {b, c}, 1000}});
  record.resize(record.size() - 1);
  EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE, addConfig(record));
}

TEST_F(Ir3Volumes, FailingSecondVolumeRemovesTheFirst) {
  edit([](json &a) { a["raid_limits"] = {{"max_volumes", 3}}; });
  restart();
  const uint16_t b = deviceOf(kDisk12), c = deviceOf(kDisk13), d = deviceOf(kDisk14);
  const TL_STATUS status =
      addConfig(configRecord({{VX_PRL_RAID1, 1, {b, c}, 100000}, {VX_PRL_RAID1, 1, {d, deviceOf(kMember9)}, 100000}}));
  EXPECT_EQ(TL_ERR_WRONG_STATE, status);
  EXPECT_EQ(1u, volumes().count);
  EXPECT_EQ(1u, machine.state()["ports"][kPortIndex]["adapter"]["volumes"].size());
}

TEST_F(Ir3Volumes, ConsistencyCheckRunsOnTheClockAndStops) {
  ASSERT_EQ(TL_SUCCESS, run(TL_LD_CMD_TYPE, TL_START_CC, nullptr, 0, 0, kDefaultTarget));
  const VX_LD_PROGRESS first = progressOf(kDefaultTarget);
  EXPECT_EQ(VX_LD_ACTIVE_CC, first.active);
  machine.edit([](json &m) { m["clock"]["offset_ms"] = m["clock"].value("offset_ms", 0) + 600000; });
  const VX_LD_PROGRESS later = progressOf(kDefaultTarget);
  EXPECT_GT(later.cc.progress, first.cc.progress);
  // A second check is not allowed while one runs.
  uint32_t bits = 0;
  ASSERT_EQ(TL_SUCCESS, run(TL_LD_CMD_TYPE, TL_GET_LD_ALLOWED_OPERATION, &bits, sizeof bits, 0, kDefaultTarget));
  EXPECT_EQ(TL_LD_ALLOWED_PRESENT | TL_LD_ALLOWED_CC_RUNNING, bits);
  ASSERT_EQ(TL_SUCCESS, run(TL_LD_CMD_TYPE, TL_STOP_CC, nullptr, 0, 0, kDefaultTarget));
  EXPECT_EQ(0u, progressOf(kDefaultTarget).active);
}

TEST_F(Ir3Volumes, CapacityExpansionNeedsTheControllersBit) {
  uint8_t input[8] = {static_cast<uint8_t>(kDefaultTarget), 0, 0, 0, 0};
  EXPECT_EQ(TL_ERR_INVALID_PARAM, run(TL_LD_CMD_TYPE, TL_START_RECON, input, sizeof input, 0, kDefaultTarget));
}

TEST_F(Ir3Volumes, RebuildOfAMemberShowsProgressAndOtherDrivesAreRefused) {
  const uint16_t member = deviceOf(kMember9);
  const std::string before = fileBytes(machine.path());
  EXPECT_EQ(TL_ERR_PD_NOT_IN_LD, run(TL_PD_CMD_TYPE, TL_MAKE_PD_OFFLINE, nullptr, 0, deviceOf(kDisk12)));
  EXPECT_EQ(before, fileBytes(machine.path()));

  ASSERT_EQ(TL_SUCCESS, run(TL_PD_CMD_TYPE, TL_START_PD_REBUILD, nullptr, 0, member));
  EXPECT_EQ(VX_PD_STATE_REBUILD, drive(member).fw_state);
  machine.edit([](json &m) { m["clock"]["offset_ms"] = m["clock"].value("offset_ms", 0) + 900000; });
  VX_PD_PROGRESS progress = {};
  ASSERT_EQ(TL_SUCCESS, run(TL_PD_CMD_TYPE, TL_GET_PD_PROGRESS, &progress, sizeof progress, member));
  uint32_t active = 0;
  uint16_t done = 0;
  std::memcpy(&active, progress.data, 4);
  std::memcpy(&done, progress.data + 4, 2);
  EXPECT_EQ(1u, active);
  EXPECT_GT(done, 0);
  // The drive's record carries the rebuild as well; a drive in no volume carries none.
  const VX_PD_INFO rebuilding = drive(member);
  uint32_t recordActive = 0;
  uint16_t recordDone = 0;
  std::memcpy(&recordActive, rebuilding.progress.data, 4);
  std::memcpy(&recordDone, rebuilding.progress.data + 4, 2);
  EXPECT_EQ(1u, recordActive);
  EXPECT_GE(recordDone, done);
  const VX_PD_PROGRESS none = {};
  EXPECT_EQ(0, std::memcmp(none.data, drive(deviceOf(kDisk12)).progress.data, sizeof none.data));

  // The volume is degraded now: its other, online member is never taken offline.
  const uint16_t other = deviceOf(0x5000C500A1B20009);
  const std::string degraded = fileBytes(machine.path());
  EXPECT_EQ(TL_ERR_INVALID_PARAM, run(TL_PD_CMD_TYPE, TL_MAKE_PD_OFFLINE, nullptr, 0, other));
  EXPECT_EQ(TL_ERR_INVALID_PARAM, run(TL_PD_CMD_TYPE, TL_START_PD_REBUILD, nullptr, 0, other));
  EXPECT_EQ(degraded, fileBytes(machine.path()));

  // The rebuild ends on the clock.
  machine.edit([](json &m) { m["clock"]["offset_ms"] = m["clock"].value("offset_ms", 0) + 3600000; });
  EXPECT_EQ(VX_LD_STATE_OPTIMAL, volumes().ld[0].state);
}

TEST_F(Ir3Volumes, ForeignVolumeIsFoundAndImported) {
  edit([](json &a) {
    a["volumes"].push_back({{"handle", 0x011A}, {"raid_level", 1}, {"members", {13, 14}}, {"foreign", true},
                            {"name", "VX-FRN"}});
  });
  restart();
  uint8_t index0[8] = {};
  EXPECT_EQ(TL_ERR_INVALID_PARAM, run(TL_CONFIG_CMD_TYPE, TL_IMPORT_FOREIGN_CONFIG, index0, 0, 0));
  TL_FRN_CFG_INFO_S scan = {};
  ASSERT_EQ(TL_SUCCESS, run(TL_CONFIG_CMD_TYPE, TL_SCAN_FOREIGN_CONFIG, &scan, sizeof scan));
  ASSERT_EQ(1u, scan.count);
  EXPECT_EQ(0x011A, scan.entry[0].devHandle);
  EXPECT_NE(0, drive(deviceOf(kDisk13)).ddf_type & VX_PD_DDF_FOREIGN);
  // A foreign volume has no record of its own until it is imported.
  VX_LD_INFO info = {};
  EXPECT_EQ(TL_ERR_WRONG_STATE, run(TL_LD_CMD_TYPE, TL_GET_LD_INFO, &info, sizeof info, 0, 0x0121 - 0x011A));
  std::vector<uint8_t> foreign(2048, 0);
  ASSERT_EQ(TL_SUCCESS, run(TL_CONFIG_CMD_TYPE, TL_READ_FOREIGN_CONFIG, foreign.data(), 2048, 0));
  VX_CONFIG_DATA h = {};
  std::memcpy(&h, foreign.data(), sizeof h);
  EXPECT_EQ(576u, h.size);
  ASSERT_EQ(TL_SUCCESS, run(TL_CONFIG_CMD_TYPE, TL_IMPORT_FOREIGN_CONFIG, nullptr, 0, 0));
  EXPECT_EQ(2u, volumes().count);
  EXPECT_EQ(VX_PD_STATE_ONLINE, drive(deviceOf(kDisk13)).fw_state);
}

TEST_F(Ir3Volumes, DeletingTheLastVolumeAlsoRemovesTheSpares) {
  edit([](json &a) { a["hot_spares"] = {12}; });
  restart();
  EXPECT_EQ(VX_PD_STATE_HOT_SPARE, drive(deviceOf(kDisk12)).fw_state);
  ASSERT_EQ(TL_SUCCESS, run(TL_LD_CMD_TYPE, TL_DELETE_LD, nullptr, 0, 0, kDefaultTarget));
  EXPECT_EQ(0u, volumes().count);
  const std::vector<uint8_t> record = readConfig();
  VX_CONFIG_DATA h = {};
  std::memcpy(&h, record.data(), sizeof h);
  EXPECT_EQ(0, h.spare_count);
  EXPECT_EQ(32u, h.size);
  EXPECT_EQ(VX_PD_STATE_UNCONFIGURED_GOOD, drive(deviceOf(kMember9)).fw_state);
}

// A free drive is offered as a spare only while the disk that shows it holds no partition at
// all (a data partition counts, not only a bootable one) and its table can be read.
TEST_F(Ir3Volumes, ADriveWhoseDiskHoldsAnyPartitionIsNeverOfferedAsASpare) {
  const uint16_t free = deviceOf(kDisk12);
  EXPECT_NE(0u, drive(free).allowed_ops & TL_PD_ALLOWED_MAKE_SPARE);
  auto onDrive12 = [&](const std::function<void(json &)> &change) {
    edit([&](json &a) {
      for (json &d : a["drives"]) {
        if (d["device_id"] == 12) change(d);
      }
    });
  };
  onDrive12([](json &d) { d["partitions"] = json::array({{{"type", 7}, {"start", 2048}, {"blocks", 100000}}}); });
  EXPECT_EQ(0u, drive(free).allowed_ops & TL_PD_ALLOWED_MAKE_SPARE);
  // A GPT disk with the reserved partition only holds no data; once its header cannot be read
  // it might. Disk 11 shows drive 12: the map asks its address and its page, then the
  // partition read reads the MBR and the header.
  onDrive12([](json &d) {
    d["partition_style"] = "gpt";
    d["partitions"] = json::array({{{"type", "msr"}, {"start", 2048}, {"blocks", 32768}}});
  });
  EXPECT_NE(0u, drive(free).allowed_ops & TL_PD_ALLOWED_MAKE_SPARE);
  machine.addFault({{"disk", 11}, {"action", "garble"}, {"after", 3}, {"count", 1}});
  EXPECT_EQ(0u, drive(free).allowed_ops & TL_PD_ALLOWED_MAKE_SPARE);
  EXPECT_EQ(0u, machine.state()["faults"].size());
  // Without a table the drive is offered again; a drive no disk shows is too.
  onDrive12([](json &d) { d.erase("partitions"); });
  EXPECT_NE(0u, drive(free).allowed_ops & TL_PD_ALLOWED_MAKE_SPARE);
  onDrive12([](json &d) { d["host_visible"] = false; });
  EXPECT_NE(0u, drive(free).allowed_ops & TL_PD_ALLOWED_MAKE_SPARE);
}

// The configuration after an import: a native record larger than a first read, joined with
// the foreign volume, whose array takes the next reference.
TEST_F(Ir3Volumes, TheConfigurationAfterAnImportJoinsBothRecordsInOrder) {
  edit([](json &a) {
    a["volumes"].push_back({{"handle", 0x011F}, {"raid_level", 1}, {"members", {12, 16}}, {"name", "VX-IR2"}});
    a["volumes"].push_back({{"handle", 0x011A}, {"raid_level", 1}, {"members", {13, 14}}, {"foreign", true}});
  });
  restart();
  TL_FRN_CFG_INFO_S scan = {};
  ASSERT_EQ(TL_SUCCESS, run(TL_CONFIG_CMD_TYPE, TL_SCAN_FOREIGN_CONFIG, &scan, sizeof scan));
  ASSERT_EQ(1u, scan.count);
  std::vector<uint8_t> head(TL_CONFIG_MIN_SIZE, 0);
  ASSERT_EQ(TL_SUCCESS, run(TL_CONFIG_CMD_TYPE, TL_READ_CONFIG_AFTER_IMPORT, head.data(), TL_CONFIG_MIN_SIZE, 0));
  VX_CONFIG_DATA h = {};
  std::memcpy(&h, head.data(), TL_CONFIG_MIN_SIZE);
  EXPECT_EQ(32u + 2 * 544 - 32 + 576, h.size);
  EXPECT_EQ(3, h.array_count);
  EXPECT_EQ(3, h.ld_count);
  std::vector<uint8_t> record(h.size, 0);
  ASSERT_EQ(TL_SUCCESS, run(TL_CONFIG_CMD_TYPE, TL_READ_CONFIG_AFTER_IMPORT, record.data(), h.size, 0));
  const size_t lds = 32 + 3 * sizeof(VX_ARRAY);
  const uint8_t expectedTargets[3] = {0x0121 - 0x0120, 0x0121 - 0x011F, 0x0121 - 0x011A};
  for (size_t i = 0; i < 3; ++i) {
    VX_ARRAY a;
    VX_LD_CONFIG v;
    std::memcpy(&a, &record[32 + i * sizeof a], sizeof a);
    std::memcpy(&v, &record[lds + i * sizeof v], sizeof v);
    EXPECT_EQ(i, a.array_ref) << i;
    EXPECT_EQ(expectedTargets[i], v.properties.ld_ref.target_id) << i;
    EXPECT_EQ(i, v.span[0].array_ref) << i;
  }
}

// A SCSI pass-through to a volume member goes the RAID way, by its physical disk number; to a
// drive outside every volume the plain way, by its target id.
TEST_F(Ir3Volumes, PassThroughReachesAMemberByItsPhysicalDiskNumber) {
  struct Case {
    uint64_t drive;
    uint16_t device;
  } cases[] = {{kMember9, 0}, {0x5000C500A1B20009, 1}, {kDisk12, 12}};
  for (const Case &c : cases) {
    std::vector<uint8_t> raw(TL_SCSI_PASSTHRU_HDR_LEN + 96, 0);
    auto *rec = reinterpret_cast<TL_SCSI_PASSTHRU_S *>(raw.data());
    rec->device = deviceOf(c.drive);
    rec->direction = TL_DIR_READ;
    rec->timeout = 10;
    rec->cdbLength = 6;
    const uint8_t cdb[6] = {0x12, 0, 0, 0, 96, 0};
    std::memcpy(rec->cdb, cdb, sizeof cdb);
    rec->dataSize = 96;
    ASSERT_EQ(TL_SUCCESS, run(TL_PASSTHRU_CMD_TYPE, TL_SCSI_PASSTHRU, raw.data(), static_cast<uint32_t>(raw.size())))
        << std::hex << c.drive;
    EXPECT_EQ(c.device, rec->device) << std::hex << c.drive;
    EXPECT_EQ(0, rec->scsiStatus);
    EXPECT_EQ("VX-HD2T-12S", std::string(reinterpret_cast<const char *>(rec->data) + 16, 11));
  }
}

// Routines kept for callers beyond the command set.
TEST_F(Ir3Volumes, RebuildInTheControllerDedicatedSparesAndDriveSizes) {
  bool active = true;
  ASSERT_EQ(TL_SUCCESS, tarnlib::IsRebuildActiveInCtrl<tarnlib::Ir3Copy>(kCtrl, &active));
  EXPECT_FALSE(active);
  ASSERT_EQ(TL_SUCCESS, run(TL_PD_CMD_TYPE, TL_START_PD_REBUILD, nullptr, 0, deviceOf(kMember9)));
  ASSERT_EQ(TL_SUCCESS, tarnlib::IsRebuildActiveInCtrl<tarnlib::Ir3Copy>(kCtrl, &active));
  EXPECT_TRUE(active);

  // The adapter's spares are global: no drive has a dedicated spare record.
  edit([](json &a) { a["hot_spares"] = {12}; });
  restart();
  VX_SPARE spare = {};
  EXPECT_EQ(TL_ERR_INVALID_PARAM, tarnlib::GetDedicatedHotspareInfo<tarnlib::Ir3Copy>(kCtrl, deviceOf(kDisk12), &spare));

  struct Case {
    uint32_t flags;
    uint64_t raw, metadata;
    uint32_t blockSize;
    uint64_t expected;
  };
  const Case cases[] = {
      {0x0C00, 1953525168, 2048, 512, 1953497088},  // whole 32 MiB
      {0x0C00, 329738, 2048, 512, 327680},          // 5 x 32 MiB
      {0x0400, 329738, 2048, 512, 262144},          // one 128 MiB
      {0x0000, 1953525168, 2048, 512, 1953124352},  // 1000 GB, then whole MiB
      {0x0000, 488378646, 2048, 4096, 488279808},
      {0x0000, 329738, 2048, 512, 0},               // less than a gigabyte
      {0x1C00, 329738, 2048, 512, 327680},          // another mode: 32 MiB
      {0x0C00, 0, 0, 512, 0},
      {0x0C00, 2048, 4096, 512, 0},                 // more metadata than blocks
      {0x0C00, 1953525168, 2048, 0, 0},             // no block size
  };
  for (const Case &c : cases) {
    edit([&](json &a) { a["mfg4"] = {{"flags", c.flags}}; });
    EXPECT_EQ(c.expected, tarnlib::CalculatePdSize<tarnlib::Ir3Copy>(kCtrl, c.raw, c.metadata, c.blockSize))
        << std::hex << c.flags << std::dec << " " << c.raw << " " << c.blockSize;
  }
}

TEST(Ir3VolumeArithmetic, ProgressIsAFractionOf65535WithoutOverflow) {
  struct Case {
    uint64_t total, remaining;
    uint16_t expected;
  };
  const Case cases[] = {{0, 0, 0}, {100, 100, 0}, {100, 0, 65535}, {100, 50, 32767},
                        {UINT64_MAX, 0, 65535}, {UINT64_MAX, UINT64_MAX / 2, 32767}, {10, 20, 0}};
  for (const Case &c : cases) {
    MPI_RAID_ACTION_REPLY r = {};
    r.totalBlocks = c.total;
    r.blocksRemaining = c.remaining;
    EXPECT_EQ(c.expected, tarnlib::indicatorProgress(r)) << c.total << " " << c.remaining;
  }
}

TEST(Ir3VolumeArithmetic, StatesMapAsTheCommandLayerReadsThem) {
  struct Case {
    uint8_t state, reason, current, expected;
  };
  const Case cases[] = {{1, 0, 0, 0x11}, {2, 0, 0, 0x10}, {2, 1, 0, 0x11}, {2, 6, 0, 0x11}, {3, 0, 0, 0x18},
                        {7, 0, 0, 0x18}, {4, 0, 0, 0x02}, {5, 0, 0, 0x14}, {6, 0, 0, 0x14}, {0, 3, 0x10, 0x11},
                        {0, 0, 0x10, 0x10}, {9, 0, 0x05, 0x05}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.expected, tarnlib::MapPhysDiskStateToPdState(c.state, c.reason, c.current)) << int(c.state);
  }
  uint8_t ld = 0x77;
  tarnlib::MapVolumeStateToLdState(2, &ld); // initializing: left as it was
  EXPECT_EQ(0x77, ld);
  tarnlib::MapVolumeStateToLdState(4, &ld);
  EXPECT_EQ(VX_LD_STATE_DEGRADED, ld);
  tarnlib::MapVolumeStateToLdState(1, &ld);
  EXPECT_EQ(VX_LD_STATE_OFFLINE, ld);
}

// Before a microcode download a volume member is held in firmware-update mode; the adapter's
// refusals come back as the download's statuses, and a drive outside a volume is left alone.
TEST_F(Ir3Volumes, AMemberIsHeldInFirmwareUpdateModeBeforeAMicrocodeDownload) {
  auto prepare = [&](uint16_t deviceId) {
    uint32_t buffer[2] = {0, 30}; // a time-out of 30 s
    TL_DCMD_INPUT_S input = {};
    input.opcode = VX_DCMD_CTRL_DEV_FW_DOWNLOAD;
    input.dataTransferLength = sizeof buffer;
    input.pData = buffer;
    std::memcpy(input.args + 8, &deviceId, sizeof deviceId); // the device id at 16
    return run(TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU, &input, sizeof input);
  };
  const uint16_t member = deviceOf(kMember9), free = deviceOf(kDisk12);
  EXPECT_EQ(TL_SUCCESS, prepare(member));
  const struct {
    uint16_t iocStatus;
    TL_STATUS want;
  } refusals[] = {{2, 7}, {7, 3}, {8, 50}, {4, TL_ERR_IOC_STATUS_BASE + 4}};
  for (const auto &r : refusals) {
    machine.addFault({{"port", 3}, {"mpi_function", "raid_action"}, {"action", "ioc_status"},
                      {"ioc_status", r.iocStatus}, {"count", 1}});
    EXPECT_EQ(r.want, prepare(member)) << "IOC status " << r.iocStatus;
  }
  // A drive that is no member sends no RAID action: the fault waits for the member.
  machine.addFault({{"port", 3}, {"mpi_function", "raid_action"}, {"action", "ioc_status"},
                    {"ioc_status", 2}, {"count", 1}});
  EXPECT_EQ(TL_SUCCESS, prepare(free));
  EXPECT_EQ(7, prepare(member));
}

} // namespace

// The hot-spare and size questions asked of one drive, by device id, disk number or handle.
TEST_F(Ir3Volumes, TheHotSpareAndSizeQuestionsOfADrive) {
  edit([](json &a) { a["hot_spares"] = {12}; });
  restart();
  struct Spare {
    uint64_t sas;
    int answer;
  };
  for (const Spare &s : {Spare{kDisk12, 1}, Spare{kMember9, 0}, Spare{kDisk13, 0}}) {
    SCOPED_TRACE(s.sas);
    const uint16_t id = deviceOf(s.sas);
    uint8_t number = 0;
    EXPECT_EQ(s.answer, tarnlib::IsPdHSP<tarnlib::Ir3Copy>(kCtrl, id, &number));
    // A spare names its disk; any other drive the number the cache holds for it.
    EXPECT_EQ(tarnlib::GetPhysDiskNumByDeviceId<tarnlib::Ir3Copy>(kCtrl, id), number);
  }
  uint8_t number = 0;
  EXPECT_EQ(int(TL_ERR_INVALID_PARAM), tarnlib::IsPdHSP<tarnlib::Ir3Copy>(kCtrl, 0x777, &number)) << "no such drive";
  EXPECT_EQ(255, number);

  // A member's sizes, by its disk number and by its handle: the adapter keeps its metadata at
  // the end of the drive.
  const uint8_t member = tarnlib::GetPhysDiskNumByDeviceId<tarnlib::Ir3Copy>(kCtrl, deviceOf(kMember9));
  uint64_t coerced = 0, host = 0, device = 0;
  ASSERT_EQ(TL_SUCCESS, tarnlib::GetCoercedSize<tarnlib::Ir3Copy>(kCtrl, member, true, &coerced, &host, &device));
  EXPECT_EQ(1953525168u - 1, device);
  EXPECT_LT(host, device);
  EXPECT_EQ(host, coerced);
  uint64_t again[3] = {};
  ASSERT_EQ(TL_SUCCESS, tarnlib::GetCoercedSize<tarnlib::Ir3Copy>(kCtrl, 9, false, &again[0], &again[1], &again[2]));
  EXPECT_EQ(coerced, again[0]);
  EXPECT_EQ(host, again[1]);
  EXPECT_EQ(device, again[2]);
  // A drive in no volume, asked by its handle, has nothing kept for a configuration yet: its
  // whole size is the host's. A handle of no disk has no page, and nothing is known.
  ASSERT_EQ(TL_SUCCESS, tarnlib::GetCoercedSize<tarnlib::Ir3Copy>(kCtrl, 13, false, &again[0], &again[1], &again[2]));
  EXPECT_EQ(1953525168u - 1, again[2]);
  EXPECT_EQ(again[2], again[1]);
  EXPECT_EQ(again[2], again[0]);
  EXPECT_NE(TL_SUCCESS, tarnlib::GetCoercedSize<tarnlib::Ir3Copy>(kCtrl, 0x77, false, &again[0], &again[1], &again[2]));
  EXPECT_EQ(0u, again[0] | again[1] | again[2]);
}

}  // namespace ir3_volumes_test
