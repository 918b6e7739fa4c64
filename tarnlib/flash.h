// Writing an adapter's flash: command TL_FLASH_CTRL (firmware, firmware packages, BIOS-region and CPLD
// images) with its image checks, the FW_DOWNLOAD transfer, the downgrade road that saves and
// restores the manufacturing pages around the erase of the persistent region, and the toolbox
// clean (command TL_CLEAR_CTRL_FLASH). Images are the caller's bytes: every offset, length and chain read
// from one is bounded by the image before use.
#pragma once

#include <cstdint>

#include "tarnlib/library.h"

namespace tarnlib {

// Command TL_FLASH_CTRL.
template <typename Copy> TL_STATUS DecideFlashCommand(TL_LIB_CMD_PARAM_S *plcp);
// Command TL_CLEAR_CTRL_FLASH.
template <typename Copy> TL_STATUS ClearCtrlFlash(TL_LIB_CMD_PARAM_S *plcp);
// Command TL_PSOC_OPERATION (IT): the PSoC channel; operation 0 reserve, 1 release, 2 read, 3 write.
template <typename Copy> TL_STATUS PsocOperation(TL_LIB_CMD_PARAM_S *plcp);

// The transfer of `length` bytes in pieces of 16 KiB, the first at `offset`.
template <typename Copy>
TL_STATUS doFwDownload(uint32_t ctrlId, uint8_t imageType, const uint8_t *buffer, int64_t length,
                       uint32_t offset);
// The downgrade road: save the manufacturing pages, erase the persistent region, download,
// reset, restore. A reset that fails after the download answers TL_ERR_CTRL_INVALID_STATE (the
// image stands in the flash).
template <typename Copy>
TL_STATUS DownloadFirmware(uint32_t ctrlId, const uint8_t *image, uint32_t length);

// The IT copy's checks of a firmware image; *component tells the component form.
template <typename Copy>
TL_STATUS ValidateFirmwareImage(uint32_t ctrlId, const uint8_t *image, uint32_t length,
                                bool *component);
// The component header area's CRC (the word at 56).
bool IsImageCrcGood(const uint8_t *image, uint32_t length);
// Whether two chip ids count as one for an image (the families of plain and component images).
bool DeviceIdCompare(uint16_t imageId, uint16_t adapterId, bool component);
template <typename Copy>
bool DoesImageMatchController(uint32_t ctrlId, const uint8_t *image, uint32_t length,
                              bool component);
// The extended image of a type (NVDATA: the one for this adapter): its offset and size in the
// image; TL_ERR_EXT_IMAGE_NOT_FOUND when the chain holds none.
template <typename Copy>
TL_STATUS GetFirmwareExtendedImage(uint32_t ctrlId, const uint8_t *image, uint32_t length,
                                   uint32_t *at, uint32_t *size, uint8_t wanted, bool component);

// The toolbox clean with flags 0x20000000 or 0x04000000.
template <typename Copy> TL_STATUS UseToolBoxToClean(uint32_t ctrlId, uint32_t flags);

// The manufacturing-page backup of a downgrade: operation 1 stores, 2 restores; 1 success,
// 0 failure or nothing done.
template <typename Copy> uint32_t StoreOrRestoreConfigPage(uint32_t ctrlId, uint32_t operation);
template <typename Copy> void ClearManPageBackup();
// Clears the backup and removes the file it wrote.
template <typename Copy> void DiscardManPageBackup();
// The backup file's name ("" before a store named one), and whether the last store refused
// because that file already existed.
template <typename Copy> const char *ManPageBackupName();
template <typename Copy> bool ManPageBackupFileExisted();
// Whether the last restore wrote back every saved page after a good reset.
template <typename Copy> bool ManPageRestoreComplete();

} // namespace tarnlib
