/*
 * Keeps a process-wide list of exchanges under one mutex, with a flag that says whether to record.
 * Starting empties the list and raises the flag; stopping lowers it and empties the list again, so
 * a trace must be fetched before it is stopped.
 */
#include "emu/request_trace.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "emu/bytes.h"
#include "emu/miniport.h"

namespace emu {

namespace {

struct Trace {
  std::mutex lock;
  std::atomic<bool> on{false};
  std::vector<TracedRequest> requests;
};

Trace &trace() {
  static Trace t;
  return t;
}

} // namespace

void startRequestTrace() {
  Trace &t = trace();
  std::lock_guard<std::mutex> guard(t.lock);
  t.requests.clear();
  t.on = true;
}

void stopRequestTrace() {
  Trace &t = trace();
  std::lock_guard<std::mutex> guard(t.lock);
  t.on = false;
  t.requests.clear();
}

std::vector<TracedRequest> requestTrace() {
  Trace &t = trace();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.requests;
}

// Read without the lock, so tracing may stop right after the answer.
bool requestTraceWanted() { return trace().on; }

void traceExchange(uint32_t port, uint32_t controlCode, const MiniportProtocol *protocol,
                   const uint8_t *request, uint32_t inSize, const uint8_t *answer,
                   uint32_t answerSize, uint32_t systemError) {
  Trace &t = trace();
  TracedRequest r;
  r.port = port;
  r.controlCode = controlCode;
  r.systemError = systemError;
  if (protocol != nullptr) {
    r.protocol = protocol->name;
    if (protocol->describe != nullptr) {
      protocol->describe(r, Bytes(const_cast<uint8_t *>(request), inSize),
                         Bytes(const_cast<uint8_t *>(answer), answerSize));
    }
  }
  // The entry is complete by now, so describe runs outside the lock. Testing the flag under it
  // keeps a late entry out of a stopped trace.
  std::lock_guard<std::mutex> guard(t.lock);
  if (t.on) t.requests.push_back(std::move(r));
}

} // namespace emu
