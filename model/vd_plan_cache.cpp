// The add vd planner's SSD-cache virtual drive and the changes of the SSD-cache association
// list (model/vd_plan.h).
#include <algorithm>
#include <memory>
#include <new>

#include "core/app_log.h"
#include "core/resource.h"
#include "core/size_format.h"
#include "core/status.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/unconfigured_vd.h"
#include "model/vd_id.h"
#include "model/vd_plan.h"
#include "model/virtual_disk.h"

namespace {

// Upper limit for one array, tested in putCacheSpans separately from the controller's own limits:
// 32 drives pass and 33 are refused.
constexpr uint16_t kMaxSscRowDrives = 32;

std::string cacheWords(int32_t row) { return Resource::getInstance()->getString(row); }

VdRefusal refuseCache(std::string message = std::string()) {
  return VdRefusal::described(kStatusSignedFailure, std::move(message));
}

// A null list is taken as empty, so the result of vdSortedList can be passed on without a check.
// The pointer returned is the list's own element.
VirtualDisk *vdWithTarget(ArrayList<VirtualDisk *> *vds, int32_t targetId) {
  for (uint16_t i = 0; vds != nullptr && i < vds->getCount(); ++i) {
    if (vds->get(i) != nullptr && vdNumber(vds->get(i)) == targetId) return vds->get(i);
  }
  return nullptr;
}

Adapter *adapterOfManager(RaidManager *manager) {
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0) return nullptr;
  return adapter;
}

// The association list of the SSD-cache virtual drive cacheTargetId as read: 0, or the
// refusal of a read that failed.
VdRefusal readAssociationList(Adapter *adapter, uint8_t cacheTargetId, std::vector<uint8_t> *ids) {
  uint8_t *raw = nullptr;
  const uint32_t status = adapter->getSscdTargetIds(&raw, cacheTargetId);
  appLog(AppLogLevel::INFO, "getSscdTargetIds return status is %d", status);
  // Takes the buffer before the status is looked at, so it is freed on each way out, including the
  // refusal. The ids are copied into a vector first.
  std::unique_ptr<uint8_t[]> owned(raw);
  if (status != 0 || raw == nullptr) return VdRefusal::described(statusByte(status));
  *ids = vdAssociations(raw);
  return {};
}

} // namespace

// Gives null when the list cannot be read, which vdFirstCache and vdWithTarget both accept.
ArrayList<VirtualDisk *> *vdSortedList(RaidManager *manager) {
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (manager->getVdList(&vds) != 0 || vds == nullptr) return nullptr;
  manager->sortVdList(vds);
  return vds;
}

// Null entries are skipped, and the first match in list order wins when there are several
// SSD-cache virtual drives.
VirtualDisk *vdFirstCache(ArrayList<VirtualDisk *> *vds) {
  for (uint16_t i = 0; vds != nullptr && i < vds->getCount(); ++i) {
    if (vds->get(i) != nullptr && vds->get(i)->isVdSSCD()) return vds->get(i);
  }
  return nullptr;
}

// Checks whether the controller and the drives allow an SSD cache before planCache builds one. It
// relies on finishArrays having set allSSDs_ and on arrays_ being filled, since findGroup looks
// the drives up by it.
VdRefusal VdPlanner::checkCacheRoad() {
  Adapter *a = adapter();
  if (a == nullptr) return refuseCache();
  uint8_t available = 0, full = 0, pi = 0, writeBack = 0;
  // The results are judged by the two values, not by the returned status. Both start at 0, so a
  // call that sets nothing reads as no support.
  a->getSSCSizeStatus(&available, &full);
  if (available == 0) return refuseCache("Swiftkeep is not supported");
  if (full != 0) return refuseCache("Maximum Swiftkeep size is already configured");
  const uint32_t query = a->isPISupported(&pi);
  if (query != 0) return VdRefusal::described(static_cast<int32_t>(query));
  if (request_.has(VdRequest::Pi) && pi == 0) return refuseCache(vdPiText("Controller does not support %s."));
  if (request_.arraySizes.empty()) return VdRefusal::bare(kStatusSignedFailure);
  a->isSSCWriteBackEnabled(&writeBack);
  // Policy 0 is the write-back one, so it needs the controller's write-back support. Other
  // policies pass without it.
  if (settings_.writePolicy == 0 && writeBack == 0) return refuseCache("Swiftkeep doesn't support WriteBack Mode");
  if (!allSSDs_) return refuseCache("Some of the PDs specified are not SSD");
  DiskGroup *group = nullptr;
  // A refusal tests as true, so this passes it straight on. With ownStatus false, a failed lookup
  // gives the general failure, not a translated code.
  if (VdRefusal r = findGroup(&group, 255, false)) return r;
  // The controller is asked about fresh drives only when the lookup found no group for them.
  return group == nullptr ? checkFreshAllowed() : VdRefusal{};
}

