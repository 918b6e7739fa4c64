/*
 * Exercises the text steps around a command (splitting the object path, masking secrets), the
 * options that act on the printer, and the JSON status block. The text tests are tables of input
 * and expected output. The option and status tests work on process-wide singletons and flags, so
 * their fixtures reset these before and after each test. An option test hands a token list
 * straight to the manager, then reads the effect back from CtPrint and from the list's consumed
 * marks.
 */
#include "cli/cmd_tool_manager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/secret_mask.h"
#include "cli/token.h"
#include "cli/token_ids.h"
#include "core/command_flags.h"
#include "core/ct_print.h"
#include "core/json_writer.h"
#include "core/output_mode.h"
#include "tests/cli/token_list_support.h"
#include "tests/support/case_name.h"

namespace cmd_tool_manager_test {

namespace {

struct NormaliseCase {
  const char *text;
  uint8_t helpWord;
  const char *normalised;
};

class NormaliseTest : public ::testing::TestWithParam<NormaliseCase> {};

// The masked position belongs to one text, so each case starts from -1; a position kept from
// another text can swallow a digit, as NormaliseState shows.
TEST_P(NormaliseTest, SplitsTheObjectPath) {
  int32_t lastMasked = -1;
  std::string out;
  normalizeCommandText(GetParam().text, out, GetParam().helpWord, lastMasked);
  EXPECT_EQ(GetParam().normalised, out) << GetParam().text;
}

// In the object path a blank goes after each slash and between a letter such as c, e, s or v and
// its number: "/c0/e252/s3" gives "/ c 0/ e 252/ s 3". With a help word that second blank is
// dropped and a whole run of digits shrinks to one x, so e252 becomes ex, while the list 1,2 holds
// two runs and becomes x,x.
INSTANTIATE_TEST_SUITE_P(
    Texts, NormaliseTest,
    ::testing::Values(
        NormaliseCase{"/c0/e252/s3 show ", 0, "/ c 0/ e 252/ s 3 show "},
        NormaliseCase{"/call show ", 0, "/ call show "},
        NormaliseCase{"/C0/V1 Show ", 0, "/ C 0/ V 1 Show "},
        // After the first blank only slashes are split.
        NormaliseCase{"show /c0 ", 0, "show / c0 "},
        // After an equals sign backslashes stay as typed.
        NormaliseCase{"/c0 download file=C:\\fw\\image.rom ", 0,
                      "/ c 0 download file=C:\\fw\\image.rom "},
        NormaliseCase{"/c0 download file C:\\fw\\image.rom ", 0,
                      "/ c 0 download file C:\\ fw\\ image.rom "},
        // " -f " anywhere leaves the text alone.
        NormaliseCase{"/c0 download -f x.rom ", 0, "/c0 download -f x.rom "},
        // With a help word every digit run of the object path becomes one x.
        NormaliseCase{"/c0/v12 show help ", 1, "/ cx/ vx show help "},
        NormaliseCase{"/c1,2 show help ", 1, "/ cx,x show help "},
        NormaliseCase{"/c0/e252/s3 show help ", 1, "/ cx/ ex/ sx show help "},
        NormaliseCase{"/c0 set rebuildrate=30 help ", 1, "/ cx set rebuildrate=30 help "},
        // Other letters and legacy options pass unchanged.
        NormaliseCase{"/a0/x1 show ", 0, "/ a0/ x1 show "},
        NormaliseCase{"-AdpAllInfo -aALL ", 0, "-AdpAllInfo -aALL "},
        NormaliseCase{"", 0, ""}),
    [](const ::testing::TestParamInfo<NormaliseCase> &info) {
      return test_support::caseName(info.index, info.param.text);
    });

// The position counts characters of the input: in "/c0 " the masked digit is at index 2. The
// second text has its digit at index 3, which is 2 + 1, so it is taken for the next digit of the
// same run and vanishes. Callers must therefore pass -1 for a new text.
TEST(NormaliseState, DigitRunsAcrossCallsKeepTheLastMaskedPosition) {
  int32_t lastMasked = -1;
  std::string out;
  normalizeCommandText("/c0 ", out, 1, lastMasked);
  EXPECT_EQ(2, lastMasked);
  // The position right after the last masked digit writes no x of its own.
  normalizeCommandText("/cv0 ", out, 1, lastMasked);
  EXPECT_EQ("/ cv ", out);
}

struct MaskCase {
  std::vector<std::string> arguments;
  std::vector<std::string> masked;
};

class SecretMaskTest : public ::testing::TestWithParam<MaskCase> {};

// A value may sit in the same word after the equals sign, in the next word, or behind a separate
// equals sign, and in each form only the value turns into ***. The number of words stays the same.
// A secret word with nothing after it, as in delete securitykey, has no value to hide, and a word
// starting with a dash after -CreateSecurityKey is an option and stays readable.
TEST_P(SecretMaskTest, HidesSecretValues) {
  EXPECT_EQ(GetParam().masked, maskSecretArguments(GetParam().arguments));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, SecretMaskTest,
    ::testing::Values(
        MaskCase{{"/c0", "set", "securitykey=Abc$1234", "passphrase=Pass:word", "keyid=k1"},
                 {"/c0", "set", "securitykey=***", "passphrase=***", "keyid=***"}},
        MaskCase{{"/c0", "set", "SecurityKey", "=", "abc", "oldsecuritykey", "=old"},
                 {"/c0", "set", "SecurityKey", "=", "***", "oldsecuritykey", "=***"}},
        MaskCase{{"-CreateSecurityKey", "-SecurityKey", "abc", "-Passphrase", "p", "-a0"},
                 {"-CreateSecurityKey", "-SecurityKey", "***", "-Passphrase", "***", "-a0"}},
        MaskCase{{"-ChangeSecurityKey", "-OldPassphrase", "a", "-Passphrase", "b", "-a0"},
                 {"-ChangeSecurityKey", "-OldPassphrase", "***", "-Passphrase", "***", "-a0"}},
        MaskCase{{"securitykey=", "abc", "show"}, {"securitykey=", "***", "show"}},
        // Words that only contain a secret word are left alone.
        MaskCase{{"/c0", "delete", "securitykey"}, {"/c0", "delete", "securitykey"}},
        MaskCase{{"/c0", "show", "file=securitykey.txt"}, {"/c0", "show", "file=securitykey.txt"}},
        MaskCase{{"/c0", "show"}, {"/c0", "show"}}),
    [](const ::testing::TestParamInfo<MaskCase> &info) {
      return test_support::caseName(info.index, test_support::joined(info.param.arguments));
    });

using token_test::TokenList;
using token_test::number;

// The printer is one object for the whole process, so a mode, file name or page length left by a
// test would leak into the next one without the reset on both sides.
class GlobalOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { OsCtPrint::getInstance()->reset(); }
  void TearDown() override { OsCtPrint::getInstance()->reset(); }
  CtPrint *print() { return CtPrint::getInstance(); }
  CmdToolManager *manager() { return CmdToolManager::getInstance(); }
};

const token_test::Word kPage{TOKEN_PAGEBRK, "page"};
const token_test::Word kEqual{TOKEN_EQUAL, "="};

// The consumed text has one digit per token, 1 for a token the manager took: an unrelated option
// keeps 0, while a bad value is marked 1 even though the call fails. Without a number the page
// length becomes 24. The length is held in eight bits, so 300 arrives as 300 - 256 = 44.
TEST_F(GlobalOptionsTest, PageOption) {
  struct {
    TokenList tokens;
    int result;
    uint8_t pageLength;
    const char *consumed;
  } cases[] = {
      {{{TOKEN_ADPALLINFO, "AdpAllInfo"}, kPage}, 0, 24, "01"},
      {{kPage, number(30)}, 0, 30, "11"},
      {{kPage, kEqual, number(30)}, 0, 30, "111"},
      {{{TOKEN_PAGE, "page"}, kEqual, number(300)}, 0, 44, "111"},
      {{kPage, {TOKEN_ALPHANUM_CONSTANT, "x"}}, -1, 0, "11"},
      {{kPage, kEqual}, -1, 0, "11"},
  };
  for (auto &c : cases) {
    // Starting from 0 lets the two failing cases prove that a refused option leaves the page
    // length alone.
    print()->setPageLength(0);
    EXPECT_EQ(c.result, manager()->applyGlobalOptions(c.tokens.get()));
    EXPECT_EQ(c.pageLength, print()->getPageLength());
    EXPECT_EQ(c.consumed, c.tokens.consumed());
  }
}

// Each list is applied to the mode left by the step before unless the test sets it first. The
// first list ends in the file mode alone, and its trailing number 5 stays unconsumed because
// newfile takes no value.
TEST_F(GlobalOptionsTest, PrintAndLogOptions) {
  TokenList tokens{{TOKEN_SILENT, "silent"},
                   {TOKEN_SET_LOG_LEVEL, "setdbglevel"},
                   number(3),
                   {TOKEN_NEWLOGFILE, "newfile"},
                   {TOKEN_NUMBER, "5"}};
  EXPECT_EQ(0, manager()->applyGlobalOptions(tokens.get()));
  EXPECT_EQ("11110", tokens.consumed());
  EXPECT_EQ(CTPRINT_FILE, print()->getMode());

  TokenList logFile{{TOKEN_SET_LOG_FILE_NAME, "logfile"}, {TOKEN_ALPHANUM_CONSTANT, "out.txt"},
                    {TOKEN_NOLOG, "nolog"}};
  // Both bits are set beforehand, so ending at 0 proves that this one list switched off the
  // console as well as the file output.
  print()->setMode(CTPRINT_CONSOLE | CTPRINT_FILE);
  EXPECT_EQ(0, manager()->applyGlobalOptions(logFile.get()));
  EXPECT_EQ("out.txt", print()->getFileName());
  EXPECT_EQ(0, print()->getMode());

  // The current syntax's logfile=name: the equals sign is no file name.
  TokenList current{{TOKEN_SET_LOG_FILE_NAME, "logfile"}, kEqual,
                    {TOKEN_ALPHANUM_CONSTANT, "out.txt"}};
  // The failing call must leave the mode as it was. The option and the equals sign are marked
  // consumed, the name after them is not, hence "110".
  print()->setMode(CTPRINT_CONSOLE);
  EXPECT_EQ(-1, manager()->applyGlobalOptions(current.get()));
  EXPECT_EQ("110", current.consumed());
  EXPECT_EQ(CTPRINT_CONSOLE, print()->getMode());

  TokenList badLevel{{TOKEN_SET_LOG_LEVEL, "setdbglevel"}, {TOKEN_ALPHANUM_CONSTANT, "x"}};
  EXPECT_EQ(-1, manager()->applyGlobalOptions(badLevel.get()));

  TokenList bareLogFile{{TOKEN_APP_LOG_FILE_NAME, "applogfile"}};
  print()->setMode(CTPRINT_CONSOLE | CTPRINT_FILE);
  // With no file name behind it the option is still accepted and still turns the console off.
  EXPECT_EQ(0, manager()->applyGlobalOptions(bareLogFile.get()));
  EXPECT_EQ(CTPRINT_FILE, print()->getMode());
}

// The upper four bits stand for whatever else the mode carries. A switch that assigned the mode
// instead of changing its own bit would lose them.
TEST_F(GlobalOptionsTest, ModeSwitchesChangeOneBit) {
  print()->setMode(0xF0 | CTPRINT_CONSOLE);
  manager()->enableFileOutput();
  EXPECT_EQ(0xF0 | CTPRINT_CONSOLE | CTPRINT_FILE, print()->getMode());
  manager()->disableConsoleOutput();
  EXPECT_EQ(0xF0 | CTPRINT_FILE, print()->getMode());
  manager()->disableFileOutput();
  EXPECT_EQ(0xF0, print()->getMode());
}

// JSON mode is chosen after the resets so that the printed block can be parsed and its members
// looked up by name.
class StatusBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetDocumentOutput();
    resetCommandFlags();
    setOutputMode(OUTPUT_MODE_JSON);
  }
  void TearDown() override {
    resetDocumentOutput();
    resetCommandFlags();
  }
  // Runs the given printer with stdout captured and returns the status block of the first
  // controller. The flush must come before the capture ends, or text still in the stdio buffer
  // would be missing and the parse would throw on a cut document.
  template <class Print>
  nlohmann::json printed(Print printBlock) {
    testing::internal::CaptureStdout();
    printBlock();
    fflush(stdout);
    nlohmann::json document = nlohmann::json::parse(testing::internal::GetCapturedStdout());
    return document["Controllers"][0]["Command Status"];
  }
};

