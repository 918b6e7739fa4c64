/*
 * Checks when a spin-up request is sent for drive 14 of the emulated RAID controller, what it
 * contains and how often it is repeated. The tests change the drive or controller in the machine's
 * JSON, call spinUp through the model, and compare the returned status with the requests the
 * emulator traced. Tracing has to be started before the call under test, since the helper that
 * collects spin-ups reads only that trace.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "emu/emulator.h"
#include "emu/request_trace.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "tests/data/data_test_support.h"
#include "wire/vki/opcodes.h"

namespace pd_spin_up_test {

namespace {

using nlohmann::json;

class PdSpinUp : public ::testing::Test {
 protected:
  // Applies the change to drive 14 alone. If the machine has no such drive, nothing is changed and
  // no error is raised.
  void setDrive(const std::function<void(json &)> &change) {
    machine.edit([&change](json &m) {
      for (json &d : test_support::raidController(m)["drives"]) {
        if (d["device_id"] == 14) change(d);
      }
    });
  }
  PhysicalDevice *drive() { return RaidManager::getInstance(controller.get())->getRmData()->getPd(14); }
  // Filters by opcode, so other requests made on the way, such as those for looking up the drive,
  // do not disturb the counts.
  std::vector<emu::TracedRequest> spinUps() {
    std::vector<emu::TracedRequest> found;
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      if (r.opcode == VX_DCMD_PD_SPINUP) found.push_back(r);
    }
    return found;
  }

  test_support::EmulatedMachine machine;
  test_support::TestController controller;
};

TEST_F(PdSpinUp, ASpunDownDriveIsSpunUpWithItsOwnRequest) {
  setDrive([](json &d) { d["power_state"] = 1; });
  emu::startRequestTrace();
  EXPECT_EQ(0u, drive()->spinUp());
  const std::vector<emu::TracedRequest> sent = spinUps();
  emu::stopRequestTrace();
  ASSERT_EQ(1u, sent.size());
  ASSERT_EQ(12u, sent[0].dataLength);
  // Little-endian fields: the 12 at offset 0 equals the length of the data, and the 14 at offset
  // 10 is the device ID.
  const std::vector<uint8_t> expected = {12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 14, 0};
  EXPECT_EQ(expected, std::vector<uint8_t>(sent[0].sent.begin(), sent[0].sent.end()));
  json state = machine.state();
  for (const json &d : test_support::raidController(state)["drives"]) {
    if (d["device_id"] == 14) {
      // The emulator drops power_state once the drive has been spun up, so its absence shows that
      // the request took effect.
      EXPECT_FALSE(d.contains("power_state"));
    }
  }
}

TEST_F(PdSpinUp, NothingIsSentWhenNoSpinUpIsNeeded) {
  // A spun-up drive; then a controller that does not ask for spun-up drives (bit 9 clear).
  emu::startRequestTrace();
  EXPECT_EQ(0u, drive()->spinUp());
  EXPECT_TRUE(spinUps().empty());
  setDrive([](json &d) { d["power_state"] = 1; });
  // The digit D in 0x001FED07 holds bits 11 to 8 as 1101, which leaves bit 9 clear. The drive is
  // spun down at this point, so only the controller's word can hold the request back.
  machine.edit([](json &m) { test_support::raidController(m)["pd_operations"] = "0x001FED07"; });
  EXPECT_EQ(0u, drive()->spinUp());
  EXPECT_TRUE(spinUps().empty());
  emu::stopRequestTrace();
}

TEST_F(PdSpinUp, ABusyControllerIsAskedAgainButNotForEver) {
  setDrive([](json &d) { d["power_state"] = 1; });
  // Two busy answers are used up by the first two attempts and the third succeeds, which makes
  // three requests.
  machine.addFault({{"opcode", "0x020D0200"}, {"action", "status"}, {"status", 85}, {"count", 2}});
  emu::startRequestTrace();
  EXPECT_EQ(0u, drive()->spinUp());
  EXPECT_EQ(3u, spinUps().size());
  machine.addFault({{"opcode", "0x020D0200"}, {"action", "status"}, {"status", 86}});
  emu::startRequestTrace();
  // Without a count the fault keeps answering, so the retries have to end by themselves and hand
  // the last status to the caller.
  EXPECT_EQ(86u, drive()->spinUp());
  EXPECT_EQ(12u, spinUps().size());
  emu::stopRequestTrace();
}

}  // namespace

}  // namespace pd_spin_up_test
