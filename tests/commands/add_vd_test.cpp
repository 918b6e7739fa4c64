// add vd on unconfigured drives: what the command creates and shows afterwards, each refusal
// with its text and exit status and the state file as it was byte for byte, and the option
// routines of the processor.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "access/exp_ld.h"
#include "cli/cmd_tool_manager.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/config/add_vd_cp.h"
#include "core/json_writer.h"
#include "dispatch/cp_controller.h"
#include "model/raid_manager.h"
#include "tests/cli/grammar_test_support.h"
#include "tests/commands/command_run.h"
#include "tests/data/data_test_support.h"

namespace add_vd_test {

namespace {

using nlohmann::json;

json controllerOf(json state) { return test_support::raidController(state); }

using test_support::fileText;

// The largest RAID 5 of three of the fixture's drives, in blocks.
constexpr uint64_t kRaid5Largest = 2 * 2344091648ull;

class AddVd : public command_test::CommandRun {
 protected:
  void SetUp() override {
    CommandRun::SetUp();
    machine.writeFile(fileText(test_support::fixturePath("cfg_unconfigured.json")));
  }
  void TearDown() override {
    ExpLd::clearInUseAnswer();
    CommandRun::TearDown();
  }
  // The rows of a table of the controller summary.
  json summary(const char *table) {
    json doc = runJson("/c0 show");
    return doc["Response Data"][table];
  }
};

TEST(AddVdCreate, ServesOnlyTheFirmwareFrameControllers) {
  command_test::expectRaidProcessor<AddVDCp>(TOKEN_CPID_ADD_VD);
}

struct Created {
  const char *command;
  std::vector<std::string> drives;  // now online in drive group 2
  json vd;                          // members of VD 2's row
  json spare;                       // the dedicated spare's drive row; null: none
};

const Created kCreated[] = {
    {"/c0 add vd r5 drives=252:8-10", {"252:8", "252:9", "252:10"},
     {{"DG/VD", "2/2"}, {"TYPE", "RAID5"}, {"Size", "2.182 TB"}, {"State", "Optl"}}, nullptr},
    {"/c0 add vd r10 name=db drives=252:8-11 pdperarray=2 wt nora strip=128",
     {"252:8", "252:9", "252:10", "252:11"},
     {{"DG/VD", "2/2"}, {"TYPE", "RAID10"}, {"Size", "2.182 TB"}, {"Name", "db"}, {"Cache", "NRWTD"}},
     nullptr},
    {"/c0 add vd r1 size=100GB drives=252:8-9 spares=252:10", {"252:8", "252:9"},
     {{"DG/VD", "2/2"}, {"TYPE", "RAID1"}, {"Size", "100.000 GB"}},
     {{"EID:Slt", "252:10"}, {"State", "DHS"}, {"DG", "2"}}},
    {"/c0 add vd r0 drives=252:6", {"252:6"}, {{"DG/VD", "2/2"}, {"TYPE", "RAID0"}, {"Size", "1.819 TB"}},
     nullptr},
};

TEST_F(AddVd, TheNewDriveShowsInTheNextSummary) {
  for (const Created &c : kCreated) {
    SCOPED_TRACE(c.command);
    machine.writeFile(fileText(test_support::fixturePath("cfg_unconfigured.json")));
    int status = -1;
    json doc = runJson(c.command, &status);
    EXPECT_EQ(0, status) << printed;
    EXPECT_EQ("Add VD Succeeded.", doc["Command Status"]["Description"]);
    const json vds = summary("VD LIST");
    ASSERT_EQ(3u, vds.size()) << printed;
    for (auto it = c.vd.begin(); it != c.vd.end(); ++it) EXPECT_EQ(it.value(), vds[2][it.key()]) << it.key();
    for (const json &pd : summary("PD LIST")) {
      const std::string slot = pd["EID:Slt"];
      if (std::find(c.drives.begin(), c.drives.end(), slot) != c.drives.end()) {
        EXPECT_EQ("Onln", pd["State"]) << slot;
        EXPECT_EQ(2, pd["DG"]) << slot;
      } else if (!c.spare.is_null() && slot == c.spare["EID:Slt"]) {
        for (auto it = c.spare.begin(); it != c.spare.end(); ++it) EXPECT_EQ(it.value(), pd[it.key()]);
      }
    }
  }
}

struct Refused {
  const char *command;
  const char *description;
  int status;
  std::function<void(json &)> controller = nullptr;  // the controller as the case needs it
  json fault = nullptr;
};

const Refused kRefused[] = {
    {"/c0 add vd r5 drives=252:8-10 drives=252:11", "Array size mismatch", 255},
    {"/c0 add vd r5 drives=252:8-10 wb wt", "Invalid combination of caching option", 255},
    {"/c0 add vd r5 drives=252:8-10 awb", "Unsupported writecache option", 255},
    {"/c0 add vd r5 drives=252:8-11 pdperarray=3", "PD per array doesn't match with the specifed arrays", 255},
    {"/c0 add vd r5 drives=252:8-10 strip=96", "invalid arguments , Un-supported strip size", 3},
    // Past every strip the controller keeps: refused, never halved without end or wrapped.
    {"/c0 add vd r5 drives=252:8-10 strip=32768", "invalid arguments , Un-supported strip size", 3},
    {"/c0 add vd r5 drives=252:8-10 strip=49152", "invalid arguments , Un-supported strip size", 3},
    {"/c0 add vd r5 drives=252:8-10 strip=0", "Controller Doesn't support the given Strip size\n", 255},
    {"/c0 add vd r10 drives=252:8-11",
     "operation not possible for current RAID level, Cannot create configuration with 1 span", 30,
     [](json &c) { c["adapter_operations3"] = "0x3123EBCF"; }},
    {"/c0 add vd r5 name=sixteen-letters! drives=252:8-10", "VD name cannot be exceeded more than 15 characters", 255},
    {"/c0 add vd r5 name=E\x1b[31mSC drives=252:8-10", "VD name cannot hold control characters", 255},
    {"/c0 add vd r1 drives=252:6-7", "Cannot create configuration with drives of different block size.", 255},
    // One block size over every array, not only within each.
    {"/c0 add vd r00 drives=252:6-7 pdperarray=1", "Cannot create configuration with drives of different block size.", 255},
    // Every span within the level's drive counts: the firmware's second span of one drive too.
    {"/c0 add vd r1 drives=252:8-11", "Cannot create configuration with 1 drives", 255, nullptr,
     {{"port", 1}, {"opcode", "0x03020200"}, {"action", "reply"},
      {"data", "22000000020000000301000000000000120000000400000000001000110012001300"}}},
    {"/c0 add vd r5 drives=252:8-9", "Cannot create configuration with 2 drives", 255},
    {"/c0 add vd r5 size=3000GB drives=252:8-10", "disk doesn't have enough capacity, Insufficient space.", 13},
    {"/c0 add vd r5 drives=252:8-10 spares=252:7",
     "Cannot set a Drive with different block size as Hot Spare.", 255},
    // A garbled span arrangement is not laid out.
    {"/c0 add vd r1 drives=252:8-11", "Add VD Failed.", 255, nullptr,
     {{"port", 1}, {"opcode", "0x03020200"}, {"action", "garble"}, {"seed", 7}}},
    {"/c0 add vd r5 drives=252:8-10", "device does not exist", 12, nullptr,
     {{"port", 1}, {"opcode", "0x04020000"}, {"action", "status"}, {"status", 12}}},
    // The drives of a group without free space.
    {"/c0 add vd r5 drives=252:0-2", "invalid arguments ", 3},
};

TEST_F(AddVd, RefusalsSayWhyAndChangeNothing) {
  for (const Refused &r : kRefused) {
    SCOPED_TRACE(r.command);
    machine.writeFile(fileText(test_support::fixturePath("cfg_unconfigured.json")));
    if (r.controller) editController(r.controller);
    if (!r.fault.is_null()) machine.addFault(r.fault);
    run("/c0 show");  // the machine as a first run leaves it
    const std::string before = fileText(machine.path());
    int status = -1;
    json doc = runJson(r.command, &status);
    EXPECT_EQ(r.status, status) << printed;
    EXPECT_EQ(r.description, doc["Command Status"]["Description"].get<std::string>());
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
    EXPECT_TRUE(before == fileText(machine.path())) << "the state file changed";
  }
}

TEST_F(AddVd, ADriveTheSystemCannotTakeIsCreatedAndReported) {
  ExpLd::setInUseAnswer(1);
  int status = -1;
  json doc = runJson("/c0 add vd r5 size=100GB drives=252:8-10", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Add VD Failed.", doc["Command Status"]["Description"]);
  EXPECT_EQ("Failed while adding the configuration to OS",
            doc["Command Status"]["Detailed Status"][0]["Description"]);
  ExpLd::clearInUseAnswer();
  EXPECT_EQ(3u, summary("VD LIST").size());
}

// The processor run on a command of the grammar whose options a case may change first.
class AddVdDirect : public grammar_test::CurrentGrammarTest {
 protected:
  AddVdDirect() : machine("cfg_unconfigured.json") {}
  void TearDown() override {
    RaidManager::deleteInstances();
    resetDispatchState();
    grammar_test::CurrentGrammarTest::TearDown();
  }
  int32_t run(const std::string &text, const std::function<void(CmdObject &)> &change = nullptr) {
    parse(text);
    if (change) change(command);
    RaidManager::deleteInstances();
    resetDispatchState();
    processor.reset(new AddVDCp());
    QenSasHwrCpController cp(controller.get(), nullptr);
    currentRaidManager = RaidManager::getInstance(controller.get());
    currentCpController = &cp;
    const int32_t status = processor->process(&cp, &command);
    currentCpController = nullptr;
    return status;
  }
  KeyValue *option(uint16_t key, uint32_t n = 0) { return KeyValueList(command).findKey(key, n); }
  void parse(const std::string &text) {
    std::string normalised;
    int32_t lastMasked = -1;
    normalizeCommandText(text.c_str(), normalised, 0, lastMasked);
    resetScannerState();
    command.clearParse();
    const grammar_test::Parsed parsed = grammar_test::parseInto(command, normalised);
    EXPECT_EQ(0, parsed.result) << text << parsed.reported;
  }
  std::string description() const { return sharedResponseParts().description; }

  test_support::EmulatedMachine machine;
  test_support::TestController controller;
  CmdObject command;
  std::unique_ptr<AddVDCp> processor;
};

TEST_F(AddVdDirect, SizesAreBlocksOfTheDrives) {
  struct Case {
    const char *name;
    std::string size;  // the SIZE value as the command holds it (512-byte blocks)
    int32_t status;
  };
  const Case kCases[] = {
      {"the largest size", std::to_string(kRaid5Largest), 0},
      {"one block over the largest", std::to_string(kRaid5Largest + 1), 13},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    const int32_t status = run("/c0 add vd r5 size=1GB drives=252:8-10",
                               [&](CmdObject &cmd) { KeyValueList(cmd).findKey(TOKEN_SIZE, 0)->getValueRef() = c.size; });
    EXPECT_EQ(c.status, status) << description();
    machine.setState(json::parse(fileText(test_support::fixturePath("cfg_unconfigured.json"))));
  }
}

TEST_F(AddVdDirect, RemainingBecomesTheSizeItStoodFor) {
  EXPECT_EQ(0, run("/c0 add vd r5 size=remaining drives=252:8-10")) << description();
  EXPECT_EQ(std::to_string(kRaid5Largest), option(TOKEN_SIZE)->getValue());
}

TEST_F(AddVdDirect, SizesOfFourKilobyteDrivesAreCountedInTheirBlocks) {
  machine.edit([](json &m) {
    for (json &d : test_support::raidController(m)["drives"]) {
      if (d["device_id"] >= 16) {
        d["block_size"] = 4096;
        d["blocks"] = 293028246;
      }
    }
  });
  // 1 GiB of 512-byte blocks is 262,144 blocks of 4 KB on each of the data drives' share.
  EXPECT_EQ(0, run("/c0 add vd r1 size=1024MB drives=252:8-9")) << description();
  json state = machine.state();
  EXPECT_EQ(262144u, test_support::raidController(state)["config"]["lds"][2]["spans"][0]["blocks"]);
}

TEST_F(AddVdDirect, SparesPastTheDriveListAreRefused) {
  const int32_t status = run("/c0 add vd r5 drives=252:8-10 spares=252:11",
                             [](CmdObject &cmd) { KeyValueList(cmd).findKey(TOKEN_HOTSPARE, 0)->getValueRef() = "3"; });
  EXPECT_EQ(-1, status);
  EXPECT_EQ("Invalid PDs specified", description());
}

TEST_F(AddVdDirect, OptionsBecomeTheirCodes) {
  struct Case {
    const char *command;
    uint8_t level, strip;
    int32_t stripErr, arrays, perArray;
  };
  const Case kCases[] = {
      {"/c0 add vd r00 drives=252:8-9 pdperarray=1", 0x24, 7, 0, 2, 1},
      {"/c0 add vd r0 drives=252:8 strip=64", 0, 7, 0, 1, 1},
      {"/c0 add vd r000 drives=252:8", 255, 7, 0, 1, 1},
      {"/c0 add vd r50 drives=252:8-10 drives=252:11,6,7 strip=1024", 0x21, 11, 0, 2, 3},
      // 192 blocks halve six times before an odd count: code 6, and no strip size.
      {"/c0 add vd r6 drives=252:8-11 pdperarray=2 strip=96", 6, 6, 3, 2, 2},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.command);
    parse(c.command);
    RaidManager::deleteInstances();
    AddVDCp cp;
    QenSasHwrCpController ctrl(controller.get(), nullptr);
    currentRaidManager = RaidManager::getInstance(controller.get());
    currentRaidManager->initialize();
    EXPECT_EQ(0, cp.getPropertiesFromKeyval(&command, &ctrl));
    currentRaidManager = nullptr;
    EXPECT_EQ(c.level, cp.getRaidLevel());
    EXPECT_EQ(c.strip, cp.getStripCode());
    EXPECT_EQ(c.stripErr, cp.getStripSizeErr());
    EXPECT_EQ(c.arrays, cp.getArrayCount());
    EXPECT_EQ(c.perArray, cp.getPdPerArray());
  }
}

TEST_F(AddVdDirect, SolidStateArraysAreJudgedOverEveryArray) {
  // A hard-disk array then a solid-state one: not every drive is a solid-state drive.
  parse("/c0 add vd r00 drives=252:6-7 pdperarray=1");
  AddVDCp cp;
  QenSasHwrCpController ctrl(controller.get(), nullptr);
  currentRaidManager = RaidManager::getInstance(controller.get());
  currentRaidManager->initialize();
  ASSERT_EQ(0, cp.getPropertiesFromKeyval(&command, &ctrl));
  ASSERT_EQ(0, cp.createUserPdList(&ctrl, &command));
  EXPECT_TRUE(cp.getAnySSD());
  EXPECT_FALSE(cp.getAllSSDs());
}

// A second size on the same drives goes into the group's free space, in drive blocks.
TEST_F(AddVdDirect, FreeSpaceRequestsBelowOneBlockStillCount) {
  machine.edit([](json &m) {
    for (json &d : test_support::raidController(m)["drives"]) {
      if (d["device_id"] >= 16) {
        d["block_size"] = 4096;
        d["blocks"] = 293028246;
      }
    }
  });
  // The second value, 4 blocks of 512 bytes, is less than one 4 KB block: it becomes the
  // planner's smallest virtual drive, not the whole rest of the group.
  EXPECT_EQ(0, run("/c0 add vd r1 size=1024MB,1MB drives=252:8-9",
                   [](CmdObject &cmd) { KeyValueList(cmd).findKey(TOKEN_SIZE, 1)->getValueRef() = "4"; }))
      << description();
  json lds = controllerOf(machine.state())["config"]["lds"];
  ASSERT_EQ(4u, lds.size());
  // 100 MiB of 512-byte blocks in 4 KB blocks (25,600), aligned down to the strip.
  EXPECT_EQ(25600u, lds[3]["spans"][0]["blocks"]);
  EXPECT_EQ(262144u, lds[3]["spans"][0]["start"]);
}

TEST_F(AddVdDirect, RemainingOfASecondSizeFillsTheGroup) {
  EXPECT_EQ(0, run("/c0 add vd r1 size=100GB,remaining drives=252:8-9")) << description();
  const uint64_t first = 209715200, rest = std::stoull(option(TOKEN_SIZE, 1)->getValue());
  json lds = controllerOf(machine.state())["config"]["lds"];
  ASSERT_EQ(4u, lds.size());
  EXPECT_EQ(rest, lds[3]["spans"][0]["blocks"].get<uint64_t>());
  EXPECT_EQ(first, lds[3]["spans"][0]["start"].get<uint64_t>());
}

TEST(AddVdRoutines, DriveAddressesAndSizeTexts) {
  std::string text;
  EXPECT_EQ("252:3", pdIdToString(PdAddress{3, 252}, text));
  EXPECT_EQ("65535:0", pdIdToString(PdAddress{0, 65535}, text));
  struct Case {
    const char *text;
    int64_t value;
  };
  const Case kCases[] = {{"100GB", 100}, {"  -42", -42}, {"REMAINING", 0}, {"+7x", 7},
                         {"99999999999999999999", INT64_MAX}, {"-99999999999999999999", INT64_MIN}};
  for (const Case &c : kCases) EXPECT_EQ(c.value, KeyValue(TOKEN_SIZE, c.text).getInt64Value()) << c.text;
}

} // namespace

}  // namespace add_vd_test
