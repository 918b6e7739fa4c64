#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "emu/emulator.h"
#include "emu/state.h"
#include "tests/support/emulated_machine.h"

namespace state_wait_test {

using test_support::EmulatedMachine;

const char *kRaidPort = "\\\\.\\scsi1:";

// Sets the lock-wait setting for one scope; the process's deadline starts afresh both ways.
class LockWaitSetting {
 public:
  explicit LockWaitSetting(const char *value) {
    ::setenv("ARVOCLI_EMULATOR_LOCK_WAIT_MS", value, 1);
    emu::resetLockDeadline();
  }
  ~LockWaitSetting() {
    ::unsetenv("ARVOCLI_EMULATOR_LOCK_WAIT_MS");
    emu::resetLockDeadline();
  }
};

// Another process holding the machine's lock until the object goes.
class LockHolder {
 public:
  explicit LockHolder(const std::string &lockPath) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0644);
      char byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
      if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
      if (::read(release_[0], &byte, 1) < 0) ::_exit(1);
      ::_exit(0);
    }
    char held = 0;
    held_ = ::read(ready[0], &held, 1) == 1 && held == 1;
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~LockHolder() {
    if (pid_ <= 0) return;
    char go = 1;
    if (::write(release_[1], &go, 1) != 1) ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool held_ = false;
};

// Discovery alone makes hundreds of accesses: behind a held lock the command waits the
// setting's time once in all, then every access fails at once and the reason is printed once.
TEST(StateLockWait, OneDeadlineForAllTheAccessesOfACommand) {
  EmulatedMachine machine("default_machine.json");
  ASSERT_EQ(0u, test_support::tryOpenDevice(kRaidPort));
  LockHolder holder(machine.path() + ".lock");
  ASSERT_TRUE(holder.held());
  LockWaitSetting wait("100");
  testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 250; ++i)
    EXPECT_EQ(emu::kErrorStateUnusable, test_support::tryOpenDevice(kRaidPort));
  const auto waited = std::chrono::steady_clock::now() - start;
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_GE(waited, std::chrono::milliseconds(100));
  EXPECT_LT(waited, std::chrono::seconds(3)) << "each access waited again";
  const std::string lockFile = machine.path() + ".lock";
  EXPECT_NE(std::string::npos, printed.find(lockFile)) << printed;
  EXPECT_EQ(printed.find(lockFile), printed.rfind(lockFile)) << printed;
  EXPECT_NE(std::string::npos, printed.find("100 ms")) << printed;
}

// Values the setting cannot mean are refused, saying the wait used instead; the limits
// themselves are taken silently.
TEST(StateLockWait, UnusableSettingsAreRefusedNamingTheWaitUsed) {
  const struct {
    const char *value;
    bool refused;
  } cases[] = {
      {"-1", true},         {"abc", true},     {"4294967296", true},
      {"18446744073709551617", true},          {" 50", true},
      {"50ms", true},       {"0x10", true},    {"0", false},
      {"4294967295", false}, {"250", false},
  };
  EmulatedMachine machine("default_machine.json");
  for (const auto &c : cases) {
    LockWaitSetting wait(c.value);
    testing::internal::CaptureStderr();
    EXPECT_EQ(0u, test_support::tryOpenDevice(kRaidPort)) << c.value;
    const std::string printed = testing::internal::GetCapturedStderr();
    if (c.refused) {
      // The value once, in one pair of quotes.
      EXPECT_NE(std::string::npos, printed.find("ARVOCLI_EMULATOR_LOCK_WAIT_MS=\"" + std::string(c.value) + "\" "))
          << printed;
      EXPECT_NE(std::string::npos, printed.find("waiting 20000 ms")) << c.value << ": " << printed;
    } else {
      EXPECT_EQ("", printed) << c.value;
    }
  }
}

// A state path that leads to a directory is refused before anything is made beside it.
TEST(StateLockWait, PathLinkedToADirectoryLeavesNoLockFile) {
  EmulatedMachine machine;
  const std::string target = machine.folder() + "/a-folder";
  ASSERT_EQ(0, ::mkdir(target.c_str(), 0755));
  ASSERT_EQ(0, ::symlink(target.c_str(), machine.path().c_str()));
  testing::internal::CaptureStderr();
  EXPECT_EQ(emu::kErrorStateUnusable, test_support::tryOpenDevice(kRaidPort));
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, printed.find("is a directory")) << printed;
  struct stat st;
  EXPECT_NE(0, ::lstat((target + ".lock").c_str(), &st));
  EXPECT_NE(0, ::lstat((machine.path() + ".lock").c_str(), &st));
}

}  // namespace state_wait_test
