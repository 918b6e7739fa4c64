// The configuration pages of an adapter's PHYs and PCIe lanes and of the expanders behind it,
// beside the SAS IO unit and SAS PHY page 0 of wire/mpi/pages.h: SAS PHY page 1 (the PHY's
// error counters), PCIe IO unit pages 0 and 1 (the lanes), SAS expander page 0 (an expander
// found by handle or the next after a handle). Only what is named is read or written;
// reserved bytes are named by their offset. All fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/mpi/pages.h"
#include "wire/vki/vx_common.h"

namespace mpi_wire {

// The rate nibbles of a SAS IO unit page 0 PHY entry: the physical rate low, the logical high.
inline constexpr uint8_t kMpiRateMask = 0x0F;
inline constexpr uint8_t kMpiLogicalRateShift = 4;
inline constexpr uint8_t kMpiSasRatePhyDisabled = 0x1;
inline constexpr uint8_t kMpiSasRateLinkDown = 0x2;

// PCIe IO unit page 0 PhyData: link width in the low six bits of byte 0; bit 3 of byte 1.
inline constexpr uint8_t kMpiPcieLinkWidthMask = 0x3F;
inline constexpr uint8_t kMpiPcieLinkFlagsBit3 = 0x08;
// PCIe IO unit page 1 PhyData byte 7: the highest rate the lane may run at.
inline constexpr uint8_t kMpiPcieMaxRate2_5 = 0x20;
inline constexpr uint8_t kMpiPcieMaxRate5_0 = 0x30;
inline constexpr uint8_t kMpiPcieMaxRate8_0 = 0x40;
inline constexpr uint8_t kMpiPcieMaxRate16_0 = 0x50;

// Page-address forms of SAS expander page 0 (the handle in the low 16 bits).
inline constexpr uint32_t kMpiPgadSasExpanderGetNextHandle = 0x00000000;

// IO UNIT CONTROL operations on a PHY (kMpiIoUnitOpClearPhyErrorLog and the loop-back are in
// wire/mpi/messages.h).
inline constexpr uint8_t kMpiIoUnitOpPhyLinkReset = 0x06;
inline constexpr uint8_t kMpiIoUnitOpPhyHardReset = 0x07;

// The rate codes of a PHY (SAS, the high four bits of its IO unit page 0 rate byte) and of a
// lane (PCIe, the low four bits) as the PHY table writes them; "N/A" for any other code.
enum : unsigned { kMpiRateSasView, kMpiRatePcieView };
inline constexpr VxCodeWords<2> kMpiPhyRateWords[] = {
    {0x0, {"Unknown", "Unknown"}},     {0x1, {"Phy disabled", "Phy disabled"}},
    {0x2, {"Link Down", "2.5 GTps"}},  {0x3, {"N/A", "5.0 GTps"}},
    {0x4, {"N/A", "8.0 GTps"}},        {0x5, {"N/A", "16.0 GTps"}},
    {0x8, {"1.5 Gbps", "N/A"}},        {0x9, {"3.0 Gbps", "N/A"}},
    {0xA, {"6.0 Gbps", "N/A"}},        {0xB, {"12.0 Gbps", "N/A"}},
};
// The expected rates of a link test (linkspeed=0 to 7); 0-3 are SAS rates, 4-7 PCIe.
inline constexpr VxCodeWord kMpiExpectedRateWords[] = {
    {0, "Link Down"}, {1, "3.0 Gbps"}, {2, "6.0 Gbps"}, {3, "12.0 Gbps"},
    {4, "2.5 GTps"},  {5, "5.0 GTps"}, {6, "8.0 GTps"}, {7, "16.0 GTps"},
};
inline constexpr uint32_t kMpiExpectedRateLastSas = 3;

} // namespace mpi_wire

#pragma pack(push, 1)

// SAS PHY page 1 (28 bytes), page address = PHY number: the PHY's four error counters.
struct MPI_SAS_PHY_PAGE1 {
  MPI_CONFIG_EXTENDED_PAGE_HEADER header;
  uint8_t reserved_8[4];
  uint32_t invalidDwordCount;         // 12
  uint32_t runningDisparityErrorCount; // 16
  uint32_t lossDwordSynchCount;       // 20
  uint32_t phyResetProblemCount;      // 24
};

// PCIe IO unit page 0: 16 bytes, then NumPhys entries of 20 bytes.
struct MPI_PCIE_IO_UNIT0_PHY_DATA {
  uint8_t link;                     // 0: low six bits the link width
  uint8_t linkFlags;                // 1
  uint8_t phyFlags;                 // 2: kMpiSasPhyFlagsPhyDisabled
  uint8_t negotiatedLinkRate;       // 3: low four bits the PCIe rate code
  uint32_t controllerPhyDeviceInfo; // 4
  uint16_t attachedDevHandle;       // 8
  uint16_t controllerDevHandle;     // 10
  uint32_t enumerationStatus;       // 12
  uint8_t ioUnitPortNum;            // 16
  uint8_t reserved_17[3];
};

