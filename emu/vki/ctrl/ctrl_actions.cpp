// Controller actions, each one request that changes the controller at once or at its next
// start:
//
//   VX_DCMD_CTRL_CACHE_FLUSH         byte 0: 3 controller and drive caches ("cache_flushes"
//                                    counts them); 4 the SSD cache, 7 both: "ssc_flush"
//                                    {"dirty_windows"} to 0, "force_flush_count" up; else 0x03
//   VX_DCMD_CTRL_SSC_FLUSH_STATUS    the SSD-cache flush counters
//   VX_DCMD_CTRL_DOWNGRADE           "downgrade_pending"
//   VX_DCMD_CTRL_FACTORY_DEFAULTS    "factory_defaults_pending": the next restart sets the
//                                    properties and BIOS data to "factory_defaults"
//                                    {"properties", "bios"}, or to the built-in machine's
//   VX_DCMD_CTRL_BBU_TEST            "battery.tests" counts them (0x22 without a module)
//   VX_DCMD_LD_PRESERVED_CACHE_CLEAR byte 0 target id: out of "preserved_cache" (0x0C when
//                                    the VD holds none)
//   VX_DCMD_CTRL_MFC_SAS_ADDRESS_SET word 0 the high half, word 1 the low half of the new
//                                    "mfc_defaults.sas_address"
#include <cinttypes>
#include <cstdio>

#include "emu/default_machine.h"
#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/ctrl/ctrl_restart.h"
#include "wire/vki/ctrl_ssc_flush.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

uint64_t counter(const Json &object, const char *name) {
  return getUnsigned(object, name, 0, UINT32_MAX);
}

uint8_t flushCache(DcmdExchange &x) {
  const uint8_t targets = x.mailbox.u8(0);
  if (targets != VX_CACHE_FLUSH_CTRL_AND_DISKS && targets != VX_CACHE_FLUSH_SSC &&
      targets != VX_CACHE_FLUSH_ALL) {
    return kFwInvalidArguments;
  }
  Json &c = x.controller;
  if ((targets & VX_CACHE_FLUSH_CTRL_AND_DISKS) != 0) c["cache_flushes"] = counter(c, "cache_flushes") + 1;
  if ((targets & VX_CACHE_FLUSH_SSC) != 0) {
    Json &ssc = objectMember(c, "ssc_flush");
    ssc["dirty_windows"] = 0;
    ssc["force_flush_count"] = counter(ssc, "force_flush_count") + 1;
  }
  x.setChanged();
  return 0;
}

uint8_t sscFlushStatus(DcmdExchange &x) {
  VX_SSC_FLUSH_STATUS record = {};
  if (const Json *ssc = findObject(x.controller, "ssc_flush")) {
    record.force_flush_count = static_cast<uint32_t>(counter(*ssc, "force_flush_count"));
    record.current_dirty_windows = static_cast<uint32_t>(counter(*ssc, "dirty_windows"));
  }
  return x.reply(&record, sizeof record);
}

uint8_t markFlag(DcmdExchange &x, const char *name) {
  x.controller[name] = true;
  x.setChanged();
  return 0;
}

uint8_t downgrade(DcmdExchange &x) { return markFlag(x, "downgrade_pending"); }
uint8_t factoryDefaults(DcmdExchange &x) { return markFlag(x, "factory_defaults_pending"); }

uint8_t batteryTest(DcmdExchange &x) {
  Json *battery = findObject(x.controller, "battery");
  if (battery == nullptr) return kFwNotPresent;
  (*battery)["tests"] = counter(*battery, "tests") + 1;
  x.setChanged();
  return 0;
}

uint8_t clearPreservedCache(DcmdExchange &x) {
  Json *ids = findArray(x.controller, "preserved_cache");
  const uint8_t target = x.mailbox.u8(0);
  if (ids != nullptr) {
    for (size_t i = 0; i < ids->size(); ++i) {
      if (asUnsigned((*ids)[i], "preserved_cache", 255) != target) continue;
      ids->erase(i);
      x.setChanged();
      return 0;
    }
  }
  return kFwNoDevice;
}

uint8_t setSasAddress(DcmdExchange &x) {
  const uint64_t address = (uint64_t{x.mailbox.u32(0)} << 32) | x.mailbox.u32(4);
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIX64, address);
  objectMember(x.controller, "mfc_defaults")["sas_address"] = text;
  x.setChanged();
  return 0;
}

// The settings a controller takes at its start: pending member, current member.
const struct {
  const char *pending;
  const char *current;
} kAtStart[] = {
    {"requested_personality", "personality"},
    {"requested_profile", "profile"},
};

// The controller's own factory values, or those of the built-in controller.
void applyFactoryDefaults(Json &c) {
  Json values;
  if (const Json *factory = findObject(c, "factory_defaults")) {
    values = *factory;
  } else {
    Json machine = defaultMachine();
    const Json &builtIn = defaultRaidController(machine);
    values = {{"properties", builtIn.at("properties")}, {"bios", builtIn.at("bios")}};
  }
  for (const char *record : {"properties", "bios"}) {
    if (const Json *value = findObject(values, record)) c[record] = *value;
  }
}

} // namespace

void applyAtRestart(DcmdExchange &x) {
  Json &c = x.controller;
  for (const auto &setting : kAtStart) {
    auto it = c.find(setting.pending);
    if (it == c.end()) continue;
    c[setting.current] = *it;
    c.erase(setting.pending);
  }
  if (getBool(c, "factory_defaults_pending", false)) {
    applyFactoryDefaults(c);
    c.erase("factory_defaults_pending");
  }
  if (Json *pr = findObject(c, "pr_status")) {
    (*pr)["state"] = 0;
    pr->erase("started_ms");
    pr->erase("remaining_ms");
  }
}

namespace {

const DcmdRegistration flushRegistration(VX_DCMD_CTRL_CACHE_FLUSH, flushCache);
const DcmdRegistration sscRegistration(VX_DCMD_CTRL_SSC_FLUSH_STATUS, sscFlushStatus);
const DcmdRegistration downgradeRegistration(VX_DCMD_CTRL_DOWNGRADE, downgrade);
const DcmdRegistration defaultsRegistration(VX_DCMD_CTRL_FACTORY_DEFAULTS, factoryDefaults);
const DcmdRegistration bbuTestRegistration(VX_DCMD_CTRL_BBU_TEST, batteryTest);
const DcmdRegistration preservedRegistration(VX_DCMD_LD_PRESERVED_CACHE_CLEAR, clearPreservedCache);
const DcmdRegistration sasRegistration(VX_DCMD_CTRL_MFC_SAS_ADDRESS_SET, setSasAddress);

} // namespace

} // namespace emu
