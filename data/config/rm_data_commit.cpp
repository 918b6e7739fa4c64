// The configuration writes of RmDataVki: the planners' virtual drives on fresh drives and on
// free space (commitConfig), the addVd and CreateSvd entries, target ids and the spin-up of
// the drives of a new configuration.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "access/controller.h"
#include "access/ctrl_records.h"
#include "access/exp_ld.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/config/cfg_image.h"
#include "data/config/rm_data_vki.h"
#include "data/config/rm_data_vki_support.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/array_space_info.h"
#include "model/disk_group.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/unconfigured_vd.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"
#include "wire/raid/raid_geometry.h"
#include "wire/vki/list_views.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info.h"

namespace {

using rm_data_vki::Trace;

constexpr uint32_t kPeerListKind = 2;
constexpr uint32_t kSpinUpBeforeConfig = 1u << 9; // VX_CTRL_INFO.pd_operations
constexpr uint32_t kCacheMemoryPresent = 1u << 4; // VX_CTRL_INFO.hw_present
constexpr uint32_t kOsCommitted = 0;              // ExpLd::isInUseByOs: after a configuration add

// Only bit 0 of exclusive counts, and forceEmulation sets at most one flag: 1 the plain one, 2 the
// forced one, any other value neither. For exclusive 1 and forceEmulation 2 the result is
// VX_LD_FLAG_NON_SHARED | VX_LD_FLAG_FORCE_EMULATION.
uint8_t flagsOf(uint8_t exclusive, uint8_t forceEmulation) {
  uint8_t flags = (exclusive & 1u) != 0 ? VX_LD_FLAG_NON_SHARED : 0;
  if (forceEmulation == 1) flags |= VX_LD_FLAG_EMULATION;
  if (forceEmulation == 2) flags |= VX_LD_FLAG_FORCE_EMULATION;
  return flags;
}

// The LD record's members both planners fill alike.
void fillPlannedLd(UnConfiguredVd *plan, uint8_t targetId, uint8_t cachePolicy, VX_LD_CONFIG *ld) {
  // The getters' results are not looked at in this function, so these starting values stand for
  // whatever a getter leaves unwritten.
  uint8_t value = 0, first = 0, second = 0;
  const char *name = "";
  ld->properties.ld_ref.target_id = targetId;
  ld->properties.default_cache_policy = cachePolicy;
  ld->properties.current_cache_policy = cachePolicy;
  plan->getDiskCachePolicy(&ld->properties.disk_cache_policy);
  uint8_t exclusive = 0, force = 0;
  plan->getPropertyFlag(&exclusive);
  plan->getForceEmulation(&force);
  // Assigns the flags as a whole, so the unmap bit can only be ORed in after this, as the last
  // line of the function does.
  ld->properties.flags = flagsOf(exclusive, force);
  plan->getEmulationType(&first, &second);
  // Keeps the two low bits and packs the two emulation types above them, three bits each: with low
  // bits 3, first 1 and second 2 the byte becomes 3 | 4 | 64 = 0x47.
  ld->properties.cache_bypass = static_cast<uint8_t>((ld->properties.cache_bypass & 0x03u) |
                                                     (first & 0x07u) << 2 | (second & 0x07u) << 5);
  plan->getName(&name);
  // Copies at most one byte less than the field, so a longer name is cut and the last byte keeps
  // what the record was laid out with.
  std::strncpy(ld->properties.name, name, sizeof ld->properties.name - 1);
  VX_LD_PARAMS &p = ld->parameters;
  p.state = VX_LD_STATE_OPTIMAL;
  plan->getStripSize(&p.strip_size);
  plan->getCreateOption(&p.encryption_type);
  plan->getCreateMode(&p.sscd_type);
  plan->getPowerSavings(&value);
  ld->properties.power_policy = value;
  ld->properties.current_power_savings = value;
  plan->getLdFlags(&p.pi_state);
  plan->getScsiUnmap(&value);
  if (value != 0) ld->properties.flags |= VX_LD_FLAG_UNMAP;
}

// The firmware's level of a planned level on these drives; false for a level it has no code
// for, and for spans of different widths (drives 0) that only an enhanced RAID 1 takes.
bool writtenLevel(uint8_t level, bool enhanced, uint16_t total, uint8_t drives, uint8_t *prl) {
  // Spanned levels are written as their primary level; the number of spans travels separately, in
  // the span_depth that PlannedWrite::build sets.
  switch (level) {
  case VX_PRL_RAID0:
  case VX_RAID_LEVEL_00: *prl = VX_PRL_RAID0; return drives != 0;
  case VX_PRL_RAID1:
  case VX_RAID_LEVEL_10:
    // Tested before the width, so level VX_PRL_RAID1 with drives 0 and total 6 is still accepted
    // on an enhanced controller. VX_RAID_LEVEL_10 does not qualify and needs spans of one width.
    if (enhanced && level == VX_PRL_RAID1 && total >= 3) {
      *prl = VX_PRL_RAID1E;
      return true;
    }
    *prl = drives > 2 ? uint8_t(VX_PRL_RAID1E) : uint8_t(VX_PRL_RAID1);
    return drives != 0;
  case VX_PRL_RAID5:
  case VX_RAID_LEVEL_50: *prl = VX_PRL_RAID5; return drives != 0;
  case VX_PRL_RAID6:
  case VX_RAID_LEVEL_60: *prl = VX_PRL_RAID6; return drives != 0;
  case VX_PRL_RAID1E: *prl = VX_PRL_RAID1E; return true;
  default: return false;
  }
}

// The dedicated spares of the plan: one record each, naming every array of the new drive.
uint32_t putSpares(CfgImage &image, ArrayList<PhysicalDevice *> *spares, uint16_t count,
                   const std::vector<uint16_t> &refs) {
  // takeSpares has capped count at the length of the list and made it 0 for a plan without one, so
  // a null list is not touched here.
  for (uint16_t j = 0; j < count; ++j) {
    PhysicalDevice *pd = spares->get(j);
    VX_SPARE *record = image.spare(j);
    if (pd == nullptr || record == nullptr) return kStatusFailure;
    uint32_t status = pd->getDeviceId(&record->device_id);
    if (status == 0) status = pd->getSeqNum(&record->seq_num);
    if (status != 0) return status;
    record->spare_type = VX_SPARE_DEDICATED | VX_SPARE_REVERTIBLE;
    record->array_count = static_cast<uint8_t>(refs.size());
    for (size_t k = 0; k < refs.size() && k < kVxSpareMaxArrays; ++k) record->array_ref[k] = refs[k];
  }
  return 0;
}

} // namespace

