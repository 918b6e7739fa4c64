// The library's command interface: one entry per copy (IT and IR3), each taking one 40-byte
// command block and answering one 32-bit status. The caller owns the block and its data
// buffer; the library keeps no pointer to either after the call. The system reaches the
// library only through these entries (access/, the library transport).
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/vki/vx_evt.h"

using TL_STATUS = uint32_t;

// --- The command block --------------------------------------------------------------------

struct TL_LIB_CMD_PARAM_S {
  uint8_t cmdType;      // 0: TL_CMD_TYPE
  uint8_t cmd;          // 1: the command within its type
  uint16_t reserved;    // 2: no command reads it (the transport's first TL_INIT_LIB sets 1)
  uint32_t ctrlId;      // 4: from TL_CTRL_LIST_S; system commands ignore it
  uint16_t devId;       // 8: drive or enclosure device id
  uint16_t targetId;    // 10: RAID volume target id
  uint8_t reserved_12[4];
  union {               // 16: the command's parameters
    uint8_t cmdParam_1b[8];
    uint16_t cmdParam_2b[4];
    uint32_t cmdParam_4b[2];
    uint64_t cmdParam_8b;
    void *cmdParam_ptr;
  };
  uint32_t operation;   // 24: TL_PSOC_OPERATION's selector
  uint32_t dataSize;    // 28: bytes at pData
  void *pData;          // 32: the record returned or sent
};

static_assert(sizeof(void *) == 8, "the command block is laid out for 64-bit pointers");
static_assert(sizeof(TL_LIB_CMD_PARAM_S) == 40, "the command block is 40 bytes");
static_assert(offsetof(TL_LIB_CMD_PARAM_S, ctrlId) == 4, "ctrlId at 4");
static_assert(offsetof(TL_LIB_CMD_PARAM_S, devId) == 8, "device id at 8");
static_assert(offsetof(TL_LIB_CMD_PARAM_S, targetId) == 10, "target id at 10");
static_assert(offsetof(TL_LIB_CMD_PARAM_S, cmdParam_1b) == 16, "parameters at 16");
static_assert(offsetof(TL_LIB_CMD_PARAM_S, operation) == 24, "operation at 24");
static_assert(offsetof(TL_LIB_CMD_PARAM_S, dataSize) == 28, "dataSize at 28");
static_assert(offsetof(TL_LIB_CMD_PARAM_S, pData) == 32, "pData at 32");

// Command types (cmdType). 5 and values above 8 are not used.
enum TL_CMD_TYPE : uint8_t {
  TL_SYSTEM_CMD_TYPE = 0,
  TL_CTRL_CMD_TYPE = 1,
  TL_PD_CMD_TYPE = 2,
  TL_LD_CMD_TYPE = 3,     // IR3 copy only
  TL_CONFIG_CMD_TYPE = 4, // IR3 copy only
  TL_PASSTHRU_CMD_TYPE = 6,
  TL_EVENT_CMD_TYPE = 7,
  TL_ENCL_CMD_TYPE = 8,
};

// System commands.
inline constexpr uint8_t TL_INIT_LIB = 0;
inline constexpr uint8_t TL_REGISTER_AEN = 1;
inline constexpr uint8_t TL_UNREGISTER_AEN = 2;
inline constexpr uint8_t TL_GET_CTRL_LIST = 3;
inline constexpr uint8_t TL_GET_LIB_VERSION = 4;
inline constexpr uint8_t TL_GET_SYSTEM_HEALTH = 5;
inline constexpr uint8_t TL_GET_LIB_PARAMS = 6;
inline constexpr uint8_t TL_SET_LIB_PARAMS = 7;
inline constexpr uint8_t TL_GET_PARTITION_INFO = 8;
inline constexpr uint8_t TL_EXIT_LIB = 9;
inline constexpr uint8_t TL_GET_PARTITION_INFO_EXT = 11; // IR3
inline constexpr uint8_t TL_GET_LIB_VERSION_EXT = 12;    // IT

