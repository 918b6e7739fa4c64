// The arithmetic of the RAID levels: every level, odd drive counts included, and the inverse
// that gives each drive's share of a virtual drive.
#include "wire/raid/raid_geometry.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace raid_geometry_test {

namespace {

using namespace raid_geometry;

// Marks a refused row in the expected columns only; the functions under test report a refusal by
// returning false.
constexpr uint64_t kNone = ~uint64_t{0};

// One span with its expected capacity; blocks counts the blocks of a single drive, not of the
// span.
struct SpanCase {
  const char *name;
  uint8_t prl;
  uint64_t drives, blocks;
  uint64_t data, parity;  // kNone: the level has no rule
};

// RAID 1 halves the blocks of all drives together, so odd counts work and an odd total rounds
// down: 5 drives of 1001 blocks make 5005, half of which is 2502. RAID 5 and 6 keep their one or
// two drives' worth of parity even when no data drive is left, and the data is then 0 instead of
// an unsigned subtraction that wraps.
TEST(RaidGeometry, DataAndParityOfOneSpan) {
  const SpanCase cases[] = {
      {"raid0 3 drives", VX_PRL_RAID0, 3, 100, 300, 0},
      {"raid0 1 drive", VX_PRL_RAID0, 1, 100, 100, 0},
      {"raid1 2 drives", VX_PRL_RAID1, 2, 800, 800, 800},
      {"raid1 over 3 drives", VX_PRL_RAID1, 3, 900, 1350, 1350},
      {"raid1 over 5 drives, odd blocks", VX_PRL_RAID1, 5, 1001, 2502, 2502},
      {"raid1 4 drives", VX_PRL_RAID1, 4, 1000, 2000, 2000},
      {"raid5 4 drives", VX_PRL_RAID5, 4, 1000, 3000, 1000},
      {"raid5 3 drives", VX_PRL_RAID5, 3, 7, 14, 7},
      {"raid5 without a data drive", VX_PRL_RAID5, 1, 100, 0, 100},
      {"raid5 without drives never wraps", VX_PRL_RAID5, 0, 100, 0, 100},
      {"raid6 6 drives", VX_PRL_RAID6, 6, 500, 2000, 1000},
      {"raid6 5 drives", VX_PRL_RAID6, 5, 500, 1500, 1000},
      {"raid6 without a data drive", VX_PRL_RAID6, 2, 500, 0, 1000},
      {"enhanced raid1 code is no primary level", VX_PRL_RAID1E, 3, 900, kNone, kNone},
      {"unknown level", 3, 3, 100, kNone, kNone},
  };
  for (const SpanCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Both start at 7, which is no expected result for a refused level, so that a write to an
    // output on refusal shows.
    uint64_t data = 7, parity = 7;
    const bool known = spanDataBlocks(c.prl, c.drives, c.blocks, &data);
    // The two functions must accept the same levels, since a caller that knows the data should
    // also get the parity.
    EXPECT_EQ(known, spanParityBlocks(c.prl, c.drives, c.blocks, &parity));
    if (c.data == kNone) {
      EXPECT_FALSE(known);
      EXPECT_EQ(7u, data) << "untouched";
      EXPECT_EQ(7u, parity) << "untouched";
      continue;
    }
    ASSERT_TRUE(known);
    EXPECT_EQ(c.data, data);
    EXPECT_EQ(c.parity, parity);
  }
}

// Three drives of 2^63 blocks total more than 64 bits hold, yet half of that, 2^63 + 2^62, fits.
// Multiplying before halving would lose the top bits, and so would doubling the data on the way
// back to the drive's share.
TEST(RaidGeometry, AMirrorOfHugeDrivesDoesNotOverflow) {
  const uint64_t blocks = uint64_t{1} << 63;
  uint64_t data = 0;
  ASSERT_TRUE(spanDataBlocks(VX_PRL_RAID1, 3, blocks, &data));
  EXPECT_EQ(blocks + blocks / 2, data);
  uint64_t perDrive = 0;
  ASSERT_TRUE(perDriveBlocks(VX_PRL_RAID1, 3, data, &perDrive));
  EXPECT_EQ(blocks, perDrive);
}

struct ShareCase {
  const char *name;
  uint8_t prl;
  uint64_t drives, data;
  uint64_t perDrive;  // kNone: refused
};

// The share is the data over the data drives, rounded down; a mirror counts half its drives, so
// 1351 blocks over 3 drives give 2702 / 3 = 900. A span without a data drive is refused, as there
// is nothing to divide by.
TEST(RaidGeometry, EachDrivesShareOfAVirtualDrive) {
  const ShareCase cases[] = {
      {"raid0", VX_PRL_RAID0, 3, 300, 100},
      {"raid1 of 4 drives holding 1000000", VX_PRL_RAID1, 4, 1000000, 500000},
      {"raid1 over 3 drives", VX_PRL_RAID1, 3, 1350, 900},
      {"raid1 rounds down", VX_PRL_RAID1, 3, 1351, 900},
      {"raid5", VX_PRL_RAID5, 4, 3000, 1000},
      {"raid5 of 2 drives", VX_PRL_RAID5, 2, 3000, 3000},
      {"raid6", VX_PRL_RAID6, 6, 2000, 500},
      {"raid0 without drives", VX_PRL_RAID0, 0, 300, kNone},
      {"raid1 without drives", VX_PRL_RAID1, 0, 300, kNone},
      {"raid5 of one drive", VX_PRL_RAID5, 1, 300, kNone},
      {"raid6 of two drives", VX_PRL_RAID6, 2, 300, kNone},
      {"unknown level", 9, 4, 300, kNone},
  };
  for (const ShareCase &c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t perDrive = 7;
    const bool done = perDriveBlocks(c.prl, c.drives, c.data, &perDrive);
    EXPECT_EQ(c.perDrive != kNone, done);
    EXPECT_EQ(c.perDrive != kNone ? c.perDrive : 7, perDrive);
  }
}

// A mirror over several spans: each drive's share on whole strips, one strip more only when
// the rest passes half a strip.
TEST(RaidGeometry, EachDrivesShareOfAMirrorOverSpans) {
  // Strip code 3 means 8 blocks. 1000 blocks over 4 drives give a share of 500, which is 62 strips
  // and a rest of 4, exactly half, so it is cut to 496. 1004 blocks give 502 with a rest of 6,
  // which is raised to 504.
  const struct {
    const char *name;
    uint64_t drives, data;
    uint8_t stripCode;
    uint64_t perDrive;  // kNone: refused
  } cases[] = {
      {"whole strips", 4, 1024, 3, 512},
      {"a rest of half a strip is cut", 4, 1000, 3, 496},
      {"a rest past half a strip takes the strip", 4, 1004, 3, 504},
      {"odd drive count, rest cut", 3, 1350, 4, 896},
      {"odd drive count, rest raised", 3, 1365, 4, 912},
      {"one-block strips keep the share", 4, 1001, 0, 500},
      {"no drives", 0, 1000, 3, kNone},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t perDrive = 7;
    EXPECT_EQ(c.perDrive != kNone, mirroredSpansPerDriveBlocks(c.drives, c.data, c.stripCode, &perDrive));
    EXPECT_EQ(c.perDrive != kNone ? c.perDrive : 7, perDrive);
  }
}

// What a span holds, divided back over its drives, gives each drive's blocks again.
TEST(RaidGeometry, TheShareIsTheInverseOfTheCapacity) {
  for (uint8_t prl : {VX_PRL_RAID0, VX_PRL_RAID1, VX_PRL_RAID5, VX_PRL_RAID6}) {
    // Starts at the smallest count that leaves a data drive, as perDriveBlocks refuses fewer. The
    // 1000 blocks used below are even, so a mirror of an odd drive count halves without a rest and
    // the way back is exact.
    for (uint64_t drives = parityDrives(prl) + 1; drives <= 9; ++drives) {
      SCOPED_TRACE(testing::Message() << "level " << int(prl) << ", " << drives << " drives");
      uint64_t data = 0, perDrive = 0;
      ASSERT_TRUE(spanDataBlocks(prl, drives, 1000, &data));
      ASSERT_TRUE(perDriveBlocks(prl, drives, data, &perDrive));
      EXPECT_EQ(1000u, perDrive);
    }
  }
}

// Code n stands for 2^n blocks of 512 bytes, so code 7 is 128 blocks or 64 KB, and code 0 falls to
// 0 KB by rounding down. Codes too large for 64 bits differ by function: stripKB stays at 2^63,
// whereas stripBlocks and stripMask give 0.
TEST(RaidGeometry, StripSizes) {
  EXPECT_EQ(0u, stripKB(0)) << "512 bytes";
  EXPECT_EQ(1u, stripKB(1));
  EXPECT_EQ(64u, stripKB(7));
  EXPECT_EQ(1024u, stripKB(11));
  EXPECT_EQ(uint64_t{1} << 63, stripKB(255)) << "bounded";
  // The mask clears the offset within a strip: for 128 blocks it is the complement of 127. Code 63
  // is the last whose block count fits.
  const struct {
    uint8_t code;
    uint64_t blocks, mask;
  } strips[] = {{0, 1, ~uint64_t{0}},
                {7, 128, ~uint64_t{127}},
                {63, uint64_t{1} << 63, uint64_t{1} << 63},
                {64, 0, 0},  // past 64 bits: no shift by the width
                {255, 0, 0}};
  for (const auto &s : strips) {
    EXPECT_EQ(s.blocks, stripBlocks(s.code)) << int(s.code);
    EXPECT_EQ(s.mask, stripMask(s.code)) << int(s.code);
  }
}

// A size in KB back to its strip code: a power of two is one, any other size none, its code
// the halvings of its blocks down to an odd count.
TEST(RaidGeometry, StripCodesOfSizes) {
  // 96 KB are 192 blocks, or 2^6 times 3: six halvings reach the odd 3, so the code is 6 but the
  // size is not whole. 2^62 KB are 2^63 blocks, the largest size that has a code.
  const struct {
    uint64_t kb;
    uint8_t code;
    bool whole;
  } sizes[] = {{1, 1, true},    {64, 7, true},   {1024, 11, true},
               {uint64_t{1} << 62, 63, true},    {96, 6, false},
               {3, 1, false},   {0, 0, false}};
  for (const auto &s : sizes) {
    SCOPED_TRACE(s.kb);
    // Unlike the capacity functions, stripCodeOfKB writes its output even when it returns false,
    // so the code is compared for every row.
    uint8_t code = 0xEE;
    EXPECT_EQ(s.whole, stripCodeOfKB(s.kb, &code));
    EXPECT_EQ(s.code, code);
    // Only a whole size survives the way back: 96 KB has code 6, which is 32 KB.
    if (s.whole) {
      EXPECT_EQ(s.kb, stripKB(code));
    }
  }
}

} // namespace

}  // namespace raid_geometry_test
