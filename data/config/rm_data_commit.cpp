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

uint8_t flagsOf(uint8_t exclusive, uint8_t forceEmulation) {
  uint8_t flags = (exclusive & 1u) != 0 ? VX_LD_FLAG_NON_SHARED : 0;
  if (forceEmulation == 1) flags |= VX_LD_FLAG_EMULATION;
  if (forceEmulation == 2) flags |= VX_LD_FLAG_FORCE_EMULATION;
  return flags;
}

// The LD record's members both planners fill alike.
void fillPlannedLd(UnConfiguredVd *plan, uint8_t targetId, uint8_t cachePolicy, VX_LD_CONFIG *ld) {
  uint8_t value = 0, first = 0, second = 0;
  const char *name = "";
  ld->properties.ld_ref.target_id = targetId;
  ld->properties.default_cache_policy = cachePolicy;
  ld->properties.current_cache_policy = cachePolicy;
  plan->getDiskCachePolicy(&ld->properties.disk_cache_policy);
  uint8_t exclusive = 0, force = 0;
  plan->getPropertyFlag(&exclusive);
  plan->getForceEmulation(&force);
  ld->properties.flags = flagsOf(exclusive, force);
  plan->getEmulationType(&first, &second);
  ld->properties.cache_bypass = static_cast<uint8_t>((ld->properties.cache_bypass & 0x03u) |
                                                     (first & 0x07u) << 2 | (second & 0x07u) << 5);
  plan->getName(&name);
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
  switch (level) {
  case VX_PRL_RAID0:
  case VX_RAID_LEVEL_00: *prl = VX_PRL_RAID0; return drives != 0;
  case VX_PRL_RAID1:
  case VX_RAID_LEVEL_10:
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

// 2 x size / drives on the strip, raised by one strip when the rest passes half of one: the
// share of every drive of a mirror laid over several spans.
bool mirrorShare(uint64_t size, uint64_t drives, uint8_t stripCode, uint64_t mask, uint64_t *blocks) {
  uint64_t share = 0;
  if (!raid_geometry::perDriveBlocks(VX_PRL_RAID1, drives, size, &share)) return false;
  const uint64_t aligned = share & mask;
  const uint64_t strip = raid_geometry::stripBlocks(stripCode);
  *blocks = share - aligned > strip / 2 ? aligned + strip : aligned;
  return true;
}

// The dedicated spares of the plan: one record each, naming every array of the new drive.
uint32_t putSpares(CfgImage &image, ArrayList<PhysicalDevice *> *spares, uint16_t count,
                   const std::vector<uint16_t> &refs) {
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

bool RmDataVki::isTargetIdUsed(uint8_t targetId, uint8_t refresh) {
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  if (vkiData_ == nullptr || vkiData_->getVxCfgData(&raw, refresh, &length) != 0) return false;
  return CfgView(raw, length).findLd(targetId) != nullptr;
}

uint32_t RmDataVki::getPinnedTargetIdsList(uint8_t **list) {
  Trace t("getPinnedTargetIdsList");
  return t.exit(fetchTargetIdList(getController(), VX_DCMD_LD_LIST_QUERY, kPeerListKind, list));
}

bool RmDataVki::isTargetIdPinned(uint8_t targetId) {
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr) return true;
  uint8_t snapshots = 0, ssc = 0;
  adapter->isSnapshotSupported(&snapshots);
  adapter->isSSCSupported(&ssc);
  if (snapshots == 0 && ssc == 0) return false;
  uint8_t *list = nullptr;
  if (getPinnedTargetIdsList(&list) != 0) return true;
  std::unique_ptr<uint8_t[]> owned(list);
  return targetIdListHolds(list, targetId);
}

uint32_t RmDataVki::getAvailableTargetId(uint8_t *targetId) {
  Trace t("getAvailableTargetId");
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  uint8_t max = 0;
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
    if (config.findLd(candidate) == nullptr && !vkiData_->isTargetIdAlreadyUsedOnAnotherNode(candidate) &&
        !isTargetIdPinned(candidate)) {
      *targetId = candidate;
      return t.exit(0);
    }
  }
  *targetId = max;
  return kStatusFailure;
}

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
  if (write == 3) value |= VX_LD_CACHE_WRITE_BACK | VX_LD_CACHE_BAD_BBU;
  if (write == 0 && cache) value |= VX_LD_CACHE_WRITE_BACK;
  if (io == 0 && cache) value |= VX_LD_CACHE_CACHED_IO;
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

uint32_t RmDataVki::fillWrCfgStructForFreshPds(UnCfgdVdOnFreshPd *plan, HeldReply &buffer) {
  Trace t("fillWrCfgStructForFreshPds");
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  if (plan == nullptr || vkiData_ == nullptr || manager == nullptr ||
      manager->getAdapter(&adapter) != 0 || adapter == nullptr) {
    return kStatusFailure;
  }
  uint8_t srl03 = 0, slicing = 0, enhanced = 0;
  uint32_t status = adapter->isSRL03Supported(&srl03);
  if (status != 0) return status;
  const bool flashLine = adapter->isCtrlFlaxoVantorix();
  const bool extended = adapter->isSupportVxArrayExt();
  VX_CONFIG_DATA header;
  if ((status = readCfgHeader(getController(), extended, &header)) != 0) return status;
  adapter->isSlicingSupportedWithSpanning(&slicing);
  if (srl03 != 0 && slicing != 0) return kStatusFailure;
  adapter->isEnhancedRaid1Esupported(&enhanced);

  List<ArrayList<PhysicalDevice *> *> *spans = *plan->getSpanDrvLists();
  if (spans == nullptr || spans->getCount() == 0 || spans->getCount() > kVxLdMaxSpans) {
    return kStatusFailure;
  }
  const uint16_t n = spans->getCount();
  ArrayList<PhysicalDevice *> *spares = plan->getSpareList();
  const uint16_t p = std::min<uint16_t>(plan->getSpareCount(), spares != nullptr ? spares->getCount() : 0);
  uint8_t level = kPlanLevelNotSet;
  plan->getPrl(&level);
  appLog(AppLogLevel::INFO, "      creating the config_data sturct for arrays=%d lds=%d spares=%d", n, 1, p);
  CfgImage image;
  if (!image.start(buffer, n, header.array_size, 1, p)) return kStatusFailure;

  // New arrays take the smallest refs free in the configuration as it is now.
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  if ((status = vkiData_->getVxCfgData(&raw, 1, &length)) != 0) return status;
  const CfgView config(raw, length);
  uint64_t globalMin = 0, mask = 0;
  uint16_t total = 0;
  bool mixed = false;
  for (uint16_t i = 0; i < n; ++i) {
    uint64_t smallest = 0;
    if (spans->get(i) == nullptr) return kStatusFailure;
    if ((status = plan->getMinPdSize(spans->get(i), &smallest)) != 0) return status;
    if (i == 0 || smallest < globalMin) globalMin = smallest;
    total = static_cast<uint16_t>(total + spans->get(i)->getCount());
    mixed = mixed || spans->get(i)->getCount() != spans->get(0)->getCount();
  }
  plan->getStripMask(&mask);
  std::set<uint16_t> taken;
  std::vector<uint16_t> refs;
  for (uint16_t i = 0; i < n; ++i) {
    std::vector<CfgArrayDrive> rows;
    ArrayList<PhysicalDevice *> *span = spans->get(i);
    for (uint16_t k = 0; k < span->getCount(); ++k) {
      CfgArrayDrive row;
      PhysicalDevice *pd = span->get(k);
      if (pd == nullptr) return kStatusFailure;
      if ((status = pd->getDeviceId(&row.deviceId)) != 0 || (status = pd->getSeqNum(&row.seqNum)) != 0) {
        return status;
      }
      row.fwState = VX_PD_STATE_ONLINE;
      rows.push_back(row);
    }
    refs.push_back(nextFreeArrayRef(config, taken));
    image.putArray(i, refs.back(), globalMin & mask, rows);
  }

  VX_LD_CONFIG *ld = image.ld(0);
  uint8_t targetId = 0, cachePolicy = 0, value = 0;
  if (getAvailableTargetId(&targetId) != 0) return kStatusFailure;
  VdIdVki id(0, targetId, 0xFFFF);
  plan->setVdId(&id);
  if ((status = getCachePolicy(plan, &cachePolicy)) != 0) return status;
  fillPlannedLd(plan, targetId, cachePolicy, ld);
  plan->getExtOption(&value);
  if (value != 0) ld->parameters.volume_flags |= 1u << 2;
  VX_LD_PARAMS &q = ld->parameters;
  const uint8_t drives = mixed ? 0 : static_cast<uint8_t>(spans->get(0)->getCount());
  if (!writtenLevel(level, enhanced != 0, total, drives, &q.prl)) return kStatusFailure;
  q.num_drives = drives;
  uint8_t rlqMode = 0;
  plan->getRlqMode(&rlqMode);
  q.rlq = q.prl == VX_PRL_RAID5 || q.prl == VX_PRL_RAID6                    ? 3
          : q.prl == VX_PRL_RAID1E && flashLine && rlqMode == 2 ? 1
                                                                              : 0;
  q.span_depth = static_cast<uint8_t>(n);
  uint8_t createMode = 0;
  plan->getCreateMode(&createMode);
  if (createMode != 0) {
    // An SSD-cache drive keeps no power policy, protection information or unmap setting.
    ld->properties.power_policy = 0;
    ld->properties.current_power_savings = 0;
    q.pi_state = 0;
    ld->properties.flags &= static_cast<uint8_t>(~VX_LD_FLAG_UNMAP);
  }

  uint64_t size = 0, max = 0;
  plan->getSize(&size);
  if ((status = plan->getMaxVdSize(&max)) != 0) return status;
  const bool full = max <= size;
  const bool spanned = adapter->isMultiSpanRaidLevel(level);
  uint8_t prl = 0;
  planPrimaryLevel(level, &prl);
  for (uint16_t k = 0; k < n; ++k) {
    const uint16_t d = spans->get(k)->getCount();
    uint64_t blocks = globalMin & mask;
    bool fits = true;
    if (spanned) {
      if (!full) fits = raid_geometry::perDriveBlocks(prl, d, size / n, &blocks);
    } else if (prl == VX_PRL_RAID1 && n > 1) {
      fits = mirrorShare(size, total, q.strip_size, mask, &blocks);
    } else {
      fits = raid_geometry::perDriveBlocks(prl, d, size, &blocks);
    }
    if (!fits) return kStatusFailure;
    ld->span[k].array_ref = refs[k];
    ld->span[k].start_block = 0;
    ld->span[k].num_blocks = blocks;
  }
  if ((status = putSpares(image, spares, p, refs)) != 0) return status;
  appLog(AppLogLevel::INFO, "Exiting RmDataVki::fillWrCfgStructForFreshPds");
  return 0;
}

uint32_t RmDataVki::fillWrCfgStructForFreeSpOnPds(UnCfgdVdOnFreeSpOnPd *plan, HeldReply &buffer) {
  Trace t("fillWrCfgStructForFreeSpOnPds");
  DiskGroup *group = nullptr;
  ArrayList<Array *> *arrays = nullptr;
  RaidManager *manager = RaidManager::getInstance(getController());
  Adapter *adapter = nullptr;
  if (plan == nullptr || vkiData_ == nullptr || plan->getDiskGroup(&group) != 0 ||
      group->getArrayList(&arrays) != 0 || arrays->getCount() == 0 ||
      arrays->getCount() > kVxLdMaxSpans || manager == nullptr ||
      manager->getAdapter(&adapter) != 0 || adapter == nullptr) {
    return kStatusFailure;
  }
  uint8_t enhanced = 0;
  adapter->isEnhancedRaid1Esupported(&enhanced);
  const bool extended = adapter->isSupportVxArrayExt();
  VX_CONFIG_DATA header;
  uint32_t status = readCfgHeader(getController(), extended, &header);
  if (status != 0) return status;
  const uint16_t n = arrays->getCount();
  ArrayList<PhysicalDevice *> *spares = plan->getSpareList();
  const uint16_t p = std::min<uint16_t>(plan->getSpareCount(), spares != nullptr ? spares->getCount() : 0);
  CfgImage image;
  if (!image.start(buffer, n, header.array_size, 1, p)) return kStatusFailure;
  uint8_t *raw = nullptr;
  uint32_t length = 0;
  if ((status = vkiData_->getVxCfgData(&raw, 0, &length)) != 0) return status;
  const CfgView config(raw, length);

  std::vector<uint16_t> refs;
  uint16_t total = 0;
  bool mixed = false;
  uint16_t firstCount = 0;
  for (uint16_t a = 0; a < n; ++a) {
    Array *array = arrays->get(a);
    uint16_t ref = 0;
    ArrayList<PhysicalDevice *> *drives = nullptr;
    if (array == nullptr || array->getArrayRef(&ref) != 0 || array->getPdList(&drives) != 0) {
      return kStatusFailure;
    }
    refs.push_back(ref);
    ArrayList<VirtualDisk *> *vds = nullptr;
    uint8_t state = 0;
    const bool optimal = array->getVdList(&vds) == 0 && vds->getCount() != 0 && vds->get(0) != nullptr &&
                         vds->get(0)->getState(&state) == 0 && state == VX_LD_STATE_OPTIMAL;
    if (optimal) {
      std::vector<CfgArrayDrive> rows;
      uint64_t size = 0;
      if ((status = array->getSize(&size)) != 0) return status;
      for (uint16_t k = 0; k < drives->getCount(); ++k) {
        CfgArrayDrive row;
        PhysicalDevice *pd = drives->get(k);
        if (pd == nullptr || pd->getDeviceId(&row.deviceId) != 0 || pd->getSeqNum(&row.seqNum) != 0 ||
            pd->getFwState(&row.fwState) != 0) {
          return kStatusFailure;
        }
        rows.push_back(row);
      }
      image.putArray(a, ref, size, rows);
    } else {
      const CfgArrayView record = config.findArray(ref);
      if (!record.present()) return kStatusFailure;
      image.copyArray(a, record);
    }
    total = static_cast<uint16_t>(total + drives->getCount());
    if (a == 0) firstCount = drives->getCount();
    mixed = mixed || drives->getCount() != firstCount;
  }

  VX_LD_CONFIG *ld = image.ld(0);
  uint8_t targetId = 0, cachePolicy = 0, level = kPlanLevelNotSet, max = 0;
  if (getAvailableTargetId(&targetId) != 0) {
    adapter->getMaxAllowedVd(&max);
    return targetId == max ? kRmVdLimitReached : kStatusFailure;
  }
  VdIdVki id(0, targetId, 0xFFFF);
  plan->setVdId(&id);
  if ((status = getCachePolicy(plan, &cachePolicy)) != 0) return status;
  fillPlannedLd(plan, targetId, cachePolicy, ld);
  plan->getInitOption(&ld->properties.no_bgi);
  plan->getPrl(&level);
  VX_LD_PARAMS &q = ld->parameters;
  uint8_t drives = firstCount;
  switch (level) {
  case VX_PRL_RAID0:
  case VX_RAID_LEVEL_00: q.prl = VX_PRL_RAID0; break;
  case VX_PRL_RAID1:
  case VX_RAID_LEVEL_10:
    if (enhanced != 0 && total >= 3) {
      q.prl = VX_PRL_RAID1E;
      if (mixed) drives = 0;
    } else {
      q.prl = firstCount < 3 ? VX_PRL_RAID1 : VX_PRL_RAID1E;
    }
    break;
  case VX_PRL_RAID5:
  case VX_RAID_LEVEL_50: q.prl = VX_PRL_RAID5; break;
  case VX_PRL_RAID6:
  case VX_RAID_LEVEL_60: q.prl = VX_PRL_RAID6; break;
  default: return kStatusFailure;
  }
  q.num_drives = drives;
  q.rlq = q.prl == VX_PRL_RAID5 || q.prl == VX_PRL_RAID6 ? 3 : 0;
  q.span_depth = static_cast<uint8_t>(n);

  ArraySpaceInfo *segment = nullptr;
  if (plan->getFreeSpace(&segment) != 0 || segment == nullptr) return kStatusFailure;
  uint64_t size = 0, mask = 0;
  plan->getSize(&size);
  plan->getStripMask(&mask);
  uint8_t prl = 0;
  planPrimaryLevel(level, &prl);
  for (uint16_t k = 0; k < n; ++k) {
    ArrayList<PhysicalDevice *> *members = nullptr;
    arrays->get(k)->getPdList(&members);
    uint64_t blocks = 0;
    const bool fits = prl == VX_PRL_RAID1 && enhanced != 0 && n >= 2
                          ? mirrorShare(size, total, q.strip_size, mask, &blocks)
                          : raid_geometry::perDriveBlocks(prl, members->getCount(), size / n, &blocks);
    if (!fits) return kStatusFailure;
    ld->span[k].array_ref = refs[k];
    ld->span[k].start_block = segment->getStartBlock();
    ld->span[k].num_blocks = blocks;
  }
  if ((status = putSpares(image, spares, p, refs)) != 0) return status;
  appLog(AppLogLevel::INFO, "Exiting RmDataVki::fillWrCfgStructForFreeSpOnPds");
  return 0;
}

namespace {

// Validation, the write and the operating system's view: the commit of either planner.
template <class Plan, class Fill>
uint32_t commitPlan(Controller *controller, Plan *plan, bool announce, Fill fill) {
  if (plan == nullptr || controller == nullptr) return kStatusFailure;
  uint8_t valid = 0;
  uint32_t status = plan->isVdSizeValid(&valid);
  if (status != 0) return status;
  if (valid == 0) return kStatusFailure;
  HeldReply buffer;
  if ((status = fill(plan, buffer)) != 0) return status;
  status = sendCfgAdd(controller, buffer);
  if (status != 0 || !announce) return status;
  return WinExpLd::getInstance()->isInUseByOs(controller, 0, kOsCommitted) != 0 ? kStatusOsStillUses : 0;
}

} // namespace

uint32_t RmDataVki::commitConfig(UnCfgdVdOnFreshPd *plan) {
  appLog(AppLogLevel::INFO, "Entering RmDataVki::commitConfig on a fresh PD");
  uint8_t createMode = 0, rlqMode = 0;
  if (plan != nullptr) {
    plan->getCreateMode(&createMode);
    plan->getRlqMode(&rlqMode);
  }
  return commitPlan(getController(), plan, createMode == 0,
                    [this](UnCfgdVdOnFreshPd *p, HeldReply &b) { return fillWrCfgStructForFreshPds(p, b); });
}

uint32_t RmDataVki::commitConfig(UnCfgdVdOnFreeSpOnPd *plan) {
  appLog(AppLogLevel::INFO, "Entering RmDataVki::commitConfig on free space");
  return commitPlan(getController(), plan, true,
                    [this](UnCfgdVdOnFreeSpOnPd *p, HeldReply &b) { return fillWrCfgStructForFreeSpOnPds(p, b); });
}

uint32_t RmDataVki::SpinUpPds(List<ArrayList<PhysicalDevice *> *> *spans, uint32_t *spunUp,
                              uint32_t *needed) {
  Trace t("SpinUpPds");
  if (vkiData_ == nullptr || spunUp == nullptr || needed == nullptr) return kStatusFailure;
  ArrayList<uint16_t> &pending = vkiData_->pendingSpinUp;
  std::set<uint16_t> done;
  if (pending.getCount() != 0) {
    // Drives whose request failed before go first; the drives asked for now follow.
    std::vector<uint16_t> ids;
    for (uint16_t i = 0; i < pending.getCount(); ++i) ids.push_back(pending.get(i));
    uint32_t answered = 0;
    const uint32_t status = vkiData_->SpinUpPds(static_cast<uint32_t>(ids.size()), ids.data(), &answered);
    if (status != 0) return status;
    while (pending.getCount() != 0) pending.remove(0);
    done.insert(ids.begin(), ids.end());
  }
  *spunUp = 0;
  *needed = 0;
  VX_CTRL_INFO info = {};
  uint32_t status = static_cast<uint32_t>(ctrl_records::readInfo(getController(), DpBuffer(info)));
  if (status != 0) return status;
  if ((info.pd_operations & kSpinUpBeforeConfig) == 0) return t.exit(0);
  std::vector<uint16_t> ids;
  for (uint16_t s = 0; spans != nullptr && s < spans->getCount(); ++s) {
    ArrayList<PhysicalDevice *> *span = spans->get(s);
    for (uint16_t k = 0; span != nullptr && k < span->getCount(); ++k) {
      PhysicalDevice *pd = span->get(k);
      uint16_t power = 0, id = 0;
      if (pd == nullptr) return kStatusFailure;
      if ((status = pd->getPDPowerState(&power)) != 0 || (status = pd->getDeviceId(&id)) != 0) return status;
      if (power == 0 || done.count(id) != 0) continue;
      if (ids.size() >= VkiData::kMaxPendingSpinUp) return kStatusFailure;
      ids.push_back(id);
    }
  }
  *needed = static_cast<uint32_t>(ids.size());
  if (ids.empty()) return t.exit(0);
  uint32_t answered = 0;
  status = vkiData_->SpinUpPds(*needed, ids.data(), &answered);
  if (status != 0) {
    for (uint16_t id : ids) pending.add(id);
    return status;
  }
  *spunUp = answered;
  return t.exit(0);
}
