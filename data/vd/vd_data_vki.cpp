/*
 * Answers questions about one virtual drive from two blocks, properties and parameters, which are
 * reached through ldProperties_ and ldParameters_. Those pointers lead either into ldInfo_, the
 * copy of the firmware's information that getVxLdInfo fetches, or to blocks the object owns for a
 * drive described by its caller. Getters load a block on first use and then reuse it, so their
 * answers can be older than the firmware's state until something refreshes ldInfo_. Once
 * keepLdInfo has been called, held information is no longer refetched. Sizes are worked out from
 * these parameters together with the span list, which must be filled through addSpan first, while
 * block size and drive count come from the drives RaidManager lists.
 */
#include "data/vd/vd_data_vki.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "access/controller.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/config/cfg_image.h"
#include "model/array.h"
#include "model/physical_device.h"
#include "model/raid_manager.h"
#include "model/span.h"
#include "wire/vki/list_views.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ld_info.h"

VdDataVki::VdDataVki(Controller *controller, VdIdVki *id) : VdData(controller, id), vdId_(id) {}

// Describes a drive from the caller's values instead of the firmware's. Because the block pointers
// are set here, getters over the two blocks answer from these values without sending a request.
VdDataVki::VdDataVki(Controller *controller, VdIdVki *id, uint8_t prl, uint8_t strip,
                     uint8_t currentCache, uint8_t defaultCache, uint8_t encryption,
                     uint8_t powerPolicy)
    : VdData(controller, id), vdId_(id) {
  appLog(AppLogLevel::INFO, "VdDataVki::VdDataVki created VD prl=%d defCachePolicy=%d", prl,
         defaultCache);
  // The object keeps ownership through ownProperties_ and ownParameters_, while ldProperties_ and
  // ldParameters_ merely point at the blocks. That is why repointing them to ldInfo_ later leaks
  // nothing.
  ownProperties_.reset(new (std::nothrow) VX_LD_PROP());
  ownParameters_.reset(new (std::nothrow) VX_LD_PARAMS());
  if (ownProperties_ != nullptr) {
    ownProperties_->default_cache_policy = defaultCache;
    ownProperties_->current_cache_policy = currentCache;
    ownProperties_->power_policy = powerPolicy;
    ldProperties_ = ownProperties_.get();
  }
  if (ownParameters_ != nullptr) {
    ownParameters_->prl = prl;
    ownParameters_->strip_size = strip;
    ownParameters_->encryption_type = encryption;
    ldParameters_ = ownParameters_.get();
  }
}

// The object owns the list and every Span in it, so a span passed to addSpan must not be deleted
// elsewhere or added to a second drive.
VdDataVki::~VdDataVki() {
  if (spanList_ != nullptr) {
    for (uint16_t i = 0; i < spanList_->getCount(); ++i) {
      delete spanList_->get(i);
    }
    delete spanList_;
  }
}

// 0xFF stands for a missing id, so callers that log or build a request need no null test of their
// own.
uint8_t VdDataVki::targetId() const { return vdId_ != nullptr ? vdId_->getTargetId() : 0xFF; }

// Both conditions must hold. Target 255 with sequence number 65535 marks a drive to be created,
// while target 255 with sequence number 1 does not.
bool VdDataVki::isToBeCreated() const {
  return vdId_ != nullptr && vdId_->getTargetId16() > 254 && vdId_->getSeqNum() > 65534;
}

// Tells a pointer into the fetched information from one to an owned block. The range is half open,
// and a null block or a missing ldInfo_ gives false.
bool VdDataVki::pointsIntoLdInfo(const void *block) const {
  const uint8_t *p = static_cast<const uint8_t *>(block);
  const uint8_t *base = reinterpret_cast<const uint8_t *>(ldInfo_.get());
  return base != nullptr && p >= base && p < base + sizeof(VX_LD_INFO);
}

