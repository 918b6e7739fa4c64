// Bounded reading of the firmware's list replies: the drive lists, the virtual-drive list, the
// enclosure lists (plain and extended) and the target-id lists. A view is made over the bytes
// actually held; its count never passes what those bytes (and the record's own table) hold,
// whatever count the firmware states. The read-size helpers turn a stated count into the
// length of the second read without underflow or overflow.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/vki/vx_cfg_lists.h"
#include "wire/vki/vx_common.h"
#include "wire/vki/vx_encl_list.h"
#include "wire/vki/vx_ld_list.h"
#include "wire/vki/vx_pd_list.h"

// A list of fixed-size records after a header that states their count.
template <class Entry>
class RecordListView {
 public:
  uint32_t statedCount() const { return stated_; }
  uint32_t count() const { return count_; }
  // Null at or past count().
  const Entry *entry(uint32_t i) const {
    if (i >= count_) {
      return nullptr;
    }
    return reinterpret_cast<const Entry *>(bytes_ + base_ + uint64_t(i) * sizeof(Entry));
  }

 protected:
  // The count is read at countOffset; at most `table` entries, and only those held.
  RecordListView(const void *data, uint64_t length, uint32_t countOffset, uint32_t base,
                 uint32_t table);
  template <class Match>
  const Entry *findFirst(Match match) const {
    for (uint32_t i = 0; i < count_; ++i) {
      if (match(*entry(i))) {
        return entry(i);
      }
    }
    return nullptr;
  }

 private:
  const uint8_t *bytes_ = nullptr;
  uint32_t base_ = 0;
  uint32_t stated_ = 0;
  uint32_t count_ = 0;
};

class PdListView : public RecordListView<VX_PD_ADDRESS> {
 public:
  PdListView(const void *data, uint64_t length);
  const VX_PD_ADDRESS *findDevice(uint16_t deviceId) const;

  // Length of the second read for a stated count: 8 + count x 24, at least the first read's
  // 32 bytes; the count is cut to kVxPdListMaxEntries.
  static uint32_t readSize(uint32_t statedCount);
};

class LdListView : public RecordListView<VX_LD_LIST_ENTRY> {
 public:
  LdListView(const void *data, uint64_t length);
  const VX_LD_LIST_ENTRY *findTarget(uint8_t targetId) const;
};

// The view list: 144-byte records after the 8-byte header.
class ViewListView : public RecordListView<VX_VIEW_INFO> {
 public:
  ViewListView(const void *data, uint64_t length);

  // Length of the second read for a stated count: (count + 1) x 152 bytes, the firmware's
  // rule; the count is cut to kVxViewListMaxEntries.
  static uint32_t readSize(uint32_t statedCount);
};

class EnclListView : public RecordListView<VX_ENCL_INFO> {
 public:
  EnclListView(const void *data, uint64_t length);
  const VX_ENCL_INFO *findDevice(uint16_t deviceId) const;
};

// The extended list: records are walked by their own sizes; the walk stops at the first record
// whose size is too small to hold its fields or runs past the held bytes.
class EnclExtListView {
 public:
  EnclExtListView(const void *data, uint64_t length);
  uint32_t statedCount() const { return stated_; }
  uint32_t count() const { return count_; }
  const VX_ENCL_EXT_INFO *entry(uint32_t i) const;
  // Slot s's device id of record i; 0xFFFF outside the record.
  uint16_t slotDevice(uint32_t i, uint16_t slot) const;

  // Length of the second read: the stated size plus the header, at least the first read's
  // 40 bytes, at most 65535 bytes.
  static uint32_t readSize(uint32_t statedSize);

 private:
  static constexpr uint32_t kMaxWalked = 256;
  const uint8_t *bytes_ = nullptr;
  uint64_t length_ = 0;
  uint32_t stated_ = 0;
  uint32_t count_ = 0;
  uint32_t offsets_[kMaxWalked] = {};
};

class TargetIdListView {
 public:
  TargetIdListView(const void *data, uint64_t length);
  uint32_t statedCount() const { return stated_; }
  uint32_t count() const { return count_; }
  uint8_t targetId(uint32_t i) const;
  bool contains(uint8_t targetId) const;

  // Length of the second read for a stated count: 16 x count (the firmware's rule), at least
  // 16 bytes and enough for the header and every id; the count is cut to 256.
  static uint32_t readSize(uint32_t statedCount);

 private:
  const uint8_t *bytes_ = nullptr;
  uint32_t stated_ = 0;
  uint32_t count_ = 0;
};
