// add vd swiftkeep: the SSD-cache virtual drive and its association list, the target ids of
// the virtual drives it caches. The list is read afresh for every change and written back
// whole, so two changes of one command see each other.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/config/add_vd_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/resource.h"
#include "core/size_format.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/unconfigured_vd.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"
#include "wire/vki/list_views.h"
#include "wire/vki/vx_ld_list.h"

namespace {

// processcc compares the result of configSSSCD with this value to give that case its own message.
constexpr int32_t kNotExposed = -2;
constexpr uint32_t kSscListSizeOverCount = 15;  // the list's size field: 15 + count
constexpr uint16_t kMaxSscRowDrives = 32;

// Falls back to the shared instance, so messages can be built even when no current resource has
// been chosen.
Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

// The target ids of a list read from the controller, as far as both its count and its size
// field reach.
std::vector<uint8_t> readAssociations(const uint8_t *raw) {
  // Callers must have checked raw for null. The smaller of the two limits wins: a size field of 18
  // covers 18 - 15 = 3 ids, so a count of 5 still yields 3. A size of 15 or less yields none, and
  // the test before the subtraction keeps it from wrapping.
  uint32_t size = 0;
  std::memcpy(&size, raw, sizeof size);
  // The first view covers only the header, just to learn the stated count; the second is then
  // opened with the size that belongs to that count.
  const uint32_t stated = TargetIdListView(raw, kVxTargetIdListHeaderSize).statedCount();
  const TargetIdListView view(raw, TargetIdListView::readSize(stated));
  const uint32_t covered = size > kSscListSizeOverCount ? size - kSscListSizeOverCount : 0;
  std::vector<uint8_t> ids;
  for (uint32_t i = 0; i < std::min(view.count(), covered); ++i) ids.push_back(view.targetId(i));
  return ids;
}

// The list as the controller takes it: size 15 + count, count, three zero bytes, the ids.
std::vector<uint8_t> associationRecord(const std::vector<uint8_t> &ids) {
  // Two ids give a count of 2 and a size of 17. The vector starts zeroed, which supplies the bytes
  // that are not written below. An empty id list is valid too and gives a record of 15 bytes.
  const uint32_t count = static_cast<uint32_t>(ids.size());
  const uint32_t size = count + kSscListSizeOverCount;
  std::vector<uint8_t> out(size, 0);
  std::memcpy(out.data(), &size, sizeof size);
  std::memcpy(out.data() + 4, &count, sizeof count);
  std::copy(ids.begin(), ids.end(), out.begin() + kVxTargetIdListHeaderSize);
  return out;
}

// The virtual drives of the snapshot, by target id.
ArrayList<VirtualDisk *> *sortedVds() {
  // currentRaidManager must be set. A null result means the list could not be had; the two search
  // functions below accept it and then find nothing.
  ArrayList<VirtualDisk *> *vds = nullptr;
  if (currentRaidManager->getVdList(&vds) != 0 || vds == nullptr) return nullptr;
  currentRaidManager->sortVdList(vds);
  return vds;
}

// Takes the id as a signed 32-bit number, so no narrowing can make two different numbers match.
// Null slots in the list are skipped.
VirtualDisk *vdWithTarget(ArrayList<VirtualDisk *> *vds, int32_t targetId) {
  for (uint16_t i = 0; vds != nullptr && i < vds->getCount(); ++i) {
    if (vds->get(i) != nullptr && vdNumber(vds->get(i)) == targetId) return vds->get(i);
  }
  return nullptr;
}

// With a list from sortedVds this is the cache drive with the lowest target id, which makes the
// choice repeatable when there are several.
VirtualDisk *firstCacheVd(ArrayList<VirtualDisk *> *vds) {
  for (uint16_t i = 0; vds != nullptr && i < vds->getCount(); ++i) {
    if (vds->get(i) != nullptr && vds->get(i)->isVdSSCD()) return vds->get(i);
  }
  return nullptr;
}

} // namespace

