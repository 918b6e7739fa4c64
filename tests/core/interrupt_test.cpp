// An interrupted run (SIGINT, SIGTERM) left the temporary of an output it was writing, up to
// the whole image of an upload: the handler removes it and the run ends as the signal ends it.
#include "platform/interrupt.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/file_io.h"
#include "tests/core/output_test_support.h"

namespace interrupt_test {

using testsupport::namesIn;

TEST(Interrupt, AnInterruptedRunRemovesItsTemporariesAndEndsAsTheSignalEndsIt) {
  struct Case {
    const char *name;
    int signalNumber;
    bool ignored;  // the program was started with the signal ignored
  };
  const Case cases[] = {
      {"SIGINT", SIGINT, false},
      {"SIGTERM", SIGTERM, false},
      {"SIGINT ignored", SIGINT, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string target = dir.file("flash.bin");
    testsupport::writeFile(target, "old");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c.ignored) signal(c.signalNumber, SIG_IGN);
      platform::removeTemporariesOnInterrupt();
      FileIO *io = FileIO::getInstance();
      FileHandle *second = io->openOutputFileReplacing(target.c_str());
      FileHandle *first = io->openOutputFileReplacing(target.c_str());
      const std::string half(1 << 20, 'x');
      if (first == nullptr || second == nullptr || io->write(half.data(), 1, half.size(), first) != half.size()) {
        _exit(3);
      }
      io->flush(first);
      raise(c.signalNumber);
      // Only an ignored signal comes here: the temporaries are still there.
      _exit(namesIn(dir.path()).size() == 3 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    if (c.ignored) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(0, WEXITSTATUS(status));
      continue;
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(c.signalNumber, WTERMSIG(status));
    EXPECT_EQ(std::vector<std::string>{"flash.bin"}, namesIn(dir.path()));
    EXPECT_EQ("old", testsupport::readFile(target));
  }
}

// The slots hold what they are given, and let it go.
TEST(Interrupt, AHeldNameIsRemovedAndAReleasedOneIsLeft) {
  testsupport::TempDir dir;
  const std::string held = dir.file("held");
  const std::string released = dir.file("released");
  testsupport::writeFile(held, "h");
  testsupport::writeFile(released, "r");
  const int a = platform::holdTemporary(held.c_str());
  const int b = platform::holdTemporary(released.c_str());
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(a, b);
  platform::releaseTemporary(b);
  platform::removeHeldTemporaries();
  platform::releaseTemporary(a);
  EXPECT_FALSE(testsupport::fileExists(held));
  EXPECT_TRUE(testsupport::fileExists(released));
  EXPECT_EQ(-1, platform::holdTemporary(std::string(2000, 'n').c_str())) << "too long to hold";
  platform::releaseTemporary(-1);
}

}  // namespace interrupt_test