// Fetches the drive's information and points the blocks at it. Every call sends a request unless
// information is held and is either kept or marked dirty, so callers that accept held data test
// ldInfo_ first.
uint32_t VdDataVki::getVxLdInfo() {
  // With propsDirty_ set, a refetch would overwrite the held properties with the firmware's, so
  // the held copy counts as current.
  if (ldInfo_ != nullptr && (keepLdInfo_ || propsDirty_)) {
    return 0;
  }
  if (vdId_ == nullptr || getController() == nullptr) {
    return kStatusFailure;
  }
  appLog(AppLogLevel::INFO, "VdDataVki::getVxLdInfo targetId=%d", targetId());
  // The reply goes to a separate buffer, so a failed request cannot leave ldInfo_ half
  // overwritten.
  std::unique_ptr<VX_LD_INFO> reply(new (std::nothrow) VX_LD_INFO());
  if (reply == nullptr) {
    return kStatusFailure;
  }
  // Allocated before the request because both the success path and the kept failure path below
  // write into it.
  if (ldInfo_ == nullptr) {
    ldInfo_.reset(new (std::nothrow) VX_LD_INFO());
    if (ldInfo_ == nullptr) {
      return kStatusFailure;
    }
  }
  DcmdVkiDpParams request(VX_DCMD_LD_GET_INFO, targetId(), 0, 0, DpBuffer(*reply), 0, 0, 0);
  uint32_t status = static_cast<uint32_t>(getController()->sendCommand(&request));
  if (status != 0) {
    // This branch is reached only when nothing was held on entry, since kept information returns
    // at the top. It therefore zeroes a fresh block and destroys no earlier data. ldParameters_ is
    // left as it was, so parameters supplied from elsewhere survive.
    if (keepLdInfo_) {
      // A drive of a foreign configuration has no LD information; it reads as zeros.
      std::memset(ldInfo_.get(), 0, sizeof(VX_LD_INFO));
      ldProperties_ = &ldInfo_->properties;
      return 0;
    }
    // Must run before the reset, which frees the memory these pointers may lead into. Pointers to
    // owned blocks are left alone and stay usable after the failure.
    if (pointsIntoLdInfo(ldProperties_)) {
      ldProperties_ = nullptr;
    }
    if (pointsIntoLdInfo(ldParameters_)) {
      ldParameters_ = nullptr;
    }
    ldInfo_.reset();
    return status;
  }
  // Refreshed in place: blocks pointing into the held information stay valid.
  std::memcpy(ldInfo_.get(), reply.get(), sizeof(VX_LD_INFO));
  // From here on property getters read the firmware's values, even if ldProperties_ pointed to an
  // owned block before.
  ldProperties_ = &ldInfo_->properties;
  // With keepLdInfo_ set, the parameter block in use is not replaced. getVxLdParameters still
  // falls back to the one in ldInfo_ when none is set.
  if (!keepLdInfo_) {
    ldParameters_ = &ldInfo_->parameters;
  }
  return 0;
}

// Unlike getVxLdProperties, this does not refresh information that is already held; it only points
// ldParameters_ at it. A caller that needs the current state has to go through getVxLdInfo or
// getVxLdProperties.
uint32_t VdDataVki::getVxLdParameters() {
  if (ldParameters_ != nullptr && keepLdInfo_) {
    return 0;
  }
  if (ldInfo_ == nullptr) {
    uint32_t status = getVxLdInfo();
    if (status != 0) {
      return status;
    }
  }
  ldParameters_ = &ldInfo_->parameters;
  appLog(AppLogLevel::INFO, "VdDataVki::getVxLdParameters targetId=%d", targetId());
  return 0;
}

// Refreshes the whole information through getVxLdInfo, so the parameters in ldInfo_ become current
// too. getVDOverAllHealth uses this to see the latest state.
uint32_t VdDataVki::getVxLdProperties() {
  if (ldProperties_ != nullptr && keepLdInfo_) {
    return 0;
  }
  uint32_t status = getVxLdInfo();
  if (status != 0) {
    return status;
  }
  ldProperties_ = &ldInfo_->properties;
  appLog(AppLogLevel::INFO, "VdDataVki::getVxLdProperties targetId=%d", targetId());
  return 0;
}

