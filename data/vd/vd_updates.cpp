// VdDataVki: changing a virtual drive. The property setters change only the held properties
// block and mark it changed; endUpdate writes the whole block in one request. The access,
// security and protection changes are requests of their own, sent at once.
//
// A write the firmware refused puts the block back as it was before the changes, so a refused
// change never rides along with a later write.
#include <cstring>

#include "access/controller.h"
#include "access/vki_requests.h"
#include "core/app_log.h"
#include "core/status.h"
#include "data/vd/vd_data_vki.h"
#include "wire/vki/opcodes.h"

namespace {

constexpr uint32_t kTrace = AppLogLevel::INFO;
constexpr uint8_t kAllTargets = 255;
constexpr size_t kMaxNameLength = sizeof(VX_LD_PROP::name) - 1;

}  // namespace

uint32_t VdDataVki::ldReference() const {
  const uint16_t seq = vdId_ != nullptr ? vdId_->getSeqNum() : 0;
  return uint32_t(targetId()) | uint32_t(seq) << 16;
}

uint32_t VdDataVki::sendLdRequest(uint32_t opcode, uint8_t flag) {
  if (getController() == nullptr || vdId_ == nullptr) return kStatusFailure;
  DcmdVkiDpParams request(opcode, ldReference(), flag, 0, DpBuffer(), 0, 0, 0);
  return static_cast<uint32_t>(getController()->sendCommand(&request));
}

uint32_t VdDataVki::beginUpdate() {
  uint32_t status = getVxLdProperties();
  if (status == 0 && !propsDirty_ && ldProperties_ != nullptr) {
    committedProps_ = *ldProperties_;
    committedHeld_ = true;
  }
  return status;
}

