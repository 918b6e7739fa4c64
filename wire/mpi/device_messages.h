// The MPI messages that reach devices behind an adapter: SCSI I/O (and its RAID pass-through
// form for drives of a volume), SATA pass-through, SMP pass-through, NVMe encapsulated and
// the SCSI enclosure processor request. The library builds them; the emulated adapter answers
// them from its device model. Only what is named is read or written; reserved bytes are named
// by their offset. All fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// SCSI I/O request (96 bytes; MPI_FUNCTION_SCSI_IO_REQUEST or
// MPI_FUNCTION_RAID_SCSI_IO_PASSTHROUGH). The data goes in the exchange's data buffers.
struct MPI_SCSI_IO_REQUEST {
  uint16_t devHandle;        // 0
  uint8_t chainOffset;       // 2
  uint8_t function;          // 3
  uint8_t reserved_4[3];
  uint8_t msgFlags;          // 7
  uint8_t vp_id;             // 8
  uint8_t vf_id;             // 9
  uint8_t reserved_10[6];
  uint16_t reserved_16;
  uint8_t senseBufferLength; // 18
  uint8_t reserved_19;
  uint8_t sglOffset0;        // 20: dwords (kMpiScsiIoSglOffset)
  uint8_t reserved_21[7];
  uint32_t dataLength;       // 28
  uint32_t bidirectionalDataLength; // 32
  uint16_t ioFlags;          // 36: the CDB length in the low bits
  uint8_t reserved_38[14];
  uint8_t lun[8];            // 52: byte 1 the LUN
  uint32_t control;          // 60: kMpiScsiIoControl...
  uint8_t cdb[32];           // 64
};

// SCSI I/O reply (40 bytes).
struct MPI_SCSI_IO_REPLY {
  uint16_t devHandle;     // 0
  uint8_t msgLength;      // 2
  uint8_t function;       // 3
  uint8_t reserved_4[8];
  uint8_t scsiStatus;     // 12
  uint8_t scsiState;      // 13: kMpiScsiState...
  uint16_t iocStatus;     // 14
  uint32_t iocLogInfo;    // 16
  uint32_t transferCount; // 20
  uint32_t senseCount;    // 24
  uint32_t responseInfo;  // 28
  uint16_t taskTag;       // 32
  uint8_t reserved_34[2];
  uint32_t bidirectionalTransferCount; // 36
};

// SATA pass-through request (48 bytes, MPI_FUNCTION_SATA_PASSTHROUGH).
struct MPI_SATA_PASSTHROUGH_REQUEST {
  uint16_t devHandle;        // 0
  uint8_t chainOffset;       // 2
  uint8_t function;          // 3
  uint16_t passthroughFlags; // 4
  uint8_t reserved_6;
  uint8_t msgFlags;          // 7
  uint8_t vp_id;             // 8
  uint8_t vf_id;             // 9
  uint8_t reserved_10[14];
  uint32_t dataLength;       // 24
  uint8_t commandFis[20];    // 28: host-to-device register FIS
};

// SATA pass-through reply (48 bytes): from 20 the status FIS, the status control register
// and the transfer count, the bytes a pass-through record may ask back.
struct MPI_SATA_PASSTHROUGH_REPLY {
  uint16_t devHandle;        // 0
  uint8_t msgLength;         // 2
  uint8_t function;          // 3
  uint16_t passthroughFlags; // 4
  uint8_t reserved_6;
  uint8_t msgFlags;          // 7
  uint8_t vp_id;             // 8
  uint8_t vf_id;             // 9
  uint8_t reserved_10[3];
  uint8_t sasStatus;         // 13
  uint16_t iocStatus;        // 14
  uint32_t iocLogInfo;       // 16
  uint8_t statusFis[20];     // 20: device-to-host register FIS
  uint32_t statusControlRegisters; // 40
  uint32_t transferCount;    // 44
};

