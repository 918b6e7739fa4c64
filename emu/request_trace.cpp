#include "emu/request_trace.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "emu/bytes.h"
#include "wire/vki/frame.h"

namespace emu {

namespace {

using namespace vki_wire;

struct Trace {
  std::mutex lock;
  std::atomic<bool> on{false};
  std::vector<TracedRequest> requests;
};

Trace &trace() {
  static Trace t;
  return t;
}

std::vector<uint8_t> bytesAt(const uint8_t *data, uint32_t size, uint64_t at, uint64_t length) {
  if (at >= size) return {};
  const uint64_t n = length < size - at ? length : size - at;
  return std::vector<uint8_t>(data + at, data + at + n);
}

TracedRequest decode(uint32_t port, uint32_t controlCode, const uint8_t *request, uint32_t inSize,
                     const uint8_t *answer, uint32_t answerSize, uint32_t systemError) {
  TracedRequest r;
  r.port = port;
  r.controlCode = controlCode;
  r.systemError = systemError;
  if (controlCode != IOCTL_SCSI_MINIPORT || inSize < kDataAreaOffset) return r;
  Bytes in(const_cast<uint8_t *>(request), inSize);
  Bytes frame = in.sub(kFrameAreaOffset, kFrameAreaSize);
  r.frameCmd = frame.u8(kFrameCmd);
  r.flags = frame.u16(kFrameFlags);
  uint32_t lengthField = kFrameDataLength;
  if (r.frameCmd == VKI_FRAME_DCMD) {
    r.opcode = frame.u32(kDcmdOpcode);
    r.mailbox = bytesAt(request, inSize, kFrameAreaOffset + kDcmdMailbox, kDcmdMailboxSize);
    lengthField = kDcmdSgLength;
  } else if (r.frameCmd == VKI_FRAME_LD_SCSI || r.frameCmd == VKI_FRAME_PD_SCSI) {
    r.target = frame.u8(kDcdbTarget);
    const uint8_t cdbLength = frame.u8(kDcdbCdbLength);
    r.cdb = bytesAt(request, inSize, kFrameAreaOffset + kDcdbCdb, cdbLength < 16 ? cdbLength : 16);
    lengthField = kDcdbSgLength;
  }
  r.dataLength = frame.u32(lengthField);
  r.sent = bytesAt(request, inSize, kDataAreaOffset, r.dataLength);
  if (systemError == 0 && answerSize >= kDataAreaOffset) {
    r.status = answer[kFrameAreaOffset + kFrameStatus];
    r.answered = bytesAt(answer, answerSize, kDataAreaOffset, r.dataLength);
  }
  return r;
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

bool requestTraceWanted() { return trace().on; }

void traceExchange(uint32_t port, uint32_t controlCode, const uint8_t *request, uint32_t inSize,
                   const uint8_t *answer, uint32_t answerSize, uint32_t systemError) {
  Trace &t = trace();
  TracedRequest r = decode(port, controlCode, request, inSize, answer, answerSize, systemError);
  std::lock_guard<std::mutex> guard(t.lock);
  if (t.on) t.requests.push_back(std::move(r));
}

} // namespace emu
