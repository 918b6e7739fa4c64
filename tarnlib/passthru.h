// Device pass-through: the records of the four pass-through commands (TL_SCSI_PASSTHRU, TL_SMP_PASSTHRU, TL_STP_PASSTHRU, TL_NVME_ENCAP_PASSTHRU)
// and the builders the drive, enclosure and topology code call with records they fill
// themselves. Records are the caller's, little-endian, with their data inline after a fixed
// head; every length in them is checked against the record's size before anything is sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarnlib/tarnlib.h"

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

namespace tarnlib {

// The builders. `recordSize` is the bytes the caller owns at `record` (head and data); every
// length inside the record is checked against it first (TL_ERR_INCORRECT_DATA_SIZE).
// The SCSI builder addresses the device handle it is given; the IR3 copy sends a RAID SCSI
// I/O pass-through when `raidPath` is set.
template <typename Copy>
TL_STATUS FireScsiCmd(uint32_t ctrlId, uint16_t devHandle, TL_SCSI_PASSTHRU_S *record,
                      uint32_t recordSize, bool raidPath = false);
template <typename Copy>
TL_STATUS FireSATACmd(uint32_t ctrlId, TL_STP_PASSTHRU_S *record, uint32_t recordSize);
template <typename Copy>
TL_STATUS FireSMPCmd(uint32_t ctrlId, TL_SMP_PASSTHRU_S *record, uint32_t recordSize);
template <typename Copy>
TL_STATUS FireNVMECmd(uint32_t ctrlId, TL_NVME_ENCAP_PASSTHRU_S *record, uint32_t recordSize);

// Target id to device handle: a device's handle is its target id; a volume's is the
// adapter's maximum device handle minus the target id.
template <typename Copy>
TL_STATUS mapBusTargetToDevHandle(uint32_t ctrlId, uint32_t bus, uint32_t target,
                                  uint16_t *devHandle, bool volume);
// The inverse: bus 0, target = handle (or maximum handle minus handle for a volume).
template <typename Copy>
TL_STATUS mapDevHandleToBusTarget(uint32_t ctrlId, uint32_t *bus, uint32_t *target,
                                  uint16_t devHandle, bool volume);

// Handlers of the command entry.
template <typename Copy> TL_STATUS SendSCSIPassthru(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS SendSMPPassthru(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS SendSTPPassthru(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS SendNVMEEncapPassthru(TL_LIB_CMD_PARAM_S *plcp);

} // namespace tarnlib
