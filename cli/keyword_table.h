// Keyword tables of the scanner: every word of the command line and its token id.
#ifndef KORB_CLI_KEYWORD_TABLE_H
#define KORB_CLI_KEYWORD_TABLE_H

#include <cstdint>

// One row. A row with context 0 is valid only while the lookup context is 0 (the first word
// of a scan, until a first word has been found); a row with kKeywordAnyContext is valid in
// every context.
struct KeywordEntry {
  uint16_t context;
  const char *keyword;
  uint16_t token;
  // First-word rows: the option code that becomes the next lookup context. Other rows:
  // kKeywordNoSecondCode, or kKeywordRawValueState when a raw value follows the word.
  uint16_t secondCode;
};

const uint16_t kKeywordAnyContext = 0xFFFF;
const uint16_t kKeywordNoSecondCode = 0xFFFF;
const uint16_t kKeywordRawValueState = 2;

extern const KeywordEntry kLegacyKeywords[];
extern const unsigned kLegacyKeywordCount;
extern const KeywordEntry kCurrentKeywords[];
extern const unsigned kCurrentKeywordCount;

// ASCII comparison without regard to letter case, independent of the locale.
bool keywordEquals(const char *a, const char *b);

// Looks the word up in one table: the first row valid in the context whose keyword equals the
// word wins. The token is TOKEN_UNKNOWN on a miss; the second code is written only on a hit.
bool lookupKeywordIn(const KeywordEntry *table, unsigned rows, uint32_t context, const char *word,
                     uint32_t *token, uint32_t *secondCode);

// Looks the word up in the table of the running pass: the legacy table while NewSyntaxMode
// is 0, the current table afterwards.
bool lookupKeyword(uint32_t context, const char *word, uint32_t *token,
                   uint32_t *secondCode = nullptr);

#endif  // KORB_CLI_KEYWORD_TABLE_H
