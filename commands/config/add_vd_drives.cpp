// The drives of add vd: the arrays of the command's drive list (an enhanced RAID 1 laid out by
// the firmware), their spin-up, and the dedicated spares that follow them in the list.
#include <cstring>
#include <new>
#include <vector>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/config/add_vd_cp.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/resource.h"
#include "core/status.h"
#include "core/system.h"
#include "dispatch/cp_controller.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_info.h"

namespace {

// Returned without setting a description when an array ends up with fewer drives than pdPerArray,
// whether the list ran out or no drive answered at an address.
constexpr int32_t kTooFewDrives = 12; // "device does not exist"
constexpr uint32_t kPowerUpdateRunning = 85;
constexpr uint32_t kOtherPowerUpdateRunning = 86;
// Counts every call, the first included, so at most nine pauses come between ten tries.
constexpr int kMaxSpinUpTries = 10;
constexpr uint32_t kSpinUpRetrySeconds = 1;

// VX_LD_SPAN_LIST: u32 size 2n + 26, u32 span count, u8 drives of spans 0-7, then the drive-id
// list (u32 size 2n + 10, u32 count n, two reserved bytes, u16 device ids).
constexpr uint32_t kSpanListIds = 26;
// One byte per span, so spans 0-7 fill offsets 8 to 15 and the drive-id list starts right behind
// them at 16.
constexpr uint32_t kSpanListDepths = 8;
constexpr uint32_t kSpanListDrives = 16;

// Message strings come from the resource in use, with the shared instance as the fallback when
// none is set.
Resource *words() { return currentResource != nullptr ? currentResource : Resource::getInstance(); }

bool isShielded(uint16_t state) {
  return state == VX_PD_STATE_UNCONFIGURED_SHIELDED || state == VX_PD_STATE_HOT_SPARE_SHIELDED ||
         state == VX_PD_STATE_CONFIGURED_SHIELDED;
}

// Copies the bytes instead of casting the pointer, since a position inside a byte buffer need not
// be aligned for a 32-bit read. The value is taken in the host's byte order.
uint32_t readU32(const uint8_t *at) {
  uint32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

} // namespace

// Cuts the flat drive list into arrayCount arrays of pdPerArray drives, then lets the firmware
// regroup them when an enhanced RAID 1 applies. The arrays stay in userPdListListPtr_ even after a
// refusal, and the next call frees them. Some failures return a bare status, others go through
// setCmdStatus.
int32_t AddVDCp::createUserPdList(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::createUserPdList");
  Adapter *adapter = kit::adapterOf(currentRaidManager);
  if (adapter == nullptr) {
    return kStatusSignedFailure;
  }
  appLog(AppLogLevel::INFO, "Cleaning up the existing UserPdList");
  freePdListList(userPdListListPtr_);
  // Cleared at once, because the returns that follow would otherwise leave the member pointing at
  // the freed lists.
  userPdListListPtr_ = nullptr;
  allSSDs = 0;
  anySSD = 0;
  std::memset(errMsg, 0, sizeof errMsg);
  KeyValueList options(*command);
  if (options.getCount(TOKEN_DG) == 0) return kStatusSignedFailure;

  userPdListListPtr_ = new (std::nothrow) PdListList(4);
  if (userPdListListPtr_ == nullptr) {
    appLog(AppLogLevel::INFO, "userPdListPtr is NULL");
    return kStatusSignedFailure;
  }
  bool everyDriveSsd = true;
  // Runs on across the arrays instead of restarting: with arrayCount 2 and pdPerArray 3, the first
  // array takes positions 0 to 2 and the second 3 to 5.
  int32_t next = 0;
  for (int32_t a = 0; a < arrayCount; ++a) {
    auto *array = new (std::nothrow) ArrayList<PhysicalDevice *>(4);
    if (array == nullptr) return kStatusSignedFailure;
    // Added before it is filled, so the member owns the array on every return below.
    userPdListListPtr_->add(array);
    KeyValue *first = options.findKey(TOKEN_OBJ_PD, 0);
    // Arrays are cut by position from named drives, so a list that starts with the "all" token is
    // refused.
    if (first != nullptr && first->getIntValue() == TOKEN_OBJ_ALL) {
      std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(22));
      return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
    }
    uint16_t ssds = 0;
    for (int32_t k = 0; k < pdPerArray; ++k, ++next) {
      PdAddress address;
      if (!driveAddress(command, next, &address)) break;
      appLog(AppLogLevel::INFO, "EnclDevId is %d and Slot number is %d", address.enclDeviceId, address.slot);
      const int32_t resolved = validateEnclId(controller, &address.enclDeviceId);
      if (resolved != 0) {
        appLog(AppLogLevel::INFO, "EnclId validation failed with %d", resolved);
        return resolved;
      }
      PhysicalDevice *pd = getPdByPdId(address);
      // Leaves the array short, which the count check after the loop turns into kTooFewDrives.
      if (pd == nullptr) break;
      uint8_t type = 0;
      uint16_t state = 0;
      // A drive whose media type cannot be read counts as not solid state, which keeps allSSDs at
      // 0.
      if (pd->getPhyDeviceType(&type) == 0 && type == VX_PD_MEDIA_SOLID_STATE) ++ssds;
      pd->getFwState(&state);
      appLog(AppLogLevel::INFO, "PD FW state is %d", state);
      if (isShielded(state)) {
        std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(23));
        return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
      }
      array->add(pd);
    }
    if (array->getCount() < pdPerArray) {
      appLog(AppLogLevel::INFO, "Mismatch between user given drive count %d and valid drive count %d",
             pdPerArray, array->getCount());
      return kTooFewDrives;
    }
    if (ssds != 0) anySSD = 1;
    // One mixed or non-SSD array makes this false for good, while anySSD needs only a single SSD
    // in one array.
    everyDriveSsd = everyDriveSsd && ssds == array->getCount();
  }
  // Every drive of every array, not only those of the last one.
  allSSDs = everyDriveSsd && arrayCount > 0 ? 1 : 0;
  appLog(AppLogLevel::INFO, "Values of anySSD is %d allSSDs is %d", anySSD, allSSDs);

  // The drives in command order, without array borders. Index i here matches ids[i] and taken[i]
  // below.
  std::vector<PhysicalDevice *> flat;
  for (uint16_t a = 0; a < userPdListListPtr_->getCount(); ++a) {
    for (uint16_t k = 0; k < userPdListListPtr_->get(a)->getCount(); ++k) {
      flat.push_back(userPdListListPtr_->get(a)->get(k));
    }
  }
  // Other levels, and mirrors of one or two drives, keep the arrays as the command gave them.
  if (!(raidLevel == 1 || raidLevel == 0x20) || flat.size() <= 2) return 0;
  uint8_t enhanced = 0;
  const uint32_t query = adapter->isEnhancedRaid1Esupported(&enhanced);
  appLog(AppLogLevel::INFO, "Values of isEnhRaid1ESupported is %d retCode is %d", enhanced, query);
  // A failed query is treated like a missing feature: the arrays stay as they are and the command
  // goes on.
  if (query != 0 || enhanced == 0) return 0;

  const uint32_t n = static_cast<uint32_t>(flat.size());
  // From here the settings describe one array of all n drives, while the list built below may hold
  // several spans.
  pdPerArray = static_cast<int32_t>(n);
  arrayCount = 1;
  std::vector<uint8_t> record(2 * n + kSpanListIds, 0);
  std::vector<uint16_t> ids(n);
  // For 4 drives the whole record is 34 bytes and the nested list 18, which is 34 less the 16
  // bytes before it.
  const uint32_t size = 2 * n + kSpanListIds, listSize = 2 * n + 10;
  std::memcpy(&record[0], &size, 4);
  std::memcpy(&record[kSpanListDrives], &listSize, 4);
  std::memcpy(&record[kSpanListDrives + 4], &n, 4);
  for (uint32_t i = 0; i < n; ++i) {
    flat[i]->getDeviceId(&ids[i]);
    std::memcpy(&record[kSpanListIds + 2 * i], &ids[i], 2);
  }
  // The reply is read back from record itself, so the request and the answer share this memory.
  uint8_t *buffer = record.data();
  uint32_t status = adapter->getLDSpanList(&buffer);
  if (status != 0) return static_cast<int32_t>(status);
  // The firmware's answer is checked before it is read: at most 8 spans, each drive sent once.
  const uint32_t spans = readU32(&record[4]);
  if (spans == 0 || spans > kVxLdMaxSpans) return kStatusSignedFailure;
  uint32_t laid = 0;
  for (uint32_t s = 0; s < spans; ++s) {
    if (record[kSpanListDepths + s] == 0) return kStatusSignedFailure;
    laid += record[kSpanListDepths + s];
  }
  // The depths must add up to n, which also keeps the index at within the n ids of the record when
  // the spans are read.
  if (laid != n) return kStatusSignedFailure;
  auto *arranged = new (std::nothrow) PdListList(4);
  if (arranged == nullptr) {
    appLog(AppLogLevel::INFO, "raid1ePdListListPtr_ is NULL");
    return kStatusSignedFailure;
  }
  std::vector<bool> taken(n, false);
  // Position in the returned id list, carried over from span to span: with depths 2 and 4, the
  // second span starts at 2.
  uint32_t at = 0;
  for (uint32_t s = 0; s < spans; ++s) {
    auto *span = new (std::nothrow) ArrayList<PhysicalDevice *>(4);
    if (span == nullptr) {
      freePdListList(arranged);
      appLog(AppLogLevel::INFO, "raidPdListPtr is NULL");
      return kStatusSignedFailure;
    }
    arranged->add(span);
    for (uint8_t k = 0; k < record[kSpanListDepths + s]; ++k, ++at) {
      uint16_t id = 0;
      std::memcpy(&id, &record[kSpanListIds + 2 * at], 2);
      uint32_t found = n;
      for (uint32_t i = 0; i < n && found == n; ++i) {
        // A drive is handed out once. An id that is unknown, or repeated more often than it was
        // sent, finds no match and the layout is refused.
        if (ids[i] == id && !taken[i]) found = i;
      }
      appLog(AppLogLevel::INFO, "deviceId is %d ldSpanList->pdDeviceList.deviceId[index] is %d",
             found < n ? ids[found] : 0xFFFF, id);
      if (found == n) {
        freePdListList(arranged);
        return kStatusSignedFailure;
      }
      taken[found] = true;
      span->add(flat[found]);
    }
  }
  appLog(AppLogLevel::INFO, "Deleting the userPdListListPtr_");
  // Swapped only after the whole layout has matched, so a failure above leaves the command's own
  // arrays in place.
  freePdListList(userPdListListPtr_);
  userPdListListPtr_ = arranged;
  raidLevel = 1;
  return 0;
}