// Adds one drive to the list of the first cache drive. A drive that is already listed is no error
// here: the list is written back with the same ids and the result is 0, unlike in
// enblDsblSSDCaching, which refuses it.
int32_t AddVDCp::associateVDToCachePool(CpController *controller, uint8_t targetId) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::associateVDToCachePool");
  (void)controller;
  if (currentRaidManager == nullptr) return setCmdStatus(kStatusSignedFailure, "", true, false);
  // The manager is initialized before the adapter and the drive list are taken, so both belong to
  // the refreshed state and not to one from before the new drive was created.
  currentRaidManager->initialize();
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  if (adapter == nullptr) {
    return setCmdStatus(kStatusSignedFailure, "", true, false);
  }
  appLog(AppLogLevel::INFO, "Re initializing Raid Manager and adapter pointer");
  // The answers start at 0, so a query that fills in nothing counts as no support.
  uint8_t available = 0, full = 0, manual = 0;
  adapter->getSSCSizeStatus(&available, &full);
  if (available == 0) return setCmdStatus(kStatusSignedFailure, "Controller has no Swiftkeep support", true, false);
  if (adapter->isManualSSCAssociation(&manual) != 0 || manual == 0) {
    return setCmdStatus(kStatusSignedFailure, "Controller doesn't support manual Swiftkeep Association", true, false);
  }
  // Without an SSD-cache virtual drive there is no list to add to.
  VirtualDisk *cache = firstCacheVd(sortedVds());
  if (cache == nullptr) return setCmdStatus(kStatusSignedFailure, "Controller has no Swiftkeep support", true, false);
  uint8_t *raw = nullptr;
  uint32_t status = adapter->getSscdTargetIds(&raw, static_cast<uint8_t>(vdNumber(cache)));
  appLog(AppLogLevel::INFO, "getSscdTargetIds return status is %d", status);
  // Takes ownership before the status is looked at, so the buffer is released on each return
  // below, including those after a failed read.
  std::unique_ptr<uint8_t[]> owned(raw);
  if (status != 0 || raw == nullptr) return setCmdStatus(statusByte(status), "", true, false);
  if (!currentRaidManager->isTargetIdUsed(targetId, 1)) {
    std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(29));
    return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
  }
  std::vector<uint8_t> ids = readAssociations(raw);
  if (std::find(ids.begin(), ids.end(), targetId) == ids.end()) ids.push_back(targetId);
  // Kept in a named vector because the controller call gets a bare pointer into it, which must
  // stay valid until the call returns.
  std::vector<uint8_t> record = associationRecord(ids);
  status = adapter->setSscdTargetIds(record.data());
  if (status != 0) {
    std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(33));
    return setCmdStatus(statusByte(status), errMsg, true, false);
  }
  return 0;
}

