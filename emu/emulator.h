// The emulated machine as the host build's device seam sees it: ports opened by path and
// device-control exchanges on them, answered by the emulated driver and firmware from the
// machine's state file (emu/state.h).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>

#include "wire/os/system_errors.h"

namespace emu {

using Handle = uint64_t;
inline constexpr Handle kNoHandle = 0;

// System error codes the emulated devices answer (wire/os/system_errors.h).
using system_errors::kErrorFileNotFound;
using system_errors::kErrorInsufficientBuffer;
using system_errors::kErrorInvalidFunction;
using system_errors::kErrorInvalidHandle;
using system_errors::kErrorInvalidParameter;
// A device that could not keep what a request changed, outside a protocol that answers it
// (MiniportProtocol::answerUnkept).
using system_errors::kErrorIoDevice;
using system_errors::kErrorDeviceRemoved;
// The state file cannot be used (damaged, unreadable, unwritable); the reason is printed once
// on standard error and kept in stateError().
inline constexpr uint32_t kErrorStateUnusable = system_errors::kErrorFileCorrupt;

// Opens "\\.\scsiN:" (any case) for a port of the machine, or "\\.\PhysicalDriveN" for one of
// the host's disks (emu/host/host_disks.h). Fails with kErrorFileNotFound for a port or disk
// the machine does not have.
Handle openDevice(const char *path, uint32_t shareMode, uint32_t *error);
void closeDevice(Handle handle);

// One exchange, with the buffering of a Windows METHOD_BUFFERED request: the input is copied
// into a system buffer, the handler answers there, and the answered bytes are copied to the
// output. Answers 0 or the system error code.
uint32_t deviceControl(Handle handle, uint32_t controlCode, const void *in, uint32_t inSize,
                       void *out, uint32_t outSize, uint32_t *bytesReturned);

// Reads from a host disk (emu/host/disk_device.cpp): offset and size in whole blocks.
// Answers 0 or the system error code; a port answers kErrorInvalidFunction.
uint32_t readDevice(Handle handle, uint64_t offset, void *buffer, uint32_t size,
                    uint32_t *bytesRead);

// The host the emulated machine stands for (its "host" member), so that reports of the host
// are the same on every build machine.
struct HostInfo {
  uint64_t totalMemory = uint64_t{32768} << 20; // bytes
  uint16_t processorLevel = 6;
  uint16_t processorRevision = 0x5504;          // model 0x55, stepping 4
  uint32_t processorCount = 16;
};
// False when the state cannot be read; *out then keeps the built-in values.
bool hostInfo(HostInfo *out);

// Prints the reason of a failed state access (stateError()) on standard error, each distinct
// reason once per process.
void reportStateError();

// A wait: real, or on the emulated clock with ARVOCLI_EMULATOR_FAST_CLOCK=1.
void sleepMilliseconds(uint32_t milliseconds);
// Moves the machine's clock on by the milliseconds as the program's own wait does with the fast
// clock (emu/clock.h): in steps to each started thread's wait that ends within them, the
// started threads settled at each step and at the end. False when the state failed.
bool runMachineClock(uint64_t milliseconds);

// The adapters' driver events (emu/ioc/ioc_driver_events.h), for a watcher of the host build:
// the count of events this process appended to any ring, a wait (real time) until it differs
// from `seen` or `stop` is set, the wake of every such wait, and a mark of the rings in the
// state that changes when any ring grows (one state access).
uint64_t driverEventsAppended();
uint64_t waitForDriverEvents(uint64_t seen, uint32_t timeoutMs, const std::atomic<bool> &stop);
void wakeDriverEventWaiters();
uint64_t driverEventMark();

// Counters of this process, for tests and benchmarks.
struct EmulatorStats {
  uint64_t opens = 0;
  // Opens of ports that did not share reading and writing with other handles (share mode 3).
  uint64_t exclusiveOpens = 0;
  uint64_t exchanges = 0;
  uint64_t sleeps = 0;
  uint64_t sleptMilliseconds = 0;
  // Erases of a cache-protection flash the firmware carried out.
  uint64_t flashErases = 0;
  // Miniport exchanges by DCMD opcode or driver command code (frame command 5), and the
  // mailbox and data length of the last exchange of each.
  std::map<uint32_t, uint64_t> byOpcode;
  struct SeenDcmd {
    std::array<uint8_t, 12> mailbox{};
    uint32_t dataLength = 0;
  };
  std::map<uint32_t, SeenDcmd> lastDcmd;
  // SMP exchanges (frame command 7) by SMP function.
  std::map<uint32_t, uint64_t> bySmpFunction;
  // MPI messages to adapters by MPI function, and the adapter resets carried out.
  std::map<uint32_t, uint64_t> byMpiFunction;
  uint64_t adapterResets = 0;
};
EmulatorStats emulatorStats();
void resetEmulatorStats();
// Counts one flash erase (the firmware's handler calls it).
void countFlashErase();
// Count a VKI request of frame command 5 and an SMP request (the VKI decoder's peek calls
// them).
void countMiniportCommand(uint32_t opcode, const EmulatorStats::SeenDcmd &seen);
void countSmpFunction(uint32_t function);
// Count an MPI message (the MPI decoder's peek) and an adapter reset (its reset handler).
void countMpiFunction(uint32_t function);
void countAdapterReset();

} // namespace emu
