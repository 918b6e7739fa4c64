// The RAID configuration (VX_DCMD_CFG_READ 0x04010000, VX_DCMD_CFG_ADD 0x04020000): a 32-byte
// header, then array_count array records, ld_count LD records and spare_count spare records,
// back to back, each kind of the size its header names. The arrays come in two layouts: the
// standard 288-byte record with 8-byte drive entries, and the extended 544-byte record with
// 16-byte entries (read with mailbox byte 0 = 2). Readers go through data/config/cfg_view.h,
// which bounds every count by the bytes actually held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/vki/vx_common.h"
#include "wire/vki/vx_ld_info.h"

#pragma pack(push, 1)

struct VX_CONFIG_DATA {
  uint32_t size;        // 0: bytes of the whole configuration, header included
  uint16_t array_count; // 4
  uint16_t array_size;  // 6: 288, or 544 in the extended layout
  uint16_t ld_count;    // 8
  uint16_t ld_size;     // 10: 256
  uint16_t spare_count; // 12
  uint16_t spare_size;  // 14: 40
  uint64_t ssc_size;    // 16: configured SSD-cache size
  uint8_t reserved_24[8];
};

inline constexpr unsigned kVxArrayMaxDrives = 32;

struct VX_ARRAY_PD {
  uint16_t device_id; // 0: 0xFFFF = missing
  uint16_t seq_num;   // 2
  uint16_t fw_state;  // 4: the state the array expects (0x18 for new members)
  uint8_t reserved_6[2];
};

struct VX_ARRAY {
  uint64_t size;      // 0: usable blocks per drive
  uint8_t num_drives; // 8
  uint8_t reserved_9;
  uint16_t array_ref; // 10
  uint8_t reserved_12[20];
  VX_ARRAY_PD pd[kVxArrayMaxDrives]; // 32
};

struct VX_ARRAY_EXT_PD {
  uint16_t device_id; // 0
  uint16_t seq_num;   // 2
  uint16_t fw_state;  // 4
  uint8_t reserved_6[10];
};

struct VX_ARRAY_EXT {
  uint64_t size;       // 0
  uint16_t num_drives; // 8
  uint8_t reserved_10[2];
  uint16_t array_ref;  // 12
  uint8_t reserved_14[18];
  VX_ARRAY_EXT_PD pd[kVxArrayMaxDrives]; // 32
};

// One virtual drive of the configuration; its first 64 bytes are the properties and parameters
// blocks of the LD information record.
struct VX_LD_CONFIG {
  VX_LD_PROP properties;          // 0
  VX_LD_PARAMS parameters;        // 32
  VX_LD_SPAN span[kVxLdMaxSpans]; // 64
};

inline constexpr unsigned kVxSpareMaxArrays = 16;

struct VX_SPARE {
  uint16_t device_id;  // 0
  uint16_t seq_num;    // 2
  uint8_t spare_type;  // 4: VX_SPARE_* bits
  uint8_t reserved_5[2];
  uint8_t array_count; // 7: array references that follow
  uint16_t array_ref[kVxSpareMaxArrays]; // 8
};

#pragma pack(pop)

// VX_SPARE.spare_type.
enum : uint8_t {
  VX_SPARE_DEDICATED = 1u << 0,
  VX_SPARE_REVERTIBLE = 1u << 1,
  VX_SPARE_ENCL_AFFINITY = 1u << 2,
};

// Mailbox byte 0 of VX_DCMD_CFG_READ asking for the extended array layout.
inline constexpr uint8_t kVxCfgReadExtendedArrays = 2;

// Room of the first configuration read: the header, one extended array, one LD, one spare.
inline constexpr uint32_t kVxCfgFirstReadSize = 872;

static_assert(sizeof(VX_CONFIG_DATA) == 32, "VX_CONFIG_DATA header is 32 bytes");
static_assert(offsetof(VX_CONFIG_DATA, array_count) == 4, "array_count at 4");
static_assert(offsetof(VX_CONFIG_DATA, array_size) == 6, "array_size at 6");
static_assert(offsetof(VX_CONFIG_DATA, ld_count) == 8, "ld_count at 8");
static_assert(offsetof(VX_CONFIG_DATA, ld_size) == 10, "ld_size at 10");
static_assert(offsetof(VX_CONFIG_DATA, spare_count) == 12, "spare_count at 12");
static_assert(offsetof(VX_CONFIG_DATA, spare_size) == 14, "spare_size at 14");
static_assert(offsetof(VX_CONFIG_DATA, ssc_size) == 16, "ssc_size at 16");

static_assert(sizeof(VX_ARRAY_PD) == 8, "standard drive entry is 8 bytes");
static_assert(offsetof(VX_ARRAY_PD, fw_state) == 4, "drive entry fw_state at 4");
static_assert(sizeof(VX_ARRAY) == 288, "VX_ARRAY is 288 bytes");
static_assert(offsetof(VX_ARRAY, num_drives) == 8, "num_drives at 8");
static_assert(offsetof(VX_ARRAY, array_ref) == 10, "array_ref at 10");
static_assert(offsetof(VX_ARRAY, pd) == 32, "drive entries at 32");

static_assert(sizeof(VX_ARRAY_EXT_PD) == 16, "extended drive entry is 16 bytes");
static_assert(offsetof(VX_ARRAY_EXT_PD, fw_state) == 4, "extended entry fw_state at 4");
static_assert(sizeof(VX_ARRAY_EXT) == 544, "VX_ARRAY_EXT is 544 bytes");
static_assert(offsetof(VX_ARRAY_EXT, num_drives) == 8, "extended num_drives at 8");
static_assert(offsetof(VX_ARRAY_EXT, array_ref) == 12, "extended array_ref at 12");
static_assert(offsetof(VX_ARRAY_EXT, pd) == 32, "extended drive entries at 32");

static_assert(sizeof(VX_LD_CONFIG) == 256, "VX_LD_CONFIG is 256 bytes");
static_assert(offsetof(VX_LD_CONFIG, parameters) == 32, "LD parameters at 32");
static_assert(offsetof(VX_LD_CONFIG, parameters) + offsetof(VX_LD_PARAMS, prl) == 32, "prl at 32");
static_assert(offsetof(VX_LD_CONFIG, parameters) + offsetof(VX_LD_PARAMS, span_depth) == 37,
              "span_depth at 37");
static_assert(offsetof(VX_LD_CONFIG, parameters) + offsetof(VX_LD_PARAMS, sscd_type) == 47,
              "sscd_type at 47");
static_assert(offsetof(VX_LD_CONFIG, parameters) + offsetof(VX_LD_PARAMS, volume_flags) == 52,
              "volume_flags at 52");
static_assert(offsetof(VX_LD_CONFIG, span) == 64, "LD spans at 64");

static_assert(sizeof(VX_SPARE) == 40, "VX_SPARE is 40 bytes");
static_assert(offsetof(VX_SPARE, spare_type) == 4, "spare_type at 4");
static_assert(offsetof(VX_SPARE, array_count) == 7, "spare array_count at 7");
static_assert(offsetof(VX_SPARE, array_ref) == 8, "spare array refs at 8");

static_assert(kVxCfgFirstReadSize ==
                  sizeof(VX_CONFIG_DATA) + sizeof(VX_ARRAY_EXT) + sizeof(VX_LD_CONFIG) +
                      sizeof(VX_SPARE),
              "first configuration read holds one record of each kind");
