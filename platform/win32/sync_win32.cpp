#include "platform/sync.h"

#include <windows.h>

#include <process.h>

#include <cerrno>

namespace platform {

MutexHandle createMutex() { return CreateMutexA(nullptr, FALSE, nullptr); }

bool acquireMutex(MutexHandle mutex) {
  return mutex != nullptr && WaitForSingleObject(mutex, INFINITE) == WAIT_OBJECT_0;
}

bool releaseMutex(MutexHandle mutex) { return mutex != nullptr && ReleaseMutex(mutex) != 0; }

bool closeMutex(MutexHandle mutex) { return mutex != nullptr && CloseHandle(mutex) != 0; }

namespace {

struct ThreadStart {
  void (*fn)(void *);
  void *arg;
};

unsigned __stdcall threadBody(void *p) {
  ThreadStart start = *static_cast<ThreadStart *>(p);
  delete static_cast<ThreadStart *>(p);
  start.fn(start.arg);
  return 0;
}

} // namespace

int startThread(void (*fn)(void *), void *arg) {
  auto *start = new ThreadStart{fn, arg};
  const uintptr_t handle = _beginthreadex(nullptr, 0, threadBody, start, 0, nullptr);
  if (handle == 0) {
    const int error = errno;
    delete start;
    return error != 0 ? error : EAGAIN;
  }
  CloseHandle(reinterpret_cast<HANDLE>(handle));
  return 0;
}

unsigned long currentThreadId() { return GetCurrentThreadId(); }

} // namespace platform
