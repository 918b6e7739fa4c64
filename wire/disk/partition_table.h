// The on-disk partition tables the partition scans of drives and virtual drives read: the MBR
// of block 0 and, behind a protective MBR, the GPT header of block 1 and its entry array.
#pragma once

#include <cstddef>
#include <cstdint>

namespace partition_table {

constexpr size_t kMbrEntries = 446;   // four 16-byte entries
constexpr size_t kMbrEntrySize = 16;  // byte 0 boot indicator, 4 type, u32 at 8 first, 12 count
constexpr uint8_t kBootIndicator = 0x80;
constexpr uint8_t kGptProtective = 0xEE;

constexpr uint32_t kGptEntrySize = 128;  // type GUID at 0, u64 first at 32, u64 last at 40
// Entry arrays of up to 512 entries (64 KiB) are scanned; a standard table has 128.
constexpr uint32_t kGptMaxEntryBytes = 512 * kGptEntrySize;

// Type GUIDs as they lie on the disk.
constexpr uint8_t kEfiSystemPartition[16] = {0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11,
                                             0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B};
constexpr uint8_t kMicrosoftReserved[16] = {0x16, 0xE3, 0xC9, 0xE3, 0x5C, 0x0B, 0xB8, 0x4D,
                                            0x81, 0x7D, 0xF9, 0x2D, 0xF0, 0x02, 0x15, 0xAE};

inline uint32_t le32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t le64(const uint8_t *p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }

}  // namespace partition_table
