// Patrol read started, stopped, paused and resumed (emu/vki/ops/patrol_read.h):
//
//   VX_DCMD_CTRL_PR_START           0x27 when patrol read is disabled (mode 2), 0x2F while
//                                   one is active
//   VX_DCMD_CTRL_PR_STOP            stops it in any state
//   VX_DCMD_CTRL_PR_SUSPEND_RESUME  byte 0 = 0 pauses an active one, 1 resumes a paused one;
//                                   another state answers 0x32
#include "emu/clock.h"
#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/ops/patrol_read.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

constexpr uint64_t kStopped = 0;
constexpr uint64_t kActive = 2;
constexpr uint64_t kPaused = 3;
constexpr uint64_t kPausedToo = 4;
constexpr uint64_t kDefaultDurationS = 3600;
constexpr uint64_t kPrModeDisabled = 2;

uint64_t endOf(const Json &status) {
  return getUnsigned(status, "started_ms", 0) +
         getUnsigned(status, "duration_s", kDefaultDurationS, UINT32_MAX) * 1000;
}

// An active patrol read of the status that has run its duration by the machine's time.
bool pastItsEnd(const Json &machine, const Json &status) {
  return getUnsigned(status, "state", 0, 255) == kActive && status.contains("started_ms") &&
         clockMilliseconds(machine) >= endOf(status);
}

const Json &storedStatus(const Json &controller) {
  static const Json none = Json::object();
  const Json *stored = findObject(controller, "pr_status");
  return stored != nullptr ? *stored : none;
}

// The stored status brought up to the machine's time, for a change to start from.
Json &settle(DcmdExchange &x) {
  Json &status = objectMember(x.controller, "pr_status");
  status = patrolReadStatus(x.machine, x.controller);
  return status;
}

uint8_t start(DcmdExchange &x) {
  const Json *properties = findObject(x.controller, "patrol_read");
  if (properties != nullptr && getUnsigned(*properties, "mode", 0, 255) == kPrModeDisabled) {
    return kFwPatrolReadDisabled;
  }
  Json &status = settle(x);
  if (getUnsigned(status, "state", 0, 255) == kActive) return kFwResourceBusy;
  status["state"] = kActive;
  status["num_done"] = 0;
  status["started_ms"] = clockMilliseconds(x.machine);
  status.erase("remaining_ms");
  x.setChanged();
  return 0;
}

uint8_t stop(DcmdExchange &x) {
  Json &status = settle(x);
  status["state"] = kStopped;
  status.erase("started_ms");
  status.erase("remaining_ms");
  x.setChanged();
  return 0;
}

uint8_t suspendResume(DcmdExchange &x) {
  const uint8_t resume = x.mailbox.u8(0);
  if (resume > 1) return kFwInvalidArguments;
  Json &status = settle(x);
  const uint64_t state = getUnsigned(status, "state", 0, 255);
  const uint64_t now = clockMilliseconds(x.machine);
  if (resume == 0) {
    if (state != kActive) return kFwWrongState;
    const uint64_t end = endOf(status);
    status["state"] = kPaused;
    status["remaining_ms"] = end > now ? end - now : 0;
  } else {
    if (state != kPaused && state != kPausedToo) return kFwWrongState;
    const uint64_t remaining = getUnsigned(status, "remaining_ms", 0);
    const uint64_t duration = getUnsigned(status, "duration_s", kDefaultDurationS, UINT32_MAX) * 1000;
    // Resumed where it stood: it started as long ago as it had run.
    status["state"] = kActive;
    status["started_ms"] = now - (duration > remaining ? duration - remaining : 0);
    status.erase("remaining_ms");
  }
  x.setChanged();
  return 0;
}

const DcmdRegistration startRegistration(VX_DCMD_CTRL_PR_START, start);
const DcmdRegistration stopRegistration(VX_DCMD_CTRL_PR_STOP, stop);
const DcmdRegistration suspendRegistration(VX_DCMD_CTRL_PR_SUSPEND_RESUME, suspendResume);

} // namespace

Json patrolReadStatus(const Json &machine, const Json &controller) {
  Json status = storedStatus(controller);
  if (!pastItsEnd(machine, status)) return status;
  status["state"] = kStopped;
  status["num_iterations"] = getUnsigned(status, "num_iterations", 0, UINT32_MAX) + 1;
  status.erase("started_ms");
  return status;
}

// Read where the status is stored (a drive's record asks for it): one past its end reads as
// stopped, as patrolReadStatus has it.
PatrolReadRun patrolReadRun(const Json &machine, const Json &controller) {
  const Json &status = storedStatus(controller);
  const uint64_t state = pastItsEnd(machine, status) ? kStopped : getUnsigned(status, "state", 0, 255);
  PatrolReadRun run;
  run.durationMs = getUnsigned(status, "duration_s", kDefaultDurationS, UINT32_MAX) * 1000;
  if (state == kActive && status.contains("started_ms")) {
    const uint64_t now = clockMilliseconds(machine);
    const uint64_t started = getUnsigned(status, "started_ms", 0);
    run.running = true;
    run.ranMs = now > started ? now - started : 0;
  } else if ((state == kPaused || state == kPausedToo) && status.contains("remaining_ms")) {
    const uint64_t remaining = getUnsigned(status, "remaining_ms", 0);
    run.running = run.paused = true;
    run.ranMs = run.durationMs > remaining ? run.durationMs - remaining : 0;
  }
  return run;
}

} // namespace emu
