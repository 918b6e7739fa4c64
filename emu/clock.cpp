#include "emu/clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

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

// One clock wait of a started thread: released once the clock reached its end or woken()
// answered true, by whoever moved the clock or woke the waiters (the waiter then counts as
// running again from that moment).
struct ClockWait {
  uint64_t deadline;
  const std::function<bool()> *woken;
  bool counted;
  bool released = false;
};

// The waits of waitOnThreadClock and the count of running started threads. `generation` counts
// the wake-ups, so that one given between a waiter's look at the clock and its wait is not lost.
struct ClockWaiters {
  std::mutex lock;
  std::condition_variable moved;
  std::condition_variable settled;
  uint64_t generation = 0;
  int64_t running = 0;
  std::vector<ClockWait *> waits;
};

// Never destroyed: a thread may still wait on it while the process ends.
ClockWaiters &clockWaiters() {
  static ClockWaiters *waiters = new ClockWaiters();
  return *waiters;
}

thread_local bool countedThread = false;

// A waiter looks at the clock again at least this often: a clock moved by another process, by
// the host's time or by an edit of the state tells nobody.
constexpr uint64_t kLookAgainMs = 1000;
// The longest the program's own thread waits for the started threads to settle.
constexpr auto kSettleBound = std::chrono::seconds(60);

uint64_t hostMilliseconds() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Under the waiters' lock.
void addRunning(ClockWaiters &w, int64_t n) {
  w.running += n;
  if (w.running <= 0) {
    w.running = 0;
    w.settled.notify_all();
  }
}

// Releases the waits the predicate picks (under the waiters' lock); true when any was.
template <typename Pick> bool releaseWaits(ClockWaiters &w, Pick pick) {
  bool any = false;
  for (ClockWait *c : w.waits) {
    if (c->released || !pick(*c)) continue;
    c->released = true;
    if (c->counted) addRunning(w, 1);
    any = true;
  }
  return any;
}

} // namespace

void advanceClock(Json &machine, uint64_t milliseconds) {
  Json &clock = objectMember(machine, "clock");
  clock["offset_ms"] = getUnsigned(clock, "offset_ms", 0) + milliseconds;
  releaseClockWaits(clockMilliseconds(machine));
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
  if (woken()) return true;
  ClockWait wait{deadline, &woken, countedThread};
  w.waits.push_back(&wait);
  if (wait.counted) addRunning(w, -1);
  for (;;) {
    if (wait.released) break;
    const uint64_t seen = w.generation;
    // The clock is read without the waiters' lock: reading it takes the machine's, which
    // advanceClock holds while it wakes the waiters.
    lock.unlock();
    const uint64_t now = threadClockMilliseconds();
    lock.lock();
    if (wait.released) break;
    if (woken() || now >= deadline) {
      wait.released = true;
      if (wait.counted) addRunning(w, 1);
      break;
    }
    const uint64_t step = std::min(deadline - now, kLookAgainMs);
    w.moved.wait_for(lock, std::chrono::milliseconds(step),
                     [&] { return w.generation != seen || wait.released; });
  }
  w.waits.erase(std::find(w.waits.begin(), w.waits.end(), &wait));
  return woken();
}

void wakeClockWaiters() {
  ClockWaiters &w = clockWaiters();
  {
    std::lock_guard<std::mutex> guard(w.lock);
    releaseWaits(w, [](const ClockWait &c) { return (*c.woken)(); });
    ++w.generation;
  }
  w.moved.notify_all();
}

void releaseClockWaits(uint64_t now) {
  ClockWaiters &w = clockWaiters();
  {
    std::lock_guard<std::mutex> guard(w.lock);
    releaseWaits(w, [now](const ClockWait &c) { return c.deadline <= now || (*c.woken)(); });
    ++w.generation;
  }
  w.moved.notify_all();
}

void clockThreadStarted() {
  ClockWaiters &w = clockWaiters();
  std::lock_guard<std::mutex> guard(w.lock);
  addRunning(w, 1);
}

void clockThreadNotStarted() {
  ClockWaiters &w = clockWaiters();
  std::lock_guard<std::mutex> guard(w.lock);
  addRunning(w, -1);
}

void clockThreadAdopted() { countedThread = true; }

void clockThreadEnded() {
  if (!countedThread) return;
  countedThread = false;
  ClockWaiters &w = clockWaiters();
  std::lock_guard<std::mutex> guard(w.lock);
  addRunning(w, -1);
}

bool clockThreadCounted() { return countedThread; }

void clockThreadBlocked() {
  if (!countedThread) return;
  ClockWaiters &w = clockWaiters();
  std::lock_guard<std::mutex> guard(w.lock);
  addRunning(w, -1);
}

void clockThreadResumed() {
  if (!countedThread) return;
  ClockWaiters &w = clockWaiters();
  std::lock_guard<std::mutex> guard(w.lock);
  addRunning(w, 1);
}

void clockHandOver(uint32_t threads) {
  if (threads == 0) return;
  ClockWaiters &w = clockWaiters();
  std::lock_guard<std::mutex> guard(w.lock);
  addRunning(w, threads);
}

void clockHandBack() {
  ClockWaiters &w = clockWaiters();
  std::lock_guard<std::mutex> guard(w.lock);
  addRunning(w, -1);
}

uint64_t settleStartedThreads() {
  ClockWaiters &w = clockWaiters();
  std::unique_lock<std::mutex> lock(w.lock);
  if (!w.settled.wait_for(lock, kSettleBound, [&] { return w.running <= 0; })) return UINT64_MAX;
  // Under the same hold: every counted thread waits, none of these ends unseen.
  uint64_t earliest = UINT64_MAX;
  for (const ClockWait *c : w.waits) {
    if (!c->released) earliest = std::min(earliest, c->deadline);
  }
  return earliest;
}

} // namespace emu
