// The planner of a virtual drive in the free space of a drive group (model/unconfigured_vd.h).
#include <algorithm>
#include <new>

#include "core/status.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/array_space_info.h"
#include "model/disk_group.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/unconfigured_vd.h"
#include "model/virtual_disk.h"
#include "wire/raid/raid_geometry.h"

namespace {

// The group's first array, which must be homogeneous, and its first virtual drive.
uint32_t firstArray(DiskGroup *group, Array **array) {
  ArrayList<Array *> *arrays = nullptr;
  if (group == nullptr) return kStatusFailure;
  const uint32_t status = group->getArrayList(&arrays);
  if (status != 0) return status;
  // Only the array at index 0 is tested for being homogeneous. *array is written only on success,
  // so a caller must not read it after a nonzero status.
  if (arrays->getCount() == 0 || arrays->get(0) == nullptr || !arrays->get(0)->isHomogeneous()) {
    return kStatusFailure;
  }
  *array = arrays->get(0);
  return 0;
}

// Goes through firstArray, so a first array that is not homogeneous fails here too, even when it
// holds virtual drives.
uint32_t firstVd(DiskGroup *group, VirtualDisk **vd) {
  Array *array = nullptr;
  uint32_t status = firstArray(group, &array);
  if (status != 0) return status;
  ArrayList<VirtualDisk *> *vds = nullptr;
  if ((status = array->getVdList(&vds)) != 0) return status;
  if (vds->getCount() == 0 || vds->get(0) == nullptr) return kStatusFailure;
  *vd = vds->get(0);
  return 0;
}

// The count is widened to 64 bits because callers sum it and pass it on to the size arithmetic; *n
// keeps its old value on failure.
uint32_t driveCount(Array *array, uint64_t *n) {
  ArrayList<PhysicalDevice *> *drives = nullptr;
  if (array == nullptr) return kStatusFailure;
  const uint32_t status = array->getPdList(&drives);
  if (status != 0) return status;
  if (drives == nullptr) return kStatusFailure;
  *n = drives->getCount();
  return 0;
}

} // namespace

// Returns null when a default cannot be read, when the adapter reports both slicing with spanning
// and SRL 03, or when memory runs out. The planner is allocated here and no other reference is
// kept, so the caller owns it.
UnCfgdVdOnFreeSpOnPd *UnCfgdVdOnFreeSpOnPd::create(Controller *controller, DiskGroup *group) {
  if (controller == nullptr || group == nullptr) return nullptr;
  RaidManager *manager = RaidManager::getInstance(controller);
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr) return nullptr;
  uint8_t strip = 0, io = 0, read = 0, write = 0, badBbu = 0, slicing = 0, srl03 = 0;
  if (adapter->getDefaultStrpSz(&strip) != 0 || adapter->getDefaultCachePolicy(&io) != 0 ||
      adapter->getDefaultRdPolicy(&read) != 0 || adapter->getDefaultWrPolicy(&write) != 0 ||
      adapter->getDefaultWriteCacheBadBBU(&badBbu) != 0 ||
      adapter->isSlicingSupportedWithSpanning(&slicing) != 0 ||
      adapter->isSRL03Supported(&srl03) != 0 || (slicing != 0 && srl03 != 0)) {
    return nullptr;
  }
  // The constructor takes the write policy before the read policy, the reverse of the order they
  // are read in above. Both are uint8_t, so a swap would compile without a word.
  return new (std::nothrow) UnCfgdVdOnFreeSpOnPd(controller, strip, io, write, read, badBbu, group, 0);
}

UnCfgdVdOnFreeSpOnPd::UnCfgdVdOnFreeSpOnPd(Controller *controller, uint8_t stripCode,
                                           uint8_t ioPolicy, uint8_t writePolicy,
                                           uint8_t readPolicy, uint8_t wrCacheOnBadBbu,
                                           DiskGroup *group, uint8_t propertyFlag)
    : UnConfiguredVd(controller, stripCode, ioPolicy, writePolicy, readPolicy, wrCacheOnBadBbu,
                     propertyFlag),
      group_(group) {
  // The new drive starts from the encryption type of the group's first virtual drive. If that
  // cannot be read, the create option stays as the base constructor left it.
  VirtualDisk *vd = nullptr;
  uint8_t encryption = 0;
  if (firstVd(group, &vd) == 0 && vd->getEncryptionType(&encryption) == 0) setCreateOption(encryption);
}

