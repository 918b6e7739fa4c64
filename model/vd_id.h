// Ids of virtual drives. A VdIdVki names a virtual drive by its target id and sequence number;
// 255 and 65535 mark a virtual drive still to be created.
#pragma once

#include <cstdint>

#include "model/raid_element_data.h"

class VdId : public RaidOwnedObject {
 public:
  // The target id as one byte.
  virtual uint8_t getTargetId() const = 0;
};

class VdIdVki : public VdId {
 public:
  // The first value is not used; a sequence number of 0xFFFF means none.
  VdIdVki(uint32_t unused, uint16_t targetId, uint16_t seqNum)
      : targetId_(targetId), seqNum_(seqNum) {
    (void)unused;
  }

  uint8_t getTargetId() const override { return static_cast<uint8_t>(targetId_); }
  uint16_t getTargetId16() const { return targetId_; }
  void setTargetId(uint16_t targetId) { targetId_ = targetId; }
  uint16_t getSeqNum() const { return seqNum_; }
  void setSeqNum(uint16_t seqNum) { seqNum_ = seqNum; }

 private:
  uint16_t targetId_;
  uint16_t seqNum_;
};
