// Devices behind a fake adapter for the library's device tests: end devices and enclosures
// with their pages, answering SCSI I/O (INQUIRY, READ CAPACITY, MODE SENSE, RECEIVE
// DIAGNOSTIC), SATA, SMP, NVMe and SEP requests, and counting what they were sent.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/tarnlib/fake_adapter_support.h"

namespace tarnlib_test {

struct FakeDevice {
  uint16_t handle = 0;
  uint64_t sasAddress = 0;
  uint16_t enclosureHandle = 1;
  uint16_t slot = 0;
  uint16_t parentHandle = 0;
  uint8_t phy = 0;
  uint32_t deviceInfo = 0x0401; // end device, SSP target
  uint8_t accessStatus = 0;
  bool nvme = false;
  uint8_t peripheralType = 0; // INQUIRY byte 0
  std::string product = "VX-DISK";
  uint64_t lastLba = 0x1FFFFF;
  uint32_t blockSize = 512;
  uint8_t exponent = 0;
  bool readCap16Fails = false;  // answers READ CAPACITY(16) with CHECK CONDITION
  uint32_t notReady = 0;        // the next commands answer NOT READY 04/01
  bool descriptorSense = false; // sense data in descriptor form
  bool inquiryFails = false;
  uint16_t rotation = 0;        // VPD 0xB1 medium rotation rate
  std::vector<uint8_t> sesConfig; // page 0x01 of a SEP
  std::vector<uint8_t> sesStatus; // page 0x02
  // What it was sent.
  int commands = 0;
};

struct FakeEnclosure {
  uint16_t handle = 2;
  uint64_t logicalId = 0x5000ABCD00000000ull;
  uint16_t flags = 1; // SES management
  uint16_t sepHandle = 0xFFFF;
  uint16_t numSlots = 12;
  uint8_t level = 0;
  uint8_t chassisSlot = 0;
};

class FakeDevices {
public:
  explicit FakeDevices(FakeAdapter &adapter) : adapter_(adapter) {}
  FakeDevice &add(const FakeDevice &d);
  // The device leaves the adapter (install again to walk without it).
  void remove(uint16_t handle);
  void addEnclosure(const FakeEnclosure &e) { enclosures_[e.handle] = e; }
  // Writes the device and enclosure pages and takes the adapter's device messages.
  void install();
  FakeDevice &device(uint16_t handle) { return devices_.at(handle); }
  uint32_t slotStatus(uint16_t enclosureHandle, uint16_t slot) const;
  void setSlotStatus(uint16_t enclosureHandle, uint16_t slot, uint32_t status) {
    slots_[{enclosureHandle, slot}] = status;
  }
  int sepRequests = 0;
  // SMP: the SAS and IOC statuses of the answer.
  uint8_t smpSasStatus = 0;
  uint16_t smpIocStatus = 0;

private:
  uint16_t answer(const FakeAdapter::Message &m);
  uint16_t scsi(FakeDevice &d, const FakeAdapter::Message &m);
  FakeAdapter &adapter_;
  std::map<uint16_t, FakeDevice> devices_;
  std::map<uint16_t, FakeEnclosure> enclosures_;
  std::map<std::pair<uint16_t, uint16_t>, uint32_t> slots_;
};

// A SES configuration page with one enclosure descriptor and the type headers given as
// (element type, possible elements).
std::vector<uint8_t> sesConfigPage(const std::vector<std::pair<uint8_t, uint8_t>> &types);

} // namespace tarnlib_test
