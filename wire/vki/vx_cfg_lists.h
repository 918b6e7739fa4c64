// Smaller configuration-group replies: the foreign-configuration scan, the snapshot views and
// snapshot information, and the LD / virtual-function affiliation list. Only the fields the
// system reads are named; the records travel whole.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Reply of VX_DCMD_CFG_FOREIGN_SCAN (0x04060100).
struct VX_FRN_CFG_INFO {
  uint32_t count; // 0: foreign configurations found
  uint8_t reserved_4[192];
};

// Reply of VX_DCMD_LD_VIEW_GET_INFO (0x030F0900), and the records of the view list.
struct VX_VIEW_INFO {
  uint8_t reserved_0[65];
  uint8_t view_id; // 65
  uint8_t reserved_66[6];
  uint8_t vpd_page83[64]; // 72
  uint8_t reserved_136[8];
};

// Reply of VX_DCMD_LD_VIEW_GET_LIST (0x030F0A00): read into 152 bytes first; the whole list is
// (count + 1) x 152 bytes.
struct VX_VIEW_LIST {
  uint32_t size;  // 0
  uint32_t count; // 4
  VX_VIEW_INFO view[1]; // 8
};

// Head of the snapshot information (0x030F0800): read into 288 bytes first; the whole reply is
// (points + 2) x 144 + views x 88 bytes.
struct VX_SNAPSHOT_INFO_HEAD {
  uint8_t reserved_0[32];
  uint8_t view_count;  // 32
  uint8_t point_count; // 33
  uint8_t reserved_34[254];
};

#pragma pack(pop)

inline constexpr uint32_t kVxViewListFirstReadSize = 152;
inline constexpr uint32_t kVxViewListHeaderSize = 8;
// Views one list read takes at most (the view id is a byte).
inline constexpr uint32_t kVxViewListMaxEntries = 256;
inline constexpr uint32_t kVxSnapshotInfoFirstReadSize = 288;
inline constexpr uint32_t kVxLdVfAffiliationEntrySize = 32;

static_assert(sizeof(VX_FRN_CFG_INFO) == 196, "VX_FRN_CFG_INFO is 196 bytes");
static_assert(sizeof(VX_VIEW_INFO) == 144, "VX_VIEW_INFO is 144 bytes");
static_assert(offsetof(VX_VIEW_INFO, view_id) == 65, "view_id at 65");
static_assert(offsetof(VX_VIEW_INFO, vpd_page83) == 72, "view vpd_page83 at 72");
static_assert(offsetof(VX_VIEW_LIST, count) == 4, "view count at 4");
static_assert(offsetof(VX_VIEW_LIST, view) == kVxViewListHeaderSize, "view records at 8");
static_assert(sizeof(VX_VIEW_LIST) == kVxViewListFirstReadSize, "first view-list read");
static_assert(sizeof(VX_SNAPSHOT_INFO_HEAD) == kVxSnapshotInfoFirstReadSize,
              "first snapshot-information read");
static_assert(offsetof(VX_SNAPSHOT_INFO_HEAD, point_count) == 33, "point count at 33");