// Sends nothing once a block is set, which lets a row of getters share one fetch.
uint32_t VdDataVki::needProperties() { return ldProperties_ != nullptr ? 0 : getVxLdProperties(); }

uint32_t VdDataVki::needParameters() { return ldParameters_ != nullptr ? 0 : getVxLdParameters(); }

// Getters over one byte of a block: the block is read when not held yet; its failure is the
// answer, and the out value stays untouched.
#define VD_BLOCK_GETTER(member, need, block, expression, level, format)                           \
  uint32_t VdDataVki::member(uint8_t *value) {                                                     \
    uint32_t status = need();                                                                      \
    if (status != 0) {                                                                             \
      return status;                                                                               \
    }                                                                                              \
    if (value == nullptr) {                                                                        \
      return kStatusFailure;                                                                       \
    }                                                                                              \
    const auto &b = *block;                                                                        \
    *value = static_cast<uint8_t>(expression);                                                     \
    appLog(level, format, targetId(), *value);                                                     \
    return 0;                                                                                      \
  }
// The expression sees the block as b. Flag getters compare with 0 so that the answer is 0 or 1 and
// not the value of the mask.
#define VD_PROP_GETTER(member, expression, level, format)                                         \
  VD_BLOCK_GETTER(member, needProperties, ldProperties_, expression, level, format)
// getPrl folds the raw level VX_PRL_RAID1E into a basic one: with rlq 1 and sscd_type 2 it gives
// 0, with any other pair 1. Other levels pass through unchanged. getPrlR1E returns the raw level,
// and getUsableSize needs both.
#define VD_PARAM_GETTER(member, expression, level, format)                                        \
  VD_BLOCK_GETTER(member, needParameters, ldParameters_, expression, level, format)

constexpr uint32_t kDetail = AppLogLevel::EVERYTHING;
constexpr uint32_t kTrace = AppLogLevel::INFO;

VD_PROP_GETTER(getDefaultCachePolicy, b.default_cache_policy, kDetail,
               "VdDataVki::getDefaultCachePolicy targetId=%d, defCache=%d")
VD_PROP_GETTER(getAccessPolicy, b.access_policy, kDetail,
               "VdDataVki::getAccessPolicy targetId=%d, accessPolicy=%d")
VD_PROP_GETTER(getDiskCachePolicy, b.disk_cache_policy, kDetail,
               "VdDataVki::getDiskCachePolicy targetId=%d, diskCachePolicy=%d")
VD_PROP_GETTER(getCurrentCachePolicy, b.current_cache_policy, kDetail,
               "VdDataVki::getCurrentCachePolicy targetId=%d, currCache=%d")
VD_PROP_GETTER(getNoBgi, b.no_bgi, kTrace, "VdDataVki::getNoBgi targetId=%d noBGI=%d")
VD_PROP_GETTER(getScsiUnmapConfig, (b.flags & VX_LD_FLAG_UNMAP) != 0, kTrace,
               "VdDataVki::getScsiUnmapConfig targetId=%d unmap=%d")
VD_PROP_GETTER(getPowerPolicy, b.power_policy, kTrace,
               "VdDataVki::getPowerPolicy ID=%d powerPolicy=%d")
VD_PROP_GETTER(getCurrentPowerSavingsPolicy, b.current_power_savings, kTrace,
               "VdDataVki::getCurrentPowerSavingsPolicy ID=%d currentPowerSavings=%d")
VD_PARAM_GETTER(getPrlR1E, b.prl, kDetail, "VdDataVki::getPrlR1E targetId=%d, PRL=%d")
VD_PARAM_GETTER(getPrl,
                b.prl != VX_PRL_RAID1E ? b.prl : (b.rlq == 1 && b.sscd_type == 2 ? 0 : 1),
                kDetail, "VdDataVki::getPrl targetId=%d, PRL=%d")
