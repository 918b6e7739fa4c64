// The firmware terminal log and the debug-queue log on the emulated controller: the log printed
// piece by piece, its battery-backup setting shown and set, the log cleared, and the
// debug-queue log copied into a file byte for byte; the refusals that write nothing.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "commands/events/deq_lg_cp.h"
#include "commands/events/trm_lg_cp.h"
#include "emu/generated_data.h"
#include "emu/request_trace.h"
#include "tests/commands/command_run.h"
#include "tests/support/file_size_limit.h"
#include "wire/vki/ctrl_dumps.h"
#include "wire/vki/opcodes.h"

namespace termlog_cmd_test {

namespace {

using Json = nlohmann::json;

using test_support::fileText;

// Runs the log commands in process against an emulated controller and checks them from four sides:
// the printed text or JSON, the exit status, the requests the emulator received and the state left
// behind. A test usually seeds the controller's "tty" object, or adds a fault that fails or
// replaces a firmware reply, then runs one command line. Where requests matter, the trace is
// started after the seeding and read before it is stopped, so it covers the command alone. Exit
// statuses follow two patterns here: a firmware refusal exits with the firmware's own status,
// while a refusal by the program itself exits with 255.
const char kTitle[] = "Firmware Term Log Information on controller 0:\n";

class TermLog : public command_test::CommandRun {
 protected:
  // Replaces the whole "tty" object, so a key left out is gone rather than kept from an earlier
  // call. A test must pass together the keys it depends on.
  void setTty(const Json &tty) {
    editController([&tty](Json &c) { c["tty"] = tty; });
  }
  // The commands address /c0, but that controller sits on port 1 of the emulated machine, hence
  // the index 1.
  Json tty() { return machine.state()["ports"][1]["controller"]["tty"]; }
  // Gives the offsets of the log reads in the order they were sent, so a test can compare the
  // whole read sequence and not just the text that came out.
  static std::vector<uint32_t> ttyReads() {
    std::vector<uint32_t> offsets;
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      if (r.opcode != VX_DCMD_CTRL_TTY_READ) continue;
      uint32_t offset = 0;
      // The offset is the first four bytes of the mailbox, which is a byte array, so it is copied
      // out instead of being read through a cast pointer.
      std::memcpy(&offset, r.mailbox.data(), 4);
      offsets.push_back(offset);
    }
    return offsets;
  }
  // What show termlog printed before its status block.
  std::string logPrinted() const { return printed.substr(0, printed.find("CLI Version")); }
};

}  // namespace

TEST_F(TermLog, TheProcessorsServeTheRaidControllersUnderTheirIds) {
  command_test::expectRaidProcessor<TrmLgCP>(TOKEN_CPID_CTRL_TRMLOG);
  command_test::expectRaidProcessor<DeqLgCp>(TOKEN_CPID_CTRL_DQLOG);
}

// A full piece is 1016 bytes, and a shorter one ends the log. 1015 bytes therefore take one read,
// but 1016 take two, because the first piece is full and only the empty second one shows the end.
// 2100 bytes are read at 0, 1016 and 2032, the last piece holding 68 bytes. An empty log still
// costs one read.
TEST_F(TermLog, TheLogIsPrintedPieceByPieceUntilAShortOne) {
  struct Case {
    size_t length;
    std::vector<uint32_t> offsets;
  };
  for (const Case &c : {Case{0, {0}}, Case{1015, {0}}, Case{1016, {0, 1016}},
                        Case{2100, {0, 1016, 2032}}}) {
    std::string text;
    // The pattern does not line up with the piece size: the text at 0 starts with 'a', at 1016
    // with 'c' and at 2032 with 'e'. A piece printed twice or out of order would therefore change
    // the text.
    for (size_t i = 0; i < c.length; ++i) text += static_cast<char>(i % 64 == 63 ? '\n' : 'a' + i % 26);
    setTty({{"text", text}});
    emu::startRequestTrace();
    EXPECT_EQ(0, run("/c0 show termlog")) << c.length;
    EXPECT_EQ(c.offsets, ttyReads()) << c.length;
    emu::stopRequestTrace();
    // One newline follows the log whatever its length, even when it is empty. If the status block
    // were missing, logPrinted would return the whole output and the comparison would show it.
    EXPECT_EQ(kTitle + text + "\n", logPrinted()) << c.length;
  }
}