// SMP pass-through request (32 bytes, MPI_FUNCTION_SMP_PASSTHROUGH). The SMP request frame
// is written as data, the response read back.
struct MPI_SMP_PASSTHROUGH_REQUEST {
  uint8_t passthroughFlags;   // 0
  uint8_t physicalPort;       // 1: kMpiSmpAnyPort
  uint8_t chainOffset;        // 2
  uint8_t function;           // 3
  uint16_t requestDataLength; // 4
  uint8_t sglFlags;           // 6
  uint8_t msgFlags;           // 7
  uint8_t vp_id;              // 8
  uint8_t vf_id;              // 9
  uint8_t reserved_10[6];
  uint64_t sasAddress;        // 16: the expander
  uint8_t reserved_24[8];
};

// SMP pass-through reply (28 bytes).
struct MPI_SMP_PASSTHROUGH_REPLY {
  uint8_t passthroughFlags;    // 0
  uint8_t physicalPort;        // 1
  uint8_t msgLength;           // 2
  uint8_t function;            // 3
  uint16_t responseDataLength; // 4
  uint8_t sglFlags;            // 6
  uint8_t msgFlags;            // 7
  uint8_t vp_id;               // 8
  uint8_t vf_id;               // 9
  uint8_t reserved_10[3];
  uint8_t sasStatus;           // 13
  uint16_t iocStatus;          // 14
  uint32_t iocLogInfo;         // 16
  uint8_t reserved_20[8];
};

// NVMe encapsulated request: this 32-byte head, the NVMe command (encapsulatedCommandLength
// bytes) and kMpiNvmeRequestTrailer zero bytes (MPI_FUNCTION_NVME_ENCAPSULATED). The
// completion queue entry comes back in the exchange's sense buffer.
struct MPI_NVME_ENCAPSULATED_REQUEST {
  uint16_t devHandle;                 // 0
  uint8_t chainOffset;                // 2
  uint8_t function;                   // 3
  uint16_t encapsulatedCommandLength; // 4
  uint8_t reserved_6;
  uint8_t msgFlags;                   // 7
  uint8_t vp_id;                      // 8
  uint8_t vf_id;                      // 9
  uint8_t reserved_10[6];
  uint64_t errorResponseBaseAddress;  // 16
  uint16_t errorResponseAllocationLength; // 24
  uint16_t flags;                     // 26
  uint32_t dataLength;                // 28
};

// NVMe encapsulated error reply (24 bytes).
struct MPI_NVME_ENCAPSULATED_ERROR_REPLY {
  uint16_t devHandle;          // 0
  uint8_t msgLength;           // 2
  uint8_t function;            // 3
  uint16_t encapsulatedCommandLength; // 4
  uint8_t reserved_6;
  uint8_t msgFlags;            // 7
  uint8_t vp_id;               // 8
  uint8_t vf_id;               // 9
  uint8_t reserved_10[4];
  uint16_t iocStatus;          // 14
  uint32_t iocLogInfo;         // 16
  uint16_t errorResponseCount; // 20
  uint8_t reserved_22[2];
};

// SCSI enclosure processor request (32 bytes, MPI_FUNCTION_SCSI_ENCLOSURE_PROCESSOR).
struct MPI_SEP_REQUEST {
  uint16_t devHandle;       // 0
  uint8_t chainOffset;      // 2
  uint8_t function;         // 3
  uint8_t action;           // 4: kMpiSepAction...
  uint8_t flags;            // 5: kMpiSepFlags...
  uint8_t reserved_6;
  uint8_t msgFlags;         // 7
  uint8_t vp_id;            // 8
  uint8_t vf_id;            // 9
  uint8_t reserved_10[2];
  uint32_t slotStatus;      // 12: kMpiSepSlotStatus... bits (write)
  uint8_t reserved_16[12];
  uint16_t slot;            // 28
  uint16_t enclosureHandle; // 30
};

// SCSI enclosure processor reply (32 bytes).
struct MPI_SEP_REPLY {
  uint16_t devHandle;       // 0
  uint8_t msgLength;        // 2
  uint8_t function;         // 3
  uint8_t action;           // 4
  uint8_t flags;            // 5
  uint8_t reserved_6;
  uint8_t msgFlags;         // 7
  uint8_t vp_id;            // 8
  uint8_t vf_id;            // 9
  uint8_t reserved_10[4];
  uint16_t iocStatus;       // 14
  uint32_t iocLogInfo;      // 16
  uint32_t slotStatus;      // 20: the slot's status bits (read)
  uint8_t reserved_24[4];
  uint16_t slot;            // 28
  uint16_t enclosureHandle; // 30
};

