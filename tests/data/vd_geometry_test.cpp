/*
 * Runs tables of worked cases through the free functions for virtual drive sizes and creation
 * dates, with no controller or emulated machine involved. Sizes go in as span shapes and come out
 * as block counts; times go in as seconds since 2000 and pass through a broken-down date to text.
 */
#include "data/vd/vd_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vd_geometry_test {

namespace {

// Each span shape is the block count per drive followed by the drive count of its array. rawPrl
// 0x11 marks an enhanced RAID 1, whose prl is 1.
struct SizeCase {
  const char *name;
  uint8_t prl;
  uint8_t rawPrl;
  uint8_t drivesPerSpan;
  std::vector<VdSpanShape> spans;
  uint32_t status;
  uint64_t data;
  uint64_t parity;
  uint64_t usable;
};

// RAID 6 on two spans of 6x500 gives (6 - 2) * 500 = 2000 data blocks per span, 4000 in all, with
// 2 * 500 parity blocks per span. Enhanced RAID 1 has no fixed drive count per span, so data and
// parity come out as 0 and just the usable size, 900 * 3 / 2, carries meaning.
TEST(VdGeometry, SizesFollowTheRaidLevel) {
  const SizeCase cases[] = {
      {"raid5 one span of 4x1000", 5, 5, 4, {{1000, 4}}, 0, 3000, 1000, 3000},
      {"raid6 two spans of 6x500", 6, 6, 6, {{500, 6}, {500, 6}}, 0, 4000, 2000, 4000},
      {"raid1 2x800", 1, 1, 2, {{800, 2}}, 0, 800, 800, 800},
      {"raid0 3x100", 0, 0, 3, {{100, 3}}, 0, 300, 0, 300},
      {"enhanced raid1 over 3x900", 1, 0x11, 0, {{900, 3}}, 0, 0, 0, 1350},
      {"no spans", 5, 5, 3, {}, 0, 0, 0, 0},
      {"unknown level", 17, 17, 3, {{100, 3}}, 0xFFFFFFFF, 0, 0, 0},
      {"raid5 without drives never wraps", 5, 5, 0, {{100, 0}}, 0, 0, 100, 0},
  };
  for (const SizeCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Started at 7 so that an expected 0 has to be written by the call.
    uint64_t data = 7, parity = 7, usable = 7;
    EXPECT_EQ(c.status, vdDataAndParityBlocks(c.prl, c.drivesPerSpan, c.spans.data(),
                                              uint8_t(c.spans.size()), &data, &parity));
    EXPECT_EQ(c.status, vdUsableBlocks(c.prl, c.rawPrl, c.drivesPerSpan, c.spans.data(),
                                       uint8_t(c.spans.size()), &usable));
    if (c.status == 0) {
      EXPECT_EQ(c.data, data);
      EXPECT_EQ(c.parity, parity);
      EXPECT_EQ(c.usable, usable);
    }
  }
}

// Each span of an enhanced RAID 1 counts its own array's drives, not the previous span's.
TEST(VdGeometry, EnhancedRaid1CountsEachSpansArray) {
  std::vector<VdSpanShape> spans = {{900, 3}, {100, 0}, {1000, 5}};
  uint64_t usable = 0;
  ASSERT_EQ(0u, vdUsableBlocks(1, 0x11, 2, spans.data(), 3, &usable));
  // This adds up to 1350 + 100 + 2500 = 3950. The middle span's array has no drives, so it falls
  // back to the drivesPerSpan argument, 2.
  EXPECT_EQ(900u * 3 / 2 + 100u * 2 / 2 + 1000u * 5 / 2, usable);
}

struct DateCase {
  uint32_t seconds;
  const char *date;
  const char *time;
};

TEST(VdGeometry, CreationTimesOnTheCalendarSince2000) {
  // Day 59, counted from 0, is 29 February in a leap year: 31 days of January plus 28. Hour 0 and
  // hour 12 both print as 12, told apart by AM and PM. The last case is the largest 32-bit value.
  const DateCase cases[] = {
      {0, "01-01-2000", "12:00:00 AM"},
      {31536000, "31-12-2000", "12:00:00 AM"},  // 365 days: 2000 is a leap year
      {31622400, "01-01-2001", "12:00:00 AM"},  // 366 days
      {59 * 86400, "29-02-2000", "12:00:00 AM"},
      {(366 + 59) * 86400u, "01-03-2001", "12:00:00 AM"},
      {12 * 3600, "01-01-2000", "12:00:00 PM"},
      {13 * 3600 + 4 * 60 + 5, "01-01-2000", "01:04:05 PM"},
      {11 * 3600 + 59 * 60 + 59, "01-01-2000", "11:59:59 AM"},
      {4294967295u, "07-02-2136", "06:28:15 AM"},
  };
  for (const DateCase &c : cases) {
    SCOPED_TRACE(c.seconds);
    VdDateTime t;
    vdSecondsToDateTime(c.seconds, &t);
    char date[11], time[12];
    vdFormatDateTime(t, date, time);
    EXPECT_STREQ(c.date, date);
    EXPECT_STREQ(c.time, time);
  }
}

TEST(VdGeometry, CenturyYearsWithoutLeapDay) {
  // 2000-2099 hold 36525 days; 2100 is no leap year, so 1 March follows 28 February.
  VdDateTime t;
  // 31 days of January and 27 more lead to 28 February; one day later must be 1 March.
  vdSecondsToDateTime((36525 + 31 + 27) * 86400u, &t);
  EXPECT_EQ(2100, t.year);
  EXPECT_EQ(2, t.month);
  EXPECT_EQ(28, t.day);
  vdSecondsToDateTime((36525 + 31 + 28) * 86400u, &t);
  EXPECT_EQ(3, t.month);
  EXPECT_EQ(1, t.day);
}

} // namespace

}  // namespace vd_geometry_test
