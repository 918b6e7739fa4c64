#include "access/controller_id.h"

ControllerId::ControllerId(uint8_t index) : index_(index) {}

ControllerId::~ControllerId() = default;

WindowsCtrlId::WindowsCtrlId(uint16_t vendorId, uint16_t deviceId, uint16_t subVendorId,
                             uint16_t subDeviceId, const std::string &devicePath, uint8_t type)
    : ControllerId(255), vendorId_(vendorId), deviceId_(deviceId), subVendorId_(subVendorId),
      subDeviceId_(subDeviceId), devicePath_(devicePath) {
  setType(type);
}

WindowsCtrlId::~WindowsCtrlId() = default;

void WindowsCtrlId::setPciLocation(uint32_t bus, uint8_t device, uint8_t function) {
  bus_ = bus;
  deviceNumber_ = device;
  function_ = function;
}
