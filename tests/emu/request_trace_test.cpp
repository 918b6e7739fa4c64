// The request trace: each exchange on a port with what the frame carried and what came back,
// and nothing while tracing is off.
#include <gtest/gtest.h>

#include <vector>

#include "emu/request_trace.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "wire/vki/frame.h"
#include "wire/vki/opcodes.h"

namespace request_trace_test {

using test_support::EmulatedMachine;
using test_support::sendRawDcmd;

// Three requests go out between start and stop, with one more on each side, so the count of three
// shows that only what lies between is traced. The refused request counts too.
TEST(RequestTrace, RecordsFrameMailboxLengthsAndStatus) {
  EmulatedMachine machine("default_machine.json");
  sendRawDcmd(VX_DCMD_CTRL_EVENT_GET_INFO, {}, 20);  // before the start: not traced
  emu::startRequestTrace();
  sendRawDcmd(VX_DCMD_CTRL_EVENT_COUNT, {7, 0, 0, 0, 0xFF, 0xFF, 0, 0xFE}, 4);
  sendRawDcmd(VX_DCMD_CTRL_EVENT_GET, {}, 100);  // refused: too short
  sendRawDcmd(VX_DCMD_CTRL_EVENT_CLEAR, {}, 0, true);
  // Taken before the stop, since afterwards the trace reads empty.
  const std::vector<emu::TracedRequest> trace = emu::requestTrace();
  emu::stopRequestTrace();
  sendRawDcmd(VX_DCMD_CTRL_EVENT_GET_INFO, {}, 20);
  EXPECT_TRUE(emu::requestTrace().empty());

  ASSERT_EQ(3u, trace.size());
  const emu::TracedRequest &count = trace[0];
  EXPECT_EQ(1u, count.port);
  EXPECT_EQ(vki_wire::IOCTL_SCSI_MINIPORT, count.controlCode);
  EXPECT_EQ(5, count.frameCmd);
  EXPECT_EQ(VX_DCMD_CTRL_EVENT_COUNT, count.opcode);
  // Eight mailbox bytes were given and twelve are recorded, the rest zero.
  EXPECT_EQ(std::vector<uint8_t>({7, 0, 0, 0, 0xFF, 0xFF, 0, 0xFE, 0, 0, 0, 0}), count.mailbox);
  EXPECT_EQ(4u, count.dataLength);
  EXPECT_EQ(0, count.status);
  ASSERT_EQ(4u, count.answered.size());
  // Both ends count: 5241 - 7 + 1 = 5235, put together from the two low bytes, lowest first.
  EXPECT_EQ(5235, count.answered[0] | count.answered[1] << 8) << "events 7 to 5241";
  EXPECT_EQ(0x03, trace[1].status);
  EXPECT_EQ(100u, trace[1].dataLength);
  EXPECT_EQ(0u, trace[2].dataLength);
  EXPECT_EQ(vki_wire::kFlagToDevice, trace[2].flags);
  EXPECT_EQ(0u, trace[2].systemError);
}

// The fault makes the exchange itself fail with error 21. The request is still traced, with that
// number as its system error and a status of -1, which cannot be taken for the 0 of success.
TEST(RequestTrace, FailedExchangesCarryTheirError) {
  EmulatedMachine machine("default_machine.json");
  machine.addFault({{"port", 1}, {"opcode", "0x01040100"}, {"action", "os_error"}, {"error", 21}});
  emu::startRequestTrace();
  sendRawDcmd(VX_DCMD_CTRL_EVENT_GET_INFO, {}, 20);
  const std::vector<emu::TracedRequest> trace = emu::requestTrace();
  emu::stopRequestTrace();
  ASSERT_EQ(1u, trace.size());
  EXPECT_EQ(21u, trace[0].systemError);
  EXPECT_EQ(-1, trace[0].status);
}

}  // namespace request_trace_test
