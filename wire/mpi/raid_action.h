// The RAID ACTION request and reply (function RAID_ACTION) of an IR3 adapter with the data
// its actions carry (the volume creation structure, the compatibility input), the volume
// status flags and the pages beside volume page 0 that the volume layer reads: RAID volume
// page 1 and RAID physical disk page 1. All fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/mpi/pages.h"

namespace mpi_wire {

// Actions.
inline constexpr uint8_t kMpiRaidActionIndicatorStruct = 0x01;
inline constexpr uint8_t kMpiRaidActionCreateVolume = 0x02;
inline constexpr uint8_t kMpiRaidActionDeleteVolume = 0x03;
inline constexpr uint8_t kMpiRaidActionPhysDiskOffline = 0x0A;
inline constexpr uint8_t kMpiRaidActionPhysDiskOnline = 0x0B;
inline constexpr uint8_t kMpiRaidActionActivateVolume = 0x11;
inline constexpr uint8_t kMpiRaidActionDeviceFwUpdateMode = 0x15;
// Its data word: bit 0 enables the mode, bits 8-23 its time-out in seconds.
inline constexpr uint32_t kMpiRaidFwUpdateModeEnable = 0x01;
inline constexpr uint32_t kMpiRaidFwUpdateModeTimeoutShift = 8;
inline constexpr uint32_t kMpiRaidFwUpdateModeTimeoutMax = 0xFFFF;
inline constexpr uint8_t kMpiRaidActionChangeVolWriteCache = 0x17;
inline constexpr uint8_t kMpiRaidActionSetVolumeName = 0x18;
inline constexpr uint8_t kMpiRaidActionCreateHotSpare = 0x1D;
inline constexpr uint8_t kMpiRaidActionDeleteHotSpare = 0x1E;
inline constexpr uint8_t kMpiRaidActionStartRaidFunction = 0x21;
inline constexpr uint8_t kMpiRaidActionStopRaidFunction = 0x22;
inline constexpr uint8_t kMpiRaidActionCompatibilityCheck = 0x23;

// Action data words.
inline constexpr uint32_t kMpiRaidDeleteVolumeMetadata = 1;      // delete: also wipe the metadata
inline constexpr uint32_t kMpiRaidCreateWithPi = 0x80000000;     // create with protection information
inline constexpr uint32_t kMpiRaidWriteCacheDisable = 1;
inline constexpr uint32_t kMpiRaidWriteCacheEnable = 2;
inline constexpr uint32_t kMpiRaidFunctionOce = 1;               // online capacity expansion
inline constexpr uint32_t kMpiRaidFunctionConsistencyCheck = 2;
inline constexpr uint32_t kMpiRaidHotSparePoolGlobal = 1;         // bits 0-7; the handle in 16-31

// IOC page 6 capability bits: the volume types the adapter creates, and whether its
// compatibility check names a drive's block size (drives of 4096-byte blocks supported).
inline constexpr uint32_t kMpiIoc6CapabilityStripe = 0x2;         // type 0
inline constexpr uint32_t kMpiIoc6CapabilityMirrorEnhanced = 0x4; // type 1 (1E)
inline constexpr uint32_t kMpiIoc6CapabilityMirror = 0x8;         // type 2
inline constexpr uint32_t kMpiIoc6Capability4kDrives = 0x20;

// Volume status flags (RAID volume page 0).
inline constexpr uint32_t kMpiRaidVolFlagEnabled = 0x00000001;
inline constexpr uint32_t kMpiRaidVolFlagQuiesced = 0x00000002;
inline constexpr uint32_t kMpiRaidVolFlagInactive = 0x00000004;
inline constexpr uint32_t kMpiRaidVolFlagBadBlockTableFull = 0x00000008;
inline constexpr uint32_t kMpiRaidVolFlagAdjacentMirror = 0x00000010;
inline constexpr uint32_t kMpiRaidVolFlagOceAllowed = 0x00000040;
inline constexpr uint32_t kMpiRaidVolFlagResyncInProgress = 0x00010000;
inline constexpr uint32_t kMpiRaidVolFlagBackgroundInit = 0x00020000;
inline constexpr uint32_t kMpiRaidVolFlagCapacityExpansion = 0x00040000;
inline constexpr uint32_t kMpiRaidVolFlagConsistencyCheck = 0x00080000;

// InactiveStatus of an inactive volume: bit 1 foreign, bits 0 and 2 metadata not usable.
inline constexpr uint8_t kMpiRaidVolInactiveForeign = 0x02;

// Volume settings (low bits of the first byte): the write cache.
inline constexpr uint8_t kMpiRaidVolSettingsWriteCacheMask = 0x03;
inline constexpr uint8_t kMpiRaidVolSettingsWriteCacheDisable = 0x01;
inline constexpr uint8_t kMpiRaidVolSettingsWriteCacheEnable = 0x02;

// Volume creation flags.
inline constexpr uint32_t kMpiRaidVolCreateQuickInit = 0x00000002;
inline constexpr uint32_t kMpiRaidVolCreateFullInit = 0x00000003;
inline constexpr uint32_t kMpiRaidVolCreateBackgroundInit = 0x00000004;
inline constexpr uint32_t kMpiRaidVolCreateDefaultSettings = 0x80000000;

// Physical disk map of a RAID 1 member in the creation structure.
inline constexpr uint8_t kMpiRaidPhysDiskMapPrimary = 0x01;
inline constexpr uint8_t kMpiRaidPhysDiskMapSecondary = 0x02;

// Offline reasons (RAID physical disk page 0).
inline constexpr uint8_t kMpiRaidPdOfflineMissing = 0x01;
inline constexpr uint8_t kMpiRaidPdOfflineFailed = 0x03;
inline constexpr uint8_t kMpiRaidPdOfflineRequestedFailed = 0x06;

// Indicator flags: the operation in bits 0-3, elapsed seconds valid in bit 31.
inline constexpr uint32_t kMpiRaidIndicatorOperationMask = 0x0000000F;
inline constexpr uint32_t kMpiRaidIndicatorElapsedValid = 0x80000000;
inline constexpr uint32_t kMpiRaidOpBackgroundInit = 0;
inline constexpr uint32_t kMpiRaidOpOce = 1;
inline constexpr uint32_t kMpiRaidOpConsistencyCheck = 2;
inline constexpr uint32_t kMpiRaidOpResync = 3;
inline constexpr uint32_t kMpiRaidOpMakeDataConsistent = 4;

// Compatibility-check flags (the source a volume, or the candidate drive checked alone with
// itself as the source), and the result in the reply's action data: the generic attributes
// (u32 at 24) and the OEM-specific attributes (byte 28), whose two protection-information bits
// together mean a drive that carries it and has it on.
inline constexpr uint32_t kMpiRaidCompatibilityCandidateVolume = 2;
inline constexpr uint32_t kMpiRaidCompatibilityCandidateAlone = 0;
inline constexpr size_t kMpiRaidCompatibilityGenericAt = 24;
inline constexpr size_t kMpiRaidCompatibilityOemAt = 28;
inline constexpr uint32_t kMpiRaidCompatibility4kBlocks = 0x00000001; // generic: 4096-byte blocks
inline constexpr uint8_t kMpiRaidCompatibilityPiCapable = 0x01;
inline constexpr uint8_t kMpiRaidCompatibilityPiEnabled = 0x02;
inline constexpr uint8_t kMpiRaidCompatibilityPiBits = kMpiRaidCompatibilityPiCapable | kMpiRaidCompatibilityPiEnabled;

} // namespace mpi_wire