// Builds the virtual drive in a fixed order: drive limits, the object, level and policy, spans,
// name and at last the size. The commit step is added only once all of these succeed, so a refused
// plan carries none from here.
VdRefusal VdPlanner::planCache(Controller *device, VdPlan *plan) {
  plan->road = VdRoad::SsdCache;
  if (request_.arraySizes.empty()) return refuseCache();
  Adapter *a = adapter();
  if (device == nullptr || a == nullptr || arrays_ == nullptr) return refuseCache();
  uint16_t maximumGb = 0, currentGb = 0;
  a->getMaxConfigurableSSCSize(&maximumGb);
  a->getCurrentSSCSize(&currentGb);
  appLog(AppLogLevel::INFO, "currSscSize is %d maxSscSize is %d", currentGb, maximumGb);
  uint64_t maximumBlocks = 0;
  convertSizeToBlocks(SIZE_UNIT_GB, maximumGb, 0, 0, &maximumBlocks);
  uint8_t writeBack = 0, raid5 = 0;
  a->isSSCWriteBackEnabled(&writeBack);
  a->isSSCSupportRaid5(&raid5);
  // Only the first array size is used, and it stands for the drives per span of the whole cache.
  const int32_t n = request_.arraySizes[0];
  if (VdRefusal r = checkCacheSpan(a, n)) return r;
  UnCfgdVdOnFreshPd *fresh = UnCfgdVdOnFreshPd::create(device);
  // The plan takes the object before the null test, so the refusals below need no cleanup of their
  // own.
  plan->vd.reset(fresh);
  if (fresh == nullptr) return refuseCache(cacheWords(16));
  ArrayList<PhysicalDevice *> *configurable = nullptr;
  fresh->getConfigurablePdList(&configurable);
  const uint8_t level = settings_.raidLevel;
  // The choice follows the controller's write-back support, not the policy asked for. With
  // support, levels 0 and 1 pass, and 5 if RAID 5 is offered as well; without it only 0 passes, so
  // level 1 is refused.
  const bool levelOk = writeBack != 0 ? level == 0 || level == 1 || (level == 5 && raid5 != 0) : level == 0;
  if (!levelOk) return refuseCache("Unsupported RAID level");
  fresh->setPrl(level);
  fresh->setWritePolicy(settings_.writePolicy);
  // The cast loses nothing, as checkCacheSpan has already held n between two limits that fit in a
  // byte.
  fresh->setPdPerSpan(static_cast<uint8_t>(n));
  // The plan and the virtual drive share this one list. It is linked while still empty, and
  // putCacheSpans then fills it for both.
  plan->spans = new (std::nothrow) PdListList(4);
  *fresh->getSpanDrvLists() = plan->spans;
  if (plan->spans == nullptr) return refuseCache();
  if (VdRefusal r = putCacheSpans(fresh, plan->spans)) return r;
  if (!request_.names.empty()) fresh->setName(request_.names[0].c_str());
  // Has to follow the level, the drives per span and the spans, because sizeCache asks fresh for
  // the largest size it can have.
  if (VdRefusal r = sizeCache(a, currentGb, maximumBlocks, fresh)) return r;
  fresh->setCreateMode(1);
  plan->steps.push_back(VdStep::Commit);
  return {};
}

