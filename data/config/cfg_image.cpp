/*
 * Lays out a configuration write in a caller's buffer, sends it, and does the small reads that
 * planning such a write needs. CfgImage::start must come first: it allocates the buffer, writes
 * the header and stores the counts from which the other methods compute record positions. The
 * array, LD and spare slots can then be filled in any order before sendCfgAdd sends the buffer.
 * CfgImage keeps a bare pointer into that buffer, so the buffer must outlive its use. The
 * target-id helpers fetch a list and search it.
 */
#include "data/config/cfg_image.h"

#include <cstring>
#include <new>

#include "access/controller.h"
#include "access/vki_requests.h"
#include "core/status.h"
#include "wire/vki/list_views.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ld_list.h"

uint32_t readCfgHeader(Controller *controller, bool extended, VX_CONFIG_DATA *header) {
  if (controller == nullptr || header == nullptr) return kStatusFailure;
  uint8_t first[kVxCfgFirstReadSize] = {};
  DcmdVkiDpParams request(VX_DCMD_CFG_READ, extended ? kVxCfgReadExtendedArrays : 0, 0, 0,
                          DpBuffer(first), 0, 0, 0);
  const uint32_t status = static_cast<uint32_t>(controller->sendCommand(&request));
  // A refused read leaves the caller's header untouched.
  if (status != 0) return status;
  std::memcpy(header, first, sizeof *header);
  return 0;
}

bool CfgImage::start(HeldReply &buffer, uint16_t arrays, uint16_t arraySize, uint16_t lds,
                     uint16_t spares) {
  // putArray writes every record that is not extended in the standard layout, so another record
  // size must be refused here.
  if (arraySize != sizeof(VX_ARRAY) && arraySize != sizeof(VX_ARRAY_EXT)) return false;
  const uint64_t size = CfgView::sizeFor(arrays, arraySize, lds, sizeof(VX_LD_CONFIG), spares,
                                         sizeof(VX_SPARE));
  // The sum is kept in 64 bits and held against the limit before it is narrowed, so large counts
  // cannot wrap into a small allocation.
  if (size > kVxCfgMaxSize || !buffer.allocate(static_cast<uint32_t>(size))) return false;
  bytes_ = buffer.data();
  size_ = static_cast<uint32_t>(size);
  arrays_ = arrays;
  arraySize_ = arraySize;
  lds_ = lds;
  VX_CONFIG_DATA header = {};
  header.size = size_;
  header.array_count = arrays;
  header.array_size = arraySize;
  header.ld_count = lds;
  header.ld_size = sizeof(VX_LD_CONFIG);
  header.spare_count = spares;
  header.spare_size = sizeof(VX_SPARE);
  std::memcpy(bytes_, &header, sizeof header);
  return true;
}

namespace {

template <class Record>
void putRecord(uint8_t *at, uint16_t ref, uint64_t size, const std::vector<CfgArrayDrive> &rows) {
  Record record;
  // Drive entries beyond the given rows, and fields not set below, go out as zero.
  std::memset(&record, 0, sizeof record);
  record.size = size;
  record.num_drives = static_cast<decltype(record.num_drives)>(rows.size());
  record.array_ref = ref;
  for (size_t k = 0; k < rows.size() && k < kVxArrayMaxDrives; ++k) {
    record.pd[k].device_id = rows[k].deviceId;
    record.pd[k].seq_num = rows[k].seqNum;
    record.pd[k].fw_state = rows[k].fwState;
  }
  // The record is built in a local and copied out as bytes, so the slot's address needs no
  // particular alignment.
  std::memcpy(at, &record, sizeof record);
}

} // namespace

void CfgImage::putArray(uint16_t i, uint16_t ref, uint64_t size,
                        const std::vector<CfgArrayDrive> &rows) {
  // A call before start, or with a slot past the stated arrays, writes nothing and reports
  // nothing.
  if (bytes_ == nullptr || i >= arrays_) return;
  // With 288-byte records, slot 2 begins 576 bytes after the header.
  uint8_t *at = bytes_ + sizeof(VX_CONFIG_DATA) + size_t{i} * arraySize_;
  if (arraySize_ == sizeof(VX_ARRAY_EXT)) {
    putRecord<VX_ARRAY_EXT>(at, ref, size, rows);
  } else {
    putRecord<VX_ARRAY>(at, ref, size, rows);
  }
}

void CfgImage::copyArray(uint16_t i, const CfgArrayView &record) {
  if (bytes_ == nullptr || i >= arrays_ || !record.present()) return;
  std::vector<CfgArrayDrive> rows;
  // The record is rebuilt from its parts, not copied byte for byte: ref, size and each drive's id,
  // sequence number and state carry over, and the rest becomes zero. driveCount is already cut to
  // the record's room, so the rows fit.
  for (uint8_t k = 0; k < record.driveCount(); ++k) rows.push_back(record.drive(k));
  putArray(i, record.arrayRef(), record.size(), rows);
}