uint32_t RmDataVki::addVd(VdCreateParams *params) {
  Trace t("addVd");
  return vkiData_ != nullptr ? t.exit(vkiData_->addVd(params)) : kStatusFailure;
}

uint32_t RmDataVki::CreateSvd(VirtualDisk *templateVd, List<ArrayList<PhysicalDevice *> *> *spans,
                              VdCreateParams *params) {
  Trace t("CreateSvd");
  return vkiData_ != nullptr ? t.exit(vkiData_->CreateSvd(templateVd, spans, params)) : kStatusFailure;
}

// A configuration that can't be read answers false, just like a free id. A caller that must tell
// the two apart has to read the configuration itself, as getAvailableTargetId does.
bool RmDataVki::isTargetIdUsed(uint8_t targetId, uint8_t refresh) {
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  if (vkiData_ == nullptr || vkiData_->getVxCfgData(&raw, refresh, &length) != 0) return false;
  return CfgView(raw, length).findLd(targetId) != nullptr;
}

// On success the array behind *list belongs to the caller, who releases it with delete[], as
// isTargetIdPinned does through its unique_ptr.
uint32_t RmDataVki::getPinnedTargetIdsList(uint8_t **list) {
  Trace t("getPinnedTargetIdsList");
  return t.exit(fetchTargetIdList(getController(), VX_DCMD_LD_LIST_QUERY, kPeerListKind, list));
}

bool RmDataVki::isTargetIdPinned(uint8_t targetId) {
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  // Doubt counts as pinned: when the adapter or, further down, the list can't be had, the answer
  // is true, so getAvailableTargetId passes over the id instead of handing out one that may be
  // reserved.
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr) return true;
  uint8_t snapshots = 0, ssc = 0;
  adapter->isSnapshotSupported(&snapshots);
  adapter->isSSCSupported(&ssc);
  // With neither feature on the adapter no id counts as pinned, and the list is not asked for.
  if (snapshots == 0 && ssc == 0) return false;
  uint8_t *list = nullptr;
  if (getPinnedTargetIdsList(&list) != 0) return true;
  std::unique_ptr<uint8_t[]> owned(list);
  return targetIdListHolds(list, targetId);
}

// Finds the smallest id below the adapter's limit that is not in the configuration, not used on
// another node and not pinned. With 0 and 1 configured and 2 pinned, the result is 3.
uint32_t RmDataVki::getAvailableTargetId(uint8_t *targetId) {
  Trace t("getAvailableTargetId");
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  uint8_t max = 0;
  // These failures, and the one of the configuration read below, leave *targetId as the caller set
  // it.
  if (targetId == nullptr || vkiData_ == nullptr || manager == nullptr ||
      manager->getAdapter(&adapter) != 0 || adapter == nullptr || adapter->getMaxAllowedVd(&max) != 0) {
    return kStatusFailure;
  }
  // Against the configuration as it is now: an earlier step of the run may have added to it.
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  if (vkiData_->getVxCfgData(&raw, 1, &length) != 0) return kStatusFailure;
  const CfgView config(raw, length);
  for (uint16_t id = 0; id < max; ++id) {
    const uint8_t candidate = static_cast<uint8_t>(id);
    // The lookup in the configuration already read comes first. isTargetIdPinned may fetch its
    // list anew on each call, so it is left for the ids that passed the other two tests.
    if (config.findLd(candidate) == nullptr && !vkiData_->isTargetIdAlreadyUsedOnAnotherNode(candidate) &&
        !isTargetIdPinned(candidate)) {
      *targetId = candidate;
      return t.exit(0);
    }
  }
  *targetId = max;
  // This is the one failure that also sets *targetId, to the limit itself;
  // FreeSpaceWrite::noTargetId relies on that to recognise a full controller.
  return kStatusFailure;
}

