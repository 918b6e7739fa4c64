// The requests the disk mapper sends to the operating system's disks ("\\.\PhysicalDriveN"):
// the SCSI address query (vki_wire::IOCTL_SCSI_GET_ADDRESS) and SCSI pass-through
// (vki_wire::IOCTL_SCSI_PASS_THROUGH), in the layouts of a 64-bit process. The mapper builds
// them and the emulated disks decode them; both use these records. Little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "wire/scsi/cdb.h"

namespace os_disk_wire {

#pragma pack(push, 1)

// Where the disk sits: its port and the path, target and LUN on that port.
struct SCSI_ADDRESS {
  uint32_t length; // 0: size of the record, 8
  uint8_t port;    // 4: the N of "\\.\scsiN:"
  uint8_t path;    // 5
  uint8_t target;  // 6
  uint8_t lun;     // 7
};

// Header of a pass-through request. The data and the sense bytes follow it in the same buffer,
// at the offsets it names.
struct SCSI_PASS_THROUGH {
  uint16_t length;            // 0: size of the header, 56
  uint8_t scsi_status;        // 2: written by the device
  uint8_t path;               // 3
  uint8_t target;             // 4
  uint8_t lun;                // 5
  uint8_t cdb_length;         // 6
  uint8_t sense_length;       // 7: room for sense bytes; the device writes how many it gave
  uint8_t data_in;            // 8: kDataOut, kDataIn or kDataUnspecified
  uint8_t reserved_9[3];
  uint32_t data_length;       // 12: bytes to move; the device writes how many it moved
  uint32_t timeout_seconds;   // 16
  uint8_t reserved_20[4];
  uint64_t data_offset;       // 24: from the start of the header
  uint32_t sense_offset;      // 32: from the start of the header
  uint8_t cdb[16];            // 36
  uint8_t reserved_52[4];
};

#pragma pack(pop)

inline constexpr uint8_t kDataOut = 0;
inline constexpr uint8_t kDataIn = 1;
inline constexpr uint8_t kDataUnspecified = 2;

// The mapper's INQUIRY: the header, 4 bytes of padding, 32 sense bytes, then the data.
inline constexpr uint32_t kInquirySenseOffset = 60;
inline constexpr uint8_t kInquirySenseSize = 32;
inline constexpr uint32_t kInquiryDataOffset = 92;

// The header of an INQUIRY (page 0: the standard data) of `allocation` bytes, laid out as above.
inline SCSI_PASS_THROUGH inquiryPassThrough(uint8_t page, uint8_t allocation, uint32_t timeoutSeconds) {
  SCSI_PASS_THROUGH h = {};
  h.length = sizeof h;
  h.sense_length = kInquirySenseSize;
  h.data_in = kDataIn;
  h.data_length = allocation;
  h.timeout_seconds = timeoutSeconds;
  h.data_offset = kInquiryDataOffset;
  h.sense_offset = kInquirySenseOffset;
  const scsi::Cdb cdb = scsi::inquiryPage(page, allocation);
  h.cdb_length = cdb.length;
  std::memcpy(h.cdb, cdb.bytes, cdb.length);
  return h;
}

static_assert(sizeof(SCSI_ADDRESS) == 8, "SCSI_ADDRESS is 8 bytes");
static_assert(sizeof(SCSI_PASS_THROUGH) == 56, "SCSI_PASS_THROUGH is 56 bytes");
static_assert(offsetof(SCSI_PASS_THROUGH, data_length) == 12, "data length at 12");
static_assert(offsetof(SCSI_PASS_THROUGH, timeout_seconds) == 16, "timeout at 16");
static_assert(offsetof(SCSI_PASS_THROUGH, data_offset) == 24, "data offset at 24");
static_assert(offsetof(SCSI_PASS_THROUGH, sense_offset) == 32, "sense offset at 32");
static_assert(offsetof(SCSI_PASS_THROUGH, cdb) == 36, "CDB at 36");
static_assert(kInquirySenseOffset >= sizeof(SCSI_PASS_THROUGH) &&
                  kInquirySenseOffset + kInquirySenseSize == kInquiryDataOffset,
              "sense after the header, data after the sense");

} // namespace os_disk_wire
