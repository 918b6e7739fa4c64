// The extended manufacturing page (VX_DCMD_CTRL_MFC_MFG_GET_EXT 0x010E0302, 32 bytes): the FRU
// texts of the battery and of the cache-protection module.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct VX_MFC_MFG_2 {
  char battery_fru[8];  // 0: not necessarily zero-terminated
  char module_fru[8];   // 8: not necessarily zero-terminated
  uint8_t reserved_16[16];
};

#pragma pack(pop)

static_assert(sizeof(VX_MFC_MFG_2) == 32, "VX_MFC_MFG_2 is 32 bytes");
static_assert(offsetof(VX_MFC_MFG_2, module_fru) == 8, "module_fru at 8");
