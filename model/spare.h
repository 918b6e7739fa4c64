// Spare: one hot spare, global or dedicated to arrays. Its data keeps a copy of the spare
// record; the element points at its drive and, for a dedicated spare, lists its arrays.
// Links are unlinked from both sides when either side goes, so no array, drive or spare
// is left pointing at a deleted one.
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"
#include "core/list.h"
#include "model/raid_element.h"
#include "wire/vki/vx_cfg_data.h"

class Array;
class PhysicalDevice;

class SpareData : public RaidElementData {
 public:
  ~SpareData() override {}
  // Bit 2 (enclosure affinity) and bit 1 (revertible) of the record's type; 0xFFFFFFFF
  // without a record.
  virtual uint32_t isEnclAffinity(uint8_t *flag) = 0;
  virtual uint32_t isRevertible(uint8_t *flag) = 0;

 protected:
  explicit SpareData(Controller *controller) : RaidElementData(controller, nullptr) {}
};

class SpareDataVki : public SpareData {
 public:
  // record: copied; null gives a spare without a record (attach one with setRecord).
  SpareDataVki(Controller *controller, const VX_SPARE *record = nullptr);
  void setRecord(const VX_SPARE *record);
  bool hasRecord() const { return hasRecord_; }
  const VX_SPARE &record() const { return record_; }

  uint32_t isEnclAffinity(uint8_t *flag) override;
  uint32_t isRevertible(uint8_t *flag) override;

 private:
  uint32_t typeBit(uint8_t bit, uint8_t *flag) const;
  VX_SPARE record_ = {};
  bool hasRecord_ = false;
};

class Spare : public RaidElement {
 public:
  // The element factory's creator (kind 5): a spare over a SpareData, else null.
  static RaidElement *create(RaidElementData *data, Controller *controller);
  ~Spare() override;

  // Links the drive (the drive's own link is set by the caller); 0.
  uint32_t setPd(PhysicalDevice *pd);
  // 0 and the drive; 0xFFFFFFFF when none was set.
  uint32_t getPd(PhysicalDevice **pd) const;
  // Appends an array it is dedicated to: 0, or 0xFFFFFFFF when the list cannot be made.
  uint32_t addArray(Array *array);
  // Removes the first entry of that array (the array is going); nothing when absent.
  void removeArray(Array *array);
  // The arrays it is dedicated to; 0xFFFFFFFF for a global spare.
  uint32_t getArrayList(ArrayList<Array *> **arrays) const;
  bool isDedicated() const { return arrays_ != nullptr && arrays_->getCount() > 0; }

  uint32_t isEnclAffinity(uint8_t *flag) { return data_->isEnclAffinity(flag); }
  uint32_t isRevertible(uint8_t *flag) { return data_->isRevertible(flag); }

  // The hot-spare description as result-document members, and as one text line (built with
  // the drive-group topology display).
  uint32_t getHspInfo(json::Object &info);
  std::string toString();

  // The drive is going: forget it.
  void dropPd(PhysicalDevice *pd);

 private:
  explicit Spare(SpareData *data) : RaidElement(data), data_(data) {}
  SpareData *data_;
  PhysicalDevice *pd_ = nullptr;
  ArrayList<Array *> *arrays_ = nullptr;
};
