// The add vd planner's virtual drive on fresh drives (a new drive group) and in the free
// space of a drive group (model/vd_plan.h).
#include <memory>
#include <new>

#include "core/app_log.h"
#include "core/resource.h"
#include "core/status.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/array_space_info.h"
#include "model/disk_group.h"
#include "model/physical_device.h"
#include "model/unconfigured_vd.h"
#include "model/vd_plan.h"
#include "wire/vki/ctrl_mfc.h"
#include "wire/vki/vx_ctrl_info.h"

namespace {

constexpr uint32_t kLdScsiUnmap = 1u << 20;  // VX_CTRL_INFO.ld_operations

std::string planWords(int32_t row) { return Resource::getInstance()->getString(row); }

// For refusals decided here rather than by a queried status: they all carry kStatusSignedFailure,
// and only the message tells them apart.
VdRefusal refusePlan(std::string message) {
  return VdRefusal::described(kStatusSignedFailure, std::move(message));
}

VdRefusal queryFailed(uint32_t status) { return VdRefusal::described(static_cast<int32_t>(status)); }

// A null list holds nothing, so a level query that left its list null ends in a refusal instead of
// a null access.
bool holds(const ArrayList<unsigned char> *list, uint8_t code) {
  for (uint16_t i = 0; list != nullptr && i < list->getCount(); ++i) {
    if (list->get(i) == code) return true;
  }
  return false;
}

// Segments are compared with isSame, not by pointer, because openFreeSpacePlan compares lists that
// come from two separate calls. A null list lists nothing.
bool segmentListed(ArrayList<ArraySpaceInfo *> *segments, const ArraySpaceInfo *segment) {
  for (uint16_t i = 0; segments != nullptr && i < segments->getCount(); ++i) {
    if (segment->isSame(segments->get(i))) return true;
  }
  return false;
}

} // namespace

// Works as a chain: each step answers a VdRefusal that tests true when the plan must stop, and the
// first one ends the method. The order matters, since later steps rely on what earlier ones proved
// about the arrays or put into the plan.
VdRefusal VdPlanner::planNewGroup(Controller *device, bool keepsId, VdPlan *plan) {
  plan->road = VdRoad::NewGroup;
  Adapter *a = adapter();
  if (device == nullptr || a == nullptr || arrays_ == nullptr || arrays_->getCount() == 0) {
    return VdRefusal::described(kStatusSignedFailure);
  }
  if (VdRefusal r = checkNewGroupLevel(a)) return r;
  const uint16_t n = arrays_->get(0)->getCount();
  // On success plan->vd holds the UnCfgdVdOnFreshPd made here, which is what makes the static_cast
  // below valid.
  if (VdRefusal r = openFreshPlan(device, plan)) return r;
  auto *fresh = static_cast<UnCfgdVdOnFreshPd *>(plan->vd.get());
  if (VdRefusal r = checkSpanCounts(a)) return r;
  // The cast loses nothing: checkSpanCounts has just refused any array with more drives than
  // maxPerSpan, itself an 8-bit value. The count passed on is that of the first array.
  fresh->setPdPerSpan(static_cast<uint8_t>(n));
  // The plan and the virtual drive object get the same list while it is still empty, so the spans
  // that putNewGroupSpans adds reach both.
  plan->spans = new (std::nothrow) PdListList(4);
  *fresh->getSpanDrvLists() = plan->spans;
  if (plan->spans == nullptr) return VdRefusal::described(kStatusSignedFailure);
  if (VdRefusal r = putNewGroupSpans(fresh, plan->spans)) return r;
  // putNewGroupSpans adds one span for each array but does not look at the outcome of the adds, so
  // the counts are compared here.
  if (plan->spans->getCount() != arrays_->getCount()) {
    return refusePlan("Some of the specified drives cannot be used for configuration");
  }
  // The strip size error was found earlier and is only reported now, so a refusal about level,
  // span counts or drives comes before it.
  if (settings_.stripSizeErr != 0) return VdRefusal::described(settings_.stripSizeErr, "Un-supported strip size");
  // Any drive would do for the block size, since checkNewGroupDrive has held them all to one
  // reference. get(0) has an element because putNewGroupSpans refuses empty arrays. sizeNewGroup
  // needs the value, so it is read first.
  ArrayList<PhysicalDevice *> *last = arrays_->get(static_cast<uint16_t>(arrays_->getCount() - 1));
  last->get(0)->getBlockSize(&plan->blockSize);
  if (VdRefusal r = fillNewGroup(a, fresh)) return r;
  if (VdRefusal r = sizeNewGroup(fresh, plan)) return r;
  // Carries the controller's operation bits from planPower to planOptions, which tests the SCSI
  // unmap bit; planPower therefore has to run first.
  uint32_t ldOperations = 0;
  if (VdRefusal r = planPower(a, fresh, &ldOperations)) return r;
  if (VdRefusal r = planOptions(a, fresh, ldOperations, "Controller does not support ForceEmulation on Drives ")) {
    return r;
  }
  planFollowUps(plan, keepsId);
  return {};
}

