// The emulated firmware sizes a span by a rule of its own, kept apart from the system's
// geometry on purpose: the two must agree for every level, odd drive and block counts included,
// or one of them is wrong.
#include <gtest/gtest.h>

#include <cstdint>

#include "emu/vki/cfg/cfg_model.h"
#include "wire/raid/raid_geometry.h"
#include "wire/vki/vx_ld_info.h"

namespace span_rule_test {

TEST(EmulatedSpanRule, AgreesWithTheGeometryForEveryLevel) {
  // RAID 1E is RAID 1 over three or more drives in the system's geometry.
  const struct {
    uint8_t firmwareLevel, geometryLevel;
  } levels[] = {{VX_PRL_RAID0, VX_PRL_RAID0},
                {VX_PRL_RAID1, VX_PRL_RAID1},
                {VX_PRL_RAID5, VX_PRL_RAID5},
                {VX_PRL_RAID6, VX_PRL_RAID6},
                {VX_PRL_RAID1E, VX_PRL_RAID1}};
  const uint64_t blockCounts[] = {0, 1, 2, 7, 1001, 1000000, (uint64_t{1} << 40) + 1};
  for (const auto &level : levels) {
    for (uint64_t drives = 0; drives <= 9; ++drives) {
      for (uint64_t blocks : blockCounts) {
        SCOPED_TRACE(testing::Message() << "level " << int(level.firmwareLevel) << ", " << drives
                                        << " drives of " << blocks << " blocks");
        uint64_t expected = 0;
        ASSERT_TRUE(raid_geometry::spanDataBlocks(level.geometryLevel, drives, blocks, &expected));
        EXPECT_EQ(expected, emu::spanData(level.firmwareLevel, drives, blocks));
      }
    }
  }
}

TEST(EmulatedSpanRule, ALevelWithoutARuleHoldsNothingOnEitherSide) {
  for (uint8_t level : {uint8_t{2}, uint8_t{3}, uint8_t{4}, uint8_t{0x20}, uint8_t{0xFF}}) {
    uint64_t data = 7;
    EXPECT_FALSE(raid_geometry::spanDataBlocks(level, 4, 1000, &data)) << int(level);
    EXPECT_EQ(0u, emu::spanData(level, 4, 1000)) << int(level);
  }
}

}  // namespace span_rule_test
