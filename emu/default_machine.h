// The built-in machine: what a state file starts as when none exists. It is assembled from
// parts, one per area, each registered from its own file:
//
//   namespace {
//   void addDrives(emu::Json &machine) { ... }
//   const emu::DefaultMachinePart part(200, addDrives);
//   }
//
// Parts run in rank order (equal ranks in registration order). Rank 0 lays the ports and the
// controllers' identity; later areas add to the controllers they find there.
#pragma once

#include <cstdint>

#include "emu/json_access.h"

namespace emu {

using MachinePart = void (*)(Json &machine);

struct DefaultMachinePart {
  DefaultMachinePart(int rank, MachinePart part);
};

Json defaultMachine();

// The port of the built-in machine's RAID controller; port 0 belongs to the chipset's own
// SATA driver, as on most machines.
inline constexpr uint32_t kDefaultRaidPort = 1;

// The controller object of kDefaultRaidPort in a machine being built.
Json &defaultRaidController(Json &machine);

} // namespace emu
