// The snapdump commands on the emulated controller: show, set, delete and the download with the
// RTT dump that follows it; the refusals that change nothing, the requests the show and the
// download make, and the forged replies a download must survive.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "commands/events/snapdump_cp.h"
#include "emu/generated_data.h"
#include "emu/request_trace.h"
#include "emu/vki/ctrl/snapdump.h"
#include "tests/commands/command_run.h"
#include "tests/support/file_size_limit.h"
#include "wire/vki/ctrl_dumps.h"
#include "wire/vki/opcodes.h"

namespace snapdump_cmd_test {

namespace {

using Json = nlohmann::json;
using ordered = nlohmann::ordered_json;

// The same seed goes into the controller's state in setEntries and into the expected contents in
// snapdumpBytes; the byte comparisons hold only while the two agree.
constexpr uint64_t kSeed = 77;

using test_support::fileText;

// The id doubles as the seconds of the time, so entries differ in their listed time and in their
// file names: id 3 gives 07:08:03. Type 2 is copied into a .zip file and type 1 into a .txt;
// trigger 2 is listed as on demand.
Json entry(int id, int type, uint32_t size, int trigger = 1) {
  return {{"id", id}, {"time", {2024, 3, 5, 7, 8, id}}, {"trigger", trigger}, {"type", type},
          {"size", size}};
}

// The bytes the emulator holds for an entry of the directory.
std::string snapdumpBytes(const Json &e) {
  // Time and trigger are not passed on, so the expected bytes cannot depend on them. That is why
  // entry(3, 1, 100) can stand for the fixture's entry 3, which was made with trigger 2.
  emu::SnapdumpEntry entry;
  entry.id = e["id"];
  entry.contentType = e["type"];
  entry.size = e["size"];
  std::string bytes(entry.size, '\0');
  emu::snapdumpBytes(kSeed, entry, 0, reinterpret_cast<uint8_t *>(&bytes[0]), bytes.size());
  return bytes;
}

// The two entries are told apart by size: 70000 bytes take three data requests, 100 bytes take
// one. Id 2 stays free between them for the download of an id that is not there.
class SnapdumpCmd : public command_test::CommandRun {
 protected:
  void SetUp() override {
    CommandRun::SetUp();
    setEntries({entry(1, 2, 70000), entry(3, 1, 100, 2)});
  }
  // Replaces the whole directory, so a second call within a test drops what the first one, or
  // SetUp, put there.
  void setEntries(const Json &entries) {
    editController([&entries](Json &c) {
      c["snapdump"]["entries"] = entries;
      c["snapdump"]["seed"] = kSeed;
    });
  }
  // Reads the state again on each call, so it has to be called after the command whose effect is
  // checked; a value taken earlier does not follow the change.
  Json snapdump() { return machine.state()["ports"][1]["controller"]["snapdump"]; }
  // Clears bits of the controller's adapter_operations6.
  void withoutCapability(uint32_t bits) {
    // Starts from the constant 0x7111 and not from the stored word, so a bit cleared by an earlier
    // call comes back: clearing bit 8 gives 0x7011, and clearing bit 13 after that gives 0x5111,
    // not 0x5011.
    editController([bits](Json &c) {
      c["adapter_operations6"] = 0x7111u & ~bits;
    });
  }
  // The files of the working directory whose names begin with the prefix, sorted.
  std::vector<std::string> files(const std::string &prefix) {
    std::vector<std::string> names;
    // The iterator yields names in no set order; without the sort below, comparisons with a fixed
    // list would depend on the file system. The order is that of text, so id10 would come before
    // id3.
    for (const auto &f : std::filesystem::directory_iterator(machine.folder())) {
      const std::string name = f.path().filename().string();
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The raw text is compared before and after a refused command, so a change anywhere in the
  // machine shows, not just one in the snapdump settings.
  std::string stateFile() {
    (void)machine.state();
    return fileText(machine.path());
  }
  // The data requests of the trace: (id, offset) of each.
  static std::vector<std::pair<int, uint32_t>> dataRequests() {
    std::vector<std::pair<int, uint32_t>> seen;
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      // The directory is read with the same opcode and a 1 in mailbox[0]; a 2 asks for data.
      // Without the second condition directory reads would be counted as chunks.
      if (r.opcode != VX_DCMD_CTRL_SNAPDUMP_GET_DATA || r.mailbox[0] != 2) continue;
      uint32_t offset = 0;
      std::memcpy(&offset, &r.mailbox[4], 4);
      seen.emplace_back(r.mailbox[1], offset);
    }
    return seen;
  }
  // A made-up answer to the data requests of one snapdump: a payload length, and a payload
  // that is not the snapdump's.
  void forgeChunk(int id, uint32_t length) {
    // The reply opens with twelve bytes, of which the last four, from offset 8, state the payload
    // length. This agrees with the step between the offsets a download asks for: 32768 - 12 =
    // 32756.
    std::vector<uint8_t> bytes(12, 0);
    std::memcpy(&bytes[8], &length, 4);
    Json fault = test_support::replyFault(1, VX_DCMD_CTRL_SNAPDUMP_GET_DATA, bytes.data(), bytes.size());
    // Limits the fault to the data requests of this id. The directory read, with its 1 in mailbox
    // 0, is still answered truthfully, so the command finds the entry and gets as far as the
    // forged chunk.
    fault["mailbox"] = {{"0", 2}, {"1", id}};
    fault["fill"] = 0x5A;
    machine.addFault(fault);
  }
};

}  // namespace

TEST_F(SnapdumpCmd, ServesTheRaidControllersUnderItsId) {
  command_test::expectRaidProcessor<SnapdumpCp>(TOKEN_CPID_SNAPDUMP);
}

TEST_F(SnapdumpCmd, ShowListsTheSettingsAndEveryEntry) {
  // The four entries differ in their trigger, which decides the OnDemand member: 2 gives Yes, 1
  // and the unfamiliar 7 give No, and 0 leaves the member out altogether.
  setEntries({entry(1, 2, 70000), entry(3, 1, 100, 2), entry(4, 1, 0, 0), entry(5, 1, 1, 7)});
  int status = -1;
  const ordered doc = runOrdered("/c0 show snapdump", &status);
  EXPECT_EQ(0, status) << printed;
  const ordered expected = ordered::parse(R"({
    "SnapDump Properties": [
      {"Ctrl_Prop": "Snapdump", "Value": "ON"},
      {"Ctrl_Prop": "Snapdump Save Count", "Value": 2},
      {"Ctrl_Prop": "Snapdump Delay OCR", "Value": 15},
      {"Ctrl_Prop": "Snapdump properties", "Value": "Read-Write"},
      {"Ctrl_Prop": "Snapdump Current Count", "Value": 4}],
    "SnapDump Details": [
      {"ID": 1, "Snapdump Size": 70000, "Snapdump time": "03-05-2024 07:08:01", "OnDemand": "No"},
      {"ID": 3, "Snapdump Size": 100, "Snapdump time": "03-05-2024 07:08:03", "OnDemand": "Yes"},
      {"ID": 4, "Snapdump Size": 0, "Snapdump time": "03-05-2024 07:08:04"},
      {"ID": 5, "Snapdump Size": 1, "Snapdump time": "03-05-2024 07:08:05", "OnDemand": "No"}]})");
  // Both sides are ordered documents, which compare their members in sequence, so a column that
  // moved fails just as a wrong value does.
  EXPECT_EQ(expected, doc["Response Data"]) << printed;
}

TEST_F(SnapdumpCmd, ShowWithSnapdumpOffListsOnlyTheState) {
  // With the state off the other four property rows and the details table are gone, even though
  // the fixture filled the directory.
  ASSERT_EQ(0, run("/c0 set snapdump state=off")) << printed;
  const Json doc = runJson("/c0 show snapdump");
  EXPECT_EQ(Json::parse(R"({"SnapDump Properties": [{"Ctrl_Prop": "Snapdump", "Value": "OFF"}]})"),
            doc["Response Data"]);
}

TEST_F(SnapdumpCmd, ShowReadsTheDirectoryOnceForOneEntryAndAgainForMore) {
  struct Case {
    int entries;
    std::vector<uint32_t> lengths;
  };
  // The first read asks for 40 bytes whatever the directory holds, and the second for the exact
  // size. Both lengths fit 8 bytes plus 32 per entry: 8 + 32 = 40 has room for one, 8 + 5 * 32 =
  // 168 for five.
  for (const Case &c : {Case{0, {40}}, Case{1, {40}}, Case{5, {40, 168}}}) {
    Json list = Json::array();
    for (int i = 0; i < c.entries; ++i) list.push_back(entry(i + 1, 1, 10));
    setEntries(list);
    emu::startRequestTrace();
    const Json doc = runJson("/c0 show snapdump");
    std::vector<uint32_t> lengths;
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      // The mailbox is not looked at here: a show has no reason to fetch snapdump data, and if it
      // did, the extra length would fail the comparison.
      if (r.opcode == VX_DCMD_CTRL_SNAPDUMP_GET_DATA) lengths.push_back(r.dataLength);
    }
    emu::stopRequestTrace();
    EXPECT_EQ(c.lengths, lengths) << c.entries;
    // Without entries the details table may be absent; the default array then counts as zero rows.
    EXPECT_EQ(static_cast<size_t>(c.entries), doc["Response Data"].value("SnapDump Details", Json::array()).size());
  }
}

