// Partition tables of the operating system's disks: the MBR of block 0, or the GUID partition
// table behind a protective MBR. Every count and size read from the disk is bounded first.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/device.h"
#include "tarnlib/os_disks.h"
#include "tarnlib/os_seam.h"
#include "wire/disk/partition_table.h"

namespace tarnlib {

namespace {

using partition_table::kBootIndicator;
using partition_table::kEfiSystemPartition;
using partition_table::kGptProtective;
using partition_table::kMbrEntries;
using partition_table::kMbrEntrySize;
using partition_table::kMicrosoftReserved;

// Every read is one block of this size, so block n starts at byte n * 512; block 2 is byte 1024.
// It also bounds a GPT entry, so that no entry runs past the buffer that holds its block.
constexpr uint32_t kBlock = 512;
constexpr uint32_t kShareReadWrite = 3;
// The GPT sizes the library accepts: entries of 128 to 512 bytes, at most 4096 of them.
constexpr uint32_t kGptMinEntrySize = 128;
constexpr uint32_t kGptMaxEntries = 4096;
// Eight characters with no terminating zero, so sizeof is exactly the number of bytes to compare.
constexpr char kGptSignature[8] = {'E', 'F', 'I', ' ', 'P', 'A', 'R', 'T'};

// Copied rather than cast, because table fields may lie at offsets that are not aligned for T. The
// bytes are taken in host order, which fits the little-endian tables only on a little-endian host.
template <typename T> T le(const uint8_t *at) {
  T v = 0;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// Goes through the seam's read when one is set, otherwise straight to the platform. A short read
// counts as a failure, since the rest of the block would hold whatever was in the buffer before.
template <typename Copy> TL_STATUS ReadBlock(platform::DeviceHandle disk, uint64_t lba, uint8_t *block) {
  const DeviceSeam &seam = deviceSeam();
  uint32_t read = 0;
  const uint32_t error = seam.read != nullptr ? seam.read(disk, lba * kBlock, block, kBlock, &read)
                                              : platform::readDevice(disk, lba * kBlock, block, kBlock, &read);
  if (error != 0 || read != kBlock) {
    TLDebugLog<Copy>(kLogError, "ReadBlock: Failed to read from device");
    return TL_ERR_READ_FAILED;
  }
  return TL_SUCCESS;
}

// A view of the caller's buffer, not its owner: an 8-byte head followed by 112-byte entries.
struct Record {
  uint8_t *bytes;
  uint32_t size;
  // Only whole entries count: 1000 bytes leave 992 after the head, room for 8. A buffer shorter
  // than the head gives 0 instead of an unsigned wrap to a huge number.
  uint32_t room() const { return size < TL_PARTITION_HDR_LEN ? 0 : (size - TL_PARTITION_HDR_LEN) / TL_PARTITION_ENTRY_LEN; }
  // Does not check i; the parsers compare their count with room() before they ask for an entry.
  uint8_t *entry(uint32_t i) const { return bytes + TL_PARTITION_HDR_LEN + i * TL_PARTITION_ENTRY_LEN; }
  // Writes 8 bytes without looking at size, so the buffer must hold at least the head;
  // GetPartitionInfo turns smaller ones away.
  void head(uint32_t type, uint32_t count) const {
    std::memcpy(bytes, &type, 4);
    std::memcpy(bytes + 4, &count, 4);
  }
};

// Stores the sector count at 8 and whole megabytes at 16. With 512-byte sectors 2048 of them make
// one megabyte, hence the shift by 11: 1048576 sectors give 512, and 2047 give 0.
void putSize(uint8_t *entry, uint64_t sectors) {
  std::memcpy(entry + 8, &sectors, 8);
  const uint64_t mb = sectors >> 11;
  std::memcpy(entry + 16, &mb, 8);
}

// The used slots of the MBR, in slot order (an empty slot is no partition).
template <typename Copy> TL_STATUS ProcessMBRPartition(const uint8_t *mbr, const Record &r) {
  uint32_t count = 0;
  for (size_t slot = 0; slot < 4; ++slot) {
    const uint8_t *e = mbr + kMbrEntries + slot * kMbrEntrySize;
    const uint32_t sectors = le<uint32_t>(e + 12);
    if (sectors == 0) continue;
    // Partitions beyond the room are counted but not written, so a caller can see from the head
    // that its buffer was too small.
    if (count < r.room()) {
      uint8_t *out = r.entry(count);
      out[0] = e[0] == kBootIndicator ? 1 : 0;
      out[1] = e[4];
      putSize(out, sectors);
    }
    ++count;
  }
  TLDebugLog<Copy>(kLogInfo, "ProcessMBRPartition: numPartitions %d", count);
  r.head(TL_PARTITION_TYPE_MBR, count);
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS ProcessGPTPartition(platform::DeviceHandle disk, const Record &r) {
  uint8_t block[kBlock];
  if (ReadBlock<Copy>(disk, 1, block) != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "ProcessGPTPartition: Failed to read GPT Header");
    return TL_ERR_READ_FAILED;
  }
  TLDebugHexDump<Copy>(kLogDetail, "GUID Partition Table Header", block, kBlock);
  // The count comes from the disk, so it is capped before it sets the length of the loop below;
  // even with 512-byte entries that is at most 4096 block reads.
  const uint32_t entries = std::min(le<uint32_t>(block + 80), kGptMaxEntries);
  const uint32_t size = le<uint32_t>(block + 84);
  if (std::memcmp(block, kGptSignature, sizeof kGptSignature) != 0 || size < kGptMinEntrySize || size > kBlock ||
      kBlock % size != 0) {
    // A damaged header (no signature, an entry size of 0 or one that does not divide a block)
    // names no readable table: the disk's partitions cannot be told.
    TLDebugLog<Copy>(kLogError, "ProcessGPTPartition: Failed to read GPT Header");
    r.head(TL_PARTITION_TYPE_GPT, 0);
    return TL_ERR_READ_FAILED;
  }
  // The check above makes this exact, so no entry straddles two blocks: a size of 128 gives 4 per
  // block. The block count rounds up: 128 entries take 32 blocks, 5 entries take 2.
  const uint32_t perBlock = kBlock / size;
  const uint32_t blocks = (entries + perBlock - 1) / perBlock;
  uint32_t count = 0, seen = 0;
  TL_STATUS status = TL_SUCCESS;
  for (uint32_t b = 0; b < blocks; ++b) {
    status = ReadBlock<Copy>(disk, 2 + b, block);
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "ProcessGPTPartition: Failed to read GPT Entry... block read #%d", b);
      // The entries of an unread block are passed over but still use up their share of the table,
      // so the blocks after it stop at the right entry.
      seen += perBlock;
      continue;
    }
    // The last block may be only partly in use; seen ends the walk inside it. With 5 entries of
    // 128 bytes the second block yields one.
    for (uint32_t i = 0; i < perBlock && seen < entries; ++i, ++seen) {
      const uint8_t *e = block + i * size;
      if (e[0] == 0 || std::memcmp(e, kMicrosoftReserved, 16) == 0) continue;
      if (count < r.room()) {
        uint8_t *out = r.entry(count);
        out[0] = std::memcmp(e, kEfiSystemPartition, 16) == 0 ? 1 : 0;
        out[1] = kGptProtective;
        // Both ends are inclusive, hence the added 1: blocks 2048 to 4095 are 2048 sectors, or 1
        // MB. A last block before the first gives 0 rather than a wrapped size.
        const uint64_t first = le<uint64_t>(e + 32), last = le<uint64_t>(e + 40);
        putSize(out, last >= first ? last - first + 1 : 0);
        std::memcpy(out + 24, e, 16);
        // The name field of the entry, 72 bytes; from offset 40 it fills the 112-byte record entry
        // to its end.
        std::memcpy(out + 40, e + 56, 72);
      }
      ++count;
    }
  }
  r.head(TL_PARTITION_TYPE_GPT, count);
  return status;
}

} // namespace

