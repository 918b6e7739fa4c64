// RmCfg: the configuration snapshot built from one configuration record: its drive groups,
// arrays and virtual drives (owned), its hot spares (owned; the global ones also listed in
// the hot-spare list), the record it was built from (owned; every element that points into
// a record points into this copy) and whether it is a foreign configuration.
//
// Deleting the snapshot deletes, in order, the arrays (each unlinks itself from its drives
// and spares), the drive groups, the virtual drives (with their spans), the spares (each
// unlinks itself from its drive), the missing-drive element and the record. Drives are the
// RAID data's, not the snapshot's.
#pragma once

#include <cstdint>
#include <memory>

#include "core/list.h"
#include "model/pd_placement_index.h"

class Array;
class DiskGroup;
class PhysicalDevice;
class Spare;
class VdId;
class VirtualDisk;

class RmCfg {
 public:
  RmCfg() = default;
  virtual ~RmCfg();
  RmCfg(const RmCfg &) = delete;
  RmCfg &operator=(const RmCfg &) = delete;

  // The lists (null when never set). The hot-spare list holds the global spares only.
  ArrayList<DiskGroup *> *getDgList() const { return dgs_; }
  ArrayList<Array *> *getArrayList() const { return arrays_; }
  ArrayList<VirtualDisk *> *getVdList() const { return vds_; }
  ArrayList<Spare *> *getHspList() const { return hsps_; }
  // Every spare, global and dedicated.
  ArrayList<Spare *> *getSpareList() const { return spares_; }

  // Store a list, taking it over (a list stored before is deleted with its elements); 0.
  uint32_t setDgList(ArrayList<DiskGroup *> *list);
  uint32_t setArrayList(ArrayList<Array *> *list);
  uint32_t setVdList(ArrayList<VirtualDisk *> *list);
  uint32_t setHspList(ArrayList<Spare *> *list);
  // Append an element the snapshot then owns, making the list on first use: 0, or
  // 0xFFFFFFFF when it cannot be added (the caller still owns the element then).
  uint32_t addDg(DiskGroup *group);
  uint32_t addArray(Array *array);
  uint32_t addVd(VirtualDisk *vd);
  uint32_t addSpare(Spare *spare);
  // A global spare: owned and listed in the hot-spare list.
  uint32_t addGlobalSpare(Spare *spare);

  // The record, taken over (allocated with new[]); length is the bytes it holds.
  uint32_t setRawConfig(uint8_t *buffer, uint32_t length);
  uint8_t *getRawConfig() const { return raw_.get(); }
  uint32_t getRawConfigLength() const { return rawLength_; }
  uint32_t setForeign(uint8_t foreign);
  uint8_t isForeign() const { return foreign_; }

  // The element every absent drive position of the arrays holds (device id 0xFFFF); owned,
  // deleted after the arrays.
  void setMissingPd(PhysicalDevice *pd);
  PhysicalDevice *getMissingPd() const { return missingPd_; }

  // Called after a virtual drive was deleted; the snapshot stays as it is until rebuilt. 0.
  uint32_t removeVd(VdId *id, uint8_t skipOsCheck, uint8_t option4, uint8_t option6);

  // The drives' places in this snapshot, once worked out (null before; any change to the
  // snapshot's lists forgets it).
  const PdPlacementIndex *getPlacementIndex() const { return placements_.get(); }
  void setPlacementIndex(std::unique_ptr<PdPlacementIndex> index) {
    placements_ = std::move(index);
  }

 private:
  ArrayList<DiskGroup *> *dgs_ = nullptr;
  ArrayList<Array *> *arrays_ = nullptr;
  ArrayList<VirtualDisk *> *vds_ = nullptr;
  ArrayList<Spare *> *hsps_ = nullptr;
  ArrayList<Spare *> *spares_ = nullptr;
  PhysicalDevice *missingPd_ = nullptr;
  std::unique_ptr<uint8_t[]> raw_;
  uint32_t rawLength_ = 0;
  uint8_t foreign_ = 0;
  std::unique_ptr<PdPlacementIndex> placements_;
};
