// The library's command interface: one entry per copy (IT and IR3), each taking one 40-byte
// command block and answering one 32-bit status. The caller owns the block and its data
// buffer; the library keeps no pointer to either after the call. The system reaches the
// library only through these entries (access/, the library transport).
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/tarnlib/commands.h"
#include "wire/tarnlib/statuses.h"
#include "wire/vki/vx_evt.h"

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

// The command types and commands are the rows of wire/tarnlib/commands.def, the statuses
// those of wire/tarnlib/statuses.def.

// --- Records of the library's own ---------------------------------------------------------

inline constexpr uint32_t TL_MAX_CONTROLLERS = 64;

// TL_INIT_LIB's first parameter byte (cmdParam_1b[0]): the caller reads only a summary of
// the adapters (their controller records and PCI records): the drives' monitor records and
// the library's own event registration wait for the first command that needs them.
inline constexpr uint8_t TL_INIT_FOR_SUMMARY = 0x01;
// TL_INIT_LIB again to a copy started for a summary: the start is completed as it stands (the
// drives' monitor records and the event registration), its drive caches kept. Asked by a caller
// that numbers the adapters right after the start and finds the one it addresses in this copy,
// having asked nothing of it meanwhile but the summary's reads.
inline constexpr uint8_t TL_INIT_COMPLETE_START = 0x02;
// TL_INIT_LIB again to a copy started for a summary, by a caller whose every later command
// until the copy shuts down asks one adapter's summary (its records, its drives' records and
// what its drives answer, changing nothing): the start takes the drives' monitor records, with
// the reads a whole start sends the drives, and leaves out the event registration, which no
// such command needs.
inline constexpr uint8_t TL_INIT_SUMMARY_RUN = 0x04;

// Controller list (TL_INIT_LIB, TL_GET_CTRL_LIST): the count, then the ids in table order.
struct TL_CTRL_LIST_S {
  uint32_t count;                      // only the low 16 bits are written
  uint32_t ctrlId[TL_MAX_CONTROLLERS]; // bits 0-23 the slot, 24-31 the copy's family byte
};
static_assert(sizeof(TL_CTRL_LIST_S) == 260, "controller list is 260 bytes");

// Library version (TL_GET_LIB_VERSION): two zero-terminated texts.
struct TL_LIB_VERSION_S {
  char major[7]; // 0
  char minor[8]; // 7
};
static_assert(sizeof(TL_LIB_VERSION_S) == 15, "library version is 15 bytes");

// Library version, extended (TL_GET_LIB_VERSION_EXT, IT copy): seven 4-byte texts.
struct TL_LIB_VERSION_EXT_S {
  char part[7][4];
};
static_assert(sizeof(TL_LIB_VERSION_EXT_S) == 28, "extended library version is 28 bytes");

#pragma pack(push, 1)

// Library parameters (TL_GET_LIB_PARAMS, TL_SET_LIB_PARAMS).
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

// The command input of TL_DCMD_PASSTHRU: an emulated firmware command.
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

// Controller health (TL_GET_CTRL_HEALTH).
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

// System health (TL_GET_SYSTEM_HEALTH): the count (a u16 in a u32), then one record per controller.
struct TL_SYSTEM_HEALTH_S {
  uint32_t count;
  TL_CTRL_HEALTH_S ctrl[TL_MAX_CONTROLLERS];
};

struct TL_AEN_CALLBACK_DATA_S;
// A client's event callback; its result is only logged.
using TL_AEN_CALLBACK = uint32_t (*)(TL_AEN_CALLBACK_DATA_S *data);

// Event registration (TL_REGISTER_AEN): the controllers and what of their events is wanted.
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

// --- The pass-through records -------------------------------------------------------------

// The records of TL_SCSI_PASSTHRU, TL_SMP_PASSTHRU, TL_STP_PASSTHRU and TL_NVME_ENCAP_PASSTHRU:
// the caller's, little-endian, with their data inline after a fixed head.
#pragma pack(push, 1)

// Directions of a pass-through record.
inline constexpr uint8_t TL_DIR_NONE = 0;
inline constexpr uint8_t TL_DIR_WRITE = 1;
inline constexpr uint8_t TL_DIR_READ = 2;
inline constexpr uint8_t TL_DIR_INVALID = 3;

