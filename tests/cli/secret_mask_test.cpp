#include "cli/secret_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/parser_context.h"
#include "cli/scanner.h"

namespace secret_mask_test {

namespace {

struct LoggedCase {
  std::vector<std::string> arguments;
  const char *logged;
};

// The shell hands a quoted command over as one argument; the program joins the arguments
// before it tokenizes them, so both forms are the same command and must be masked alike.
TEST(LoggedCommandMask, HidesEverySecretValueHoweverTheWordsArrive) {
  const LoggedCase cases[] = {
      {{"/c0", "set", "securitykey=Zq7one", "passphrase=Zq7onep"},
       "/ c 0 set securitykey=*** passphrase=*** "},
      {{"/c0 set securitykey=Zq7one passphrase=Zq7onep"},
       "/ c 0 set securitykey=*** passphrase=*** "},
      {{"/c0/fall show securitykey=Zq7one"}, "/ c 0/ fall show securitykey=*** "},
      {{"/c0/fall", "import", "securitykey=Zq7one"}, "/ c 0/ fall import securitykey=*** "},
      {{"/c0 compare securitykey=Zq7one"}, "/ c 0 compare securitykey=*** "},
      {{"/c0 set securitykey keyid=Kid7"}, "/ c 0 set securitykey keyid=*** "},
      {{"/c0 set SecurityKey=Ab1 OldSecurityKey=Old2 PassPhrase=Pp3 KeyId=Kk4"},
       "/ c 0 set SecurityKey=*** OldSecurityKey=*** PassPhrase=*** KeyId=*** "},
      {{"/c0 set securitykey = Zz9 passphrase : Pp1"},
       "/ c 0 set securitykey = *** passphrase : *** "},
      // Without an earlier "=" the normaliser splits a/b into "a/ b": one value still.
      {{"/c0 set passphrase My/Pass"}, "/ c 0 set passphrase *** "},
      {{"/c0", "set", "passphrase", "My/Pass"}, "/ c 0 set passphrase *** "},
      {{"/c0 set securitykey=\"a b\" passphrase=x"}, "/ c 0 set securitykey=*** passphrase=*** "},
      // Refused commands are logged too: a missing separator hides nothing.
      {{"/c0 set securitykey Zq7one"}, "/ c 0 set securitykey *** "},
      // One argument that holds a blank is one value to the user.
      {{"/c0", "set", "securitykey=a b"}, "/ c 0 set securitykey=*** "},
      // The legacy options, accepted or refused by their grammar.
      {{"-CreateSecurityKey -SecurityKey abc -Passphrase def -KeyID ghi -a0"},
       "-CreateSecurityKey -SecurityKey *** -Passphrase *** -KeyID *** -a0 "},
      {{"-CreateSecurityKey", "-SecurityKey", "abc", "-Passphrase", "def", "-a0"},
       "-CreateSecurityKey -SecurityKey *** -Passphrase *** -a0 "},
      {{"-ChangeSecurityKey -OldPassphrase a1 -Passphrase b2 -KeyID k3 -a0"},
       "-ChangeSecurityKey -OldPassphrase *** -Passphrase *** -KeyID *** -a0 "},
      {{"-PDDFFDiag -DiagUnlock -SecKey abc -Level 1 -PhysDrv[252:0] -a0"},
       "-PDDFFDiag -DiagUnlock -SecKey *** -Level 1 -PhysDrv[252:0] -a0 "},
      // A command that does not parse may carry a secret under a mistyped word: every value
      // after a separator and every quoted text is hidden; one that parses keeps its values.
      {{"/c0 set securitykye=Zq7one"}, "/ c 0 set securitykye=*** "},
      {{"/c0", "set", "secu=Zq7one"}, "/ c 0 set secu=*** "},
      {{"/c0 set passphrse=Zq7onep rebuildrate=5"}, "/ c 0 set passphrse=*** rebuildrate=*** "},
      {{"/c0 set passphrse \"My Pass\""}, "/ c 0 set passphrse *** "},
      {{"/c0 set passphrse : Zq7one"}, "/ c 0 set passphrse : *** "},
      {{"/c0 set rebuildrate=50"}, "/ c 0 set rebuildrate=50 "},
      // Words that name a secret without carrying one are left as they are.
      {{"/c0 show securitykey keyid J"}, "/ c 0 show securitykey keyid J "},
      {{"/c0/e252/s0 show securitykey keyid"}, "/ c 0/ e 252/ s 0 show securitykey keyid "},
      {{"/c0 delete securitykey"}, "/ c 0 delete securitykey "},
      {{"/c0 show"}, "/ c 0 show "},
      {{}, "pleh ? "},
  };
  for (const LoggedCase &c : cases) {
    EXPECT_EQ(c.logged, maskedCommandText(c.arguments, 0, -1))
        << (c.arguments.empty() ? std::string() : c.arguments[0]);
  }
}

TEST(LoggedCommandMask, LeavesTheTokenizerAsItFoundIt) {
  resetScannerState();
  resetParserContext();
  maskedCommandText({"-AdpAllInfo -aALL"}, 0, -1);
  maskedCommandText({"/c0 set securitykey=Zq7one"}, 0, -1);
  EXPECT_EQ(0, NewSyntaxMode);
  EXPECT_EQ(0u, ScanLookupContext);
  EXPECT_EQ(0u, ScanValueFollows);
  EXPECT_EQ(nullptr, ScanTokenList);
  EXPECT_EQ(nullptr, ScannerHandle);
}

TEST(LoggedCommandMask, ValueSpansOfTheTokenizedText) {
  const std::string text = "/ c 0 set securitykey=Zq7one passphrase = Pp ";
  std::vector<std::pair<size_t, size_t>> spans = secretValueSpans(text);
  ASSERT_EQ(2u, spans.size());
  EXPECT_EQ("Zq7one", text.substr(spans[0].first, spans[0].second - spans[0].first));
  EXPECT_EQ("Pp", text.substr(spans[1].first, spans[1].second - spans[1].first));
}

// The look that decides whether freed blocks are cleared for the run: any secret word, in any
// case, anywhere in an argument, says yes; a line without one says no.
TEST(LoggedCommandMask, TheCheapLookFindsEverySecretWord) {
  struct Case {
    std::vector<const char *> words;
    bool secret;
  };
  const Case cases[] = {
      {{"/c0", "show"}, false},
      {{"/c0", "set", "securitykey=abc"}, true},
      {{"/c0", "set", "SecurityKey", "=", "abc"}, true},
      {{"/c0/s0", "set", "-passphrase"}, true},
      {{"/c0", "show", "keyid"}, true},
      {{"/c0", "set", "seckey=x"}, true},
      {{"/c0", "set", "pass", "phrase"}, false},
      {{}, false},
  };
  for (const Case &c : cases) {
    std::vector<char *> argv = {const_cast<char *>("korbcli")};
    for (const char *w : c.words) argv.push_back(const_cast<char *>(w));
    argv.push_back(nullptr);
    EXPECT_EQ(c.secret, mayHoldSecretOption(static_cast<int>(argv.size()) - 1, argv.data()))
        << (c.words.empty() ? "" : c.words.back());
  }
}

}  // namespace

}  // namespace secret_mask_test
