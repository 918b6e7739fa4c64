// Open host disks (emu/host/host_disks.h) as devices: "\\.\PhysicalDriveN" opened, closed,
// asked device-control codes (answered by their IoctlRegistration handlers, which find the
// disk in IoctlExchange::disk) and read block by block (emu::readDevice). Faults with "disk"
// apply to them (emu/faults.h). emu/emulator.cpp hands disk paths and handles here.
#pragma once

#include <cstdint>

#include "emu/emulator.h"

namespace emu {

bool isHostDiskHandle(Handle handle);
Handle openHostDisk(uint32_t number, uint32_t *error);
void closeHostDisk(Handle handle);
uint32_t hostDiskControl(Handle handle, uint32_t controlCode, const void *in, uint32_t inSize,
                         void *out, uint32_t outSize, uint32_t *bytesReturned);

// Counters of this process, for tests.
struct HostDiskStats {
  uint64_t opens = 0;     // opens tried, failed ones included
  uint64_t exchanges = 0;
  uint64_t reads = 0;
};
HostDiskStats hostDiskStats();
void resetHostDiskStats();

} // namespace emu
