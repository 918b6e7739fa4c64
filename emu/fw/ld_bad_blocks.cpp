// Bad-block tables and preserved cache of virtual drives.
//
//   "lds": [{..., "bbm_log": {"corrected": 2, "uncorrected": 1}, "bad_blocks": 1}]
//   "preserved_cache": [2, 5]                     (controller: pinned target ids)
//
// VX_DCMD_LD_BBM_LOG_GET 0x030E0100 (LD reference) answers one LD's two counts (32 bytes);
// VX_DCMD_LD_BBM_LOG_LIST_GET 0x030E0200 those of every LD, entry t at 8 + 32 t;
// VX_DCMD_LD_BBM_CLEAR 0x030E0000 zeroes them and the bad-block status of the parameters.
// All three answer 1 when the controller has bad-block management off (ld_operations bit 9).
// VX_DCMD_LD_PRESERVED_CACHE_CLEAR 0x030D0100 (target id, byte 1 = 1) discards an LD's
// pinned cache; VX_DCMD_LD_REMOVE_BLOCKED_ACCESS 0x03040010 (target id, 255 = all) unblocks
// an LD ("current_access" 3), which writes its pinned cache out.
#include <algorithm>

#include "access/dcmd_opcodes.h"
#include "emu/fw/cfg_model.h"
#include "emu/fw/ctrl_info.h"
#include "emu/registry.h"

namespace emu {

namespace {

constexpr uint8_t kStatusInvalidCommand = 0x01;
constexpr uint8_t kStatusInvalid = 0x03;
constexpr uint8_t kStatusNoDevice = 0x0C;
constexpr uint32_t kLdOpsBbm = 1u << 9;
constexpr uint8_t kAllTargets = 255;
constexpr uint8_t kAccessBlocked = 3;
constexpr size_t kBbmEntrySize = 32;
constexpr size_t kBbmListEntries = 8192;

bool bbmEnabled(const DcmdExchange &x) {
  VX_CTRL_INFO info;
  buildCtrlInfo(x.machine, x.controller, info);
  return (info.ld_operations & kLdOpsBbm) != 0;
}

void putCounts(DcmdExchange &x, size_t at, const Json &ld) {
  const Json *log = findObject(ld, "bbm_log");
  if (log == nullptr) return;
  x.data.put32(at, static_cast<uint32_t>(getUnsigned(*log, "corrected", 0, UINT32_MAX)));
  x.data.put32(at + 8, static_cast<uint32_t>(getUnsigned(*log, "uncorrected", 0, UINT32_MAX)));
}

const CfgLd *referencedLd(const ConfigModel &m, const DcmdExchange &x) {
  const CfgLd *ld = m.ld(x.mailbox.u8(0));
  return ld != nullptr && ld->seqNum == x.mailbox.u16(2) ? ld : nullptr;
}

uint8_t getBbmLog(DcmdExchange &x) {
  if (!bbmEnabled(x)) return kStatusInvalidCommand;
  const auto held = loadConfigModel(x.controller);
  const CfgLd *ld = referencedLd(*held, x);
  if (ld == nullptr) return kStatusNoDevice;
  x.data.fill(0, x.data.size(), 0);
  putCounts(x, 0, *ld->json);
  return 0;
}

uint8_t getBbmLogList(DcmdExchange &x) {
  if (!bbmEnabled(x)) return kStatusInvalidCommand;
  const auto held = loadConfigModel(x.controller);
  x.data.fill(0, x.data.size(), 0);
  x.data.put32(0, static_cast<uint32_t>(held->lds.size()));
  for (const CfgLd &ld : held->lds) {
    if (ld.targetId < kBbmListEntries) putCounts(x, 8 + kBbmEntrySize * ld.targetId, *ld.json);
  }
  return 0;
}

uint8_t clearBbm(DcmdExchange &x) {
  if (!bbmEnabled(x)) return kStatusInvalidCommand;
  ConfigChange change(x);
  const CfgLd *ld = referencedLd(change.model(), x);
  if (ld == nullptr) return kStatusNoDevice;
  if (uint8_t s = change.setLdFields(ld->targetId, {{"bbm_log", nullptr}, {"bad_blocks", nullptr}})) return s;
  change.commit();
  return 0;
}

// Takes a target id off the controller's pinned list: whether it was there.
bool unpin(Json &controller, uint8_t targetId) {
  Json *pinned = findArray(controller, "preserved_cache");
  if (pinned == nullptr) return false;
  for (size_t i = 0; i < pinned->size(); ++i) {
    if (asUnsigned((*pinned)[i], "preserved_cache", 255) == targetId) {
      pinned->erase(i);
      return true;
    }
  }
  return false;
}

uint8_t clearPreservedCache(DcmdExchange &x) {
  if (x.mailbox.u8(1) != 1) return kStatusInvalid;
  if (!unpin(x.controller, x.mailbox.u8(0))) return kStatusNoDevice;
  x.setChanged();
  return 0;
}

uint8_t removeBlockedAccess(DcmdExchange &x) {
  ConfigChange change(x);
  const uint8_t wanted = x.mailbox.u8(0);
  std::vector<uint8_t> targets;
  for (const CfgLd &ld : change.model().lds) {
    if (wanted == kAllTargets || ld.targetId == wanted) targets.push_back(ld.targetId);
  }
  if (targets.empty() && wanted != kAllTargets) return kStatusNoDevice;
  bool flushed = false;
  for (uint8_t t : targets) {
    const CfgLd *ld = change.model().ld(t);
    if (getUnsigned(*ld->json, "current_access", 0, 0xFF) != kAccessBlocked) continue;
    if (uint8_t s = change.setLdFields(t, {{"current_access", nullptr}, {"access_status", nullptr}})) return s;
    flushed = unpin(x.controller, t) || flushed;
  }
  change.commit();
  if (flushed) x.setChanged();
  return 0;
}

const DcmdRegistration bbmLogRegistration(VX_DCMD_LD_BBM_LOG_GET, getBbmLog);
const DcmdRegistration bbmListRegistration(VX_DCMD_LD_BBM_LOG_LIST_GET, getBbmLogList);
const DcmdRegistration bbmClearRegistration(VX_DCMD_LD_BBM_CLEAR, clearBbm);
const DcmdRegistration pinnedClearRegistration(VX_DCMD_LD_PRESERVED_CACHE_CLEAR, clearPreservedCache);
const DcmdRegistration unblockRegistration(VX_DCMD_LD_REMOVE_BLOCKED_ACCESS, removeBlockedAccess);

} // namespace

} // namespace emu
