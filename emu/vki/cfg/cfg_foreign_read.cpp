// VX_DCMD_CFG_FOREIGN_READ and VX_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT: a foreign
// configuration as a configuration image. Mailbox byte 0 is the
// configuration's index, 255 all of them together. Each entry of "foreign_configs" has the
// shape of "config" (arrays, lds, spares) over drives of the controller's "drives" that are
// marked "foreign" and belong to no array of the controller's own configuration:
//
//   "foreign_configs": [{"arrays": [{"ref": 0, "drives": [20, 21]}],
//                        "lds": [{"target_id": 0, "name": "Old", "raid": 1,
//                                 "spans": [{"array": 0}]}]}]
//
// After import the virtual drives take the lowest target ids the controller does not use.
#include <map>
#include <set>
#include <vector>

#include "emu/registry.h"
#include "emu/vki/cfg/cfg_foreign.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

constexpr uint8_t kAllConfigs = kForeignAllConfigs;

void appendAll(Json &into, const Json &config, const char *member) {
  const Json *list = findArray(config, member);
  Json &target = arrayMember(into, member);
  for (size_t i = 0; list != nullptr && i < list->size(); ++i) target.push_back((*list)[i]);
}

// Configurations read together keep apart: an array ref an earlier one took moves to the
// smallest free ref, and the spans and spare dedications of its configuration follow.
void renumberArrays(Json &config, std::set<uint64_t> &taken) {
  std::map<uint64_t, uint64_t> moved;
  Json *arrays = findArray(config, "arrays");
  for (size_t a = 0; arrays != nullptr && a < arrays->size(); ++a) {
    Json &array = (*arrays)[a];
    const uint64_t ref = getUnsigned(array, "ref", a, 0xFFFF);
    uint64_t next = ref;
    if (taken.count(ref) != 0) {
      next = 0;
      while (taken.count(next) != 0) ++next;
      moved[ref] = next;
    }
    array["ref"] = next;
    taken.insert(next);
  }
  if (moved.empty()) return;
  auto follow = [&moved](Json &value) {
    auto it = value.is_number_integer() && value.get<int64_t>() >= 0
                  ? moved.find(value.get<uint64_t>())
                  : moved.end();
    if (it != moved.end()) value = it->second;
  };
  Json *lds = findArray(config, "lds");
  for (size_t l = 0; lds != nullptr && l < lds->size(); ++l) {
    Json *spans = findArray((*lds)[l], "spans");
    for (size_t s = 0; spans != nullptr && s < spans->size(); ++s) {
      if ((*spans)[s].is_object() && (*spans)[s].contains("array")) follow((*spans)[s]["array"]);
    }
  }
  Json *spares = findArray(config, "spares");
  for (size_t s = 0; spares != nullptr && s < spares->size(); ++s) {
    Json *dedicated = findArray((*spares)[s], "arrays");
    for (size_t k = 0; dedicated != nullptr && k < dedicated->size(); ++k) follow((*dedicated)[k]);
  }
}

// The records of a foreign configuration, checked where they stand before the copies that
// merge them are read: a fault is named by its place in the file.
void checkForeignRecords(const Json &config) {
  for (const char *list : {"arrays", "lds", "spares"}) {
    const Json *records = findArray(config, list);
    for (size_t i = 0; records != nullptr && i < records->size(); ++i) {
      const Json &record = asRecord((*records)[i]);
      const Json *spans = std::string(list) == "lds" ? findArray(record, "spans") : nullptr;
      for (size_t s = 0; spans != nullptr && s < spans->size(); ++s) asRecord((*spans)[s]);
    }
  }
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
  std::vector<uint8_t> image;
  const uint8_t index = x.mailbox.u8(0);
  if (uint8_t s = foreignConfigImage(x.controller, index,
                                     x.opcode == VX_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT, &image)) {
    return s;
  }
  return x.reply(image.data(), image.size());
}

const DcmdRegistration readRegistration(VX_DCMD_CFG_FOREIGN_READ, readForeign);
const DcmdRegistration afterImportRegistration(VX_DCMD_CFG_FOREIGN_READ_AFTER_IMPORT, readForeign);

} // namespace

uint8_t foreignConfigImage(const Json &controller, uint8_t index, bool afterImport,
                           std::vector<uint8_t> *image) {
  const Json *configs = findArray(controller, "foreign_configs");
  const size_t count = configs != nullptr ? configs->size() : 0;
  if (index != kAllConfigs && index >= count) return kFwInvalidArguments;

  Json foreign = Json::object();
  arrayMember(foreign, "arrays");
  arrayMember(foreign, "lds");
  arrayMember(foreign, "spares");
  std::set<uint64_t> refs;
  for (size_t i = 0; i < count; ++i) {
    if (index != kAllConfigs && i != index) continue;
    checkForeignRecords(asRecord((*configs)[i]));
    Json config = (*configs)[i];
    renumberArrays(config, refs);
    appendAll(foreign, config, "arrays");
    appendAll(foreign, config, "lds");
    appendAll(foreign, config, "spares");
  }
  if (afterImport) {
    std::set<uint64_t> used = usedTargetIds(controller);
    uint64_t next = 0;
    for (Json &ld : arrayMember(foreign, "lds")) {
      while (used.count(next) != 0) ++next;
      ld["target_id"] = next;
      used.insert(next);
    }
  }
  foreign["extended_arrays"] = false;

  Json view = controller;
  view["config"] = foreign;
  view.erase("foreign_configs");
  const ConfigModel model = buildConfigModel(view);
  *image = configImage(model, false, 0);
  return 0;
}

std::vector<uint16_t> foreignConfigDrives(const Json &controller, uint8_t index) {
  std::vector<uint16_t> drives;
  std::set<uint16_t> seen;
  const Json *configs = findArray(controller, "foreign_configs");
  for (size_t i = 0; configs != nullptr && i < configs->size(); ++i) {
    if (index != kAllConfigs && i != index) continue;
    const Json &config = (*configs)[i];
    const Json *arrays = findArray(config, "arrays");
    for (size_t a = 0; arrays != nullptr && a < arrays->size(); ++a) {
      const Json *rows = findArray((*arrays)[a], "drives");
      for (size_t r = 0; rows != nullptr && r < rows->size(); ++r) {
        const Json &row = (*rows)[r];
        const uint64_t id = row.is_number_integer() && row.get<int64_t>() >= 0 ? row.get<uint64_t>() : 0xFFFF;
        if (id < 0xFFFF && seen.insert(static_cast<uint16_t>(id)).second) {
          drives.push_back(static_cast<uint16_t>(id));
        }
      }
    }
    const Json *spares = findArray(config, "spares");
    for (size_t s = 0; spares != nullptr && s < spares->size(); ++s) {
      const uint64_t id = getUnsigned((*spares)[s], "device_id", 0xFFFF, 0xFFFF);
      if (id < 0xFFFF && seen.insert(static_cast<uint16_t>(id)).second) {
        drives.push_back(static_cast<uint16_t>(id));
      }
    }
  }
  return drives;
}

void dropForeignConfigs(Json &controller, uint8_t index) {
  Json *configs = findArray(controller, "foreign_configs");
  if (configs == nullptr) return;
  if (index == kAllConfigs) {
    configs->clear();
  } else if (index < configs->size()) {
    configs->erase(index);
  }
}

} // namespace emu
