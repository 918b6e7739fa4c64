// The controller's flash: the flash transaction (open, download, flash, close), what a flashed
// image changes, the restart that activates a pending image, and the gas gauge's VPD.
//
//   VX_DCMD_CTRL_FLASH_FW_OPEN     (word 0 = size)  14 beyond the flash, 15 while a
//                                  transaction is open, 84 while preserved cache is held
//   VX_DCMD_CTRL_FLASH_FW_DOWNLOAD (word 0 = offset, at most 32768 bytes) in order, within size
//   VX_DCMD_CTRL_FLASH_FW_FLASH    (byte 0 reset now, byte 1 force / boot block, byte 2 dual
//                                  target) 104 for an image the controller's own reading
//                                  refuses (emu/vki/flash/flash_image.h); the transaction stays open
//   VX_DCMD_CTRL_FLASH_FW_CLOSE    ends any transaction
//   VX_DCMD_CTRL_SHUTDOWN          (byte 1 restart) activates a pending image between the
//                                  log's shutdown and boot events; byte 0 shuts down
//   VX_DCMD_CTRL_GG_EEPROM_SET     the VPD of the battery's gas gauge, into "battery.vpd"
//
// A flashed controller image is pending ("pending_images", "image_lists.pending") until reset
// now or a restart makes it run ("images", "image_lists.active"); the package version the
// controller reports ("package_version") is the flashed one at once, the one that still runs
// is kept in "running_package_version" until then. A dual-image controller keeps the list it
// ran before as "image_lists.backup" (a flash to the backup region, target 2, goes there at
// once). Module ("TMMC", "BQMI") and CPLD images take effect at once. Answers a fixture can
// ask for, under "flash_rules": "shutdown_required" (the flash answers 153),
// "needs_force" (158 unless forced where adapter_operations4 bit 15 allows it),
// "no_online_reset" (105 for reset now; the image stays pending).
#include <string>

#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/ctrl/ctrl_restart.h"
#include "emu/vki/ctrl/link_config.h"
#include "emu/vki/events/event_log.h"
#include "emu/vki/events/tty_log.h"
#include "emu/vki/flash/flash_image.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

constexpr uint32_t kMaxChunk = 32768;
constexpr size_t kMaxRunningImages = 8;

const char kTransaction[] = "flash_transaction";

bool bitOf(const Json &controller, const char *key, unsigned bit) {
  return ((getUnsigned(controller, key, 0, UINT32_MAX) >> bit) & 1) != 0;
}

bool rule(const Json &controller, const char *name) {
  const Json *rules = findObject(controller, "flash_rules");
  return rules != nullptr && getBool(*rules, name, false);
}

// The running list: "image_lists.active" when the controller keeps one, else "images".
Json runningList(const Json &controller) {
  const Json *lists = findObject(controller, "image_lists");
  const Json *active = lists != nullptr ? findArray(*lists, "active") : nullptr;
  if (active != nullptr) return *active;
  const Json *images = findArray(controller, "images");
  Json list = images != nullptr ? *images : Json::array();
  const std::string package = getString(controller, "running_package_version",
                                        getString(controller, "package_version"));
  list.push_back({{"name", "PACKAGE"}, {"version", package}});
  return list;
}

// The list without its package entry, as the controller information carries it.
Json componentsOf(const Json &list) {
  Json out = Json::array();
  for (const Json &entry : list) {
    if (getString(entry, "name") != "PACKAGE" && out.size() < kMaxRunningImages) out.push_back(entry);
  }
  return out;
}

void putEntry(Json &list, const std::string &name, const std::string &version) {
  for (Json &entry : list) {
    if (getString(entry, "name") == name) {
      entry["version"] = version;
      return;
    }
  }
  list.push_back({{"name", name}, {"version", version}});
}

void activatePending(DcmdExchange &x) {
  Json &c = x.controller;
  Json *lists = findObject(c, "image_lists");
  const Json *pending = lists != nullptr ? findArray(*lists, "pending") : nullptr;
  if (pending == nullptr) return;
  const Json next = *pending;
  std::string package = getString(c, "package_version");
  for (const Json &entry : next) {
    if (getString(entry, "name") == "PACKAGE") package = getString(entry, "version");
  }
  if ((getUnsigned(c, "adapter_operations5", 0, 0xFFFF) & 0x0200) != 0) {
    (*lists)["backup"] = runningList(c);
  }
  if (lists->contains("active")) (*lists)["active"] = next;
  c["images"] = componentsOf(next);
  c["package_version"] = package;
  lists->erase("pending");
  c.erase("pending_images");
  c.erase("running_package_version");
  x.setChanged();
  appendEvent(x.machine, c, kEvtCtrlActivated, kEvtClassInfo, kEvtLocaleController, EventArgs(),
              "Controller firmware package " + package + " activated");
}

