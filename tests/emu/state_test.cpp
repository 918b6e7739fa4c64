#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "emu/emulator.h"
#include "emu/state.h"
#include "emu/vki/events/event_log.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "tests/support/files.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/opcodes.h"

namespace state_test {

using test_support::EmulatedMachine;

namespace {

const char *kRaidPort = "\\\\.\\scsi1:";

// What the tests that count their own changes keep, where no reader looks: a member of the
// port of another vendor's driver (the machine's top holds only its own members).
nlohmann::json &counter(nlohmann::json &m) { return m["ports"][0]["counter"]; }
int counted(const nlohmann::json &m) { return m.at("ports").at(0).at("counter").get<int>(); }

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
  // Asked again while the file is unchanged, the missing port is answered without the lock.
  const emu::StateStats before = emu::stateStats();
  ASSERT_EQ(emu::kErrorFileNotFound, test_support::tryOpenDevice("\\\\.\\scsi7:"));
  EXPECT_EQ(before.accesses, emu::stateStats().accesses);
  EXPECT_EQ(before.unlocked + 1, emu::stateStats().unlocked);
  int rc = inChild([&] {
    machine.edit([](nlohmann::json &m) { m["ports"].push_back({{"port", 7}}); });
    return 0;
  });
  ASSERT_EQ(0, rc);
  EXPECT_EQ(0u, test_support::tryOpenDevice("\\\\.\\scsi7:"));
}

TEST(EmulatorState, ConcurrentProcessesLoseNoChange) {
  EmulatedMachine machine("default_machine.json");
  machine.edit([](nlohmann::json &m) { counter(m) = 0; });
  constexpr int kPerProcess = 300;
  auto bump = [] {
    for (int i = 0; i < kPerProcess; ++i) {
      if (!emu::withMachine([](nlohmann::json &m) {
            counter(m) = counter(m).get<int>() + 1;
            return true;
          })) {
        return 1;
      }
    }
    return 0;
  };
  ASSERT_TRUE(test_support::inTwoProcesses(bump));
  EXPECT_EQ(2 * kPerProcess, counted(machine.state()));
}

// A child forked while its parent holds a session (its lock and a document not yet saved)
// is a process of its own: it waits for the parent's lock instead of taking the session for
// its own, however often the parent asked the emulator before the fork.
TEST(EmulatorState, AChildForkedInsideASessionDoesNotTakeItsParentsForItsOwn) {
  EmulatedMachine machine("default_machine.json");
  machine.edit([](nlohmann::json &m) { counter(m) = 0; });
  uint64_t session = 0;
  ASSERT_TRUE(emu::beginMachineSession(&session));
  ASSERT_TRUE(emu::withMachine([](nlohmann::json &m) {
    counter(m) = 1;
    return true;
  }));
  const int rc = inChild([] {
    ::setenv("ARVOCLI_EMULATOR_LOCK_WAIT_MS", "200", 1);
    emu::resetLockDeadline();
    const bool served = emu::withMachine([](nlohmann::json &m) {
      counter(m) = 100;
      return true;
    });
    if (served) return 1;
    return emu::stateError().find("another process holds its lock file") == std::string::npos
               ? 2
               : 0;
  });
  emu::endMachineSession(session);
  EXPECT_EQ(0, rc);
  EXPECT_EQ(1, counted(machine.state()));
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
      {"{\"ports\": [{\"port\": 1, \"controller\": []}]}",
       "port 1: member \"controller\" must be an object"},
      {"{\"ports\": [{\"port\": 4, \"adapter\": 7}]}", "port 4: member \"adapter\" must be an object"},
      {"{\"ports\": [{\"port\": 2, \"controller\": {}, \"adapter\": {}}]}",
       "port 2 holds both \"controller\" and \"adapter\""},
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
  machine.writeFile(R"({"extends": "default", "host": {"memory_mb": 1024}})");
  nlohmann::json state = machine.state();
  EXPECT_EQ(1024, state["host"]["memory_mb"]);
  EXPECT_EQ("Vantorix VX-4240-16i", state["ports"][1]["controller"]["product_name"]);
}

namespace {

using test_support::fileText;

// Opens the RAID port with standard error captured: the open's error and what was printed.
uint32_t openCapturing(std::string *printed) {
  testing::internal::CaptureStderr();
  uint32_t error = test_support::tryOpenDevice(kRaidPort);
  *printed = testing::internal::GetCapturedStderr();
  return error;
}

} // namespace

// Whatever the bytes, a bad state file is the damaged-file error naming the file, and the file
// stays as it was.
TEST(EmulatorState, DamagedBytesFailCleanlyAndLeaveTheFile) {
  const std::string deep = std::string(300000, '[') + std::string(300000, ']');
  const std::string hugeInterface =
      R"({"extends": "default", "ports": [{"port": 1, "controller": {"patrol_read": {}, "drives": [)"
      R"({"device_id": 1, "interface": ")" + std::string(100000, 'X') + R"("}]}}]})";
  struct Case {
    const char *name;
    std::string text;
    const char *why;
  } cases[] = {
      {"number out of range", R"({"q": 1e999})", "line 1, column 7: member \"q\" must be an integer within 64 bits"},
      {"deep nesting", deep, "nest deeper than 100 levels"},
      {"invalid UTF-8", "{\"q\": \"\xC3\x28\"}", "is damaged"},
      {"huge member echoed", hugeInterface, "drive interface \"XXXX"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedMachine machine;
    machine.writeFile(c.text);
    // The drive list reads every drive: a damaged one fails it if the open did not fail.
    testing::internal::CaptureStderr();
    test_support::DcmdAnswer list = test_support::sendRawDcmd(0x02010000, {}, 64);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(emu::kErrorStateUnusable, list.error);
    const std::string &why = emu::stateError();
    EXPECT_NE(std::string::npos, why.find(machine.path())) << why;
    EXPECT_NE(std::string::npos, why.find(c.why)) << why;
    EXPECT_LT(why.size(), 400u) << "echoed values are cut";
    EXPECT_NE(std::string::npos, printed.find(machine.path())) << printed;
    EXPECT_EQ(c.text, fileText(machine.path()));
  }
}

// Damage one request of a session meets fails every later request of the session: none of
// its changes is saved, so none may be answered as done; the file stays as it was.
TEST(EmulatorState, DamageMetInASessionFailsTheRestOfIt) {
  EmulatedMachine machine("default_machine.json");
  const std::string before = fileText(machine.path());
  uint64_t session = 0;
  ASSERT_TRUE(emu::beginMachineSession(&session));
  auto write = [](nlohmann::json &m) {
    m["written"] = true;
    return true;
  };
  EXPECT_TRUE(emu::withMachine(write));
  EXPECT_FALSE(emu::withMachine([](nlohmann::json &) -> bool { throw emu::StateError("met late"); }));
  EXPECT_FALSE(emu::withMachine(write));
  EXPECT_FALSE(emu::withMachine([](nlohmann::json &) { return false; }));
  EXPECT_NE(std::string::npos, emu::stateError().find("met late")) << emu::stateError();
  emu::endMachineSession(session);
  EXPECT_EQ(before, fileText(machine.path()));
  // A session of its own starts over from the file.
  EXPECT_TRUE(emu::withMachine(write));
  EXPECT_TRUE(machine.state()["written"].get<bool>());
}

// Files that are no regular state file are refused by the rule they break, and stay as they are.
TEST(EmulatorState, OnlyARegularFileOfBoundedSizeIsRead) {
  struct Case {
    const char *name;
    std::function<void(const std::string &)> make;
    const char *why;
    mode_t kind;
  } cases[] = {
      {"directory", [](const std::string &p) { ::mkdir(p.c_str(), 0755); }, "is a directory", S_IFDIR},
      {"FIFO", [](const std::string &p) { ::mkfifo(p.c_str(), 0644); }, "(it is a FIFO)", S_IFIFO},
      {"link to /dev/zero", [](const std::string &p) { ASSERT_EQ(0, ::symlink("/dev/zero", p.c_str())); },
       "(it is a character device)", S_IFCHR},
      {"too large",
       [](const std::string &p) {
         int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0644);
         ASSERT_EQ(0, ::ftruncate(fd, static_cast<off_t>(emu::kMaxStateFileBytes) + 1));
         ::close(fd);
       },
       "is larger than the 64 MiB", S_IFREG},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedMachine machine;
    c.make(machine.path());
    std::string printed;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(emu::kErrorStateUnusable, openCapturing(&printed));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "never blocks";
    EXPECT_NE(std::string::npos, emu::stateError().find(c.why)) << emu::stateError();
    EXPECT_NE(std::string::npos, printed.find(machine.path())) << printed;
    struct stat st;
    ASSERT_EQ(0, ::stat(machine.path().c_str(), &st));
    EXPECT_EQ(c.kind, st.st_mode & S_IFMT);
  }
}

// A dangling link names the file to create; saving writes through the link, never over it.
TEST(EmulatorState, LinkedStateFileIsFollowedAndKept) {
  EmulatedMachine machine;
  const std::string target = machine.folder() + "/elsewhere/machine.json";
  ASSERT_EQ(0, ::symlink(target.c_str(), machine.path().c_str()));
  EXPECT_EQ(0u, test_support::tryOpenDevice(kRaidPort));
  machine.edit([](nlohmann::json &m) { m["ports"][0]["note"] = "through the link"; });
  struct stat st;
  ASSERT_EQ(0, ::lstat(machine.path().c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(0, ::lstat(target.c_str(), &st));
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_NE(std::string::npos, fileText(target).find("through the link"));
}

// Within a session the probes answer from the machine in memory: a port a change of the
// session adds is there for the next probe, before anything is saved.
TEST(EmulatorState, APortAddedWithinTheSessionIsSeenByTheNextProbe) {
  EmulatedMachine machine("default_machine.json");
  uint64_t session = 0;
  ASSERT_TRUE(emu::beginMachineSession(&session));
  ASSERT_EQ(emu::kErrorFileNotFound, test_support::tryOpenDevice("\\\\.\\scsi7:"));
  ASSERT_EQ(emu::kErrorFileNotFound, test_support::tryOpenDevice("\\\\.\\scsi7:"));
  ASSERT_TRUE(emu::withMachine([](nlohmann::json &m) {
    m["ports"].push_back({{"port", 7}});
    return true;
  }));
  EXPECT_EQ(0u, test_support::tryOpenDevice("\\\\.\\scsi7:"));
  EXPECT_EQ(emu::kErrorFileNotFound, test_support::tryOpenDevice("\\\\.\\scsi8:"));
  emu::endMachineSession(session);
}

// The state file under $HOME is the one a probe compares too: while $HOME names it, a missing
// port is answered without the lock; once $HOME names another folder, that folder's machine
// answers.
TEST(EmulatorState, TheHomeStateFileAnswersProbesWhileHomeNamesIt) {
  EmulatedMachine machine;
  const char *named = std::getenv("ARVOCLI_EMULATOR");
  const std::string kept = named != nullptr ? named : "";
  const char *home = std::getenv("HOME");
  const std::string keptHome = home != nullptr ? home : "";
  ::unsetenv("ARVOCLI_EMULATOR");
  ::setenv("HOME", machine.folder().c_str(), 1);
  EXPECT_EQ(emu::kErrorFileNotFound, test_support::tryOpenDevice("\\\\.\\scsi7:"));
  emu::StateStats before = emu::stateStats();
  EXPECT_EQ(emu::kErrorFileNotFound, test_support::tryOpenDevice("\\\\.\\scsi7:"));
  EXPECT_EQ(before.unlocked + 1, emu::stateStats().unlocked);
  const std::string other = machine.folder() + "/other";
  ::setenv("HOME", other.c_str(), 1);
  before = emu::stateStats();
  EXPECT_EQ(emu::kErrorFileNotFound, test_support::tryOpenDevice("\\\\.\\scsi7:"));
  EXPECT_EQ(before.unlocked, emu::stateStats().unlocked);
  EXPECT_TRUE(std::filesystem::exists(other + "/.local/state/arvocli/emulator.json"));
  ::setenv("HOME", keptHome.c_str(), 1);
  ::setenv("ARVOCLI_EMULATOR", kept.c_str(), 1);
}

// The state file named now answers every probe, however the environment came to name it: the
// variable given a new value in its place, moved to another place of the table, and named again.
TEST(EmulatorState, TheStateFileNamedNowAnswersProbesHoweverTheVariableChanged) {
  EmulatedMachine machine("default_machine.json");
  const std::string first = std::getenv("ARVOCLI_EMULATOR");
  const std::string second = machine.folder() + "/second.json";
  nlohmann::json other = machine.state();
  other["ports"].push_back({{"port", 7}});
  std::ofstream(second) << other.dump();
  const auto probe = [] { return test_support::tryOpenDevice("\\\\.\\scsi7:"); };
  ASSERT_EQ(emu::kErrorFileNotFound, probe());
  ASSERT_EQ(emu::kErrorFileNotFound, probe());
  ::setenv("ARVOCLI_EMULATOR", second.c_str(), 1); // the value replaced where it stands
  EXPECT_EQ(0u, probe());
  ::setenv("ARVOCLI_EMULATOR", first.c_str(), 1);
  EXPECT_EQ(emu::kErrorFileNotFound, probe());
  // Named again after another variable, which then goes: the entry moves one place down.
  ::unsetenv("ARVOCLI_EMULATOR");
  ::setenv("KORB_STATE_TEST_BEFORE", "1", 1);
  ::setenv("ARVOCLI_EMULATOR", second.c_str(), 1);
  EXPECT_EQ(0u, probe());
  ::unsetenv("KORB_STATE_TEST_BEFORE");
  EXPECT_EQ(0u, probe());
  ::setenv("ARVOCLI_EMULATOR", first.c_str(), 1);
  EXPECT_EQ(emu::kErrorFileNotFound, probe());
}

// A missing port is answered without the lock only while the path still leads to the file
// read: the link turned to another machine is that machine's answer at once.
TEST(EmulatorState, LinkTurnedToAnotherMachineIsSeenByTheNextProbe) {
  EmulatedMachine machine;
  const std::string first = machine.folder() + "/first.json";
  const std::string second = machine.folder() + "/second.json";
  ASSERT_EQ(0, ::symlink(first.c_str(), machine.path().c_str()));
  ASSERT_EQ(emu::kErrorFileNotFound, test_support::tryOpenDevice("\\\\.\\scsi7:"));
  const emu::StateStats before = emu::stateStats();
  ASSERT_EQ(emu::kErrorFileNotFound, test_support::tryOpenDevice("\\\\.\\scsi7:"));
  ASSERT_EQ(before.unlocked + 1, emu::stateStats().unlocked);
  nlohmann::json other = nlohmann::json::parse(fileText(first));
  other["ports"].push_back({{"port", 7}});
  std::ofstream(second) << other.dump(1);
  ASSERT_EQ(0, ::unlink(machine.path().c_str()));
  ASSERT_EQ(0, ::symlink(second.c_str(), machine.path().c_str()));
  EXPECT_EQ(0u, test_support::tryOpenDevice("\\\\.\\scsi7:"));
}

// One command opens its ports many times (discovery probes 250): a damaged file is read and
// reported once, not at every open.
TEST(EmulatorState, DamagedFileIsReadOnceUntilItChanges) {
  EmulatedMachine machine;
  machine.writeFile(R"({"ports": [)");
  const emu::StateStats before = emu::stateStats();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 250; ++i) {
    EXPECT_EQ(emu::kErrorStateUnusable, test_support::tryOpenDevice(kRaidPort));
  }
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(before.reads + 1, emu::stateStats().reads);
  EXPECT_EQ(printed.find(machine.path()), printed.rfind(machine.path())) << printed;
  machine.writeFile(R"({"extends": "default"})");
  EXPECT_EQ(0u, test_support::tryOpenDevice(kRaidPort));
  EXPECT_EQ(before.reads + 2, emu::stateStats().reads);
}

// The load check runs once for a text: a file written again with the same bytes (by another
// process, or the same one) is read and taken without a second check; other bytes are
// checked, a damaged text still refused.
TEST(EmulatorState, ATextThatPassedTheLoadCheckIsNotCheckedAgain) {
  EmulatedMachine machine;
  const std::string first = R"({"extends": "default"})";
  const std::string second = R"({"extends": "default", "patch": [{"op": "remove", "path": "/ports/2"}]})";
  struct Case {
    const char *name;
    const std::string *text;  // null: a damaged text
    uint64_t reads, checks;
  };
  const Case cases[] = {
      {"a text never checked", &first, 1, 1},
      {"the same bytes written again", &first, 1, 0},
      {"other bytes", &second, 1, 1},
      {"a damaged text", nullptr, 1, 0},
      {"the first bytes, checked before the second", &first, 1, 1},
      {"the same bytes in another process", &first, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    machine.writeFile(c.text != nullptr ? *c.text : std::string(R"({"ports": [)"));
    const emu::StateStats before = emu::stateStats();
    if (std::string(c.name).find("another process") != std::string::npos) {
      // The child reads the file afresh; its counts are its own.
      const int rc = inChild([] {
        const emu::StateStats b = emu::stateStats();
        if (test_support::tryOpenDevice(kRaidPort) != 0) return 1;
        const emu::StateStats a = emu::stateStats();
        return a.reads == b.reads + 1 && a.checks == b.checks ? 0 : 2;
      });
      EXPECT_EQ(0, rc);
      continue;
    }
    if (c.text == nullptr) testing::internal::CaptureStderr();
    EXPECT_EQ(c.text != nullptr ? 0u : emu::kErrorStateUnusable, test_support::tryOpenDevice(kRaidPort));
    if (c.text == nullptr) testing::internal::GetCapturedStderr();
    EXPECT_EQ(before.reads + c.reads, emu::stateStats().reads);
    EXPECT_EQ(before.checks + c.checks, emu::stateStats().checks);
  }
}

// While another process holds the lock, an access waits its bounded time and then fails,
// naming the lock file; once the lock is free it succeeds.
TEST(EmulatorState, HeldLockFailsAfterTheWaitNamingTheLockFile) {
  EmulatedMachine machine("default_machine.json");
  const std::string lockPath = machine.path() + ".lock";
  int ready[2], release[2];
  ASSERT_EQ(0, ::pipe(ready));
  ASSERT_EQ(0, ::pipe(release));
  pid_t holder = ::fork();
  if (holder == 0) {
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0644);
    char byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
    if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
    ::read(release[0], &byte, 1);
    ::_exit(0);
  }
  char held = 0;
  ASSERT_EQ(1, ::read(ready[0], &held, 1));
  ASSERT_EQ(1, held);
  ::setenv("ARVOCLI_EMULATOR_LOCK_WAIT_MS", "300", 1);
  std::string printed;
  const auto start = std::chrono::steady_clock::now();
  const uint32_t error = openCapturing(&printed);
  const auto waited = std::chrono::steady_clock::now() - start;
  ::unsetenv("ARVOCLI_EMULATOR_LOCK_WAIT_MS");
  emu::resetLockDeadline();  // the wait is the process's: the next test starts afresh
  char go = 1;
  ASSERT_EQ(1, ::write(release[1], &go, 1));
  int status = 0;
  ::waitpid(holder, &status, 0);
  EXPECT_EQ(emu::kErrorStateUnusable, error);
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_NE(std::string::npos, emu::stateError().find(lockPath)) << emu::stateError();
  EXPECT_NE(std::string::npos, printed.find(lockPath)) << printed;
  EXPECT_EQ(0u, test_support::tryOpenDevice(kRaidPort));
}

// The parser that state files (and fuzzers) use never throws and refuses by its limits.
TEST(EmulatorState, ParsingABufferAnswersInsteadOfThrowing) {
  struct Case {
    std::string bytes;
    bool good;
    const char *why;
  } cases[] = {
      {"", false, "the text ends before its JSON does"},
      {"{", false, "the text ends before its JSON does"},
      {"[1e999]", false, "must be an integer within 64 bits"},
      {std::string(101, '[') + std::string(101, ']'), false, "nest deeper than 100"},
      {"{\"ports\": [{\"port\": 0, \"a\": \"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"}]}",
       true, ""},
      {"{\"ports\": 5}", false, "\"ports\" must be an array"},
      {std::string("{\"a\":\"\0\"}", 9), false, "line 1, column 7: member \"a\" must be a text whose control characters are escaped"},
      {"{\"extends\": \"default\"}", true, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 40));
    nlohmann::json machine;
    std::string why;
    EXPECT_EQ(c.good, emu::parseStateDocument(c.bytes.data(), c.bytes.size(), &machine, &why));
    EXPECT_NE(std::string::npos, why.find(c.why)) << why;
  }
}

