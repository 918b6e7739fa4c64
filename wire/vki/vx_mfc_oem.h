// The OEM record (reply of VX_DCMD_CTRL_OEM_GET, 0x010E8481), 24 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct VX_MFC_OEM {
  uint8_t oem_type; // 0: the vendor variant (2 this build's, 3 alternate terminology)
  uint8_t reserved_1;
  uint8_t sas_disable; // 2: non-zero = SAS disabled
  uint8_t reserved_3[21];
};

#pragma pack(pop)

static_assert(sizeof(VX_MFC_OEM) == 24, "VX_MFC_OEM is 24 bytes");
static_assert(offsetof(VX_MFC_OEM, sas_disable) == 2, "sas_disable at 2");
