#include "cli/legacy_grammar.h"

#include <gtest/gtest.h>

#include "cli/scanner.h"
#include "cli/token.h"
#include "core/list.h"
#include "tests/support/case_name.h"

namespace legacy_grammar_test {

namespace {

// One legacy pass over a fresh scanner state, as the tokenizer runs it first.
int legacyPass(const char *text) {
  resetScannerState();
  NewSyntaxMode = 0;
  beginScan(text);
  ScannerInstance scanner = createScanner();
  int result = parseLegacy(scanner);
  destroyScanner(scanner);
  for (uint16_t i = 0; i < ScanTokenList->getCount(); ++i) delete ScanTokenList->get(i);
  delete ScanTokenList;
  ScanTokenList = nullptr;
  resetScannerState();
  return result;
}

struct LegacyCase {
  const char *text;
  int result;
};

class LegacyGrammarTest : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(LegacyGrammarTest, RecognisesTheLegacySyntax) {
  EXPECT_EQ(GetParam().result, legacyPass(GetParam().text)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LegacyGrammarTest,
    ::testing::Values(
        // The dash is optional and case does not matter.
        LegacyCase{"-AdpAllInfo -aALL ", 0}, LegacyCase{"adpallinfo aall ", 0},
        LegacyCase{"-LDInfo -L0 -a0 -NoLog ", 0}, LegacyCase{"-LDInfo -L0 ", 1},
        // The scanner skips the commas of an adapter list.
        LegacyCase{"-PDList -a0,1,2 ", 0},
        // Not legacy at all: the first word decides at once.
        LegacyCase{"/ c 0 show all ", kLegacyNotACommand},
        LegacyCase{"show all ", kLegacyNotACommand}, LegacyCase{"", kLegacyNotACommand},
        LegacyCase{"frobnicate -a0 ", kLegacyNotACommand},
        LegacyCase{"pleh ? ", kLegacyNotACommand},
        // After "legacy" the next word is a raw value.
        LegacyCase{"help ", 1}, LegacyCase{"help legacy ", 0},
        LegacyCase{"help legacy -aALL ", 0}, LegacyCase{"h legacy ", 0},
        LegacyCase{"? -a0 ", 0},
        // The version query.
        LegacyCase{"-v ", 0}, LegacyCase{"-v -aALL ", 0}, LegacyCase{"-v -a0 1 ", 0},
        // Trailing options, only in their fixed order.
        LegacyCase{"-AdpAllInfo -aALL -page 20 ", 0},
        LegacyCase{"-AdpAllInfo -aALL -page=20 ", 0},
        LegacyCase{"-AdpAllInfo -aALL -Silent -NoLog ", 0},
        LegacyCase{"-AdpAllInfo -aALL -NoLog -Silent ", 1},
        LegacyCase{"-AdpAllInfo -aALL -SetDbgLevel 3 ", 0},
        // Drive lists and file names.
        LegacyCase{"-PDInfo -PhysDrv [252:0,252:1] -a0 ", 0},
        LegacyCase{"-CfgLdAdd -r1 [252:0,252:1] -a0 ", 0},
        LegacyCase{"-AdpCfgSave -f conf.bin -a0 ", 0},
        // A word only the current grammar knows is an undefined token here.
        LegacyCase{"-AdpAllInfo , -aALL ", 0},
        LegacyCase{"-AdpAllInfo -aALL show ", 1}),
    [](const ::testing::TestParamInfo<LegacyCase> &info) {
      return test_support::caseName(info.index, info.param.text);
    });

}  // namespace

}  // namespace legacy_grammar_test
