/*
 * Checks how token values print and that a token hands back its type, value and consumed mark.
 */
#include "cli/token.h"

#include <gtest/gtest.h>

namespace token_test {

namespace {

TEST(Token, Values) {
  EXPECT_EQ("-5", TokenValueInt(-5).toString());
  EXPECT_EQ("2147483646", TokenValueInt(2147483646).toString());
  EXPECT_EQ(" a=b ", TokenValueStr(" a=b ").toString());
  EXPECT_EQ(" a=b ", TokenValueStr(" a=b ").getValue());
}

TEST(Token, OwnsItsValueAndStartsUnconsumed) {
  Token token(353, new TokenValueInt(7));
  EXPECT_EQ(353, token.getType());
  EXPECT_EQ("7", token.getValue()->toString());
  EXPECT_EQ(0, token.isConsumed());
  token.setConsumed(1);
  EXPECT_EQ(1, token.isConsumed());
  // A token may have no value: getValue then answers null, and destroying the token must cope with
  // it.
  Token empty(0, nullptr);
  EXPECT_EQ(nullptr, empty.getValue());
}

}  // namespace

}  // namespace token_test
