// The configuration pages of an IR3 adapter's RAID volumes: RAID volume page 0, RAID physical
// disk page 0 and RAID configuration page 0 (extended), with their page-address forms and
// states. Only what is named is read or written; reserved bytes are named by their offset. All
// fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/mpi/pages.h"

namespace mpi_wire {

// Page-address forms.
inline constexpr uint32_t kMpiPgadRaidVolumeGetNextHandle = 0x00000000;
// The form sits in the top bits and leaves the low bits clear for its argument, so the two combine
// with an OR: handle 0x0123 in this form makes the page address 0x10000123.
inline constexpr uint32_t kMpiPgadRaidVolumeHandle = 0x10000000;
inline constexpr uint32_t kMpiPgadPhysDiskGetNextNumber = 0x00000000;
inline constexpr uint32_t kMpiPgadPhysDiskNumber = 0x10000000;
// Form values repeat between page kinds: 0x10000000 means a handle for a volume page, a disk
// number for a physical disk page and a configuration number for a configuration page. The
// compiler cannot catch a constant taken from the wrong group, since all are plain uint32_t.
inline constexpr uint32_t kMpiPgadPhysDiskHandle = 0x20000000;
inline constexpr uint32_t kMpiPgadRaidConfigGetNextNumber = 0x00000000;
inline constexpr uint32_t kMpiPgadRaidConfigNumber = 0x10000000;
// Strips the form bits and leaves the disk number, which fits the one-byte physDiskNum fields:
// 0x10000005 & 0xFF gives 5.
inline constexpr uint32_t kMpiPgadPhysDiskNumberMask = 0x000000FF;

// Volume states (RAID volume page 0).
inline constexpr uint8_t kMpiRaidVolStateMissing = 0x00;
inline constexpr uint8_t kMpiRaidVolStateFailed = 0x01;
inline constexpr uint8_t kMpiRaidVolStateInitializing = 0x02;
inline constexpr uint8_t kMpiRaidVolStateOnline = 0x03;
// Degraded is numerically above online, so a greater-than test on these values does not rank a
// volume's health; compare with each state by name.
inline constexpr uint8_t kMpiRaidVolStateDegraded = 0x04;
inline constexpr uint8_t kMpiRaidVolStateOptimal = 0x05;

// Volume types.
inline constexpr uint8_t kMpiRaidVolTypeRaid0 = 0x00;
// The value is a code and not the RAID level: 1 is RAID 1E, while RAID 1 is 2 and RAID 10 is 5.
inline constexpr uint8_t kMpiRaidVolTypeRaid1E = 0x01;
inline constexpr uint8_t kMpiRaidVolTypeRaid1 = 0x02;
inline constexpr uint8_t kMpiRaidVolTypeRaid10 = 0x05;

// Physical disk states (RAID physical disk page 0).
inline constexpr uint8_t kMpiRaidPdStateNotConfigured = 0x00;
inline constexpr uint8_t kMpiRaidPdStateNotCompatible = 0x01;
inline constexpr uint8_t kMpiRaidPdStateOffline = 0x02;
inline constexpr uint8_t kMpiRaidPdStateOnline = 0x03;
inline constexpr uint8_t kMpiRaidPdStateHotSpare = 0x04;
// Disk states have their own numbering. 5 means degraded here but optimal for a volume, and 4 is a
// hot spare here but a degraded volume, so the two sets must not be mixed.
inline constexpr uint8_t kMpiRaidPdStateDegraded = 0x05;
inline constexpr uint8_t kMpiRaidPdStateRebuilding = 0x06;
inline constexpr uint8_t kMpiRaidPdStateOptimal = 0x07;

// PhysDiskStatusFlags of RAID physical disk page 0.
inline constexpr uint32_t kMpiRaidPdStatusOutOfSync = 0x00000001;
// These are separate bits, unlike the states above, and can be set together: 0x41 is out of sync
// and not certified. Test each with an AND.
inline constexpr uint32_t kMpiRaidPdStatusInactiveVolume = 0x00000004;
inline constexpr uint32_t kMpiRaidPdStatusNotCertified = 0x00000040;

// Element types of RAID configuration page 0 (low four bits of the element flags).
inline constexpr uint16_t kMpiRaidConfigElementTypeMask = 0x000F;
// A volume is the value zero, so it cannot be found by testing a bit. Mask the flags first and
// compare for equality: 0x0012 & 0x000F is 2, a hot spare.
inline constexpr uint16_t kMpiRaidConfigElementVolume = 0x0000;
inline constexpr uint16_t kMpiRaidConfigElementVolumePhysDisk = 0x0001;
inline constexpr uint16_t kMpiRaidConfigElementHotSpare = 0x0002;

} // namespace mpi_wire

