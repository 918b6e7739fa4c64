// The fixture of the command tests on the emulated IT and IR3 adapters: each test runs its
// commands in-process on a private machine (the built-in one unless the test sets another:
// the RAID controller "/c0", the IT adapter "/c1" on port 2 and the IR3 adapter "/c2" on port
// 3, each port at its number in the machine's list), sees the blocks the system hands the
// library through the library's tap, and places faults behind what discovery asks.
//
//   class ItShow : public test_support::AdapterCommandTest {};
//   TEST_F(ItShow, ...) {
//     faultAfterDiscovery({{"port", kItPort}, {"mpi_function", "config"}, {"page", 9},
//                          {"page_number", 0}, {"action", "os_error"}});
//     run("/c1 show");
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <nlohmann/json.hpp>

#include "tests/commands/command_run.h"
#include "tests/support/library_machine_test.h"
#include "tests/support/library_tap.h"

namespace test_support {

class AdapterCommandTest : public command_test::CommandRun, public LibraryAdapterNames {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The adapter of the port as the emulator holds it now, and a change of it (as another
  // program would make it).
  nlohmann::json adapter(size_t port = kItPort);
  void editAdapter(size_t port, const std::function<void(nlohmann::json &)> &change);

  // How many requests the fault matches while a command finds the adapters (a run whose own
  // work reads only manufacturing page 1), and the fault placed for the command's own
  // requests: the ones discovery makes pass (count 0: every one after them). Both drop the
  // machine's other faults.
  uint64_t matchedByDiscovery(nlohmann::json fault);
  void faultAfterDiscovery(nlohmann::json fault, int count = 0);
};

}  // namespace test_support
