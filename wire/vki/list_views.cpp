/*
 * Turns raw list replies into bounded views. Each constructor reads the stated count from the
 * header and accepts only entries that lie inside the buffer, and the lookups then work within
 * that accepted count. Fixed-size records share one template, while the variable-size enclosure
 * records are walked once and their offsets kept. The views point into the caller's buffer, which
 * must outlive them. The readSize helpers turn a stated count or size into a bounded length for
 * the next read.
 */
#include "wire/vki/list_views.h"

#include <cstring>

namespace {

// Copies the bytes because the word may be unaligned in the reply.
uint32_t readU32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Entries of `size` bytes from `base` that lie inside `length`, at most `stated` and `table`.
uint32_t held(uint64_t length, uint64_t base, uint64_t size, uint64_t stated, uint64_t table) {
  // A length at or below base gives 0 instead of wrapping, and the division drops a partial last
  // entry: length 50, base 8, size 20 leaves 42 / 20 = 2, even when 5 are stated.
  uint64_t fit = length > base ? (length - base) / size : 0;
  uint64_t n = stated < fit ? stated : fit;
  return static_cast<uint32_t>(n < table ? n : table);
}

} // namespace

template <class Entry>
RecordListView<Entry>::RecordListView(const void *data, uint64_t length, uint32_t countOffset,
                                      uint32_t base, uint32_t table)
    : bytes_(static_cast<const uint8_t *>(data)), base_(base) {
  // The count word must itself lie inside the buffer before it is read; too short a reply is
  // handled like a null one.
  if (bytes_ == nullptr || length < base || length < countOffset + 4) {
    bytes_ = nullptr;
    return;
  }
  stated_ = readU32(bytes_ + countOffset);
  count_ = held(length, base, sizeof(Entry), stated_, table);
}

// UINT32_MAX sets no table limit, so only the stated count and the length bound this list.
PdListView::PdListView(const void *data, uint64_t length)
    : RecordListView(data, length, 4, kVxPdListHeaderSize, UINT32_MAX) {}

const VX_PD_ADDRESS *PdListView::findDevice(uint16_t deviceId) const {
  return findFirst([deviceId](const VX_PD_ADDRESS &e) { return e.device_id == deviceId; });
}

uint32_t PdListView::readSize(uint32_t statedCount) {
  uint32_t n = statedCount < kVxPdListMaxEntries ? statedCount : kVxPdListMaxEntries;
  uint32_t size = kVxPdListHeaderSize + n * uint32_t(sizeof(VX_PD_ADDRESS));
  return size > kVxPdListFirstReadSize ? size : kVxPdListFirstReadSize;
}

LdListView::LdListView(const void *data, uint64_t length)
    : RecordListView(data, length, 0, offsetof(VX_LD_LIST, ld), kVxLdListMaxEntries) {}

const VX_LD_LIST_ENTRY *LdListView::findTarget(uint8_t targetId) const {
  return findFirst(
      [targetId](const VX_LD_LIST_ENTRY &e) { return e.ld_ref.target_id == targetId; });
}

ViewListView::ViewListView(const void *data, uint64_t length)
    : RecordListView(data, length, 4, kVxViewListHeaderSize, kVxViewListMaxEntries) {}

uint32_t ViewListView::readSize(uint32_t statedCount) {
  // The extra block means a count of 0 still asks for one first-read size, and 3 asks for four.
  uint32_t n = statedCount < kVxViewListMaxEntries ? statedCount : kVxViewListMaxEntries;
  return (n + 1) * kVxViewListFirstReadSize;
}

EnclListView::EnclListView(const void *data, uint64_t length)
    : RecordListView(data, length, 0, offsetof(VX_ENCL_LIST, encl), kVxEnclListMaxEntries) {}

const VX_ENCL_INFO *EnclListView::findDevice(uint16_t deviceId) const {
  return findFirst([deviceId](const VX_ENCL_INFO &e) { return e.device_id == deviceId; });
}

