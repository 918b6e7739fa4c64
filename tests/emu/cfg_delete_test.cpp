// The emulated firmware's deletions and hot spares: LD_DELETE, CFG_CLEAR, MAKE_SPARE,
// REMOVE_SPARE and the SSD cache's association list. One crafted request per refusal, each
// leaving the state file as it was byte for byte; what an accepted request leaves (drive states,
// free space of a shared array, the lists beside the configuration); READ(10) of a virtual
// drive's sectors.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "data/config/cfg_view.h"
#include "emu/state.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/files.h"
#include "wire/vki/vx_cfg_data.h"
#include "wire/vki/vx_pd_info.h"

namespace cfg_delete_test {

using test_support::EmulatedMachine;
using test_support::sendRawDcmd;

namespace {

constexpr uint32_t kLdDelete = 0x03090000;
constexpr uint32_t kCfgRead = 0x04010000;
constexpr uint32_t kCfgAdd = 0x04020000;
constexpr uint32_t kCfgClear = 0x04030000;
constexpr uint32_t kMakeSpare = 0x04040000;
constexpr uint32_t kRemoveSpare = 0x04050000;
constexpr uint32_t kSscGet = 0x03100200;
constexpr uint32_t kSscSet = 0x03100100;

using test_support::fileText;

// Returns a reference into the caller's document, so an assignment through it changes that
// document. The tests here all use the controller on port 1.
nlohmann::json &raid(nlohmann::json &m) { return m["ports"][1]["controller"]; }

// Owns the reply's bytes. view() is built on a pointer into them, so keep the Config in a named
// variable for as long as anything obtained from its view is in use.
struct Config {
  std::vector<uint8_t> bytes;
  CfgView view() const { return CfgView(bytes.data(), bytes.size()); }
};
// The reply's status is not checked here, so a failed read shows up in the caller's expectations
// on the view.
Config readConfig() { return Config{sendRawDcmd(kCfgRead, {2}, 16384).data}; }

// {target id, 0, sequence number}, then force (byte 4) and discard cache (byte 6).
std::vector<uint8_t> ldRef(uint8_t target, uint16_t seq, uint8_t force = 0, uint8_t discard = 0) {
  // The sequence number goes in low byte first: ldRef(1, 4, 0, 1) gives {1, 0, 4, 0, 0, 1, 1}. The
  // refusal table uses 0xFFFF where the number must not be what stops the request: VD 1 has number
  // 4, yet that request is expected to end in 0x54 and not in 0x67.
  return {target, 0, static_cast<uint8_t>(seq), static_cast<uint8_t>(seq >> 8), force, 1, discard};
}
uint8_t deleteLd(const std::vector<uint8_t> &mailbox) { return sendRawDcmd(kLdDelete, mailbox, 0).status; }

// Builds the record as raw bytes so that a test can damage it before sending. The count is taken
// from refs as given, while the copy loop stops at kVxSpareMaxArrays, so an overlong list cannot
// write past the array.
std::vector<uint8_t> spareRecord(uint16_t device, uint16_t seq, uint8_t type,
                                 std::vector<uint16_t> refs = {}) {
  VX_SPARE s = {};
  s.device_id = device;
  s.seq_num = seq;
  s.spare_type = type;
  s.array_count = static_cast<uint8_t>(refs.size());
  for (size_t i = 0; i < refs.size() && i < kVxSpareMaxArrays; ++i) s.array_ref[i] = refs[i];
  std::vector<uint8_t> out(sizeof s);
  std::memcpy(out.data(), &s, sizeof s);
  return out;
}
// length is the transfer length stated to the firmware and is separate from the record, which is
// passed whole. The short-record case states 32 and still hands over all the bytes.
uint8_t makeSpare(const std::vector<uint8_t> &record, uint32_t length = sizeof(VX_SPARE)) {
  return sendRawDcmd(kMakeSpare, {}, length, true, record).status;
}

// An SSD cache's association list of the given ids, its size field as stated.
std::vector<uint8_t> sscList(std::vector<uint8_t> ids, int64_t size = -1) {
  // The buffer is one byte longer than the size the list states. For the ids {1, 0} it has 18
  // bytes, states 17, counts 2 and holds the ids at bytes 11 and 12.
  std::vector<uint8_t> out(16 + ids.size(), 0);
  const uint32_t count = static_cast<uint32_t>(ids.size());
  // A negative size asks for the correct value, 15 + count. The parameter is 64 bits wide so that
  // -1 stays apart from all 32-bit sizes a test may want to state.
  const uint32_t stated = size < 0 ? 15 + count : static_cast<uint32_t>(size);
  std::memcpy(out.data(), &stated, 4);
  std::memcpy(out.data() + 4, &count, 4);
  for (size_t i = 0; i < ids.size(); ++i) out[11 + i] = ids[i];
  return out;
}
uint8_t setSsc(const std::vector<uint8_t> &list) {
  return sendRawDcmd(kSscSet, {0}, static_cast<uint32_t>(list.size()), true, list).status;
}

// Gives each test its own machine, already read once: the member is constructed before the
// constructor's body runs, so readConfig() finds the emulated state in place.
class CfgDelete : public testing::Test {
 protected:
  explicit CfgDelete(const char *fixture = "cfg_sscd.json") : machine(fixture) { readConfig(); }
  // Hands the change the controller's part of the state instead of the whole document, so the
  // paths in the tests start at "config", "drives" and the like.
  void edit(const std::function<void(nlohmann::json &)> &change) {
    machine.edit([&](nlohmann::json &m) { change(raid(m)); });
  }
  // Returns a copy of the controller as the state file has it now. Changing the copy does not
  // reach the machine, and a copy taken before a request does not show what the request did.
  nlohmann::json controller() {
    nlohmann::json m = machine.state();
    return raid(m);
  }
  EmulatedMachine machine;
};

// One row of the refusal table. The request is a function because the table is built before a
// machine exists; it must run after the optional before edit. A null before means that the fixture
// is used as it is.
struct Refusal {
  const char *rule;
  std::function<uint8_t()> request;
  uint8_t status;
  std::function<void(nlohmann::json &)> before = nullptr;
};

// The fixture: VD 0 (seq 3, RAID 5 on 252:0-2), VD 1 (seq 4, RAID 1 on 252:3-4), the SSD-cache
// VD 2 (seq 7, on 252:7) holding cached data, VD 0 associated; 252:5 a global hot spare,
// 252:6 unconfigured good.
const Refusal kRefusals[] = {
    {"delete: no such virtual drive", [] { return deleteLd(ldRef(9, 0xFFFF)); }, 0x0C},
    {"delete: another sequence number", [] { return deleteLd(ldRef(0, 4)); }, 0x67},
    {"delete: a reconstruction runs", [] { return deleteLd(ldRef(1, 4)); }, 0x1D,
     [](nlohmann::json &c) {
       // The request carries VD 1's right sequence number, 4, so the running reconstruction is the
       // one thing left to refuse.
       c["config"]["lds"][1]["operations"] = {{{"kind", "recon"}, {"progress", 10}}};
     }},
    {"delete: preserved cache without discard", [] { return deleteLd(ldRef(1, 0xFFFF)); }, 0x54,
     [](nlohmann::json &c) { c["preserved_cache"] = {1}; }},
    {"clear: cached SSD-cache data without force", [] { return sendRawDcmd(kCfgClear, {0}, 0).status; }, 0x66},
    {"clear: preserved cache without force", [] { return sendRawDcmd(kCfgClear, {0}, 0).status; }, 0x54,
     [](nlohmann::json &c) {
       // VD 2's cached data has to go first, or the clear could be refused with 0x66, as in the
       // row above, and never show the preserved-cache status 0x54.
       c["config"]["lds"][2].erase("cached_data");
       c["preserved_cache"] = {5};
     }},
    {"spare: short record", [] { return makeSpare(spareRecord(14, 1, 0), 32); }, 0x03},
    {"spare: revertible without the controller's support",
     [] { return makeSpare(spareRecord(14, 1, VX_SPARE_REVERTIBLE)); }, 0x03,
     [](nlohmann::json &c) { c["adapter_operations"] = "0x3FF7FBDF"; }},
    {"spare: unknown drive", [] { return makeSpare(spareRecord(99, 1, 0)); }, 0x0C},
    {"spare: another sequence number", [] { return makeSpare(spareRecord(14, 2, 0)); }, 0x67},
    {"spare: an array member", [] { return makeSpare(spareRecord(8, 1, 0)); }, 0x32},
    {"spare: already a hot spare", [] { return makeSpare(spareRecord(13, 1, 0)); }, 0x32},
    {"spare: dedicated without arrays", [] { return makeSpare(spareRecord(14, 1, VX_SPARE_DEDICATED)); }, 0x23},
    {"spare: dedicated to an array nobody has",
     [] { return makeSpare(spareRecord(14, 1, VX_SPARE_DEDICATED, {0, 6})); }, 0x23},
    {"spare: dedicated to more than 16 arrays",
     [] {
       std::vector<uint8_t> r = spareRecord(14, 1, VX_SPARE_DEDICATED, {0});
       // Raises the count in the finished record to 17 while one reference is filled in, so the
       // count alone must lead to the refusal.
       r[7] = 17;
       return makeSpare(r);
     },
     0x23},
    {"spare: smaller than the array it serves",
     [] { return makeSpare(spareRecord(14, 1, VX_SPARE_DEDICATED, {0})); }, 0x0D,
     [](nlohmann::json &c) { c["drives"][6]["blocks"] = 1000000; }},
    {"spare: no room for another",
     [] { return makeSpare(spareRecord(14, 1, 0)); }, 0x1F,
     [](nlohmann::json &c) {
       // Replaces the fixture's spare with 64 others, device ids 100 to 163, each with a drive
       // entry of its own. Drive 14 is otherwise fit to be a spare, so the full list is what
       // refuses it.
       nlohmann::json spares = nlohmann::json::array();
       for (int id = 100; id < 164; ++id) {
         c["drives"].push_back({{"device_id", id}, {"blocks", 1000000}});
         spares.push_back({{"device_id", id}});
       }
       c["config"]["spares"] = spares;
     }},
    {"remove spare: unknown drive", [] { return sendRawDcmd(kRemoveSpare, {99, 0, 1, 0}, 0).status; }, 0x0C},
    {"remove spare: another sequence number", [] { return sendRawDcmd(kRemoveSpare, {13, 0, 2, 0}, 0).status; }, 0x67},
    {"remove spare: no hot spare", [] { return sendRawDcmd(kRemoveSpare, {14, 0, 1, 0}, 0).status; }, 0x32},
    {"cache list: size not 15 + count", [] { return setSsc(sscList({0}, 17)); }, 0x03},
    {"cache list: size past the data",
     [] {
       std::vector<uint8_t> list = sscList({0, 1});
       // The list for two ids states 17 bytes. Cut to 14 it still contains both ids, at bytes 11
       // and 12, so the stated size is the fault under test.
       list.resize(14);
       return setSsc(list);
     },
     0x03},
    {"cache list: an id that is no virtual drive", [] { return setSsc(sscList({0, 9})); }, 0x03},
    {"cache list: the SSD-cache drive itself", [] { return setSsc(sscList({2})); }, 0x03},
    {"cache list: an id twice", [] { return setSsc(sscList({1, 1})); }, 0x03},
    {"cache list: no SSD-cache drive", [] { return setSsc(sscList({0})); }, 0x0C,
     [](nlohmann::json &c) {
       // Both traces of the SSD cache are removed, the association list and VD 2's flag. Id 0 is a
       // valid member, so the status must come from the missing SSD-cache drive.
       c["config"].erase("ssc_targets");
       c["config"]["lds"][2]["sscd"] = 0;
     }},
};

}  // namespace

TEST_F(CfgDelete, EveryRefusalChangesNothing) {
  for (const Refusal &r : kRefusals) {
    SCOPED_TRACE(r.rule);
    if (r.before) edit(r.before);
    // Taken after the row's own edit, so that the comparison sees changes made by the request
    // alone.
    const std::string before = fileText(machine.path());
    EXPECT_EQ(r.status, r.request());
    EXPECT_EQ(before, fileText(machine.path()));
    // Puts the whole fixture back, so neither a row's edit nor a request that was wrongly accepted
    // reaches the next row. The loop uses EXPECT and goes on after a failure, which makes this
    // necessary.
    machine.writeFile(fileText(test_support::fixturePath("cfg_sscd.json")));
    readConfig();
  }
}

TEST_F(CfgDelete, TheLastVirtualDriveOfAnArrayFreesItsDrives) {
  edit([](nlohmann::json &c) {
    c["drives"][4]["state"] = "failed";         // 252:4 of VD 1's mirror
    c["config"]["lds"][1]["state"] = 2;
    c["config"]["spares"] = {{{"device_id", 13}, {"arrays", {1}}}};  // dedicated to VD 1's array
    c["config"]["ssc_targets"] = {0, 1};
    // Id 3 is there to show that the deletion takes out the deleted drive's entry and leaves the
    // others.
    c["preserved_cache"] = {1, 3};
    c["bios"]["boot_target_id"] = 1;
  });
  // The last argument discards the preserved cache. VD 1 is listed there, and without the flag the
  // delete would be refused with 0x54.
  ASSERT_EQ(0, deleteLd(ldRef(1, 4, 0, 1)));
  const Config config = readConfig();
  EXPECT_EQ(nullptr, config.view().findLd(1));
  EXPECT_FALSE(config.view().findArray(1).present());
  // No spare is left: the dedicated one lost its only array.
  EXPECT_EQ(0, config.view().spareCount());
  nlohmann::json c = controller();
  // An unconfigured good drive is recognised by having no "state" member at all.
  EXPECT_FALSE(c["drives"][3].contains("state"));                 // online: unconfigured good
  EXPECT_EQ("unconfigured_bad", c["drives"][4]["state"]);         // failed: unconfigured bad
  EXPECT_FALSE(c["drives"][5].contains("state"));                 // the spare: unconfigured good
  EXPECT_EQ(nlohmann::json::array({0}), c["config"]["ssc_targets"]);
  EXPECT_EQ(nlohmann::json::array({3}), c["preserved_cache"]);
  EXPECT_EQ(0xFFFF, c["bios"]["boot_target_id"]);
}

TEST_F(CfgDelete, OneOfTwoVirtualDrivesOfAnArrayLeavesFreeSpace) {
  edit([](nlohmann::json &c) {
    // VD 0 is cut to blocks 0 to 999999 so that VD 3 can begin at block 1000000 of the same array
    // without overlapping it.
    c["config"]["lds"][0]["spans"][0]["blocks"] = 1000000;
    c["config"]["lds"].push_back({{"target_id", 3}, {"seq", 9}, {"raid", 5},
                                  {"spans", {{{"array", 0}, {"start", 1000000}, {"blocks", 500000}}}}});
  });
  ASSERT_EQ(0, deleteLd(ldRef(3, 9)));
  const Config config = readConfig();
  const CfgArrayView array = config.view().findArray(0);
  ASSERT_TRUE(array.present());
  // VD 0 still uses the array, so its drives must not be released as they are when the last
  // virtual drive goes.
  for (uint8_t i = 0; i < array.driveCount(); ++i) EXPECT_EQ(VX_PD_STATE_ONLINE, array.drive(i).fwState);
  const VX_LD_CONFIG *vd0 = config.view().findLd(0);
  ASSERT_NE(nullptr, vd0);
  // What VD 3 held is free again: VD 0 keeps its first blocks, the rest of the array is unused.
  EXPECT_EQ(1000000u, vd0->span[0].num_blocks);
  // The array keeps its full size. If it had shrunk to what VD 0 uses, the freed blocks would be
  // lost.
  EXPECT_GT(array.size(), 1000000u);
  EXPECT_EQ(nullptr, config.view().findLd(3));
}

TEST_F(CfgDelete, DeleteThenAddTakesTheTargetIdWithANewSequenceNumber) {
  ASSERT_EQ(0, deleteLd(ldRef(1, 4)));
  // The mirror again, as the writer of a new virtual drive sends it.
  VX_CONFIG_DATA h = {};
  h.array_count = 1;
  h.array_size = sizeof(VX_ARRAY_EXT);
  h.ld_count = 1;
  h.ld_size = sizeof(VX_LD_CONFIG);
  h.spare_size = sizeof(VX_SPARE);
  // Header, one array and one virtual drive. No spare record follows, although spare_size is
  // filled in.
  h.size = sizeof h + sizeof(VX_ARRAY_EXT) + sizeof(VX_LD_CONFIG);
  VX_ARRAY_EXT a = {};
  a.array_ref = 1;
  a.num_drives = 2;
  a.size = 1000000;
  // Device ids 11 and 12 are 252:3 and 252:4, the drives that the delete has just released.
  a.pd[0].device_id = 11;
  a.pd[0].seq_num = 1;
  a.pd[1].device_id = 12;
  a.pd[1].seq_num = 1;
  VX_LD_CONFIG ld = {};
  ld.properties.ld_ref.target_id = 1;
  ld.parameters.prl = 1;
  ld.parameters.strip_size = 7;
  ld.parameters.num_drives = 2;
  ld.parameters.span_depth = 1;
  ld.span[0].array_ref = 1;
  ld.span[0].num_blocks = 1000000;
  std::vector<uint8_t> write(h.size);
  // The parts lie back to back in this order: header, arrays, virtual drives. The offsets must add
  // up to h.size, which is also the transfer length.
  std::memcpy(write.data(), &h, sizeof h);
  std::memcpy(write.data() + sizeof h, &a, sizeof a);
  std::memcpy(write.data() + sizeof h + sizeof a, &ld, sizeof ld);
  ASSERT_EQ(0, sendRawDcmd(kCfgAdd, {1}, h.size, true, write).status);
  const Config config = readConfig();
  const VX_LD_CONFIG *again = config.view().findLd(1);
  ASSERT_NE(nullptr, again);
  // Target id 1 is in use again, so the stale reference below must fail on its sequence number
  // with 0x67 and not with 0x0C for a missing drive.
  EXPECT_NE(4, again->properties.ld_ref.seq_num);
  // The old reference names nothing any more.
  EXPECT_EQ(0x67, deleteLd(ldRef(1, 4)));
}

TEST_F(CfgDelete, AForcedClearLeavesEveryDriveUnconfigured) {
  edit([](nlohmann::json &c) {
    c["properties"]["auto_rebuild"] = 1; // the offline member stays in its array
    c["drives"][2]["state"] = "offline";
    c["config"]["lds"][0]["state"] = 2;
    c["drives"][6]["jbod"] = true;
    c["preserved_cache"] = {4};
  });
  // Byte 0 of the mailbox is the force flag. VD 2's cached data and the preserved cache of id 4
  // would each refuse the clear if it were 0.
  ASSERT_EQ(0, sendRawDcmd(kCfgClear, {1}, 0).status);
  const Config config = readConfig();
  EXPECT_EQ(0, config.view().arrayCount());
  EXPECT_EQ(0, config.view().ldCount());
  EXPECT_EQ(0, config.view().spareCount());
  nlohmann::json c = controller();
  EXPECT_EQ("unconfigured_bad", c["drives"][2]["state"]);
  EXPECT_TRUE(c["drives"][6]["jbod"].get<bool>());  // a JBOD drive stays one
  // These are the drives other than the offline one (2) and the JBOD one (6). They include the
  // former hot spare (5) and the SSD-cache drive (7).
  for (int i : {0, 1, 3, 4, 5, 7}) EXPECT_FALSE(c["drives"][i].contains("state")) << i;
  EXPECT_FALSE(c["config"].contains("ssc_targets"));
  EXPECT_TRUE(c["preserved_cache"].empty());
}

TEST_F(CfgDelete, SparesAreMadeAndTakenBack) {
  ASSERT_EQ(0, makeSpare(spareRecord(14, 1, VX_SPARE_DEDICATED | VX_SPARE_ENCL_AFFINITY, {0, 0})));
  Config config = readConfig();
  ASSERT_EQ(2, config.view().spareCount());
  // The fixture's global spare, device 13, keeps index 0 and the new one comes after it. Once 13
  // is removed, 14 moves down to index 0.
  EXPECT_EQ(14, config.view().spare(1)->device_id);
  EXPECT_EQ(VX_SPARE_DEDICATED | VX_SPARE_ENCL_AFFINITY, config.view().spare(1)->spare_type);
  EXPECT_EQ(1, config.view().spare(1)->array_count);  // a repeated array counts once
  ASSERT_EQ(0, sendRawDcmd(kRemoveSpare, {13, 0, 1, 0}, 0).status);
  config = readConfig();
  ASSERT_EQ(1, config.view().spareCount());
  EXPECT_EQ(14, config.view().spare(0)->device_id);
}

TEST_F(CfgDelete, TheCacheListIsReadInTwoStepsAndWrittenWhole) {
  // The first step needs just the fixed head: 16 bytes reach the size, the count and the first id
  // at byte 11.
  std::vector<uint8_t> head = sendRawDcmd(kSscGet, {5}, 16).data;
  EXPECT_EQ(16u, head[0]);  // 15 + count
  EXPECT_EQ(1u, head[4]);
  EXPECT_EQ(0u, head[11]);
  // The ids are sent in descending order and must come back that way, so the list is stored as
  // written and not sorted. It also replaces the old list {0} instead of adding to it.
  ASSERT_EQ(0, setSsc(sscList({1, 0})));
  std::vector<uint8_t> whole = sendRawDcmd(kSscGet, {0}, 32).data;
  EXPECT_EQ(2u, whole[4]);
  EXPECT_EQ(1u, whole[11]);
  EXPECT_EQ(0u, whole[12]);
  // Any target id of the mailbox reads the one list.
  EXPECT_EQ(whole, sendRawDcmd(kSscGet, {2}, 32).data);
}

}  // namespace cfg_delete_test
