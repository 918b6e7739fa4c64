// The terminal log an emulated controller keeps in its "tty":
//
//   "tty": {"text": "...", "capacity": 65536, "bbu": 1, "bbu_next_boot": 1,
//           "reboot_required": false,
//           "debug_queue": {"base_size": 64, "unit_size": 128, "unit_count": 16, "seed": 5}}
//
// text is what the firmware wrote to its console; every event the controller logs adds a
// line, and past capacity bytes (default 65536) the oldest lines go. bbu is the battery
// backing of the log (0 off, 1 on, 2 off for this boot), bbu_next_boot what a restart brings
// back after "off for this boot". reboot_required makes the settings answer 116 (stored all
// the same). debug_queue is the debug-queue log: its header's sizes and the seed of its bytes
// (emu/generated_data.h); a controller without it has none.
#pragma once

#include <string>

#include "emu/json_access.h"

namespace emu {

inline constexpr uint64_t kDefaultTtyCapacity = 65536;

// Adds a line (a line feed is added) to the controller's terminal log.
void ttyAppend(Json &controller, const std::string &line);

// What a controller restart does to the terminal-log setting: "off for this boot" ends.
void ttyAfterRestart(Json &controller);

} // namespace emu