// Turns the plan's separate read, write and I/O choices into one byte of VX_LD_CACHE flags.
// *policy is written only on success; a failing getter returns its own status.
uint32_t RmDataVki::getCachePolicy(UnConfiguredVd *plan, uint8_t *policy) {
  if (plan == nullptr || policy == nullptr) return kStatusFailure;
  VX_CTRL_INFO info = {};
  // Without it the controller counts as without cache.
  ctrl_records::readInfo(getController(), DpBuffer(info));
  const bool cache = (info.hw_present & kCacheMemoryPresent) != 0;
  uint8_t read = 0, write = 0, io = 0, badBbu = 0;
  uint32_t status = 0;
  if ((status = plan->getReadPolicy(&read)) != 0 || (status = plan->getWritePolicy(&write)) != 0 ||
      (status = plan->getIoPolicy(&io)) != 0 || (status = plan->getWrCacheOnBadBbu(&badBbu)) != 0) {
    return status;
  }
  uint8_t value = read == 0 ? VX_LD_CACHE_READ_AHEAD : read == 1 ? VX_LD_CACHE_ADAPTIVE : 0;
  // Write policy 3 sets write-back and the bad-BBU flag even without cache memory, while write
  // policy 0 gives write-back only when cache memory is present.
  if (write == 3) value |= VX_LD_CACHE_WRITE_BACK | VX_LD_CACHE_BAD_BBU;
  if (write == 0 && cache) value |= VX_LD_CACHE_WRITE_BACK;
  if (io == 0 && cache) value |= VX_LD_CACHE_CACHED_IO;
  // With cache memory, read 1, write 0, io 0 and badBbu 1 give adaptive, write-back, cached I/O
  // and bad-BBU together. Without it the same plan keeps only the adaptive flag.
  if (cache) {
    if (badBbu == 1) {
      value |= VX_LD_CACHE_BAD_BBU;
    } else if (badBbu == 0 && write != 3) {
      value &= static_cast<uint8_t>(~VX_LD_CACHE_BAD_BBU);
    }
  }
  *policy = value;
  return 0;
}

namespace {

// One planned virtual drive written as VX_CONFIG_DATA (the new or restated arrays, one LD
// record, the dedicated spares): the steps either planner takes, in this order. Each road
// lays out its own arrays, level and spans.
class PlannedWrite {
 public:
  PlannedWrite(RmDataVki &rm, UnConfiguredVd *plan) : rm_(rm), plan_(plan) {}
  virtual ~PlannedWrite() = default;

  // The order matters, as each step uses members set earlier: start needs the counts and header
  // from prepare, putLevel needs total_ and mixed_ from putArrays, and sizeSpans needs the level_
  // that putLevel reads. The first failing step ends the build with its status; nothing is sent to
  // the controller here.
  uint32_t build(HeldReply &buffer) {
    uint32_t status = prepare();
    if (status != 0) return status;
    if (!image_.start(buffer, arrays_, header_.array_size, 1, spareCount_)) return kStatusFailure;
    if ((status = putArrays()) != 0) return status;
    VX_LD_CONFIG *ld = image_.ld(0);
    if ((status = putLd(ld)) != 0 || (status = putLevel(ld)) != 0) return status;
    // Each array carries one span, so the depth equals the array count. Both prepare methods hold
    // that count between 1 and kVxLdMaxSpans, which also keeps span[k] within its table.
    ld->parameters.span_depth = static_cast<uint8_t>(arrays_);
    if ((status = sizeSpans()) != 0) return status;
    for (uint16_t k = 0; k < arrays_; ++k) {
      uint64_t blocks = 0;
      // The strip size was put into the record by putLd, so sizes can't be worked out before that
      // step.
      if (!spanBlocks(k, ld->parameters.strip_size, &blocks)) return kStatusFailure;
      ld->span[k].array_ref = refs_[k];
      ld->span[k].start_block = startBlock();
      ld->span[k].num_blocks = blocks;
    }
    // The spares go last because each record lists the refs of the new drive's arrays, and refs_
    // is complete only after putArrays.
    return putSpares(image_, spares_, spareCount_, refs_);
  }

 protected:
  // The adapter's facts, the configuration's header (its array layout), the arrays and spares.
  virtual uint32_t prepare() = 0;
  // The array records and their refs; the drive total and whether the spans differ in width.
  virtual uint32_t putArrays() = 0;
  // The result when no target id is left.
  virtual uint32_t noTargetId(uint8_t) { return kStatusFailure; }
  // The level and what only this road writes of the LD record.
  virtual uint32_t putLevel(VX_LD_CONFIG *ld) = 0;
  // What the spans' sizes come from; then each span's blocks per drive and its first block.
  virtual uint32_t sizeSpans() = 0;
  virtual bool spanBlocks(uint16_t k, uint8_t stripCode, uint64_t *blocks) = 0;
  // New arrays hold nothing yet, so their spans begin at block 0; FreeSpaceWrite overrides this
  // with the start of its segment.
  virtual uint64_t startBlock() const { return 0; }

