// Names of the DCMD opcodes and driver command codes, and the tables that decide for each
// request how many data bytes it moves, in which direction, and which mailbox byte is forced
// to 1. A wrong entry sends the wrong byte count or loses the reply.
#pragma once

#include <cstdint>

// Opcodes: the top byte names the object group (0x01 controller, 0x02 drives, 0x03 virtual
// drives, 0x04 configuration, 0x05 battery, 0x07 SAS connectors and PHYs, 0x09 enclosures,
// 0x0A-0x0C further controller services). Driver commands are 0xF00xxxxx.
inline constexpr uint32_t VX_DCMD_CTRL_GET_INFO = 0x01010000;
// A name in this list carries only the number. The table rows spell the same number again as a
// literal, so changing a value here leaves its row at the old one, and a new name needs a row of
// its own before a lookup finds it.
inline constexpr uint32_t VX_DCMD_CTRL_GET_PROPERTIES = 0x01020100;
inline constexpr uint32_t VX_DCMD_CTRL_SET_PROPERTIES = 0x01020200;
inline constexpr uint32_t VX_DCMD_CTRL_ALARM_GET = 0x01030100;
inline constexpr uint32_t VX_DCMD_CTRL_ALARM_ENABLE = 0x01030200;
inline constexpr uint32_t VX_DCMD_CTRL_ALARM_DISABLE = 0x01030300;
inline constexpr uint32_t VX_DCMD_CTRL_ALARM_SILENCE = 0x01030400;
inline constexpr uint32_t VX_DCMD_CTRL_EVENT_GET_INFO = 0x01040100;
inline constexpr uint32_t VX_DCMD_CTRL_EVENT_CLEAR = 0x01040200;
inline constexpr uint32_t VX_DCMD_CTRL_EVENT_GET = 0x01040300;
inline constexpr uint32_t VX_DCMD_CTRL_EVENT_COUNT = 0x01040400;
inline constexpr uint32_t VX_DCMD_CTRL_SHUTDOWN = 0x01050000;
inline constexpr uint32_t VX_DCMD_CTRL_PR_GET_STATUS = 0x01070100;
inline constexpr uint32_t VX_DCMD_CTRL_PR_GET_PROPERTIES = 0x01070200;
inline constexpr uint32_t VX_DCMD_CTRL_PR_SET_PROPERTIES = 0x01070300;
inline constexpr uint32_t VX_DCMD_CTRL_PR_START = 0x01070400;
inline constexpr uint32_t VX_DCMD_CTRL_PR_STOP = 0x01070500;
inline constexpr uint32_t VX_DCMD_CTRL_PR_SUSPEND_RESUME = 0x01070600;
inline constexpr uint32_t VX_DCMD_CTRL_TIME_GET = 0x01080101;
inline constexpr uint32_t VX_DCMD_CTRL_TIME_SET = 0x01080102;
// The row moves 4 bytes from the device, so a request under this name is a read. The row that
// sends 4 bytes is the next opcode, 0x01080202, which has no name here.
inline constexpr uint32_t VX_DCMD_CTRL_BBU_MODE_SET = 0x01080201;
// What 0x01080201 does, whatever the table's name: it reads the controller clock as seconds
// since 2000-01-01 00:00:00 (4 bytes).
inline constexpr uint32_t VX_DCMD_CTRL_TIME_SECS_GET = VX_DCMD_CTRL_BBU_MODE_SET;
inline constexpr uint32_t VX_DCMD_CTRL_TTY_CLEAR = 0x01090100;
// Reads 1024 bytes when the caller gives 0, otherwise the caller's length: a request for 4096 asks
// for 4096.
inline constexpr uint32_t VX_DCMD_CTRL_TTY_READ = 0x01090200;
inline constexpr uint32_t VX_DCMD_CTRL_TTY_BBU_GET = 0x010A0100;
inline constexpr uint32_t VX_DCMD_CTRL_TTY_BBU_OFF = 0x010A0200;
inline constexpr uint32_t VX_DCMD_CTRL_TTY_BBU_ON = 0x010A0300;
inline constexpr uint32_t VX_DCMD_CTRL_TTY_BBU_OFF_THIS_BOOT = 0x010A0400;
inline constexpr uint32_t VX_DCMD_CTRL_BIOS_DATA_GET = 0x010C0100;
inline constexpr uint32_t VX_DCMD_CTRL_BIOS_DATA_SET = 0x010C0200;
inline constexpr uint32_t VX_DCMD_CTRL_BIOS_INFO_GET = 0x010C0700;
inline constexpr uint32_t VX_DCMD_CTRL_FACTORY_DEFAULTS = 0x010D0000;
inline constexpr uint32_t VX_DCMD_CTRL_MFC_DEFAULTS_GET = 0x010E0201;
inline constexpr uint32_t VX_DCMD_CTRL_MFC_DEFAULTS_SET = 0x010E0202;
inline constexpr uint32_t VX_DCMD_CTRL_MFC_SAS_ADDRESS_SET = 0x010E0204;
inline constexpr uint32_t VX_DCMD_CTRL_MFC_MFG_GET = 0x010E0301;
inline constexpr uint32_t VX_DCMD_CTRL_MFC_MFG_GET_EXT = 0x010E0302;
// The row's own length is 0 and the caller's replaces it, so a caller that gives no length moves
// no data although the direction is from the device.
inline constexpr uint32_t VX_DCMD_CTRL_VPD_GET = 0x010E0384;
// Listed in the main and in the private table, with the same 24 bytes from the device, so it can
// be sent with either request class.
inline constexpr uint32_t VX_DCMD_CTRL_OEM_GET = 0x010E8481;
// This read and the write below stand in both the main and the private table. Their default length
// is 0, so the caller has to give the real one.
inline constexpr uint32_t VX_DCMD_CTRL_GG_EEPROM_GET = 0x010EE100;
inline constexpr uint32_t VX_DCMD_CTRL_GG_EEPROM_SET = 0x010EE101;
inline constexpr uint32_t VX_DCMD_CTRL_FLASH_FW_OPEN = 0x010F0100;
// Of the open, download, flash and close commands only this one moves data, to the device. Its
// default length is 0, so each request has to state how many bytes it sends.
inline constexpr uint32_t VX_DCMD_CTRL_FLASH_FW_DOWNLOAD = 0x010F0200;
inline constexpr uint32_t VX_DCMD_CTRL_FLASH_FW_FLASH = 0x010F0300;
inline constexpr uint32_t VX_DCMD_CTRL_FLASH_FW_CLOSE = 0x010F0400;
inline constexpr uint32_t VX_DCMD_CTRL_FLASH_IMAGE_INFO_GET = 0x010F0500;
// Moves data both ways, 24 bytes by default: the buffer holds the input when the request is sent
// and the reply afterwards, so keep a copy of the input if it is needed later.
inline constexpr uint32_t VX_DCMD_CTRL_FLASH_ERASE = 0x010F0600;
inline constexpr uint32_t VX_DCMD_CTRL_CACHE_FLUSH = 0x01101000;
inline constexpr uint32_t VX_DCMD_CTRL_SSC_FLUSH_STATUS = 0x01102000;
// The default of 204800 bytes does not fit in 16 bits, so a length taken from this row must stay a
// 32-bit value on its way into the request.
inline constexpr uint32_t VX_DCMD_CTRL_DIAG_START = 0x01120100;
inline constexpr uint32_t VX_DCMD_CTRL_BBU_TEST = 0x01120200;
inline constexpr uint32_t VX_DCMD_CTRL_MEM_SCRUB_PATTERNS_GET = 0x01120400;
inline constexpr uint32_t VX_DCMD_CTRL_MEM_SCRUB_PATTERN_SET = 0x01120500;
// Only the private table lists this opcode; findDcmdOpcode answers null for it.
inline constexpr uint32_t VX_DCMD_CTRL_PHY_LOOPBACK_TEST = 0x01120600;
inline constexpr uint32_t VX_DCMD_CTRL_DEV_FW_OFFLINE_ENABLE = 0x01130100;
// The length is fixed at 1032 bytes whatever the caller gives, so the buffer must be that large
// even when less of it is filled.
inline constexpr uint32_t VX_DCMD_CTRL_DEV_FW_DOWNLOAD = 0x01130200;
inline constexpr uint32_t VX_DCMD_CTRL_DEV_FW_DOWNLOAD_STATUS = 0x01130300;
inline constexpr uint32_t VX_DCMD_CTRL_CC_SCHED_STATUS_GET = 0x01140100;
inline constexpr uint32_t VX_DCMD_CTRL_CC_SCHED_PROPERTIES_GET = 0x01140200;
inline constexpr uint32_t VX_DCMD_CTRL_CC_SCHED_PROPERTIES_SET = 0x01140300;
// Sends a fixed 364 bytes, while the verify, rekey and escrow commands below send 104; their
// buffers are not interchangeable.
inline constexpr uint32_t VX_DCMD_CTRL_LOCK_KEY_CREATE = 0x01150100;
inline constexpr uint32_t VX_DCMD_CTRL_LOCK_KEY_SUGGEST_GET = 0x01150200;
inline constexpr uint32_t VX_DCMD_CTRL_LOCK_KEY_KEYID_GET = 0x01150301;
inline constexpr uint32_t VX_DCMD_CTRL_LOCK_KEY_KEYID_SET = 0x01150302;
inline constexpr uint32_t VX_DCMD_CTRL_LOCK_KEY_VERIFY = 0x01150500;
inline constexpr uint32_t VX_DCMD_CTRL_LOCK_KEY_REKEY = 0x01150700;
inline constexpr uint32_t VX_DCMD_CTRL_LOCK_KEY_FROM_ESCROW = 0x01150800;
inline constexpr uint32_t VX_DCMD_CTRL_LOCK_KEY_DESTROY = 0x01150900;
inline constexpr uint32_t VX_DCMD_CTRL_POWER_MONITOR_GET = 0x01170300;
inline constexpr uint32_t VX_DCMD_CTRL_AEC_SET = 0x01180100;
inline constexpr uint32_t VX_DCMD_CTRL_AEC_GET = 0x01180200;
inline constexpr uint32_t VX_DCMD_CTRL_AEC_SETTINGS_GET = 0x01180300;
inline constexpr uint32_t VX_DCMD_CTRL_DOWNGRADE = 0x01190000;
inline constexpr uint32_t VX_DCMD_CTRL_IOV_PRIVATE_INFO_GET = 0x01190200;
inline constexpr uint32_t VX_DCMD_CTRL_FW_DEBUG_SET = 0x01190500;
inline constexpr uint32_t VX_DCMD_CTRL_HA_GET = 0x011A0100;
inline constexpr uint32_t VX_DCMD_CTRL_HA_SET = 0x011A0200;
inline constexpr uint32_t VX_DCMD_CTRL_MAINTENANCE_MODE_SET = 0x011B0100;
inline constexpr uint32_t VX_DCMD_CTRL_PERSONALITY_GET = 0x011C0100;
inline constexpr uint32_t VX_DCMD_CTRL_PERSONALITY_SET = 0x011C0200;
inline constexpr uint32_t VX_DCMD_CTRL_PROFILE_GET = 0x011C0300;
inline constexpr uint32_t VX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES = 0x01200100;
inline constexpr uint32_t VX_DCMD_CTRL_SNAPDUMP_SET_PROPERTIES = 0x01200200;
inline constexpr uint32_t VX_DCMD_CTRL_SNAPDUMP_GET_DATA = 0x01200300;
inline constexpr uint32_t VX_DCMD_CTRL_SNAPDUMP_DELETE = 0x01200400;
inline constexpr uint32_t VX_DCMD_CTRL_SNAPDUMP_TRIGGER = 0x01200600;
// In both the main and the private table, and without data in either.
inline constexpr uint32_t VX_DCMD_PD_STATE_SET_PRV = 0x0200E100;
inline constexpr uint32_t VX_DCMD_PD_GET_LIST = 0x02010000;
inline constexpr uint32_t VX_DCMD_PD_LIST_QUERY = 0x02010100;
inline constexpr uint32_t VX_DCMD_PD_GET_INFO = 0x02020000;
inline constexpr uint32_t VX_DCMD_PD_GET_SMART_INFO = 0x02020100;
inline constexpr uint32_t VX_DCMD_PD_ERROR_STATS = 0x02020200;
inline constexpr uint32_t VX_DCMD_PD_GET_INFO_EXT = 0x02020300;
inline constexpr uint32_t VX_DCMD_PD_INFO_QUERY = 0x02020400;
inline constexpr uint32_t VX_DCMD_PD_STATE_SET = 0x02030100;
// The row allows no data, like those of most start and abort commands here, so whatever tells the
// controller which drive is meant cannot travel in the data buffer.
inline constexpr uint32_t VX_DCMD_PD_REBUILD_START = 0x02040100;
inline constexpr uint32_t VX_DCMD_PD_REBUILD_ABORT = 0x02040200;
inline constexpr uint32_t VX_DCMD_PD_CLEAR_START = 0x02050100;
inline constexpr uint32_t VX_DCMD_PD_CLEAR_ABORT = 0x02050200;
inline constexpr uint32_t VX_DCMD_PD_GET_PROGRESS = 0x02060000;
inline constexpr uint32_t VX_DCMD_PD_LOCATE_START = 0x02070100;
inline constexpr uint32_t VX_DCMD_PD_LOCATE_STOP = 0x02070200;
inline constexpr uint32_t VX_DCMD_PD_MARK_MISSING = 0x02080100;
inline constexpr uint32_t VX_DCMD_PD_MISSING_REPLACE = 0x02080200;
inline constexpr uint32_t VX_DCMD_PD_REMOVAL_PREPARE = 0x02090100;
inline constexpr uint32_t VX_DCMD_PD_REMOVAL_UNDO = 0x02090200;
inline constexpr uint32_t VX_DCMD_PD_VALIDATION_CHECK = 0x020A0000;
inline constexpr uint32_t VX_DCMD_PD_COPYBACK_START = 0x020B0100;
inline constexpr uint32_t VX_DCMD_PD_COPYBACK_ABORT = 0x020B0200;
inline constexpr uint32_t VX_DCMD_PD_RECOVER_LOCKED = 0x020C0100;
inline constexpr uint32_t VX_DCMD_PD_REPROVISION = 0x020C0300;
inline constexpr uint32_t VX_DCMD_PD_SECURE_JBOD = 0x020C0500;
inline constexpr uint32_t VX_DCMD_PD_SPINUP = 0x020D0200;
inline constexpr uint32_t VX_DCMD_PD_REBUILD_SUSPEND_RESUME = 0x020E0100;
inline constexpr uint32_t VX_DCMD_PD_COPYBACK_SUSPEND_RESUME = 0x020E0200;
inline constexpr uint32_t VX_DCMD_PD_SECURE_ERASE_START = 0x020F0100;
inline constexpr uint32_t VX_DCMD_PD_SECURE_ERASE_ABORT = 0x020F0200;
inline constexpr uint32_t VX_DCMD_LD_GET_LIST = 0x03010000;
// The three list commands force different mailbox bytes: byte 0 for the plain list, byte 2 here
// and byte 0 for the extended query. The plain list also has a fixed length of 4104 bytes, while
// the two queries take the caller's.
inline constexpr uint32_t VX_DCMD_LD_LIST_QUERY = 0x03010100;
inline constexpr uint32_t VX_DCMD_LD_LIST_QUERY_EXT = 0x03010200;
inline constexpr uint32_t VX_DCMD_LD_GET_INFO = 0x03020000;
inline constexpr uint32_t VX_DCMD_LD_GET_SPAN_LIST = 0x03020200;
inline constexpr uint32_t VX_DCMD_LD_SET_PROPERTIES = 0x03040000;
inline constexpr uint32_t VX_DCMD_LD_REMOVE_BLOCKED_ACCESS = 0x03040010;
inline constexpr uint32_t VX_DCMD_LD_HIDE = 0x03040020;
inline constexpr uint32_t VX_DCMD_LD_UNHIDE = 0x03040030;
inline constexpr uint32_t VX_DCMD_LD_TRANSPORT_READY = 0x03040070;
inline constexpr uint32_t VX_DCMD_LD_TRANSPORT_CLEAR = 0x03040080;
inline constexpr uint32_t VX_DCMD_LD_CC_START = 0x03050100;
inline constexpr uint32_t VX_DCMD_LD_CC_ABORT = 0x03050200;
// Only the private table lists this opcode, so it has no row for a direct command of the main
// class.
inline constexpr uint32_t VX_DCMD_LD_SET_CONSISTENT_STATE = 0x0305E100;
inline constexpr uint32_t VX_DCMD_LD_INIT_START = 0x03060100;
inline constexpr uint32_t VX_DCMD_LD_INIT_ABORT = 0x03060200;
// Sends a fixed 136 bytes and has mailbox byte 4 forced to 1.
inline constexpr uint32_t VX_DCMD_LD_RECON_START = 0x03070100;
inline constexpr uint32_t VX_DCMD_LD_GET_SPECIFIC_INFO = 0x03080000;
// Has mailbox byte 5 forced to 1, the highest index in the tables, and moves no data.
inline constexpr uint32_t VX_DCMD_LD_DELETE = 0x03090000;
inline constexpr uint32_t VX_DCMD_LD_GET_ALLOWED_OPS = 0x030B0000;
inline constexpr uint32_t VX_DCMD_LD_MAKE_SECURE = 0x030C0000;
inline constexpr uint32_t VX_DCMD_LD_PRESERVED_CACHE_GET = 0x030D0000;
// Forces mailbox byte 2, while the matching read above forces byte 0; the two rows cannot be
// derived from each other.
inline constexpr uint32_t VX_DCMD_LD_PRESERVED_CACHE_CLEAR = 0x030D0100;
inline constexpr uint32_t VX_DCMD_LD_BBM_CLEAR = 0x030E0000;
inline constexpr uint32_t VX_DCMD_LD_BBM_LOG_GET = 0x030E0100;
// The largest default of the tables, 262152 bytes. A caller with a smaller buffer must give its
// length, since 0 asks for the full amount.
inline constexpr uint32_t VX_DCMD_LD_BBM_LOG_LIST_GET = 0x030E0200;
inline constexpr uint32_t VX_DCMD_LD_SNAPSHOT_QUERY = 0x030F0300;
inline constexpr uint32_t VX_DCMD_LD_SNAPSHOT_GET_INFO = 0x030F0800;
inline constexpr uint32_t VX_DCMD_LD_VIEW_GET_INFO = 0x030F0900;
inline constexpr uint32_t VX_DCMD_LD_VIEW_GET_LIST = 0x030F0A00;
inline constexpr uint32_t VX_DCMD_LD_SSC_TARGET_IDS_SET = 0x03100100;
inline constexpr uint32_t VX_DCMD_LD_SSC_TARGET_IDS_GET = 0x03100200;
inline constexpr uint32_t VX_DCMD_LD_BREAK_MIRROR = 0x03110100;
inline constexpr uint32_t VX_DCMD_LD_MIRROR_QUERY = 0x03110200;
inline constexpr uint32_t VX_DCMD_LD_JOIN_MIRROR = 0x03110300;
inline constexpr uint32_t VX_DCMD_LD_RECON_SUSPEND_RESUME = 0x03120100;
inline constexpr uint32_t VX_DCMD_LD_CC_SUSPEND_RESUME = 0x03120200;
inline constexpr uint32_t VX_DCMD_LD_SECURE_ERASE_START = 0x03130100;
inline constexpr uint32_t VX_DCMD_LD_SECURE_ERASE_ABORT = 0x03130200;
inline constexpr uint32_t VX_DCMD_LD_DISABLE_PI = 0x03140100;
inline constexpr uint32_t VX_DCMD_LD_VF_MAP_GET = 0x03150100;
// This read and its write below force mailbox byte 0; the two map commands force none.
inline constexpr uint32_t VX_DCMD_LD_VF_AFFILIATION_GET = 0x03150200;
inline constexpr uint32_t VX_DCMD_LD_VF_MAP_SET = 0x03150300;
inline constexpr uint32_t VX_DCMD_LD_VF_AFFILIATION_SET = 0x03150400;
inline constexpr uint32_t VX_DCMD_CFG_READ = 0x04010000;
// The counterpart of the configuration read: the same 872-byte default and forced mailbox byte 0,
// but towards the device. A longer configuration needs its true length from the caller, or only
// 872 bytes are sent.
inline constexpr uint32_t VX_DCMD_CFG_ADD = 0x04020000;
// Forces mailbox byte 1, as the foreign read, import and clear commands do; the foreign scan
// forces none.
inline constexpr uint32_t VX_DCMD_CFG_CLEAR = 0x04030000;
inline constexpr uint32_t VX_DCMD_CFG_MAKE_SPARE = 0x04040000;
inline constexpr uint32_t VX_DCMD_CFG_REMOVE_SPARE = 0x04050000;
inline constexpr uint32_t VX_DCMD_CFG_ARRAY_QUERY = 0x04060000;
inline constexpr uint32_t VX_DCMD_CFG_FOREIGN_SCAN = 0x04060100;
inline constexpr uint32_t VX_DCMD_CFG_FOREIGN_READ = 0x04060200;
inline constexpr uint32_t VX_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT = 0x04060300;
inline constexpr uint32_t VX_DCMD_CFG_FOREIGN_IMPORT = 0x04060400;
inline constexpr uint32_t VX_DCMD_CFG_FOREIGN_CLEAR = 0x04060500;
inline constexpr uint32_t VX_DCMD_CFG_GET_ALLOWED_OPS = 0x04070000;
inline constexpr uint32_t VX_DCMD_CFG_AUTO_CONFIG_PARAMS = 0x04070100;
inline constexpr uint32_t VX_DCMD_CFG_MAKE_EPD = 0x04070200;
inline constexpr uint32_t VX_DCMD_BBU_GET_STATUS = 0x05010000;
inline constexpr uint32_t VX_DCMD_BBU_GET_CAPACITY_INFO = 0x05020000;
inline constexpr uint32_t VX_DCMD_BBU_GET_DESIGN_INFO = 0x05030000;
inline constexpr uint32_t VX_DCMD_BBU_LEARN = 0x05040000;
inline constexpr uint32_t VX_DCMD_BBU_GET_PROPERTIES = 0x05050100;
inline constexpr uint32_t VX_DCMD_BBU_SET_PROPERTIES = 0x05050200;
inline constexpr uint32_t VX_DCMD_BBU_SLEEP = 0x05060100;
inline constexpr uint32_t VX_DCMD_BBU_SEAL = 0x05060200;
inline constexpr uint32_t VX_DCMD_BBU_MODES_GET = 0x05070100;
inline constexpr uint32_t VX_DCMD_BBU_MODE_DATA_GET = 0x05070200;
inline constexpr uint32_t VX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS = 0x07010000;
inline constexpr uint32_t VX_DCMD_SAS_CONFIG_GET_MUX_INFO = 0x07020100;
inline constexpr uint32_t VX_DCMD_SAS_CONFIG_SET_MUX_INFO = 0x07020200;
inline constexpr uint32_t VX_DCMD_SAS_CONFIG_GET_CONNECTORS = 0x07030000;
inline constexpr uint32_t VX_DCMD_SAS_CONFIG_PAGE = 0x07040000;
inline constexpr uint32_t VX_DCMD_SAS_CONFIG_SET_LINK_SPEED = 0x07050000;
inline constexpr uint32_t VX_DCMD_ENCL_GET_LIST = 0x09010000;
inline constexpr uint32_t VX_DCMD_DPM_GET_CONFIG = 0x0A010000;
inline constexpr uint32_t VX_DCMD_DPM_GET_DATA = 0x0A020000;
inline constexpr uint32_t VX_DCMD_DPM_SET_STATE = 0x0A030000;
inline constexpr uint32_t VX_DCMD_OOB_SET_INFO = 0x0B050000;
inline constexpr uint32_t VX_DCMD_OOB_GET_INFO = 0x0B060000;
inline constexpr uint32_t VX_DCMD_PCIE_GET_LANE_CONNECTIONS = 0x0C010000;
inline constexpr uint32_t VX_DCMD_PCIE_LINK_CONFIG_GET = 0x0C020000;
inline constexpr uint32_t VX_DCMD_PCIE_LINK_CONFIG_SET = 0x0C030000;
inline constexpr uint32_t VX_DCMD_PCIE_SET_LANE_SPEED = 0x0C040000;
// From here on the numbers are driver commands, found by findDriverCommand alone.
inline constexpr uint32_t VX_DRIVER_CTRL_VERSION_GET = 0xF0010100;
inline constexpr uint32_t VX_DRIVER_CTRL_INFO_GET = 0xF0010200;
inline constexpr uint32_t VX_DRIVER_CTRL_PROBE = 0xF0020300;
inline constexpr uint32_t VX_DRIVER_CTRL_RTT_LOG_READ = 0xF0020B00;
inline constexpr uint32_t VX_DRIVER_CTRL_RTT_PARAMS_RW = 0xF0020C00;

