/*
 * Expands the token macro lists into an ordered table of terminals and two name arrays indexed by
 * id. Each lookup answers its two reserved ids first, then reads its grammar's array. A slot that
 * no list filled stays null and reads as "$undefined".
 */
#include "cli/token_names.h"

#include "cli/token_ids.h"

#define KORB_TOKEN_DECLARATION(name, id) {id, "TOKEN_" #name},
const TokenDeclaration kCurrentGrammarTerminals[] = {
    KORB_CURRENT_GRAMMAR_TOKENS(KORB_TOKEN_DECLARATION)};
#undef KORB_TOKEN_DECLARATION
const unsigned kCurrentGrammarTerminalCount =
    sizeof(kCurrentGrammarTerminals) / sizeof(kCurrentGrammarTerminals[0]);

namespace {

const unsigned kLegacyCodeCount = 533;

struct NameIndex {
  const char *current[kTokenIdMax + 1] = {};
  // One slot more than the highest code, so that 533 itself is a valid index.
  const char *legacy[kLegacyCodeCount + 1] = {};
  NameIndex() {
    for (unsigned i = 0; i < kCurrentGrammarTerminalCount; ++i)
      current[kCurrentGrammarTerminals[i].id] = kCurrentGrammarTerminals[i].name;
#define KORB_LEGACY_NAME(name, id) legacy[id] = "TOKEN_" #name;
    KORB_LEGACY_ONLY_TOKENS(KORB_LEGACY_NAME)
#undef KORB_LEGACY_NAME
#define KORB_SHARED_NAME(name) legacy[TOKEN_##name] = "TOKEN_" #name;
    KORB_SHARED_LEGACY_TOKENS(KORB_SHARED_NAME)
#undef KORB_SHARED_NAME
  }
};

const NameIndex &names() {
  static const NameIndex index;
  return index;
}

}  // namespace

const char *currentGrammarTokenName(uint32_t id) {
  if (id == 0) return "$end";
  if (id == 256) return "error";
  // The bound is tested first, so an id past the array is never used as an index.
  if (id <= kTokenIdMax && names().current[id] != nullptr) return names().current[id];
  return "$undefined";
}

const char *legacyGrammarTokenName(uint32_t id) {
  if (id == 0) return "$end";
  if (id == 534) return "error";
  if (id <= kLegacyCodeCount && names().legacy[id] != nullptr) return names().legacy[id];
  return "$undefined";
}
