// Small controller replies read on demand: event-log information, auto-configuration
// parameters, personality, power draw, snapdump properties, out-of-band and power-management
// settings, memory scrub patterns and the fixed-size buffers of the AEC and IOV queries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/vki/vx_common.h"

#pragma pack(push, 1)

// VX_DCMD_CTRL_EVENT_GET_INFO (0x01040100).
struct VX_EVT_LOG_INFO {
  uint32_t newestSeqNum;   // 0
  uint32_t oldestSeqNum;   // 4
  uint32_t clearSeqNum;    // 8: at the last clear
  uint32_t shutdownSeqNum; // 12: at the last orderly shutdown
  uint32_t bootSeqNum;     // 16: at the last boot
};

// VX_DCMD_CFG_AUTO_CONFIG_PARAMS (0x04070100); mailbox word 0: 0 read the current settings,
// 3 the settings the controller supports, 1/2 write; word 1 the behaviour mode asked for.
struct VX_AUTO_CONFIG_PARAMS {
  uint8_t reserved_0[6];
  // 6: the behaviour (autoCfgBehavior): 0 none, 1 SSCR0, 2 single-drive RAID 0, 3 ALLR0,
  // 5 EPD, 6 JBOD
  uint16_t auto_pd_cache;
  uint16_t auto_cfg_options;  // 8: VX_AUTO_CFG_OPT_* (autoCfgOptions)
  uint8_t reserved_10[2];
  uint16_t auto_cfg_options2; // 12: VX_AUTO_CFG_OPT2_* (autoCfgOptions2)
  uint8_t reserved_14[2];
};

// Bits and fields of VX_AUTO_CONFIG_PARAMS.auto_cfg_options.
enum : uint16_t {
  VX_AUTO_CFG_OPT_LOW_LATENCY = 0x0003,         // bits 0-1
  VX_AUTO_CFG_OPT_BAD_BBU_LATENCY = 0x0004,     // bit 2
  VX_AUTO_CFG_OPT_ERROR_RECOVERY_OFF = 0x0008,  // bit 3
  VX_AUTO_CFG_OPT_FAIL_PD_ON_ERROR_OFF = 0x0010, // bit 4
  VX_AUTO_CFG_OPT_SMART_MODE = 0x0060,          // bits 5-6, a number
  VX_AUTO_CFG_OPT_PINNED_CACHE_OFF = 0x0080,    // bit 7
  VX_AUTO_CFG_OPT_MULTIPATH = 0x0100,           // bit 8
  VX_AUTO_CFG_OPT_EXTENDED_COPY = 0x0200,       // bit 9
  VX_AUTO_CFG_OPT_MULTI_INIT = 0x0400,          // bit 10
  VX_AUTO_CFG_OPT_FAIL_PD_ON_READ_ME = 0x0800,  // bit 11
  VX_AUTO_CFG_OPT_DISCARD_PINNED = 0x3000,      // bits 12-13, a number
};
// Bits of VX_AUTO_CONFIG_PARAMS.auto_cfg_options2.
enum : uint16_t {
  VX_AUTO_CFG_OPT2_SECURE_SED = 0x0002,    // bit 1
  VX_AUTO_CFG_OPT2_SES_MGMT_OFF = 0x0004,  // bit 2
  VX_AUTO_CFG_OPT2_OPTIONS_VALID = 0x0008, // bit 3: the option bits mean something
};

// VX_DCMD_CTRL_PERSONALITY_GET (0x011C0100). Personality bits: 0x1 RAID, 0x2 HBA, 0x4 SDS,
// 0x8 JBOD.
struct VX_PERSONALITY_TARGETS {
  uint8_t personality;     // a personality the controller may run
  uint8_t allowed_targets; // the personalities it may change to from there
};
struct VX_PERSONALITY_INFO {
  uint8_t personalities;          // 0: the current personality (currentPersonality)
  uint8_t requested_personality;  // 1: asked for, effective after a restart; 0 none
  uint8_t reserved_2[6];
  VX_PERSONALITY_TARGETS targets[8]; // 8
};

// VX_DCMD_CTRL_POWER_MONITOR_GET (0x01170300).
struct VX_CTRL_POWER {
  uint8_t reserved_0[16];
  uint16_t power_mw;  // 16: the controller's power draw in milliwatts
  uint8_t reserved_18[26];
};

// VX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES (0x01200100) / SET (0x01200200).
struct VX_SNAPDUMP_PROPERTIES {
  uint8_t save_count; // 0
  uint8_t reserved_1[2];
  uint8_t delay_ocr;  // 3
  uint8_t reserved_4[12];
};

// VX_DCMD_OOB_GET_INFO (0x0B060000) / VX_DCMD_OOB_SET_INFO (0x0B050000).
struct VX_OOB_INFO {
  uint16_t first;  // 0
  uint16_t second; // 2
  uint8_t flag;    // 4
  uint8_t reserved_5[3];
};

// VX_DCMD_DPM_GET_CONFIG (0x0A010000).
struct VX_DPM_CONFIG {
  uint8_t state; // 0
  uint8_t reserved_1[15];
};

// Reply of 0x01120400: `count` 64-byte patterns follow the header; this declaration holds one.
struct VX_MEM_SCRUB_PATTERNS {
  uint32_t size;  // 0
  uint32_t count; // 4
  uint8_t pattern[1][64];
};

