// VirtualDisk: the RAID model's facade of one virtual drive. It owns its virtual-drive data
// object and forwards every operation of VdData to it, answering its result unchanged. Two
// methods of its own walk its spans: the hot spares dedicated to its arrays, and whether a
// drive under it holds a foreign configuration.
#pragma once

#include "core/list.h"
#include "model/raid_element.h"
#include "model/vd_data.h"

class Spare;

class VirtualDisk : public RaidElement {
 public:
  VD_DATA_OPERATIONS(VD_DATA_FORWARDER)

  // The element factory's creator (kind 2): a facade over a VdData, else null.
  static RaidElement *create(RaidElementData *data, Controller *controller);
  ~VirtualDisk() override;

  // The distinct hot spares (by drive device id) dedicated to the arrays under the spans,
  // in order of first appearance. The list stays the element's; null when there is none,
  // and then the next call searches again. The status is that of the last lookup made.
  uint32_t getDedicatedSpareList(ArrayList<Spare *> **spares);
  // 1 when a present drive of an array under one of the spans holds a foreign
  // configuration; arrays without record are passed over. Written only with status 0.
  uint32_t doesVdContainFrnCfg(uint8_t *contains);

 private:
  explicit VirtualDisk(VdData *data) : RaidElement(data), data_(data) {}
  VdData *vdData() const { return data_; }

  VdData *data_;
  ArrayList<Spare *> *dedicatedSpares_ = nullptr;
};
