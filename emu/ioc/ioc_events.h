// The adapter's firmware log (extended configuration page 0x14, page 0), from its state:
//
//   "firmware_log": {"entries": [{"sequence": 100, "timestamp": 0, "code": 94,
//                                 "data": "0b000203"}], "next_sequence": 101}
//
// "data" is the hex of the log data after the 4-byte code (from log data byte 4); "timestamp"
// is the entry's u64 (milliseconds since 1970, or since power-on below 2^32; 0 unknown). A
// write of the current page clears the log: the entries go and the sequence restarts at 0.
#pragma once

#include "emu/json_access.h"

namespace emu {

// Empties the log of an adapter.
void clearFirmwareLog(Json &adapter);

} // namespace emu
