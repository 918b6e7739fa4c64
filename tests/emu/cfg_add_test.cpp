// The configuration engine of the emulated firmware (VX_DCMD_CFG_ADD): one crafted write per
// rule it refuses, each leaving the state file as it was byte for byte; what an accepted write
// applies (every field of the LD record read back, missing rows, arrays restated by the
// free-space writer, sequence numbers); and the commands around it: the target-id lists, the
// enhanced RAID 1 span list and the drive spin-up.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "data/config/cfg_view.h"
#include "emu/state.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/events/event_log.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/files.h"
#include "wire/vki/vx_cfg_data.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_ld_list.h"
#include "wire/vki/vx_pd_info.h"

namespace cfg_add_test {

using test_support::DcmdAnswer;
using test_support::EmulatedMachine;
using test_support::sendRawDcmd;

namespace {

constexpr uint32_t kCfgAdd = 0x04020000;
constexpr uint32_t kCfgRead = 0x04010000;
// The four unconfigured 1.2 TB drives of cfg_unconfigured.json, and their coerced size.
constexpr uint16_t kFree[] = {16, 17, 18, 19};
// Drive sizes and span lengths here are counted in blocks; at 512 bytes each, 2344091648 blocks
// make about 1.2 TB.
constexpr uint64_t kCoerced = 2344091648;

using test_support::fileText;

// Returns a reference into the passed document, so an edit through it lands in that document. It
// needs a non-const lvalue, which is why the tests copy machine.state() into a local before
// calling it.
nlohmann::json &raid(nlohmann::json &m) { return m["ports"][1]["controller"]; }

// A configuration write as the system's writers lay it out.
struct Write {
  // Doubles as the record size put in the header and as the stride between array records. bytes()
  // knows two layouts, so set it to sizeof(VX_ARRAY_EXT) or sizeof(VX_ARRAY); a case that needs a
  // wrong size patches the finished bytes instead.
  uint16_t arraySize = sizeof(VX_ARRAY_EXT);
  std::vector<VX_ARRAY_EXT> arrays;
  std::vector<VX_LD_CONFIG> lds;
  std::vector<VX_SPARE> spares;

