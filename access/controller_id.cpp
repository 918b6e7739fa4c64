/*
 * Holds a controller's identity and the handle of its port, which is either opened here on demand
 * or borrowed from a caller.
 */
#include "access/controller_id.h"

#include "platform/device.h"

ControllerId::ControllerId(uint8_t index) : index_(index) {}

ControllerId::~ControllerId() = default;

WindowsCtrlId::WindowsCtrlId(uint16_t vendorId, uint16_t deviceId, uint16_t subVendorId,
                             uint16_t subDeviceId, const std::string &devicePath, uint8_t type)
    : ControllerId(255), vendorId_(vendorId), deviceId_(deviceId), subVendorId_(subVendorId),
      subDeviceId_(subDeviceId), devicePath_(devicePath) {
  setType(type);
}

WindowsCtrlId::~WindowsCtrlId() {
  // A borrowed handle is left open, since its lender closes it.
  if (ownsPort_) {
    platform::closeDevice(port_);
  }
}

void *WindowsCtrlId::portHandle() {
  // An id with an empty path opens nothing and returns port_ as it is.
  if (port_ == platform::kInvalidDevice && !devicePath_.empty()) {
    port_ = platform::openDevice(devicePath_.c_str(), platform::kShareReadWrite);
    ownsPort_ = port_ != platform::kInvalidDevice;
  }
  return port_;
}

void WindowsCtrlId::borrowPortHandle(void *handle) {
  // Closes a handle opened here before it is replaced; otherwise it would leak.
  if (ownsPort_) {
    platform::closeDevice(port_);
  }
  port_ = handle;
  ownsPort_ = false;
}

void WindowsCtrlId::setPciLocation(uint32_t bus, uint8_t device, uint8_t function) {
  bus_ = bus;
  deviceNumber_ = device;
  function_ = function;
}
