// Ids of drives. A PdIdVki names a drive by its firmware device id; the enclosure index,
// slot and enclosure device id say where it sits (0xFF, 0xFF and 0xFFFF when not known).
#pragma once

#include <cstdint>
#include <string>

#include "model/raid_element_data.h"

class PhysicalDeviceId : public RaidElementId {};

class PdIdVki : public PhysicalDeviceId {
 public:
  PdIdVki(uint8_t enclIndex, uint8_t slot, uint16_t deviceId, uint16_t enclDeviceId)
      : enclIndex_(enclIndex), slot_(slot), deviceId_(deviceId), enclDeviceId_(enclDeviceId) {}

  uint8_t getEnclIndex() const { return enclIndex_; }
  uint8_t getSlot() const { return slot_; }
  uint8_t getSlotNumber() const { return slot_; }
  uint16_t getDeviceId() const { return deviceId_; }
  uint16_t getEnclDeviceId() const { return enclDeviceId_; }
  uint16_t getSeqNum() const { return seqNum_; }
  void setSeqNum(uint16_t seqNum) { seqNum_ = seqNum; }
  std::string toString() const { return std::string(); }

 private:
  uint8_t enclIndex_;
  uint8_t slot_;
  uint16_t deviceId_;
  uint16_t enclDeviceId_;
  uint16_t seqNum_ = 0;
};
