// Battery and cache-protection records: status (VX_DCMD_BBU_GET_STATUS 0x05010000, 64 bytes),
// capacity (0x05020000, 48), design (0x05030000, 64), properties (GET 0x05050100 / SET
// 0x05050200, 32), the mode list (VX_DCMD_BBU_MODES_GET 0x05070100: a 12-byte head, then the
// length the count asks for) and the module's component pages (VX_DCMD_BBU_MODE_DATA_GET
// 0x05070200, 64, page number in mailbox byte 0) and the gas gauge's private table
// (VX_DCMD_CTRL_GG_EEPROM_GET 0x010EE100, 263).
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/vki/vx_common.h"

#pragma pack(push, 1)

// The gas-gauge part of the status record (bytes 32-45), laid out by battery type.
// Types 1, 3, 4 and 5:
struct VX_BBU_GAUGE_NAMED {
  uint16_t gas_gauge_status;          // 32: VX_BBU_GAUGE_BIT_*
  uint16_t relative_state_of_charge;  // 34: per cent
  uint16_t charger_system_state;      // 36
  uint16_t charger_system_ctrl;       // 38
  uint16_t charging_current;          // 40: milliamperes
  uint16_t absolute_state_of_charge;  // 42: per cent
  uint16_t max_error;                 // 44: per cent
};

// Type 2, the generic battery:
struct VX_BBU_GAUGE_GENERIC {
  uint16_t gas_gauge_status;          // 32: VX_BBU_GAUGE_BIT_*
  uint16_t relative_state_of_charge;  // 34: per cent
  uint16_t charger_status;            // 36: 0 off, 1 complete, 2 in progress
  uint16_t remaining_capacity;        // 38
  uint16_t full_charge_capacity;      // 40
  uint8_t is_soh_good;                // 42: state of health good
  uint8_t auto_learn_mode_support;    // 43: the auto-learn mode can be set
  uint8_t reserved_44[2];
};

// Type 6, the cache-protection module: pack energy in joules = high x 256 + low.
struct VX_BBU_GAUGE_MODULE {
  uint8_t pack_energy_low;            // 32
  uint8_t capacitance;                // 33: per cent
  uint8_t remaining_reserve_space;    // 34
  uint8_t pack_energy_high;           // 35
  uint8_t reserved_36[10];
};

union VX_BBU_GAUGE {
  VX_BBU_GAUGE_NAMED named;
  VX_BBU_GAUGE_GENERIC generic;
  VX_BBU_GAUGE_MODULE module;
  uint8_t bytes[14];
};

// Bits of the gas-gauge status word.
enum : uint32_t {
  VX_BBU_GAUGE_BIT_FULLY_DISCHARGED = 4,
  VX_BBU_GAUGE_BIT_FULLY_CHARGED = 5,
  VX_BBU_GAUGE_BIT_DISCHARGING = 6,
  VX_BBU_GAUGE_BIT_INITIALIZED = 7,
  VX_BBU_GAUGE_BIT_REMAINING_TIME_ALARM = 8,
  VX_BBU_GAUGE_BIT_TERMINATE_DISCHARGE_ALARM = 11,
  VX_BBU_GAUGE_BIT_OVER_TEMPERATURE = 12,
  VX_BBU_GAUGE_BIT_CHARGING_TERMINATED = 14,
  VX_BBU_GAUGE_BIT_OVER_CHARGED = 15,
};

struct VX_BBU_STATUS {
  uint8_t battery_type;     // 0: 0 none, 1-5 battery models, 6 the cache-protection module
  uint8_t battery_sub_type; // 1
  uint16_t voltage;         // 2: millivolts
  int16_t current;          // 4: milliamperes
  uint16_t temperature;     // 6: degrees Celsius
  uint32_t fw_status;       // 8: VX_BBU_FW_STATUS_BIT_*
  uint8_t reserved_12[20];
  VX_BBU_GAUGE detail;      // 32: laid out by battery type
  uint8_t charge_time;      // 46: backup charge time, hours
  uint8_t reserved_47[17];
};