VD_PARAM_GETTER(getRLQ, b.rlq, kDetail, "VdDataVki::getRLQ targetId=%d, RLQ=%d")
VD_PARAM_GETTER(getSrl, b.srl, kDetail, "VdDataVki::getSrl targetId=%d, SRL=%d")
VD_PARAM_GETTER(getStripeSize, b.strip_size, kDetail,
                "VdDataVki::getStripeSize targetId=%d, stripeSize=%d")
VD_PARAM_GETTER(getNumDrivesPerSpan, b.num_drives, kDetail,
                "VdDataVki::getNumDrivesPerSpan targetId=%d, numdrvsPerspan=%d")
VD_PARAM_GETTER(getSpanDepth, b.span_depth, kDetail,
                "VdDataVki::getSpanDepth targetId=%d, spanDepth=%d")
VD_PARAM_GETTER(getState, b.state, kDetail, "VdDataVki::getState targetId=%d, state=%d")
VD_PARAM_GETTER(getConsistentState, b.is_consistent, kDetail,
                "VdDataVki::getConsistentState targetId=%d, state=%d")
VD_PARAM_GETTER(getEncryptionType, b.encryption_type, kDetail,
                "VdDataVki::getEncryptionType targetId=%d, encryptionType=%d")
VD_PARAM_GETTER(getBadBlockStatus, b.bad_block_status, kDetail,
                "VdDataVki::getBadBlockStatus targetId=%d, badBlockStatus=%d")
VD_PARAM_GETTER(getSSCDType, b.sscd_type, kTrace, "VdDataVki::getSSCDType ID=%d nSSCDType=%d ")
VD_PARAM_GETTER(getPowerSavingsOptions, b.power_savings_options, kTrace,
                "VdDataVki::getPowerSavingsOptions ID=%d powerSaveOptions=%d ")
VD_PARAM_GETTER(getDsblPIInfo, b.pi_state, kTrace, "VdDataVki::getDsblPIInfo ID=%d dsblPI=%d")
VD_PARAM_GETTER(getAccessPolicyStatus, b.access_policy_status, kTrace,
                "VdDataVki::getAccessPolicyStatus ID=%d accessPolicy=%d")
VD_PARAM_GETTER(getCurrentAccessPolicy, b.current_access_policy, kTrace,
                "VdDataVki::getCurrentAccessPolicy ID=%d currAccessPolicy=%d")

#undef VD_PROP_GETTER
#undef VD_PARAM_GETTER
#undef VD_BLOCK_GETTER

uint32_t VdDataVki::getNonShared(uint8_t *value) {
  uint32_t status = needProperties();
  if (status != 0) {
    return status;
  }
  if (value == nullptr) {
    return kStatusFailure;
  }
  *value = (ldProperties_->flags & VX_LD_FLAG_NON_SHARED) != 0;
  return 0;
}

// The returned pointer leads into this object. It is valid while the object lives, and the next
// call rewrites the text behind it.
uint32_t VdDataVki::getName(const char **name) {
  uint32_t status = needProperties();
  if (status != 0) {
    return status;
  }
  if (name == nullptr) {
    return kStatusFailure;
  }
  // A copy that ends within its 16 bytes, whatever the firmware's field holds.
  std::memcpy(name_, ldProperties_->name, sizeof name_ - 1);
  name_[sizeof name_ - 1] = '\0';
  *name = name_;
  appLog(kDetail, "VdDataVki::getName targetId=%d, name =%s", targetId(), name_);
  return 0;
}

