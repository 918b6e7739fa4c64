// The planner of a virtual drive on unconfigured drives (model/unconfigured_vd.h).
#include <algorithm>
#include <new>

#include "core/status.h"
#include "model/adapter.h"
#include "model/pd_mix_matrix.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/unconfigured_vd.h"
#include "wire/raid/raid_geometry.h"
#include "wire/vki/vx_pd_info.h"

namespace {

// Covers both the single mirror and the spanned one; callers use it to keep the number of drives
// in a span even.
bool isMirror(uint8_t level) { return level == VX_PRL_RAID1 || level == VX_RAID_LEVEL_10; }

// The defaults a new planner starts from; false when one cannot be read, or when the
// controller keeps both slicing with spanning and SRL 03 (this writer knows neither together).
struct PlanDefaults {
  uint8_t strip = 0, io = 0, read = 0, write = 0, badBbu = 0;
};

bool readDefaults(Controller *controller, PlanDefaults *d) {
  RaidManager *manager = RaidManager::getInstance(controller);
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr) return false;
  uint8_t slicing = 0, srl03 = 0;
  if (adapter->getDefaultStrpSz(&d->strip) != 0 || adapter->getDefaultCachePolicy(&d->io) != 0 ||
      adapter->getDefaultRdPolicy(&d->read) != 0 || adapter->getDefaultWrPolicy(&d->write) != 0 ||
      adapter->getDefaultWriteCacheBadBBU(&d->badBbu) != 0 ||
      adapter->isSlicingSupportedWithSpanning(&slicing) != 0 ||
      adapter->isSRL03Supported(&srl03) != 0) {
    return false;
  }
  return !(slicing != 0 && srl03 != 0);
}

// Drives by interface and medium: [SAS, SATA, NVMe, AHCI][HDD, SSD].
using DriveKinds = uint16_t[4][2];

// Adds to the counts it is given, so the caller must pass them zeroed. Null entries, drives that
// cannot be queried and drives of another interface are left out without an error.
void countDriveKinds(ArrayList<PhysicalDevice *> *drives, DriveKinds &count) {
  for (uint16_t i = 0; i < drives->getCount(); ++i) {
    PhysicalDevice *pd = drives->get(i);
    uint8_t interface = 0, type = 0;
    if (pd == nullptr || pd->getDeviceInterface(&interface) != 0 || pd->getPhyDeviceType(&type) != 0) {
      continue;
    }
    const int kind = interface == VX_PD_INTERFACE_SAS    ? 0
                     : interface == VX_PD_INTERFACE_SATA ? 1
                     : interface == VX_PD_INTERFACE_NVME ? 2
                     : interface == VX_PD_INTERFACE_AHCI ? 3
                                                         : -1;
    // Any nonzero device type is counted as solid state.
    if (kind >= 0) ++count[kind][type != 0 ? 1 : 0];
  }
}

// The most drives of the kinds one virtual drive may hold together under the mixing rules
// (only the solid-state ones with ssdOnly); NVMe and AHCI drives count on their own.
uint16_t usableDrives(const DriveKinds &count, const PdMixMatrix *mix, bool ssdOnly) {
  // Without a mix matrix all three permissions are false, so the strictest rules hold.
  const bool hddSsdMix = mix != nullptr && mix->isAllowHDDSSDMix() == 1;
  const bool ssdMix = mix != nullptr && mix->isAllowSSDMixInLd() != 0;
  const bool hddMix = mix != nullptr && mix->isAllowMixInLd() != 0;
  // Starts from all SAS and SATA drives and, for each mix that is forbidden, gives up the smaller
  // side. With 4 SAS and 2 SATA hard disks, 3 SAS and 1 SATA solid-state drives and no mixing, 10
  // falls to 9 (ssd 3), then to 7 (hdd 4), then by 3 to 4, the largest single kind.
  uint16_t usable = count[0][0] + count[1][0] + count[0][1] + count[1][1];
  uint16_t ssd = count[0][1] + count[1][1], hdd = count[0][0] + count[1][0];
  if (!ssdMix) {
    usable -= std::min(count[0][1], count[1][1]);
    ssd = std::max(count[0][1], count[1][1]);
  }
  if (!hddMix) {
    usable -= std::min(count[0][0], count[1][0]);
    hdd = std::max(count[0][0], count[1][0]);
  }
  // Has to follow the two steps above, since ssd and hdd must already be cut to what can be used
  // within each medium.
  if (!hddSsdMix) usable -= std::min(ssd, hdd);
  if (ssdOnly) usable = ssd;
  // These counts are never added to the others; each one only competes for the maximum. With 4
  // usable SAS drives and 6 NVMe drives the answer is 6, not 10.
  for (int kind = 2; kind < 4; ++kind) {
    if (count[kind][0] + count[kind][1] != 0) {
      usable = std::max({usable, count[kind][0], count[kind][1]});
    }
  }
  return usable;
}

} // namespace

