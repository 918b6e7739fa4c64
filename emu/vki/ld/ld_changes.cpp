// Changes of one virtual drive outside its properties block, each a request without data
// naming the LD by the mailbox's LD reference (target id in byte 0, sequence number in 2-3):
//
//   VX_DCMD_LD_HIDE / _UNHIDE         access 15 (hidden) and back; byte 4 = 1: every virtual
//                                     drive sharing an array with it
//   VX_DCMD_LD_MAKE_SECURE            encryption type 1 (drive based); 0x42 unless the
//                                     controller holds a key (controllerHoldsKey) and every drive of
//                                     the LD is self-encrypting (security_flags bit 0)
//   VX_DCMD_LD_DISABLE_PI             "pi" 0; 0x64 when it is off already
//   VX_DCMD_LD_REMOVE_BLOCKED_ACCESS  a blocked LD (current access 3) gets its configured
//                                     access back and its preserved cache is written out
//                                     (off "preserved_cache"); target 255: every LD
//   VX_DCMD_LD_LIST_QUERY_EXT         the GUID of every LD ("guid", 24 bytes as hex; made from
//                                     the controller's PCI location and the target id when
//                                     absent) on a controller of two nodes or more
//                                     ("max_ha_nodes"); 0x01 on other controllers
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "emu/machine.h"
#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/ctrl/ctrl_lock_key.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

namespace {

constexpr uint8_t kAllTargets = 255;
constexpr uint8_t kHiddenAccess = VX_LD_ACCESS_HIDDEN;

const CfgLd *addressedLd(const ConfigModel &m, const DcmdExchange &x) {
  const CfgLd *ld = m.ld(x.mailbox.u8(0));
  if (ld == nullptr) return nullptr;
  const uint16_t seq = x.mailbox.u16(2);
  return seq == 0xFFFF || seq == ld->seqNum ? ld : nullptr;
}

uint8_t byteOf(const Json &o, const char *key, uint64_t fallback) {
  return static_cast<uint8_t>(getUnsigned(o, key, fallback, 0xFF));
}

// The LD itself, or with the group flag every LD that shares an array with it.
std::vector<uint8_t> affectedLds(const ConfigModel &m, const CfgLd &ld, bool group) {
  std::vector<uint8_t> ids;
  if (!group) {
    ids.push_back(ld.targetId);
    return ids;
  }
  std::set<uint16_t> arrays;
  for (const CfgSpan &s : ld.spans) arrays.insert(s.arrayRef);
  for (const CfgLd &other : m.lds) {
    for (const CfgSpan &s : other.spans) {
      if (arrays.count(s.arrayRef) != 0) {
        ids.push_back(other.targetId);
        break;
      }
    }
  }
  return ids;
}

uint8_t hideOrUnhide(DcmdExchange &x, bool hide) {
  ConfigChange change(x);
  const ConfigModel &m = change.model();
  const CfgLd *ld = addressedLd(m, x);
  if (ld == nullptr) return kFwNoDevice;
  for (uint8_t id : affectedLds(m, *ld, x.mailbox.u8(4) == 1)) {
    const Json &j = *m.ld(id)->json;
    const bool hidden = byteOf(j, "access", 0) == kHiddenAccess;
    Json fields;
    if (hide && !hidden) {
      fields = {{"access_before_hide", byteOf(j, "access", 0)},
                {"current_access_before_hide", j.contains("current_access") ? j["current_access"] : Json()},
                {"access", kHiddenAccess},
                {"current_access", Json()}};
    } else if (!hide && hidden) {
      fields = {{"access", byteOf(j, "access_before_hide", 0)},
                {"current_access", j.contains("current_access_before_hide") ? j["current_access_before_hide"] : Json()},
                {"access_before_hide", Json()},
                {"current_access_before_hide", Json()}};
    } else {
      continue;
    }
    if (uint8_t refused = change.setLdFields(id, fields)) return refused;
  }
  change.commit();
  return 0;
}

uint8_t hideLd(DcmdExchange &x) { return hideOrUnhide(x, true); }
uint8_t unhideLd(DcmdExchange &x) { return hideOrUnhide(x, false); }

uint8_t makeLdSecure(DcmdExchange &x) {
  ConfigChange change(x);
  const ConfigModel &m = change.model();
  const CfgLd *ld = addressedLd(m, x);
  if (ld == nullptr) return kFwNoDevice;
  if (!controllerHoldsKey(x.controller)) return kFwSecurityDisabled;
  for (const CfgSpan &s : ld->spans) {
    const CfgArray *array = m.array(s.arrayRef);
    if (array == nullptr) return kFwSecurityDisabled;
    for (uint16_t id : array->drives) {
      const CfgDrive *d = m.drive(id);
      if (d == nullptr || !driveEncrypts(*d->json)) {
        return kFwSecurityDisabled;
      }
    }
  }
  if (uint8_t refused = change.setLdField(ld->targetId, "encryption", 1)) return refused;
  change.commit();
  return 0;
}

uint8_t disableLdPi(DcmdExchange &x) {
  ConfigChange change(x);
  const CfgLd *ld = addressedLd(change.model(), x);
  if (ld == nullptr) return kFwNoDevice;
  if (byteOf(*ld->json, "pi", 0) == 0) return kFwPiDisabled;
  if (uint8_t refused = change.setLdField(ld->targetId, "pi", 0)) return refused;
  change.commit();
  return 0;
}

uint8_t removeBlockedAccess(DcmdExchange &x) {
  ConfigChange change(x);
  const ConfigModel &m = change.model();
  std::vector<uint8_t> ids;
  if (x.mailbox.u8(0) == kAllTargets) {
    for (const CfgLd &ld : m.lds) ids.push_back(ld.targetId);
  } else {
    const CfgLd *ld = addressedLd(m, x);
    if (ld == nullptr) return kFwNoDevice;
    ids.push_back(ld->targetId);
  }
  // The blocked ones are picked before any change: a change replaces the model m refers to.
  std::vector<uint8_t> flushed;
  for (uint8_t id : ids) {
    const Json &j = *m.ld(id)->json;
    if (byteOf(j, "current_access", byteOf(j, "access", 0)) == VX_LD_ACCESS_BLOCKED) {
      flushed.push_back(id);
    }
  }
  for (uint8_t id : flushed) {
    if (uint8_t refused = change.setLdFields(id, {{"current_access", Json()}, {"access_status", Json()}})) {
      return refused;
    }
  }
  change.commit();
  // An unblocked LD takes its preserved cache: the pinned data is written out.
  if (Json *pinned = findArray(x.controller, "preserved_cache")) {
    for (uint8_t id : flushed) {
      for (size_t i = 0; i < pinned->size(); ++i) {
        if (asUnsigned((*pinned)[i], "preserved_cache", 255) != id) continue;
        pinned->erase(i);
        x.setChanged();
        break;
      }
    }
  }
  return 0;
}

// The GUID of an LD: its "guid" member (hex), else one made from the port and the target id.
void ldGuid(const Json &port, const CfgLd &ld, uint8_t (&guid)[24]) {
  std::memset(guid, 0, sizeof guid);
  const std::string hex = getString(*ld.json, "guid", "");
  if (!hex.empty()) {
    auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      throw StateError("\"guid\" is not hexadecimal");
    };
    for (size_t i = 0; i < sizeof guid && 2 * i + 1 < hex.size(); ++i) {
      guid[i] = static_cast<uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    }
    return;
  }
  const PciLocation pci = portPciLocation(port);
  const uint8_t head[8] = {0x56, 0x58, 0x47, 0x55, 0x49, 0x44, static_cast<uint8_t>(pci.bus),
                           static_cast<uint8_t>(pci.device << 3 | pci.function)};
  std::memcpy(guid, head, sizeof head);
  guid[20] = static_cast<uint8_t>(ld.seqNum >> 8);
  guid[21] = static_cast<uint8_t>(ld.seqNum);
  guid[23] = ld.targetId;
}