// Both limits are asked for the level in the settings and both are inclusive: with 2 and 32, n = 2
// and n = 32 pass while 1 and 33 are refused. A negative n fails the lower limit.
VdRefusal VdPlanner::checkCacheSpan(Adapter *a, int32_t n) {
  uint8_t minPerSpan = 0, maxPerSpan = 0;
  uint32_t query = a->getMinPdPerSpan(&minPerSpan, settings_.raidLevel);
  appLog(AppLogLevel::INFO, "getMinPdPerSpan returns %d minPdPerSpan is %d", query, minPerSpan);
  if (query != 0) return VdRefusal::bare(static_cast<int32_t>(query));
  query = a->getMaxPdPerSpan(&maxPerSpan, settings_.raidLevel);
  appLog(AppLogLevel::INFO, "getMaxPdPerSpan returns %d maxPdPerSpan is %d", query, maxPerSpan);
  if (query != 0) return VdRefusal::bare(static_cast<int32_t>(query));
  if (n > maxPerSpan || n < minPerSpan) {
    return refuseCache("Cannot create configuration with " + std::to_string(n) + " drives");
  }
  return {};
}

// Copies arrays_ into new span lists and tests each drive on the way. The drives are shared by
// pointer, while the lists themselves are separate from those in arrays_.
VdRefusal VdPlanner::putCacheSpans(UnCfgdVdOnFreshPd *fresh, PdListList *spans) {
  const bool pi = request_.has(VdRequest::Pi);
  for (uint16_t i = 0; i < arrays_->getCount(); ++i) {
    ArrayList<PhysicalDevice *> *array = arrays_->get(i);
    if (array->getCount() > kMaxSscRowDrives) return refuseCache("Can't Configure more than Max Row Size");
    // Owned here until the span is complete, so a refusal halfway frees it. Spans finished earlier
    // are already in the plan's list and stay there.
    std::unique_ptr<ArrayList<PhysicalDevice *>> span(new (std::nothrow) ArrayList<PhysicalDevice *>(4));
    if (span == nullptr) return refuseCache();
    for (uint16_t k = 0; k < array->getCount(); ++k) {
      PhysicalDevice *pd = array->get(k);
      if (!fresh->isPdMixAllowed(pd) || !fresh->isDriveSetValid(pd)) {
        return refuseCache("Some of the specified drives cannot be used for configuration");
      }
      uint16_t eligible = 0;
      // Eligibility is asked only when the command wants it. A failed query refuses the drive set
      // just as a no does, but without naming the reason.
      if (pi && pd->isPDPIEligibile(&eligible) != 0) return refuseCache();
      if (pi && eligible == 0) return refuseCache(vdPiText("PD Doesn't support %s."));
      span->add(pd);
    }
    spans->add(span.release());
  }
  return {};
}

VdRefusal VdPlanner::sizeCache(Adapter *a, uint16_t currentGb, uint64_t maximumBlocks, UnCfgdVdOnFreshPd *fresh) {
  // The cap counts 512-byte blocks; the planner counts the drives' blocks.
  uint16_t blockSize = 512;
  // The first drive of the first array speaks for all of them, so arrays_ must hold at least one
  // drive here.
  arrays_->get(0)->get(0)->getBlockSize(&blockSize);
  // Sizes below 512 count as one unit, which also keeps the division below from dividing by zero.
  // With 4096-byte blocks the unit is 8, so a cap of 2,097,152 blocks of 512 bytes becomes
  // 262,144.
  const uint64_t unit = blockSize < 512 ? 1 : blockSize / 512;
  const uint64_t cap = maximumBlocks / unit;
  uint64_t largest = 0, valid = 0;
  fresh->getMaxVdSize(&largest);
  uint64_t size = largest;
  // Without extended size support the cap is not applied and the largest size stands.
  if (a->isSupportExtendedSSCSize()) {
    if (currentGb == 0) {
      size = std::min(largest, cap);
    } else {
      uint64_t configured = 0;
      if (a->getCurrentConfigSSCSize(&configured) != 0) return refuseCache("Not able to read config information");
      // What is configured already may exceed the cap: nothing is left then, never a wrap.
      if (configured != 0) size = std::min(largest, cap > configured ? cap - configured : 0);
    }
  }
  // The size is set first so that getVdSize can answer for it, and that answer then replaces it.
  // If the call fails, the computed size stays.
  fresh->setSize(size);
  if (fresh->getVdSize(&valid) == 0) fresh->setSize(valid);
  return {};
}