#pragma pack(pop)

namespace mpi_wire {

// SCSI I/O: the SGL offset (dwords, the SGL follows the 96-byte request), the control word's
// data direction, and the reply's SCSI state bits.
inline constexpr uint8_t kMpiScsiIoSglOffset = 24;
inline constexpr uint32_t kMpiScsiIoControlNoData = 0x00000000;
inline constexpr uint32_t kMpiScsiIoControlWrite = 0x01000000;
inline constexpr uint32_t kMpiScsiIoControlRead = 0x02000000;
inline constexpr uint8_t kMpiScsiStateAutosenseValid = 0x01;
inline constexpr uint8_t kMpiScsiStateAutosenseFailed = 0x02;
inline constexpr uint8_t kMpiScsiStateNoScsiStatus = 0x04;
inline constexpr uint16_t kMpiScsiIoCdbLengthMask = 0x3F; // ioFlags
inline constexpr uint32_t kMpiScsiMaxCdbLength = 16;

// SMP: any physical port.
inline constexpr uint8_t kMpiSmpAnyPort = 0xFF;

// NVMe encapsulated: bytes after the command, and the record's limits.
inline constexpr uint32_t kMpiNvmeRequestHead = 32;
inline constexpr uint32_t kMpiNvmeRequestTrailer = 4;
inline constexpr uint32_t kMpiNvmeMaxCommandLength = 128;
inline constexpr uint32_t kMpiNvmeMaxErrorResponseLength = 32;

// SCSI enclosure processor actions, flags and slot status bits.
inline constexpr uint8_t kMpiSepActionWriteStatus = 0x00;
inline constexpr uint8_t kMpiSepActionReadStatus = 0x01;
inline constexpr uint8_t kMpiSepFlagsDevHandle = 0x00;     // address by the SEP's handle
inline constexpr uint8_t kMpiSepFlagsEnclosureSlot = 0x01; // address by enclosure and slot
inline constexpr uint32_t kMpiSepSlotStatusNoError = 0x00000001;
inline constexpr uint32_t kMpiSepSlotStatusDevFaulty = 0x00000002;
inline constexpr uint32_t kMpiSepSlotStatusRebuildStopped = 0x00000004;
inline constexpr uint32_t kMpiSepSlotStatusUnconfigured = 0x00000080;
inline constexpr uint32_t kMpiSepSlotStatusHotSpare = 0x00000100;
inline constexpr uint32_t kMpiSepSlotStatusIdentify = 0x00020000;

} // namespace mpi_wire

