/*
 * Gives a span its start block and block count from a copied record, and its array from a link set
 * separately; each getter fails until its source is there.
 */
#include "model/span.h"

#include "core/status.h"

#include <cstring>
#include <new>

namespace {
} // namespace

SpanDataVki::SpanDataVki(Controller *controller, const VX_LD_SPAN *record)
    : SpanData(controller) {
  setRecord(record);
}

// Null leaves an earlier record in place.
void SpanDataVki::setRecord(const VX_LD_SPAN *record) {
  if (record == nullptr) return;
  std::memcpy(&record_, record, sizeof record_);
  hasRecord_ = true;
}

uint32_t SpanDataVki::getStartBlock(uint64_t *block) {
  if (!hasRecord_ || block == nullptr) return kStatusFailure;
  *block = record_.start_block;
  return 0;
}

uint32_t SpanDataVki::getNumBlocks(uint64_t *blocks) {
  if (!hasRecord_ || blocks == nullptr) return kStatusFailure;
  *blocks = record_.num_blocks;
  return 0;
}

// Null when data is of another kind or memory runs out; data is not deleted here.
RaidElement *Span::create(RaidElementData *data, Controller *) {
  SpanData *span = dynamic_cast<SpanData *>(data);
  return span != nullptr ? new (std::nothrow) Span(span) : nullptr;
}

uint32_t Span::getArray(Array **array) const {
  if (array == nullptr || array_ == nullptr) return kStatusFailure;
  *array = array_;
  return 0;
}