// Asks what the controller can do at all, before an object is created for the drives;
// openFreshPlan then asks that object for its valid levels.
VdRefusal VdPlanner::checkNewGroupLevel(Adapter *a) {
  ArrayList<unsigned char> *supported = nullptr;
  uint8_t piSupported = 0;
  uint32_t query = a->getSupportedRaidLevels(&supported);
  // Ownership is taken before the status is looked at, so the list is freed on every return, a
  // failed query included.
  std::unique_ptr<ArrayList<unsigned char>> owned(supported);
  if (query != 0) return queryFailed(query);
  if ((query = a->isPISupported(&piSupported)) != 0) return queryFailed(query);
  if (request_.has(VdRequest::Pi) && piSupported == 0) return refusePlan(vdPiText("Controller does not support %s."));
  if (!holds(supported, settings_.raidLevel)) {
    return VdRefusal::described(kFwWrongRaidLevel, "Un-supported RAID level.");
  }
  return {};
}

// Creates the virtual drive object and sets its RAID level once the object lists that level as
// valid. The later steps work on this object through plan->vd.
VdRefusal VdPlanner::openFreshPlan(Controller *device, VdPlan *plan) {
  UnCfgdVdOnFreshPd *fresh = UnCfgdVdOnFreshPd::create(device);
  plan->vd.reset(fresh);
  if (fresh == nullptr) return refusePlan("Cannot create configuration with current raid settings.");
  ArrayList<PhysicalDevice *> *configurable = nullptr;
  fresh->getConfigurablePdList(&configurable);
  ArrayList<uint8_t> *possible = nullptr;
  const uint32_t query = fresh->getValidRaidLevels(&possible, 0);
  std::unique_ptr<ArrayList<uint8_t>> owned(possible);
  if (query != 0 || possible == nullptr || !holds(possible, settings_.raidLevel)) {
    // A refused level leaves no virtual drive in the plan. Three causes end here, told apart in
    // order: a failed query gives its own status, a missing list the wrong level status, and a
    // list without the level a printed text.
    plan->vd.reset();
    if (query != 0) return queryFailed(query);
    if (possible == nullptr) return VdRefusal::described(kFwWrongRaidLevel);
    return VdRefusal::printed(kStatusSignedFailure, "Operation not possible for the RAID level/Drives specified.");
  }
  fresh->setPrl(settings_.raidLevel);
  return {};
}