// Controller commands.
inline constexpr uint8_t TL_GET_CTRL_INFO = 0;
inline constexpr uint8_t TL_GET_CTRL_PROP = 1;
inline constexpr uint8_t TL_FLASH_CTRL = 3;
inline constexpr uint8_t TL_GET_PD_LIST = 4;
inline constexpr uint8_t TL_GET_ENCL_LIST = 5;
inline constexpr uint8_t TL_GET_TOPOLOGY = 6;
inline constexpr uint8_t TL_GET_PCI_INFO = 11;
inline constexpr uint8_t TL_GET_LD_DRIVE_MAP = 12;  // IR3
inline constexpr uint8_t TL_GET_LD_LIST = 13;       // IR3
inline constexpr uint8_t TL_GET_DRIVER_INFO = 19;
inline constexpr uint8_t TL_GET_CTRL_HEALTH = 20;
inline constexpr uint8_t TL_GET_DRIVE_MAP_INFO = 21;
inline constexpr uint8_t TL_GET_ALL_LDS_ALLOWED_OPERATION = 23; // IR3
inline constexpr uint8_t TL_RESET_CTRL = 26;
inline constexpr uint8_t TL_DIAG_FIRST = 27; // diagnostic buffers and triggers, IR3
inline constexpr uint8_t TL_DIAG_LAST = 43;
inline constexpr uint8_t TL_UPLOAD_CTRL_IMAGE = 44;
inline constexpr uint8_t TL_CLEAR_CTRL_FLASH = 45;     // IT
inline constexpr uint8_t TL_CTRL_UNSUPPORTED_46 = 46;  // IT
inline constexpr uint8_t TL_CTRL_UNSUPPORTED_47 = 47;  // IT
inline constexpr uint8_t TL_PSOC_OPERATION = 49;       // IT

// Drive commands.
inline constexpr uint8_t TL_GET_PD_INFO = 0;
inline constexpr uint8_t TL_MAKE_PD_ONLINE = 1;   // IR3
inline constexpr uint8_t TL_MAKE_PD_OFFLINE = 2;  // IR3
inline constexpr uint8_t TL_START_PD_REBUILD = 5; // IR3
inline constexpr uint8_t TL_GET_PD_PROGRESS = 7;  // IR3
inline constexpr uint8_t TL_START_LOCATE_PD = 8;
inline constexpr uint8_t TL_STOP_LOCATE_PD = 9;
inline constexpr uint8_t TL_MAKE_HOT_SPARE = 10;   // IR3
inline constexpr uint8_t TL_REMOVE_HOT_SPARE = 13; // IR3
inline constexpr uint8_t TL_GET_LD_OF_PD = 16;     // IR3
inline constexpr uint8_t TL_GET_PD_ALLOWED_OPERATION = 20;

// RAID volume commands (IR3).
inline constexpr uint8_t TL_GET_LD_INFO = 0;
inline constexpr uint8_t TL_GET_LD_PROPERTIES = 1;
inline constexpr uint8_t TL_SET_LD_PROPERTIES = 2;
inline constexpr uint8_t TL_DELETE_LD = 3;
inline constexpr uint8_t TL_START_LOCATE_LD = 4;
inline constexpr uint8_t TL_STOP_LOCATE_LD = 5;
inline constexpr uint8_t TL_START_CC = 6;
inline constexpr uint8_t TL_STOP_CC = 7;
inline constexpr uint8_t TL_GET_LD_PROGRESS = 8;
inline constexpr uint8_t TL_GET_PD_IN_LD = 11;
inline constexpr uint8_t TL_START_RECON = 12;
inline constexpr uint8_t TL_GET_RECON_PROGRESS = 13;
inline constexpr uint8_t TL_GET_LD_ALLOWED_OPERATION = 14;

// Configuration commands (IR3).
inline constexpr uint8_t TL_READ_CONFIG = 0;
inline constexpr uint8_t TL_ADD_CONFIG = 1;
inline constexpr uint8_t TL_CLEAR_CONFIG = 2;
inline constexpr uint8_t TL_SCAN_FOREIGN_CONFIG = 3;
inline constexpr uint8_t TL_READ_FOREIGN_CONFIG = 4;
inline constexpr uint8_t TL_READ_CONFIG_AFTER_IMPORT = 5;
inline constexpr uint8_t TL_IMPORT_FOREIGN_CONFIG = 6;
inline constexpr uint8_t TL_CLEAR_FOREIGN_CONFIG = 7;
inline constexpr uint8_t TL_GET_ARRAY_INFO = 8;
inline constexpr uint8_t TL_GET_CONFIG_ALLOWED_OPERATION = 9;