// Properties that are only read when already held.
uint32_t VdDataVki::getEmulationType(uint8_t *value) {
  // No fetch is tried here, so the caller must have loaded the properties; otherwise the call
  // fails even for a drive the firmware knows.
  if (ldProperties_ == nullptr || value == nullptr) {
    return kStatusFailure;
  }
  *value = (ldProperties_->flags & VX_LD_FLAG_EMULATION) != 0;
  appLog(kTrace, "VdDataVki::getEmulationType ID=%d emulationType=%d", targetId(), *value);
  return 0;
}

uint32_t VdDataVki::getForceEmulation(uint8_t *value) {
  if (ldProperties_ == nullptr || value == nullptr) {
    return kStatusFailure;
  }
  *value = (ldProperties_->flags & VX_LD_FLAG_FORCE_EMULATION) != 0;
  appLog(kTrace, "VdDataVki::getForceEmulation ID=%d forceEmulType=%d", targetId(), *value);
  return 0;
}

uint32_t VdDataVki::getCachebypassType(uint8_t *size, uint8_t *mode) {
  if (ldProperties_ == nullptr) {
    // The status is dropped because the pointer test below covers it: after a failed load
    // ldProperties_ is still null.
    getVxLdProperties();
  }
  if (ldProperties_ == nullptr || size == nullptr || mode == nullptr) {
    return kStatusFailure;
  }
  *size = (ldProperties_->cache_bypass >> kVxLdCacheBypassSizeShift) & kVxLdCacheBypassCodeMask;
  *mode = (ldProperties_->cache_bypass >> kVxLdCacheBypassModeShift) & kVxLdCacheBypassCodeMask;
  appLog(kTrace, "VdDataVki::getCachebypassType ID=%d cbsize=%d cbmode=%d", targetId(), *size,
         *mode);
  return 0;
}

// The size lies outside both blocks, so ldInfo_ itself is needed. A drive that has only owned
// blocks still causes a fetch here, and that fetch repoints ldProperties_.
uint32_t VdDataVki::getLdSize(uint64_t *blocks) {
  if (ldInfo_ == nullptr) {
    uint32_t status = getVxLdInfo();
    if (status != 0) {
      return status;
    }
  }
  if (blocks == nullptr) {
    return kStatusFailure;
  }
  *blocks = ldInfo_->size;
  return 0;
}

// Unreadable parameters count as EPD. The short circuit also keeps ldParameters_ from being used
// when the load failed.
bool VdDataVki::isVolumeEPD() {
  bool epd = needParameters() != 0 || (ldParameters_->volume_flags & VX_LD_VOLUME_EPD) != 0;
  appLog(kTrace, "VdDataVki::isVolumeEPD ID=%d epd=%d", targetId(), epd);
  return epd;
}

// Types 1 and 2 both count, and so does a failed load. isSscdR1EC accepts type 2 alone but treats
// a failure the same way.
bool VdDataVki::isVdSSCD() {
  if (needParameters() != 0) {
    return true;
  }
  uint8_t type = ldParameters_->sscd_type;
  appLog(kTrace, "VdDataVki::isVdSSCD ID=%d isSSCD=%d", targetId(), type);
  return type == 1 || type == 2;
}

bool VdDataVki::isSscdR1EC() { return needParameters() != 0 || ldParameters_->sscd_type == 2; }

uint32_t VdDataVki::isSnapshotEnabled() {
  if (ldInfo_ == nullptr) {
    uint32_t status = getVxLdInfo();
    if (status != 0) {
      return status;
    }
  }
  // Read from ldInfo_ and not through ldParameters_, so an owned parameter block has no influence
  // on the answer.
  return ldInfo_->parameters.snapshot_enabled != 0 ? 1 : 0;
}

// A failed fetch answers false, the opposite of isVolumeEPD and isVdSSCD. isPeerNoAccess follows
// the same rule.
bool VdDataVki::isPeerExclusive() {
  if (ldInfo_ == nullptr && getVxLdInfo() != 0) {
    return false;
  }
  return (ldInfo_->ld_flags & VX_LD_INFO_FLAG_PEER_EXCLUSIVE) != 0;
}

