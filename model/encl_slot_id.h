// EnclSlotId: a drive named by enclosure and slot ("e:s" on the command line).
#pragma once

#include <cstdint>

#include "model/raid_element_data.h"

class EnclSlotId : public RaidOwnedObject {
 public:
  EnclSlotId(uint16_t enclDeviceId, uint8_t slot) : enclDeviceId_(enclDeviceId), slot_(slot) {}
  uint16_t getEnclDeviceId() const { return enclDeviceId_; }
  uint8_t getSlot() const { return slot_; }
  // The same two values under the names the command layer uses.
  uint16_t getEnclId() const { return enclDeviceId_; }
  uint8_t getSlotId() const { return slot_; }

 private:
  uint16_t enclDeviceId_;
  uint8_t slot_;
};