// Pass-through commands.
inline constexpr uint8_t TL_SCSI_PASSTHRU = 0;
inline constexpr uint8_t TL_SMP_PASSTHRU = 1;
inline constexpr uint8_t TL_STP_PASSTHRU = 2;
inline constexpr uint8_t TL_DCMD_PASSTHRU = 3;
inline constexpr uint8_t TL_NVME_ENCAP_PASSTHRU = 4; // IT

// Event commands.
inline constexpr uint8_t TL_GET_EVENT_SEQUENCE_INFO = 0;
inline constexpr uint8_t TL_GET_EVENT_DETAILS = 1;
inline constexpr uint8_t TL_CLEAR_EVENT_LOG = 2;

// Enclosure commands.
inline constexpr uint8_t TL_GET_ENCL_CONFIG = 0;
inline constexpr uint8_t TL_GET_ENCL_STATUS = 1;
inline constexpr uint8_t TL_SET_ENCL_ELEMENT = 2;
inline constexpr uint8_t TL_LOCATE_ENCL = 3;
inline constexpr uint8_t TL_SHUTDOWN_ENCL = 4;
inline constexpr uint8_t TL_GET_ENCL_STATUS_EX = 5;

// --- Statuses -----------------------------------------------------------------------------

inline constexpr TL_STATUS TL_SUCCESS = 0;
inline constexpr TL_STATUS TL_ERR_AEN_NOT_INITIALIZED = 0x8001;
inline constexpr TL_STATUS TL_ERR_WMI_CONNECT = 0x8003;
inline constexpr TL_STATUS TL_ERR_AEN_REGISTER = 0x8004;
inline constexpr TL_STATUS TL_ERR_AEN_INVALID_ID = 0x8005;
inline constexpr TL_STATUS TL_ERR_COM_INIT = 0x8006;
inline constexpr TL_STATUS TL_ERR_DEVICE_BUSY = 0x8009;
inline constexpr TL_STATUS TL_ERR_INVALID_CTRL = 0x800A;
inline constexpr TL_STATUS TL_ERR_NULL_DATA_PTR = 0x800B;
inline constexpr TL_STATUS TL_ERR_INCORRECT_DATA_SIZE = 0x800C;
inline constexpr TL_STATUS TL_ERR_CMD_NOT_SUPPORTED = 0x800D;
inline constexpr TL_STATUS TL_ERR_INVALID_CMD = 0x800E;
inline constexpr TL_STATUS TL_ERR_MEMORY_ALLOC_FAILED = 0x8015;
inline constexpr TL_STATUS TL_ERR_IOCTL_FAILED = 0x8017;
inline constexpr TL_STATUS TL_ERR_INVALID_PARAM = 0x8019;
inline constexpr TL_STATUS TL_ERR_LIB_NOT_INITIALIZED = 0x801A;
inline constexpr TL_STATUS TL_ERR_FEWER_OS_DISKS = 0x801C;
inline constexpr TL_STATUS TL_ERR_AEN_NO_CTRL = 0x801D;
inline constexpr TL_STATUS TL_ERR_READ_FAILED = 0x8023;
inline constexpr TL_STATUS TL_ERR_MUTEX_DESTROY_FAILED = 0x8025;
inline constexpr TL_STATUS TL_ERR_MUTEX_RELEASE_FAILED = 0x8026;
inline constexpr TL_STATUS TL_ERR_MUTEX_ACQUIRE_FAILED = 0x8027;
inline constexpr TL_STATUS TL_ERR_WMI_CONTEXT = 0x802A;
inline constexpr TL_STATUS TL_ERR_PORT_ACCESS_DENIED = 0x802B;
inline constexpr TL_STATUS TL_ERR_PSOC_PARAM = 0x8037;
inline constexpr TL_STATUS TL_ERR_NO_SLOT_COUNT = 0x8042;
inline constexpr TL_STATUS TL_ERR_INVALID_DIRECTION = 0x8104;
inline constexpr TL_STATUS TL_ERR_CANNOT_LOCATE = 0x8107;
inline constexpr TL_STATUS TL_ERR_INVALID_CONFIG_PAGE = 0x8111;
inline constexpr TL_STATUS TL_ERR_IMAGE_NOT_PRESENT = 0x8128;
// Statuses of adapters in a state the library cannot work with (answered by no library
// command yet): recoverable, and invalid or tampered beyond recovery.
inline constexpr TL_STATUS TL_ERR_CTRL_INVALID_STATE = 0x8135;
inline constexpr TL_STATUS TL_ERR_CTRL_TAMPERED = 0x8161;
inline constexpr TL_STATUS TL_ERR_NO_DEVICE = 0x820C;
// Firmware download and flash maintenance.
inline constexpr TL_STATUS TL_ERR_FLASH_RESET_REQUIRED = TL_ERR_INVALID_PARAM; // 0x8019 (IT)
inline constexpr TL_STATUS TL_ERR_FLASH_KIND_NOT_ALLOWED = 0x8044;
inline constexpr TL_STATUS TL_ERR_IMAGE_CHECKSUM = 0x8109;
inline constexpr TL_STATUS TL_ERR_IMAGE_PRODUCT_ID = 0x810A;
inline constexpr TL_STATUS TL_ERR_IMAGE_NVDATA = 0x810B;
inline constexpr TL_STATUS TL_ERR_BIOS_SIGNATURE = 0x810C;
inline constexpr TL_STATUS TL_ERR_BIOS_CHECKSUM = 0x810D;
inline constexpr TL_STATUS TL_ERR_BIOS_IMAGE = 0x810E; // code type, device or structure offset
inline constexpr TL_STATUS TL_ERR_IMAGE_NOT_FOR_CTRL = 0x810F;
// A BIOS-region download with nothing to write: the image brought nothing and the flash holds
// nothing to keep.
inline constexpr TL_STATUS TL_BIOS_NOTHING_TO_WRITE = 1;
inline constexpr TL_STATUS TL_ERR_FW_DOWNGRADE = 0x8113;
inline constexpr TL_STATUS TL_ERR_CLEAN_FLAGS = 0x8146;
inline constexpr TL_STATUS TL_ERR_ERASE_OPTION = 0x8148;
inline constexpr TL_STATUS TL_ERR_IR_FW_ON_IT = 0x8149;
inline constexpr TL_STATUS TL_ERR_IMAGE_SIGNATURE = 0x8155;
inline constexpr TL_STATUS TL_ERR_EXT_IMAGE_NOT_FOUND = 0x8158;
inline constexpr TL_STATUS TL_ERR_POWER_CYCLE_REQUIRED = 0x8160;
// The manufacturing pages could not be saved before a downgrade, or not written back after it
// (the backup file of the run then stays, holding them).
inline constexpr TL_STATUS TL_ERR_MAN_PAGES_SAVE = 0x8162;
inline constexpr TL_STATUS TL_ERR_MAN_PAGES_RESTORE = 0x8163;
// An MPI request that completed with an IOC status error: this bit OR the status.
inline constexpr TL_STATUS TL_ERR_IOC_STATUS_BASE = 0x4000;
// A SCSI command that stayed busy (not ready, unit attention) through all its retries (IT).
inline constexpr TL_STATUS TL_ERR_SCSI_BUSY = 0x404C;
// A configuration read refused because the adapter is not ready yet (IT copy).
inline constexpr TL_STATUS TL_STATUS_IOC_NOT_READY = 0xF0001;

