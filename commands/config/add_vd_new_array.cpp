// add vd on unconfigured drives: one virtual drive on a new drive group, planned with the
// fresh-drive planner and committed through the RAID manager.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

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
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/unconfigured_vd.h"
#include "model/vd_id.h"
#include "wire/vki/ctrl_mfc.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/vx_ctrl_info.h"

namespace {

constexpr int32_t kUnsupportedLevel = 30;
constexpr int32_t kInsufficientSpace = 13;
constexpr uint8_t kPowerNotGiven = 25;
// Bits tested in ld_operations: 4096, 8192 and 1048576. In a record left zeroed all three are
// missing, so the features count as unsupported.
constexpr uint32_t kLdPowerSavings = 1u << 12;  // VX_CTRL_INFO.ld_operations
constexpr uint32_t kLdPowerMaxCache = 1u << 13;
constexpr uint32_t kLdScsiUnmap = 1u << 20;

Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

// A null list contains nothing, so a missing level list leads to a refusal and not a crash.
bool contains(const ArrayList<unsigned char> *list, uint8_t code) {
  for (uint16_t i = 0; list != nullptr && i < list->getCount(); ++i) {
    if (list->get(i) == code) return true;
  }
  return false;
}

} // namespace

// Checks the requested power level against the controller's abilities and defaults, then maps it
// to the level the plan gets. *level is written only on success. With the max-cache bit set, 2
// stays 2; without it, 2 becomes 6. A level that was not given (25) becomes 0.
int32_t AddVDCp::powerSavingsLevel(const VX_MFC_DEFAULTS &mfc, uint32_t ldOperations, uint8_t *level) {
  uint8_t p = powerSaveLevel;
  const bool given = p == 0 || p == 1 || p == 2 || p == 6 || p == 254;
  // 25 is not among the listed values, so a command that asks for no level passes on a controller
  // without power savings.
  if ((ldOperations & kLdPowerSavings) == 0 && given) {
    std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(40));
    return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
  }
  // 255 has bit 0x8 set too, so it is excluded first and sets no restriction. A value such as 0x0C
  // passes that test, has the bit, and refuses any level the user gave.
  if (mfc.power_saving_options != 255 && (mfc.power_saving_options & 0x8u) != 0 && p != kPowerNotGiven) {
    std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(41));
    return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
  }
  if ((ldOperations & kLdPowerMaxCache) == 0 && p == 6) {
    return setCmdStatus(kStatusSignedFailure, "Invalid power savings level input", true, false);
  }
  // Has to come after the check above. Swapped, the 6 put in here for a valid 2 would be refused
  // as invalid input.
  if ((ldOperations & kLdPowerMaxCache) == 0 && p == 2) p = 6;
  if (p == kPowerNotGiven) p = 0;
  *level = p;
  return 0;
}

// Turns the size option at the given index into drive blocks, the unit of largest and *size. With
// 4096-byte blocks the unit is 8, so a request of 80000 blocks of 512 bytes becomes 10000. *size
// is written only when 0 is returned.
int32_t AddVDCp::requestedSize(CmdObject *command, uint8_t index, uint64_t largest,
                               uint16_t blockSize, uint64_t *size) {
  KeyValue *option = KeyValueList(*command).findKey(TOKEN_SIZE, index);
  // Sizes count 512-byte blocks; a drive block below 512 bytes is counted as one of them, so
  // that no division by a zero unit is made.
  const uint64_t unit = blockSize < 512 ? 1 : blockSize / 512;
  if (option == nullptr) {
    *size = largest;
    return 0;
  }
  if (option->getValue() == "REMAINING") {
    // The text takes the size it stood for, in 512-byte blocks as every size option counts.
    char text[24];
    // Converts back from drive blocks: largest 1000 with unit 8 is written as "8000". A 64-bit
    // number has at most 20 digits, so 24 characters are enough.
    std::snprintf(text, sizeof text, "%" PRIu64, largest * unit);
    option->getValueRef() = text;
    *size = largest;
    return 0;
  }
  // Zero and negative numbers both become 0, which skips the raise to 1 below and is handed on as
  // size 0.
  const int64_t blocks = option->getInt64Value();
  uint64_t value = blocks > 0 ? static_cast<uint64_t>(blocks) : 0;
  // A request below one drive block is still a request: the planner raises it to its
  // smallest size rather than the whole space being taken.
  if (value != 0) value = std::max<uint64_t>(1, value / unit);
  if (value > largest) return setCmdStatus(kInsufficientSpace, "Insufficient space.", true, false);
  *size = value;
  return 0;
}