UnCfgdVdOnFreshPd *UnCfgdVdOnFreshPd::create(Controller *controller) {
  PlanDefaults d;
  if (!readDefaults(controller, &d)) return nullptr;
  return new (std::nothrow) UnCfgdVdOnFreshPd(controller, d.strip, d.io, d.write, d.read, d.badBbu, 0);
}

UnCfgdVdOnFreshPd::UnCfgdVdOnFreshPd(Controller *controller, uint8_t stripCode, uint8_t ioPolicy,
                                     uint8_t writePolicy, uint8_t readPolicy,
                                     uint8_t wrCacheOnBadBbu, uint8_t propertyFlag)
    : UnConfiguredVd(controller, stripCode, ioPolicy, writePolicy, readPolicy, wrCacheOnBadBbu,
                     propertyFlag) {}

UnCfgdVdOnFreshPd::~UnCfgdVdOnFreshPd() { delete configurable_; }

// Collects the unconfigured drives that report themselves configurable and keeps the list in
// configurable_. The planner owns the list: the caller only borrows it, until the next successful
// call or the planner's end. getValidRaidLevels, isPdMixAllowed, getMaxPdPerSpanAvailable and
// drivesOfInterface fail until this has succeeded once.
uint32_t UnCfgdVdOnFreshPd::getConfigurablePdList(ArrayList<PhysicalDevice *> **drives) {
  RaidManager *manager = RaidManager::getInstance(getController());
  if (manager == nullptr || drives == nullptr) return kStatusFailure;
  ArrayList<PhysicalDevice *> *uncfg = nullptr;
  uint32_t status = manager->getUncfgPdList(&uncfg);
  if (status != 0) return status;
  auto *list = new (std::nothrow) ArrayList<PhysicalDevice *>(4);
  if (list == nullptr) return kStatusFailure;
  for (uint16_t i = 0; uncfg != nullptr && i < uncfg->getCount(); ++i) {
    PhysicalDevice *pd = uncfg->get(i);
    if (pd == nullptr) {
      delete list;
      return kStatusFailure;
    }
    uint8_t configurable = 0;
    // A drive that cannot answer is skipped, while a null entry above makes the whole call fail.
    if (pd->isConfigurable(&configurable) == 0 && configurable != 0) list->add(pd);
  }
  if (list->getCount() == 0) {
    delete list;
    return kStatusFailure;
  }
  // The old list is released only now that a new one with at least one drive exists, so a failed
  // call leaves the earlier list in use. Pointers handed out before become invalid here.
  delete configurable_;
  configurable_ = list;
  *drives = list;
  return 0;
}

// The level has to be set first, because the rounding depends on it: for a mirror 5 becomes 4, and
// 1 becomes 0, which getPdPerSpan and isSpanSetValid take as not set.
uint32_t UnCfgdVdOnFreshPd::setPdPerSpan(uint8_t count) {
  uint8_t level = kPlanLevelNotSet;
  getPrl(&level);
  pdPerSpan_ = isMirror(level) ? static_cast<uint8_t>(count & ~1u) : count;
  return 0;
}

uint32_t UnCfgdVdOnFreshPd::getPdPerSpan(uint8_t *count) const {
  if (count == nullptr || pdPerSpan_ == 0) return kStatusFailure;
  *count = pdPerSpan_;
  return 0;
}

