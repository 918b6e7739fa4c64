// The planners of virtual drives still to be created. A planner holds every parameter of the
// virtual drive (level, strip, policies, name, size, spares, ...) and answers, from the
// controller's Adapter and the RAID model's elements, which levels the drives allow, how large
// the drive can be and to what size a request is aligned. It sends no firmware command; the
// configuration writer (RmDataVki::commitConfig) reads it back and writes the configuration.
//
//   UnCfgdVdOnFreshPd      a virtual drive on unconfigured drives: a new drive group, one
//                          array per span drive list;
//   UnCfgdVdOnFreeSpOnPd   a virtual drive in a free segment of an existing drive group.
//
//   UnCfgdVdOnFreshPd *plan = UnCfgdVdOnFreshPd::create(controller);
//   plan->getConfigurablePdList(&drives);   plan->setPrl(5);   plan->setPdPerSpan(3);
//   *plan->getSpanDrvLists() = spans;       (the caller's lists, one per span)
//   plan->getMaxVdSize(&max);   plan->setSize(max);   manager->commitConfig(plan);
//
// Sizes are blocks of the drives. RAID levels: 0, 1, 5, 6, 0x20 RAID 10, 0x21 RAID 50, 0x22
// RAID 60, 0x24 RAID 00; 255 not set. Statuses: 0; kStatusFailure for a missing manager,
// list, element or unset level and for a failed check; a failing query's status unchanged.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "wire/vki/vx_ld_info.h"

class Adapter;
class ArraySpaceInfo;
class Controller;
class DiskGroup;
class PhysicalDevice;
class RaidManager;
class VdIdVki;

// The planners take the RAID level codes (VX_PRL_*, VX_RAID_LEVEL_*); a plan without a level
// yet holds this one.
inline constexpr uint8_t kPlanLevelNotSet = 255;

// The smallest virtual drive: 100 MiB in 512-byte blocks.
inline constexpr uint64_t kPlanMinimumBlocks = 204800;

// The primary level of a planned level (RAID 10 is RAID 1 on each span, ...); false for a code
// no planner knows.
bool planPrimaryLevel(uint8_t level, uint8_t *prl);
// Data blocks of a span of n drives of `blocks` each at a planned level; false for an unknown
// level or a span without a data drive.
bool planSpanData(uint8_t level, uint64_t drives, uint64_t blocks, uint64_t *data);

class UnConfiguredVd {
 public:
  UnConfiguredVd(Controller *controller, uint8_t stripCode, uint8_t ioPolicy, uint8_t writePolicy,
                 uint8_t readPolicy, uint8_t wrCacheOnBadBbu, uint8_t propertyFlag);
  virtual ~UnConfiguredVd();
  UnConfiguredVd(const UnConfiguredVd &) = delete;
  UnConfiguredVd &operator=(const UnConfiguredVd &) = delete;

  // The levels the planned drives allow (a new list, the caller's); ssdOnly counts only the
  // solid-state drives (fresh drives).
  virtual uint32_t getValidRaidLevels(ArrayList<uint8_t> **levels, uint8_t ssdOnly) = 0;
  // The size the controller creates for the requested size: the request itself when it is the
  // largest size, else the request aligned to the strip on every data drive.
  virtual uint32_t getVdSize(uint64_t *size);
  // Whether the requested size may be committed (out flag, cleared first).
  virtual uint32_t isVdSizeValid(uint8_t *valid) = 0;
  // The largest size.
  virtual uint32_t getMaxVdSize(uint64_t *size) = 0;

  Controller *getController() const { return controller_; }

