// Background operations of virtual drives started, stopped, paused and resumed by the system:
//
//   VX_DCMD_LD_INIT_START                 byte 4: 0 fast (over at once), 1 full ("fgi")
//   VX_DCMD_LD_CC_START                   "cc"
//   VX_DCMD_LD_SECURE_ERASE_START         bytes 4-7: type, pattern A, pattern B, option
//   VX_DCMD_LD_RECON_START                the 136-byte VX_LD_RECON: "recon" (type 0 listing
//                                         drives: an expansion in place, emu/vki/ld/ld_expand.h)
//   VX_DCMD_LD_INIT_ABORT, VX_DCMD_LD_CC_ABORT (also a BGI),
//   VX_DCMD_LD_SECURE_ERASE_ABORT
//   VX_DCMD_LD_CC_SUSPEND_RESUME, VX_DCMD_LD_RECON_SUSPEND_RESUME
//                                         byte 4: 0 pause, 1 resume
//
// Mailbox bytes 0-3 are the LD reference (target id, 0, sequence number); a reference whose
// sequence number is not the LD's is stale (0x0C). An operation runs for the LD's bytes over
// the controller's "ld_op_rate_mb_s" (default 200 MB/s); a rate of 0 ends it at once. Its end
// (emu/vki/ops/machine_time.h) leaves a CC or BGI consistent, an initialisation or erase with zero
// sectors, and a migration with its new level and drives. Refusals follow the
// allowed-operations word of VX_DCMD_LD_GET_ALLOWED_OPS.
#include <algorithm>
#include <cstring>

#include "emu/clock.h"
#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/ld/ld_expand.h"
#include "emu/vki/ops/bg_ops.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ld_info.h"

namespace emu {

namespace {


// Carries out the commands that start, stop, pause and resume a virtual drive's background
// operations by editing the "operations" list in its configuration JSON. A start finds the
// addressed LD, passes the refusal checks, works out a duration, adds the operation through a
// ConfigChange and then writes the members peculiar to its kind. Stops and pauses find an
// operation by its kind string and change it the same way. The handlers commit only after every
// step has returned 0; expansion in place is handed the open change instead.
constexpr uint32_t kAllowStartInit = 1u << 0;
constexpr uint32_t kAllowStartCc = 1u << 2;
constexpr uint32_t kAllowRecon = 1u << 4;
// Reads the other way round from the bits above: when set, it forbids a full initialisation.
constexpr uint32_t kAllowNoFullInit = 1u << 24;
constexpr uint32_t kAllowSecureErase = 1u << 21;

// The LD a mailbox names, or null with the status.
const CfgLd *addressedLd(const ConfigModel &m, const DcmdExchange &x, uint8_t *status) {
  // Both tests give the same status, so the caller cannot tell an unknown target id from an
  // outdated sequence number.
  const CfgLd *ld = m.ld(x.mailbox.u8(0));
  if (ld == nullptr || ld->seqNum != x.mailbox.u16(2)) {
    *status = kFwNoDevice;
    return nullptr;
  }
  return ld;
}

// Takes the block size of the first drive the model can find, in span order. An unknown array
// counts as empty and an unknown drive is passed over; 512 is the answer when no drive is found.
uint16_t ldBlockSize(const ConfigModel &m, const CfgLd &ld) {
  for (const CfgSpan &span : ld.spans) {
    const CfgArray *array = m.array(span.arrayRef);
    for (uint16_t id : array != nullptr ? array->drives : std::vector<uint16_t>()) {
      if (const CfgDrive *d = m.drive(id)) return d->blockSize;
    }
  }
  return 512;
}

// Whole seconds, with the fraction dropped: 1953125000 blocks of 512 bytes are 10^12 bytes, which
// at 200 MB/s take 5000 s. A small drive is raised to 1 s, so 0 comes only from a rate of 0 and
// keeps its meaning of "over at once".
uint32_t durationSeconds(const Json &controller, const ConfigModel &m, const CfgLd &ld) {
  const uint64_t rate = getUnsigned(controller, "ld_op_rate_mb_s", 200, UINT32_MAX);
  if (rate == 0) return 0;
  const uint64_t bytes = ld.size * ldBlockSize(m, ld);
  const uint64_t seconds = bytes / (rate * 1000000);
  return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(seconds, 1), UINT32_MAX));
}