bool VdDataVki::isPeerNoAccess() {
  if (ldInfo_ == nullptr && getVxLdInfo() != 0) {
    return false;
  }
  return (ldInfo_->ld_flags & VX_LD_INFO_FLAG_PEER_NO_ACCESS) != 0;
}

uint32_t VdDataVki::getAuxInfo(void **info) {
  (void)info;
  return 0;
}

uint32_t VdDataVki::getVDOverAllHealth(uint32_t *health, uint32_t *reason) {
  uint32_t status = getVxLdProperties();
  if (status != 0) {
    return status;
  }
  if (health == nullptr || reason == nullptr) {
    return kStatusFailure;
  }
  // ldInfo_ is preferred because the call above may just have refreshed it. It can be null after a
  // success when kept properties came from an owned block; the parameters in use then supply the
  // state.
  const VX_LD_PARAMS *p = ldInfo_ != nullptr ? &ldInfo_->parameters : ldParameters_;
  if (p == nullptr) {
    return kStatusFailure;
  }
  *health = 0;
  // Offline gives health 3 with reason 4, and both degraded states give health 1 with reason 5.
  // Any other state gives health 0 and does not write reason.
  if (p->state == VX_LD_STATE_OFFLINE) {
    *health = 3;
    *reason = 4;
  } else if (p->state == VX_LD_STATE_PARTIALLY_DEGRADED || p->state == VX_LD_STATE_DEGRADED) {
    *health = 1;
    *reason = 5;
  }
  appLog(kDetail, "VdDataVki::getVDOverAllHealth ID=%d vdHealth=%d reasonCode=%d", targetId(),
         *health, *reason);
  return 0;
}

// Takes ownership on success; after a failure the caller still owns the span. The order of calls
// matters, because a span's position is its number in getNumSpanBlocks and the first one supplies
// the start block.
uint32_t VdDataVki::addSpan(Span *span) {
  if (spanList_ == nullptr) {
    spanList_ = new (std::nothrow) ArrayList<Span *>(4);
    if (spanList_ == nullptr) {
      return kStatusFailure;
    }
  }
  spanList_->add(span);
  return 0;
}

// Lends the object's own list, which the caller must not delete. Before the first addSpan there is
// no list and the call fails.
uint32_t VdDataVki::getSpanList(ArrayList<Span *> **spans) {
  if (spanList_ == nullptr || spans == nullptr) {
    return kStatusFailure;
  }
  *spans = spanList_;
  return 0;
}

uint32_t VdDataVki::keepLdInfo() {
  keepLdInfo_ = 1;
  return 0;
}

uint32_t VdDataVki::getSscdTargetIdsList(uint8_t **list) {
  if (list == nullptr || getController() == nullptr) {
    return kStatusFailure;
  }
  appLog(kTrace, "VdDataVki::getSscdTargetIdsList targetId=%d", targetId());
  return fetchTargetIdList(getController(), VX_DCMD_LD_SSC_TARGET_IDS_GET, targetId(), list);
}

// Geometry: sizes from the RAID level and the spans, the drives' block size.

uint32_t VdDataVki::spanShapes(VdSpanShape *shapes, uint8_t depth, bool arrayDrives) {
  // The caller must provide room for depth entries; both callers cap depth at kVxLdMaxSpans for
  // that reason. One span without a size fails the whole result.
  for (uint8_t i = 0; i < depth; ++i) {
    uint32_t status = getNumSpanBlocks(&shapes[i].blocksPerDrive, i);
    if (status != 0) {
      return status;
    }
    shapes[i].arrayDrives = 0;
    Array *array = nullptr;
    ArrayList<PhysicalDevice *> *drives = nullptr;
    // spanList_ needs no test here, since getNumSpanBlocks above has already succeeded for the
    // same index. A span whose array or drives cannot be read is not an error and keeps a drive
    // count of 0.
    if (arrayDrives && spanList_->get(i)->getArray(&array) == 0 &&
        array->getPdList(&drives) == 0) {
      uint16_t n = drives->getCount();
      // Capped because the field is one byte: 300 drives become 255, where a plain cast would give
      // 44.
      shapes[i].arrayDrives = static_cast<uint8_t>(n < 255 ? n : 255);
    }
  }
  return 0;
}

