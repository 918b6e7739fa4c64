#include "cli/token_ids.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cli/token_names.h"

namespace token_ids_test {

namespace {

TEST(TokenNames, CurrentGrammar) {
  struct Case {
    uint32_t id;
    const char *name;
  } cases[] = {
      {0, "$end"},
      {256, "error"},
      {113, "$undefined"},   // an id no grammar symbol carries
      {951, "$undefined"},   // above the code space
      {70000, "$undefined"},
      {134, "TOKEN_SHOW"},
      {1, "TOKEN_CPID_HELP"},
      {110, "TOKEN_CPID_SNAPDUMP"},
      {106, "$undefined"},   // the one CPID that is not declared
      {534, "TOKEN_LUNRESET"},
      {949, "TOKEN_FIRMWAREDEVICEORDER"},
      // Keys taken from the legacy vocabulary have no symbol of their own.
      {TOKEN_ENCDEVID, "$undefined"},
      {TOKEN_PD, "$undefined"},
  };
  for (const Case &c : cases) EXPECT_STREQ(c.name, currentGrammarTokenName(c.id)) << c.id;
}

TEST(TokenNames, LegacyGrammar) {
  EXPECT_STREQ("$end", legacyGrammarTokenName(0));
  EXPECT_STREQ("TOKEN_APPVERSION", legacyGrammarTokenName(1));
  EXPECT_STREQ("TOKEN_PRENABLEAUTO", legacyGrammarTokenName(256));
  EXPECT_STREQ("TOKEN_UNKNOWN", legacyGrammarTokenName(533));
  EXPECT_STREQ("error", legacyGrammarTokenName(534));
  EXPECT_STREQ("$undefined", legacyGrammarTokenName(110));  // a code the vocabulary leaves free
  EXPECT_STREQ("$undefined", legacyGrammarTokenName(900));
}

TEST(TokenIds, SharedCodes) {
  // Values the processors and the option texts rely on.
  EXPECT_EQ(704, TOKEN_OBJ_ALL);
  EXPECT_EQ(639, TOKEN_ON);
  EXPECT_EQ(640, TOKEN_OFF);
  EXPECT_EQ(539, TOKEN_OBJ_CONTROLLER);
  EXPECT_EQ(138, TOKEN_HELP_VWCLI);
  EXPECT_EQ(922, TOKEN_LOG_FILE);
  EXPECT_EQ(533, TOKEN_UNKNOWN);
  EXPECT_EQ(1, TOKEN_APPVERSION);
  EXPECT_EQ(1, TOKEN_CPID_HELP);
}

TEST(TokenIds, DeclarationTableIsConsistent) {
  std::set<uint32_t> ids;
  std::set<std::string> names;
  for (unsigned i = 0; i < kCurrentGrammarTerminalCount; ++i) {
    const TokenDeclaration &d = kCurrentGrammarTerminals[i];
    EXPECT_TRUE(ids.insert(d.id).second) << d.name;
    EXPECT_TRUE(names.insert(d.name).second) << d.name;
    EXPECT_GT(d.id, 0u);
    EXPECT_LE(d.id, kTokenIdMax);
    EXPECT_NE(256u, d.id);
    EXPECT_STREQ(d.name, currentGrammarTokenName(d.id));
  }
  EXPECT_STREQ("TOKEN_SHOW", kCurrentGrammarTerminals[0].name);
}

}  // namespace

}  // namespace token_ids_test
