// Changes an adapter's machine goes through at set times on the emulated clock, each with the
// events its firmware sends (emu/ioc/ioc_driver_events.h):
//
//   "timeline": {"start_ms": 1700000000000,
//                "changes": [{"at_ms": 5000, "action": "insert_drive", "drive": {...}},
//                            {"at_ms": 9000, "action": "remove_drive", "device_id": 12},
//                            {"at_ms": 9000, "action": "fail_power_supply", "enclosure": 10, "element": 0},
//                            {"at_ms": 9000, "action": "remove_fan", "enclosure": 10, "element": 1},
//                            {"at_ms": 9000, "action": "raise_temperature", "enclosure": 10,
//                             "element": 0, "celsius": 55}]}
//
// "at_ms" counts from "start_ms", which the first access stamps with the machine's time when
// the timeline has none. A change is applied once, when the clock has reached it, and leaves
// the list. "insert_drive" takes "drive" or "drives" (topology drive objects), "remove_drive"
// "device_id" or "device_ids"; the drives of one change that hang from the same parent are
// reported in one topology change list. The enclosure changes edit the enclosure's "ses"
// elements (a temperature crosses its thresholds as the SES processor sees them).
#pragma once

#include "emu/json_access.h"

namespace emu {

// Applies the changes of every adapter due at `now` (the machine's clock, read once for the
// exchange); true when it changed the machine.
bool advanceAdapterTimelines(Json &machine, uint64_t now);
// The machine's time of the earliest change still to come (of a stamped timeline), UINT64_MAX
// when none is.
uint64_t nextAdapterTimelineChange(const Json &machine);

} // namespace emu
