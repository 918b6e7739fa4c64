// VX_DCMD_PCIE_LINK_CONFIG_GET / SET: the lane switches' link configuration
// ("pcie_link_config", emu/vki/ctrl/link_config.h).
#include "emu/vki/ctrl/link_config.h"

#include <string>

#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/events/event_log.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

// Serves the link configuration requests out of the controller's JSON and applies a chosen
// configuration at a restart. A read writes the current and pending id of each switch, then the
// offered configurations, at fixed byte offsets. A write touches just the "pending" list;
// linkConfigAfterRestart later moves those ids into "current", so a choice shows as pending until
// then. The handlers and the restart step fetch their lists through listOf, which bounds the
// lengths before anything is indexed.
constexpr size_t kMaxConfigs = 255;

const char kMember[] = "pcie_link_config";

// A list member no longer than its room (absent: empty).
const Json &listOf(const Json *config, const char *key, size_t room) {
  // Static because the function returns a reference, which must stay valid after the call when the
  // member is absent.
  static const Json empty = Json::array();
  const Json *list = config != nullptr ? findArray(*config, key) : nullptr;
  if (list == nullptr) return empty;
  if (list->size() > room) {
    throw StateError(std::string("\"") + kMember + "." + key + "\" holds more than " +
                     std::to_string(room) + " entries");
  }
  return *list;
}

uint8_t idAt(const Json &list, size_t i) {
  // A list may be shorter than the number of switches; positions past its end read as having no
  // configuration.
  return i < list.size() ? static_cast<uint8_t>(asUnsigned(list[i], "pcie_link_config", 255))
                         : VX_PCIE_NO_CONFIG;
}

// The head, then as many whole entries as the request's length holds; byte 47 counts them all.
uint8_t getLinkConfig(DcmdExchange &x) {
  const Json *config = findObject(x.controller, kMember);
  const Json &current = listOf(config, "current", VX_PCIE_MAX_CSW);
  const Json &pending = listOf(config, "pending", VX_PCIE_MAX_CSW);
  const Json &configs = listOf(config, "configs", kMaxConfigs);
  x.data.fill(0, x.data.size(), 0);
  x.data.put32(4, config != nullptr ? static_cast<uint32_t>(getUnsigned(*config, "mode", 0, 7)) : 0);
  // The two id tables start 16 bytes apart (15 and 31) and the count follows at 47, so
  // VX_PCIE_MAX_CSW cannot exceed 16 without overlap.
  for (size_t s = 0; s < VX_PCIE_MAX_CSW; ++s) {
    x.data.put8(15 + s, idAt(current, s));
    x.data.put8(31 + s, idAt(pending, s));
  }
  // kMaxConfigs keeps this count within one byte.
  x.data.put8(47, static_cast<uint8_t>(configs.size()));
  for (size_t n = 0; n < configs.size(); ++n) {
    // The size of a reply with n entries is also the offset where entry n begins.
    const size_t at = linkConfigReplySize(static_cast<uint32_t>(n));
    if (!x.data.has(at, VX_PCIE_LINK_CFG_INFO_SIZE)) break;
    const Json &entry = configs[n];
    const Json *widths = findArray(entry, "widths");
    const size_t count = widths != nullptr ? widths->size() : 0;
    if (count > VX_PCIE_MAX_LINK_WIDTHS) {
      throw StateError("a link configuration holds more than 16 widths");
    }
    // An entry without an "id" goes by its position, the same default setLinkConfig uses when it
    // looks for the requested id.
    x.data.put8(at, static_cast<uint8_t>(getUnsigned(entry, "id", n, 255)));
    x.data.put8(at + 1, static_cast<uint8_t>(getUnsigned(entry, "start_lane", 0, 255)));
    x.data.put8(at + 15, static_cast<uint8_t>(getUnsigned(entry, "link_count", count, 255)));
    for (size_t w = 0; w < count; ++w) {
      x.data.put8(at + 16 + w, static_cast<uint8_t>(asUnsigned((*widths)[w], "widths", 255)));
    }
  }
  return 0;
}

// Mailbox byte 0 the switch (255 every switch the controller has), byte 1 the id: an id not
// offered answers 0x03; otherwise the id becomes the switches' pending one, in force after the
// next restart (116).
uint8_t setLinkConfig(DcmdExchange &x) {
  Json *config = findObject(x.controller, kMember);
  const Json &current = listOf(config, "current", VX_PCIE_MAX_CSW);
  const Json &configs = listOf(config, "configs", kMaxConfigs);
  const uint8_t csw = x.mailbox.u8(0);
  const uint8_t id = x.mailbox.u8(1);
  bool offered = false;
  for (size_t n = 0; n < configs.size(); ++n) {
    offered = offered || getUnsigned(configs[n], "id", n, 255) == id;
  }
  const size_t switches = current.size();
  // With no "pcie_link_config" member the list of configurations is empty, so nothing is offered
  // and this return also guards the dereference of config below.
  if (!offered || (csw != VX_PCIE_EVERY_CSW && csw >= switches)) return kFwInvalidArguments;
  Json pending = Json::array();
  const Json &was = listOf(config, "pending", VX_PCIE_MAX_CSW);
  // Switches not addressed keep their earlier pending id. With two switches, nothing pending and
  // id 3 sent for switch 1, the list becomes [VX_PCIE_NO_CONFIG, 3].
  for (size_t s = 0; s < switches; ++s) {
    pending.push_back(csw == VX_PCIE_EVERY_CSW || csw == s ? id : idAt(was, s));
  }
  (*config)["pending"] = pending;
  logSettingChange(x, "PCIe link configuration " + std::to_string(id) + " pending");
  return kFwRebootRequired;
}

const DcmdRegistration getRegistration(VX_DCMD_PCIE_LINK_CONFIG_GET, getLinkConfig);
const DcmdRegistration setRegistration(VX_DCMD_PCIE_LINK_CONFIG_SET, setLinkConfig);

} // namespace

void linkConfigAfterRestart(Json &controller) {
  Json *config = findObject(controller, kMember);
  if (config == nullptr) return;
  const Json &current = listOf(config, "current", VX_PCIE_MAX_CSW);
  const Json &pending = listOf(config, "pending", VX_PCIE_MAX_CSW);
  Json now = current;
  bool moved = false;
  // Stops at the shorter list, so a pending entry for a switch without a current one is ignored.
  // Current [1, 1] with pending [VX_PCIE_NO_CONFIG, 2] gives [1, 2].
  for (size_t s = 0; s < pending.size() && s < now.size(); ++s) {
    const uint8_t next = idAt(pending, s);
    if (next == VX_PCIE_NO_CONFIG) continue;
    now[s] = next;
    moved = true;
  }
  if (!moved) return;
  (*config)["current"] = now;
  (*config)["pending"] = Json::array();
}

} // namespace emu
