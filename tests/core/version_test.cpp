/*
 * Compares the version text character by character, so a release changes both places.
 */
#include "core/version.h"

#include <gtest/gtest.h>

#include <cstring>

namespace version_test {

TEST(Version, TextIsTheReleaseLiteral) {
  EXPECT_STREQ("001.0100.0000.0000 December 15, 2026", kCliVersion);
}

}  // namespace version_test
