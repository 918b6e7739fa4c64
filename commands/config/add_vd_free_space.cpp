// add vd on the drives of an existing drive group: one virtual drive in a free segment of the
// group, planned with the free-space planner and committed through the RAID manager.
#include <cstdio>
#include <cstring>
#include <memory>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/config/add_vd_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/resource.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/array_space_info.h"
#include "model/disk_group.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/unconfigured_vd.h"
#include "model/vd_id.h"
#include "wire/vki/ctrl_mfc.h"
#include "wire/vki/vx_ctrl_info.h"

namespace {

// These leave the command as its status, next to codes passed on from queries. 3 covers a missing
// array or segment list, no usable segment, an occupied one, and a commit that returned no drive.
constexpr int32_t kInvalidArguments = 3;
constexpr int32_t kLevelConflict = 11;
constexpr int32_t kInvalidLevel = 30;

// Falls back to the shared instance, so messages can be fetched before a current resource has been
// set.
Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

// The segment lists of one creation, deleted on every way out.
struct Segments {
  // Both pointers start as null and are filled at different steps, so an early return may delete
  // lists that were not fetched yet.
  ~Segments() {
    Array::deleteSpaceList(all);
    Array::deleteSpaceList(usable);
  }
  ArrayList<ArraySpaceInfo *> *all = nullptr;
  ArrayList<ArraySpaceInfo *> *usable = nullptr;
};

// The segment a new virtual drive takes: the first free one (afterVd 255), or the one right
// behind the virtual drive afterVd, which must be free (*occupied otherwise).
ArraySpaceInfo *chooseSegment(ArrayList<ArraySpaceInfo *> *segments, uint8_t afterVd, bool *occupied) {
  *occupied = false;
  // With segments [VD 0, free, VD 1, VD 2], afterVd 255 and afterVd 0 both give index 1. afterVd 1
  // finds VD 2 behind it and sets occupied. afterVd 2 has nothing behind it and gives null with
  // occupied still false.
  const uint16_t n = segments->getCount();
  for (uint16_t i = 0; i < n; ++i) {
    ArraySpaceInfo *s = segments->get(i);
    if (s == nullptr) continue;
    if (afterVd == 255) {
      if (s->getVd() == nullptr) return s;
      continue;
    }
    // The bound on i + 1 also keeps the next line from reading past the end when the virtual drive
    // sits in the last segment.
    if (s->getVd() == nullptr || vdNumber(s->getVd()) != afterVd || i + 1 >= n) continue;
    ArraySpaceInfo *next = segments->get(static_cast<uint16_t>(i + 1));
    // A null entry behind the virtual drive counts as occupied, just like a segment that holds
    // one.
    if (next != nullptr && next->getVd() == nullptr) return next;
    *occupied = true;
    return nullptr;
  }
  return nullptr;
}

// The two lists come from different sources, the array and the planner, so segments are compared
// with isSame and not by pointer. A null list holds nothing.
bool listed(ArrayList<ArraySpaceInfo *> *segments, const ArraySpaceInfo *segment) {
  for (uint16_t i = 0; segments != nullptr && i < segments->getCount(); ++i) {
    if (segment->isSame(segments->get(i))) return true;
  }
  return false;
}

} // namespace

