// Running the current grammar over a command text, for the grammar tests.
#ifndef KORB_TESTS_CLI_GRAMMAR_TEST_SUPPORT_H
#define KORB_TESTS_CLI_GRAMMAR_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>

#include "cli/current_grammar.h"
#include "cli/parsed_command.h"
#include "cli/scanner.h"
#include "cli/token.h"
#include "cli/token_names.h"
#include "core/ct_print.h"
#include "core/list.h"

namespace grammar_test {

struct Parsed {
  int result;
  std::string command;   // "root R cpid C [kind K] [json] [page P] | key:text | ...", ids by name
  std::string reported;  // what went to the error printer
};

// A token id by its name without "TOKEN_": a terminal of the current grammar, else a word the
// grammar's actions put in from the legacy vocabulary; an id without a name as its number.
inline std::string tokenLabel(uint32_t id) {
  const std::string prefix = "TOKEN_";
  for (unsigned i = 0; i < kCurrentGrammarTerminalCount; ++i) {
    if (kCurrentGrammarTerminals[i].id == id) return kCurrentGrammarTerminals[i].name + prefix.size();
  }
  const std::string legacy = legacyGrammarTokenName(id);
  if (legacy.compare(0, prefix.size(), prefix) == 0) return legacy.substr(prefix.size());
  return std::to_string(id);
}

inline std::string describe(const CmdObject &command) {
  std::string text = "root " + tokenLabel(command.getTokenId()) + " cpid " +
                     tokenLabel(command.getSubTokenId());
  if (command.getObjectKind() != 0) text += " kind " + std::to_string(command.getObjectKind());
  if (command.getOutputMode() != CmdObject::kTextOutput) text += " json";
  if (command.getPageSize() != 0) text += " page " + std::to_string(command.getPageSize());
  KeyValueList options(command);
  for (uint32_t i = 0; i < options.size(); ++i)
    text += " | " + tokenLabel(options.itemAt(i)->getKey()) + ":" + options.itemAt(i)->getValue();
  return text;
}

// One current-syntax pass over the text into the command object.
inline Parsed parseInto(CmdObject &command, const std::string &text) {
  ParseCmdObject = &command;
  beginScan(text.c_str());
  ScannerInstance scanner = createScanner();
  Parsed parsed;
  parsed.result = parseCurrentGrammar(scanner);
  parsed.reported = reportedSyntaxErrors(scanner);
  destroyScanner(scanner);
  for (uint16_t i = 0; i < ScanTokenList->getCount(); ++i) delete ScanTokenList->get(i);
  delete ScanTokenList;
  ScanTokenList = nullptr;
  ParseCmdObject = nullptr;
  parsed.command = describe(command);
  return parsed;
}

inline Parsed parse(const std::string &text) {
  CmdObject command;
  return parseInto(command, text);
}

class CurrentGrammarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedMode = NewSyntaxMode;
    savedPrintMode = CtPrint::getInstance()->getMode();
    CtPrint::getInstance()->setMode(0);  // the messages are checked through the scanner
    resetScannerState();
    NewSyntaxMode = 1;
  }
  void TearDown() override {
    resetScannerState();
    NewSyntaxMode = savedMode;
    CtPrint::getInstance()->setMode(savedPrintMode);
  }
  uint8_t savedMode = 0;
  uint8_t savedPrintMode = 0;
};

// Parses the text and compares the result, the command (unless null) and the message that
// went to the error printer (empty: none).
inline void checkParse(const std::string &label, const char *text, int result, const char *command,
                       const std::string &message) {
  resetScannerState();
  Parsed parsed = parse(text);
  EXPECT_EQ(result, parsed.result) << label << text << parsed.reported;
  if (command != nullptr) {
    EXPECT_EQ(command, parsed.command) << label << text;
  }
  EXPECT_EQ(message.empty() ? "" : "\n" + message + "\n\n", parsed.reported) << label << text;
}

// A command form of the command tables, with the sample text that exercises it.
struct FormRow {
  const char *form;  // command nonterminal and alternative
  const char *text;
  const char *command;
};

inline void checkForms(const FormRow *rows, size_t count) {
  for (size_t i = 0; i < count; ++i)
    checkParse(std::string(rows[i].form) + ": ", rows[i].text, 0, rows[i].command, "");
}

// A command text, the parse result, the command it gives (null: not compared) and the message
// the parse reports.
struct CaseRow {
  const char *text;
  int result;
  const char *command;
  const char *message;
};

inline void checkCases(const CaseRow *rows, size_t count) {
  for (size_t i = 0; i < count; ++i)
    checkParse("", rows[i].text, rows[i].result, rows[i].command, rows[i].message);
}

#define CHECK_ROWS(check, rows) check(rows, sizeof(rows) / sizeof(rows[0]))

}  // namespace grammar_test

#endif  // KORB_TESTS_CLI_GRAMMAR_TEST_SUPPORT_H
