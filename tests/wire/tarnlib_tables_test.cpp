/*
 * Checks the lookup tables of the library's commands and statuses, and the rule for which copy of
 * the library serves a command. Lookups that find nothing must return null, so the cases include
 * gaps as well as rows.
 */
#include <gtest/gtest.h>

#include <string>

#include "wire/tarnlib/commands.h"
#include "wire/tarnlib/statuses.h"

namespace tarnlib_tables_test {

namespace {

// A command number means something only together with its type: number 0 is a different command
// under types 0, 1 and 2. Numbers and types both have gaps, such as command 10 of type 0 and the
// whole of type 5.
TEST(TarnlibTables, CommandsAreNamedWithinTheirType) {
  const struct {
    uint32_t type, cmd;
    const char *name;
  } cases[] = {
      {0, 0, "TL_INIT_LIB"},        {0, 12, "TL_GET_LIB_VERSION_EXT"}, {1, 0, "TL_GET_CTRL_INFO"},
      {1, 48, "TL_RESET_PHY"},      {1, 43, "TL_CLEAR_MPI_TRIGGER"},   {2, 0, "TL_GET_PD_INFO"},
      {3, 14, "TL_GET_LD_ALLOWED_OPERATION"}, {8, 5, "TL_GET_ENCL_STATUS_EX"},
      {0, 10, nullptr},             {1, 2, nullptr},                   {5, 0, nullptr},
      {3, 9, nullptr},              {9, 0, nullptr},
  };
  for (const auto &c : cases) {
    const char *name = tl_wire::commandName(c.type, c.cmd);
    // Null is turned into "-" on both sides, so a missing name compares as text instead of
    // building a string from a null pointer.
    EXPECT_EQ(std::string(c.name != nullptr ? c.name : "-"), name != nullptr ? name : "-")
        << c.type << "/" << c.cmd;
  }
  EXPECT_STREQ("TL_PASSTHRU_CMD_TYPE", tl_wire::commandTypeName(6));
  EXPECT_EQ(nullptr, tl_wire::commandTypeName(5));
}

TEST(TarnlibTables, CopiesServeTheirColumn) {
  using tl_wire::Copies;
  using tl_wire::served;
  // it copy, raid controller: Both, It, Ir3, Ir
  EXPECT_TRUE(served(Copies::Both, true, false));
  EXPECT_TRUE(served(Copies::It, true, false));
  // On the IT copy the controller's kind does not help: entries of the IR copies stay unserved
  // even with a RAID controller.
  EXPECT_FALSE(served(Copies::Ir3, true, true));
  EXPECT_FALSE(served(Copies::Ir, true, true));
  EXPECT_FALSE(served(Copies::It, false, true));
  // Off the IT copy the controller decides: without a RAID controller Ir3 is served and Ir is not.
  EXPECT_TRUE(served(Copies::Ir3, false, false));
  EXPECT_TRUE(served(Copies::Ir, false, true));
  EXPECT_FALSE(served(Copies::Ir, false, false)); // an IT controller of the IR3 copy
}

TEST(TarnlibTables, StatusesHaveOneNameAndTheSystemsText) {
  EXPECT_STREQ("TL_ERR_INVALID_CTRL", tl_wire::statusName(0x800A));
  EXPECT_STREQ("Invalid controller", tl_wire::statusText(TL_ERR_INVALID_CTRL));
  EXPECT_STREQ("Controller is busy. Please retry after sometime",
               tl_wire::statusText(TL_ERR_IOC_STATUS_BASE | 2));
  // A second name gives no second row.
  EXPECT_EQ(TL_ERR_INVALID_PARAM, TL_ERR_FLASH_RESET_REQUIRED);
  EXPECT_STREQ("TL_ERR_INVALID_PARAM", tl_wire::statusName(TL_ERR_FLASH_RESET_REQUIRED));
  // A status can have a name and no text, so null from statusText does not mean that the code is
  // unknown; 0x8002 below has neither.
  EXPECT_EQ(nullptr, tl_wire::statusText(TL_ERR_INVALID_PARAM));
  EXPECT_EQ(nullptr, tl_wire::statusName(0x8002));
  EXPECT_EQ(nullptr, tl_wire::statusText(0x8002));
  EXPECT_STREQ("TL_STATUS_IOC_NOT_READY", tl_wire::statusName(0xF0001));
}

} // namespace

}  // namespace tarnlib_tables_test
