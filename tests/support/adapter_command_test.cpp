/*
 * Runs each command test with a library tap in place, and measures how many requests bare
 * discovery makes so that a fault can be set right behind them.
 */
#include "tests/support/adapter_command_test.h"

namespace test_support {

void AdapterCommandTest::SetUp() {
  CommandRun::SetUp();
  installLibraryTap();
}

void AdapterCommandTest::TearDown() {
  removeLibraryTap();
  CommandRun::TearDown();
}

nlohmann::json AdapterCommandTest::adapter(size_t port) { return adapterState(machine, port); }

void AdapterCommandTest::editAdapter(size_t port, const std::function<void(nlohmann::json &)> &change) {
  editAdapterState(machine, port, change);
}

uint64_t AdapterCommandTest::matchedByDiscovery(nlohmann::json fault) {
  const uint64_t plenty = 1000000;
  // The emulator counts `after` down by one per matching request, so a million leaves the fault
  // unfired. If 999995 is left after the run, discovery made 5 matching requests, and
  // `faultAfterDiscovery` lets 5 pass.
  fault["after"] = plenty;
  machine.edit([&](nlohmann::json &m) { m["faults"] = nlohmann::json::array({fault}); });
  run("/c1 show vpd");
  uint64_t left = plenty;
  machine.edit([&](nlohmann::json &m) {
    left = m["faults"][0]["after"].get<uint64_t>();
    m["faults"] = nlohmann::json::array();
  });
  return plenty - left;
}

void AdapterCommandTest::faultAfterDiscovery(nlohmann::json fault, int count) {
  fault["after"] = matchedByDiscovery(fault);
  if (count != 0) fault["count"] = count;
  machine.addFault(fault);
}

}  // namespace test_support
