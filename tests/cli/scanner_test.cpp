#include "cli/scanner.h"
#include "cli/scanner_actions.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/token.h"
#include "cli/token_ids.h"
#include "core/ct_print.h"
#include "core/list.h"

namespace scanner_test {

namespace {

// "id:value" for each token, joined by " | ".
struct Scanned {
  std::string returned;  // what the grammar receives
  std::string listed;    // what ScanTokenList holds
};

void append(std::string &out, int code, const std::string &value) {
  if (!out.empty()) out += " | ";
  out += std::to_string(code) + ":" + value;
}

// One pass over the text with the scanner state as it stands.
Scanned scanPass(const char *text) {
  Scanned result;
  beginScan(text);
  ScannerInstance scanner = createScanner();
  const char *value = nullptr;
  int code;
  while ((code = scanToken(&value, scanner)) != 0) append(result.returned, code, value);
  destroyScanner(scanner);
  for (uint16_t i = 0; i < ScanTokenList->getCount(); ++i) {
    Token *token = ScanTokenList->get(i);
    append(result.listed, token->getType(),
           token->getValue() != nullptr ? token->getValue()->toString() : "-");
    delete token;
  }
  delete ScanTokenList;
  ScanTokenList = nullptr;
  return result;
}

class ScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedMode = NewSyntaxMode;
    resetScannerState();
  }
  void TearDown() override {
    resetScannerState();
    NewSyntaxMode = savedMode;
  }
  uint8_t savedMode = 0;
};

struct ScanCase {
  const char *text;
  const char *returned;
  const char *listed;  // null: the same as returned
};

void runCases(uint8_t mode, const ScanCase *cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ScanCase &c = cases[i];
    resetScannerState();
    NewSyntaxMode = mode;
    Scanned got = scanPass(c.text);
    EXPECT_EQ(c.returned, got.returned) << "text: " << c.text;
    EXPECT_EQ(c.listed != nullptr ? c.listed : c.returned, got.listed) << "text: " << c.text;
  }
}

