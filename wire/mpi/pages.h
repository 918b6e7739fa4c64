// The MPI configuration pages: page types, actions, attributes and page-address forms, the
// layouts of the pages the library reads, and the page sizes the library knows beforehand.
// A page starts with its header (4 bytes; 8 for an extended page, page type 0x0F, whose
// length and kind are the extended ones). Only what is named is read or written; reserved
// bytes are named by their offset. All fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mpi_wire {

// Page types (low four bits of PageType), and the extended page types (ExtPageType).
inline constexpr uint8_t kMpiPageTypeIoUnit = 0x00;
inline constexpr uint8_t kMpiPageTypeIoc = 0x01;
inline constexpr uint8_t kMpiPageTypeBios = 0x02;
inline constexpr uint8_t kMpiPageTypeRaidVolume = 0x08;
inline constexpr uint8_t kMpiPageTypeManufacturing = 0x09;
inline constexpr uint8_t kMpiPageTypeRaidPhysDisk = 0x0A;
inline constexpr uint8_t kMpiPageTypeExtended = 0x0F;
inline constexpr uint8_t kMpiExtPageTypeSasIoUnit = 0x10;
inline constexpr uint8_t kMpiExtPageTypeSasExpander = 0x11;
inline constexpr uint8_t kMpiExtPageTypeSasDevice = 0x12;
inline constexpr uint8_t kMpiExtPageTypeSasPhy = 0x13;
inline constexpr uint8_t kMpiExtPageTypeLog = 0x14;
inline constexpr uint8_t kMpiExtPageTypeEnclosure = 0x15;
inline constexpr uint8_t kMpiExtPageTypeRaidConfig = 0x16;
inline constexpr uint8_t kMpiExtPageTypeDriverMapping = 0x17;
inline constexpr uint8_t kMpiExtPageTypeSasPort = 0x18;
inline constexpr uint8_t kMpiExtPageTypeEthernet = 0x19;
inline constexpr uint8_t kMpiExtPageTypeExtManufacturing = 0x1A;
inline constexpr uint8_t kMpiExtPageTypePcieIoUnit = 0x1B;
inline constexpr uint8_t kMpiExtPageTypePcieDevice = 0x1D;

inline constexpr uint8_t kMpiPageTypeMask = 0x0F;
// Attributes (high four bits of PageType).
inline constexpr uint8_t kMpiPageAttrMask = 0xF0;
inline constexpr uint8_t kMpiPageAttrReadOnly = 0x00;
inline constexpr uint8_t kMpiPageAttrChangeable = 0x10;
inline constexpr uint8_t kMpiPageAttrPersistent = 0x20;

// Configuration actions.
inline constexpr uint8_t kMpiConfigActionHeader = 0;
inline constexpr uint8_t kMpiConfigActionReadCurrent = 1;
inline constexpr uint8_t kMpiConfigActionWriteCurrent = 2;
inline constexpr uint8_t kMpiConfigActionWriteNvram = 4;
inline constexpr uint8_t kMpiConfigActionReadDefault = 5;
inline constexpr uint8_t kMpiConfigActionReadNvram = 6;

// Page-address forms (the form in the top bits, the handle or PHY below).
inline constexpr uint32_t kMpiPgadFormMask = 0xF0000000;
inline constexpr uint32_t kMpiPgadSasDeviceGetNextHandle = 0x00000000; // handle 0xFFFF: first
inline constexpr uint32_t kMpiPgadSasDeviceHandle = 0x20000000;
inline constexpr uint32_t kMpiPgadSasExpanderHandle = 0x20000000;
inline constexpr uint32_t kMpiPgadSasExpanderHandlePhy = 0x10000000; // phy << 16 | handle
inline constexpr uint32_t kMpiPgadRaidConfigActive = 0x20000000;
inline constexpr uint32_t kMpiPgadHandleMask = 0x0000FFFF;
inline constexpr uint16_t kMpiFirstHandle = 0xFFFF;

