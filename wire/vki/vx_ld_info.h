// The records of one virtual drive ("LD" in the firmware's words): the LD reference, the
// properties and parameters blocks, the span, the LD information reply (VX_DCMD_LD_GET_INFO,
// 0x03020000), the progress record, the reconstruction request and the GUID list. The
// configuration's LD record (wire/vki/vx_cfg_data.h) embeds the same blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/vki/vx_common.h"

#pragma pack(push, 1)

// First mailbox word of every per-VD DCMD.
struct VX_LD_REF {
  uint8_t target_id; // 0: 0-254; 255 = all VDs where an operation allows it
  uint8_t reserved_1;
  uint16_t seq_num;  // 2
};

struct VX_LD_PROP {
  VX_LD_REF ld_ref;              // 0
  char name[16];                 // 4: zero-terminated, at most 15 characters
  uint8_t default_cache_policy;  // 20: VX_LD_CACHE_* bits
  uint8_t access_policy;         // 21: VX_LD_ACCESS_*
  uint8_t disk_cache_policy;     // 22: VX_LD_DISK_CACHE_*, other values disabled
  uint8_t current_cache_policy;  // 23
  uint8_t no_bgi;                // 24
  uint8_t flags;                 // 25: VX_LD_FLAG_* bits
  uint8_t power_policy;          // 26: VX_LD_POWER_*
  uint8_t current_power_savings; // 27
  uint8_t cache_bypass;          // 28: bits 2-4 size code, bits 5-7 mode
  uint8_t reserved_29[3];
};

struct VX_LD_PARAMS {
  uint8_t prl;                   // 0: 0, 1, 5, 6 or 0x11
  uint8_t rlq;                   // 1
  uint8_t srl;                   // 2
  uint8_t strip_size;            // 3: strip = 512 x 2^code bytes
  uint8_t num_drives;            // 4: per span
  uint8_t span_depth;            // 5
  uint8_t state;                 // 6: VX_LD_STATE_*
  uint8_t init_state;            // 7
  uint8_t is_consistent;         // 8
  uint8_t reserved_9;
  uint8_t encryption_type;       // 10: 0 none, 1 drive based, 2 controller based
  uint8_t preserved_cache;       // 11: non-zero = the controller holds cache of this drive
  uint8_t bad_block_status;      // 12
  uint8_t snapshot_enabled;      // 13
  uint8_t os_not_ready;          // 14
  uint8_t sscd_type;             // 15: 0 ordinary, 1 or 2 SSD cache (2 = R1-EC)
  uint8_t power_savings_options; // 16
  uint8_t pi_state;              // 17
  uint8_t access_policy_status;  // 18
  uint8_t current_access_policy; // 19: VX_LD_ACCESS_*
  uint8_t volume_flags;          // 20: bit 0 flash volume, bit 2 EPD volume
  uint8_t reserved_21[11];
};

struct VX_LD_SPAN {
  uint64_t start_block; // 0: first block in each drive of the array
  uint64_t num_blocks;  // 8: blocks per drive
  uint16_t array_ref;   // 16
  uint8_t reserved_18[6];
};

inline constexpr unsigned kVxLdMaxSpans = 8;

struct VX_LD_INFO {
  VX_LD_PROP properties;          // 0
  VX_LD_PARAMS parameters;        // 32: byte 38 is the state, 45 snapshot_enabled
  VX_LD_SPAN span[kVxLdMaxSpans]; // 64
  uint64_t size;                  // 256: blocks
  uint8_t reserved_264[39];
  uint8_t ld_flags;               // 303: VX_LD_INFO_FLAG_* bits
  uint8_t vpd_page83[64];         // 304: device-identification page as the host sees it
  uint8_t reserved_368[16];
};

// Offsets inside VX_LD_INFO that lie within vpd_page83.
inline constexpr size_t kVxLdInfoNaaIdOffset = 312;      // 16 bytes
inline constexpr size_t kVxLdInfoCreateTimeOffset = 320; // u32 big-endian, seconds since 2000

