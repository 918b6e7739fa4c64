// The legacy grammar: recognises the option syntax of the older tool, so that the command
// manager can refuse it (the version query excepted). It fills nothing and prints nothing.
#ifndef KORB_CLI_LEGACY_GRAMMAR_H
#define KORB_CLI_LEGACY_GRAMMAR_H

#include "cli/parser_context.h"

// The highest token id the legacy grammar declares; larger ids are undefined words to it.
const int kLegacyTokenIdMax = 533;
// The first word is no legacy option word (or the text is empty).
const int kLegacyNotACommand = -1;

// Runs one parse over the scanner's tokens. 0: accepted; kLegacyNotACommand; 1: a syntax
// error; 2: the parser's 200-entry stack was exhausted.
int parseLegacy(ScannerInstance scanner);

#endif  // KORB_CLI_LEGACY_GRAMMAR_H