// Page-length cache of the library: page type (extended type for extended pages) by number.
inline constexpr uint32_t kMpiPageTypeRows = 31;
inline constexpr uint32_t kMpiPageLengthCacheNumbers = 16;
inline constexpr uint32_t kMpiPageSizeTableNumbers = 32;

// The sizes in bytes the library knows beforehand (page type or extended type, number);
// 0 for a page it does not know.
constexpr uint32_t mpiKnownPageSize(uint32_t type, uint32_t number) {
  switch (type) {
  case kMpiPageTypeIoUnit: {
    constexpr uint32_t s[] = {20, 8, 0, 10, 0, 48, 28, 40, 40, 32, 20, 48};
    return number < 12 ? s[number] : 0;
  }
  case kMpiPageTypeIoc: {
    constexpr uint32_t s[] = {28, 24, 0, 0, 0, 0, 60, 32, 24};
    return number < 9 ? s[number] : 0;
  }
  case kMpiPageTypeBios: {
    constexpr uint32_t s[] = {0, 32, 112, 96, 24};
    return number < 5 ? s[number] : 0;
  }
  case kMpiPageTypeRaidVolume: return number == 0 ? 44 : number == 1 ? 64 : 0;
  case kMpiPageTypeManufacturing: {
    constexpr uint32_t s[] = {76, 260, 12, 12, 108, 32, 8, 64};
    return number < 8 ? s[number] : number < 32 ? 8 : 0;
  }
  case kMpiPageTypeRaidPhysDisk: return number == 0 ? 120 : number == 1 ? 36 : 0;
  case kMpiExtPageTypeSasIoUnit: {
    constexpr uint32_t s[] = {36, 32, 0, 0, 48, 28, 28, 32, 20};
    return number < 9 ? s[number] : 0;
  }
  case kMpiExtPageTypeSasExpander: return number == 0 ? 60 : number == 1 ? 44 : 0;
  case kMpiExtPageTypeSasDevice: return number == 0 ? 56 : number == 1 ? 48 : 0;
  case kMpiExtPageTypeSasPhy: {
    constexpr uint32_t s[] = {32, 28, 24, 32, 40};
    return number < 5 ? s[number] : 0;
  }
  case kMpiExtPageTypeLog: return number == 0 ? 68 : 0;
  case kMpiExtPageTypeEnclosure: return number == 0 ? 40 : 0;
  case kMpiExtPageTypeRaidConfig: return number == 0 ? 56 : 0;
  case kMpiExtPageTypeDriverMapping: return number == 0 ? 28 : 0;
  case kMpiExtPageTypeSasPort: return number == 0 ? 36 : 0;
  case kMpiExtPageTypeEthernet: return number <= 1 ? 156 : 0;
  case kMpiExtPageTypeExtManufacturing: return number < 32 ? 12 : 0;
  default: return 0;
  }
}

// Temperature units of IO unit page 7.
inline constexpr uint8_t kMpiTempUnitsNotPresent = 0;
inline constexpr uint8_t kMpiTempUnitsFahrenheit = 1;
inline constexpr uint8_t kMpiTempUnitsCelsius = 2;

// PHY flags of SAS IO unit page 0, and the initiator bits of a controller PHY's device info.
inline constexpr uint8_t kMpiSasPhyFlagsPhyDisabled = 0x08;
inline constexpr uint32_t kMpiSasDeviceInfoInitiators = 0x70; // SMP, STP, SSP initiator

// Forms of BIOS page 2's requested boot device (low four bits of the form byte).
inline constexpr uint8_t kMpiBiosPage2FormMask = 0x0F;
inline constexpr uint8_t kMpiBiosPage2FormNoBootDevice = 0x00;
inline constexpr uint8_t kMpiBiosPage2FormSasWwid = 0x05;
inline constexpr uint8_t kMpiBiosPage2FormEnclosureSlot = 0x06;

