// The drive commands: the drive list VX_PD_LIST in the firmware's layout, the unconfigured
// list, the allowed operations, locate, progress, the firmware-download prepare and the
// handlers of the command entry. The drive record they answer from is drive_record.h (its
// values, the allowed operations among them, come with this header), the SCSI queries of a
// drive drive_queries.h, the walk that fills the drive cache drive_discovery.h.
#pragma once

#include <cstdint>

#include "tarnlib/drive_record.h"
#include "tarnlib/pd_cache.h"
#include "tarnlib/tarnlib.h"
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

namespace tarnlib {

// Drive commands.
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
