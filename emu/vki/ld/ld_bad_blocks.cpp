// Bad-block tables of virtual drives:
//
//   "lds": [{..., "bbm_log": {"corrected": 2, "uncorrected": 1}}]
//
// (a table with entries sets the parameters' bad-block status, unless "bad_blocks" says
// otherwise)
// VX_DCMD_LD_BBM_LOG_GET (LD reference) answers one LD's two counts (32 bytes);
// VX_DCMD_LD_BBM_LOG_LIST_GET those of every LD, entry t at 8 + 32 t;
// VX_DCMD_LD_BBM_CLEAR zeroes them and the bad-block status of the parameters.
// All three answer 1 when the controller has bad-block management off (ld_operations bit 9).
#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/ctrl/ctrl_info.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

constexpr uint32_t kLdOpsBbm = 1u << 9;
constexpr size_t kBbmEntrySize = 32;
constexpr size_t kBbmListEntries = 8192;

bool bbmEnabled(const DcmdExchange &x) {
  return (ctrlInfoNumber(x.controller, "ld_operations") & kLdOpsBbm) != 0;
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
  if (!bbmEnabled(x)) return kFwCommandUnsupported;
  const auto held = loadConfigModel(x.controller);
  const CfgLd *ld = referencedLd(*held, x);
  if (ld == nullptr) return kFwNoDevice;
  x.data.fill(0, x.data.size(), 0);
  putCounts(x, 0, *ld->json);
  return 0;
}

uint8_t getBbmLogList(DcmdExchange &x) {
  if (!bbmEnabled(x)) return kFwCommandUnsupported;
  const auto held = loadConfigModel(x.controller);
  x.data.fill(0, x.data.size(), 0);
  x.data.put32(0, static_cast<uint32_t>(held->lds.size()));
  for (const CfgLd &ld : held->lds) {
    if (ld.targetId < kBbmListEntries) putCounts(x, 8 + kBbmEntrySize * ld.targetId, *ld.json);
  }
  return 0;
}

uint8_t clearBbm(DcmdExchange &x) {
  if (!bbmEnabled(x)) return kFwCommandUnsupported;
  ConfigChange change(x);
  const CfgLd *ld = referencedLd(change.model(), x);
  if (ld == nullptr) return kFwNoDevice;
  if (uint8_t s = change.setLdFields(ld->targetId, {{"bbm_log", nullptr}, {"bad_blocks", nullptr}})) return s;
  change.commit();
  return 0;
}

const DcmdRegistration bbmLogRegistration(VX_DCMD_LD_BBM_LOG_GET, getBbmLog);
const DcmdRegistration bbmListRegistration(VX_DCMD_LD_BBM_LOG_LIST_GET, getBbmLogList);
const DcmdRegistration bbmClearRegistration(VX_DCMD_LD_BBM_CLEAR, clearBbm);

} // namespace

} // namespace emu