// The group already holds a virtual drive, and a new one has to share its level, so the answer is
// a list of exactly one level. The call also stores that level with setPrl, which getMaxVdSize and
// computeVdSize read back later. The list is new on each call and belongs to the caller; the
// second argument is ignored.
uint32_t UnCfgdVdOnFreeSpOnPd::getValidRaidLevels(ArrayList<uint8_t> **levels, uint8_t) {
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  if (levels == nullptr || managerAndAdapter(&manager, &adapter) != 0) return kStatusFailure;
  // Stays 0 if the adapter cannot answer, and a mirror deeper than one span is then given as level
  // 10.
  uint8_t treat = 0;
  adapter->isTreatR1EAsR10(&treat);
  Array *array = nullptr;
  uint32_t status = firstArray(group_, &array);
  if (status != 0) return status;
  ArrayList<VirtualDisk *> *vds = nullptr;
  if ((status = array->getVdList(&vds)) != 0) return status;
  if (vds->getCount() == 0 || vds->get(0) == nullptr) return kStatusFailure;
  uint8_t prl = 0, depth = 0;
  if ((status = vds->get(0)->getPrl(&prl)) != 0 || (status = vds->get(0)->getSpanDepth(&depth)) != 0) {
    return status;
  }
  // The stored primary level and the span depth together give the level to offer. A RAID 5 drive
  // of depth 1 stays VX_PRL_RAID5, and of depth 2 becomes VX_RAID_LEVEL_50. A mirror of depth 2
  // becomes VX_RAID_LEVEL_10 only while treat is 0; otherwise it stays VX_PRL_RAID1.
  uint8_t level;
  switch (prl) {
  case VX_PRL_RAID0: level = depth == 1 ? VX_PRL_RAID0 : VX_RAID_LEVEL_00; break;
  case VX_PRL_RAID1: level = depth == 1 || treat != 0 ? VX_PRL_RAID1 : VX_RAID_LEVEL_10; break;
  case VX_PRL_RAID5: level = depth == 1 ? VX_PRL_RAID5 : VX_RAID_LEVEL_50; break;
  case VX_PRL_RAID6: level = depth == 1 ? VX_PRL_RAID6 : VX_RAID_LEVEL_60; break;
  default: return kStatusFailure;
  }
  auto *list = new (std::nothrow) ArrayList<uint8_t>(4);
  if (list == nullptr) return kStatusFailure;
  // Set only after the allocation succeeded, so a failed call leaves the planner's level as it
  // was.
  setPrl(level);
  list->add(level);
  *levels = list;
  return 0;
}

// Takes the first array's free segments and drops those too small for a virtual drive. On success
// the caller gets the list and its segments, and the list may be empty; on an error after the list
// was fetched, the whole list is released here.
uint32_t UnCfgdVdOnFreeSpOnPd::getFreeSpaceList(ArrayList<ArraySpaceInfo *> **segments) {
  if (segments == nullptr) return kStatusFailure;
  Array *array = nullptr;
  uint32_t status = firstArray(group_, &array);
  if (status != 0) return status;
  // The usable space of a segment is asked through ArrayHmg, so an array of another class cannot
  // be planned on.
  auto *homogeneous = dynamic_cast<ArrayHmg *>(array);
  if (homogeneous == nullptr) return kStatusFailure;
  ArrayList<ArraySpaceInfo *> *free = nullptr;
  if ((status = array->getFreeSpaceList(&free)) != 0) return status;
  // Runs from the last entry to the first, so removing entry i does not move entries still to be
  // visited. With three segments i takes 2, 1 and 0; with none the body is not entered, although i
  // is unsigned.
  for (uint16_t i = free->getCount(); i-- > 0;) {
    ArraySpaceInfo *segment = free->get(i);
    if (segment == nullptr) {
      Array::deleteSpaceList(free);
      return kStatusFailure;
    }
    uint64_t usable = 0;
    status = homogeneous->getUsableSpace(segment, &usable);
    if (status != 0) {
      Array::deleteSpaceList(free);
      return status;
    }
    // The limit applies to the usable space, not to the raw length of the segment.
    if (usable < kPlanMinimumBlocks) {
      delete segment;
      free->remove(i);
    }
  }
  *segments = free;
  return 0;
}

