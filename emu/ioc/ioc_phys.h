// The adapter's PHYs and PCIe lanes as its firmware keeps them. A PHY is disabled when bit 3
// of its PHY flags in SAS IO unit page 1 is set (the page as the host last wrote it, else the
// PHY's "disabled" member); a disabled PHY negotiates nothing, and the devices reached only
// through disabled PHYs leave the adapter's device view (emu/ioc/ioc_devices.h).
//
// PHY members: "disabled", "link_rate" (the negotiated rate code), "error_counters" ([4]:
// invalid dwords, running disparity errors, loss of dword synchronisation, PHY reset
// problems; SAS PHY page 1, cleared by IO UNIT CONTROL 0x08), "link_resets" and "hard_resets"
// (counted by IO UNIT CONTROL 0x06 and 0x07). The PCIe side: "pcie_lanes" [{"drive" (the NVMe
// drive's device id), "link_rate" (PCIe rate code, default 8 GT/s with a drive, else 0),
// "width" (4), "max_rate" (page 1 byte 7, default 0x40), "disabled", "link_flags"}]. The
// loop-back (IO UNIT CONTROL 0x83) sets what "loopback" {"phys": [{"link_rate",
// "error_counters"}]} scripts for each PHY.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "emu/json_access.h"

namespace emu {

bool iocPhyDisabled(const Json &adapter, size_t phy);
// Whether each of the adapter's PHYs is disabled, SAS IO unit page 1 read once.
std::vector<bool> iocPhysDisabled(const Json &adapter);

// A PHY object's "link_rate" (a SAS rate code), or the fallback without one.
uint8_t iocPhyLinkRate(const Json &phy, uint8_t fallback);
// A PHY object's "error_counters", 0 where it names none.
void iocPhyErrorCounters(const Json &phy, uint32_t (&values)[4]);

// The page addresses of the PHY pages: each PHY's number.
std::vector<uint32_t> iocPhyAddresses(const Json &adapter);

// The PCIe lanes (at most 24 are served).
inline constexpr size_t kIocMaxLanes = 24;
size_t iocLaneCount(const Json &adapter);
const Json *iocLane(const Json &adapter, size_t lane);

} // namespace emu
