/*
 * Table-driven check that hex text, with or without a 0x prefix and after leading blanks, is read
 * up to the first character that is no hex digit, and that null or text without such digits gives
 * 0.
 */
#include <gtest/gtest.h>

#include "core/number_text.h"
#include "tests/support/case_name.h"

namespace number_text_test {

namespace {

struct HexCase {
  const char *text;
  uint32_t value;
};

class HexText : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexText, ReadsTheLeadingDigits) {
  EXPECT_EQ(GetParam().value, hexTextToValue(GetParam().text)) << GetParam().text;
}

// Nine digits overflow 32 bits: "123456789" loses its leading 1 and gives 0x23456789, not a
// clamped maximum.
INSTANTIATE_TEST_SUITE_P(Forms, HexText,
                         ::testing::Values(HexCase{"0x1A", 0x1A}, HexCase{"0X1a", 0x1A},
                                           HexCase{"1a", 0x1A}, HexCase{"12zz", 0x12},
                                           HexCase{"  \tff", 0xFF}, HexCase{"0x", 0},
                                           HexCase{"zz", 0}, HexCase{"", 0},
                                           HexCase{"-1", 0}, HexCase{"123456789", 0x23456789},
                                           HexCase{nullptr, 0}),
    [](const ::testing::TestParamInfo<HexCase> &info) {
      return test_support::caseName(info.index, info.param.text != nullptr ? info.param.text : "null");
    });

}  // namespace

}  // namespace number_text_test