// Keeps the pointer and copies nothing, so the segment, usually one from getFreeSpaceList, must
// stay alive until getMaxVdSize has read it.
uint32_t UnCfgdVdOnFreeSpOnPd::setFreeSpace(ArraySpaceInfo *segment) {
  if (segment == nullptr) return kStatusFailure;
  segment_ = segment;
  return 0;
}

// Gives back the stored pointer as it is, without testing it for null, so the caller has to.
uint32_t UnCfgdVdOnFreeSpOnPd::getFreeSpace(ArraySpaceInfo **segment) const {
  if (segment == nullptr) return kStatusFailure;
  *segment = segment_;
  return 0;
}

// The result is a status, not a truth value: 0 means that the first array holds a virtual drive,
// and kStatusFailure covers both "none" and "could not be read". Unlike firstVd, it does not ask
// for a homogeneous array.
uint32_t UnCfgdVdOnFreeSpOnPd::hasVd() {
  ArrayList<Array *> *arrays = nullptr;
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (group_ == nullptr || group_->getArrayList(&arrays) != 0 || arrays == nullptr ||
      arrays->getCount() == 0 || arrays->get(0) == nullptr ||
      arrays->get(0)->getVdList(&vds) != 0 || vds == nullptr || vds->getCount() == 0) {
    return kStatusFailure;
  }
  return 0;
}

uint32_t UnCfgdVdOnFreeSpOnPd::getDiskGroup(DiskGroup **group) const {
  if (group == nullptr || group_ == nullptr) return kStatusFailure;
  *group = group_;
  return 0;
}

// Needs a level, a segment and a group beforehand. The one chosen segment length is applied to
// every array of the group, and the data blocks each array yields are added up. *size is written
// only when all arrays could be worked out.
uint32_t UnCfgdVdOnFreeSpOnPd::getMaxVdSize(uint64_t *size) {
  uint8_t level = kPlanLevelNotSet;
  getPrl(&level);
  if (size == nullptr || segment_ == nullptr || group_ == nullptr || level == kPlanLevelNotSet) {
    return kStatusFailure;
  }
  ArrayList<Array *> *arrays = nullptr;
  uint32_t status = group_->getArrayList(&arrays);
  if (status != 0) return status;
  uint64_t mask = 0, total = 0;
  getStripMask(&mask);
  // Cuts the segment down to what the strip mask lets through before any multiplication by drives.
  // A mask that clears the low seven bits would turn 1000 blocks into 896.
  const uint64_t segment = segment_->getNumBlocks() & mask;
  for (uint16_t a = 0; a < arrays->getCount(); ++a) {
    uint64_t n = 0, data = 0;
    if ((status = driveCount(arrays->get(a), &n)) != 0) return status;
    if (!planSpanData(level, n, segment, &data)) return kStatusFailure;
    total += data;
  }
  *size = total;
  return 0;
}

