// Where the drive progress record (VX_PD_PROGRESS, the 32-byte reply of
// VX_DCMD_PD_GET_PROGRESS 0x02060000) keeps its fields: the active and paused bits and one
// {u16 progress (0-65535), u16 time value} pair per kind of operation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/vki/vx_pd_info.h"

inline constexpr size_t kVxPdProgressActiveOffset = 0;   // u32 VX_PD_ACTIVE_* bits
inline constexpr size_t kVxPdProgressRebuildOffset = 4;  // rebuild or copyback
inline constexpr size_t kVxPdProgressPatrolOffset = 8;   // patrol read
inline constexpr size_t kVxPdProgressClearOffset = 12;   // clear, erase or sanitize
inline constexpr size_t kVxPdProgressPausedOffset = 16;  // u32, the same bits as active

enum : uint32_t {
  VX_PD_ACTIVE_REBUILD = 1u << 0,
  VX_PD_ACTIVE_PATROL_READ = 1u << 1,
  VX_PD_ACTIVE_CLEAR = 1u << 2,
  VX_PD_ACTIVE_COPYBACK = 1u << 3,
  VX_PD_ACTIVE_ERASE = 1u << 4,
  VX_PD_ACTIVE_SANITIZE = 1u << 6,
};

static_assert(kVxPdProgressPausedOffset + 4 <= sizeof(VX_PD_PROGRESS), "fields inside the record");

// The active bits of a held record.
inline uint32_t vxPdProgressActive(const VX_PD_PROGRESS &p) {
  return uint32_t(p.data[0]) | uint32_t(p.data[1]) << 8 | uint32_t(p.data[2]) << 16 |
         uint32_t(p.data[3]) << 24;
}

// The paused bits of a held record.
inline uint32_t vxPdProgressPaused(const VX_PD_PROGRESS &p) {
  const uint8_t *at = p.data + kVxPdProgressPausedOffset;
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
