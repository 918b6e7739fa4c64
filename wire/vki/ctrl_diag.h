// The controller's self-test: the results of VX_DCMD_CTRL_DIAG_START (0x01120100), and the
// PHY loop-back results of VX_DCMD_CTRL_PHY_LOOPBACK_TEST (0x01120600).
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/vki/vx_common.h"

#pragma pack(push, 1)

struct VX_DIAG_RESULT_ENTRY {
  char name[64];    // 0: NUL-terminated when shorter
  uint8_t type;     // 64: kVxDiagTypeWords
  uint8_t result;   // 65: 0 passed
  uint8_t reserved_66[6];
};

// 204800 bytes; the header is written as 440 before the request when the controller reports
// extended results.
struct VX_DIAG_RESULTS {
  uint32_t header;  // 0
  uint16_t count;   // 4: entries the firmware filled
  uint8_t reserved_6[2];
  VX_DIAG_RESULT_ENTRY entries[2844];  // 8
  uint8_t reserved_tail[204800 - 8 - 2844 * 72];
};

struct VX_PHY_LOOPBACK_ENTRY {
  uint8_t flags;      // 0: bit 0 the PHY was skipped
  uint8_t result;     // 1: not 0 the PHY did not connect at 12 Gbps
  uint16_t link_rate; // 2: the low byte is a SAS link-rate code
  uint32_t invalid_dword_count;     // 4
  uint32_t disparity_error_count;   // 8
  uint32_t loss_dword_sync_count;   // 12
  uint32_t phy_reset_problem_count; // 16
  uint8_t reserved_20[4];
};

// The header of the loop-back record; the entries follow at 72, one per PHY, the record
// (PHYs + 3) x 24 bytes.
struct VX_PHY_LOOPBACK_HEADER {
  uint32_t size;  // 0: the record's size, written before the request
  uint8_t reserved_4[64];
  uint8_t overall_status; // 68: 0 every PHY passed, 5 one did not, else a refused request
  uint8_t phy_count;  // 69: entries in the reply
  uint8_t reserved_70[2];
};

#pragma pack(pop)

inline constexpr uint32_t VX_DIAG_EXTENDED_HEADER = 440;
inline constexpr uint32_t VX_DIAG_MAX_ENTRIES = 2844;

inline constexpr VxCodeWord kVxDiagTypeWords[] = {{0, "DMA"},    {1, "XOR"},   {2, "DISK"},
                                                  {3, "Memory"}, {4, "NVRAM"}, {5, "LINK"}};

// A loop-back entry's link rate as the library adapters report it (an MPI rate code); "N/A"
// for any other code.
inline constexpr VxCodeWord kVxLoopbackLinkRateWords[] = {
    {0x8, "1.5 Gbps"}, {0x9, "3.0 Gbps"}, {0xA, "6.0 Gbps"}, {0xB, "12.0 Gbps"}};

static_assert(sizeof(VX_DIAG_RESULT_ENTRY) == 72, "a diagnostic entry is 72 bytes");
static_assert(sizeof(VX_DIAG_RESULTS) == 204800, "VX_DIAG_RESULTS is 204800 bytes");
static_assert(offsetof(VX_DIAG_RESULTS, entries) == 8, "entries at 8");
static_assert(offsetof(VX_DIAG_RESULT_ENTRY, type) == 64, "type at 64");
static_assert(sizeof(VX_PHY_LOOPBACK_ENTRY) == 24, "a loop-back entry is 24 bytes");
static_assert(sizeof(VX_PHY_LOOPBACK_HEADER) == 72, "the loop-back header is 72 bytes");
static_assert(offsetof(VX_PHY_LOOPBACK_HEADER, overall_status) == 68, "overall status at 68");
static_assert(offsetof(VX_PHY_LOOPBACK_HEADER, phy_count) == 69, "phy_count at 69");
