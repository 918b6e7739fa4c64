// The NVMe admin commands the system sends through the controller's NVMe frames, and where
// their fields lie in the command block the frame carries: a header word, then the submission
// queue entry. Little-endian.
#pragma once

#include <cstdint>

namespace nvme {

inline constexpr uint8_t kGetLogPage = 0x02;
inline constexpr uint8_t kIdentify = 0x06;

// The admin commands that only read.
constexpr bool adminOnlyReads(uint8_t opcode) { return opcode == kGetLogPage || opcode == kIdentify; }

// Identify's CNS value for the controller data structure (4096 bytes).
inline constexpr uint32_t kCnsController = 1;

// Offsets in the command block: the header word, the opcode (the entry's dword 0) and
// dword 10 (Identify: the CNS).
inline constexpr uint32_t kBlockHeader = 0;
inline constexpr uint32_t kBlockOpcode = 4;
inline constexpr uint32_t kBlockCns = 44;

} // namespace nvme
