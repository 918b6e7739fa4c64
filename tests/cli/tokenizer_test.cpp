/*
 * Drives the tokenizer with texts of the legacy grammar, of the current one and of neither, and
 * checks which scan's tokens and command come out. Scanner and parser keep their results in
 * globals such as NewSyntaxMode and ScanTokenList, so the fixture resets both before and after
 * each test. A text that both grammars refuse ends as the help command in the tokenizer, but as a
 * null list from scanAndParse.
 */
#include "cli/tokenizer.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/parsed_command.h"
#include "cli/scanner.h"
#include "cli/token.h"
#include "cli/token_ids.h"
#include "core/ct_print.h"

namespace tokenizer_test {

namespace {

// Joins the token types in list order with single blanks; a null list gives an empty text, just as
// an empty list does.
std::string tokenText(ArrayList<Token *> *tokens) {
  std::string text;
  for (uint16_t i = 0; tokens != nullptr && i < tokens->getCount(); ++i) {
    if (!text.empty()) text += " ";
    text += std::to_string(tokens->get(i)->getType());
  }
  return text;
}

class TokenizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The print mode belongs to a shared instance, so it is saved here and put back in TearDown;
    // otherwise mode 0 would leak into later tests.
    savedPrintMode = CtPrint::getInstance()->getMode();
    CtPrint::getInstance()->setMode(0);  // the current grammar's syntax errors
    resetScannerState();
    resetParserContext();
  }
  void TearDown() override {
    resetScannerState();
    resetParserContext();
    CtPrint::getInstance()->setMode(savedPrintMode);
  }
  uint8_t savedPrintMode = 0;
};

TEST_F(TokenizerTest, LegacyTextKeepsTheFirstScanAndLeavesTheCommandAlone) {
  Tokenizer tokenizer;
  CmdObject cmd;
  ArrayList<Token *> *tokens = tokenizer.tokenize("-v -a0 ", &cmd);
  ASSERT_NE(nullptr, tokens);
  EXPECT_EQ(std::to_string(TOKEN_APPVERSION) + " " + std::to_string(TOKEN_ADAPTER) + " " +
                std::to_string(TOKEN_NUMBER),
            tokenText(tokens));
  // The mode shows which scan's result was kept: 0 after this legacy text, 1 after the current
  // text in the next test.
  EXPECT_EQ(0, NewSyntaxMode);
  EXPECT_EQ(0, tokenizer.isHelpRequested());
  EXPECT_EQ(0, cmd.isNewSyntax());
  EXPECT_EQ(kNoRootToken, cmd.getTokenId());
}

TEST_F(TokenizerTest, CurrentTextIsParsedOnTheSecondScan) {
  Tokenizer tokenizer;
  CmdObject cmd;
  ArrayList<Token *> *tokens = tokenizer.tokenize("/ c 0 show ", &cmd);
  ASSERT_NE(nullptr, tokens);
  EXPECT_EQ(1, NewSyntaxMode);
  EXPECT_EQ(0, tokenizer.isHelpRequested());
  EXPECT_EQ(1, cmd.isNewSyntax());
  EXPECT_EQ(TOKEN_SHOW, cmd.getTokenId());
  EXPECT_EQ(TOKEN_CPID_CTRL_INFO, cmd.getSubTokenId());
  EXPECT_EQ(std::to_string(TOKEN_SLASH) + " " + std::to_string(TOKEN_OBJ_CONTROLLER) + " " +
                std::to_string(TOKEN_NUMBER) + " " + std::to_string(TOKEN_SHOW),
            tokenText(tokens));
}

TEST_F(TokenizerTest, TextRefusedByBothGrammarsBecomesTheHelpCommand) {
  Tokenizer tokenizer;
  CmdObject cmd;
  ArrayList<Token *> *tokens = tokenizer.tokenize("/ c 0 frobnicate ", &cmd);
  ASSERT_NE(nullptr, tokens);
  EXPECT_EQ(1, tokenizer.isHelpRequested());
  EXPECT_EQ(TOKEN_HELP_VWCLI, cmd.getTokenId());
  EXPECT_EQ(TOKEN_CPID_HELP, cmd.getSubTokenId());
  // Nothing of the refused parse is left: no controller value reaches the help command.
  KeyValueList options(cmd);
  EXPECT_EQ(0, options.countKey(TOKEN_OBJ_CONTROLLER));
  EXPECT_EQ(std::to_string(TOKEN_HELP_HELP) + " " + std::to_string(TOKEN_Q_MARK),
            tokenText(tokens));
}

TEST_F(TokenizerTest, RefusedPassesFreeLongTokenLists) {
  // Both passes refuse a long text: every token of both lists must be freed (the sanitizer
  // build checks for leaks), and the help command still parses.
  std::string text = "/ c 0 show";
  for (int i = 0; i < 3000; ++i) text += " 7";
  text += " ";
  Tokenizer tokenizer;
  CmdObject cmd;
  ASSERT_NE(nullptr, tokenizer.tokenize(text, &cmd));
  EXPECT_EQ(1, tokenizer.isHelpRequested());
  EXPECT_EQ(nullptr, ScanTokenList);
}

TEST_F(TokenizerTest, ScanAndParseReturnsNullWhenBothRefuse) {
  CmdObject cmd;
  EXPECT_EQ(nullptr, scanAndParse("/ c 0 frobnicate ", &cmd));
  // A refusal must leave neither a list nor a scanner handle in the globals, where the next scan
  // would meet them.
  EXPECT_EQ(nullptr, ScanTokenList);
  EXPECT_EQ(nullptr, ScannerHandle);
}

}  // namespace

}  // namespace tokenizer_test