// Holds every array to the controller's drive limits for the level. With limits 3 to 32 and arrays
// of 4 and 2 drives, the first passes and the second is refused with "2 drives". A failed limit
// query is answered with its bare status, without a text.
VdRefusal VdPlanner::checkSpanCounts(Adapter *a) {
  const uint8_t level = settings_.raidLevel;
  uint8_t minPerSpan = 0, maxPerSpan = 0;
  uint32_t query = a->getMinPdPerSpan(&minPerSpan, level);
  appLog(AppLogLevel::INFO, "getMinPdPerSpan return code is %d minPdPerSpan is %d for raidlevel %d ", query,
         minPerSpan, level);
  if (query != 0) return VdRefusal::bare(static_cast<int32_t>(query));
  query = a->getMaxPdPerSpan(&maxPerSpan, level);
  appLog(AppLogLevel::INFO, "getMaxPdPerSpan return code is %d maxPdPerSpan is %d for raidlevel %d", query,
         maxPerSpan, level);
  if (query != 0) return VdRefusal::bare(static_cast<int32_t>(query));
  // Every array is a span of the level, not only the first.
  for (uint16_t i = 0; i < arrays_->getCount(); ++i) {
    const uint16_t drives = arrays_->get(i)->getCount();
    if (drives > maxPerSpan || drives < minPerSpan) {
      return refusePlan("Cannot create configuration with " + std::to_string(drives) + " drives");
    }
  }
  return {};
}

// Copies each array into a list of its own, which the span list then holds; the PhysicalDevice
// pointers themselves are shared with arrays_. Drives are checked one by one before they are
// added.
VdRefusal VdPlanner::putNewGroupSpans(UnCfgdVdOnFreshPd *fresh, PdListList *spans) {
  // One block size for the whole drive: the first array's first drive's.
  uint16_t reference = 0;
  for (uint16_t i = 0; i < arrays_->getCount(); ++i) {
    ArrayList<PhysicalDevice *> *array = arrays_->get(i);
    // The empty test comes first so that get(0) is never asked of an empty array. The block size
    // is read for the first array only; later arrays are measured against that value.
    if (array->getCount() == 0 || (i == 0 && array->get(0)->getBlockSize(&reference) != 0)) {
      return refusePlan("Invalid PDs specified");
    }
    // Held by a unique_ptr until complete, so a span is freed when one of its drives is refused
    // halfway; release() below hands it to the list.
    std::unique_ptr<ArrayList<PhysicalDevice *>> span(new (std::nothrow) ArrayList<PhysicalDevice *>(4));
    if (span == nullptr) return VdRefusal::described(kStatusSignedFailure);
    for (uint16_t k = 0; k < array->getCount(); ++k) {
      if (VdRefusal r = checkNewGroupDrive(fresh, array->get(k), reference)) return r;
      span->add(array->get(k));
    }
    spans->add(span.release());
  }
  return {};
}

// Runs once for each drive, and the first failing test decides the message, so the order of the
// tests decides what the user reads.
VdRefusal VdPlanner::checkNewGroupDrive(UnCfgdVdOnFreshPd *fresh, PhysicalDevice *pd, uint16_t reference) {
  uint16_t secured = 0, blockSize = 0, eligible = 0;
  pd->getPDSecuredState(&secured);
  pd->getBlockSize(&blockSize);
  // With a reference of 4096, a drive of 512 is refused here although 512 alone would pass the
  // next test.
  if (blockSize != reference) return refusePlan("Cannot create configuration with drives of different block size.");
  // A block of fewer than 512 bytes counts no whole sector: such a drive takes no part.
  if (blockSize < 512) return refusePlan(planWords(23));
  // A failed eligibility query counts as not capable. Without the Pi option the drive is not
  // asked.
  if (request_.has(VdRequest::Pi) && (pd->isPDPIEligibile(&eligible) != 0 || eligible == 0)) {
    return refusePlan(vdPiText("One or more drives are not %s capable."));
  }
  if (!fresh->isPdMixAllowed(pd) || !fresh->isDriveSetValid(pd)) return refusePlan("Invalid PDs specified");
  // A secured drive is taken only when the command asks for a secure virtual drive or forces the
  // operation.
  if (secured == 1 && !request_.has(VdRequest::Secure) && !request_.has(VdRequest::Force)) {
    return refusePlan(planWords(39));
  }
  return {};
}

