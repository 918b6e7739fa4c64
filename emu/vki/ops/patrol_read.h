// Patrol read of the controller, "pr_status" {"num_iterations", "state", "num_done"}: state 0
// stopped, 1 ready, 2 active, 3 paused. Started (VX_DCMD_CTRL_PR_START) it runs for
// "duration_s" seconds (default 3600) of the machine's clock from "started_ms"; once they
// have passed it is over (stopped, one more iteration). Paused, it keeps "remaining_ms".
#pragma once

#include <cstdint>

#include "emu/json_access.h"

namespace emu {

// The status as the machine's time has it: an active patrol read past its end reads as
// completed. Changes nothing.
Json patrolReadStatus(const Json &machine, const Json &controller);

// The controller's patrol read as the drives it covers report it: whether it runs (paused or
// not) and how long of its duration it has run.
struct PatrolReadRun {
  bool running = false;
  bool paused = false;
  uint64_t ranMs = 0;
  uint64_t durationMs = 0;
};
PatrolReadRun patrolReadRun(const Json &machine, const Json &controller);

} // namespace emu