// SCSI pass-through record: this 64-byte head, then dataSize bytes.
struct TL_SCSI_PASSTHRU_S {
  uint16_t device;      // 0: in, the device id; the command puts the target id (IR3: the
                        //    RAID physical disk number for a volume member) here
  uint8_t readControl;  // 2: a read carries the READ control only when this is 0 or 1
  uint8_t lun;          // 3: LUN byte 1
  uint8_t direction;    // 4: TL_DIR_*
  uint8_t reserved_5[3];
  uint16_t timeout;     // 8: seconds
  uint8_t scsiStatus;   // 10: out
  uint8_t cdbLength;    // 11: at most 16
  uint8_t cdb[16];      // 12
  uint8_t senseData[32]; // 28: out, when the reply carries autosense
  uint32_t dataSize;    // 60: in, the data length; out, the count after an underrun
  uint8_t data[1];      // 64: dataSize bytes
};

// SATA (STP) pass-through record: this 40-byte head, then statusLength returned status
// bytes, then dataSize bytes.
struct TL_STP_PASSTHRU_S {
  uint8_t device;        // 0: in, the device id; the command puts the target id's low byte
  uint8_t direction;     // 1: TL_DIR_*
  uint8_t timeout;       // 2: seconds
  uint8_t reserved_3;
  uint16_t flags;        // 4: the request's pass-through flags
  uint8_t reserved_6[2];
  uint8_t commandFis[20]; // 8
  uint8_t sasStatus;     // 28: out
  uint8_t reserved_29[3];
  uint32_t statusLength; // 32: reply bytes from the status FIS on (at most 28)
  uint32_t dataSize;     // 36
  uint8_t data[1];       // 40: the returned status bytes, then the data
};

// SMP pass-through record: this 24-byte head, room for the response, then the request frame.
struct TL_SMP_PASSTHRU_S {
  uint64_t sasAddress;     // 0: the expander
  uint8_t smpFunction;     // 8: not read by the library
  uint8_t sasStatus;       // 9: out
  uint16_t timeout;        // 10: seconds
  uint8_t reserved_12[4];
  uint32_t responseLength; // 16
  uint32_t requestLength;  // 20
  uint8_t data[1];         // 24: responseLength bytes, then requestLength bytes
};

// NVMe encapsulated record (IT copy): this 228-byte head, then dataSize bytes.
struct TL_NVME_ENCAP_PASSTHRU_S {
  uint16_t device;            // 0: in, the device id; the command puts the target id
  uint8_t direction;          // 2: TL_DIR_*
  uint8_t reserved_3[3];
  uint16_t timeout;           // 6: seconds
  uint16_t cmdLength;         // 8: at most 128
  uint8_t nvmeCmd[128];       // 10
  uint16_t flags;             // 138: the request's flags
  uint16_t errorResponseLength; // 140: at most 32
  uint8_t errorResponse[32];  // 142: out, the completion queue entry
  uint8_t reserved_174[2];
  uint8_t mpiReply[24];       // 176: out, the MPI error reply
  uint8_t reserved_200[24];
  uint32_t dataSize;          // 224
  uint8_t data[1];            // 228: dataSize bytes
};

#pragma pack(pop)

inline constexpr uint32_t TL_SCSI_PASSTHRU_HDR_LEN = 64;
inline constexpr uint32_t TL_STP_PASSTHRU_HDR_LEN = 40;
inline constexpr uint32_t TL_SMP_PASSTHRU_HDR_LEN = 24;
inline constexpr uint32_t TL_NVME_PASSTHRU_HDR_LEN = 228;
inline constexpr uint32_t TL_SCSI_MAX_CDB_LENGTH = 16;
inline constexpr uint32_t TL_SCSI_SENSE_LENGTH = 32;
inline constexpr uint32_t TL_STP_MAX_STATUS_LENGTH = 28;
inline constexpr uint32_t TL_NVME_MAX_CMD_LENGTH = 128;
inline constexpr uint32_t TL_NVME_MAX_ERR_RSP_LENGTH = 32;
// The timeout of the library's own SCSI requests, seconds.
inline constexpr uint16_t TL_SCSI_DEFAULT_TIMEOUT = 180;