// Applies the options that both creation paths share, emulation, cache bypass, PI and unmap,
// through the planners' common base. The caller supplies the text for refused force emulation
// because the two paths word it differently. A refusal leaves earlier settings in the plan, so a
// plan must not be committed after a non-zero return.
int32_t AddVDCp::applyPlanOptions(UnConfiguredVd *plan, Adapter *adapter, CmdObject *command,
                                  uint32_t ldOperations, const char *forceEmulationText) {
  KeyValueList options(*command);
  if (KeyValue *emulation = options.findKey(TOKEN_EMULATION_TYPE, 0)) {
    const int32_t e = emulation->getIntValue();
    uint8_t flag = 0;
    // Type 2 needs force emulation, every other type needs support for emulated drives. A failed
    // query counts as no support.
    if (e == 2 && (adapter->isForceEmulationSupported(&flag) != 0 || flag == 0)) {
      return setCmdStatus(kStatusSignedFailure, forceEmulationText, true, false);
    }
    if (e != 2 && (adapter->isSupportEmulatedDrives(&flag) != 0 || flag == 0)) {
      return setCmdStatus(kStatusSignedFailure, "Controller does not support Emulated Drives ", true, false);
    }
    // Runs after the support checks, so type 5 on a controller without emulated drives gets the
    // support message, not the range. Past this line the cast to uint8_t only sees 0, 1 or 2.
    if (e < 0 || e > 2) return setCmdStatus(kStatusSignedFailure, "Valid range for EmulationType is from 0 to 2", true, false);
    plan->setForceEmulation(static_cast<uint8_t>(e));
  }
  if (options.getCount(TOKEN_CACHEBYPASSSIZE) > 0) {
    plan->setCacheBypass(static_cast<uint8_t>(cacheBypassSize), static_cast<uint8_t>(cacheBypassMode));
  }
  plan->setLdFlags(options.getCount(TOKEN_PI) > 0 ? 8 : 0);
  const bool unmap = options.getCount(TOKEN_UNMAP) > 0;
  // Missing support matters only when unmap was asked for; without the option the plan is set to 0
  // and the command goes on.
  if (unmap && (ldOperations & kLdScsiUnmap) == 0) {
    return setCmdStatus(kStatusSignedFailure, "Controller does not support SCSI unmap ", true, false);
  }
  plan->setScsiUnmap(unmap ? 1 : 0);
  return 0;
}

