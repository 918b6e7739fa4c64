// Requests on a virtual drive's whole drive group: transport readiness and its clear
// (VX_DCMD_LD_TRANSPORT_READY, _CLEAR), and the join of a split mirror
// (VX_DCMD_LD_JOIN_MIRROR). Mailbox bytes 0-3 the LD reference, byte 4 the
// options or the join mode. Each request is checked whole first; a refusal changes nothing.
//
// State: a drive group is the set of arrays under an LD's spans and every LD on them. A group
// ready to move has its LDs at "current_access" 14 and the dedicated spares taken along marked
// "transport": true. The controller's "max_transportable_dgs" (0: not supported) bounds the
// groups ready at once. A split mirror is an LD member "split_half": the device id of the
// drive that left the mirror (an unconfigured drive; its row of the array is missing).
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "emu/device_validation.h"
#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/cfg/cfg_write.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

namespace {

constexpr uint8_t kTransportReady = 14;
constexpr uint8_t kTakeAll = 0;
constexpr uint8_t kTakeExclusive = 2;
constexpr uint8_t kJoinHighestMode = 2;
constexpr uint8_t kJoinAsNewLd = 2;
constexpr uint32_t kJoinRebuildSeconds = 600;
constexpr uint16_t kNoDevice = 0xFFFF;

// The addressed LD, or the refusal in *status.
const CfgLd *addressedLd(const DcmdExchange &x, const ConfigModel &m, uint8_t *status) {
  const CfgLd *ld = m.ld(x.mailbox.u8(0));
  const uint16_t seq = x.mailbox.u16(2);
  *status = ld == nullptr ? kFwNoDevice : seq != 0xFFFF && seq != ld->seqNum ? kFwSequenceMismatch : 0;
  return *status == 0 ? ld : nullptr;
}

std::set<uint16_t> arraysOf(const CfgLd &ld) {
  std::set<uint16_t> refs;
  for (const CfgSpan &s : ld.spans) refs.insert(s.arrayRef);
  return refs;
}

bool touches(const CfgLd &ld, const std::set<uint16_t> &refs) {
  for (const CfgSpan &s : ld.spans) {
    if (refs.count(s.arrayRef) != 0) return true;
  }
  return false;
}

// The LDs of the group of ld (ld included), in model order.
std::vector<const CfgLd *> groupLds(const ConfigModel &m, const CfgLd &ld) {
  const std::set<uint16_t> refs = arraysOf(ld);
  std::vector<const CfgLd *> out;
  for (const CfgLd &other : m.lds) {
    if (touches(other, refs)) out.push_back(&other);
  }
  return out;
}

bool ready(const CfgLd &ld) { return getUnsigned(*ld.json, "current_access", 0, 0xFF) == kTransportReady; }

// The groups ready to move now, each named by its smallest array ref.
std::set<uint16_t> readyGroups(const ConfigModel &m) {
  std::set<uint16_t> groups;
  for (const CfgLd &ld : m.lds) {
    const std::set<uint16_t> refs = arraysOf(ld);
    if (ready(ld) && !refs.empty()) groups.insert(*refs.begin());
  }
  return groups;
}

uint8_t transportReady(DcmdExchange &x) {
  const uint64_t limit = getUnsigned(x.controller, "max_transportable_dgs", 0, 0xFF);
  if (limit == 0) return kFwCommandUnsupported;
  const auto held = loadConfigModel(x.controller);
  uint8_t status = 0;
  const CfgLd *ld = addressedLd(x, *held, &status);
  if (ld == nullptr) return status;
  const uint8_t options = x.mailbox.u8(4);
  if (options > kTakeExclusive) return kFwInvalidArguments;
  const std::set<uint16_t> refs = arraysOf(*ld);
  std::set<uint16_t> groups = readyGroups(*held);
  if (!refs.empty()) groups.insert(*refs.begin());
  if (groups.size() > limit) return kFwMaxTransportable;
  std::vector<uint16_t> taken;
  for (const CfgSpare &spare : held->spares) {
    bool ours = false;
    bool others = false;
    for (uint16_t a : spare.arrays) (refs.count(a) != 0 ? ours : others) = true;
    if (!ours) continue;
    if (options == kTakeAll && others) return kFwSharedSpare;
    if (options == kTakeAll || (options == kTakeExclusive && !others)) taken.push_back(spare.deviceId);
  }
  ConfigChange change(x);
  for (const CfgLd *member : groupLds(*held, *ld)) {
    if (uint8_t s = change.setLdField(member->targetId, "current_access", kTransportReady)) return s;
  }
  for (uint16_t id : taken) {
    if (uint8_t s = change.setDriveField(id, "transport", true)) return s;
  }
  change.commit();
  return 0;
}

uint8_t transportClear(DcmdExchange &x) {
  if (getUnsigned(x.controller, "max_transportable_dgs", 0, 0xFF) == 0) return kFwCommandUnsupported;
  const auto held = loadConfigModel(x.controller);
  uint8_t status = 0;
  const CfgLd *ld = addressedLd(x, *held, &status);
  if (ld == nullptr) return status;
  const std::set<uint16_t> refs = arraysOf(*ld);
  ConfigChange change(x);
  for (const CfgLd *member : groupLds(*held, *ld)) {
    if (!ready(*member)) continue;
    if (uint8_t s = change.setLdField(member->targetId, "current_access", nullptr)) return s;
  }
  for (const CfgSpare &spare : held->spares) {
    const bool ours = std::any_of(spare.arrays.begin(), spare.arrays.end(),
                                  [&](uint16_t a) { return refs.count(a) != 0; });
    const CfgDrive *d = held->drive(spare.deviceId);
    if (!ours || d == nullptr || !getBool(*d->json, "transport", false)) continue;
    if (uint8_t s = change.setDriveField(spare.deviceId, "transport", nullptr)) return s;
  }
  change.commit();
  return 0;
}

uint8_t joinMirror(DcmdExchange &x) {
  const auto held = loadConfigModel(x.controller);
  uint8_t status = 0;
  const CfgLd *ld = addressedLd(x, *held, &status);
  if (ld == nullptr) return status;
  const uint64_t half = getUnsigned(*ld->json, "split_half", kNoDevice, 0xFFFF);
  const CfgDrive *drive = half != kNoDevice ? held->drive(static_cast<uint16_t>(half)) : nullptr;
  if (drive == nullptr || ld->spans.empty()) return kFwWrongState;
  const uint8_t mode = x.mailbox.u8(4);
  if (mode > kJoinHighestMode) return kFwInvalidArguments;
  const CfgArray *array = held->array(ld->spans[0].arrayRef);
  if (array == nullptr) return kFwNoObject;
  ConfigChange change(x);
  if (mode == kJoinAsNewLd) {
    uint16_t ref = 0;
    if (uint8_t s = change.addArray({drive->deviceId}, &ref)) return s;
    LdPlan plan;
    plan.name = getString(*ld->json, "name") + "-half";
    plan.raid = 0;
    plan.spans.push_back(SpanPlan{ref, 0, ld->spans[0].blocks});
    if (uint8_t s = change.addLd(plan)) return s;
  } else {
    // The half takes the missing row back and is rebuilt from the chosen side.
    const auto row = std::find(array->drives.begin(), array->drives.end(), kNoDevice);
    if (row == array->drives.end()) return kFwWrongState;
    if (uint8_t s = change.setArrayDrive(array->ref, static_cast<size_t>(row - array->drives.begin()),
                                         drive->deviceId)) {
      return s;
    }
    if (uint8_t s = change.setDriveState(drive->deviceId, VX_PD_STATE_REBUILD)) return s;
    if (uint8_t s = change.startOperation(OpOwner::Drive, drive->deviceId, "rebuild", kJoinRebuildSeconds)) {
      return s;
    }
  }
  if (uint8_t s = change.setLdField(ld->targetId, "split_half", nullptr)) return s;
  change.commit();
  return 0;
}

const DcmdRegistration transportReadyRegistration(VX_DCMD_LD_TRANSPORT_READY, transportReady);
const DcmdRegistration transportClearRegistration(VX_DCMD_LD_TRANSPORT_CLEAR, transportClear);
const DcmdRegistration joinMirrorRegistration(VX_DCMD_LD_JOIN_MIRROR, joinMirror);

// The load check: the split half a join reads of each virtual drive.
void checkSplitHalves(const Json &, const Json &, const Json &controller) {
  const auto held = loadConfigModel(controller);
  for (const CfgLd &ld : held->lds) (void)getUnsigned(*ld.json, "split_half", kNoDevice, 0xFFFF);
}

const DeviceValidationRegistration splitHalfValidation(PortKind::RaidController, checkSplitHalves);

} // namespace

} // namespace emu