VX_LD_CONFIG *CfgImage::ld(uint16_t i) const {
  if (bytes_ == nullptr || i >= lds_) return nullptr;
  // LD records start after all the array slots, filled or not: with two 288-byte arrays, LD 0 lies
  // 576 bytes past the header.
  return reinterpret_cast<VX_LD_CONFIG *>(bytes_ + sizeof(VX_CONFIG_DATA) +
                                          size_t{arrays_} * arraySize_ + size_t{i} * sizeof(VX_LD_CONFIG));
}

VX_SPARE *CfgImage::spare(uint16_t i) const {
  const size_t at = sizeof(VX_CONFIG_DATA) + size_t{arrays_} * arraySize_ +
                    size_t{lds_} * sizeof(VX_LD_CONFIG) + size_t{i} * sizeof(VX_SPARE);
  // The spare count is not stored, but the spares come last, so the end of the image bounds the
  // index just as well.
  if (bytes_ == nullptr || at + sizeof(VX_SPARE) > size_) return nullptr;
  return reinterpret_cast<VX_SPARE *>(bytes_ + at);
}

uint16_t nextFreeArrayRef(const CfgView &config, std::set<uint16_t> &taken) {
  for (uint16_t i = 0; i < config.arrayCount(); ++i) taken.insert(config.array(i).arrayRef());
  // With 0, 1 and 3 taken the result is 2, and the next call gives 4, as 2 has joined the set.
  // Stopping at 0xFFFF keeps the 16-bit counter from wrapping round and searching forever.
  uint16_t ref = 0;
  while (taken.count(ref) != 0 && ref < 0xFFFF) ++ref;
  taken.insert(ref);
  return ref;
}

uint32_t fetchTargetIdList(Controller *controller, uint32_t opcode, uint32_t mbox0, uint8_t **list) {
  if (controller == nullptr || list == nullptr) return kStatusFailure;
  uint8_t first[kVxTargetIdListFirstReadSize] = {};
  DcmdVkiDpParams head(opcode, mbox0, 0, 0, DpBuffer(first), 0, 0, 0);
  uint32_t status = static_cast<uint32_t>(controller->sendCommand(&head));
  if (status != 0) return status;
  // The count in the first reply decides the rest: zero means that reply is already the whole
  // list, otherwise it sizes the buffer for a second read.
  const uint32_t count = TargetIdListView(first, sizeof first).statedCount();
  const uint32_t size = count == 0 ? uint32_t(sizeof first) : TargetIdListView::readSize(count);
  // Zeroed, so bytes that the second reply does not fill read as zero.
  uint8_t *whole = new (std::nothrow) uint8_t[size]();
  if (whole == nullptr) return kStatusFailure;
  if (count == 0) {
    std::memcpy(whole, first, sizeof first);
  } else {
    DcmdVkiDpParams all(opcode, mbox0, 0, 0, DpBuffer(whole, size), size, 0, 0);
    status = static_cast<uint32_t>(controller->sendCommand(&all));
    if (status != 0) {
      // The caller's pointer is set only on success, so the buffer has to be freed here.
      delete[] whole;
      return status;
    }
    // The count of the second reply may say more than the buffer sized from the first holds.
    const uint32_t room = size - kVxTargetIdListHeaderSize;
    // The count sits at byte 4 of the list. With room for 8 ids, a second reply stating 10 is
    // rewritten to 8; targetIdListHolds derives its read length from this field and would
    // otherwise run past the buffer.
    if (TargetIdListView(whole, size).statedCount() > room) std::memcpy(whole + 4, &room, 4);
  }
  *list = whole;
  return 0;
}

bool targetIdListHolds(const uint8_t *list, uint8_t targetId) {
  // The buffer's length is not passed in, so the header is viewed first for the count, and the
  // count then gives the length to search. The list must therefore state no more ids than it
  // holds, as fetchTargetIdList arranges.
  const uint32_t count = TargetIdListView(list, kVxTargetIdListHeaderSize).statedCount();
  return TargetIdListView(list, TargetIdListView::readSize(count)).contains(targetId);
}

uint32_t sendCfgAdd(Controller *controller, const HeldReply &buffer) {
  // A buffer that holds nothing fails here without a request being sent.
  if (controller == nullptr || !buffer.held()) return kStatusFailure;
  DcmdVkiDpParams request(VX_DCMD_CFG_ADD, 0, 0, 0, DpBuffer(buffer.data(), buffer.length),
                          buffer.length, 0, 0);
  return static_cast<uint32_t>(controller->sendCommand(&request));
}