// The fixed buffers of VX_DCMD_CTRL_AEC_GET (0x01180200) and of the IOV query (0x01190200);
// their callers interpret the bytes.
inline constexpr uint32_t VX_AEC_BUFFER_SIZE = 32768;
struct VX_AEC_BUFFER {
  uint8_t data[VX_AEC_BUFFER_SIZE];
};
struct VX_IOV_PRIVATE_INFO {
  uint8_t data[32];
};

// VX_DCMD_CTRL_PROFILE_GET (0x011C0300): the header, then profile_count records record_size
// bytes apart, cut to the caller's length.
struct VX_PROFILE_LIST_HEADER {
  uint16_t current_profile_id; // 0
  uint16_t pending_profile_id; // 2: 0xFFFF none
  uint16_t record_size;        // 4
  uint16_t profile_count;      // 6
  uint8_t reserved_8[8];
};
inline constexpr uint16_t VX_PROFILE_NONE_PENDING = 0xFFFF;

struct VX_PROFILE_INFO {
  uint16_t profile_id;          // 0
  uint8_t mode;                 // 2: 1 RAID, 2 HBA, 4 SDS, 8 JBOD
  uint8_t reserved_3[5];
  uint16_t max_physical_drives; // 8
  uint16_t max_logical_devices; // 10
  uint16_t max_ahci_devices;    // 12
  uint16_t max_pcie_devices;    // 14
  uint32_t flags;               // 16: VX_PROFILE_FLAG_*
  uint8_t reserved_20[44];
};
// VX_PROFILE_INFO.mode in the profile list ("Undefined" for another value); the JBOD mode
// reads kVxProfileModeOem2Word on controllers of OEM type 2.
enum : uint8_t {
  VX_PROFILE_MODE_RAID = 1,
  VX_PROFILE_MODE_HBA = 2,
  VX_PROFILE_MODE_SDS = 4,
  VX_PROFILE_MODE_JBOD = 8,
};
inline constexpr VxCodeWord kVxProfileModeWords[] = {
    {VX_PROFILE_MODE_RAID, "RAID"},
    {VX_PROFILE_MODE_HBA, "HBA"},
    {VX_PROFILE_MODE_SDS, "SDS"},
    {VX_PROFILE_MODE_JBOD, "JBOD"},
};
inline constexpr const char kVxProfileModeOem2Word[] = "eHBA";

enum : uint32_t {
  VX_PROFILE_FLAG_DEFAULT = 1u << 0,
  VX_PROFILE_FLAG_COMPATIBLE = 1u << 1,
  VX_PROFILE_FLAG_OPTIMAL = 1u << 2,
  VX_PROFILE_FLAG_WRITE_BACK = 1u << 4,
};

// The texts of the lock-key queries (key id, suggested key): zero-terminated in 256 bytes.
inline constexpr uint32_t VX_LOCK_KEY_TEXT_SIZE = 256;

#pragma pack(pop)

static_assert(sizeof(VX_EVT_LOG_INFO) == 20, "VX_EVT_LOG_INFO is 20 bytes");
static_assert(offsetof(VX_EVT_LOG_INFO, bootSeqNum) == 16, "bootSeqNum at 16");
static_assert(sizeof(VX_AUTO_CONFIG_PARAMS) == 16, "VX_AUTO_CONFIG_PARAMS is 16 bytes");
static_assert(offsetof(VX_AUTO_CONFIG_PARAMS, auto_pd_cache) == 6, "auto_pd_cache at 6");
static_assert(offsetof(VX_AUTO_CONFIG_PARAMS, auto_cfg_options) == 8, "options at 8");
static_assert(offsetof(VX_AUTO_CONFIG_PARAMS, auto_cfg_options2) == 12, "options2 at 12");
static_assert(sizeof(VX_PROFILE_LIST_HEADER) == 16, "VX_PROFILE_LIST_HEADER is 16 bytes");
static_assert(sizeof(VX_PROFILE_INFO) == 64, "VX_PROFILE_INFO is 64 bytes");
static_assert(offsetof(VX_PROFILE_INFO, flags) == 16, "profile flags at 16");
static_assert(sizeof(VX_PERSONALITY_INFO) == 24, "VX_PERSONALITY_INFO is 24 bytes");
static_assert(offsetof(VX_PERSONALITY_INFO, requested_personality) == 1, "requested at 1");
static_assert(offsetof(VX_PERSONALITY_INFO, targets) == 8, "personality pairs at 8");
static_assert(sizeof(VX_CTRL_POWER) == 44, "VX_CTRL_POWER is 44 bytes");
static_assert(offsetof(VX_CTRL_POWER, power_mw) == 16, "power_mw at 16");
static_assert(sizeof(VX_SNAPDUMP_PROPERTIES) == 16, "VX_SNAPDUMP_PROPERTIES is 16 bytes");
static_assert(offsetof(VX_SNAPDUMP_PROPERTIES, delay_ocr) == 3, "delay_ocr at 3");
static_assert(sizeof(VX_OOB_INFO) == 8, "VX_OOB_INFO is 8 bytes");
static_assert(offsetof(VX_OOB_INFO, flag) == 4, "flag at 4");
static_assert(sizeof(VX_DPM_CONFIG) == 16, "VX_DPM_CONFIG is 16 bytes");
static_assert(sizeof(VX_MEM_SCRUB_PATTERNS) == 72, "scrub pattern header and one entry");
static_assert(offsetof(VX_MEM_SCRUB_PATTERNS, pattern) == 8, "patterns at 8");
static_assert(sizeof(VX_AEC_BUFFER) == 32768, "AEC buffer is 32768 bytes");
static_assert(sizeof(VX_IOV_PRIVATE_INFO) == 32, "IOV information is 32 bytes");
