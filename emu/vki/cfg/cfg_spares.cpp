// VX_DCMD_CFG_MAKE_SPARE (a 40-byte VX_SPARE) and VX_DCMD_CFG_REMOVE_SPARE (mailbox bytes 0-3
// the drive reference {device id, sequence number}): hot spares made and taken back. The whole
// request is checked before ConfigChange applies it.
#include <set>
#include <string>

#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/cfg/cfg_write.h"
#include "emu/vki/ctrl/ctrl_info.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_cfg_data.h"
#include "wire/vki/vx_ctrl_info.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

namespace {

// Turns a drive into a hot spare or takes that role away. Both handlers find the drive in the
// loaded model, compare the caller's sequence number with the drive's and test its state before
// they open a ConfigChange. makeSpare also condenses the record into a SparePlan, using the two
// size helpers to see that the drive can stand in for a member of each array it is dedicated to.
constexpr uint32_t kRevertibleSpares = 1u << 10; // VX_CTRL_INFO.adapter_operations

uint64_t bytesOf(const CfgDrive &d) { return d.coercedBlocks * d.blockSize; }

// What each member of the array gives it, in bytes (blocks of its members' size).
uint64_t arrayBytes(const ConfigModel &m, const CfgArray &a) {
  // The first member the model knows sets the block size, and 512 serves when there is none: a
  // size of 1000 blocks is 4096000 bytes on 4096-byte drives, 512000 by the fallback.
  for (uint16_t id : a.drives) {
    if (const CfgDrive *d = id != kVxNoDevice ? m.drive(id) : nullptr) return a.size * d->blockSize;
  }
  return a.size * 512;
}

uint8_t makeSpare(DcmdExchange &x) {
  if (!x.toDevice() || x.data.size() < sizeof(VX_SPARE)) return kFwInvalidArguments;
  VX_SPARE record;
  x.data.getBytes(0, &record, sizeof record);
  VX_CTRL_INFO info;
  buildCtrlInfo(x.machine, x.controller, info);
  if ((record.spare_type & VX_SPARE_REVERTIBLE) != 0 &&
      (info.adapter_operations & kRevertibleSpares) == 0) {
    return kFwInvalidArguments;
  }
  const auto held = loadConfigModel(x.controller);
  const CfgDrive *drive = held->drive(record.device_id);
  if (drive == nullptr) return kFwNoDevice;
  // A differing number means the caller's view of the drive is not the current one.
  if (record.seq_num != drive->seqNum) return kFwSequenceMismatch;
  if (drive->fwState != VX_PD_STATE_UNCONFIGURED_GOOD || drive->foreign) {
    return kFwWrongState;
  }
  SparePlan plan;
  plan.deviceId = record.device_id;
  plan.revertible = (record.spare_type & VX_SPARE_REVERTIBLE) != 0;
  plan.affinity = (record.spare_type & VX_SPARE_ENCL_AFFINITY) != 0;
  // Without this bit the record's array count and references are ignored and plan.arrays stays
  // empty.
  if ((record.spare_type & VX_SPARE_DEDICATED) != 0) {
    // The upper bound also keeps the loop below inside array_ref.
    if (record.array_count == 0 || record.array_count > kVxSpareMaxArrays) return kFwNoObject;
    std::set<uint16_t> seen;
    for (uint8_t i = 0; i < record.array_count; ++i) {
      const uint16_t ref = record.array_ref[i];
      const CfgArray *array = held->array(ref);
      if (array == nullptr) return kFwNoObject;
      // Compared in bytes because block sizes may differ: 8000 blocks of 512 just cover 1000
      // blocks of 4096.
      if (bytesOf(*drive) < arrayBytes(*held, *array)) return kFwNoCapacity;
      // A repeated reference is dropped, not refused: 3, 3, 5 is planned as 3, 5.
      if (seen.insert(ref).second) plan.arrays.push_back(ref);
    }
  }
  if (held->spares.size() >= kCfgMaxSpares) return kFwMaxSparesReached;
  ConfigChange change(x);
  // A nonzero status leaves before commit.
  if (uint8_t s = change.addSpare(plan)) return s;
  change.commit();
  return 0;
}

uint8_t removeSpare(DcmdExchange &x) {
  const uint16_t deviceId = x.mailbox.u16(0);
  const uint16_t seq = x.mailbox.u16(2);
  const auto held = loadConfigModel(x.controller);
  const CfgDrive *drive = held->drive(deviceId);
  if (drive == nullptr) return kFwNoDevice;
  if (seq != drive->seqNum) return kFwSequenceMismatch;
  // A negative index marks a drive that is no spare.
  if (drive->spareIndex < 0) return kFwWrongState;
  ConfigChange change(x);
  if (uint8_t s = change.removeSpare(deviceId)) return s;
  change.commit();
  return 0;
}

const DcmdRegistration makeSpareRegistration(VX_DCMD_CFG_MAKE_SPARE, makeSpare);
const DcmdRegistration removeSpareRegistration(VX_DCMD_CFG_REMOVE_SPARE, removeSpare);

} // namespace

} // namespace emu
