// The controller's read cache: a record nothing changed is fetched once; writes, waits, a new
// command and another program's change drop what is held; polls and secrets are always sent.
#include "access/read_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "access/vki_requests.h"
#include "core/system.h"
#include "tests/data/data_test_support.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_pd_info.h"

namespace read_cache_test {

namespace {

using test_support::exchanges;

// Each helper builds one request and sends it through the controller. Whether the request went out
// or was served from held answers shows only in the count of exchanges(), so the tests compare
// that count before and after a call.
class ReadCacheTest : public testing::Test {
 public:
  Controller *ctrl() { return controller.get(); }

  // Zeroes the whole record before the request, so the bytes compared afterwards come from this
  // answer and not from an earlier one left in the caller's buffer.
  uint32_t readInfo(VX_CTRL_INFO *info) {
    std::memset(info, 0, sizeof *info);
    DcmdVkiDpParams request(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, DpBuffer(*info), 0, 0, 0);
    return static_cast<uint32_t>(ctrl()->sendCommand(&request));
  }
  // Sends any opcode with one mailbox word into a 1024-byte reply that is thrown away. The
  // returned status is for callers that want it; the tests using this helper look at the exchange
  // count instead. With fresh set, the request is sent even if an answer to it is held.
  uint32_t send(uint32_t opcode, uint32_t mbox0 = 0, bool fresh = false) {
    uint8_t reply[1024] = {};
    DcmdVkiDpParams request(opcode, mbox0, 0, 0, DpBuffer(reply), 0, 0, 0);
    request.setFresh(fresh);
    return static_cast<uint32_t>(ctrl()->sendCommand(&request));
  }
  // Only the operation byte varies between callers; the length byte stays 36 whatever the
  // operation is.
  uint32_t scsi(uint8_t operation) {
    uint8_t cdb[6] = {operation, 0, 0, 0, 36, 0};
    return cdbToDrive(cdb, sizeof cdb);
  }
  // ATA PASS-THROUGH(12) of an ATA command with its features.
  uint32_t ata(uint8_t command, uint8_t features) {
    // The features go in byte 3, the sector count of 1 in byte 4 and the ATA command in byte 9.
    // One sector of 512 bytes matches the data buffer of cdbToDrive.
    uint8_t cdb[12] = {0xA1, 0x08, 0x0E, features, 1, 0, 0, 0, 0, command, 0, 0};
    return cdbToDrive(cdb, sizeof cdb);
  }
  // The direction is from the device for every command, those that write included. The cases that
  // expect a write to drop held answers can therefore be met only by looking at the command bytes,
  // not at the direction.
  uint32_t cdbToDrive(const uint8_t *cdb, uint8_t length) {
    uint8_t data[512] = {};
    DcdbVkiDpParams request(VKI_FRAME_PD_SCSI, 11, 0, length, cdb, sizeof data, DpBuffer(data),
                            kDirFromDevice, 0, nullptr, 0, 0);
    return static_cast<uint32_t>(ctrl()->sendCommand(&request));
  }