// Connector locations of manufacturing page 7.
inline constexpr uint8_t kMpiMan7LocationInternal = 0x02;
inline constexpr uint8_t kMpiMan7LocationExternal = 0x04;
inline constexpr uint8_t kMpiMan7MaxReceptacleId = 8;

} // namespace mpi_wire

#pragma pack(push, 1)

struct MPI_CONFIG_PAGE_HEADER {
  uint8_t pageVersion; // 0
  uint8_t pageLength;  // 1: dwords
  uint8_t pageNumber;  // 2
  uint8_t pageType;    // 3
};

struct MPI_CONFIG_EXTENDED_PAGE_HEADER {
  uint8_t pageVersion;    // 0
  uint8_t reserved_1;
  uint8_t pageNumber;     // 2
  uint8_t pageType;       // 3: kMpiPageTypeExtended with the attributes
  uint16_t extPageLength; // 4: dwords
  uint8_t extPageType;    // 6
  uint8_t reserved_7;
};

// IOC page 0 (28 bytes).
struct MPI_IOC_PAGE0 {
  MPI_CONFIG_PAGE_HEADER header;
  uint8_t reserved_4[8];
  uint16_t vendorId;          // 12
  uint16_t deviceId;          // 14
  uint8_t revisionId;         // 16
  uint8_t reserved_17[3];
  uint32_t classCode;         // 20
  uint16_t subsystemVendorId; // 24
  uint16_t subsystemId;       // 26
};

// IOC page 6 (60 bytes): integrated-RAID capabilities (IR3 adapters).
struct MPI_IOC_PAGE6 {
  MPI_CONFIG_PAGE_HEADER header;
  uint32_t capabilitiesFlags;  // 4
  uint8_t maxDrivesRaid0;      // 8
  uint8_t maxDrivesRaid1;      // 9
  uint8_t maxDrivesRaid1E;     // 10
  uint8_t reserved_11;
  uint8_t minDrivesRaid0;      // 12
  uint8_t minDrivesRaid1;      // 13
  uint8_t minDrivesRaid1E;     // 14
  uint8_t reserved_15[5];
  uint8_t maxGlobalHotSpares;  // 20
  uint8_t maxPhysDisks;        // 21
  uint8_t maxVolumes;          // 22
  uint8_t reserved_23[5];
  uint32_t supportedStripeSizeMapRaid0;  // 28
  uint32_t supportedStripeSizeMapRaid1E; // 32
  uint8_t reserved_36[24];
};

// IO unit page 0 (20 bytes).
struct MPI_IO_UNIT_PAGE0 {
  MPI_CONFIG_PAGE_HEADER header;
  uint64_t uniqueValue;            // 4
  uint32_t nvdataVersionDefault;   // 12: one byte per part, most significant first
  uint32_t nvdataVersionPersistent; // 16
};

// IO unit page 7 (40 bytes): link and temperatures.
struct MPI_IO_UNIT_PAGE7 {
  MPI_CONFIG_PAGE_HEADER header;
  uint8_t currentPowerMode;      // 4
  uint8_t previousPowerMode;     // 5
  uint8_t pcieWidth;             // 6
  uint8_t pcieSpeed;             // 7
  uint8_t reserved_8[8];
  uint16_t iocTemperature;       // 16
  uint8_t iocTemperatureUnits;   // 18: kMpiTempUnits...
  uint8_t iocSpeed;              // 19
  uint16_t boardTemperature;     // 20
  uint8_t boardTemperatureUnits; // 22
  uint8_t reserved_23[17];
};

// Manufacturing page 0 (76 bytes): chip and board.
struct MPI_MANUFACTURING_PAGE0 {
  MPI_CONFIG_PAGE_HEADER header;
  char chipName[16];          // 4
  char chipRevision[8];       // 20
  char boardName[16];         // 28
  char boardAssembly[16];     // 44
  char boardTracerNumber[16]; // 60
};

