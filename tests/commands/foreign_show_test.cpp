/*
 * Checks the summary view of foreign configurations, both as a complete command and as a part that
 * another command borrows. The command tests edit the emulated controller, run a command line and
 * compare its JSON or text, with a parameterised suite for the failures. The borrowed tests skip
 * the command line: they call the processor's process_show directly and inspect the response and
 * status it shares with other processors. Both kinds get their foreign drives and configurations
 * from addForeign.
 */
#include <string>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/foreign/foreign_cp.h"
#include "dispatch/cp_controller.h"
#include "tests/commands/command_run.h"
#include "tests/data/data_test_support.h"

namespace foreign_show_test {

namespace {

using nlohmann::json;

// The block count is the same for each drive, so the block size alone decides the capacity:
// 2344225968 blocks are 1,200,243,695,616 bytes at 512 bytes a block.
json foreignDrive(int id, int slot, int blockSize) {
  return {{"device_id", id},     {"enclosure", 252},       {"slot", slot},
          {"interface", "SAS"},  {"medium", "HDD"},        {"blocks", 2344225968u},
          {"block_size", blockSize}, {"serial", "FRN" + std::to_string(id)},
          {"foreign", true}};
}

// Two foreign RAID 1 groups, the second on 4096-byte drives with the same block count, and a
// drive locked by another controller's key.
void addForeign(json &c, bool locked = true) {
  // The added drives sit in slots 8 to 12, so the enclosure needs room for them.
  c["enclosures"][0]["slots"] = 16;
  c["drives"].push_back(foreignDrive(16, 8, 512));
  c["drives"].push_back(foreignDrive(17, 9, 512));
  c["drives"].push_back(foreignDrive(18, 10, 4096));
  c["drives"].push_back(foreignDrive(19, 11, 4096));
  if (locked) {
    json drive = foreignDrive(20, 12, 512);
    // Neither marked foreign nor a member of a foreign array, so the drive must show up through
    // its security flags and must not add to the group count.
    drive["foreign"] = false;
    drive["security_flags"] = 0x18;  // locked, by a foreign key
    c["drives"].push_back(drive);
  }
  // Two separate configurations with one array and one virtual drive each, not one configuration
  // with two arrays, so the view has to number groups across configurations. The assignment
  // replaces any foreign configurations the controller had.
  c["foreign_configs"] = json::array(
      {{{"arrays", {{{"ref", 0}, {"drives", {16, 17}}}}},
        {"lds", {{{"target_id", 0}, {"name", "Old"}, {"raid", 1}, {"spans", {{{"array", 0}}}}}}}},
       {{"arrays", {{{"ref", 1}, {"drives", {18, 19}}}}},
        {"lds", {{{"target_id", 1}, {"name", "Old4k"}, {"raid", 1}, {"spans", {{{"array", 1}}}}}}}}});
}

class ForeignShow : public command_test::CommandRun {};

TEST_F(ForeignShow, NothingForeignSucceedsWithItsMessage) {
  int status = -1;
  json doc = runJson("/c0/fall show", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("Success", doc["Command Status"]["Status"]) << printed;
  EXPECT_EQ("Couldn't find any foreign Configuration", doc["Command Status"]["Description"]);
  // With nothing to list, the section is missing altogether rather than present and empty.
  EXPECT_FALSE(doc.contains("Response Data")) << printed;
}

TEST_F(ForeignShow, ListsTheForeignGroupsThenTheLockedDrives) {
  editController([](json &c) { addForeign(c); });
  int status = -1;
  json doc = runJson("/c0/fall show", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Operation on foreign configuration Succeeded", doc["Command Status"]["Description"]);
  const json rows = doc["Response Data"]["FOREIGN CONFIGURATION"];
  ASSERT_EQ(3u, rows.size()) << printed;
  EXPECT_EQ(0, rows[0]["DG"]);
  EXPECT_EQ(1, rows[1]["DG"]);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ("-", rows[i]["EID:Slot"]);
    EXPECT_EQ("Frgn", rows[i]["State"]);
    EXPECT_EQ(1, rows[i]["NoVDs"]);
  }
  // The same block count on 4096-byte blocks is eight times the size.
  EXPECT_EQ("1.090 TB", rows[0]["Size"]);
  // Not 8 × 1.090 = 8.720: the digits cut from the smaller text still count in the larger size.
  EXPECT_EQ("8.732 TB", rows[1]["Size"]);
  // A locked drive belongs to no listed group, so DG and NoVDs hold the text "-" where the group
  // rows hold numbers.
  EXPECT_EQ(json({{"DG", "-"}, {"EID:Slot", "252:12"}, {"Type", "DRIVE"}, {"State", "Locked"},
                  {"Size", "1.090 TB"}, {"NoVDs", "-"}}),
            rows[2]);
  EXPECT_EQ(2, doc["Response Data"]["Total foreign Drive Groups"]);
  EXPECT_EQ(1, doc["Response Data"]["Total Locked Foreign PDs"]);
}

TEST_F(ForeignShow, TheTextFormCarriesTheLegend) {
  editController([](json &c) { addForeign(c, false); });
  EXPECT_EQ(0, run("/c0/fall show"));
  EXPECT_NE(std::string::npos, printed.find("NoVDs - Number of VD in Drive Group\n")) << printed;
  EXPECT_NE(std::string::npos, printed.find("Total foreign Drive Groups = 2")) << printed;
  // The locked total is left out when there are no locked drives; it is not printed as 0.
  EXPECT_EQ(std::string::npos, printed.find("Total Locked Foreign PDs")) << printed;
}

// A configuration without groups is not the same as nothing foreign: the view still lists the
// locked drive and reports a group total of 0.
TEST_F(ForeignShow, OnlyLockedDrivesAreStillListed) {
  editController([](json &c) {
    addForeign(c);
    c["foreign_configs"] = json::array({json::object()});  // one, without groups
  });
  json doc = runJson("/c0/fall show");
  const json rows = doc["Response Data"]["FOREIGN CONFIGURATION"];
  ASSERT_EQ(1u, rows.size()) << printed;
  EXPECT_EQ("Locked", rows[0]["State"]);
  EXPECT_EQ(0, doc["Response Data"]["Total foreign Drive Groups"]);
}

struct FailureCase {
  // Becomes part of the test's name through the generator below, so it must be unique and made of
  // letters and digits.
  const char *name;
  const char *command;
  json fault;  // null: none
  // Use an empty object for no change. A null patch would replace the whole controller with null,
  // because a merge patch that is not an object takes the place of its target.
  json patch;  // merged into the controller
  int status;
  const char *description;
};

// The base is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class ForeignFailure : public ForeignShow, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ForeignFailure, EndsWithItsStatusAndDescription) {
  const FailureCase &c = GetParam();
  // Foreign groups are added for every case, so a failure cannot be confused with having nothing
  // to show. The patch goes in last and wins over them.
  editController([&c](json &ctrl) {
    addForeign(ctrl);
    ctrl.merge_patch(c.patch);
  });
  if (!c.fault.is_null()) machine.addFault(c.fault);
  int status = -1;
  json doc = runJson(c.command, &status);
  EXPECT_EQ(c.status, status) << printed;
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]) << printed;
  EXPECT_EQ(c.description, doc["Command Status"]["Description"]) << printed;
  // A failed command leaves no partial listing, also when it is the read and not the scan that the
  // firmware refuses.
  EXPECT_FALSE(doc.contains("Response Data")) << printed;
}

