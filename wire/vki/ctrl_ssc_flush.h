// Reply of VX_DCMD_CTRL_SSC_FLUSH_STATUS (0x01102000), 24 bytes: how far the forced flush of
// the SSD cache has come.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct VX_SSC_FLUSH_STATUS {
  uint32_t reserved_0;
  uint32_t force_flush_count;     // 4
  uint32_t current_dirty_windows; // 8
  uint8_t reserved_12[12];
};

#pragma pack(pop)

static_assert(sizeof(VX_SSC_FLUSH_STATUS) == 24, "VX_SSC_FLUSH_STATUS is 24 bytes");
static_assert(offsetof(VX_SSC_FLUSH_STATUS, force_flush_count) == 4, "force_flush_count at 4");
static_assert(offsetof(VX_SSC_FLUSH_STATUS, current_dirty_windows) == 8,
              "current_dirty_windows at 8");

// Mailbox byte 0 of VX_DCMD_CTRL_CACHE_FLUSH: the flush targets.
inline constexpr uint8_t VX_CACHE_FLUSH_CTRL_AND_DISKS = 3;
inline constexpr uint8_t VX_CACHE_FLUSH_SSC = 4;
inline constexpr uint8_t VX_CACHE_FLUSH_ALL = 7;
