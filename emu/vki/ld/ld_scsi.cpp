// DCDB frame command 3: SCSI commands to a virtual drive (target = its target id, LUN 0). The
// virtual drive answers READ(10) from its "sectors" patches over zero blocks
// (emu/vki/pd/pd_sectors.cpp), in blocks of its drives' size, up to its own size; every other
// command ends with CHECK CONDITION, ILLEGAL REQUEST / INVALID COMMAND OPERATION CODE.
#include "emu/device_validation.h"
#include "emu/machine.h"
#include "emu/vki/pd/pd_scsi.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/frame.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/vx_cfg_data.h"

namespace emu {

namespace {

using namespace vki_wire;


// The logical block size of the virtual drive: its first present drive's.
size_t ldBlockSize(const ConfigModel &m, const CfgLd &ld) {
  for (const CfgSpan &span : ld.spans) {
    const CfgArray *array = m.array(span.arrayRef);
    if (array == nullptr) continue;
    for (uint16_t id : array->drives) {
      if (const CfgDrive *d = id != kVxNoDevice ? m.drive(id) : nullptr) return d->blockSize;
    }
  }
  return 512;
}

void ldScsi(FrameExchange &f) {
  Json &controller = *portController(f.io.port);
  const auto held = loadConfigModel(controller);
  const CfgLd *ld = held->ld(f.frame.u8(kDcdbTarget));
  if (ld == nullptr || f.frame.u8(kDcdbLun) != 0) {
    f.status = kFwNoDevice;
    return;
  }
  const uint8_t cdbLength = f.frame.u8(kDcdbCdbLength);
  ScsiExchange s{f,       controller, *held, nullptr, nullptr,
                 f.frame.sub(kDcdbCdb, cdbLength < 16 ? cdbLength : 16), f.data};
  f.frame.put8(kDcdbScsiStatus, 0);
  if (s.cdb.u8(0) != scsi::kRead10) {
    f.status = s.checkCondition(scsi::kSenseIllegalRequest, scsi::kAscInvalidOpcode, 0);
    return;
  }
  f.status = readPatchedBlocks(s, *ld->json, ld->size, ldBlockSize(*held, *ld));
}

// The load check: every virtual drive's patches, as its reads take them.
void checkLdPatches(const Json &, const Json &, const Json &controller) {
  const auto held = loadConfigModel(controller);
  for (const CfgLd &ld : held->lds) (void)sectorPatches(*ld.json, ldBlockSize(*held, ld));
}

const DeviceValidationRegistration ldPatchesValidation(PortKind::RaidController, checkLdPatches);

const FrameRegistration ldScsiRegistration(VKI_FRAME_LD_SCSI, ldScsi);

} // namespace

} // namespace emu