// Adds or removes one drive in the list of the cache drive named by cacheTargetId. The list is
// changed only in memory until setSscdTargetIds, so a refusal at any check before that leaves the
// controller's list as it was.
int32_t AddVDCp::enblDsblSSDCaching(uint8_t targetId, bool enable, CpController *current,
                                    uint8_t cacheTargetId) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::enblDsblSSDCaching");
  if (current != nullptr) currentCpController = current;
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  if (adapter == nullptr) {
    return setCmdStatus(kStatusSignedFailure, "Cannot Find any Controller", true, false);
  }
  uint8_t supported = 0, manual = 0;
  // A failed query is treated like a "no", so the list is touched only if both features are
  // positively reported.
  if (adapter->isSSCSupported(&supported) != 0 || supported == 0 ||
      adapter->isManualSSCAssociation(&manual) != 0 || manual == 0) {
    std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(27));
    return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
  }
  ArrayList<VirtualDisk *> *vds = sortedVds();
  // Without the SSD-cache virtual drive named there is no list to change.
  VirtualDisk *cache = vdWithTarget(vds, cacheTargetId);
  // The drive must exist and also be a cache drive. processcc passes 255 when it found no cache
  // drive, and that ends here, since then no drive can pass the isVdSSCD test.
  if (cache == nullptr || !cache->isVdSSCD()) {
    std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(27));
    return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
  }
  uint8_t *raw = nullptr;
  uint32_t status = adapter->getSscdTargetIds(&raw, cacheTargetId);
  appLog(AppLogLevel::INFO, "getSscdTargetIds return status is %d", status);
  std::unique_ptr<uint8_t[]> owned(raw);
  if (status != 0 || raw == nullptr) return setCmdStatus(statusByte(status), "", true, false);
  appLog(AppLogLevel::INFO, "Target ID of the VD for Caching is %d", targetId);
  if (!currentRaidManager->isTargetIdUsed(targetId, 0)) {
    std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(29));
    return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
  }
  std::vector<uint8_t> ids = readAssociations(raw);
  appLog(AppLogLevel::INFO, "currentLdAssocCount is %d", static_cast<int>(ids.size()));
  const auto at = std::find(ids.begin(), ids.end(), targetId);
  // Enabling a drive already listed, or disabling one that is not, is refused rather than ignored.
  // For the second case an empty list gets a different message from a list that merely lacks this
  // drive.
  if (enable && at != ids.end()) return setCmdStatus(kStatusSignedFailure, "SSD Caching is already enabled", true, false);
  if (!enable && at == ids.end()) {
    std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(ids.empty() ? 29 : 30));
    return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
  }
  // at is still valid for the erase, because nothing has changed ids since the search.
  if (enable) {
    ids.push_back(targetId);
  } else {
    ids.erase(at);
  }
  VirtualDisk *vd = vdWithTarget(vds, targetId);
  uint8_t allowed = 1;
  // A cache drive cannot itself be cached, so it may not enter an association list.
  if (vd != nullptr && vd->isVdSSCD()) {
    std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(31));
    return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
  }
  // The drive passes only if the query succeeds and leaves allowed nonzero. If the snapshot holds
  // no drive with this target id, both drive checks are skipped.
  if (vd != nullptr && (vd->canBeAsstdToSSC(&allowed) != 0 || allowed == 0)) {
    std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(32));
    return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
  }
  std::vector<uint8_t> record = associationRecord(ids);
  status = adapter->setSscdTargetIds(record.data());
  if (status != 0) {
    if (!enable) return setCmdStatus(statusByte(status), "Could not disassociate VD from cache pool", true, false);
    std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(33));
    return setCmdStatus(statusByte(status), errMsg, true, false);
  }
  return 0;
}

