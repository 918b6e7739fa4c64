// Records the miniport driver answers itself: VX_DRIVER_CTRL_INFO_GET (0xF0010200) and
// VX_DRIVER_CTRL_VERSION_GET (0xF0010100), 112 bytes each.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct VX_DRV_PCI_INFO {
  uint32_t bus;      // 0
  uint8_t device;    // 4
  uint8_t function;  // 5
  uint8_t reserved_6[66];
  uint32_t link_status; // 72: bits 4-9 negotiated link width in lanes
  uint8_t reserved_76[36];
};

struct VX_DRV_VERSION_INFO {
  uint8_t reserved_0[12];
  char os_name[16];        // 12: the operating system the driver runs on, zero-terminated
  char os_version[12];     // 28, zero-terminated
  char driver_name[20];    // 40, zero-terminated
  char driver_version[52]; // 60, zero-terminated
};

#pragma pack(pop)

static_assert(sizeof(VX_DRV_PCI_INFO) == 112, "VX_DRV_PCI_INFO is 112 bytes");
static_assert(offsetof(VX_DRV_PCI_INFO, device) == 4, "device number at 4");
static_assert(offsetof(VX_DRV_PCI_INFO, function) == 5, "function number at 5");
static_assert(offsetof(VX_DRV_PCI_INFO, link_status) == 72, "link status at 72");
static_assert(sizeof(VX_DRV_VERSION_INFO) == 112, "VX_DRV_VERSION_INFO is 112 bytes");
static_assert(offsetof(VX_DRV_VERSION_INFO, os_name) == 12, "operating-system name at 12");
static_assert(offsetof(VX_DRV_VERSION_INFO, os_version) == 28, "operating-system version at 28");
static_assert(offsetof(VX_DRV_VERSION_INFO, driver_name) == 40, "driver name at 40");
static_assert(offsetof(VX_DRV_VERSION_INFO, driver_version) == 60, "driver version at 60");
