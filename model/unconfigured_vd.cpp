// The parameters both planners share (model/unconfigured_vd.h).
#include "model/unconfigured_vd.h"

#include <cstring>
#include <new>

#include "core/status.h"
#include "model/adapter.h"
#include "model/pd_id.h"
#include "model/raid_manager.h"
#include "model/vd_id.h"
#include "wire/raid/raid_geometry.h"

// Holds the settings of a virtual drive that is still to be created and does the level arithmetic
// its planners build on. The setters only store values, apart from the level setter, which may
// also change the write policy. Size answers combine the stored request with two virtual methods
// that a derived planner supplies, so the level has to be set before a size is asked for. Whatever
// depends on the controller is reached from the stored controller pointer through its RaidManager
// to its Adapter, looked up anew on each call.
bool planPrimaryLevel(uint8_t level, uint8_t *prl) {
  switch (level) {
  case VX_PRL_RAID0:
  case VX_RAID_LEVEL_00: *prl = VX_PRL_RAID0; return true;
  case VX_PRL_RAID1:
  case VX_PRL_RAID1E:
  case VX_RAID_LEVEL_10: *prl = VX_PRL_RAID1; return true;
  case VX_PRL_RAID5:
  case VX_RAID_LEVEL_50: *prl = VX_PRL_RAID5; return true;
  case VX_PRL_RAID6:
  case VX_RAID_LEVEL_60: *prl = VX_PRL_RAID6; return true;
  default: return false;
  }
}

// Reduces the level to that of one span first, so a RAID 50 plan is computed with RAID 5 parity on
// the drives of a single span.
bool planSpanData(uint8_t level, uint64_t drives, uint64_t blocks, uint64_t *data) {
  uint8_t prl = 0;
  // prl is meaningful only after the mapping succeeds, so the mapping has to stay on the left of
  // the test. Equality is refused as well: a span whose drives all go to parity has no room for
  // data.
  if (!planPrimaryLevel(level, &prl) || drives <= raid_geometry::parityDrives(prl)) return false;
  return raid_geometry::spanDataBlocks(prl, drives, blocks, data);
}

// The write policy comes before the read policy in the parameters but after it in the members;
// both are uint8_t, so swapped arguments would compile silently. The spare list is null when its
// allocation fails.
UnConfiguredVd::UnConfiguredVd(Controller *controller, uint8_t stripCode, uint8_t ioPolicy,
                               uint8_t writePolicy, uint8_t readPolicy, uint8_t wrCacheOnBadBbu,
                               uint8_t propertyFlag)
    : spares_(new (std::nothrow) ArrayList<PhysicalDevice *>(1)),
      controller_(controller),
      strip_(stripCode),
      ioPolicy_(ioPolicy),
      readPolicy_(readPolicy),
      writePolicy_(writePolicy),
      badBbu_(wrCacheOnBadBbu),
      propertyFlag_(propertyFlag) {
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  uint8_t policy = 0;
  // A constructor has no status to return, so when any step fails the disk cache policy simply
  // stays 0.
  if (managerAndAdapter(&manager, &adapter) == 0 && adapter->getDefaultDiskCachePolicy(&policy) == 0) {
    diskCache_ = policy;
  }
}

// Both objects belong to the planner, which is why copying it is deleted. vdId_ is still null if
// no id was ever set, and deleting null does nothing.
UnConfiguredVd::~UnConfiguredVd() {
  delete spares_;
  delete vdId_;
}

// On 0 both pointers are non-null, so callers may use them without another check. Without a
// manager, *adapter is left untouched.
uint32_t UnConfiguredVd::managerAndAdapter(RaidManager **manager, Adapter **adapter) const {
  *manager = RaidManager::getInstance(controller_);
  if (*manager == nullptr) return kStatusFailure;
  *adapter = nullptr;
  const uint32_t status = (*manager)->getAdapter(adapter);
  if (status != 0) return status;
  // A query that succeeds but yields no adapter is turned into a failure here.
  return *adapter != nullptr ? 0 : kStatusFailure;
}

// The level is stored unchecked and the result is 0 even when the adapter cannot be reached; an
// unknown code is refused later, by planPrimaryLevel. On OEM 2 this overwrites the write policy,
// so a different policy must be set after the level, not before.
uint32_t UnConfiguredVd::setPrl(uint8_t level) {
  prl_ = level;
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  uint32_t oem = 0;
  if (managerAndAdapter(&manager, &adapter) == 0 && adapter->getOem(&oem) == 0 && oem == 2) {
    writePolicy_ = 0;
  }
  return 0;
}

