// The configuration pages of the devices behind an adapter that the drive cache and the drive
// records read (beside SAS device page 0 and SAS PHY page 0 in wire/mpi/pages.h): PCIe device
// page 0, SAS enclosure page 0 and SAS expander page 1, with the device-info bits, access
// statuses, enclosure flags and page-address forms they use. Only what is named is read or
// written; reserved bytes are named by their offset. All fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/mpi/pages.h"

namespace mpi_wire {

// Page-address forms of these pages (the handle in the low 16 bits).
inline constexpr uint32_t kMpiPgadPcieDeviceGetNextHandle = 0x00000000; // from 0xFFFF
inline constexpr uint32_t kMpiPgadPcieDeviceHandle = 0x20000000;
inline constexpr uint32_t kMpiPgadEnclosureGetNextHandle = 0x00000000;
inline constexpr uint32_t kMpiPgadEnclosureHandle = 0x10000000;
inline constexpr uint32_t kMpiPgadPhyShift = 16; // expander page 1: phy << 16 | handle

// SAS device page 0 DeviceInfo: the device type in the low three bits, then the roles.
inline constexpr uint32_t kMpiSasDeviceInfoTypeMask = 0x7;
inline constexpr uint32_t kMpiSasDeviceInfoNoDevice = 0x0;
inline constexpr uint32_t kMpiSasDeviceInfoEndDevice = 0x1;
inline constexpr uint32_t kMpiSasDeviceInfoEdgeExpander = 0x2;
inline constexpr uint32_t kMpiSasDeviceInfoFanoutExpander = 0x3;
inline constexpr uint32_t kMpiSasDeviceInfoSataHost = 0x0008;
inline constexpr uint32_t kMpiSasDeviceInfoSmpInitiator = 0x0010;
inline constexpr uint32_t kMpiSasDeviceInfoStpInitiator = 0x0020;
inline constexpr uint32_t kMpiSasDeviceInfoSspInitiator = 0x0040;
inline constexpr uint32_t kMpiSasDeviceInfoSataDevice = 0x0080;
inline constexpr uint32_t kMpiSasDeviceInfoSmpTarget = 0x0100;
inline constexpr uint32_t kMpiSasDeviceInfoStpTarget = 0x0200;
inline constexpr uint32_t kMpiSasDeviceInfoSspTarget = 0x0400;
inline constexpr uint32_t kMpiSasDeviceInfoDirectAttach = 0x0800;
inline constexpr uint32_t kMpiSasDeviceInfoAtapiDevice = 0x2000;
inline constexpr uint32_t kMpiSasDeviceInfoSep = 0x4000;

// PCIe device page 0 DeviceInfo: the device type in the low four bits.
inline constexpr uint32_t kMpiPcieDeviceInfoTypeMask = 0xF;
inline constexpr uint32_t kMpiPcieDeviceInfoNvme = 0x3;

// AccessStatus of SAS and PCIe device page 0.
inline constexpr uint8_t kMpiDeviceAccessStatusNoErrors = 0x00;
inline constexpr uint8_t kMpiDeviceAccessStatusBlocked = 0x07;

// SAS enclosure page 0 Flags: the management method in the low four bits, and the position
// bits.
inline constexpr uint16_t kMpiEnclosureMgmtMask = 0x000F;
inline constexpr uint16_t kMpiEnclosureMgmtNone = 0x0;
inline constexpr uint16_t kMpiEnclosureMgmtSesScsi = 0x1;   // SES over SCSI
inline constexpr uint16_t kMpiEnclosureMgmtSgpioIoc = 0x2;  // SGPIO driven by the adapter
inline constexpr uint16_t kMpiEnclosureMgmtSesExpander = 0x4;
inline constexpr uint16_t kMpiEnclosureChassisSlotValid = 0x0020;
inline constexpr uint16_t kMpiEnclosureLevelPending = 0x0040;
inline constexpr uint16_t kMpiEnclosureLevelOem = 0x0080;

// Negotiated link rates (low four bits of a SAS rate byte; a PCIe rate byte's own codes).
inline constexpr uint8_t kMpiSasRate1_5 = 0x8;
inline constexpr uint8_t kMpiSasRate3_0 = 0x9;
inline constexpr uint8_t kMpiSasRate6_0 = 0xA;
inline constexpr uint8_t kMpiSasRate12_0 = 0xB;
inline constexpr uint8_t kMpiPcieRate2_5 = 0x2;
inline constexpr uint8_t kMpiPcieRate5_0 = 0x3;
inline constexpr uint8_t kMpiPcieRate8_0 = 0x4;
inline constexpr uint8_t kMpiPcieRate16_0 = 0x5;

} // namespace mpi_wire

#pragma pack(push, 1)

// PCIe device page 0 (56 bytes), extended type kMpiExtPageTypePcieDevice.
struct MPI_PCIE_DEVICE_PAGE0 {
  MPI_CONFIG_EXTENDED_PAGE_HEADER header;
  uint16_t slot;                // 8
  uint16_t enclosureHandle;     // 10
  uint64_t wwid;                // 12
  uint16_t parentDevHandle;     // 20
  uint8_t portNum;              // 22
  uint8_t accessStatus;         // 23
  uint16_t devHandle;           // 24
  uint8_t physicalPort;         // 26
  uint8_t reserved_27;
  uint32_t deviceInfo;          // 28
  uint32_t flags;               // 32
  uint8_t supportedLinkRates;   // 36
  uint8_t maxPortWidth;         // 37
  uint8_t negotiatedPortWidth;  // 38
  uint8_t negotiatedLinkRate;   // 39
  uint8_t enclosureLevel;       // 40
  uint8_t reserved_41[3];
  char connectorName[4];        // 44
  uint8_t reserved_48[8];
};

