// Ids of virtual drives. A VdIdVki names a virtual drive by its target id and sequence number;
// 255 and 65535 mark a virtual drive still to be created.
#pragma once

#include <cstdint>

#include "model/raid_element_data.h"

class VirtualDisk;

class VdId : public RaidElementId {
 public:
  explicit VdId(uint8_t targetId) : targetId8_(targetId) {}
  // The target id as one byte.
  uint8_t getTargetId() const { return targetId8_; }
  void setTargetId(uint8_t targetId) { targetId8_ = targetId; }
  // The target id in its full width.
  virtual uint16_t getValue() const = 0;
  // True when the other id names the same virtual drive (the target id decides).
  virtual bool isEqual(const RaidOwnedObject *other) const = 0;

 private:
  uint8_t targetId8_;
};

class VdIdVki : public VdId {
 public:
  // The first value is not used; a sequence number of 0xFFFF means none.
  VdIdVki(uint32_t unused, uint16_t targetId, uint16_t seqNum)
      : VdId(static_cast<uint8_t>(targetId)), targetId_(targetId), seqNum_(seqNum) {
    (void)unused;
  }

  uint16_t getValue() const override { return targetId_; }
  bool isEqual(const RaidOwnedObject *other) const override {
    const VdId *vd = dynamic_cast<const VdId *>(other);
    return vd != nullptr && vd->getValue() == targetId_;
  }

  uint16_t getTargetId16() const { return targetId_; }
  // Sets the target id in both widths.
  void setTargetId(uint16_t targetId) {
    targetId_ = targetId;
    VdId::setTargetId(static_cast<uint8_t>(targetId));
  }
  uint16_t getSeqNum() const { return seqNum_; }
  void setSeqNum(uint16_t seqNum) { seqNum_ = seqNum; }

 private:
  uint16_t targetId_;
  uint16_t seqNum_;
};

// The number by which commands name a virtual drive: its target id; -1 without one.
int32_t vdNumber(VirtualDisk *vd);