// The record is cleared before anything can fail, and a cleared head reads as an MBR table with no
// partitions. Only the returned status therefore tells a disk that could not be read from an empty
// one.
template <typename Copy> TL_STATUS GetPartitionInfoFunc(uint32_t disk, uint8_t *record, uint32_t dataSize) {
  std::memset(record, 0, dataSize);
  char path[platform::kDevicePathRoom];
  platform::diskPath(disk, path);
  const DeviceSeam &seam = deviceSeam();
  const platform::DeviceHandle handle = seam.open(path, kShareReadWrite);
  if (handle == platform::kInvalidDevice) {
    TLDebugLog<Copy>(kLogError, "GetPartitionInfo: CreateFile failed on OSDrive #%d, GetLastError %d\n", disk,
                     seam.lastError());
    return TL_ERR_READ_FAILED;
  }
  uint8_t mbr[kBlock];
  TL_STATUS status = ReadBlock<Copy>(handle, 0, mbr);
  const Record r{record, dataSize};
  if (status == TL_SUCCESS) {
    TLDebugHexDump<Copy>(kLogDetail, "MBR Block Dump", mbr, kBlock);
    if (mbr[510] != 0x55 || mbr[511] != 0xAA) {
      TLDebugLog<Copy>(kLogInfo, "GetPartitionInfoFunc: Unknown Partition: signature 0x%X", le<uint16_t>(mbr + 510));
      // A disk without the boot signature is an answer, not an error: the status stays a success
      // and the type says that there is no table.
      r.head(TL_PARTITION_TYPE_NONE, 0);
    } else if (mbr[kMbrEntries + 4] == kGptProtective) {
      status = ProcessGPTPartition<Copy>(handle, r);
    } else {
      status = ProcessMBRPartition<Copy>(mbr, r);
    }
  }
  // Reached on success and on a failed read or parse alike, so the handle is closed once it has
  // been opened.
  seam.close(handle);
  return status;
}

