// The RAID commands of the IR3 copy on the emulated IR3 adapter: volumes and configuration
// records, as a later command sees what an earlier one changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tarnlib/tarnlib.h"
#include "tests/tarnlib/conformance_support.h"
#include "wire/vki/vx_cfg_data.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_ld_list.h"
#include "wire/vki/vx_pd_info.h"

namespace conformance_volume_test {

namespace {

using conformance::Command;
using conformance::kIr3;
using nlohmann::json;

// The fixture's drives by SAS address (emulated device ids 9 to 16).
constexpr uint64_t kMember9 = 0x5000C500A1B20001;
constexpr uint64_t kMember10 = 0x5000C500A1B20009;
constexpr uint64_t kDisk12 = 0x5000C500A1B20004;
constexpr uint64_t kDisk13 = 0x5000C500A1B2000D;
constexpr uint64_t kDisk14 = 0x5000C500A1B2000E;
constexpr uint64_t kDisk16 = 0x5000C500A1B20010;
// The fixture's volume: handle 0x0120 below the adapter's highest device handle 0x0121.
constexpr uint16_t kVolume = 1;

class Volumes : public conformance::Library {
 protected:
  Volumes() : conformance::Library("ir3_raid_drives.json") {}
  uint16_t device(uint64_t sas) { return conformance::deviceWithAddress(kIr3, sas); }
  VX_PD_INFO drive(uint16_t id) {
    VX_PD_INFO info = {};
    EXPECT_EQ(TL_SUCCESS, conformance::send(kIr3, {TL_PD_CMD_TYPE, TL_GET_PD_INFO, id}, &info, sizeof info));
    return info;
  }
  std::vector<uint32_t> volumeTargets() {
    VX_LD_LIST list = {};
    EXPECT_EQ(TL_SUCCESS, conformance::send(kIr3, {TL_CTRL_CMD_TYPE, TL_GET_LD_LIST}, &list, sizeof list));
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < list.count && i < 256; ++i) {
      uint32_t id = 0;
      std::memcpy(&id, &list.ld[i].ld_ref, sizeof id);
      out.push_back(id);
    }
    return out;
  }
  void clockOn(uint64_t ms) {
    machine.edit([&](json &m) { m["clock"]["offset_ms"] = m["clock"].value("offset_ms", uint64_t{0}) + ms; });
  }
};

// A configuration record of RAID 1 volumes on pairs of drives.
std::vector<uint8_t> mirrors(const std::vector<std::vector<uint16_t>> &pairs) {
  const size_t size = sizeof(VX_CONFIG_DATA) + pairs.size() * (sizeof(VX_ARRAY) + sizeof(VX_LD_CONFIG));
  std::vector<uint8_t> record(size, 0);
  VX_CONFIG_DATA head = {};
  head.size = static_cast<uint32_t>(size);
  head.array_count = head.ld_count = static_cast<uint16_t>(pairs.size());
  head.array_size = sizeof(VX_ARRAY);
  head.ld_size = sizeof(VX_LD_CONFIG);
  head.spare_size = sizeof(VX_SPARE);
  std::memcpy(record.data(), &head, sizeof head);
  for (size_t i = 0; i < pairs.size(); ++i) {
    VX_ARRAY a = {};
    a.array_ref = static_cast<uint16_t>(i);
    a.num_drives = static_cast<uint8_t>(pairs[i].size());
    a.size = 100000;
    for (size_t d = 0; d < pairs[i].size(); ++d) a.pd[d].device_id = pairs[i][d];
    std::memcpy(&record[sizeof head + i * sizeof a], &a, sizeof a);
    VX_LD_CONFIG v = {};
    std::snprintf(v.properties.name, sizeof v.properties.name, "M%u", static_cast<unsigned>(i));
    v.properties.ld_ref.target_id = 0xEE; // the library writes the new volume's
    v.parameters.prl = VX_PRL_RAID1;
    v.parameters.strip_size = 7;
    v.parameters.num_drives = a.num_drives;
    v.parameters.span_depth = 1;
    v.span[0].num_blocks = 100000;
    v.span[0].array_ref = static_cast<uint16_t>(i);
    std::memcpy(&record[sizeof head + pairs.size() * sizeof a + i * sizeof v], &v, sizeof v);
  }
  return record;
}

}  // namespace

