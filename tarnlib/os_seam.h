// What the library asks of the device seam, through one table: the platform's functions,
// or, in unit tests, a fake adapter's.
#pragma once

#include <cstdint>

#include "platform/device.h"

namespace tarnlib {

struct DeviceSeam {
  platform::DeviceHandle (*open)(const char *path, uint32_t shareMode);
  void (*close)(platform::DeviceHandle device);
  uint32_t (*control)(platform::DeviceHandle device, uint32_t controlCode, const void *in,
                      uint32_t inSize, void *out, uint32_t outSize, uint32_t *bytesReturned);
  uint32_t (*lastError)();
  void (*sleepMilliseconds)(uint32_t milliseconds);
  // Block reads of a disk; null in a seam without disks (the platform's then).
  uint32_t (*read)(platform::DeviceHandle device, uint64_t offset, void *buffer, uint32_t size,
                   uint32_t *bytesRead) = nullptr;
};

const DeviceSeam &deviceSeam();

// Replaces the seam (null puts the platform's back). For tests only.
void setDeviceSeam(const DeviceSeam *seam);

} // namespace tarnlib
