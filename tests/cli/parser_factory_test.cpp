/*
 * Tests how parsers are registered and created by token id, and how the version parser reads a
 * token list. Query tests build the parser directly, capture what it prints and fold the returned
 * objects into strings that are compared with the expected ones. The factory and the registration
 * flag are shared by the whole process, so the fixture clears both before and after each test.
 */
#include "cli/parser_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/app_version_parser.h"
#include "cli/token.h"
#include "cli/token_ids.h"
#include "core/ct_print.h"
#include "tests/cli/token_list_support.h"
#include "tests/support/case_name.h"

namespace parser_factory_test {

namespace {

using token_test::TokenList;
using token_test::Word;

Word V() { return {TOKEN_APPVERSION, "v"}; }
Word A() { return {TOKEN_ADAPTER, "a"}; }
Word N(int n) { return token_test::number(n); }

struct Query {
  std::string controllers;  // "0 1", "255"
  std::string payload;
  std::string printed;
};

// Runs one parse and flattens its result. The parser's objects and the list holding them belong to
// the caller, so both are deleted here once their values are copied out.
Query runQuery(const std::vector<Word> &words) {
  TokenList tokens(words);
  AppVersionParser parser(TOKEN_APPVERSION);
  testing::internal::CaptureStdout();
  ArrayList<ParsedObject *> *parsed = parser.parse(tokens.get());
  fflush(stdout);
  Query query;
  query.printed = testing::internal::GetCapturedStdout();
  // A null list leaves controllers empty, which no expected row matches: a query without adapters
  // still yields one object, with controller 255.
  if (parsed == nullptr) return query;
  for (uint16_t i = 0; i < parsed->getCount(); ++i) {
    AppVersionParsedObject *object = static_cast<AppVersionParsedObject *>(parsed->get(i));
    EXPECT_EQ(TOKEN_APPVERSION, object->getTokenId());
    EXPECT_EQ(0, object->isNewSyntax());
    if (!query.controllers.empty()) query.controllers += " ";
    query.controllers += std::to_string(object->getCtrlId());
    // Each object overwrites the payload, so with several adapters the last object's text is the
    // one compared.
    query.payload = object->getPayload();
    delete object;
  }
  delete parsed;
  return query;
}

class ParserFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedMode = CtPrint::getInstance()->getMode();
    // Messages are checked through captured stdout, so printing has to go to the console during a
    // test.
    CtPrint::getInstance()->setMode(CTPRINT_CONSOLE);
    ParserFactory::getInstance()->reset();
    // Emptying the factory is not enough: while the registration still counts as done,
    // registerParsers adds nothing.
    resetParserRegistration();
  }
  void TearDown() override {
    ParserFactory::getInstance()->reset();
    resetParserRegistration();
    CtPrint::getInstance()->setMode(savedMode);
  }
  uint8_t savedMode = 0;
};

TEST_F(ParserFactoryTest, RegistersTheVersionParserOnce) {
  registerParsers();
  ParserFactory::getInstance()->reset();
  registerParsers();  // already done: the emptied factory stays empty
  EXPECT_EQ(nullptr, ParserFactory::getInstance()->create(TOKEN_APPVERSION));

  resetParserRegistration();
  registerParsers();
  // The parser must report the very id it was asked for, and the caller deletes it.
  for (uint16_t id : {TOKEN_APPVERSION, TOKEN_HELP, TOKEN_HELP_SHT, TOKEN_Q_MARK, TOKEN_LEGACY}) {
    Parser *parser = ParserFactory::getInstance()->create(id);
    ASSERT_NE(nullptr, parser) << id;
    EXPECT_EQ(id, parser->getParserTokenId());
    delete parser;
  }
  // Both ids are in range but have no creator; 255 is the highest id the factory accepts.
  EXPECT_EQ(nullptr, ParserFactory::getInstance()->create(2));
  EXPECT_EQ(nullptr, ParserFactory::getInstance()->create(255));
}