VdRefusal VdPlanner::fillNewGroup(Adapter *a, UnCfgdVdOnFreshPd *fresh) {
  const VdSettings &s = settings_;
  // 255 stands for no strip size to set: the object keeps the one it has. The policies below are
  // passed on as they stand, whereas fillFreeSpace leaves out most of those that are 255.
  if (s.stripCode != 255) fresh->setStripSize(s.stripCode);
  fresh->setWritePolicy(s.writePolicy);
  fresh->setReadPolicy(s.readPolicy);
  fresh->setIoPolicy(s.ioPolicy);
  fresh->setWrCacheOnBadBbu(s.forceWriteBack);
  fresh->setDiskCachePolicy(s.pdCachePolicy);
  // The per-drive form names its drives with the successive NAME values.
  if (vdNameIndex_ < request_.names.size()) fresh->setName(request_.names[vdNameIndex_].c_str());
  // Moves on even when no name was left. With names A and B and three virtual drives starting at
  // index 0, the third gets no name set and the index ends at 3.
  ++vdNameIndex_;
  fresh->setPropertyFlag(s.exclusiveAccess);
  // Has to follow setDiskCachePolicy above, because it may replace that policy with 0.
  if (VdRefusal r = diskCacheOfSsds(a, fresh)) return r;
  fresh->setCreateOption(request_.has(VdRequest::Secure) ? 1 : 0);
  return {};
}

// Needs plan->blockSize and an object that already carries its level, spans and settings, as the
// size limits are asked of that object.
VdRefusal VdPlanner::sizeNewGroup(UnCfgdVdOnFreshPd *fresh, VdPlan *plan) {
  uint64_t largest = 0, size = 0, valid = 0;
  if (fresh->getMaxVdSize(&largest) != 0) return refusePlan("Invalid number of drives specified");
  // This road looks only at the first size of the command; null tells vdRequestedSize that none
  // was given.
  const VdSizeRequest *asked = request_.sizes.empty() ? nullptr : &request_.sizes[0];
  if (VdRefusal r = vdRequestedSize(asked, largest, plan->blockSize, &size, &plan->remainingText)) return r;
  fresh->setSize(size);
  // The requested size is set first so that getVdSize can answer the valid size for it, and that
  // answer replaces the request. A failed query refuses the plan.
  const uint32_t query = fresh->getVdSize(&valid);
  if (query != 0) return queryFailed(query);
  fresh->setSize(valid);
  appLog(AppLogLevel::INFO, "VdSize user given is %d and valid VdSize is %d", static_cast<int>(size),
         static_cast<int>(valid));
  return {};
}

// Both roads call this after setting the disk cache policy, since it overrides the policy. All the
// conditions must hold: the controller's flag is set, the OEM id is neither 7 nor 9, and a
// solid-state drive is present. A failed property query refuses the plan even without such a
// drive.
VdRefusal VdPlanner::diskCacheOfSsds(Adapter *a, UnConfiguredVd *vd) {
  uint8_t blockSsdCache = 0;
  const uint32_t query = a->isBlockSSDWriteCacheChange(&blockSsdCache);
  if (query != 0) return VdRefusal::described(static_cast<int32_t>(query), "Failed to get the Controller properties.");
  // Neither on nor off: the drive caches of solid-state drives stay as they are.
  if (blockSsdCache != 0 && oemId_ != 7 && oemId_ != 9 && anySSD_) vd->setDiskCachePolicy(0);
  return {};
}

