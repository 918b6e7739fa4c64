// The operating system's disks as the library sees them: the partition table of a disk
// (system commands 8 and 11), read from its first blocks through the device seam.
#pragma once

#include <cstdint>

#include "tarnlib/library.h"
#include "tarnlib/tarnlib.h"

// The partition record: table type, the number of partitions found, 112-byte entries from 8.
inline constexpr uint32_t TL_PARTITION_HDR_LEN = 8;
inline constexpr uint32_t TL_PARTITION_ENTRY_LEN = 112;
inline constexpr uint32_t TL_PARTITION_TYPE_MBR = 0;
inline constexpr uint32_t TL_PARTITION_TYPE_GPT = 1;
inline constexpr uint32_t TL_PARTITION_TYPE_NONE = 2;

namespace tarnlib {

// The table of disk "\\.\PhysicalDrive<disk>" into record (dataSize bytes, cleared first).
template <typename Copy> TL_STATUS GetPartitionInfoFunc(uint32_t disk, uint8_t *record, uint32_t dataSize);
// Handlers of 0/8 (disk number in the first parameter byte) and 0/11 (a u16 parameter).
template <typename Copy> TL_STATUS GetPartitionInfo(TL_LIB_CMD_PARAM_S *plcp);

} // namespace tarnlib
