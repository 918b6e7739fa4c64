// NVMe pass-through (frame command 9) to the NVMe drives of an emulated RAID controller: the
// command block carries a u32 header and then the submission entry (opcode in dword 0 at
// offset 4, CNS in dword 10 at offset 44). Identify Controller (opcode 6, CNS 1) is answered.
#include "emu/machine.h"
#include "emu/vki/pd/pd_identity.h"
#include "emu/vki/pd/pd_scsi.h"
#include "wire/nvme/admin.h"
#include "wire/vki/frame.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

namespace {

using namespace vki_wire;


void nvmeCommand(FrameExchange &f) {
  Json &controller = *portController(f.io.port);
  const auto held = loadConfigModel(controller);
  const ConfigModel &m = *held;
  const CfgDrive *drive = driveByTarget(m, f.frame.u8(kNvmeTarget));
  if (drive == nullptr) {
    f.status = kFwNoDevice;
    return;
  }
  if (drive->interface != VX_PD_INTERFACE_NVME) {
    f.status = kFwDeviceError; // not an NVMe device
    return;
  }
  if (f.command.u8(nvme::kBlockOpcode) != nvme::kIdentify ||
      f.command.u32(nvme::kBlockCns) != nvme::kCnsController) {
    f.status = kFwDeviceError;
    return;
  }
  uint8_t identify[kNvmeIdentifySize];
  buildNvmeIdentifyController(m, *drive, identify);
  f.data.putBytes(0, identify, sizeof identify);
  f.status = 0;
}

const FrameRegistration nvmeRegistration(VKI_FRAME_NVME, nvmeCommand);

} // namespace

} // namespace emu