// Unreadable MFC defaults refuse the plan, while unreadable controller information does not. The
// requested level is then weighed by vdPowerSavings against both records.
VdRefusal VdPlanner::planPower(Adapter *a, UnConfiguredVd *vd, uint32_t *ldOperations) {
  VX_MFC_DEFAULTS mfc = {};
  if (a->copyMfcDefaults(&mfc) != 0) return refusePlan("Failed to read MFC default data from Controller");
  // A failed read leaves the record zeroed: no per-drive power savings, no SCSI unmap.
  VX_CTRL_INFO record;
  vdControllerInfo(manager_, &record);
  *ldOperations = record.ld_operations;
  uint8_t power = 0;
  if (VdRefusal r = vdPowerSavings(settings_.powerSaveLevel, record.ld_operations, mfc.power_saving_options, &power)) {
    return r;
  }
  vd->setPowerSavings(power);
  return {};
}

VdRefusal VdPlanner::planOptions(Adapter *a, UnConfiguredVd *vd, uint32_t ldOperations,
                                 const char *forceEmulationText) {
  const VdRequest &r = request_;
  if (r.has(VdRequest::Emulation)) {
    const int32_t e = r.emulationType;
    uint8_t flag = 0;
    // Type 2 needs support for forced emulation, the other types support for emulated drives; a
    // failed query counts as no support. The range is tested last: type 5 gets the support message
    // on a controller without emulated drives and the range message on one with them. Past these
    // tests the value is 0 to 2 and fits the cast.
    if (e == 2 && (a->isForceEmulationSupported(&flag) != 0 || flag == 0)) return refusePlan(forceEmulationText);
    if (e != 2 && (a->isSupportEmulatedDrives(&flag) != 0 || flag == 0)) {
      return refusePlan("Controller does not support Emulated Drives ");
    }
    if (e < 0 || e > 2) return refusePlan("Valid range for EmulationType is from 0 to 2");
    vd->setForceEmulation(static_cast<uint8_t>(e));
  }
  if (r.has(VdRequest::CacheBypass)) {
    vd->setCacheBypass(static_cast<uint8_t>(settings_.cacheBypassSize),
                       static_cast<uint8_t>(settings_.cacheBypassMode));
  }
  vd->setLdFlags(r.has(VdRequest::Pi) ? 8 : 0);
  const bool unmap = r.has(VdRequest::Unmap);
  // Bit 20 is 0x100000, so operation bits of 0x100000 pass and 0 is refused. After a failed
  // controller read the bits are 0, so a request for unmap is refused too.
  if (unmap && (ldOperations & kLdScsiUnmap) == 0) return refusePlan("Controller does not support SCSI unmap ");
  vd->setScsiUnmap(unmap ? 1 : 0);
  return {};
}

// Appends the steps in a fixed order. A new group with spares still to take, a CacheVd request and
// a kept id gets TakeSpares, SpinUp, Commit, Associate; a plain drive in free space gets Commit
// alone.
void VdPlanner::planFollowUps(VdPlan *plan, bool keepsId) {
  // The spares go with the first virtual drive of a command that names them.
  if (request_.has(VdRequest::Spares) && spareCount_ == 0) plan->steps.push_back(VdStep::TakeSpares);
  // Every refusal is behind: the drives come up only for a configuration that is written.
  if (plan->road == VdRoad::NewGroup) plan->steps.push_back(VdStep::SpinUp);
  plan->steps.push_back(VdStep::Commit);
  if (request_.has(VdRequest::CacheVd) && keepsId) plan->steps.push_back(VdStep::Associate);
}

