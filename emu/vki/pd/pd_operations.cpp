// The drive operations the system starts, stops, pauses and resumes, and the drive state
// changes (mailbox bytes 0-3 the drive reference {device id, sequence number} unless said):
//
//   VX_DCMD_PD_STATE_SET                  word 1 the state: unconfigured good <-> bad, online ->
//                                         offline or failed, offline -> online, unconfigured good
//                                         -> JBOD while the controller is in JBOD mode, JBOD -> good;
//                                         a member set offline or failed is taken over by a hot
//                                         spare, which rebuilds its row (auto rebuild on)
//   VX_DCMD_PD_REBUILD_START / _ABORT     an offline or failed member rebuilds ("rebuild"); its
//                                         end leaves it online, an abort offline
//   VX_DCMD_PD_COPYBACK_START / _ABORT    word 0 the target, word 1 the source (an online
//                                         member): the source copies back ("copyback" with its
//                                         "target"); at the end the target holds the row
//   VX_DCMD_PD_CLEAR_START / _ABORT       unconfigured good drives ("clear")
//   VX_DCMD_PD_SECURE_ERASE_START / _ABORT  byte 4 the type: 0x41/0x42/0x44 (or 255) a sanitize
//                                         the drive's "sanitize" kinds list, byte 7 ause; else
//                                         an erase with patterns in bytes 5-6; blocks read zero
//                                         at the end. A configured drive is refused.
//   VX_DCMD_PD_REBUILD_SUSPEND_RESUME, VX_DCMD_PD_COPYBACK_SUSPEND_RESUME  byte 4: 0 pause, 1 resume
//   VX_DCMD_PD_LOCATE_START / _STOP       bytes 0-1 the device id: the drive's "locate" flag
//   VX_DCMD_PD_MARK_MISSING               an offline or failed member leaves a missing row
//   VX_DCMD_PD_MISSING_REPLACE            bytes 4-5 array ref, 6 row: a large enough unconfigured
//                                         good drive takes the missing row and rebuilds
//   VX_DCMD_PD_REMOVAL_PREPARE / _UNDO    the drive's power state (refused for VD members)
//   VX_DCMD_PD_SECURE_JBOD, _REPROVISION, _RECOVER_LOCKED  the drive's security flags
//   VX_DCMD_PD_STATE_SET_PRV (task management: bytes 0-1 device id, byte 3 1-3), _INFO_QUERY
//
// Locate, spin down and up, pauses and resumes and task management log their events.
// A reference whose sequence number is not the drive's is stale (0x0C); a refusal changes
// nothing.
#include <algorithm>
#include <string>
#include <vector>

#include "emu/clock.h"
#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/events/event_log.h"
#include "emu/vki/ops/bg_ops.h"
#include "emu/vki/pd/pd_takeover.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

namespace {

// The flags clearSecurity takes off a drive. VX_PD_SECURITY_FDE_CAPABLE is left out on purpose of
// this mask: the capability belongs to the drive and survives, so secureJbod can secure the same
// drive again afterwards.
constexpr uint16_t kSecurityLost =
    VX_PD_SECURITY_SED_ENABLED | VX_PD_SECURITY_SECURED | VX_PD_SECURITY_LOCKED | VX_PD_SECURITY_FOREIGN_KEY;
// The value removal() stores in "power_state". When reading the field back, removal() treats any
// non-zero value as down.
constexpr uint8_t kPowerSpunDown = 1;

// The drive a reference names (at the mailbox offset), or null with the status.
const CfgDrive *referencedDrive(const ConfigModel &m, const DcmdExchange &x, size_t offset, uint8_t *status) {
  const CfgDrive *d = m.drive(x.mailbox.u16(offset));
  // An unknown device id and a stale sequence number give the same status, so a caller cannot tell
  // them apart. The id sits at offset and the sequence number two bytes on; copybackStart reads a
  // second reference at offset 4.
  if (d == nullptr || d->seqNum != x.mailbox.u16(offset + 2)) {
    *status = kFwNoDevice;
    return nullptr;
  }
  *status = 0;
  return d;
}

// A controller without a "properties" object counts as not in JBOD mode. The shift binds tighter
// than the &, so the expression tests the single bit at position VX_CTLR_PROP_BIT_JBOD.
bool jbodMode(const Json &controller) {
  const Json *props = findObject(controller, "properties");
  return props != nullptr && (getUnsigned(*props, "on_off_properties", 0, UINT32_MAX) >> VX_CTLR_PROP_BIT_JBOD & 1) != 0;
}

// A foreign drive counts as configured even while its state is unconfigured good. That is why the
// handlers that need a free drive test this as well as the state.
bool configured(const CfgDrive &d) {
  return d.arrayIndex >= 0 || d.spareIndex >= 0 || d.fwState == VX_PD_STATE_SYSTEM || d.foreign;
}

// A drive operation runs for the drive's bytes over the controller's rate (as the LD ones).
uint32_t driveSeconds(const Json &controller, const CfgDrive &d) {
  // The drive rate falls back to the logical drives' rate, and that to 200 MB/s. With 200, a drive
  // of 1953125 blocks of 512 bytes (1000000000 bytes) takes 1000000000 / 200000000 = 5 seconds.
  const uint64_t rate = getUnsigned(controller, "pd_op_rate_mb_s", getUnsigned(controller, "ld_op_rate_mb_s", 200, UINT32_MAX),
                                    UINT32_MAX);
  // A rate of zero yields a duration of zero and also keeps the division below from dividing by
  // zero. With any other rate the result is at least 1, so a tiny drive does not round down to
  // zero.
  if (rate == 0) return 0;
  // A coerced size of zero means none is recorded, so the raw size stands in for it.
  const uint64_t blocks = d.coercedBlocks != 0 ? d.coercedBlocks : d.rawBlocks;
  const uint64_t seconds = blocks * d.blockSize / (rate * 1000000);
  return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(seconds, 1), UINT32_MAX));
}

