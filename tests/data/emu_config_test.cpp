// The emulated controller's configuration answers: one model behind the drive list, the drive
// information, the virtual-drive list and information, the configuration and the enclosure
// lists, so that they agree with one another.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "data/config/cfg_view.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "wire/vki/list_views.h"
#include "wire/vki/vx_cfg_data.h"
#include "wire/vki/vx_pd_info.h"

namespace emu_config_test {

using test_support::DcmdAnswer;
using test_support::EmulatedMachine;
using test_support::sendRawDcmd;

namespace {

// Builds the four-byte mailbox, of which only the first two bytes can be set. Device and target
// ids go into b0 as one byte, so an id must be below 256; the highest used here is 252.
std::vector<uint8_t> mbox(uint8_t b0, uint8_t b1 = 0) { return {b0, b1, 0, 0}; }

// Copies the smaller of the answer and T into a zeroed record. A short answer therefore reads as
// zeros past its end and a long one is cut. An answer without data gives an all-zero record, so a
// zero field alone does not prove that the controller answered.
template <class T>
T as(const DcmdAnswer &a) {
  T v;
  std::memset(&v, 0, sizeof v);
  std::memcpy(&v, a.data.data(), a.data.size() < sizeof v ? a.data.size() : sizeof v);
  return v;
}

// Reads the drive list and the configuration first, then holds every other answer against these
// two: drive information, LD list, LD information and the enclosure list.
TEST(EmulatedConfig, DefaultMachineListsAreConsistent) {
  EmulatedMachine machine("default_machine.json");
  // 32 bytes hold the 8-byte list header and one 24-byte entry. That is enough to learn the count,
  // from which the length of the full read is computed.
  DcmdAnswer first = sendRawDcmd(0x02010000, {}, 32);
  ASSERT_EQ(0, first.status);
  uint32_t count = as<VX_PD_LIST>(first).count;
  EXPECT_EQ(9u, count); // the backplane and eight drives
  DcmdAnswer full = sendRawDcmd(0x02010000, {}, PdListView::readSize(count));
  PdListView pds(full.data.data(), full.data.size());
  ASSERT_EQ(9u, pds.count());

  // Mailbox byte 2 asks for the extended array layout. Its records alone take 2 * 544 + 2 * 256 +
  // 40 = 1640 bytes, so 4096 leaves room and complete() can be required.
  DcmdAnswer cfgAnswer = sendRawDcmd(0x04010000, mbox(2), 4096);
  ASSERT_EQ(0, cfgAnswer.status);
  CfgView cfg(cfgAnswer.data.data(), cfgAnswer.data.size());
  ASSERT_TRUE(cfg.complete());
  EXPECT_TRUE(cfg.extendedArrays());
  EXPECT_EQ(2, cfg.arrayCount());
  EXPECT_EQ(2, cfg.ldCount());
  EXPECT_EQ(1, cfg.spareCount());

  // Gathers the listed ids during the walk, so that the array members and the spare can be looked
  // up afterwards.
  std::set<uint16_t> devices;
  for (uint32_t i = 0; i < pds.count(); ++i) {
    const VX_PD_ADDRESS *e = pds.entry(i);
    devices.insert(e->device_id);
    DcmdAnswer info = sendRawDcmd(0x02020000, mbox(uint8_t(e->device_id)), 512);
    ASSERT_EQ(0, info.status) << e->device_id;
    VX_PD_INFO pd = as<VX_PD_INFO>(info);
    EXPECT_EQ(e->device_id, pd.device_id);
    EXPECT_EQ(e->encl_device_id, pd.encl_device_id);
    EXPECT_EQ(e->slot_number, pd.slot_number);
    EXPECT_EQ(e->scsi_dev_type, pd.scsi_dev_type);
    // A nonzero SCSI device type marks an enclosure here. It has no place in an array or among the
    // spares, so the check of the drive state below must not be reached for it.
    if (e->scsi_dev_type != 0) {
      EXPECT_EQ(pd.device_id, pd.encl_device_id) << "an enclosure describes itself";
      continue;
    }
    // A drive's state follows its place in the configuration.
    uint16_t expected = cfg.deviceInAnyArray(pd.device_id) ? VX_PD_STATE_ONLINE
                        : pd.device_id == cfg.spare(0)->device_id ? VX_PD_STATE_HOT_SPARE
                                                                  : VX_PD_STATE_UNCONFIGURED_GOOD;
    // Array membership is tested before the spare, and what is left counts as unconfigured good.
    // Device 10, for instance, is a member of array 0 and so has to be online.
    EXPECT_EQ(expected, pd.fw_state) << pd.device_id;
  }
  // Every array member and spare is a listed device, with the sequence number of its record.
  for (uint16_t a = 0; a < cfg.arrayCount(); ++a) {
    for (uint8_t k = 0; k < cfg.array(a).driveCount(); ++k) {
      CfgArrayDrive d = cfg.array(a).drive(k);
      EXPECT_TRUE(devices.count(d.deviceId)) << d.deviceId;
      VX_PD_INFO pd = as<VX_PD_INFO>(sendRawDcmd(0x02020000, mbox(uint8_t(d.deviceId)), 512));
      // The sequence number appears both in the drive's own information and in the array record,
      // and the two answers must carry the same one.
      EXPECT_EQ(pd.seq_num, d.seqNum);
    }
  }
  EXPECT_TRUE(devices.count(cfg.spare(0)->device_id));

  // The LD list names the LDs of the configuration, and each LD's information repeats its
  // record.
  VX_LD_LIST lds = as<VX_LD_LIST>(sendRawDcmd(0x03010000, {}, sizeof(VX_LD_LIST)));
  // An assertion and not an expectation, because the count bounds the index into lds.ld below.
  ASSERT_EQ(2u, lds.count);
  for (uint32_t i = 0; i < lds.count; ++i) {
    const VX_LD_CONFIG *rec = cfg.findLd(lds.ld[i].ld_ref.target_id);
    ASSERT_NE(nullptr, rec);
    EXPECT_EQ(rec->properties.ld_ref.seq_num, lds.ld[i].ld_ref.seq_num);
    DcmdAnswer info = sendRawDcmd(0x03020000, mbox(lds.ld[i].ld_ref.target_id), 384);
    ASSERT_EQ(0, info.status);
    // The LD information starts with the same 256-byte record that the configuration carries.
    // Comparing the bytes covers each field of it, also those that no expectation here names.
    EXPECT_EQ(0, std::memcmp(info.data.data(), rec, 256));
    EXPECT_EQ(lds.ld[i].size, as<VX_LD_INFO>(info).size);
  }
  VX_LD_INFO data = as<VX_LD_INFO>(sendRawDcmd(0x03020000, mbox(0), 384));
  EXPECT_EQ(VX_PRL_RAID5, data.parameters.prl);
  EXPECT_EQ(3, data.parameters.num_drives);
  // RAID 5 spends one drive's worth of space on parity. With three drives the LD gets (3 - 1)
  // times the size of array 0, so this LD fills its array.
  EXPECT_EQ(cfg.array(0).size() * 2, data.size);

  // The enclosure of the drives is the listed one.
  VX_ENCL_LIST encl = as<VX_ENCL_LIST>(sendRawDcmd(0x09010000, {}, sizeof(VX_ENCL_LIST)));
  ASSERT_EQ(1u, encl.count);
  EXPECT_EQ(252, encl.encl[0].device_id);
  EXPECT_EQ(8, encl.encl[0].pd_count);
  EXPECT_EQ(8, encl.encl[0].slot_device_id[0]);
  // The slot table is indexed by slot number and holds device ids. Slot 0 has drive 8, while slot
  // 8 is empty and reads 0xFFFF, not 0.
  EXPECT_EQ(0xFFFF, encl.encl[0].slot_device_id[8]);
}

// Reads the configuration in the two steps a caller needs, a short read for the sizes and then a
// whole one, in both array layouts.
TEST(EmulatedConfig, ConfigurationInBothArrayLayouts) {
  EmulatedMachine machine("default_machine.json");
  for (uint8_t layout : {uint8_t(0), uint8_t(2)}) {
    SCOPED_TRACE(int(layout));
    DcmdAnswer first = sendRawDcmd(0x04010000, mbox(layout), kVxCfgFirstReadSize);
    ASSERT_EQ(0, first.status);
    VX_CONFIG_DATA h = as<VX_CONFIG_DATA>(first);
    // Only the array record changes with the layout; LD and spare records stay at 256 and 40
    // bytes. A reader has to step through the arrays by array_size.
    EXPECT_EQ(layout == 2 ? 544 : 288, h.array_size);
    EXPECT_EQ(256, h.ld_size);
    EXPECT_EQ(40, h.spare_size);
    // The total follows from the counts and record sizes: two arrays, two LDs and one spare.
    // Between the layouts it differs by 2 * (544 - 288) = 512 bytes.
    EXPECT_EQ(CfgView::sizeFor(2, h.array_size, 2, 256, 1, 40), h.size);
    // The first read is cut to its length; the header still tells the whole size.
    CfgView cut(first.data.data(), first.data.size());
    EXPECT_FALSE(cut.complete());
    // The length of the second read comes from the header of the first, so the answer must be
    // complete in either layout.
    DcmdAnswer whole = sendRawDcmd(0x04010000, mbox(layout), h.size);
    CfgView v(whole.data.data(), whole.data.size());
    ASSERT_TRUE(v.complete());
    EXPECT_EQ(3, v.array(0).driveCount());
    // Member index 2 names the same drive in both layouts, so the view must find the member table
    // whatever the record size.
    EXPECT_EQ(10, v.array(0).drive(2).deviceId);
    EXPECT_EQ(VX_PD_STATE_ONLINE, v.array(0).drive(2).fwState);
  }
}

// The layout in the mailbox is a request, not a promise. A controller without extended arrays
// answers byte 2 with 288-byte records, and the header's array_size tells which layout came.
TEST(EmulatedConfig, ControllerWithoutExtendedArraysAnswersStandardRecords) {
  EmulatedMachine machine("default_machine.json");
  machine.edit([](nlohmann::json &m) {
    // Requests go to port 1 unless sendRawDcmd is told otherwise, and that port answers from
    // ports[1] of the model, so the edits in these tests are made there.
    m["ports"][1]["controller"]["config"]["extended_arrays"] = false;
  });
  VX_CONFIG_DATA h = as<VX_CONFIG_DATA>(sendRawDcmd(0x04010000, mbox(2), 32));
  EXPECT_EQ(288, h.array_size);
}

// Device 99 and LD 9 are not in the model, so both information requests end with 0x0C.
TEST(EmulatedConfig, UnknownDevicesAndLdsAreRefused) {
  EmulatedMachine machine("default_machine.json");
  EXPECT_EQ(0x0C, sendRawDcmd(0x02020000, mbox(99), 512).status);
  EXPECT_EQ(0x0C, sendRawDcmd(0x03020000, mbox(9), 384).status);
  // Device 252 exists but is the enclosure, so it is refused with a status other than the 0x0C of
  // an unknown device. The same opcode succeeds for drive 11.
  EXPECT_EQ(0x32, sendRawDcmd(0x02020100, mbox(252), 32).status);
  EXPECT_EQ(0, sendRawDcmd(0x02020100, mbox(11), 32).status);
  EXPECT_EQ(0, sendRawDcmd(0x02020300, mbox(11), 256).status);
}

// Compares drive 15, with native 4096-byte blocks and no emulation, with drive 14, which shows
// 512-byte blocks and a nonzero emulated_block_size.
TEST(EmulatedConfig, DrivesOfBothBlockSizes) {
  EmulatedMachine machine("default_machine.json");
  VX_PD_INFO native = as<VX_PD_INFO>(sendRawDcmd(0x02020000, mbox(15), 512));
  EXPECT_EQ(4096, native.block_size);
  EXPECT_EQ(0, native.emulated_block_size);
  VX_PD_INFO emulated = as<VX_PD_INFO>(sendRawDcmd(0x02020000, mbox(14), 512));
  EXPECT_EQ(512, emulated.block_size);
  EXPECT_EQ(3, emulated.emulated_block_size);
  EXPECT_EQ(VX_PD_INTERFACE_SATA, emulated.interface_type);
  // The interface code is kept twice, in a field of its own and in the top four bits of ddf_type;
  // both must agree.
  EXPECT_EQ(VX_PD_INTERFACE_SATA, emulated.ddf_type >> 12);
  // The three sizes may be equal but must not grow in this order: coerced, non-coerced, raw.
  EXPECT_LE(emulated.coerced_size, emulated.non_coerced_size);
  EXPECT_LE(emulated.non_coerced_size, emulated.raw_size);
}

// The list holds just the drives in state jbod, so it starts empty and gains one entry when the
// model is edited.
TEST(EmulatedConfig, SystemDriveList) {
  EmulatedMachine machine("default_machine.json");
  VX_PD_LIST none = as<VX_PD_LIST>(sendRawDcmd(0x02010100, {}, 32));
  EXPECT_EQ(0u, none.count);
  // The size of 8 is that of the bare header. It also shows that a list was really answered, since
  // a missing answer would read as count 0 with size 0.
  EXPECT_EQ(8u, none.size);
  machine.edit([](nlohmann::json &m) { m["ports"][1]["controller"]["drives"][6]["state"] = "jbod"; });
  VX_PD_LIST one = as<VX_PD_LIST>(sendRawDcmd(0x02010100, {}, 32));
  EXPECT_EQ(1u, one.count);
  EXPECT_EQ(14, one.addr[0].device_id);
}

// Mailbox byte 1 selects the extended enclosure list. The first 40 bytes give its size, from which
// the length of the second read is computed.
TEST(EmulatedConfig, ExtendedEnclosureList) {
  EmulatedMachine machine("default_machine.json");
  DcmdAnswer first = sendRawDcmd(0x09010000, mbox(1), 40);
  ASSERT_EQ(0, first.status);
  VX_ENCL_EXT_LIST h = as<VX_ENCL_EXT_LIST>(first);
  EXPECT_EQ(1u, h.count);
  DcmdAnswer whole = sendRawDcmd(0x09010000, mbox(1), EnclExtListView::readSize(h.size));
  EnclExtListView v(whole.data.data(), whole.data.size());
  ASSERT_EQ(1u, v.count());
  EXPECT_EQ(252, v.entry(0)->device_id);
  EXPECT_EQ(12, v.entry(0)->slot_count);
  EXPECT_EQ(8, v.entry(0)->pd_count);
  EXPECT_EQ(9, v.slotDevice(0, 1));
  // The enclosure has 12 slots and 8 drives. Slot 11 is the last one and empty, so the table must
  // reach to the end of the enclosure with 0xFFFF in the free slots.
  EXPECT_EQ(0xFFFF, v.slotDevice(0, 11));
}

// Reads LD 1, changes two of its properties, writes the whole property record back and reads the
// LD again to see the change in the model.
TEST(EmulatedConfig, LdPropertiesAreWrittenToTheModel) {
  EmulatedMachine machine("default_machine.json");
  VX_LD_INFO info = as<VX_LD_INFO>(sendRawDcmd(0x03020000, mbox(1), 384));
  VX_LD_PROP prop = info.properties;
  // Clears the whole field first, so that nothing of a longer old name stays behind the new one's
  // terminating zero.
  std::memset(prop.name, 0, sizeof prop.name);
  std::strcpy(prop.name, "Renamed");
  prop.default_cache_policy = 0x0D;
  std::vector<uint8_t> out(reinterpret_cast<uint8_t *>(&prop),
                           reinterpret_cast<uint8_t *>(&prop) + sizeof prop);
  // The write names its LD by target id in byte 0 and by sequence number in bytes 2 and 3, low
  // byte first: 0x1234 would go as 0x34, 0x12.
  std::vector<uint8_t> ref = {1, 0, uint8_t(prop.ld_ref.seq_num), uint8_t(prop.ld_ref.seq_num >> 8)};
  EXPECT_EQ(0, sendRawDcmd(0x03040000, ref, 32, true, out).status);
  VX_LD_INFO after = as<VX_LD_INFO>(sendRawDcmd(0x03020000, mbox(1), 384));
  EXPECT_STREQ("Renamed", after.properties.name);
  EXPECT_EQ(0x0D, after.properties.default_cache_policy);
  // A name without its terminating zero, or a stale sequence number, is refused.
  std::memset(prop.name, 'x', sizeof prop.name);
  out.assign(reinterpret_cast<uint8_t *>(&prop), reinterpret_cast<uint8_t *>(&prop) + sizeof prop);
  EXPECT_EQ(0x03, sendRawDcmd(0x03040000, ref, 32, true, out).status);
  std::vector<uint8_t> stale = {1, 0, 0x77, 0};
  EXPECT_EQ(0x03, sendRawDcmd(0x03040000, stale, 32, true, out).status);
}

// One way to break the model. The change is a plain function pointer, so its lambda must not
// capture anything; it receives the controller object, not the whole machine.
struct BadModel {
  const char *what;
  void (*change)(nlohmann::json &controller);
};

TEST(EmulatedConfig, InconsistentModelsAreADamagedState) {
  // Each case breaks one rule between parts of the model. Slot 40 lies beyond the 12 slots, and
  // slot 0 already holds drive 8. The duplicate id 252 is the enclosure's, so drives and
  // enclosures share one id space.
  const BadModel cases[] = {
      {"array of an unknown drive",
       [](nlohmann::json &c) { c["config"]["arrays"][0]["drives"][1] = 99; }},
      {"drive in two arrays", [](nlohmann::json &c) { c["config"]["arrays"][1]["drives"][0] = 8; }},
      {"span of an unknown array",
       [](nlohmann::json &c) { c["config"]["lds"][1]["spans"][0]["array"] = 7; }},
      {"two LDs overlapping in one array",
       [](nlohmann::json &c) { c["config"]["lds"][1]["spans"][0] = {{"array", 0}, {"start", 0}}; }},
      {"spare dedicated to an unknown array",
       [](nlohmann::json &c) { c["config"]["spares"][0]["arrays"] = {9}; }},
      {"spare that is an array member",
       [](nlohmann::json &c) { c["config"]["spares"][0]["device_id"] = 8; }},
      {"online drive in no array", [](nlohmann::json &c) { c["drives"][6]["state"] = "online"; }},
      {"array member in state jbod", [](nlohmann::json &c) { c["drives"][0]["state"] = "jbod"; }},
      {"slot beyond the enclosure", [](nlohmann::json &c) { c["drives"][6]["slot"] = 40; }},
      {"two drives in one slot", [](nlohmann::json &c) { c["drives"][6]["slot"] = 0; }},
      {"duplicate device id", [](nlohmann::json &c) { c["drives"][6]["device_id"] = 252; }},
      {"block size 1024", [](nlohmann::json &c) { c["drives"][6]["block_size"] = 1024; }},
  };
  for (const BadModel &c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedMachine machine("default_machine.json");
    // The unedited machine must answer first, so that the failure below can only come from the
    // change. A new machine for each case keeps the changes from adding up.
    EXPECT_EQ(0, sendRawDcmd(0x04010000, mbox(2), 872).status);
    machine.edit([&](nlohmann::json &m) { c.change(m["ports"][1]["controller"]); });
    // A damaged model fails the device call itself, so the system error is checked here and not
    // the DCMD status.
    EXPECT_EQ(emu::kErrorStateUnusable, sendRawDcmd(0x04010000, mbox(2), 872).error);
  }
}

} // namespace

}  // namespace emu_config_test
