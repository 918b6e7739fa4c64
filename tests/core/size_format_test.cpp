/*
 * Checks the conversions between sizes and text in both directions. Going out, counts of KB, drive
 * blocks and plain integers become text in a caller's array. Coming in, typed text is split into a
 * whole part and thousandths, the same pair of numbers that the block conversion takes with a unit
 * to give 512-byte blocks. Fractions are cut off, not rounded, throughout.
 */
#include "core/size_format.h"

#include <gtest/gtest.h>

#include <string>

namespace size_format_test {

namespace {

// Both spellings divide by 1024 and differ only in the unit's name. 4000000 KB is 3.8147 GB and
// must show as 3.814.
TEST(SizeFormat, SizesInKB) {
  struct {
    uint64_t kb;
    const char *text;
    const char *iec;
  } cases[] = {
      {0, "0 KB", "0 KiB"},
      {512, "512 KB", "512 KiB"},
      {1023, "1023 KB", "1023 KiB"},
      {1024, "1.000 MB", "1.000 MiB"},
      {1536, "1.500 MB", "1.500 MiB"},
      {1048575, "1023.999 MB", "1023.999 MiB"},  // cut off, never 1024.000
      {1048576, "1.000 GB", "1.000 GiB"},
      {2097152, "2.000 GB", "2.000 GiB"},
      {4000000, "3.814 GB", "3.814 GiB"},
      {1952972800, "1.818 TB", "1.818 TiB"},
      {1073741823, "1023.999 GB", "1023.999 GiB"},
      {1073741824, "1.000 TB", "1.000 TiB"},
      {1ull << 40, "1.000 PB", "1.000 PiB"},
      {UINT64_MAX, "15.999 ZB", "15.999 ZiB"},  // "YB" is never reached
  };
  for (const auto &c : cases) {
    char text[16];
    sizeKBToString(c.kb, text);
    EXPECT_STREQ(c.text, text) << c.kb;
    sizeKBToStringIEC(c.kb, text);
    EXPECT_STREQ(c.iec, text) << c.kb;
  }
}

// Two decimals are printed, but below 1 TB the capacity is a whole number of GB: 2000000 blocks of
// 512 bytes are 1.024 decimal GB and show as 1.00.
TEST(SizeFormat, DriveCapacities) {
  struct {
    uint64_t blocks;
    int32_t blockSize;
    const char *text;
  } cases[] = {
      {143374738, 512, "72.00 GB"},  // fixed display, not 73
      {71132960, 512, "36.00 GB"},
      {286749488, 512, "146.00 GB"},
      {585937500, 4096, "300.00 GB"},  // fixed whatever the block size
      {0, 512, "0.00 GB"},
      {1953525168, 512, "1.00 TB"},
      {7814037168, 512, "4.00 TB"},
      {15628053168, 512, "8.00 TB"},  // formula with the 50 GB base
      {15628053169, 512, "8.00 TB"},  // decimal units
      {976754646, 4096, "4.00 TB"},
      {97696368, 512, "50.00 GB"},
      {62500000, 512, "32.00 GB"},   // below the base: decimal units, no wrap-around
      {2000000, 512, "1.00 GB"},     // whole GB, as every capacity
      {1953525168, 0, "1.00 TB"},    // an unknown block size counts as 512
  };
  for (const auto &c : cases) {
    char text[32];
    capacityToString(c.blocks, text, c.blockSize);
    EXPECT_STREQ(c.text, text) << c.blocks << " x " << c.blockSize;
  }
}

// Digits after the point count by position, so "1.1" gives 100 thousandths and "1.05" gives 50.
// Digits past the third are dropped, and a whole part too large stops at 2147483647.
TEST(SizeFormat, TypedSizes) {
  struct {
    const char *text;
    uint64_t whole;
    uint32_t thousandths;
  } cases[] = {
      {"10", 10, 0},    {"1.5", 1, 500},  {"1.05", 1, 50},  {"1.10", 1, 100},
      {"1.1", 1, 100},  {"1.25", 1, 250}, {"1.125", 1, 125}, {"1.005", 1, 5},
      {"1.050", 1, 50}, {"1.0", 1, 0},    {"0.25", 0, 250},  {"", 0, 0},
      {"abc", 0, 0},    {"1.", 1, 0},     {"1.1234", 1, 123}, {"1.0005", 1, 0},
      {"-1", 0, 0},     {"99999999999", 2147483647, 0},
  };
  for (const auto &c : cases) {
    // Starting from 77 proves that both outputs are written even for empty or unreadable text,
    // where the result is still 0.
    uint64_t whole = 77;
    uint32_t thousandths = 77;
    EXPECT_EQ(0, parseDecimalThousandths(c.text, &whole, &thousandths));
    EXPECT_EQ(c.whole, whole) << c.text;
    EXPECT_EQ(c.thousandths, thousandths) << c.text;
  }
}

// Whole and fraction add up in blocks: 1.999 MB is 2048 plus 999 * 2048 / 1000 = 2045, so 4093.
TEST(SizeFormat, BlockCounts) {
  struct {
    uint16_t unit;
    uint64_t whole;
    uint32_t thousandths;
    uint8_t flag;
    uint64_t blocks;
  } cases[] = {
      {SIZE_UNIT_GB, 1, 500, 1, 3145728},    {SIZE_UNIT_MB, 10, 0, 0, 20480},
      {SIZE_UNIT_TB, 0, 250, 1, 536870912},  {SIZE_UNIT_GB, 10, 0, 0, 20971520},
      {SIZE_UNIT_GB, 1, 500, 0, 2097152},    // flag 0 ignores the fraction
      {SIZE_UNIT_MB, 1, 999, 1, 4093},       {SIZE_UNIT_GB, 0, 999, 1, 2095054},
      {SIZE_UNIT_TB, 2, 999, 1, 6440303460},
  };
  for (const auto &c : cases) {
    uint64_t blocks = 0;
    convertSizeToBlocks(c.unit, c.whole, c.thousandths, c.flag, &blocks);
    EXPECT_EQ(c.blocks, blocks) << c.unit << " " << c.whole << "." << c.thousandths;
  }
  // A unit that is not recognised leaves the output alone, so a caller must set it beforehand.
  uint64_t untouched = 42;
  convertSizeToBlocks(3, 1, 0, 0, &untouched);
  EXPECT_EQ(42u, untouched);
}

TEST(SizeFormat, NumbersAndLengths) {
  // Ten digits of the largest 32-bit value plus the terminator.
  char text[11];
  uintToString(0, text);
  EXPECT_STREQ("0", text);
  uintToString(4294967295u, text);
  EXPECT_STREQ("4294967295", text);
  char small[4];
  uintToString(123456, small);
  EXPECT_STREQ("123", small);  // cut at the buffer, never beyond
  // Five characters and the terminator fit, so the cut falls right after the point.
  char tiny[6];
  sizeKBToString(1048575, tiny);
  EXPECT_STREQ("1023.", tiny);
  EXPECT_EQ(5, strLength("hello"));
  EXPECT_EQ(0, strLength(""));
}

}  // namespace

}  // namespace size_format_test