// Each volume created writes its target id into byte 0 of the caller's volume record, the id
// the volume commands then take.
TEST_F(Volumes, AddingAConfigurationTellsTheCallerEachNewTargetId) {
  editAdapter(conformance::kIr3Port, [](json &a) { a["raid_limits"] = {{"max_volumes", 3}}; });
  restart();
  std::vector<uint8_t> record = mirrors({{device(kDisk12), device(kDisk13)}, {device(kDisk14), device(kDisk16)}});
  ASSERT_EQ(TL_SUCCESS, conformance::send(kIr3, {TL_CONFIG_CMD_TYPE, TL_ADD_CONFIG}, record.data(),
                                          static_cast<uint32_t>(record.size())));
  const size_t volumesAt = sizeof(VX_CONFIG_DATA) + 2 * sizeof(VX_ARRAY);
  // New volumes take the highest free handles below 0x0121: 0x011F and 0x011E.
  EXPECT_EQ(2, record[volumesAt]);
  EXPECT_EQ(3, record[volumesAt + sizeof(VX_LD_CONFIG)]);
  EXPECT_EQ((std::vector<uint32_t>{kVolume, 2, 3}), volumeTargets());
  for (uint8_t target : {record[volumesAt], record[volumesAt + sizeof(VX_LD_CONFIG)]}) {
    VX_LD_PROP p = {};
    ASSERT_EQ(TL_SUCCESS, conformance::send(kIr3, {TL_LD_CMD_TYPE, TL_GET_LD_PROPERTIES, 0, target}, &p, sizeof p));
    EXPECT_EQ(target, p.ld_ref.target_id);
  }
}

// A member being rebuilt carries the rebuild in its drive record, as its volume shows it; the
// rebuild ends on the clock.
TEST_F(Volumes, ARebuildingDriveShowsItsProgressAsItsVolumeDoes) {
  // A clock that stands still between the commands, so that both read the same progress.
  machine.edit([](json &m) { m["clock"] = {{"pinned_ms", 1709548215000}, {"offset_ms", 0}}; });
  const uint16_t member = device(kMember9);
  VX_PD_INFO before = drive(member);
  uint32_t active = 0;
  std::memcpy(&active, before.progress.data, 4);
  EXPECT_EQ(0u, active) << "nothing runs yet";
  ASSERT_EQ(TL_SUCCESS, conformance::send(kIr3, {TL_PD_CMD_TYPE, TL_START_PD_REBUILD, member}, nullptr, 0));
  clockOn(900000); // a quarter of the hour the rebuild takes
  const VX_PD_INFO during = drive(member);
  EXPECT_EQ(VX_PD_STATE_REBUILD, during.fw_state);
  uint16_t done = 0, elapsed = 0;
  std::memcpy(&active, during.progress.data, 4);
  std::memcpy(&done, during.progress.data + 4, 2);
  std::memcpy(&elapsed, during.progress.data + 6, 2);
  EXPECT_EQ(1u, active);
  EXPECT_EQ(900, elapsed);
  EXPECT_EQ(65535 / 4, done);
  // The same block as the drive progress command answers.
  VX_PD_PROGRESS progress = {};
  ASSERT_EQ(TL_SUCCESS,
            conformance::send(kIr3, {TL_PD_CMD_TYPE, TL_GET_PD_PROGRESS, member}, &progress, sizeof progress));
  EXPECT_EQ(0, std::memcmp(progress.data, during.progress.data, 8));
  // The volume shows its resynchronisation with the same share done, where the volume
  // progress record keeps a resynchronisation.
  VX_LD_PROGRESS volume = {};
  ASSERT_EQ(TL_SUCCESS,
            conformance::send(kIr3, {TL_LD_CMD_TYPE, TL_GET_LD_PROGRESS, 0, kVolume}, &volume, sizeof volume));
  EXPECT_EQ(VX_LD_ACTIVE_RECON, volume.active);
  EXPECT_EQ(done, volume.recon.progress);
  EXPECT_EQ(elapsed, volume.recon.elapsed);
  // Its other member is not rebuilt: nothing runs on it.
  const VX_PD_INFO other = drive(device(0x5000C500A1B20009));
  std::memcpy(&active, other.progress.data, 4);
  EXPECT_EQ(0u, active);
  clockOn(3600000);
  const VX_PD_INFO after = drive(member);
  std::memcpy(&active, after.progress.data, 4);
  EXPECT_EQ(0u, active);
  EXPECT_EQ(VX_PD_STATE_ONLINE, after.fw_state);
}