// The template's constructor is defined here, so a new entry type used elsewhere needs its own
// line.
template class RecordListView<VX_PD_ADDRESS>;
template class RecordListView<VX_LD_LIST_ENTRY>;
template class RecordListView<VX_ENCL_INFO>;
template class RecordListView<VX_VIEW_INFO>;

EnclExtListView::EnclExtListView(const void *data, uint64_t length)
    : bytes_(static_cast<const uint8_t *>(data)), length_(length) {
  if (bytes_ == nullptr || length < kVxEnclExtListHeaderSize) {
    bytes_ = nullptr;
    return;
  }
  stated_ = readU32(bytes_ + 4);
  uint64_t at = kVxEnclExtListHeaderSize;
  // Each record begins with its own size, so the next one is found only by stepping over this one.
  while (count_ < stated_ && count_ < kMaxWalked) {
    if (at + kVxEnclExtInfoFixedSize > length) {
      break;
    }
    uint32_t size = readU32(bytes_ + at);
    // A size below the fixed part, such as 0, would stall the walk or overlap records. Stopping
    // keeps the entries already accepted.
    if (size < kVxEnclExtInfoFixedSize || at + size > length) {
      break;
    }
    offsets_[count_++] = static_cast<uint32_t>(at);
    at += size;
  }
}

const VX_ENCL_EXT_INFO *EnclExtListView::entry(uint32_t i) const {
  if (i >= count_) {
    return nullptr;
  }
  return reinterpret_cast<const VX_ENCL_EXT_INFO *>(bytes_ + offsets_[i]);
}

uint16_t EnclExtListView::slotDevice(uint32_t i, uint16_t slot) const {
  const VX_ENCL_EXT_INFO *e = entry(i);
  if (e == nullptr || slot >= e->slot_count) {
    return kVxNoDevice;
  }
  // Two-byte device ids follow the fixed part. The slot must also fit the record's own size, which
  // the constructor checked against the buffer: slot 3 starts 6 bytes in and needs 8.
  uint64_t at = kVxEnclExtInfoFixedSize + uint64_t(slot) * 2;
  if (at + 2 > e->size) {
    return kVxNoDevice;
  }
  uint16_t v;
  std::memcpy(&v, bytes_ + offsets_[i] + at, sizeof v);
  return v;
}

uint32_t EnclExtListView::readSize(uint32_t statedSize) {
  // Adding in 64 bits keeps a huge stated size from wrapping to a small one before the cap at
  // 0xFFFF.
  uint64_t size = uint64_t(statedSize) + kVxEnclExtListHeaderSize;
  if (size < kVxEnclExtListFirstReadSize) {
    size = kVxEnclExtListFirstReadSize;
  }
  return static_cast<uint32_t>(size > 0xFFFF ? 0xFFFF : size);
}

TargetIdListView::TargetIdListView(const void *data, uint64_t length)
    : bytes_(static_cast<const uint8_t *>(data)) {
  if (bytes_ == nullptr || length < kVxTargetIdListHeaderSize) {
    bytes_ = nullptr;
    return;
  }
  stated_ = readU32(bytes_ + 4);
  count_ = held(length, kVxTargetIdListHeaderSize, 1, stated_, kVxLdListMaxEntries);
}

uint8_t TargetIdListView::targetId(uint32_t i) const {
  return i < count_ ? bytes_[kVxTargetIdListHeaderSize + i] : 0xFF;
}

bool TargetIdListView::contains(uint8_t targetId) const {
  for (uint32_t i = 0; i < count_; ++i) {
    if (bytes_[kVxTargetIdListHeaderSize + i] == targetId) {
      return true;
    }
  }
  return false;
}

uint32_t TargetIdListView::readSize(uint32_t statedCount) {
  uint32_t n = statedCount < kVxLdListMaxEntries ? statedCount : kVxLdListMaxEntries;
  uint32_t size = 16 * n;
  // The floor of header plus one byte per id matters for small counts: with n = 0, 16 * n would
  // not even cover the header.
  uint32_t least = kVxTargetIdListHeaderSize + n;
  if (size < least) {
    size = least;
  }
  return size > kVxTargetIdListFirstReadSize ? size : kVxTargetIdListFirstReadSize;
}