uint32_t VdDataVki::getDataAndParitySize(uint64_t *data, uint64_t *parity) {
  uint8_t n = 0, depth = 0, prl = 0;
  uint32_t status = getNumDrivesPerSpan(&n);
  if (status == 0) status = getSpanDepth(&depth);
  if (status == 0) status = getPrl(&prl);
  if (status != 0) {
    return status;
  }
  if (data == nullptr || parity == nullptr) {
    return kStatusFailure;
  }
  // The depth comes from the parameter block, while shapes has a fixed length. Without the cap a
  // larger depth would write past its end.
  if (depth > kVxLdMaxSpans) {
    depth = kVxLdMaxSpans;
  }
  VdSpanShape shapes[kVxLdMaxSpans];
  status = spanShapes(shapes, depth, false);
  if (status != 0) {
    return status;
  }
  return vdDataAndParityBlocks(prl, n, shapes, depth, data, parity);
}

uint32_t VdDataVki::getUsableSize(uint64_t *blocks) {
  uint8_t n = 0, depth = 0, prl = 0, rawPrl = 0;
  uint32_t status = getNumDrivesPerSpan(&n);
  if (status == 0) status = getSpanDepth(&depth);
  if (status == 0) status = getPrl(&prl);
  if (status == 0) status = getPrlR1E(&rawPrl);
  if (status != 0) {
    return status;
  }
  if (blocks == nullptr) {
    return kStatusFailure;
  }
  if (depth > kVxLdMaxSpans) {
    depth = kVxLdMaxSpans;
  }
  VdSpanShape shapes[kVxLdMaxSpans];
  // Drive counts of the arrays are read only when getPrl has turned a raw VX_PRL_RAID1E into
  // VX_PRL_RAID1. In the other cases they stay 0.
  status = spanShapes(shapes, depth, prl == VX_PRL_RAID1 && rawPrl == VX_PRL_RAID1E);
  if (status != 0) {
    return status;
  }
  return vdUsableBlocks(prl, rawPrl, n, shapes, depth, blocks);
}

uint32_t VdDataVki::getStartBlock(uint64_t *block) {
  if (spanList_ == nullptr || spanList_->getCount() == 0) {
    return kStatusFailure;
  }
  return spanList_->get(0)->getStartBlock(block);
}

// Fails for a number beyond the spans added so far, so a parameter block that claims more spans
// than the list holds makes the size getters fail.
uint32_t VdDataVki::getNumSpanBlocks(uint64_t *blocks, uint8_t span) {
  if (spanList_ == nullptr || span >= spanList_->getCount()) {
    return kStatusFailure;
  }
  return spanList_->get(span)->getNumBlocks(blocks);
}

// Fills the caller's list with the drives RaidManager knows for this target id. The users of this
// method drop their list without deleting the drives in it.
uint32_t VdDataVki::listDrives(ArrayList<PhysicalDevice *> *list) {
  RaidManager *manager = RaidManager::getInstance(getController());
  if (manager == nullptr) {
    return kStatusFailure;
  }
  return manager->getPdListInLd(list, targetId());
}