// Turns a requested size into the size the group would really give: the request is raised to the
// minimum, divided into a share per drive, cut by the strip mask and multiplied back. group_ is
// used without a test here, which relies on create having refused a null group.
uint32_t UnCfgdVdOnFreeSpOnPd::computeVdSize(uint64_t requested, uint64_t *size) {
  uint8_t level = kPlanLevelNotSet, prl = 0, treat = 0;
  getPrl(&level);
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  if (!planPrimaryLevel(level, &prl) || managerAndAdapter(&manager, &adapter) != 0) return kStatusFailure;
  adapter->isTreatR1EAsR10(&treat);
  ArrayList<Array *> *arrays = nullptr;
  uint32_t status = group_->getArrayList(&arrays);
  if (status != 0) return status;
  VirtualDisk *vd = nullptr;
  if (firstVd(group_, &vd) != 0) return kStatusFailure;
  uint16_t blockSize = 0;
  if (vd->getBlockSizeOfVd(&blockSize) != 0 || blockSize == 0) blockSize = 512;
  // Below 512 the quotient blockSize / 512 in the next line would be 0, and the division by it
  // would fail.
  if (blockSize < 512) return kStatusFailure;
  // The minimum is scaled to the drive's own blocks: with 4096-byte blocks the divisor is 8, so an
  // eighth of kPlanMinimumBlocks is enough. A smaller request, 0 included, is raised to it.
  const uint64_t req = std::max(requested, kPlanMinimumBlocks / (blockSize / 512));
  const uint64_t count = arrays->getCount();
  if (count == 0) return kStatusFailure;
  uint64_t mask = 0, total = 0, sum = 0;
  getStripMask(&mask);
  // A separate pass, because the mirror case below needs the drive total of all arrays before the
  // first share can be computed.
  for (uint16_t a = 0; a < count; ++a) {
    uint64_t n = 0;
    if ((status = driveCount(arrays->get(a), &n)) != 0) return status;
    total += n;
  }
  // One array of two drives is an ordinary mirror and gives false. One array of four drives, or
  // two arrays of two, gives true, provided the adapter treats R1E as R10.
  const bool acrossAll = prl == VX_PRL_RAID1 && treat != 0 && (count >= 2 || total > 2);
  for (uint16_t a = 0; a < count; ++a) {
    uint64_t n = 0, perDrive = 0, data = 0;
    // The status can be dropped because the pass above already returned on a failure for any of
    // these arrays.
    driveCount(arrays->get(a), &n);
    // A mirror over several arrays (or more than two drives) shares the request over every
    // drive at once; the other levels give each array its part.
    const bool divided = acrossAll ? raid_geometry::perDriveBlocks(prl, total, req, &perDrive)
                                   : raid_geometry::perDriveBlocks(prl, n, req / count, &perDrive);
    // The mask is applied to the share of a single drive, so each array's data is built from whole
    // shares. The result can therefore differ from the request, which isVdSizeValid uses as its
    // test.
    if (!divided || !raid_geometry::spanDataBlocks(prl, n, perDrive & mask, &data)) {
      return kStatusFailure;
    }
    sum += data;
  }
  *size = sum;
  return 0;
}

// A size passes only if it is within the maximum and getVdSize gives back exactly the number that
// was set. *valid becomes 1 only at the very end, and a rejected size is reported as a failure
// status as well.
uint32_t UnCfgdVdOnFreeSpOnPd::isVdSizeValid(uint8_t *valid) {
  if (valid == nullptr) return kStatusFailure;
  *valid = 0;
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  uint32_t status = managerAndAdapter(&manager, &adapter);
  if (status != 0) return status;
  uint64_t max = 0, requested = 0, aligned = 0;
  if ((status = getMaxVdSize(&max)) != 0) return status;
  getSize(&requested);
  // The waiver lifts only this range check, and only on controllers for which isCtrlFlaxoVantorix
  // holds; the comparison with the aligned size and the span rule below still apply.
  if (!(adapter->isCtrlFlaxoVantorix() && sizeCheckWaiver_ != 0) && (requested == 0 || requested > max)) {
    return kStatusFailure;
  }
  if ((status = getVdSize(&aligned)) != 0) return status;
  if (aligned != requested) return kStatusFailure;
  uint8_t level = kPlanLevelNotSet, slicing = 0;
  getPrl(&level);
  // The group already holds a virtual drive, so a new one is a further slice of it. For a
  // multi-span level that needs slicing with spanning, and an adapter that cannot answer counts as
  // one without it.
  if (adapter->isMultiSpanRaidLevel(level) &&
      (adapter->isSlicingSupportedWithSpanning(&slicing) != 0 || slicing == 0)) {
    return kStatusFailure;
  }
  *valid = 1;
  return 0;
}