// sizeIndex picks the size and name of this virtual drive from the command's lists, and afterVd is
// passed on to choose the free segment. No drives are checked or spun up here, since the group
// already has its members.
VdRefusal VdPlanner::planFreeSpace(Controller *device, DiskGroup *group, uint8_t sizeIndex, uint8_t afterVd,
                                   VdPlan *plan) {
  plan->road = VdRoad::FreeSpace;
  Adapter *a = adapter();
  if (device == nullptr || group == nullptr || a == nullptr) return VdRefusal::described(kStatusSignedFailure);
  Array *array = nullptr;
  ArraySpaceInfo *chosen = nullptr;
  if (VdRefusal r = chooseFreeSegment(group, afterVd, &array, &chosen, plan)) return r;
  if (VdRefusal r = openFreeSpacePlan(device, group, chosen, plan)) return r;
  UnConfiguredVd *vd = plan->vd.get();
  uint32_t ldOperations = 0;
  if (VdRefusal r = planPower(a, vd, &ldOperations)) return r;
  vd->setPrl(settings_.raidLevel);
  if (VdRefusal r = planOptions(a, vd, ldOperations, "Controller does not support ForceEmulation  on Drives ")) {
    return r;
  }
  if (settings_.stripSizeErr != 0) return VdRefusal::described(settings_.stripSizeErr, "Invalid strip size");
  ArrayList<PhysicalDevice *> *members = nullptr;
  // The block size comes from the first member of the group's first array. If no member can be
  // reached, plan->blockSize keeps the value it had. This must precede fillFreeSpace, which uses
  // it for the size.
  if (array->getPdList(&members) == 0 && members != nullptr && members->getCount() > 0 &&
      members->get(0) != nullptr) {
    members->get(0)->getBlockSize(&plan->blockSize);
  }
  if (settings_.stripCode != 255) vd->setStripSize(settings_.stripCode);
  if (VdRefusal r = fillFreeSpace(a, sizeIndex, plan)) return r;
  planFollowUps(plan, true);
  return {};
}

// Looks at the group's first array only. The segment list is stored in the plan rather than in a
// local, so that it outlasts this call.
VdRefusal VdPlanner::chooseFreeSegment(DiskGroup *group, uint8_t afterVd, Array **array, ArraySpaceInfo **chosen,
                                       VdPlan *plan) {
  ArrayList<Array *> *arrays = nullptr;
  uint32_t query = group->getArrayList(&arrays);
  appLog(AppLogLevel::INFO, "getArrayList returns %d", query);
  if (query != 0) return queryFailed(query);
  if (arrays == nullptr) {
    appLog(AppLogLevel::INFO, "arrayListP is NULL");
    return VdRefusal::described(kFwInvalidArguments);
  }
  *array = arrays->getCount() > 0 ? arrays->get(0) : nullptr;
  if (*array == nullptr) {
    appLog(AppLogLevel::INFO, "arrPtr is NULL");
    return VdRefusal::described(kStatusSignedFailure);
  }
  query = (*array)->getSpaceInfoList(&plan->segments);
  appLog(AppLogLevel::INFO, "getSpaceUsageInfo returns %d", query);
  if (query != 0) return queryFailed(query);
  if (plan->segments == nullptr) {
    appLog(AppLogLevel::INFO, "aSpInfoListPtr is NULL");
    return VdRefusal::described(kFwInvalidArguments);
  }
  bool occupied = false;
  *chosen = vdChooseSegment(plan->segments, afterVd, &occupied);
  // Tested before the null check so that an occupied place gets its own message instead of the
  // bare status.
  if (occupied) return VdRefusal::described(kFwInvalidArguments, planWords(42));
  if (*chosen == nullptr) {
    appLog(AppLogLevel::INFO, "aSpInfoPtr is NULL");
    return VdRefusal::described(kFwInvalidArguments);
  }
  return {};
}

