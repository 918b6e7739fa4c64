// Names of the token ids, as the syntax-error texts and diagnostics show them.
#ifndef KORB_CLI_TOKEN_NAMES_H
#define KORB_CLI_TOKEN_NAMES_H

#include <cstdint>

#include "cli/token_ids.h"

struct TokenDeclaration {
  TokenId id;
  const char *name;
};

// The current grammar's terminals in declaration order (the order of expected tokens in its
// syntax-error texts).
extern const TokenDeclaration kCurrentGrammarTerminals[];
extern const unsigned kCurrentGrammarTerminalCount;

// Name of an id in the current grammar: "$end" for 0, "error" for 256, the TOKEN_ name of a
// declared terminal, "$undefined" for every other id.
const char *currentGrammarTokenName(uint32_t id);

// Name of an id in the legacy grammar: "$end" for 0, "error" for 534, the TOKEN_ name of a
// code from 1 to 533 that the legacy vocabulary uses, "$undefined" otherwise.
const char *legacyGrammarTokenName(uint32_t id);

#endif  // KORB_CLI_TOKEN_NAMES_H
