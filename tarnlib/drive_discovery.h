// The discovery walk that fills a controller's drive cache inside its rebuild: the SAS device
// pages from the first handle on (end devices of the selected kinds, an enclosure page for
// each enclosure met, a second path of a drive in a slot already listed, a SEP of its own) and,
// where the copy walks them, the PCIe device pages of NVMe drives. Each new entry is asked its
// INQUIRY; one that does not answer stays empty.
#pragma once

#include <cstdint>

#include "tarnlib/pd_cache.h"
#include "tarnlib/tarnlib.h"

namespace tarnlib {

// How a walk over the adapter's device pages ended: whether its first page was read, and the
// status of a device-page read that failed before the end of the list (0 when the walk read
// the list whole). The adapter tells the end of the list by having no such page.
struct WalkEnd {
  bool firstPageRead = true;
  TL_STATUS cut = TL_SUCCESS;
};

// The SAS walk answers the status of its first page read (firstPageRead false when that
// failed), of a later device-page read that cut it short, or of the last enclosure page read;
// TL_ERR_INVALID_CTRL when a device named enclosure 0.
template <typename Copy> TL_STATUS CollectSasDevInfo(uint32_t ctrlId, PdCache<Copy> *cache, WalkEnd *end);
template <typename Copy> TL_STATUS CollectPcieDevInfo(uint32_t ctrlId, PdCache<Copy> *cache, WalkEnd *end);

} // namespace tarnlib
