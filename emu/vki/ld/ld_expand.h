// The expansion in place of a virtual drive (VX_DCMD_LD_RECON_START with type 0 and the
// drives of its array listed): each span grows, once the reconstruction is over, by the share
// (per_cent, 1-100) of the free blocks right after it on its array.
#pragma once

#include <cstdint>

#include "emu/vki/cfg/cfg_model.h"
#include "wire/vki/vx_ld_info.h"

namespace emu {

// Whether the request is an expansion in place rather than a level change.
inline bool isExpansionInPlace(const VX_LD_RECON &recon) { return recon.type == 0 && recon.drive_count != 0; }

// Checks the request against the drive (its level, its array's drives, the share, the free
// blocks after its spans) and starts the reconstruction through change, which it commits; the
// operation carries "span_blocks", each span's blocks per drive at its end. The firmware
// status; a refusal changes nothing.
uint8_t startExpansionInPlace(ConfigChange &change, const CfgLd &ld, const VX_LD_RECON &recon,
                              uint32_t durationS);

} // namespace emu
