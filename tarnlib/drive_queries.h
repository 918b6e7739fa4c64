// The SCSI queries of a drive and the device pages read for it: one SCSI command with its data
// through the library's pass-through, INQUIRY (standard and VPD), READ CAPACITY (10 and 16),
// MODE SENSE of the SAS PHY control page (or the ATA information page), the speed read from
// its answer, the media type, and the PCIe device, SAS enclosure and SAS expander pages. The
// discovery walk, the drive record, the drive commands and the enclosures ask them.
#pragma once

#include <cstdint>
#include <vector>

#include "tarnlib/pd_cache.h"
#include "tarnlib/tarnlib.h"
#include "wire/scsi/cdb.h"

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

// The peripheral device type of a zoned block device (a host-managed SMR disk), which the
// library takes for a disk.
inline constexpr uint8_t kZonedBlockDevice = 0x14;

// The most a mode-sense answer holds: FireSCSIModesense asks no more.
inline constexpr uint32_t kModeSenseBuffer = 512;

// Where a SCSI query goes.
struct TL_DEVICE_ADDRESS_S {
  uint32_t ctrlId = 0;
  uint32_t bus = 0;
  uint16_t targetId = 0;
  uint16_t devHandle = 0;
  uint8_t physDiskNum = TL_INVALID_PHYS_DISK;
  bool raidPath = false; // IR3: send through the RAID pass-through
};

// The address of a drive of the cache: a volume member goes through the RAID path where the
// copy has one.
template <typename Copy> TL_DEVICE_ADDRESS_S addressOf(uint32_t ctrlId, const PdEntry<Copy> &e) {
  TL_DEVICE_ADDRESS_S a;
  a.ctrlId = ctrlId;
  a.bus = e.bus;
  a.targetId = e.targetId;
  a.devHandle = e.deviceHandle;
  a.physDiskNum = e.physDiskNum;
  a.raidPath = Copy::kHasRaidPath && e.physDiskNum != TL_INVALID_PHYS_DISK;
  return a;
}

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
// The speed code of a SAS link rate (its low four bits).
uint8_t sasRateCode(uint8_t rate);
template <typename Copy>
TL_STATUS GetPDMediaType(const TL_DEVICE_ADDRESS_S &address, uint8_t *mediaType);

// Pages of devices.
template <typename Copy>
TL_STATUS GetPCIEDevicePage0(uint32_t ctrlId, uint32_t pageAddress, std::vector<uint8_t> *page);
template <typename Copy>
TL_STATUS GetSasEnclosurePage0(uint32_t ctrlId, uint32_t pageAddress,
                               std::vector<uint8_t> *page);
// SAS enclosure page 0 of an enclosure by its index, as every drive of it and the enclosure
// lists ask it: read once while nothing changes the adapter (tarnlib/held_reads.h); a page
// whose enclosure level is still pending is not held, so the next reader asks again.
template <typename Copy>
TL_STATUS GetHeldSasEnclosurePage0(uint32_t ctrlId, uint16_t enclIndex, std::vector<uint8_t> *page);
template <typename Copy>
TL_STATUS GetSASExpanderPage1(uint32_t ctrlId, uint16_t expanderHandle, uint8_t phy,
                              std::vector<uint8_t> *page);

} // namespace tarnlib