// Offers each level the adapter supports whose smallest layout fits the usable drives: a level
// that needs at least 2 spans of 3 drives is listed from 6 usable drives on. The result list
// belongs to the caller, and finding no level at all is a failure, not an empty list.
uint32_t UnCfgdVdOnFreshPd::getValidRaidLevels(ArrayList<uint8_t> **levels, uint8_t ssdOnly) {
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  if (configurable_ == nullptr || levels == nullptr) return kStatusFailure;
  uint32_t status = managerAndAdapter(&manager, &adapter);
  if (status != 0) return status;
  DriveKinds count = {};
  countDriveKinds(configurable_, count);
  const uint16_t usable = usableDrives(count, manager->getMixMatrix(), ssdOnly != 0);
  ArrayList<unsigned char> *supported = nullptr;
  if (adapter->getSupportedRaidLevels(&supported) != 0 || supported == nullptr) return kStatusFailure;
  auto *result = new (std::nothrow) ArrayList<uint8_t>(4);
  // A failed allocation is tested in the loop condition rather than by an early return, so that
  // supported is still released below.
  for (uint16_t i = 0; result != nullptr && i < supported->getCount(); ++i) {
    const uint8_t level = supported->get(i);
    uint8_t spans = 0, perSpan = 0;
    if (adapter->getMinSpanCount(&spans, level) == 0 && adapter->getMinPdPerSpan(&perSpan, level) == 0 &&
        usable >= uint32_t{spans} * perSpan) {
      result->add(level);
    }
  }
  delete supported;
  if (result == nullptr || result->getCount() == 0) {
    delete result;
    return kStatusFailure;
  }
  *levels = result;
  return 0;
}

// Tells whether enough of the configurable drives can go together with this one to build the
// smallest layout of the chosen level. It needs the level and configurable_ to be set.
bool UnCfgdVdOnFreshPd::isPdMixAllowed(PhysicalDevice *pd) {
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  if (configurable_ == nullptr || pd == nullptr || managerAndAdapter(&manager, &adapter) != 0) {
    return false;
  }
  uint8_t interface = 0, type = 0;
  if (pd->getDeviceInterface(&interface) != 0 || pd->getPhyDeviceType(&type) != 0) return false;
  // These two interfaces are accepted without asking the mix matrix or counting partners.
  if (interface == VX_PD_INTERFACE_NVME || interface == VX_PD_INTERFACE_AHCI) return true;
  if (interface != VX_PD_INTERFACE_SAS && interface != VX_PD_INTERFACE_SATA) return false;
  const PdMixMatrix *mix = manager->getMixMatrix();
  if (mix == nullptr) return false;
  // Bit 0 stands for the interface and bit 1 for the medium: SAS hard disk 0, SATA hard disk 1,
  // SAS solid state 2, SATA solid state 3. The loop below builds the partner's code the same way,
  // and the two must stay in step.
  const uint8_t own = static_cast<uint8_t>((interface != VX_PD_INTERFACE_SAS ? 1 : 0) + (type != 0 ? 2 : 0));
  uint16_t sasHdd = 0, sataHdd = 0, sasSsd = 0, sataSsd = 0, compatible = 0;
  // The drive itself is not left out when it is in the list, so it can count towards the number
  // needed.
  for (uint16_t i = 0; i < configurable_->getCount(); ++i) {
    PhysicalDevice *other = configurable_->get(i);
    uint8_t i2 = 0, t2 = 0;
    if (other == nullptr || other->getDeviceInterface(&i2) != 0 || other->getPhyDeviceType(&t2) != 0) {
      continue;
    }
    const bool sas = i2 == VX_PD_INTERFACE_SAS;
    if (t2 != 0) {
      ++(sas ? sasSsd : sataSsd);
    } else {
      ++(sas ? sasHdd : sataHdd);
    }
    if (mix->isMixAllowed(own, static_cast<uint8_t>((sas ? 0 : 1) + (t2 != 0 ? 2 : 0)))) ++compatible;
  }
  // The count above looks only at pairs with this drive, but its partners must also suit one
  // another. For a hard disk where SAS and SATA solid-state drives may not mix, the smaller group
  // of those is taken off: 9 compatible drives with 3 SAS and 2 SATA solid-state ones become 7.
  // The second branch does the same with the roles reversed.
  if (mix->isAllowHDDSSDMix() == 1) {
    const uint16_t ssdPairs = std::min(sasSsd, sataSsd), hddPairs = std::min(sasHdd, sataHdd);
    if (type == 0 && mix->isAllowSSDMixInLd() == 0 && mix->isAllowMixInLd() != 0) {
      // Stops at 0, since the unsigned difference would otherwise wrap to a huge count.
      compatible = compatible > ssdPairs ? compatible - ssdPairs : 0;
    } else if (type != 0 && mix->isAllowMixInLd() == 0 && mix->isAllowSSDMixInLd() != 0) {
      compatible = compatible > hddPairs ? compatible - hddPairs : 0;
    }
  }
  uint8_t level = kPlanLevelNotSet, spans = 0, perSpan = 0;
  getPrl(&level);
  if (adapter->getMinSpanCount(&spans, level) != 0 || adapter->getMinPdPerSpan(&perSpan, level) != 0) {
    return false;
  }
  return compatible >= uint32_t{spans} * perSpan;
}

