// The emulated controller's terminal log and debug queue, and its driver's RTT log: pieces,
// the header and data forms, the battery-backup setting across a restart, the log growing
// with what the firmware logs; the RTT parameter block, header, chunks and cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "emu/generated_data.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "wire/vki/ctrl_dumps.h"
#include "wire/vki/opcodes.h"

namespace tty_rtt_emu_test {

using test_support::DcmdAnswer;
using test_support::sendRawDcmd;

namespace {

// Sends raw firmware and driver commands to an emulated machine and checks the status and reply
// bytes against its JSON state. The EmuTty and EmuRtt fixtures each hold a machine; a test writes
// the tty or rtt object of port 1, sends commands, then decodes replies at fixed offsets or
// rereads the state to see what a command stored. Terminal-log mailboxes carry the offset first,
// then the form: 0 for text, 1 for the debug queue's header, 2 for its data.
std::vector<uint8_t> words(uint32_t first, uint32_t second) {
  std::vector<uint8_t> mailbox(12, 0);
  std::memcpy(&mailbox[0], &first, 4);
  std::memcpy(&mailbox[4], &second, 4);
  return mailbox;
}

// Copies the bytes out, so the offset needs no alignment; the reply must hold at least at + 4
// bytes.
uint32_t u32At(const DcmdAnswer &a, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, a.data.data() + at, 4);
  return v;
}

class EmuTty : public ::testing::Test {
 protected:
  // Replaces the whole tty object: keys set by an earlier call in the same test are gone unless
  // given again.
  void setTty(const nlohmann::json &tty) {
    machine.edit([&tty](nlohmann::json &m) { m["ports"][1]["controller"]["tty"] = tty; });
  }
  nlohmann::json tty() { return machine.state()["ports"][1]["controller"]["tty"]; }
  test_support::EmulatedMachine machine;
};

}  // namespace

TEST_F(EmuTty, PiecesHoldAtMost1016BytesFromTheOffset) {
  std::string text;
  for (int i = 0; i < 1100; ++i) text += static_cast<char>('a' + i % 26);
  setTty({{"text", text}});
  struct Case {
    uint32_t offset;
    uint32_t count;
  };
  // A 1024-byte reply gives 8 bytes to its head, leaving 1016 for text; the second piece holds the
  // remaining 1100 - 1016 = 84. Offsets at or past the end succeed with a count of 0.
  for (const Case &c : {Case{0, 1016}, Case{1016, 84}, Case{1100, 0}, Case{5000, 0}}) {
    DcmdAnswer a = sendRawDcmd(VX_DCMD_CTRL_TTY_READ, words(c.offset, 0), 1024);
    ASSERT_EQ(0, a.status);
    EXPECT_EQ(c.count, u32At(a, 4)) << c.offset;
    // substr throws when the offset exceeds the size, so 5000 is clamped to 1100 and yields an
    // empty string.
    EXPECT_EQ(text.substr(c.offset < text.size() ? c.offset : text.size(), c.count),
              std::string(reinterpret_cast<const char *>(a.data.data() + 8), c.count));
  }
}

TEST_F(EmuTty, TheDebugQueueAnswersItsHeaderAndDataOfExactlyItsSize) {
  setTty({{"debug_queue", {{"base_size", 20}, {"unit_size", 6}, {"unit_count", 3}, {"seed", 9}}}});
  DcmdAnswer header = sendRawDcmd(VX_DCMD_CTRL_TTY_READ, words(0, 1), 192);
  ASSERT_EQ(0, header.status);
  VX_DEQ_LOG_HEADER record;
  std::memcpy(&record, header.data.data(), sizeof record);
  EXPECT_EQ(20u, record.base_size);
  EXPECT_EQ(6u, record.unit_size);
  EXPECT_EQ(3, record.unit_count);
  // The queue takes 20 + 6 * 3 = 38 bytes; one less, one more and an ample 1024 are each refused
  // with status 3.
  for (uint32_t length : {37u, 39u, 1024u}) {
    EXPECT_EQ(3, sendRawDcmd(VX_DCMD_CTRL_TTY_READ, words(0, 2), length).status) << length;
  }
  DcmdAnswer data = sendRawDcmd(VX_DCMD_CTRL_TTY_READ, words(0, 2), 38);
  ASSERT_EQ(0, data.status);
  std::vector<uint8_t> expected(38);
  emu::generatedBytes(9, false, 0, expected.data(), expected.size());
  EXPECT_EQ(expected, std::vector<uint8_t>(data.data.begin(), data.data.begin() + 38));
  // Setting only the text drops the debug_queue key, so the header request now answers 1.
  setTty({{"text", "x"}});
  EXPECT_EQ(1, sendRawDcmd(VX_DCMD_CTRL_TTY_READ, words(0, 1), 192).status) << "no debug queue";
}

