// VX_DCMD_LD_GET_LIST, VX_DCMD_LD_GET_INFO and VX_DCMD_LD_SET_PROPERTIES.
#include "emu/vki/ld/ld_info.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "emu/device_validation.h"
#include "emu/machine.h"
#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_info.h"
#include "emu/vki/ops/bg_ops.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ld_list.h"

namespace emu {

namespace {

uint8_t byteOf(const Json &o, const char *key, uint64_t fallback) {
  return static_cast<uint8_t>(getUnsigned(o, key, fallback, 0xFF));
}

// The strip code of an LD that names none (64 KB).
constexpr uint8_t kDefaultStrip = 7;

// The LD the mailbox's LD reference names: target id in byte 0, sequence number in 2-3
// (0xFFFF accepted for any).
const CfgLd *addressedLd(const ConfigModel &m, const DcmdExchange &x, uint8_t *status) {
  const CfgLd *ld = m.ld(x.mailbox.u8(0));
  if (ld == nullptr) {
    *status = kFwNoDevice;
    return nullptr;
  }
  *status = 0;
  return ld;
}

uint8_t getLdList(DcmdExchange &x) {
  const auto held = loadConfigModel(x.controller);
  const ConfigModel &m = *held;
  VX_LD_LIST list = {};
  list.count = static_cast<uint32_t>(m.lds.size());
  for (size_t i = 0; i < m.lds.size(); ++i) {
    list.ld[i].ld_ref.target_id = m.lds[i].targetId;
    list.ld[i].ld_ref.seq_num = m.lds[i].seqNum;
    list.ld[i].state = m.lds[i].state;
    list.ld[i].size = m.lds[i].size;
  }
  return x.reply(&list, sizeof list);
}

uint8_t getLdInfo(DcmdExchange &x) {
  const auto held = loadConfigModel(x.controller);
  const ConfigModel &m = *held;
  uint8_t status = 0;
  const CfgLd *ld = addressedLd(m, x, &status);
  if (ld == nullptr) {
    return status;
  }
  VX_LD_INFO info = {};
  VX_LD_CONFIG record;
  buildLdConfig(m, *ld, record);
  std::memcpy(&info, &record, sizeof record);
  info.size = ld->size;
  info.ld_flags = byteOf(*ld->json, "ld_flags", VX_LD_INFO_FLAG_SIZE_VALID);
  ldIdentificationPage(x.port, *ld, info.vpd_page83);
  // From 264 the running operations as the progress record lays them out (active bits, then
  // cc, bgi, fgi and reconstruction), the owning device at 300; byte 43 marks preserved cache.
  VX_LD_PROGRESS progress;
  buildLdProgress(x.machine, x.controller, *ld, progress);
  static_assert(sizeof info.reserved_264 >= 38, "the progress part and the owner fit");
  std::memcpy(info.reserved_264, &progress, 20);
  const uint16_t owner = static_cast<uint16_t>(getUnsigned(*ld->json, "owner", 0, 0xFFFF));
  std::memcpy(info.reserved_264 + 36, &owner, sizeof owner);
  if (const Json *preserved = findArray(x.controller, "preserved_cache")) {
    for (const Json &id : *preserved) {
      if (asUnsigned(id, "preserved_cache", 0xFF) == ld->targetId) info.parameters.preserved_cache = 1;
    }
  }
  return x.reply(&info, sizeof info);
}

// Whether the controller's cache is protected: a cache-protection module (or battery) is
// present and reports nothing amiss. Without it write-back runs as write-through.
bool cacheProtected(const Json &controller) {
  const Json *module = findObject(controller, "battery");
  return module != nullptr && getUnsigned(*module, "fw_status", 0, UINT32_MAX) == 0;
}

bool oneOf(uint8_t value, std::initializer_list<uint8_t> allowed) {
  for (uint8_t a : allowed) {
    if (a == value) return true;
  }
  return false;
}

// The properties block replaces the drive's settable properties; its LD reference and the
// mailbox's must name the same drive, its name must end within its 16 bytes, and every value
// must be one the controller takes (a hidden drive's access may stay as it is). The current cache policy is the controller's: write-back
// runs as write-through while the cache is not protected, unless always-write-back is asked.
// A fixture's "unmap_change_status" answers a change of the unmap setting (stored all the same).
uint8_t setLdProperties(DcmdExchange &x) {
  const auto held = loadConfigModel(x.controller);
  const ConfigModel &m = *held;
  uint8_t status = 0;
  const CfgLd *ld = addressedLd(m, x, &status);
  if (ld == nullptr) {
    return status;
  }
  VX_LD_PROP prop;
  if (!x.toDevice() || x.data.size() < sizeof prop) {
    return kFwInvalidArguments;
  }
  x.data.getBytes(0, &prop, sizeof prop);
  uint16_t seq = x.mailbox.u16(2);
  if (prop.ld_ref.target_id != ld->targetId || (seq != 0xFFFF && seq != ld->seqNum) ||
      std::memchr(prop.name, 0, sizeof prop.name) == nullptr) {
    return kFwInvalidArguments;
  }
  const bool accessKept = prop.access_policy == byteOf(*ld->json, "access", 0);
  if ((!accessKept && !oneOf(prop.access_policy, {0, VX_LD_ACCESS_READ_ONLY, VX_LD_ACCESS_BLOCKED})) ||
      prop.disk_cache_policy > 2 ||
      !oneOf(prop.power_policy, {0, VX_LD_POWER_AUTO, VX_LD_POWER_MAX, VX_LD_POWER_MAX_NO_CACHE,
                                 VX_LD_POWER_NONE}) ||
      ((prop.cache_bypass >> 2) & 7) > 2) {
    return kFwInvalidArguments;
  }
  uint8_t current = prop.default_cache_policy;
  if ((current & VX_LD_CACHE_WRITE_BACK) != 0 && (current & VX_LD_CACHE_BAD_BBU) == 0 &&
      !cacheProtected(x.controller)) {
    current = static_cast<uint8_t>(current & ~VX_LD_CACHE_WRITE_BACK);
  }
  const uint8_t oldFlags = byteOf(*ld->json, "flags", 0);
  const Json fields = {{"name", std::string(prop.name)},
                       {"default_cache", prop.default_cache_policy},
                       {"current_cache", current},
                       {"access", prop.access_policy},
                       {"disk_cache", prop.disk_cache_policy},
                       {"no_bgi", prop.no_bgi},
                       {"flags", prop.flags},
                       {"power_policy", prop.power_policy},
                       {"cache_bypass", prop.cache_bypass}};
  ConfigChange change(x);
  if (uint8_t refused = change.setLdFields(ld->targetId, fields)) return refused;
  change.commit();
  if (((oldFlags ^ prop.flags) & VX_LD_FLAG_UNMAP) != 0) {
    return static_cast<uint8_t>(getUnsigned(x.controller, "unmap_change_status", 0, 0xFF));
  }
  return 0;
}

const DcmdRegistration ldListRegistration(VX_DCMD_LD_GET_LIST, getLdList);
const DcmdRegistration ldInfoRegistration(VX_DCMD_LD_GET_INFO, getLdInfo);
const DcmdRegistration ldSetPropertiesRegistration(VX_DCMD_LD_SET_PROPERTIES, setLdProperties);

// The load check: an LD's strip is one the controller makes, within the stripe bounds its
// information gives, as a create holds it (a code past them would show as zettabytes). A
// controller that states no bounds holds none.
void checkStrips(const Json &machine, const Json &, const Json &controller) {
  VX_CTRL_INFO info;
  buildCtrlInfo(machine, controller, info);
  if (info.stripe_size_max == 0) return;
  const auto held = loadConfigModel(controller);
  for (const CfgLd &ld : held->lds) {
    const uint8_t strip = byteOf(*ld.json, "strip", kDefaultStrip);
    if (strip < info.stripe_size_min || strip > info.stripe_size_max) {
      throw StateError("virtual drive " + std::to_string(ld.targetId) + ": member \"strip\" must be a code from " +
                       std::to_string(info.stripe_size_min) + " to " + std::to_string(info.stripe_size_max) +
                       ", the controller's stripe bounds (found " + std::to_string(strip) + ")");
    }
  }
}

const DeviceValidationRegistration stripValidation(PortKind::RaidController, checkStrips);

} // namespace

void naaIdentificationPage(const Json &port, uint32_t created, uint8_t id, uint8_t kind,
                           uint16_t seq, uint8_t (&page)[64]) {
  std::memset(page, 0, sizeof page);
  page[1] = 0x83;
  page[3] = 20;
  page[4] = 0x01;
  page[5] = 0x03;
  page[7] = 16;
  uint8_t *naa = page + (kVxLdInfoNaaIdOffset - offsetof(VX_LD_INFO, vpd_page83));
  PciLocation pci = portPciLocation(port);
  const uint8_t head[8] = {0x60, 0x0F, 0xC4, 0x20, 0x4C, 0x42, static_cast<uint8_t>(pci.bus),
                           static_cast<uint8_t>(pci.device << 3 | pci.function)};
  std::memcpy(naa, head, sizeof head);
  for (int i = 0; i < 4; ++i) {
    naa[8 + i] = static_cast<uint8_t>(created >> (24 - 8 * i));
  }
  naa[12] = id;
  naa[13] = kind;
  naa[14] = static_cast<uint8_t>(seq >> 8);
  naa[15] = static_cast<uint8_t>(seq);
}

void ldIdentificationPage(const Json &port, const CfgLd &ld, uint8_t (&page)[64]) {
  naaIdentificationPage(port, ldCreationTime(ld), ld.targetId, 0, ld.seqNum, page);
}

uint32_t ldCreationTime(const CfgLd &ld) {
  return static_cast<uint32_t>(getUnsigned(*ld.json, "created", 0xFFFFFFFFu, 0xFFFFFFFFu));
}

void buildLdConfig(const ConfigModel &m, const CfgLd &ld, VX_LD_CONFIG &record) {
  std::memset(&record, 0, sizeof record);
  const Json &j = *ld.json;
  VX_LD_PROP &p = record.properties;
  p.ld_ref.target_id = ld.targetId;
  p.ld_ref.seq_num = ld.seqNum;
  std::string name = getString(j, "name", "");
  std::memcpy(p.name, name.data(), name.size() < 15 ? name.size() : 15);
  p.default_cache_policy = byteOf(j, "default_cache", VX_LD_CACHE_WRITE_BACK | VX_LD_CACHE_READ_AHEAD);
  p.current_cache_policy = byteOf(j, "current_cache", p.default_cache_policy);
  p.access_policy = byteOf(j, "access", 0);
  p.disk_cache_policy = byteOf(j, "disk_cache", 0);
  p.no_bgi = byteOf(j, "no_bgi", 0);
  p.flags = byteOf(j, "flags", 0);
  p.power_policy = byteOf(j, "power_policy", 0);
  p.current_power_savings = byteOf(j, "current_power_savings", p.power_policy);
  p.cache_bypass = byteOf(j, "cache_bypass", 0);
  VX_LD_PARAMS &q = record.parameters;
  q.prl = ld.prl;
  q.rlq = byteOf(j, "rlq", ld.prl == VX_PRL_RAID5 || ld.prl == VX_PRL_RAID6 ? 3 : 0);
  q.srl = byteOf(j, "srl", 0);
  q.strip_size = byteOf(j, "strip", kDefaultStrip);
  q.num_drives = ld.drivesPerSpan;
  q.span_depth = static_cast<uint8_t>(ld.spans.size());
  q.state = ld.state;
  q.init_state = byteOf(j, "init_state", 0);
  q.is_consistent = getBool(j, "consistent", true) ? 1 : 0;
  q.encryption_type = byteOf(j, "encryption", 0);
  // A bad-block table with entries shows in the status unless the LD says otherwise.
  const Json *bbm = findObject(j, "bbm_log");
  const bool entries = bbm != nullptr && (getUnsigned(*bbm, "corrected", 0, UINT32_MAX) != 0 ||
                                          getUnsigned(*bbm, "uncorrected", 0, UINT32_MAX) != 0);
  q.bad_block_status = byteOf(j, "bad_blocks", entries ? 1 : 0);
  q.snapshot_enabled = getBool(j, "snapshot", false) ? 1 : 0;
  q.os_not_ready = byteOf(j, "os_not_ready", 0);
  q.sscd_type = byteOf(j, "sscd", 0);
  q.power_savings_options = byteOf(j, "power_savings_options", 0);
  q.pi_state = byteOf(j, "pi", 0);
  q.access_policy_status = byteOf(j, "access_status", 0);
  q.current_access_policy = byteOf(j, "current_access", p.access_policy);
  q.volume_flags = byteOf(j, "volume_flags", 0);
  for (size_t i = 0; i < ld.spans.size() && i < kVxLdMaxSpans; ++i) {
    record.span[i].start_block = ld.spans[i].start;
    record.span[i].num_blocks = ld.spans[i].blocks;
    record.span[i].array_ref = ld.spans[i].arrayRef;
  }
  (void)m;
}

} // namespace emu