  uint32_t getSize(uint64_t *v) const { return out(v, size_); }
  uint32_t setSize(uint64_t v) { size_ = v; return 0; }
  uint32_t getPrl(uint8_t *v) const { return out(v, prl_); }
  // Also sets write back on a controller of OEM 2.
  uint32_t setPrl(uint8_t level);
  uint32_t getStripSize(uint8_t *v) const { return out(v, strip_); }
  uint32_t setStripSize(uint8_t v) { strip_ = v; return 0; }
  // All ones shifted left by the strip code (a code of 64 or more: 0).
  uint32_t getStripMask(uint64_t *mask) const;
  uint32_t getLdFlags(uint8_t *v) const { return out(v, ldFlags_); }
  uint32_t setLdFlags(uint8_t v) { ldFlags_ = v; return 0; }
  uint32_t getIoPolicy(uint8_t *v) const { return out(v, ioPolicy_); }
  uint32_t setIoPolicy(uint8_t v) { ioPolicy_ = v; return 0; }
  uint32_t getReadPolicy(uint8_t *v) const { return out(v, readPolicy_); }
  uint32_t setReadPolicy(uint8_t v) { readPolicy_ = v; return 0; }
  uint32_t getWritePolicy(uint8_t *v) const { return out(v, writePolicy_); }
  uint32_t setWritePolicy(uint8_t v) { writePolicy_ = v; return 0; }
  uint32_t getWrCacheOnBadBbu(uint8_t *v) const { return out(v, badBbu_); }
  uint32_t setWrCacheOnBadBbu(uint8_t v) { badBbu_ = v; return 0; }
  uint32_t getDiskCachePolicy(uint8_t *v) const { return out(v, diskCache_); }
  uint32_t setDiskCachePolicy(uint8_t v) { diskCache_ = v; return 0; }
  uint32_t getForceEmulation(uint8_t *v) const { return out(v, forceEmulation_); }
  uint32_t setForceEmulation(uint8_t v) { forceEmulation_ = v; return 0; }
  // The cache-bypass size and mode codes of the drive (0 to 7 each).
  uint32_t getEmulationType(uint8_t *first, uint8_t *second) const;
  uint32_t setEmulationType(uint8_t first, uint8_t second);
  uint32_t setCacheBypass(uint8_t size, uint8_t mode) { return setEmulationType(size, mode); }
  // The stored name, at most 15 characters.
  uint32_t getName(const char **name) const;
  // A name of more than 15 characters is refused and the old one kept.
  uint32_t setName(const char *name);
  // The id the commit gave the new drive (a copy the caller owns); kStatusFailure before it.
  uint32_t getVdId(VdIdVki **id) const;
  // Keeps a copy; null refused.
  uint32_t setVdId(const VdIdVki *id);
  uint32_t getCreateOption(uint8_t *v) const { return out(v, createOption_); }
  uint32_t setCreateOption(uint8_t v) { createOption_ = v; return 0; }
  uint32_t getPowerSavings(uint8_t *v) const { return out(v, powerSavings_); }
  uint32_t setPowerSavings(uint8_t v) { powerSavings_ = v; return 0; }
  uint32_t getCreateMode(uint8_t *v) const { return out(v, createMode_); }
  uint32_t setCreateMode(uint8_t v) { createMode_ = v; return 0; }
  uint32_t getRlqMode(uint8_t *v) const { return out(v, rlqMode_); }
  uint32_t setRlqMode() { rlqMode_ = 2; return 0; }
  uint32_t getPropertyFlag(uint8_t *v) const { return out(v, propertyFlag_); }
  uint32_t setPropertyFlag(uint8_t v) { propertyFlag_ = v; return 0; }
  // The three option bytes: the first is not written; the second (free space) disables the
  // background initialisation; the third (fresh drives) goes to the volume flags.
  uint32_t getOption1(uint8_t *v) const { return out(v, option1_); }
  uint32_t setOption1(uint8_t v) { option1_ = v; return 0; }
  uint32_t getInitOption(uint8_t *v) const { return out(v, initOption_); }
  uint32_t setInitOption(uint8_t v) { initOption_ = v; return 0; }
  uint32_t getExtOption(uint8_t *v) const { return out(v, extOption_); }
  uint32_t setExtOption(uint8_t v) { extOption_ = v; return 0; }
  uint32_t getScsiUnmap(uint8_t *v) const { return out(v, scsiUnmap_); }
  uint32_t setScsiUnmap(uint8_t v) { scsiUnmap_ = v; return 0; }
  uint8_t getSpareCount() const { return spareCount_; }
  uint32_t setSpareCount(uint8_t v) { spareCount_ = v; return 0; }
  // The planner's own list of dedicated spares (not the drives).
  ArrayList<PhysicalDevice *> *getSpareList() const { return spares_; }