// Creates the cache drive: checks the drive count and RAID level, copies the user's arrays into
// the planner as spans, limits the size and commits. raidLevel, writePolicy and userPdListListPtr_
// must be set beforehand, with at least one drive in the first array, whose block size is used for
// the cap.
int32_t AddVDCp::configSSSCD(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::configSSSCD");
  KeyValueList options(*command);
  KeyValue *perArray = options.findKey(TOKEN_DG, 0);
  if (perArray == nullptr) return setCmdStatus(kStatusSignedFailure, "", true, false);
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  if (device == nullptr || adapter == nullptr || userPdListListPtr_ == nullptr) {
    return setCmdStatus(kStatusSignedFailure, "", true, false);
  }
  uint16_t maximumGb = 0, currentGb = 0;
  adapter->getMaxConfigurableSSCSize(&maximumGb);
  adapter->getCurrentSSCSize(&currentGb);
  appLog(AppLogLevel::INFO, "currSscSize is %d maxSscSize is %d", currentGb, maximumGb);
  // The limit comes in GB and is turned into blocks so that it can be compared with the planner's
  // sizes later.
  uint64_t maximumBlocks = 0;
  convertSizeToBlocks(SIZE_UNIT_GB, maximumGb, 0, 0, &maximumBlocks);
  uint8_t writeBack = 0, raid5 = 0;
  adapter->isSSCWriteBackEnabled(&writeBack);
  adapter->isSSCSupportRaid5(&raid5);
  // The value of the TOKEN_DG option is used as the number of drives per span.
  const int32_t n = perArray->getIntValue();
  uint8_t minPerSpan = 0, maxPerSpan = 0;
  uint32_t query = adapter->getMinPdPerSpan(&minPerSpan, raidLevel);
  appLog(AppLogLevel::INFO, "getMinPdPerSpan returns %d minPdPerSpan is %d", query, minPerSpan);
  if (query != 0) return static_cast<int32_t>(query);
  query = adapter->getMaxPdPerSpan(&maxPerSpan, raidLevel);
  appLog(AppLogLevel::INFO, "getMaxPdPerSpan returns %d maxPdPerSpan is %d", query, maxPerSpan);
  if (query != 0) return static_cast<int32_t>(query);
  // With limits of 2 and 32, a request for 1 or 33 drives is refused. As the limits are 8-bit
  // values, this check is also what makes the later cast of n to uint8_t lossless.
  if (n > maxPerSpan || n < minPerSpan) {
    std::snprintf(errMsg, sizeof errMsg, "Cannot create configuration with %d drives", n);
    return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
  }
  // The member owns at most one plan, so one left from an earlier call is freed before it is
  // replaced.
  delete unCfgdVdOnFreshPdPtr_;
  unCfgdVdOnFreshPdPtr_ = UnCfgdVdOnFreshPd::create(device);
  UnCfgdVdOnFreshPd *plan = unCfgdVdOnFreshPdPtr_;
  if (plan == nullptr) {
    std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(16));
    return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
  }
  // Frees the plan and clears the member, so that the next call does not delete it a second time.
  // Once the span lists are open, spans.end() has to run before this, because they belong to the
  // plan that is deleted here.
  auto refuse = [this](const char *message) {
    delete unCfgdVdOnFreshPdPtr_;
    unCfgdVdOnFreshPdPtr_ = nullptr;
    return setCmdStatus(kStatusSignedFailure, message, true, false);
  };
  ArrayList<PhysicalDevice *> *configurable = nullptr;
  plan->getConfigurablePdList(&configurable);
  // Without write-back support only RAID 0 passes. With it RAID 0 and 1 pass, and RAID 5 only if
  // the controller reports that as well.
  const bool levelOk = writeBack != 0 ? raidLevel == 0 || raidLevel == 1 || (raidLevel == 5 && raid5 != 0)
                                      : raidLevel == 0;
  if (!levelOk) return refuse("Unsupported RAID level");
  plan->setPrl(raidLevel);
  plan->setWritePolicy(writePolicy);
  plan->setPdPerSpan(static_cast<uint8_t>(n));
  PlannerSpanLists spans(plan);
  if (spans.lists == nullptr) return refuse("");
  const bool piWanted = options.getCount(TOKEN_PI) > 0;
  for (uint16_t a = 0; a < userPdListListPtr_->getCount(); ++a) {
    ArrayList<PhysicalDevice *> *array = userPdListListPtr_->get(a);
    if (array->getCount() > kMaxSscRowDrives) {
      spans.end();
      return refuse("Can't Configure more than Max Row Size");
    }
    auto *span = new (std::nothrow) ArrayList<PhysicalDevice *>(4);
    if (span == nullptr) {
      spans.end();
      return refuse("");
    }
    // Owns the span while it is being filled, so a refusal in the drive loop frees it. release()
    // hands it to the planner's list only when every drive has been accepted.
    std::unique_ptr<ArrayList<PhysicalDevice *>> building(span);
    for (uint16_t k = 0; k < array->getCount(); ++k) {
      PhysicalDevice *pd = array->get(k);
      if (!plan->isPdMixAllowed(pd) || !plan->isDriveSetValid(pd)) {
        spans.end();
        return refuse("Some of the specified drives cannot be used for configuration");
      }
      // Every drive has to be eligible when protection was asked for; one that is not, or that
      // cannot be queried, refuses the whole configuration.
      if (piWanted) {
        uint16_t eligible = 0;
        if (pd->isPDPIEligibile(&eligible) != 0) {
          spans.end();
          return refuse("");
        }
        if (eligible == 0) {
          std::snprintf(errMsg, sizeof errMsg, "PD Doesn't support %s.", words()->strObjPi);
          spans.end();
          return refuse(errMsg);
        }
      }
      span->add(pd);
    }
    spans.lists->add(building.release());
  }
  if (KeyValue *name = options.findKey(TOKEN_NAME, 0)) plan->setName(name->getValue().c_str());

  // The cap counts 512-byte blocks; the planner counts the drives' blocks.
  uint16_t blockSize = 512;
  userPdListListPtr_->get(0)->get(0)->getBlockSize(&blockSize);
  // Drives with 4096-byte blocks give a unit of 8, so a cap of 1600 blocks of 512 bytes becomes
  // 200 drive blocks. A block size below 512, 0 included, gives 1, which keeps the division below
  // from dividing by zero.
  const uint64_t unit = blockSize < 512 ? 1 : blockSize / 512;
  const uint64_t cap = maximumBlocks / unit;
  uint64_t largest = 0, size = 0, valid = 0;
  plan->getMaxVdSize(&largest);
  size = largest;
  // The cap is applied only for controllers with extended size support; for the others the size
  // stays at the largest the planner offers.
  if (adapter->isSupportExtendedSSCSize()) {
    // With nothing configured yet the whole cap is available, and the configured size need not be
    // queried.
    if (currentGb == 0) {
      size = std::min(largest, cap);
    } else {
      // With a cap of 1000 and 400 configured, at most 600 remain; with 1200 configured the
      // remainder is 0.
      uint64_t configured = 0;
      if (adapter->getCurrentConfigSSCSize(&configured) != 0) {
        spans.end();
        return refuse("Not able to read config information");
      }
      // What is configured already may exceed the cap: nothing is left then, never a wrap.
      if (configured != 0) size = std::min(largest, cap > configured ? cap - configured : 0);
    }
  }
  plan->setSize(size);
  // The planner may adjust the requested size, and the adjusted value is what gets committed. If
  // it gives no answer, the requested size stays.
  if (plan->getVdSize(&valid) == 0) plan->setSize(valid);
  plan->setCreateMode(1);

  int32_t status = static_cast<int32_t>(currentRaidManager->commitConfig(plan));
  appLog(AppLogLevel::INFO, "commitConfig returns %d", status);
  spans.end();
  // The id must be fetched before the plan is deleted. It serves only as proof that a drive was
  // created: without one the call fails even if the commit reported 0, and status 3 is used then.
  // The id object is owned here and freed.
  VdIdVki *id = nullptr;
  plan->getVdId(&id);
  delete unCfgdVdOnFreshPdPtr_;
  unCfgdVdOnFreshPdPtr_ = nullptr;
  if (id == nullptr) return setCmdStatus(status != 0 ? status : 3, "", true, false);
  delete id;
  return status;
}