// What a fit image changes; the status to answer.
uint8_t applyImage(DcmdExchange &x, const std::vector<FlashComponent> &components) {
  Json &c = x.controller;
  const uint8_t resetNow = x.mailbox.u8(0);
  const uint8_t target = x.mailbox.u8(2);
  const bool dual = (getUnsigned(c, "adapter_operations5", 0, 0xFFFF) & 0x0200) != 0;
  Json next = runningList(c);
  std::string package;
  bool firmware = false;
  for (const FlashComponent &component : components) {
    if (component.type == "TMMC" || component.type == "BQMI") {
      Json &design = objectMember(objectMember(c, "battery"), "design");
      std::string version = component.type == "BQMI" ? component.moduleVersion
                                                     : component.version.substr(0, 8);
      // A gas-gauge image without its extension block names no module: the module keeps its
      // version, which the version tests of the next image compare with.
      if (version.empty()) version = getString(design, "module_version");
      design["module_version"] = version;
      appendEvent(x.machine, c, kEvtModuleFlashed, kEvtClassInfo, kEvtLocaleBattery, EventArgs(),
                  "Module firmware flashed: version " + version);
    } else if (component.type == "CPLD") {
      c["cpld_version"] = component.version;
      appendEvent(x.machine, c, kEvtCpldFlashed, kEvtClassInfo, kEvtLocaleController, EventArgs(),
                  "CPLD flashed: version " + component.version);
    } else {
      firmware = true;
      putEntry(next, component.type, component.version);
      if (!component.package.empty()) package = component.package;
    }
  }
  x.setChanged();
  if (!firmware) return 0;
  if (package.empty()) package = getString(c, "package_version");
  putEntry(next, "PACKAGE", package);
  Json &lists = objectMember(c, "image_lists");
  if (dual && target == 2) {
    lists["backup"] = next;
    appendEvent(x.machine, c, kEvtCtrlFlashed, kEvtClassInfo, kEvtLocaleController, EventArgs(),
                "Controller firmware package " + package + " flashed to the backup region");
    return 0;
  }
  lists["pending"] = next;
  c["pending_images"] = componentsOf(next);
  if (!c.contains("running_package_version")) {
    c["running_package_version"] = getString(c, "package_version");
  }
  c["package_version"] = package;
  appendEvent(x.machine, c, kEvtCtrlFlashed, kEvtClassInfo, kEvtLocaleController, EventArgs(),
              "Controller firmware package " + package + " flashed, pending activation");
  if (resetNow != 0) {
    if (rule(c, "no_online_reset")) return kFwNoOnlineReset;
    activatePending(x);
  }
  return 0;
}

uint8_t open(DcmdExchange &x) {
  Json &c = x.controller;
  const uint32_t size = x.mailbox.u32(0);
  if (c.contains(kTransaction)) return kFwFlashInUse;
  if (const Json *cache = findArray(c, "preserved_cache")) {
    if (!cache->empty()) return kFwPreservedCache;
  }
  const uint64_t flashBytes = getUnsigned(c, "flash_size", 0, 0xFFFF) << 20;
  if (size == 0) return kFwInvalidArguments;
  if (size > flashBytes) return kFwNoFlashMemory;
  c[kTransaction] = {{"size", size}, {"received", 0}, {"reader", FlashImageReader(size).toJson()}};
  x.setChanged();
  return 0;
}

uint8_t download(DcmdExchange &x) {
  Json *t = findObject(x.controller, kTransaction);
  if (t == nullptr) return kFwInvalidArguments;
  const uint64_t size = getUnsigned(*t, "size", 0, UINT32_MAX);
  const uint64_t received = getUnsigned(*t, "received", 0, size);
  const uint32_t offset = x.mailbox.u32(0);
  const size_t length = x.data.size();
  if (offset != received || length == 0 || length > kMaxChunk || received + length > size) {
    return kFwInvalidArguments;
  }
  FlashImageReader reader = FlashImageReader::fromJson(size, objectMember(*t, "reader"));
  reader.feed(flashRulesOf(x.controller), x.data.data(), length);
  (*t)["reader"] = reader.toJson();
  (*t)["received"] = received + length;
  x.setChanged();
  return 0;
}

