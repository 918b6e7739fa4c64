// The controller properties (VX_DCMD_CTRL_GET_PROPERTIES 0x01020100 / SET 0x01020200), 64
// bytes. The same layout is kept in saved configuration files, so every byte keeps its place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/vki/vx_common.h"
#include "wire/vki/vx_ld_info.h"

#pragma pack(push, 1)

struct VX_CTLR_PROP {
  uint16_t seq_num;                 // 0
  uint16_t pred_fail_poll_interval; // 2: seconds
  uint16_t intr_throttle_count;     // 4
  uint16_t intr_throttle_time_us;   // 6
  uint8_t rebuild_rate;             // 8: per cent
  uint8_t patrol_read_rate;         // 9
  uint8_t bgi_rate;                 // 10
  uint8_t cc_rate;                  // 11
  uint8_t recon_rate;               // 12
  uint8_t cache_flush_interval;     // 13: seconds
  uint8_t spinup_drive_count;       // 14
  uint8_t spinup_delay;             // 15: seconds
  uint8_t cluster_enable;           // 16: non-zero = on
  uint8_t coercion_mode;            // 17: 1 = 128 MB, 2 = 1 GB, other none
  uint8_t alarm_enable;             // 18
  uint8_t auto_rebuild;             // 19: 0 = on
  uint8_t battery_warning;          // 20: 0 = on
  uint8_t ecc_bucket_size;          // 21
  uint16_t ecc_bucket_leak_rate;    // 22: minutes
  uint8_t restore_hot_spare_on_insert; // 24
  uint8_t expose_encl_devices;         // 25
  uint8_t maint_pd_fail_history;       // 26
  uint8_t disable_host_req_reorder;    // 27: 0 = host requests reordered
  uint8_t abort_cc_on_error;           // 28
  uint8_t load_balance_mode;           // 29: 0 = automatic
  uint8_t auto_detect_backplane;       // 30
  uint8_t default_snapshot_space;      // 31
  uint32_t on_off_properties;          // 32: switch bits (VX_CTLR_PROP_BIT_*)
  uint16_t on_off_properties2;         // 36: further switch bits (VX_CTLR_PROP2_BIT_*)
  uint16_t spin_down_time;             // 38: minutes
  uint8_t default_ld_ps_policy;        // 40
  uint8_t disable_ld_ps_interval;      // 41
  uint16_t disable_ld_ps_time;         // 42
  uint8_t spinup_encl_drive_count;     // 44
  uint8_t spinup_encl_delay;           // 45: seconds
  uint8_t reserved_46;
  uint8_t perf_mode;                   // 47: bits 0-1
  uint8_t perf_tuner_value[8];         // 48: pair m at 48 + 2m, 49 + 2m (m 0-3)
  uint16_t hdd_thermal_poll_interval;  // 56
  uint16_t ssd_thermal_poll_interval;  // 58
  uint8_t jbod_write_cache;            // 60
  uint8_t pd_degraded_settings;        // 61: bits 0-1 type, bit 2 action, bits 4-5 threshold
  uint8_t reserved_62[2];
};

#pragma pack(pop)

// The largest values the setters take for the fields narrower than their byte: the rates (per
// cent), the coercion mode and the backplane detection. A saved configuration's properties
// are held to the same bounds before they are restored.
inline constexpr uint8_t kVxCtlrPropRateMax = 100;
inline constexpr uint8_t kVxCtlrPropCoercionMax = 2;
inline constexpr uint8_t kVxCtlrPropBackplaneMax = 3;

// Bits of VX_CTLR_PROP.on_off_properties.
enum : uint32_t {
  VX_CTLR_PROP_BIT_COPYBACK = 0,
  VX_CTLR_PROP_BIT_SMART_COPYBACK = 1,
  VX_CTLR_PROP_BIT_PR_CORRECT_UNCFGD = 2,
  VX_CTLR_PROP_BIT_FDE_ONLY_ENCRYPT = 3,
  VX_CTLR_PROP_BIT_NCQ = 4,
  VX_CTLR_PROP_BIT_SSD_SMART_COPYBACK = 5,
  VX_CTLR_PROP_BIT_SSD_PATROL_READ = 6,
  VX_CTLR_PROP_BIT_SPIN_DOWN_UNCONF = 7,
  VX_CTLR_PROP_BIT_AUTO_ENHANCED_IMPORT = 8,
  VX_CTLR_PROP_BIT_OCR_DISABLED = 10,
  VX_CTLR_PROP_BIT_BOOT_WITH_PINNED_CACHE = 11,
  VX_CTLR_PROP_BIT_HS_SPIN_DOWN_DISABLED = 12,
  VX_CTLR_PROP_BIT_JBOD = 13,
  VX_CTLR_PROP_BIT_CACHE_BYPASS = 14,
  VX_CTLR_PROP_BIT_DISK_ACTIVITY_LOCATE = 15,
  VX_CTLR_PROP_BIT_PREVENT_ENABLE_PI = 16,
  VX_CTLR_PROP_BIT_PREVENT_PI_IMPORT = 17,
  VX_CTLR_PROP_BIT_GLOBAL_SPARES_EMERGENCY = 18,
  VX_CTLR_PROP_BIT_UGOOD_EMERGENCY = 19,
  VX_CTLR_PROP_BIT_EMERGENCY_FOR_SMARTER = 20,
  VX_CTLR_PROP_BIT_FORCE_SGPIO = 21,
  VX_CTLR_PROP_BIT_CONFIG_AUTO_BALANCE = 22,
  VX_CTLR_PROP_BIT_FAIL_PD_ON_SMART_ERROR = 23,
  VX_CTLR_PROP_BIT_FLUSH_WRITE_VERIFY = 24,
  VX_CTLR_PROP_BIT_IMMEDIATE_IO = 25,
  VX_CTLR_PROP_BIT_LD_RESTRICTION_OFF = 27,
  VX_CTLR_PROP_BIT_LIMIT_SATA_3G = 29,
  VX_CTLR_PROP_BIT_DRIVE_ACTIVITY_LED = 30,
  VX_CTLR_PROP_BIT_SES_MONITORING_DISABLED = 31,
};