// Picks a segment, has the planner confirm it, loads the options into the plan and commits.
// sizeIndex selects both the size and the name option, and afterVd 255 means no position was asked
// for. On success *newVd receives the id and the caller then owns it; with a null newVd the id is
// deleted here.
int32_t AddVDCp::cfgOnFreeSpace(CpController *controller, DiskGroup *group, VdId **newVd,
                                uint8_t sizeIndex, uint8_t afterVd, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::cfgOnFreeSpace");
  if (command == nullptr) return kStatusSignedFailure;
  // Cleared before the other checks, so refusals from here on leave the caller with null and not
  // an old pointer.
  if (newVd != nullptr) *newVd = nullptr;
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  if (device == nullptr || group == nullptr || adapter == nullptr) {
    return setCmdStatus(kStatusSignedFailure, "", true, false);
  }
  KeyValueList options(*command);

  ArrayList<Array *> *arrays = nullptr;
  uint32_t query = group->getArrayList(&arrays);
  appLog(AppLogLevel::INFO, "getArrayList returns %d", query);
  if (query != 0) return setCmdStatus(static_cast<int32_t>(query), "", true, false);
  if (arrays == nullptr) {
    appLog(AppLogLevel::INFO, "arrayListP is NULL");
    return setCmdStatus(kInvalidArguments, "", true, false);
  }
  // Only the first array of the group is used, both for the segment list and later for the block
  // size.
  Array *array = arrays->getCount() > 0 ? arrays->get(0) : nullptr;
  if (array == nullptr) {
    appLog(AppLogLevel::INFO, "arrPtr is NULL");
    return setCmdStatus(kStatusSignedFailure, "", true, false);
  }
  // chosen points into segments.all, so this holder must live until the function returns, past
  // setFreeSpace and commitConfig.
  Segments segments;
  query = array->getSpaceInfoList(&segments.all);
  appLog(AppLogLevel::INFO, "getSpaceUsageInfo returns %d", query);
  if (query != 0) return setCmdStatus(static_cast<int32_t>(query), "", true, false);
  if (segments.all == nullptr) {
    appLog(AppLogLevel::INFO, "aSpInfoListPtr is NULL");
    return setCmdStatus(kInvalidArguments, "", true, false);
  }
  bool occupied = false;
  ArraySpaceInfo *chosen = chooseSegment(segments.all, afterVd, &occupied);
  // Has to come before the null test: chooseSegment returns null in this case too, and the
  // specific message would be lost.
  if (occupied) {
    std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(42));
    return setCmdStatus(kInvalidArguments, errMsg, true, false);
  }
  if (chosen == nullptr) {
    appLog(AppLogLevel::INFO, "aSpInfoPtr is NULL");
    return setCmdStatus(kInvalidArguments, "", true, false);
  }

  // A planner left from an earlier call is dropped first. plan is only a second name for the
  // member, so it must not be used after the member is deleted.
  delete unCfgdVdOnFreeSpPtr_;
  unCfgdVdOnFreeSpPtr_ = UnCfgdVdOnFreeSpOnPd::create(device, group);
  UnCfgdVdOnFreeSpOnPd *plan = unCfgdVdOnFreeSpPtr_;
  if (plan == nullptr) {
    appLog(AppLogLevel::INFO, "Failed to create UnCfgdVdOnFreeSpOnPd object");
    std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(2));
    return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
  }
  // Every refusal from here on drops the planner.
  auto refuse = [this](int32_t status, const char *message) {
    // The member is set to null after the delete because the next call deletes it again at its
    // start.
    delete unCfgdVdOnFreeSpPtr_;
    unCfgdVdOnFreeSpPtr_ = nullptr;
    return setCmdStatus(status, message, true, false);
  };
  if (plan->getFreeSpaceList(&segments.usable) != 0 || segments.usable == nullptr) {
    appLog(AppLogLevel::INFO, "arrSpInfoLstPtr is NULL");
    return refuse(kInvalidArguments, "");
  }
  // A segment that is free in the array's list is not enough; the planner must offer it as well,
  // or the command ends with status 3.
  if (!listed(segments.usable, chosen)) {
    appLog(AppLogLevel::INFO, "Span Index is not valid");
    return refuse(kInvalidArguments, "");
  }
  ArrayList<uint8_t> *levels = nullptr;
  plan->getValidRaidLevels(&levels, 0);
  // Takes over the list at once, so each return below frees it.
  std::unique_ptr<ArrayList<uint8_t>> ownedLevels(levels);
  if (levels == nullptr) {
    appLog(AppLogLevel::INFO, "getConfigurableRaidLevelList return NULL");
    return refuse(kInvalidLevel, "Invalid RAID level");
  }
  bool levelListed = false;
  // An empty list leaves levelListed false and is refused as a conflict (11), while a missing list
  // was already refused above as an invalid level (30).
  for (uint16_t i = 0; i < levels->getCount(); ++i) levelListed = levelListed || levels->get(i) == raidLevel;
  if (!levelListed) {
    appLog(AppLogLevel::INFO, "User Raidlevel is not in the rlListPtr ");
    return refuse(kLevelConflict, "some of the CFG resources conflict with each other or the current config.");
  }
  plan->setFreeSpace(chosen);
  // A virtual drive added to a group keeps the group's security.
  uint8_t groupSecure = 0;
  plan->getCreateOption(&groupSecure);
  // Both sides are reduced to 0 or 1 before they are compared, so an option given twice still
  // matches a secured group. A mismatch is refused in both directions: encryption asked for on an
  // unsecured group, and left out on a secured one.
  if ((options.getCount(TOKEN_SED) > 0 ? 1 : 0) != (groupSecure != 0 ? 1 : 0)) {
    return refuse(kStatusSignedFailure, "Encryption type missmatch");
  }

  VX_MFC_DEFAULTS mfc = {};
  if (adapter->copyMfcDefaults(&mfc) != 0) {
    return refuse(kStatusSignedFailure, "Failed to read MFC default data from Controller");
  }
  // A failed read leaves the record zeroed: no per-drive power savings, no SCSI unmap.
  uint8_t info[sizeof(VX_CTRL_INFO)] = {};
  getCtrlInfo(controller, info);
  VX_CTRL_INFO record;
  // Copying the bytes into a real record avoids reading the structure through a byte buffer that
  // may not be aligned for it.
  std::memcpy(&record, info, sizeof record);
  uint8_t power = 0;
  int32_t status = powerSavingsLevel(mfc, record.ld_operations, &power);
  if (status != 0) {
    // powerSavingsLevel has already reported its refusal with its own text. Going through refuse
    // would call setCmdStatus again, so only the planner is dropped here.
    delete unCfgdVdOnFreeSpPtr_;
    unCfgdVdOnFreeSpPtr_ = nullptr;
    return status;
  }
  plan->setPowerSavings(power);
  plan->setPrl(raidLevel);
  status = applyPlanOptions(plan, adapter, command, record.ld_operations,
                            "Controller does not support ForceEmulation  on Drives ");
  if (status != 0) {
    delete unCfgdVdOnFreeSpPtr_;
    unCfgdVdOnFreeSpPtr_ = nullptr;
    return status;
  }
  // A non-zero value is itself the status to return, not just a flag.
  if (stripSizeErr != 0) return refuse(stripSizeErr, "Invalid strip size");
  ArrayList<PhysicalDevice *> *members = nullptr;
  uint16_t blockSize = 0;
  // If no member drive can be read, blockSize stays 0. requestedSize accepts that and counts one
  // 512-byte block per unit.
  if (array->getPdList(&members) == 0 && members != nullptr && members->getCount() > 0 &&
      members->get(0) != nullptr) {
    members->get(0)->getBlockSize(&blockSize);
  }
  // 255 means no strip size was given, and the planner keeps its own. The policies below use the
  // same mark.
  if (stripCode != 255) plan->setStripSize(stripCode);

  uint64_t largest = 0, size = 0, valid = 0;
  plan->getMaxVdSize(&largest);
  appLog(AppLogLevel::INFO, "vdSizeAvailable is %d ", static_cast<int>(largest));
  status = requestedSize(command, sizeIndex, largest, blockSize, &size);
  if (status != 0) {
    delete unCfgdVdOnFreeSpPtr_;
    unCfgdVdOnFreeSpPtr_ = nullptr;
    return status;
  }
  plan->setCreateMode(0);
  KeyValue *name = options.findKey(TOKEN_NAME, sizeIndex);
  plan->setName(name != nullptr ? name->getValue().c_str() : "");
  plan->setSize(size);
  // The size goes in first, then the planner is asked for the valid size it makes of it, and that
  // replaces the request. If the question fails, the requested size stays.
  if (plan->getVdSize(&valid) == 0) plan->setSize(valid);

  if (writePolicy != 255) plan->setWritePolicy(writePolicy);
  if (readPolicy != 255) plan->setReadPolicy(readPolicy);
  plan->setIoPolicy(ioPolicy);
  if (pdCachePolicy != 255) plan->setDiskCachePolicy(pdCachePolicy);
  if (forceWriteBack != 255) plan->setWrCacheOnBadBbu(forceWriteBack);
  plan->setPropertyFlag(exclusiveAccess);
  uint8_t blockSsdCache = 0;
  if ((query = adapter->isBlockSSDWriteCacheChange(&blockSsdCache)) != 0) {
    return refuse(static_cast<int32_t>(query), "Failed to get the Controller properties.");
  }
  // Must follow the setDiskCachePolicy call above, because it overrides the user's choice when the
  // controller blocks the SSD write cache and SSDs are involved.
  if (oemId != 7 && oemId != 9 && blockSsdCache != 0 && anySSD != 0) plan->setDiskCachePolicy(0);
  if (options.getCount(TOKEN_HOTSPARE) > 0 && spareCount == 0) {
    // The list belongs to the planner and is only lent to validatenCreateSpareList through the
    // member. It is set back to null right after, since the planner is deleted further down.
    spareListPtr = plan->getSpareList();
    status = validatenCreateSpareList(controller, command, blockSize);
    spareListPtr = nullptr;
    if (status != 0) {
      delete unCfgdVdOnFreeSpPtr_;
      unCfgdVdOnFreeSpPtr_ = nullptr;
      return status;
    }
    plan->setSpareCount(spareCount);
  }

  status = static_cast<int32_t>(currentRaidManager->commitConfig(plan));
  appLog(AppLogLevel::INFO, "commitConfig returns %d", status);
  VdIdVki *id = nullptr;
  // The id has to be fetched before the planner is deleted. It is separate from the planner and
  // must be deleted or handed on below, even after a failed commit.
  plan->getVdId(&id);
  delete unCfgdVdOnFreeSpPtr_;
  unCfgdVdOnFreeSpPtr_ = nullptr;
  if (status != 0) {
    delete id;
    id = nullptr;
  } else if (id == nullptr) {
    status = kInvalidArguments;  // a commit that answered success without a drive
  }
  // id is null after any failure above, so the cache pool step runs only for a drive that was
  // really made. If it fails, the drive stays and its id still goes to the caller; only the status
  // changes.
  if (id != nullptr && options.getCount(TOKEN_CACHEVD) > 0 &&
      associateVDToCachePool(controller, id->getTargetId()) != 0) {
    status = kStatusFollowUpFailed;
    std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(33));
    setCmdStatus(status, errMsg, true, false);
  }
  if (newVd != nullptr) {
    *newVd = id;
  } else {
    delete id;
  }
  return setCmdStatus(status, "", true, false);
}