// The stored value is inverted: 0 means on. A missing "properties" object or a missing
// "auto_rebuild" therefore also means on, and any other value turns the automatic takeover off.
bool autoRebuild(const Json &controller) {
  const Json *props = findObject(controller, "properties");
  return props == nullptr || getUnsigned(*props, "auto_rebuild", 0, 0xFF) == 0; // 0 = on
}

// The hot spare that takes a member's row: one dedicated to its array first, else a global one,
// of the member's block size and the array's room; null for none.
const CfgDrive *takeoverSpare(const ConfigModel &m, const CfgDrive &member) {
  // The member must belong to an array, since its index is used unchecked here; takeOverBySpare
  // tests that before it calls.
  const CfgArray &array = m.arrays[size_t(member.arrayIndex)];
  for (const bool dedicated : {true, false}) {
    for (const CfgSpare &spare : m.spares) {
      const bool mine = std::find(spare.arrays.begin(), spare.arrays.end(), array.ref) != spare.arrays.end();
      // The first pass skips spares that do not list this array. The second skips spares that list
      // any array at all, so a spare dedicated to a different array is not borrowed.
      if (dedicated ? !mine : !spare.arrays.empty()) continue;
      const CfgDrive *d = m.drive(spare.deviceId);
      // The spare entry alone is not enough: the drive must still be in the hot spare state. Block
      // sizes must match the member's, as they must in copybackStart and missingReplace.
      if (d == nullptr || d->fwState != VX_PD_STATE_HOT_SPARE || d->blockSize != member.blockSize) continue;
      // The room needed is the array's size per drive, not the size of the member being replaced,
      // so a spare smaller than the member can still qualify. A spare without a coerced size skips
      // this test.
      if (d->coercedBlocks != 0 && d->coercedBlocks < array.size) continue;
      return d;
    }
  }
  return nullptr;
}

} // namespace

// Stages the whole takeover in the caller's change and returns true only when every step was
// accepted; it does not commit. On false some steps may already be staged, so the caller must drop
// the change rather than commit it, as stateSet and takeOverFailedMembers do.
bool takeOverBySpare(ConfigChange &change, const Json &controller, uint16_t memberId) {
  if (!autoRebuild(controller)) return false;
  const ConfigModel &m = change.model();
  const CfgDrive *member = m.drive(memberId);
  if (member == nullptr || member->arrayIndex < 0) return false;
  const CfgArray &array = m.arrays[size_t(member->arrayIndex)];
  bool used = false;
  for (const CfgLd &ld : m.lds) {
    for (const CfgSpan &span : ld.spans) {
      if (span.arrayRef != array.ref) continue;
      // One offline logical drive on the array stops the takeover, even if others on the same
      // array could still be rebuilt.
      if (ld.state == VX_LD_STATE_OFFLINE) return false; // nothing left to rebuild from
      used = true;
    }
  }
  // An array that no logical drive uses holds nothing to rebuild, so it does not use up a spare.
  const CfgDrive *spare = used ? takeoverSpare(m, *member) : nullptr;
  if (spare == nullptr) return false;
  // The row has to be looked up while the member still holds it; once markDriveMissing has run,
  // the array no longer names the member there.
  const size_t row = size_t(std::find(array.drives.begin(), array.drives.end(), memberId) - array.drives.begin());
  // The ids, the failed flag and the duration are read before the first edit, so the steps below
  // do not depend on pointers into a model that is being changed.
  const uint16_t ref = array.ref, spareId = spare->deviceId;
  const bool failed = member->fwState == VX_PD_STATE_FAILED;
  const uint32_t seconds = driveSeconds(controller, *spare);
  if (change.markDriveMissing(memberId) != 0) return false;
  // A failed member that has left its row is marked unconfigured bad, which keeps it from being
  // picked as a free good drive. For an offline member no further state is set here.
  if (failed && change.setDriveState(memberId, VX_PD_STATE_UNCONFIGURED_BAD) != 0) return false;
  // The order matters: the drive stops being a spare, then takes the missing row in the rebuild
  // state, then gets the operation that tracks the rebuild. The && chain stops at the first step
  // that fails.
  return change.removeSpare(spareId) == 0 && change.fillMissingRow(ref, row, spareId, VX_PD_STATE_REBUILD) == 0 &&
         change.startOperation(OpOwner::Drive, spareId, "rebuild", seconds) == 0;
}