static_assert(offsetof(TL_SCSI_PASSTHRU_S, readControl) == 2, "read control at 2");
static_assert(offsetof(TL_SCSI_PASSTHRU_S, lun) == 3, "LUN at 3");
static_assert(offsetof(TL_SCSI_PASSTHRU_S, direction) == 4, "direction at 4");
static_assert(offsetof(TL_SCSI_PASSTHRU_S, timeout) == 8, "timeout at 8");
static_assert(offsetof(TL_SCSI_PASSTHRU_S, scsiStatus) == 10, "SCSI status at 10");
static_assert(offsetof(TL_SCSI_PASSTHRU_S, cdbLength) == 11, "CDB length at 11");
static_assert(offsetof(TL_SCSI_PASSTHRU_S, cdb) == 12, "CDB at 12");
static_assert(offsetof(TL_SCSI_PASSTHRU_S, senseData) == 28, "sense at 28");
static_assert(offsetof(TL_SCSI_PASSTHRU_S, dataSize) == 60, "data length at 60");
static_assert(offsetof(TL_SCSI_PASSTHRU_S, data) == TL_SCSI_PASSTHRU_HDR_LEN, "data at 64");
static_assert(offsetof(TL_STP_PASSTHRU_S, direction) == 1, "direction at 1");
static_assert(offsetof(TL_STP_PASSTHRU_S, timeout) == 2, "timeout at 2");
static_assert(offsetof(TL_STP_PASSTHRU_S, flags) == 4, "flags at 4");
static_assert(offsetof(TL_STP_PASSTHRU_S, commandFis) == 8, "command FIS at 8");
static_assert(offsetof(TL_STP_PASSTHRU_S, sasStatus) == 28, "SAS status at 28");
static_assert(offsetof(TL_STP_PASSTHRU_S, statusLength) == 32, "status length at 32");
static_assert(offsetof(TL_STP_PASSTHRU_S, dataSize) == 36, "data length at 36");
static_assert(offsetof(TL_STP_PASSTHRU_S, data) == TL_STP_PASSTHRU_HDR_LEN, "data at 40");
static_assert(offsetof(TL_SMP_PASSTHRU_S, sasStatus) == 9, "SAS status at 9");
static_assert(offsetof(TL_SMP_PASSTHRU_S, timeout) == 10, "timeout at 10");
static_assert(offsetof(TL_SMP_PASSTHRU_S, responseLength) == 16, "response length at 16");
static_assert(offsetof(TL_SMP_PASSTHRU_S, requestLength) == 20, "request length at 20");
static_assert(offsetof(TL_SMP_PASSTHRU_S, data) == TL_SMP_PASSTHRU_HDR_LEN, "data at 24");
static_assert(offsetof(TL_NVME_ENCAP_PASSTHRU_S, direction) == 2, "direction at 2");
static_assert(offsetof(TL_NVME_ENCAP_PASSTHRU_S, timeout) == 6, "timeout at 6");
static_assert(offsetof(TL_NVME_ENCAP_PASSTHRU_S, cmdLength) == 8, "command length at 8");
static_assert(offsetof(TL_NVME_ENCAP_PASSTHRU_S, nvmeCmd) == 10, "command at 10");
static_assert(offsetof(TL_NVME_ENCAP_PASSTHRU_S, flags) == 138, "flags at 138");
static_assert(offsetof(TL_NVME_ENCAP_PASSTHRU_S, errorResponseLength) == 140, "length at 140");
static_assert(offsetof(TL_NVME_ENCAP_PASSTHRU_S, errorResponse) == 142, "CQE at 142");
static_assert(offsetof(TL_NVME_ENCAP_PASSTHRU_S, mpiReply) == 176, "reply at 176");
static_assert(offsetof(TL_NVME_ENCAP_PASSTHRU_S, dataSize) == 224, "data length at 224");
static_assert(offsetof(TL_NVME_ENCAP_PASSTHRU_S, data) == TL_NVME_PASSTHRU_HDR_LEN,
              "data at 228");

// --- The topology record ------------------------------------------------------------------

// The PHY reset (TL_RESET_PHY): cmdParam byte 0 the IO UNIT CONTROL operation (6 link reset,
// 7 hard reset), byte 1 the PHY.

// The record of TL_GET_TOPOLOGY: the root, then the nodes it and the expanders point at.
// Node types of the topology record.
inline constexpr uint8_t TL_TOPO_NO_DEVICE = 0;
inline constexpr uint8_t TL_TOPO_CONTROLLER = 1;
inline constexpr uint8_t TL_TOPO_EDGE_EXPANDER = 2;
inline constexpr uint8_t TL_TOPO_FANOUT_EXPANDER = 3;
inline constexpr uint8_t TL_TOPO_END_DEVICE = 4;

// Limits of the walk: the root's PHYs, expanders and their PHYs, the paths of a drive.
inline constexpr uint32_t TL_TOPO_MAX_ROOT_PHYS = 24;
inline constexpr uint32_t TL_TOPO_MAX_EXPANDERS = 128;
inline constexpr uint32_t TL_TOPO_MAX_EXPANDER_PHYS = 128;
inline constexpr uint32_t TL_TOPO_MAX_PATHS = 2;
// The record buffer's size in each copy.
inline constexpr uint32_t TL_TOPO_BUFFER_IT = 45096;
inline constexpr uint32_t TL_TOPO_BUFFER_IR3 = 145608;

