// Drive discovery and the drive commands: the walk that fills the drive cache, the SCSI
// queries of a drive (INQUIRY, READ CAPACITY, MODE SENSE, speed, media type), the drive
// record VX_PD_INFO and the drive list VX_PD_LIST in the firmware's layouts, the
// unconfigured list, allowed operations, locate, progress and the firmware-download prepare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarnlib/pd_cache.h"
#include "tarnlib/tarnlib.h"
#include "wire/mpi/device_pages.h"
#include "wire/mpi/pages.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/vx_pd_info.h"
#include "wire/vki/vx_pd_list.h"

// Unconfigured drives (516 bytes): the count, then up to 256 device ids.
struct TL_UNCONFIG_PD_LIST_S {
  uint32_t count;
  uint16_t deviceId[TL_MAX_PDS];
};
static_assert(sizeof(TL_UNCONFIG_PD_LIST_S) == 516, "unconfigured list is 516 bytes");

// The drive list as the library builds it: the header, one entry per valid cache entry and
// one zeroed entry more, which the size counts.
inline constexpr uint32_t TL_PD_LIST_HDR_LEN = 32;
inline constexpr uint32_t TL_PD_LIST_ENTRY_LEN = sizeof(VX_PD_ADDRESS);
inline constexpr uint32_t TL_PD_LIST_MAX_SIZE =
    kVxPdListHeaderSize + TL_PD_LIST_ENTRY_LEN * TL_MAX_PDS; // 6152
static_assert(TL_PD_LIST_MAX_SIZE == 6152, "a full drive list is 6152 bytes");
constexpr uint32_t tlPdListSize(uint32_t count) {
  return TL_PD_LIST_HDR_LEN + TL_PD_LIST_ENTRY_LEN * count;
}

// The drive record's minimum size.
inline constexpr uint32_t TL_PD_INFO_SIZE = sizeof(VX_PD_INFO);
inline constexpr uint32_t TL_PD_PROGRESS_SIZE = sizeof(VX_PD_PROGRESS);

// Values the library writes into the drive record.
inline constexpr uint32_t TL_PD_ALLOWED_BASE = 0x2000;
inline constexpr uint32_t TL_PD_ALLOWED_LOCATE = 0x800;
// IR3: what the RAID layer allows of a member or a drive outside every volume.
inline constexpr uint32_t TL_PD_ALLOWED_REBUILD = 0x201;
inline constexpr uint32_t TL_PD_ALLOWED_OFFLINE = 0x2;
inline constexpr uint32_t TL_PD_ALLOWED_MAKE_SPARE = 0x20;
inline constexpr uint32_t TL_PD_ALLOWED_REMOVE_SPARE = 0x40;
inline constexpr uint32_t TL_PD_ALLOWED_NOT_STEADY = 0x10000;
inline constexpr uint16_t TL_PD_DDF_INTERFACE_MASK = 0xF000;

// Speed codes of device_speed and link_speed.
inline constexpr uint8_t TL_SPEED_UNKNOWN = 0;
inline constexpr uint8_t TL_SPEED_1_5G = 1;
inline constexpr uint8_t TL_SPEED_3G = 2;
inline constexpr uint8_t TL_SPEED_6G = 3;
inline constexpr uint8_t TL_SPEED_12G = 4;
inline constexpr uint8_t TL_SPEED_PCIE_2_5GT = 128;
inline constexpr uint8_t TL_SPEED_PCIE_5GT = 129;
inline constexpr uint8_t TL_SPEED_PCIE_8GT = 130;
inline constexpr uint8_t TL_SPEED_PCIE_16GT = 131;

// The standard INQUIRY length the library asks, and the page code that asks VPD page 0.
inline constexpr uint32_t TL_INQUIRY_LENGTH = 96;
inline constexpr uint8_t TL_INQUIRY_SUPPORTED_PAGES = 0x84;