// Runs the checks that need no plan first, then creates the cache drive through configSSSCD, and
// only then associates the drives named in the command. A failure while associating does not
// remove the cache drive already created.
int32_t AddVDCp::processcc(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::processcc");
  showDetailedStatus = true;
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  if (adapter == nullptr) {
    return setCmdStatus(kStatusSignedFailure, "", true, false);
  }
  KeyValueList options(*command);
  uint8_t available = 0, full = 0, pi = 0, writeBack = 0;
  adapter->getSSCSizeStatus(&available, &full);
  if (available == 0) return setCmdStatus(kStatusSignedFailure, "Swiftkeep is not supported", true, false);
  if (full != 0) return setCmdStatus(kStatusSignedFailure, "Maximum Swiftkeep size is already configured", true, false);
  uint32_t query = adapter->isPISupported(&pi);
  if (query != 0) return setCmdStatus(static_cast<int32_t>(query), "", true, false);
  if (options.getCount(TOKEN_PI) > 0 && pi == 0) {
    std::snprintf(errMsg, sizeof errMsg, "Controller does not support %s.", words()->strObjPi);
    return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
  }
  if (options.getCount(TOKEN_DG) == 0) return kStatusSignedFailure;
  adapter->isSSCWriteBackEnabled(&writeBack);
  // Write policy 0 is write-back, which needs the controller's support; other policies pass.
  if (writePolicy == 0 && writeBack == 0) {
    return setCmdStatus(kStatusSignedFailure, "Swiftkeep doesn't support WriteBack Mode", true, false);
  }
  if (allSSDs == 0) return setCmdStatus(kStatusSignedFailure, "Some of the PDs specified are not SSD", true, false);
  DiskGroup *group = nullptr;
  const uint32_t lookup = currentRaidManager->getDGForPdLists(userPdListListPtr_, &group, 255);
  appLog(AppLogLevel::INFO, "getDgFromPds returns %d", lookup);
  if (lookup != 0) return setCmdStatus(kStatusSignedFailure, "", true, false);
  // A null group with a successful lookup means that the drives belong to no disk group yet, so
  // the controller must allow a configuration on fresh drives. For drives of an existing group
  // this question is skipped.
  if (group == nullptr) {
    uint8_t allowed = 0, nonPi = 0;
    query = currentRaidManager->isConfigOnFreshPdAllowed(&allowed, &nonPi);
    appLog(AppLogLevel::INFO, "configAllowed returns %d", query);
    if (query != 0) return setCmdStatus(static_cast<int32_t>(query), "", true, false);
    if (allowed == 0) return setCmdStatus(11, "Configuration not allowed", true, false);
  }
  int32_t status = configSSSCD(controller, command);
  appLog(AppLogLevel::INFO, "configSSSCD returns %d", status);
  if (status == kNotExposed) return setCmdStatus(kNotExposed, "Failed while adding config to OS", true, false);
  if (status != 0) return setCmdStatus(status, "", true, false);

  if (options.getCount(TOKEN_OBJ_VD) > 0) {
    appLog(AppLogLevel::INFO, "Initializing RAID Manager");
    // The new cache drive has to be in the manager's snapshot before the list is taken, or
    // firstCacheVd could not find it.
    currentRaidManager->initialize();
    appLog(AppLogLevel::INFO, "Sorting VD List");
    ArrayList<VirtualDisk *> *vds = sortedVds();
    if (options.findKey(TOKEN_OBJ_VD, 0)->getIntValue() == TOKEN_OBJ_ALL) {
      uint8_t count = 0;
      currentRaidManager->getVdCount(&count);
      for (uint16_t i = 0; vds != nullptr && i < count && i < vds->getCount(); ++i) {
        VirtualDisk *vd = vds->get(i);
        // The cache drive is part of the same list and must not be associated with itself. The
        // first failure ends the loop, and drives associated before it stay associated.
        if (vd == nullptr || vd->isVdSSCD()) continue;
        status = associateVDToCachePool(controller, static_cast<uint8_t>(vdNumber(vd)));
        appLog(AppLogLevel::INFO, "associateVDToCachePool returns %d", status);
        if (status != 0) return setCmdStatus(status, "", true, false);
      }
    } else {
      VirtualDisk *cache = firstCacheVd(vds);
      // 255 stands for no cache drive found; enblDsblSSDCaching then refuses each drive with its
      // own message, so the command still reports a row for each.
      const uint8_t cacheTarget = cache != nullptr ? static_cast<uint8_t>(vdNumber(cache)) : 255;
      for (int32_t i = 0; i < options.getCount(TOKEN_OBJ_VD); ++i) {
        // Without the range test that follows, 300 would be narrowed to 44 and change a different
        // drive.
        const int32_t value = options.findKey(TOKEN_OBJ_VD, static_cast<uint32_t>(i))->getIntValue();
        // A number that names no target id is not taken as another one.
        const int32_t result = value < 0 || value > 255
                                   ? setCmdStatus(kStatusSignedFailure, words()->getString(29), true, false)
                                   : enblDsblSSDCaching(static_cast<uint8_t>(value), true, currentCpController,
                                                        cacheTarget);
        appLog(AppLogLevel::INFO, "enblDsblSSDCaching returns %d", result);
        json::Object row;
        // A failure that left no description gets a general text, so no failed row is without a
        // reason. The full number is put into the row separately, since buildPropertyRow gets only
        // its low eight bits.
        std::string text = result == 0 || !description->empty() ? *description : std::string();
        if (result != 0 && text.empty()) text = "Failed to enable SSD caching";
        buildPropertyRow(static_cast<uint8_t>(value), "SSDCaching", "On", result, text, row);
        row[words()->strVdObj] = json::Long(value);
        detailedStatus->Insert(row);
        status = result;
        // Each row is judged on its own: the next drive starts from a clean description.
        if (i + 1 < options.getCount(TOKEN_OBJ_VD)) setStatus(0, "");
      }
    }
  }
  return setCmdStatus(status, "", true, false);
}
