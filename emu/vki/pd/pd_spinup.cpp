// VX_DCMD_PD_SPINUP: spins the listed drives up (their "power_state" goes, which reads 0). The
// request: u32 size 2 x count + 10, u32 count, two reserved bytes, the u16 device ids from 10;
// the firmware writes back into count how many drives it spun up.
#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/events/event_log.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

constexpr size_t kIdsOffset = 10;

uint8_t spinUp(DcmdExchange &x) {
  const Bytes &d = x.data;
  const uint32_t count = d.u32(4);
  if (count > kCfgMaxDevices || d.u32(0) != 2 * count + kIdsOffset || d.u32(0) > d.size()) {
    return kFwInvalidArguments;
  }
  ConfigChange change(x);
  uint32_t spun = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t id = d.u16(kIdsOffset + 2 * i);
    const CfgDrive *drive = change.model().drive(id);
    if (drive == nullptr) return kFwNoDevice;
    if (getUnsigned(*drive->json, "power_state", 0, 0xFF) != 0) {
      if (uint8_t s = change.setDriveField(id, "power_state", Json())) return s;
      change.logDriveEvent(id, kEvtPdSpunUp, kEvtClassInfo, "Drive ", " spun up");
    }
    ++spun;
  }
  change.commit();
  d.put32(4, spun);
  return 0;
}

const DcmdRegistration spinUpRegistration(VX_DCMD_PD_SPINUP, spinUp);

} // namespace

} // namespace emu
