// Battery and cache-protection records: status (VX_DCMD_BBU_GET_STATUS 0x05010000, 64 bytes),
// capacity (0x05020000, 48), design (0x05030000, 64) and properties (GET 0x05050100 / SET
// 0x05050200, 32).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Lays out four fixed-size battery records byte for byte, so that a raw reply buffer can be read
// through named fields. One-byte packing keeps the compiler from inserting padding, and the
// reserved arrays hold the unnamed bytes, so each later field keeps its offset. The enum serves
// the status record alone, giving names to the positions in its flag word. The assertions at the
// end stop the build if a size or a checked offset changes.
struct VX_BBU_STATUS {
  uint8_t battery_type;     // 0: 0 none, 1-5 battery models, 6 and above other modules
  uint8_t battery_sub_type; // 1
  uint8_t reserved_2[4];
  uint8_t temperature;      // 6: degrees Celsius
  uint8_t reserved_7;
  uint32_t fw_status;       // 8: VX_BBU_FW_STATUS_BIT_*
  uint8_t reserved_12[52];
};

// Bits of VX_BBU_STATUS.fw_status.
enum : uint32_t {
  // These are bit positions, not masks, so shift before testing: LEARN_ACTIVE is 6, hence 1u << 6,
  // or 0x40. Using fw_status & 6 would test bits 1 and 2 instead, low voltage and high
  // temperature.
  VX_BBU_FW_STATUS_BIT_PACK_MISSING = 0,
  VX_BBU_FW_STATUS_BIT_VOLTAGE_LOW = 1,
  VX_BBU_FW_STATUS_BIT_TEMPERATURE_HIGH = 2,
  VX_BBU_FW_STATUS_BIT_CHARGING = 3,
  VX_BBU_FW_STATUS_BIT_DISCHARGING = 4,
  VX_BBU_FW_STATUS_BIT_LEARN_REQUESTED = 5,
  VX_BBU_FW_STATUS_BIT_LEARN_ACTIVE = 6,
  VX_BBU_FW_STATUS_BIT_LEARN_FAILED = 7,
  VX_BBU_FW_STATUS_BIT_LEARN_TIMEOUT = 8,
  VX_BBU_FW_STATUS_BIT_I2C_ERRORS = 9,
  VX_BBU_FW_STATUS_BIT_REPLACE_PACK = 10,
  VX_BBU_FW_STATUS_BIT_CAPACITY_LOW = 11,
  VX_BBU_FW_STATUS_BIT_PERIODIC_LEARN = 12,
  VX_BBU_FW_STATUS_BIT_TRANSPARENT_LEARN = 13,
  VX_BBU_FW_STATUS_BIT_NO_SPACE_TO_OFFLOAD = 14,
  VX_BBU_FW_STATUS_BIT_ABOUT_TO_FAIL = 15,
  VX_BBU_FW_STATUS_BIT_16 = 16,
  VX_BBU_FW_STATUS_BIT_MICROCODE_UPDATE = 17,
  VX_BBU_FW_STATUS_BIT_CACHE_FAULTY = 18,
};

struct VX_BBU_CAPACITY_INFO {
  uint16_t relative_state_of_charge; // 0: per cent
  uint16_t reserved_2;
  uint16_t remaining_capacity;       // 4
  uint16_t full_charge_capacity;     // 6
  uint16_t reserved_8;
  uint16_t average_time_to_empty;    // 10
  // Fills the record to its full size: 12 + 36 = 48. A field carved out of here must shrink the
  // array by its own width.
  uint8_t reserved_12[36];
};

struct VX_BBU_DESIGN_INFO {
  uint8_t reserved_0[26];
  // Occupies bytes 26 to 47, which leaves 21 characters before the terminator.
  char device_name[22];              // 26: zero-terminated
  uint8_t transparent_learn_support; // 48
  uint8_t reserved_49[15];
};

// The same layout serves reading and writing, so a shifted field would corrupt what is set as well
// as what is shown.
struct VX_BBU_PROPERTIES {
  uint32_t auto_learn_period; // 0: seconds
  // Not Unix time: 86400 here means 2000-01-02 00:00 local time, so conversion needs both the
  // epoch difference and the time zone.
  uint32_t next_learn_time;   // 4: seconds since 2000-01-01 00:00 local time
  uint8_t reserved_8;
  uint8_t auto_learn_mode;    // 9
  uint8_t reserved_10[22];
};

#pragma pack(pop)

// Size checks alone would miss two equally wide fields being swapped, hence the offset checks
// beside them.
static_assert(sizeof(VX_BBU_STATUS) == 64, "VX_BBU_STATUS is 64 bytes");
static_assert(offsetof(VX_BBU_STATUS, battery_sub_type) == 1, "battery_sub_type at 1");
static_assert(offsetof(VX_BBU_STATUS, temperature) == 6, "temperature at 6");
static_assert(offsetof(VX_BBU_STATUS, fw_status) == 8, "fw_status at 8");
static_assert(sizeof(VX_BBU_CAPACITY_INFO) == 48, "VX_BBU_CAPACITY_INFO is 48 bytes");
static_assert(offsetof(VX_BBU_CAPACITY_INFO, remaining_capacity) == 4, "remaining at 4");
static_assert(offsetof(VX_BBU_CAPACITY_INFO, full_charge_capacity) == 6, "full charge at 6");
static_assert(offsetof(VX_BBU_CAPACITY_INFO, average_time_to_empty) == 10, "time to empty at 10");
static_assert(sizeof(VX_BBU_DESIGN_INFO) == 64, "VX_BBU_DESIGN_INFO is 64 bytes");
static_assert(offsetof(VX_BBU_DESIGN_INFO, device_name) == 26, "device_name at 26");
static_assert(offsetof(VX_BBU_DESIGN_INFO, transparent_learn_support) == 48, "learn at 48");
static_assert(sizeof(VX_BBU_PROPERTIES) == 32, "VX_BBU_PROPERTIES is 32 bytes");
static_assert(offsetof(VX_BBU_PROPERTIES, next_learn_time) == 4, "next_learn_time at 4");
static_assert(offsetof(VX_BBU_PROPERTIES, auto_learn_mode) == 9, "auto_learn_mode at 9");
