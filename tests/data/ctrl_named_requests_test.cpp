// The named operations the processors ask instead of building requests: each sends its opcode
// with the mailbox bytes and data length the controller expects, and one that has nothing to
// send (no room for the answer) sends nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "emu/request_trace.h"
#include "tests/data/ctrl_data_support.h"
#include "wire/vki/opcodes.h"

namespace ctrl_named_requests_test {

namespace {

// Drives the adapter's named operations against an emulated controller and checks the requests
// that come out. Each test passes a call to sentBy, which records requests just while that call
// runs and hands back what was traced. The tables then compare opcode, mailbox and data length, or
// require an empty trace where the call has no usable output buffer. The last test looks at the
// caller's record after a failed driver query instead of at the trace.
class CtrlNamedRequests : public CtrlDataTest {
 protected:
  void SetUp() override { open("ctrl_plain.json"); }
  // Also ends the recording when a call throws and sentBy never reaches its own stop.
  void TearDown() override { emu::stopRequestTrace(); }

  // The frames the call sent, in order.
  std::vector<emu::TracedRequest> sentBy(const std::function<void(AdapterData &)> &call) {
    // Recording starts after SetUp has opened the controller, so requests made by opening it are
    // not counted.
    emu::startRequestTrace();
    call(iface());
    // Copied before the stop, so the result does not depend on what stopping does to the recorded
    // list.
    std::vector<emu::TracedRequest> sent = emu::requestTrace();
    emu::stopRequestTrace();
    return sent;
  }
};

using Mailbox = std::vector<uint8_t>;

Mailbox mailbox(std::initializer_list<uint8_t> first) {
  Mailbox bytes(first);
  // Pads with zeros to the 12 bytes compared with the trace: {7} becomes 7 and eleven zeros, so
  // stray bytes behind the named ones fail the comparison too.
  bytes.resize(12, 0);
  return bytes;
}

// Shared by the calls as source and destination; its content is not checked. It must stay at least
// as large as the longest length passed, 1032 bytes.
uint8_t buffer[2048];

} // namespace

TEST_F(CtrlNamedRequests, EachSendsItsOpcodeMailboxAndLength) {
  struct Case {
    const char *name;
    std::function<void(AdapterData &)> call;
    uint32_t opcode;
    Mailbox mailbox;
    uint32_t length; // the data length the frame names
  };
  // Numbers lie in the mailbox low byte first: offset 0x12345 is 45 23 01 00 with the 2 behind it
  // at byte 4, and size 0x20000 is 00 00 02. For the gauge, 0x108 is at bytes 8 and 9 as 08 01,
  // while 0x10C is the data length.
  const Case cases[] = {
      {"TtyLogAtAnOffset", [](AdapterData &d) { d.readTtyLog(0x12345, 2, buffer, 64); },
       VX_DCMD_CTRL_TTY_READ, mailbox({0x45, 0x23, 0x01, 0, 2}), 64},
      {"TtyHistoryOn", [](AdapterData &d) { d.setTtyBbuHistory(TtyBbuHistory::On); },
       VX_DCMD_CTRL_TTY_BBU_ON, mailbox({}), 0},
      {"TtyHistoryOff", [](AdapterData &d) { d.setTtyBbuHistory(TtyBbuHistory::Off); },
       VX_DCMD_CTRL_TTY_BBU_OFF, mailbox({}), 0},
      {"TtyHistoryOffThisBoot", [](AdapterData &d) { d.setTtyBbuHistory(TtyBbuHistory::OffThisBoot); },
       VX_DCMD_CTRL_TTY_BBU_OFF_THIS_BOOT, mailbox({}), 0},
      {"LdInfoOfATarget",
       [](AdapterData &d) {
         VX_LD_INFO info;
         d.readLdInfo(7, &info);
       },
       VX_DCMD_LD_GET_INFO, mailbox({7}), 384},
      {"PdListHeader", [](AdapterData &d) { d.readPdList(buffer, 32); }, VX_DCMD_PD_GET_LIST,
       mailbox({}), 32},
      {"VpdRegion", [](AdapterData &d) { d.readVpd(1, buffer, 1024); }, VX_DCMD_CTRL_VPD_GET,
       mailbox({1}), 1024},
      {"FlashOpenForTheSize", [](AdapterData &d) { d.openFlash(0x20000); },
       VX_DCMD_CTRL_FLASH_FW_OPEN, mailbox({0, 0, 2}), 0},
      {"FlashChunkAtItsOffset", [](AdapterData &d) { d.downloadFlashChunk(0x8000, buffer, 16); },
       VX_DCMD_CTRL_FLASH_FW_DOWNLOAD, mailbox({0, 0x80}), 16},
      {"FlashOnlineForcedToTheBackup", [](AdapterData &d) { d.flashDownloaded(1, 1, 2); },
       VX_DCMD_CTRL_FLASH_FW_FLASH, mailbox({1, 1, 2}), 0},
      {"GaugeVpdAfterItsHeader", [](AdapterData &d) { d.writeGasGaugeVpd(buffer, 0x10C, 0x108); },
       VX_DCMD_CTRL_GG_EEPROM_SET, mailbox({5, 0x52, 1, 0, 0, 0, 0, 0, 0x08, 0x01}), 0x10C},
      {"OneDeviceDownload", [](AdapterData &d) { d.prepareDeviceFwDownload(0x0102, buffer, 1032); },
       VX_DCMD_CTRL_DEV_FW_DOWNLOAD, mailbox({2, 1}), 1032},
      {"ParallelDownloadForced", [](AdapterData &d) { d.prepareParallelFwDownload(1, buffer, 1032); },
       VX_DCMD_CTRL_DEV_FW_DOWNLOAD, mailbox({1, 0, 1, 1}), 1032},
      {"ParallelDownload", [](AdapterData &d) { d.prepareParallelFwDownload(0, buffer, 1032); },
       VX_DCMD_CTRL_DEV_FW_DOWNLOAD, mailbox({1, 0, 1, 0}), 1032},
      {"OfflineModeOn", [](AdapterData &d) { d.setDeviceFwOffline(1); },
       VX_DCMD_CTRL_DEV_FW_OFFLINE_ENABLE, mailbox({1}), 0},
  };
  for (const Case &c : cases) {
    const std::vector<emu::TracedRequest> sent = sentBy(c.call);
    // Asserted, because the lines below index the first request.
    ASSERT_EQ(1u, sent.size()) << c.name;
    EXPECT_EQ(int64_t{c.opcode}, sent[0].opcode) << c.name;
    EXPECT_EQ(c.mailbox, sent[0].mailbox) << c.name;
    EXPECT_EQ(c.length, sent[0].dataLength) << c.name;
  }
}

TEST_F(CtrlNamedRequests, NoRoomForTheAnswerSendsNothing) {
  const std::function<uint32_t(AdapterData &)> calls[] = {
      [](AdapterData &d) { return d.readTtyLog(0, 0, buffer, 0); },
      [](AdapterData &d) { return d.readTtyLog(0, 0, nullptr, 64); },
      [](AdapterData &d) { return d.readPdList(buffer, 0); },
      [](AdapterData &d) { return d.readVpd(0, nullptr, 1024); },
      [](AdapterData &d) { return d.readDeviceFwDownloadStatus(buffer, 0); },
      [](AdapterData &d) { return d.getDriverPciInfo(nullptr); },
  };
  int index = 0;
  for (const auto &call : calls) {
    // Starts as success, so the failure status below has to come from the call.
    uint32_t status = 0;
    const std::vector<emu::TracedRequest> sent = sentBy([&](AdapterData &d) { status = call(d); });
    EXPECT_EQ(0xFFFFFFFFu, status) << "call " << index;
    EXPECT_TRUE(sent.empty()) << "call " << index;
    ++index;
  }
}

TEST_F(CtrlNamedRequests, ADriverRecordThatCannotBeHadReadsAsZeros) {
  failOpcode(VX_DRIVER_CTRL_INFO_GET, 0x0C, 1);
  VX_DRV_PCI_INFO info;
  // A non-zero fill, so the zeros expected below must have been written by the failing call.
  std::memset(&info, 0xEE, sizeof info);
  EXPECT_NE(0u, data().getDriverPciInfo(&info));
  const VX_DRV_PCI_INFO zero = {};
  EXPECT_EQ(0, std::memcmp(&zero, &info, sizeof info));
}

}  // namespace ctrl_named_requests_test
