// The enclosure lists of VX_DCMD_ENCL_GET_LIST (0x09010000): the plain list of at most 32
// fixed 144-byte records, and, with mailbox byte 0 = 1, the extended list of variable-length
// records, each starting with its own size (wire/vki/list_views.h walks it bounded).
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/vki/vx_common.h"

#pragma pack(push, 1)

inline constexpr unsigned kVxEnclListMaxEntries = 32;
inline constexpr unsigned kVxEnclMaxSlots = 64;

struct VX_ENCL_INFO {
  uint16_t device_id;       // 0
  uint8_t reserved_2;
  uint8_t slot_count;       // 3
  uint8_t psu_count;        // 4
  uint8_t fan_count;        // 5
  uint8_t temp_sensor_count; // 6
  uint8_t alarm_count;      // 7
  uint8_t sim_count;        // 8
  uint8_t status;           // 9: non-zero = the enclosure reports a fault
  uint8_t encl_type;        // 10: 0 unknown, 1 SAF-TE, 2 SES, 3 SGPIO, 4 carrier managed
  uint8_t encl_subtype;     // 11
  uint8_t encl_level;       // 12
  uint8_t connector;        // 13: controller connector, 255 none
  uint8_t reserved_14;
  uint8_t pd_count;         // 15
  uint16_t slot_device_id[kVxEnclMaxSlots]; // 16: 0xFFFF for an empty slot
};

// VX_ENCL_INFO.encl_type.
inline constexpr uint8_t kVxEnclTypeSgpio = 3;
inline constexpr VxCodeWord kVxEnclTypeWords[] = {{1, "SAFTE"}, {2, "SES"}, {3, "SGPIO"}};

struct VX_ENCL_LIST {
  uint32_t count; // 0
  uint8_t reserved_4[4];
  VX_ENCL_INFO encl[kVxEnclListMaxEntries]; // 8
};

// The extended list: a header and `count` records back to back from offset 8.
struct VX_ENCL_EXT_LIST {
  uint32_t size;  // 0: bytes of the list
  uint32_t count; // 4
};

// One record of the extended list; slot_count device ids follow from offset 30.
struct VX_ENCL_EXT_INFO {
  uint32_t size;             // 0: 30 + 2 x slots, or 32 without slots
  uint8_t reserved_4[2];
  uint16_t device_id;        // 6
  uint16_t slot_count;       // 8
  uint8_t reserved_10;
  uint8_t psu_count;         // 11
  uint8_t fan_count;         // 12
  uint8_t temp_sensor_count; // 13
  uint8_t alarm_count;       // 14
  uint8_t sim_count;         // 15
  uint8_t status;            // 16
  uint8_t encl_type;         // 17
  uint8_t encl_subtype;      // 18
  uint8_t position;          // 19: chassis slot, enclosure level or an OEM byte
  uint8_t connector;         // 20
  uint8_t position_kind;     // 21: 2 = position is a chassis slot
  uint8_t reserved_22[6];
  uint16_t pd_count;         // 28
};

#pragma pack(pop)

inline constexpr uint32_t kVxEnclExtListHeaderSize = 8;
inline constexpr uint32_t kVxEnclExtListFirstReadSize = 40;
inline constexpr uint32_t kVxEnclExtInfoFixedSize = 30;

static_assert(sizeof(VX_ENCL_INFO) == 144, "VX_ENCL_INFO is 144 bytes");
static_assert(offsetof(VX_ENCL_INFO, slot_count) == 3, "slot_count at 3");
static_assert(offsetof(VX_ENCL_INFO, status) == 9, "status at 9");
static_assert(offsetof(VX_ENCL_INFO, encl_type) == 10, "encl_type at 10");
static_assert(offsetof(VX_ENCL_INFO, encl_level) == 12, "encl_level at 12");
static_assert(offsetof(VX_ENCL_INFO, connector) == 13, "connector at 13");
static_assert(offsetof(VX_ENCL_INFO, pd_count) == 15, "pd_count at 15");
static_assert(offsetof(VX_ENCL_INFO, slot_device_id) == 16, "slot device ids at 16");
static_assert(sizeof(VX_ENCL_LIST) == 4616, "VX_ENCL_LIST is 4616 bytes");
static_assert(offsetof(VX_ENCL_LIST, encl) == 8, "enclosure records at 8");
static_assert(sizeof(VX_ENCL_EXT_LIST) == kVxEnclExtListHeaderSize, "extended header is 8 bytes");
static_assert(sizeof(VX_ENCL_EXT_INFO) == kVxEnclExtInfoFixedSize, "extended record head is 30");
static_assert(offsetof(VX_ENCL_EXT_INFO, device_id) == 6, "extended device_id at 6");
static_assert(offsetof(VX_ENCL_EXT_INFO, slot_count) == 8, "extended slot_count at 8");
static_assert(offsetof(VX_ENCL_EXT_INFO, psu_count) == 11, "extended psu_count at 11");
static_assert(offsetof(VX_ENCL_EXT_INFO, status) == 16, "extended status at 16");
static_assert(offsetof(VX_ENCL_EXT_INFO, encl_type) == 17, "extended encl_type at 17");
static_assert(offsetof(VX_ENCL_EXT_INFO, position) == 19, "extended position at 19");
static_assert(offsetof(VX_ENCL_EXT_INFO, connector) == 20, "extended connector at 20");
static_assert(offsetof(VX_ENCL_EXT_INFO, position_kind) == 21, "extended position kind at 21");
static_assert(offsetof(VX_ENCL_EXT_INFO, pd_count) == 28, "extended pd_count at 28");