// --- Records of the library's own ---------------------------------------------------------

inline constexpr uint32_t TL_MAX_CONTROLLERS = 64;

// Controller list (0/0, 0/3): the count, then the ids in table order.
struct TL_CTRL_LIST_S {
  uint32_t count;                      // only the low 16 bits are written
  uint32_t ctrlId[TL_MAX_CONTROLLERS]; // bits 0-23 the slot, 24-31 the copy's family byte
};
static_assert(sizeof(TL_CTRL_LIST_S) == 260, "controller list is 260 bytes");

// Library version (0/4): two zero-terminated texts.
struct TL_LIB_VERSION_S {
  char major[7]; // 0
  char minor[8]; // 7
};
static_assert(sizeof(TL_LIB_VERSION_S) == 15, "library version is 15 bytes");

// Library version, extended (0/12, IT copy): seven 4-byte texts.
struct TL_LIB_VERSION_EXT_S {
  char part[7][4];
};
static_assert(sizeof(TL_LIB_VERSION_EXT_S) == 28, "extended library version is 28 bytes");

#pragma pack(push, 1)

// Library parameters (0/6, 0/7).
struct TL_LIB_PARAMS_S {
  uint8_t debugLevel;        // 0: 0, 1 or 2
  uint8_t flags;             // 1: bit 0 overwrite the old debug file at start-up
  uint8_t reserved_2[7];
  char debugDir[2048];       // 9: zero-terminated
  uint16_t maxDrvrBufSize;   // 2057 (IT)
  uint16_t vendorId;         // 2059 (IT)
  uint32_t deviceIdCount;    // 2061 (IT)
  uint16_t deviceIds[10];    // 2065 (IT)
  uint16_t enclosurePolling; // 2085 (IT)
  uint16_t uploadSize;       // 2087 (IT)
  uint8_t reserved_2089[480];
};

