/*
 * Forwards device opens, closes, control requests and reads to the emulator, carrying its integer
 * handles inside DeviceHandle. Error codes go back to the caller or, for a failed open, only into
 * the calling thread's t_lastError.
 */
#include <cstdint>

#include "emu/emulator.h"
#include "platform/device.h"

namespace platform {

namespace {
// Written on failure only: a later success leaves the earlier code standing.
thread_local uint32_t t_lastError = 0;

// Reverses the cast in openDevice. kInvalidDevice is not mapped back to kNoHandle, so closeDevice
// tests for it first.
emu::Handle toEmu(DeviceHandle device) {
  return static_cast<emu::Handle>(reinterpret_cast<uintptr_t>(device));
}
} // namespace

DeviceHandle openDevice(const char *path, uint32_t shareMode) {
  uint32_t error = 0;
  emu::Handle h = emu::openDevice(path, shareMode, &error);
  if (h == emu::kNoHandle) {
    t_lastError = error;
    return kInvalidDevice;
  }
  return reinterpret_cast<DeviceHandle>(static_cast<uintptr_t>(h));
}

void closeDevice(DeviceHandle device) {
  if (device != kInvalidDevice) {
    emu::closeDevice(toEmu(device));
  }
}

uint32_t deviceControl(DeviceHandle device, uint32_t controlCode, const void *in, uint32_t inSize,
                       void *out, uint32_t outSize, uint32_t *bytesReturned) {
  uint32_t error =
      emu::deviceControl(toEmu(device), controlCode, in, inSize, out, outSize, bytesReturned);
  if (error != 0) {
    t_lastError = error;
  }
  return error;
}

uint32_t readDevice(DeviceHandle device, uint64_t offset, void *buffer, uint32_t size,
                    uint32_t *bytesRead) {
  uint32_t error = emu::readDevice(toEmu(device), offset, buffer, size, bytesRead);
  if (error != 0) {
    t_lastError = error;
  }
  return error;
}

uint32_t lastSystemError() { return t_lastError; }

} // namespace platform
