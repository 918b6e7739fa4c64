// The add vd planner's option record and its free rules (model/vd_plan.h).
#include "model/vd_plan.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "access/ctrl_records.h"
#include "core/printable_text.h"
#include "core/resource.h"
#include "core/status.h"
#include "model/adapter.h"
#include "model/array.h"
#include "model/array_space_info.h"
#include "model/raid_manager.h"
#include "model/unconfigured_vd.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"
#include "wire/product/pci_ids.h"
#include "wire/raid/raid_geometry.h"
#include "wire/vki/list_views.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_ld_list.h"

namespace {

// Strip code of a drive without a usable strip, the same 255 that VdSettings starts with.
constexpr uint8_t kNoStrip = 255;
// Equals the default of VdRequest::powerSaveLevel, so an untouched request reads as not given. The
// two must change together.
constexpr uint8_t kPowerNotGiven = 25;
constexpr uint32_t kLdPowerSavings = 1u << 12;  // VX_CTRL_INFO.ld_operations
constexpr uint32_t kLdPowerMaxCache = 1u << 13;
constexpr uint32_t kSscListSizeOverCount = 15;  // the association list's size field: 15 + count

std::string wordsOf(int32_t row) { return Resource::getInstance()->getString(row); }

// Gives the rule refusals here one common status, so only the message tells them apart.
VdRefusal refuse(std::string message) { return VdRefusal::described(kStatusSignedFailure, std::move(message)); }

// A null list holds nothing, so a query that yields no list ends up as a refused policy in
// settleWritePolicy.
bool listHolds(const ArrayList<unsigned char> *list, uint8_t code) {
  for (uint16_t i = 0; list != nullptr && i < list->getCount(); ++i) {
    if (list->get(i) == code) return true;
  }
  return false;
}

// Looks only at which options are present. The pair ForcedWriteBack with AlwaysWriteBack is absent
// from the table because settleLists refuses one of the two for every oemId, so both together
// never pass.
bool cachingConflict(const VdRequest &r) {
  using G = VdRequest;
  static const VdRequest::Given kConflicts[][2] = {
      {G::WriteBack, G::WriteThrough},        {G::WriteBack, G::ForcedWriteBack},
      {G::WriteThrough, G::ForcedWriteBack},  {G::WriteBack, G::AlwaysWriteBack},
      {G::WriteThrough, G::AlwaysWriteBack},  {G::ReadAhead, G::NoReadAhead},
      {G::DirectIo, G::CachedIo}};
  for (const auto &pair : kConflicts) {
    if (r.has(pair[0]) && r.has(pair[1])) return true;
  }
  return false;
}

// The options the per-drive form takes none of.
bool eachTakesNot(const VdRequest &r) {
  return r.has(VdRequest::Sizes) || r.has(VdRequest::PdPerArray) || r.has(VdRequest::AfterVd) ||
         r.has(VdRequest::SwiftKeep) || r.has(VdRequest::Spares) || r.has(VdRequest::Force);
}

// Whether the requested write policy must be one the controller offers: not on the OEM's own
// chips (a record that cannot be read is zero and names none).
bool writePolicyCheckNeeded(RaidManager *manager) {
  VX_CTRL_INFO record;
  vdControllerInfo(manager, &record);
  const bool oemChip = record.pci_device_id == 0x5B || record.pci_device_id == 0x2F;
  return !(oemChip && record.pci_sub_vendor_id == kOemPciVendorId);
}

} // namespace

// Number and text are both needed because "0" and "00" parse to the same 0. Other spellings of
// zero, such as "000", give 255, as does the -1 of a request without a level.
uint8_t vdLevelCode(int32_t typed, const std::string &text) {
  switch (typed) {
  case 0:
    if (text == "00") return VX_RAID_LEVEL_00;
    return text == "0" ? uint8_t{VX_PRL_RAID0} : uint8_t{255};
  case 1: return VX_PRL_RAID1;
  case 5: return VX_PRL_RAID5;
  case 6: return VX_PRL_RAID6;
  case 10: return VX_RAID_LEVEL_10;
  case 50: return VX_RAID_LEVEL_50;
  case 60: return VX_RAID_LEVEL_60;
  default: return 255;
  }
}