// SAS enclosure page 0 (40 bytes), extended type kMpiExtPageTypeEnclosure.
struct MPI_SAS_ENCLOSURE_PAGE0 {
  MPI_CONFIG_EXTENDED_PAGE_HEADER header;
  uint8_t reserved_8[4];
  uint64_t enclosureLogicalId;  // 12
  uint16_t flags;               // 20: kMpiEnclosure... bits
  uint16_t enclosureHandle;     // 22
  uint16_t numSlots;            // 24
  uint16_t startSlot;           // 26
  uint8_t chassisSlot;          // 28
  uint8_t enclosureLevel;       // 29
  uint16_t sepDevHandle;        // 30
  uint8_t oemPosition;          // 32: the position byte of kMpiEnclosureLevelOem
  uint8_t reserved_33[7];
};

// SAS expander page 1 (44 bytes), one PHY of an expander, page address
// kMpiPgadSasExpanderHandlePhy | phy << 16 | expander handle.
struct MPI_SAS_EXPANDER_PAGE1 {
  MPI_CONFIG_EXTENDED_PAGE_HEADER header;
  uint8_t physicalPort;          // 8
  uint8_t reserved_9[3];
  uint8_t numPhys;               // 12
  uint8_t phy;                   // 13
  uint16_t numTableEntriesProgrammed; // 14
  uint8_t programmedLinkRate;    // 16
  uint8_t hwLinkRate;            // 17
  uint16_t attachedDevHandle;    // 18
  uint32_t phyInfo;              // 20
  uint32_t attachedDeviceInfo;   // 24
  uint16_t expanderDevHandle;    // 28
  uint8_t changeCount;           // 30
  uint8_t negotiatedLinkRate;    // 31: low four bits this PHY's rate, high four the previous
  uint8_t phyIdentifier;         // 32
  uint8_t attachedPhyIdentifier; // 33
  uint8_t reserved_34;
  uint8_t discoveryInfo;         // 35
  uint32_t attachedPhyInfo;      // 36
  uint8_t zoneGroup;             // 40
  uint8_t selfConfigStatus;      // 41
  uint8_t reserved_42[2];
};

#pragma pack(pop)

static_assert(sizeof(MPI_PCIE_DEVICE_PAGE0) == 56, "PCIe device page 0 is 56 bytes");
static_assert(offsetof(MPI_PCIE_DEVICE_PAGE0, slot) == 8, "slot at 8");
static_assert(offsetof(MPI_PCIE_DEVICE_PAGE0, enclosureHandle) == 10, "enclosure at 10");
static_assert(offsetof(MPI_PCIE_DEVICE_PAGE0, wwid) == 12, "WWID at 12");
static_assert(offsetof(MPI_PCIE_DEVICE_PAGE0, accessStatus) == 23, "access status at 23");
static_assert(offsetof(MPI_PCIE_DEVICE_PAGE0, devHandle) == 24, "handle at 24");
static_assert(offsetof(MPI_PCIE_DEVICE_PAGE0, deviceInfo) == 28, "device info at 28");
static_assert(offsetof(MPI_PCIE_DEVICE_PAGE0, supportedLinkRates) == 36, "rates at 36");
static_assert(offsetof(MPI_PCIE_DEVICE_PAGE0, negotiatedLinkRate) == 39, "link rate at 39");
static_assert(offsetof(MPI_PCIE_DEVICE_PAGE0, enclosureLevel) == 40, "level at 40");
static_assert(sizeof(MPI_SAS_ENCLOSURE_PAGE0) == 40, "SAS enclosure page 0 is 40 bytes");
static_assert(offsetof(MPI_SAS_ENCLOSURE_PAGE0, enclosureLogicalId) == 12, "logical id at 12");
static_assert(offsetof(MPI_SAS_ENCLOSURE_PAGE0, flags) == 20, "flags at 20");
static_assert(offsetof(MPI_SAS_ENCLOSURE_PAGE0, enclosureHandle) == 22, "handle at 22");
static_assert(offsetof(MPI_SAS_ENCLOSURE_PAGE0, numSlots) == 24, "slots at 24");
static_assert(offsetof(MPI_SAS_ENCLOSURE_PAGE0, chassisSlot) == 28, "chassis slot at 28");
static_assert(offsetof(MPI_SAS_ENCLOSURE_PAGE0, enclosureLevel) == 29, "level at 29");
static_assert(offsetof(MPI_SAS_ENCLOSURE_PAGE0, sepDevHandle) == 30, "SEP handle at 30");
static_assert(offsetof(MPI_SAS_ENCLOSURE_PAGE0, oemPosition) == 32, "OEM byte at 32");
static_assert(sizeof(MPI_SAS_EXPANDER_PAGE1) == 44, "SAS expander page 1 is 44 bytes");
static_assert(offsetof(MPI_SAS_EXPANDER_PAGE1, physicalPort) == 8, "port at 8");
static_assert(offsetof(MPI_SAS_EXPANDER_PAGE1, attachedDevHandle) == 18, "attached at 18");
static_assert(offsetof(MPI_SAS_EXPANDER_PAGE1, negotiatedLinkRate) == 31, "link rate at 31");
