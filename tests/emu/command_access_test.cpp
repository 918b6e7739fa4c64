// What one command costs the emulated machine: discovery probes every port once (a port the
// machine does not have is answered from the machine read last, without the lock, while the
// file is unchanged), then each controller's port is opened once and the state locked and read
// once for the whole command, however many requests the command sends.
#include <gtest/gtest.h>

#include <fstream>

#include "access/windows_controller_mgmt.h"
#include "emu/emulator.h"
#include "emu/state.h"
#include "tarnlib/copy_trait.h"
#include "tests/commands/command_run.h"

namespace command_access_test {

namespace {

class CommandAccess : public command_test::CommandRun {};

TEST_F(CommandAccess, OneStateAccessAndOnePortOpenPerControllerAfterDiscovery) {
  std::ifstream in(test_support::fixturePath("two_controllers.json"));
  machine.setState(nlohmann::json::parse(in)); // ports 0, 1 and 3; RAID controllers on 1 and 3
  // A command naming one controller also asks the controller after it for its OEM code (the
  // run's terminology), which opens that port too. A command for a driver-found controller
  // starts no library copy: only the RAID side's discovery probes the ports.
  struct Case {
    const char *command;
    uint64_t controllers;
    uint64_t opened;
    bool libraries;
  } cases[] = {{"/c0 show", 1, 2, false}, {"/call show", 2, 2, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    emu::resetEmulatorStats();
    const emu::StateStats before = emu::stateStats();
    ASSERT_EQ(0, run(c.command)) << printed;
    const emu::EmulatorStats stats = emu::emulatorStats();
    const emu::StateStats after = emu::stateStats();
    // The RAID side probes its ports, then each library copy probes its own range.
    const uint64_t passes = c.libraries ? 3 : 1;
    const uint64_t probedPorts =
        WindowsControllerExplorer::kPortCount +
        (c.libraries ? tarnlib::ItCopy::kPortCount + tarnlib::Ir3Copy::kPortCount : 0);
    EXPECT_GT(stats.exchanges, 20u) << "many requests";
    EXPECT_EQ(3u * passes + c.opened, stats.opens) << "each discovery opens the three ports";
    const uint64_t consulted =
        after.accesses + after.unlocked - before.accesses - before.unlocked;
    // The RAID side's sweep holds the ports it found until it ends: the two found after the
    // first are opened within its session, consulting nothing anew.
    const uint64_t heldBySweep = 2;
    EXPECT_LE(consulted, probedPorts + c.controllers);
    EXPECT_GE(consulted, probedPorts + 1 - heldBySweep);
    EXPECT_LE(after.accesses - before.accesses, 3u * passes + c.controllers)
        << "only the ports that exist take the lock";
    EXPECT_EQ(before.reads, after.reads) << "the unchanged file is not read again";
    EXPECT_EQ(before.saves, after.saves);
  }
}

} // namespace

}  // namespace command_access_test