// One setter: marks the block changed (also without a block, which then fails the setter),
// changes the field and logs the target id.
#define VD_PROP_SETTER(member, type, statement, format, ...)                                       \
  uint32_t VdDataVki::member(type value) {                                                         \
    propsDirty_ = 1;                                                                               \
    if (ldProperties_ == nullptr) return kStatusFailure;                                           \
    VX_LD_PROP &p = *ldProperties_;                                                                \
    statement;                                                                                     \
    appLog(kTrace, format, targetId(), ##__VA_ARGS__);                                             \
    return 0;                                                                                      \
  }

namespace {

uint8_t withBit(uint8_t byte, uint8_t bit, uint8_t value) {
  return static_cast<uint8_t>((value & 1) != 0 ? byte | bit : byte & ~bit);
}

}  // namespace

VD_PROP_SETTER(setdefaultCachePolicy, uint8_t, p.default_cache_policy = value,
               "VdDataVki::setdefaultCachePolicy targetId=%d")
VD_PROP_SETTER(setAccessPolicy, uint8_t, p.access_policy = value,
               "VdDataVki::setAccessPolicy targetId=%d")
VD_PROP_SETTER(setDiskCachePolicy, uint8_t, p.disk_cache_policy = value,
               "VdDataVki::setDiskCachePolicy targetId=%d")
VD_PROP_SETTER(setCurrentCachePolicy, uint8_t, p.current_cache_policy = value,
               "VdDataVki::setCurrentCachePolicy targetId=%d")
VD_PROP_SETTER(setNoBgi, uint8_t, p.no_bgi = value, "VdDataVki::setNoBgi targetId=%d")
VD_PROP_SETTER(setNonShared, uint8_t, p.flags = withBit(p.flags, VX_LD_FLAG_NON_SHARED, value),
               "VdDataVki::setNonShared ID=%d nonSharedVD=%d", value)
VD_PROP_SETTER(setEmulationType, uint8_t,
               p.flags = withBit(p.flags, VX_LD_FLAG_EMULATION, value),
               "VdDataVki::setEmulationType ID=%d emulationTypeVal=%d", value)
VD_PROP_SETTER(setScsiUnmap, uint8_t, p.flags = withBit(p.flags, VX_LD_FLAG_UNMAP, value),
               "VdDataVki::setScsiUnmap ID=%d UnmapType=%d", value)
VD_PROP_SETTER(setForceEmulation, uint8_t,
               p.flags = withBit(p.flags, VX_LD_FLAG_FORCE_EMULATION, value),
               "VdDataVki::setForceEmulation ID=%d emulationTypeVal=%d", value)
VD_PROP_SETTER(setPowerPolicy, uint8_t, p.power_policy = value,
               "VdDataVki::setPowerPolicy ID=%d powerPolicy=%d", value)

#undef VD_PROP_SETTER

// A name that does not fit the 16-byte field with its end is refused, and nothing changes.
uint32_t VdDataVki::setName(const char *name) {
  if (name == nullptr || std::strlen(name) > kMaxNameLength) return kStatusFailure;
  propsDirty_ = 1;
  if (ldProperties_ == nullptr) return kStatusFailure;
  std::memset(ldProperties_->name, 0, sizeof ldProperties_->name);
  std::memcpy(ldProperties_->name, name, std::strlen(name));
  appLog(kTrace, "VdDataVki::setName targetId=%d", targetId());
  return 0;
}

uint32_t VdDataVki::setCachebypassType(uint8_t size, uint8_t mode) {
  propsDirty_ = 1;
  if (ldProperties_ == nullptr) return kStatusFailure;
  ldProperties_->cache_bypass = static_cast<uint8_t>((ldProperties_->cache_bypass & 0x03) |
                                                     (size & 7) << 2 | (mode & 7) << 5);
  return 0;
}

// The protection-information state lives in the parameters, which no request writes: a
// change here would never reach the controller, so it is refused (disablePI is the way).
uint32_t VdDataVki::setDsblPIInfo(uint8_t value) {
  appLog(kTrace, "VdDataVki::setDsblPIInfo ID=%d dsblPI=%d", targetId(), value);
  return kStatusFailure;
}

uint32_t VdDataVki::endUpdate() {
  if (!propsDirty_) return 0;
  propsDirty_ = 0;
  if (ldProperties_ == nullptr || getController() == nullptr || vdId_ == nullptr) {
    return kStatusFailure;
  }
  appLog(kTrace, "VdDataVki::endUpdate targetId=%d", targetId());
  DcmdVkiDpParams request(VX_DCMD_LD_SET_PROPERTIES, ldReference(), 0, 0,
                          DpBuffer(ldProperties_, sizeof(VX_LD_PROP)), 0, 0, 0);
  uint32_t status = static_cast<uint32_t>(getController()->sendCommand(&request));
  if (status != 0) {
    if (committedHeld_) *ldProperties_ = committedProps_;
    return status;
  }
  committedProps_ = *ldProperties_;
  committedHeld_ = true;
  // The firmware decides some values itself (the current cache policy): read them back.
  if (!keepLdInfo_) getVxLdInfo();
  return status;
}

uint32_t VdDataVki::HideVD() { return sendLdRequest(VX_DCMD_LD_HIDE, 0); }
uint32_t VdDataVki::UnHideVD() { return sendLdRequest(VX_DCMD_LD_UNHIDE, 0); }
uint32_t VdDataVki::LdMakeSecure() { return sendLdRequest(VX_DCMD_LD_MAKE_SECURE, 0); }

uint32_t VdDataVki::disablePI() {
  uint32_t status = sendLdRequest(VX_DCMD_LD_DISABLE_PI, 0);
  appLog(kTrace, "VdDataVki::disablePI ID=%d retcode=%d", targetId(), status);
  return status;
}

uint32_t VdDataVki::setRemoveBlockedAccess(bool all) {
  if (getController() == nullptr || vdId_ == nullptr) return kStatusFailure;
  const uint32_t reference = (ldReference() & 0xFFFF0000u) | (all ? kAllTargets : targetId());
  DcmdVkiDpParams request(VX_DCMD_LD_REMOVE_BLOCKED_ACCESS, reference, 0, 0, DpBuffer(), 0, 0, 0);
  uint32_t status = static_cast<uint32_t>(getController()->sendCommand(&request));
  appLog(kTrace, "VdDataVki::setRemoveBlockedAccess targetId=%d retcode=%d",
         all ? kAllTargets : targetId(), status);
  return status;
}
