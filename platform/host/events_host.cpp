// The host build's driver event notifications: a watcher thread over the emulator's driver
// event rings. An event appended in this process wakes it at once; one appended by another
// process is found by the state file's save count, looked at once a second.
#include "platform/events.h"

#include <atomic>
#include <new>
#include <system_error>
#include <thread>

#include "emu/emulator.h"
#include "emu/state.h"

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
  std::thread watcher;
};

void watch(HostSubscription *s) {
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
  try {
    s->watcher = std::thread(watch, s);
  } catch (const std::system_error &e) {
    result->failed = EventSubscribeStep::Query;
    result->code = e.code().value();
    delete s;
    return nullptr;
  }
  return s;
}

int32_t cancelDriverEvents(EventSubscription subscription) {
  auto *s = static_cast<HostSubscription *>(subscription);
  if (s == nullptr) return 0;
  s->stop.store(true);
  emu::wakeDriverEventWaiters();
  if (s->watcher.joinable()) s->watcher.join();
  delete s;
  return 0;
}

} // namespace platform
