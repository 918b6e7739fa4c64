// The emulated firmware's drive-group requests and expansion in place: one crafted request per
// refusal, each leaving the state file as it was byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/files.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ld_info.h"

namespace ld_group_ops_test {

using test_support::EmulatedMachine;
using test_support::sendRawDcmd;

namespace {

using test_support::fileText;

// {target id, 0, sequence number}, then byte 4.
std::vector<uint8_t> ldRef(uint8_t target, uint16_t seq, uint8_t flag = 0) {
  return {target, 0, static_cast<uint8_t>(seq), static_cast<uint8_t>(seq >> 8), flag};
}
uint8_t send(uint32_t opcode, const std::vector<uint8_t> &mailbox) { return sendRawDcmd(opcode, mailbox, 0).status; }

// A reconstruction record of type 0 listing drives (their sequence numbers are 1).
uint8_t expand(uint8_t target, uint16_t seq, uint8_t level, uint8_t share, const std::vector<uint16_t> &drives) {
  VX_LD_RECON r = {};
  r.ld_ref.target_id = target;
  r.ld_ref.seq_num = seq;
  r.new_prl = level;
  r.per_cent = share;
  r.drive_count = static_cast<uint8_t>(drives.size());
  for (size_t i = 0; i < drives.size(); ++i) {
    r.drives[i].device_id = drives[i];
    r.drives[i].seq_num = 1;
  }
  std::vector<uint8_t> data(sizeof r);
  std::memcpy(data.data(), &r, sizeof r);
  std::vector<uint8_t> mailbox = ldRef(target, seq);
  return sendRawDcmd(VX_DCMD_LD_RECON_START, mailbox, sizeof r, true, data).status;
}

struct Refusal {
  const char *rule;
  const char *fixture;
  std::function<uint8_t()> request;
  uint8_t status;
  std::function<void()> before = nullptr;  // accepted requests the case starts from
};

// cfg_mirror: DG 0 the split VD 1 (seq 2), DG 1 VD 2 (seq 3) with the exclusive spare 21 and
// the spare 22 shared with DG 2 (VD 3, seq 4); two groups may be ready at once.
// cfg_oce: VD 0 (seq 1) RAID 5 on 16-19, free blocks after it; VD 3 (seq 4) free only before.
const Refusal kRefusals[] = {
    {"transport: no such LD", "cfg_mirror.json", [] { return send(VX_DCMD_LD_TRANSPORT_READY, ldRef(9, 0xFFFF)); }, 0x0C},
    {"transport: stale sequence", "cfg_mirror.json", [] { return send(VX_DCMD_LD_TRANSPORT_READY, ldRef(2, 7)); }, 0x67},
    {"transport: unknown options", "cfg_mirror.json", [] { return send(VX_DCMD_LD_TRANSPORT_READY, ldRef(2, 3, 3)); }, 0x03},
    {"transport: a shared spare taken along", "cfg_mirror.json",
     [] { return send(VX_DCMD_LD_TRANSPORT_READY, ldRef(2, 3, 0)); }, 0x7C},
    {"transport: more groups than the limit", "cfg_mirror.json",
     [] { return send(VX_DCMD_LD_TRANSPORT_READY, ldRef(2, 3, 1)); }, 0x7B,
     [] {
       EXPECT_EQ(0, send(VX_DCMD_LD_TRANSPORT_READY, ldRef(1, 2, 1)));
       EXPECT_EQ(0, send(VX_DCMD_LD_TRANSPORT_READY, ldRef(3, 4, 2)));
     }},
    {"join: no split half", "cfg_mirror.json", [] { return send(VX_DCMD_LD_JOIN_MIRROR, ldRef(2, 3)); }, 0x32},
    {"join: mode above 2", "cfg_mirror.json", [] { return send(VX_DCMD_LD_JOIN_MIRROR, ldRef(1, 2, 3)); }, 0x03},
    {"join: no such LD", "cfg_mirror.json", [] { return send(VX_DCMD_LD_JOIN_MIRROR, ldRef(7, 0xFFFF)); }, 0x0C},
    {"expand: another level", "cfg_oce.json", [] { return expand(0, 1, 6, 10, {16, 17, 18, 19}); }, 0x03},
    {"expand: other drives", "cfg_oce.json", [] { return expand(0, 1, 5, 10, {16, 17, 18, 20}); }, 0x03},
    {"expand: share 0", "cfg_oce.json", [] { return expand(0, 1, 5, 0, {16, 17, 18, 19}); }, 0x03},
    {"expand: share above 100", "cfg_oce.json", [] { return expand(0, 1, 5, 101, {16, 17, 18, 19}); }, 0x03},
    {"expand: no free blocks after it", "cfg_oce.json", [] { return expand(3, 4, 1, 50, {26, 27}); }, 0x0D},
    {"expand: one already running", "cfg_oce.json", [] { return expand(0, 1, 5, 10, {16, 17, 18, 19}); }, 0x1D,
     [] { EXPECT_EQ(0, expand(0, 1, 5, 10, {16, 17, 18, 19})); }},
};

TEST(LdGroupRequests, RefusalsChangeNothing) {
  for (const Refusal &r : kRefusals) {
    SCOPED_TRACE(r.rule);
    EmulatedMachine machine(r.fixture);
    sendRawDcmd(VX_DCMD_LD_GET_LIST, {}, 4096);
    if (r.before) r.before();
    const std::string before = fileText(machine.path());
    EXPECT_EQ(r.status, r.request());
    EXPECT_TRUE(before == fileText(machine.path())) << "the state changed";
  }
}

TEST(LdGroupRequests, ClearUndoesTheMarksOfItsGroupOnly) {
  EmulatedMachine machine("cfg_mirror.json");
  ASSERT_EQ(0, send(VX_DCMD_LD_TRANSPORT_READY, ldRef(2, 3, 2)));
  ASSERT_EQ(0, send(VX_DCMD_LD_TRANSPORT_READY, ldRef(3, 4, 1)));
  ASSERT_EQ(0, send(VX_DCMD_LD_TRANSPORT_CLEAR, ldRef(2, 3)));
  nlohmann::json state = machine.state();
  const nlohmann::json &c = state["ports"][1]["controller"];
  EXPECT_FALSE(c["config"]["lds"][2].contains("current_access"));
  EXPECT_EQ(14, c["config"]["lds"][3]["current_access"]);
  EXPECT_FALSE(c["drives"][5].contains("transport"));
}

}  // namespace

}  // namespace ld_group_ops_test