// Writes *level only on success. The order of the checks matters, because the asked value is
// rewritten on the way down.
VdRefusal vdPowerSavings(uint8_t asked, uint32_t ldOperations, uint8_t mfcOptions, uint8_t *level) {
  uint8_t p = asked;
  const bool given = p == 0 || p == 1 || p == 2 || p == 6 || p == 254;
  if ((ldOperations & kLdPowerSavings) == 0 && given) return refuse(wordsOf(40));
  // A byte of 255 skips this check. Otherwise bit 3 refuses every asked level, while 25 (not
  // given) still passes.
  if (mfcOptions != 255 && (mfcOptions & 0x8u) != 0 && p != kPowerNotGiven) return refuse(wordsOf(41));
  if ((ldOperations & kLdPowerMaxCache) == 0 && p == 6) return refuse("Invalid power savings level input");
  // Must stay behind the check above: without the max-cache operation a typed 6 is refused, while
  // a typed 2 becomes 6 and is accepted.
  if ((ldOperations & kLdPowerMaxCache) == 0 && p == 2) p = 6;
  if (p == kPowerNotGiven) p = 0;
  *level = p;
  return {};
}

// Works in drive blocks, while the request counts 512-byte blocks. With 4096-byte drive blocks the
// unit is 8, so a request for 2048 blocks becomes 256. On a refusal *size is left unwritten.
VdRefusal vdRequestedSize(const VdSizeRequest *asked, uint64_t largest, uint16_t blockSize,
                          uint64_t *size, std::string *remainingText) {
  // Sizes count 512-byte blocks; a drive block below 512 bytes is counted as one of them, so
  // that no division by a zero unit is made.
  const uint64_t unit = blockSize < 512 ? 1 : blockSize / 512;
  if (asked == nullptr) {
    *size = largest;
    return {};
  }
  if (asked->remaining) {
    // The text takes the size it stood for, in 512-byte blocks as every size option counts.
    char text[24];
    // Converts back to request units: 1000 free drive blocks of 4096 bytes read as "8000". The
    // buffer holds the 20 digits of the largest 64-bit value and the terminator.
    std::snprintf(text, sizeof text, "%" PRIu64, largest * unit);
    *remainingText = text;
    *size = largest;
    return {};
  }
  // A negative count becomes 0. The division below rounds down, so with a unit of 8 a request for
  // 17 gives 2, and one for 7 would give 0 but is raised to 1.
  uint64_t value = asked->blocks > 0 ? static_cast<uint64_t>(asked->blocks) : 0;
  // A request below one drive block is still a request: the planner raises it to its
  // smallest size rather than the whole space being taken.
  if (value != 0) value = std::max<uint64_t>(1, value / unit);
  if (value > largest) return VdRefusal::described(kFwNoCapacity, "Insufficient space.");
  *size = value;
  return {};
}

// Returns a segment that the list still holds, so it must not outlive the list. For the segments
// VD 3, VD 4, free, an afterVd of 3 gives null with *occupied set, and an afterVd of 4 gives the
// free one.
ArraySpaceInfo *vdChooseSegment(ArrayList<ArraySpaceInfo *> *segments, uint8_t afterVd, bool *occupied) {
  *occupied = false;
  const uint16_t n = segments->getCount();
  for (uint16_t i = 0; i < n; ++i) {
    ArraySpaceInfo *s = segments->get(i);
    if (s == nullptr) continue;
    if (afterVd == 255) {
      if (s->getVd() == nullptr) return s;
      continue;
    }
    // When afterVd is the last segment the search runs out and returns null with *occupied false,
    // the same answer as for a drive that is not in the group. The bound also keeps the read of i
    // + 1 inside the list.
    if (s->getVd() == nullptr || vdNumber(s->getVd()) != afterVd || i + 1 >= n) continue;
    ArraySpaceInfo *next = segments->get(static_cast<uint16_t>(i + 1));
    // A null entry behind the drive counts as occupied, since it cannot be handed out.
    if (next != nullptr && next->getVd() == nullptr) return next;
    *occupied = true;
    return nullptr;
  }
  return nullptr;
}

