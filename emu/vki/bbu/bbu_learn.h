// The learn cycle of a battery or cache-protection module, a timed operation of the module in
// the style of the drives' and virtual drives' background operations:
//
//   "battery": {..., "learn_duration_s": 3600,
//               "operations": [{"kind": "learn", "started_ms": ..., "duration_s": 3600}]}
//
// VX_DCMD_BBU_LEARN starts one (fw_status bit 6 set, an event logged); once its duration has
// passed on the machine's clock, advanceMachine ends it: the entry goes, bit 6 is cleared,
// the last successful learn time becomes the end's and the end is logged, stamped with it.
#pragma once

#include <cstdint>

#include "emu/json_access.h"

namespace emu {

inline constexpr const char kBatteryLearnKind[] = "learn";

// When the module's running learn ends, in milliseconds of the machine's clock; false when no
// learn runs (or the controller has no module). Throws StateError for a malformed entry.
bool batteryLearnEnd(const Json &controller, uint64_t *endMs);

// Ends the module's learn at endMs as above; false when no learn was running.
bool finishBatteryLearn(Json &machine, Json &controller, uint64_t endMs);

} // namespace emu