// Manufacturing page 4 (108 bytes): RAID settings (IR3 adapters).
struct MPI_MANUFACTURING_PAGE4 {
  MPI_CONFIG_PAGE_HEADER header;
  uint8_t reserved_4[4];
  uint32_t flags;        // 8
  uint8_t reserved_12[64];
  uint8_t byte76;        // 76: bit 2 auto rebuild
  uint8_t reserved_77[3];
  uint8_t byte80;        // 80: bit 2 auto rebuild
  uint8_t reserved_81[20];
  uint8_t rebuildRate;   // 101
  uint8_t reserved_102[6];
};

// Manufacturing page 5 (32 bytes with one PHY): the controller's SAS address.
struct MPI_MANUFACTURING_PAGE5 {
  MPI_CONFIG_PAGE_HEADER header;
  uint8_t numPhys;     // 4
  uint8_t reserved_5[11];
  uint64_t sasAddress; // 16
  uint64_t deviceName; // 24
};

// Manufacturing page 7 (64 bytes with one connector; 28-byte entries from 36, NumPhys long).
struct MPI_MANUFACTURING7_CONNECTOR {
  uint32_t pinout;      // 0
  char connector[16];   // 4
  uint8_t location;     // 20: kMpiMan7Location...
  uint8_t receptacleId; // 21: 1 to 8 for a connector
  uint16_t slot;        // 22
  uint8_t reserved_24[4];
};

struct MPI_MANUFACTURING_PAGE7 {
  MPI_CONFIG_PAGE_HEADER header;
  uint8_t reserved_4[8];
  uint32_t flags;          // 12
  char enclosureName[16];  // 16
  uint8_t numPhys;         // 32
  uint8_t reserved_33[3];
  MPI_MANUFACTURING7_CONNECTOR connectorInfo[1]; // 36: numPhys entries
};

// Manufacturing page 9 (356 bytes): resource settings.
struct MPI_MANUFACTURING_PAGE9 {
  MPI_CONFIG_PAGE_HEADER header;
  uint8_t reserved_4[10];
  uint16_t word14; // 14: bit 4 copied to the controller information
  uint8_t reserved_16[340];
};
// Manufacturing page 9's word 14: the adapter takes NVMe drives behind its PCIe lanes.
inline constexpr uint16_t kMpiMan9NvmeSupported = 0x10;

// Manufacturing page 10 (104 bytes): OEM settings.
struct MPI_MANUFACTURING_PAGE10 {
  MPI_CONFIG_PAGE_HEADER header;
  uint8_t valid;        // 4: the words below count only when not 0
  uint8_t reserved_5[7];
  uint32_t oemFlags;    // 12: bit 0, 1, 2 (R1E as R10), 8 (protection information)
  uint8_t reserved_16[88];
};
// Manufacturing page 10's flags: the adapter's maker offers protection information.
inline constexpr uint32_t kMpiMan10PiCapable = 0x100;

// Pages read whole and not looked into by the library: their size, header and reserved bytes.
struct MPI_IOC_PAGE8 {
  MPI_CONFIG_PAGE_HEADER header;
  uint8_t reserved_4[8];
  uint16_t flags;  // 12: bits 1 to 3 the device mapping mode (kMpiIoc8MappingMode...)
  uint8_t reserved_14[10];
};
inline constexpr uint16_t kMpiIoc8MappingModeShift = 1;
inline constexpr uint16_t kMpiIoc8MappingModeMask = 0x7;
inline constexpr uint8_t kMpiIoc8MappingSasAddress = 0;
inline constexpr uint8_t kMpiIoc8MappingEnclosureSlot = 1;

