// Array: one array of a configuration, the drives that virtual drives lay their spans on.
// Its data keeps the array record (ArrayDataVki); the element lists its drives in row order
// (an absent position holds the RAID data's one missing-drive element), the virtual drives
// with a span on it in configuration order, its drive group and the hot spares dedicated to
// it. The lists point at elements they do not own. ArrayHmg is the one kind the element
// factory makes.
//
// Statuses: 0; 0xFFFFFFFF when a record, list or element is not there; 13 when the array has
// no free segment; others passed on from the element data.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "model/array_data.h"
#include "model/array_space_info.h"
#include "model/raid_element.h"

class DiskGroup;
class PhysicalDevice;
class Spare;
class VirtualDisk;

// getFreeSpaceList: the array has no free segment.
inline constexpr uint32_t kArrayNoFreeSpace = 13;

class Array : public RaidElement {
 public:
  // The element factory's creator of kind 3 (ArrayHmg::create).
  static RaidElement *create(RaidElementData *data, Controller *controller);
  ~Array() override;

  virtual bool isHomogeneous() const = 0;
  // 1 when the first virtual drive's level is RAID 1, 5 or 6; 0xFFFFFFFF without one.
  virtual uint32_t isRedundant(uint8_t *redundant) = 0;

  // Links, made by the configuration snapshot.
  uint32_t addPd(PhysicalDevice *pd);
  uint32_t addVd(VirtualDisk *vd);
  uint32_t addSpare(Spare *spare);
  uint32_t setDiskGroup(DiskGroup *group);
  // The spare or drive is going: forget it.
  void dropSpare(Spare *spare);
  void dropPd(PhysicalDevice *pd);

  // The drive group; 0xFFFFFFFF when none is set.
  uint32_t getDiskGroup(DiskGroup **group) const;
  // The drives in row order; 0xFFFFFFFF without a record or before the first drive.
  uint32_t getPdList(ArrayList<PhysicalDevice *> **list);
  // The virtual drives; 0xFFFFFFFF before the first one.
  uint32_t getVdList(ArrayList<VirtualDisk *> **list);
  // The dedicated spares, possibly null; always 0.
  uint32_t getSpareList(ArrayList<Spare *> **list);

  // Queries of the record (the record guard first).
  uint32_t isRecordMissing(uint8_t *missing);
  uint32_t getSize(uint64_t *size);
  uint32_t getArrayRef(uint16_t *arrayRef);
  uint32_t getMaxLdPerArray(uint8_t *count);

  // Smallest coerced size of the present drives; 0 when none is present.
  uint32_t getMinPdSize(uint64_t *size);
  // Grows the array to its smallest present drive. A size below the array's present size
  // (0 when no drive is present) is refused with 0xFFFFFFFF and never sent: shrinking an
  // array would lose data.
  uint32_t expandArray();

  // The segments covering the array from block 0 in ascending order (new list and segments,
  // the caller's); the free segments only, or kArrayNoFreeSpace when there is none.
  uint32_t getSpaceInfoList(ArrayList<ArraySpaceInfo *> **list);
  uint32_t getFreeSpaceList(ArrayList<ArraySpaceInfo *> **list);
  // Deletes a segment list and its segments; null is fine.
  static void deleteSpaceList(ArrayList<ArraySpaceInfo *> *list);

  // 1 when a present drive of the array holds a foreign configuration.
  uint32_t doesPdContainFrnCfg(uint8_t *contains);
  // 1 when every virtual drive of the array is optimal.
  uint32_t isOptimal(uint8_t *optimal);

  // Orders virtual drives (pointers to VirtualDisk pointers) by the start block of their
  // first span; a drive whose start cannot be read sorts last. A strict weak ordering.
  static int compareVdByStartBlock(const void *a, const void *b);

 protected:
  explicit Array(ArrayData *data) : RaidElement(data), data_(data) {}
  // The record guard: 0 when the record is there; its status, or 0xFFFFFFFF when missing.
  uint32_t recordGuard();
  ArrayData *arrayData() const { return data_; }

 private:
  uint32_t occupiedBlocks(VirtualDisk *vd, uint64_t arraySize, bool r1e, bool srl03,
                          uint64_t *blocks);

  ArrayData *data_;
  ArrayList<PhysicalDevice *> *pds_ = nullptr;
  ArrayList<VirtualDisk *> *vds_ = nullptr;
  DiskGroup *group_ = nullptr;
  ArrayList<Spare *> *spares_ = nullptr;
};

class ArrayHmg : public Array {
 public:
  // The element factory's creator (kind 3): an array over an ArrayData, else null.
  static RaidElement *create(RaidElementData *data, Controller *controller);

  bool isHomogeneous() const override { return true; }
  uint32_t isRedundant(uint8_t *redundant) override;
  // Blocks a virtual drive of the array's level could hold in the free segment.
  uint32_t getUsableSpace(const ArraySpaceInfo *segment, uint64_t *blocks);

 private:
  explicit ArrayHmg(ArrayData *data) : Array(data) {}
};
