/*
 * Checks how a configuration block decides which vendor codes a build serves. The mode tests fill
 * a block of their own through the helper below and pass it to the two-argument isBuildForVendor.
 * The last test reads the global buildConfigBlock and the one-argument form instead, so it must
 * change together with the values compiled into that block.
 */
#include "cli/build_config.h"

#include <gtest/gtest.h>

#include <cstring>

namespace build_config_test {

namespace {

// The blanks make leftover bytes visible: a place not set here reads as 32, so a lookup running
// past the end mark would accept code ' '. The end mark is written only while a place is left,
// which is why 24 codes fill the list without one. Callers must pass no more codes than
// vendorCodes holds.
BuildConfigBlock block(uint8_t mode, std::initializer_list<uint8_t> codes, bool endMark = true) {
  BuildConfigBlock b;
  memset(&b, ' ', sizeof(b));
  b.mode = mode;
  size_t i = 0;
  for (uint8_t c : codes) b.vendorCodes[i++] = c;
  if (endMark && i < sizeof(b.vendorCodes)) b.vendorCodes[i] = BUILD_VENDOR_END;
  b.terminator = 0;
  return b;
}

TEST(BuildConfig, ModeOneAcceptsEveryCode) {
  BuildConfigBlock b = block(1, {5});
  for (int code : {0, 1, 2, 5, 200}) EXPECT_TRUE(isBuildForVendor(b, uint8_t(code))) << code;
}

TEST(BuildConfig, ModeThreeRefusesTheListedCodes) {
  BuildConfigBlock b = block(3, {5});
  EXPECT_FALSE(isBuildForVendor(b, 5));
  for (int code : {0, 1, 2, 6}) EXPECT_TRUE(isBuildForVendor(b, uint8_t(code))) << code;
}

TEST(BuildConfig, OtherModesAcceptOnlyTheListedCodes) {
  for (uint8_t mode : {0, 2, 4, 255}) {
    BuildConfigBlock b = block(mode, {5, 7});
    EXPECT_TRUE(isBuildForVendor(b, 5));
    EXPECT_TRUE(isBuildForVendor(b, 7));
    EXPECT_FALSE(isBuildForVendor(b, 6));
    EXPECT_FALSE(isBuildForVendor(b, ' '));  // blanks after the end mark are not codes
  }
}

TEST(BuildConfig, AFullListWithoutEndMark) {
  BuildConfigBlock b = block(2, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33}, false);
  b.markerCopy[0] = 99;
  EXPECT_TRUE(isBuildForVendor(b, 33));  // the 24th place
  EXPECT_FALSE(isBuildForVendor(b, 34));
  EXPECT_FALSE(isBuildForVendor(b, 99));  // the byte behind the list is not read
}

TEST(BuildConfig, TheShippedBlockServesTheOemOnly) {
  const volatile BuildConfigBlock &b = buildConfigBlock;
  for (size_t i = 0; i < 32; ++i) {
    EXPECT_EQ(b.marker[i], b.markerCopy[i]);
    EXPECT_TRUE((b.marker[i] >= '0' && b.marker[i] <= '9') || (b.marker[i] >= 'a' && b.marker[i] <= 'f'));
  }
  EXPECT_EQ(0, b.terminator);
  EXPECT_TRUE(isBuildForVendor(BUILD_VENDOR_OEM));
  EXPECT_FALSE(isBuildForVendor(BUILD_VENDOR_GENERIC));
  EXPECT_FALSE(isBuildForVendor(3));
  EXPECT_FALSE(isBuildOptionEnabled());
  EXPECT_STREQ("KorbCli", getProgramName(true));
  EXPECT_STREQ("korbcli", getProgramName(false));
}

}  // namespace

}  // namespace build_config_test