// Manufacturing page 11 (92 bytes): the host trace buffer sizes among settings kept as read.
struct MPI_MANUFACTURING_PAGE11 {
  MPI_CONFIG_PAGE_HEADER header;
  uint8_t reserved_4[74];
  uint8_t hostTraceBufferDecrementSizeKB; // 78
  uint8_t reserved_79;
  uint16_t hostTraceBufferMaxSizeKB;      // 80: 0 the buffer is disabled
  uint16_t hostTraceBufferMinSizeKB;      // 82
  uint8_t reserved_84[8];
};

// BIOS page 2 (120 bytes): the requested boot device in one of its forms.
struct MPI_BIOS_PAGE2 {
  MPI_CONFIG_PAGE_HEADER header;
  uint8_t reserved_4[24];
  uint8_t reqBootDeviceForm;  // 28: kMpiBiosPage2Form...
  uint8_t reserved_29[3];
  uint64_t reqBootDeviceId;   // 32: SAS address (form 5) or enclosure logical id (form 6)
  uint8_t reserved_40[8];
  uint16_t reqBootSlotNumber; // 48: form 6
  uint8_t reserved_50[6];
  uint8_t reqAltBootDeviceForm;  // 56: kMpiBiosPage2Form...
  uint8_t reserved_57[7];
  uint64_t reqAltBootDeviceId;   // 64: as reqBootDeviceId
  uint8_t reserved_72[8];
  uint16_t reqAltBootSlotNumber; // 80: form 6
  uint8_t reserved_82[38];
};

// SAS IO unit page 0: 16 bytes, then NumPhys entries of 20 bytes.
struct MPI_SAS_IO_UNIT0_PHY_DATA {
  uint8_t port;                     // 0
  uint8_t portFlags;                // 1
  uint8_t phyFlags;                 // 2: kMpiSasPhyFlagsPhyDisabled
  uint8_t negotiatedLinkRate;       // 3: low four bits
  uint32_t controllerPhyDeviceInfo; // 4
  uint16_t attachedDevHandle;       // 8
  uint16_t controllerDevHandle;     // 10
  uint32_t discoveryStatus;         // 12
  uint8_t reserved_16[4];
};

struct MPI_SAS_IO_UNIT_PAGE0 {
  MPI_CONFIG_EXTENDED_PAGE_HEADER header;
  uint8_t reserved_8[4];
  uint8_t numPhys; // 12
  uint8_t reserved_13[3];
  MPI_SAS_IO_UNIT0_PHY_DATA phyData[1]; // 16: numPhys entries
};

// SAS IO unit page 1: 20 bytes, then NumPhys entries of 12 bytes.
struct MPI_SAS_IO_UNIT1_PHY_DATA {
  uint8_t port;                     // 0
  uint8_t portFlags;                // 1
  uint8_t phyFlags;                 // 2
  uint8_t maxMinLinkRate;           // 3
  uint32_t controllerPhyDeviceInfo; // 4
  uint16_t maxTargetPortConnectTime; // 8
  uint8_t reserved_10[2];
};

struct MPI_SAS_IO_UNIT_PAGE1 {
  MPI_CONFIG_EXTENDED_PAGE_HEADER header;
  uint16_t controlFlags;             // 8: bits 9-10 the drive mix
  uint16_t sasNarrowMaxQueueDepth;   // 10
  uint16_t additionalControlFlags;   // 12
  uint16_t sasWideMaxQueueDepth;     // 14
  uint8_t numPhys;                   // 16
  uint8_t sataMaxQDepth;             // 17
  uint8_t reportDeviceMissingDelay;  // 18
  uint8_t ioDeviceMissingDelay;      // 19
  MPI_SAS_IO_UNIT1_PHY_DATA phyData[1]; // 20: numPhys entries
};

