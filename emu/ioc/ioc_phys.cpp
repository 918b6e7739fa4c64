// The pages of the adapter's PHYs and PCIe lanes (emu/ioc/ioc_phys.h): SAS PHY page 1 (the
// error counters), PCIe IO unit pages 0 and 1 (one entry per lane).
#include "emu/ioc/ioc_phys.h"

#include <algorithm>
#include <cstring>

#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/page_store.h"
#include "wire/mpi/device_pages.h"
#include "wire/mpi/phy_pages.h"

namespace emu {

using namespace mpi_wire;

namespace {

// PHYs `first` to `end` (not past the adapter's) of the page as the host last wrote it, else
// of their own members.
std::vector<bool> physDisabled(const Json &adapter, size_t first, size_t end) {
  // Lets iocPhysDisabled pass the highest possible count and still get one flag per existing PHY.
  end = std::min(end, iocPhyCount(adapter));
  // The comparison keeps the unsigned subtraction from wrapping: PHY 20 of an adapter with 8 gives
  // first 20 and end 8, so an empty result and no page read.
  std::vector<bool> disabled(end > first ? end - first : 0, false);
  if (disabled.empty()) return disabled;
  // The page's builder does not use the port, so an empty object stands in for it.
  static const Json kNoPort = Json::object();
  PageImage page;
  // Read once for the whole range. This does not loop back, because the builder of SAS IO unit
  // page 1 takes the flag from the PHY's member.
  const bool written =
      readPage(kNoPort, adapter, PageKey{kMpiExtPageTypeSasIoUnit, 1, 0}, PageCopy::Current, &page);
  for (size_t phy = first; phy < end; ++phy) {
    if (!written) {
      const Json *p = iocPhy(adapter, phy);
      disabled[phy - first] = p != nullptr && getBool(*p, "disabled", false);
      continue;
    }
    // The flags byte of one PHY: start of the entries, plus phy whole entries, plus the place of
    // phyFlags inside an entry.
    const size_t at = offsetof(MPI_SAS_IO_UNIT_PAGE1, phyData) + phy * sizeof(MPI_SAS_IO_UNIT1_PHY_DATA) +
                      offsetof(MPI_SAS_IO_UNIT1_PHY_DATA, phyFlags);
    // A PHY whose entry lies past the end of the page counts as enabled. The result is indexed
    // from first, not from PHY 0.
    disabled[phy - first] = at < page.bytes.size() && (page.bytes[at] & kMpiSasPhyFlagsPhyDisabled) != 0;
  }
  return disabled;
}

} // namespace

// A PHY the adapter does not have is reported as not disabled.
bool iocPhyDisabled(const Json &adapter, size_t phy) {
  const std::vector<bool> one = physDisabled(adapter, phy, phy + 1);
  return !one.empty() && one[0];
}

std::vector<bool> iocPhysDisabled(const Json &adapter) { return physDisabled(adapter, 0, kIocMaxPhys); }

// The limit of 0x0F keeps an override within four bits, which SAS IO unit page 0 relies on when it
// copies the rate into the high half.
uint8_t iocPhyLinkRate(const Json &phy, uint8_t fallback) {
  return static_cast<uint8_t>(getUnsigned(phy, "link_rate", fallback, 0x0F));
}

void iocPhyErrorCounters(const Json &phy, uint32_t (&values)[4]) {
  const Json *counters = findArray(phy, "error_counters");
  // Cleared first, so a missing or short array leaves zeros: [5, 0, 2] gives 5, 0, 2, 0. Entries
  // after the fourth are ignored.
  for (size_t i = 0; i < 4; ++i) values[i] = 0;
  for (size_t i = 0; counters != nullptr && i < counters->size() && i < 4; ++i) {
    values[i] = static_cast<uint32_t>(asUnsigned((*counters)[i], "error_counters", UINT32_MAX));
  }
}

// The addresses are plain PHY numbers with form bits 0, as the builders of SAS PHY pages 0 and 1
// expect: 8 PHYs give 0 to 7.
std::vector<uint32_t> iocPhyAddresses(const Json &adapter) {
  std::vector<uint32_t> phys(iocPhyCount(adapter));
  for (size_t i = 0; i < phys.size(); ++i) phys[i] = static_cast<uint32_t>(i);
  return phys;
}

size_t iocLaneCount(const Json &adapter) {
  const Json *lanes = findArray(adapter, "pcie_lanes");
  const size_t count = lanes != nullptr ? lanes->size() : 0;
  // Lanes past kIocMaxLanes are ignored everywhere, since iocLane checks against this count too.
  return count < kIocMaxLanes ? count : kIocMaxLanes;
}

// Never null for a lane below iocLaneCount, so the page builders dereference it directly; an entry
// that is not an object throws instead. The pointer leads into the adapter's JSON and lasts only
// as long as that entry.
const Json *iocLane(const Json &adapter, size_t lane) {
  const Json *lanes = findArray(adapter, "pcie_lanes");
  if (lanes == nullptr || lane >= iocLaneCount(adapter)) return nullptr;
  if (!(*lanes)[lane].is_object()) throw StateError("every entry of \"pcie_lanes\" must be an object");
  return &(*lanes)[lane];
}

namespace {

bool sasPhyPage1(const Json &, const Json &adapter, uint32_t address, PageImage *page) {
  const size_t phy = address & 0xFF;
  if ((address & kMpiPgadFormMask) != 0 || phy >= iocPhyCount(adapter)) return false;
  MPI_SAS_PHY_PAGE1 p = {};
  const Json *o = iocPhy(adapter, phy);
  uint32_t values[4] = {};
  if (o != nullptr) iocPhyErrorCounters(*o, values);
  // The order of "error_counters" is fixed by these four lines: invalid dwords, disparity errors,
  // lost synchronisation, reset problems.
  p.invalidDwordCount = values[0];
  p.runningDisparityErrorCount = values[1];
  p.lossDwordSynchCount = values[2];
  p.phyResetProblemCount = values[3];
  keepPage(page, p, kMpiPageAttrReadOnly);
  return true;
}

// The handle of the drive on the lane; 0 means none and also selects the defaults for width and
// rate.
uint16_t laneDrive(const Json &lane) {
  return static_cast<uint16_t>(getUnsigned(lane, "drive", 0, 0xFFFF));
}

bool pcieIoUnitPage0(const Json &, const Json &adapter, uint32_t, PageImage *page) {
  const size_t lanes = iocLaneCount(adapter);
  // An adapter without lanes has no such page, so the size below needs no minimum of one entry.
  if (lanes == 0) return false;
  MPI_PCIE_IO_UNIT_PAGE0 head = {};
  head.numPhys = static_cast<uint8_t>(lanes);
  const size_t first = offsetof(MPI_PCIE_IO_UNIT_PAGE0, phyData);
  keepPage(page, head, kMpiPageAttrReadOnly, first + sizeof(MPI_PCIE_IO_UNIT0_PHY_DATA) * lanes);
  for (size_t i = 0; i < lanes; ++i) {
    const Json &lane = *iocLane(adapter, i);
    const bool disabled = getBool(lane, "disabled", false);
    const uint16_t drive = laneDrive(lane);
    MPI_PCIE_IO_UNIT0_PHY_DATA d = {};
    // A lane with a drive defaults to a width of 4, an empty one to 0; "width" overrides either.
    d.link = static_cast<uint8_t>(getUnsigned(lane, "width", drive != 0 ? 4 : 0, kMpiPcieLinkWidthMask));
    d.linkFlags = static_cast<uint8_t>(getUnsigned(lane, "link_flags", 0, 0xFF));
    d.phyFlags = disabled ? kMpiSasPhyFlagsPhyDisabled : 0;
    // Disabling a lane replaces only its rate, even a given "link_rate"; the width and the drive's
    // handle are still reported.
    const uint8_t rate = disabled ? kMpiSasRatePhyDisabled
                                  : static_cast<uint8_t>(getUnsigned(lane, "link_rate", drive != 0 ? kMpiPcieRate8_0 : 0, kMpiRateMask));
    d.negotiatedLinkRate = rate;
    d.attachedDevHandle = drive;
    // Lane handles are counted on from the number of PHYs: with 8 PHYs, lane 0 gets 9 and lane 1
    // gets 10.
    d.controllerDevHandle = static_cast<uint16_t>(iocPhyCount(adapter) + i + 1);
    std::memcpy(page->bytes.data() + first + i * sizeof d, &d, sizeof d);
  }
  return true;
}

bool pcieIoUnitPage1(const Json &, const Json &adapter, uint32_t, PageImage *page) {
  const size_t lanes = iocLaneCount(adapter);
  if (lanes == 0) return false;
  MPI_PCIE_IO_UNIT_PAGE1 head = {};
  head.numPhys = static_cast<uint8_t>(lanes);
  const size_t first = offsetof(MPI_PCIE_IO_UNIT_PAGE1, phyData);
  // Persistent, unlike page 0, as it holds settings and not the state of the link.
  keepPage(page, head, kMpiPageAttrPersistent, first + sizeof(MPI_PCIE_IO_UNIT1_PHY_DATA) * lanes);
  for (size_t i = 0; i < lanes; ++i) {
    const Json &lane = *iocLane(adapter, i);
    MPI_PCIE_IO_UNIT1_PHY_DATA d = {};
    d.phyFlags = getBool(lane, "disabled", false) ? kMpiSasPhyFlagsPhyDisabled : 0;
    // The highest rate allowed, independent of whether a drive is attached.
    d.maxMinLinkRate = static_cast<uint8_t>(getUnsigned(lane, "max_rate", kMpiPcieMaxRate8_0, 0xFF));
    std::memcpy(page->bytes.data() + first + i * sizeof d, &d, sizeof d);
  }
  return true;
}

// Only the SAS PHY page exists once per PHY and needs the address list; the PCIe pages hold all
// lanes in one image.
const PageBuilderRegistration sasPhy1(kMpiExtPageTypeSasPhy, 1, sasPhyPage1, iocPhyAddresses);
const PageBuilderRegistration pcieIoUnit0(kMpiExtPageTypePcieIoUnit, 0, pcieIoUnitPage0);
const PageBuilderRegistration pcieIoUnit1(kMpiExtPageTypePcieIoUnit, 1, pcieIoUnitPage1);

} // namespace

} // namespace emu