uint8_t flash(DcmdExchange &x) {
  Json &c = x.controller;
  Json *t = findObject(c, kTransaction);
  if (t == nullptr) return kFwInvalidArguments;
  const uint64_t size = getUnsigned(*t, "size", 0, UINT32_MAX);
  const FlashImageReader reader = FlashImageReader::fromJson(size, objectMember(*t, "reader"));
  if (!reader.verdict(getUnsigned(*t, "received", 0, size)).empty()) return kFwImageNotSupported;
  const bool forced = x.mailbox.u8(1) == 1 && bitOf(c, "adapter_operations4", 15);
  if (rule(c, "needs_force") && !forced) return kFwDisablesReordering;
  const std::vector<FlashComponent> components = reader.components();
  // The image is taken: the transaction ends with it.
  c.erase(kTransaction);
  x.setChanged();
  const uint8_t status = applyImage(x, components);
  if (status != 0) return status;
  return rule(c, "shutdown_required") ? kFwShutdownRequired : 0;
}

uint8_t close(DcmdExchange &x) {
  if (x.controller.contains(kTransaction)) {
    x.controller.erase(kTransaction);
    x.setChanged();
  }
  return 0;
}

// Byte 1 = 1 restarts: the controller shuts down and starts again, running a pending image and
// taking what waits for its start (applyAtRestart); the log's shutdown and boot marks follow.
// Byte 0 = 1 shuts it down (the shutdown mark). Neither is not a request.
uint8_t shutdown(DcmdExchange &x) {
  const bool restart = x.mailbox.u8(1) == 1;
  if (!restart && x.mailbox.u8(0) != 1) return kFwInvalidArguments;
  Json &c = x.controller;
  const uint32_t down = appendEvent(x.machine, c, kEvtCtrlShutDown, kEvtClassInfo,
                                    kEvtLocaleController, EventArgs(), "Controller shut down");
  objectMember(c, "event_log")["shutdown"] = down;
  x.setChanged();
  if (!restart) return 0;
  activatePending(x);
  applyAtRestart(x);
  ttyAfterRestart(c);
  linkConfigAfterRestart(c);
  const uint32_t up = appendEvent(x.machine, c, kEvtCtrlBooted, kEvtClassInfo,
                                  kEvtLocaleController, EventArgs(), "Controller started");
  objectMember(c, "event_log")["boot"] = up;
  return 0;
}

// Mailbox 5, 'R', 1, 0; word 2 the VPD length; data: u32 total (length + 7), three zero
// bytes, the VPD.
uint8_t setGasGaugeVpd(DcmdExchange &x) {
  Json *battery = findObject(x.controller, "battery");
  if (battery == nullptr) return kFwNotPresent;
  const uint32_t length = x.mailbox.u32(8);
  const uint64_t total = uint64_t{length} + 7;
  if (x.mailbox.u8(0) != 5 || x.mailbox.u8(1) != 0x52 || x.mailbox.u8(2) != 1 ||
      x.mailbox.u8(3) != 0 || x.data.size() != total || x.data.u32(0) != total ||
      x.data.u8(4) != 0 || x.data.u8(5) != 0 || x.data.u8(6) != 0) {
    return kFwInvalidArguments;
  }
  (*battery)["vpd"] = hexOfBytes(x.data.data() + 7, length);
  x.setChanged();
  appendEvent(x.machine, x.controller, kEvtGasGaugeVpd, kEvtClassInfo, kEvtLocaleBattery,
              EventArgs(), "Gas gauge VPD updated (" + std::to_string(length) + " bytes)");
  return 0;
}

const DcmdRegistration openRegistration(VX_DCMD_CTRL_FLASH_FW_OPEN, open);
const DcmdRegistration downloadRegistration(VX_DCMD_CTRL_FLASH_FW_DOWNLOAD, download);
const DcmdRegistration flashRegistration(VX_DCMD_CTRL_FLASH_FW_FLASH, flash);
const DcmdRegistration closeRegistration(VX_DCMD_CTRL_FLASH_FW_CLOSE, close);
const DcmdRegistration shutdownRegistration(VX_DCMD_CTRL_SHUTDOWN, shutdown);
const DcmdRegistration vpdRegistration(VX_DCMD_CTRL_GG_EEPROM_SET, setGasGaugeVpd);

} // namespace

} // namespace emu