// The command input of TL_DCMD_PASSTHRU (6/3): an emulated firmware command.
struct TL_DCMD_INPUT_S {
  uint32_t dataTransferLength; // 0: bytes at pData
  uint32_t opcode;             // 4
  uint8_t args[20];            // 8
  void *pData;                 // 28: the reply, or the request record of the page opcode
};

// Health of one enclosure: counters of power supplies, fans, temperature sensors and SIMs;
// counter k-1 of a group counts the elements of status code k (1 to 7).
struct TL_ENCL_HEALTH_S {
  uint16_t counter[4][8];
};

// Controller health (1/20).
struct TL_CTRL_HEALTH_S {
  uint16_t optimalLds;   // 0
  uint16_t degradedLds;  // 2
  uint16_t offlineLds;   // 4
  uint16_t reserved_6;
  uint16_t pdCount;      // 8
  uint16_t predFailPds;  // 10
  uint16_t failedPds;    // 12
  uint16_t enclCount;    // 14
  TL_ENCL_HEALTH_S encl[32]; // 16
  uint8_t reserved_2064[4];
  uint16_t uncorrectableMemErrors; // 2068
};

// System health (0/5): the count (a u16 in a u32), then one record per controller.
struct TL_SYSTEM_HEALTH_S {
  uint32_t count;
  TL_CTRL_HEALTH_S ctrl[TL_MAX_CONTROLLERS];
};

struct TL_AEN_CALLBACK_DATA_S;
// A client's event callback; its result is only logged.
using TL_AEN_CALLBACK = uint32_t (*)(TL_AEN_CALLBACK_DATA_S *data);

// Event registration (0/1): the controllers and what of their events is wanted.
struct TL_REG_AEN_ENTRY_S {
  uint32_t ctrlId;      // 0
  uint16_t locale;      // 4: VX_EVT_DETAIL locale bits wanted; 0xFFFF all
  uint8_t reserved;     // 6
  int8_t eventClass;    // 7: the lowest class wanted
  uint32_t startSeqNum; // 8: the first firmware-log sequence number wanted
};

struct TL_REG_AEN_INPUT_S {
  uint32_t count;                             // 0: entries that follow, 0 to 64
  TL_REG_AEN_ENTRY_S entry[TL_MAX_CONTROLLERS]; // 4
  TL_AEN_CALLBACK pFunc;                      // 772: null only for the library's own
};

// The registration's result (in pData).
struct TL_REG_AEN_OUTPUT_S {
  uint32_t regCtrlCount;                 // 0: controllers registered
  uint32_t ctrlId[TL_MAX_CONTROLLERS];   // 4: in input order, the rest 0
  uint32_t regId;                        // 260: the registration's id
};

// One event handed to a callback; valid only during the call.
struct TL_AEN_CALLBACK_DATA_S {
  uint16_t status;        // 0: 0, or the status of a failed read (the rest then means nothing)
  uint8_t source;         // 2: TL_AEN_SOURCE_*
  uint8_t reserved;       // 3
  uint32_t ctrlId;        // 4
  uint32_t regId;         // 8
  VX_EVT_DETAIL evtDetail; // 12
};

#pragma pack(pop)

// The registration id of the library's own registration (no callback).
inline constexpr uint32_t TL_INTERNAL_REG_ID = 0xFFFFFFFE;
// Sources of a delivered event.
inline constexpr uint8_t TL_AEN_SOURCE_FIRMWARE_LOG = 0;
inline constexpr uint8_t TL_AEN_SOURCE_DRIVER = 1;
inline constexpr uint8_t TL_AEN_SOURCE_LIBRARY = 3;

