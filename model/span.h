// Span: one span of a virtual drive, a stretch of blocks in each drive of one array. Its data
// object keeps a copy of the span record of the configuration's LD record.
#pragma once

#include <cstdint>

#include "data/records/vx_ld_info.h"
#include "model/raid_element.h"

class Array;

class SpanDataVki : public RaidElementData {
 public:
  // record: copied; null gives a span without a record.
  SpanDataVki(Controller *controller, const VX_LD_SPAN *record);
  bool hasRecord() const { return hasRecord_; }
  const VX_LD_SPAN &record() const { return record_; }

 private:
  VX_LD_SPAN record_;
  bool hasRecord_;
};

class Span : public RaidElement {
 public:
  // The element factory's creator (kind 6): a span over a SpanDataVki, else null.
  static RaidElement *create(RaidElementData *data, Controller *controller);

  void setArray(Array *array) { array_ = array; }
  // 0 and the array; 0xFFFFFFFF when none was set.
  uint32_t getArray(Array **array) const;
  // First block of the span in each drive of its array; 0xFFFFFFFF without a record.
  uint32_t getStartBlock(uint64_t *block) const;
  // Blocks of the span in each drive; 0xFFFFFFFF without a record.
  uint32_t getNumBlocks(uint64_t *blocks) const;

 private:
  explicit Span(SpanDataVki *data) : RaidElement(data, nullptr), data_(data) {}
  SpanDataVki *data_;
  Array *array_ = nullptr;
};