// Asks whether one more drive may join the spans chosen so far. It must mix with the drives of the
// last span, and there must be room in that span or for another span.
bool UnCfgdVdOnFreshPd::isDriveSetValid(PhysicalDevice *pd) {
  uint8_t level = kPlanLevelNotSet;
  getPrl(&level);
  if (configurable_ == nullptr || pd == nullptr || level == kPlanLevelNotSet) return false;
  // The first drive has nothing to clash with, so neither mixing nor limits are tested.
  if (spans_ == nullptr || spans_->getCount() == 0) return true;
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  ArrayList<PhysicalDevice *> *last = spans_->get(static_cast<uint16_t>(spans_->getCount() - 1));
  if (managerAndAdapter(&manager, &adapter) != 0 || !manager->isPdMixAllowedWithPds(pd, last)) {
    return false;
  }
  uint8_t perSpan = 0, maxSpans = 0, treat = 0;
  // For a multi-span level the width is the one chosen with setPdPerSpan; for the others it is the
  // adapter's maximum.
  if (adapter->isMultiSpanRaidLevel(level)) {
    perSpan = pdPerSpan_;
  } else if (adapter->getMaxPdPerSpan(&perSpan, level) != 0) {
    return false;
  }
  if (adapter->getMaxSpanCount(&maxSpans, level) != 0) return false;
  // In this case neither the width of a span nor the number of spans limits the choice.
  if (adapter->isTreatR1EAsR10(&treat) == 0 && treat != 0 && level == VX_RAID_LEVEL_10) return true;
  if (last != nullptr && last->getCount() < perSpan) return true;
  // The last span is full here, so the drive would have to open a new one: with 2 spans present
  // and a maximum of 8 it may, with 8 present it may not.
  return spans_->getCount() < maxSpans;
}

// Works on the coerced sizes. An empty list succeeds with size 0, while a null entry or a failed
// query fails the call and leaves *size alone.
uint32_t UnCfgdVdOnFreshPd::getMinPdSize(ArrayList<PhysicalDevice *> *drives, uint64_t *size) {
  if (drives == nullptr || size == nullptr) return kStatusFailure;
  uint64_t smallest = 0;
  for (uint16_t i = 0; i < drives->getCount(); ++i) {
    uint64_t coerced = 0;
    if (drives->get(i) == nullptr) return kStatusFailure;
    const uint32_t status = drives->get(i)->getCoercedSize(&coerced);
    if (status != 0) return status;
    // The first drive is taken unconditionally; otherwise the starting value 0 would win every
    // comparison.
    if (i == 0 || coerced < smallest) smallest = coerced;
  }
  *size = smallest;
  return 0;
}