  // The controller's adapter through its manager (looked up first): false when either is missing.
  bool takeAdapter(RaidManager *manager) {
    return manager != nullptr && manager->getAdapter(&adapter_) == 0 && adapter_ != nullptr;
  }
  // The dedicated spares the plan names, as many as its list holds.
  void takeSpares() {
    spares_ = plan_->getSpareList();
    // The smaller of the claimed count and the list's length wins: a plan that names 3 spares with
    // a list of 2 gives 2, and one without a list gives 0.
    spareCount_ = std::min<uint16_t>(plan_->getSpareCount(), spares_ != nullptr ? spares_->getCount() : 0);
  }

  RmDataVki &rm_;
  // The same object that the derived class keeps as fresh_ or free_, seen through its base class.
  // It is not deleted here.
  UnConfiguredVd *plan_;
  Adapter *adapter_ = nullptr;
  uint8_t enhanced_ = 0;  // enhanced RAID 1E
  VX_CONFIG_DATA header_ = {};
  uint16_t arrays_ = 0;
  ArrayList<PhysicalDevice *> *spares_ = nullptr;
  uint16_t spareCount_ = 0;
  CfgImage image_;
  // In array order: refs_[k] belongs to span k of the LD record.
  std::vector<uint16_t> refs_;
  uint16_t total_ = 0;  // drives over all arrays
  bool mixed_ = false;  // arrays of different widths
  uint64_t size_ = 0;   // the planned size
  // Used for the size arithmetic in spanBlocks, and worked out apart from the level written into
  // the LD record.
  uint8_t prl_ = 0;     // the planned level's primary one

 private:
  // The new virtual drive's target id, the planner's own members and the cache policy.
  uint32_t putLd(VX_LD_CONFIG *ld) {
    uint8_t targetId = 0, cachePolicy = 0;
    // targetId starts at 0 and is passed on even after a failure, so that noTargetId can judge
    // what getAvailableTargetId left in it.
    if (rm_.getAvailableTargetId(&targetId) != 0) return noTargetId(targetId);
    VdIdVki id(0, targetId, 0xFFFF);
    // The plan is told its id here, before the configuration is sent, and no later failure in
    // build takes that back.
    plan_->setVdId(&id);
    const uint32_t status = rm_.getCachePolicy(plan_, &cachePolicy);
    if (status != 0) return status;
    fillPlannedLd(plan_, targetId, cachePolicy, ld);
    return 0;
  }
};

// New arrays on unconfigured drives, one per span drive list.
class FreshDrivesWrite : public PlannedWrite {
 public:
  FreshDrivesWrite(RmDataVki &rm, UnCfgdVdOnFreshPd *plan) : PlannedWrite(rm, plan), fresh_(plan) {}

 private:
  uint32_t prepare() override {
    RaidManager *manager = RaidManager::getInstance(rm_.getController());
    if (fresh_ == nullptr || rm_.vkiData() == nullptr || !takeAdapter(manager)) return kStatusFailure;
    uint8_t srl03 = 0, slicing = 0;
    uint32_t status = adapter_->isSRL03Supported(&srl03);
    if (status != 0) return status;
    flashLine_ = adapter_->isCtrlFlaxoVantorix();
    const bool extended = adapter_->isSupportVxArrayExt();
    // start takes the size of an array record from this header, so it has to be read before the
    // image is laid out.
    if ((status = readCfgHeader(rm_.getController(), extended, &header_)) != 0) return status;
    adapter_->isSlicingSupportedWithSpanning(&slicing);
    if (srl03 != 0 && slicing != 0) return kStatusFailure;
    adapter_->isEnhancedRaid1Esupported(&enhanced_);
    spans_ = *fresh_->getSpanDrvLists();
    // From here on there is at least one span, which putLevel relies on when it takes the width
    // from span 0.
    if (spans_ == nullptr || spans_->getCount() == 0 || spans_->getCount() > kVxLdMaxSpans) {
      return kStatusFailure;
    }
    arrays_ = spans_->getCount();
    takeSpares();
    appLog(AppLogLevel::INFO, "      creating the config_data sturct for arrays=%d lds=%d spares=%d", arrays_, 1,
           spareCount_);
    return 0;
  }

  // The spans' smallest drive (each array's size), their total and whether they differ.
  uint32_t measureSpans() {
    // The minimum runs over all spans, not per span. Spans of 2 and 3 drives whose smallest drives
    // have 1000 and 800 blocks give smallest_ 800, total_ 5 and mixed_ true.
    for (uint16_t i = 0; i < arrays_; ++i) {
      uint64_t smallest = 0;
      if (spans_->get(i) == nullptr) return kStatusFailure;
      const uint32_t status = fresh_->getMinPdSize(spans_->get(i), &smallest);
      if (status != 0) return status;
      if (i == 0 || smallest < smallest_) smallest_ = smallest;
      total_ = static_cast<uint16_t>(total_ + spans_->get(i)->getCount());
      mixed_ = mixed_ || spans_->get(i)->getCount() != spans_->get(0)->getCount();
    }
    return 0;
  }

