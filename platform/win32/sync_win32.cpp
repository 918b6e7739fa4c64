/*
 * Wraps Win32 mutexes, threads and manual-reset events behind platform handles; a null handle is
 * answered with failure or ignored instead of being passed to the system. Both thread starters
 * pack function and argument into a heap block that the new thread copies and frees. A joinable
 * thread's handle belongs to the caller until joinThread has waited for the thread and closed it.
 */
#include "platform/sync.h"

#include <windows.h>

#include <process.h>

#include <cerrno>
#include <new>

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
  // The block is copied and freed before the function runs, so it is not held for the thread's
  // lifetime.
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
    // errno is saved first because the delete that follows might change it.
    const int error = errno;
    delete start;
    return error != 0 ? error : EAGAIN;
  }
  // Closing the handle does not end the thread; it only gives up the means to wait for it.
  CloseHandle(reinterpret_cast<HANDLE>(handle));
  return 0;
}

ThreadHandle startJoinableThread(void (*fn)(void *), void *arg, int *error) {
  auto *start = new (std::nothrow) ThreadStart{fn, arg};
  if (start == nullptr) {
    *error = ENOMEM;
    return nullptr;
  }
  const uintptr_t handle = _beginthreadex(nullptr, 0, threadBody, start, 0, nullptr);
  if (handle == 0) {
    *error = errno != 0 ? errno : EAGAIN;
    delete start;
    return nullptr;
  }
  return reinterpret_cast<HANDLE>(handle);
}

void joinThread(ThreadHandle thread) {
  if (thread == nullptr) return;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

EventHandle createEvent() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

void setEvent(EventHandle event) {
  if (event != nullptr) SetEvent(event);
}

void resetEvent(EventHandle event) {
  if (event != nullptr) ResetEvent(event);
}

bool closeEvent(EventHandle event) { return event != nullptr && CloseHandle(event) != 0; }

bool waitEventUntil(EventHandle event, uint64_t deadline) {
  if (event == nullptr) return false;
  const uint64_t now = GetTickCount64();
  const uint64_t left = deadline > now ? deadline - now : 0;
  // INFINITE itself is kept out, so a far deadline still ends: 5,000,000,000 ms left becomes
  // INFINITE - 1. A deadline already passed gives 0, a mere poll.
  const DWORD wait = left >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(left);
  return WaitForSingleObject(event, wait) == WAIT_OBJECT_0;
}

unsigned long currentThreadId() { return GetCurrentThreadId(); }

} // namespace platform
