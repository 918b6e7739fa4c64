// The driver's event ring of an adapter: the MPI events the firmware sent that the driver was
// asked to record (driver function 11), kept in a ring of fixed capacity that overwrites its
// oldest slot, each entry with the driver's sequence number (wrapping at 2^32):
//
//   "driver_events": {"capacity": 200, "types": ["0x30408000", "0x000f0000", "0", "0x4000"],
//                     "next_sequence": 7, "next_slot": 7,
//                     "ring": [{"sequence": 0, "code": 28, "data": "0a00..."}, ...]}
//
// Function 10 answers the capacity and the types, function 11 sets the types (kept in the
// state), function 12 copies the ring slot by slot. An event of a type not enabled is not kept.
// Each event appended in this process is counted (emu/emulator.h, driverEventsAppended) so
// that a watcher of the host build hears of it at once.
#pragma once

#include <cstdint>
#include <vector>

#include "emu/json_access.h"

namespace emu {

inline constexpr uint32_t kDefaultDriverEventCapacity = 200;

// Appends one event to the adapter's ring when its type is enabled; true when it was kept.
bool appendDriverEvent(Json &adapter, uint32_t code, const std::vector<uint8_t> &data);

// The sum of every adapter's next sequence number in the machine: it changes when any ring
// grows.
uint64_t driverEventMarkOf(const Json &machine);

// Posts one event on the adapter of a port at once, as its firmware would (for tests). False
// when the port holds no adapter or the state cannot be used; *kept tells whether the type was
// enabled.
bool postDriverEvent(uint32_t port, uint32_t code, const std::vector<uint8_t> &data, bool *kept = nullptr);

} // namespace emu