  // Adds an array record whose drive count follows the list, and does not check the list's length
  // against the rows of pd. The returned reference points into the vector, so use it before adding
  // another array.
  VX_ARRAY_EXT &array(uint16_t ref, std::vector<uint16_t> drives, uint64_t size = kCoerced) {
    VX_ARRAY_EXT a = {};
    a.size = size;
    a.array_ref = ref;
    a.num_drives = static_cast<uint16_t>(drives.size());
    for (size_t i = 0; i < drives.size(); ++i) {
      a.pd[i].device_id = drives[i];
      // A present drive is written with sequence number 1, which the engine accepts for drives
      // 16-18; any other number is answered with 0x67. A row without a drive carries 0.
      a.pd[i].seq_num = drives[i] == kVxNoDevice ? 0 : 1;
      a.pd[i].fw_state = VX_PD_STATE_ONLINE;
    }
    arrays.push_back(a);
    return arrays.back();
  }
  // Adds an LD with one span per array ref. The width is the number of drives in each span and
  // blocks is the length taken on each drive, not the LD's capacity. start_block stays 0, so a
  // second LD on the same array must have its start set through the returned reference, before the
  // next ld() call can move the vector.
  VX_LD_CONFIG &ld(uint8_t target, uint8_t prl, std::vector<uint16_t> refs, uint8_t width,
                   uint64_t blocks = kCoerced) {
    VX_LD_CONFIG l = {};
    l.properties.ld_ref.target_id = target;
    l.parameters.prl = prl;
    l.parameters.strip_size = 7;
    l.parameters.num_drives = width;
    l.parameters.span_depth = static_cast<uint8_t>(refs.size());
    for (size_t i = 0; i < refs.size(); ++i) {
      l.span[i].array_ref = refs[i];
      l.span[i].num_blocks = blocks;
    }
    lds.push_back(l);
    return lds.back();
  }
  VX_SPARE &spare(uint16_t device, std::vector<uint16_t> refs = {}) {
    VX_SPARE s = {};
    s.device_id = device;
    s.seq_num = 1;
    // Naming arrays is what makes the spare dedicated. The case of a dedicated spare without
    // arrays therefore has to set the type by hand after the call.
    s.spare_type = refs.empty() ? 0 : VX_SPARE_DEDICATED;
    s.array_count = static_cast<uint8_t>(refs.size());
    for (size_t i = 0; i < refs.size(); ++i) s.array_ref[i] = refs[i];
    spares.push_back(s);
    return spares.back();
  }
  // Lays out the header, then the arrays, the LDs and the spares with no gaps between them. Counts
  // and total size are computed from the vectors at the time of the call, so records added by a
  // test are covered, while a deliberately wrong header has to be patched into the result.
  std::vector<uint8_t> bytes() const {
    VX_CONFIG_DATA h = {};
    h.array_count = static_cast<uint16_t>(arrays.size());
    h.array_size = arraySize;
    h.ld_count = static_cast<uint16_t>(lds.size());
    h.ld_size = sizeof(VX_LD_CONFIG);
    h.spare_count = static_cast<uint16_t>(spares.size());
    h.spare_size = sizeof(VX_SPARE);
    h.size = static_cast<uint32_t>(sizeof h + arrays.size() * arraySize + lds.size() * sizeof(VX_LD_CONFIG) +
                                   spares.size() * sizeof(VX_SPARE));
    std::vector<uint8_t> out(h.size, 0);
    std::memcpy(out.data(), &h, sizeof h);
    size_t at = sizeof h;
    for (const VX_ARRAY_EXT &a : arrays) {
      if (arraySize == sizeof(VX_ARRAY_EXT)) {
        std::memcpy(&out[at], &a, sizeof a);
      } else {
        // The standard record is built field by field because its layout differs: the drive count
        // is cast to 8 bits, and fw_state is not carried over from the extended record.
        VX_ARRAY s = {};
        s.size = a.size;
        s.num_drives = static_cast<uint8_t>(a.num_drives);
        s.array_ref = a.array_ref;
        for (unsigned i = 0; i < kVxArrayMaxDrives; ++i) {
          s.pd[i].device_id = a.pd[i].device_id;
          s.pd[i].seq_num = a.pd[i].seq_num;
        }
        std::memcpy(&out[at], &s, sizeof s);
      }
      at += arraySize;
    }
    for (const VX_LD_CONFIG &l : lds) {
      std::memcpy(&out[at], &l, sizeof l);
      at += sizeof l;
    }
    for (const VX_SPARE &s : spares) {
      std::memcpy(&out[at], &s, sizeof s);
      at += sizeof s;
    }
    return out;
  }
};

// The RAID 5 drive of the first form: drives 16-18, target id 2.
Write raid5() {
  // Target id 2 and array ref 2 are both free in the fixture, which starts with two arrays and two
  // LDs. The write is acceptable as it stands, so a case derived from it fails for the one thing
  // it changes.
  Write w;
  w.array(2, {16, 17, 18});
  w.ld(2, VX_PRL_RAID5, {2}, 3);
  return w;
}

// Sends the whole buffer with its real length, whatever size the header inside claims. The cases
// with a wrong total size depend on these two being independent.
uint8_t send(const std::vector<uint8_t> &bytes) {
  return sendRawDcmd(kCfgAdd, {1}, static_cast<uint32_t>(bytes.size()), true, bytes).status;
}
uint8_t send(const Write &w) { return send(w.bytes()); }

// Keeps the answer's bytes next to the view, because CfgView is built from just a pointer and a
// length. Tests that hold on to a record pointer from findLd also keep the Config in a local
// variable for as long.
struct Config {
  std::vector<uint8_t> bytes;
  CfgView view() const { return CfgView(bytes.data(), bytes.size()); }
};
// The status is dropped, so a failed read shows up as missing or wrong records in the checks that
// follow.
Config readConfig() { return Config{sendRawDcmd(kCfgRead, {2}, 16384).data}; }

// GoogleTest constructs this class anew for each test, so tests start from the same state file and
// do not depend on their order. Within one test the state carries over from command to command.
class CfgAdd : public testing::Test {
 protected:
  CfgAdd() : machine("cfg_unconfigured.json") {
    readConfig();  // the machine as the first access leaves it
  }
  void edit(const std::function<void(nlohmann::json &)> &change) {
    machine.edit([&](nlohmann::json &m) { change(raid(m)); });
  }
  EmulatedMachine machine;
};

// One refused write with the exact status it must give. The write is a function, so its bytes are
// built when the case runs; before, when set, alters the state file first. Indices such as
// drives[9] in these hooks are positions in the controller's list, not device ids.
struct Refusal {
  const char *rule;
  std::function<std::vector<uint8_t>()> write;
  uint8_t status;
  std::function<void(nlohmann::json &)> before = nullptr; // the controller as the case needs it
};

// Applies the change to the records before they are serialized, so the header's counts and total
// size stay consistent with it and the refusal comes from the changed field.
std::vector<uint8_t> with(const std::function<void(Write &)> &change) {
  Write w = raid5();
  change(w);
  return w.bytes();
}

// Each case must break its own rule and no other, since a second fault could be answered first
// with a different status. That is why several cases shrink spans or prepare the controller before
// the fault itself.
const Refusal kRefusals[] = {
    // The write's form.
    {"data shorter than the header", [] { return std::vector<uint8_t>(20, 0); }, 0x03},
    {"size beyond the data",
     [] {
       // The header keeps the full size while the transfer ends 8 bytes earlier.
       std::vector<uint8_t> b = raid5().bytes();
       b.resize(b.size() - 8);
       return b;
     },
     0x03},
    {"size other than the records'",
     [] {
       // Here the header and the transfer agree, both 40 bytes longer, but the sum of the counts
       // times the record sizes does not reach that total.
       std::vector<uint8_t> b = raid5().bytes();
       b.resize(b.size() + 40);
       const uint32_t size = static_cast<uint32_t>(b.size());
       std::memcpy(b.data(), &size, 4);
       return b;
     },
     0x03},
    {"array records of 300 bytes",
     [] {
       // The header starts with the 4-byte total and the 2-byte array count, so the array record
       // size sits at byte 6. Patching it leaves the total and the records where they were.
       std::vector<uint8_t> b = raid5().bytes();
       const uint16_t size = 300;
       std::memcpy(&b[6], &size, 2);
       return b;
     },
     0x03},
    {"extended arrays on a controller of standard ones", [] { return raid5().bytes(); }, 0x03,
     [](nlohmann::json &c) { c["config"]["extended_arrays"] = false; }},
    {"LD records of 200 bytes",
     [] {
       // Byte 10 is the LD record size, after the array pair at 4 and 6 and the LD count at 8.
       std::vector<uint8_t> b = raid5().bytes();
       const uint16_t size = 200;
       std::memcpy(&b[10], &size, 2);
       return b;
     },
     0x03},
    {"spare records of 30 bytes",
     [] {
       // Byte 14 is the spare record size. This write carries no spare, so the case also shows
       // that the size is checked when the spare count is 0.
       std::vector<uint8_t> b = raid5().bytes();
       const uint16_t size = 30;
       std::memcpy(&b[14], &size, 2);
       return b;
     },
     0x03},
    {"array of no drive", [] { return with([](Write &w) { w.arrays[0].num_drives = 0; }); }, 0x03},
    {"array of 33 drives", [] { return with([](Write &w) { w.arrays[0].num_drives = 33; }); }, 0x03},
    {"LD of no span", [] { return with([](Write &w) { w.lds[0].parameters.span_depth = 0; }); }, 0x03},
    {"LD of more spans than the controller's", [] { return with([](Write &w) { w.lds[0].parameters.span_depth = 9; }); }, 0x03},
    {"strip below the smallest", [] { return with([](Write &w) { w.lds[0].parameters.strip_size = 5; }); }, 0x03},
    {"strip above the largest", [] { return with([](Write &w) { w.lds[0].parameters.strip_size = 12; }); }, 0x03},
    {"name without its end",
     [] { return with([](Write &w) { std::memset(w.lds[0].properties.name, 'n', 16); }); }, 0x03},
    {"target id at the limit", [] { return with([](Write &w) { w.lds[0].properties.ld_ref.target_id = 64; }); }, 0x03},
    {"target id in use", [] { return with([](Write &w) { w.lds[0].properties.ld_ref.target_id = 1; }); }, 0x03},
    {"target id twice",
     [] {
       // The two LDs take blocks 0-1023 and 1024-2047 of the same array. They do not overlap and
       // both fit, which leaves the shared target id as the fault.
       return with([](Write &w) {
         w.lds[0].span[0].num_blocks = 1024;
         VX_LD_CONFIG &second = w.ld(2, VX_PRL_RAID5, {2}, 3, 1024);
         second.span[0].start_block = 1024;
       });
     },
     0x03},
    {"spare of 17 arrays", [] { return with([](Write &w) { w.spare(19, {2}).array_count = 17; }); }, 0x03},
    {"dedicated spare of no array", [] { return with([](Write &w) { w.spare(19).spare_type = VX_SPARE_DEDICATED; }); }, 0x03},
    // The drives.
    {"unknown drive", [] { return with([](Write &w) { w.arrays[0].pd[2].device_id = 99; }); }, 0x0C},
    {"an enclosure as a drive", [] { return with([](Write &w) { w.arrays[0].pd[2].device_id = 252; }); }, 0x0C},
    {"sequence number of another drive's", [] { return with([](Write &w) { w.arrays[0].pd[1].seq_num = 7; }); }, 0x67},
    {"drive of another array", [] { return with([](Write &w) { w.arrays[0].pd[2].device_id = 9; }); }, 0x0B},
    {"drive that is a hot spare", [] { return with([](Write &w) { w.arrays[0].pd[2].device_id = 13; }); }, 0x0B},
    {"drive twice in the write", [] { return with([](Write &w) { w.arrays[0].pd[2].device_id = 16; }); }, 0x0B},
    {"drive unconfigured bad", [] { return raid5().bytes(); }, 0x32,
     [](nlohmann::json &c) { c["drives"][9]["state"] = "unconfigured_bad"; }},
    {"drive of a foreign configuration", [] { return raid5().bytes(); }, 0x32,
     [](nlohmann::json &c) { c["drives"][9]["foreign"] = true; }},
    {"drive locked", [] { return raid5().bytes(); }, 0x32,
     [](nlohmann::json &c) { c["drives"][9]["security_flags"] = 8; }},
    {"drive spun down", [] { return raid5().bytes(); }, 0x57,
     [](nlohmann::json &c) { c["drives"][9]["power_state"] = 2; }},
    {"block sizes mixed in an array", [] { return with([](Write &w) { w.arrays[0].pd[2].device_id = 15; }); }, 0x65},
    {"block sizes mixed across an LD's arrays",
     [] {
       // Each array has a single drive and is uniform in itself, so the mismatch between drives 16
       // and 15 appears only when the LD joins the two arrays.
       Write w;
       w.array(2, {16}, 2000000);
       w.array(3, {15}, 2000000);
       w.ld(2, VX_PRL_RAID0, {2, 3}, 1, 2000000);
       return w.bytes();
     },
     0x65},
    {"SAS and SATA hard disks where they may not mix",
     [] {
       // The two drives share a block size as far as the engine is concerned, otherwise 0x65 would
       // be the answer; clearing pd_mix_support is what forbids the pair.
       Write w;
       w.array(2, {16, 14}, 2000000);
       w.ld(2, VX_PRL_RAID1, {2}, 2, 2000000);
       return w.bytes();
     },
     0x26, [](nlohmann::json &c) { c["pd_mix_support"] = 0; }},
    // The arrays.
    {"array ref of another array", [] { return with([](Write &w) { w.arrays[0].array_ref = 1; w.lds[0].span[0].array_ref = 1; }); }, 0x09},
    {"array ref twice",
     [] { return with([](Write &w) { w.array(2, {19}); }); }, 0x09},
    {"array of no size", [] { return with([](Write &w) { w.arrays[0].size = 0; }); }, 0x0D},
    {"array larger than its smallest drive", [] { return with([](Write &w) { w.arrays[0].size = kCoerced + 1; }); }, 0x0D},
    {"more arrays than the controller keeps", [] { return raid5().bytes(); }, 0x09,
     [](nlohmann::json &c) { c["max_arrays"] = 2; }},
    {"more drives in arrays than the controller keeps", [] { return raid5().bytes(); }, 0x5F,
     [](nlohmann::json &c) { c["max_array_drives"] = 7; }},
    // The virtual drives.
    {"more LDs than the controller keeps",
     [] {
       // The fixture's two LDs plus these two make four, one more than the limit of three set
       // below. The spans are split at block 1024 so that they do not collide.
       return with([](Write &w) {
         w.lds[0].span[0].num_blocks = 1024;
         VX_LD_CONFIG &second = w.ld(1, VX_PRL_RAID5, {2}, 3, 1024);
         second.span[0].start_block = 1024;
       });
     },
     0x1A,
     [](nlohmann::json &c) {
       // Moving the second stored LD to id 10 frees id 1 for the write. Otherwise the case would
       // end as a target id in use, with 0x03 instead of 0x1A.
       c["max_lds"] = 3;
       c["config"]["lds"][1]["target_id"] = 10;
     }},
    {"RAID level 7", [] { return with([](Write &w) { w.lds[0].parameters.prl = 7; }); }, 0x1E},
    {"RAID level the controller does not offer", [] { return raid5().bytes(); }, 0x1E,
     [](nlohmann::json &c) { c["raid_levels"] = "0x00000CF3"; }},
    {"RAID 1 on three drives",
     [] { return with([](Write &w) { w.lds[0].parameters.prl = VX_PRL_RAID1; }); }, 0x1E},
    {"drives per span other than the array's", [] { return with([](Write &w) { w.lds[0].parameters.num_drives = 2; }); }, 0x1E},
    {"spans of different widths below RAID 1E",
     [] {
       // The arrays hold two and three drives, so no single number of drives per span can describe
       // both; the record's width is left at 0.
       Write w;
       w.array(2, {16, 17}, 2000000);
       w.array(3, {18, 19, 14}, 2000000);
       w.ld(2, VX_PRL_RAID1, {2, 3}, 0, 2000000);
       return w.bytes();
     },
     0x1E},
    {"span on no array", [] { return with([](Write &w) { w.lds[0].span[0].array_ref = 9; }); }, 0x23},
    {"span beyond its array", [] { return with([](Write &w) { w.lds[0].span[0].num_blocks = kCoerced + 1; }); }, 0x19},
    {"span over another LD",
     [] {
       // Array 0 exists already and is restated with its own drives 8-10, which is allowed. The
       // fault is the new span at blocks 0-1023, which the stored LD occupies.
       Write w;
       w.array(0, {8, 9, 10}, kCoerced).pd[0].seq_num = 1;
       w.ld(2, VX_PRL_RAID5, {0}, 3, 1024);
       return w.bytes();
     },
     0x0B},
    {"LD of another level beside the group's",
     [] {
       // The hook cuts the stored LD to blocks 0-2047 and the new one starts at 4096, so the space
       // is free. What remains is the level: RAID 0 on a group that holds RAID 5.
       Write w;
       w.array(0, {8, 9, 10});
       VX_LD_CONFIG &ld = w.ld(2, VX_PRL_RAID0, {0}, 3, 1024);
       ld.span[0].start_block = 4096;
       return w.bytes();
     },
     0x1E, [](nlohmann::json &c) { c["config"]["lds"][0]["spans"][0]["blocks"] = 2048; }},
    {"plain LD beside secure ones",
     [] {
       // Same free-space layout as the case above, now with the matching level. The stored LD is
       // marked encrypted by the hook and the new record leaves encryption_type at 0.
       Write w;
       w.array(0, {8, 9, 10});
       VX_LD_CONFIG &ld = w.ld(2, VX_PRL_RAID5, {0}, 3, 1024);
       ld.span[0].start_block = 4096;
       return w.bytes();
     },
     0x51,
     [](nlohmann::json &c) {
       c["config"]["lds"][0]["spans"][0]["blocks"] = 2048;
       c["config"]["lds"][0]["encryption"] = 1;
     }},
    // An encrypted LD, refused as the make-secure request refuses it.
    {"encrypted LD without a controller key",
     [] { return with([](Write &w) { w.lds[0].parameters.encryption_type = 1; }); }, 0x42,
     [](nlohmann::json &c) {
       // All drives are marked able to encrypt, so the absent controller key is the reason for the
       // refusal.
       for (nlohmann::json &d : c["drives"]) d["security_flags"] = 1;
     }},
    {"encrypted LD on a drive that cannot encrypt",
     [] { return with([](Write &w) { w.lds[0].parameters.encryption_type = 1; }); }, 0x42,
     [](nlohmann::json &c) {
       // The reverse of the case above: the controller has a key, and of the write's drives only
       // 18 cannot encrypt. One such drive is enough.
       c["key_id"] = "VX-KEY-0001";
       for (nlohmann::json &d : c["drives"]) d["security_flags"] = d["device_id"] == 18 ? 0 : 1;
     }},
    // Beside the LDs an array holds already.
    {"an array holding its most LDs",
     [] {
       // The LD itself would fit, with the same level and free blocks. Array 0 already holds one
       // LD, so a limit of one leaves no place for it.
       Write w;
       w.array(0, {8, 9, 10});
       VX_LD_CONFIG &ld = w.ld(2, VX_PRL_RAID5, {0}, 3, 1024);
       ld.span[0].start_block = 4096;
       return w.bytes();
     },
     0x1E,
     [](nlohmann::json &c) {
       c["config"]["lds"][0]["spans"][0]["blocks"] = 2048;
       c["max_lds_per_array"] = 1;
     }},
    {"a second LD on a spanned group without slicing",
     [] {
       Write w;
       w.array(0, {8, 9, 10});
       VX_LD_CONFIG &ld = w.ld(2, VX_PRL_RAID5, {0}, 3, 1024);
       ld.span[0].start_block = 4096;
       return w.bytes();
     },
     0x1E,
     [](nlohmann::json &c) {
       // The stored LD is turned into a two-span one over arrays 0 and 2, with 2048 blocks on
       // each. The new LD names array 0 alone, yet it would be a second LD on that spanned group,
       // which needs slicing_with_spanning.
       c["config"]["lds"][0]["spans"][0]["blocks"] = 2048;
       c["config"]["arrays"].push_back({{"ref", 2}, {"drives", {16, 17, 18}}});
       c["config"]["lds"][0]["spans"].push_back({{"array", 2}, {"blocks", 2048}});
       c["slicing_with_spanning"] = false;
     }},
    // SSD-cache LDs.
    {"SSD cache on a controller without one",
     [] { return with([](Write &w) { w.lds[0].parameters.sscd_type = 1; }); }, 0x1E,
     [](nlohmann::json &c) { c["max_configurable_ssc_size"] = 0; }},
    {"SSD cache of hard disks", [] { return with([](Write &w) { w.lds[0].parameters.sscd_type = 1; }); }, 0x26},
    {"SSD cache of RAID 5 without its support",
     [] { return with([](Write &w) { w.lds[0].parameters.sscd_type = 1; }); }, 0x1E,
     [](nlohmann::json &c) {
       // With solid-state drives the refusal of hard disks (0x26) no longer applies, and the
       // fixture's own raid_levels value decides.
       for (nlohmann::json &d : c["drives"]) d["medium"] = "SSD";
     }},
    {"SSD cache beyond the size limit",
     [] { return with([](Write &w) { w.lds[0].parameters.sscd_type = 1; }); }, 0x6B,
     [](nlohmann::json &c) {
       // Same drives and level as in EveryFieldOfTheLdRecordReadsBack, where this raid_levels
       // value and a limit of 4096 let a cache LD of the same size through. The limit of 2 is
       // therefore what refuses it here.
       for (nlohmann::json &d : c["drives"]) d["medium"] = "SSD";
       c["raid_levels"] = "0x00004CF7";
       c["max_configurable_ssc_size"] = 2;
     }},
    // The spares.
    {"spare of an unknown drive", [] { return with([](Write &w) { w.spare(99); }); }, 0x0C},
    {"spare dedicated to no array", [] { return with([](Write &w) { w.spare(19, {7}); }); }, 0x23},
    {"spare that is an array drive of the write", [] { return with([](Write &w) { w.spare(18, {2}); }); }, 0x0B},
};

TEST_F(CfgAdd, EveryRuleRefusesAndChangesNothing) {
  for (const Refusal &r : kRefusals) {
    SCOPED_TRACE(r.rule);
    if (r.before) edit(r.before);
    // Taken after the hook, so the comparison covers what the refused write did and not the
    // preparation. Comparing the raw text also catches a logged event or a sequence number that
    // was used up.
    const std::string before = fileText(machine.path());
    EXPECT_EQ(r.status, send(r.write()));
    EXPECT_EQ(before, fileText(machine.path()));
    // All cases share one machine. Restoring the fixture removes the hook's edits, and the read
    // repeats the constructor's first access, so that the next case starts from the same settled
    // file.
    machine.writeFile(fileText(test_support::fixturePath("cfg_unconfigured.json")));
    readConfig();
  }
}

TEST_F(CfgAdd, ARaidFiveDriveJoinsTheConfiguration) {
  nlohmann::json start = machine.state();
  // Remembers the newest event number before the write; the loop further down uses it to pick out
  // the events this write logged.
  const uint32_t newest = emu::eventCounters(raid(start)).newest;
  Write w = raid5();
  std::strcpy(w.lds[0].properties.name, "Logs");
  // The spare names array 2, so its type is already VX_SPARE_DEDICATED, and the flag is added to
  // it rather than replacing it. Array 2 is created by this same write, so a spare may refer to an
  // array that did not exist before.
  w.spare(19, {2}).spare_type |= VX_SPARE_REVERTIBLE;
  ASSERT_EQ(0, send(w));
  const Config c = readConfig();
  ASSERT_EQ(3, c.view().arrayCount());
  EXPECT_EQ(2, c.view().array(2).arrayRef());
  EXPECT_EQ(kCoerced, c.view().array(2).size());
  const VX_LD_CONFIG *ld = c.view().findLd(2);
  ASSERT_NE(nullptr, ld);
  EXPECT_STREQ("Logs", ld->properties.name);
  EXPECT_EQ(VX_LD_STATE_OPTIMAL, ld->parameters.state);
  // The firmware numbers the drive past every sequence number it gave.
  EXPECT_EQ(5, ld->properties.ld_ref.seq_num);
  for (uint16_t i = 0; i < 3; ++i) EXPECT_EQ(VX_PD_STATE_ONLINE, c.view().array(2).drive(i).fwState);
  // The fixture has one hot spare already, so the new one is at index 1.
  ASSERT_EQ(2, c.view().spareCount());
  EXPECT_EQ(VX_SPARE_DEDICATED | VX_SPARE_REVERTIBLE, c.view().spare(1)->spare_type);

  nlohmann::json state = machine.state();
  std::vector<uint32_t> codes;
  for (const emu::EventEntry &e : emu::eventEntries(raid(state))) {
    if (e.seq > newest) codes.push_back(e.code);
  }
  // The order is part of the check: the array, one state change for each of its three drives, the
  // LD, then the spare and the state change of the spare's drive.
  EXPECT_EQ((std::vector<uint32_t>{emu::kEvtArrayCreated, emu::kEvtPdStateChange,
                                   emu::kEvtPdStateChange, emu::kEvtPdStateChange,
                                   emu::kEvtLdCreated, emu::kEvtSpareCreated,
                                   emu::kEvtPdStateChange}),
            codes);
  EXPECT_TRUE(raid(state)["config"]["lds"][2].contains("created"));
}

TEST_F(CfgAdd, EveryFieldOfTheLdRecordReadsBack) {
  // An encrypted SSD-cache LD of RAID 5: self-encrypting solid-state drives, a controller that
  // holds a key and caches with RAID 5, room under its SSD-cache limit.
  edit([](nlohmann::json &c) {
    for (nlohmann::json &d : c["drives"]) {
      // The comma operator puts both assignments under the if; splitting them into two statements
      // without braces would give the security flag to every drive.
      if (d["device_id"] >= 16) d["medium"] = "SSD", d["security_flags"] = 1;
    }
    c["key_id"] = "VX-KEY-0001";
    c["raid_levels"] = "0x00004CF7";
    c["max_configurable_ssc_size"] = 4096;
  });
  Write w = raid5();
  VX_LD_CONFIG &ld = w.lds[0];
  // Fifteen letters and the terminator fill the 16-byte name exactly, the longest name that is not
  // refused for lacking its end.
  std::strcpy(ld.properties.name, "fifteen-letters");
  // The default and current cache policies differ, so fields swapped on the way in or out would be
  // noticed. Likewise strip size 9 differs from the 7 that ld() sets.
  ld.properties.default_cache_policy = 0x65;
  ld.properties.current_cache_policy = 0x61;
  ld.properties.access_policy = 2;
  ld.properties.disk_cache_policy = 1;
  ld.properties.no_bgi = 1;
  ld.properties.flags = VX_LD_FLAG_NON_SHARED | VX_LD_FLAG_UNMAP;
  ld.properties.power_policy = 6;
  ld.properties.current_power_savings = 2;
  ld.properties.cache_bypass = 0x2C;
  ld.parameters.rlq = 2;
  ld.parameters.srl = 1;
  ld.parameters.strip_size = 9;
  ld.parameters.encryption_type = 1;
  ld.parameters.pi_state = 8;
  ld.parameters.sscd_type = 1;
  ld.parameters.volume_flags = 4;
  ASSERT_EQ(0, send(w));
  const Config c = readConfig();
  const VX_LD_CONFIG *back = c.view().findLd(2);
  ASSERT_NE(nullptr, back);
  VX_LD_INFO info = {};
  DcmdAnswer a = sendRawDcmd(0x03020000, {2, 0, 0, 0}, sizeof info);
  std::memcpy(&info, a.data.data(), sizeof info);
  // The configuration read and the LD info command both report these fields. Running the same
  // checks over both records shows that they agree with the write and with each other.
  const VX_LD_PROP *props[] = {&back->properties, &info.properties};
  for (const VX_LD_PROP *p : props) {
    EXPECT_STREQ("fifteen-letters", p->name);
    EXPECT_EQ(0x65, p->default_cache_policy);
    EXPECT_EQ(0x61, p->current_cache_policy);
    EXPECT_EQ(2, p->access_policy);
    EXPECT_EQ(1, p->disk_cache_policy);
    EXPECT_EQ(1, p->no_bgi);
    EXPECT_EQ(VX_LD_FLAG_NON_SHARED | VX_LD_FLAG_UNMAP, p->flags);
    EXPECT_EQ(6, p->power_policy);
    EXPECT_EQ(2, p->current_power_savings);
    EXPECT_EQ(0x2C, p->cache_bypass);
  }
  const VX_LD_PARAMS *params[] = {&back->parameters, &info.parameters};
  for (const VX_LD_PARAMS *q : params) {
    EXPECT_EQ(VX_PRL_RAID5, q->prl);
    EXPECT_EQ(2, q->rlq);
    EXPECT_EQ(1, q->srl);
    EXPECT_EQ(9, q->strip_size);
    EXPECT_EQ(3, q->num_drives);
    EXPECT_EQ(1, q->span_depth);
    EXPECT_EQ(1, q->encryption_type);
    EXPECT_EQ(8, q->pi_state);
    EXPECT_EQ(1, q->sscd_type);
    EXPECT_EQ(4, q->volume_flags);
  }
  // RAID 5 spends one drive's worth on parity: three drives give (3 - 1) * 2344091648 = 4688183296
  // blocks, a value that no longer fits in 32 bits.
  EXPECT_EQ(2 * kCoerced, info.size);
}

TEST_F(CfgAdd, StandardArrayRecordsAreTakenToo) {
  Write w = raid5();
  // Switches bytes() to the standard record and its shorter stride. The fixture's controller
  // accepts extended arrays, as the other tests show, and has to take this form as well.
  w.arraySize = sizeof(VX_ARRAY);
  ASSERT_EQ(0, send(w));
  EXPECT_EQ(3, readConfig().view().arrayCount());
}

TEST_F(CfgAdd, AMissingRowComesUpDegraded) {
  Write w;
  // The middle row names no device. RAID 5 can do without one drive, so the write is accepted and
  // the LD starts out degraded instead of being refused for an unknown drive.
  w.array(2, {16, kVxNoDevice, 18});
  w.ld(2, VX_PRL_RAID5, {2}, 3);
  ASSERT_EQ(0, send(w));
  const Config c = readConfig();
  EXPECT_TRUE(c.view().array(2).drive(1).isMissing());
  EXPECT_EQ(VX_LD_STATE_DEGRADED, c.view().findLd(2)->parameters.state);
}

TEST_F(CfgAdd, ARestatedArrayTakesANewDriveInItsFreeSpace) {
  // Shortens the stored LD to blocks 0-2047. The new span then takes 2048-6143, directly behind
  // it.
  edit([](nlohmann::json &c) { c["config"]["lds"][0]["spans"][0]["blocks"] = 2048; });
  Write w;
  w.array(0, {8, 9, 10});
  VX_LD_CONFIG &ld = w.ld(2, VX_PRL_RAID5, {0}, 3, 4096);
  ld.span[0].start_block = 2048;
  ASSERT_EQ(0, send(w));
  const Config c = readConfig();
  // Still two arrays: a record with the ref and drives of a stored array refers to that array and
  // adds none. Its drives are not refused as belonging to another array either.
  EXPECT_EQ(2, c.view().arrayCount());
  EXPECT_EQ(2048u, c.view().findLd(2)->span[0].start_block);
}

TEST_F(CfgAdd, ADrivesWrittenStateUnconfiguredIsDropped) {
  edit([](nlohmann::json &c) { c["drives"][8]["state"] = "unconfigured_good"; });
  ASSERT_EQ(0, send(raid5()));
  nlohmann::json state = machine.state();
  // The key has to be gone, not changed: the drive reads back as online from its place in the
  // array, without a state of its own in the file.
  EXPECT_FALSE(raid(state)["drives"][8].contains("state"));
  EXPECT_EQ(VX_PD_STATE_ONLINE, readConfig().view().array(2).drive(0).fwState);
}

TEST_F(CfgAdd, SequenceNumbersAreNeverGivenTwice) {
  ASSERT_EQ(0, send(raid5()));
  // Deletes the LD directly through the model, and the result of commit() becomes the result of
  // withMachine. The same write then meets free drives and a free target id again, but gets 6
  // instead of the 5 that the first LD had.
  ASSERT_TRUE(emu::withMachine([](nlohmann::json &m) {
    emu::ConfigChange change(m, raid(m));
    EXPECT_EQ(0, change.removeLd(2));
    return change.commit();
  }));
  ASSERT_EQ(0, send(raid5()));
  EXPECT_EQ(6, readConfig().view().findLd(2)->properties.ld_ref.seq_num);
}

// --- the commands around the configuration ---------------------------------------------------

std::vector<uint8_t> targetIds(uint8_t kind, uint8_t *status, uint32_t length = 16) {
  // The first mailbox byte selects the list: 1 for the pinned ids, 2 for the peer's. Kind 0 is
  // answered with 0x03.
  DcmdAnswer a = sendRawDcmd(0x03010100, {kind, 0, 1}, length);
  *status = a.status;
  return a.data;
}

TEST_F(CfgAdd, TargetIdListsAreEmptyUnlessListed) {
  uint8_t status = 0xFF;
  for (uint8_t kind : {1, 2}) {
    std::vector<uint8_t> list = targetIds(kind, &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(0u, list[4]) << int(kind);
  }
  edit([](nlohmann::json &c) { c["pinned_target_ids"] = {3, 40}; c["peer_target_ids"] = {5}; });
  std::vector<uint8_t> pinned = targetIds(1, &status, 32);
  // In the answer the count is at byte 4 and the ids follow from byte 11, one byte each, in the
  // order of the state file.
  EXPECT_EQ(2u, pinned[4]);
  EXPECT_EQ(3, pinned[11]);
  EXPECT_EQ(40, pinned[12]);
  std::vector<uint8_t> peer = targetIds(2, &status);
  EXPECT_EQ(1u, peer[4]);
  EXPECT_EQ(5, peer[11]);
  targetIds(0, &status);
  EXPECT_EQ(0x03, status);
}

std::vector<uint8_t> spanRequest(const std::vector<uint16_t> &ids) {
  // The total size is 26 bytes plus 2 per drive. The list's own length counts from byte 16 to the
  // end, 16 less than the total: four drives give 34 and 18.
  const uint32_t n = static_cast<uint32_t>(ids.size()), size = 2 * n + 26, list = 2 * n + 10;
  std::vector<uint8_t> r(size, 0);
  std::memcpy(&r[0], &size, 4);
  std::memcpy(&r[16], &list, 4);
  std::memcpy(&r[20], &n, 4);
  std::memcpy(&r[26], ids.data(), 2 * n);
  return r;
}

TEST_F(CfgAdd, SpanListPairsTheDrivesInCommandOrder) {
  struct Case {
    std::vector<uint16_t> ids;
    uint8_t status;
    uint32_t spans;
    std::vector<uint8_t> depths;
  };
  const Case kCases[] = {
      {{16, 17, 18, 19}, 0, 2, {2, 2}},
      {{16, 17, 18}, 0, 1, {3}},
      {{16, 17, 99, 19}, 0x0C, 0, {}},
      {{16, 17, 18, 19, 14, 15, 16, 17, 18, 19, 14, 15, 16, 17, 18, 19, 14, 15}, 0x03, 0, {}},
  };
  for (const Case &c : kCases) {
    std::vector<uint8_t> request = spanRequest(c.ids);
    DcmdAnswer a = sendRawDcmd(0x03020200, {}, static_cast<uint32_t>(request.size()), true, request);
    ASSERT_EQ(c.status, a.status) << c.ids.size();
    // A refused request has no span list to decode.
    if (c.status != 0) continue;
    uint32_t spans = 0;
    std::memcpy(&spans, &a.data[4], 4);
    EXPECT_EQ(c.spans, spans);
    // The depths start at byte 8, one byte per span, and the ids at byte 26 in the order they were
    // sent. Four drives thus make two pairs, while three stay together in one span because a pair
    // would leave one drive alone.
    for (size_t s = 0; s < c.depths.size(); ++s) EXPECT_EQ(c.depths[s], a.data[8 + s]);
    EXPECT_EQ(0, std::memcmp(&a.data[26], c.ids.data(), 2 * c.ids.size()));
  }
}

TEST_F(CfgAdd, SpinUpBringsTheDrivesUp) {
  edit([](nlohmann::json &c) {
    c["drives"][8]["power_state"] = 2;
    c["drives"][9]["power_state"] = 2;
  });
  // The ids start at byte 10, so two of them at 2 bytes each make a request of 14 bytes.
  std::vector<uint8_t> request(14, 0);
  const uint32_t size = 14, count = 2;
  const uint16_t ids[2] = {16, 17};
  std::memcpy(&request[0], &size, 4);
  std::memcpy(&request[4], &count, 4);
  std::memcpy(&request[10], ids, 4);
  DcmdAnswer a = sendRawDcmd(0x020D0200, {}, size, true, request);
  ASSERT_EQ(0, a.status);
  uint32_t answered = 0;
  std::memcpy(&answered, &a.data[4], 4);
  EXPECT_EQ(2u, answered);
  nlohmann::json state = machine.state();
  EXPECT_FALSE(raid(state)["drives"][8].contains("power_state"));
  // Once up, the configuration takes the drives.
  EXPECT_EQ(0, send(raid5()));

  // Replaces the first id and leaves 17 in place; one unknown drive is enough to refuse the
  // request.
  const uint16_t unknown = 99;
  std::memcpy(&request[10], &unknown, 2);
  EXPECT_EQ(0x0C, sendRawDcmd(0x020D0200, {}, size, true, request).status);
  // The header now claims 20 bytes while 14 are sent. The unknown drive 99 is still in the list,
  // so the 0x03 also shows that the form is checked before the drives.
  const uint32_t wrongSize = 20;
  std::memcpy(&request[0], &wrongSize, 4);
  EXPECT_EQ(0x03, sendRawDcmd(0x020D0200, {}, size, true, request).status);
}

// VX_DCMD_CFG_MAKE_EPD, mailbox bytes 0-3 {device id, sequence number}.
TEST_F(CfgAdd, AnEpdIsAOneDriveVolumeOfItsOwn) {
  struct Case {
    const char *rule;
    std::vector<uint8_t> mailbox;
    uint8_t status;
    std::function<void(nlohmann::json &)> before;
  };
  const Case kCases[] = {
      {"an unknown drive", {99, 0, 1, 0}, 0x0C, nullptr},
      {"another sequence number", {16, 0, 7, 0}, 0x67, nullptr},
      {"a drive of an array", {8, 0, 1, 0}, 0x32, nullptr},
      {"a hot spare", {13, 0, 1, 0}, 0x32, nullptr},
      {"no target id left", {16, 0, 1, 0}, 0x1A, [](nlohmann::json &c) { c["max_lds"] = 2; }},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.rule);
    if (c.before) edit(c.before);
    // As in the refusal table, the snapshot follows the hook, and the fixture is restored after
    // each case so that the accepted request below starts from it.
    const std::string before = fileText(machine.path());
    EXPECT_EQ(c.status, sendRawDcmd(0x04070200, c.mailbox, 0).status);
    EXPECT_EQ(before, fileText(machine.path()));
    machine.writeFile(fileText(test_support::fixturePath("cfg_unconfigured.json")));
    readConfig();
  }
  ASSERT_EQ(0, sendRawDcmd(0x04070200, {16, 0, 1, 0}, 0).status);
  const Config config = readConfig();
  // Nothing in the request names a target id; the firmware picks 2, which is free beside the
  // fixture's two LDs.
  const VX_LD_CONFIG *ld = config.view().findLd(2);
  ASSERT_NE(nullptr, ld);
  EXPECT_EQ(VX_PRL_RAID0, ld->parameters.prl);
  EXPECT_EQ(4, ld->parameters.volume_flags);
  EXPECT_EQ(1, ld->parameters.span_depth);
  EXPECT_EQ(0u, ld->span[0].start_block);
  // Its drive reports itself as an EPD (drive property bit 15), and the delete takes it back.
  DcmdAnswer info = sendRawDcmd(0x02020000, {16, 0}, sizeof(VX_PD_INFO));
  VX_PD_INFO pd = {};
  std::memcpy(&pd, info.data.data(), sizeof pd);
  EXPECT_NE(0u, pd.properties & (1u << 15));
  ASSERT_EQ(0, sendRawDcmd(0x03090000, {2, 0, 0xFF, 0xFF}, 0).status);
  // Read again after the delete, since pd still holds the earlier answer. Both the property bit
  // and the state must have gone back, which makes the drive usable for a new configuration.
  info = sendRawDcmd(0x02020000, {16, 0}, sizeof(VX_PD_INFO));
  std::memcpy(&pd, info.data.data(), sizeof pd);
  EXPECT_EQ(0u, pd.properties & (1u << 15));
  EXPECT_EQ(VX_PD_STATE_UNCONFIGURED_GOOD, pd.fw_state);
}

} // namespace

}  // namespace cfg_add_test
