// The adapter's event sources as the library reads them: the firmware's log (extended
// configuration page 0x14, page 0) and its 48-byte entries. All fields little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct MPI_LOG_PAGE0_ENTRY {
  uint64_t timeStamp;   // 0: milliseconds since 1970 above 2^32, else since power-on; 0 unknown
  uint32_t reserved_8;
  uint16_t logSequence; // 12
  uint16_t qualifier;   // 14
  uint8_t vpId;         // 16
  uint8_t vfId;         // 17
  uint16_t reserved_18;
  uint8_t logData[28];  // 20: u32 log code first
};

#pragma pack(pop)

static_assert(sizeof(MPI_LOG_PAGE0_ENTRY) == 48, "a log entry is 48 bytes");

namespace mpi_wire {

// Log page 0: the 8-byte extended header, u16 entry count at 16, the entries from 20.
inline constexpr uint32_t kLogPage0CountAt = 16;
inline constexpr uint32_t kLogPage0EntriesAt = 20;
inline constexpr uint32_t kLogPage0EmptySize = 68;
inline constexpr uint32_t kLogEntrySize = sizeof(MPI_LOG_PAGE0_ENTRY);
// The log's sequence numbers are 16 bits.
inline constexpr uint64_t kLogSequenceWrap = 0x10000;

// Offsets within an entry's log data.
inline constexpr uint32_t kLogDataCodeAt = 0;
inline constexpr uint32_t kLogDataArgsAt = 8;

} // namespace mpi_wire
