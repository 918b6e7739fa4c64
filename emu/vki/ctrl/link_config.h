// The PCIe link configuration of an emulated controller's lane switches:
//
//   "pcie_link_config": {"mode": 1, "current": [1, 1], "pending": [255, 255],
//                        "configs": [{"id": 0, "start_lane": 0, "widths": [8]},
//                                    {"id": 1, "start_lane": 0, "widths": [4, 4]}]}
//
// mode is the configuration mode (0 none, 1 homogeneous, 2 heterogeneous); current and pending
// hold the id in force and the id of the next start for each lane switch (at most 8; 255 none),
// configs the configurations offered (at most 255; "link_count" overrides the number of
// widths, which the record holds 16 of). A controller without it reports mode 0 and nothing
// offered.
#pragma once

#include "emu/json_access.h"

namespace emu {

// What a controller restart does: the pending configurations come into force.
void linkConfigAfterRestart(Json &controller);

} // namespace emu
