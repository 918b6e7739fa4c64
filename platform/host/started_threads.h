// Threads started through platform/sync.h, as the host build's waits tell them apart from the
// program's own thread (platform/clock.h).
#pragma once

namespace platform {
namespace host {

// Marks the calling thread as started through startThread or startJoinableThread.
void markStartedThread();
bool onStartedThread();

} // namespace host
} // namespace platform
