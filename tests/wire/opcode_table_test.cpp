#include <gtest/gtest.h>

#include "wire/vki/opcodes.h"

namespace opcode_table_test {

namespace {

// A held reply is a record the controller hands out (the read cache turns any other held row
// into a change, silently), and a fresh read never only writes (the cache would keep what it
// changed): either would be a table fault. A fresh query may answer in the mailbox alone.
TEST(OpcodeTable, ReadsClassedForTheCacheBringDataBack) {
  struct {
    DcmdOpcodeTable table;
    bool driver;
  } tables[] = {{dcmdOpcodeTable(), false}, {dcmdPrvOpcodeTable(), false},
                {driverCommandTable(), true}};
  unsigned classed = 0;
  for (const auto &t : tables) {
    for (unsigned i = 0; i < t.table.count; ++i) {
      const DcmdOpcodeInfo &row = t.table.rows[i];
      const OpcodeCacheClass cache = opcodeCacheClass(row.opcode, t.driver);
      if (cache == OpcodeCacheClass::Change) continue;
      ++classed;
      SCOPED_TRACE(testing::Message() << std::hex << "opcode 0x" << row.opcode);
      if (cache == OpcodeCacheClass::Held) {
        EXPECT_EQ(kDirFromDevice, row.direction);
      } else {
        EXPECT_NE(kDirToDevice, row.direction);
      }
    }
  }
  EXPECT_GT(classed, 80u);
}

// One code space, two kinds of request: a class belongs to the kind its row is.
TEST(OpcodeTable, CacheClassFollowsTheKindOfRequest) {
  EXPECT_EQ(OpcodeCacheClass::Held, opcodeCacheClass(VX_DCMD_PD_GET_LIST, false));
  EXPECT_EQ(OpcodeCacheClass::Change, opcodeCacheClass(VX_DCMD_PD_GET_LIST, true));
  EXPECT_EQ(OpcodeCacheClass::Held, opcodeCacheClass(VX_DRIVER_CTRL_VERSION_GET, true));
  EXPECT_EQ(OpcodeCacheClass::Change, opcodeCacheClass(VX_DRIVER_CTRL_VERSION_GET, false));
  EXPECT_EQ(OpcodeCacheClass::Fresh, opcodeCacheClass(VX_DCMD_CTRL_TIME_SECS_GET, false));
  EXPECT_EQ(OpcodeCacheClass::Change, opcodeCacheClass(0x0F000000, false)); // no row
  EXPECT_STREQ("VX_DCMD_CTRL_BBU_MODE_SET", opcodeName(VX_DCMD_CTRL_TIME_SECS_GET));
  EXPECT_EQ(nullptr, opcodeName(0x01030500)); // a row without a name
}

} // namespace

}  // namespace opcode_table_test
