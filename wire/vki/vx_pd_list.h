// The drive lists (VX_DCMD_PD_GET_LIST 0x02010000 for every device, 0x02010100 for the system
// drives) and the spin-up request (VX_DCMD_PD_SPINUP 0x020D0200). A list is read twice: first
// its header, then as many bytes as its count asks for (wire/vki/list_views.h).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct VX_PD_ADDRESS {
  uint16_t device_id;      // 0
  uint16_t encl_device_id; // 2: 0xFFFF = in no enclosure
  uint8_t encl_index;      // 4
  uint8_t slot_number;     // 5
  uint8_t scsi_dev_type;   // 6: 0 disk, 1 tape; 2 and above are no drives
  uint8_t reserved_7;
  uint64_t sas_address;    // 8: path 0
  uint64_t sas_address2;   // 16: path 1 (0 = none)
};

// 8-byte header; `count` entries follow.
struct VX_PD_LIST {
  uint32_t size;  // 0: bytes of the whole list
  uint32_t count; // 4
  VX_PD_ADDRESS addr[1]; // 8
};

// Data of VX_DCMD_PD_SPINUP: `count` device ids from offset 10; the firmware writes its answer
// back into count.
struct VX_PD_SPINUP {
  uint32_t size;  // 0: 2 x count + 10
  uint32_t count; // 4
  uint8_t reserved_8[2];
  uint16_t device_id[1]; // 10
};

#pragma pack(pop)

inline constexpr uint32_t kVxPdListHeaderSize = 8;
// The first read of a drive list: the header and one entry (the opcode's default length).
inline constexpr uint32_t kVxPdListFirstReadSize = 32;
// Devices one controller reports at most (a 6152-byte list).
inline constexpr uint32_t kVxPdListMaxEntries = 256;

static_assert(sizeof(VX_PD_ADDRESS) == 24, "VX_PD_ADDRESS is 24 bytes");
static_assert(offsetof(VX_PD_ADDRESS, encl_device_id) == 2, "encl_device_id at 2");
static_assert(offsetof(VX_PD_ADDRESS, encl_index) == 4, "encl_index at 4");
static_assert(offsetof(VX_PD_ADDRESS, slot_number) == 5, "slot_number at 5");
static_assert(offsetof(VX_PD_ADDRESS, scsi_dev_type) == 6, "scsi_dev_type at 6");
static_assert(offsetof(VX_PD_ADDRESS, sas_address) == 8, "sas_address at 8");
static_assert(offsetof(VX_PD_ADDRESS, sas_address2) == 16, "sas_address2 at 16");
static_assert(offsetof(VX_PD_LIST, count) == 4, "drive list count at 4");
static_assert(offsetof(VX_PD_LIST, addr) == kVxPdListHeaderSize, "drive list entries at 8");
static_assert(sizeof(VX_PD_LIST) == kVxPdListFirstReadSize, "first read holds one entry");
static_assert(offsetof(VX_PD_SPINUP, device_id) == 10, "spin-up device ids at 10");