// Each inner list of userPdListListPtr_ becomes one span of a new drive group. The method checks
// level and drive counts, copies the drives into the planner's span lists, loads the options,
// settles the size, spins the drives up and commits. On return *newVd holds an id the caller owns,
// or null; with a null newVd the id is deleted here.
int32_t AddVDCp::cfgOnNewArray(CpController *controller, VdId **newVd, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::cfgOnNewArray");
  if (newVd != nullptr) *newVd = nullptr;
  KeyValueList options(*command);
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  // The empty list is refused here because the first array is read without a check further down.
  if (device == nullptr || adapter == nullptr || userPdListListPtr_ == nullptr ||
      userPdListListPtr_->getCount() == 0) {
    return setCmdStatus(kStatusSignedFailure, "", true, false);
  }
  const bool piWanted = options.getCount(TOKEN_PI) > 0;
  ArrayList<unsigned char> *supported = nullptr;
  uint8_t piSupported = 0;
  uint32_t query = adapter->getSupportedRaidLevels(&supported);
  // Takes over the list before the query result is looked at, so the error return frees it too.
  std::unique_ptr<ArrayList<unsigned char>> ownedLevels(supported);
  if (query != 0) return setCmdStatus(static_cast<int32_t>(query), "", true, false);
  if ((query = adapter->isPISupported(&piSupported)) != 0) return setCmdStatus(static_cast<int32_t>(query), "", true, false);
  if (piWanted && piSupported == 0) {
    std::snprintf(errMsg, sizeof errMsg, "Controller does not support %s.", words()->strObjPi);
    return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
  }
  // First of two level checks: this one asks what the controller supports at all, the later one
  // what the planner can build now.
  if (!contains(supported, raidLevel)) return setCmdStatus(kUnsupportedLevel, "Un-supported RAID level.", true, false);
  const uint16_t n = userPdListListPtr_->get(0)->getCount();

  // Many refusals below return with the planner still in the member; it is then released here by
  // the next call.
  delete unCfgdVdOnFreshPdPtr_;
  unCfgdVdOnFreshPdPtr_ = UnCfgdVdOnFreshPd::create(device);
  UnCfgdVdOnFreshPd *plan = unCfgdVdOnFreshPdPtr_;
  if (plan == nullptr) return setCmdStatus(kStatusSignedFailure, "Cannot create configuration with current raid settings.", true, false);
  ArrayList<PhysicalDevice *> *configurable = nullptr;
  plan->getConfigurablePdList(&configurable);
  ArrayList<uint8_t> *possible = nullptr;
  query = plan->getValidRaidLevels(&possible, 0);
  std::unique_ptr<ArrayList<uint8_t>> ownedPossible(possible);
  if (query != 0 || possible == nullptr || !contains(possible, raidLevel)) {
    // The planner goes first, then the reason is chosen: a failed query passes on its own code, a
    // missing list gives 30, and a level outside the list gets the general message.
    delete unCfgdVdOnFreshPdPtr_;
    unCfgdVdOnFreshPdPtr_ = nullptr;
    if (query != 0) return setCmdStatus(static_cast<int32_t>(query), "", true, false);
    if (possible == nullptr) return setCmdStatus(kUnsupportedLevel, "", true, false);
    return handleOuput(kStatusSignedFailure, "Operation not possible for the RAID level/Drives specified.");
  }
  plan->setPrl(raidLevel);
  uint8_t minPerSpan = 0, maxPerSpan = 0;
  query = adapter->getMinPdPerSpan(&minPerSpan, raidLevel);
  appLog(AppLogLevel::INFO, "getMinPdPerSpan return code is %d minPdPerSpan is %d for raidlevel %d ", query, minPerSpan, raidLevel);
  if (query != 0) return static_cast<int32_t>(query);
  query = adapter->getMaxPdPerSpan(&maxPerSpan, raidLevel);
  appLog(AppLogLevel::INFO, "getMaxPdPerSpan return code is %d maxPdPerSpan is %d for raidlevel %d", query, maxPerSpan, raidLevel);
  if (query != 0) return static_cast<int32_t>(query);
  // Every array is a span of the level, not only the first.
  for (uint16_t a = 0; a < userPdListListPtr_->getCount(); ++a) {
    const uint16_t drives = userPdListListPtr_->get(a)->getCount();
    // With a minimum of 3 and a maximum of 32, an array of 2 drives is refused with "Cannot create
    // configuration with 2 drives". Both limits themselves are allowed.
    if (drives > maxPerSpan || drives < minPerSpan) {
      char text[150];
      std::snprintf(text, sizeof text, "Cannot create configuration with %d drives", drives);
      return setCmdStatus(kStatusSignedFailure, text, true, false);
    }
  }
  // n is the first array's drive count. The loop above held it to maxPerSpan, a uint8_t, so the
  // cast loses nothing.
  plan->setPdPerSpan(static_cast<uint8_t>(n));
  PlannerSpanLists spans(plan);
  if (spans.lists == nullptr) return setCmdStatus(kStatusSignedFailure, "", true, false);
  const bool secure = options.getCount(TOKEN_SED) > 0;
  const bool force = options.getCount(TOKEN_FORCE) > 0;

  // One block size for the whole drive: the first array's first drive's.
  uint16_t reference = 0;
  for (uint16_t a = 0; a < userPdListListPtr_->getCount(); ++a) {
    ArrayList<PhysicalDevice *> *array = userPdListListPtr_->get(a);
    // The count is tested before get(0) is touched. The reference size is read on the first array
    // only, as the a == 0 test stops the call for the others.
    if (array->getCount() == 0 || (a == 0 && array->get(0)->getBlockSize(&reference) != 0)) {
      return setCmdStatus(kStatusSignedFailure, "Invalid PDs specified", true, false);
    }
    auto *span = new (std::nothrow) ArrayList<PhysicalDevice *>(4);
    if (span == nullptr) return setCmdStatus(kStatusSignedFailure, "", true, false);
    // Owns the span while it is being filled, so the returns inside the drive loop free it.
    // release() further down gives it to the planner's lists.
    std::unique_ptr<ArrayList<PhysicalDevice *>> building(span);
    for (uint16_t k = 0; k < array->getCount(); ++k) {
      PhysicalDevice *pd = array->get(k);
      uint16_t secured = 0, blockSize = 0, eligible = 0;
      pd->getPDSecuredState(&secured);
      pd->getBlockSize(&blockSize);
      // Every drive of every array is compared with the reference, so a 512-byte drive next to a
      // 4096-byte one is refused wherever it stands.
      if (blockSize != reference) {
        return setCmdStatus(kStatusSignedFailure, "Cannot create configuration with drives of different block size.", true, false);
      }
      // A block of fewer than 512 bytes counts no whole sector: such a drive takes no part.
      if (blockSize < 512) {
        std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(23));
        return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
      }
      // A failed query counts as not capable. Eligibility is asked only when PI was requested.
      if (piWanted && (pd->isPDPIEligibile(&eligible) != 0 || eligible == 0)) {
        std::snprintf(errMsg, sizeof errMsg, "One or more drives are not %s capable.", words()->strObjPi);
        return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
      }
      if (!plan->isPdMixAllowed(pd) || !plan->isDriveSetValid(pd)) {
        return setCmdStatus(kStatusSignedFailure, "Invalid PDs specified", true, false);
      }
      // A drive that is already secured is accepted only if the command asks for encryption or
      // carries the force option.
      if (secured == 1 && !secure && !force) {
        std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(39));
        return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
      }
      // Only the pointer is copied, so the same drive object now stands in both the user's list
      // and the span.
      span->add(pd);
    }
    spans.lists->add(building.release());
  }
  // Compares the span lists with the arrays the user gave, so a group with more or fewer spans
  // than asked for is not committed.
  if (spans.lists->getCount() != userPdListListPtr_->getCount()) {
    return setCmdStatus(kStatusSignedFailure, "Some of the specified drives cannot be used for configuration", true, false);
  }
  if (stripSizeErr != 0) return setCmdStatus(stripSizeErr, "Un-supported strip size", true, false);
  // get(0) is valid because the loop above refused empty arrays, and all drives share one block
  // size by now, so this drive speaks for the whole group.
  ArrayList<PhysicalDevice *> *last = userPdListListPtr_->get(static_cast<uint16_t>(userPdListListPtr_->getCount() - 1));
  uint16_t blockSize = 0;
  last->get(0)->getBlockSize(&blockSize);

  if (stripCode != 255) plan->setStripSize(stripCode);
  plan->setWritePolicy(writePolicy);
  plan->setReadPolicy(readPolicy);
  plan->setIoPolicy(ioPolicy);
  plan->setWrCacheOnBadBbu(forceWriteBack);
  plan->setDiskCachePolicy(pdCachePolicy);
  // The index lives in the object and goes up by one whether or not a name was found. Repeated
  // calls, as in processR0each, therefore look for names 0, 1, 2 and so on.
  if (KeyValue *name = options.findKey(TOKEN_NAME, vdNameIndex)) plan->setName(name->getValue().c_str());
  ++vdNameIndex;
  plan->setPropertyFlag(exclusiveAccess);
  uint8_t blockSsdCache = 0;
  if ((query = adapter->isBlockSSDWriteCacheChange(&blockSsdCache)) != 0) {
    return setCmdStatus(static_cast<int32_t>(query), "Failed to get the Controller properties.", true, false);
  }
  // Comes after the user's drive cache policy was set, since it has to override it.
  if (blockSsdCache != 0 && oemId != 7 && oemId != 9 && anySSD != 0) plan->setDiskCachePolicy(0);
  plan->setCreateOption(secure ? 1 : 0);

  uint64_t largest = 0, size = 0, valid = 0;
  // Asked only now because the answer has to reflect the spans, level and strip size already in
  // the plan.
  if (plan->getMaxVdSize(&largest) != 0) return setCmdStatus(kStatusSignedFailure, "Invalid number of drives specified", true, false);
  // Index 0: this path reads the first size option, while the free-space path takes the index from
  // its caller.
  int32_t status = requestedSize(command, 0, largest, blockSize, &size);
  if (status != 0) return status;
  plan->setSize(size);
  if ((query = plan->getVdSize(&valid)) != 0) return setCmdStatus(static_cast<int32_t>(query), "", true, false);
  // The planner's valid size replaces the requested one. Unlike on the free-space path, a failed
  // getVdSize ends the command.
  plan->setSize(valid);
  appLog(AppLogLevel::INFO, "VdSize user given is %d and valid VdSize is %d", static_cast<int>(size), static_cast<int>(valid));

  VX_MFC_DEFAULTS mfc = {};
  if (adapter->copyMfcDefaults(&mfc) != 0) {
    return setCmdStatus(kStatusSignedFailure, "Failed to read MFC default data from Controller", true, false);
  }
  uint8_t info[sizeof(VX_CTRL_INFO)] = {};
  getCtrlInfo(controller, info);
  VX_CTRL_INFO record;
  std::memcpy(&record, info, sizeof record);
  uint8_t power = 0;
  if ((status = powerSavingsLevel(mfc, record.ld_operations, &power)) != 0) return status;
  plan->setPowerSavings(power);

  status = applyPlanOptions(plan, adapter, command, record.ld_operations,
                            "Controller does not support ForceEmulation on Drives ");
  if (status != 0) return status;
  // spareListPtr points into the planner and is set back to null after the commit, once the
  // planner is gone.
  if (options.getCount(TOKEN_HOTSPARE) > 0 && spareCount == 0) {
    spareListPtr = plan->getSpareList();
    if ((status = validatenCreateSpareList(controller, command, blockSize)) != 0) return status;
    plan->setSpareCount(spareCount);
  }
  // Every refusal is behind: the drives come up only for a configuration that is written.
  status = SpinUpDrives(userPdListListPtr_);
  appLog(AppLogLevel::INFO, "SpinUpDrives return code is %d", status);
  if (status != 0) return status;

  status = static_cast<int32_t>(currentRaidManager->commitConfig(plan));
  appLog(AppLogLevel::INFO, "commitConfig returns %d", status);
  VdIdVki *id = nullptr;
  // Read while the planner still exists; the id outlives it and is either handed to the caller or
  // deleted.
  plan->getVdId(&id);
  if (newVd != nullptr) {
    *newVd = id;
  } else {
    delete id;
  }
  // The span lists are ended before the planner they were opened on is deleted, so this order has
  // to stay.
  spans.end();
  delete unCfgdVdOnFreshPdPtr_;
  unCfgdVdOnFreshPdPtr_ = nullptr;
  spareListPtr = nullptr;
  // A failed commit keeps its own status; a commit that answered success without a drive is
  // no success.
  if (status == 0 && newVd != nullptr && *newVd == nullptr) status = kFwInvalidArguments;
  // *newVd can be used here: a null id with status 0 was turned into a failure just above.
  if (status == 0 && newVd != nullptr && options.getCount(TOKEN_CACHEVD) > 0) {
    const int32_t associated = associateVDToCachePool(controller, (*newVd)->getTargetId());
    appLog(AppLogLevel::INFO, "associateVDToCachePool returns %d", associated);
    // The drive stays; the association's refusal is the description.
    if (associated != 0) return setCmdStatus(kStatusFollowUpFailed, "", true, false);
  }
  return setCmdStatus(status, "", true, false);
}
