/*
 * Sends requests through the Windows data provider to an emulated controller and checks the
 * returned code, the bytes copied back and the recorded last error. A test usually plants a fault
 * in the machine's state, builds a request over a local buffer, calls send, and then reads the
 * emulator's counters to see how many exchanges and sleeps it took. The returned code and
 * getLastError are separate results that often differ, so tests check both. Buffers are often
 * filled with a pattern beforehand to show which bytes were written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "access/controller_id.h"
#include "access/vki_data_provider.h"
#include "access/vki_requests.h"
#include "core/system.h"
#include "emu/emulator.h"
#include "emu/json_access.h"
#include "emu/state.h"
#include "tests/support/emulated_machine.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_mfc_oem.h"

namespace vki_transport_test {

using test_support::EmulatedMachine;

namespace {

// The default machine's RAID controller.
WindowsCtrlId raidPort() { return WindowsCtrlId(0, 0, 0, 0, "\\\\.\\scsi1:", 0); }

// Attaches the id just before processing, so one request can be sent again to another port. A null
// id is passed on as it is.
uint32_t send(VkiDpParams &request, ControllerId *id) {
  request.setCtrlId(id);
  return WindowsVkiDataProvider::getInstance()->process(&request);
}

// Members are destroyed in reverse order, so id, which keeps its port open between exchanges, goes
// away while the machine still exists. Keep machine declared first.
class VkiTransport : public testing::Test {
 protected:
  void SetUp() override {
    (void)getLastError();
    // The fixture's members are built before SetUp runs, so work done while loading the machine is
    // not counted.
    emu::resetEmulatorStats();
  }
  EmulatedMachine machine{"default_machine.json"};
  WindowsCtrlId id = raidPort();
};

// Stands in for a request that the provider does not carry. It derives from DpParams directly and
// so has no frame to send.
class TypeFourRequest : public DpParams {
 public:
  TypeFourRequest() : DpParams(nullptr) {}
  DpType getType() const override { return DP_TARNLIB_CMD; }
};

} // namespace

TEST_F(VkiTransport, ControllerInformationComesFromTheMachine) {
  VX_CTRL_INFO info;
  // The 0xEE fill makes the zero checks below meaningful: a field reads 0 because the reply wrote
  // it.
  std::memset(&info, 0xEE, sizeof info);
  DcmdVkiDpParams req(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, DpBuffer(info), 0, 0, 0);
  ASSERT_EQ(0u, send(req, &id));
  EXPECT_EQ(0x1FC4, info.pci_vendor_id);
  EXPECT_EQ(0x1FC5, info.pci_sub_vendor_id);
  EXPECT_EQ(64, info.max_lds);
  EXPECT_EQ(0, info.fw_forward_compat_version);
  EXPECT_STREQ("Vantorix VX-4240-16i", info.product_name);
  EXPECT_STREQ("VXR4C2A0178", info.serial_no);
  EXPECT_EQ(6u, info.image_component_count);
  EXPECT_STREQ("APP ", info.image_component[1].name) << "blank-padded as firmware pads it";
  EXPECT_EQ(0, info.reserved_2124[0]); // the rest is zero
  EXPECT_EQ(1u, emu::emulatorStats().exchanges);
  EXPECT_EQ(0u, getLastError());
}

TEST_F(VkiTransport, ReadOnlyExchangesNeitherParseNorWriteTheState) {
  VX_CTRL_INFO info;
  DcmdVkiDpParams first(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, DpBuffer(info), 0, 0, 0);
  // This first exchange opens the port and loads the state, so both costs fall before the snapshot
  // is taken.
  ASSERT_EQ(0u, send(first, &id));
  emu::StateStats before = emu::stateStats();
  for (int i = 0; i < 100; ++i) {
    DcmdVkiDpParams req(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, DpBuffer(info), 0, 0, 0);
    ASSERT_EQ(0u, send(req, &id));
  }
  emu::StateStats after = emu::stateStats();
  EXPECT_EQ(before.loads, after.loads);
  EXPECT_EQ(before.saves, after.saves);
  EXPECT_EQ(before.accesses, after.accesses); // the id keeps its port, and the state, open
  // The counter has run since SetUp, so the first request and the 100 in the loop share one open.
  EXPECT_EQ(1u, emu::emulatorStats().opens);
}

TEST_F(VkiTransport, OemRecordThroughThePrivateRequest) {
  VX_MFC_OEM oem;
  std::memset(&oem, 0xEE, sizeof oem);
  DcmdVkiDpPrvParams req(VX_DCMD_CTRL_OEM_GET, 0, 0, 0, DpBuffer(oem), 0, 0, 0);
  ASSERT_EQ(0u, send(req, &id));
  EXPECT_EQ(2, oem.oem_type);
  EXPECT_EQ(0, oem.reserved_3[20]);
}

TEST_F(VkiTransport, BusyTenTimesAnswers250AfterTenSleeps) {
  // The fault has no count and does not wear out, so every attempt meets a busy controller.
  machine.addFault({{"port", 1}, {"action", "busy"}});
  uint64_t clockBefore = machine.state()["clock"]["offset_ms"];
  VX_CTRL_INFO info;
  DcmdVkiDpParams req(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, DpBuffer(info), 0, 0, 0);
  EXPECT_EQ(250u, send(req, &id));
  EXPECT_EQ(10u, emu::emulatorStats().exchanges);
  EXPECT_EQ(10u, emu::emulatorStats().sleeps);
  // Each of the ten busy answers is followed by a sleep of 1000 ms, the last one included. The
  // sleeps advance the emulated clock, which is why its offset grows by the same 10000.
  EXPECT_EQ(10000u, emu::emulatorStats().sleptMilliseconds);
  EXPECT_EQ(clockBefore + 10000, machine.state()["clock"]["offset_ms"].get<uint64_t>());
  // The caller sees 250, but the recorded error keeps the busy status itself: 0x02010000 plus
  // 0xAA, which is 170.
  EXPECT_EQ(0x020100AAu, getLastError());
}

TEST_F(VkiTransport, BusyTwiceThenSuccessTakesThreeExchanges) {
  machine.addFault({{"port", 1}, {"action", "busy"}, {"count", 2}});
  VX_CTRL_INFO info = {};
  DcmdVkiDpParams req(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, DpBuffer(info), 0, 0, 0);
  EXPECT_EQ(0u, send(req, &id));
  // Two busy answers use up the fault and the third exchange succeeds. Sleeps follow only the busy
  // ones, hence 2.
  EXPECT_EQ(3u, emu::emulatorStats().exchanges);
  EXPECT_EQ(2u, emu::emulatorStats().sleeps);
  EXPECT_EQ(0x1FC4, info.pci_vendor_id);
}

TEST_F(VkiTransport, BusyIsNotRetriedForOtherRequests) {
  machine.addFault({{"port", 1}, {"action", "busy"}});
  uint8_t reply[4];
  DriverVkiDPParams req(VX_DRIVER_CTRL_PROBE, 0, 0, 0, DpBuffer(reply), 0, 0, 0);
  // A driver command gets the busy status 170 back at once, where a DCMD would be repeated and end
  // in 250.
  EXPECT_EQ(170u, send(req, &id));
  EXPECT_EQ(1u, emu::emulatorStats().exchanges);
}

TEST_F(VkiTransport, UnansweredThreeTimesAnswers1AndLeavesTheBuffer) {
  machine.addFault({{"port", 1}, {"action", "unanswered"}, {"count", 5}});
  uint8_t info[2384];
  std::memset(info, 0x5A, sizeof info);
  DcmdVkiDpParams req(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, DpBuffer(info), 0, 0, 0);
  EXPECT_EQ(1u, send(req, &id));
  EXPECT_EQ(3u, emu::emulatorStats().exchanges);
  for (uint8_t b : info) {
    ASSERT_EQ(0x5A, b);
  }
  // Three attempts used three of the fault's five uses. A remainder of 2 shows that the retry
  // stopped there.
  EXPECT_EQ(2u, machine.state()["faults"][0]["count"].get<unsigned>());
  EXPECT_EQ(0u, getLastError());
}

TEST_F(VkiTransport, DeviceCallErrorIsAnsweredAndRecordedWithBit1) {
  machine.addFault({{"port", 1}, {"action", "os_error"}, {"error", 5}, {"count", 1}});
  uint8_t reply[4];
  DriverVkiDPParams req(VX_DRIVER_CTRL_PROBE, 0, 0, 0, DpBuffer(reply), 0, 0, 0);
  EXPECT_EQ(5u, send(req, &id));
  // The caller gets the plain system error 5, while the recorded value has bit 1 set as well: 5 |
  // 2 is 7.
  EXPECT_EQ(7u, getLastError());
}

TEST_F(VkiTransport, FirmwareStatusIsRecordedExceptTheEndOfADriveListQuery) {
  machine.addFault({{"opcode", emu::hexText(VX_DCMD_PD_LIST_QUERY)}, {"action", "status"}, {"status", 2}});
  machine.addFault({{"opcode", emu::hexText(VX_DCMD_PD_GET_INFO)}, {"action", "status"}, {"status", 2}});
  uint8_t list[32];
  DcmdVkiDpParams query(VX_DCMD_PD_LIST_QUERY, 0, 0, 0, DpBuffer(list), 0, 0, 0);
  EXPECT_EQ(2u, send(query, &id));
  // Status 2 is how a drive list query ends, so the caller receives it but no error is recorded.
  // The same status for another opcode is recorded below as 0x02010000 + 2.
  EXPECT_EQ(0u, getLastError());
  uint8_t pd[512];
  DcmdVkiDpParams info(VX_DCMD_PD_GET_INFO, 0, 0, 0, DpBuffer(pd), 0, 0, 0);
  EXPECT_EQ(2u, send(info, &id));
  EXPECT_EQ(0x02010002u, getLastError());
}

TEST_F(VkiTransport, StatusResetNeededStillFillsTheBuffer) {
  machine.addFault({{"action", "reply"}, {"status", 0x59}, {"fill", 0xA5}});
  uint8_t info[2384] = {};
  DcmdVkiDpParams req(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, DpBuffer(info), 0, 0, 0);
  // A non-zero status does not always mean that the buffer is untouched: 0x59 is returned and the
  // reply's data is still copied in full, with no error recorded.
  EXPECT_EQ(0x59u, send(req, &id));
  for (uint8_t b : info) {
    ASSERT_EQ(0xA5, b);
  }
  EXPECT_EQ(0u, getLastError());
}

TEST_F(VkiTransport, PowerStateStatusCopiesDataOnlyWithADirection) {
  // Without a count the fault also answers the second request, so the two differ in their opcode
  // and buffer, not in the status they get.
  machine.addFault({{"action", "reply"}, {"status", 0x55}, {"fill", 0x11}});
  uint8_t bios[64] = {};
  DcmdVkiDpParams withData(VX_DCMD_CTRL_BIOS_DATA_GET, 0, 0, 0, DpBuffer(bios), 0, 0, 0);
  EXPECT_EQ(0x55u, send(withData, &id));
  EXPECT_EQ(0x11, bios[63]);
  EXPECT_EQ(0u, getLastError());
  DcmdVkiDpParams noData(VX_DCMD_CTRL_ALARM_ENABLE, 0, 0, 0, nullptr, 0, 0, 0);
  EXPECT_EQ(0x55u, send(noData, &id));
  // With no data to deliver, 0x55 counts as a failure and is recorded. The request above, which
  // did receive data, left the last error at 0.
  EXPECT_EQ(0x02010055u, getLastError());
}

TEST_F(VkiTransport, SmpCopiesTheReturnedLengthBoundedByTheResponse) {
  struct Case {
    uint32_t returned;
    uint32_t copied;
  } cases[] = {{0, 1032}, {2000, 1032}, {100, 100}, {1032, 1032}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.returned);
    // Replaces the whole fault list, so the previous round's reply cannot answer this one. The
    // returned length is written to offset 20 of the frame.
    machine.edit([&](nlohmann::json &m) {
      m["faults"] = nlohmann::json::array(
          {{{"frame", 7}, {"action", "reply"}, {"fill", 0x77}, {"frame_u32", {{"20", c.returned}}}}});
    });
    uint8_t request[12] = {0x40, 0x10};
    // The 68 bytes beyond the stated 1032 stay zero and would reveal a copy that runs too far.
    std::vector<uint8_t> response(1100, 0);
    SMPVkiDpParams smp(7, 0x500605B0000272BFull, 3, DpBuffer(request),
                       DpBuffer(response.data(), 1032), 12, 1032, 0x10, 0x40, 0, 0, 0);
    EXPECT_EQ(0u, send(smp, &id));
    for (uint32_t i = 0; i < response.size(); ++i) {
      ASSERT_EQ(i < c.copied ? 0x77 : 0, response[i]) << i;
    }
  }
}

TEST_F(VkiTransport, NvmeCopiesWhatTheReplyReports) {
  // Offset 24 held the requested 4096 bytes. The reply overwrites it with 512, and that is how
  // much gets copied.
  machine.addFault({{"frame", 9}, {"action", "reply"}, {"fill", 0x33}, {"frame_u32", {{"24", 512}}}});
  uint8_t command[212] = {0x06};
  std::vector<uint8_t> data(4096, 0);
  NvmeVkiDpParams nvme(9, 2, 212, DpBuffer(command), 4096, DpBuffer(data.data(), 4096), 2, 50, 0,
                       nullptr, 0, 0);
  EXPECT_EQ(0u, send(nvme, &id));
  for (uint32_t i = 0; i < data.size(); ++i) {
    ASSERT_EQ(i < 512 ? 0x33 : 0, data[i]) << i;
  }
}

TEST_F(VkiTransport, PassThroughFramesReachTheDriverIntact) {
  // A request the driver could not lay out would fail the device call (87) instead of being
  // answered: neither the SCSI nor the SATA pass-through has a device 5 (12).
  uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
  uint8_t inquiry[36];
  DcdbVkiDpParams dcdb(4, 5, 0, 6, cdb, 36, DpBuffer(inquiry), 2, 0, nullptr, 0, 0);
  EXPECT_EQ(12u, send(dcdb, &id));
  uint8_t fis[20] = {0x27, 0x80, 0xEC};
  uint8_t replyFis[20];
  uint8_t identify[512];
  StpVkiDpParams stp(8, 5, 0, fis, 20, DpBuffer(replyFis), 512, DpBuffer(identify), 2, 0, 0,
                     nullptr, 0, 0);
  EXPECT_EQ(12u, send(stp, &id));
  // The last error is the status 12, or 0x0C, added to 0x02010000.
  EXPECT_EQ(0x0201000Cu, getLastError());
}

TEST_F(VkiTransport, LibraryRequestsAreNotCarried) {
  VkiDataProvider *vki = VkiDataProvider::getInstance(0);
  TypeFourRequest request;
  EXPECT_EQ(0xFFFFFFFFu, vki->process(&request));
  EXPECT_FALSE(vki->isSupported(DP_TARNLIB_CMD));
  // Type 4 is missing from this list because it is the library request refused above.
  for (uint32_t type : {0u, 1u, 2u, 3u, 5u, 6u}) {
    EXPECT_TRUE(vki->isSupported(type)) << type;
  }
  EXPECT_FALSE(vki->isSupported(7));
  EXPECT_EQ(0u, emu::emulatorStats().exchanges);
}

TEST_F(VkiTransport, PortThatCannotBeOpenedAnswers1WithoutAnExchange) {
  WindowsCtrlId absent(0, 0, 0, 0, "\\\\.\\scsi7:", 0);
  uint8_t reply[4];
  DriverVkiDPParams req(VX_DRIVER_CTRL_PROBE, 0, 0, 0, DpBuffer(reply), 0, 0, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(1u, send(req, &absent));
  // A null id takes the same path as a port that does not exist: code 1, and the message printed
  // once more. That is why the captured text holds it twice.
  EXPECT_EQ(1u, send(req, nullptr));
  EXPECT_EQ("\n Invalid device handle. \n\n Invalid device handle. \n",
            testing::internal::GetCapturedStdout());
  EXPECT_EQ(0u, emu::emulatorStats().exchanges);
  EXPECT_EQ(0u, getLastError());
}

// A length from the opcode table (or the caller) larger than the caller's buffer is refused
// before anything is sent, and the buffer is left as it was.
TEST_F(VkiTransport, LengthsLargerThanTheBufferAreRefused) {
  uint8_t small[100];
  std::memset(small, 0x5A, sizeof small);
  // This opcode's length comes from the table and is far more than the 100 bytes offered.
  DcmdVkiDpParams info(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, DpBuffer(small), 0, 0, 0);
  EXPECT_EQ(122u, send(info, &id));
  // The caller's 8 matches the buffer's 8, yet the request is refused, so for this opcode the
  // check is not made against the caller's figure.
  DcmdVkiDpParams unlisted(0x0F000000, 0, 0, 0, DpBuffer(small, 8), 8, 0, 0);
  EXPECT_EQ(122u, send(unlisted, &id));
  // Here the caller's own 4096 is compared with the 100 bytes of room.
  DcmdVkiDpParams callerLength(VX_DCMD_CTRL_TTY_READ, 0, 0, 0, DpBuffer(small), 4096, 0, 0);
  EXPECT_EQ(122u, send(callerLength, &id));
  // A null buffer has a capacity of 0, so an opcode that returns data cannot be sent with it.
  DcmdVkiDpParams noBuffer(VX_DCMD_CTRL_BIOS_DATA_GET, 0, 0, 0, nullptr, 0, 0, 0);
  EXPECT_EQ(122u, send(noBuffer, &id));
  uint8_t response[16];
  uint8_t request[12] = {};
  // The stated response length of 1032 is checked against the 16 bytes really there.
  SMPVkiDpParams smp(7, 1, 3, DpBuffer(request), DpBuffer(response), 12, 1032, 0, 0, 0, 0, 0);
  EXPECT_EQ(122u, send(smp, &id));
  for (uint8_t b : small) {
    ASSERT_EQ(0x5A, b);
  }
  EXPECT_EQ(0u, emu::emulatorStats().exchanges);
  // Without data movement nothing can overrun: a request with no direction needs no buffer.
  DcmdVkiDpParams noDirection(VX_DCMD_CTRL_HA_SET, 0, 0, 0, nullptr, 0, 0, 0);
  EXPECT_EQ(0u, send(noDirection, &id)); // sent, and taken by this firmware
  EXPECT_EQ(1u, emu::emulatorStats().exchanges);
}

TEST_F(VkiTransport, UnknownFrameCommandIsNotSent) {
  uint8_t cdb[6] = {};
  // The first argument becomes the frame command. The other DCDB requests use 3 or 4. With 6 the
  // answer is 87 and nothing is sent.
  DcdbVkiDpParams odd(6, 0, 0, 6, cdb, 0, nullptr, 0, 0, nullptr, 0, 0);
  EXPECT_EQ(87u, send(odd, &id));
  EXPECT_EQ(0u, emu::emulatorStats().exchanges);
}

// Two processes that change the machine at once (each exchange here uses up one use of a
// fault) lose none of each other's changes.
TEST_F(VkiTransport, TwoProcessesExchangingAtOnceLoseNothing) {
  constexpr int kPerProcess = 150;
  // One shared fault has exactly as many uses as the two processes make exchanges, 2 * 150 = 300.
  // If one process overwrote the other's update, some uses would be left at the end.
  machine.addFault({{"action", "status"}, {"status", 12}, {"count", 2 * kPerProcess}});
  auto child = [&] {
    // Each process opens the port through its own id instead of sharing the fixture's.
    WindowsCtrlId port = raidPort();
    for (int i = 0; i < kPerProcess; ++i) {
      uint8_t reply[4];
      DriverVkiDPParams req(VX_DRIVER_CTRL_PROBE, 0, 0, 0, DpBuffer(reply), 0, 0, 0);
      // Any answer but 12 means that this exchange did not meet the fault, so the process reports
      // failure.
      if (send(req, &port) != 12) {
        return 1;
      }
    }
    return 0;
  };
  EXPECT_TRUE(test_support::inTwoProcesses(child));
  EXPECT_TRUE(machine.state()["faults"].empty());
  VX_CTRL_INFO info;
  // With the fault used up, an ordinary exchange must succeed, which shows that the state is still
  // readable after the concurrent writes.
  DcmdVkiDpParams req(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, DpBuffer(info), 0, 0, 0);
  EXPECT_EQ(0u, send(req, &id));
}

}  // namespace vki_transport_test