struct VX_LD_OP_PROGRESS {
  uint16_t progress; // 0-65535 for 0-100 %
  uint16_t elapsed;  // seconds
};

// Reply of VX_DCMD_LD_GET_SPECIFIC_INFO (0x03080000).
struct VX_LD_PROGRESS {
  uint32_t active;        // 0: VX_LD_ACTIVE_* bits
  VX_LD_OP_PROGRESS cc;   // 4: an erase reports here too
  VX_LD_OP_PROGRESS bgi;  // 8
  VX_LD_OP_PROGRESS fgi;  // 12
  VX_LD_OP_PROGRESS recon; // 16
  uint8_t reserved_20[4];
  uint8_t paused;         // 24
  uint8_t reserved_25[11];
};

inline constexpr unsigned kVxLdReconMaxDrives = 32;

struct VX_LD_RECON_DRIVE {
  uint16_t device_id;
  uint16_t seq_num;
};

// Data of VX_DCMD_LD_RECON_START (0x03070100).
struct VX_LD_RECON {
  VX_LD_REF ld_ref;     // 0
  uint8_t type;         // 4: 1 add drives, 2 remove drives, 0 other
  uint8_t new_prl;      // 5
  uint8_t drive_count;  // 6
  uint8_t per_cent;     // 7
  VX_LD_RECON_DRIVE drives[kVxLdReconMaxDrives]; // 8
};

// Reply of VX_DCMD_LD_LIST_QUERY_EXT (0x03010200): a header and `count` entries.
struct VX_LD_GUID_ENTRY {
  uint8_t target_id; // 0
  uint8_t reserved_1[3];
  uint8_t guid[24];  // 4
  uint8_t reserved_28[4];
};

struct VX_LD_GUID_LIST {
  uint32_t size;  // 0: bytes of the whole reply
  uint32_t count; // 4
  VX_LD_GUID_ENTRY entry[1]; // 8
};

#pragma pack(pop)

// Cache-policy bits (VX_LD_PROP.default_cache_policy, current_cache_policy).
enum : uint8_t {
  VX_LD_CACHE_WRITE_BACK = 0x01,
  VX_LD_CACHE_READ_AHEAD = 0x04,
  VX_LD_CACHE_ADAPTIVE = 0x0C, // read ahead with the adaptive bit
  VX_LD_CACHE_READ_MASK = 0x0C,
  VX_LD_CACHE_BAD_BBU = 0x10,
  VX_LD_CACHE_CACHED_IO = 0x60,
};

// VX_LD_PROP.flags.
enum : uint8_t {
  VX_LD_FLAG_NON_SHARED = 1u << 2,
  VX_LD_FLAG_EMULATION = 1u << 3,
  VX_LD_FLAG_UNMAP = 1u << 4,
  VX_LD_FLAG_FORCE_EMULATION = 1u << 5,
};

// VX_LD_PARAMS.volume_flags.
enum : uint8_t {
  VX_LD_VOLUME_FLASH = 1u << 0,
  VX_LD_VOLUME_EPD = 1u << 2, // an exposed drive: a one-drive volume over all of it
};

// VX_LD_PARAMS.state.
enum : uint8_t {
  VX_LD_STATE_OFFLINE = 0,
  VX_LD_STATE_PARTIALLY_DEGRADED = 1,
  VX_LD_STATE_DEGRADED = 2,
  VX_LD_STATE_OPTIMAL = 3,
};

// The state's words in the list row ("Optl" for any other value), in the description
// ("Optimal") and in the full text report (another value reads "Undefined" with its number).
enum : unsigned { kVxLdStateRowView, kVxLdStateTextView, kVxLdStateReportView };
inline constexpr VxCodeWords<3> kVxLdStateWords[] = {
    {VX_LD_STATE_OFFLINE, {"OfLn", "Offline", "OFFLINE"}},
    {VX_LD_STATE_PARTIALLY_DEGRADED, {"Pdgd", "Partially Degraded", "PARTIALLY DEGRADED"}},
    {VX_LD_STATE_DEGRADED, {"Dgrd", "Degraded", "DEGRADED"}},
    {VX_LD_STATE_OPTIMAL, {"Optl", "Optimal", "OPTIMAL"}},
};