  uint32_t putArrays() override {
    // New arrays take the smallest refs free in the configuration as it is now.
    uint8_t *raw = nullptr;
    uint32_t length = 0;
    uint32_t status = rm_.vkiData()->getVxCfgData(&raw, 1, &length);
    // All spans are measured before the first record is written, because every array gets the size
    // of the smallest drive found in any of them.
    if (status != 0 || (status = measureSpans()) != 0) return status;
    const CfgView config(raw, length);
    plan_->getStripMask(&mask_);
    // The configuration read above doesn't know the arrays added in this loop; this set keeps two
    // of them from getting the same ref.
    std::set<uint16_t> taken;
    for (uint16_t i = 0; i < arrays_; ++i) {
      std::vector<CfgArrayDrive> rows;
      ArrayList<PhysicalDevice *> *span = spans_->get(i);
      for (uint16_t k = 0; k < span->getCount(); ++k) {
        CfgArrayDrive row;
        PhysicalDevice *pd = span->get(k);
        if (pd == nullptr) return kStatusFailure;
        if ((status = pd->getDeviceId(&row.deviceId)) != 0 || (status = pd->getSeqNum(&row.seqNum)) != 0) {
          return status;
        }
        // The record states what the drive is to become, so the state is set outright.
        // FreeSpaceWrite reads it from the drive instead, as its drives already belong to an
        // array.
        row.fwState = VX_PD_STATE_ONLINE;
        rows.push_back(row);
      }
      refs_.push_back(nextFreeArrayRef(config, taken));
      // spanBlocks masks the same size in the same way, so a span that takes its drives whole
      // matches the size of its array.
      image_.putArray(i, refs_.back(), smallest_ & mask_, rows);
    }
    return 0;
  }

  uint32_t putLevel(VX_LD_CONFIG *ld) override {
    uint8_t value = 0, rlqMode = 0, createMode = 0;
    plan_->getExtOption(&value);
    if (value != 0) ld->parameters.volume_flags |= 1u << 2;
    VX_LD_PARAMS &q = ld->parameters;
    // Width 0 stands for spans of different widths, such as 2 and 4 drives, and is what goes into
    // num_drives when writtenLevel accepts it.
    const uint8_t drives = mixed_ ? 0 : static_cast<uint8_t>(spans_->get(0)->getCount());
    plan_->getPrl(&level_);
    if (!writtenLevel(level_, enhanced_ != 0, total_, drives, &q.prl)) return kStatusFailure;
    q.num_drives = drives;
    plan_->getRlqMode(&rlqMode);
    // Tests the written level, not the planned one, so a RAID 1 plan that writtenLevel turned into
    // RAID 1E is treated as RAID 1E here.
    q.rlq = q.prl == VX_PRL_RAID5 || q.prl == VX_PRL_RAID6              ? 3
            : q.prl == VX_PRL_RAID1E && flashLine_ && rlqMode == 2 ? 1
                                                                       : 0;
    plan_->getCreateMode(&createMode);
    // The block below overrides values that fillPlannedLd stored, which works only because build
    // calls putLevel after putLd.
    if (createMode != 0) {
      // An SSD-cache drive keeps no power policy, protection information or unmap setting.
      ld->properties.power_policy = 0;
      ld->properties.current_power_savings = 0;
      q.pi_state = 0;
      ld->properties.flags &= static_cast<uint8_t>(~VX_LD_FLAG_UNMAP);
    }
    return 0;
  }

  uint32_t sizeSpans() override {
    uint64_t max = 0;
    plan_->getSize(&size_);
    const uint32_t status = fresh_->getMaxVdSize(&max);
    if (status != 0) return status;
    // Asking for the maximum or more counts as the whole capacity: with a maximum of 1000, sizes
    // 1000 and 1200 set it and 999 does not.
    full_ = max <= size_;
    spanned_ = adapter_->isMultiSpanRaidLevel(level_);
    planPrimaryLevel(level_, &prl_);
    return 0;
  }

  // A spanned level asked whole takes each drive whole; else the level's share of the size.
  bool spanBlocks(uint16_t k, uint8_t stripCode, uint64_t *blocks) override {
    const uint16_t d = spans_->get(k)->getCount();
    *blocks = smallest_ & mask_;
    // With full_ set the || stops at once and *blocks keeps the masked drive size from above.
    // Otherwise each span carries an equal part: a size of 1200 on 3 spans asks perDriveBlocks for
    // 400 on this span's drives.
    if (spanned_) return full_ || raid_geometry::perDriveBlocks(prl_, d, size_ / arrays_, blocks);
    // RAID 1 over several arrays that does not count as a spanned level: the size is spread over
    // the drives of all arrays, so the total and the strip size go in rather than this span's
    // width.
    if (prl_ == VX_PRL_RAID1 && arrays_ > 1) {
      return raid_geometry::mirroredSpansPerDriveBlocks(total_, size_, stripCode, blocks);
    }
    return raid_geometry::perDriveBlocks(prl_, d, size_, blocks);
  }

