// The waits of threads the program starts, on the emulated clock: they last until the clock
// the program's own thread moves has reached their end, move nothing themselves, and a set
// event ends them at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "emu/clock.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "tests/support/emulated_machine.h"

namespace thread_clock_test {

namespace {

constexpr uint64_t kPinnedMs = 1709548215000;

class ThreadClock : public ::testing::Test {
 protected:
  void SetUp() override {
    machine.edit([](nlohmann::json &m) { m["clock"] = {{"pinned_ms", kPinnedMs}, {"offset_ms", 0}}; });
  }
  uint64_t offset() { return machine.state()["clock"]["offset_ms"].get<uint64_t>(); }

  test_support::EmulatedMachine machine;
};

struct Sleeper {
  std::atomic<bool> done{false};
};

void sleepFiveSeconds(void *arg) {
  platform::sleepMilliseconds(5000);
  static_cast<Sleeper *>(arg)->done.store(true);
}

struct Waiter {
  platform::EventHandle event = nullptr;
  uint64_t deadline = 0;
  std::atomic<int> result{-1};
};

void waitForEvent(void *arg) {
  auto *w = static_cast<Waiter *>(arg);
  w->result.store(platform::waitEventUntil(w->event, w->deadline) ? 1 : 0);
}

// Waits (real time, bounded) for what another thread does.
template <typename Pred> bool within(double seconds, Pred pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace

TEST_F(ThreadClock, AStartedThreadsSleepWaitsForTheClockAndMovesNothing) {
  Sleeper sleeper;
  int error = 0;
  platform::ThreadHandle thread = platform::startJoinableThread(sleepFiveSeconds, &sleeper, &error);
  ASSERT_NE(nullptr, thread) << error;
  EXPECT_FALSE(within(0.2, [&] { return sleeper.done.load(); })) << "woke while the clock stood still";
  uint64_t stepped = 0;
  while (!within(0.05, [&] { return sleeper.done.load(); }) && stepped < 60000) {
    platform::sleepMilliseconds(1000); // the program's own thread moves the clock
    stepped += 1000;
  }
  platform::joinThread(thread);
  EXPECT_TRUE(sleeper.done.load());
  EXPECT_GE(stepped, 5000u);
  EXPECT_EQ(stepped, offset()) << "the started thread's sleep moved the clock";
}

TEST_F(ThreadClock, AnEventWaitEndsAtItsDeadlineOrWhenTheEventIsSet) {
  const uint64_t now = platform::waitClockMilliseconds();
  EXPECT_EQ(kPinnedMs, now);
  for (bool set : {false, true}) {
    Waiter w;
    w.event = platform::createEvent();
    ASSERT_NE(nullptr, w.event);
    w.deadline = platform::waitClockMilliseconds() + 3000;
    int error = 0;
    platform::ThreadHandle thread = platform::startJoinableThread(waitForEvent, &w, &error);
    ASSERT_NE(nullptr, thread);
    EXPECT_FALSE(within(0.1, [&] { return w.result.load() != -1; }));
    if (set) {
      platform::setEvent(w.event);
    } else {
      machine.stepClock(3000);
    }
    platform::joinThread(thread);
    EXPECT_EQ(set ? 1 : 0, w.result.load());
    EXPECT_TRUE(platform::waitEventUntil(w.event, 0) == set) << "a set event stays set";
    EXPECT_TRUE(platform::closeEvent(w.event));
  }
}

}  // namespace thread_clock_test