// The minimum over all spans. A span without drives counts as 0 and so pulls the whole result down
// to 0.
uint32_t UnCfgdVdOnFreshPd::getMinPdSizeOfSpans(uint64_t *size) {
  if (spans_ == nullptr || size == nullptr) return kStatusFailure;
  uint64_t smallest = 0;
  for (uint16_t s = 0; s < spans_->getCount(); ++s) {
    uint64_t span = 0;
    const uint32_t status = getMinPdSize(spans_->get(s), &span);
    if (status != 0) return status;
    if (s == 0 || span < smallest) smallest = span;
  }
  *size = smallest;
  return 0;
}

// Callers must look at *valid and not only at the status, since a status of 0 can come with *valid
// still 0.
uint32_t UnCfgdVdOnFreshPd::isSpanSetValid(uint8_t *valid) {
  if (valid == nullptr) return kStatusFailure;
  *valid = 0;
  uint8_t level = kPlanLevelNotSet;
  getPrl(&level);
  if (spans_ == nullptr || level == kPlanLevelNotSet) return kStatusFailure;
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  uint32_t status = managerAndAdapter(&manager, &adapter);
  if (status != 0) return status;
  const bool spanned = adapter->isMultiSpanRaidLevel(level);
  // The width has not been chosen yet, which is reported as "not valid" without an error.
  // getMaxVdSize and computeVdSize turn this into a failure of their own.
  if (spanned && pdPerSpan_ == 0) return 0;
  uint8_t minPerSpan = 0, maxPerSpan = 0, maxSpans = 0, minSpans = 0, treat = 0;
  if ((status = adapter->getMinPdPerSpan(&minPerSpan, level)) != 0 ||
      (status = adapter->getMaxPdPerSpan(&maxPerSpan, level)) != 0 ||
      (status = adapter->getMaxSpanCount(&maxSpans, level)) != 0 ||
      (status = adapter->getMinSpanCount(&minSpans, level)) != 0 ||
      (status = adapter->isTreatR1EAsR10(&treat)) != 0) {
    return status;
  }
  const bool r1eAsR10 = treat != 0 && isMirror(level);
  const uint16_t count = spans_->getCount();
  // Mirrors on an adapter that treats R1E as R10 are free of the limits on the number of spans,
  // but not of the checks on each span below.
  if ((count < minSpans || count > maxSpans) && !r1eAsR10) return kStatusFailure;
  for (uint16_t s = 0; s < count; ++s) {
    ArrayList<PhysicalDevice *> *span = spans_->get(s);
    if (span == nullptr) return kStatusFailure;
    const uint16_t n = span->getCount();
    if (isMirror(level) && n % 2 != 0) return kStatusFailure;
    // Spans of a multi-span level must all have the chosen width. Level 10 with treat set is
    // exempt, so its spans may differ in size as long as each is even and within the adapter's
    // limits.
    if (spanned && !(level == VX_RAID_LEVEL_10 && treat != 0) && n != pdPerSpan_) return kStatusFailure;
    if (n > maxPerSpan || n < minPerSpan) return kStatusFailure;
  }
  *valid = 1;
  return 0;
}

// Adds up what each span can hold once the span set has passed isSpanSetValid. *size is written
// only when every span could be worked out.
uint32_t UnCfgdVdOnFreshPd::getMaxVdSize(uint64_t *size) {
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  if (size == nullptr) return kStatusFailure;
  uint32_t status = managerAndAdapter(&manager, &adapter);
  if (status != 0) return status;
  uint8_t valid = 0;
  status = isSpanSetValid(&valid);
  // A span set that was not checked is no size: never a success without an answer.
  if (valid == 0) return status != 0 ? status : kStatusFailure;
  uint64_t overall = 0, mask = 0;
  if ((status = getMinPdSizeOfSpans(&overall)) != 0) return status;
  uint8_t srl03 = 1, level = kPlanLevelNotSet;
  if ((status = adapter->isSRL03Supported(&srl03)) != 0) return status;
  getStripMask(&mask);
  getPrl(&level);
  uint64_t total = 0;
  for (uint16_t s = 0; s < spans_->getCount(); ++s) {
    ArrayList<PhysicalDevice *> *span = spans_->get(s);
    // Without SRL 03 every span is planned with the smallest drive of the whole set; with it, each
    // span uses its own smallest drive. For spans whose smallest drives have 1000 and 800 blocks,
    // the bases are 800 and 800, or 1000 and 800.
    uint64_t base = overall, data = 0;
    if (srl03 != 0 && (status = getMinPdSize(span, &base)) != 0) return status;
    if (!planSpanData(level, span->getCount(), base & mask, &data)) return kStatusFailure;
    total += data;
  }
  *size = total;
  return 0;
}

