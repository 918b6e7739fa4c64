// The adapter's event sources as the library reads them: the firmware's log (extended
// configuration page 0x14, page 0) and its 48-byte entries. All fields little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct MPI_LOG_PAGE0_ENTRY {
  uint64_t timeStamp;   // 0: milliseconds since 1970 above 2^32, else since power-on; 0 unknown
  uint32_t reserved_8;
  uint16_t logSequence; // 12
  uint16_t qualifier;   // 14
  uint8_t vpId;         // 16
  uint8_t vfId;         // 17
  uint16_t reserved_18;
  uint8_t logData[28];  // 20: u32 log code first
};

#pragma pack(pop)

static_assert(sizeof(MPI_LOG_PAGE0_ENTRY) == 48, "a log entry is 48 bytes");

namespace mpi_wire {

// Log page 0: the 8-byte extended header, u16 entry count at 16, the entries from 20.
inline constexpr uint32_t kLogPage0CountAt = 16;
inline constexpr uint32_t kLogPage0EntriesAt = 20;
inline constexpr uint32_t kLogPage0EmptySize = 68;
inline constexpr uint32_t kLogEntrySize = sizeof(MPI_LOG_PAGE0_ENTRY);
// The log's sequence numbers are 16 bits.
inline constexpr uint64_t kLogSequenceWrap = 0x10000;

// Offsets within an entry's log data.
inline constexpr uint32_t kLogDataCodeAt = 0;
inline constexpr uint32_t kLogDataArgsAt = 8;

} // namespace mpi_wire

// --- The driver's event ring ----------------------------------------------------------------
// Driver function 10 answers the ring's capacity and the event types the driver records,
// function 11 sets those types, function 12 copies the ring: one 200-byte entry per slot, in
// slot order, an entry whose code is 0 unused. A type is bit (code % 32) of word (code / 32).

#pragma pack(push, 1)

struct MPI_DRIVER_EVENT {
  uint32_t eventCode; // 0: the MPI event; 0 marks an unused slot
  uint32_t context;   // 4: the driver's sequence number, wrapping at 2^32
  uint8_t data[192];  // 8: the event's data as the firmware sent it
};

struct MPI_DRIVER_EVENT_QUERY {
  uint16_t entries;  // 0: the ring's capacity
  uint16_t reserved;
  uint32_t types[4]; // 4
};

struct MPI_DRIVER_EVENT_ENABLE {
  uint32_t types[4];
};

#pragma pack(pop)

static_assert(sizeof(MPI_DRIVER_EVENT) == 200, "a driver event is 200 bytes");
static_assert(sizeof(MPI_DRIVER_EVENT_QUERY) == 20, "the event query answer is 20 bytes");
static_assert(sizeof(MPI_DRIVER_EVENT_ENABLE) == 16, "the event enable request is 16 bytes");

