// Reply of VX_DCMD_CTRL_FLASH_ERASE (0x010F0600), 24 bytes: mailbox byte 0 = 1 only queries
// the cache-protection flash, 0 erases it.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct VX_FLASH_ERASE_INFO {
  // The flash size in megabytes, whatever the name says: both readers of it (the hardware
  // section and the battery design display) multiply it by 1024 for a size in kilobytes.
  uint64_t flash_size_kb;   // 0
  uint64_t bad_block_count; // 8
  uint8_t reserved_16[8];
};

#pragma pack(pop)

static_assert(sizeof(VX_FLASH_ERASE_INFO) == 24, "VX_FLASH_ERASE_INFO is 24 bytes");
static_assert(offsetof(VX_FLASH_ERASE_INFO, bad_block_count) == 8, "bad_block_count at 8");