template <typename Copy> TL_STATUS GetPartitionInfo(TL_LIB_CMD_PARAM_S *plcp) {
  // A copy without a partition reader in use leaves the record empty.
  if (!Copy::kReadsPartitions) {
    if (plcp->pData != nullptr) std::memset(plcp->pData, 0, plcp->dataSize);
    return TL_ERR_INVALID_CMD;
  }
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  if (plcp->dataSize < TL_PARTITION_HDR_LEN) return TL_ERR_INCORRECT_DATA_SIZE;
  // The one-byte parameter reaches disks 0 to 255; higher numbers need the extended command with
  // its two-byte parameter.
  const uint32_t disk = plcp->cmd == TL_GET_PARTITION_INFO_EXT ? plcp->cmdParam_2b[0] : plcp->cmdParam_1b[0];
  const TL_STATUS status = GetPartitionInfoFunc<Copy>(disk, static_cast<uint8_t *>(plcp->pData), plcp->dataSize);
  if (status != TL_SUCCESS) TLDebugLog<Copy>(kLogError, "GetPartitionInfo: GetPartitionInfoFunc failed rval = 0x%x\n", status);
  return status;
}

#define TARNLIB_OS_DISKS(Copy)                                                                     \
  template TL_STATUS GetPartitionInfoFunc<Copy>(uint32_t, uint8_t *, uint32_t);                    \
  template TL_STATUS GetPartitionInfo<Copy>(TL_LIB_CMD_PARAM_S *);
// The templates are defined in this source file, so other sources can link only against the copies
// instantiated here.
TARNLIB_OS_DISKS(ItCopy)
TARNLIB_OS_DISKS(Ir3Copy)
#undef TARNLIB_OS_DISKS

} // namespace tarnlib