uint32_t VdDataVki::getBlockSizeOfVd(uint16_t *blockSize) {
  if (blockSize == nullptr) {
    return kStatusFailure;
  }
  ArrayList<PhysicalDevice *> drives(32);
  // The status is not passed on. If no drive is listed, or all are missing, the call succeeds with
  // a block size of 0.
  listDrives(&drives);
  uint16_t size = 0;
  for (uint16_t i = 0; i < drives.getCount(); ++i) {
    // Starts as 1 so that a drive whose query leaves the flag unwritten counts as missing and is
    // skipped.
    uint8_t missing = 1;
    drives.get(i)->isPdMissing(&missing);
    if (missing) {
      continue;
    }
    uint32_t status = drives.get(i)->getBlockSize(&size);
    if (status != 0) {
      return status;
    }
    // The first drive present decides for the whole virtual drive; later ones are not asked.
    break;
  }
  *blockSize = size;
  appLog(kTrace, "VdDataVki::getBlockSizeOfVd ID=%d blocksizeOfVd=%ld ", targetId(), long(size));
  return 0;
}

uint32_t VdDataVki::isVdEmulated(uint16_t *emulated) {
  if (emulated == nullptr) {
    return kStatusFailure;
  }
  ArrayList<PhysicalDevice *> drives(32);
  uint32_t status = listDrives(&drives);
  if (status != 0) {
    return status;
  }
  uint16_t value = 0;
  // The search goes on past drives that report 0 and stops at the first nonzero value, so the
  // result is 0 only if no present drive supplied one.
  for (uint16_t i = 0; i < drives.getCount() && value == 0; ++i) {
    uint8_t missing = 1;
    drives.get(i)->isPdMissing(&missing);
    if (!missing) {
      drives.get(i)->getEmulatedBlockSize(&value);
    }
  }
  *emulated = value;
  appLog(kTrace, "VdDataVki::isVdEmulated ID=%d Vdemulated=%d ", targetId(), value);
  return 0;
}

uint32_t VdDataVki::getNumberOfDrives(uint8_t *count) {
  if (count == nullptr) {
    return kStatusFailure;
  }
  ArrayList<PhysicalDevice *> drives(32);
  uint32_t status = listDrives(&drives);
  if (status != 0) {
    return status;
  }
  uint16_t n = drives.getCount();
  *count = static_cast<uint8_t>(n < 255 ? n : 255);
  appLog(kTrace, "VdDataVki::getNumberOfDrives ID=%d noOfDrives=%d", targetId(), *count);
  return 0;
}

uint32_t VdDataVki::IntToDateTime(uint32_t seconds, VdDateTime *dateTime) {
  if (dateTime == nullptr) {
    return kStatusFailure;
  }
  vdSecondsToDateTime(seconds, dateTime);
  return 0;
}

// Goes through getVxLdInfo, so the time is refetched unless the information is kept or dirty. The
// out buffers are treated as 11 bytes for date and 12 for time, and the caller must provide them.
uint32_t VdDataVki::getVdCreatedDateTime(char *date, char *time) {
  uint32_t status = getVxLdInfo();
  if (status != 0) {
    return status;
  }
  if (date == nullptr || time == nullptr) {
    return kStatusFailure;
  }
  const uint8_t *at = reinterpret_cast<const uint8_t *>(ldInfo_.get()) + kVxLdInfoCreateTimeOffset;
  // The four bytes are stored with the highest first and are joined one by one, which works on any
  // host byte order. 00 01 51 80 gives 0x00015180, or 86400 seconds.
  uint32_t seconds = uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
  // A top byte of 0xFF marks a drive without a creation time, so every value from 0xFF000000 up
  // gives N/A with status 0.
  if (at[0] == 0xFF) {
    std::snprintf(date, 11, "N/A");
    std::snprintf(time, 12, "N/A");
    return 0;
  }
  // Zero is a failure, not a date, and the buffers stay untouched. The zeroed information that
  // getVxLdInfo leaves for a kept drive it could not read ends here.
  if (seconds == 0) {
    return kStatusFailure;
  }
  VdDateTime t;
  vdSecondsToDateTime(seconds, &t);
  vdFormatDateTime(t, date, time);
  appLog(kTrace, "VdDataVki::getVdCreatedDateTime ID=%d date=%s time=%s", targetId(), date, time);
  return 0;
}