#pragma pack(push, 1)

struct TL_TOPO_ROOT_PHY_S {
  uint8_t attachedPhy;  // 0: 0xFF for a PCIe lane
  uint8_t attachedType; // 1: TL_TOPO_*
  uint16_t offset;      // 2: of the attached node
  uint8_t reserved_4[4];
};

struct TL_TOPO_ROOT_S {
  uint8_t type;         // 0: TL_TOPO_CONTROLLER
  uint8_t reserved_1;
  uint16_t totalSize;   // 2: of the whole record
  uint8_t reserved_4[3];
  uint8_t numPhys;      // 7
  TL_TOPO_ROOT_PHY_S phy[TL_TOPO_MAX_ROOT_PHYS]; // 8
};

struct TL_TOPO_EXPANDER_PHY_S {
  uint8_t attachedType; // 0
  uint8_t attachedPhy;  // 1
  uint8_t reserved_2[2];
  uint16_t offset;      // 4
  uint8_t reserved_6[2];
};

struct TL_TOPO_EXPANDER_S {
  uint8_t type;         // 0: edge or fanout
  uint8_t numPhys;      // 1
  uint8_t reserved_2[2];
  uint32_t protocol;    // 4: the protocol byte in bits 0-7
  uint64_t sasAddress;  // 8
  TL_TOPO_EXPANDER_PHY_S phy[1]; // 16: numPhys entries
};

struct TL_TOPO_PATH_S {
  uint64_t sasAddress;
  uint8_t reserved_8[8];
};

struct TL_TOPO_END_DEVICE_S {
  uint8_t type;         // 0: TL_TOPO_END_DEVICE
  uint8_t numPaths;     // 1
  uint16_t deviceId;    // 2: 0xFFFF none
  uint32_t protocol;    // 4
  uint8_t reserved_8[4];
  TL_TOPO_PATH_S path[TL_TOPO_MAX_PATHS]; // 12
};

#pragma pack(pop)

static_assert(sizeof(TL_TOPO_ROOT_PHY_S) == 8, "a root PHY is 8 bytes");
static_assert(sizeof(TL_TOPO_ROOT_S) == 200, "the root node is 200 bytes");
static_assert(offsetof(TL_TOPO_ROOT_S, totalSize) == 2, "total size at 2");
static_assert(offsetof(TL_TOPO_ROOT_S, numPhys) == 7, "PHY count at 7");
static_assert(offsetof(TL_TOPO_ROOT_S, phy) == 8, "PHYs from 8");
static_assert(sizeof(TL_TOPO_EXPANDER_PHY_S) == 8, "an expander PHY is 8 bytes");
static_assert(offsetof(TL_TOPO_EXPANDER_PHY_S, offset) == 4, "node offset at 4");
static_assert(offsetof(TL_TOPO_EXPANDER_S, sasAddress) == 8, "SAS address at 8");
static_assert(offsetof(TL_TOPO_EXPANDER_S, phy) == 16, "PHYs from 16");
static_assert(sizeof(TL_TOPO_END_DEVICE_S) == 44, "an end-device node is 44 bytes");
static_assert(offsetof(TL_TOPO_END_DEVICE_S, path) == 12, "paths from 12");

inline constexpr uint32_t TL_TOPO_EXPANDER_HDR_LEN = 16;

// --- The entries --------------------------------------------------------------------------

// The IT copy and the IR3 copy. Synchronous: the command runs on the caller's thread.
TL_STATUS ProcessLibCommandIT(TL_LIB_CMD_PARAM_S *plcp);
TL_STATUS ProcessLibCommandIR3(TL_LIB_CMD_PARAM_S *plcp);

using TL_ENTRY = TL_STATUS (*)(TL_LIB_CMD_PARAM_S *);

// The entry a library name binds: "tarnlibit" the IT copy, "tarnlibir-3" the IR3 copy; null
// for any other name.
TL_ENTRY tarnlibEntryByName(const char *libraryName);

// --- The flash command's image kinds (TL_FLASH_CTRL, cmdParam_1b[0]) ----------------------

inline constexpr uint8_t TL_FLASH_KIND_FIRMWARE = 0;     // a firmware image or package
inline constexpr uint8_t TL_FLASH_KIND_X86_BIOS = 1;
inline constexpr uint8_t TL_FLASH_KIND_FCODE = 2;
inline constexpr uint8_t TL_FLASH_KIND_EFI_BIOS = 3;
inline constexpr uint8_t TL_FLASH_KIND_CPLD = 5;         // IT
inline constexpr uint8_t TL_FLASH_KIND_BIOS_REGION = 6;  // a package's other components