// Gives the size the chosen spans would really yield for a request. It follows the same steps as
// the free-space planner: raise to the minimum, share out per drive, cut by the strip mask,
// multiply back.
uint32_t UnCfgdVdOnFreshPd::computeVdSize(uint64_t requested, uint64_t *size) {
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  uint32_t status = managerAndAdapter(&manager, &adapter);
  if (status != 0) return kStatusFailure;
  uint8_t treat = 0, level = kPlanLevelNotSet, prl = 0;
  adapter->isTreatR1EAsR10(&treat);
  getPrl(&level);
  // Besides the level, this makes sure that there is a first drive to take the block size from and
  // that the span count, a divisor below, is not 0.
  if (!planPrimaryLevel(level, &prl) || spans_ == nullptr || spans_->getCount() == 0 ||
      spans_->get(0) == nullptr || spans_->get(0)->getCount() == 0 || spans_->get(0)->get(0) == nullptr) {
    return kStatusFailure;
  }
  uint16_t blockSize = 0;
  if ((status = spans_->get(0)->get(0)->getBlockSize(&blockSize)) != 0) return status;
  if (blockSize == 0) blockSize = 512;
  // A block smaller than 512 bytes has no whole count of sectors: nothing to divide by.
  if (blockSize < 512) return kStatusFailure;
  // Scaled to the drive's own blocks: for 4096-byte blocks the divisor is 8.
  const uint64_t minimum = kPlanMinimumBlocks / (blockSize / 512);
  const uint64_t req = std::max(requested, minimum);
  uint8_t valid = 0;
  status = isSpanSetValid(&valid);
  if (valid == 0) return status != 0 ? status : kStatusFailure;
  const uint64_t spans = spans_->getCount();
  // The first span can speak for all, because isSpanSetValid has held the spans of a multi-span
  // level to one width. Level 10 with treat set, the exception there, is handled by the branch for
  // mirrors below.
  const uint64_t n = spans_->get(0)->getCount();
  uint64_t total = 0, mask = 0;
  for (uint16_t s = 0; s < spans; ++s) total += spans_->get(s)->getCount();
  getStripMask(&mask);
  uint64_t perDrive = 0, data = 0;
  // A single span of two drives takes the ordinary path further down; one span of four, or two
  // spans of two, is treated as one large mirror over all drives.
  if (prl == VX_PRL_RAID1 && treat != 0 && (spans >= 2 || total > 2)) {
    // Every drive of every span holds the same share.
    if (!raid_geometry::perDriveBlocks(prl, total, req, &perDrive)) return kStatusFailure;
    *size = raid_geometry::halfOf(total, perDrive & mask);
    return 0;
  }
  // Each span gets an equal part of the request, so 3000 blocks over 3 spans means 1000 per span.
  // The integer division drops a remainder, and the data of one span is then multiplied by the
  // number of spans.
  if (!raid_geometry::perDriveBlocks(prl, n, req / spans, &perDrive) ||
      !raid_geometry::spanDataBlocks(prl, n, perDrive & mask, &data)) {
    return kStatusFailure;
  }
  *size = spans * data;
  return 0;
}

