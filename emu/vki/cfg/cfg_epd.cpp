// VX_DCMD_CFG_MAKE_EPD (mailbox bytes 0-3 the drive reference {device id, sequence number}):
// the unconfigured good drive becomes a one-drive array holding one RAID 0 LD over all of it,
// marked as an EPD volume (volume flag bit 2). It is deleted as any LD is.
#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/cfg/cfg_write.h"
#include "emu/vki/ctrl/ctrl_info.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

namespace {


uint8_t makeEpd(DcmdExchange &x) {
  const uint16_t deviceId = x.mailbox.u16(0);
  const uint16_t seq = x.mailbox.u16(2);
  const auto held = loadConfigModel(x.controller);
  const CfgDrive *drive = held->drive(deviceId);
  if (drive == nullptr) return kFwNoDevice;
  if (seq != drive->seqNum) return kFwSequenceMismatch;
  if (drive->fwState != VX_PD_STATE_UNCONFIGURED_GOOD || drive->foreign) return kFwWrongState;
  VX_CTRL_INFO info;
  buildCtrlInfo(x.machine, x.controller, info);
  int target = -1;
  for (int t = 0; t < info.max_lds && t < int(kCfgMaxLds) && target < 0; ++t) {
    if (held->ld(static_cast<uint8_t>(t)) == nullptr) target = t;
  }
  if (target < 0) return kFwLimitReached;
  ConfigChange change(x);
  uint16_t ref = 0;
  if (uint8_t s = change.addArray({deviceId}, &ref)) return s;
  LdPlan plan;
  plan.targetId = target;
  plan.raid = 0;
  plan.spans = {SpanPlan{ref}};
  plan.members = Json{{"volume_flags", VX_LD_VOLUME_EPD}};
  if (uint8_t s = change.addLd(plan)) return s;
  change.commit();
  return 0;
}

const DcmdRegistration makeEpdRegistration(VX_DCMD_CFG_MAKE_EPD, makeEpd);

} // namespace

} // namespace emu