// SAS PHY page 0 (32 bytes), page address = PHY number.
struct MPI_SAS_PHY_PAGE0 {
  MPI_CONFIG_EXTENDED_PAGE_HEADER header;
  uint16_t ownerDevHandle;       // 8
  uint8_t reserved_10[2];
  uint16_t attachedDevHandle;    // 12
  uint8_t attachedPhyIdentifier; // 14
  uint8_t reserved_15;
  uint32_t attachedPhyInfo;      // 16
  uint8_t programmedLinkRate;    // 20
  uint8_t hwLinkRate;            // 21
  uint8_t changeCount;           // 22
  uint8_t flags;                 // 23
  uint32_t phyInfo;              // 24
  uint8_t negotiatedLinkRate;    // 28
  uint8_t reserved_29[3];
};

// SAS device page 0 (56 bytes), page address kMpiPgadSasDeviceHandle | handle.
struct MPI_SAS_DEVICE_PAGE0 {
  MPI_CONFIG_EXTENDED_PAGE_HEADER header;
  uint16_t slot;                 // 8
  uint16_t enclosureHandle;      // 10
  uint64_t sasAddress;           // 12
  uint16_t parentDevHandle;      // 20
  uint8_t phyNum;                // 22
  uint8_t accessStatus;          // 23
  uint16_t devHandle;            // 24
  uint8_t attachedPhyIdentifier; // 26
  uint8_t zoneGroup;             // 27
  uint32_t deviceInfo;           // 28
  uint16_t flags;                // 32
  uint8_t physicalPort;          // 34
  uint8_t maxPortConnections;    // 35
  uint64_t deviceName;           // 36
  uint8_t reserved_44[4];
  char connectorName[4];         // 48
  uint8_t reserved_52[4];
};

#pragma pack(pop)

