// PhysicalDevice: the RAID model's facade of one drive or enclosure device. It owns its drive
// data object and forwards every operation of PdData to it, answering its result unchanged.
// Beside it the element keeps the array the drive belongs to and, for a hot spare, its Spare;
// the configuration snapshot sets both and each side unlinks itself when it goes, so neither
// link ever points at a deleted element.
#pragma once

#include "core/json.h"
#include "model/pd_data.h"
#include "model/raid_element.h"

class Spare;

class PhysicalDevice : public RaidElement {
 public:
  PD_DATA_OPERATIONS(PD_DATA_FORWARDER)

  // The element factory's creator (kind 1): a facade over a PdData, else null.
  static RaidElement *create(RaidElementData *data, Controller *controller);
  ~PhysicalDevice() override;

  // The array of the drive (null for none); always 0.
  uint32_t assignArray(Array *array);
  uint32_t getArray(Array **array) const;
  // The drive's hot-spare element (null for none); always 0.
  uint32_t setSpare(Spare *spare);
  Spare *getSpare() const { return spare_; }
  // Fills the hot-spare description of a hot spare; 0 and nothing written otherwise.
  uint32_t getSpareInfo(json::Object &info);

  // The array or spare is going: forget it when it is the linked one.
  void dropArray(Array *array);
  void dropSpare(Spare *spare);

 private:
  explicit PhysicalDevice(PdData *data) : RaidElement(data), data_(data) {}
  PdData *pdData() const { return data_; }

  PdData *data_;
  Array *array_ = nullptr;
  Spare *spare_ = nullptr;
};