TEST_F(EmuTty, WhatTheFirmwareLogsExtendsTheLogUpToItsCapacity) {
  setTty({{"text", "boot\n"}, {"capacity", 40}});
  ASSERT_EQ(0, sendRawDcmd(VX_DCMD_CTRL_EVENT_CLEAR, {}, 0).status);
  std::string text = tty()["text"];
  EXPECT_EQ(0u, text.find("boot\nEvent ")) << text;
  EXPECT_NE(std::string::npos, text.find(": Event log cleared\n")) << text;
  // A record takes at least 26 bytes (6 for "Event ", 20 for the ending), so two cannot fit in 40
  // and the oldest lines must go.
  ASSERT_EQ(0, sendRawDcmd(VX_DCMD_CTRL_EVENT_CLEAR, {}, 0).status);
  text = tty()["text"].get<std::string>();
  EXPECT_LE(text.size(), 40u);
  EXPECT_EQ(0u, text.find("Event ")) << "whole lines go: " << text;
  ASSERT_EQ(0, sendRawDcmd(VX_DCMD_CTRL_TTY_CLEAR, {}, 0).status);
  EXPECT_EQ("", tty()["text"]);
}

TEST_F(EmuTty, TheSettingIsKeptAndOffForThisBootEndsAtARestart) {
  setTty({{"bbu", 1}});
  struct Step {
    uint32_t opcode;
    uint8_t setting;
  };
  // The last command is sent twice on purpose: the repeat must not overwrite the remembered
  // setting 1 with the temporary 2, or the read after the restart would fail.
  for (const Step &s : {Step{VX_DCMD_CTRL_TTY_BBU_OFF, 0}, Step{VX_DCMD_CTRL_TTY_BBU_ON, 1},
                        Step{VX_DCMD_CTRL_TTY_BBU_OFF_THIS_BOOT, 2},
                        Step{VX_DCMD_CTRL_TTY_BBU_OFF_THIS_BOOT, 2}}) {
    ASSERT_EQ(0, sendRawDcmd(s.opcode, {}, 0).status);
    EXPECT_EQ(s.setting, sendRawDcmd(VX_DCMD_CTRL_TTY_BBU_GET, {}, 1).data[0]) << std::hex << s.opcode;
  }
  std::vector<uint8_t> restart(12, 0);
  restart[1] = 1;
  ASSERT_EQ(0, sendRawDcmd(VX_DCMD_CTRL_SHUTDOWN, restart, 0).status);
  EXPECT_EQ(1, sendRawDcmd(VX_DCMD_CTRL_TTY_BBU_GET, {}, 1).data[0]);

  setTty({{"bbu", 0}, {"reboot_required", true}});
  // Status 116 does not mean the command was rejected: the new setting is already in the state.
  EXPECT_EQ(116, sendRawDcmd(VX_DCMD_CTRL_TTY_BBU_ON, {}, 0).status);
  EXPECT_EQ(1, tty()["bbu"]) << "stored all the same";
}

namespace {

class EmuRtt : public ::testing::Test {
 protected:
  void setRtt(const nlohmann::json &rtt) {
    machine.edit([&rtt](nlohmann::json &m) { m["ports"][1]["rtt"] = rtt; });
  }
  nlohmann::json rtt() { return machine.state()["ports"][1]["rtt"]; }
  // Sends no offset; the position is the cursor in the machine's state, so successive calls return
  // successive pieces.
  DcmdAnswer chunk() {
    return sendRawDcmd(VX_DRIVER_CTRL_RTT_LOG_READ, {1}, sizeof(RttLogChunk));
  }
  test_support::EmulatedMachine machine;
};

}  // namespace

