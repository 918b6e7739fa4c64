// Factory records of the controller: the manufacturing defaults (VX_DCMD_CTRL_MFC_DEFAULTS_GET
// 0x010E0201 / SET 0x010E0202, 80 bytes) and the manufacturing page (VX_DCMD_CTRL_MFC_MFG_GET
// 0x010E0301, 32 bytes). The OEM record is in vx_mfc_oem.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/vki/vx_common.h"

#pragma pack(push, 1)

struct VX_MFC_DEFAULTS {
  uint64_t sas_address;            // 0: 0 = none
  uint8_t phy_polarity;            // 8
  uint8_t reserved_9;
  uint8_t default_strip_size;      // 10: 0 = 512 bytes, else 2^(code-1) KB
  uint8_t reserved_11;
  uint8_t default_write_policy;    // 12: 0 write through, 1 write back, 2 adaptive
  uint8_t default_read_policy;     // 13: 0 no read ahead, 1 read ahead, 2 adaptive
  uint8_t cache_when_bbu_bad;      // 14
  uint8_t cached_io;               // 15: 1 = cached I/O
  uint8_t smart_mode;              // 16
  uint8_t reserved_17;
  uint8_t coercion_mode;           // 18
  uint8_t zcr_config;              // 19
  uint8_t dirty_led_shows_activity; // 20
  uint8_t reserved_21;
  uint8_t spin_down_mode;          // 22
  uint8_t reserved_23;
  uint8_t allow_mix_in_encl;       // 24
  uint8_t allow_hdd_sas_sata_mix;  // 25
  uint8_t reserved_26;
  uint8_t max_chained_enclosures;  // 27
  uint8_t disable_ctrl_r;          // 28
  uint8_t deck_rom_enable;         // 29
  uint8_t phy_polarity_split;      // 30
  uint8_t direct_pd_mapping;       // 31
  uint8_t bios_enumerate_vds;      // 32
  uint8_t restore_hot_spare_on_insert; // 33
  uint8_t expose_encl_devices;     // 34
  uint8_t maintain_pd_fail_history; // 35
  uint8_t disable_puncturing;      // 36
  uint8_t zero_based_encl_enum;    // 37
  uint8_t disable_preboot_cli;     // 38
  uint8_t reserved_39;
  uint8_t led_show_drive_activity; // 40
  uint8_t reserved_41[2];
  uint8_t enable_led_header;       // 43
  uint8_t allow_ssd_sas_sata_mix;  // 44
  uint8_t allow_ssd_hdd_mix;       // 45
  uint8_t post_delay;              // 46
  uint8_t enable_crash_dump;       // 47
  uint8_t enable_ld_bbm;           // 48
  uint8_t uncertified_hdd_policy;  // 49
  uint8_t treat_r1e_as_r10;        // 50
  uint8_t reserved_51[3];
  uint8_t disable_online_ctrl_reset; // 54
  uint8_t power_saving_options;    // 55: 255 = power saving disabled
  uint8_t reserved_56[8];
  uint32_t mfc_options;            // 64: VX_MFC_OPTION_BIT_*
  uint8_t cme_detect_time;         // 68: seconds, 0 = 60
  uint8_t reserved_69[11];
};

// The controller report's words of the defaults; another value reads the word in brackets.
inline constexpr VxCodeWord kVxMfcWritePolicyWords[] = {{0, "WT"}, {2, "Adaptive"}};  // ("WB")
inline constexpr VxCodeWord kVxMfcReadPolicyWords[] = {{0, "No Read Ahead"}, {2, "Adaptive"}};  // ("RA")
inline constexpr VxCodeWord kVxMfcCoercionWords[] = {{1, "128 MB"}, {2, "1 GB"}};  // ("None")
inline constexpr VxCodeWord kVxMfcUncertifiedWords[] = {{1, "Allow"}, {2, "Warn & Allow"}};  // ("Block")
inline constexpr VxCodeWord kVxMfcSmartModeWords[] = {{1, "Disable"}, {2, "Mode 2"}};  // ("Mode 6")