// VX_LD_PARAMS.init_state, as the full text report names it (another value reads "Unknown").
inline constexpr VxCodeWord kVxLdInitStateReportWords[] = {
    {0, "No init in progress"}, {1, "Quick init in progress"}, {2, "Full init in progress"}};

// VX_LD_PARAMS.is_consistent, as the full text report names it (another value reads "Unknown").
inline constexpr VxCodeWord kVxLdConsistencyReportWords[] = {
    {0, "Not Consistent or Not Applicable"}, {1, "Consistent"}};

// VX_LD_PARAMS.encryption_type, as the drive reports name it (an empty text for another value).
inline constexpr VxCodeWord kVxLdEncryptionWords[] = {
    {0, "None"}, {1, "FDE"}, {2, "Controller Based"}};

// VX_LD_PROP.access_policy and VX_LD_PARAMS.current_access_policy; other values read-write.
enum : uint8_t {
  VX_LD_ACCESS_READ_ONLY = 2,
  VX_LD_ACCESS_BLOCKED = 3,
  VX_LD_ACCESS_TRANSPORT_READY = 14,
  VX_LD_ACCESS_HIDDEN = 15,
};

// The access in the list row ("RW" for any other value) and in the full text report
// ("Read/Write").
enum : unsigned { kVxLdAccessRowView, kVxLdAccessReportView };
inline constexpr VxCodeWords<2> kVxLdAccessWords[] = {
    {VX_LD_ACCESS_READ_ONLY, {"RO", "Read Only"}},
    {VX_LD_ACCESS_BLOCKED, {"B", "Blocked"}},
    {VX_LD_ACCESS_TRANSPORT_READY, {"TRANS", nullptr}},
    {VX_LD_ACCESS_HIDDEN, {"HD", nullptr}},
};

// VX_LD_PROP.disk_cache_policy.
enum : uint8_t {
  VX_LD_DISK_CACHE_DEFAULT = 0,
  VX_LD_DISK_CACHE_ENABLED = 1,
};

// The drive cache in the topology ("dsbl" for any other value), in the virtual drive's
// properties ("Disabled") and in the full text report ("DISABLED").
enum : unsigned { kVxLdDiskCacheTopologyView, kVxLdDiskCachePropertyView, kVxLdDiskCacheReportView };
inline constexpr VxCodeWords<3> kVxLdDiskCacheWords[] = {
    {VX_LD_DISK_CACHE_DEFAULT, {"dflt", "Disk's Default", "UNCHANGED"}},
    {VX_LD_DISK_CACHE_ENABLED, {"enbl", "Enabled", "ENABLED"}},
};

// VX_LD_PROP.cache_bypass: the size code (bits 2-4) and the mode (bits 5-7); a code without a
// word is left out of the properties.
inline constexpr unsigned kVxLdCacheBypassSizeShift = 2;
inline constexpr unsigned kVxLdCacheBypassModeShift = 5;
inline constexpr uint8_t kVxLdCacheBypassCodeMask = 7;
inline constexpr uint8_t kVxLdCacheBypassModeDisabled = 7;
inline constexpr VxCodeWord kVxLdCacheBypassSizeWords[] = {
    {0, "Cachebypass-64k"}, {1, "Cachebypass-128k"}, {2, "Cachebypass-256k"}};
inline constexpr VxCodeWord kVxLdCacheBypassModeWords[] = {
    {0, "Cachebypass Intelligent"},
    {1, "Cachebypass Standard"},
    {2, "Cachebypass Enable Custum Mode 1"},
    {3, "Cachebypass Enable Custum Mode 2"},
    {4, "Cachebypass Enable Custum Mode 3"},
    {kVxLdCacheBypassModeDisabled, "Cachebypass Disable"},
};

