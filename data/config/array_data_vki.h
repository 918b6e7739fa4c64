// ArrayDataVki: the data behind an array element for firmware-frame controllers, which keeps
// its own copy of the array record of the configuration (standard 288-byte or extended
// 544-byte layout) and its ArrayIdVki.
#pragma once

#include <cstdint>

#include "model/array_data.h"
#include "wire/vki/vx_cfg_data.h"

class ArrayIdVki : public ArrayId {
 public:
  explicit ArrayIdVki(uint16_t arrayRef) : arrayRef_(arrayRef) {}
  uint16_t getArrayRef() const { return arrayRef_; }

 private:
  uint16_t arrayRef_;
};

class ArrayDataVki : public ArrayData {
 public:
  // id: owned. The records are attached afterwards (setRecord, setExtRecord).
  ArrayDataVki(Controller *controller, ArrayIdVki *id);
  // With a record of `size` bytes in the standard or the extended layout, copied; a null or
  // too short record leaves the array without one.
  ArrayDataVki(Controller *controller, ArrayIdVki *id, const uint8_t *record, uint16_t size,
               bool extended);

  void setRecord(const VX_ARRAY *record);
  void setExtRecord(const VX_ARRAY_EXT *record);

  uint32_t getSize(uint64_t *size) override;
  uint32_t getArrayRef(uint16_t *arrayRef) override;
  uint32_t getMaxLdPerArray(uint8_t *count) override;
  uint32_t isRecordMissing(uint8_t *missing) override;
  uint32_t resize(uint64_t newSize) override;

  ArrayIdVki *arrayId() const { return id_; }
  bool hasRecord() const { return hasRecord_; }
  bool extended() const { return extended_; }
  // The held record in its layout, or null.
  const uint8_t *record() const { return hasRecord_ ? bytes() : nullptr; }

 private:
  const uint8_t *bytes() const {
    return extended_ ? reinterpret_cast<const uint8_t *>(&ext_)
                     : reinterpret_cast<const uint8_t *>(&std_);
  }

  ArrayIdVki *id_;
  bool hasRecord_ = false;
  bool extended_ = false;
  VX_ARRAY std_ = {};
  VX_ARRAY_EXT ext_ = {};
};
