#include "emu/clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "emu/state.h"

namespace emu {

bool fastClock() {
  const char *v = std::getenv("ARVOCLI_EMULATOR_FAST_CLOCK");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

uint64_t clockMilliseconds(const Json &machine) {
  uint64_t offset = 0;
  const Json *clock = findObject(machine, "clock");
  if (clock != nullptr) {
    offset = getUnsigned(*clock, "offset_ms", 0);
    if (clock->contains("pinned_ms")) return getUnsigned(*clock, "pinned_ms", 0) + offset;
  }
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) +
         offset;
}

int64_t localOffsetSeconds(int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) return 0;
  return static_cast<int64_t>(timegm(&local)) - unixSeconds;
}

namespace {

// The waits of waitOnThreadClock. `generation` counts the wake-ups, so that one given between a
// waiter's look at the clock and its wait is not lost.
struct ClockWaiters {
  std::mutex lock;
  std::condition_variable moved;
  uint64_t generation = 0;
};

// Never destroyed: a thread may still wait on it while the process ends.
ClockWaiters &clockWaiters() {
  static ClockWaiters *waiters = new ClockWaiters();
  return *waiters;
}

// A waiter looks at the clock again at least this often: a clock moved by another process, by
// the host's time or by an edit of the state tells nobody.
constexpr uint64_t kLookAgainMs = 1000;

uint64_t hostMilliseconds() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace

void advanceClock(Json &machine, uint64_t milliseconds) {
  Json &clock = objectMember(machine, "clock");
  clock["offset_ms"] = getUnsigned(clock, "offset_ms", 0) + milliseconds;
  wakeClockWaiters();
}

uint64_t threadClockMilliseconds() {
  if (!fastClock()) {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }
  uint64_t now = 0;
  if (!withMachine([&](Json &machine) {
        now = clockMilliseconds(machine);
        return false;
      })) {
    return hostMilliseconds();
  }
  return now;
}

bool waitOnThreadClock(uint64_t deadline, const std::function<bool()> &woken) {
  ClockWaiters &w = clockWaiters();
  std::unique_lock<std::mutex> lock(w.lock);
  for (;;) {
    if (woken()) return true;
    const uint64_t seen = w.generation;
    // The clock is read without the waiters' lock: reading it takes the machine's, which
    // advanceClock holds while it wakes the waiters.
    lock.unlock();
    const uint64_t now = threadClockMilliseconds();
    lock.lock();
    if (woken()) return true;
    if (now >= deadline) return false;
    const uint64_t step = std::min(deadline - now, kLookAgainMs);
    w.moved.wait_for(lock, std::chrono::milliseconds(step), [&] { return w.generation != seen; });
  }
}

void wakeClockWaiters() {
  ClockWaiters &w = clockWaiters();
  {
    std::lock_guard<std::mutex> guard(w.lock);
    ++w.generation;
  }
  w.moved.notify_all();
}

} // namespace emu
