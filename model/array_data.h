// ArrayData: the interface the Array element of the RAID model asks of the data behind it,
// and ArrayId, the base of the array ids. ArrayDataVki (data/config/array_data_vki.h) is its
// form for the firmware-frame controllers.
#pragma once

#include <cstdint>

#include "model/raid_element_data.h"

class ArrayId : public RaidElementId {};

// Every query answers a status (0, a firmware status, or 0xFFFFFFFF when the record is not
// there); values are written only on success.
class ArrayData : public RaidElementData {
 public:
  ~ArrayData() override {}
  // Blocks the array uses on each of its drives.
  virtual uint32_t getSize(uint64_t *size) = 0;
  virtual uint32_t getArrayRef(uint16_t *arrayRef) = 0;
  // The controller's limit of virtual drives per array.
  virtual uint32_t getMaxLdPerArray(uint8_t *count) = 0;
  // 1 when no array record backs the element; always status 0.
  virtual uint32_t isRecordMissing(uint8_t *missing) = 0;
  // Sends the array record with the new size to the controller; the record takes the size
  // once the controller accepted it.
  virtual uint32_t resize(uint64_t newSize) = 0;

 protected:
  ArrayData(Controller *controller, RaidOwnedObject *id) : RaidElementData(controller, id) {}
};
