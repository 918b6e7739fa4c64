// BIOS settings (VX_DCMD_CTRL_BIOS_DATA_GET 0x010C0100 / SET 0x010C0200, 64 bytes), the BIOS
// information (VX_DCMD_CTRL_BIOS_INFO_GET 0x010C0700, 64 bytes) and the controller clock
// (VX_DCMD_CTRL_TIME_GET 0x01080101, 8 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct VX_BIOS_DATA {
  uint16_t boot_target_id;          // 0: VD target id or drive device id; 0xFFFF none
  uint8_t bios_disable;             // 2: 0 = BIOS enabled
  uint8_t continue_on_error;        // 3: 0 stop, 1 continue, 2 headless continue, 3 headless safe
  uint8_t reserved_4[2];
  uint8_t device_exposure;          // 6
  uint8_t reserved_7;
  uint8_t boot_device_is_pd;        // 8: 1 = the boot device is a drive
  uint8_t ekm_boot_agent;           // 9
  uint8_t auto_select_boot_disabled; // 10
  uint8_t reserved_11[52];
  uint8_t checksum;                 // 63: all 64 bytes sum to 0 modulo 256
};

struct VX_BIOS_INFO {
  uint8_t pci_slot;                 // 0
  uint8_t reserved_1[63];
};

struct VX_CTRL_TIME {
  uint16_t year;   // 0
  uint8_t month;   // 2: 1-12
  uint8_t day;     // 3
  uint8_t hour;    // 4
  uint8_t minute;  // 5
  uint8_t second;  // 6
  uint8_t reserved_7;
};

#pragma pack(pop)

static_assert(sizeof(VX_BIOS_DATA) == 64, "VX_BIOS_DATA is 64 bytes");
static_assert(offsetof(VX_BIOS_DATA, bios_disable) == 2, "bios_disable at 2");
static_assert(offsetof(VX_BIOS_DATA, continue_on_error) == 3, "continue_on_error at 3");
static_assert(offsetof(VX_BIOS_DATA, device_exposure) == 6, "device_exposure at 6");
static_assert(offsetof(VX_BIOS_DATA, boot_device_is_pd) == 8, "boot_device_is_pd at 8");
static_assert(offsetof(VX_BIOS_DATA, ekm_boot_agent) == 9, "ekm_boot_agent at 9");
static_assert(offsetof(VX_BIOS_DATA, auto_select_boot_disabled) == 10, "auto select at 10");
static_assert(offsetof(VX_BIOS_DATA, checksum) == 63, "checksum at 63");
static_assert(sizeof(VX_BIOS_INFO) == 64, "VX_BIOS_INFO is 64 bytes");
static_assert(sizeof(VX_CTRL_TIME) == 8, "VX_CTRL_TIME is 8 bytes");
static_assert(offsetof(VX_CTRL_TIME, month) == 2, "month at 2");
static_assert(offsetof(VX_CTRL_TIME, second) == 6, "second at 6");

// The checksum byte that makes the 64 bytes of a BIOS record sum to 0 modulo 256.
inline uint8_t biosDataChecksum(const VX_BIOS_DATA &data) {
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&data);
  unsigned sum = 0;
  for (size_t i = 0; i < offsetof(VX_BIOS_DATA, checksum); ++i) sum += bytes[i];
  return static_cast<uint8_t>((256 - sum % 256) % 256);
}
