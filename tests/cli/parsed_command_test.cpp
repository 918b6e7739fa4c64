/*
 * Checks the command object that a parse fills in and the key/value view it is read through.
 * Options go in with addOption and come back out of a KeyValueList built over the command. A copy
 * made for one controller holds the same option objects as its source, so the tests also cover
 * deleting either object first and clearing one while the other is still in use.
 */
#include "cli/parsed_command.h"

#include <gtest/gtest.h>

#include "cli/token_ids.h"

namespace parsed_command_test {

namespace {

TEST(ParsedCommand, Defaults) {
  CmdObject command;
  EXPECT_EQ(0xFFFF, command.getTokenId());
  EXPECT_EQ(255, command.getCtrlId());
  EXPECT_EQ(0, command.getSubTokenId());
  EXPECT_EQ(0u, command.getObjectKind());
  EXPECT_EQ(2u, command.getOutputMode());
  EXPECT_EQ(0u, command.getPageSize());
  EXPECT_EQ(0, command.isNewSyntax());
  EXPECT_EQ(0u, KeyValueList(command).size());
  // A non-zero value is stored as a plain flag: 2 goes in and 1 comes out.
  command.setNewSyntax(2);
  EXPECT_EQ(1, command.isNewSyntax());
  command.setNewSyntax(0);
  EXPECT_EQ(0, command.isNewSyntax());

  // The caller owns what create returns, hence the delete through the base pointer below.
  ParsedObject *fresh = command.create();
  ASSERT_NE(nullptr, fresh);
  EXPECT_EQ(0xFFFF, fresh->getTokenId());
  delete fresh;
}

TEST(ParsedCommand, CopyForOneControllerSharesTheOptions) {
  CmdObject *source = new CmdObject;
  source->setTokenId(TOKEN_SHOW);
  source->setSubTokenId(TOKEN_CPID_CTRL_INFO);
  source->setObjectKind(CmdObject::kControllerObject);
  source->setOutputMode(CmdObject::kJsonOutput);
  source->setPageSize(20);
  source->setNewSyntax(1);
  for (const char *text : {"0", "3", "5", "x", "y"}) ASSERT_TRUE(source->addOption(TOKEN_OBJ_CONTROLLER, text));

  // The second argument becomes the controller id of the copy; the source was never given one.
  CmdObject *copy = new CmdObject(*source, 3);
  EXPECT_EQ(3, copy->getCtrlId());
  EXPECT_EQ(TOKEN_SHOW, copy->getTokenId());
  EXPECT_EQ(TOKEN_CPID_CTRL_INFO, copy->getSubTokenId());
  EXPECT_EQ(CmdObject::kControllerObject, copy->getObjectKind());
  EXPECT_EQ(CmdObject::kJsonOutput, copy->getOutputMode());
  // Page size is the one value set above that does not travel: the source has 20, the copy reads
  // 0.
  EXPECT_EQ(0u, copy->getPageSize());
  EXPECT_EQ(1, copy->isNewSyntax());
  KeyValueList mine(*source), theirs(*copy);
  ASSERT_EQ(5u, theirs.size());
  // itemAt returns pointers, so this proves that both lists hold the same objects, not merely
  // equal ones.
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(mine.itemAt(i), theirs.itemAt(i));

  // Either object may go first; the options live until the last one is gone.
  delete copy;
  EXPECT_EQ("y", KeyValueList(*source).itemAt(4)->getValue());
  copy = new CmdObject(*source, 4);
  delete source;
  EXPECT_EQ("x", KeyValueList(*copy).itemAt(3)->getValue());
  delete copy;
}

TEST(ParsedCommand, ClearParseLeavesCopiesAlone) {
  CmdObject command;
  command.setTokenId(TOKEN_SET);
  command.setSubTokenId(27);
  command.setCtrlId(7);
  command.addOption(TOKEN_REBUILDRATE, "30");
  CmdObject copy(command, 1);
  // Resets the token ids and drops the options but keeps the controller id, so 7 survives. The
  // copy still reads "30" because only this command's share of the options is released.
  command.clearParse();
  EXPECT_EQ(0xFFFF, command.getTokenId());
  EXPECT_EQ(0, command.getSubTokenId());
  EXPECT_EQ(7, command.getCtrlId());
  EXPECT_EQ(0u, KeyValueList(command).size());
  EXPECT_EQ("30", KeyValueList(copy).itemAt(0)->getValue());
}

TEST(ParsedCommand, KeyValueListQueries) {
  CmdObject command;
  command.addOption(TOKEN_OBJ_CONTROLLER, "0");
  command.addOption(TOKEN_OBJ_CONTROLLER, "1");
  command.addOption(TOKEN_OBJ_VD, "5");
  KeyValueList options(command);
  EXPECT_EQ(3u, options.size());
  EXPECT_EQ(2, options.countKey(TOKEN_OBJ_CONTROLLER));
  // The second argument counts from 0 among the entries with that key, not in the whole list: 1 is
  // the second controller entry, and 2 is past the last.
  EXPECT_EQ("1", options.findKey(TOKEN_OBJ_CONTROLLER, 1)->getValue());
  EXPECT_EQ(nullptr, options.findKey(TOKEN_OBJ_CONTROLLER, 2));
  EXPECT_EQ(TOKEN_OBJ_VD, options.itemAt(2)->getKey());
  EXPECT_EQ(0, options.countKey(TOKEN_OBJ_DG));
  EXPECT_EQ(nullptr, options.findKey(TOKEN_OBJ_DG, 0));
  // A key is compared as it is: one above 16 bits matches nothing.
  EXPECT_EQ(0, options.countKey(0x10000u + TOKEN_OBJ_CONTROLLER));
  // Past the end there is nothing, and the list does not grow.
  EXPECT_EQ(nullptr, options.itemAt(3));
  EXPECT_EQ(nullptr, options.getAt(100));
  EXPECT_EQ(3u, options.getSize());
  // getCount and getValue answer like countKey and findKey.
  EXPECT_EQ(2, options.getCount(TOKEN_OBJ_CONTROLLER));
  EXPECT_EQ("0", options.getValue(TOKEN_OBJ_CONTROLLER, 0)->getValue());

  CmdObject empty;
  EXPECT_EQ(nullptr, KeyValueList(empty).findKey(TOKEN_OBJ_CONTROLLER, 0));
  EXPECT_EQ(nullptr, KeyValueList(empty).itemAt(0));
}

// Leading blanks and a sign are accepted, and reading stops at the first character that is no
// digit, so "12ab" gives 12 and "ab" gives 0. Values beyond 32 bits are clamped to the nearest
// limit instead of wrapping.
TEST(ParsedCommand, IntValueReadsLikeAtoi) {
  struct Case {
    const char *text;
    int32_t value;
  } cases[] = {
      {"704", 704}, {"12ab", 12}, {"ab", 0}, {" -7", -7}, {"", 0}, {"+5", 5},
      {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
  };
  for (const Case &c : cases) EXPECT_EQ(c.value, KeyValue(1, c.text).getIntValue()) << c.text;
  KeyValue original(TOKEN_NAME, "abc");
  KeyValue copy(original);
  EXPECT_EQ(TOKEN_NAME, copy.getKey());
  EXPECT_EQ("abc", copy.getValue());
}

}  // namespace

}  // namespace parsed_command_test