// Confirms that the new object itself counts the chosen segment as usable before handing it over
// with setFreeSpace, then checks level and security.
VdRefusal VdPlanner::openFreeSpacePlan(Controller *device, DiskGroup *group, ArraySpaceInfo *chosen, VdPlan *plan) {
  UnCfgdVdOnFreeSpOnPd *vd = UnCfgdVdOnFreeSpOnPd::create(device, group);
  plan->vd.reset(vd);
  if (vd == nullptr) {
    appLog(AppLogLevel::INFO, "Failed to create UnCfgdVdOnFreeSpOnPd object");
    return refusePlan(planWords(2));
  }
  ArrayList<ArraySpaceInfo *> *usable = nullptr;
  const bool read = vd->getFreeSpaceList(&usable) == 0 && usable != nullptr;
  // The comparison reads the elements of the list, so it must be done before deleteSpaceList; only
  // the two flags are used afterwards.
  const bool listed = read && segmentListed(usable, chosen);
  Array::deleteSpaceList(usable);
  if (!read) appLog(AppLogLevel::INFO, "arrSpInfoLstPtr is NULL");
  if (read && !listed) appLog(AppLogLevel::INFO, "Span Index is not valid");
  if (!listed) return VdRefusal::described(kFwInvalidArguments);
  ArrayList<uint8_t> *levels = nullptr;
  vd->getValidRaidLevels(&levels, 0);
  std::unique_ptr<ArrayList<uint8_t>> owned(levels);
  // The list decides here, not the query's status: no list means a wrong level, while a list
  // without the requested level is reported as a conflict with the current configuration.
  if (levels == nullptr) {
    appLog(AppLogLevel::INFO, "getConfigurableRaidLevelList return NULL");
    return VdRefusal::described(kFwWrongRaidLevel, "Invalid RAID level");
  }
  if (!holds(levels, settings_.raidLevel)) {
    appLog(AppLogLevel::INFO, "User Raidlevel is not in the rlListPtr ");
    return VdRefusal::described(kFwInUse, "some of the CFG resources conflict with each other or the current config.");
  }
  vd->setFreeSpace(chosen);
  // A virtual drive added to a group keeps the group's security.
  uint8_t groupSecure = 0;
  vd->getCreateOption(&groupSecure);
  // A mismatch is refused both ways: Secure asked for on an unsecured group, and Secure left out
  // on a secured one.
  if (request_.has(VdRequest::Secure) != (groupSecure != 0)) return refusePlan("Encryption type missmatch");
  return {};
}

// Reads the block size from the plan, so planFreeSpace sets that beforehand. An index past the
// command's sizes means no size was given, and one past its names gives an empty name.
VdRefusal VdPlanner::fillFreeSpace(Adapter *a, uint8_t sizeIndex, VdPlan *plan) {
  UnConfiguredVd *vd = plan->vd.get();
  uint64_t largest = 0, size = 0, valid = 0;
  vd->getMaxVdSize(&largest);
  appLog(AppLogLevel::INFO, "vdSizeAvailable is %d ", static_cast<int>(largest));
  const VdSizeRequest *asked = sizeIndex < request_.sizes.size() ? &request_.sizes[sizeIndex] : nullptr;
  if (VdRefusal r = vdRequestedSize(asked, largest, plan->blockSize, &size, &plan->remainingText)) return r;
  vd->setCreateMode(0);
  vd->setName(sizeIndex < request_.names.size() ? request_.names[sizeIndex].c_str() : "");
  vd->setSize(size);
  // If the valid size cannot be read, the requested size stays in place; sizeNewGroup refuses in
  // that case.
  if (vd->getVdSize(&valid) == 0) vd->setSize(valid);
  const VdSettings &s = settings_;
  // 255 means the policy was not chosen, and the object keeps its own value. The I/O policy and
  // the exclusive access flag are set without this test.
  if (s.writePolicy != 255) vd->setWritePolicy(s.writePolicy);
  if (s.readPolicy != 255) vd->setReadPolicy(s.readPolicy);
  vd->setIoPolicy(s.ioPolicy);
  if (s.pdCachePolicy != 255) vd->setDiskCachePolicy(s.pdCachePolicy);
  if (s.forceWriteBack != 255) vd->setWrCacheOnBadBbu(s.forceWriteBack);
  vd->setPropertyFlag(s.exclusiveAccess);
  return diskCacheOfSsds(a, vd);
}