TEST_F(TermLog, AFailedReadEndsTheLogWithItsMessage) {
  std::string text(1500, 'x');
  setTty({{"text", text}});
  // With "after" at 1 the first read passes and the second fails, so the failure comes when 1016
  // characters are already printed. Those stay on the screen and the message follows them
  // directly.
  machine.addFault({{"opcode", VX_DCMD_CTRL_TTY_READ}, {"action", "status"}, {"status", 4},
                    {"after", 1}});
  EXPECT_EQ(4, run("/c0 show termlog type=Contents"));
  EXPECT_EQ(kTitle + text.substr(0, 1016) + "Error reading firmware term log data.\n\n", logPrinted());
  EXPECT_NE(std::string::npos, printed.find("Status = Failure"));
}

TEST_F(TermLog, AnUnterminatedPieceEndsWithinItsBuffer) {
  // The firmware's piece fills all 1016 bytes and says there is more than there is.
  std::vector<uint8_t> piece(1024, 'z');
  // The length of a piece is at byte 4 of the reply and its text starts at byte 8. 8 + 1016 fills
  // the 1024 bytes exactly, which leaves no room for a terminating zero, so printing has to go by
  // the count.
  const uint32_t count = 1016;
  std::memcpy(piece.data() + 4, &count, 4);
  Json fault = test_support::replyFault(1, VX_DCMD_CTRL_TTY_READ, piece.data(), piece.size());
  // The fault answers one read only. The next one, at offset 1016, reaches the real log, which is
  // 4 bytes long and has nothing there, and so the loop ends.
  fault["count"] = 1;
  machine.addFault(fault);
  setTty({{"text", "tail"}});
  EXPECT_EQ(0, run("/c0 show termlog"));
  EXPECT_EQ(kTitle + std::string(1016, 'z') + "\n", logPrinted()) << "the second piece is empty";
}

TEST_F(TermLog, TheSettingIsShownInWords) {
  const char *const words[] = {"OFF", "ON", "temporarily off for this boot", "Unknown"};
  // 3 is one past the settings that have words of their own and must come out as "Unknown" instead
  // of indexing beyond them.
  for (int setting = 0; setting < 4; ++setting) {
    setTty({{"bbu", setting}});
    for (const char *command : {"/c0 show termlog type=config", "/c0 show termlog type=CONFIG"}) {
      // Starts at a value the test does not expect, so a run that never sets the status cannot
      // pass.
      int status = -1;
      const Json doc = runJson(command, &status);
      EXPECT_EQ(0, status);
      EXPECT_EQ(Json::parse(std::string(R"([{"Ctrl": 0, "Method": "Show Config", "Result": ")") +
                            words[setting] + "\"}]"),
                doc["Response Data"]["Controller Properties"])
          << setting;
    }
  }
}

TEST_F(TermLog, SettingsSendTheirRequestAndPersist) {
  struct Case {
    const char *command;
    uint32_t opcode;
    int stored;
    const char *result;
  };
  const Case cases[] = {
      {"/c0 set termlog=on", VX_DCMD_CTRL_TTY_BBU_ON, 1, "Battery, set to ON for TTY history"},
      {"/c0 set termlog=off", VX_DCMD_CTRL_TTY_BBU_OFF, 0, "Battery, set to OFF for TTY history"},
      {"/c0 set termlog=offthisboot", VX_DCMD_CTRL_TTY_BBU_OFF_THIS_BOOT, 2,
       "Battery, Set to temporarily off for this boot"},
  };
  for (const Case &c : cases) {
    // Starting from 1 makes both "off" cases real changes. For "on" the stored value would be 1
    // anyway, so there only the traced opcode proves that the request went out.
    setTty({{"bbu", 1}});
    emu::startRequestTrace();
    int status = -1;
    const Json doc = runJson(c.command, &status);
    bool sent = false;
    for (const emu::TracedRequest &r : emu::requestTrace()) sent = sent || r.opcode == c.opcode;
    emu::stopRequestTrace();
    EXPECT_EQ(0, status) << c.command;
    EXPECT_TRUE(sent) << c.command;
    EXPECT_EQ(c.stored, tty()["bbu"]) << c.command;
    EXPECT_EQ(Json::parse(std::string(R"([{"Ctrl": 0, "Method": "Set", "Result": ")") + c.result + "\"}]"),
              doc["Response Data"]["Controller Properties"]);
  }
}