std::vector<uint8_t> vdAssociations(const uint8_t *raw) {
  uint32_t size = 0;
  // Copied bytewise because a raw byte buffer promises no alignment for a 32-bit read.
  std::memcpy(&size, raw, sizeof size);
  // Two views are needed: the first spans only the header to learn the stated count, the second is
  // sized from that count to reach the ids.
  const uint32_t stated = TargetIdListView(raw, kVxTargetIdListHeaderSize).statedCount();
  const TargetIdListView view(raw, TargetIdListView::readSize(stated));
  // The guard keeps the unsigned subtraction from wrapping when the size is below 15. A size of 18
  // covers 3 ids, so a stated count of 5 still yields only 3.
  const uint32_t covered = size > kSscListSizeOverCount ? size - kSscListSizeOverCount : 0;
  std::vector<uint8_t> ids;
  for (uint32_t i = 0; i < std::min(view.count(), covered); ++i) ids.push_back(view.targetId(i));
  return ids;
}

// Inverse of vdAssociations: 3 ids give a size field of 18 and a count of 3, which read back as 3
// ids. The buffer starts zeroed, so the bytes not written here go out as zero.
std::vector<uint8_t> vdAssociationRecord(const std::vector<uint8_t> &ids) {
  const uint32_t count = static_cast<uint32_t>(ids.size());
  const uint32_t size = count + kSscListSizeOverCount;
  std::vector<uint8_t> out(size, 0);
  std::memcpy(out.data(), &size, sizeof size);
  std::memcpy(out.data() + 4, &count, sizeof count);
  std::copy(ids.begin(), ids.end(), out.begin() + kVxTargetIdListHeaderSize);
  return out;
}

// Cleared first, so that a null manager or a manager without a controller leaves zeros and not
// stale memory. The caller gets no status and has to judge by the fields.
void vdControllerInfo(RaidManager *manager, VX_CTRL_INFO *record) {
  std::memset(static_cast<void *>(record), 0, sizeof *record);
  Controller *device = manager != nullptr ? manager->getController() : nullptr;
  if (device != nullptr) ctrl_records::readInfo(device, DpBuffer(*record));
}

void deletePdListList(PdListList *lists) {
  for (uint16_t i = 0; lists != nullptr && i < lists->getCount(); ++i) delete lists->get(i);
  delete lists;
}

// Defined here and not in the header, where UnConfiguredVd is only declared: the unique_ptr member
// needs the complete type to destroy it.
VdPlan::VdPlan() {}

VdPlan::~VdPlan() { release(); }

// Runs from the destructor as well as after the commit, so each pointer is nulled once its object
// is gone. The span lists belong to the plan, and the planner's own pointer to them is cleared
// before the planner is destroyed.
void VdPlan::release() {
  // The planner reads the span lists and the segment: it goes first.
  if (UnCfgdVdOnFreshPd *fresh = dynamic_cast<UnCfgdVdOnFreshPd *>(vd.get())) *fresh->getSpanDrvLists() = nullptr;
  vd.reset();
  deletePdListList(spans);
  spans = nullptr;
  Array::deleteSpaceList(segments);
  segments = nullptr;
}

VdPlanner::VdPlanner(RaidManager *manager, uint32_t oemId) : manager_(manager), oemId_(oemId) {}

VdPlanner::~VdPlanner() { deletePdListList(arrays_); }

// Null stands for both a missing manager and a failed lookup.
Adapter *VdPlanner::adapter() const {
  Adapter *adapter = nullptr;
  if (manager_ == nullptr || manager_->getAdapter(&adapter) != 0) return nullptr;
  return adapter;
}