// Why a start is refused, as the firmware tells it: 0 when it may start.
uint8_t startRefusal(const Json &machine, const ConfigModel &m, const CfgLd &ld, uint32_t allowBit) {
  // The order decides which status the caller sees: a running operation is reported before the
  // drive's state, so a degraded LD that is migrating answers kFwReconInProgress and not
  // kFwLdNotOptimal. The allowed-operations bit comes last and gives only the general
  // kFwWrongState.
  const Json &j = *ld.json;
  if (bgOperationRunning(machine, j, "recon")) return kFwReconInProgress;
  if (bgOperationRunning(machine, j, "cc") || bgOperationRunning(machine, j, "bgi")) return kFwCcInProgress;
  if (bgOperationRunning(machine, j, "fgi") || bgOperationRunning(machine, j, "erase")) return kFwInitInProgress;
  if (ld.state == 0) return kFwLdOffline;
  if (ld.state != VX_LD_STATE_OPTIMAL) return kFwLdNotOptimal;
  if ((ldAllowedOps(machine, m, ld) & allowBit) == 0) return kFwWrongState;
  return 0;
}

// Common path of the initialisation, CC and erase starts. The extra members are written only when
// there are some, and atOnce forces a duration of 0 whatever the configured rate.
uint8_t startTimed(DcmdExchange &x, const char *kind, uint32_t allowBit, const Json &extra,
                   bool atOnce = false) {
  ConfigChange change(x);
  const ConfigModel &m = change.model();
  uint8_t status = 0;
  const CfgLd *ld = addressedLd(m, x, &status);
  if (ld == nullptr) return status;
  if ((status = startRefusal(x.machine, m, *ld, allowBit)) != 0) return status;
  // RAID 0 keeps no redundant data that a consistency check could compare. The test follows
  // startRefusal, so a busy or offline RAID 0 drive reports that first.
  if (std::strcmp(kind, "cc") == 0 && ld->prl == VX_PRL_RAID0) return kFwWrongRaidLevel;
  // Kept as a value because the LD is looked up again by this id once startOperation has changed
  // the configuration.
  const uint8_t target = ld->targetId;
  const uint32_t duration = atOnce ? 0 : durationSeconds(x.controller, m, *ld);
  if ((status = change.startOperation(OpOwner::Ld, target, kind, duration)) != 0) return status;
  if (!extra.empty()) {
    // Relies on startOperation having put the new operation at the end of the list: with two
    // entries already there, the new one is at index 2, which is size() - 1.
    const Json *ops = findArray(*change.model().ld(target)->json, "operations");
    if ((status = change.updateOperation(OpOwner::Ld, target, ops->size() - 1, extra)) != 0) return status;
  }
  change.commit();
  return 0;
}

uint8_t startInit(DcmdExchange &x) {
  const bool full = x.mailbox.u8(4) != 0;
  // Only a full initialisation needs this extra test. It runs before startRefusal, so a drive with
  // the bit set answers kFwWrongState even while another operation is running.
  if (full) {
    const auto held = loadConfigModel(x.controller);
    uint8_t status = 0;
    const CfgLd *ld = addressedLd(*held, x, &status);
    if (ld == nullptr) return status;
    if ((ldAllowedOps(x.machine, *held, *ld) & kAllowNoFullInit) != 0) return kFwWrongState;
  }
  // A fast initialisation is the same "fgi" operation with a duration of 0.
  return startTimed(x, "fgi", kAllowStartInit, Json::object(), !full);
}

uint8_t startCc(DcmdExchange &x) { return startTimed(x, "cc", kAllowStartCc, Json::object()); }

