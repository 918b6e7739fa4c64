// The host build's driver event notifications: a watcher thread over the emulator's driver
// event rings. An event appended in this process wakes it at once; one appended by another
// process is found by the state file's save count, looked at once a second. The watcher is a
// thread started through platform/sync.h, so that the waits of what it notifies never move the
// emulated clock (platform/clock.h).
#include "platform/events.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>

#include "emu/emulator.h"
#include "emu/state.h"
#include "platform/sync.h"

namespace platform {

namespace {

constexpr uint32_t kOthersCheckMs = 1000;

struct HostSubscription {
  void (*notify)(void *) = nullptr;
  void *arg = nullptr;
  std::atomic<bool> stop{false};
  uint64_t seen = 0;
  uint64_t generation = 0;
  uint64_t mark = 0;
  ThreadHandle watcher = nullptr;
};

// The live subscriptions, so that a program that never cancels its own still has their
// watchers stopped at exit, before the emulator's state they read is destroyed.
struct Live {
  std::mutex lock;
  std::set<HostSubscription *> subscriptions;
};

void stopAtExit();

Live &live() {
  static Live *l = [] {
    auto *made = new Live(); // never destroyed: watchers may still look at it at exit
    std::atexit(stopAtExit);
    return made;
  }();
  return *l;
}

void stop(HostSubscription *s) {
  s->stop.store(true);
  emu::wakeDriverEventWaiters();
  joinThread(s->watcher);
  s->watcher = nullptr;
}

void stopAtExit() {
  std::set<HostSubscription *> left;
  {
    std::lock_guard<std::mutex> guard(live().lock);
    left.swap(live().subscriptions);
  }
  for (HostSubscription *s : left) {
    stop(s);
    delete s;
  }
}

void watch(void *arg) {
  auto *s = static_cast<HostSubscription *>(arg);
  while (!s->stop.load()) {
    const uint64_t appended = emu::waitForDriverEvents(s->seen, kOthersCheckMs, s->stop);
    if (s->stop.load()) break;
    if (appended != s->seen) {
      s->seen = appended;
      s->notify(s->arg);
      continue;
    }
    const uint64_t generation = emu::stateGeneration();
    if (generation == s->generation) continue;
    s->generation = generation;
    const uint64_t mark = emu::driverEventMark();
    if (mark == s->mark) continue;
    s->mark = mark;
    s->notify(s->arg);
  }
}

} // namespace

EventSubscription subscribeDriverEvents(bool, void (*notify)(void *), void *arg,
                                        EventSubscribeResult *result) {
  *result = EventSubscribeResult();
  auto *s = new (std::nothrow) HostSubscription();
  if (s == nullptr) {
    result->failed = EventSubscribeStep::Sink;
    return nullptr;
  }
  s->notify = notify;
  s->arg = arg;
  s->seen = emu::driverEventsAppended();
  s->generation = emu::stateGeneration();
  s->mark = emu::driverEventMark();
  std::lock_guard<std::mutex> guard(live().lock);
  int error = 0;
  s->watcher = startJoinableThread(watch, s, &error);
  if (s->watcher == nullptr) {
    result->failed = EventSubscribeStep::Query;
    result->code = error;
    delete s;
    return nullptr;
  }
  live().subscriptions.insert(s);
  return s;
}

int32_t cancelDriverEvents(EventSubscription subscription) {
  auto *s = static_cast<HostSubscription *>(subscription);
  if (s == nullptr) return 0;
  {
    std::lock_guard<std::mutex> guard(live().lock);
    // Stopped and freed at exit already.
    if (live().subscriptions.erase(s) == 0) return 0;
  }
  stop(s);
  delete s;
  return 0;
}

} // namespace platform
