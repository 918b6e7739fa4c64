// Bounded reading of a configuration buffer (VX_CONFIG_DATA). The header's counts and record
// sizes come from the firmware (or a file), so every record handed out here lies wholly inside
// the bytes actually held, and every count inside a record (drive entries, spans, spare
// references) is cut to the record's room. Both array layouts are read through one view.
#pragma once

#include <cstdint>

#include "wire/vki/vx_cfg_data.h"

// One drive entry of an array, whatever the layout.
struct CfgArrayDrive {
  uint16_t deviceId = kVxNoDevice;
  uint16_t seqNum = 0;
  uint16_t fwState = 0;
  bool isMissing() const { return deviceId == kVxNoDevice; }
};

// An array record of either layout; empty (present() false) when the record is not there.
class CfgArrayView {
 public:
  CfgArrayView() = default;
  CfgArrayView(const uint8_t *record, bool extended) : record_(record), extended_(extended) {}

  bool present() const { return record_ != nullptr; }
  bool extended() const { return extended_; }
  const uint8_t *record() const { return record_; }

  uint64_t size() const;
  uint16_t arrayRef() const;
  // The firmware's drive count cut to the record's 32 entries.
  uint8_t driveCount() const;
  // The raw count as the record states it (for diagnostics).
  uint16_t statedDriveCount() const;
  // Entry i, i below driveCount(); a missing entry otherwise.
  CfgArrayDrive drive(uint8_t i) const;
  // True when an entry in use holds this (real) device id.
  bool holdsDevice(uint16_t deviceId) const;

 private:
  const uint8_t *record_ = nullptr;
  bool extended_ = false;
};

class CfgView {
 public:
  // length: the bytes actually held at data (not what the header claims).
  CfgView(const void *data, uint64_t length);

  // The header is held and its record sizes can be read.
  bool valid() const { return valid_; }
  const VX_CONFIG_DATA *header() const { return valid_ ? header_ : nullptr; }

  bool extendedArrays() const { return extended_; }
  uint16_t arraySize() const { return valid_ ? header_->array_size : 0; }

  // The counts the header states.
  uint16_t statedArrayCount() const { return valid_ ? header_->array_count : 0; }
  uint16_t statedLdCount() const { return valid_ ? header_->ld_count : 0; }
  uint16_t statedSpareCount() const { return valid_ ? header_->spare_count : 0; }

  // The records that lie wholly inside the buffer (a prefix of the stated ones).
  uint16_t arrayCount() const { return arrays_; }
  uint16_t ldCount() const { return lds_; }
  uint16_t spareCount() const { return spares_; }

  // Bytes the header's counts and sizes add up to (never overflows).
  uint64_t statedSize() const;
  // True when every stated record is held.
  bool complete() const;

  CfgArrayView array(uint16_t i) const;
  CfgArrayView findArray(uint16_t arrayRef) const;
  // Null outside the held records.
  const VX_LD_CONFIG *ld(uint16_t i) const;
  const VX_LD_CONFIG *findLd(uint8_t targetId) const;
  const VX_SPARE *spare(uint16_t i) const;

  // Bounded counts inside an LD and a spare record.
  static uint8_t spanCount(const VX_LD_CONFIG &ld);
  static uint8_t spareArrayCount(const VX_SPARE &spare);

  // True when an array in use holds the device.
  bool deviceInAnyArray(uint16_t deviceId) const;

  // Bytes of a configuration with these counts and sizes.
  static uint64_t sizeFor(uint16_t arrayCount, uint16_t arraySize, uint16_t ldCount,
                          uint16_t ldSize, uint16_t spareCount, uint16_t spareSize);

 private:
  uint64_t ldBase() const;
  uint64_t spareBase() const;

  const uint8_t *bytes_ = nullptr;
  const VX_CONFIG_DATA *header_ = nullptr;
  uint64_t length_ = 0;
  bool valid_ = false;
  bool extended_ = false;
  uint16_t arrays_ = 0;
  uint16_t lds_ = 0;
  uint16_t spares_ = 0;
};
