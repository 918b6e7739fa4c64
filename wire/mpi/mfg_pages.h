// Manufacturing pages 1 (the adapter's PCI vital product data) and 2 (the board's hardware
// settings, the SBR copy the adapter boots with).
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/mpi/pages.h"

#pragma pack(push, 1)

// Manufacturing page 1: the header and 256 bytes of VPD.
inline constexpr size_t kMpiMan1VpdSize = 256;
struct MPI_MANUFACTURING_PAGE1 {
  MPI_CONFIG_PAGE_HEADER header;
  uint8_t vpd[kMpiMan1VpdSize];  // 4
};

// Manufacturing page 2: the chip it was made for, then the hardware settings.
struct MPI_MANUFACTURING_PAGE2 {
  MPI_CONFIG_PAGE_HEADER header;
  uint16_t chipDeviceId;  // 4
  uint8_t chipRevision;   // 6
  uint8_t reserved_7;
  uint8_t hwSettings[56]; // 8
};

#pragma pack(pop)

static_assert(sizeof(MPI_MANUFACTURING_PAGE1) == 260, "manufacturing page 1 is 260 bytes");
static_assert(offsetof(MPI_MANUFACTURING_PAGE1, vpd) == 4, "the VPD at 4");
static_assert(sizeof(MPI_MANUFACTURING_PAGE2) == 64, "manufacturing page 2 is 64 bytes");
