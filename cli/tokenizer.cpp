#include "cli/tokenizer.h"

#include "cli/current_grammar.h"
#include "cli/legacy_grammar.h"
#include "cli/parser_context.h"
#include "cli/scanner.h"
#include "cli/token.h"

const char kInternalHelpCommand[] = "pleh ? ";

namespace {

// One scan of the text and one run of a grammar over it: true when the grammar accepted.
// A refused pass leaves nothing behind: its tokens and list are deleted here.
bool runPass(const char *text, int (*parse)(ScannerInstance)) {
  beginScan(text);
  ScannerHandle = createScanner();
  bool accepted = ScannerHandle != nullptr && parse(ScannerHandle) == 0;
  if (!accepted && ScanTokenList != nullptr) {
    deleteTokenList(ScanTokenList);
    ScanTokenList = nullptr;
  }
  destroyScanner(ScannerHandle);
  ScannerHandle = nullptr;
  return accepted;
}

}  // namespace

void deleteTokenList(ArrayList<Token *> *tokens) {
  if (tokens == nullptr) return;
  for (uint16_t i = 0; i < tokens->getCount(); ++i) delete tokens->get(i);
  delete tokens;
}

ArrayList<Token *> *scanAndParse(const char *text, CmdObject *cmd) {
  if (text == nullptr) text = "";
  ParseCmdObject = cmd;
  if (!runPass(text, parseLegacy)) {
    NewSyntaxMode = 1;
    runPass(text, parseCurrentGrammar);
  }
  ParseCmdObject = nullptr;
  ArrayList<Token *> *accepted = ScanTokenList;
  ScanTokenList = nullptr;  // the caller owns it now
  return accepted;
}

Tokenizer::~Tokenizer() { deleteTokenList(tokens); }

ArrayList<Token *> *Tokenizer::tokenize(const std::string &text, CmdObject *cmd) {
  deleteTokenList(tokens);
  tokens = scanAndParse(text.c_str(), cmd);
  if (tokens == nullptr) {
    helpRequested = 1;
    tokens = scanAndParse(kInternalHelpCommand, cmd);
  }
  return tokens;
}
