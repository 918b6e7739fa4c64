// VX_DCMD_LD_DELETE and VX_DCMD_CFG_CLEAR: a virtual drive, or the whole configuration, goes.
// Each request is checked whole before the change is applied through ConfigChange, so a
// refusal leaves the machine as it was. Beside the configuration, a deleted target id leaves
// the controller's "preserved_cache" list and the BIOS boot device.
//
// LD_DELETE mailbox: bytes 0-3 the LD reference {target id, 0, sequence number} (0xFFFF: any),
// byte 4 force, byte 5 set by the request, byte 6 discard cache. CFG_CLEAR: byte 0 force.
#include <algorithm>
#include <string>
#include <vector>

#include "emu/device_validation.h"
#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/cfg/cfg_write.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

constexpr uint16_t kAnySequence = 0xFFFF;
constexpr uint16_t kNoBootDevice = 0xFFFF;

bool hasPreservedCache(const Json &controller, uint8_t targetId) {
  const Json *ids = findArray(controller, "preserved_cache");
  if (ids == nullptr) return false;
  for (const Json &id : *ids) {
    if (asUnsigned(id, "preserved_cache", 255) == targetId) return true;
  }
  return false;
}

bool reconstructing(const CfgLd &ld) {
  const Json *ops = findArray(*ld.json, "operations");
  if (ops == nullptr) return false;
  for (const Json &op : *ops) {
    if (op.is_object() && getString(op, "kind") == "recon") return true;
  }
  return false;
}

bool holdsCachedData(const CfgLd &ld) {
  return getUnsigned(*ld.json, "sscd", 0, 0xFF) != 0 && getBool(*ld.json, "cached_data", false);
}

// What lies beside the configuration: the preserved cache and the BIOS boot device of each
// target id that went (all of them when every virtual drive went).
void forgetTargets(Json &controller, const std::vector<uint8_t> &gone, bool all) {
  auto isGone = [&](uint64_t id) {
    return all || std::find(gone.begin(), gone.end(), id) != gone.end();
  };
  if (Json *ids = findArray(controller, "preserved_cache")) {
    for (size_t i = ids->size(); i-- > 0;) {
      if (isGone(asUnsigned((*ids)[i], "preserved_cache", 255))) ids->erase(i);
    }
  }
  if (Json *bios = findObject(controller, "bios")) {
    const uint64_t boot = getUnsigned(*bios, "boot_target_id", kNoBootDevice, 0xFFFF);
    if (boot != kNoBootDevice && getUnsigned(*bios, "boot_device_is_pd", 0, 0xFF) == 0 && isGone(boot)) {
      (*bios)["boot_target_id"] = kNoBootDevice;
    }
  }
}

uint8_t deleteLd(DcmdExchange &x) {
  const uint8_t targetId = x.mailbox.u8(0);
  const uint16_t seq = x.mailbox.u16(2);
  const bool discardCache = x.mailbox.u8(6) != 0;
  const auto held = loadConfigModel(x.controller);
  const CfgLd *ld = held->ld(targetId);
  if (ld == nullptr) return kFwNoDevice;
  if (seq != kAnySequence && seq != ld->seqNum) return kFwSequenceMismatch;
  if (reconstructing(*ld)) return kFwReconInProgress;
  if (!discardCache && hasPreservedCache(x.controller, targetId)) return kFwPreservedCache;
  ConfigChange change(x);
  if (uint8_t s = change.removeLd(targetId)) return s;
  change.commit();
  forgetTargets(x.controller, {targetId}, false);
  return 0;
}

uint8_t clearConfig(DcmdExchange &x) {
  const bool force = x.mailbox.u8(0) != 0;
  const auto held = loadConfigModel(x.controller);
  if (!force) {
    for (const CfgLd &ld : held->lds) {
      if (holdsCachedData(ld)) return kFwSscCachedData;
    }
    const Json *preserved = findArray(x.controller, "preserved_cache");
    if (preserved != nullptr && !preserved->empty()) return kFwPreservedCache;
  }
  ConfigChange change(x);
  if (uint8_t s = change.clearConfig()) return s;
  change.commit();
  forgetTargets(x.controller, {}, true);
  return 0;
}

const DcmdRegistration deleteLdRegistration(VX_DCMD_LD_DELETE, deleteLd);
const DcmdRegistration clearConfigRegistration(VX_DCMD_CFG_CLEAR, clearConfig);

// The load check: what a delete reads of each virtual drive's cache.
void checkCachedData(const Json &, const Json &, const Json &controller) {
  const auto held = loadConfigModel(controller);
  for (const CfgLd &ld : held->lds) {
    (void)getUnsigned(*ld.json, "sscd", 0, 0xFF);
    (void)getBool(*ld.json, "cached_data", false);
  }
}

const DeviceValidationRegistration cachedDataValidation(PortKind::RaidController, checkCachedData);

} // namespace

} // namespace emu