uint8_t startErase(DcmdExchange &x) {
  const uint8_t type = x.mailbox.u8(4);
  // Checked before the LD is looked up, so a bad type is refused even when the reference is stale.
  if (type != 0 && type != 1 && type != 2 && type != 128) return kFwInvalidArguments;
  const Json extra = {{"erase_type", type},
                      {"patterns", Json::array({x.mailbox.u8(5), x.mailbox.u8(6)})}};
  return startTimed(x, "erase", kAllowSecureErase, extra);
}

// Tells whether a level can be built from the number of drives left after the migration. RAID 1
// takes exactly two, the other listed levels set a minimum, and an unlisted level is refused.
bool reachable(uint8_t level, size_t drives) {
  switch (level) {
  case VX_PRL_RAID0: return drives >= 1;
  case VX_PRL_RAID1: return drives == 2;
  case VX_PRL_RAID5: return drives >= 3;
  case VX_PRL_RAID6: return drives >= 4;
  case VX_PRL_RAID1E: return drives >= 3;
  default: return false;
  }
}

uint8_t startRecon(DcmdExchange &x) {
  VX_LD_RECON recon;
  std::memset(&recon, 0, sizeof recon);
  for (size_t i = 0; i < sizeof recon; ++i) reinterpret_cast<uint8_t *>(&recon)[i] = x.data.u8(i);
  ConfigChange change(x);
  const ConfigModel &m = change.model();
  uint8_t status = 0;
  const CfgLd *ld = addressedLd(m, x, &status);
  if (ld == nullptr) return status;
  // Must stay ahead of the loop below, which indexes recon.drives up to drive_count.
  if (recon.drive_count > kVxLdReconMaxDrives || recon.type > 2) return kFwInvalidArguments;
  // Has to be tested before the next check, which refuses a type 0 request that lists drives.
  if (isExpansionInPlace(recon)) {
    if ((status = startRefusal(x.machine, m, *ld, kAllowRecon)) != 0) return status;
    return startExpansionInPlace(change, *ld, recon, durationSeconds(x.controller, m, *ld));
  }
  // Type 0 changes the level alone and must list no drive; types 1 and 2 must list at least one.
  if ((recon.type == 0) != (recon.drive_count == 0)) return kFwInvalidArguments;
  if ((status = startRefusal(x.machine, m, *ld, kAllowRecon)) != 0) return status;
  if (ld->spans.size() != 1) return kFwWrongRaidLevel;
  const CfgArray *array = m.array(ld->spans[0].arrayRef);
  if (array == nullptr) return kFwNoDevice;
  for (const CfgLd &other : m.lds) {
    if (other.targetId != ld->targetId && !other.spans.empty() &&
        other.spans[0].arrayRef == array->ref) {
      return kFwWrongState; // the drive group holds another virtual drive
    }
  }
  // The drive set as it will be after the migration, updated for each listed drive. That also
  // catches duplicates: a drive added twice is already a member the second time, and one removed
  // twice no longer is.
  std::vector<uint16_t> members = array->drives;
  Json listed = Json::array();
  const uint16_t blockSize = ldBlockSize(m, *ld);
  for (unsigned i = 0; i < recon.drive_count; ++i) {
    const CfgDrive *d = m.drive(recon.drives[i].device_id);
    if (d == nullptr || d->seqNum != recon.drives[i].seq_num) return kFwNoDevice;
    const bool member = std::find(members.begin(), members.end(), d->deviceId) != members.end();
    if (recon.type == 1) {
      if (member || d->fwState != VX_PD_STATE_UNCONFIGURED_GOOD || d->foreign) return kFwWrongState;
      if (d->blockSize != blockSize) return kFwBlockSizeMismatch;
      // A coerced size of 0 skips this comparison; otherwise the new drive must be at least as
      // large as the array's share of each member.
      if (d->coercedBlocks != 0 && d->coercedBlocks < array->size) return kFwInvalidArguments;
      members.push_back(d->deviceId);
    } else {
      if (!member) return kFwInvalidArguments;
      members.erase(std::find(members.begin(), members.end(), d->deviceId));
    }
    listed.push_back(d->deviceId);
  }
  // Judged on the resulting set: removing drive 5 from 4, 5 and 6 leaves two, enough for RAID 1
  // but not for RAID 5.
  if (!reachable(recon.new_prl, members.size())) return kFwWrongRaidLevel;
  const uint8_t target = ld->targetId;
  const uint32_t duration = durationSeconds(x.controller, m, *ld);
  if ((status = change.startOperation(OpOwner::Ld, target, "recon", duration)) != 0) return status;
  Json extra = {{"raid", recon.new_prl}};
  if (recon.type == 1) extra["add_drives"] = listed;
  if (recon.type == 2) extra["remove_drives"] = listed;
  const Json *ops = findArray(*change.model().ld(target)->json, "operations");
  if ((status = change.updateOperation(OpOwner::Ld, target, ops->size() - 1, extra)) != 0) return status;
  change.commit();
  return 0;
}