// Bits of VX_BBU_STATUS.fw_status.
enum : uint32_t {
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
  VX_BBU_FW_STATUS_BIT_CABLE_MISSING = 19,
};

// The three times count minutes; 0xFFFF: not available.
struct VX_BBU_CAPACITY_INFO {
  uint16_t relative_state_of_charge; // 0: per cent
  uint16_t absolute_state_of_charge; // 2: per cent
  uint16_t remaining_capacity;       // 4: mAh
  uint16_t full_charge_capacity;     // 6: mAh
  uint16_t run_time_to_empty;        // 8
  uint16_t average_time_to_empty;    // 10
  uint16_t average_time_to_full;     // 12
  uint16_t cycle_count;              // 14
  uint16_t max_error;                // 16: per cent
  uint16_t remaining_capacity_alarm; // 18: mAh
  uint16_t remaining_time_alarm;     // 20: minutes
  uint8_t reserved_22[26];
};

struct VX_BBU_DESIGN_INFO {
  uint32_t mfg_date;                 // 0: day bits 0-4, month bits 5-8, year bits 9-24
  uint16_t design_capacity;          // 4: mAh (joules for a cache-protection module)
  uint16_t design_voltage;           // 6: millivolts
  uint16_t spec_info;                // 8
  uint16_t serial_number;            // 10
  uint16_t pack_stat_config;         // 12
  char mfg_name[12];                 // 14
  char device_name[8];               // 26: zero-terminated only when shorter than the field
  char device_chemistry[13];         // 34
  uint8_t design_mode;               // 47: 0 none
  uint8_t transparent_learn_support; // 48
  char module_version[8];            // 49
  uint8_t app_data;                  // 57
  uint8_t reserved_58[6];
};

struct VX_BBU_PROPERTIES {
  uint32_t auto_learn_period;          // 0: seconds
  uint32_t next_learn_time;            // 4: seconds since 2000-01-01 00:00 controller time
  uint8_t learn_delay_interval;        // 8: hours
  uint8_t auto_learn_mode;             // 9: 0 enabled, 1 disabled, 2 warn through an event
  uint8_t bbu_mode;                    // 10: current mode, 0 none
  uint8_t reserved_11;
  uint32_t last_successful_learn_time; // 12
  uint8_t reserved_16[16];
};

// One entry of the mode list.
struct VX_BBU_MODE_INFO {
  uint8_t mode;            // 0
  uint8_t retention_hours; // 1: 12, 24 or 48
  uint8_t service_life;    // 2: 3 balanced, 5 best, else moderate
  uint8_t reserved_3;
  uint16_t flags;          // 4: bit 0 transparent learn cycle
  uint16_t reserved_6;
};

// The head of the mode list; `count` entries follow from offset 4, so the list takes
// (count - 1) x 8 + 12 bytes.
struct VX_BBU_MODES {
  uint32_t count;
  VX_BBU_MODE_INFO mode[1];
};

// A component page of the cache-protection module (page 1 the part the rows call "tmm", page 2
// the "scap" part).
struct VX_BBU_MODE_DATA {
  uint8_t reserved_0[2];
  char pcb_version[2];          // 2: two characters
  char battery_version[2];      // 4: two characters
  uint8_t serial_number[2];     // 6
  uint16_t mfg_date;            // 8: day bits 0-4, month bits 5-8, year - 1980 bits 9-15
  char pcb_assembly_no[11];     // 10: zero-terminated only when shorter than the field
  char pack_assembly_no[10];    // 21: likewise
  uint8_t reserved_31[33];
};

// VX_DCMD_CTRL_GG_EEPROM_GET (0x010EE100) with mailbox byte 0 = kGgEepromPrivateTable: the gas
// gauge's private table, u32 at mailbox byte 8 = its length (kGgEepromPrivateTableBytes).
inline constexpr uint8_t kGgEepromPrivateTable = 4;
inline constexpr uint32_t kGgEepromPrivateTableBytes = 256;
struct VX_GG_EEPROM_PRIVATE_TABLE {
  uint8_t table;        // 0: the table answered (kGgEepromPrivateTable)
  uint16_t length;      // 1: data bytes answered
  uint8_t reserved_3[4];
  uint8_t data[kGgEepromPrivateTableBytes];  // 7
};

