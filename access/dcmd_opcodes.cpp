/*
 * Answers what an opcode implies for its request's data transfer, from three constant tables:
 * direct commands, private direct commands and driver commands. Each lookup function picks one
 * table and hands it to a shared binary search, which answers a pointer to the matching row or
 * null; a miss in one table is not retried in another. Three further functions expose the same
 * rows as a pointer and a count. Nothing here is written after initialization, so the lookups need
 * no setup call, no lock and no order among themselves, and the pointers they answer stay valid
 * for the whole run.
 */
#include "access/dcmd_opcodes.h"

#include <algorithm>
#include <iterator>

namespace {

// Direct commands (DcmdVkiDpParams).
const DcmdOpcodeInfo kMain[] = {
    {0x01010000, 2384, false, kDirFromDevice, 0}, // VX_DCMD_CTRL_GET_INFO
    {0x01020100, 64, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_GET_PROPERTIES
    {0x01020200, 64, false, kDirToDevice, -1}, // VX_DCMD_CTRL_SET_PROPERTIES
    {0x01030100, 1, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_ALARM_GET
    {0x01030200, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_ALARM_ENABLE
    {0x01030300, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_ALARM_DISABLE
    {0x01030400, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_ALARM_SILENCE
    {0x01030500, 0, false, kDirNone, -1},
    {0x01040100, 20, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_EVENT_GET_INFO
    {0x01040200, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_EVENT_CLEAR
    {0x01040300, 20, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_EVENT_GET
    {0x01040400, 4, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_EVENT_COUNT
    {0x01040500, 256, false, kDirFromDevice, -1},
    {0x01050000, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_SHUTDOWN
    {0x01070100, 16, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_PR_GET_STATUS
    {0x01070200, 208, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_PR_GET_PROPERTIES
    {0x01070300, 208, true, kDirToDevice, -1}, // VX_DCMD_CTRL_PR_SET_PROPERTIES
    {0x01070400, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_PR_START
    {0x01070500, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_PR_STOP
    {0x01070600, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_PR_SUSPEND_RESUME
    {0x01080101, 8, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_TIME_GET
    {0x01080102, 8, false, kDirToDevice, -1}, // VX_DCMD_CTRL_TIME_SET
    {0x01080201, 4, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_BBU_MODE_SET
    {0x01080202, 4, false, kDirToDevice, -1},
    {0x01090100, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_TTY_CLEAR
    {0x01090200, 1024, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_TTY_READ
    {0x010A0100, 1, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_TTY_BBU_GET
    {0x010A0200, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_TTY_BBU_OFF
    {0x010A0300, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_TTY_BBU_ON
    {0x010A0400, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_TTY_BBU_OFF_THIS_BOOT
    {0x010B0100, 1024, true, kDirFromDevice, -1},
    {0x010C0100, 64, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_BIOS_DATA_GET
    {0x010C0200, 64, false, kDirToDevice, -1}, // VX_DCMD_CTRL_BIOS_DATA_SET
    {0x010C0300, 1032, false, kDirFromDevice, -1},
    {0x010C0400, 4, false, kDirToDevice, -1},
    {0x010C0700, 64, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_BIOS_INFO_GET
    {0x010D0000, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_FACTORY_DEFAULTS
    {0x010E0100, 8, false, kDirFromDevice, -1},
    {0x010E0101, 8, false, kDirFromDevice, -1},
    {0x010E0103, 0, false, kDirNone, -1},
    {0x010E0201, 80, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_MFC_DEFAULTS_GET
    {0x010E0202, 80, false, kDirToDevice, -1}, // VX_DCMD_CTRL_MFC_DEFAULTS_SET
    {0x010E0203, 80, false, kDirFromDevice, -1},
    {0x010E0204, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_MFC_SAS_ADDRESS_SET
    {0x010E0301, 32, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_MFC_MFG_GET
    {0x010E0302, 32, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_MFC_MFG_GET_EXT
    {0x010E0384, 0, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_VPD_GET
    {0x010E0385, 0, true, kDirToDevice, -1},
    {0x010E8481, 24, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_OEM_GET
    {0x010EE100, 0, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_GG_EEPROM_GET
    {0x010EE101, 0, true, kDirToDevice, -1}, // VX_DCMD_CTRL_GG_EEPROM_SET
    {0x010F0100, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_FLASH_FW_OPEN
    {0x010F0200, 0, true, kDirToDevice, -1}, // VX_DCMD_CTRL_FLASH_FW_DOWNLOAD
    {0x010F0300, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_FLASH_FW_FLASH
    {0x010F0400, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_FLASH_FW_CLOSE
    {0x010F0500, 80, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_FLASH_IMAGE_INFO_GET
    {0x010F0600, 24, true, kDirBoth, -1}, // VX_DCMD_CTRL_FLASH_ERASE
    {0x010F0800, 0, true, kDirFromDevice, -1},
    {0x01101000, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_CACHE_FLUSH
    {0x01102000, 24, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_SSC_FLUSH_STATUS
    {0x01120100, 204800, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_DIAG_START
    {0x01120200, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_BBU_TEST
    {0x01120400, 72, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_MEM_SCRUB_PATTERNS_GET
    {0x01120500, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_MEM_SCRUB_PATTERN_SET
    {0x01130100, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_DEV_FW_OFFLINE_ENABLE
    {0x01130200, 1032, false, kDirToDevice, -1}, // VX_DCMD_CTRL_DEV_FW_DOWNLOAD
    {0x01130300, 16928, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_DEV_FW_DOWNLOAD_STATUS
    {0x01140100, 16, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_CC_SCHED_STATUS_GET
    {0x01140200, 168, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_CC_SCHED_PROPERTIES_GET
    {0x01140300, 168, true, kDirToDevice, -1}, // VX_DCMD_CTRL_CC_SCHED_PROPERTIES_SET
    {0x01150100, 364, false, kDirToDevice, -1}, // VX_DCMD_CTRL_LOCK_KEY_CREATE
    {0x01150200, 256, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_LOCK_KEY_SUGGEST_GET
    {0x01150301, 256, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_LOCK_KEY_KEYID_GET
    {0x01150302, 256, false, kDirToDevice, -1}, // VX_DCMD_CTRL_LOCK_KEY_KEYID_SET
    {0x01150500, 104, false, kDirToDevice, -1}, // VX_DCMD_CTRL_LOCK_KEY_VERIFY
    {0x01150700, 104, false, kDirToDevice, -1}, // VX_DCMD_CTRL_LOCK_KEY_REKEY
    {0x01150800, 104, false, kDirToDevice, -1}, // VX_DCMD_CTRL_LOCK_KEY_FROM_ESCROW
    {0x01150900, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_LOCK_KEY_DESTROY
    {0x01170100, 0, false, kDirNone, -1},
    {0x01170200, 0, true, kDirFromDevice, 0},
    {0x01170300, 44, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_POWER_MONITOR_GET
    {0x01170400, 65544, true, kDirFromDevice, -1},
    {0x01170500, 4, true, kDirFromDevice, -1},
    {0x01170600, 8472, true, kDirFromDevice, 2},
    {0x01180100, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_AEC_SET
    {0x01180200, 32768, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_AEC_GET
    {0x01180300, 40, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_AEC_SETTINGS_GET
    {0x01190000, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_DOWNGRADE
    {0x01190200, 32, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_IOV_PRIVATE_INFO_GET
    {0x01190500, 80, true, kDirToDevice, -1}, // VX_DCMD_CTRL_FW_DEBUG_SET
    {0x011A0100, 1, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_HA_GET
    {0x011A0200, 1, true, kDirNone, -1}, // VX_DCMD_CTRL_HA_SET
    {0x011B0100, 1, true, kDirNone, -1}, // VX_DCMD_CTRL_MAINTENANCE_MODE_SET
    {0x011C0100, 24, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_PERSONALITY_GET
    {0x011C0200, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_PERSONALITY_SET
    {0x011C0300, 80, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_PROFILE_GET
    {0x01200100, 16, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES
    {0x01200200, 16, true, kDirToDevice, -1}, // VX_DCMD_CTRL_SNAPDUMP_SET_PROPERTIES
    {0x01200300, 16, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_SNAPDUMP_GET_DATA
    {0x01200400, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_SNAPDUMP_DELETE
    {0x01200600, 0, false, kDirNone, -1}, // VX_DCMD_CTRL_SNAPDUMP_TRIGGER
    {0x0200E100, 0, false, kDirNone, -1}, // VX_DCMD_PD_STATE_SET_PRV
    {0x0200E101, 0, false, kDirNone, -1},
    {0x02010000, 32, true, kDirFromDevice, -1}, // VX_DCMD_PD_GET_LIST
    {0x02010100, 32, true, kDirFromDevice, -1}, // VX_DCMD_PD_LIST_QUERY
    {0x02020000, 512, false, kDirFromDevice, -1}, // VX_DCMD_PD_GET_INFO
    {0x02020100, 32, false, kDirFromDevice, -1}, // VX_DCMD_PD_GET_SMART_INFO
    {0x02020200, 0, true, kDirFromDevice, -1}, // VX_DCMD_PD_ERROR_STATS
    {0x02020300, 256, false, kDirFromDevice, -1}, // VX_DCMD_PD_GET_INFO_EXT
    {0x02020400, 0, false, kDirNone, -1}, // VX_DCMD_PD_INFO_QUERY
    {0x02030100, 0, false, kDirNone, -1}, // VX_DCMD_PD_STATE_SET
    {0x02040100, 0, false, kDirNone, -1}, // VX_DCMD_PD_REBUILD_START
    {0x02040200, 0, false, kDirNone, -1}, // VX_DCMD_PD_REBUILD_ABORT
    {0x02050100, 0, false, kDirNone, -1}, // VX_DCMD_PD_CLEAR_START
    {0x02050200, 0, false, kDirNone, -1}, // VX_DCMD_PD_CLEAR_ABORT
    {0x02060000, 32, false, kDirFromDevice, -1}, // VX_DCMD_PD_GET_PROGRESS
    {0x02070100, 0, false, kDirNone, -1}, // VX_DCMD_PD_LOCATE_START
    {0x02070200, 0, false, kDirNone, -1}, // VX_DCMD_PD_LOCATE_STOP
    {0x02080100, 0, false, kDirNone, -1}, // VX_DCMD_PD_MARK_MISSING
    {0x02080200, 0, false, kDirNone, -1}, // VX_DCMD_PD_MISSING_REPLACE
    {0x02090100, 0, false, kDirNone, -1}, // VX_DCMD_PD_REMOVAL_PREPARE
    {0x02090200, 0, false, kDirNone, -1}, // VX_DCMD_PD_REMOVAL_UNDO
    {0x020A0000, 4, false, kDirFromDevice, -1}, // VX_DCMD_PD_VALIDATION_CHECK
    {0x020B0100, 0, false, kDirNone, -1}, // VX_DCMD_PD_COPYBACK_START
    {0x020B0200, 0, false, kDirNone, -1}, // VX_DCMD_PD_COPYBACK_ABORT
    {0x020C0100, 0, false, kDirNone, -1}, // VX_DCMD_PD_RECOVER_LOCKED
    {0x020C0300, 0, false, kDirNone, -1}, // VX_DCMD_PD_REPROVISION
    {0x020C0500, 0, false, kDirNone, -1}, // VX_DCMD_PD_SECURE_JBOD
    {0x020D0100, 32, true, kDirFromDevice, -1},
    {0x020D0200, 32, true, kDirBoth, -1}, // VX_DCMD_PD_SPINUP
    {0x020E0100, 0, false, kDirNone, -1}, // VX_DCMD_PD_REBUILD_SUSPEND_RESUME
    {0x020E0200, 0, false, kDirNone, -1}, // VX_DCMD_PD_COPYBACK_SUSPEND_RESUME
    {0x020F0100, 0, false, kDirNone, -1}, // VX_DCMD_PD_SECURE_ERASE_START
    {0x020F0200, 0, false, kDirNone, -1}, // VX_DCMD_PD_SECURE_ERASE_ABORT
    {0x02200000, 1, false, kDirFromDevice, -1},
    {0x03010000, 4104, false, kDirFromDevice, 0}, // VX_DCMD_LD_GET_LIST
    {0x03010100, 16, true, kDirFromDevice, 2}, // VX_DCMD_LD_LIST_QUERY
    {0x03010200, 40, true, kDirFromDevice, 0}, // VX_DCMD_LD_LIST_QUERY_EXT
    {0x03020000, 384, false, kDirFromDevice, -1}, // VX_DCMD_LD_GET_INFO
    {0x03020200, 28, true, kDirBoth, -1}, // VX_DCMD_LD_GET_SPAN_LIST
    {0x03030000, 32, false, kDirFromDevice, -1},
    {0x03040000, 32, false, kDirToDevice, -1}, // VX_DCMD_LD_SET_PROPERTIES
    {0x03040010, 0, false, kDirNone, 4}, // VX_DCMD_LD_REMOVE_BLOCKED_ACCESS
    {0x03040020, 0, false, kDirNone, -1}, // VX_DCMD_LD_HIDE
    {0x03040030, 0, false, kDirNone, -1}, // VX_DCMD_LD_UNHIDE
    {0x03040070, 0, false, kDirNone, -1}, // VX_DCMD_LD_TRANSPORT_READY
    {0x03040080, 0, false, kDirNone, -1}, // VX_DCMD_LD_TRANSPORT_CLEAR
    {0x03050100, 0, false, kDirNone, -1}, // VX_DCMD_LD_CC_START
    {0x03050200, 0, false, kDirNone, -1}, // VX_DCMD_LD_CC_ABORT
    {0x03060100, 0, false, kDirNone, -1}, // VX_DCMD_LD_INIT_START
    {0x03060200, 0, false, kDirNone, -1}, // VX_DCMD_LD_INIT_ABORT
    {0x03070100, 136, false, kDirToDevice, 4}, // VX_DCMD_LD_RECON_START
    {0x03070200, 136, false, kDirFromDevice, -1},
    {0x03080000, 36, false, kDirFromDevice, -1}, // VX_DCMD_LD_GET_SPECIFIC_INFO
    {0x03090000, 0, false, kDirNone, 5}, // VX_DCMD_LD_DELETE
    {0x030A0100, 0, false, kDirNone, -1},
    {0x030A0200, 0, false, kDirNone, -1},
    {0x030B0000, 4, true, kDirFromDevice, -1}, // VX_DCMD_LD_GET_ALLOWED_OPS
    {0x030B0100, 65535, false, kDirFromDevice, 0},
    {0x030C0000, 0, false, kDirNone, -1}, // VX_DCMD_LD_MAKE_SECURE
    {0x030D0000, 8, true, kDirFromDevice, 0}, // VX_DCMD_LD_PRESERVED_CACHE_GET
    {0x030D0100, 0, false, kDirNone, 2}, // VX_DCMD_LD_PRESERVED_CACHE_CLEAR
    {0x030E0000, 0, false, kDirNone, -1}, // VX_DCMD_LD_BBM_CLEAR
    {0x030E0100, 32, true, kDirFromDevice, -1}, // VX_DCMD_LD_BBM_LOG_GET
    {0x030E0200, 262152, true, kDirFromDevice, 0}, // VX_DCMD_LD_BBM_LOG_LIST_GET
    {0x030F0100, 16, true, kDirToDevice, -1},
    {0x030F0200, 0, false, kDirNone, -1},
    {0x030F0300, 72, true, kDirBoth, -1}, // VX_DCMD_LD_SNAPSHOT_QUERY
    {0x030F0400, 8, true, kDirToDevice, -1},
    {0x030F0500, 72, true, kDirToDevice, -1},
    {0x030F0600, 8, true, kDirToDevice, -1},
    {0x030F0700, 8, true, kDirToDevice, -1},
    {0x030F0800, 288, true, kDirFromDevice, -1}, // VX_DCMD_LD_SNAPSHOT_GET_INFO
    {0x030F0900, 144, true, kDirFromDevice, -1}, // VX_DCMD_LD_VIEW_GET_INFO
    {0x030F0A00, 152, true, kDirFromDevice, -1}, // VX_DCMD_LD_VIEW_GET_LIST
    {0x030F0B00, 16, true, kDirFromDevice, -1},
    {0x030F0C00, 40, true, kDirFromDevice, -1},
    {0x030F0D00, 0, false, kDirNone, -1},
    {0x03100100, 16, true, kDirToDevice, -1}, // VX_DCMD_LD_SSC_TARGET_IDS_SET
    {0x03100200, 16, true, kDirFromDevice, 4}, // VX_DCMD_LD_SSC_TARGET_IDS_GET
    {0x03100300, 20, true, kDirFromDevice, 4},
    {0x03100400, 8, true, kDirToDevice, -1},
    {0x03110100, 0, false, kDirNone, -1}, // VX_DCMD_LD_BREAK_MIRROR
    {0x03110200, 872, true, kDirFromDevice, -1}, // VX_DCMD_LD_MIRROR_QUERY
    {0x03110300, 0, false, kDirNone, -1}, // VX_DCMD_LD_JOIN_MIRROR
    {0x03120100, 0, false, kDirNone, -1}, // VX_DCMD_LD_RECON_SUSPEND_RESUME
    {0x03120200, 0, false, kDirNone, -1}, // VX_DCMD_LD_CC_SUSPEND_RESUME
    {0x03130100, 0, false, kDirNone, -1}, // VX_DCMD_LD_SECURE_ERASE_START
    {0x03130200, 0, false, kDirNone, -1}, // VX_DCMD_LD_SECURE_ERASE_ABORT
    {0x03140100, 0, false, kDirNone, -1}, // VX_DCMD_LD_DISABLE_PI
    {0x03150100, 16, true, kDirFromDevice, -1}, // VX_DCMD_LD_VF_MAP_GET
    {0x03150200, 32, true, kDirFromDevice, 0}, // VX_DCMD_LD_VF_AFFILIATION_GET
    {0x03150300, 16, true, kDirToDevice, -1}, // VX_DCMD_LD_VF_MAP_SET
    {0x03150400, 32, true, kDirToDevice, 0}, // VX_DCMD_LD_VF_AFFILIATION_SET
    {0x04010000, 872, true, kDirFromDevice, 0}, // VX_DCMD_CFG_READ
    {0x04020000, 872, true, kDirToDevice, 0}, // VX_DCMD_CFG_ADD
    {0x04030000, 0, false, kDirNone, 1}, // VX_DCMD_CFG_CLEAR
    {0x04040000, 40, false, kDirToDevice, -1}, // VX_DCMD_CFG_MAKE_SPARE
    {0x04050000, 0, false, kDirNone, -1}, // VX_DCMD_CFG_REMOVE_SPARE
    {0x04060000, 288, true, kDirToDevice, -1}, // VX_DCMD_CFG_ARRAY_QUERY
    {0x04060100, 196, false, kDirFromDevice, -1}, // VX_DCMD_CFG_FOREIGN_SCAN
    {0x04060200, 872, true, kDirFromDevice, 1}, // VX_DCMD_CFG_FOREIGN_READ
    {0x04060300, 872, true, kDirFromDevice, 1}, // VX_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT
    {0x04060400, 0, false, kDirNone, 1}, // VX_DCMD_CFG_FOREIGN_IMPORT
    {0x04060500, 0, false, kDirNone, 1}, // VX_DCMD_CFG_FOREIGN_CLEAR
    {0x04070000, 4, false, kDirFromDevice, 0}, // VX_DCMD_CFG_GET_ALLOWED_OPS
    {0x04070100, 16, false, kDirBoth, -1}, // VX_DCMD_CFG_AUTO_CONFIG_PARAMS
    {0x04070200, 0, false, kDirNone, -1}, // VX_DCMD_CFG_MAKE_EPD
    {0x05010000, 64, false, kDirFromDevice, -1}, // VX_DCMD_BBU_GET_STATUS
    {0x05020000, 48, false, kDirFromDevice, -1}, // VX_DCMD_BBU_GET_CAPACITY_INFO
    {0x05030000, 64, false, kDirFromDevice, -1}, // VX_DCMD_BBU_GET_DESIGN_INFO
    {0x05040000, 0, false, kDirNone, -1}, // VX_DCMD_BBU_LEARN
    {0x05050100, 32, false, kDirFromDevice, -1}, // VX_DCMD_BBU_GET_PROPERTIES
    {0x05050200, 32, false, kDirToDevice, -1}, // VX_DCMD_BBU_SET_PROPERTIES
    {0x05060100, 0, false, kDirNone, -1}, // VX_DCMD_BBU_SLEEP
    {0x05060200, 0, false, kDirNone, -1}, // VX_DCMD_BBU_SEAL
    {0x05070100, 12, true, kDirFromDevice, -1}, // VX_DCMD_BBU_MODES_GET
    {0x05070200, 64, false, kDirFromDevice, -1}, // VX_DCMD_BBU_MODE_DATA_GET
    {0x07010000, 392, false, kDirFromDevice, -1}, // VX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS
    {0x07020100, 5, false, kDirFromDevice, -1}, // VX_DCMD_SAS_CONFIG_GET_MUX_INFO
    {0x07020200, 5, false, kDirToDevice, -1}, // VX_DCMD_SAS_CONFIG_SET_MUX_INFO
    {0x07030000, 168, false, kDirFromDevice, -1}, // VX_DCMD_SAS_CONFIG_GET_CONNECTORS
    {0x07040000, 32, true, kDirBoth, -1}, // VX_DCMD_SAS_CONFIG_PAGE
    {0x07050000, 0, false, kDirNone, -1}, // VX_DCMD_SAS_CONFIG_SET_LINK_SPEED
    {0x09010000, 4616, true, kDirFromDevice, -1}, // VX_DCMD_ENCL_GET_LIST
    {0x09020000, 0, false, kDirNone, -1},
    {0x0A010000, 16, false, kDirFromDevice, -1}, // VX_DCMD_DPM_GET_CONFIG
    {0x0A020000, 96, true, kDirFromDevice, -1}, // VX_DCMD_DPM_GET_DATA
    {0x0A030000, 0, false, kDirNone, -1}, // VX_DCMD_DPM_SET_STATE
    {0x0B050000, 8, true, kDirToDevice, -1}, // VX_DCMD_OOB_SET_INFO
    {0x0B060000, 8, true, kDirFromDevice, -1}, // VX_DCMD_OOB_GET_INFO
    {0x0C010000, 392, true, kDirFromDevice, -1}, // VX_DCMD_PCIE_GET_LANE_CONNECTIONS
    {0x0C020000, 80, true, kDirFromDevice, -1}, // VX_DCMD_PCIE_LINK_CONFIG_GET
    {0x0C030000, 0, true, kDirToDevice, -1}, // VX_DCMD_PCIE_LINK_CONFIG_SET
    {0x0C040000, 0, true, kDirToDevice, -1}, // VX_DCMD_PCIE_SET_LANE_SPEED
};

// Private direct commands (DcmdVkiDpPrvParams): data length and direction only; the mailbox
// rule of construction is the main table's.
const DcmdOpcodeInfo kPrivate[] = {
    {0x010DE100, 0, false, kDirNone, -1},
    {0x010E0182, 8, false, kDirToDevice, -1},
    {0x010E0382, 32, false, kDirToDevice, -1},
    {0x010E0383, 32, false, kDirToDevice, -1},
    {0x010E0482, 0, true, kDirToDevice, -1},
    {0x010E8481, 24, false, kDirFromDevice, -1}, // VX_DCMD_CTRL_OEM_GET
    {0x010E8482, 24, false, kDirToDevice, -1},
    {0x010E8483, 24, false, kDirFromDevice, -1},
    {0x010E8486, 0, true, kDirToDevice, -1},
    {0x010EE100, 0, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_GG_EEPROM_GET
    {0x010EE101, 0, true, kDirToDevice, -1}, // VX_DCMD_CTRL_GG_EEPROM_SET
    {0x010EE300, 0, true, kDirFromDevice, -1},
    {0x01120600, 0, true, kDirFromDevice, -1}, // VX_DCMD_CTRL_PHY_LOOPBACK_TEST
    {0x011E0401, 0, false, kDirToDevice, -1},
    {0x011E0402, 0, false, kDirToDevice, -1},
    {0x0200E100, 0, false, kDirNone, -1}, // VX_DCMD_PD_STATE_SET_PRV
    {0x0305E100, 0, false, kDirNone, -1}, // VX_DCMD_LD_SET_CONSISTENT_STATE
};

// Driver commands (DriverVkiDPParams), answered by the miniport driver itself.
const DcmdOpcodeInfo kDriver[] = {
    {0xF0010100, 112, false, kDirFromDevice, -1}, // VX_DRIVER_CTRL_VERSION_GET
    {0xF0010200, 112, false, kDirFromDevice, -1}, // VX_DRIVER_CTRL_INFO_GET
    {0xF0010300, 1536, false, kDirFromDevice, -1},
    {0xF0020100, 0, false, kDirFromDevice, -1},
    {0xF0020200, 4, false, kDirNone, -1},
    {0xF0020300, 4, false, kDirFromDevice, -1}, // VX_DRIVER_CTRL_PROBE
    {0xF0020B00, 12, true, kDirBoth, -1}, // VX_DRIVER_CTRL_RTT_LOG_READ
    {0xF0020C00, 20, true, kDirBoth, -1}, // VX_DRIVER_CTRL_RTT_PARAMS_RW
    {0xF0040200, 64, false, kDirNone, -1},
    {0xF0040500, 65535, true, kDirFromDevice, -1},
};

// Takes the table as a reference to an array, so the compiler deduces N from the initializer: 17
// for kPrivate, 10 for kDriver. A row can therefore be added or removed without a count to keep in
// step. A plain pointer does not match this parameter, so a table whose size has been lost fails
// to compile instead of being searched with a wrong bound. The row is answered by address, not
// copied, and it is const: a caller reads the entry in place and neither changes nor frees it.
template <size_t N> const DcmdOpcodeInfo *find(const DcmdOpcodeInfo (&table)[N], uint32_t opcode) {
  // One past the last row. The search answers this address when every opcode in the table is
  // smaller than the wanted one, so it marks a miss and must not be dereferenced. In kMain, whose
  // last row is 0x0C040000, any driver command code such as 0xF0010100 ends here.
  const DcmdOpcodeInfo *end = table + N;
  // Finds the first row whose opcode is not below the wanted one, in fewer than ten comparisons
  // even in the main table. This works only while the rows ascend by opcode, compared as unsigned
  // numbers. A new row must go in at its sorted place: one appended at the end out of order can be
  // missed, and can make the search miss its neighbours too, with no error beyond a null answer.
  // Of two rows with the same opcode only the first would be found. The comparison takes a row on
  // the left and a bare number on the right, the order in which lower_bound calls it.
  const DcmdOpcodeInfo *row = std::lower_bound(
      table, end, opcode, [](const DcmdOpcodeInfo &r, uint32_t op) { return r.opcode < op; });
  // The search answers a position, not a match, so both tests are needed, and in this order: the
  // end test keeps the opcode from being read past the array, and the equality test rejects the
  // next larger row. For example 0x01120600 in kMain stops at 0x01130100, the row after
  // 0x01120500; without the comparison the caller would get that other command's length and
  // direction. 0x0C050000 stops at the end and gives null without reading a row. The && binds
  // tighter than the conditional, so the row is answered only if both hold.
  return row != end && row->opcode == opcode ? row : nullptr;
}

} // namespace

// Searches only the direct commands. For 0x01010000 the row says 2384 bytes, not replaceable by
// the caller, from the device, with mailbox byte 0 forced to 1. An opcode that only the private
// table lists, such as 0x01120600, gives null here, and so does every driver command code. The
// null is the only sign of an unlisted opcode, so a caller must test it before reading a field;
// kUnlistedDataLength is not filled in at this level.
const DcmdOpcodeInfo *findDcmdOpcode(uint32_t opcode) { return find(kMain, opcode); }
// Searches only the private commands. Four opcodes stand in this table and in the main one:
// 0x010E8481, 0x010EE100, 0x010EE101 and 0x0200E100. Their rows agree, for example 24 bytes from
// the device for 0x010E8481, but they are separate copies, so a change to one has to be made in
// the other if both request classes are to move the same data. Every row here has -1 as its
// mailbox byte; that value is no statement about the mailbox, whose rule comes from the main
// table.
const DcmdOpcodeInfo *findDcmdPrvOpcode(uint32_t opcode) { return find(kPrivate, opcode); }
// Searches only the driver commands. Their codes start with 0xF0, which no row of the other two
// tables does, so a code looked up through the wrong function gives null and never another
// command's row. For 0xF0020B00 the row says 12 bytes in both directions, with a non-zero caller
// length taking the place of the 12. No row of this table forces a mailbox byte.
const DcmdOpcodeInfo *findDriverCommand(uint32_t code) { return find(kDriver, code); }

// Gives the whole main table for walking, as a pointer to the constant array itself and its row
// count. The small struct is returned by value, but the rows stay where they are and belong to
// this table, so nothing is to be deleted. A check can go from rows[0] to rows[count - 1] and
// compare each opcode with the one before it, which is the ascending order that find depends on.
// The braces fill the struct in the order of its fields, so rows and count must stay declared in
// that order.
DcmdOpcodeTable dcmdOpcodeTable() { return {kMain, static_cast<unsigned>(std::size(kMain))}; }
// The same view of the private table. Walking it beside the main table is the way to compare the
// opcodes that both list, since a lookup shows one row of one table at a time. A private row
// without a partner in the main table is normal: 13 of the 17 have none.
DcmdOpcodeTable dcmdPrvOpcodeTable() {
  // The count comes from the array at compile time: 17 rows, so the last valid index is 16, the
  // row of 0x0305E100. The cast makes the step from size_t to the struct's unsigned count
  // explicit; the tables are far too short for it to lose anything.
  return {kPrivate, static_cast<unsigned>(std::size(kPrivate))};
}
// The same view of the driver-command table. A check written for all three tables can rely on the
// same order rule here, because these rows are searched by the same find and must ascend as well.
DcmdOpcodeTable driverCommandTable() {
  // 10 rows, so the last valid index is 9, the row of 0xF0040500. As with the other two, the count
  // follows the initializer, and a loop over it needs no change when a row is added.
  return {kDriver, static_cast<unsigned>(std::size(kDriver))};
}