// Refusals by the tool itself exit with 255, while a firmware status such as 0x0C becomes the exit
// status unchanged. In 0x3BF7FFDF the digit for bits 24 to 27 is B, binary 1011, so bit 26 is
// clear.
INSTANTIATE_TEST_SUITE_P(
    Views, ForeignFailure,
    ::testing::Values(
        FailureCase{"SingleConfiguration", "/c0/f0 show", nullptr, json::object(), 255,
                    "Individual foreign configuration display not supported. Use /fall"},
        // Drive security is bit 26 of the adapter operations.
        FailureCase{"KeyWithoutSecurity", "/c0/fall show securitykey=Abc#1234", nullptr,
                    {{"adapter_operations", "0x3BF7FFDF"}}, 255,
                    "Security is not enabled on Controller"},
        FailureCase{"ScanFails", "/c0/fall show",
                    {{"opcode", "0x04060100"}, {"action", "status"}, {"status", 0x0C}},
                    json::object(), 0x0C, "device does not exist"},
        FailureCase{"ReadFails", "/c0/fall show",
                    {{"opcode", "0x04060300"}, {"action", "status"}, {"status", 0x0C}},
                    json::object(), 0x0C, "device does not exist"}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return info.param.name; });

// The summary view as the controller summary borrows it: no verification ran.
class ForeignBorrowed : public ::testing::Test {
 protected:
  // The members are already built when this body runs, so the controller can be handed to the
  // manager. The manager is set after the reset so that the reset cannot undo it.
  ForeignBorrowed() {
    command_test::resetCommandState();
    currentRaidManager = RaidManager::getInstance(controller.get());
  }
  // Runs before the members are destroyed, so the command state is reset while the controller
  // still exists.
  ~ForeignBorrowed() override { command_test::resetCommandState(); }

  int32_t show(::json::Object &response) {
    ForeignCp *foreign = ForeignCp::create(7);
    EXPECT_NE(nullptr, foreign);
    // An ASSERT macro cannot be used in a function that returns a value, so the null case is left
    // by hand after the expectation has recorded it.
    if (foreign == nullptr) return -1;
    CmdObject command;
    KeyValueList options(command);
    const int32_t result = foreign->process_show(&options, 1);
    // Copied out while the processor still exists, so the caller's object does not depend on it.
    response = shared.response();
    delete foreign;
    return result;
  }

  // The command's shared parts, through a processor of their own.
  struct Shared : VWCliRootCp {
    ::json::Object response() const { return *responseData; }
  } shared;
  // Declared before the controller, so it is built first and destroyed last.
  test_support::EmulatedMachine machine;
  test_support::TestController controller;
};

TEST_F(ForeignBorrowed, NothingForeignAddsNothingAndKeepsTheStatus) {
  // A status other than 0 is set beforehand, because otherwise a view that overwrote it with
  // success would go unnoticed.
  shared.setStatus(7, "kept");
  ::json::Object response;
  EXPECT_EQ(0, show(response));
  EXPECT_TRUE(response.Empty());
  EXPECT_EQ(7, commandResult);
}

TEST_F(ForeignBorrowed, AddsTheMembersToTheCallersResponse) {
  // The edit comes after the fixture has built its controller, so the view must pick up the
  // foreign drives when it runs.
  machine.edit([](json &m) { addForeign(m["ports"][1]["controller"], false); });
  ::json::Object response;
  EXPECT_EQ(0, show(response));
  const json members = command_test::toJson(response);
  EXPECT_EQ(2u, members["FOREIGN CONFIGURATION"].size()) << members;
  EXPECT_EQ(2, members["Total foreign Drive Groups"]);
  EXPECT_FALSE(members.contains("Total Locked Foreign PDs"));
  EXPECT_EQ(0, commandResult);
}

TEST(ForeignCreate, ServesOnlyTheFirmwareFrameControllers) {
  command_test::expectRaidProcessor<ForeignCp>(33);
}

}  // namespace

}  // namespace foreign_show_test