struct MPI_PCIE_IO_UNIT_PAGE0 {
  MPI_CONFIG_EXTENDED_PAGE_HEADER header;
  uint8_t reserved_8[4];
  uint8_t numPhys; // 12
  uint8_t initStatus; // 13
  uint8_t reserved_14[2];
  MPI_PCIE_IO_UNIT0_PHY_DATA phyData[1]; // 16: numPhys entries
};

// PCIe IO unit page 1: 20 bytes, then NumPhys entries of 12 bytes.
struct MPI_PCIE_IO_UNIT1_PHY_DATA {
  uint8_t link;             // 0
  uint8_t linkFlags;        // 1
  uint8_t phyFlags;         // 2
  uint8_t reserved_3[4];
  uint8_t maxMinLinkRate;   // 7: kMpiPcieMaxRate...
  uint8_t reserved_8[4];
};

struct MPI_PCIE_IO_UNIT_PAGE1 {
  MPI_CONFIG_EXTENDED_PAGE_HEADER header;
  uint8_t reserved_8[4];
  uint8_t numPhys; // 12
  uint8_t reserved_13[7];
  MPI_PCIE_IO_UNIT1_PHY_DATA phyData[1]; // 20: numPhys entries
};

// SAS expander page 0 (60 bytes), page address kMpiPgadSasExpanderHandle | handle, or the
// next after a handle (0xFFFF the first).
struct MPI_SAS_EXPANDER_PAGE0 {
  MPI_CONFIG_EXTENDED_PAGE_HEADER header;
  uint8_t physicalPort;        // 8
  uint8_t reportGenLength;     // 9
  uint16_t enclosureHandle;    // 10
  uint64_t sasAddress;         // 12
  uint32_t discoveryStatus;    // 20
  uint16_t devHandle;          // 24
  uint16_t parentDevHandle;    // 26
  uint16_t expanderChangeCount; // 28
  uint16_t expanderRouteIndexes; // 30
  uint8_t numPhys;             // 32
  uint8_t sasLevel;            // 33
  uint16_t flags;              // 34
  uint8_t reserved_36[24];
};

#pragma pack(pop)

static_assert(sizeof(MPI_SAS_PHY_PAGE1) == 28, "SAS PHY page 1 is 28 bytes");
static_assert(offsetof(MPI_SAS_PHY_PAGE1, invalidDwordCount) == 12, "invalid dwords at 12");
static_assert(offsetof(MPI_SAS_PHY_PAGE1, runningDisparityErrorCount) == 16, "disparity at 16");
static_assert(offsetof(MPI_SAS_PHY_PAGE1, lossDwordSynchCount) == 20, "loss of sync at 20");
static_assert(offsetof(MPI_SAS_PHY_PAGE1, phyResetProblemCount) == 24, "reset problems at 24");
static_assert(sizeof(MPI_PCIE_IO_UNIT0_PHY_DATA) == 20, "PCIe IO unit 0 PHY data is 20 bytes");
static_assert(offsetof(MPI_PCIE_IO_UNIT0_PHY_DATA, negotiatedLinkRate) == 3, "rate at 3");
static_assert(offsetof(MPI_PCIE_IO_UNIT0_PHY_DATA, attachedDevHandle) == 8, "handle at 8");
static_assert(sizeof(MPI_PCIE_IO_UNIT_PAGE0) == 36, "PCIe IO unit page 0 is 36 bytes");
static_assert(offsetof(MPI_PCIE_IO_UNIT_PAGE0, numPhys) == 12, "PHY count at 12");
static_assert(offsetof(MPI_PCIE_IO_UNIT_PAGE0, phyData) == 16, "PHY data from 16");
static_assert(sizeof(MPI_PCIE_IO_UNIT1_PHY_DATA) == 12, "PCIe IO unit 1 PHY data is 12 bytes");
static_assert(offsetof(MPI_PCIE_IO_UNIT1_PHY_DATA, maxMinLinkRate) == 7, "rate at 7");
static_assert(sizeof(MPI_PCIE_IO_UNIT_PAGE1) == 32, "PCIe IO unit page 1 is 32 bytes");
static_assert(offsetof(MPI_PCIE_IO_UNIT_PAGE1, numPhys) == 12, "PHY count at 12");
static_assert(offsetof(MPI_PCIE_IO_UNIT_PAGE1, phyData) == 20, "PHY data from 20");
static_assert(sizeof(MPI_SAS_EXPANDER_PAGE0) == 60, "SAS expander page 0 is 60 bytes");
static_assert(offsetof(MPI_SAS_EXPANDER_PAGE0, sasAddress) == 12, "SAS address at 12");
static_assert(offsetof(MPI_SAS_EXPANDER_PAGE0, devHandle) == 24, "handle at 24");
static_assert(offsetof(MPI_SAS_EXPANDER_PAGE0, numPhys) == 32, "PHY count at 32");
