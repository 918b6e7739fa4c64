// Images uploaded from an adapter's flash: the FW_UPLOAD exchange, library command TL_UPLOAD_CTRL_IMAGE and
// the versions read out of the uploaded images.
#pragma once

#include <cstdint>

#include "tarnlib/library.h"

namespace tarnlib {

// Uploads from `offset` into buffer (none: only the size is asked with one request of size
// 0). *actualSize receives the adapter's image size.
template <typename Copy>
TL_STATUS UploadImage(uint32_t ctrlId, uint8_t imageType, uint8_t *buffer, uint32_t length,
                      uint32_t offset, uint32_t *actualSize);
template <typename Copy> TL_STATUS UploadCtrlImage(TL_LIB_CMD_PARAM_S *plcp);
// "%.2d.%.2d.%.2d.%.2d" into text (at least 12 bytes); IT: no text and status 0 when the
// adapter's image gives none.
template <typename Copy> TL_STATUS GetFirmwareVersion(uint32_t ctrlId, char *text, bool *found);
template <typename Copy> TL_STATUS GetPackageVersion(uint32_t ctrlId, char *text);
// x86 BIOS, EFI BIOS and FCode version words, in this order (as the slot keeps them).
template <typename Copy> TL_STATUS GetAllBiosVersions(uint32_t ctrlId, uint32_t versions[3]);
// The PSoC version bytes through the two-wire channel.
template <typename Copy> TL_STATUS psocReadVersion(uint32_t ctrlId, uint8_t version[8]);

} // namespace tarnlib
