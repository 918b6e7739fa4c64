// The BIOS region of an adapter's flash as the flash command writes it: the check of a new
// ROM image, the images of one code type read out of the region, and the rebuilt region's
// download.
#pragma once

#include <cstdint>
#include <vector>

#include "tarnlib/library.h"

namespace tarnlib {

// The ROM image's signatures, PCI data structure, device family, code type and byte sum.
template <typename Copy>
TL_STATUS verifyBiosFcodeImage(uint16_t device, const uint8_t *image, uint32_t length,
                               uint8_t codeType, bool component);
// The region's image of the code type (with the vendor extensions that go with it); empty when
// the region holds none.
template <typename Copy>
TL_STATUS doBiosFcodeUpload(uint32_t ctrlId, std::vector<uint8_t> *out, uint8_t codeType);
// Flash kinds 1 (x86 BIOS), 2 (FCode), 3 (EFI BIOS) and, IT, 6 (a whole region, unchecked).
template <typename Copy>
TL_STATUS doBiosFcodeDownload(uint32_t ctrlId, uint8_t kind, const uint8_t *image, uint32_t length,
                              uint16_t device, bool component);

} // namespace tarnlib