// VX_LD_PROP.power_policy; other values the controller's default.
enum : uint8_t {
  VX_LD_POWER_AUTO = 1,
  VX_LD_POWER_MAX = 2,
  VX_LD_POWER_MAX_NO_CACHE = 6,
  VX_LD_POWER_NONE = 254,
};

// The power-saving policy in the topology ("dflt" for any other value).
inline constexpr VxCodeWord kVxLdPowerWords[] = {
    {VX_LD_POWER_AUTO, "auto"},
    {VX_LD_POWER_MAX, "max"},
    {VX_LD_POWER_MAX_NO_CACHE, "maxnchc"},
    {VX_LD_POWER_NONE, "none"},
};

// RAID level codes: the primary levels of VX_LD_PARAMS.prl, then the spanned levels that
// the controller's level lists and limits and a new drive's plan name besides them.
enum : uint8_t {
  VX_PRL_RAID0 = 0,
  VX_PRL_RAID1 = 1,
  VX_PRL_RAID5 = 5,
  VX_PRL_RAID6 = 6,
  VX_PRL_RAID1E = 0x11,
  VX_RAID_LEVEL_10 = 0x20,
  VX_RAID_LEVEL_50 = 0x21,
  VX_RAID_LEVEL_60 = 0x22,
  VX_RAID_LEVEL_35 = 0x23,
  VX_RAID_LEVEL_00 = 0x24,
};

// The level text of a virtual drive of several spans, and of one span (RAID 1 there may
// read "10" when the controller treats RAID 1E as RAID 10).
inline constexpr VxCodeWord kVxPrlSpannedWords[] = {
    {VX_PRL_RAID0, "00"}, {VX_PRL_RAID1, "10"}, {VX_PRL_RAID5, "50"}, {VX_PRL_RAID6, "60"}};
inline constexpr VxCodeWord kVxPrlWords[] = {
    {VX_PRL_RAID0, "0"}, {VX_PRL_RAID1, "1"}, {VX_PRL_RAID5, "5"}, {VX_PRL_RAID6, "6"}};

// VX_LD_INFO.ld_flags.
enum : uint8_t {
  VX_LD_INFO_FLAG_SIZE_VALID = 1u << 0,
  VX_LD_INFO_FLAG_PEER_EXCLUSIVE = 1u << 2,
  VX_LD_INFO_FLAG_PEER_NO_ACCESS = 1u << 3,
};

// VX_LD_PROGRESS.active and paused.
enum : uint32_t {
  VX_LD_ACTIVE_CC = 1u << 0,
  VX_LD_ACTIVE_BGI = 1u << 1,
  VX_LD_ACTIVE_FGI = 1u << 2,
  VX_LD_ACTIVE_RECON = 1u << 3,
  VX_LD_ACTIVE_ERASE = 1u << 4,
};

static_assert(sizeof(VX_LD_REF) == 4, "VX_LD_REF is 4 bytes");
static_assert(offsetof(VX_LD_REF, seq_num) == 2, "LD reference seq_num at 2");

