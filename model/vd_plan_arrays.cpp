// The add vd planner's arrays of drives (the enhanced RAID 1 the firmware lays out), the
// checks every virtual drive of a command takes, the drive-group questions and the spares
// (model/vd_plan.h).
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/app_log.h"
#include "core/resource.h"
#include "core/status.h"
#include "model/adapter.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/unconfigured_vd.h"
#include "model/vd_plan.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_info.h"

namespace {

// VX_LD_SPAN_LIST: u32 size 2n + 26, u32 span count, u8 drives of spans 0-7, then the drive-id
// list (u32 size 2n + 10, u32 count n, two reserved bytes, u16 device ids).
constexpr uint32_t kSpanListIds = 26;
// Offsets within the record: the size is at 0, the span count at 4, these depth bytes at 8 to 15,
// the drive list at 16 and its device ids from 26.
constexpr uint32_t kSpanListDepths = 8;
constexpr uint32_t kSpanListDrives = 16;

Resource *arrayWords() { return Resource::getInstance(); }

bool isShielded(uint16_t state) {
  return state == VX_PD_STATE_UNCONFIGURED_SHIELDED || state == VX_PD_STATE_HOT_SPARE_SHIELDED ||
         state == VX_PD_STATE_CONFIGURED_SHIELDED;
}

// Copies the bytes instead of casting the pointer, because a byte buffer gives no promise of u32
// alignment at the given offset.
uint32_t readU32(const uint8_t *at) {
  uint32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

VdRefusal refuseArrays(std::string message) {
  return VdRefusal::described(kStatusSignedFailure, std::move(message));
}

// The span record the firmware arranges: the drives' ids in command order.
std::vector<uint8_t> spanListRecord(const std::vector<PhysicalDevice *> &flat, std::vector<uint16_t> *ids) {
  const uint32_t n = static_cast<uint32_t>(flat.size());
  // The zero fill leaves the span count and the depth bytes at 0 for the firmware to set. An
  // answer that leaves them so is refused by arrangedSpans, which takes no zero span count.
  std::vector<uint8_t> record(2 * n + kSpanListIds, 0);
  ids->assign(n, 0);
  // With 4 drives the record takes 34 bytes and the inner list 18: two u32, two reserved bytes and
  // four u16 ids. The list starts at offset 16, so both end at byte 34.
  const uint32_t size = 2 * n + kSpanListIds, listSize = 2 * n + 10;
  std::memcpy(&record[0], &size, 4);
  std::memcpy(&record[kSpanListDrives], &listSize, 4);
  std::memcpy(&record[kSpanListDrives + 4], &n, 4);
  for (uint32_t i = 0; i < n; ++i) {
    // The ids also go back to the caller, since arrangedSpans needs them to turn the ids of the
    // answer into drives again.
    flat[i]->getDeviceId(&(*ids)[i]);
    std::memcpy(&record[kSpanListIds + 2 * i], &(*ids)[i], 2);
  }
  return record;
}

// The spans of the firmware's answer, checked before it is read: at most 8 spans, each drive
// sent once. Null when the answer is no arrangement of the drives sent.
PdListList *arrangedSpans(const std::vector<uint8_t> &record, const std::vector<PhysicalDevice *> &flat,
                          const std::vector<uint16_t> &ids) {
  const uint32_t n = static_cast<uint32_t>(flat.size());
  const uint32_t spans = readU32(&record[4]);
  // The limit has to hold before the loop below, as the span count decides how many depth bytes
  // are read.
  if (spans == 0 || spans > kVxLdMaxSpans) return nullptr;
  uint32_t laid = 0;
  for (uint32_t s = 0; s < spans; ++s) {
    if (record[kSpanListDepths + s] == 0) return nullptr;
    laid += record[kSpanListDepths + s];
  }
  // This keeps the id reads below inside the record, which has room for n ids only. For 6 drives,
  // depths of 3 and 3 pass, while 3 and 2 or 4 and 3 are refused.
  if (laid != n) return nullptr;
  auto *arranged = new (std::nothrow) PdListList(4);
  if (arranged == nullptr) {
    appLog(AppLogLevel::INFO, "raid1ePdListListPtr_ is NULL");
    return nullptr;
  }
  // Marks drives already placed. An id the answer repeats finds no free entry and is refused, so
  // with the depths adding up to n each drive lands in exactly one span.
  std::vector<bool> taken(n, false);
  uint32_t at = 0;
  for (uint32_t s = 0; s < spans; ++s) {
    auto *span = new (std::nothrow) ArrayList<PhysicalDevice *>(4);
    if (span == nullptr) {
      deletePdListList(arranged);
      appLog(AppLogLevel::INFO, "raidPdListPtr is NULL");
      return nullptr;
    }
    // The span joins the list before it is filled, so the failure paths below have only the one
    // outer list to delete.
    arranged->add(span);
    for (uint8_t k = 0; k < record[kSpanListDepths + s]; ++k, ++at) {
      uint16_t id = 0;
      std::memcpy(&id, &record[kSpanListIds + 2 * at], 2);
      // The value n means not found, as valid indexes end at n - 1. It also lets the loop stop at
      // the first match.
      uint32_t found = n;
      for (uint32_t i = 0; i < n && found == n; ++i) {
        if (ids[i] == id && !taken[i]) found = i;
      }
      appLog(AppLogLevel::INFO, "deviceId is %d ldSpanList->pdDeviceList.deviceId[index] is %d",
             found < n ? ids[found] : 0xFFFF, id);
      if (found == n) {
        deletePdListList(arranged);
        return nullptr;
      }
      taken[found] = true;
      span->add(flat[found]);
    }
  }
  return arranged;
}

// The status of a drive-group lookup of RaidManager::getDGForPdLists as the command reports it.
int32_t lookupStatus(uint32_t result) {
  // Indexed by result - 1: a result of 1 gives kFwInUse, 9 gives kFwBadArrayIndex, and 11 and 12
  // both give kFwNoCapacity. The order of the entries is therefore part of the mapping.
  static const int32_t kTable[] = {kFwInUse,            kFwDriveAttributes,  kFwInvalidArguments,
                                   kFwInvalidArguments, kFwInUse,            kFwInvalidArguments,
                                   kFwInvalidArguments, kFwInvalidArguments, kFwBadArrayIndex,
                                   kFwInvalidArguments, kFwNoCapacity,       kFwNoCapacity};
  // The lower bound matters as much as the upper one, since 0 would wrap around in the unsigned
  // subtraction. Results outside the table become the general failure.
  if (result >= 1 && result <= sizeof kTable / sizeof kTable[0]) return kTable[result - 1];
  return kStatusSignedFailure;
}

} // namespace

// open_ points to a list held by arrays_, so it has to be cleared together with its owner.
void VdPlanner::dropArrays() {
  deletePdListList(arrays_);
  arrays_ = nullptr;
  open_ = nullptr;
}

// everyDriveSsd_ starts true because closeArray only ever ANDs into it. finishArrays also asks for
// at least one array, so an empty command does not count as all SSD.
void VdPlanner::clearArrays() {
  dropArrays();
  allSSDs_ = false;
  anySSD_ = false;
  everyDriveSsd_ = true;
}

// Overwrites arrays_ without freeing it, so an earlier list has to go through dropArrays or
// clearArrays first. The calls then run openArray, addArrayDrive per drive and closeArray for each
// array, with finishArrays at the end.
bool VdPlanner::startArrays() {
  arrays_ = new (std::nothrow) PdListList(4);
  if (arrays_ == nullptr) appLog(AppLogLevel::INFO, "userPdListPtr is NULL");
  return arrays_ != nullptr;
}

// Needs the list made by startArrays. The new array is attached to arrays_ at once, so open_ is
// just a shortcut to the array being filled, and the SSD count starts again for it.
VdRefusal VdPlanner::openArray() {
  open_ = new (std::nothrow) ArrayList<PhysicalDevice *>(4);
  if (open_ == nullptr) return VdRefusal::bare(kStatusSignedFailure);
  arrays_->add(open_);
  openSsds_ = 0;
  if (request_.allDrives) return refuseArrays(arrayWords()->getString(22));
  return {};
}

VdRefusal VdPlanner::addArrayDrive(PhysicalDevice *pd) {
  uint8_t type = 0;
  uint16_t state = 0;
  // A drive whose type cannot be read is not counted as an SSD, which keeps its array from passing
  // as all SSD in closeArray.
  if (pd->getPhyDeviceType(&type) == 0 && type == VX_PD_MEDIA_SOLID_STATE) ++openSsds_;
  pd->getFwState(&state);
  appLog(AppLogLevel::INFO, "PD FW state is %d", state);
  if (isShielded(state)) return refuseArrays(arrayWords()->getString(23));
  open_->add(pd);
  return {};
}

// Checks the array against the drive count the command asked for, then folds its SSD count into
// the totals. Only too few drives are refused here.
VdRefusal VdPlanner::closeArray() {
  if (open_->getCount() < settings_.pdPerArray) {
    appLog(AppLogLevel::INFO, "Mismatch between user given drive count %d and valid drive count %d",
           settings_.pdPerArray, open_->getCount());
    return VdRefusal::bare(kFwNoDevice);
  }
  if (openSsds_ != 0) anySSD_ = true;
  // With one array of two SSDs and a second with one SSD out of two, anySSD_ is true and
  // everyDriveSsd_ turns false. A later all-SSD array cannot turn it back.
  everyDriveSsd_ = everyDriveSsd_ && openSsds_ == open_->getCount();
  return {};
}

// Settles the SSD flags, then lets the firmware lay out the drives when the level, the drive count
// and the controller allow enhanced RAID 1. In the other cases the arrays stay as the command gave
// them.
VdRefusal VdPlanner::finishArrays() {
  // Every drive of every array, not only those of the last one.
  allSSDs_ = everyDriveSsd_ && settings_.arrayCount > 0;
  appLog(AppLogLevel::INFO, "Values of anySSD is %d allSSDs is %d", anySSD_ ? 1 : 0, allSSDs_ ? 1 : 0);
  std::vector<PhysicalDevice *> flat;
  for (uint16_t a = 0; a < arrays_->getCount(); ++a) {
    for (uint16_t k = 0; k < arrays_->get(a)->getCount(); ++k) flat.push_back(arrays_->get(a)->get(k));
  }
  const uint8_t level = settings_.raidLevel;
  // Two drives or fewer keep the user's arrays, so the controller is asked only from three drives
  // up.
  if (!(level == VX_PRL_RAID1 || level == VX_RAID_LEVEL_10) || flat.size() <= 2) return {};
  Adapter *a = adapter();
  uint8_t enhanced = 0;
  const uint32_t query = a->isEnhancedRaid1Esupported(&enhanced);
  appLog(AppLogLevel::INFO, "Values of isEnhRaid1ESupported is %d retCode is %d", enhanced, query);
  // A failed query is treated like missing support: the user's arrays are kept and the command
  // goes on.
  if (query != 0 || enhanced == 0) return {};
  // From here the settings describe one array of all drives: two arrays of 2 become pdPerArray 4
  // and arrayCount 1. They stay changed even if a step below refuses, and r1eFlag relies on the
  // new pdPerArray.
  settings_.pdPerArray = static_cast<int32_t>(flat.size());
  settings_.arrayCount = 1;
  std::vector<uint16_t> ids;
  std::vector<uint8_t> record = spanListRecord(flat, &ids);
  // The answer is read from record afterwards, not through buffer, so this relies on the call
  // writing into the same bytes.
  uint8_t *buffer = record.data();
  const uint32_t status = a->getLDSpanList(&buffer);
  if (status != 0) return VdRefusal::bare(static_cast<int32_t>(status));
  PdListList *arranged = arrangedSpans(record, flat, ids);
  if (arranged == nullptr) return VdRefusal::bare(kStatusSignedFailure);
  appLog(AppLogLevel::INFO, "Deleting the userPdListListPtr_");
  // The user's arrays are given up only after the answer has been checked and rebuilt. Until then
  // a refusal leaves arrays_ as it was.
  deletePdListList(arrays_);
  arrays_ = arranged;
  settings_.raidLevel = VX_PRL_RAID1;
  return {};
}

// Replaces whatever arrays were planned with one array of one drive. If only the inner list fails,
// arrays_ is left as an empty list that the next dropArrays frees.
bool VdPlanner::singleDriveArray(PhysicalDevice *pd) {
  dropArrays();
  arrays_ = new (std::nothrow) PdListList(4);
  auto *inner = new (std::nothrow) ArrayList<PhysicalDevice *>(4);
  if (arrays_ == nullptr || inner == nullptr) {
    delete inner;
    return false;
  }
  inner->add(pd);
  arrays_->add(inner);
  return true;
}

// Has to run after finishArrays, whose allSSDs_ and arrayCount it tests, and before r1eFlag, which
// reads the enhanced_ value stored here. The virtual drive count itself is not used, only whether
// it can be read.
VdRefusal VdPlanner::checkCommon() {
  uint8_t vdCount = 0;
  if (manager_->getVdCount(&vdCount) != 0) {
    appLog(AppLogLevel::INFO, "getVdCount failed");
    return VdRefusal::described(kStatusSignedFailure);
  }
  Adapter *a = adapter();
  uint8_t pi = 0;
  uint32_t query = a->isEnhancedRaid1Esupported(&enhanced_);
  if (query != 0) return VdRefusal::described(static_cast<int32_t>(query));
  if ((query = a->isPISupported(&pi)) != 0) return VdRefusal::described(static_cast<int32_t>(query));
  if (request_.has(VdRequest::Pi) && pi == 0) return refuseArrays(vdPiText("Controller does not support %s."));
  const VdSettings &s = settings_;
  const bool each = request_.has(VdRequest::Each);
  // Levels from 10 up need two arrays, unless the controller does enhanced RAID 1, level 10 was
  // typed and the array sizes add up to at least 4. A sum of 3 in one array is refused.
  if (!each && s.raidLevel >= VX_RAID_LEVEL_10 && s.arrayCount < 2 &&
      !(enhanced_ != 0 && request_.typedLevel == 10 && s.sumOfArraySizes > 3)) {
    return VdRefusal::described(kFwWrongRaidLevel, "Cannot create configuration with 1 span");
  }
  uint8_t slicing = 0;
  if (request_.has(VdRequest::Sizes) && s.arrayCount >= 2 &&
      (a->isSlicingSupportedWithSpanning(&slicing) != 0 || slicing == 0)) {
    return VdRefusal::described(kFwInvalidArguments, "Slicing not allowed");
  }
  // Only a plan made entirely of SSDs is held to this, so a mix with one other drive passes with
  // levels 2 and 6.
  if (allSSDs_ && (s.powerSaveLevel == 2 || s.powerSaveLevel == 6)) {
    return refuseArrays("Invalid power savings level input");
  }
  return {};
}

VdRefusal VdPlanner::checkStripCode() {
  // A strip value that is no strip size at all keeps its own refusal (Un-supported strip size).
  if (settings_.stripSizeErr != 0) return {};
  // The list is deleted here whether or not the query succeeded. A failed query leaves supported
  // false, so the strip size is then refused.
  ArrayList<unsigned char> *strips = nullptr;
  bool supported = false;
  if (adapter()->getValidStrpSzLst(&strips) == 0 && strips != nullptr) {
    for (uint16_t i = 0; i < strips->getCount(); ++i) supported = supported || strips->get(i) == settings_.stripCode;
  }
  delete strips;
  if (supported) return {};
  // The error is stored as well as returned, so a second call leaves through the early return at
  // the top.
  settings_.stripSizeErr = kFwInvalidArguments;
  return refuseArrays("Controller Doesn't support the given Strip size\n");
}

// Four drives laid out by finishArrays have a pdPerArray of 4 and give 1, while a plain pair gives
// 0. It needs checkCommon to have filled enhanced_.
uint8_t VdPlanner::r1eFlag() const {
  const uint8_t level = settings_.raidLevel;
  return enhanced_ != 0 && (level == VX_PRL_RAID1 || level == VX_RAID_LEVEL_10) && settings_.pdPerArray > 2 ? 1 : 0;
}

// Success may still leave *group null, which planners read as drives that belong to no group yet.
// ownStatus chooses between the translated lookup code and the general failure.
VdRefusal VdPlanner::findGroup(DiskGroup **group, uint8_t flag, bool ownStatus) {
  const uint32_t lookup = manager_->getDGForPdLists(arrays_, group, flag);
  appLog(AppLogLevel::INFO, "getDgFromPds returns %d", lookup);
  if (lookup == 0) return {};
  return VdRefusal::described(ownStatus ? lookupStatus(lookup) : kStatusSignedFailure);
}

VdRefusal VdPlanner::checkFreshAllowed() {
  uint8_t allowed = 0, nonPi = 0;
  const uint32_t query = manager_->isConfigOnFreshPdAllowed(&allowed, &nonPi);
  appLog(AppLogLevel::INFO, "configAllowed returns %d", query);
  if (query != 0) return VdRefusal::described(static_cast<int32_t>(query));
  if (allowed == 0) return VdRefusal::described(kFwInUse, "Configuration not allowed");
  return {};
}

// The yes-or-no form of checkFreshAllowed: a failed query and a plain no both come back as false.
bool VdPlanner::freshAllowedNow() {
  uint8_t allowed = 0, nonPi = 0;
  return manager_->isConfigOnFreshPdAllowed(&allowed, &nonPi) == 0 && allowed != 0;
}

VdRefusal VdPlanner::checkFreeSpaceAllowed(DiskGroup *group) {
  uint8_t allowed = 0;
  const uint32_t query = manager_->isConfigOnFreeSpaceAllowed(group, &allowed);
  appLog(AppLogLevel::INFO, "configAllowedOnDg returns %d", query);
  // The general failure code is reported as no free space, just like a successful query that
  // answers no. Other failures keep their own status.
  if (query == kStatusFailure || (query == 0 && allowed == 0)) {
    char text[200];
    std::snprintf(text, sizeof text, "No free space left on %s", arrayWords()->strDgObj);
    return refuseArrays(text);
  }
  if (query != 0) return VdRefusal::described(static_cast<int32_t>(query));
  return {};
}

// Returns the full number asked for but stores at most 255, the limit of the byte: 300 returns 300
// and stores 255. Zero or less leaves spareCount_ untouched.
int32_t VdPlanner::startSpares() {
  const int32_t spares = request_.spares;
  if (spares <= 0) return 0;
  spareCount_ = static_cast<uint8_t>(spares > 255 ? 255 : spares);
  return spares;
}

// The plan's virtual drive and block size must be set before this is called, because the spare is
// compared with the one and added to the other.
VdRefusal VdPlanner::takeSpare(VdPlan *plan, PhysicalDevice *pd) {
  uint8_t configurable = 0;
  uint16_t state = 0;
  pd->getFwState(&state);
  appLog(AppLogLevel::INFO, "PD FW state is %d", state);
  if (pd->isConfigurable(&configurable) != 0 || configurable == 0) {
    return refuseArrays(arrayWords()->getString(23));
  }
  uint16_t own = 0;
  pd->getBlockSize(&own);
  // A spare has to match the virtual drive's block size exactly, so a 4096-byte drive is refused
  // for a 512-byte virtual drive.
  if (own != plan->blockSize) {
    appLog(AppLogLevel::INFO, "blockSizeOfPd is %d blockSizeOfVd is %d", own, plan->blockSize);
    return refuseArrays(arrayWords()->getString(26));
  }
  if (plan->vd->getSpareList() != nullptr) plan->vd->getSpareList()->add(pd);
  return {};
}

// Writes the count fixed by startSpares, not the number of drives takeSpare accepted.
void VdPlanner::endSpares(VdPlan *plan) { plan->vd->setSpareCount(spareCount_); }

// The pattern is used as a printf format, so it must hold exactly one %s and no other conversion.
// Text beyond 199 characters is cut off.
std::string vdPiText(const char *pattern) {
  char text[200];
  std::snprintf(text, sizeof text, pattern, Resource::getInstance()->strObjPi);
  return text;
}
