// What the controller summary asks of the controller: each record once per command, however
// many sections and rows need it; only the progress records are read per drive or virtual
// drive.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "access/vki_data_provider.h"
#include "access/vki_requests.h"
#include "tests/commands/command_run.h"
#include "wire/vki/frame.h"
#include "wire/vki/opcodes.h"

namespace summary_requests_test {

namespace {

using command_test::CommandRun;

// Requests by opcode, first mailbox word and data length, as the driver received them.
struct Request {
  uint32_t opcode, mailbox, length;
  bool operator<(const Request &o) const {
    return std::tie(opcode, mailbox, length) < std::tie(o.opcode, o.mailbox, o.length);
  }
};

std::map<Request, int> &sent() {
  static std::map<Request, int> requests;
  return requests;
}

void count(const VkiDpParams &request, uint32_t) {
  const VkiFrame *frame = request.getFrame();
  if (frame->getU8(vki_wire::kFrameCmd) != VKI_FRAME_DCMD) return;
  ++sent()[{frame->getU32(vki_wire::kDcmdOpcode), frame->getU32(vki_wire::kDcmdMailbox),
            request.getDataLength()}];
}

class SummaryRequests : public CommandRun {
 protected:
  void SetUp() override {
    CommandRun::SetUp();
    sent().clear();
    previous_ = setVkiExchangeObserver(count);
  }
  void TearDown() override {
    setVkiExchangeObserver(previous_);
    CommandRun::TearDown();
  }
  int timesSent(uint32_t opcode) const {
    int n = 0;
    for (const auto &entry : sent()) {
      if (entry.first.opcode == opcode) n += entry.second;
    }
    return n;
  }

 private:
  VkiExchangeObserver previous_ = nullptr;
};

TEST_F(SummaryRequests, EachRecordOncePerCommand) {
  ASSERT_EQ(0, run("/c0 show")) << printed;
  // The controller's own records: once in the command, once more in discovery at most.
  for (uint32_t opcode : {VX_DCMD_CTRL_GET_INFO, VX_DCMD_CTRL_OEM_GET}) {
    SCOPED_TRACE(opcode);
    EXPECT_LE(timesSent(opcode), 2);
  }
  // Per drive, per virtual drive, the lists and the configuration: the same request is never
  // sent twice. (Discovery reads the driver's PCI record its own way; the battery status is
  // read fresh.)
  for (const auto &entry : sent()) {
    const uint32_t opcode = entry.first.opcode;
    if (opcode == VX_DCMD_CTRL_GET_INFO || opcode == VX_DCMD_CTRL_OEM_GET ||
        opcode == VX_DCMD_BBU_GET_STATUS || opcode == VX_DRIVER_CTRL_INFO_GET) {
      continue;
    }
    EXPECT_EQ(1, entry.second) << std::hex << opcode << " mailbox " << entry.first.mailbox;
  }
  EXPECT_EQ(8, timesSent(VX_DCMD_PD_GET_INFO)) << "one per drive";
  EXPECT_EQ(2, timesSent(VX_DCMD_LD_GET_INFO)) << "one per virtual drive";
}

} // namespace

}  // namespace summary_requests_test