#pragma pack(pop)

// VX_BBU_STATUS.battery_type as the battery summary names the model; the others (the
// cache-protection module) are named by their design record.
inline constexpr VxCodeWord kVxBbuTypeWords[] = {{0, "NO_BATT"}, {1, "iBBU"},   {2, "BBU"},
                                                 {3, "iBBU-L"},  {4, "iTBBU"}, {5, "BBU-5"}};

// The battery states derived from this record (AdapterDataVki::getBatteryState) as the battery
// summary shows them ("Unknown" for other values), as the battery status report shows them (an
// empty text) and in the system overview (the row then has no battery word).
enum : unsigned { kVxBbuStateSummaryView, kVxBbuStateReportView, kVxBbuStateOverviewView };
inline constexpr VxCodeWords<3> kVxBbuStateWords[] = {
    {0, {"Missing", "Missng", "Msng"}},
    {1, {"Optimal", "Optimal", "Opt"}},
    {2, {"Failed", "Failed", "Fld"}},
    {3, {"Dgd", "Learning", "Dgd"}},
    {4, {"Dgd (Needs Attention)", "Dgrd-NdAtn", "NdAtn"}},
    {5, {"Dgd (Needs Attention)", "Dgrd-NdAtn", "Dgd"}},
    {6, {"Dgd (Needs Attention)", "Dgrd-NdAtn", "Dgd"}},
    {7, {"Dgd (Needs Attention)", "Dgrd-NdAtn", "Dgd"}},
    {8, {nullptr, "Dgrd-Charging", nullptr}},
    {9, {nullptr, "Dgrd-Comm Fail", nullptr}},
    {255, {nullptr, "Unknown", "Unkwn"}},
};

// VX_BBU_GAUGE_GENERIC.charger_status as the status report names it ("Unknown" otherwise).
inline constexpr VxCodeWord kVxBbuChargerWords[] = {{0, "Off"}, {1, "Complete"},
                                                    {2, "In Progress"}};