  UnCfgdVdOnFreshPd *fresh_;
  List<ArrayList<PhysicalDevice *> *> *spans_ = nullptr;
  bool flashLine_ = false;
  uint8_t level_ = kPlanLevelNotSet;
  uint64_t smallest_ = 0;  // the smallest drive of all spans
  uint64_t mask_ = 0;
  bool full_ = false;      // the whole capacity asked
  bool spanned_ = false;
};

// The level written on free space: spans of different widths only for an enhanced RAID 1E
// (then no width is written); false for a level it has no code for.
bool freeSpaceLevel(uint8_t level, bool enhanced, uint16_t total, bool mixed, uint8_t *prl, uint8_t *drives) {
  // *drives comes in as the width of the first array and goes out as the width to write. On an
  // enhanced controller arrays of 2 and 4 drives give RAID 1E with width 0, and two arrays of 2
  // give RAID 1E with width 2. Without it, width 2 gives RAID 1 and width 4 gives RAID 1E.
  switch (level) {
  case VX_PRL_RAID0:
  case VX_RAID_LEVEL_00: *prl = VX_PRL_RAID0; return true;
  case VX_PRL_RAID1:
  case VX_RAID_LEVEL_10:
    if (enhanced && total >= 3) {
      *prl = VX_PRL_RAID1E;
      if (mixed) *drives = 0;
    } else {
      *prl = *drives < 3 ? VX_PRL_RAID1 : VX_PRL_RAID1E;
    }
    return true;
  case VX_PRL_RAID5:
  case VX_RAID_LEVEL_50: *prl = VX_PRL_RAID5; return true;
  case VX_PRL_RAID6:
  case VX_RAID_LEVEL_60: *prl = VX_PRL_RAID6; return true;
  default: return false;
  }
}

// A segment of free space on the arrays of a disk group: each array restated.
class FreeSpaceWrite : public PlannedWrite {
 public:
  FreeSpaceWrite(RmDataVki &rm, UnCfgdVdOnFreeSpOnPd *plan) : PlannedWrite(rm, plan), free_(plan) {}

 private:
  uint32_t prepare() override {
    DiskGroup *group = nullptr;
    RaidManager *manager = RaidManager::getInstance(rm_.getController());
    // The tests run left to right and each guards the next: groupArrays_ is looked into only once
    // getArrayList has filled it.
    if (free_ == nullptr || rm_.vkiData() == nullptr || free_->getDiskGroup(&group) != 0 ||
        group->getArrayList(&groupArrays_) != 0 || groupArrays_->getCount() == 0 ||
        groupArrays_->getCount() > kVxLdMaxSpans || !takeAdapter(manager)) {
      return kStatusFailure;
    }
    adapter_->isEnhancedRaid1Esupported(&enhanced_);
    const bool extended = adapter_->isSupportVxArrayExt();
    const uint32_t status = readCfgHeader(rm_.getController(), extended, &header_);
    if (status != 0) return status;
    arrays_ = groupArrays_->getCount();
    takeSpares();
    return 0;
  }

  // An array whose first virtual drive is optimal is written from the live objects; any other
  // is copied whole from the configuration.
  uint32_t putArray(uint16_t a, Array *array, uint16_t ref, ArrayList<PhysicalDevice *> *drives,
                    const CfgView &config) {
    ArrayList<VirtualDisk *> *vds = nullptr;
    uint8_t state = 0;
    // A failed call, an empty list or a null first drive all count as not optimal, so the array is
    // then copied from the configuration instead of being put together from the objects.
    const bool optimal = array->getVdList(&vds) == 0 && vds->getCount() != 0 && vds->get(0) != nullptr &&
                         vds->get(0)->getState(&state) == 0 && state == VX_LD_STATE_OPTIMAL;
    if (!optimal) {
      // The copy needs a record with this ref; an array known to the model but absent from the
      // configuration read ends the write.
      const CfgArrayView record = config.findArray(ref);
      if (!record.present()) return kStatusFailure;
      image_.copyArray(a, record);
      return 0;
    }
    std::vector<CfgArrayDrive> rows;
    uint64_t size = 0;
    const uint32_t status = array->getSize(&size);
    if (status != 0) return status;
    for (uint16_t k = 0; k < drives->getCount(); ++k) {
      CfgArrayDrive row;
      PhysicalDevice *pd = drives->get(k);
      if (pd == nullptr || pd->getDeviceId(&row.deviceId) != 0 || pd->getSeqNum(&row.seqNum) != 0 ||
          pd->getFwState(&row.fwState) != 0) {
        return kStatusFailure;
      }
      rows.push_back(row);
    }
    image_.putArray(a, ref, size, rows);
    return 0;
  }