// Prepares the complete new association list for the caller and sends nothing itself. The record
// is written only at the end, so a refusal leaves it untouched.
VdRefusal vdPlanAssociation(RaidManager *manager, uint8_t targetId, std::vector<uint8_t> *record) {
  Adapter *adapter = adapterOfManager(manager);
  if (adapter == nullptr) return refuseCache();
  appLog(AppLogLevel::INFO, "Re initializing Raid Manager and adapter pointer");
  uint8_t available = 0, full = 0, manual = 0;
  adapter->getSSCSizeStatus(&available, &full);
  if (available == 0) return refuseCache("Controller has no Swiftkeep support");
  if (adapter->isManualSSCAssociation(&manual) != 0 || manual == 0) {
    return refuseCache("Controller doesn't support manual Swiftkeep Association");
  }
  // Without an SSD-cache virtual drive there is no list to add to.
  VirtualDisk *cache = vdFirstCache(vdSortedList(manager));
  if (cache == nullptr) return refuseCache("Controller has no Swiftkeep support");
  std::vector<uint8_t> ids;
  if (VdRefusal r = readAssociationList(adapter, static_cast<uint8_t>(vdNumber(cache)), &ids)) return r;
  if (!manager->isTargetIdUsed(targetId, 1)) return refuseCache(cacheWords(29));
  // A target already in the list is not added twice and is no error: with 3 and 5 listed, 5 gives
  // the same list and 7 gives 3, 5, 7. vdPlanCachingChange refuses that case instead.
  if (std::find(ids.begin(), ids.end(), targetId) == ids.end()) ids.push_back(targetId);
  *record = vdAssociationRecord(ids);
  return {};
}

// Adds or removes one target in the list of a named SSD-cache virtual drive, where
// vdPlanAssociation only adds and takes the first cache it finds.
VdRefusal vdPlanCachingChange(RaidManager *manager, uint8_t targetId, bool enable, uint8_t cacheTargetId,
                              std::vector<uint8_t> *record) {
  Adapter *adapter = adapterOfManager(manager);
  if (adapter == nullptr) return refuseCache("Cannot Find any Controller");
  uint8_t supported = 0, manual = 0;
  if (adapter->isSSCSupported(&supported) != 0 || supported == 0 ||
      adapter->isManualSSCAssociation(&manual) != 0 || manual == 0) {
    return refuseCache(cacheWords(27));
  }
  ArrayList<VirtualDisk *> *vds = vdSortedList(manager);
  // Without the SSD-cache virtual drive named there is no list to change.
  VirtualDisk *cache = vdWithTarget(vds, cacheTargetId);
  // The id must belong to an existing virtual drive that really is an SSD cache; an ordinary one
  // is refused with the same message as a missing one.
  if (cache == nullptr || !cache->isVdSSCD()) return refuseCache(cacheWords(27));
  std::vector<uint8_t> ids;
  if (VdRefusal r = readAssociationList(adapter, cacheTargetId, &ids)) return r;
  appLog(AppLogLevel::INFO, "Target ID of the VD for Caching is %d", targetId);
  if (!manager->isTargetIdUsed(targetId, 0)) return refuseCache(cacheWords(29));
  appLog(AppLogLevel::INFO, "currentLdAssocCount is %d", static_cast<int>(ids.size()));
  // The iterator is used by the checks and by the erase, so the ids must not change in between.
  const auto at = std::find(ids.begin(), ids.end(), targetId);
  if (enable && at != ids.end()) return refuseCache("SSD Caching is already enabled");
  // An empty list and a list without this target get different messages, 29 and 30.
  if (!enable && at == ids.end()) return refuseCache(cacheWords(ids.empty() ? 29 : 30));
  // Only the local copy changes here. The checks below can still refuse without the caller's
  // record being touched.
  if (enable) {
    ids.push_back(targetId);
  } else {
    ids.erase(at);
  }
  // These last checks apply to disabling as well as enabling. A target missing from the list of
  // virtual drives skips them, having passed only the isTargetIdUsed test.
  VirtualDisk *vd = vdWithTarget(vds, targetId);
  uint8_t allowed = 1;
  if (vd != nullptr && vd->isVdSSCD()) return refuseCache(cacheWords(31));
  if (vd != nullptr && (vd->canBeAsstdToSSC(&allowed) != 0 || allowed == 0)) return refuseCache(cacheWords(32));
  *record = vdAssociationRecord(ids);
  return {};
}
