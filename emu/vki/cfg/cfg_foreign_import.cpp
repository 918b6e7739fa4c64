// VX_DCMD_CFG_FOREIGN_IMPORT and VX_DCMD_CFG_FOREIGN_CLEAR, mailbox
// byte 0 the foreign configuration's index or 255 for all of them.
//
// An import is the image the after-import read answers, written through the configuration
// engine: the virtual drives keep the target ids that read gave them, array refs that clash
// with the controller's own move to the smallest free ones (spans and spare dedications
// follow), the drives stop being foreign and the entries leave "foreign_configs". A clear
// drops the entries; their drives become unconfigured good. Both check the whole request first,
// so a refusal changes nothing.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "emu/registry.h"
#include "emu/vki/cfg/cfg_foreign.h"
#include "emu/vki/cfg/cfg_write.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

constexpr uint64_t kLockedByForeignKey = (1u << 3) | (1u << 4); // VX_PD_INFO.security_flags

uint8_t selectedCount(const Json &controller, uint8_t index, size_t *count) {
  const Json *configs = findArray(controller, "foreign_configs");
  *count = configs != nullptr ? configs->size() : 0;
  if (index == kForeignAllConfigs) return 0;
  return index < *count ? 0 : kFwInvalidArguments;
}

// Array refs of the write that the controller already uses move to the smallest free refs.
void moveClashingRefs(const ConfigModel &held, CfgWrite &write) {
  std::set<uint16_t> used;
  for (const CfgArray &a : held.arrays) used.insert(a.ref);
  std::vector<size_t> clashing;
  for (size_t i = 0; i < write.arrays.size(); ++i) {
    if (!used.insert(write.arrays[i].ref).second) clashing.push_back(i);
  }
  std::map<uint16_t, uint16_t> moved;
  uint16_t next = 0;
  for (size_t i : clashing) {
    while (used.count(next) != 0) ++next;
    moved[write.arrays[i].ref] = next;
    write.arrays[i].ref = next;
    used.insert(next);
  }
  if (moved.empty()) return;
  for (VX_LD_CONFIG &ld : write.lds) {
    for (uint8_t s = 0; s < ld.parameters.span_depth && s < kVxLdMaxSpans; ++s) {
      auto it = moved.find(ld.span[s].array_ref);
      if (it != moved.end()) ld.span[s].array_ref = it->second;
    }
  }
  for (CfgWriteSpare &spare : write.spares) {
    for (uint16_t &ref : spare.arrays) {
      auto it = moved.find(ref);
      if (it != moved.end()) ref = it->second;
    }
  }
}

uint8_t importForeign(DcmdExchange &x) {
  const uint8_t index = x.mailbox.u8(0);
  size_t count = 0;
  if (selectedCount(x.controller, index, &count) != 0 || count == 0) return kFwInvalidArguments;
  const auto held = loadConfigModel(x.controller);
  const std::vector<uint16_t> drives = foreignConfigDrives(x.controller, index);
  for (uint16_t id : drives) {
    const CfgDrive *d = held->drive(id);
    if (d == nullptr) return kFwNoDevice;
    const uint64_t security = getUnsigned(*d->json, "security_flags", 0, 0xFFFF);
    if ((security & kLockedByForeignKey) == kLockedByForeignKey) return kFwDriveSecurityInvalid;
    if (d->arrayIndex >= 0 || d->spareIndex >= 0) return kFwInUse;
  }

  std::vector<uint8_t> image;
  if (uint8_t s = foreignConfigImage(x.controller, index, true, &image)) return s;
  const CfgLimits limits = cfgLimits(x.machine, x.controller, *held);
  VX_CONFIG_DATA header = {};
  std::memcpy(&header, image.data(), std::min(image.size(), sizeof header));
  if (held->lds.size() + header.ld_count > std::min<size_t>(limits.maxLds, kCfgMaxLds)) {
    return kFwLimitReached;
  }
  CfgWrite write;
  std::string why;
  if (uint8_t s = decodeCfgWrite(Bytes(image.data(), image.size()), limits, &write, &why)) return s;
  moveClashingRefs(*held, write);

  ConfigChange change(x);
  for (uint16_t id : drives) {
    if (uint8_t s = change.setDriveField(id, "foreign", Json())) return s;
  }
  if (uint8_t s = checkCfgWrite(change.model(), limits, write, &why)) return s;
  if (uint8_t s = applyCfgWrite(change, write, &why)) return s;
  change.commit();
  dropForeignConfigs(x.controller, index);
  x.setChanged();
  return 0;
}

uint8_t clearForeign(DcmdExchange &x) {
  const uint8_t index = x.mailbox.u8(0);
  size_t count = 0;
  if (uint8_t s = selectedCount(x.controller, index, &count)) return s;
  if (count == 0) return 0;
  const std::vector<uint16_t> drives = foreignConfigDrives(x.controller, index);
  ConfigChange change(x);
  for (uint16_t id : drives) {
    // A drive the configuration names but the controller does not list has nothing to clear.
    if (change.model().drive(id) == nullptr) continue;
    if (uint8_t s = change.setDriveField(id, "foreign", Json())) return s;
  }
  change.commit();
  dropForeignConfigs(x.controller, index);
  x.setChanged();
  return 0;
}

const DcmdRegistration importRegistration(VX_DCMD_CFG_FOREIGN_IMPORT, importForeign);
const DcmdRegistration clearRegistration(VX_DCMD_CFG_FOREIGN_CLEAR, clearForeign);

} // namespace

} // namespace emu
