// The waits of threads the program starts, on the emulated clock: they last until the clock
// the program's own thread moves has reached their end, move nothing themselves, and a set
// event ends them at once; the program's own wait lets them do all that falls within it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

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

// A started thread's waits one after the other, counting the ones it finished.
struct Chain {
  std::vector<uint32_t> waits;
  std::atomic<size_t> finished{0};
};

void runChain(void *arg) {
  auto *c = static_cast<Chain *>(arg);
  for (uint32_t ms : c->waits) {
    platform::sleepMilliseconds(ms);
    ++c->finished;
  }
}

struct Locker {
  platform::MutexHandle mutex = nullptr;
  std::atomic<bool> done{false};
};

void lockThenSleep(void *arg) {
  auto *l = static_cast<Locker *>(arg);
  platform::acquireMutex(l->mutex);
  platform::sleepMilliseconds(500);
  platform::releaseMutex(l->mutex);
  l->done.store(true);
}

}  // namespace

// A wait of the program's own thread lets the started threads do all the clock makes due
// within it before it returns: no real time, no polling, whatever the load.
TEST_F(ThreadClock, TheProgramsWaitPassesEveryStartedWaitThatEndsWithinIt) {
  struct Case {
    const char *what;
    std::vector<uint32_t> threadWaits;
    std::vector<uint32_t> programWaits;
    std::vector<size_t> finishedAfter; // the thread's waits done after each program wait
  };
  const Case cases[] = {
      {"three waits within one", {2000, 1000, 1500}, {5000}, {3}},
      {"the end of a wait at the end of the program's", {2000, 3000}, {5000}, {2}},
      {"one wait beyond", {3000, 3000}, {5000, 999, 1}, {1, 1, 2}},
      {"short program waits", {1500}, {500, 500, 499, 1}, {0, 0, 0, 1}},
      {"a wait of nothing", {0, 0}, {0}, {2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Chain chain;
    chain.waits = c.threadWaits;
    int error = 0;
    platform::ThreadHandle thread = platform::startJoinableThread(runChain, &chain, &error);
    ASSERT_NE(nullptr, thread) << error;
    for (size_t i = 0; i < c.programWaits.size(); ++i) {
      platform::sleepMilliseconds(c.programWaits[i]);
      EXPECT_EQ(c.finishedAfter[i], chain.finished.load()) << "after program wait " << i;
    }
    for (uint32_t guard = 0; chain.finished.load() < chain.waits.size() && guard < 100; ++guard) {
      platform::sleepMilliseconds(1000);
    }
    platform::joinThread(thread);
  }
}

// A started thread that waited for a mutex the program's own thread held runs on at once
// when it is freed: the program's next wait sees what it did, not a thread still waking.
TEST_F(ThreadClock, AThreadWaitingForAFreedMutexRunsBeforeTheProgramsWaitEnds) {
  for (int round = 0; round < 20; ++round) {
    Locker l;
    l.mutex = platform::createMutex();
    ASSERT_TRUE(platform::acquireMutex(l.mutex));
    int error = 0;
    platform::ThreadHandle thread = platform::startJoinableThread(lockThenSleep, &l, &error);
    ASSERT_NE(nullptr, thread) << error;
    platform::sleepMilliseconds(100); // the thread waits for the mutex now
    EXPECT_FALSE(l.done.load());
    ASSERT_TRUE(platform::releaseMutex(l.mutex));
    platform::sleepMilliseconds(500);
    EXPECT_TRUE(l.done.load()) << "round " << round;
    for (uint32_t guard = 0; !l.done.load() && guard < 100; ++guard) platform::sleepMilliseconds(1000);
    platform::joinThread(thread);
    EXPECT_TRUE(platform::closeMutex(l.mutex));
  }
}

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