// The order carries data: settleLists sums the drives that settleArrays divides, and settleArrays
// sets the RAID level that the SwiftKeep check and settleWritePolicy read. Both run before the
// adapter is asked for. A refusal leaves settings_ partly filled.
VdRefusal VdPlanner::settle(const VdRequest &request) {
  request_ = request;
  if (VdRefusal r = settleLists()) return r;
  if (VdRefusal r = settleArrays()) return r;
  settings_.stripSizeErr = 0;
  Adapter *a = adapter();
  if (a == nullptr) return VdRefusal::described(kStatusSignedFailure);
  // Cannot refuse: a bad strip is only recorded in stripSizeErr, and settling goes on.
  settleStrip(a);
  // An unrecognised level, stored as 255, is caught here too.
  if (request_.has(VdRequest::SwiftKeep) && settings_.raidLevel > 5) return refuse(wordsOf(36));
  if (VdRefusal r = settleWritePolicy(a)) return r;
  if (VdRefusal r = settleOtherPolicies(a)) return r;
  return settleCacheBypass(a);
}

VdRefusal VdPlanner::settleLists() {
  settings_.sumOfArraySizes = 0;
  // 0 means that no size has been seen yet, so the first list sets the size the later ones must
  // match. Lists of 4, 4 and 4 drives pass with a sum of 12.
  int32_t previous = 0;
  for (const int32_t size : request_.arraySizes) {
    if (previous != 0 && size != previous) return refuse("Array size mismatch");
    previous = size;
    settings_.sumOfArraySizes += size;
  }
  settings_.totalPdCount = settings_.sumOfArraySizes;
  for (const std::string &name : request_.names) {
    // The limit counts bytes, not characters: 15 pass, 16 are refused.
    if (name.size() > 15) return refuse(wordsOf(35));
    // The name is kept and shown again: no control character is stored.
    if (holdsControlCharacter(name)) return refuse(wordsOf(123));
  }
  if (cachingConflict(request_)) return refuse("Invalid combination of caching option");
  if ((oemId_ == 2 && request_.has(VdRequest::AlwaysWriteBack)) ||
      (oemId_ != 2 && request_.has(VdRequest::ForcedWriteBack))) {
    return refuse("Unsupported writecache option");
  }
  return {};
}

// Without PDPERARRAY each drive list is one array. With it the drives are pooled and divided
// again: two lists of 6 with 4 per array give 3 arrays, while 5 per array leaves a remainder of 2
// and is refused.
VdRefusal VdPlanner::settleArrays() {
  VdSettings &s = settings_;
  s.pdPerArray = request_.pdPerArray;
  if (s.pdPerArray <= 0) {
    s.pdPerArray = 0;
    s.arrayCount = static_cast<int32_t>(request_.arraySizes.size());
    // The first size speaks for all, because settleLists has refused lists of different lengths.
    if (s.arrayCount != 0) s.pdPerArray = request_.arraySizes[0];
  } else if (s.sumOfArraySizes % s.pdPerArray != 0) {
    return refuse("PD per array doesn't match with the specifed arrays");
  } else {
    s.arrayCount = s.sumOfArraySizes / s.pdPerArray;
  }
  // An unknown level is stored as 255 and is refused in this method only for the per-drive form.
  s.raidLevel = vdLevelCode(request_.typedLevel, request_.typedLevelText);
  if (request_.has(VdRequest::Each) && (s.raidLevel != 0 || eachTakesNot(request_))) {
    return refuse("Invalid attributes specified with option each");
  }
  return {};
}

void VdPlanner::settleStrip(Adapter *a) {
  VdSettings &s = settings_;
  if (!request_.has(VdRequest::Strip)) {
    a->getDefaultStrpSz(&s.stripCode);
    return;
  }
  const int64_t kb = request_.stripKB;
  uint8_t largest = 0;
  a->getMaxStrpSz(&largest);
  // These two values mean no strip and are not recorded as an error, unlike the cases below.
  if (kb == 0 || kb == 65535) {
    s.stripCode = kNoStrip;
  } else if (kb < 0 || static_cast<uint64_t>(kb) > raid_geometry::stripKB(largest)) {
    // Larger than any strip the controller keeps: no code stands for it.
    s.stripCode = kNoStrip;
    s.stripSizeErr = kFwInvalidArguments;
  } else if (!raid_geometry::stripCodeOfKB(static_cast<uint64_t>(kb), &s.stripCode)) {
    s.stripSizeErr = kFwInvalidArguments;
  }
}

