// A firmware command's change is saved before it is answered: a save that fails answers the
// command as failed, leaves the file as it was (no temporary beside it) and the machine in
// memory as the file holds it. Temporaries of processes that are gone are removed.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "emu/emulator.h"
#include "emu/state.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/files.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace state_save_test {

using test_support::EmulatedMachine;
using test_support::fileText;

namespace {

const char kFlashOpen[] = "0x010F0100";

// Opens a flash transaction of 64 KiB: a firmware command that changes the controller.
test_support::DcmdAnswer openFlash() {
  return test_support::sendRawDcmd(VX_DCMD_CTRL_FLASH_FW_OPEN, {0x00, 0x00, 0x01, 0x00}, 0);
}

bool transactionOpen() {
  bool open = false;
  EXPECT_TRUE(emu::withMachine([&](nlohmann::json &m) {
    open = m["ports"][1]["controller"].contains("flash_transaction");
    return false;
  }));
  return open;
}

// The built-in machine with these faults, written as another program would: through the
// emulator each save would meet them.
void writeFaulty(EmulatedMachine &machine, const std::vector<nlohmann::json> &faults) {
  machine.writeFile(nlohmann::json({{"extends", "default"}, {"faults", faults}}).dump());
}

// The names in the machine's folder beside the state file and its lock.
std::vector<std::string> leftBeside(const EmulatedMachine &machine) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(machine.folder())) {
    const std::string name = entry.path().filename().string();
    if (name != "emulator.json" && name != "emulator.json.lock") names.push_back(name);
  }
  return names;
}

// Runs body in a child process; its exit status.
template <class Body> int inChild(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

} // namespace

TEST(EmulatorSave, AChangeTheSaveCannotKeepIsAnsweredFailedAndForgotten) {
  struct Case {
    const char *step;
    int error;
    const char *why;
  };
  const Case cases[] = {
      {"open", EACCES, "cannot be written: Permission denied"},
      {"write", ENOSPC, "cannot be written: No space left on device"},
      {"close", EIO, "cannot be written: Input/output error"},
      {"rename", EIO, "cannot be replaced: Input/output error"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.step);
    EmulatedMachine machine;
    writeFaulty(machine, {{{"port", 1}, {"opcode", kFlashOpen}, {"action", "save_error"},
                           {"step", c.step}, {"errno", c.error}}});
    const std::string before = fileText(machine.path());
    uint64_t session = 0;
    ASSERT_TRUE(emu::beginMachineSession(&session));
    const test_support::DcmdAnswer a = openFlash();
    EXPECT_EQ(0u, a.error);
    EXPECT_EQ(kFwFlashError, a.status);
    EXPECT_NE(std::string::npos, emu::stateError().find(c.why)) << emu::stateError();
    // Within the session too the controller holds what the file holds.
    EXPECT_FALSE(transactionOpen());
    emu::endMachineSession(session);
    EXPECT_EQ(before, fileText(machine.path()));
    EXPECT_EQ(std::vector<std::string>(), leftBeside(machine));
  }
}

// The fault acts on the saves of the exchanges it matches; one without matching members on
// every save, the machine's own at the end of a session too.
TEST(EmulatorSave, ASaveFaultFailsTheSavesItMatches) {
  EmulatedMachine machine;
  writeFaulty(machine, {{{"port", 1}, {"opcode", "0x010F0400"}, {"action", "save_error"}}});
  EXPECT_EQ(0, openFlash().status);
  EXPECT_TRUE(machine.state()["ports"][1]["controller"].contains("flash_transaction"));
  // "after" lets saves pass, each one counted in what it saves.
  writeFaulty(machine, {{{"action", "save_error"}, {"after", 1}}});
  EXPECT_EQ(0, openFlash().status);
  EXPECT_EQ(0, machine.state()["faults"][0]["after"].get<int>());
  const std::string before = fileText(machine.path());
  EXPECT_EQ(kFwFlashError, test_support::sendRawDcmd(VX_DCMD_CTRL_FLASH_FW_CLOSE, {}, 0).status);
  EXPECT_FALSE(emu::withMachine([](nlohmann::json &m) {
    m["clock"]["offset_ms"] = 5000;
    return true;
  }));
  EXPECT_EQ(before, fileText(machine.path()));
  // An entry that names a port leaves the machine's own saves alone.
  writeFaulty(machine, {{{"port", 1}, {"action", "save_error"}}});
  EXPECT_TRUE(emu::withMachine([](nlohmann::json &m) {
    m["clock"]["offset_ms"] = 5000;
    return true;
  }));
  EXPECT_EQ(5000, machine.state()["clock"]["offset_ms"].get<int>());
}

TEST(EmulatorSave, ASaveFaultThatCannotActIsTheDamagedFileError) {
  const char *const faults[] = {
      R"({"action": "save_error", "count": 1})",
      R"({"action": "save_error", "step": "flush"})",
      R"({"action": "save_error", "errno": 0})",
  };
  for (const char *fault : faults) {
    SCOPED_TRACE(fault);
    EmulatedMachine machine;
    writeFaulty(machine, {nlohmann::json::parse(fault)});
    const std::string before = fileText(machine.path());
    EXPECT_EQ(emu::kErrorStateUnusable, openFlash().error);
    EXPECT_NE(std::string::npos, emu::stateError().find("is damaged")) << emu::stateError();
    EXPECT_EQ(before, fileText(machine.path()));
  }
}

// A file system that refuses the write for real (here a file size limit): the same answer,
// and nothing left behind.
TEST(EmulatorSave, AWriteTheSystemRefusesFailsTheChange) {
  EmulatedMachine machine("default_machine.json");
  ASSERT_EQ(0u, test_support::tryOpenDevice("\\\\.\\scsi1:"));
  const std::string before = fileText(machine.path());
  const int rc = inChild([] {
    const struct rlimit limit = {4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    std::signal(SIGXFSZ, SIG_IGN);
    const test_support::DcmdAnswer a = openFlash();
    if (a.error != 0 || a.status != kFwFlashError) return 3;
    return emu::stateError().find("cannot be written: File too large") != std::string::npos ? 0 : 4;
  });
  EXPECT_EQ(0, rc);
  EXPECT_EQ(before, fileText(machine.path()));
  EXPECT_EQ(std::vector<std::string>(), leftBeside(machine));
}

// A process killed during its save leaves its temporary; the next process that takes the lock
// removes it, and leaves the temporary of a process still there and names of another form.
TEST(EmulatorSave, TemporariesOfProcessesThatAreGoneAreRemoved) {
  EmulatedMachine machine("default_machine.json");
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(gone, ::waitpid(gone, nullptr, 0));
  const std::string stale = machine.path() + ".tmp." + std::to_string(gone);
  const std::string living = machine.path() + ".tmp." + std::to_string(::getppid());
  const std::string other = machine.path() + ".tmp." + std::to_string(gone) + "x";
  for (const std::string &name : {stale, living, other}) std::ofstream(name) << "{\"ports\": [";
  const std::string folder = machine.path() + ".tmp.999999999";
  std::filesystem::create_directory(folder);
  ASSERT_EQ(0u, test_support::tryOpenDevice("\\\\.\\scsi1:"));
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(living));
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace state_save_test