namespace mpi_wire {

inline constexpr uint32_t kDriverEventSize = sizeof(MPI_DRIVER_EVENT);
inline constexpr uint32_t kDriverEventDataAt = 8;
inline constexpr uint32_t kDriverEventTypeWords = 4;
constexpr uint32_t eventTypeWord(uint32_t code) { return code / 32; }
constexpr uint32_t eventTypeBit(uint32_t code) { return 1u << (code % 32); }

// MPI event codes of the ring.
inline constexpr uint32_t kMpiEventSasDeviceStatusChange = 0x0F;
inline constexpr uint32_t kMpiEventIrOperationStatus = 0x14;
inline constexpr uint32_t kMpiEventSasDiscovery = 0x16;
inline constexpr uint32_t kMpiEventSasTopologyChangeList = 0x1C;
inline constexpr uint32_t kMpiEventSasEnclDeviceStatusChange = 0x1D;
inline constexpr uint32_t kMpiEventPcieDeviceStatusChange = 0x30;
inline constexpr uint32_t kMpiEventPcieEnumeration = 0x31;
inline constexpr uint32_t kMpiEventPcieTopologyChangeList = 0x32;
inline constexpr uint32_t kMpiEventPcieLinkCounter = 0x33;
inline constexpr uint32_t kMpiEventDiagnosticTrigger = 0x6E;

// Device status change (SAS 0x0F, PCIe 0x30): reason at 2, device handle at 6.
inline constexpr uint32_t kDevStatusReasonAt = 2;
inline constexpr uint32_t kDevStatusHandleAt = 6;
inline constexpr uint8_t kDevStatusSmartData = 0x05;
inline constexpr uint8_t kDevStatusInternalReset = 0x08;
inline constexpr uint8_t kDevStatusInternalResetDone = 0x0D;
inline constexpr uint8_t kDevStatusTaskAbortDone = 0x0E;

// IR operation status (0x14): volume handle at 0, operation at 4, per cent at 5, seconds at 8.
inline constexpr uint32_t kIrOpVolumeHandleAt = 0;
inline constexpr uint32_t kIrOpOperationAt = 4;
inline constexpr uint32_t kIrOpPercentAt = 5;
inline constexpr uint32_t kIrOpElapsedAt = 8;
inline constexpr uint8_t kIrOpResync = 0;
inline constexpr uint8_t kIrOpOnlineCapacityExpansion = 1;
inline constexpr uint8_t kIrOpConsistencyCheck = 2;
inline constexpr uint8_t kIrOpBackgroundInit = 3;
inline constexpr uint8_t kIrOpMakeDataConsistent = 4;

// SAS discovery (0x16): reason at 1 (bit 0 started, bit 1 completed), status at 4.
inline constexpr uint32_t kDiscoveryReasonAt = 1;
inline constexpr uint32_t kDiscoveryStatusAt = 4;
inline constexpr uint8_t kDiscoveryStarted = 0x01;
inline constexpr uint8_t kDiscoveryCompleted = 0x02;

// SAS topology change list (0x1C): enclosure handle at 0, expander handle at 2, PHY count at
// 4, entry count at 8, start PHY at 9, expander status at 10, physical port at 11, entries of
// 4 bytes from 12 (u16 attached handle, u8 link rate: current high nibble, previous low; u8
// PHY status: reason in the low nibble).
inline constexpr uint32_t kTclEnclosureHandleAt = 0;
inline constexpr uint32_t kTclExpanderHandleAt = 2;
inline constexpr uint32_t kTclNumPhysAt = 4;
inline constexpr uint32_t kTclEntryCountAt = 8;
inline constexpr uint32_t kTclStartPhyAt = 9;
inline constexpr uint32_t kTclExpanderStatusAt = 10;
inline constexpr uint32_t kTclPhysicalPortAt = 11;
inline constexpr uint32_t kTclEntriesAt = 12;
inline constexpr uint32_t kTclEntrySize = 4;
inline constexpr uint8_t kTclPhyTargetAdded = 1;
inline constexpr uint8_t kTclPhyTargetNotResponding = 2;
inline constexpr uint8_t kTclPhyChanged = 3;
inline constexpr uint8_t kTclPhyNoChange = 4;
inline constexpr uint8_t kTclPhyDelayNotResponding = 5;
inline constexpr uint8_t kTclPhyReasonMask = 0x0F;
// A link rate at or above this code is a running link (1.5 Gb/s and up).
inline constexpr uint8_t kLinkRateRunning = 0x8;
// The entries an event's 192 data bytes hold.
inline constexpr uint32_t kTclMostEntries = (192 - kTclEntriesAt) / kTclEntrySize;

// SAS enclosure device status change (0x1D): enclosure handle at 0, reason at 2.
inline constexpr uint32_t kEnclStatusHandleAt = 0;
inline constexpr uint32_t kEnclStatusReasonAt = 2;
inline constexpr uint8_t kEnclStatusAdded = 1;
inline constexpr uint8_t kEnclStatusNotResponding = 2;

// PCIe topology change list (0x32): entry count at 8, start port at 9, entries of 8 bytes
// from 12 (u16 attached handle, u8 port status at 2, current port information at 4, previous
// at 6).
inline constexpr uint32_t kPcieTclEntryCountAt = 8;
inline constexpr uint32_t kPcieTclStartPortAt = 9;
inline constexpr uint32_t kPcieTclEntriesAt = 12;
inline constexpr uint32_t kPcieTclEntrySize = 8;
inline constexpr uint32_t kPcieTclPortStatusAt = 2;
inline constexpr uint32_t kPcieTclCurrentInfoAt = 4;
inline constexpr uint32_t kPcieTclPreviousInfoAt = 6;
inline constexpr uint8_t kPciePortDeviceAdded = 1;
inline constexpr uint8_t kPciePortNotResponding = 2;
inline constexpr uint32_t kPcieTclMostEntries = (192 - kPcieTclEntriesAt) / kPcieTclEntrySize;

} // namespace mpi_wire
