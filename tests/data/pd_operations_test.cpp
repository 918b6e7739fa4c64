// The drive operations' requests: which opcode, which mailbox bytes, what is refused unsent.
#include <gtest/gtest.h>

#include <vector>

#include "data/drive/pd_data_vki.h"
#include "emu/request_trace.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "tests/data/data_test_support.h"
#include "wire/vki/opcodes.h"

namespace pd_operations_test {

namespace {

using test_support::EmulatedMachine;
using test_support::TestController;

// The trace starts in SetUp, after the machine and the controller have been constructed, so their
// own requests are not recorded. A test can therefore expect exactly one request for each
// operation it calls.
struct PdOperations : testing::Test {
  EmulatedMachine machine{"default_machine.json"};
  TestController controller;
  PdDataVki drive(uint16_t deviceId) { return PdDataVki(controller.get(), new PdIdVki(0xFF, 0xFF, deviceId, 0xFFFF)); }
  // The mailboxes of the requests with the opcode since the trace started.
  std::vector<std::vector<uint8_t>> sent(uint32_t opcode) {
    // The mailboxes are copied in the order they were sent, so index 0 is the first request with
    // that opcode.
    std::vector<std::vector<uint8_t>> found;
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      if (r.opcode == opcode) found.push_back(r.mailbox);
    }
    return found;
  }
  void SetUp() override { emu::startRequestTrace(); }
  void TearDown() override { emu::stopRequestTrace(); }
};

TEST_F(PdOperations, MailboxesNameTheDriveAsEachRequestWantsIt) {
  PdDataVki pd = drive(14);  // unconfigured
  PdDataVki source = drive(8);
  ASSERT_EQ(0u, pd.startLocate(0x1234));
  ASSERT_EQ(1u, sent(VX_DCMD_PD_LOCATE_START).size());
  // Numbers are little-endian: the device id 14 is 14, 0 and the argument 0x1234 is 34 12 in bytes
  // 2-3.
  const std::vector<uint8_t> locate = {14, 0, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(locate, sent(VX_DCMD_PD_LOCATE_START)[0]);

  // The flag is 5 on purpose: byte 7 carries 1, so a nonzero flag is reduced to 1 and not passed
  // through.
  uint8_t flag = 5;
  pd.startSanitize(0x42, &flag);
  ASSERT_EQ(1u, sent(VX_DCMD_PD_SECURE_ERASE_START).size());
  EXPECT_EQ(0x42, sent(VX_DCMD_PD_SECURE_ERASE_START)[0][4]);
  EXPECT_EQ(1, sent(VX_DCMD_PD_SECURE_ERASE_START)[0][7]);

  EXPECT_NE(0u, pd.suspendRebuild());  // nothing to pause: the firmware refuses it
  ASSERT_EQ(1u, sent(VX_DCMD_PD_REBUILD_SUSPEND_RESUME).size());
  // Suspend and resume share one opcode, and byte 4 tells them apart: 0 suspends, and 1 resumes,
  // as the copyback request below shows.
  EXPECT_EQ(0, sent(VX_DCMD_PD_REBUILD_SUSPEND_RESUME)[0][4]);
  pd.resumeCopyBack();
  ASSERT_EQ(1u, sent(VX_DCMD_PD_COPYBACK_SUSPEND_RESUME).size());
  EXPECT_EQ(1, sent(VX_DCMD_PD_COPYBACK_SUSPEND_RESUME)[0][4]);

  // The target is looked up in the manager's model, since startCopyBack takes a PhysicalDevice and
  // not an id.
  PhysicalDevice *target = RaidManager::getInstance(controller.get())->getRmData()->getPd(14);
  ASSERT_NE(nullptr, target);
  source.startCopyBack(target);
  ASSERT_EQ(1u, sent(VX_DCMD_PD_COPYBACK_START).size());
  const std::vector<uint8_t> copyback = sent(VX_DCMD_PD_COPYBACK_START)[0];
  EXPECT_EQ(14, copyback[0]);  // the target first
  EXPECT_EQ(8, copyback[4]);   // then this drive, the source

  pd.replaceMissingDrive(0x0102, 7);
  ASSERT_EQ(1u, sent(VX_DCMD_PD_MISSING_REPLACE).size());
  // The drive comes first as id and sequence number, then 0x0102 as 02 01 and 7 in byte 6.
  const std::vector<uint8_t> replace = {14, 0, 1, 0, 0x02, 0x01, 7, 0, 0, 0, 0, 0};  // sequence number 1
  EXPECT_EQ(replace, sent(VX_DCMD_PD_MISSING_REPLACE)[0]);
}

TEST_F(PdOperations, AStateChangeToTheSameStateIsRefusedUnsent) {
  PdDataVki pd = drive(8);  // online
  // The refusal needs the current state, so the object has to know it before it decides; the empty
  // trace proves the request was never sent.
  EXPECT_EQ(0xFFFFFFFFu, pd.setState(VX_PD_STATE_ONLINE));
  EXPECT_TRUE(sent(VX_DCMD_PD_STATE_SET).empty());
  ASSERT_EQ(0u, pd.setState(VX_PD_STATE_OFFLINE));
  ASSERT_EQ(1u, sent(VX_DCMD_PD_STATE_SET).size());
  EXPECT_EQ(VX_PD_STATE_OFFLINE, sent(VX_DCMD_PD_STATE_SET)[0][4]);
  uint16_t state = 0;
  // The whole trace is counted, not one opcode, so a read of any kind by getFwState would be
  // noticed.
  const size_t before = emu::requestTrace().size();
  ASSERT_EQ(0u, pd.getFwState(&state));
  EXPECT_EQ(VX_PD_STATE_OFFLINE, state);  // kept, not read again
  EXPECT_EQ(before, emu::requestTrace().size());
  // The drive is offline by now, and spinning it down is refused.
  EXPECT_EQ(0xFFFFFFFFu, pd.spinDown());
}

TEST_F(PdOperations, ADriveWhoseInformationCannotBeReadAnswersTheFailure) {
  // Drive 200 does not exist. Both operations need its information first, so they return that
  // failure and their own requests stay unsent; drive 14 below shows the same query going out.
  PdDataVki gone = drive(200);
  EXPECT_NE(0u, gone.queryPdInfo());
  EXPECT_TRUE(sent(VX_DCMD_PD_INFO_QUERY).empty());
  EXPECT_NE(0u, gone.RecoverLocked());
  EXPECT_TRUE(sent(VX_DCMD_PD_RECOVER_LOCKED).empty());
  PdDataVki pd = drive(14);
  EXPECT_EQ(0u, pd.queryPdInfo());
  ASSERT_EQ(1u, sent(VX_DCMD_PD_INFO_QUERY).size());
  EXPECT_EQ(14, sent(VX_DCMD_PD_INFO_QUERY)[0][0]);
}

}  // namespace

}  // namespace pd_operations_test