TEST_F(SnapdumpCmd, AFailedSecondDirectoryReadIsReportedNotListedAsZeros) {
  // The fault matches directory reads alone and lets the first one through. The fixture's two
  // entries do not fit that first read, so a second follows, and it is the one that fails.
  machine.addFault({{"opcode", VX_DCMD_CTRL_SNAPDUMP_GET_DATA}, {"mailbox", {{"0", 1}}},
                    {"action", "status"}, {"status", 4}, {"after", 1}});
  // Starts at the value the test must not see, so a status that was never set cannot pass for a
  // failure. Tests that expect success start from -1 for the same reason.
  int status = 0;
  const Json doc = runJson("/c0 show snapdump", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  EXPECT_FALSE(doc["Response Data"].contains("SnapDump Details")) << printed;
  const Json row = doc["Command Status"]["Detailed Status"][0];
  EXPECT_EQ("Show Snapdump", row["Ctrl_Prop"]);
  EXPECT_EQ(4, row["ErrCd"]);
}

TEST_F(SnapdumpCmd, EachOperationNeedsItsCapability) {
  struct Case {
    uint32_t bits;  // cleared from adapter_operations6
    const char *command;
    const char *operation;
    const char *message;
  };
  // Bit 8 covers the whole feature, bit 13 the download without an id, bit 14 the deletion. The
  // delete is given force, because without it the missing confirmation would also end in 255 and
  // hide which check refused.
  const Case cases[] = {
      {1u << 8, "/c0 show snapdump", "Show Snapdump", "Snapdump not supported"},
      {1u << 8, "/c0 set snapdump savecount=3", "Set Snapdump", "Snapdump not supported"},
      {1u << 8, "/c0 get snapdump id=all norttdump", "Get Snapdump", "Snapdump not supported"},
      {1u << 13, "/c0 get snapdump norttdump", "Get Snapdump",
       "On demand snapdump not supported, please provide a valid snapdump Id or All."},
      {1u << 14, "/c0 delete snapdump force", "Snapdump delete", "Delete Snapdump is not supported."},
  };
  for (const Case &c : cases) {
    // Has to come before the state is recorded: clearing the bit is itself a change of the state
    // file.
    withoutCapability(c.bits);
    const std::string before = stateFile();
    int status = 0;
    const Json doc = runJson(c.command, &status);
    EXPECT_EQ(255, status) << c.command;
    const Json row = doc["Command Status"]["Detailed Status"][0];
    EXPECT_EQ(c.operation, row["Ctrl_Prop"]) << c.command;
    EXPECT_EQ(c.message, row["ErrMsg"]) << c.command;
    EXPECT_EQ(before, stateFile()) << c.command;
  }
}

// The stored values are stated even for a setting the command does not name, so a write that
// disturbs the other setting is caught. The name becomes part of the test's name and must be
// unique and free of spaces.
struct SetCase {
  const char *name;
  const char *command;
  Json changed;      // the "Controller Properties" rows
  int saveCount;     // stored afterwards
  int delayOcr;
};

// A fresh fixture is built for each parameter, so no case sees the settings written by the one
// before it; all start from a save count of 2 and a delay of 15.
class SnapdumpSet : public SnapdumpCmd, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SnapdumpSet, WritesWhatWasGiven) {
  const SetCase &c = GetParam();
  int status = -1;
  const Json doc = runJson(c.command, &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ(c.changed, doc["Response Data"]["Controller Properties"]);
  EXPECT_EQ(c.saveCount, snapdump()["save_count"]);
  EXPECT_EQ(c.delayOcr, snapdump()["delay_ocr"]);
}

// The rows come in a fixed order, SaveCount before DelayOCR, whatever the order on the command
// line: the third case gives the delay first. A setting that was not given has no row, as the last
// case shows.
INSTANTIATE_TEST_SUITE_P(
    Settings, SnapdumpSet,
    ::testing::Values(
        SetCase{"Both", "/c0 set snapdump savecount=5 delayocr=30",
                Json::parse(R"([{"Ctrl_Prop": "SaveCount", "Value": 5},
                                {"Ctrl_Prop": "DelayOCR", "Value": 30}])"), 5, 30},
        SetCase{"TheBounds", "/c0 set snapdump savecount=255 delayocr=60",
                Json::parse(R"([{"Ctrl_Prop": "SaveCount", "Value": 255},
                                {"Ctrl_Prop": "DelayOCR", "Value": 60}])"), 255, 60},
        SetCase{"ZeroAndTheLowestDelay", "/c0 set snapdump delayocr=15 savecount=0",
                Json::parse(R"([{"Ctrl_Prop": "SaveCount", "Value": 0},
                                {"Ctrl_Prop": "DelayOCR", "Value": 15}])"), 0, 15},
        SetCase{"TheDelayAloneKeepsTheCount", "/c0 set snapdump delayocr=42",
                Json::parse(R"([{"Ctrl_Prop": "DelayOCR", "Value": 42}])"), 2, 42}),
    [](const ::testing::TestParamInfo<SetCase> &info) { return info.param.name; });

TEST_F(SnapdumpCmd, OutOfRangeSettingsAreRefusedAndNothingIsWritten) {
  struct Case {
    const char *command;
    std::vector<std::string> messages;
  };
  const char *count = "Valid range for savecount is from 0 to 255";
  const char *delay = "Valid range for delayocr is from 15 to 60";
  // The values lie one step outside the bounds accepted above. Two bad settings are both reported,
  // the count first. In the last case savecount=9 is valid by itself but must not be stored, since
  // its companion is refused: the command writes both or neither.
  const Case cases[] = {{"/c0 set snapdump savecount=256", {count}},
                        {"/c0 set snapdump delayocr=14", {delay}},
                        {"/c0 set snapdump delayocr=61", {delay}},
                        {"/c0 set snapdump savecount=256 delayocr=61", {count, delay}},
                        {"/c0 set snapdump savecount=9 delayocr=61", {delay}}};
  for (const Case &c : cases) {
    const std::string before = stateFile();
    int status = 0;
    const Json doc = runJson(c.command, &status);
    EXPECT_EQ(255, status) << c.command;
    std::vector<std::string> messages;
    for (const Json &row : doc["Command Status"]["Detailed Status"]) messages.push_back(row["ErrMsg"]);
    EXPECT_EQ(c.messages, messages) << c.command;
    EXPECT_EQ(before, stateFile()) << c.command;
  }
}

TEST_F(SnapdumpCmd, TheStateTurnsTheBitOnOrOffIgnoringCase) {
  // The word may be stored as a number or as text; base 0 lets stoul take both decimal and 0x
  // forms. Bit 4 is the snapdump switch: 0x10 >> 4 leaves 1, and 0x0F >> 4 leaves 0.
  auto bit = [this] {
    const Json v = machine.state()["ports"][1]["controller"]["properties"]["on_off_properties2"];
    const uint32_t word = v.is_string() ? std::stoul(v.get<std::string>(), nullptr, 0) : v.get<uint32_t>();
    return (word >> 4) & 1;
  };
  // Snapdump starts out on, so switching it off first makes both checks see a real change of the
  // bit.
  ASSERT_EQ(0, run("/c0 set snapdump state=OFF")) << printed;
  EXPECT_EQ(0u, bit());
  // The reply echoes the word as it was typed, On, and does not bring it to one case.
  const Json doc = runJson("/c0 set snapdump state=On");
  EXPECT_EQ(Json::parse(R"([{"Ctrl_Prop": "Set Snapdump", "Value": "On"}])"),
            doc["Response Data"]["Controller Properties"]);
  EXPECT_EQ(1u, bit());
}

TEST_F(SnapdumpCmd, FirmwareRefusalsOfASettingAreItsFailureRow) {
  struct Case {
    const char *command;
    uint32_t opcode;
  };
  // The save count goes through the snapdump properties and the state through the controller's
  // own. Each pair is failed once at the write and once at the read that comes before it.
  for (const Case &c : {Case{"/c0 set snapdump savecount=3", VX_DCMD_CTRL_SNAPDUMP_SET_PROPERTIES},
                        Case{"/c0 set snapdump savecount=3", VX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES},
                        Case{"/c0 set snapdump state=off", VX_DCMD_CTRL_SET_PROPERTIES},
                        // Properties that cannot be read are not written as nothing.
                        Case{"/c0 set snapdump state=off", VX_DCMD_CTRL_GET_PROPERTIES}}) {
    // The controller alone is compared here, not the text of the state file: the fault added next
    // is kept in the same machine state and would make the texts differ.
    const Json before = machine.state()["ports"][1]["controller"];
    machine.addFault({{"opcode", c.opcode}, {"action", "status"}, {"status", 4}, {"count", 1}});
    int status = 0;
    const Json doc = runJson(c.command, &status);
    EXPECT_NE(0, status) << c.command << " " << std::hex << c.opcode;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
    const Json row = doc["Command Status"]["Detailed Status"][0];
    EXPECT_EQ(4, row["ErrCd"]) << c.command;
    EXPECT_EQ("Set Snapdump", row["Ctrl_Prop"]);
    // Empties the list so that nothing of this case's fault is left to disturb the command of the
    // next one.
    machine.edit([](Json &m) { m["faults"] = Json::array(); });
    EXPECT_TRUE(before == machine.state()["ports"][1]["controller"]) << c.command;
  }
}

TEST_F(SnapdumpCmd, DeletingAsksForForce) {
  const std::string before = stateFile();
  int status = 0;
  // The refusal is told in the command's description and not in a detail row, unlike the
  // capability refusals.
  Json doc = runJson("/c0 delete snapdump", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("This command deletes snapdumps on controller, use force to confirm.",
            doc["Command Status"]["Description"]);
  EXPECT_EQ(before, stateFile());

  doc = runJson("/c0 delete snapdump force", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("Snapdump delete", doc["Command Status"]["Description"]);
  EXPECT_TRUE(snapdump()["entries"].empty());
}

TEST_F(SnapdumpCmd, AllCopiesEveryEntryIntoFilesNamedAfterIt) {
  emu::startRequestTrace();
  ASSERT_EQ(0, run("/c0 get snapdump id=all norttdump")) << printed;
  // Entry 1 is fetched in steps of 32756 bytes: 0, 32756 and 65512, the last one bringing the
  // remaining 70000 - 65512 = 4488. Entry 3 fits in one request. The entries are read one after
  // the other, in directory order.
  EXPECT_EQ((std::vector<std::pair<int, uint32_t>>{{1, 0}, {1, 32756}, {1, 65512}, {3, 0}}),
            dataRequests());
  emu::stopRequestTrace();
  const std::vector<std::string> expected = {"snapdump_c0_id1_2024_03_05_07_08_01.zip",
                                             "snapdump_c0_id3_2024_03_05_07_08_03.txt"};
  EXPECT_EQ(expected, files("snapdump_"));
  EXPECT_EQ(snapdumpBytes(entry(1, 2, 70000)), fileText(machine.folder() + "/" + expected[0]));
  EXPECT_EQ(snapdumpBytes(entry(3, 1, 100)), fileText(machine.folder() + "/" + expected[1]));
  EXPECT_TRUE(files("Rttdump_").empty());
}

TEST_F(SnapdumpCmd, AnEmptySnapdumpIsAnEmptyFileWithoutADataRequest) {
  // A directory with one entry of size 0: the entry exists and gets its file, but there is no byte
  // to ask for.
  setEntries(Json::array({entry(2, 1, 0)}));
  emu::startRequestTrace();
  ASSERT_EQ(0, run("/c0 get snapdump id=all norttdump")) << printed;
  EXPECT_TRUE(dataRequests().empty());
  emu::stopRequestTrace();
  EXPECT_EQ("", fileText(machine.folder() + "/snapdump_c0_id2_2024_03_05_07_08_02.txt"));

  setEntries(Json::array());
  ASSERT_EQ(0, run("/c0 get snapdump id=all norttdump")) << printed;
  // The one file counted is left over from the first run; the second run must not add to it.
  EXPECT_EQ(1u, files("snapdump_").size()) << "an empty directory writes nothing";
}

TEST_F(SnapdumpCmd, OneIdGoesIntoTheFileNamed) {
  int status = -1;
  const Json doc = runJson("/c0 get snapdump id=3 file=dump.txt norttdump", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ(snapdumpBytes(entry(3, 1, 100)), fileText(machine.folder() + "/dump.txt"));
  EXPECT_TRUE(files("snapdump_").empty());

  // Id 2 lies between the two ids present, so it must be looked up by value; a mere check against
  // the highest id would let it through. The file must not be created before the id is found.
  const Json missing = runJson("/c0 get snapdump id=2 file=other.zip norttdump", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("User given ID is not found in the snapdump database.",
            missing["Command Status"]["Detailed Status"][0]["ErrMsg"]);
  EXPECT_FALSE(std::filesystem::exists(machine.folder() + "/other.zip"));
}

// Refused before any snapdump is read, the download takes no RTT dump either: the driver's
// log cursor and everything else stay as they were, byte for byte.
TEST_F(SnapdumpCmd, ARefusedDownloadLeavesTheStateAsItWas) {
  // Neither command carries norttdump, so an RTT dump would follow if the refusal did not stop it.
  // The first fails on the id, the second on the file although its id exists.
  const char *const kRefused[] = {
      "/c0 get snapdump id=99 file=other.zip",
      "/c0 get snapdump id=1 file=/dev/full",
  };
  for (const char *command : kRefused) {
    SCOPED_TRACE(command);
    const std::string before = stateFile();
    int status = 0;
    runJson(command, &status);
    EXPECT_EQ(255, status);
    EXPECT_EQ(before, stateFile());
  }
}

TEST_F(SnapdumpCmd, AWriteThatFailsIsTheEntrysFailure) {
  // The same download succeeds without a limit, so the failure below comes from the limit and not
  // from the entry or the command.
  ASSERT_EQ(0, run("/c0 get snapdump id=1 file=first.zip norttdump")) << printed;
  int status = 0;
  Json doc;
  {
    // 16384 bytes are fewer than the first chunk of 32756, so writing already fails there. The
    // block ends the limit before the checks, whose output could otherwise run into it.
    testsupport::FileSizeLimit limit(16384);  // the printed result fits, the dump does not
    ASSERT_TRUE(limit.active());
    doc = runJson("/c0 get snapdump id=1 file=dump.zip norttdump", &status);
  }
  EXPECT_EQ(255, status);
  EXPECT_EQ("File write failed.", doc["Command Status"]["Detailed Status"][0]["ErrMsg"]);
}

// A dump goes only into a regular file: a device is neither written nor waited on.
TEST_F(SnapdumpCmd, ADeviceIsNoDumpFile) {
  // On Linux /dev/full can be opened and fails only when written to. The expected message is about
  // opening, so the refusal must come before any write is tried.
  int status = 0;
  const Json doc = runJson("/c0 get snapdump id=1 file=/dev/full norttdump", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Failed to open the file", doc["Command Status"]["Detailed Status"][0]["ErrMsg"]);
}

TEST_F(SnapdumpCmd, AnIdWithoutAFileIsRefused) {
  // The options are handed over already parsed, which puts the processor's own check to the test
  // and not the reading of the command line.
  SnapdumpCp processor(7);
  int32_t result = 0;
  const ordered doc = runDirect(processor, {{TOKEN_ID, "3"}, {TOKEN_NORTTDUMP, ""}}, &result, TOKEN_GET);
  EXPECT_EQ(-1, result);
  EXPECT_EQ("file name is not given.", doc["Command Status"]["Detailed Status"][0]["ErrMsg"]);
}

TEST_F(SnapdumpCmd, TheSupportLogDownloadTakesASnapdumpCopiesAllAndTheRttLog) {
  int status = -1;
  const Json doc = runJson("/c0 get snapdump", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Download Support Log", doc["Command Status"]["Description"]);
  const Json entries = snapdump()["entries"];
  // The directory held 1 and 3. The new snapdump gets id 4, one past the highest and not the free
  // 2, and the save count then pushes out the oldest, leaving 3 and 4.
  ASSERT_EQ(2u, entries.size()) << "the save count of 2 keeps the newest two";
  EXPECT_EQ(4, entries[1]["id"]);
  EXPECT_EQ(2, entries[1]["trigger"]);
  const std::vector<std::string> copied = files("snapdump_c0_id");
  ASSERT_EQ(2u, copied.size());
  EXPECT_EQ(0u, copied[0].find("snapdump_c0_id3_"));
  EXPECT_EQ(0u, copied[1].find("snapdump_c0_id4_"));
  // The size and type of the new snapdump are not set by this test, so the expected bytes are made
  // from the entry as the state now records it.
  EXPECT_EQ(snapdumpBytes(entries[1]), fileText(machine.folder() + "/" + copied[1]));

  const std::vector<std::string> rtt = files("Rttdump_vxraid_0_");
  ASSERT_EQ(1u, rtt.size());
  const std::string dump = fileText(machine.folder() + "/" + rtt[0]);
  // The dump is a 128-byte header followed by the 70000 bytes of the log. Of the header just the
  // length is checked; everything after it must match the generated log.
  ASSERT_EQ(128u + 70000u, dump.size());
  std::string log(70000, '\0');
  emu::generatedBytes(11, true, 0, reinterpret_cast<uint8_t *>(&log[0]), log.size());
  EXPECT_EQ(log, dump.substr(128));
  EXPECT_EQ(1, machine.state()["ports"][1]["rtt"]["logging"]);
}

TEST_F(SnapdumpCmd, ForgedPayloadLengthsFailTheEntryAndWriteNothingBeyondTheData) {
  struct Case {
    const char *name;
    int id;
    uint32_t length;
  };
  // 3 holds 100 bytes; 1 holds 70000.
  const Case cases[] = {{"PastTheBuffer", 1, 40000}, {"Nothing", 1, 0}, {"PastTheEntry", 3, 101}};
  for (const Case &c : cases) {
    // The first two cases forge the same id, so the earlier fault has to go before the new one is
    // added, or it could answer in its place.
    machine.edit([](Json &m) { m["faults"] = Json::array(); });
    forgeChunk(c.id, c.length);
    std::filesystem::remove(machine.folder() + "/dump");
    int status = 0;
    const Json doc =
        runJson(std::string("/c0 get snapdump id=") + std::to_string(c.id) + " file=dump norttdump", &status);
    EXPECT_EQ(255, status) << c.name;
    EXPECT_EQ("Snapdump data length received is not valid.",
              doc["Command Status"]["Detailed Status"][0]["ErrMsg"]) << c.name;
    EXPECT_EQ("", fileText(machine.folder() + "/dump")) << c.name;
  }
}

TEST_F(SnapdumpCmd, InAllModeOneFailedEntryFailsTheCommand) {
  // The first chunk of entry 1 arrives and the request at offset 32756 fails, so part of the entry
  // has been received by the time the command has to give it up.
  machine.addFault({{"opcode", VX_DCMD_CTRL_SNAPDUMP_GET_DATA}, {"mailbox", {{"0", 2}, {"1", 1}}},
                    {"action", "status"}, {"status", 4}, {"after", 1}});
  int status = 0;
  const Json doc = runJson("/c0 get snapdump id=all norttdump", &status);
  // The copy of entry 3 succeeds, but that does not turn the result back into a success.
  EXPECT_EQ(255, status) << printed;
  const Json row = doc["Command Status"]["Detailed Status"][0];
  EXPECT_EQ(VWCliRootCp::getfwerrordescription(4), row["ErrMsg"]);
  // The entry after the failed one is still copied whole; the failed one leaves no half of
  // its file.
  EXPECT_EQ(snapdumpBytes(entry(3, 1, 100)),
            fileText(machine.folder() + "/snapdump_c0_id3_2024_03_05_07_08_03.txt"));
  EXPECT_FALSE(std::filesystem::exists(machine.folder() + "/snapdump_c0_id1_2024_03_05_07_08_01.zip"));
}

TEST_F(SnapdumpCmd, UnderTheOemTermsOnlyThePlainDownloadIsServed) {
  struct Case {
    uint16_t token;
    std::vector<std::pair<uint16_t, std::string>> options;
  };
  // The last argument of runDirect switches the OEM terms on. All and norttdump, both accepted for
  // a download under the usual terms, are refused here as well, so a get passes only with no
  // options.
  const Case refused[] = {{TOKEN_SHOW, {}},
                          {TOKEN_SET, {{TOKEN_SAVECOUNT, "3"}}},
                          {TOKEN_DELETE, {{TOKEN_FORCE, ""}}},
                          {TOKEN_GET, {{TOKEN_ALL, ""}}},
                          {TOKEN_GET, {{TOKEN_NORTTDUMP, ""}}}};
  for (const Case &c : refused) {
    const std::string before = stateFile();
    SnapdumpCp processor(7);
    int32_t result = 0;
    const ordered doc = runDirect(processor, c.options, &result, c.token, true);
    EXPECT_EQ(-1, result) << c.token;
    EXPECT_EQ("Unsupported Command", doc["Command Status"]["Description"]) << c.token;
    EXPECT_EQ(before, stateFile()) << c.token;
  }
  SnapdumpCp processor(7);
  int32_t result = -1;
  runDirect(processor, {}, &result, TOKEN_GET, true);
  EXPECT_EQ(0, result) << printed;
  const Json entries = snapdump()["entries"];
  ASSERT_EQ(2u, entries.size());
  EXPECT_EQ(2, entries[1]["trigger"]) << "a snapdump was taken";
}

}  // namespace snapdump_cmd_test
