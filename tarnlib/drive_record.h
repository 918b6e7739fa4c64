// The drive record VX_PD_INFO in the firmware's layout, from a drive of the cache: its
// INQUIRY and identification page, link and device speed, enclosure fields and position,
// sizes, media type, allowed operations and, where the copy knows volumes, its part in them,
// its rebuild progress and its protection information. The IT and the IR3 record are each
// written whole.
#pragma once

#include <cstdint>

#include "tarnlib/tarnlib.h"
#include "wire/vki/vx_pd_info.h"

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

namespace tarnlib {

// The record of the cached drive deviceId (zeroed first).
template <typename Copy> TL_STATUS GetPDInfoFunc(uint32_t ctrlId, uint16_t deviceId, VX_PD_INFO *info);

// The rebuild progress of a drive (by target id) in the volume that holds it, while that
// volume rebuilds and the drive is out of sync there (else *notOutOfSync, where asked).
template <typename Copy>
TL_STATUS progressInVolume(uint32_t ctrlId, uint16_t targetId, uint16_t volumeTargetId, VX_PD_PROGRESS *progress,
                           bool *notOutOfSync);

} // namespace tarnlib