  // Forwarded to the Adapter of the planner's controller (new lists, the caller's).
  uint32_t getValidCachePolicy(ArrayList<uint8_t> **codes);
  uint32_t getValidRdPolicyLst(ArrayList<uint8_t> **codes);
  uint32_t getValidStrpSzLst(ArrayList<uint8_t> **codes);
  uint32_t getValidWrPolicyLst(ArrayList<uint8_t> **codes);

 protected:
  // The size the controller creates for a request below the largest size.
  virtual uint32_t computeVdSize(uint64_t requested, uint64_t *size) = 0;
  // The controller's manager and adapter: 0, or the failure.
  uint32_t managerAndAdapter(RaidManager **manager, Adapter **adapter) const;
  template <class T> static uint32_t out(T *to, T value) {
    if (to == nullptr) return 0xFFFFFFFFu;
    *to = value;
    return 0;
  }

 private:
  ArrayList<PhysicalDevice *> *spares_;
  Controller *controller_;
  uint64_t size_ = 0;
  uint8_t prl_ = kPlanLevelNotSet;
  uint8_t strip_;
  uint8_t ldFlags_ = 0;
  uint8_t ioPolicy_;
  uint8_t readPolicy_;
  uint8_t writePolicy_;
  uint8_t badBbu_;
  uint8_t diskCache_ = 0;
  uint8_t forceEmulation_ = 0;
  uint8_t emulation_[2] = {0, 0};
  char name_[16] = {};
  VdIdVki *vdId_ = nullptr;
  uint8_t createOption_ = 0;
  uint8_t powerSavings_ = 0;
  uint8_t createMode_ = 0;
  uint8_t rlqMode_ = 0;
  uint8_t propertyFlag_;
  uint8_t option1_ = 0;
  uint8_t initOption_ = 0;
  uint8_t extOption_ = 0;
  uint8_t scsiUnmap_ = 0;
  uint8_t spareCount_ = 0;
};

// A virtual drive on unconfigured drives.
class UnCfgdVdOnFreshPd : public UnConfiguredVd {
 public:
  // A planner with the controller's defaults; null when a default cannot be read or the
  // controller keeps both slicing with spanning and SRL 03.
  static UnCfgdVdOnFreshPd *create(Controller *controller);
  UnCfgdVdOnFreshPd(Controller *controller, uint8_t stripCode, uint8_t ioPolicy,
                    uint8_t writePolicy, uint8_t readPolicy, uint8_t wrCacheOnBadBbu,
                    uint8_t propertyFlag);
  ~UnCfgdVdOnFreshPd() override;

  uint32_t getValidRaidLevels(ArrayList<uint8_t> **levels, uint8_t ssdOnly) override;
  uint32_t isVdSizeValid(uint8_t *valid) override;
  // The sum over the spans of the smallest drive (of the span with SRL 03, else of all spans)
  // aligned to the strip, times the span's data drives. kStatusFailure when the spans do not
  // fit the level.
  uint32_t getMaxVdSize(uint64_t *size) override;

