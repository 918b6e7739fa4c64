// VX_DCMD_CFG_FOREIGN_READ (0x04060200) and VX_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT
// (0x04060300): a foreign configuration as a configuration image. Mailbox byte 0 is the
// configuration's index, 255 all of them together. Each entry of "foreign_configs" has the
// shape of "config" (arrays, lds, spares) over drives of the controller's "drives" that are
// marked "foreign" and belong to no array of the controller's own configuration:
//
//   "foreign_configs": [{"arrays": [{"ref": 0, "drives": [20, 21]}],
//                        "lds": [{"target_id": 0, "name": "Old", "raid": 1,
//                                 "spans": [{"array": 0}]}]}]
//
// After import the virtual drives take the lowest target ids the controller does not use.
#include <set>
#include <vector>

#include "access/dcmd_opcodes.h"
#include "emu/fw/cfg_model.h"
#include "emu/fw/ctrl_fields.h"
#include "emu/registry.h"

namespace emu {

namespace {

constexpr uint8_t kAllConfigs = 255;

void appendAll(Json &into, const Json &config, const char *member) {
  const Json *list = findArray(config, member);
  Json &target = arrayMember(into, member);
  for (size_t i = 0; list != nullptr && i < list->size(); ++i) target.push_back((*list)[i]);
}

// The native target ids, so that imported virtual drives take the free ones.
std::set<uint64_t> usedTargetIds(const Json &controller) {
  std::set<uint64_t> used;
  const Json *config = findObject(controller, "config");
  const Json *lds = config != nullptr ? findArray(*config, "lds") : nullptr;
  for (size_t i = 0; lds != nullptr && i < lds->size(); ++i) {
    used.insert(getUnsigned((*lds)[i], "target_id", 0, 254));
  }
  return used;
}

uint8_t readForeign(DcmdExchange &x) {
  const Json *configs = findArray(x.controller, "foreign_configs");
  const uint8_t index = x.mailbox.u8(0);
  if (configs == nullptr || configs->empty()) return kStatusInvalidParameter;
  if (index != kAllConfigs && index >= configs->size()) return kStatusInvalidParameter;

  Json foreign = Json::object();
  for (size_t i = 0; i < configs->size(); ++i) {
    if (index != kAllConfigs && i != index) continue;
    const Json &config = (*configs)[i];
    if (!config.is_object()) throw StateError("foreign_configs: an entry is an object");
    appendAll(foreign, config, "arrays");
    appendAll(foreign, config, "lds");
    appendAll(foreign, config, "spares");
  }
  if (x.opcode == VX_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT) {
    std::set<uint64_t> used = usedTargetIds(x.controller);
    uint64_t next = 0;
    for (Json &ld : arrayMember(foreign, "lds")) {
      while (used.count(next) != 0) ++next;
      ld["target_id"] = next;
      used.insert(next);
    }
  }
  foreign["extended_arrays"] = false;

  Json view = x.controller;
  view["config"] = foreign;
  view.erase("foreign_configs");
  const ConfigModel model = buildConfigModel(view);
  std::vector<uint8_t> image = configImage(model, false, 0);
  return x.reply(image.data(), image.size());
}

const DcmdRegistration readRegistration(VX_DCMD_CFG_FOREIGN_READ, readForeign);
const DcmdRegistration afterImportRegistration(VX_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT, readForeign);

} // namespace

} // namespace emu
