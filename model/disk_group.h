// DiskGroup: one drive group of a configuration ("DG" in the tables), the arrays that one
// virtual drive's spans introduce and that later virtual drives share. Its data carries only
// the group's index (counted from 0 in the order the snapshot made the groups); the element
// lists its arrays (the list object is the group's, the arrays are the snapshot's).
//
// Capacities are blocks; P is the level of the first virtual drive of the first array, N the
// length of an array's drive list (missing positions count).
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"
#include "core/list.h"
#include "model/raid_element.h"

class Array;

class DiskGroupId : public RaidElementId {
 public:
  explicit DiskGroupId(uint8_t index) : index_(index) {}
  uint8_t getIndex() const { return index_; }

 private:
  uint8_t index_;
};

class DgData : public RaidElementData {
 public:
  DgData(Controller *controller, DiskGroupId *id) : RaidElementData(controller, id), id_(id) {}
  DiskGroupId *groupId() const { return id_; }

 private:
  DiskGroupId *id_;
};

class DiskGroup : public RaidElement {
 public:
  // The element factory's creator (kind 4): a drive group over a DgData (also without data),
  // null for data of another kind.
  static RaidElement *create(RaidElementData *data, Controller *controller);
  ~DiskGroup() override;

  // The group's index; 0xFF without an id.
  uint8_t getIndex() const;

  uint32_t addArray(Array *array);
  // 0 and the group's arrays; 0xFFFFFFFF while the group has none.
  uint32_t getArrayList(ArrayList<Array *> **list);
  uint16_t getArrayCount() const;

  // Smallest Array::getSize over the arrays; all bits set when the group is empty or a size
  // cannot be read.
  uint64_t getMinArraySize();
  // Data capacity of array i: (N, N/2, N-1, N-2 for RAID 0, 1, 5, 6) x the smallest array
  // size; all bits set without array list, 0 when it cannot be worked out.
  uint64_t getArrayUsableSize(uint16_t index);
  // The arrays' count times the smallest array capacity; 0 when it cannot be worked out.
  uint64_t getUsableSize();
  // Usable blocks of array i's free segments (0 without any); of all arrays.
  uint64_t getArrayFreeSpace(uint16_t index);
  uint64_t getFreeSpace();

  // 1 when a present drive of an array holds a foreign configuration (arrays without record
  // are passed over); 0xFFFFFFFF without arrays or with a null entry.
  uint32_t doesPdContainFrnCfg(uint8_t *contains);
  // 1 when every array is optimal; 0xFFFFFFFF without arrays or with a null entry.
  uint32_t isOptimal(uint8_t *optimal);

  // The group's rows of the topology table, appended to rows (model/topology.cpp); nothing
  // when the group cannot be shown. sscdOnly: only a group of an SSD-cache virtual drive;
  // foreign: the group belongs to a foreign configuration.
  void getTopologyInfo(json::Array &rows, uint8_t dgNumber, uint8_t sscdOnly,
                       uint8_t foreignCfgNumber, uint8_t foreign);
  static const char *getLegend();
  static const char *getPowerPolicyText(uint8_t policy);
  // "Number of Spans: N\n"; empty without arrays.
  std::string toString();

 private:
  explicit DiskGroup(DgData *data) : RaidElement(data), data_(data) {}
  // The level of the first virtual drive of the first array; false when there is none.
  bool groupLevel(uint8_t *prl);

  DgData *data_;
  ArrayList<Array *> *arrays_ = nullptr;
};
