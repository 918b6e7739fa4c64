/*
 * Keeps the table of device functions in use behind one atomic pointer, which starts at the
 * platform's own table and is never null.
 */
#include "tarnlib/os_seam.h"

#include <atomic>

#include "platform/clock.h"

namespace tarnlib {

namespace {

const DeviceSeam kPlatformSeam = {platform::openDevice, platform::closeDevice,
                                  platform::deviceControl, platform::lastSystemError,
                                  platform::sleepMilliseconds, platform::readDevice};

std::atomic<const DeviceSeam *> current{&kPlatformSeam};

} // namespace

const DeviceSeam &deviceSeam() { return *current.load(); }

// Only the pointer is kept, so a caller's table must outlive its use.
void setDeviceSeam(const DeviceSeam *seam) {
  current.store(seam != nullptr ? seam : &kPlatformSeam);
}

} // namespace tarnlib
