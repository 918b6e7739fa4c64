// The actions of the scanner's rules (scanner.l); only the generated lexer uses this header.
#ifndef KORB_CLI_SCANNER_ACTIONS_H
#define KORB_CLI_SCANNER_ACTIONS_H

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "cli/scanner.h"

// Per-pass data of a lexer instance.
struct ScanPass {
  std::deque<std::string> texts;  // the values handed to the parser
  std::string reported;           // the syntax errors printed during the pass
  bool silent = false;            // record the errors, print nothing
  std::vector<ScannedToken> delivered;
  size_t matchStart = 0;  // of the last match
  size_t matchEnd = 0;
  const char *keep(const std::string &text);
  // The texts may hold security keys: they are wiped with the pass.
  ~ScanPass();
  void noteMatched(size_t length) {
    matchStart = matchEnd;
    matchEnd += length;
  }
  void noteDelivered(int code, const char *text) {
    delivered.push_back(ScannedToken{code, matchStart, matchEnd, text != nullptr ? text : ""});
  }
};

// Start states; the numbers are those the keyword tables' second codes name.
const int kScanFirstWordState = 0;
const int kScanArgumentsState = 1;
const int kScanRawValueState = 2;
const int kScanKeepState = -1;

// What a rule's action does: the token id to return (kScanSkip: go on scanning), the start
// state to switch to and the token's text for the parser.
const int kScanSkip = -1;
struct ScanStep {
  int code;
  int nextState;
  const char *text;
};

bool scanIsLegacyPass();

ScanStep scanFirstWord(ScanPass *pass, const char *text, size_t length);
ScanStep scanWord(ScanPass *pass, const char *text, size_t length);
ScanStep scanNumber(ScanPass *pass, const char *text, size_t length);
ScanStep scanSeparator(ScanPass *pass, int code, const char *text, size_t length);
ScanStep scanRawValue(ScanPass *pass, const char *text, size_t length);
// A token of the code with the matched text, trailing blanks removed.
ScanStep scanStringValue(ScanPass *pass, int code, const char *text, size_t length);
// A bracketed list: the text between the brackets, trimmed at both ends.
ScanStep scanBracketList(ScanPass *pass, int code, const char *text, size_t length);
// A quoted string: the bytes between the quotes.
ScanStep scanQuoted(ScanPass *pass, const char *text, size_t length);
// Text the grammars cannot use: TOKEN_UNKNOWN, nothing appended.
ScanStep scanUnknown(ScanPass *pass, const char *text, size_t length);
// A newline between words: the next word is a first word again.
ScanStep scanNewline();

// The per-pass data and the text of the token last matched.
ScanPass *scanPassOf(void *scanner);
const char *currentScanText(void *scanner);

[[noreturn]] void throwScannerFault(const char *message);

#endif  // KORB_CLI_SCANNER_ACTIONS_H