static_assert(sizeof(MPI_CONFIG_PAGE_HEADER) == 4, "page header is 4 bytes");
static_assert(sizeof(MPI_CONFIG_EXTENDED_PAGE_HEADER) == 8, "extended header is 8 bytes");
static_assert(offsetof(MPI_CONFIG_EXTENDED_PAGE_HEADER, extPageLength) == 4, "ext length at 4");
static_assert(offsetof(MPI_CONFIG_EXTENDED_PAGE_HEADER, extPageType) == 6, "ext type at 6");
static_assert(sizeof(MPI_IOC_PAGE0) == 28, "IOC page 0 is 28 bytes");
static_assert(offsetof(MPI_IOC_PAGE0, vendorId) == 12, "vendor id at 12");
static_assert(offsetof(MPI_IOC_PAGE0, revisionId) == 16, "revision at 16");
static_assert(offsetof(MPI_IOC_PAGE0, subsystemVendorId) == 24, "subsystem vendor at 24");
static_assert(sizeof(MPI_IOC_PAGE6) == 60, "IOC page 6 is 60 bytes");
static_assert(offsetof(MPI_IOC_PAGE6, capabilitiesFlags) == 4, "capabilities at 4");
static_assert(offsetof(MPI_IOC_PAGE6, maxDrivesRaid0) == 8, "maximum drives from 8");
static_assert(offsetof(MPI_IOC_PAGE6, minDrivesRaid0) == 12, "minimum drives from 12");
static_assert(offsetof(MPI_IOC_PAGE6, maxGlobalHotSpares) == 20, "hot spares at 20");
static_assert(offsetof(MPI_IOC_PAGE6, maxVolumes) == 22, "maximum volumes at 22");
static_assert(offsetof(MPI_IOC_PAGE6, supportedStripeSizeMapRaid0) == 28, "RAID 0 map at 28");
static_assert(offsetof(MPI_IOC_PAGE6, supportedStripeSizeMapRaid1E) == 32, "RAID 1E map at 32");
static_assert(sizeof(MPI_IO_UNIT_PAGE0) == 20, "IO unit page 0 is 20 bytes");
static_assert(offsetof(MPI_IO_UNIT_PAGE0, nvdataVersionDefault) == 12, "default NVDATA at 12");
static_assert(offsetof(MPI_IO_UNIT_PAGE0, nvdataVersionPersistent) == 16, "persistent at 16");
static_assert(sizeof(MPI_IO_UNIT_PAGE7) == 40, "IO unit page 7 is 40 bytes");
static_assert(offsetof(MPI_IO_UNIT_PAGE7, pcieSpeed) == 7, "PCIe speed at 7");
static_assert(offsetof(MPI_IO_UNIT_PAGE7, iocTemperature) == 16, "IOC temperature at 16");
static_assert(offsetof(MPI_IO_UNIT_PAGE7, iocTemperatureUnits) == 18, "IOC units at 18");
static_assert(offsetof(MPI_IO_UNIT_PAGE7, boardTemperature) == 20, "board temperature at 20");
static_assert(offsetof(MPI_IO_UNIT_PAGE7, boardTemperatureUnits) == 22, "board units at 22");
static_assert(sizeof(MPI_MANUFACTURING_PAGE0) == 76, "manufacturing page 0 is 76 bytes");
static_assert(offsetof(MPI_MANUFACTURING_PAGE0, boardName) == 28, "board name at 28");
static_assert(offsetof(MPI_MANUFACTURING_PAGE0, boardTracerNumber) == 60, "tracer at 60");
static_assert(sizeof(MPI_MANUFACTURING_PAGE4) == 108, "manufacturing page 4 is 108 bytes");
static_assert(offsetof(MPI_MANUFACTURING_PAGE4, flags) == 8, "flags at 8");
static_assert(offsetof(MPI_MANUFACTURING_PAGE4, byte76) == 76, "byte 76");
static_assert(offsetof(MPI_MANUFACTURING_PAGE4, byte80) == 80, "byte 80");
static_assert(offsetof(MPI_MANUFACTURING_PAGE4, rebuildRate) == 101, "rates at 101");
static_assert(sizeof(MPI_MANUFACTURING_PAGE5) == 32, "manufacturing page 5 is 32 bytes");
static_assert(offsetof(MPI_MANUFACTURING_PAGE5, numPhys) == 4, "PHY count at 4");
static_assert(offsetof(MPI_MANUFACTURING_PAGE5, sasAddress) == 16, "SAS address at 16");
static_assert(sizeof(MPI_MANUFACTURING7_CONNECTOR) == 28, "connector entry is 28 bytes");
static_assert(offsetof(MPI_MANUFACTURING7_CONNECTOR, connector) == 4, "connector name at 4");
static_assert(offsetof(MPI_MANUFACTURING7_CONNECTOR, location) == 20, "location at 20");
static_assert(offsetof(MPI_MANUFACTURING7_CONNECTOR, receptacleId) == 21, "receptacle at 21");
static_assert(sizeof(MPI_MANUFACTURING_PAGE7) == 64, "manufacturing page 7 is 64 bytes");
static_assert(offsetof(MPI_MANUFACTURING_PAGE7, numPhys) == 32, "PHY count at 32");
static_assert(offsetof(MPI_MANUFACTURING_PAGE7, connectorInfo) == 36, "connectors from 36");
static_assert(sizeof(MPI_MANUFACTURING_PAGE9) == 356, "manufacturing page 9 is 356 bytes");
static_assert(offsetof(MPI_MANUFACTURING_PAGE9, word14) == 14, "word at 14");
static_assert(sizeof(MPI_MANUFACTURING_PAGE10) == 104, "manufacturing page 10 is 104 bytes");
static_assert(offsetof(MPI_MANUFACTURING_PAGE10, valid) == 4, "valid byte at 4");
static_assert(offsetof(MPI_MANUFACTURING_PAGE10, oemFlags) == 12, "OEM flags at 12");
static_assert(sizeof(MPI_IOC_PAGE8) == 24, "IOC page 8 is 24 bytes");
static_assert(sizeof(MPI_MANUFACTURING_PAGE11) == 92, "manufacturing page 11 is 92 bytes");
static_assert(offsetof(MPI_MANUFACTURING_PAGE11, hostTraceBufferDecrementSizeKB) == 78,
              "decrement size at 78");