bool takeOverFailedMembers(Json &machine, Json &controller) {
  if (!autoRebuild(controller)) return false;
  std::vector<uint16_t> members;
  for (const CfgDrive &d : loadConfigModel(controller)->drives) {
    if (d.arrayIndex >= 0 && (d.fwState == VX_PD_STATE_FAILED || d.fwState == VX_PD_STATE_OFFLINE)) {
      members.push_back(d.deviceId);
    }
  }
  bool changed = false;
  for (uint16_t id : members) {
    // Each member gets a change of its own, begun after the previous one was committed. A spare
    // used for one member is thus no longer on offer to the next, and a takeover that cannot be
    // done does not undo an earlier one.
    ConfigChange change(machine, controller);
    // commit() stands left of the || so that it runs even when an earlier member has already set
    // changed.
    if (takeOverBySpare(change, controller, id)) changed = change.commit() || changed;
  }
  return changed;
}

namespace {

uint8_t stateSet(DcmdExchange &x) {
  ConfigChange change(x);
  uint8_t status = 0;
  const CfgDrive *d = referencedDrive(change.model(), x, 0, &status);
  if (d == nullptr) return status;
  const uint32_t wanted = x.mailbox.u32(4);
  const uint16_t now = d->fwState;
  bool allowed = false;
  switch (now) {
  case VX_PD_STATE_UNCONFIGURED_GOOD:
    // A foreign drive is refused for both targets, though its state reads unconfigured good.
    allowed = !d->foreign && (wanted == VX_PD_STATE_UNCONFIGURED_BAD ||
                              (wanted == VX_PD_STATE_SYSTEM && jbodMode(x.controller)));
    break;
  case VX_PD_STATE_UNCONFIGURED_BAD: allowed = wanted == VX_PD_STATE_UNCONFIGURED_GOOD; break;
  case VX_PD_STATE_ONLINE: allowed = wanted == VX_PD_STATE_OFFLINE || wanted == VX_PD_STATE_FAILED; break;
  // Only an offline member can be put straight back online. A failed one has no case and falls to
  // the refusal; it comes back through rebuildStart.
  case VX_PD_STATE_OFFLINE: allowed = wanted == VX_PD_STATE_ONLINE; break;
  // Making a JBOD needs the mode; a JBOD left from it can always be released.
  case VX_PD_STATE_SYSTEM: allowed = wanted == VX_PD_STATE_UNCONFIGURED_GOOD; break;
  default: break;
  }
  if (!allowed) return kFwWrongState;
  const uint16_t id = d->deviceId;
  // The stored "jbod" entry is cleared in the same change as the state, so the two are committed
  // together and cannot disagree.
  if (now == VX_PD_STATE_SYSTEM && d->json->contains("jbod")) {
    if ((status = change.setDriveField(id, "jbod", Json())) != 0) return status;
  }
  if ((status = change.setDriveState(id, static_cast<uint16_t>(wanted))) != 0) return status;
  change.commit();
  // Only an online drive can reach these two states above. The takeover needs a second change,
  // because it must start from the committed state; when no spare fits, that change is dropped,
  // while the state change stands and the command still succeeds.
  if (wanted == VX_PD_STATE_OFFLINE || wanted == VX_PD_STATE_FAILED) {
    ConfigChange takeover(x);
    if (takeOverBySpare(takeover, x.controller, id)) takeover.commit();
  }
  return 0;
}

uint8_t rebuildStart(DcmdExchange &x) {
  ConfigChange change(x);
  uint8_t status = 0;
  const CfgDrive *d = referencedDrive(change.model(), x, 0, &status);
  if (d == nullptr) return status;
  // Being offline or failed is not enough: the drive must still hold a row in an array, or there
  // would be nothing to rebuild it from.
  if (d->arrayIndex < 0 || (d->fwState != VX_PD_STATE_OFFLINE && d->fwState != VX_PD_STATE_FAILED)) {
    return kFwWrongState;
  }
  const uint16_t id = d->deviceId;
  const uint32_t seconds = driveSeconds(x.controller, *d);
  // State and operation are staged together and committed once, so a refused operation leaves no
  // drive in the rebuild state without one.
  if ((status = change.setDriveState(id, VX_PD_STATE_REBUILD)) != 0) return status;
  if ((status = change.startOperation(OpOwner::Drive, id, "rebuild", seconds)) != 0) return status;
  change.commit();
  return 0;
}

uint8_t rebuildAbort(DcmdExchange &x) {
  ConfigChange change(x);
  uint8_t status = 0;
  const CfgDrive *d = referencedDrive(change.model(), x, 0, &status);
  if (d == nullptr) return status;
  if (d->fwState != VX_PD_STATE_REBUILD) return kFwWrongState;
  const uint16_t id = d->deviceId;
  // The state can still be rebuild when no such operation is running. The stop is then skipped
  // rather than treated as an error, and the drive still goes offline.
  if (bgOperationRunning(x.machine, *d->json, "rebuild") &&
      (status = change.stopOperation(OpOwner::Drive, id, "rebuild")) != 0) {
    return status;
  }
  if ((status = change.setDriveState(id, VX_PD_STATE_OFFLINE)) != 0) return status;
  change.commit();
  return 0;
}

// The target comes first in the mailbox and the source second, but the operation and the copyback
// state are put on the source. The target is only recorded by id inside that operation.
uint8_t copybackStart(DcmdExchange &x) {
  ConfigChange change(x);
  const ConfigModel &m = change.model();
  uint8_t status = 0;
  const CfgDrive *target = referencedDrive(m, x, 0, &status);
  if (target == nullptr) return status;
  const CfgDrive *source = referencedDrive(m, x, 4, &status);
  if (source == nullptr) return status;
  if (source->arrayIndex < 0 || source->fwState != VX_PD_STATE_ONLINE) return kFwWrongState;
  // The state test alone would let a foreign drive through; configured() is what refuses it.
  if (target->fwState != VX_PD_STATE_UNCONFIGURED_GOOD || configured(*target)) return kFwWrongState;
  const CfgArray &array = m.arrays[size_t(source->arrayIndex)];
  // The target needs room for the array's size per drive, not for the whole source, so it may be
  // smaller than the source.
  if (target->blockSize != source->blockSize || (target->coercedBlocks != 0 && target->coercedBlocks < array.size)) {
    return kFwWrongState;
  }
  const uint16_t id = source->deviceId;
  const uint16_t targetId = target->deviceId;
  if ((status = change.setDriveState(id, VX_PD_STATE_COPYBACK)) != 0) return status;
  if ((status = change.startOperation(OpOwner::Drive, id, "copyback", driveSeconds(x.controller, *source))) != 0) {
    return status;
  }
  // The model is read again because startOperation has just added the entry. The new operation is
  // the last in the list, hence size() - 1; the target's id is then added to it.
  const Json *ops = findArray(*change.model().drive(id)->json, "operations");
  if ((status = change.updateOperation(OpOwner::Drive, id, ops->size() - 1, {{"target", targetId}})) != 0) return status;
  change.commit();
  return 0;
}

// The source of a running copyback named by itself or by its target.
const CfgDrive *copybackSource(const ConfigModel &m, const CfgDrive &named) {
  // A copyback target carries its source's id in copybackSource, so a reference to either drive
  // leads to the source. A drive that is neither gives null.
  if (named.copybackSource != kVxNoDevice) return m.drive(named.copybackSource);
  return named.fwState == VX_PD_STATE_COPYBACK ? &named : nullptr;
}

uint8_t copybackAbort(DcmdExchange &x) {
  ConfigChange change(x);
  uint8_t status = 0;
  const CfgDrive *named = referencedDrive(change.model(), x, 0, &status);
  if (named == nullptr) return status;
  const CfgDrive *source = copybackSource(change.model(), *named);
  if (source == nullptr) return kFwWrongState;
  const uint16_t id = source->deviceId;
  if (bgOperationRunning(x.machine, *source->json, "copyback") &&
      (status = change.stopOperation(OpOwner::Drive, id, "copyback")) != 0) {
    return status;
  }
  // The source goes back to online, not offline as in rebuildAbort: it held the row with valid
  // data all along.
  if ((status = change.setDriveState(id, VX_PD_STATE_ONLINE)) != 0) return status;
  change.commit();
  return 0;
}

uint8_t clearStart(DcmdExchange &x) {
  ConfigChange change(x);
  uint8_t status = 0;
  const CfgDrive *d = referencedDrive(change.model(), x, 0, &status);
  if (d == nullptr) return status;
  // The state stays unconfigured good while the clear runs; only the operation entry shows that
  // the drive is busy.
  if (d->fwState != VX_PD_STATE_UNCONFIGURED_GOOD || configured(*d)) return kFwWrongState;
  if ((status = change.startOperation(OpOwner::Drive, d->deviceId, "clear", driveSeconds(x.controller, *d))) != 0) {
    return status;
  }
  change.commit();
  return 0;
}

// Unlike the rebuild and copyback aborts, this needs a running operation and refuses otherwise. It
// sets no drive state, since starting a clear or an erase did not change one.
uint8_t stopKind(DcmdExchange &x, const char *kind) {
  ConfigChange change(x);
  uint8_t status = 0;
  const CfgDrive *d = referencedDrive(change.model(), x, 0, &status);
  if (d == nullptr) return status;
  if (!bgOperationRunning(x.machine, *d->json, kind)) return kFwWrongState;
  if ((status = change.stopOperation(OpOwner::Drive, d->deviceId, kind)) != 0) return status;
  change.commit();
  return 0;
}

uint8_t clearAbort(DcmdExchange &x) { return stopKind(x, "clear"); }
// This covers the pattern erase only. A sanitize is stored under the kind "sanitize", so it is not
// found here and the abort is refused.
uint8_t eraseAbort(DcmdExchange &x) { return stopKind(x, "erase"); }

// With a list of "crypto" and "block", type 0x42 maps to "overwrite" and is refused, while 0xFF
// maps to no kind and passes because the list is not empty. A missing or empty list refuses every
// type.
bool sanitizeListed(const Json &drive, uint8_t type) {
  const char *kind = type == 0x41 ? "crypto" : type == 0x42 ? "overwrite" : type == 0x44 ? "block" : nullptr;
  const Json *kinds = findArray(drive, "sanitize");
  if (kinds == nullptr || kinds->empty()) return false;
  if (kind == nullptr) return true; // the drive's own choice
  return std::any_of(kinds->begin(), kinds->end(), [&](const Json &k) { return k.is_string() && k == kind; });
}

uint8_t secureEraseStart(DcmdExchange &x) {
  ConfigChange change(x);
  uint8_t status = 0;
  const CfgDrive *d = referencedDrive(change.model(), x, 0, &status);
  if (d == nullptr) return status;
  // Data on configured drives is never destroyed this way.
  if (configured(*d) || d->fwState != VX_PD_STATE_UNCONFIGURED_GOOD) return kFwWrongState;
  const uint8_t type = x.mailbox.u8(4);
  const uint16_t id = d->deviceId;
  const uint32_t seconds = driveSeconds(x.controller, *d);
  // The type byte selects one of two operations. A sanitize also moves the drive to the sanitize
  // state; the plain erase below leaves it unconfigured good.
  if (type == 0x41 || type == 0x42 || type == 0x44 || type == 0xFF) {
    if (!sanitizeListed(*d->json, type)) return kFwWrongState;
    if (bgOperationRunning(x.machine, *d->json, "sanitize")) return kFwWrongState;
    if ((status = change.setDriveState(id, VX_PD_STATE_SANITIZE)) != 0) return status;
    if ((status = change.startOperation(OpOwner::Drive, id, "sanitize", seconds)) != 0) return status;
    const Json *ops = findArray(*change.model().drive(id)->json, "operations");
    // The operation is started first and its details are added to the entry just appended. Any
    // non-zero byte 7 counts as ause being set.
    if ((status = change.updateOperation(OpOwner::Drive, id, ops->size() - 1,
                                         {{"sanitize_type", type}, {"ause", x.mailbox.u8(7) != 0}})) != 0) {
      return status;
    }
  } else {
    // Types outside both sets, 4 or 131 for example, are invalid arguments, and nothing has been
    // staged by then.
    if (type != 0 && type != 1 && type != 2 && type != 3 && type != 128 && type != 129 && type != 130) {
      return kFwInvalidArguments;
    }
    if ((status = change.startOperation(OpOwner::Drive, id, "erase", seconds)) != 0) return status;
    const Json *ops = findArray(*change.model().drive(id)->json, "operations");
    // Both pattern bytes are recorded whatever the accepted type is; they are not checked against
    // it.
    if ((status = change.updateOperation(OpOwner::Drive, id, ops->size() - 1,
                                         {{"erase_type", type},
                                          {"patterns", Json::array({x.mailbox.u8(5), x.mailbox.u8(6)})}})) != 0) {
      return status;
    }
  }
  change.commit();
  return 0;
}

// Pauses (byte 4 = 0) or resumes (1) the drive's running operation of the kind.
uint8_t suspendResume(DcmdExchange &x, const char *kind) {
  // The argument is checked before the drive reference, so a value above 1 gives invalid arguments
  // even when the reference is stale.
  if (x.mailbox.u8(4) > 1) return kFwInvalidArguments;
  const bool resume = x.mailbox.u8(4) != 0;
  ConfigChange change(x);
  uint8_t status = 0;
  const CfgDrive *d = referencedDrive(change.model(), x, 0, &status);
  if (d == nullptr) return status;
  Json members;
  // The call picks the operation to act on and fills in the members to write to it. A negative
  // index means the drive has no operation of this kind that can be paused, or resumed, now.
  const int index = pausableOperation(x.machine, *d->json, {kind}, resume, &members);
  if (index < 0) return kFwWrongState;
  if ((status = change.updateOperation(OpOwner::Drive, d->deviceId, size_t(index), members)) != 0) return status;
  change.logOperationPause(OpOwner::Drive, d->deviceId, kind, resume);
  change.commit();
  return 0;
}

uint8_t rebuildSuspendResume(DcmdExchange &x) { return suspendResume(x, "rebuild"); }
uint8_t copybackSuspendResume(DcmdExchange &x) { return suspendResume(x, "copyback"); }

// The drive is named by its device id alone, with no sequence number, so a stale reference is not
// detected. Turning locate off stores a null value; repeating a start or a stop is accepted and
// logged again.
uint8_t locate(DcmdExchange &x, bool on) {
  ConfigChange change(x);
  const CfgDrive *d = change.model().drive(x.mailbox.u16(0));
  if (d == nullptr) return kFwNoDevice;
  if (uint8_t s = change.setDriveField(d->deviceId, "locate", on ? Json(true) : Json())) return s;
  change.logDriveEvent(d->deviceId, on ? kEvtPdLocateStarted : kEvtPdLocateStopped, kEvtClassInfo,
                       on ? "Locate started on drive " : "Locate stopped on drive ");
  change.commit();
  return 0;
}

uint8_t locateStart(DcmdExchange &x) { return locate(x, true); }
uint8_t locateStop(DcmdExchange &x) { return locate(x, false); }

uint8_t markMissing(DcmdExchange &x) {
  ConfigChange change(x);
  uint8_t status = 0;
  const CfgDrive *d = referencedDrive(change.model(), x, 0, &status);
  if (d == nullptr) return status;
  // The same condition as for rebuildStart: an online or rebuilding member cannot be dropped from
  // its row this way. The row left missing is what missingReplace can fill later.
  if (d->arrayIndex < 0 || (d->fwState != VX_PD_STATE_OFFLINE && d->fwState != VX_PD_STATE_FAILED)) {
    return kFwWrongState;
  }
  if ((status = change.markDriveMissing(d->deviceId)) != 0) return status;
  change.commit();
  return 0;
}

uint8_t missingReplace(DcmdExchange &x) {
  ConfigChange change(x);
  const ConfigModel &m = change.model();
  uint8_t status = 0;
  const CfgDrive *d = referencedDrive(m, x, 0, &status);
  if (d == nullptr) return status;
  const uint16_t ref = x.mailbox.u16(4);
  const uint8_t row = x.mailbox.u8(6);
  const CfgArray *array = m.array(ref);
  if (array == nullptr) return kFwNoObject;
  // The row must exist and be empty, which the array marks with kVxNoDevice. For an array of four
  // drives, rows 0 to 3 are in range and 4 is refused.
  if (row >= array->drives.size() || array->drives[row] != kVxNoDevice) return kFwBadRowPosition;
  if (d->fwState != VX_PD_STATE_UNCONFIGURED_GOOD || configured(*d)) return kFwWrongState;
  // Rows that are missing have no drive to compare with and are passed over. Each member present
  // must have the new drive's block size.
  for (uint16_t other : array->drives) {
    const CfgDrive *member = other == kVxNoDevice ? nullptr : m.drive(other);
    if (member != nullptr && member->blockSize != d->blockSize) return kFwWrongState;
  }
  if (d->coercedBlocks != 0 && d->coercedBlocks < array->size) return kFwWrongState;
  const uint16_t id = d->deviceId;
  const uint32_t seconds = driveSeconds(x.controller, *d);
  // The row is filled before the operation starts, the same order as in takeOverBySpare, and a
  // single commit makes both take effect.
  if ((status = change.fillMissingRow(ref, row, id, VX_PD_STATE_REBUILD)) != 0) return status;
  if ((status = change.startOperation(OpOwner::Drive, id, "rebuild", seconds)) != 0) return status;
  change.commit();
  return 0;
}

uint8_t removal(DcmdExchange &x, bool prepare) {
  ConfigChange change(x);
  uint8_t status = 0;
  const CfgDrive *d = referencedDrive(change.model(), x, 0, &status);
  if (d == nullptr) return status;
  // The target of a running copyback is refused too: it holds no row yet, but data is being
  // written to it. Spares and JBOD drives are not refused here.
  if (d->arrayIndex >= 0 || d->copybackSource != kVxNoDevice) return kFwWrongState;
  const bool down = getUnsigned(*d->json, "power_state", 0, 0xFF) != 0;
  // Asking for the state the drive is already in is refused, so a second prepare, or an undo
  // without a prepare, changes nothing and logs no event.
  if (down == prepare) return kFwWrongState;
  // Spinning up stores a null value instead of a number, matching the default of 0 that the read
  // above uses.
  if ((status = change.setDriveField(d->deviceId, "power_state", prepare ? Json(kPowerSpunDown) : Json())) != 0) {
    return status;
  }
  change.logDriveEvent(d->deviceId, prepare ? kEvtPdSpunDown : kEvtPdSpunUp, kEvtClassInfo, "Drive ",
                       prepare ? " spun down" : " spun up");
  change.commit();
  return 0;
}

uint8_t removalPrepare(DcmdExchange &x) { return removal(x, true); }
uint8_t removalUndo(DcmdExchange &x) { return removal(x, false); }

// A drive without "security_flags" reads as 0: neither capable of encryption nor secured, so both
// secureJbod and clearSecurity refuse it.
uint16_t securityOf(const CfgDrive &d) {
  return static_cast<uint16_t>(getUnsigned(*d.json, "security_flags", 0, 0xFFFF));
}

uint8_t secureJbod(DcmdExchange &x) {
  ConfigChange change(x);
  uint8_t status = 0;
  const CfgDrive *d = referencedDrive(change.model(), x, 0, &status);
  if (d == nullptr) return status;
  const uint16_t flags = securityOf(*d);
  // The drive must be a JBOD, able to encrypt and not yet secured; repeating the command is
  // therefore refused.
  if (d->fwState != VX_PD_STATE_SYSTEM || (flags & VX_PD_SECURITY_FDE_CAPABLE) == 0 ||
      (flags & VX_PD_SECURITY_SECURED) != 0) {
    return kFwWrongState;
  }
  if ((status = change.setDriveField(d->deviceId, "security_flags", flags | VX_PD_SECURITY_SECURED)) != 0) return status;
  change.commit();
  return 0;
}

// Reprovisioning and recovery take the drive's security and its data.
uint8_t clearSecurity(DcmdExchange &x, bool lockedOnly) {
  ConfigChange change(x);
  uint8_t status = 0;
  const CfgDrive *d = referencedDrive(change.model(), x, 0, &status);
  if (d == nullptr) return status;
  const uint16_t flags = securityOf(*d);
  // Array members and spares are refused, but a JBOD or foreign drive passes, so its data can be
  // lost here.
  if (d->arrayIndex >= 0 || d->spareIndex >= 0) return kFwWrongState;
  // Recovery asks for the locked flag and reprovisioning for the secured flag. A drive that is
  // secured but not locked can thus be reprovisioned but not recovered.
  if ((flags & (lockedOnly ? VX_PD_SECURITY_LOCKED : VX_PD_SECURITY_SECURED)) == 0) return kFwWrongState;
  const uint16_t id = d->deviceId;
  if ((status = change.setDriveField(id, "security_flags", flags & ~kSecurityLost)) != 0) return status;
  // The stored sectors and the key id go in the same change as the flags, so the drive does not
  // keep data or a key id from its secured time. Each is touched only when it is present.
  if (d->json->contains("sectors") && (status = change.setDriveField(id, "sectors", Json())) != 0) return status;
  if (d->json->contains("key_id") && (status = change.setDriveField(id, "key_id", Json())) != 0) return status;
  change.commit();
  return 0;
}

uint8_t reprovision(DcmdExchange &x) { return clearSecurity(x, false); }
uint8_t recoverLocked(DcmdExchange &x) { return clearSecurity(x, true); }

// The command only writes an event; no drive state or operation changes. The drive is named by
// device id without a sequence number.
uint8_t taskMgmt(DcmdExchange &x) {
  static const char *const kKinds[] = {"abort task", "target reset", "LUN reset"};
  ConfigChange change(x);
  const uint16_t id = x.mailbox.u16(0);
  if (change.model().drive(id) == nullptr) return kFwNoDevice;
  const uint8_t type = x.mailbox.u8(3);
  if (type < 1 || type > 3) return kFwInvalidArguments;
  // Types start at 1 and the table at 0, so type 2 logs "target reset". The range check above
  // keeps the index inside the table.
  change.logDriveEvent(id, kEvtPdTaskManagement, kEvtClassInfo,
                       std::string("Task management (") + kKinds[type - 1] + ") sent to drive ");
  change.commit();
  return 0;
}

// Only tests whether the reference is current: 0 when the id and sequence number match a drive,
// otherwise the status from referencedDrive. It returns no data and makes no change.
uint8_t infoQuery(DcmdExchange &x) {
  const auto held = loadConfigModel(x.controller);
  uint8_t status = 0;
  return referencedDrive(*held, x, 0, &status) != nullptr ? 0 : status;
}

// These objects are built at program start and tie each command code to its handler. The handlers
// are local to this namespace, so a new one cannot be reached until it has an entry here.
const DcmdRegistration stateSetReg(VX_DCMD_PD_STATE_SET, stateSet);
const DcmdRegistration rebuildStartReg(VX_DCMD_PD_REBUILD_START, rebuildStart);
const DcmdRegistration rebuildAbortReg(VX_DCMD_PD_REBUILD_ABORT, rebuildAbort);
const DcmdRegistration copybackStartReg(VX_DCMD_PD_COPYBACK_START, copybackStart);
const DcmdRegistration copybackAbortReg(VX_DCMD_PD_COPYBACK_ABORT, copybackAbort);
const DcmdRegistration clearStartReg(VX_DCMD_PD_CLEAR_START, clearStart);
const DcmdRegistration clearAbortReg(VX_DCMD_PD_CLEAR_ABORT, clearAbort);
const DcmdRegistration eraseStartReg(VX_DCMD_PD_SECURE_ERASE_START, secureEraseStart);
const DcmdRegistration eraseAbortReg(VX_DCMD_PD_SECURE_ERASE_ABORT, eraseAbort);
const DcmdRegistration rebuildPauseReg(VX_DCMD_PD_REBUILD_SUSPEND_RESUME, rebuildSuspendResume);
const DcmdRegistration copybackPauseReg(VX_DCMD_PD_COPYBACK_SUSPEND_RESUME, copybackSuspendResume);
const DcmdRegistration locateStartReg(VX_DCMD_PD_LOCATE_START, locateStart);
const DcmdRegistration locateStopReg(VX_DCMD_PD_LOCATE_STOP, locateStop);
const DcmdRegistration markMissingReg(VX_DCMD_PD_MARK_MISSING, markMissing);
const DcmdRegistration missingReplaceReg(VX_DCMD_PD_MISSING_REPLACE, missingReplace);
const DcmdRegistration removalPrepareReg(VX_DCMD_PD_REMOVAL_PREPARE, removalPrepare);
const DcmdRegistration removalUndoReg(VX_DCMD_PD_REMOVAL_UNDO, removalUndo);
const DcmdRegistration secureJbodReg(VX_DCMD_PD_SECURE_JBOD, secureJbod);
const DcmdRegistration reprovisionReg(VX_DCMD_PD_REPROVISION, reprovision);
const DcmdRegistration recoverLockedReg(VX_DCMD_PD_RECOVER_LOCKED, recoverLocked);
const DcmdRegistration taskMgmtReg(VX_DCMD_PD_STATE_SET_PRV, taskMgmt);
const DcmdRegistration infoQueryReg(VX_DCMD_PD_INFO_QUERY, infoQuery);

} // namespace

} // namespace emu
