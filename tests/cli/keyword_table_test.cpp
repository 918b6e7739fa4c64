#include "cli/keyword_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/parser_context.h"
#include "cli/token_ids.h"
#include "cli/token_names.h"

namespace keyword_table_test {

namespace {

const uint32_t kFirstWord = 0;
const uint32_t kAfterFirstWord = kKeywordAnyContext;

struct Table {
  const char *name;
  const KeywordEntry *rows;
  unsigned count;
};

const Table kLegacy = {"legacy", kLegacyKeywords, kLegacyKeywordCount};
const Table kCurrent = {"current", kCurrentKeywords, kCurrentKeywordCount};

uint32_t look(const Table &table, uint32_t context, const char *word) {
  uint32_t token = 0;
  lookupKeywordIn(table.rows, table.count, context, word, &token, nullptr);
  return token;
}

struct LookupCase {
  const Table *table;
  uint32_t context;
  const char *word;
  uint32_t token;
};

TEST(KeywordTable, LookupCases) {
  const LookupCase cases[] = {
      // Letter case does not matter; a prefix is no match.
      {&kCurrent, kAfterFirstWord, "show", TOKEN_SHOW},
      {&kCurrent, kAfterFirstWord, "SHOW", TOKEN_SHOW},
      {&kCurrent, kAfterFirstWord, "Show", TOKEN_SHOW},
      {&kCurrent, kAfterFirstWord, "sho", TOKEN_UNKNOWN},
      {&kCurrent, kAfterFirstWord, "showx", TOKEN_UNKNOWN},
      {&kCurrent, kAfterFirstWord, "", TOKEN_UNKNOWN},
      {&kLegacy, kAfterFirstWord, "sHoW", TOKEN_SHOW},
      // Mixed-case rows are found in any case.
      {&kCurrent, kAfterFirstWord, "CACHEDBADBBU", TOKEN_CACHE_BADBBU},
      {&kCurrent, kAfterFirstWord, "ivx", TOKEN_IVX},
      // Only ASCII letters are folded, whatever the locale.
      {&kCurrent, kAfterFirstWord, "SH\xD6W", TOKEN_UNKNOWN},
      // Adapter words: legacy codes in both tables, which the current grammar does not declare.
      {&kLegacy, kAfterFirstWord, "aALL", TOKEN_ALL_ADAPTER},
      {&kLegacy, kAfterFirstWord, "a", TOKEN_ADAPTER},
      {&kCurrent, kAfterFirstWord, "a", TOKEN_ADAPTER},
      // First words match only while the context is 0.
      {&kLegacy, kFirstWord, "ADPALLINFO", TOKEN_ADPALLINFO},
      {&kLegacy, kAfterFirstWord, "ADPALLINFO", TOKEN_UNKNOWN},
      {&kLegacy, 0xFF05, "ADPALLINFO", TOKEN_UNKNOWN},
      {&kCurrent, kFirstWord, "adpallinfo", TOKEN_ADPALLINFO},
      {&kCurrent, kAfterFirstWord, "adpallinfo", TOKEN_UNKNOWN},
      // Every-context rows match in context 0 as well.
      {&kLegacy, kFirstWord, "show", TOKEN_SHOW},
      // "V": the version word first, the virtual-drive object later.
      {&kLegacy, kFirstWord, "v", TOKEN_APPVERSION},
      {&kCurrent, kFirstWord, "v", TOKEN_CLIVERSION},
      {&kCurrent, kAfterFirstWord, "v", TOKEN_OBJ_VD},
      // Rows that shadow later rows with the same word.
      {&kCurrent, kAfterFirstWord, "DISABLE", TOKEN_DISABLE},
      {&kCurrent, kAfterFirstWord, "VALL", TOKEN_OBJ_VD_ALL},
      {&kCurrent, kAfterFirstWord, "MAXIMUMWITHOUTCACHING", TOKEN_DONOTCACHE},
      // The legacy word for 256 is the current grammar's error symbol.
      {&kCurrent, kAfterFirstWord, "ENBLAUTO", 256},
      // Words only one table has.
      {&kCurrent, kFirstWord, "LANEINFO", TOKEN_LANEINFO},
      {&kLegacy, kFirstWord, "LANEINFO", TOKEN_UNKNOWN},
      {&kLegacy, kFirstWord, "PDDFFDIAG", TOKEN_PDDFFDIAG},
      {&kCurrent, kFirstWord, "PDDFFDIAG", TOKEN_UNKNOWN},
      {&kCurrent, kAfterFirstWord, "/", TOKEN_SLASH},
      {&kCurrent, kAfterFirstWord, "\\", TOKEN_SLASH},
      {&kLegacy, kFirstWord, "/", TOKEN_UNKNOWN},
      {&kCurrent, kAfterFirstWord, "pleh", TOKEN_HELP_HELP},
      {&kCurrent, kAfterFirstWord, "cx", TOKEN_TAG_CTRL},
      {&kCurrent, kAfterFirstWord, "j", TOKEN_JSON},
  };
  for (const LookupCase &c : cases) {
    EXPECT_EQ(c.token, look(*c.table, c.context, c.word))
        << c.table->name << " table, context " << c.context << ", word \"" << c.word << "\"";
  }
}

TEST(KeywordTable, SecondCodes) {
  uint32_t token = 0, second = 0;
  ASSERT_TRUE(lookupKeywordIn(kCurrentKeywords, kCurrentKeywordCount, kAfterFirstWord, "file",
                              &token, &second));
  EXPECT_EQ(TOKEN_FILEPATH, token);
  EXPECT_EQ(kKeywordRawValueState, second);
  ASSERT_TRUE(lookupKeywordIn(kCurrentKeywords, kCurrentKeywordCount, kAfterFirstWord, "show",
                              &token, &second));
  EXPECT_EQ(kKeywordNoSecondCode, second);
  // A first word carries an option code, a non-zero context other than "any".
  ASSERT_TRUE(lookupKeywordIn(kLegacyKeywords, kLegacyKeywordCount, kFirstWord, "pdlist", &token,
                              &second));
  EXPECT_GE(second, 0xFF01u);
  EXPECT_LE(second, 0xFFECu);
  // The help words have none.
  ASSERT_TRUE(lookupKeywordIn(kLegacyKeywords, kLegacyKeywordCount, kFirstWord, "help", &token,
                              &second));
  EXPECT_EQ(kKeywordNoSecondCode, second);
  // A miss leaves the second code alone.
  second = 1234;
  EXPECT_FALSE(lookupKeywordIn(kLegacyKeywords, kLegacyKeywordCount, kFirstWord, "nothing",
                               &token, &second));
  EXPECT_EQ(TOKEN_UNKNOWN, token);
  EXPECT_EQ(1234u, second);
}

// Every stored row can be reached: no earlier row valid in its context has the same word.
TEST(KeywordTable, EveryRowIsReachable) {
  for (const Table *table : {&kLegacy, &kCurrent}) {
    for (unsigned i = 0; i < table->count; ++i) {
      const KeywordEntry &row = table->rows[i];
      uint32_t token = 0, second = 0;
      ASSERT_TRUE(lookupKeywordIn(table->rows, table->count, row.context, row.keyword, &token,
                                  &second));
      EXPECT_EQ(row.token, token) << table->name << " row " << i << " \"" << row.keyword << "\"";
      EXPECT_EQ(row.secondCode, second) << table->name << " row " << i;
    }
  }
}

// The lookup of a pass answers as the search of its whole table in stored order, whatever
// the letter case: for every row's word in both contexts, and for words no row holds.
TEST(KeywordTable, ThePassLookupAnswersAsTheWholeTable) {
  const uint8_t mode = NewSyntaxMode;
  for (const Table *table : {&kLegacy, &kCurrent}) {
    NewSyntaxMode = table == &kCurrent ? 1 : 0;
    std::vector<std::string> words = {"", "zz", "9", "-", "\xE9"};
    for (unsigned i = 0; i < table->count; ++i) {
      std::string word = table->rows[i].keyword;
      words.push_back(word);
      for (char &c : word) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      words.push_back(word);
    }
    for (const std::string &word : words) {
      for (uint32_t context : {kFirstWord, kAfterFirstWord}) {
        uint32_t wantToken = 0, wantSecond = 7, token = 0, second = 7;
        const bool want =
            lookupKeywordIn(table->rows, table->count, context, word.c_str(), &wantToken, &wantSecond);
        EXPECT_EQ(want, lookupKeyword(context, word.c_str(), &token, &second))
            << table->name << " " << word;
        EXPECT_EQ(wantToken, token) << table->name << " " << word;
        EXPECT_EQ(wantSecond, second) << table->name << " " << word;
      }
    }
  }
  NewSyntaxMode = mode;
}

TEST(KeywordTable, CodesBelongToTheirGrammar) {
  for (unsigned i = 0; i < kLegacyKeywordCount; ++i) {
    const KeywordEntry &row = kLegacyKeywords[i];
    EXPECT_STRNE("$undefined", legacyGrammarTokenName(row.token)) << row.keyword;
    EXPECT_TRUE(row.context == 0 || row.context == kKeywordAnyContext) << row.keyword;
  }
  for (unsigned i = 0; i < kCurrentKeywordCount; ++i) {
    const KeywordEntry &row = kCurrentKeywords[i];
    // Either a word of the current grammar or a legacy word it rejects.
    bool current = std::string(currentGrammarTokenName(row.token)) != "$undefined";
    bool legacy = std::string(legacyGrammarTokenName(row.token)) != "$undefined";
    EXPECT_TRUE(current || legacy) << row.keyword;
    EXPECT_TRUE(row.context == 0 || row.context == kKeywordAnyContext) << row.keyword;
  }
}

TEST(KeywordTable, LookupFollowsTheSyntaxMode) {
  uint8_t saved = NewSyntaxMode;
  uint32_t token = 0;
  NewSyntaxMode = 0;
  lookupKeyword(kFirstWord, "v", &token);
  EXPECT_EQ(TOKEN_APPVERSION, token);
  NewSyntaxMode = 1;
  lookupKeyword(kFirstWord, "v", &token);
  EXPECT_EQ(TOKEN_CLIVERSION, token);
  NewSyntaxMode = saved;
}

}  // namespace

}  // namespace keyword_table_test
