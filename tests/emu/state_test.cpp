#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "emu/emulator.h"
#include "emu/state.h"
#include "tests/support/emulated_machine.h"

using test_support::EmulatedMachine;

namespace {

const char *kRaidPort = "\\\\.\\scsi1:";

// Runs body in a child process; answers its exit status.
template <class Body> int inChild(Body body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int rc = body();
    ::_exit(rc);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

} // namespace

TEST(EmulatorState, DefaultMachineIsCreatedOnFirstUse) {
  EmulatedMachine machine;
  EXPECT_FALSE(std::filesystem::exists(machine.path()));
  EXPECT_EQ(0u, test_support::tryOpenDevice(kRaidPort));
  ASSERT_TRUE(std::filesystem::exists(machine.path()));
  nlohmann::json state = machine.state();
  EXPECT_EQ("Vantorix VX-4240-16i", state["ports"][1]["controller"]["product_name"]);
}

TEST(EmulatorState, UnchangedFileIsParsedOnceAndNeverWritten) {
  EmulatedMachine machine("default_machine.json");
  ASSERT_EQ(0u, test_support::tryOpenDevice(kRaidPort));
  emu::StateStats before = emu::stateStats();
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(0u, test_support::tryOpenDevice(kRaidPort));
  }
  emu::StateStats after = emu::stateStats();
  EXPECT_EQ(before.loads, after.loads);
  EXPECT_EQ(before.saves, after.saves);
  EXPECT_EQ(before.accesses + 200, after.accesses);
}

TEST(EmulatorState, ChangeByAnotherProcessIsSeen) {
  EmulatedMachine machine("default_machine.json");
  ASSERT_EQ(emu::kErrorFileNotFound, test_support::tryOpenDevice("\\\\.\\scsi7:"));
  int rc = inChild([&] {
    machine.edit([](nlohmann::json &m) { m["ports"].push_back({{"port", 7}}); });
    return 0;
  });
  ASSERT_EQ(0, rc);
  EXPECT_EQ(0u, test_support::tryOpenDevice("\\\\.\\scsi7:"));
}

TEST(EmulatorState, ConcurrentProcessesLoseNoChange) {
  EmulatedMachine machine("default_machine.json");
  machine.edit([](nlohmann::json &m) { m["counter"] = 0; });
  constexpr int kPerProcess = 300;
  auto bump = [] {
    for (int i = 0; i < kPerProcess; ++i) {
      if (!emu::withMachine([](nlohmann::json &m) {
            m["counter"] = m["counter"].get<int>() + 1;
            return true;
          })) {
        return 1;
      }
    }
    return 0;
  };
  ASSERT_TRUE(test_support::inTwoProcesses(bump));
  EXPECT_EQ(2 * kPerProcess, machine.state()["counter"].get<int>());
}

TEST(EmulatorState, DamagedFilesAreClearErrorsNamingTheFile) {
  struct Case {
    const char *text;
    const char *why;
  } cases[] = {
      {"{ \"ports\": [ ", "is damaged"},
      {"", "is damaged"},
      {"[1, 2]", "top level must be an object"},
      {"{\"ports\": 5}", "\"ports\" must be an array"},
      {"{\"ports\": [{\"port\": \"seven\"}]}", "\"port\" must be an unsigned number"},
      {"{\"ports\": [{\"port\": 1}, {\"port\": 1}]}", "port 1 is listed twice"},
      {"{\"ports\": [{\"port\": 1, \"controller\": []}]}", "\"controller\" must be an object"},
      {"{\"extends\": \"other\"}", "\"extends\" must be \"default\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EmulatedMachine machine;
    machine.writeFile(c.text);
    testing::internal::CaptureStderr();
    EXPECT_EQ(emu::kErrorStateUnusable, test_support::tryOpenDevice(kRaidPort));
    std::string printed = testing::internal::GetCapturedStderr();
    const std::string &why = emu::stateError();
    EXPECT_NE(std::string::npos, why.find(machine.path())) << why;
    EXPECT_NE(std::string::npos, why.find(c.why)) << why;
    EXPECT_NE(std::string::npos, printed.find(machine.path())) << printed;
  }
}

TEST(EmulatorState, ExtendedFixtureIsTheDefaultMachineWithChanges) {
  EmulatedMachine machine;
  machine.writeFile(R"({"extends": "default", "note": "small"})");
  nlohmann::json state = machine.state();
  EXPECT_EQ("small", state["note"]);
  EXPECT_EQ("Vantorix VX-4240-16i", state["ports"][1]["controller"]["product_name"]);
}