  uint32_t putArrays() override {
    uint8_t *raw = nullptr;
    uint32_t length = 0;
    // Asks without the refresh that the fresh-drive road uses: no new refs are chosen here, the
    // arrays keep the ones they have.
    uint32_t status = rm_.vkiData()->getVxCfgData(&raw, 0, &length);
    if (status != 0) return status;
    const CfgView config(raw, length);
    for (uint16_t a = 0; a < arrays_; ++a) {
      Array *array = groupArrays_->get(a);
      uint16_t ref = 0;
      ArrayList<PhysicalDevice *> *drives = nullptr;
      if (array == nullptr || array->getArrayRef(&ref) != 0 || array->getPdList(&drives) != 0) {
        return kStatusFailure;
      }
      refs_.push_back(ref);
      if ((status = putArray(a, array, ref, drives, config)) != 0) return status;
      total_ = static_cast<uint16_t>(total_ + drives->getCount());
      // Has to be set before the comparison below. Arrays of 4, 4 and 6 drives give firstCount_ 4,
      // total_ 14 and mixed_ true.
      if (a == 0) firstCount_ = drives->getCount();
      mixed_ = mixed_ || drives->getCount() != firstCount_;
    }
    return 0;
  }

  uint32_t noTargetId(uint8_t targetId) override {
    uint8_t max = 0;
    adapter_->getMaxAllowedVd(&max);
    // With a limit of 64, a targetId of 64 means every id was tried and the limit is reported;
    // after an earlier failure it is still putLd's 0, which gives the plain failure.
    return targetId == max ? kRmVdLimitReached : kStatusFailure;
  }

  uint32_t putLevel(VX_LD_CONFIG *ld) override {
    free_->getInitOption(&ld->properties.no_bgi);
    free_->getPrl(&level_);
    VX_LD_PARAMS &q = ld->parameters;
    uint8_t drives = firstCount_;
    if (!freeSpaceLevel(level_, enhanced_ != 0, total_, mixed_, &q.prl, &drives)) return kStatusFailure;
    q.num_drives = drives;
    q.rlq = q.prl == VX_PRL_RAID5 || q.prl == VX_PRL_RAID6 ? 3 : 0;
    return 0;
  }

  uint32_t sizeSpans() override {
    // startBlock uses the segment without a test of its own, so a missing one must end the build
    // here, before the span loop.
    if (free_->getFreeSpace(&segment_) != 0 || segment_ == nullptr) return kStatusFailure;
    plan_->getSize(&size_);
    planPrimaryLevel(level_, &prl_);
    return 0;
  }

  // Every span takes its share of the size from the segment's first block on.
  bool spanBlocks(uint16_t k, uint8_t stripCode, uint64_t *blocks) override {
    ArrayList<PhysicalDevice *> *members = nullptr;
    groupArrays_->get(k)->getPdList(&members);
    // Needs enhanced RAID 1E support as well as two arrays; without that support, mirrored spans
    // fall through to the equal share per array below.
    if (prl_ == VX_PRL_RAID1 && enhanced_ != 0 && arrays_ >= 2) {
      return raid_geometry::mirroredSpansPerDriveBlocks(total_, size_, stripCode, blocks);
    }
    return raid_geometry::perDriveBlocks(prl_, members->getCount(), size_ / arrays_, blocks);
  }

  uint64_t startBlock() const override { return segment_->getStartBlock(); }

  UnCfgdVdOnFreeSpOnPd *free_;
  ArrayList<Array *> *groupArrays_ = nullptr;
  uint16_t firstCount_ = 0;
  uint8_t level_ = kPlanLevelNotSet;
  ArraySpaceInfo *segment_ = nullptr;
};

} // namespace

uint32_t RmDataVki::fillWrCfgStructForFreshPds(UnCfgdVdOnFreshPd *plan, HeldReply &buffer) {
  Trace t("fillWrCfgStructForFreshPds");
  // Holds the working state of this one build; what outlives the call is the image in buffer and
  // the target id given to the plan. A null plan is accepted here and refused by prepare.
  FreshDrivesWrite write(*this, plan);
  return t.exit(write.build(buffer));
}

uint32_t RmDataVki::fillWrCfgStructForFreeSpOnPds(UnCfgdVdOnFreeSpOnPd *plan, HeldReply &buffer) {
  Trace t("fillWrCfgStructForFreeSpOnPds");
  FreeSpaceWrite write(*this, plan);
  return t.exit(write.build(buffer));
}

namespace {

// Validation, the write and the operating system's view: the commit of either planner.
template <class Plan, class Fill>
uint32_t commitPlan(Controller *controller, Plan *plan, bool announce, Fill fill) {
  if (plan == nullptr || controller == nullptr) return kStatusFailure;
  uint8_t valid = 0;
  // Two separate answers: the status says whether the check could be made, valid says how it came
  // out. Both must be good before anything is built.
  uint32_t status = plan->isVdSizeValid(&valid);
  if (status != 0) return status;
  if (valid == 0) return kStatusFailure;
  HeldReply buffer;
  if ((status = fill(plan, buffer)) != 0) return status;
  // The one step that sends the new configuration to the controller; a failure before it leaves
  // the controller's configuration as it was.
  status = sendCfgAdd(controller, buffer);
  if (status != 0 || !announce) return status;
  // The add has already succeeded here, so kStatusOsStillUses speaks of the operating system's
  // view and does not mean that the virtual drive is missing.
  return WinExpLd::getInstance()->isInUseByOs(controller, 0, kOsCommitted) != 0 ? kStatusOsStillUses : 0;
}

} // namespace