static_assert(sizeof(VX_BBU_STATUS) == 64, "VX_BBU_STATUS is 64 bytes");
static_assert(offsetof(VX_BBU_STATUS, battery_sub_type) == 1, "battery_sub_type at 1");
static_assert(offsetof(VX_BBU_STATUS, voltage) == 2, "voltage at 2");
static_assert(offsetof(VX_BBU_STATUS, current) == 4, "current at 4");
static_assert(offsetof(VX_BBU_STATUS, temperature) == 6, "temperature at 6");
static_assert(offsetof(VX_BBU_STATUS, detail) == 32, "detail at 32");
static_assert(offsetof(VX_BBU_STATUS, charge_time) == 46, "charge_time at 46");
static_assert(offsetof(VX_BBU_STATUS, fw_status) == 8, "fw_status at 8");
static_assert(sizeof(VX_BBU_CAPACITY_INFO) == 48, "VX_BBU_CAPACITY_INFO is 48 bytes");
static_assert(offsetof(VX_BBU_CAPACITY_INFO, remaining_capacity) == 4, "remaining at 4");
static_assert(offsetof(VX_BBU_CAPACITY_INFO, full_charge_capacity) == 6, "full charge at 6");
static_assert(offsetof(VX_BBU_CAPACITY_INFO, average_time_to_empty) == 10, "time to empty at 10");
static_assert(sizeof(VX_BBU_DESIGN_INFO) == 64, "VX_BBU_DESIGN_INFO is 64 bytes");
static_assert(offsetof(VX_BBU_DESIGN_INFO, mfg_name) == 14, "mfg_name at 14");
static_assert(offsetof(VX_BBU_DESIGN_INFO, device_name) == 26, "device_name at 26");
static_assert(offsetof(VX_BBU_DESIGN_INFO, device_chemistry) == 34, "chemistry at 34");
static_assert(offsetof(VX_BBU_DESIGN_INFO, design_mode) == 47, "design_mode at 47");
static_assert(offsetof(VX_BBU_DESIGN_INFO, module_version) == 49, "module_version at 49");
static_assert(offsetof(VX_BBU_DESIGN_INFO, app_data) == 57, "app_data at 57");
static_assert(offsetof(VX_BBU_DESIGN_INFO, transparent_learn_support) == 48, "learn at 48");
static_assert(sizeof(VX_BBU_PROPERTIES) == 32, "VX_BBU_PROPERTIES is 32 bytes");
static_assert(offsetof(VX_BBU_PROPERTIES, next_learn_time) == 4, "next_learn_time at 4");
static_assert(offsetof(VX_BBU_PROPERTIES, auto_learn_mode) == 9, "auto_learn_mode at 9");
static_assert(offsetof(VX_BBU_PROPERTIES, bbu_mode) == 10, "bbu_mode at 10");
static_assert(offsetof(VX_BBU_PROPERTIES, last_successful_learn_time) == 12, "last learn at 12");
static_assert(sizeof(VX_BBU_MODE_INFO) == 8, "VX_BBU_MODE_INFO is 8 bytes");
static_assert(offsetof(VX_BBU_MODE_INFO, flags) == 4, "mode flags at 4");
static_assert(sizeof(VX_BBU_MODES) == 12, "the mode list head is 12 bytes");
static_assert(offsetof(VX_BBU_MODES, mode) == 4, "mode entries from 4");
static_assert(sizeof(VX_BBU_MODE_DATA) == 64, "VX_BBU_MODE_DATA is 64 bytes");
static_assert(sizeof(VX_GG_EEPROM_PRIVATE_TABLE) == 263, "the private table reply is 263 bytes");
static_assert(offsetof(VX_GG_EEPROM_PRIVATE_TABLE, data) == 7, "private table data at 7");
static_assert(offsetof(VX_BBU_MODE_DATA, pcb_version) == 2, "pcb_version at 2");
static_assert(offsetof(VX_BBU_MODE_DATA, battery_version) == 4, "battery_version at 4");
static_assert(offsetof(VX_BBU_MODE_DATA, serial_number) == 6, "serial_number at 6");
static_assert(offsetof(VX_BBU_MODE_DATA, mfg_date) == 8, "page mfg_date at 8");
static_assert(offsetof(VX_BBU_MODE_DATA, pcb_assembly_no) == 10, "pcb_assembly_no at 10");
static_assert(offsetof(VX_BBU_MODE_DATA, pack_assembly_no) == 21, "pack_assembly_no at 21");
static_assert(sizeof(VX_BBU_GAUGE) == 14, "the gauge part is 14 bytes");
static_assert(sizeof(VX_BBU_GAUGE_NAMED) == 14, "VX_BBU_GAUGE_NAMED is 14 bytes");
static_assert(sizeof(VX_BBU_GAUGE_GENERIC) == 14, "VX_BBU_GAUGE_GENERIC is 14 bytes");
static_assert(sizeof(VX_BBU_GAUGE_MODULE) == 14, "VX_BBU_GAUGE_MODULE is 14 bytes");
static_assert(offsetof(VX_BBU_STATUS, detail) + offsetof(VX_BBU_GAUGE_NAMED, max_error) == 44,
              "max_error at 44");
static_assert(offsetof(VX_BBU_STATUS, detail) +
                      offsetof(VX_BBU_GAUGE_GENERIC, auto_learn_mode_support) == 43,
              "auto_learn_mode_support at 43");
static_assert(offsetof(VX_BBU_STATUS, detail) + offsetof(VX_BBU_GAUGE_MODULE, pack_energy_high) ==
                  35,
              "pack_energy_high at 35");
static_assert(offsetof(VX_BBU_CAPACITY_INFO, cycle_count) == 14, "cycle_count at 14");
static_assert(offsetof(VX_BBU_CAPACITY_INFO, remaining_time_alarm) == 20, "time alarm at 20");