uint8_t ldListQueryExt(DcmdExchange &x) {
  if (getUnsigned(x.controller, "max_ha_nodes", 0, 0xFF) < 2) return kFwCommandUnsupported;
  const auto held = loadConfigModel(x.controller);
  const ConfigModel &m = *held;
  const size_t size = offsetof(VX_LD_GUID_LIST, entry) + m.lds.size() * sizeof(VX_LD_GUID_ENTRY);
  std::vector<uint8_t> reply(size < sizeof(VX_LD_GUID_LIST) ? sizeof(VX_LD_GUID_LIST) : size, 0);
  const uint32_t size32 = static_cast<uint32_t>(size);
  const uint32_t count = static_cast<uint32_t>(m.lds.size());
  std::memcpy(reply.data(), &size32, 4);
  std::memcpy(reply.data() + 4, &count, 4);
  for (size_t i = 0; i < m.lds.size(); ++i) {
    VX_LD_GUID_ENTRY e = {};
    e.target_id = m.lds[i].targetId;
    ldGuid(x.port, m.lds[i], e.guid);
    std::memcpy(reply.data() + offsetof(VX_LD_GUID_LIST, entry) + i * sizeof e, &e, sizeof e);
  }
  return x.reply(reply.data(), reply.size());
}

const DcmdRegistration hideRegistration(VX_DCMD_LD_HIDE, hideLd);
const DcmdRegistration unhideRegistration(VX_DCMD_LD_UNHIDE, unhideLd);
const DcmdRegistration secureRegistration(VX_DCMD_LD_MAKE_SECURE, makeLdSecure);
const DcmdRegistration disablePiRegistration(VX_DCMD_LD_DISABLE_PI, disableLdPi);
const DcmdRegistration unblockRegistration(VX_DCMD_LD_REMOVE_BLOCKED_ACCESS, removeBlockedAccess);
const DcmdRegistration guidRegistration(VX_DCMD_LD_LIST_QUERY_EXT, ldListQueryExt);

} // namespace
} // namespace emu
