/*
 * Checks the opcode tables that fix a request's data length, direction flags and mailbox byte. One
 * test builds a request for each expected row and compares both its accessors and the raw frame
 * with that row. Another checks the size, order and value ranges of the tables themselves. The
 * last shows that a private request is constructed under the main table's mailbox rule and follows
 * its own rule when that is applied afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "access/vki_requests.h"
#include "wire/vki/opcodes.h"

namespace dcmd_opcodes_test {

namespace {

// Picks the request class to build, and with it the table whose rules apply.
enum class Table { Main, Private, Driver };

struct Row {
  Table table;
  uint32_t opcode;
  // An input, not an expectation: the length handed to the constructor, where 0 leaves the choice
  // to the table.
  uint32_t callerLength;
  uint32_t length;    // getDataLength, and frame offsets 20 and 48
  uint16_t flags;     // getFlags
  uint16_t frameFlags; // frame offset 16
  int mailboxByte;    // forced to 1, or -1
};

// Some lengths are fixed: VX_DCMD_CTRL_GET_INFO gives 2384 for 0, 100 and 4096 alike. Others are
// defaults: VX_DCMD_CTRL_EVENT_GET gives 20 for 0 but 4096 for 4096. In the private rows the two
// flag columns differ, for example 17 against 23, because the frame is filled during construction
// by the main table's rule while getFlags answers by the private one.
const Row kRows[] = {
    {Table::Main, VX_DCMD_CTRL_GET_INFO, 0, 2384, 23, 23, 0},
    {Table::Main, VX_DCMD_CTRL_GET_INFO, 100, 2384, 23, 23, 0},
    {Table::Main, VX_DCMD_CTRL_GET_INFO, 4096, 2384, 23, 23, 0},
    {Table::Main, VX_DCMD_CTRL_EVENT_GET, 0, 20, 23, 23, -1},
    {Table::Main, VX_DCMD_CTRL_EVENT_GET, 4096, 4096, 23, 23, -1},
    {Table::Main, VX_DCMD_CTRL_TTY_READ, 0, 1024, 23, 23, -1},
    {Table::Main, VX_DCMD_CTRL_TTY_READ, 65536, 65536, 23, 23, -1},
    {Table::Main, VX_DCMD_PCIE_LINK_CONFIG_SET, 0, 0, 15, 15, -1},
    {Table::Main, VX_DCMD_PCIE_LINK_CONFIG_SET, 512, 512, 15, 15, -1},
    {Table::Main, VX_DCMD_PCIE_SET_LANE_SPEED, 0, 0, 15, 15, -1},
    {Table::Main, VX_DCMD_PCIE_SET_LANE_SPEED, 512, 512, 15, 15, -1},
    {Table::Main, VX_DCMD_CTRL_AEC_SET, 0, 0, 7, 7, -1},
    {Table::Main, VX_DCMD_CTRL_FLASH_ERASE, 0, 24, 31, 31, -1},
    {Table::Main, 0x0F000000, 8, 65535, 23, 23, -1}, // not listed
    {Table::Main, VX_DCMD_LD_GET_LIST, 0, 4104, 23, 23, 0},
    {Table::Main, VX_DCMD_LD_LIST_QUERY, 0, 16, 23, 23, 2},
    {Table::Main, VX_DCMD_LD_DELETE, 0, 0, 7, 7, 5},
    {Table::Main, VX_DCMD_LD_RECON_START, 0, 136, 15, 15, 4},
    {Table::Main, VX_DCMD_CFG_CLEAR, 0, 0, 7, 7, 1},
    {Table::Main, VX_DCMD_CFG_FOREIGN_IMPORT, 0, 0, 7, 7, 1},
    {Table::Main, VX_DCMD_CTRL_OEM_GET, 0, 24, 23, 23, -1},
    {Table::Private, VX_DCMD_CTRL_OEM_GET, 0, 24, 17, 23, -1},
    {Table::Private, 0x010E8482, 0, 24, 9, 23, -1},
    {Table::Private, VX_DCMD_CTRL_PHY_LOOPBACK_TEST, 4096, 4096, 17, 23, -1},
    {Table::Private, VX_DCMD_LD_SET_CONSISTENT_STATE, 0, 0, 1, 23, -1},
    {Table::Private, VX_DCMD_PD_STATE_SET_PRV, 0, 0, 1, 7, -1},
    {Table::Private, 0x0F000000, 8, 65535, 17, 23, -1},
    {Table::Driver, VX_DRIVER_CTRL_PROBE, 0, 4, 23, 23, -1},
    {Table::Driver, VX_DRIVER_CTRL_INFO_GET, 0, 112, 23, 23, -1},
    {Table::Driver, VX_DRIVER_CTRL_RTT_LOG_READ, 128, 128, 31, 31, -1},
    {Table::Driver, VX_DRIVER_CTRL_RTT_LOG_READ, 0, 12, 31, 31, -1},
    {Table::Driver, 0xF0020200, 0, 4, 7, 7, -1},
    {Table::Driver, 0xF00A0000, 0, 65535, 7, 7, -1}, // not listed
    {Table::Driver, 0xF00A0000, 40, 40, 7, 7, -1},
};

} // namespace

// Every request reports, and writes into its frame, the length, direction and mailbox byte
// its table gives, whatever the caller put into the mailbox.
TEST(DcmdOpcodeTables, RequestsFollowTheirTable) {
  for (const Row &r : kRows) {
    SCOPED_TRACE(testing::Message() << std::hex << "opcode 0x" << r.opcode << std::dec
                                    << " caller length " << r.callerLength);
    // The 0xAB in byte 5 makes copying visible: it must arrive unchanged, except for
    // VX_DCMD_LD_DELETE, whose rule overwrites that byte with 1.
    uint8_t mailbox[12] = {0, 0, 0, 0, 0, 0xAB, 0, 0, 0, 0, 0, 0};
    // Larger than the longest length in the rows, 65536, and static to keep it off the stack.
    static uint8_t buffer[70000];
    DpBuffer data(buffer, sizeof buffer);
    VkiDpParams *req = nullptr;
    if (r.table == Table::Main) {
      req = new DcmdVkiDpParams(r.opcode, mailbox, data, r.callerLength, 0, 0);
    } else if (r.table == Table::Private) {
      req = new DcmdVkiDpPrvParams(r.opcode, mailbox, data, r.callerLength, 0, 0);
    } else {
      req = new DriverVkiDPParams(r.opcode, mailbox, data, r.callerLength, 0, 0);
    }
    const VkiFrame *f = req->getFrame();
    EXPECT_EQ(r.length, req->getDataLength());
    EXPECT_EQ(r.flags, req->getFlags());
    EXPECT_EQ(r.frameFlags, f->getU16(16));
    EXPECT_EQ(r.length, f->getU32(20));
    // The length is stored twice in the frame, and both copies must agree with the accessor.
    EXPECT_EQ(r.length, f->getU32(48));
    EXPECT_EQ(r.opcode, f->getU32(24));
    for (int i = 0; i < 12; ++i) {
      // Mailbox bytes start at frame offset 28, so a rule on byte 5 shows at offset 33. Bytes
      // without a rule must equal what the caller passed.
      uint8_t expected = i == r.mailboxByte ? 1 : mailbox[i];
      EXPECT_EQ(expected, f->getU8(static_cast<uint8_t>(28 + i))) << "mailbox byte " << i;
    }
    delete req;
  }
}

TEST(DcmdOpcodeTables, TablesAreCompleteAndOrdered) {
  struct {
    DcmdOpcodeTable table;
    // The counts are exact, so adding or removing a table row means changing the number here.
    unsigned rows;
  } tables[] = {{dcmdOpcodeTable(), 235}, {dcmdPrvOpcodeTable(), 17}, {driverCommandTable(), 10}};
  for (const auto &t : tables) {
    EXPECT_EQ(t.rows, t.table.count);
    for (unsigned i = 1; i < t.table.count; ++i) {
      // Strictly ascending order also rules out duplicate opcodes.
      EXPECT_LT(t.table.rows[i - 1].opcode, t.table.rows[i].opcode);
    }
    for (unsigned i = 0; i < t.table.count; ++i) {
      EXPECT_LE(t.table.rows[i].direction, kDirBoth);
      // The mailbox has 12 bytes, so 11 is the highest index a rule may write.
      EXPECT_LT(t.table.rows[i].mailboxByte, 12);
    }
  }
  // An unlisted opcode gives null, so callers of the lookups need their own fallback, such as the
  // 65535 length seen in the rows above.
  EXPECT_EQ(nullptr, findDcmdOpcode(0));
  EXPECT_EQ(nullptr, findDriverCommand(0xFFFFFFFF));
}

TEST(DcmdOpcodeTables, PrivateMailboxRuleIsTheOverride) {
  uint8_t buffer[8];
  DcmdVkiDpPrvParams req(0x01170700, 0, 0, 0, DpBuffer(buffer), 0, 0, 0);
  EXPECT_EQ(0, req.getMbox()[4]); // construction applies the main table's rule
  // Called on the finished object, this reaches the private class's rule, which changes byte 4
  // from 0 to 1.
  req.applyMboxRules();
  EXPECT_EQ(1, req.getMbox()[4]);
}

}  // namespace dcmd_opcodes_test