  // The configurable unconfigured drives become the planner's drive list (the planner's; the
  // caller reads it): kStatusFailure when there is none.
  uint32_t getConfigurablePdList(ArrayList<PhysicalDevice *> **drives);
  // Drives per span; kept even for RAID 1 and RAID 10.
  uint32_t setPdPerSpan(uint8_t count);
  uint32_t getPdPerSpan(uint8_t *count) const;
  // The member that receives the span drive lists (the caller's lists).
  List<ArrayList<PhysicalDevice *> *> **getSpanDrvLists() { return &spans_; }
  // Whether the controller's mixing rules let the drive join the planned drives, and whether
  // it fits the last span list (mixing with its drives, room under the level's limits).
  bool isPdMixAllowed(PhysicalDevice *pd);
  bool isDriveSetValid(PhysicalDevice *pd);
  // Smallest coerced size of a list (0 for an empty one), of all span lists.
  uint32_t getMinPdSize(ArrayList<PhysicalDevice *> *drives, uint64_t *size);
  uint32_t getMinPdSizeOfSpans(uint64_t *size);
  // Whether the span lists fit the level (out flag): kStatusFailure when they do not.
  uint32_t isSpanSetValid(uint8_t *valid);
  // The widest span the configurable drives allow at the planned level: their count over the
  // level's minimum span count, even for RAID 1 and RAID 10, at most the level's widest span;
  // 0 below its narrowest. kStatusFailure before the drives and the level are known.
  uint32_t getMaxPdPerSpanAvailable(uint8_t *count);
  // The configurable SAS (SATA) drives, a new list the caller owns; kStatusFailure and no list
  // when none is.
  uint32_t getSasPdList(ArrayList<PhysicalDevice *> **drives);
  uint32_t getSataPdList(ArrayList<PhysicalDevice *> **drives);
  // Whether the controller's mixing rules let the two drives share a virtual drive.
  bool IsPdMixAllowed(PhysicalDevice *a, PhysicalDevice *b);

 protected:
  uint32_t computeVdSize(uint64_t requested, uint64_t *size) override;

 private:
  // The configurable drives of one interface code, a new list; kStatusFailure when none.
  uint32_t drivesOfInterface(uint8_t interface, ArrayList<PhysicalDevice *> **drives);

  uint8_t pdPerSpan_ = 0;
  List<ArrayList<PhysicalDevice *> *> *spans_ = nullptr;
  ArrayList<PhysicalDevice *> *configurable_ = nullptr;
};

// A virtual drive in a free segment of a drive group.
class UnCfgdVdOnFreeSpOnPd : public UnConfiguredVd {
 public:
  // A planner with the controller's defaults and the group's encryption; null when the
  // controller, the group or a default is missing.
  static UnCfgdVdOnFreeSpOnPd *create(Controller *controller, DiskGroup *group);
  UnCfgdVdOnFreeSpOnPd(Controller *controller, uint8_t stripCode, uint8_t ioPolicy,
                       uint8_t writePolicy, uint8_t readPolicy, uint8_t wrCacheOnBadBbu,
                       DiskGroup *group, uint8_t propertyFlag);

  // The one level of the group's first virtual drive, which the planner also takes.
  uint32_t getValidRaidLevels(ArrayList<uint8_t> **levels, uint8_t ssdOnly) override;
  uint32_t isVdSizeValid(uint8_t *valid) override;
  // The segment aligned to the strip, times each array's data drives, summed.
  uint32_t getMaxVdSize(uint64_t *size) override;

  // The free segments of the group's first array that hold at least the smallest drive (a new
  // list and segments, the caller's).
  uint32_t getFreeSpaceList(ArrayList<ArraySpaceInfo *> **segments);
  uint32_t setFreeSpace(ArraySpaceInfo *segment);
  uint32_t getFreeSpace(ArraySpaceInfo **segment) const;
  // 0 when the group's first array holds a virtual drive, kStatusFailure otherwise.
  uint32_t hasVd();
  bool isFreeSpaceValid() const { return true; }
  uint32_t getDiskGroup(DiskGroup **group) const;
  uint8_t getSizeCheckWaiver() const { return sizeCheckWaiver_; }
  uint32_t setSizeCheckWaiver(uint8_t v) { sizeCheckWaiver_ = v; return 0; }

 protected:
  uint32_t computeVdSize(uint64_t requested, uint64_t *size) override;

 private:
  DiskGroup *group_;
  ArraySpaceInfo *segment_ = nullptr;
  uint8_t sizeCheckWaiver_ = 0;
};