  // Declared before the controller, so it is built first and destroyed last: the controller goes
  // away while its machine still exists.
  test_support::EmulatedMachine machine;
  test_support::TestController controller;
};

TEST_F(ReadCacheTest, ARecordNothingChangedIsReadOnce) {
  VX_CTRL_INFO first, again;
  ASSERT_EQ(0u, readInfo(&first));
  // Taken after the first read, so that a second read served from the held answer leaves the count
  // exactly here.
  const uint64_t once = exchanges();
  ASSERT_EQ(0u, readInfo(&again));
  EXPECT_EQ(once, exchanges());
  EXPECT_EQ(0, std::memcmp(&first, &again, sizeof first)) << "the same bytes";
  // Another mailbox is another request.
  send(VX_DCMD_PD_GET_INFO, 8);
  send(VX_DCMD_PD_GET_INFO, 9);
  send(VX_DCMD_PD_GET_INFO, 8);
  // Of the three drive reads, mailbox 8 and mailbox 9 are each sent once and the repeated 8 is
  // served from what is held: two exchanges, not three.
  EXPECT_EQ(once + 2, exchanges());
}

// What drops the held answers, and what does not.
TEST_F(ReadCacheTest, WhatComesBetweenTwoReads) {
  // Each row puts one action between two reads of the controller information; readAgain tells
  // whether the second read has to go out again.
  const struct {
    const char *name;
    std::function<void(ReadCacheTest &)> between;
    bool readAgain;
  } cases[] = {
      {"nothing", [](ReadCacheTest &) {}, false},
      {"a progress poll", [](ReadCacheTest &t) { t.send(VX_DCMD_PD_GET_PROGRESS, 8); }, false},
      {"an INQUIRY to a drive", [](ReadCacheTest &t) { t.scsi(0x12); }, false},
      {"a property write",
       [](ReadCacheTest &t) {
         // The property block is all zeros and the status of the write is not looked at: the row
         // is about the effect of sending it.
         VX_CTLR_PROP prop = {};
         DcmdVkiDpParams set(VX_DCMD_CTRL_SET_PROPERTIES, 0, 0, 0, DpBuffer(prop), 0, 0, 0);
         t.ctrl()->sendCommand(&set);
       },
       true},
      {"an action without data", [](ReadCacheTest &t) { t.send(VX_DCMD_CTRL_ALARM_SILENCE); },
       true},
      {"an opcode no list names", [](ReadCacheTest &t) { t.send(0x01FF0000); }, true},
      {"the controller clock in seconds",
       [](ReadCacheTest &t) { t.send(VX_DCMD_CTRL_TIME_SECS_GET); }, false},
      {"a gas-gauge EEPROM read", [](ReadCacheTest &t) { t.send(VX_DCMD_CTRL_GG_EEPROM_GET, 1); },
       false},
      {"a SCSI command that writes", [](ReadCacheTest &t) { t.scsi(0x2A); }, true},
      {"an ATA IDENTIFY", [](ReadCacheTest &t) { t.ata(0xEC, 0); }, false},
      {"an ATA SMART READ DATA", [](ReadCacheTest &t) { t.ata(0xB0, 0xD0); }, false},
      {"an ATA SMART offline test", [](ReadCacheTest &t) { t.ata(0xB0, 0xD4); }, true},
      {"an ATA write", [](ReadCacheTest &t) { t.ata(0x35, 0); }, true},
      {"a wait", [](ReadCacheTest &) { System::getInstance()->sleep(1); }, true},
      {"a new command", [](ReadCacheTest &t) { t.ctrl()->dropReads(); }, true},
      {"another program's change",
       [](ReadCacheTest &t) { t.machine.edit([](nlohmann::json &) {}); }, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    VX_CTRL_INFO info;
    // Makes sure an answer is held when the action runs, whatever the case before it dropped, so
    // the rows do not depend on their order.
    ASSERT_EQ(0u, readInfo(&info));
    c.between(*this);
    // Counted after the action, so exchanges made by the action itself are left out and the
    // difference is the second read alone, 0 or 1.
    const uint64_t before = exchanges();
    ASSERT_EQ(0u, readInfo(&info));
    EXPECT_EQ(before + (c.readAgain ? 1 : 0), exchanges());
  }
}

TEST_F(ReadCacheTest, PollsSecretsAndFreshRequestsAreAlwaysSent) {
  // The first send of each opcode would leave an answer to be held; the count is taken after it,
  // so the +1 shows that the identical second send still went out.
  for (uint32_t opcode : {VX_DCMD_PD_GET_PROGRESS, VX_DCMD_CTRL_TIME_GET, VX_DCMD_BBU_GET_STATUS,
                          VX_DCMD_CTRL_LOCK_KEY_SUGGEST_GET, VX_DCMD_CTRL_EVENT_GET_INFO}) {
    SCOPED_TRACE(opcode);
    send(opcode, 8);
    const uint64_t before = exchanges();
    send(opcode, 8);
    EXPECT_EQ(before + 1, exchanges());
  }
  send(VX_DCMD_PD_GET_INFO, 8);
  const uint64_t before = exchanges();
  // An answer to this very request is already held, so the extra exchange can only come from the
  // fresh mark. The plain read after it adds none, which keeps the total at before + 1.
  send(VX_DCMD_PD_GET_INFO, 8, true);
  EXPECT_EQ(before + 1, exchanges()) << "marked fresh by its caller";
  send(VX_DCMD_PD_GET_INFO, 8);
  EXPECT_EQ(before + 1, exchanges()) << "and its answer is held";
}

TEST_F(ReadCacheTest, AFailedReadIsNotHeld) {
  // With a count of 1 the fault hits the first read only. The second read therefore succeeds,
  // provided that it is sent and not answered with the held failure.
  machine.addFault({{"port", 1}, {"opcode", "0x01010000"}, {"action", "status"}, {"status", 12},
                    {"count", 1}});
  VX_CTRL_INFO info;
  EXPECT_EQ(12u, readInfo(&info));
  const uint64_t before = exchanges();
  EXPECT_EQ(0u, readInfo(&info));
  EXPECT_EQ(before + 1, exchanges());
  // readInfo zeroed the record, so a vendor id other than 0 proves that the second answer really
  // filled it.
  EXPECT_EQ(0x1FC4, info.pci_vendor_id);
}

// A caller whose buffer cannot take the held answer gets what the transport answers it.
TEST_F(ReadCacheTest, ABufferTooSmallIsNotServed) {
  VX_CTRL_INFO info;
  ASSERT_EQ(0u, readInfo(&info));
  // The full record is held at this point, and 64 bytes cannot take it. A non-zero status shows
  // that the answer was neither cut to fit nor copied past the end.
  uint8_t small[64] = {};
  DcmdVkiDpParams request(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, DpBuffer(small), 0, 0, 0);
  EXPECT_NE(0, ctrl()->sendCommand(&request));
}

// The records are held, the polls, secrets and writes are not.
TEST(ReadCacheKinds, RecordsAreHeldPollsAndWritesAreNot) {
  // Gathers the opcodes classed as HELD from both tables. kindOf needs only the request, so no
  // machine or controller is set up.
  std::set<uint32_t> seen;
  for (const DcmdOpcodeTable &table : {dcmdOpcodeTable(), driverCommandTable()}) {
    for (unsigned i = 0; i < table.count; ++i) {
      const DcmdOpcodeInfo &row = table.rows[i];
      uint8_t buffer[256] = {};
      std::unique_ptr<VkiDpParams> request;
      // Opcodes whose top four bits are all set belong to the driver and need the other request
      // class. All mailboxes are 0 here, so an opcode whose kind depends on its mailbox is seen
      // only in its zero form.
      if ((row.opcode & 0xF0000000u) == 0xF0000000u) {
        request.reset(new DriverVkiDPParams(row.opcode, 0, 0, 0, DpBuffer(buffer), 0, 0, 0));
      } else {
        request.reset(new DcmdVkiDpParams(row.opcode, 0, 0, 0, DpBuffer(buffer), 0, 0, 0));
      }
      if (ReadCache::kindOf(*request) == ReadCache::Kind::HELD) seen.insert(row.opcode);
    }
  }
  for (uint32_t held : {VX_DCMD_CTRL_GET_INFO, VX_DCMD_PD_GET_INFO, VX_DCMD_LD_GET_INFO,
                        VX_DCMD_CFG_READ, VX_DRIVER_CTRL_VERSION_GET}) {
    EXPECT_EQ(1u, seen.count(held)) << std::hex << held;
  }
  // The logs and dumps move on between two reads of one command.
  for (uint32_t fresh : {VX_DCMD_PD_GET_PROGRESS, VX_DCMD_LD_GET_SPECIFIC_INFO,
                         VX_DCMD_CTRL_LOCK_KEY_KEYID_GET, VX_DCMD_CTRL_SET_PROPERTIES,
                         VX_DCMD_CTRL_TTY_READ, VX_DCMD_CTRL_TTY_BBU_GET,
                         VX_DCMD_CTRL_SNAPDUMP_GET_DATA, VX_DRIVER_CTRL_RTT_LOG_READ,
                         VX_DRIVER_CTRL_RTT_PARAMS_RW}) {
    EXPECT_EQ(0u, seen.count(fresh)) << std::hex << fresh;
  }
}

// The auto-configuration settings are read and written with one opcode: only the writes drop
// what is held.
TEST(ReadCacheKinds, TheAutoConfigurationReadsAreReads) {
  struct Case {
    uint32_t operation;
    ReadCache::Kind kind;
  };
  // The reads are FRESH, not HELD: they are sent each time, but leave the other held answers
  // alone.
  const Case cases[] = {{0, ReadCache::Kind::FRESH},
                        {3, ReadCache::Kind::FRESH},
                        {1, ReadCache::Kind::CHANGE},
                        {2, ReadCache::Kind::CHANGE}};
  for (const Case &c : cases) {
    uint8_t buffer[16] = {};
    DcmdVkiDpParams request(VX_DCMD_CFG_AUTO_CONFIG_PARAMS, c.operation, 0, 0, DpBuffer(buffer),
                            0, 0, 0);
    EXPECT_EQ(c.kind, ReadCache::kindOf(request)) << c.operation;
  }
}

// The flash erase with mailbox byte 0 = 1 asks the flash's size: the controller report sends
// it, and it must not make the report read every record again.
TEST(ReadCacheKinds, TheFlashSizeQueryIsARead) {
  struct Case {
    uint32_t mailbox0;
    ReadCache::Kind kind;
  };
  // 0x100 has 0 in byte 0 and 1 in byte 1, so it counts as a change; a check for any non-zero
  // mailbox would take it for the size query.
  const Case cases[] = {{1, ReadCache::Kind::FRESH},
                        {0, ReadCache::Kind::CHANGE},
                        {2, ReadCache::Kind::CHANGE},
                        {0x100, ReadCache::Kind::CHANGE}};
  for (const Case &c : cases) {
    uint8_t buffer[24] = {};
    DcmdVkiDpParams request(VX_DCMD_CTRL_FLASH_ERASE, c.mailbox0, 0, 0, DpBuffer(buffer), 0, 0, 0);
    EXPECT_EQ(c.kind, ReadCache::kindOf(request)) << c.mailbox0;
  }
}

} // namespace

}  // namespace read_cache_test