static_assert(sizeof(VX_LD_PROP) == 32, "VX_LD_PROP is 32 bytes");
#define VX_LD_PROP_AT(field, offset)                                                               \
  static_assert(offsetof(VX_LD_PROP, field) == (offset), #field " at " #offset)
VX_LD_PROP_AT(name, 4);
VX_LD_PROP_AT(default_cache_policy, 20);
VX_LD_PROP_AT(access_policy, 21);
VX_LD_PROP_AT(disk_cache_policy, 22);
VX_LD_PROP_AT(current_cache_policy, 23);
VX_LD_PROP_AT(no_bgi, 24);
VX_LD_PROP_AT(flags, 25);
VX_LD_PROP_AT(power_policy, 26);
VX_LD_PROP_AT(current_power_savings, 27);
VX_LD_PROP_AT(cache_bypass, 28);
#undef VX_LD_PROP_AT

static_assert(sizeof(VX_LD_PARAMS) == 32, "VX_LD_PARAMS is 32 bytes");
#define VX_LD_PARAMS_AT(field, offset)                                                             \
  static_assert(offsetof(VX_LD_PARAMS, field) == (offset), #field " at " #offset)
VX_LD_PARAMS_AT(rlq, 1);
VX_LD_PARAMS_AT(srl, 2);
VX_LD_PARAMS_AT(strip_size, 3);
VX_LD_PARAMS_AT(num_drives, 4);
VX_LD_PARAMS_AT(span_depth, 5);
VX_LD_PARAMS_AT(state, 6);
VX_LD_PARAMS_AT(init_state, 7);
VX_LD_PARAMS_AT(is_consistent, 8);
VX_LD_PARAMS_AT(encryption_type, 10);
VX_LD_PARAMS_AT(bad_block_status, 12);
VX_LD_PARAMS_AT(snapshot_enabled, 13);
VX_LD_PARAMS_AT(os_not_ready, 14);
VX_LD_PARAMS_AT(sscd_type, 15);
VX_LD_PARAMS_AT(power_savings_options, 16);
VX_LD_PARAMS_AT(pi_state, 17);
VX_LD_PARAMS_AT(access_policy_status, 18);
VX_LD_PARAMS_AT(current_access_policy, 19);
VX_LD_PARAMS_AT(volume_flags, 20);
#undef VX_LD_PARAMS_AT

static_assert(sizeof(VX_LD_SPAN) == 24, "VX_LD_SPAN is 24 bytes");
static_assert(offsetof(VX_LD_SPAN, num_blocks) == 8, "span num_blocks at 8");
static_assert(offsetof(VX_LD_SPAN, array_ref) == 16, "span array_ref at 16");

static_assert(sizeof(VX_LD_INFO) == 384, "VX_LD_INFO is 384 bytes");
static_assert(offsetof(VX_LD_INFO, parameters) == 32, "LD info parameters at 32");
static_assert(offsetof(VX_LD_INFO, parameters) + offsetof(VX_LD_PARAMS, state) == 38,
              "LD info state at 38");
static_assert(offsetof(VX_LD_INFO, parameters) + offsetof(VX_LD_PARAMS, snapshot_enabled) == 45,
              "LD info snapshot_enabled at 45");
static_assert(offsetof(VX_LD_INFO, span) == 64, "LD info spans at 64");
static_assert(offsetof(VX_LD_INFO, size) == 256, "LD info size at 256");
static_assert(offsetof(VX_LD_INFO, ld_flags) == 303, "LD info ld_flags at 303");
static_assert(offsetof(VX_LD_INFO, vpd_page83) == 304, "LD info vpd_page83 at 304");
static_assert(kVxLdInfoCreateTimeOffset + 4 <= offsetof(VX_LD_INFO, vpd_page83) + 64,
              "creation time inside the page image");

static_assert(sizeof(VX_LD_PROGRESS) == 36, "VX_LD_PROGRESS is 36 bytes");
static_assert(offsetof(VX_LD_PROGRESS, cc) == 4, "cc progress at 4");
static_assert(offsetof(VX_LD_PROGRESS, bgi) == 8, "bgi progress at 8");
static_assert(offsetof(VX_LD_PROGRESS, fgi) == 12, "fgi progress at 12");
static_assert(offsetof(VX_LD_PROGRESS, recon) == 16, "recon progress at 16");
static_assert(offsetof(VX_LD_PROGRESS, paused) == 24, "paused at 24");

static_assert(sizeof(VX_LD_RECON) == 136, "VX_LD_RECON is 136 bytes");
static_assert(offsetof(VX_LD_RECON, drive_count) == 6, "recon drive_count at 6");
static_assert(offsetof(VX_LD_RECON, drives) == 8, "recon drives at 8");

static_assert(sizeof(VX_LD_GUID_ENTRY) == 32, "VX_LD_GUID_ENTRY is 32 bytes");
static_assert(offsetof(VX_LD_GUID_ENTRY, guid) == 4, "GUID at 4");
static_assert(offsetof(VX_LD_GUID_LIST, entry) == 8, "GUID entries at 8");