TEST_F(ParserFactoryTest, RefusesIdsOutOfRange) {
  testing::internal::CaptureStdout();
  // The refused id is reported and not stored, so the later create finds nothing for 300.
  ParserFactory::getInstance()->registerCreator(
      300, makeFunctor(static_cast<ParserCreator *>(nullptr), &AppVersionParser::create));
  fflush(stdout);
  EXPECT_EQ("Invalid tokenId 300 - max allowed is 255\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(nullptr, ParserFactory::getInstance()->create(300));
}

struct QueryCase {
  const char *label;
  std::vector<Word> words;
  const char *controllers;
  const char *payload;
  // The printed text must match exactly, and an empty string means that nothing was printed.
  const char *printed;
};

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in Test a second time.
class VersionQueryTest : public ParserFactoryTest,
                         public ::testing::WithParamInterface<QueryCase> {};

TEST_P(VersionQueryTest, NamesTheAdapters) {
  const QueryCase &c = GetParam();
  Query query = runQuery(c.words);
  EXPECT_EQ(c.controllers, query.controllers) << c.label;
  EXPECT_EQ(c.payload, query.payload) << c.label;
  EXPECT_EQ(c.printed, query.printed) << c.label;
}

// The first bad number ends the list with one message: "V A 3 251 4" keeps 3 and never takes 4. If
// nothing was kept before it, the result is 255, as when no adapter is named.
const char kInvalidAdapter[] = "Invalid Adapter number.\n";

// A complaint does not discard what was read before it: "V A 1 LEGACY" still gives adapter 1.
// Repeated adapters collapse, so 0 1 0 gives "0 1".
INSTANTIATE_TEST_SUITE_P(
    Tokens, VersionQueryTest,
    ::testing::Values(
        QueryCase{"V", {V()}, "255", "", ""},
        QueryCase{"V A 0 1 0", {V(), A(), N(0), N(1), N(0)}, "0 1", "", ""},
        QueryCase{"V A 250", {V(), A(), N(250)}, "250", "", ""},
        // Numbers above 250 are refused as typed, never reduced to 8 bits (300 is not 44).
        QueryCase{"V A 300", {V(), A(), N(300)}, "255", "", kInvalidAdapter},
        QueryCase{"V A 256", {V(), A(), N(256)}, "255", "", kInvalidAdapter},
        QueryCase{"V A 251", {V(), A(), N(251)}, "255", "", kInvalidAdapter},
        QueryCase{"V A 3 251 4", {V(), A(), N(3), N(251), N(4)}, "3", "", kInvalidAdapter},
        // The version handler refuses the all-adapters word right after the version word.
        QueryCase{"V AALL", {V(), {TOKEN_ALL_ADAPTER, "aALL"}}, "255", "", ""},
        QueryCase{"V LEGACY LEGACY abc",
                  {V(), {TOKEN_LEGACY, "legacy"}, {TOKEN_LEGACY, "legacy"},
                   {TOKEN_ALPHANUM_CONSTANT, "abc"}},
                  "255", "abc", ""},
        QueryCase{"V abc 5",
                  {V(), {TOKEN_ALPHANUM_CONSTANT, "abc"}, N(5)},
                  "255", "abc", "Unexpected parameter 5 given in the command line.\n"},
        QueryCase{"V A 1 LEGACY",
                  {V(), A(), N(1), {TOKEN_LEGACY, "legacy"}},
                  "1", "", "Unexpected parameter legacy given in the command line.\n"},
        QueryCase{"consumed tokens are skipped", {V(), A(), N(2), {TOKEN_PAGEBRK, "page"}},
                  "2", "", "Unexpected parameter page given in the command line.\n"}),
    [](const ::testing::TestParamInfo<QueryCase> &info) {
      // Test names allow no spaces, which the labels contain, so the name is built by a helper
      // from index and label.
      return test_support::caseName(info.index, info.param.label);
    });

TEST_F(ParserFactoryTest, LongAdapterListsDoNotWrapPositions) {
  std::vector<Word> words = {V(), A()};
  // With the two leading words this makes 302 tokens, more than an 8-bit position can count. The
  // numbers run from 0 to 250 and then repeat 0 to 48, which must add no further adapters.
  for (int i = 0; i < 300; ++i) words.push_back(N(i % 251));
  Query query = runQuery(words);
  EXPECT_EQ("", query.printed);
  // Each adapter once, in the order typed.
  EXPECT_EQ(250, std::count(query.controllers.begin(), query.controllers.end(), ' '));
  // 251 distinct adapters are joined by 250 spaces; the start and the end of the string confirm
  // the order.
  EXPECT_EQ(0u, query.controllers.find("0 1 2 "));
  EXPECT_NE(std::string::npos, query.controllers.find(" 249 250"));
}

}  // namespace

}  // namespace parser_factory_test