// The largest size is worked out anew on each call, so the answer follows later changes to the
// plan. A failure there is returned as it is and *size stays unwritten.
uint32_t UnConfiguredVd::getVdSize(uint64_t *size) {
  if (size == nullptr || prl_ == kPlanLevelNotSet) return kStatusFailure;
  uint64_t max = 0;
  const uint32_t status = getMaxVdSize(&max);
  if (status != 0) return status;
  // Only an exact match skips the alignment; a request one block smaller already goes through
  // computeVdSize.
  if (size_ == max) {
    *size = size_;
    return 0;
  }
  return computeVdSize(size_, size);
}

// With strip code 7 the mask is 0xFFFFFFFFFFFFFF80; ANDing 1000 blocks with it gives 896, the next
// lower multiple of 128.
uint32_t UnConfiguredVd::getStripMask(uint64_t *mask) const {
  return out(mask, raid_geometry::stripMask(strip_));
}

uint32_t UnConfiguredVd::getEmulationType(uint8_t *first, uint8_t *second) const {
  // Both pointers are checked before either is written, so a refused call changes nothing.
  if (first == nullptr || second == nullptr) return kStatusFailure;
  *first = emulation_[0];
  *second = emulation_[1];
  return 0;
}

// setCacheBypass stores through here too, so its size is the first byte and its mode the second.
uint32_t UnConfiguredVd::setEmulationType(uint8_t first, uint8_t second) {
  emulation_[0] = first;
  emulation_[1] = second;
  return 0;
}

// Hands out the planner's own buffer: the pointer is valid only as long as the planner lives, and
// its text changes with the next successful setName.
uint32_t UnConfiguredVd::getName(const char **name) const {
  if (name == nullptr) return kStatusFailure;
  *name = name_;
  return 0;
}

uint32_t UnConfiguredVd::setName(const char *name) {
  if (name == nullptr) return kStatusFailure;
  const size_t length = std::strlen(name);
  // The buffer has 16 bytes, one of them for the terminator: a length of 15 passes, 16 is refused
  // before anything is copied.
  if (length >= sizeof name_) return kStatusFailure;
  // The extra byte carries the terminator, which ends the new name even where a longer old one
  // leaves characters behind it.
  std::memcpy(name_, name, length + 1);
  return 0;
}

// Builds a new id from the stored target id and sequence number, so it stays valid after the
// planner is gone. *id is written only on success.
uint32_t UnConfiguredVd::getVdId(VdIdVki **id) const {
  if (id == nullptr || vdId_ == nullptr) return kStatusFailure;
  VdIdVki *copy = new (std::nothrow) VdIdVki(0, vdId_->getTargetId16(), vdId_->getSeqNum());
  if (copy == nullptr) return kStatusFailure;
  *id = copy;
  return 0;
}

uint32_t UnConfiguredVd::setVdId(const VdIdVki *id) {
  if (id == nullptr) return kStatusFailure;
  // The copy is made before the old id is deleted, so a failed allocation leaves the previous id
  // in place.
  VdIdVki *copy = new (std::nothrow) VdIdVki(0, id->getTargetId16(), id->getSeqNum());
  if (copy == nullptr) return kStatusFailure;
  delete vdId_;
  vdId_ = copy;
  return 0;
}

namespace {

// Runs a query on the controller's Adapter. Being outside the class it cannot call the protected
// managerAndAdapter, and unlike that method it reports any failure to get the adapter as
// kStatusFailure; only the query's own status passes through unchanged. The query runs before this
// returns, so the lambdas below may capture their arguments by reference.
template <class Query>
uint32_t forward(const UnConfiguredVd &plan, Query query) {
  RaidManager *manager = RaidManager::getInstance(plan.getController());
  Adapter *adapter = nullptr;
  if (manager == nullptr || manager->getAdapter(&adapter) != 0 || adapter == nullptr) {
    return kStatusFailure;
  }
  return query(adapter);
}

} // namespace

// This and the three methods below pass nothing of the plan to the Adapter, so the lists do not
// depend on the planned level or on policies already chosen.
uint32_t UnConfiguredVd::getValidCachePolicy(ArrayList<uint8_t> **codes) {
  return forward(*this, [&](Adapter *a) { return a->getValidCachePolicy(codes); });
}
uint32_t UnConfiguredVd::getValidRdPolicyLst(ArrayList<uint8_t> **codes) {
  return forward(*this, [&](Adapter *a) { return a->getValidRdPolicyLst(codes); });
}
uint32_t UnConfiguredVd::getValidStrpSzLst(ArrayList<uint8_t> **codes) {
  return forward(*this, [&](Adapter *a) { return a->getValidStrpSzLst(codes); });
}
uint32_t UnConfiguredVd::getValidWrPolicyLst(ArrayList<uint8_t> **codes) {
  return forward(*this, [&](Adapter *a) { return a->getValidWrPolicyLst(codes); });
}