// Stops the first running operation of the kinds.
uint8_t stopKinds(DcmdExchange &x, std::initializer_list<const char *> kinds) {
  ConfigChange change(x);
  uint8_t status = 0;
  const CfgLd *ld = addressedLd(change.model(), x, &status);
  if (ld == nullptr) return status;
  // The order of the kinds is their precedence, and one call stops at most one operation.
  for (const char *kind : kinds) {
    if (bgOperationRunning(x.machine, *ld->json, kind)) {
      if ((status = change.stopOperation(OpOwner::Ld, ld->targetId, kind)) != 0) return status;
      change.commit();
      return 0;
    }
  }
  return kFwWrongState;
}

uint8_t abortInit(DcmdExchange &x) { return stopKinds(x, {"fgi"}); }
uint8_t abortCc(DcmdExchange &x) { return stopKinds(x, {"cc", "bgi"}); }
uint8_t abortErase(DcmdExchange &x) { return stopKinds(x, {"erase"}); }

// Pauses (byte 4 = 0) or resumes (1) the first running operation of the kinds.
uint8_t suspendResume(DcmdExchange &x, std::initializer_list<const char *> kinds) {
  const bool resume = x.mailbox.u8(4) != 0;
  if (x.mailbox.u8(4) > 1) return kFwInvalidArguments;
  ConfigChange change(x);
  uint8_t status = 0;
  const CfgLd *ld = addressedLd(change.model(), x, &status);
  if (ld == nullptr) return status;
  Json members;
  // Yields the operation's index, negative when none can be paused or resumed, and fills members
  // with what updateOperation then writes to it.
  const int index = pausableOperation(x.machine, *ld->json, kinds, resume, &members);
  if (index < 0) return kFwWrongState;
  if ((status = change.updateOperation(OpOwner::Ld, ld->targetId, size_t(index), members)) != 0) return status;
  change.commit();
  return 0;
}

uint8_t suspendResumeCc(DcmdExchange &x) { return suspendResume(x, {"cc", "bgi"}); }
uint8_t suspendResumeRecon(DcmdExchange &x) { return suspendResume(x, {"recon"}); }

const DcmdRegistration initStart(VX_DCMD_LD_INIT_START, startInit);
const DcmdRegistration ccStart(VX_DCMD_LD_CC_START, startCc);
const DcmdRegistration eraseStart(VX_DCMD_LD_SECURE_ERASE_START, startErase);
const DcmdRegistration reconStart(VX_DCMD_LD_RECON_START, startRecon);
const DcmdRegistration initAbort(VX_DCMD_LD_INIT_ABORT, abortInit);
const DcmdRegistration ccAbort(VX_DCMD_LD_CC_ABORT, abortCc);
const DcmdRegistration eraseAbort(VX_DCMD_LD_SECURE_ERASE_ABORT, abortErase);
const DcmdRegistration ccSuspend(VX_DCMD_LD_CC_SUSPEND_RESUME, suspendResumeCc);
const DcmdRegistration reconSuspend(VX_DCMD_LD_RECON_SUSPEND_RESUME, suspendResumeRecon);

} // namespace

} // namespace emu