// VX_MFC_DEFAULTS.spin_down_mode in the controller report ("None" for any other value).
inline constexpr VxCodeWord kVxMfcSpinDownWords[] = {
    {1, "Internal Only"}, {2, "external only"}, {3, "all"}};

// The break-mirror support of VX_MFC_DEFAULTS.mfc_options bits 2-3 ("N/A" for code 3).
inline constexpr VxCodeWord kVxMfcBreakMirrorWords[] = {
    {0, "supported for all redundant RAID levels"},
    {1, "single span R1"},
    {2, "all R1 and R10 combinations"},
};

// Bits of VX_MFC_DEFAULTS.mfc_options.
enum : uint32_t {
  VX_MFC_OPTION_BIT_SERIAL_LOG = 0,
  VX_MFC_OPTION_BIT_AUTO_ENHANCED_IMPORT = 1,
  VX_MFC_OPTION_BIT_BREAK_MIRROR = 2, // bits 2-3
  VX_MFC_OPTION_BIT_NO_JOIN_MIRROR = 4,
  VX_MFC_OPTION_BIT_SHIELD_STATE = 7,
  VX_MFC_OPTION_BIT_HII_DISABLED = 13,
  VX_MFC_OPTION_BIT_NO_512E_EMULATION = 18,
};

struct VX_MFC_MFG {
  uint16_t mfg_date;     // 0: bits 0-4 day, 5-8 month, 9-15 year within the century
  char serial_no[16];    // 2: not necessarily zero-terminated
  uint16_t rework_date;  // 18: packed like mfg_date
  char revision_no[8];   // 20: not necessarily zero-terminated
  uint8_t reserved_28[4];
};

#pragma pack(pop)

static_assert(sizeof(VX_MFC_DEFAULTS) == 80, "VX_MFC_DEFAULTS is 80 bytes");
#define VX_MFC_DEFAULTS_AT(field, offset)                                                         \
  static_assert(offsetof(VX_MFC_DEFAULTS, field) == (offset), #field " at " #offset)
VX_MFC_DEFAULTS_AT(phy_polarity, 8);
VX_MFC_DEFAULTS_AT(default_strip_size, 10);
VX_MFC_DEFAULTS_AT(default_write_policy, 12);
VX_MFC_DEFAULTS_AT(default_read_policy, 13);
VX_MFC_DEFAULTS_AT(cache_when_bbu_bad, 14);
VX_MFC_DEFAULTS_AT(cached_io, 15);
VX_MFC_DEFAULTS_AT(smart_mode, 16);
VX_MFC_DEFAULTS_AT(coercion_mode, 18);
VX_MFC_DEFAULTS_AT(spin_down_mode, 22);
VX_MFC_DEFAULTS_AT(allow_mix_in_encl, 24);
VX_MFC_DEFAULTS_AT(max_chained_enclosures, 27);
VX_MFC_DEFAULTS_AT(bios_enumerate_vds, 32);
VX_MFC_DEFAULTS_AT(disable_preboot_cli, 38);
VX_MFC_DEFAULTS_AT(led_show_drive_activity, 40);
VX_MFC_DEFAULTS_AT(enable_led_header, 43);
VX_MFC_DEFAULTS_AT(allow_ssd_hdd_mix, 45);
VX_MFC_DEFAULTS_AT(uncertified_hdd_policy, 49);
VX_MFC_DEFAULTS_AT(treat_r1e_as_r10, 50);
VX_MFC_DEFAULTS_AT(disable_online_ctrl_reset, 54);
VX_MFC_DEFAULTS_AT(power_saving_options, 55);
VX_MFC_DEFAULTS_AT(mfc_options, 64);
VX_MFC_DEFAULTS_AT(cme_detect_time, 68);
#undef VX_MFC_DEFAULTS_AT

static_assert(sizeof(VX_MFC_MFG) == 32, "VX_MFC_MFG is 32 bytes");
static_assert(offsetof(VX_MFC_MFG, serial_no) == 2, "serial_no at 2");
static_assert(offsetof(VX_MFC_MFG, rework_date) == 18, "rework_date at 18");
static_assert(offsetof(VX_MFC_MFG, revision_no) == 20, "revision_no at 20");
