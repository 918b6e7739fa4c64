// The controller replies the property views read: the gas gauge's private table, the power
// monitor, the IOV information and the whole auto-configuration record, and the faults'
// "after" member. None of the reads changes the machine.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "wire/vki/ctrl_bbu.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/opcodes.h"

namespace ctrl_property_replies_test {

using test_support::DcmdAnswer;
using test_support::sendRawDcmd;

namespace {

// Packs three 32-bit words into a 12-byte mailbox, at bytes 0, 4 and 8, in the machine's own byte
// order.
std::vector<uint8_t> mailboxWords(uint32_t word0, uint32_t word1, uint32_t word2 = 0) {
  std::vector<uint8_t> mailbox(12, 0);
  std::memcpy(&mailbox[0], &word0, 4);
  std::memcpy(&mailbox[4], &word1, 4);
  std::memcpy(&mailbox[8], &word2, 4);
  return mailbox;
}

// The table number is byte 0 and the length is the third word. tableRequest(4, 256) on a
// little-endian machine has 4 in byte 0, 1 in byte 9 and 0 elsewhere.
std::vector<uint8_t> tableRequest(uint8_t table, uint32_t length) {
  std::vector<uint8_t> mailbox = mailboxWords(0, 0, length);
  mailbox[0] = table;
  return mailbox;
}

nlohmann::json &controllerOf(nlohmann::json &m) { return m["ports"][1]["controller"]; }

} // namespace

TEST(EmuPrivateTable, AnswersTheModulesBytesFromByteSeven) {
  test_support::EmulatedMachine machine;
  // The state gives the table as hex text, two digits a byte, so "a1b2c3" supplies three bytes.
  machine.edit([](nlohmann::json &m) { controllerOf(m)["battery"]["gg_private_table"] = "a1b2c3"; });
  const nlohmann::json before = machine.state();
  DcmdAnswer a = sendRawDcmd(VX_DCMD_CTRL_GG_EEPROM_GET, tableRequest(4, 256),
                             sizeof(VX_GG_EEPROM_PRIVATE_TABLE));
  ASSERT_EQ(0u, a.error);
  ASSERT_EQ(0, a.status);
  // Seven bytes in front and 256 of table make 263, so byte 262 is the last one of the table.
  ASSERT_EQ(263u, a.data.size());
  EXPECT_EQ(4, a.data[0]);
  EXPECT_EQ(0xA1, a.data[7]);
  EXPECT_EQ(0xB2, a.data[8]);
  EXPECT_EQ(0xC3, a.data[9]);
  EXPECT_EQ(0, a.data[10]) << "bytes the state does not give read 0";
  EXPECT_EQ(0, a.data[262]);
  EXPECT_EQ(before, machine.state());
}

// Walks the edges of the length, where 16 and 256 are answered and 0 and 257 are refused, and then
// the tables and the missing module. The transfer size stays the same throughout; the mailbox's
// length is what varies.
TEST(EmuPrivateTable, RefusesWhatItCannotAnswer) {
  struct Case {
    const char *name;
    const char *fixture;
    uint8_t table;
    uint32_t length;
    uint8_t status;
  };
  const Case cases[] = {
      {"the built-in table", "default_machine.json", 4, 256, 0},
      {"a shorter read", "default_machine.json", 4, 16, 0},
      {"no length", "default_machine.json", 4, 0, 0x03},
      {"past the table", "default_machine.json", 4, 257, 0x03},
      {"the word form, on a module without its EEPROM", "default_machine.json", 1, 256, 0x01},
      {"an unknown table", "default_machine.json", 9, 256, 0x03},
      {"no module", "ctrl_no_battery.json", 4, 256, 0x22},
  };
  for (const Case &c : cases) {
    // A new machine for each case, since the fixture differs and no case may see the state another
    // one left.
    test_support::EmulatedMachine machine(c.fixture);
    const nlohmann::json before = machine.state();
    DcmdAnswer a = sendRawDcmd(VX_DCMD_CTRL_GG_EEPROM_GET, tableRequest(c.table, c.length),
                               sizeof(VX_GG_EEPROM_PRIVATE_TABLE));
    EXPECT_EQ(c.status, a.status) << c.name;
    EXPECT_EQ(before, machine.state()) << c.name;
  }
}

TEST(EmuPrivateTable, ATableTooLongIsADamagedState) {
  test_support::EmulatedMachine machine;
  machine.edit([](nlohmann::json &m) {
    // 514 hex digits are 257 bytes, one more than the table holds. The digits themselves are
    // valid, so the length is the only thing wrong.
    controllerOf(m)["battery"]["gg_private_table"] = std::string(2 * 257, 'a');
  });
  DcmdAnswer a = sendRawDcmd(VX_DCMD_CTRL_GG_EEPROM_GET, tableRequest(4, 256),
                             sizeof(VX_GG_EEPROM_PRIVATE_TABLE));
  // Damaged state fails the request itself, which shows in error. A refusal by the firmware would
  // show in status instead.
  EXPECT_NE(0u, a.error);
}

TEST(EmuSmallReplies, PowerAndIovComeFromTheState) {
  test_support::EmulatedMachine machine;
  machine.edit([](nlohmann::json &m) {
    controllerOf(m)["power_mw"] = 0xBEEF;
    // The flags are given as hex text and answered low byte first: 0x80000001 becomes 01 00 00 80,
    // which is compared below with the first four bytes of the reply.
    controllerOf(m)["iov_flags"] = "0x80000001";
  });
  const nlohmann::json before = machine.state();
  DcmdAnswer power = sendRawDcmd(VX_DCMD_CTRL_POWER_MONITOR_GET, {}, sizeof(VX_CTRL_POWER));
  ASSERT_EQ(0, power.status);
  VX_CTRL_POWER record;
  std::memcpy(&record, power.data.data(), sizeof record);
  EXPECT_EQ(0xBEEF, record.power_mw);
  DcmdAnswer iov = sendRawDcmd(VX_DCMD_CTRL_IOV_PRIVATE_INFO_GET, {}, 32);
  ASSERT_EQ(0, iov.status);
  EXPECT_EQ((std::vector<uint8_t>{0x01, 0, 0, 0x80}), std::vector<uint8_t>(iov.data.begin(), iov.data.begin() + 4));
  EXPECT_EQ(before, machine.state());
}

TEST(EmuAutoConfig, AnswersTheWholeRecordPerReadAndMode) {
  test_support::EmulatedMachine machine;
  machine.edit([](nlohmann::json &m) {
    // Mode 6 gives no auto_cfg_options2 and no auto_pd_cache, so the cases can tell whether a
    // missing value is filled from the current record, which has 8 and 5.
    controllerOf(m)["auto_config"] = {
        {"auto_pd_cache", 5}, {"auto_cfg_options", "0x0120"}, {"auto_cfg_options2", 8},
        {"supported", {{"auto_pd_cache", 0}, {"auto_cfg_options", "0x07FF"},
                       {"auto_cfg_options2", 14}}},
        {"modes", {{{"mode", 6}, {"auto_cfg_options", "0x0400"},
                    {"supported", {{"auto_cfg_options", "0x0700"}}}}}}};
  });
  // word0 selects what is read, 0 for the current values and 3 for the supported ones; word1 is
  // the mode, with 0 for the current one. When a mode is named, the behaviour field answers that
  // mode's number: mode 6 gives 6 and not the stored 5, and mode 2, which has no entry, gives 2
  // with both option words 0.
  struct Case {
    const char *name;
    uint32_t word0;
    uint32_t word1;
    uint16_t behaviour;
    uint16_t options;
    uint16_t options2;
  };
  const Case cases[] = {
      {"current", 0, 0, 5, 0x0120, 8},
      {"supported", 3, 0, 0, 0x07FF, 14},
      {"another mode's current", 0, 6, 6, 0x0400, 0},
      {"another mode's supported", 3, 6, 6, 0x0700, 0},
      {"a mode without entry", 0, 2, 2, 0, 0},
  };
  const nlohmann::json before = machine.state();
  for (const Case &c : cases) {
    DcmdAnswer a = sendRawDcmd(VX_DCMD_CFG_AUTO_CONFIG_PARAMS, mailboxWords(c.word0, c.word1),
                               sizeof(VX_AUTO_CONFIG_PARAMS));
    ASSERT_EQ(0, a.status) << c.name;
    VX_AUTO_CONFIG_PARAMS record;
    std::memcpy(&record, a.data.data(), sizeof record);
    EXPECT_EQ(c.behaviour, record.auto_pd_cache) << c.name;
    EXPECT_EQ(c.options, record.auto_cfg_options) << c.name;
    EXPECT_EQ(c.options2, record.auto_cfg_options2) << c.name;
  }
  EXPECT_EQ(before, machine.state());
}

TEST(EmuAutoConfig, AWriteKeepsTheWholeRecord) {
  test_support::EmulatedMachine machine;
  VX_AUTO_CONFIG_PARAMS written = {};
  // Three different values, so that fields swapped or dropped on the way in or out would be
  // noticed.
  written.auto_pd_cache = 6;
  written.auto_cfg_options = 0x0304;
  written.auto_cfg_options2 = 0x000A;
  std::vector<uint8_t> out(sizeof written);
  std::memcpy(out.data(), &written, sizeof written);
  // A 1 in word0 makes this a write, with the record as the data sent. The read that follows uses
  // 0 and must return the same three values.
  DcmdAnswer w = sendRawDcmd(VX_DCMD_CFG_AUTO_CONFIG_PARAMS, mailboxWords(1, 0),
                             sizeof written, true, out);
  ASSERT_EQ(0, w.status);
  DcmdAnswer r = sendRawDcmd(VX_DCMD_CFG_AUTO_CONFIG_PARAMS, mailboxWords(0, 0), sizeof written);
  VX_AUTO_CONFIG_PARAMS read;
  std::memcpy(&read, r.data.data(), sizeof read);
  EXPECT_EQ(6, read.auto_pd_cache);
  EXPECT_EQ(0x0304, read.auto_cfg_options);
  EXPECT_EQ(0x000A, read.auto_cfg_options2);
  // What the controller supports is not the system's to write.
  EXPECT_EQ("0x07FF", machine.state()["ports"][1]["controller"]["auto_config"]["supported"]
                                      ["auto_cfg_options"]);
}

TEST(EmuFaults, AfterLetsTheFirstRequestsPass) {
  test_support::EmulatedMachine machine;
  // The opcode text has to match the request sent below, or the fault would not apply. With
  // "after" 2 and "count" 1, requests one and two pass, the third gets status 12 and the fourth
  // passes again.
  machine.addFault({{"port", 1}, {"opcode", "0x01170300"}, {"action", "status"}, {"status", 12},
                    {"after", 2}, {"count", 1}});
  std::vector<int> statuses;
  for (int i = 0; i < 4; ++i) {
    statuses.push_back(sendRawDcmd(VX_DCMD_CTRL_POWER_MONITOR_GET, {}, 44).status);
  }
  EXPECT_EQ((std::vector<int>{0, 0, 12, 0}), statuses);
  // An entry whose count is used up is removed from the state, not left there with a count of
  // zero.
  EXPECT_TRUE(machine.state()["faults"].empty());
}

TEST(EmuFaults, APassingEntryLeavesTheRequestToTheNext) {
  test_support::EmulatedMachine machine;
  // This entry has no count, so once it starts to act it goes on for the rest of the test.
  machine.addFault({{"port", 1}, {"opcode", "0x01170300"}, {"action", "status"}, {"status", 12},
                    {"after", 1}});
  machine.addFault({{"port", 1}, {"opcode", "0x01170300"}, {"action", "status"}, {"status", 3},
                    {"count", 1}});
  std::vector<int> statuses;
  for (int i = 0; i < 3; ++i) {
    statuses.push_back(sendRawDcmd(VX_DCMD_CTRL_POWER_MONITOR_GET, {}, 44).status);
  }
  // The first request is let through by the first entry and answered 3 by the second, which is
  // then spent. It still counts towards the first entry's "after", so that entry answers 12 from
  // the second request on.
  EXPECT_EQ((std::vector<int>{3, 12, 12}), statuses);
}

}  // namespace ctrl_property_replies_test