static_assert(sizeof(MPI_SCSI_IO_REQUEST) == 96, "SCSI I/O request is 96 bytes");
static_assert(offsetof(MPI_SCSI_IO_REQUEST, function) == 3, "function at 3");
static_assert(offsetof(MPI_SCSI_IO_REQUEST, senseBufferLength) == 18, "sense length at 18");
static_assert(offsetof(MPI_SCSI_IO_REQUEST, sglOffset0) == 20, "SGL offset at 20");
static_assert(offsetof(MPI_SCSI_IO_REQUEST, dataLength) == 28, "data length at 28");
static_assert(offsetof(MPI_SCSI_IO_REQUEST, ioFlags) == 36, "I/O flags at 36");
static_assert(offsetof(MPI_SCSI_IO_REQUEST, lun) == 52, "LUN at 52");
static_assert(offsetof(MPI_SCSI_IO_REQUEST, control) == 60, "control at 60");
static_assert(offsetof(MPI_SCSI_IO_REQUEST, cdb) == 64, "CDB at 64");
static_assert(sizeof(MPI_SCSI_IO_REPLY) == 40, "SCSI I/O reply is 40 bytes");
static_assert(offsetof(MPI_SCSI_IO_REPLY, scsiStatus) == 12, "SCSI status at 12");
static_assert(offsetof(MPI_SCSI_IO_REPLY, scsiState) == 13, "SCSI state at 13");
static_assert(offsetof(MPI_SCSI_IO_REPLY, iocStatus) == 14, "IOC status at 14");
static_assert(offsetof(MPI_SCSI_IO_REPLY, transferCount) == 20, "transfer count at 20");
static_assert(offsetof(MPI_SCSI_IO_REPLY, senseCount) == 24, "sense count at 24");
static_assert(sizeof(MPI_SATA_PASSTHROUGH_REQUEST) == 48, "SATA request is 48 bytes");
static_assert(offsetof(MPI_SATA_PASSTHROUGH_REQUEST, passthroughFlags) == 4, "flags at 4");
static_assert(offsetof(MPI_SATA_PASSTHROUGH_REQUEST, dataLength) == 24, "data length at 24");
static_assert(offsetof(MPI_SATA_PASSTHROUGH_REQUEST, commandFis) == 28, "command FIS at 28");
static_assert(sizeof(MPI_SATA_PASSTHROUGH_REPLY) == 48, "SATA reply is 48 bytes");
static_assert(offsetof(MPI_SATA_PASSTHROUGH_REPLY, sasStatus) == 13, "SAS status at 13");
static_assert(offsetof(MPI_SATA_PASSTHROUGH_REPLY, iocStatus) == 14, "IOC status at 14");
static_assert(offsetof(MPI_SATA_PASSTHROUGH_REPLY, statusFis) == 20, "status FIS at 20");
static_assert(offsetof(MPI_SATA_PASSTHROUGH_REPLY, transferCount) == 44, "count at 44");
static_assert(sizeof(MPI_SMP_PASSTHROUGH_REQUEST) == 32, "SMP request is 32 bytes");
static_assert(offsetof(MPI_SMP_PASSTHROUGH_REQUEST, physicalPort) == 1, "port at 1");
static_assert(offsetof(MPI_SMP_PASSTHROUGH_REQUEST, requestDataLength) == 4, "length at 4");
static_assert(offsetof(MPI_SMP_PASSTHROUGH_REQUEST, sasAddress) == 16, "SAS address at 16");
static_assert(sizeof(MPI_SMP_PASSTHROUGH_REPLY) == 28, "SMP reply is 28 bytes");
static_assert(offsetof(MPI_SMP_PASSTHROUGH_REPLY, sasStatus) == 13, "SAS status at 13");
static_assert(offsetof(MPI_SMP_PASSTHROUGH_REPLY, iocStatus) == 14, "IOC status at 14");
static_assert(sizeof(MPI_NVME_ENCAPSULATED_REQUEST) == 32, "NVMe request head is 32 bytes");
static_assert(offsetof(MPI_NVME_ENCAPSULATED_REQUEST, encapsulatedCommandLength) == 4,
              "command length at 4");
static_assert(offsetof(MPI_NVME_ENCAPSULATED_REQUEST, flags) == 26, "flags at 26");
static_assert(offsetof(MPI_NVME_ENCAPSULATED_REQUEST, dataLength) == 28, "data length at 28");
static_assert(sizeof(MPI_NVME_ENCAPSULATED_ERROR_REPLY) == 24, "NVMe reply is 24 bytes");
static_assert(offsetof(MPI_NVME_ENCAPSULATED_ERROR_REPLY, iocStatus) == 14, "IOC status at 14");
static_assert(offsetof(MPI_NVME_ENCAPSULATED_ERROR_REPLY, errorResponseCount) == 20,
              "error response count at 20");
static_assert(sizeof(MPI_SEP_REQUEST) == 32, "SEP request is 32 bytes");
static_assert(offsetof(MPI_SEP_REQUEST, action) == 4, "action at 4");
static_assert(offsetof(MPI_SEP_REQUEST, flags) == 5, "flags at 5");
static_assert(offsetof(MPI_SEP_REQUEST, slotStatus) == 12, "slot status at 12");
static_assert(offsetof(MPI_SEP_REQUEST, slot) == 28, "slot at 28");
static_assert(offsetof(MPI_SEP_REQUEST, enclosureHandle) == 30, "enclosure handle at 30");
static_assert(sizeof(MPI_SEP_REPLY) == 32, "SEP reply is 32 bytes");
static_assert(offsetof(MPI_SEP_REPLY, iocStatus) == 14, "IOC status at 14");
static_assert(offsetof(MPI_SEP_REPLY, slotStatus) == 20, "slot status at 20");
