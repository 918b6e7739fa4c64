#include "model/span.h"

#include <cstring>
#include <new>

SpanDataVki::SpanDataVki(Controller *controller, const VX_LD_SPAN *record)
    : RaidElementData(controller, nullptr), hasRecord_(record != nullptr) {
  std::memset(&record_, 0, sizeof record_);
  if (record != nullptr) {
    std::memcpy(&record_, record, sizeof record_);
  }
}

RaidElement *Span::create(RaidElementData *data, Controller *controller) {
  (void)controller;
  SpanDataVki *span = dynamic_cast<SpanDataVki *>(data);
  return span != nullptr ? new (std::nothrow) Span(span) : nullptr;
}

uint32_t Span::getArray(Array **array) const {
  if (array == nullptr || array_ == nullptr) {
    return 0xFFFFFFFFu;
  }
  *array = array_;
  return 0;
}

uint32_t Span::getStartBlock(uint64_t *block) const {
  if (block == nullptr || !data_->hasRecord()) {
    return 0xFFFFFFFFu;
  }
  *block = data_->record().start_block;
  return 0;
}

uint32_t Span::getNumBlocks(uint64_t *blocks) const {
  if (blocks == nullptr || !data_->hasRecord()) {
    return 0xFFFFFFFFu;
  }
  *blocks = data_->record().num_blocks;
  return 0;
}
