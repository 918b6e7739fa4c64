// Array: one array (the drives a drive group's virtual drives are laid over) of a
// configuration. Its data object keeps a copy of the array record, in either layout; the
// element lists its drives and virtual drives, which it does not own.
#pragma once

#include <cstdint>
#include <vector>

#include "core/list.h"
#include "model/raid_element.h"

class PhysicalDevice;
class VirtualDisk;

class ArrayIdVki : public RaidOwnedObject {
 public:
  explicit ArrayIdVki(uint16_t arrayRef) : arrayRef_(arrayRef) {}
  uint16_t getArrayRef() const { return arrayRef_; }

 private:
  uint16_t arrayRef_;
};

class ArrayDataVki : public RaidElementData {
 public:
  // record: an array record of `size` bytes (288 standard, 544 extended), copied; may be null.
  ArrayDataVki(Controller *controller, ArrayIdVki *id, const uint8_t *record, uint16_t size,
               bool extended);
  ArrayIdVki *arrayId() const { return id_; }
  bool hasRecord() const { return !record_.empty(); }
  bool extended() const { return extended_; }
  const uint8_t *record() const { return record_.empty() ? nullptr : record_.data(); }

 private:
  ArrayIdVki *id_;
  std::vector<uint8_t> record_;
  bool extended_;
};

class Array : public RaidElement {
 public:
  // The element factory's creator (kind 3): an array over an ArrayDataVki, else null.
  static RaidElement *create(RaidElementData *data, Controller *controller);

  // 0 and the list; 0xFFFFFFFF when the array holds no drive list yet.
  uint32_t getPdList(ArrayList<PhysicalDevice *> **list);
  uint32_t getVdList(ArrayList<VirtualDisk *> **list);
  uint32_t addPd(PhysicalDevice *pd);
  uint32_t addVd(VirtualDisk *vd);
  // The array reference; 0xFFFF without an id.
  uint16_t getArrayRef() const;
  // Usable blocks per drive from the record; 0 without one.
  uint64_t getSize() const;
  bool isRecordMissing() const { return !data_->hasRecord(); }

  ~Array() override;

 private:
  explicit Array(ArrayDataVki *data) : RaidElement(data, data->arrayId()), data_(data) {}
  ArrayDataVki *data_;
  ArrayList<PhysicalDevice *> *pds_ = nullptr;
  ArrayList<VirtualDisk *> *vds_ = nullptr;
};
