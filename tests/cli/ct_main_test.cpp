/*
 * Checks the steps between the raw argument vector and the command text, and the mapping from a
 * command's status to the exit status of the process. Help options are rewritten in place first,
 * then the arguments are joined into one text while help words are noted; the logged form of the
 * command also masks secrets. The exit tests cover exitStatusOf alone and chained behind
 * failureResult.
 */
#include "cli/ct_main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_flags.h"
#include "core/status.h"
#include "tests/support/case_name.h"

namespace ct_main_test {

namespace {

// A modifiable argument vector, the program path first.
class Arguments {
 public:
  // The pointers are taken only after all texts are in place, since a growing vector moves its
  // strings and would leave them dangling. For the same reason texts must not change afterwards.
  // The functions under test may write into these buffers.
  explicit Arguments(const std::vector<std::string> &user) : texts{"korbcli"} {
    texts.insert(texts.end(), user.begin(), user.end());
    for (std::string &text : texts) pointers.push_back(&text[0]);
  }
  int argc() const { return static_cast<int>(pointers.size()); }
  char **argv() { return pointers.data(); }
  std::string at(size_t i) const { return std::string(pointers[i]); }

 private:
  std::vector<std::string> texts;
  std::vector<char *> pointers;
};

struct HelpWordCase {
  std::vector<std::string> arguments;
  const char *joined;
  bool helpWord;
};

class HelpWordTest : public ::testing::TestWithParam<HelpWordCase> {};

// The rewrite has to run before the join: "-h" counts as a help word only once it has become "h".
// The flag starts as the opposite of the expected value, so a join that never sets it fails.
TEST_P(HelpWordTest, JoinsAndNotesHelpWords) {
  Arguments arguments(GetParam().arguments);
  rewriteHelpOptions(arguments.argc(), arguments.argv());
  std::string joined;
  bool helpWord = !GetParam().helpWord;
  ASSERT_TRUE(joinArguments(arguments.argc(), arguments.argv(), joined, helpWord));
  EXPECT_EQ(GetParam().joined, joined);
  EXPECT_EQ(GetParam().helpWord, helpWord) << GetParam().joined;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HelpWordTest,
    ::testing::Values(
        HelpWordCase{{"/c0", "show", "help"}, "/c0 show help ", true},
        HelpWordCase{{"/c0", "show", "HELP"}, "/c0 show HELP ", true},
        HelpWordCase{{"/c0", "show", "?"}, "/c0 show ? ", true},
        HelpWordCase{{"/c0", "show", "help", "legacy"}, "/c0 show help legacy ", false},
        HelpWordCase{{"/c0", "show", "legacy", "help"}, "/c0 show legacy help ", false},
        // The first argument is never tested.
        HelpWordCase{{"help"}, "help ", false},
        HelpWordCase{{"help", "/c0"}, "help /c0 ", false},
        // -h becomes h and then counts as a help word.
        HelpWordCase{{"/c0", "show", "-h"}, "/c0 show h ", true},
        HelpWordCase{{"/c0", "show", "-HELP"}, "/c0 show h ", true},
        HelpWordCase{{"-?"}, "h ", false},
        HelpWordCase{{"-H", "/c0"}, "h /c0 ", false},
        // Words are compared whole.
        HelpWordCase{{"/c0", "show", "helps"}, "/c0 show helps ", false},
        HelpWordCase{{"/c0", "show", "-helpx"}, "/c0 show -helpx ", false},
        HelpWordCase{{"x1", "x2"}, "x1 x2 ", false}),
    [](const ::testing::TestParamInfo<HelpWordCase> &info) {
      return test_support::caseName(info.index, test_support::joined(info.param.arguments));
    });

TEST(EntryPointArguments, HelpOptionsAreRewrittenInPlace) {
  Arguments arguments({"-Help", "-hx", "-?"});
  rewriteHelpOptions(arguments.argc(), arguments.argv());
  EXPECT_EQ("h", arguments.at(1));
  EXPECT_EQ("-hx", arguments.at(2));
  EXPECT_EQ("h", arguments.at(3));
  EXPECT_EQ("korbcli", arguments.at(0));
}

// Text and flag start with wrong values to show that the join overwrites both, even with nothing
// to join.
TEST(EntryPointArguments, NoArgumentsJoinToNothing) {
  Arguments arguments({});
  std::string joined = "x";
  bool helpWord = true;
  ASSERT_TRUE(joinArguments(arguments.argc(), arguments.argv(), joined, helpWord));
  EXPECT_EQ("", joined);
  EXPECT_FALSE(helpWord);
}

TEST(EntryPointArguments, TheLoggedCommandMasksSecrets) {
  resetCommandFlags();
  Arguments arguments({"/c0", "set", "securitykey=Secret/1", "passphrase", "My/Pass",
                       "keyid=abc"});
  // Both secrets contain a slash, which the path splitting would separate by a blank. The expected
  // text shows that no part of a value survives around the stars. Without arguments the logged
  // text is the help request that replaces an empty command.
  EXPECT_EQ("/ c 0 set securitykey=*** passphrase *** keyid=*** ",
            loggedCommandText(arguments.argc(), arguments.argv(), -1));
  Arguments none({});
  EXPECT_EQ("pleh ? ", loggedCommandText(none.argc(), none.argv(), -1));
}

struct ExitCase {
  uint32_t status;
  bool newSyntax;
  int exitStatus;
};

// An exit status has eight bits, so a larger status is turned into 255 rather than cut: 256 would
// be cut to 0 and 1392 to 112. Values from 0 to 255 pass unchanged. The syntax matters for
// 0xFFFFFFFF, which gives 255 for a current command and 1 for a refused one.
TEST(EntryPointExitStatus, FollowsTheCommandsSyntax) {
  const ExitCase cases[] = {
      {0, true, 0},                // a current-syntax command that succeeded
      {0xFFFFFFFFu, true, 255},    // dispatch's failure (-1)
      {3, true, 3},                // a processor's own status
      {255, true, 255},
      {1392, true, 255},           // an OS error: its low byte (112) would be another status
      {256, true, 255},            // a multiple of 256 would read as success
      {512, false, 255},
      {0xFFFFFFF7u, true, 255},    // -9
      {0xFFFFFFFFu, false, 1},     // refused legacy command, or no parse
      {0, false, 0},               // the version query
      {2, false, 2},               // the version query with dispatch's status
  };
  for (const ExitCase &c : cases)
    EXPECT_EQ(c.exitStatus, exitStatusOf(c.status, c.newSyntax)) << c.status << " " << c.newSyntax;
}

// A command that printed "Failure" exits non-zero whatever status its failure carried.
TEST(EntryPointExitStatus, PrintedFailureNeverExitsZero) {
  // Status 0 is the telling case: failureResult must first turn it into something other than 0,
  // because exitStatusOf alone would let it pass as success.
  const struct {
    int32_t status;
    int exitStatus;
  } cases[] = {{0, 255}, {3, 3}, {256, 255}, {1392, 255}, {-1, 255}};
  for (const auto &c : cases)
    EXPECT_EQ(c.exitStatus, exitStatusOf(static_cast<uint32_t>(failureResult(c.status)), true))
        << c.status;
}

}  // namespace

}  // namespace ct_main_test