#pragma pack(push, 1)

// RAID ACTION request: the 20 bytes before the scatter-gather list.
struct MPI_RAID_ACTION_REQUEST {
  uint8_t action;          // 0: kMpiRaidAction...
  uint8_t reserved_1;
  uint8_t chainOffset;     // 2
  uint8_t function;        // 3: MPI_FUNCTION_RAID_ACTION
  uint16_t volDevHandle;   // 4
  uint8_t physDiskNum;     // 6
  uint8_t msgFlags;        // 7
  uint8_t vp_id;           // 8
  uint8_t vf_id;           // 9
  uint8_t reserved_10[6];
  uint32_t actionDataWord; // 16
};

// RAID ACTION reply (44 bytes). The action data at 20: a new volume's handle (create), or the
// indicator structure (action 1), or the compatibility result (attributes at 28).
struct MPI_RAID_ACTION_REPLY {
  uint8_t action;          // 0
  uint8_t reserved_1;
  uint8_t msgLength;       // 2
  uint8_t function;        // 3
  uint16_t volDevHandle;   // 4
  uint8_t physDiskNum;     // 6
  uint8_t msgFlags;        // 7
  uint8_t vp_id;           // 8
  uint8_t vf_id;           // 9
  uint8_t reserved_10[4];
  uint16_t iocStatus;      // 14
  uint32_t iocLogInfo;     // 16
  uint64_t totalBlocks;    // 20: indicator; a created volume's handle in its low 16 bits; the
                           // compatibility check's generic attributes at 24
  uint64_t blocksRemaining; // 28: indicator; byte 28 the compatibility check's OEM attributes
  uint32_t flags;          // 36: indicator
  uint32_t elapsedSeconds; // 40: indicator
};

// Volume creation structure (44 bytes and a 4-byte entry per drive).
struct MPI_RAID_VOLUME_CREATION_PHYS_DISK {
  uint8_t raidSetNum;         // 0
  uint8_t physDiskMap;        // 1
  uint16_t physDiskDevHandle; // 2
};

struct MPI_RAID_VOLUME_CREATION_STRUCT {
  uint8_t numPhysDisks;        // 0
  uint8_t volumeType;          // 1
  uint8_t reserved_2[2];
  uint32_t volumeCreationFlags; // 4
  uint32_t volumeSettings;     // 8
  uint8_t reserved_12;
  uint8_t resyncRate;          // 13
  uint16_t dataScrubDuration;  // 14
  uint64_t volumeMaxLba;       // 16
  uint32_t stripeSize;         // 24: blocks
  char name[16];               // 28
  MPI_RAID_VOLUME_CREATION_PHYS_DISK physDisk[1]; // 44
};