// A fault of the bytes is told in the file's terms: its line and column, the member it stands
// in and what the member must be, never the JSON library's own wording.
TEST(EmulatorState, FaultsOfTheBytesNameTheirPlaceAndMember) {
  const struct {
    std::string bytes;
    const char *why;
  } cases[] = {
      {R"({"q": 1e999})", "line 1, column 7: member \"q\" must be an integer within 64 bits"},
      {"{\"clock\": {\"offset_ms\": -1e400}}", "line 1, column 25: member \"offset_ms\" must be an integer within 64 bits"},
      {"{\n \"a\": \"\xff\"}", "line 2, column 8: member \"a\" must be a text of UTF-8 characters"},
      {"{\"ports\": [{\"p\xC3\x28\": 1}]}", "line 1, column 16: a member name in \"ports\" must be a text of UTF-8 characters"},
      {"{\"a\": \"x\ty\"}", "line 1, column 9: member \"a\" must be a text whose control characters are escaped"},
      {R"({"a": "\ud800"})", "line 1, column 14: member \"a\" must be a text of valid escapes"},
      {R"({"a": [1 2]})", "line 1, column 10: the text is not JSON there (in member \"a\")"},
      {"{\"a\": 1,}", "line 1, column 9: the text is not JSON there (in member \"a\")"},
      {"{\"a\": [1,", "line 1, column 10: the text ends before its JSON does"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bytes);
    nlohmann::json machine;
    std::string why;
    EXPECT_FALSE(emu::parseStateDocument(c.bytes.data(), c.bytes.size(), &machine, &why));
    EXPECT_EQ(c.why, why);
  }
}