// Accepts a size that is not above the maximum and that getVdSize gives back unchanged. As in
// isSpanSetValid, *valid is the answer and the status alone is not enough.
uint32_t UnCfgdVdOnFreshPd::isVdSizeValid(uint8_t *valid) {
  if (valid == nullptr) return kStatusFailure;
  *valid = 0;
  uint64_t max = 0, requested = 0, aligned = 0;
  uint32_t status = getMaxVdSize(&max);
  if (status != 0) return status;
  // With no room at all the call succeeds and *valid stays 0.
  if (max == 0) return 0;
  getSize(&requested);
  if (requested > max) return kStatusFailure;
  if ((status = getVdSize(&aligned)) != 0) return status;
  if (aligned != requested) return kStatusFailure;
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  if ((status = managerAndAdapter(&manager, &adapter)) != 0) return status;
  uint8_t level = kPlanLevelNotSet, slicing = 0;
  getPrl(&level);
  // An adapter without slicing with spanning cannot leave part of a multi-span group free, so
  // there only a request equal to the maximum passes.
  if (adapter->isMultiSpanRaidLevel(level) && adapter->isSlicingSupportedWithSpanning(&slicing) == 0 &&
      slicing == 0 && requested < max) {
    return kStatusFailure;
  }
  *valid = 1;
  return 0;
}

// Finds the widest span the configurable drives allow when only the minimum number of spans is
// built. A *count of 0 with status 0 means that there are too few drives for the level.
uint32_t UnCfgdVdOnFreshPd::getMaxPdPerSpanAvailable(uint8_t *count) {
  uint8_t level = kPlanLevelNotSet;
  getPrl(&level);
  if (count == nullptr || configurable_ == nullptr || level == kPlanLevelNotSet) {
    return kStatusFailure;
  }
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  uint32_t status = managerAndAdapter(&manager, &adapter);
  if (status != 0) return status;
  uint8_t minSpans = 0, maxPerSpan = 0, minPerSpan = 0;
  if ((status = adapter->getMinSpanCount(&minSpans, level)) != 0 ||
      (status = adapter->getMaxPdPerSpan(&maxPerSpan, level)) != 0 ||
      (status = adapter->getMinPdPerSpan(&minPerSpan, level)) != 0) {
    return status;
  }
  // A level that needs no span at all has no width to spread the drives over.
  if (minSpans == 0) return kStatusFailure;
  // With 11 drives and a minimum of 2 spans this gives 5; a mirror lowers it to 4.
  uint32_t perSpan = configurable_->getCount() / minSpans;
  if (isMirror(level)) perSpan &= ~1u;
  // The adapter's limit is a uint8_t, so after this step the narrowing to uint8_t below loses
  // nothing.
  perSpan = std::min<uint32_t>(perSpan, maxPerSpan);
  *count = perSpan < minPerSpan ? 0 : static_cast<uint8_t>(perSpan);
  return 0;
}

// Builds a new list on each call and keeps no reference to it, so the caller has to delete it,
// unlike the list from getConfigurablePdList. Having no drive of the interface is a failure, not
// an empty list.
uint32_t UnCfgdVdOnFreshPd::drivesOfInterface(uint8_t interface,
                                              ArrayList<PhysicalDevice *> **drives) {
  if (drives == nullptr || configurable_ == nullptr) return kStatusFailure;
  auto *list = new (std::nothrow) ArrayList<PhysicalDevice *>(4);
  if (list == nullptr) return kStatusFailure;
  for (uint16_t i = 0; i < configurable_->getCount(); ++i) {
    PhysicalDevice *pd = configurable_->get(i);
    uint8_t code = 0;
    if (pd != nullptr && pd->getDeviceInterface(&code) == 0 && code == interface) list->add(pd);
  }
  if (list->getCount() == 0) {
    delete list;
    return kStatusFailure;
  }
  *drives = list;
  return 0;
}

uint32_t UnCfgdVdOnFreshPd::getSasPdList(ArrayList<PhysicalDevice *> **drives) {
  return drivesOfInterface(VX_PD_INTERFACE_SAS, drives);
}

uint32_t UnCfgdVdOnFreshPd::getSataPdList(ArrayList<PhysicalDevice *> **drives) {
  return drivesOfInterface(VX_PD_INTERFACE_SATA, drives);
}

// Differs from isPdMixAllowed only in the case of its first letter: this one asks the manager
// about two given drives and needs neither a level nor configurable_. Without a manager the answer
// is false.
bool UnCfgdVdOnFreshPd::IsPdMixAllowed(PhysicalDevice *a, PhysicalDevice *b) {
  RaidManager *manager = RaidManager::getInstance(getController());
  return manager != nullptr && manager->IsPdMixAllowed(a, b);
}
