// Span: one span of a virtual drive, the stretch of blocks it takes on each drive of one
// array. Its data keeps a copy of the span record of the virtual drive's configuration record.
#pragma once

#include <cstdint>
#include <string>

#include "model/raid_element.h"
#include "wire/vki/vx_ld_info.h"

class Array;

class SpanData : public RaidElementData {
 public:
  ~SpanData() override {}
  // First block of the span on each drive of its array; 0xFFFFFFFF without a record.
  virtual uint32_t getStartBlock(uint64_t *block) = 0;
  // Blocks of the span on each drive; 0xFFFFFFFF without a record.
  virtual uint32_t getNumBlocks(uint64_t *blocks) = 0;

 protected:
  explicit SpanData(Controller *controller) : RaidElementData(controller, nullptr) {}
};

class SpanDataVki : public SpanData {
 public:
  // record: copied; null gives a span without a record (attach one with setRecord).
  SpanDataVki(Controller *controller, const VX_LD_SPAN *record = nullptr);
  void setRecord(const VX_LD_SPAN *record);
  bool hasRecord() const { return hasRecord_; }
  const VX_LD_SPAN &record() const { return record_; }

  uint32_t getStartBlock(uint64_t *block) override;
  uint32_t getNumBlocks(uint64_t *blocks) override;

 private:
  VX_LD_SPAN record_ = {};
  bool hasRecord_ = false;
};

class Span : public RaidElement {
 public:
  // The element factory's creator (kind 6): a span over a SpanData, else null.
  static RaidElement *create(RaidElementData *data, Controller *controller);

  void setArray(Array *array) { array_ = array; }
  // 0 and the array; 0xFFFFFFFF when none was set.
  uint32_t getArray(Array **array) const;
  uint32_t getStartBlock(uint64_t *block) const { return data_->getStartBlock(block); }
  uint32_t getNumBlocks(uint64_t *blocks) const { return data_->getNumBlocks(blocks); }
  std::string toString() const { return std::string(); }

 private:
  explicit Span(SpanData *data) : RaidElement(data), data_(data) {}
  SpanData *data_;
  Array *array_ = nullptr;
};