TEST_F(ScannerTest, CurrentPass) {
  const ScanCase cases[] = {
      // Object paths, after the command manager has split them.
      {"/ c 0/ e 252/ s 3 show all",
       "810:/ | 539:c | 353:0 | 810:/ | 653:e | 353:252 | 810:/ | 654:s | 353:3 | 134:show | "
       "299:all",
       nullptr},
      {"/ call show", "810:/ | 659:call | 134:show", nullptr},
      // Drive lists.
      {"/ c 0 add vd r1 drives=32:1-3,32:5",
       "810:/ | 539:c | 353:0 | 135:add | 552:vd | 403:r | 353:1 | 692:drives | 500:= | "
       "353:32 | 479:: | 651:1-3 | 556:, | 353:32 | 479:: | 353:5",
       nullptr},
      // Raw values keep backslashes, colons, dots and equals signs.
      {"/ c 0 download file=C:\\fw\\x.rom noverchk",
       "810:/ | 539:c | 353:0 | 156:download | 685:file | 500:= | 342:C:\\fw\\x.rom | "
       "268:noverchk",
       nullptr},
      {"/ c 0/ v 0 set name = =abc",
       "810:/ | 539:c | 353:0 | 810:/ | 662:v | 353:0 | 150:set | 367:name | 500:= | 342:=abc",
       nullptr},
      {"/ c 0/ v 0 set name=ABC=DEF",
       "810:/ | 539:c | 353:0 | 810:/ | 662:v | 353:0 | 150:set | 367:name | 500:= | "
       "342:ABC=DEF",
       nullptr},
      {"/ c 0/ v 0 set name: abc",
       "810:/ | 539:c | 353:0 | 810:/ | 662:v | 353:0 | 150:set | 367:name | 479:: | 342:abc",
       nullptr},
      // A lone "=" at the end is a separator, not a value.
      {"show name =", "134:show | 367:name | 500:=", nullptr},
      // Quotes are read in the arguments, not after "=".
      {"set name \"abc def\"", "150:set | 367:name | 342:abc def", nullptr},
      {"set name=\"abc def\"", "150:set | 367:name | 500:= | 342:\"abc | 533:def | 533:\"",
       "150:set | 367:name | 500:= | 342:\"abc"},
      {"set name \"abc", "150:set | 367:name | 533:\" | 533:abc", "150:set | 367:name"},
      // Number limits: the saturated value is refused and nothing is listed for it.
      {"show 2147483646 2147483647 99999999999 007",
       "134:show | 353:2147483646 | 533:2147483647 | 533:99999999999 | 353:007",
       "134:show | 353:2147483646 | 353:7"},
      {"show -5 - 5 1-3-5 1-33-5", "134:show | 809:-5 | 809:- 5 | 651:1-3 | 809:-5 | 651:1-33-5",
       nullptr},
      {"show .25 1.5 1.2345 12.", "134:show | 355:.25 | 355:1.5 | 355:1.234 | 353:5 | 353:12 | 533:.",
       "134:show | 355:.25 | 355:1.5 | 355:1.234 | 353:5 | 353:12"},
      // Punctuation runs and bytes no rule knows are unknown words, never echoed.
      {"show # !! () [] \"\"", "134:show | 533:# | 533:!! | 533:() | 533:[] | 533:\"\"",
       "134:show"},
      {"show x | zz", "134:show | 533:x | 533:| | 533:zz", "134:show"},
      {"show x | 5", "134:show | 533:x | 533:| | 533: | 353:5", "134:show | 353:5"},
      {"show x -- 5", "134:show | 533:x | 533:- | 809:- 5", "134:show | 809:- 5"},
      {"show all_b", "134:show | 299:all | 533:_ | 533:b", "134:show | 299:all"},
      {"show c0 \xC3\xA9", "134:show | 539:c | 353:0 | 533:\xC3 | 533:\xA9", "134:show | 539:c | 353:0"},
      // In the current pass a dash stays part of the word.
      {"show -a0", "134:show | 533:-a | 353:0", "134:show | 353:0"},
      // Bracket lists are legacy words the current grammar does not declare.
      {"show [252:0,?:1] [1,2]", "134:show | 354:252:0,?:1 | 412:1,2", nullptr},
      {"show [1:2,3]", "134:show | 533:[ | 353:1 | 479:: | 353:2 | 556:, | 353:3 | 533:]",
       "134:show | 353:1 | 479:: | 353:2 | 556:, | 353:3"},
      {"SHOW show Show", "134:SHOW | 134:show | 134:Show", nullptr},
      // An unknown first word keeps the scanner on first words.
      {"frobnicate / c 0", "533:frobnicate | 810:/ | 539:c | 353:0", "810:/ | 539:c | 353:0"},
      // A newline between words makes the next word a first word again.
      {"show\nadpallinfo", "134:show | 2:adpallinfo", nullptr},
      // A newline where a raw value should stand is refused, not echoed.
      {"show file=\n", "134:show | 685:file | 500:= | 533:", "134:show | 685:file | 500:="},
      {"", "", nullptr},
  };
  testing::internal::CaptureStdout();
  runCases(1, cases, sizeof(cases) / sizeof(cases[0]));
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

TEST_F(ScannerTest, LegacyPass) {
  const ScanCase cases[] = {
      {"-AdpAllInfo -aALL", "2:AdpAllInfo | 352:aALL", nullptr},
      {"adpallinfo aall", "2:adpallinfo | 352:aall", nullptr},
      {"-CfgLdAdd -r1[252:0,252:1] -a0", "45:CfgLdAdd | 403:r | 353:1 | 354:252:0,252:1 | 351:a | 353:0",
       nullptr},
      // Commas, slashes and punctuation are skipped.
      {"-PDList -a0,1,2", "32:PDList | 351:a | 353:0 | 353:1 | 353:2", nullptr},
      {"-PDInfo -PhysDrv [32:1] -a0 #", "33:PDInfo | 266:PhysDrv | 354:32:1 | 351:a | 353:0",
       nullptr},
      // "/" is no legacy word: a current-syntax command fails at its first token.
      {"/ c 0 show", "533:/ | 533:c | 533:0 | 134:show", "134:show"},
      // After "legacy" the next word is read raw.
      {"help legacy -aALL", "137:help | 195:legacy | 342:-aALL", nullptr},
      // Option words that read their value raw.
            {"-AdpAllInfo -aALL -f C:\\x", "2:AdpAllInfo | 352:aALL | 278:f | 342:C:\\x", nullptr},
      {"-LDSetProp -Name abc -L0 -a0",
       "30:LDSetProp | 367:Name | 342:abc | 332:L | 353:0 | 351:a | 353:0", nullptr},
      {"-v", "1:v", nullptr},
      {"-AdpAllInfo -aALL -page=20", "2:AdpAllInfo | 352:aALL | 343:page | 500:= | 353:20", nullptr},
      {"-AdpSetSasA 0x500 -a0", "14:AdpSetSasA | 342:0x500 | 351:a | 353:0", nullptr},
  };
  runCases(0, cases, sizeof(cases) / sizeof(cases[0]));
}

// The flags and the lookup context of the legacy pass steer the current pass.
TEST_F(ScannerTest, LegacyPassLeavesStateForTheCurrentPass) {
  // A first word found in the legacy pass ends the first-word rows for the current pass.
  NewSyntaxMode = 0;
  scanPass("-AdpAllInfo");
  NewSyntaxMode = 1;
  EXPECT_EQ("533:AdpAllInfo", scanPass("AdpAllInfo").returned);
  resetScannerState();
  EXPECT_EQ("2:AdpAllInfo", scanPass("AdpAllInfo").returned);

  // A legacy first word that expects a raw value leaves that expectation set: the current
  // pass then reads the name's value raw at once, "=" included.
  resetScannerState();
  NewSyntaxMode = 0;
  scanPass("-CfgForeign");
  NewSyntaxMode = 1;
  EXPECT_EQ("810:/ | 539:c | 353:0 | 150:set | 367:name | 342:=abc",
            scanPass("/ c 0 set name=abc").returned);
  resetScannerState();
  EXPECT_EQ("810:/ | 539:c | 353:0 | 150:set | 367:name | 500:= | 342:abc",
            scanPass("/ c 0 set name=abc").returned);
}

TEST_F(ScannerTest, MirrorWordChangesTheSourcePath) {
  NewSyntaxMode = 1;
  EXPECT_EQ("810:/ | 539:c | 353:0 | 810:/ | 688:d | 353:0 | 135:add | 536:mirror | 876:src | "
            "500:= | 353:2",
            scanPass("/ c 0/ d 0 add mirror src=2").returned);
  // Without the mirror word the source path reads its value raw.
  resetScannerState();
  EXPECT_EQ("134:show | 876:src | 500:= | 342:2", scanPass("show src=2").returned);
}

TEST_F(ScannerTest, ReadScanInputStopsAtTheEnd) {
  beginScan("abc");
  char buffer[8];
  EXPECT_EQ(2, readScanInput(buffer, 2));
  EXPECT_EQ(1, readScanInput(buffer, 8));
  EXPECT_EQ('c', buffer[0]);
  EXPECT_EQ(0, readScanInput(buffer, 8));
  delete ScanTokenList;
  ScanTokenList = nullptr;
}

TEST_F(ScannerTest, SyntaxErrorsArePrintedAsCodedMessages) {
  CtPrint *print = CtPrint::getInstance();
  uint8_t savedPrintMode = print->getMode();
  print->setMode(CTPRINT_CONSOLE);
  NewSyntaxMode = 1;
  beginScan("show x");
  ScannerInstance scanner = createScanner();
  const char *value = nullptr;
  scanToken(&value, scanner);
  scanToken(&value, scanner);
  testing::internal::CaptureStdout();
  reportSyntaxError(scanner, "syntax error, unexpected TOKEN_UNKNOWN");
  reportSyntaxError(scanner, nullptr);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ("\nsyntax error, unexpected TOKEN_UNKNOWN\n\n\n\rInvalid input at or near token x" +
                std::string(43, ' ') + "\n",
            printed);
  EXPECT_EQ("\nsyntax error, unexpected TOKEN_UNKNOWN\n\nx", reportedSyntaxErrors(scanner));
  destroyScanner(scanner);
  for (uint16_t i = 0; i < ScanTokenList->getCount(); ++i) delete ScanTokenList->get(i);
  delete ScanTokenList;
  ScanTokenList = nullptr;
  print->setMode(savedPrintMode);
}

int parseThatFaults(ScannerInstance) {
  throwScannerFault("fatal flex scanner internal error--no action found");
}

int parseThatAccepts(ScannerInstance) { return 0; }

TEST_F(ScannerTest, LexerFaultRefusesTheParseInsteadOfEndingTheProcess) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(1, runGuardedParse(parseThatFaults, nullptr));
  EXPECT_EQ("fatal flex scanner internal error--no action found\n",
            testing::internal::GetCapturedStderr());
  EXPECT_EQ(0, runGuardedParse(parseThatAccepts, nullptr));
}

}  // namespace

}  // namespace scanner_test