// The number 255 with a refused command means that no controller is concerned, so the member is
// left out altogether. That leaves four members: version, operating system, status and
// description.
TEST_F(StatusBlockTest, RefusedLegacyCommandNamesNoController) {
  nlohmann::json status = printed([] {
    CmdToolManager::getInstance()->printStatus(0xFFFFFFFFu, kDeprecatedCommandText, 255);
  });
  EXPECT_EQ("001.0100.0000.0000 December 15, 2026", status["CLI Version"]);
  EXPECT_TRUE(status.contains("Operating system"));
  EXPECT_FALSE(status.contains("Controller"));
  EXPECT_EQ("Failure", status["Status"]);
  EXPECT_EQ("Deprecated command. Please use the new syntax.", status["Description"]);
  std::vector<std::string> order;
  for (auto it = status.begin(); it != status.end(); ++it) order.push_back(it.key());
  EXPECT_EQ(4u, order.size());
}

// An empty description is printed as None, so the member is present even without a text. The
// number 300 does not fit in eight bits and must come through printControllerStatus whole, not as
// 44.
TEST_F(StatusBlockTest, ControllerMemberAndEmptyDescription) {
  nlohmann::json status = printed([] { CmdToolManager::getInstance()->printStatus(0, "", 3); });
  EXPECT_EQ(3, status["Controller"]);
  EXPECT_EQ("Success", status["Status"]);
  EXPECT_EQ("None", status["Description"]);

  status = printed([] {
    CmdToolManager::getInstance()->printControllerStatus(0xFFFFFFFFu, "Controller 300 not found ", 300);
  });
  EXPECT_EQ(300, status["Controller"]);

  // With this flag raised even a valid number such as 3 is left out of the block.
  AllControllers = 1;
  status = printed([] { CmdToolManager::getInstance()->printStatus(1, "x", 3); });
  EXPECT_FALSE(status.contains("Controller"));
}

}  // namespace

}  // namespace cmd_tool_manager_test
