#include "platform/sync.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "emu/clock.h"
#include "platform/clock.h"
#include "platform/host/started_threads.h"

namespace platform {

namespace host {

namespace {
thread_local bool startedThread = false;
} // namespace

void markStartedThread() { startedThread = true; }
bool onStartedThread() { return startedThread; }

} // namespace host

namespace {

// A recursive mutex that knows its owner, so that a release by another thread fails as it
// does on Windows instead of being undefined. Started threads waiting for it are handed on when
// it is freed (emu/clock.h): `handedOver` of the `waiting` ones count as running.
struct OwnedMutex {
  std::mutex guard;
  std::condition_variable freed;
  std::thread::id owner;
  unsigned depth = 0;
  uint32_t waiting = 0;
  uint32_t handedOver = 0;
};

} // namespace

MutexHandle createMutex() { return new (std::nothrow) OwnedMutex(); }

bool acquireMutex(MutexHandle mutex) {
  if (mutex == nullptr) return false;
  auto *m = static_cast<OwnedMutex *>(mutex);
  std::unique_lock<std::mutex> lock(m->guard);
  const std::thread::id self = std::this_thread::get_id();
  if (m->depth > 0 && m->owner == self) {
    ++m->depth;
    return true;
  }
  if (m->depth != 0) {
    const bool counted = emu::clockThreadCounted();
    if (counted) {
      ++m->waiting;
      emu::clockThreadBlocked();
    }
    for (;;) {
      m->freed.wait(lock);
      if (!counted) {
        if (m->depth == 0) break;
        continue;
      }
      // A hand-over is this thread's to take when it gets the mutex, or to give back.
      const bool handed = m->handedOver > 0;
      if (handed) --m->handedOver;
      if (m->depth == 0) {
        if (!handed) emu::clockThreadResumed();
        break;
      }
      if (handed) emu::clockHandBack();
    }
    if (counted) --m->waiting;
  }
  m->owner = self;
  m->depth = 1;
  return true;
}

bool releaseMutex(MutexHandle mutex) {
  if (mutex == nullptr) return false;
  auto *m = static_cast<OwnedMutex *>(mutex);
  std::lock_guard<std::mutex> lock(m->guard);
  if (m->depth == 0 || m->owner != std::this_thread::get_id()) return false;
  if (--m->depth == 0) {
    m->owner = std::thread::id();
    // Every waiting started thread runs now, to take the mutex or to wait again.
    if (m->waiting > m->handedOver) {
      emu::clockHandOver(m->waiting - m->handedOver);
      m->handedOver = m->waiting;
    }
    m->freed.notify_all();
  }
  return true;
}

bool closeMutex(MutexHandle mutex) {
  if (mutex == nullptr) return false;
  delete static_cast<OwnedMutex *>(mutex);
  return true;
}

namespace {

void runStarted(void (*fn)(void *), void *arg) {
  host::markStartedThread();
  emu::clockThreadAdopted();
  fn(arg);
  emu::clockThreadEnded();
}

// An event's waits run on the emulator's clock, which wakes them when the event is set.
struct HostEvent {
  std::atomic<bool> set{false};
};

} // namespace

// The starting thread counts the new one as running before it runs (emu/clock.h).
int startThread(void (*fn)(void *), void *arg) {
  emu::clockThreadStarted();
  try {
    std::thread(runStarted, fn, arg).detach();
    return 0;
  } catch (const std::system_error &e) {
    emu::clockThreadNotStarted();
    return e.code().value();
  }
}

ThreadHandle startJoinableThread(void (*fn)(void *), void *arg, int *error) {
  emu::clockThreadStarted();
  try {
    return new std::thread(runStarted, fn, arg);
  } catch (const std::system_error &e) {
    *error = e.code().value();
  } catch (const std::bad_alloc &) {
    *error = ENOMEM;
  }
  emu::clockThreadNotStarted();
  return nullptr;
}

void joinThread(ThreadHandle thread) {
  if (thread == nullptr) return;
  auto *t = static_cast<std::thread *>(thread);
  if (t->joinable()) {
    emu::clockThreadBlocked();
    t->join();
    emu::clockThreadResumed();
  }
  delete t;
}

EventHandle createEvent() { return new (std::nothrow) HostEvent(); }

void setEvent(EventHandle event) {
  if (event == nullptr) return;
  static_cast<HostEvent *>(event)->set.store(true);
  emu::wakeClockWaiters();
}

void resetEvent(EventHandle event) {
  if (event != nullptr) static_cast<HostEvent *>(event)->set.store(false);
}

bool closeEvent(EventHandle event) {
  if (event == nullptr) return false;
  delete static_cast<HostEvent *>(event);
  return true;
}

bool waitEventUntil(EventHandle event, uint64_t deadline) {
  if (event == nullptr) return false;
  auto *e = static_cast<HostEvent *>(event);
  if (emu::fastClock() && !host::onStartedThread()) {
    // Nobody else moves the clock: the wait moves it to its end, as a sleep would.
    if (e->set.load()) return true;
    const uint64_t now = waitClockMilliseconds();
    if (deadline > now) sleepMilliseconds(static_cast<uint32_t>(std::min<uint64_t>(deadline - now, UINT32_MAX)));
    return e->set.load();
  }
  return emu::waitOnThreadClock(deadline, [e] { return e->set.load(); });
}

unsigned long currentThreadId() { return static_cast<unsigned long>(::syscall(SYS_gettid)); }

} // namespace platform