static_assert(offsetof(MPI_MANUFACTURING_PAGE11, hostTraceBufferMaxSizeKB) == 80, "max at 80");
static_assert(offsetof(MPI_MANUFACTURING_PAGE11, hostTraceBufferMinSizeKB) == 82, "min at 82");
static_assert(sizeof(MPI_BIOS_PAGE2) == 120, "BIOS page 2 is 120 bytes");
static_assert(offsetof(MPI_BIOS_PAGE2, reqBootDeviceForm) == 28, "boot device form at 28");
static_assert(offsetof(MPI_BIOS_PAGE2, reqBootDeviceId) == 32, "boot device at 32");
static_assert(offsetof(MPI_BIOS_PAGE2, reqBootSlotNumber) == 48, "boot slot at 48");
static_assert(offsetof(MPI_BIOS_PAGE2, reqAltBootDeviceForm) == 56, "alternate form at 56");
static_assert(offsetof(MPI_BIOS_PAGE2, reqAltBootDeviceId) == 64, "alternate device at 64");
static_assert(offsetof(MPI_BIOS_PAGE2, reqAltBootSlotNumber) == 80, "alternate slot at 80");
static_assert(offsetof(MPI_IOC_PAGE8, flags) == 12, "IOC page 8 flags at 12");
static_assert(sizeof(MPI_SAS_IO_UNIT0_PHY_DATA) == 20, "SAS IO unit 0 PHY data is 20 bytes");
static_assert(sizeof(MPI_SAS_IO_UNIT_PAGE0) == 36, "SAS IO unit page 0 is 36 bytes");
static_assert(offsetof(MPI_SAS_IO_UNIT_PAGE0, numPhys) == 12, "PHY count at 12");
static_assert(offsetof(MPI_SAS_IO_UNIT_PAGE0, phyData) == 16, "PHY data from 16");
static_assert(sizeof(MPI_SAS_IO_UNIT1_PHY_DATA) == 12, "SAS IO unit 1 PHY data is 12 bytes");
static_assert(sizeof(MPI_SAS_IO_UNIT_PAGE1) == 32, "SAS IO unit page 1 is 32 bytes");
static_assert(offsetof(MPI_SAS_IO_UNIT_PAGE1, controlFlags) == 8, "control flags at 8");
static_assert(offsetof(MPI_SAS_IO_UNIT_PAGE1, reportDeviceMissingDelay) == 18, "delay at 18");
static_assert(offsetof(MPI_SAS_IO_UNIT_PAGE1, ioDeviceMissingDelay) == 19, "delay at 19");
static_assert(sizeof(MPI_SAS_PHY_PAGE0) == 32, "SAS PHY page 0 is 32 bytes");
static_assert(offsetof(MPI_SAS_PHY_PAGE0, attachedDevHandle) == 12, "attached handle at 12");
static_assert(offsetof(MPI_SAS_PHY_PAGE0, attachedPhyIdentifier) == 14, "attached PHY at 14");
static_assert(offsetof(MPI_SAS_PHY_PAGE0, negotiatedLinkRate) == 28, "link rate at 28");
static_assert(sizeof(MPI_SAS_DEVICE_PAGE0) == 56, "SAS device page 0 is 56 bytes");
static_assert(offsetof(MPI_SAS_DEVICE_PAGE0, sasAddress) == 12, "SAS address at 12");
static_assert(offsetof(MPI_SAS_DEVICE_PAGE0, parentDevHandle) == 20, "parent at 20");
static_assert(offsetof(MPI_SAS_DEVICE_PAGE0, devHandle) == 24, "handle at 24");
static_assert(offsetof(MPI_SAS_DEVICE_PAGE0, deviceInfo) == 28, "device info at 28");
static_assert(offsetof(MPI_SAS_DEVICE_PAGE0, connectorName) == 48, "connector name at 48");
