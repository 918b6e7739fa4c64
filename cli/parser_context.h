// State shared by the scanner, both grammars and the tokenizer. One scan and one parse run at
// a time, on the main thread.
#ifndef KORB_CLI_PARSER_CONTEXT_H
#define KORB_CLI_PARSER_CONTEXT_H

#include <cstdint>

template <class T>
class ArrayList;
class CmdObject;
class Token;

// A scanner instance (one per pass).
typedef void *ScannerInstance;

// The command object that the current grammar's actions fill.
extern CmdObject *ParseCmdObject;
// The list the scanner appends tokens to; made afresh by beginScan.
extern ArrayList<Token *> *ScanTokenList;
// The scanner instance of the running pass.
extern ScannerInstance ScannerHandle;
// 0 until the legacy grammar first rejects a text, then 1 for the rest of the process: it
// selects the current keyword table and scanner rules.
extern uint8_t NewSyntaxMode;

// Puts the context back to its start values without freeing anything (for tests).
void resetParserContext();

#endif  // KORB_CLI_PARSER_CONTEXT_H
