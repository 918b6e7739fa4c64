// The scanner: cuts a command text into the token stream of the two grammars. It runs twice
// over one text, first for the legacy grammar, then (NewSyntaxMode 1) for the current one.
#ifndef KORB_CLI_SCANNER_H
#define KORB_CLI_SCANNER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/parser_context.h"

// Process-wide scanner state. Nothing resets it between the two passes: a first word or a
// flag set in the legacy pass still steers the current pass.
extern const char *ScanInputStart;
extern const char *ScanInputCursor;
// Context of every keyword lookup; 0 until a first word has been found.
extern uint32_t ScanLookupContext;
// The next raw value is looked up once as a keyword.
extern uint32_t ScanValueFollows;
// The next ":" or "=" switches to raw-value reading.
extern uint32_t ScanSeparatorOpensValue;
// Raw-value reading was entered through ":" or "=".
extern uint32_t ScanValueBySeparator;
// The mirror word was scanned: the source-path word then takes a plain number.
extern uint32_t ScanMirrorSeen;

// Puts every process-wide scanner value back to its start value (for tests).
void resetScannerState();

// Starts a scan of the command: sets the input and makes a new ScanTokenList.
void beginScan(const char *command);
// Copies up to wanted bytes of the remaining input; 0 at the end of the text.
int readScanInput(char *buffer, int wanted);

// A lexer instance for one pass, starting in the first-word state; null when it cannot be made.
ScannerInstance createScanner();
void destroyScanner(ScannerInstance scanner);

// The next token id, 0 at the end of the input. The value is the token's text without
// surrounding blanks (for a quoted string the text between the quotes); it stays valid until
// the scanner is destroyed. A lexer fault throws ScannerFault.
int scanToken(const char **value, ScannerInstance scanner);

struct ScannerFault {
  const char *message;
};

// Runs one grammar over the scanner. A lexer fault ends that parse as refused (result 1)
// after its message has gone to standard error, so the caller's exit-status rules and
// shut-down still run.
int runGuardedParse(int (*parse)(ScannerInstance), ScannerInstance scanner);

// Error printer of the current grammar: a newline, the message and two newlines as coded
// message 1; without a message the coded "invalid input" message with the current token.
void reportSyntaxError(ScannerInstance scanner, const char *message);
// Makes a pass that prints nothing: its syntax errors and lexer faults are only recorded (a
// trial parse whose verdict alone is wanted).
void silenceScanner(ScannerInstance scanner);
// Every message reported through the scanner so far, as printed.
const std::string &reportedSyntaxErrors(ScannerInstance scanner);

// Keeps a text for as long as the scanner lives (values that parser actions compute).
const char *keepScanText(ScannerInstance scanner, const std::string &text);

// A token handed to the parser, with the place of its match in the scanned text (the blanks
// its rule swallowed included) and its value.
struct ScannedToken {
  int code;
  size_t start;
  size_t end;
  std::string text;
};

// The tokens the scanner has handed out so far, in order.
const std::vector<ScannedToken> &deliveredTokens(ScannerInstance scanner);

#endif  // KORB_CLI_SCANNER_H