// Compatibility input of action 0x23 (16 bytes).
struct MPI_RAID_COMPATIBILITY_INPUT {
  uint16_t sourceDevHandle;    // 0
  uint16_t candidateDevHandle; // 2
  uint32_t flags;              // 4
  uint8_t reserved_8[8];
};

// RAID volume page 1 (64 bytes).
struct MPI_RAID_VOLUME_PAGE1 {
  MPI_CONFIG_PAGE_HEADER header;
  uint16_t devHandle;     // 4
  uint8_t reserved_6[26];
  char name[16];          // 32
  uint64_t wwid;          // 48
  uint8_t reserved_56[8];
};

// RAID physical disk page 1 (12 bytes and a 24-byte entry per path).
struct MPI_RAID_PHYS_DISK1_PATH {
  uint16_t devHandle;      // 0
  uint8_t reserved_2[2];
  uint64_t wwid;           // 4
  uint64_t ownerWwid;      // 12
  uint8_t ownerIdentifier; // 20
  uint8_t reserved_21;
  uint16_t flags;          // 22: bit 0 invalid, bit 1 broken
};

struct MPI_RAID_PHYS_DISK_PAGE1 {
  MPI_CONFIG_PAGE_HEADER header;
  uint8_t numPhysDiskPaths; // 4
  uint8_t physDiskNum;      // 5
  uint8_t reserved_6[6];
  MPI_RAID_PHYS_DISK1_PATH path[1]; // 12
};

#pragma pack(pop)

static_assert(sizeof(MPI_RAID_ACTION_REQUEST) == 20, "RAID action request is 20 bytes");
static_assert(offsetof(MPI_RAID_ACTION_REQUEST, volDevHandle) == 4, "volume handle at 4");
static_assert(offsetof(MPI_RAID_ACTION_REQUEST, physDiskNum) == 6, "disk number at 6");
static_assert(offsetof(MPI_RAID_ACTION_REQUEST, actionDataWord) == 16, "action data at 16");
static_assert(sizeof(MPI_RAID_ACTION_REPLY) == 44, "RAID action reply is 44 bytes");
static_assert(offsetof(MPI_RAID_ACTION_REPLY, iocStatus) == 14, "IOC status at 14");
static_assert(offsetof(MPI_RAID_ACTION_REPLY, totalBlocks) == 20, "action data at 20");
static_assert(offsetof(MPI_RAID_ACTION_REPLY, blocksRemaining) == 28, "blocks remaining at 28");
static_assert(offsetof(MPI_RAID_ACTION_REPLY, flags) == 36, "indicator flags at 36");
static_assert(offsetof(MPI_RAID_ACTION_REPLY, elapsedSeconds) == 40, "elapsed seconds at 40");
static_assert(sizeof(MPI_RAID_VOLUME_CREATION_STRUCT) == 48, "creation structure head is 44 bytes");
static_assert(offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, volumeCreationFlags) == 4, "flags at 4");
static_assert(offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, resyncRate) == 13, "resync rate at 13");
static_assert(offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, volumeMaxLba) == 16, "maximum LBA at 16");
static_assert(offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, stripeSize) == 24, "stripe at 24");
static_assert(offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, name) == 28, "name at 28");
static_assert(offsetof(MPI_RAID_VOLUME_CREATION_STRUCT, physDisk) == 44, "drives from 44");
static_assert(sizeof(MPI_RAID_COMPATIBILITY_INPUT) == 16, "compatibility input is 16 bytes");
static_assert(mpi_wire::kMpiRaidCompatibilityGenericAt + 4 <= mpi_wire::kMpiRaidCompatibilityOemAt &&
                  mpi_wire::kMpiRaidCompatibilityOemAt < sizeof(MPI_RAID_ACTION_REPLY),
              "compatibility result inside the reply");
static_assert(sizeof(MPI_RAID_VOLUME_PAGE1) == 64, "RAID volume page 1 is 64 bytes");
static_assert(offsetof(MPI_RAID_VOLUME_PAGE1, name) == 32, "volume name at 32");
static_assert(offsetof(MPI_RAID_VOLUME_PAGE1, wwid) == 48, "volume WWID at 48");
static_assert(sizeof(MPI_RAID_PHYS_DISK1_PATH) == 24, "path entry is 24 bytes");
static_assert(offsetof(MPI_RAID_PHYS_DISK_PAGE1, path) == 12, "paths from 12");
static_assert(offsetof(MPI_RAID_PHYS_DISK_PAGE1, path) + offsetof(MPI_RAID_PHYS_DISK1_PATH, ownerIdentifier) == 32,
              "first path's owner identifier at 32");
static_assert(offsetof(MPI_RAID_PHYS_DISK_PAGE1, path) + offsetof(MPI_RAID_PHYS_DISK1_PATH, flags) == 34,
              "first path's flags at 34");
static_assert(sizeof(MPI_RAID_PHYS_DISK_PAGE1) == 36, "RAID physical disk page 1 is 36 bytes");