// The exit status is 116 although the command reports Success, so a caller cannot take a nonzero
// exit alone as failure. The new setting is stored at once, before the reboot.
TEST_F(TermLog, AChangeThatWaitsForARebootSucceedsWithItsStatusAsTheExit) {
  setTty({{"bbu", 1}, {"reboot_required", true}});
  int status = 0;
  const Json doc = runJson("/c0 set termlog=off", &status);
  EXPECT_EQ(116, status);
  EXPECT_EQ("Success", doc["Command Status"]["Status"]);
  EXPECT_EQ(Json::parse(R"([{"Ctrl": 0, "Method": "Set",
                             "Result": "Battery, set to OFF for TTY history, Reboot required"}])"),
            doc["Response Data"]["Controller Properties"]);
  EXPECT_EQ(0, tty()["bbu"]);
}

TEST_F(TermLog, AFirmwareRefusalIsAFailureRow) {
  machine.addFault({{"opcode", VX_DCMD_CTRL_TTY_BBU_ON}, {"action", "status"}, {"status", 4}});
  int status = 0;
  const Json doc = runJson("/c0 set termlog=on", &status);
  EXPECT_EQ(4, status);
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  // A refusal is reported as a row under "Detailed Status", and the "Response Data" section that a
  // successful set fills is left out altogether.
  const Json row = doc["Command Status"]["Detailed Status"][0];
  EXPECT_EQ("-", row["Result"]);
  EXPECT_EQ(4, row["ErrCd"]);
  EXPECT_EQ(VWCliRootCp::getfwerrordescription(4), row["ErrMsg"]);
  EXPECT_FALSE(doc.contains("Response Data"));
}