TEST_F(EmuRtt, TheHeaderNamesTheLogAndTheChunksDeliverItToTheLast) {
  // The cursor starts at 500 so that its return to 0 by the header read is visible.
  setRtt({{"name", "vxraid"}, {"size", 70000}, {"seed", 4}, {"cursor", 500}});
  DcmdAnswer header = sendRawDcmd(VX_DRIVER_CTRL_RTT_LOG_READ, {0}, sizeof(RttLogHeader));
  ASSERT_EQ(0, header.status);
  EXPECT_STREQ("vxraid", reinterpret_cast<const char *>(header.data.data()));
  EXPECT_EQ(70000u, u32At(header, 68));
  EXPECT_EQ(0, rtt()["cursor"]) << "a header read starts the log again";

  std::vector<uint8_t> log(70000);
  emu::generatedBytes(4, true, 0, log.data(), log.size());
  size_t at = 0;
  // The three lengths add up to 70000. Each chunk has its length at 0, its state at 4 and its data
  // from 8; the state is 0 while more follows and 2 on the last.
  const uint32_t lengths[] = {32760, 32760, 4480};
  for (uint32_t i = 0; i < 3; ++i) {
    DcmdAnswer a = chunk();
    ASSERT_EQ(0, a.status);
    EXPECT_EQ(lengths[i], u32At(a, 0));
    EXPECT_EQ(i == 2 ? 2u : 0u, u32At(a, 4));
    EXPECT_EQ(0, std::memcmp(log.data() + at, a.data.data() + 8, lengths[i]));
    at += lengths[i];
  }
  // Reading past the end is no error: the chunk is empty and repeats state 2.
  DcmdAnswer past = chunk();
  EXPECT_EQ(0u, u32At(past, 0));
  EXPECT_EQ(2u, u32At(past, 4));
}

TEST_F(EmuRtt, ALongNameFillsItsFieldWithoutATerminator) {
  setRtt({{"name", std::string(80, 'n')}, {"size", 1}});
  DcmdAnswer header = sendRawDcmd(VX_DRIVER_CTRL_RTT_LOG_READ, {0}, sizeof(RttLogHeader));
  // The length is given explicitly because no terminator ends the name; the log size follows
  // directly at byte 68.
  EXPECT_EQ(std::string(68, 'n'), std::string(reinterpret_cast<const char *>(header.data.data()), 68));
  EXPECT_EQ(1u, u32At(header, 68));
}

TEST_F(EmuRtt, TheParameterBlockKeepsItsLoggingByte) {
  // No logging key is set, so the 1 read at byte 16 is the default.
  setRtt({{"name", "vxraid"}, {"size", 10}});
  DcmdAnswer read = sendRawDcmd(VX_DRIVER_CTRL_RTT_PARAMS_RW, {0}, 20);
  ASSERT_EQ(0, read.status);
  EXPECT_EQ(1, read.data[16]);
  // The write sends back the block as read with only byte 16 changed; mailbox byte 0 picks reading
  // (0) or writing (1).
  std::vector<uint8_t> block(read.data.begin(), read.data.begin() + 20);
  block[16] = 0;
  ASSERT_EQ(0, sendRawDcmd(VX_DRIVER_CTRL_RTT_PARAMS_RW, {1}, 20, true, block).status);
  EXPECT_EQ(0, rtt()["logging"]);
  EXPECT_EQ(0, sendRawDcmd(VX_DRIVER_CTRL_RTT_PARAMS_RW, {0}, 20).data[16]);
}

TEST_F(EmuRtt, APortWithoutTheLogAnswers2) {
  machine.edit([](nlohmann::json &m) { m["ports"][1].erase("rtt"); });
  EXPECT_EQ(2, sendRawDcmd(VX_DRIVER_CTRL_RTT_PARAMS_RW, {0}, 20).status);
  EXPECT_EQ(2, sendRawDcmd(VX_DRIVER_CTRL_RTT_LOG_READ, {0}, 128).status);
}

}  // namespace tty_rtt_emu_test
