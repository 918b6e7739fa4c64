/*
 * Checks the helpers that command processors share: hex text conversion, single digit conversion
 * and the resolving of a placeholder enclosure id. The first two are static and run from plain
 * tables of cases. The last needs a processor instance, a controller wrapper and a RAID model, so
 * its tests build fakes and compare the return value, the id left behind and the printed notes.
 */
#include <gtest/gtest.h>

#include <string>

#include "dispatch/command_processor.h"
#include "dispatch/cp_controller.h"
#include "tests/dispatch/dispatch_test_support.h"
#include "tests/support/case_name.h"

namespace command_processor_test {

using dispatch_test::DispatchTest;
using dispatch_test::FakeController;
using dispatch_test::FakeModel;
using dispatch_test::makeNoManager;

namespace {

// One conversion: the text, the expected return value and the two 32-bit halves expected even when
// the conversion fails.
struct HexCase {
  const char *text;
  bool ok;
  uint32_t high;
  uint32_t low;
};

class ParseHex64 : public testing::TestWithParam<HexCase> {};

TEST_P(ParseHex64, Converts) {
  const HexCase &c = GetParam();
  // Both halves start nonzero, so the cases expecting 0, such as the empty text, show that the
  // call clears them.
  uint32_t low = 0xDEAD;
  uint32_t high = 0xBEEF;
  EXPECT_EQ(c.ok, CommandProcessor::parseHex64(c.text, &low, &high)) << c.text;
  EXPECT_EQ(c.high, high) << c.text;
  EXPECT_EQ(c.low, low) << c.text;
}

// The halves are split by position in the text: the last eight characters feed low, those before
// them high. "123456789" gives 0x1 and 0x23456789. In "ABCDEF012G" the last eight are "CDEF012G",
// so high is 0xAB and low stops at 0xCDEF012 when the G is met. Too many digits leave both halves
// 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseHex64,
    testing::Values(HexCase{"0x12345678", true, 0, 0x12345678},
                    HexCase{"123456789", true, 0x1, 0x23456789},
                    HexCase{"0X500605B0000272B4", true, 0x500605B0, 0x000272B4},
                    HexCase{"500605b0000272b4", true, 0x500605B0, 0x000272B4},  // either case
                    HexCase{"1234567890ABCDEF1", false, 0, 0},                   // 17 digits
                    HexCase{"0x12G4", false, 0, 0x12},        // the part before the G stays
                    HexCase{"ABCDEF012G", false, 0xAB, 0xCDEF012},
                    HexCase{"", true, 0, 0}, HexCase{"0x", true, 0, 0},
                    HexCase{"ff", true, 0, 0xFF}),
    [](const ::testing::TestParamInfo<HexCase> &info) {
      return test_support::caseName(info.index, info.param.text);
    });

TEST(ParseHex64Pointers, NullsAreRefused) {
  uint32_t low = 7;
  uint32_t high = 7;
  // A null output pointer is refused before the other output is touched, so high keeps its 7. A
  // null text is refused too, but only after both outputs are zeroed.
  EXPECT_FALSE(CommandProcessor::parseHex64("12", nullptr, &high));
  EXPECT_EQ(7u, high);
  EXPECT_FALSE(CommandProcessor::parseHex64(nullptr, &low, &high));
  EXPECT_EQ(0u, low);
  EXPECT_EQ(0u, high);
}

TEST(HexDigitValue, ByRadix) {
  // 255 marks a character that is no digit in the radix: '9' is refused in radix 8 and 'a' in
  // radix 10. A radix above 16 adds no letters to fear here: 'b' in radix 200 is still 11.
  struct {
    char c;
    uint8_t radix;
    uint8_t value;
  } cases[] = {{'f', 16, 15}, {'F', 16, 15}, {'9', 8, 255}, {'7', 8, 7},
               {'z', 16, 255}, {'0', 16, 0},  {'a', 10, 255}, {'b', 200, 11}};
  for (const auto &c : cases) {
    EXPECT_EQ(c.value, CommandProcessor::hexDigitValue(c.c, c.radix)) << c.c << " " << int(c.radix);
  }
}

class NoopCp : public CommandProcessor {
 public:
  int32_t process(CpController *, CmdObject *) override { return 0; }
};

class ValidateEnclId : public DispatchTest {};

TEST_F(ValidateEnclId, ResolvesThePlaceholder) {
  // Columns: the model's answer, the single enclosure it reports, the id passed in, then the
  // expected result, id and output. A nonzero answer is returned as it is and leaves the
  // placeholder in place; only 1 and 2 print a reason.
  struct {
    int32_t managerAnswer;
    uint16_t single;
    uint16_t given;
    int32_t result;
    uint16_t after;
    const char *printed;
  } cases[] = {
      {0, 252, 5, 0, 5, ""},  // any other id is left alone
      {0, 252, kEnclIdPlaceholder, 0, 252, ""},
      {0, 0xFFFF, kEnclIdPlaceholder, 0, 0xFFFF, ""},  // no enclosure
      {1, 252, kEnclIdPlaceholder, 1, kEnclIdPlaceholder,
       "Enclosure ID could not be resolved. \nMultiple enclosures detected.\n"},
      {2, 252, kEnclIdPlaceholder, 2, kEnclIdPlaceholder,
       "Enclosure ID could not be resolved. \nEnclosure with direct connected device detected.\n"},
      {-1, 252, kEnclIdPlaceholder, -1, kEnclIdPlaceholder, ""},
  };
  for (const auto &c : cases) {
    FakeModel model;
    model.singleEnclAnswer = c.managerAnswer;
    model.singleEncl = c.single;
    useModel(&model);
    FakeController controller(0, 7);
    controller.setNumber(0);
    CpController cp(&controller, nullptr);
    NoopCp processor;
    uint16_t id = c.given;
    int32_t result = 0;
    EXPECT_EQ(c.printed, capturedNotes([&] { result = processor.validateEnclId(&cp, &id); }));
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.after, id);
    // The model lives on this pass's stack, so managers made during the pass are dropped before
    // the next one brings its own model.
    RaidManager::deleteInstances();
  }
}

TEST_F(ValidateEnclId, WithoutRaidModel) {
  RaidManager::setMaker(&makeNoManager);
  NoopCp processor;
  uint16_t id = 5;
  // No controller at all: reported with the command's number, never dereferenced.
  CpController bare(nullptr, dispatch_test::makeCommand(134, 15, 3));
  int32_t result = 0;
  EXPECT_EQ("\nAdapter #3: Failed to get RM instance\n",
            capturedNotes([&] { result = processor.validateEnclId(&bare, &id); }));
  EXPECT_EQ(-1, result);
  FakeController controller(0, 7);
  controller.setNumber(1);
  CpController cp(&controller, nullptr);
  EXPECT_EQ("\nAdapter #1: Failed to get RM instance\n",
            capturedNotes([&] { result = processor.validateEnclId(&cp, &id); }));
  EXPECT_EQ(-1, result);
  // Neither failure changed the id, although 5 is not the placeholder and would be accepted with a
  // model present.
  EXPECT_EQ(5, id);
}

}  // namespace

}  // namespace command_processor_test