// What the drive record says of its RAID physical disk and its volume.
TEST_F(Volumes, TheDriveRecordCarriesItsVolumesFlagsAndItsCertification) {
  struct Case {
    const char *what;
    bool badBlockTableFull;
    bool certified;
  };
  const Case cases[] = {{"as built", false, true}, {"a full bad-block table", true, true},
                        {"a drive not certified", false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    editAdapter(conformance::kIr3Port, [&](json &a) {
      a["volumes"][0]["bad_block_table_full"] = c.badBlockTableFull;
      for (json &d : a["drives"]) {
        if (d["device_id"] == 9) d["certified"] = c.certified ? 0 : 1;
      }
    });
    const VX_PD_INFO member = drive(device(kMember9));
    EXPECT_EQ(c.badBlockTableFull ? 1 : 0, member.bad_block_table_full);
    EXPECT_EQ(c.certified ? 0 : 1, member.certified);
    // A drive in no volume has neither.
    const VX_PD_INFO free = drive(device(kDisk12));
    EXPECT_EQ(0, free.bad_block_table_full);
    EXPECT_EQ(0, free.certified);
  }
}

// The IR3 adapter as it leaves the factory (no volume, no spare), with spares alone, and with
// no drive: it comes up, every volume view answers none, and it takes a volume where two free
// drives allow one.
struct FactoryCase {
  const char *fixture;
  uint16_t spares;
  bool twoFreeDrives;
};

class FactoryStates : public conformance::Library, public ::testing::WithParamInterface<FactoryCase> {
 protected:
  FactoryStates() : conformance::Library(GetParam().fixture) {}
  uint16_t device(uint64_t sas) { return conformance::deviceWithAddress(kIr3, sas); }
  TL_STATUS run(const Command &c, void *data = nullptr, uint32_t size = 0) {
    return conformance::send(kIr3, c, data, size);
  }
};

TEST_P(FactoryStates, NoVolumeIsShownAndOneCanBeMade) {
  const FactoryCase &c = GetParam();
  VX_CTRL_INFO info = {};
  ASSERT_EQ(TL_SUCCESS, run({TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO}, &info, sizeof info));
  EXPECT_EQ(0, info.ld_present_count);
  VX_LD_LIST list = {};
  ASSERT_EQ(TL_SUCCESS, run({TL_CTRL_CMD_TYPE, TL_GET_LD_LIST}, &list, sizeof list));
  EXPECT_EQ(0u, list.count);
  uint32_t all[513] = {0xFFFFFFFF};
  ASSERT_EQ(TL_SUCCESS, run({TL_CTRL_CMD_TYPE, TL_GET_ALL_LDS_ALLOWED_OPERATION}, all, 2052));
  EXPECT_EQ(0u, all[0]);
  std::vector<uint8_t> record(4096, 0xEE);
  ASSERT_EQ(TL_SUCCESS, run({TL_CONFIG_CMD_TYPE, TL_READ_CONFIG}, record.data(), 4096));
  VX_CONFIG_DATA head = {};
  std::memcpy(&head, record.data(), sizeof head);
  EXPECT_EQ(0, head.ld_count);
  EXPECT_EQ(0, head.array_count);
  EXPECT_EQ(c.spares, head.spare_count);
  uint8_t foreign[196] = {0xEE};
  ASSERT_EQ(TL_SUCCESS, run({TL_CONFIG_CMD_TYPE, TL_SCAN_FOREIGN_CONFIG}, foreign, sizeof foreign));
  EXPECT_EQ(0, foreign[0]);
  uint32_t allowed = 0xFFFFFFFF;
  ASSERT_EQ(TL_SUCCESS, run({TL_CONFIG_CMD_TYPE, TL_GET_CONFIG_ALLOWED_OPERATION}, &allowed, sizeof allowed));
  EXPECT_EQ(c.twoFreeDrives ? 1u : 0u, allowed) << "creation only, no volume";
  // Every drive's record reads: a drive in no volume is no failure.
  for (const VX_PD_ADDRESS &d : conformance::driveList(kIr3)) {
    VX_PD_INFO pd = {};
    EXPECT_EQ(TL_SUCCESS, run({TL_PD_CMD_TYPE, TL_GET_PD_INFO, d.device_id}, &pd, sizeof pd)) << d.device_id;
  }
  if (!c.twoFreeDrives) return;
  std::vector<uint8_t> mirror = mirrors({{device(kMember9), device(kMember10)}});
  ASSERT_EQ(TL_SUCCESS, run({TL_CONFIG_CMD_TYPE, TL_ADD_CONFIG}, mirror.data(), static_cast<uint32_t>(mirror.size())));
  ASSERT_EQ(TL_SUCCESS, run({TL_CTRL_CMD_TYPE, TL_GET_LD_LIST}, &list, sizeof list));
  EXPECT_EQ(1u, list.count);
  ASSERT_EQ(TL_SUCCESS, run({TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO}, &info, sizeof info));
  EXPECT_EQ(1, info.ld_present_count);
}

INSTANTIATE_TEST_SUITE_P(Ir3, FactoryStates,
                         ::testing::Values(FactoryCase{"ir3_factory.json", 0, true},
                                           FactoryCase{"ir3_spares_only.json", 1, true},
                                           FactoryCase{"adapters_no_drives.json", 0, false}),
                         [](const ::testing::TestParamInfo<FactoryCase> &info) {
                           const std::string name = info.param.fixture;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace conformance_volume_test
