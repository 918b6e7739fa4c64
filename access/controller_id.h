// Identities of discovered controllers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How a controller was found (ControllerId::getType).
enum CtrlIdType : uint8_t {
  CTRL_ID_DRIVER = 0,        // firmware-frame controller on a miniport port
  CTRL_ID_DRIVER_MARKED = 1, // the same, with the marker device in its port's inquiry data
  CTRL_ID_TARNLIB_IT = 15,   // adapter of the in-house library's IT copy
  CTRL_ID_TARNLIB_IR3 = 16,  // adapter of its IR3 copy
};

class ControllerId {
 public:
  // Callers pass 255: not numbered yet. The type starts at 0.
  explicit ControllerId(uint8_t index);
  virtual ~ControllerId() = 0;

  // The controller number shown to the user; 255 until the command layer numbers it.
  uint8_t getIndex() const { return index_; }
  void setIndex(uint8_t index) { index_ = index; }

  uint8_t getType() const { return static_cast<uint8_t>(type_); }
  void setType(uint8_t type) { type_ = (type_ & ~0xFFu) | type; }

 private:
  uint8_t index_;
  uint32_t type_ = 0;
};

// A controller found through the family's miniport driver on a SCSI port.
class WindowsCtrlId : public ControllerId {
 public:
  // The ports probed, "\\.\scsi0:" to "\\.\scsi249:".
  static constexpr int kPortCount = 250;

  WindowsCtrlId(uint16_t vendorId, uint16_t deviceId, uint16_t subVendorId, uint16_t subDeviceId,
                const std::string &devicePath, uint8_t type);
  ~WindowsCtrlId() override;
  WindowsCtrlId(const WindowsCtrlId &) = delete;
  WindowsCtrlId &operator=(const WindowsCtrlId &) = delete;

  uint16_t getVendorId() const { return vendorId_; }
  uint16_t getDeviceId() const { return deviceId_; }
  uint16_t getSubVendorId() const { return subVendorId_; }
  uint16_t getSubDeviceId() const { return subDeviceId_; }

  // The port's device path, "\\.\scsiN:".
  void getDevicePath(std::string &path) const { path = devicePath_; }
  const std::string &devicePath() const { return devicePath_; }

  // The open port: opened (reads and writes shared) at the first request and kept until the id
  // goes, so that a command opens each controller's port once. Null when the open fails (the
  // reason in platform::lastSystemError()); the next request tries again.
  void *portHandle();
  // Lets the id use a handle its caller opened on the same port (discovery's); the caller keeps
  // it and closes it after the id is gone.
  void borrowPortHandle(void *handle);

  void setPciLocation(uint32_t bus, uint8_t device, uint8_t function);
  uint32_t getBusNumber() const { return bus_; }
  // The controller information discovery read on the port, kept for the controller made from
  // the id, so that the command does not ask it again; empty when none was kept.
  void keepDiscoveredInfo(const void *record, size_t size) {
    const uint8_t *bytes = static_cast<const uint8_t *>(record);
    discoveredInfo_.assign(bytes, bytes + size);
  }
  const std::vector<uint8_t> &discoveredInfo() const { return discoveredInfo_; }
  uint8_t getDeviceNumber() const { return deviceNumber_; }
  uint8_t getFunctionNumber() const { return function_; }

 private:
  uint16_t vendorId_;
  uint16_t deviceId_;
  uint16_t subVendorId_;
  uint16_t subDeviceId_;
  std::string devicePath_;
  void *port_ = nullptr;
  bool ownsPort_ = false;
  uint32_t bus_ = 0;
  uint8_t deviceNumber_ = 0;
  uint8_t function_ = 0;
  std::vector<uint8_t> discoveredInfo_;
};
