// The virtual-drive list (VX_DCMD_LD_GET_LIST 0x03010000) and the target-id lists
// (VX_DCMD_LD_LIST_QUERY 0x03010100, VX_DCMD_LD_SSC_TARGET_IDS_GET 0x03100200).
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/vki/vx_ld_info.h"

#pragma pack(push, 1)

inline constexpr unsigned kVxLdListMaxEntries = 256;

struct VX_LD_LIST_ENTRY {
  VX_LD_REF ld_ref; // 0: target id and sequence number, the mailbox word of per-VD commands
  uint8_t state;    // 4: VX_LD_STATE_*
  uint8_t reserved_5[3];
  uint64_t size;    // 8: blocks
};

struct VX_LD_LIST {
  uint32_t count; // 0
  uint8_t reserved_4[4];
  VX_LD_LIST_ENTRY ld[kVxLdListMaxEntries]; // 8
};

// VX_LD_TARGETID_LIST and VX_SSCD_TARGETID_LIST: `count` target ids from offset 11. The first
// read takes 16 bytes; with count 0 they are the whole list.
struct VX_LD_TARGETID_LIST {
  uint32_t size;  // 0
  uint32_t count; // 4
  uint8_t pad[3];
  uint8_t target_id[5]; // 11: the first ids; more follow in a longer read
};
typedef VX_LD_TARGETID_LIST VX_SSCD_TARGETID_LIST;

#pragma pack(pop)

inline constexpr uint32_t kVxTargetIdListHeaderSize = 11;
inline constexpr uint32_t kVxTargetIdListFirstReadSize = 16;

static_assert(sizeof(VX_LD_LIST_ENTRY) == 16, "LD list entry is 16 bytes");
static_assert(offsetof(VX_LD_LIST_ENTRY, state) == 4, "LD list state at 4");
static_assert(offsetof(VX_LD_LIST_ENTRY, size) == 8, "LD list size at 8");
static_assert(sizeof(VX_LD_LIST) == 4104, "VX_LD_LIST is 4104 bytes");
static_assert(offsetof(VX_LD_LIST, ld) == 8, "LD list entries at 8");
static_assert(offsetof(VX_LD_TARGETID_LIST, target_id) == kVxTargetIdListHeaderSize,
              "target ids at 11");
static_assert(sizeof(VX_LD_TARGETID_LIST) == kVxTargetIdListFirstReadSize,
              "first target-id read is 16 bytes");