// Thirty processes change one machine at once, each through a firmware command and an access
// of its own: every change is there afterwards.
TEST(EmulatorState, ThirtyProcessesLoseNoChange) {
  EmulatedMachine machine("default_machine.json");
  machine.edit([](nlohmann::json &m) { counter(m) = 0; });
  constexpr int kProcesses = 30;
  int start[2];
  ASSERT_EQ(0, ::pipe(start));
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    pid_t child = ::fork();
    if (child == 0) {
      ::close(start[1]);
      char byte;
      ::read(start[0], &byte, 1); // all set off together when the pipe closes
      VX_CTLR_PROP record = {};
      record.rebuild_rate = static_cast<uint8_t>(i);
      std::vector<uint8_t> bytes(sizeof record);
      std::memcpy(bytes.data(), &record, sizeof record);
      test_support::DcmdAnswer a = test_support::sendRawDcmd(
          VX_DCMD_CTRL_SET_PROPERTIES, {}, sizeof record, true, bytes);
      bool counted = emu::withMachine([](nlohmann::json &m) {
        counter(m) = counter(m).get<int>() + 1;
        return true;
      });
      ::_exit(a.error == 0 && a.status == 0 && counted ? 0 : 1);
    }
    children.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  nlohmann::json state = machine.state();
  EXPECT_EQ(kProcesses, counted(state));
  std::set<uint64_t> seqs;
  for (const nlohmann::json &e : state["ports"][1]["controller"]["event_log"]["entries"]) {
    if (e["code"] == emu::kEvtCtrlPropertiesChanged) seqs.insert(e["seq"].get<uint64_t>());
  }
  EXPECT_EQ(size_t(kProcesses), seqs.size());
}

}  // namespace state_test