TEST_F(TermLog, DeleteEmptiesTheLog) {
  int status = -1;
  const Json doc = runJson("/c0 delete termlog", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(Json::parse(R"([{"Ctrl": 0, "Method": "Delete", "Result": "Termlog deleted"}])"),
            doc["Response Data"]["Controller Properties"]);
  EXPECT_EQ("", tty()["text"]);
  EXPECT_EQ(0, run("/c0 show termlog"));
  EXPECT_EQ(std::string(kTitle) + "\n", logPrinted());
}

TEST_F(TermLog, TheDebugQueueLogIsCopiedByteForByte) {
  // The sizes state 100 + 300 x 7 = 2200 bytes of log data behind the header.
  setTty({{"debug_queue", {{"base_size", 100}, {"unit_size", 300}, {"unit_count", 7}, {"seed", 3}}}});
  emu::startRequestTrace();
  ASSERT_EQ(0, run("/c0 show dequeuelog file=deq.bin")) << printed;
  std::vector<uint32_t> lengths;
  for (const emu::TracedRequest &r : emu::requestTrace()) {
    if (r.opcode == VX_DCMD_CTRL_TTY_READ) lengths.push_back(r.dataLength);
  }
  emu::stopRequestTrace();
  // The 192-byte header is read first because its sizes determine the length of the second read,
  // which fetches the 2200 bytes in one go.
  EXPECT_EQ((std::vector<uint32_t>{192, 2200}), lengths);
  const std::string dump = fileText(machine.folder() + "/deq.bin");
  // Asserted because the header copy and substr(192) below need a file at least this long.
  ASSERT_EQ(192u + 2200u, dump.size());
  VX_DEQ_LOG_HEADER header;
  std::memcpy(&header, dump.data(), sizeof header);
  EXPECT_EQ(100u, header.base_size);
  EXPECT_EQ(300u, header.unit_size);
  EXPECT_EQ(7, header.unit_count);
  std::string data(2200, '\0');
  // Seed 3 is the one given to the debug queue above, so this rebuilds the expected data
  // independently of the dump.
  emu::generatedBytes(3, false, 0, reinterpret_cast<uint8_t *>(&data[0]), data.size());
  EXPECT_EQ(data, dump.substr(192));
}

TEST_F(TermLog, DebugQueueRefusalsWriteNothing) {
  struct Case {
    const char *name;
    Json queue;           // the controller's debug queue
    uint32_t opsBit8;     // adapter_operations4 bit 8
    const char *description;
  };
  const char *readError = "Error reading firmware term log data.\n";
  // The sizes in the header are checked before a file is made. "NothingStated" comes to 0 + 9 x 0
  // = 0 bytes, and an empty log is reported as a read error just like an oversized one.
  const Case cases[] = {
      {"NotSupported", {{"base_size", 1}}, 0, "This feature is not supported"},
      {"NothingStated", {{"base_size", 0}, {"unit_size", 9}, {"unit_count", 0}}, 1, readError},
      // 0xFFFFFFFF x 255 + 0xFFFFFFFF is past 32 bits and past any log.
      {"PastAnyLog", {{"base_size", 4294967295u}, {"unit_size", 4294967295u}, {"unit_count", 255}}, 1,
       readError},
      // 263172 x 255 + 5 = 64 MiB + 1.
      {"JustPast64MiB", {{"base_size", 5}, {"unit_size", 263172}, {"unit_count", 255}}, 1, readError},
  };
  for (const Case &c : cases) {
    editController([&c](Json &ctrl) {
      ctrl["tty"]["debug_queue"] = c.queue;
      // Bit 8 is already set in 0x5C5F3B0C; clearing it gives 0x5C5F3A0C and leaves the other bits
      // alone.
      ctrl["adapter_operations4"] = c.opsBit8 != 0 ? 0x5C5F3B0Cu : (0x5C5F3B0Cu & ~0x100u);
    });
    // A file left by an earlier run would make the check below fail for the wrong reason. Removing
    // one that does not exist is no error.
    std::filesystem::remove(machine.folder() + "/deq.bin");
    int status = 0;
    const Json doc = runJson("/c0 show dequeuelog file=deq.bin", &status);
    EXPECT_EQ(255, status) << c.name;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]) << c.name;
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]) << c.name;
    EXPECT_FALSE(std::filesystem::exists(machine.folder() + "/deq.bin")) << c.name;
  }
}

TEST_F(TermLog, AFailedDebugQueueReadIsItsStatus) {
  machine.addFault({{"opcode", VX_DCMD_CTRL_TTY_READ}, {"mailbox", {{"4", 2}}}, {"action", "status"},
                    {"status", 4}});
  int status = 0;
  const Json doc = runJson("/c0 show dequeuelog file=deq.bin", &status);
  // The description is the same as for an impossible size, but the exit is the firmware's 4 and
  // not 255, which tells the two apart.
  EXPECT_EQ(4, status);
  EXPECT_EQ("Error reading firmware term log data.\n", doc["Command Status"]["Description"]);
  EXPECT_FALSE(std::filesystem::exists(machine.folder() + "/deq.bin")) << "no half of a dump";
}

TEST_F(TermLog, ADumpThatCannotBeWrittenFails) {
  // This run succeeds without a limit, so the failure that follows comes from the limit and not
  // from the machine.
  ASSERT_EQ(0, run("/c0 show dequeuelog file=first.bin")) << printed;
  int status = 0;
  Json doc;
  {
    // The limit lives only inside this block, while the result is declared outside so that it can
    // be checked afterwards.
    testsupport::FileSizeLimit limit(1024);  // the printed result fits, the dump does not
    ASSERT_TRUE(limit.active());
    doc = runJson("/c0 show dequeuelog file=deq.bin", &status);
  }
  EXPECT_EQ(255, status);
  EXPECT_EQ("File write failed.", doc["Command Status"]["Description"]);
  EXPECT_NE(0, run("/c0 show dequeuelog file=/dev/full")) << "a device is no dump file";
  EXPECT_NE(0, run("/c0 show dequeuelog file=no/such/folder/deq.bin"));
}

}  // namespace termlog_cmd_test
