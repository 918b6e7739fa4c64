// Mutexes and threads. A mutex behaves as a Win32 mutex on every build: recursive (its owner
// may take it again and releases it as often), and released only by its owner.
#pragma once

#include <cstdint>

namespace platform {

// An unnamed, unowned mutex; null when it cannot be created.
using MutexHandle = void *;
MutexHandle createMutex();

// Waits without limit; false when the wait failed (an invalid handle).
bool acquireMutex(MutexHandle mutex);

// False when the calling thread does not own the mutex, or for an invalid handle.
bool releaseMutex(MutexHandle mutex);

// Closes the handle; false for an invalid one.
bool closeMutex(MutexHandle mutex);

// Starts a detached thread running fn(arg) with the default stack size. 0, or the C
// runtime's error number when the thread cannot be started.
int startThread(void (*fn)(void *), void *arg);

// A thread that joinThread waits for; null, with *error the C runtime's error number, when it
// cannot be started.
using ThreadHandle = void *;
ThreadHandle startJoinableThread(void (*fn)(void *), void *arg, int *error);
// Waits until the thread has ended and releases its handle.
void joinThread(ThreadHandle thread);

// A manual-reset event: once set it stays set, and every wait on it ends at once, until it is
// reset. Null when it cannot be created.
using EventHandle = void *;
EventHandle createEvent();
void setEvent(EventHandle event);
void resetEvent(EventHandle event);
bool closeEvent(EventHandle event);
// Waits until the event is set (true) or waitClockMilliseconds() (platform/clock.h) has
// reached the deadline (false). With the fast clock the program's own thread moves the clock
// to the deadline instead, as its sleeps do.
bool waitEventUntil(EventHandle event, uint64_t deadline);

// The calling thread's id, as the system numbers threads.
unsigned long currentThreadId();

} // namespace platform
