// The enclosure-and-slot address by which a command names a drive ("e:s").
#pragma once

#include <cstdint>

class EnclSlotId {
 public:
  EnclSlotId(uint16_t enclId, uint8_t slotId) : enclId_(enclId), slotId_(slotId) {}
  virtual ~EnclSlotId() {}

  uint16_t getEnclId() const { return enclId_; }
  uint8_t getSlotId() const { return slotId_; }

 private:
  uint16_t enclId_;
  uint8_t slotId_;
};
