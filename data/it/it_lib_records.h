// The library's pass-through records and the page fields the IT layer reads, as the IT layer
// uses them. STAND-IN: replaced by the library's own headers (tarnlib/, wire/mpi/) once they
// carry these records; nothing outside data/it/ may include this file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace it_records {

#pragma pack(push, 1)

// TL_SCSI_PASSTHRU (6/0): a 64-byte header, the data from 64.
struct ScsiPassThru {
  uint16_t devId;       // 0
  uint8_t flag;         // 2: 1 for the inquiry reads
  uint8_t lun;          // 3
  uint8_t direction;    // 4: 1 to the device, 2 from it
  uint8_t reserved_5[3];
  uint16_t timeout;     // 8: seconds
  uint8_t scsiStatus;   // 10: returned
  uint8_t cdbLength;    // 11
  uint8_t cdb[16];      // 12
  uint8_t sense[32];    // 28: returned on a check condition
  uint32_t dataLength;  // 60: updated to the bytes transferred
};

// TL_NVME_ENCAP_PASSTHRU (6/4): the header, the data from 228.
struct NvmeEncap {
  uint16_t devId;                         // 0
  uint8_t direction;                      // 2: 2 read
  uint8_t reserved_3[3];
  uint16_t timeout;                       // 6
  uint16_t encapsulatedCmdLength;         // 8: at most 128
  uint8_t command[128];                   // 10
  uint16_t flags;                         // 138
  uint16_t errorResponseAllocationLength; // 140: at most 32
  uint8_t reserved_142[82];
  uint32_t dataLength;                    // 224
};

#pragma pack(pop)

static_assert(sizeof(ScsiPassThru) == 64, "SCSI pass-through header is 64 bytes");
static_assert(offsetof(ScsiPassThru, timeout) == 8, "timeout at 8");
static_assert(offsetof(ScsiPassThru, scsiStatus) == 10, "SCSI status at 10");
static_assert(offsetof(ScsiPassThru, cdb) == 12, "CDB at 12");
static_assert(offsetof(ScsiPassThru, sense) == 28, "sense at 28");
static_assert(offsetof(ScsiPassThru, dataLength) == 60, "data length at 60");
static_assert(sizeof(NvmeEncap) == 228, "NVMe header is 228 bytes");
static_assert(offsetof(NvmeEncap, command) == 10, "NVMe command at 10");
static_assert(offsetof(NvmeEncap, flags) == 138, "flags at 138");
static_assert(offsetof(NvmeEncap, errorResponseAllocationLength) == 140, "error length at 140");
static_assert(offsetof(NvmeEncap, dataLength) == 224, "NVMe data length at 224");

// BIOS page 2 as read whole (120 bytes): the requested boot device.
inline constexpr uint32_t kBiosPage2Size = 120;
inline constexpr size_t kBiosPage2BootForm = 28;     // u8
inline constexpr size_t kBiosPage2BootDevice = 32;   // u64: SAS address, or enclosure logical id
inline constexpr size_t kBiosPage2BootSlot = 48;     // u16 (enclosure/slot form)
inline constexpr uint8_t kBiosBootFormSasAddress = 5;
inline constexpr uint8_t kBiosBootFormEnclosureSlot = 6;

// Manufacturing page 11 (92 bytes): the host trace buffer sizes in KB.
inline constexpr uint32_t kManPage11Size = 92;
inline constexpr size_t kManPage11HtbDecrement = 78; // u8
inline constexpr size_t kManPage11HtbMax = 80;       // u16
inline constexpr size_t kManPage11HtbMin = 82;       // u16

// VX_PD_INFO: the logical id of the drive's enclosure, written by the library.
inline constexpr size_t kPdInfoEnclLogicalId = 216; // u64

}  // namespace it_records