// Data direction of a request, as two bits (placed in bits 3 and 4 of the flags word).
inline constexpr uint8_t kDirNone = 0;
// Bit 0 of the pair: shifted into place it is 1 << 3, or 0x08 in the flags word.
inline constexpr uint8_t kDirToDevice = 1;
// Bit 1 of the pair: 2 << 3, or 0x10 in the flags word.
inline constexpr uint8_t kDirFromDevice = 2;
// Both bits together, 1 | 2, giving 0x18 in the flags word. The values are therefore a bit set,
// and a test for one direction should mask its bit, not compare for equality.
inline constexpr uint8_t kDirBoth = 3;

// Data length answered for an opcode that no table lists.
inline constexpr uint32_t kUnlistedDataLength = 65535;

// One table row: what a request's opcode settles about its data and mailbox. The tables fill it by
// position, so a field moved or inserted here shifts the meaning of every row.
struct DcmdOpcodeInfo {
  // The search key; rows of a table ascend by it and it occurs once in each.
  uint32_t opcode;
  // With 1024 here and callerLength set, a caller's 0 gives 1024 and 200 gives 200; with
  // callerLength clear both give 1024.
  uint32_t dataLength;   // answered when the caller gave 0, or always unless callerLength
  bool callerLength;     // a non-zero length from the caller replaces dataLength
  uint8_t direction;     // kDir...
  // An index counted from 0, so 0 is a real byte and the test for "none" must be against -1. The
  // tables use 0, 1, 2, 4 and 5; the type has to stay signed.
  int8_t mailboxByte;    // byte forced to 1, or -1
};

// Row of the main table (DcmdVkiDpParams), the private table (DcmdVkiDpPrvParams) or the
// driver-command table (DriverVkiDPParams); null for an opcode the table does not list.
const DcmdOpcodeInfo *findDcmdOpcode(uint32_t opcode);
// Does not look in the main table on a miss, so null can still mean an opcode that findDcmdOpcode
// knows.
const DcmdOpcodeInfo *findDcmdPrvOpcode(uint32_t opcode);
const DcmdOpcodeInfo *findDriverCommand(uint32_t code);

// The rows of each table, in opcode order (for checks of the tables themselves).
struct DcmdOpcodeTable {
  // Points at the constant table itself, not at a copy; the receiver must not delete it.
  const DcmdOpcodeInfo *rows;
  // Number of rows, not bytes; valid indexes run from 0 to count - 1.
  unsigned count;
};
DcmdOpcodeTable dcmdOpcodeTable();
DcmdOpcodeTable dcmdPrvOpcodeTable();
DcmdOpcodeTable driverCommandTable();