#pragma pack(push, 1)

// RAID volume page 0 (44 bytes with one member; 4-byte member entries from 40).
struct MPI_RAIDVOL0_PHYS_DISK {
  uint8_t raidSetNum;  // 0
  uint8_t physDiskMap; // 1
  uint8_t physDiskNum; // 2
  uint8_t reserved_3;
};

// The size grows with the members: 40 bytes plus 4 for each, so four members take 56 bytes while
// sizeof stays 44. Size a read buffer from the member count and not from the type.
struct MPI_RAID_VOLUME_PAGE0 {
  MPI_CONFIG_PAGE_HEADER header;
  uint16_t devHandle;         // 4
  uint8_t volumeState;        // 6: kMpiRaidVolState...
  uint8_t volumeType;         // 7: kMpiRaidVolType...
  uint32_t volumeStatusFlags; // 8
  uint8_t volumeSettings[4];  // 12
  uint64_t maxLba;            // 16
  // Counted in blocks, so multiply by blockSize for bytes: 128 blocks of 512 bytes are 65536
  // bytes.
  uint32_t stripeSize;        // 24: blocks
  uint16_t blockSize;         // 28
  uint8_t reserved_30[2];
  uint8_t supportedPhysDisks; // 32
  uint8_t resyncRate;         // 33
  uint16_t dataScrubDuration; // 34
  // The bound for walking physDisk. One byte allows at most 255 entries, which puts the largest
  // page at 40 + 255 * 4 = 1060 bytes.
  uint8_t numPhysDisks;       // 36
  uint8_t reserved_37[3];
  // Declared with one entry to mark where the list starts; entry i lies at 40 + 4 * i, so entry 2
  // is at 48. With a count of zero even physDisk[0] holds no member.
  MPI_RAIDVOL0_PHYS_DISK physDisk[1]; // 40: numPhysDisks entries
};

// RAID physical disk page 0 (120 bytes).
struct MPI_RAID_PHYS_DISK_PAGE0 {
  MPI_CONFIG_PAGE_HEADER header;
  uint16_t devHandle;          // 4
  uint8_t reserved_6;
  uint8_t physDiskNum;         // 7
  uint8_t physDiskSettings[4]; // 8
  uint8_t reserved_12[4];
  // Fixed-width text with no length beside it. Limit a copy to the field's 8 bytes, or it can run
  // on into productId; the same holds for the three text fields that follow.
  char vendorId[8];            // 16
  char productId[16];          // 24
  char productRevLevel[4];     // 40
  char serialNum[32];          // 44
  uint8_t reserved_76[4];
  uint8_t physDiskState;       // 80: kMpiRaidPdState...
  // Takes the kMpiRaidPdOffline... values, which are declared in raid_action.h and not with the
  // states here.
  uint8_t offlineReason;       // 81
  uint8_t incompatibleReason;  // 82
  uint8_t physDiskAttributes;  // 83
  uint32_t physDiskStatusFlags; // 84
  uint64_t deviceMaxLba;       // 88
  uint64_t hostMaxLba;         // 96
  uint64_t coercedMaxLba;      // 104
  uint16_t blockSize;          // 112
  uint8_t reserved_114[6];
};