// Success with too few drives up is refused at once; only the two busy statuses are retried. On
// the tenth busy answer that status is returned as it is, without a description.
int32_t AddVDCp::SpinUpDrives(PdListList *lists) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::SpinUpDrives");
  if (currentRaidManager == nullptr) return kStatusSignedFailure;
  for (int attempt = 1;; ++attempt) {
    // Reset for each try, so the counts compared below belong to the last call alone.
    uint32_t spunUp = 0, needed = 0;
    const uint32_t status = currentRaidManager->SpinUpPds(lists, &spunUp, &needed);
    appLog(AppLogLevel::INFO, "SpinUpPds return value is %d DrvSpunUpCnt is %d totalDriveCnt is %d",
           status, spunUp, needed);
    if (status == 0) {
      if (needed == 0 || spunUp >= needed) return 0;
      std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(2));
      return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
    }
    // Another power-state change is under way: ask again after a pause, a bounded number of
    // times.
    if ((status == kPowerUpdateRunning || status == kOtherPowerUpdateRunning) && attempt < kMaxSpinUpTries) {
      System::getInstance()->sleep(kSpinUpRetrySeconds);
      continue;
    }
    return static_cast<int32_t>(status);
  }
}

// Checks each spare and appends it to spareListPtr, which must already exist for the drives to be
// kept; with a null list they are only checked. Spares accepted before a refusal stay in the list.
// No spare count, or one of zero or less, is success.
int32_t AddVDCp::validatenCreateSpareList(CpController *controller, CmdObject *command,
                                          uint16_t blockSize) {
  appLog(AppLogLevel::INFO, "Entering AddVDCp::validatenCreateSpareList");
  KeyValue *count = KeyValueList(*command).findKey(TOKEN_HOTSPARE, 0);
  const int32_t spares = count != nullptr ? count->getIntValue() : 0;
  if (spares <= 0) return 0;
  // Capped before the cast, since 256 would otherwise wrap to 0 in the one-byte field.
  spareCount = static_cast<uint8_t>(spares > 255 ? 255 : spares);
  // Spares follow the array drives in the same list, hence the offset: with totalPdCount 6, two
  // spares sit at positions 6 and 7.
  for (int32_t i = 0; i < spares; ++i) {
    PdAddress address;
    // The drive list ends before the count: no drive to read past it.
    if (!driveAddress(command, totalPdCount + i, &address)) {
      return setCmdStatus(kStatusSignedFailure, "Invalid PDs specified", true, false);
    }
    appLog(AppLogLevel::INFO, "enclId is %d slotId is %d", address.enclDeviceId, address.slot);
    const int32_t resolved = validateEnclId(controller, &address.enclDeviceId);
    appLog(AppLogLevel::INFO, "validateEnclId return status is %d enclId is %d", resolved, address.enclDeviceId);
    if (resolved != 0) return setCmdStatus(resolved, "", true, false);
    PhysicalDevice *pd = getPdByPdId(address);
    if (pd == nullptr) return setCmdStatus(kStatusSignedFailure, "Invalid PDs specified", true, false);
    uint8_t configurable = 0;
    uint16_t state = 0;
    pd->getFwState(&state);
    appLog(AppLogLevel::INFO, "PD FW state is %d", state);
    // A failed query refuses the drive just as a plain "not configurable" does.
    if (pd->isConfigurable(&configurable) != 0 || configurable == 0) {
      std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(23));
      return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
    }
    uint16_t own = 0;
    pd->getBlockSize(&own);
    // A spare must have exactly the block size the caller passes for the virtual drive.
    if (own != blockSize) {
      appLog(AppLogLevel::INFO, "blockSizeOfPd is %d blockSizeOfVd is %d", own, blockSize);
      std::snprintf(errMsg, sizeof errMsg, "%s", words()->getString(26));
      return setCmdStatus(kStatusSignedFailure, errMsg, true, false);
    }
    if (spareListPtr != nullptr) spareListPtr->add(pd);
  }
  return 0;
}
