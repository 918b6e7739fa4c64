// The IR3 copy's volume, drive and configuration commands that no command of the system sends,
// as a client calls them on the built-in IR3 adapter (one RAID 1 of two drives, two free
// drives): what each answers, and what a later command sees of what it changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tarnlib/ir3_volumes.h"
#include "tarnlib/tarnlib.h"
#include "tests/tarnlib/conformance_support.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_cfg_data.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_ld_list.h"
#include "wire/vki/vx_pd_info.h"

namespace conformance_raid_test {

namespace {

using conformance::Command;
using conformance::kIr3;
using nlohmann::json;

// The built-in adapter's drives by SAS address: the volume's members and two free drives.
constexpr uint64_t kMemberA = 0x5000C500A1B20001;
constexpr uint64_t kMemberB = 0x5000C500A1B20009;
constexpr uint64_t kFreeSsd = 0x500605B0091B2D02;
constexpr uint64_t kFreeDisk = 0x5000C500A1B20004;
constexpr uint16_t kVolume = 1;    // handle 0x0120 below the highest device handle 0x0121
constexpr uint16_t kNoVolume = 7;  // a target id no volume has

// Bits of the allowed-operations words (volume: 3/14 and 1/23; configuration: 4/9).
constexpr uint32_t kCcAllowed = 1u << 2;
constexpr uint32_t kCcRunning = 1u << 3;
constexpr uint32_t kPresent = 1u << 5;
constexpr uint32_t kCanCreate = 1u << 0;
constexpr uint32_t kHasVolume = 1u << 1;

class Raid : public conformance::Library {
 protected:
  uint16_t device(uint64_t sas) { return conformance::deviceWithAddress(kIr3, sas); }
  TL_STATUS run(const Command &c, void *data = nullptr, uint32_t size = 0) {
    return conformance::send(kIr3, c, data, size);
  }
  VX_LD_PROP properties(uint16_t target) {
    VX_LD_PROP p = {};
    EXPECT_EQ(TL_SUCCESS, run({TL_LD_CMD_TYPE, TL_GET_LD_PROPERTIES, 0, target}, &p, sizeof p));
    return p;
  }
  VX_PD_INFO drive(uint16_t id) {
    VX_PD_INFO info = {};
    EXPECT_EQ(TL_SUCCESS, run({TL_PD_CMD_TYPE, TL_GET_PD_INFO, id}, &info, sizeof info));
    return info;
  }
  // 2/16: the target ids of the volumes that use a drive.
  std::vector<uint8_t> volumesOf(uint16_t id) {
    uint8_t out[260] = {};
    EXPECT_EQ(TL_SUCCESS, run({TL_PD_CMD_TYPE, TL_GET_LD_OF_PD, id}, out, sizeof out));
    uint32_t count = 0;
    std::memcpy(&count, out, sizeof count);
    return std::vector<uint8_t>(out + 4, out + 4 + std::min<uint32_t>(count, 256));
  }
  // 1/23: {target id, allowed bits} of each volume.
  std::vector<std::pair<uint32_t, uint32_t>> allowedOfAll() {
    uint32_t out[513] = {};
    EXPECT_EQ(TL_SUCCESS, run({TL_CTRL_CMD_TYPE, TL_GET_ALL_LDS_ALLOWED_OPERATION}, out, 2052));
    std::vector<std::pair<uint32_t, uint32_t>> all;
    for (uint32_t i = 0; i < out[0] && i < 256; ++i) all.emplace_back(out[1 + 2 * i], out[2 + 2 * i]);
    return all;
  }
  uint32_t configAllowed() {
    uint32_t bits = 0xFFFFFFFF;
    EXPECT_EQ(TL_SUCCESS, run({TL_CONFIG_CMD_TYPE, TL_GET_CONFIG_ALLOWED_OPERATION}, &bits, sizeof bits));
    return bits;
  }
  VX_CONFIG_DATA configHeader() {
    std::vector<uint8_t> record(4096, 0);
    EXPECT_EQ(TL_SUCCESS, run({TL_CONFIG_CMD_TYPE, TL_READ_CONFIG}, record.data(), 4096));
    VX_CONFIG_DATA head = {};
    std::memcpy(&head, record.data(), sizeof head);
    return head;
  }
  uint32_t volumeCount() {
    VX_LD_LIST list = {};
    EXPECT_EQ(TL_SUCCESS, run({TL_CTRL_CMD_TYPE, TL_GET_LD_LIST}, &list, sizeof list));
    return list.count;
  }
};

std::string nameOf(const VX_LD_PROP &p) { return std::string(p.name, strnlen(p.name, sizeof p.name)); }

// A name field as the adapter fills it: padded with spaces.
std::string padded(const char (&field)[16]) {
  std::string s(field, strnlen(field, sizeof field));
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

}  // namespace

// 3/1 reads the volume's pages; 3/2 writes its name and its drives' write cache, which the next
// 3/1 shows and a policy of 0 leaves alone.
TEST_F(Raid, VolumePropertiesAreWrittenAndReadBack) {
  const VX_LD_PROP before = properties(kVolume);
  EXPECT_EQ(kVolume, before.ld_ref.target_id);
  EXPECT_EQ("VX-IR1", nameOf(before));
  EXPECT_EQ(0, before.no_bgi) << "a mirror initialises in the background";
  struct Case {
    const char *name;
    uint8_t policy;   // written
    uint8_t expected; // read back
  };
  const Case cases[] = {{"Disabled", 2, 2}, {"Enabled", 1, 1}, {"Unchanged", 0, 1},
                        {"Sixteen-chars-xy", 2, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    VX_LD_PROP p = before;
    std::memset(p.name, 0, sizeof p.name);
    std::memcpy(p.name, c.name, std::min(sizeof p.name, std::strlen(c.name)));
    p.disk_cache_policy = c.policy;
    ASSERT_EQ(TL_SUCCESS, run({TL_LD_CMD_TYPE, TL_SET_LD_PROPERTIES, 0, kVolume}, &p, sizeof p));
    const VX_LD_PROP after = properties(kVolume);
    EXPECT_EQ(std::string(c.name).substr(0, 16), nameOf(after));
    EXPECT_EQ(c.expected, after.disk_cache_policy);
  }
  // No volume has the target id: the adapter refuses the page, nothing is written.
  VX_LD_PROP p = {};
  const std::string state = stateBytes();
  EXPECT_NE(TL_SUCCESS, run({TL_LD_CMD_TYPE, TL_GET_LD_PROPERTIES, 0, kNoVolume}, &p, sizeof p));
  EXPECT_NE(TL_SUCCESS, run({TL_LD_CMD_TYPE, TL_SET_LD_PROPERTIES, 0, kNoVolume}, &p, sizeof p));
  EXPECT_EQ(state, stateBytes());
}

// 3/11 lists a volume's drives, 2/16 a drive's volumes; each answers the other.
TEST_F(Raid, AVolumesDrivesAndADrivesVolumes) {
  uint8_t out[516] = {};
  ASSERT_EQ(TL_SUCCESS, run({TL_LD_CMD_TYPE, TL_GET_PD_IN_LD, 0, kVolume}, out, sizeof out));
  uint32_t count = 0;
  std::memcpy(&count, out, sizeof count);
  ASSERT_EQ(2u, count);
  uint16_t ids[2] = {};
  std::memcpy(ids, out + 4, sizeof ids);
  EXPECT_EQ(device(kMemberA), ids[0]);
  EXPECT_EQ(device(kMemberB), ids[1]);
  for (uint16_t id : ids) EXPECT_EQ(std::vector<uint8_t>{kVolume}, volumesOf(id));
  EXPECT_TRUE(volumesOf(device(kFreeDisk)).empty()) << "a free drive is in no volume";
  EXPECT_EQ(TL_ERR_INVALID_PARAM, run({TL_LD_CMD_TYPE, TL_GET_PD_IN_LD, 0, kNoVolume}, out, sizeof out));
}

// 3/4 locates each drive of the volume and answers the last drive's status; the built-in
// adapter's drives sit in no enclosure, so neither can be located. 3/5 answers 0 whatever.
TEST_F(Raid, LocatingAVolumeAsksEachOfItsDrives) {
  const std::string state = stateBytes();
  EXPECT_EQ(TL_ERR_CANNOT_LOCATE, run({TL_LD_CMD_TYPE, TL_START_LOCATE_LD, 0, kVolume}));
  EXPECT_EQ(TL_SUCCESS, run({TL_LD_CMD_TYPE, TL_STOP_LOCATE_LD, 0, kVolume}));
  EXPECT_EQ(TL_ERR_PD_NOT_IN_LD, run({TL_LD_CMD_TYPE, TL_START_LOCATE_LD, 0, kNoVolume}));
  EXPECT_EQ(state, stateBytes());
}

// 1/23 answers 3/14 for every volume; a consistency check that runs shows in both and in 4/9,
// and forbids a second one.
TEST_F(Raid, AllowedOperationsFollowAConsistencyCheck) {
  uint32_t one = 0;
  ASSERT_EQ(TL_SUCCESS, run({TL_LD_CMD_TYPE, TL_GET_LD_ALLOWED_OPERATION, 0, kVolume}, &one, sizeof one));
  EXPECT_EQ(kPresent | kCcAllowed, one & (kPresent | kCcAllowed | kCcRunning));
  using Row = std::pair<uint32_t, uint32_t>;
  EXPECT_EQ((std::vector<Row>{{kVolume, one}}), allowedOfAll());
  EXPECT_EQ(kHasVolume | kCanCreate, configAllowed()) << "two free drives and room for a volume";
  ASSERT_EQ(TL_SUCCESS, run({TL_LD_CMD_TYPE, TL_START_CC, 0, kVolume}));
  const std::vector<Row> running = allowedOfAll();
  ASSERT_EQ(1u, running.size());
  EXPECT_EQ(kPresent | kCcRunning, running[0].second & (kPresent | kCcAllowed | kCcRunning));
  ASSERT_EQ(TL_SUCCESS, run({TL_LD_CMD_TYPE, TL_STOP_CC, 0, kVolume}));
  EXPECT_EQ((std::vector<Row>{{kVolume, one}}), allowedOfAll());
}

// 2/10 makes a free drive a hot spare that 4/0 and the drive record show; 2/13 takes it back.
TEST_F(Raid, AHotSpareIsMadeAndRemoved) {
  const uint16_t spare = device(kFreeDisk);
  ASSERT_EQ(VX_PD_STATE_UNCONFIGURED_GOOD, drive(spare).fw_state);
  ASSERT_EQ(TL_SUCCESS, run({TL_PD_CMD_TYPE, TL_MAKE_HOT_SPARE, spare}));
  const VX_PD_INFO made = drive(spare);
  EXPECT_EQ(VX_PD_STATE_HOT_SPARE, made.fw_state);
  EXPECT_NE(0u, made.allowed_ops & 0x40u) << "a spare may be removed";
  EXPECT_EQ(1, configHeader().spare_count);
  ASSERT_EQ(TL_SUCCESS, run({TL_PD_CMD_TYPE, TL_REMOVE_HOT_SPARE, spare}));
  EXPECT_EQ(VX_PD_STATE_UNCONFIGURED_GOOD, drive(spare).fw_state);
  EXPECT_EQ(0, configHeader().spare_count);
}

// 4/8 answers the array of a reference with its size and the volume on it, as 4/0 shows them;
// a reference no array has gives the record zeroed.
TEST_F(Raid, ArrayInformationHoldsTheArrayAndItsVolume) {
  std::vector<uint8_t> config(4096, 0);
  ASSERT_EQ(TL_SUCCESS, run({TL_CONFIG_CMD_TYPE, TL_READ_CONFIG}, config.data(), 4096));
  VX_CONFIG_DATA head = {};
  std::memcpy(&head, config.data(), sizeof head);
  ASSERT_EQ(1, head.array_count);
  ASSERT_EQ(1, head.ld_count);
  VX_ARRAY array = {};
  VX_LD_CONFIG volume = {};
  std::memcpy(&array, &config[sizeof head], sizeof array);
  std::memcpy(&volume, &config[sizeof head + head.array_count * sizeof array], sizeof volume);
  ASSERT_EQ(2, array.num_drives);
  EXPECT_EQ(device(kMemberA), array.pd[0].device_id);
  EXPECT_EQ(device(kMemberB), array.pd[1].device_id);
  const VX_LD_SPAN &span = volume.span[0];
  ASSERT_EQ(array.array_ref, span.array_ref);
  ASSERT_NE(0u, span.num_blocks);

  // The record's fields: the array record at 0, u64 sizes at 288 (the array's) and 296 (its
  // volumes' share), u32 volume count at 828 and 24-byte volume entries from 832.
  struct Entry {
    uint8_t targetId;
    uint8_t raidLevel;
    uint64_t start, blocks;
  };
  const auto u64At = [](const std::vector<uint8_t> &r, size_t at) {
    uint64_t v;
    std::memcpy(&v, &r[at], sizeof v);
    return v;
  };
  const auto entryAt = [&](const std::vector<uint8_t> &r, uint32_t i) {
    const size_t at = 832 + 24 * size_t{i};
    return Entry{r[at], r[at + 1], u64At(r, at + 8), u64At(r, at + 16)};
  };
  const auto info = [&](uint16_t ref) {
    std::vector<uint8_t> r(TL_ARRAY_INFO_SIZE, 0xEE);
    EXPECT_EQ(TL_SUCCESS, run({TL_CONFIG_CMD_TYPE, TL_GET_ARRAY_INFO, 0, ref}, r.data(),
                              static_cast<uint32_t>(r.size())));
    return r;
  };

  const std::vector<uint8_t> found = info(array.array_ref);
  EXPECT_EQ(0, std::memcmp(found.data(), &array, sizeof array)) << "the array as 4/0 holds it";
  EXPECT_EQ(array.size * 2, u64At(found, 288));
  EXPECT_EQ(span.num_blocks * 2, u64At(found, 296)) << "a mirror of two drives takes its span on each";
  uint32_t volumes = 0;
  std::memcpy(&volumes, &found[828], sizeof volumes);
  ASSERT_EQ(1u, volumes);
  const Entry e = entryAt(found, 0);
  EXPECT_EQ(kVolume, e.targetId);
  EXPECT_EQ(1, e.raidLevel);
  EXPECT_EQ(span.start_block, e.start);
  EXPECT_EQ(span.num_blocks, e.blocks);
  EXPECT_EQ(std::vector<uint8_t>(found.begin() + 856, found.end()),
            std::vector<uint8_t>(found.size() - 856, 0)) << "no second entry, nothing stale";

  const std::string state = stateBytes();
  const std::vector<uint8_t> none = info(static_cast<uint16_t>(array.array_ref + 1));
  EXPECT_EQ(std::vector<uint8_t>(none.size(), 0), none) << "no array has the reference";
  EXPECT_EQ(state, stateBytes());
}

// 4/2 deletes every volume and spare: the lists, the configuration and the drives say so, and
// 4/9 no longer finds a volume.
TEST_F(Raid, ClearingTheConfigurationFreesEveryDrive) {
  ASSERT_EQ(TL_SUCCESS, run({TL_PD_CMD_TYPE, TL_MAKE_HOT_SPARE, device(kFreeDisk)}));
  ASSERT_EQ(TL_SUCCESS, run({TL_CONFIG_CMD_TYPE, TL_CLEAR_CONFIG}));
  EXPECT_EQ(0u, volumeCount());
  const VX_CONFIG_DATA head = configHeader();
  EXPECT_EQ(0, head.ld_count);
  EXPECT_EQ(0, head.spare_count);
  for (uint64_t sas : {kMemberA, kMemberB, kFreeSsd, kFreeDisk}) {
    SCOPED_TRACE(sas);
    EXPECT_EQ(VX_PD_STATE_UNCONFIGURED_GOOD, drive(device(sas)).fw_state);
  }
  EXPECT_TRUE(allowedOfAll().empty());
  EXPECT_EQ(kCanCreate, configAllowed());
  EXPECT_EQ(json::array(), adapter(conformance::kIr3Port).value("volumes", json::array()));
}

// The emulated connector list (0x07030000) from manufacturing page 7 in both copies: each
// connector that has phys, in order, with its location and the bitmap of its phys.
TEST_F(Raid, TheConnectorListOfEachCopy) {
  for (const conformance::Target *t : {&conformance::kIt, &conformance::kIr3}) {
    SCOPED_TRACE(t->name);
    editAdapter(t->port, [](json &a) {
      a["connectors"] = {{{"location", "external"}, {"name", "EXT-0"}, {"phys", {4, 5}}},
                         {{"location", "internal"}, {"name", "INT-1"}, {"phys", {0, 1, 2, 3}}}};
    });
    restart();
    VX_SAS_CONNECTORS list = {};
    TL_DCMD_INPUT_S input = {};
    input.dataTransferLength = sizeof list;
    input.opcode = VX_DCMD_SAS_CONFIG_GET_CONNECTORS;
    input.pData = &list;
    ASSERT_EQ(TL_SUCCESS, conformance::send(*t, {TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU}, &input, sizeof input));
    ASSERT_EQ(2, list.count);
    const auto bytes = [&](size_t i) { return reinterpret_cast<const uint8_t *>(&list.connector[i]); };
    EXPECT_EQ(3, bytes(0)[0]) << "external";
    EXPECT_EQ(0x30, bytes(0)[1]);
    EXPECT_EQ("EXT-0", padded(list.connector[0].name));
    EXPECT_EQ(2, bytes(1)[0]) << "internal";
    EXPECT_EQ(0x0F, bytes(1)[1]);
    EXPECT_EQ("INT-1", padded(list.connector[1].name));
    input.dataTransferLength = sizeof list - 1;
    EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE,
              conformance::send(*t, {TL_PASSTHRU_CMD_TYPE, TL_DCMD_PASSTHRU}, &input, sizeof input));
  }
}

}  // namespace conformance_raid_test