// RAID configuration page 0 (56 bytes with one element; 8-byte elements from 48).
struct MPI_RAIDCONFIG0_ELEMENT {
  // Only the low four bits give the element's kind, so comparing the whole word with a kind fails
  // as soon as a higher bit is set.
  uint16_t elementFlags;      // 0: kMpiRaidConfigElement...
  uint16_t volDevHandle;      // 2
  uint8_t hotSparePool;       // 4
  uint8_t physDiskNum;        // 5
  uint16_t physDiskDevHandle; // 6
};

// The extended header takes 8 bytes where the other two pages have a 4-byte one, so the page's own
// fields begin at 8.
struct MPI_RAID_CONFIG_PAGE0 {
  MPI_CONFIG_EXTENDED_PAGE_HEADER header;
  uint8_t numHotSpares;  // 8
  uint8_t numPhysDisks;  // 9
  uint8_t numVolumes;    // 10
  uint8_t configNum;     // 11
  uint32_t flags;        // 12
  uint8_t configGuid[24]; // 16
  uint8_t reserved_40[4];
  // This count, not the spare, disk and volume counts at 8 to 10, bounds configElement. Three
  // elements make a page of 48 + 3 * 8 = 72 bytes.
  uint8_t numElements;   // 44
  uint8_t reserved_45[3];
  MPI_RAIDCONFIG0_ELEMENT configElement[1]; // 48: numElements entries
};

#pragma pack(pop)

static_assert(sizeof(MPI_RAIDVOL0_PHYS_DISK) == 4, "volume member entry is 4 bytes");
// The size includes the one declared member, 40 + 4; raising the array bound would break this
// check and every use of sizeof as the one-member size.
static_assert(sizeof(MPI_RAID_VOLUME_PAGE0) == 44, "RAID volume page 0 is 44 bytes");
static_assert(offsetof(MPI_RAID_VOLUME_PAGE0, devHandle) == 4, "handle at 4");
static_assert(offsetof(MPI_RAID_VOLUME_PAGE0, volumeState) == 6, "state at 6");
static_assert(offsetof(MPI_RAID_VOLUME_PAGE0, volumeType) == 7, "type at 7");
static_assert(offsetof(MPI_RAID_VOLUME_PAGE0, maxLba) == 16, "maximum LBA at 16");
static_assert(offsetof(MPI_RAID_VOLUME_PAGE0, stripeSize) == 24, "stripe size at 24");
static_assert(offsetof(MPI_RAID_VOLUME_PAGE0, numPhysDisks) == 36, "member count at 36");
static_assert(offsetof(MPI_RAID_VOLUME_PAGE0, physDisk) == 40, "members from 40");
// The offsets are fixed by the adapter's format, so a field added or resized stops the build here
// instead of shifting later fields unnoticed.
static_assert(sizeof(MPI_RAID_PHYS_DISK_PAGE0) == 120, "RAID physical disk page 0 is 120 bytes");
static_assert(offsetof(MPI_RAID_PHYS_DISK_PAGE0, physDiskNum) == 7, "disk number at 7");
static_assert(offsetof(MPI_RAID_PHYS_DISK_PAGE0, vendorId) == 16, "vendor at 16");
static_assert(offsetof(MPI_RAID_PHYS_DISK_PAGE0, serialNum) == 44, "serial number at 44");
static_assert(offsetof(MPI_RAID_PHYS_DISK_PAGE0, physDiskState) == 80, "state at 80");
static_assert(offsetof(MPI_RAID_PHYS_DISK_PAGE0, coercedMaxLba) == 104, "coerced size at 104");
static_assert(offsetof(MPI_RAID_PHYS_DISK_PAGE0, blockSize) == 112, "block size at 112");
static_assert(sizeof(MPI_RAIDCONFIG0_ELEMENT) == 8, "configuration element is 8 bytes");
static_assert(sizeof(MPI_RAID_CONFIG_PAGE0) == 56, "RAID configuration page 0 is 56 bytes");
static_assert(offsetof(MPI_RAID_CONFIG_PAGE0, numVolumes) == 10, "volume count at 10");
static_assert(offsetof(MPI_RAID_CONFIG_PAGE0, numElements) == 44, "element count at 44");
static_assert(offsetof(MPI_RAID_CONFIG_PAGE0, configElement) == 48, "elements from 48");
