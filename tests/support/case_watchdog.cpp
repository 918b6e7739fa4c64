// Bounds every test case on its own while CTest runs a whole suite in one process: with
// KORB_TEST_TIMEOUT set (seconds), a case that runs longer ends the process with a line that
// names it, instead of the suite's timeout naming only the suite. Without the variable (a run
// by hand, under a debugger) nothing is armed.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace test_support {

namespace {

// Written before the alarm is armed, read by the signal handler.
char runningCase[512];
size_t runningCaseLength = 0;
unsigned caseSeconds = 0;

void say(const char *text, size_t length) {
  while (length > 0) {
    const ssize_t n = write(STDERR_FILENO, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

void onAlarm(int) {
  static const char kHead[] = "\n[  TIMEOUT ] ";
  static const char kTail[] = " ran past KORB_TEST_TIMEOUT\n";
  say(kHead, sizeof kHead - 1);
  say(runningCase, runningCaseLength);
  say(kTail, sizeof kTail - 1);
  _exit(124);
}

class CaseWatchdog : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo &info) override {
    const std::string name = std::string(info.test_suite_name()) + "." + info.name();
    runningCaseLength = std::min(name.size(), sizeof runningCase);
    std::memcpy(runningCase, name.data(), runningCaseLength);
    alarm(caseSeconds);
  }
  void OnTestEnd(const testing::TestInfo &) override { alarm(0); }
};

bool armed = [] {
  const char *text = std::getenv("KORB_TEST_TIMEOUT");
  caseSeconds = text != nullptr ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 0;
  if (caseSeconds == 0) return false;
  signal(SIGALRM, onAlarm);
  testing::UnitTest::GetInstance()->listeners().Append(new CaseWatchdog);
  return true;
}();

} // namespace

} // namespace test_support