static_assert(sizeof(TL_REG_AEN_ENTRY_S) == 12, "a registration entry is 12 bytes");
static_assert(sizeof(TL_REG_AEN_INPUT_S) == 780, "the registration request is 780 bytes");
static_assert(offsetof(TL_REG_AEN_INPUT_S, pFunc) == 772, "the callback at 772");
static_assert(sizeof(TL_REG_AEN_OUTPUT_S) == 264, "the registration result is 264 bytes");
static_assert(offsetof(TL_REG_AEN_OUTPUT_S, regId) == 260, "the registration id at 260");
static_assert(sizeof(TL_AEN_CALLBACK_DATA_S) == 268, "the callback record is 268 bytes");
static_assert(offsetof(TL_AEN_CALLBACK_DATA_S, evtDetail) == 12, "the event at 12");

static_assert(sizeof(TL_LIB_PARAMS_S) == 2569, "library parameters are 2569 bytes");
static_assert(offsetof(TL_LIB_PARAMS_S, debugDir) == 9, "debug directory at 9");
static_assert(offsetof(TL_LIB_PARAMS_S, maxDrvrBufSize) == 2057, "MAXDRVRBUFSIZE at 2057");
static_assert(offsetof(TL_LIB_PARAMS_S, vendorId) == 2059, "VENDORID at 2059");
static_assert(offsetof(TL_LIB_PARAMS_S, deviceIdCount) == 2061, "DEVICEIDS count at 2061");
static_assert(offsetof(TL_LIB_PARAMS_S, deviceIds) == 2065, "DEVICEIDS at 2065");
static_assert(offsetof(TL_LIB_PARAMS_S, enclosurePolling) == 2085, "ENCLOSUREPOLLING at 2085");
static_assert(offsetof(TL_LIB_PARAMS_S, uploadSize) == 2087, "UPLOADSIZE at 2087");
static_assert(sizeof(TL_DCMD_INPUT_S) == 36, "emulated firmware command input is 36 bytes");
static_assert(offsetof(TL_DCMD_INPUT_S, opcode) == 4, "opcode at 4");
static_assert(offsetof(TL_DCMD_INPUT_S, args) == 8, "arguments at 8");
static_assert(offsetof(TL_DCMD_INPUT_S, pData) == 28, "data pointer at 28");
static_assert(sizeof(TL_ENCL_HEALTH_S) == 64, "enclosure health is 64 bytes");
static_assert(sizeof(TL_CTRL_HEALTH_S) == 2070, "controller health is 2070 bytes");
static_assert(offsetof(TL_CTRL_HEALTH_S, pdCount) == 8, "drive count at 8");
static_assert(offsetof(TL_CTRL_HEALTH_S, enclCount) == 14, "enclosure count at 14");
static_assert(offsetof(TL_CTRL_HEALTH_S, encl) == 16, "enclosure records from 16");
static_assert(offsetof(TL_CTRL_HEALTH_S, uncorrectableMemErrors) == 2068, "memory errors at 2068");
static_assert(sizeof(TL_SYSTEM_HEALTH_S) == 132484, "system health is 132484 bytes");
static_assert(offsetof(TL_SYSTEM_HEALTH_S, ctrl) == 4, "controller records from 4");

// Sizes the entries check that no record above names.
inline constexpr uint32_t TL_DRIVER_INFO_SIZE = 112; // VX_DRV_VERSION_INFO
inline constexpr uint32_t TL_PCI_INFO_SIZE = 112;    // VX_DRV_PCI_INFO
inline constexpr uint32_t TL_CTRL_INFO_SIZE = 2384;  // VX_CTRL_INFO
inline constexpr uint32_t TL_CTRL_PROP_SIZE = 64;    // VX_CTLR_PROP

// --- The entries --------------------------------------------------------------------------

// The IT copy and the IR3 copy. Synchronous: the command runs on the caller's thread.
TL_STATUS ProcessLibCommandIT(TL_LIB_CMD_PARAM_S *plcp);
TL_STATUS ProcessLibCommandIR3(TL_LIB_CMD_PARAM_S *plcp);

using TL_ENTRY = TL_STATUS (*)(TL_LIB_CMD_PARAM_S *);

// The entry a library name binds: "tarnlibit" the IT copy, "tarnlibir-3" the IR3 copy; null
// for any other name.
TL_ENTRY tarnlibEntryByName(const char *libraryName);