namespace tarnlib {

// Where a SCSI query goes.
struct TL_DEVICE_ADDRESS_S {
  uint32_t ctrlId = 0;
  uint32_t bus = 0;
  uint16_t targetId = 0;
  uint16_t devHandle = 0;
  uint8_t physDiskNum = TL_INVALID_PHYS_DISK;
  bool raidPath = false; // IR3: send through the RAID pass-through
};

// Discovery (inside the rebuild).
// The SAS walk answers the status of its first page read (firstPageRead false when that
// failed) or of the last enclosure page read; 0x800A when a device named enclosure 0.
template <typename Copy>
TL_STATUS CollectSasDevInfo(uint32_t ctrlId, PdCache<Copy> *cache, bool *firstPageRead);
template <typename Copy> TL_STATUS CollectPcieDevInfo(uint32_t ctrlId, PdCache<Copy> *cache);

// One SCSI command with data in (TL_DIR_READ: into buffer, zeroed first) or out; `moved` the
// bytes transferred. A reply whose SCSI status is not GOOD is a failure (TL_ERR_READ_FAILED).
template <typename Copy>
TL_STATUS ScsiDataTransfer(const TL_DEVICE_ADDRESS_S &address, const scsi::Cdb &cdb,
                           uint8_t direction, uint32_t length, uint8_t *buffer, uint16_t timeout,
                           uint32_t *moved);

// SCSI queries of a drive.
template <typename Copy>
TL_STATUS FireSCSIInquiry(const TL_DEVICE_ADDRESS_S &address, uint32_t length, uint8_t *buffer,
                          uint8_t pageCode);
// IT: size (last block address), block length and exponent at once; IR3: the size only.
template <typename Copy>
TL_STATUS FireReadCapacity(const TL_DEVICE_ADDRESS_S &address, uint64_t *size,
                           uint16_t *blockLength, uint8_t *exponent);
// IR3: the block length of READ CAPACITY(10) and the logical blocks per physical block
// exponent of READ CAPACITY(16).
template <typename Copy>
TL_STATUS GetBlockSizeUsingReadCapacity(const TL_DEVICE_ADDRESS_S &address, uint16_t *blockLength);
template <typename Copy>
TL_STATUS GetEmulatedBlockSizeUsingReadCap16(const TL_DEVICE_ADDRESS_S &address, uint8_t *exponent);
template <typename Copy>
TL_STATUS FireSCSIModesense(const TL_DEVICE_ADDRESS_S &address, uint32_t length,
                            uint8_t *buffer, uint8_t interfaceType);
// The speed code from a mode-sense (SAS) or ATA-information (SATA) answer of `length` bytes.
uint8_t GetDeviceSpeed(const uint8_t *buffer, uint32_t length, uint8_t interfaceType,
                       uint8_t pathCount, const uint64_t sasAddr[2]);
template <typename Copy>
TL_STATUS GetPDMediaType(const TL_DEVICE_ADDRESS_S &address, uint8_t *mediaType);

// Pages of devices.
template <typename Copy>
TL_STATUS GetPCIEDevicePage0(uint32_t ctrlId, uint32_t pageAddress, std::vector<uint8_t> *page);
template <typename Copy>
TL_STATUS GetSasEnclosurePage0(uint32_t ctrlId, uint32_t pageAddress,
                               std::vector<uint8_t> *page);
template <typename Copy>
TL_STATUS GetSASExpanderPage1(uint32_t ctrlId, uint16_t expanderHandle, uint8_t phy,
                              std::vector<uint8_t> *page);

// Drive commands.
template <typename Copy> TL_STATUS GetPDInfoFunc(uint32_t ctrlId, uint16_t deviceId, VX_PD_INFO *info);
template <typename Copy>
TL_STATUS GetPDList(uint32_t ctrlId, void *buffer, uint32_t dataSize);
template <typename Copy> TL_STATUS GetUnconfigPds(uint32_t ctrlId, TL_UNCONFIG_PD_LIST_S *list);
template <typename Copy> TL_STATUS GetPDAllowedOperation(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS LocatePD(uint32_t ctrlId, uint16_t deviceId, bool stop);
template <typename Copy>
TL_STATUS GetPdProgress(uint32_t ctrlId, uint16_t deviceId, VX_PD_PROGRESS *progress,
                        bool *notOutOfSync);
template <typename Copy> TL_STATUS PrepareForPDFirmwareDownload(TL_LIB_CMD_PARAM_S *plcp);

// Handlers of the command entry.
template <typename Copy> TL_STATUS GetPDInfo(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS GetPDListCmd(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS GetPDProgressCmd(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS LocatePDCmd(TL_LIB_CMD_PARAM_S *plcp);

} // namespace tarnlib