// Bits of VX_CTLR_PROP.on_off_properties2.
enum : uint32_t {
  VX_CTLR_PROP2_BIT_LARGE_IO = 0,
  VX_CTLR_PROP2_BIT_LARGE_QD = 1,
  VX_CTLR_PROP2_BIT_SES_MULTIPATH = 2,
  VX_CTLR_PROP2_BIT_3 = 3,
  VX_CTLR_PROP2_BIT_SNAPDUMP = 4,
  VX_CTLR_PROP2_BIT_UNMAP_DISABLED = 5,
  VX_CTLR_PROP2_BIT_FW_DEVICE_ORDERING = 6,
};

// VX_CTLR_PROP.alarm_enable and the alarm reply (VX_DCMD_CTRL_ALARM_GET); a controller
// without an alarm reads VX_ALARM_MISSING.
enum : uint8_t {
  VX_ALARM_OFF = 0,
  VX_ALARM_ON = 1,
  VX_ALARM_SILENCED = 2,
  VX_ALARM_MISSING = 3,
};

// The alarm in the controller report ("On" for any other value).
inline constexpr VxCodeWord kVxAlarmWords[] = {
    {VX_ALARM_OFF, "Disable"}, {VX_ALARM_SILENCED, "Silent"}, {VX_ALARM_MISSING, "Missing"}};

// VX_CTLR_PROP.coercion_mode in the controller report ("none" for any other value) and in the
// full text report ("128MB").
enum : unsigned { kVxCoercionReportView, kVxCoercionTextReportView };
inline constexpr VxCodeWords<2> kVxCoercionWords[] = {
    {0, {nullptr, "None"}}, {1, {"128MB", nullptr}}, {2, {"1GB", "1GB"}}};

// VX_CTLR_PROP.auto_detect_backplane in the controller report ("SGPIO/i2c SEP" for another).
inline constexpr VxCodeWord kVxBackplaneDetectWords[] = {
    {1, "disable auto detect SGPIO"},
    {2, "disable i2c SEP auto detect"},
    {3, "disable both auto detect"},
};

// VX_CTLR_PROP.default_ld_ps_policy, a VX_LD_POWER_* policy (5 also automatic), in the
// controller report ("Controller Defined" for another value) and in the power-saving view
// ("Enabled"). Where the controller lacks the mode without caching, that policy reads
// kVxPsPolicyMaxWord.
enum : unsigned { kVxPsPolicyReportView, kVxPsPolicyShowView };
inline constexpr VxCodeWords<2> kVxPsPolicyWords[] = {
    {0, {nullptr, "Controller Defined"}},
    {VX_LD_POWER_AUTO, {"Automatic", "Automatic"}},
    {VX_LD_POWER_MAX, {"Maximum with caching", "Maximum"}},
    {5, {"Automatic", "Automatic"}},
    {VX_LD_POWER_MAX_NO_CACHE, {"Maximum without caching", "Maximum without caching"}},
    {VX_LD_POWER_NONE, {nullptr, "None"}},
    {255, {"None", nullptr}},
};
inline constexpr const char kVxPsPolicyMaxWord[] = "Maximum";

static_assert(sizeof(VX_CTLR_PROP) == 64, "VX_CTLR_PROP is 64 bytes");
#define VX_CTLR_PROP_AT(field, offset)                                                            \
  static_assert(offsetof(VX_CTLR_PROP, field) == (offset), #field " at " #offset)
VX_CTLR_PROP_AT(pred_fail_poll_interval, 2);
VX_CTLR_PROP_AT(intr_throttle_time_us, 6);
VX_CTLR_PROP_AT(rebuild_rate, 8);
VX_CTLR_PROP_AT(spinup_delay, 15);
VX_CTLR_PROP_AT(cluster_enable, 16);
VX_CTLR_PROP_AT(alarm_enable, 18);
VX_CTLR_PROP_AT(ecc_bucket_leak_rate, 22);
VX_CTLR_PROP_AT(restore_hot_spare_on_insert, 24);
VX_CTLR_PROP_AT(auto_detect_backplane, 30);
VX_CTLR_PROP_AT(default_snapshot_space, 31);
VX_CTLR_PROP_AT(on_off_properties, 32);
VX_CTLR_PROP_AT(on_off_properties2, 36);
VX_CTLR_PROP_AT(spin_down_time, 38);
VX_CTLR_PROP_AT(default_ld_ps_policy, 40);
VX_CTLR_PROP_AT(disable_ld_ps_time, 42);
VX_CTLR_PROP_AT(spinup_encl_drive_count, 44);
VX_CTLR_PROP_AT(spinup_encl_delay, 45);
VX_CTLR_PROP_AT(perf_mode, 47);
VX_CTLR_PROP_AT(perf_tuner_value, 48);
VX_CTLR_PROP_AT(hdd_thermal_poll_interval, 56);
VX_CTLR_PROP_AT(ssd_thermal_poll_interval, 58);
VX_CTLR_PROP_AT(jbod_write_cache, 60);
VX_CTLR_PROP_AT(pd_degraded_settings, 61);
#undef VX_CTLR_PROP_AT
