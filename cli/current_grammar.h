// The current grammar: parses one command of the current syntax into ParseCmdObject.
#ifndef KORB_CLI_CURRENT_GRAMMAR_H
#define KORB_CLI_CURRENT_GRAMMAR_H

#include <string>

#include "cli/parser_context.h"

// Runs one parse over the scanner's tokens and fills ParseCmdObject, which the caller sets.
// The command object and the parse state are cleared first. 0: accepted; 1: refused (a
// syntax error or a failed check, reported through the scanner's error printer); 2: the
// parser's stacks of 200 entries were exhausted ("memory exhausted").
int parseCurrentGrammar(ScannerInstance scanner);

// The name the grammar's messages give a token id ("$end", "error", "$undefined" or the
// TOKEN_ name), and the number of the grammar symbol it stands for (declaration order).
std::string currentGrammarSymbolName(int code);
int currentGrammarSymbolNumber(int code);

#endif  // KORB_CLI_CURRENT_GRAMMAR_H
