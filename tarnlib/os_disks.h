// The operating system's disks as the library sees them: which disk shows each drive (TL_GET_DRIVE_MAP_INFO)
// and each IR3 volume (TL_GET_LD_DRIVE_MAP), paired by their identification pages, and the partition table
// of a disk (system commands 8 and 11), read from its first blocks through the device seam.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarnlib/library.h"
#include "tarnlib/tarnlib.h"
#include "wire/disk/os_disk.h"

// The drive map (TL_GET_DRIVE_MAP_INFO) and the volume map (TL_GET_LD_DRIVE_MAP): up to 300 disks.
inline constexpr uint32_t TL_MAX_OS_DISKS = 300;
inline constexpr uint32_t TL_OS_PAGE83_SIZE = 96;

#pragma pack(push, 1)
struct TL_DRIVE_MAP_ENTRY_S {
  uint32_t id;        // 0: drive map: the library device id (u16); volume map: the target id
  uint32_t osDiskNum; // 4: the N of "\\.\PhysicalDriveN"
  uint32_t pathId;    // 8
  uint32_t targetId;  // 12
  char name[16];      // 16: "Disk N"
  uint8_t reserved_32[4];
};
struct TL_DRIVE_MAP_INFO_S {
  uint32_t count;
  TL_DRIVE_MAP_ENTRY_S entry[TL_MAX_OS_DISKS];
};
#pragma pack(pop)
static_assert(sizeof(TL_DRIVE_MAP_ENTRY_S) == 36, "a map entry is 36 bytes");
static_assert(offsetof(TL_DRIVE_MAP_ENTRY_S, name) == 16, "name at 16");
static_assert(sizeof(TL_DRIVE_MAP_INFO_S) == 10804, "the map is 10804 bytes");
static_assert(alignof(TL_DRIVE_MAP_INFO_S) == 1, "the map lies in the caller's buffer at any address");

// The partition record: table type, the number of partitions found, 112-byte entries from 8.
inline constexpr uint32_t TL_PARTITION_HDR_LEN = 8;
inline constexpr uint32_t TL_PARTITION_ENTRY_LEN = 112;
inline constexpr uint32_t TL_PARTITION_TYPE_MBR = 0;
inline constexpr uint32_t TL_PARTITION_TYPE_GPT = 1;
inline constexpr uint32_t TL_PARTITION_TYPE_NONE = 2;

namespace tarnlib {

// The SCSI address and the name ("Disk N") of an operating-system disk; the name is written
// whenever the disk opened. 0 or TL_ERR_IOCTL_FAILED.
template <typename Copy>
TL_STATUS GetDeviceSCSIAddress(uint32_t disk, os_disk_wire::SCSI_ADDRESS *address, char name[16]);
// The disk's address, name and identification page (its first min(length + 4, 96) bytes,
// the rest zero). Every disk is a candidate whatever port it sits on.
template <typename Copy>
TL_STATUS GetOSVPD83(uint32_t port, uint32_t disk, os_disk_wire::SCSI_ADDRESS *address, char name[16],
                     uint8_t page[TL_OS_PAGE83_SIZE]);
// The disks that show the controller's drives outside every volume (cleared first).
template <typename Copy> TL_STATUS GetDriveMapInfoFunc(uint32_t ctrlId, TL_DRIVE_MAP_INFO_S *map);
// IR3: the disk of each volume, paired by the volume's WWID (cleared first).
template <typename Copy> TL_STATUS GetOSDriveFunc(uint32_t ctrlId, TL_DRIVE_MAP_INFO_S *map);
// IR3: finds the disk of one volume; adds it to map when one is given.
template <typename Copy>
TL_STATUS GetVpdPage83ByLdNumber(uint32_t ctrlId, uint16_t targetId, uint8_t page[TL_OS_PAGE83_SIZE],
                                 TL_DRIVE_MAP_INFO_S *map);
// Handlers of TL_GET_DRIVE_MAP_INFO and TL_GET_LD_DRIVE_MAP.
template <typename Copy> TL_STATUS GetDriveMapInfo(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS GetLDDriveMap(TL_LIB_CMD_PARAM_S *plcp);

// The table of disk "\\.\PhysicalDrive<disk>" into record (dataSize bytes, cleared first).
template <typename Copy> TL_STATUS GetPartitionInfoFunc(uint32_t disk, uint8_t *record, uint32_t dataSize);
// Handlers of TL_GET_PARTITION_INFO (disk number in the first parameter byte) and TL_GET_PARTITION_INFO_EXT (a u16 parameter).
template <typename Copy> TL_STATUS GetPartitionInfo(TL_LIB_CMD_PARAM_S *plcp);

} // namespace tarnlib