VdRefusal VdPlanner::settleWritePolicy(Adapter *a) {
  VdSettings &s = settings_;
  const VdRequest &r = request_;
  if (r.has(VdRequest::SwiftKeep)) {
    uint8_t writeBack = 0;
    // Falls back to write-through (1) when the query fails, the setting is off or the level code
    // is 0. An explicit option below overrides this, and the path returns without consulting the
    // controller's list of policies.
    s.writePolicy = a->isSSCWriteBackEnabled(&writeBack) == 0 && writeBack != 0 && s.raidLevel != 0 ? 0 : 1;
    if (r.has(VdRequest::WriteBack)) s.writePolicy = 0;
    if (r.has(VdRequest::WriteThrough)) s.writePolicy = 1;
    return {};
  }
  s.forceWriteBack = 0;
  // The controller's default comes first so that explicit options overwrite it. The forced and
  // always forms come last and both become policy 3 with the force flag.
  a->getWrPolicyDefaultChng(&s.writePolicy);
  if (r.has(VdRequest::WriteThrough)) s.writePolicy = 1;
  if (r.has(VdRequest::WriteBack)) s.writePolicy = 0;
  if (r.has(VdRequest::ForcedWriteBack) || r.has(VdRequest::AlwaysWriteBack)) {
    s.writePolicy = 3;
    s.forceWriteBack = 1;
  }
  if (!writePolicyCheckNeeded(manager_)) return {};
  ArrayList<unsigned char> *allowed = nullptr;
  const bool found = a->getValidWrPolicyLstChng(&allowed) == 0 && listHolds(allowed, s.writePolicy);
  // The list is the caller's to free. It starts as null, so the delete also holds when the query
  // produced none.
  delete allowed;
  return found ? VdRefusal{} : VdRefusal::described(kFwInvalidArguments, "Unsupported Write policy");
}

VdRefusal VdPlanner::settleOtherPolicies(Adapter *a) {
  VdSettings &s = settings_;
  const VdRequest &r = request_;
  a->getDefaultRdPolicy(&s.readPolicy);
  if (r.has(VdRequest::NoReadAhead)) s.readPolicy = 2;
  if (r.has(VdRequest::ReadAhead)) s.readPolicy = 0;
  a->getDefaultDiskCachePolicy(&s.pdCachePolicy);
  // 0 keeps the default just read.
  if (r.pdCache != 0) s.pdCachePolicy = r.pdCache;
  // Direct I/O is the default, so the DirectIo option needs no test of its own.
  s.ioPolicy = r.has(VdRequest::CachedIo) ? 0 : 1;
  s.powerSaveLevel = r.powerSaveLevel;
  s.exclusiveAccess = r.has(VdRequest::Exclusive) ? 1 : 0;
  uint8_t nodes = 0;
  uint32_t refused = 0;
  a->getMaxHANodes(&nodes);
  a->isExclusiveLDNotSupported(&refused);
  // The cluster answers matter only for exclusive access, so they cannot refuse an ordinary drive.
  // The two refusals below are printed at once instead of going through the status builder.
  if (s.exclusiveAccess == 0) return {};
  if (refused != 0) return VdRefusal::printed(kStatusSignedFailure, wordsOf(37));
  if (nodes < 2) return VdRefusal::printed(kStatusSignedFailure, "Controller does not support Cluster");
  return {};
}

VdRefusal VdPlanner::settleCacheBypass(Adapter *a) {
  if (!request_.has(VdRequest::CacheBypass)) return {};
  settings_.cacheBypassSize = request_.cacheBypassSize;
  settings_.cacheBypassMode = request_.cacheBypassMode;
  uint8_t supported = 0;
  // A failed query counts as unsupported. Support is checked before the ranges, so out-of-range
  // values on such a controller get the support message.
  if (a->isCbsupported(&supported) != 0 || supported == 0) return refuse(wordsOf(38));
  if (settings_.cacheBypassMode < 0 || settings_.cacheBypassMode > 7) {
    return refuse("Valid range for  cache bypass mode is from 0 to 7");
  }
  if (settings_.cacheBypassSize < 0 || settings_.cacheBypassSize > 7) {
    return refuse("Valid range for cache bypass size is from 0 to 7");
  }
  return {};
}