uint32_t RmDataVki::commitConfig(UnCfgdVdOnFreshPd *plan) {
  appLog(AppLogLevel::INFO, "Entering RmDataVki::commitConfig on a fresh PD");
  uint8_t createMode = 0, rlqMode = 0;
  // A null plan is refused only later, in commitPlan, so it has to be stepped around here.
  if (plan != nullptr) {
    plan->getCreateMode(&createMode);
    plan->getRlqMode(&rlqMode);
  }
  // A plan with a nonzero create mode, an SSD-cache drive, is committed without asking for the
  // operating system's view.
  return commitPlan(getController(), plan, createMode == 0,
                    [this](UnCfgdVdOnFreshPd *p, HeldReply &b) { return fillWrCfgStructForFreshPds(p, b); });
}

uint32_t RmDataVki::commitConfig(UnCfgdVdOnFreeSpOnPd *plan) {
  appLog(AppLogLevel::INFO, "Entering RmDataVki::commitConfig on free space");
  return commitPlan(getController(), plan, true,
                    [this](UnCfgdVdOnFreeSpOnPd *p, HeldReply &b) { return fillWrCfgStructForFreeSpOnPds(p, b); });
}

// Sends up to two requests: first the drives left over from a failed earlier call, then those of
// spans that still need it. *needed and *spunUp count only the second group.
uint32_t RmDataVki::SpinUpPds(List<ArrayList<PhysicalDevice *> *> *spans, uint32_t *spunUp,
                              uint32_t *needed) {
  Trace t("SpinUpPds");
  if (vkiData_ == nullptr || spunUp == nullptr || needed == nullptr) return kStatusFailure;
  // A reference to the list kept in vkiData_, so ids added or removed here carry over to the next
  // call.
  ArrayList<uint16_t> &pending = vkiData_->pendingSpinUp;
  std::set<uint16_t> done;
  if (pending.getCount() != 0) {
    // Drives whose request failed before go first; the drives asked for now follow.
    std::vector<uint16_t> ids;
    for (uint16_t i = 0; i < pending.getCount(); ++i) ids.push_back(pending.get(i));
    uint32_t answered = 0;
    const uint32_t status = vkiData_->SpinUpPds(static_cast<uint32_t>(ids.size()), ids.data(), &answered);
    // The pending list is emptied only after a successful request, so on this return its drives
    // stay queued for the next call.
    if (status != 0) return status;
    while (pending.getCount() != 0) pending.remove(0);
    // Remembered so that a drive which is both pending and part of spans isn't asked twice.
    done.insert(ids.begin(), ids.end());
  }
  *spunUp = 0;
  *needed = 0;
  VX_CTRL_INFO info = {};
  uint32_t status = static_cast<uint32_t>(ctrl_records::readInfo(getController(), DpBuffer(info)));
  if (status != 0) return status;
  // A controller without this bit needs no spin-up before a configuration, so the call succeeds
  // with both counts at 0.
  if ((info.pd_operations & kSpinUpBeforeConfig) == 0) return t.exit(0);
  std::vector<uint16_t> ids;
  for (uint16_t s = 0; spans != nullptr && s < spans->getCount(); ++s) {
    ArrayList<PhysicalDevice *> *span = spans->get(s);
    for (uint16_t k = 0; span != nullptr && k < span->getCount(); ++k) {
      PhysicalDevice *pd = span->get(k);
      uint16_t power = 0, id = 0;
      if (pd == nullptr) return kStatusFailure;
      if ((status = pd->getPDPowerState(&power)) != 0 || (status = pd->getDeviceId(&id)) != 0) return status;
      // Power state 0 needs no request. Of four drives, with one in that state and another already
      // in done, two remain and *needed becomes 2.
      if (power == 0 || done.count(id) != 0) continue;
      // Keeps the request small enough for the pending list to take all of it should it fail; a
      // larger set is refused before any of its drives is asked.
      if (ids.size() >= VkiData::kMaxPendingSpinUp) return kStatusFailure;
      ids.push_back(id);
    }
  }
  *needed = static_cast<uint32_t>(ids.size());
  if (ids.empty()) return t.exit(0);
  uint32_t answered = 0;
  status = vkiData_->SpinUpPds(*needed, ids.data(), &answered);
  if (status != 0) {
    // The list is empty at this point, since earlier entries were cleared above or there were
    // none, so it ends up with exactly the drives of this failed request. *needed keeps their
    // number and *spunUp stays 0.
    for (uint16_t id : ids) pending.add(id);
    return status;
  }
  *spunUp = answered;
  return t.exit(0);
}
