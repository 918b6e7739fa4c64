#include "platform/sync.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// A recursive mutex that knows its owner, so that a release by another thread fails as it
// does on Windows instead of being undefined.
struct OwnedMutex {
  std::mutex guard;
  std::condition_variable freed;
  std::thread::id owner;
  unsigned depth = 0;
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
  m->freed.wait(lock, [m] { return m->depth == 0; });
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
    m->freed.notify_one();
  }
  return true;
}

bool closeMutex(MutexHandle mutex) {
  if (mutex == nullptr) return false;
  delete static_cast<OwnedMutex *>(mutex);
  return true;
}

int startThread(void (*fn)(void *), void *arg) {
  try {
    std::thread(fn, arg).detach();
    return 0;
  } catch (const std::system_error &e) {
    return e.code().value();
  }
}

unsigned long currentThreadId() { return static_cast<unsigned long>(::syscall(SYS_gettid)); }

} // namespace platform
