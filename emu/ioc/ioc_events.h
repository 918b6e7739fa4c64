// The adapter's firmware log (extended configuration page 0x14, page 0), from its state:
//
//   "firmware_log": {"entries": [{"sequence": 100, "timestamp": 0, "code": 94,
//                                 "data": "0b000203"}], "next_sequence": 101}
//
// "data" is the hex of the log data after the 4-byte code (from log data byte 4); "timestamp"
// is the entry's u64 (milliseconds since 1970, or since power-on below 2^32; 0 unknown). A
// write of the current page clears the log: the entries go and the sequence restarts at 0.
#pragma once

#include <cstdint>
#include <vector>

#include "emu/json_access.h"

namespace emu {

// Empties the log of an adapter.
void clearFirmwareLog(Json &adapter);

// Appends an entry: the log code and its log data from byte 4 on, stamped with the machine's
// time in milliseconds since 1970; the log keeps its newest entries, its sequence numbers wrap
// at 16 bits.
void appendFirmwareLog(Json &adapter, uint64_t timeMs, uint32_t logCode, const std::vector<uint8_t> &data);
// The entries an IR3 firmware writes of an event (wire/product/event_catalogue.h), laid out as
// the event's log code says (wire/mpi/log_codes.h): of a volume by its handle, of a drive by its
// device address, of an event alone, and the state changes (MPI volume and physical disk
// states). A state that stays writes nothing.
void logVolumeEvent(Json &adapter, uint64_t timeMs, uint32_t event, uint16_t volumeHandle);
void logDriveEvent(Json &adapter, uint64_t timeMs, uint32_t event, uint16_t driveHandle);
void logEvent(Json &adapter, uint64_t timeMs, uint32_t event);
void logVolumeState(Json &adapter, uint64_t timeMs, uint16_t volumeHandle, uint8_t before, uint8_t after);
void logDriveState(Json &adapter, uint64_t timeMs, uint16_t driveHandle, uint8_t before, uint8_t after);

} // namespace emu
