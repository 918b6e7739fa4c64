// The battery's mode list, the cache-protection module's component pages and the extended
// manufacturing page with the modules' FRU texts:
//
//   "battery": {...,
//               "modes": [{"mode": 3, "retention_hours": 24, "service_life": 3, "flags": 1}],
//               "pages": [{"pcb_version": "A2", ...}, [2, 0, ...]]}   component pages 1, 2
//   "mfg2": {"battery_fru": "...", "module_fru": "..."}
//
// A component page is an object of the VX_BBU_MODE_DATA fields (pcb_version, battery_version:
// two characters; serial_number: two byte values; mfg_date; pcb_assembly_no,
// pack_assembly_no), or the page's byte values.
//
// The mode list answers as many entries as the request's data length holds, with the count of
// the whole list, as the firmware does; a controller without a module answers 34.
#include "emu/default_machine.h"
#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "wire/vki/ctrl_bbu.h"
#include "wire/vki/ctrl_mfg2.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

const RecordField kMode[] = {
    EMU_FIELD(VX_BBU_MODE_INFO, mode),
    EMU_FIELD(VX_BBU_MODE_INFO, retention_hours),
    EMU_FIELD(VX_BBU_MODE_INFO, service_life),
    EMU_FIELD(VX_BBU_MODE_INFO, flags),
};

const RecordField kPage[] = {
    EMU_TEXT(VX_BBU_MODE_DATA, pcb_version),
    EMU_TEXT(VX_BBU_MODE_DATA, battery_version),
    EMU_BYTES(VX_BBU_MODE_DATA, serial_number),
    EMU_FIELD(VX_BBU_MODE_DATA, mfg_date),
    EMU_TEXT(VX_BBU_MODE_DATA, pcb_assembly_no),
    EMU_TEXT(VX_BBU_MODE_DATA, pack_assembly_no),
};

const RecordField kMfg2[] = {
    EMU_TEXT(VX_MFC_MFG_2, battery_fru),
    EMU_TEXT(VX_MFC_MFG_2, module_fru),
};

uint8_t getModes(DcmdExchange &x) {
  const Json *module = findObject(x.controller, "battery");
  if (module == nullptr) return kFwNotPresent;
  const Json *modes = findArray(*module, "modes");
  const size_t count = modes != nullptr ? modes->size() : 0;
  x.data.put32(0, static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const size_t offset = offsetof(VX_BBU_MODES, mode) + i * sizeof(VX_BBU_MODE_INFO);
    if (!x.data.has(offset, sizeof(VX_BBU_MODE_INFO))) break;
    VX_BBU_MODE_INFO entry = {};
    fillRecord(&(*modes)[i], kMode, entry);
    x.data.putBytes(offset, &entry, sizeof entry);
  }
  return 0;
}

uint8_t getComponentPage(DcmdExchange &x) {
  const Json *module = findObject(x.controller, "battery");
  if (module == nullptr) return kFwNotPresent;
  const uint8_t page = x.mailbox.u8(0);
  const Json *pages = findArray(*module, "pages");
  if (page < 1 || pages == nullptr || page > pages->size()) return kFwInvalidArguments;
  const Json &shown = (*pages)[page - 1];
  VX_BBU_MODE_DATA record = {};
  if (shown.is_object()) {
    fillRecord(&shown, kPage, record);
  } else if (shown.is_array()) {
    uint8_t *bytes = reinterpret_cast<uint8_t *>(&record);
    for (size_t i = 0; i < shown.size() && i < sizeof record; ++i) {
      bytes[i] = static_cast<uint8_t>(asUnsigned(shown[i], "battery page byte", 255));
    }
  } else {
    throw StateError("battery pages: a page is an object or a list of byte values");
  }
  return x.reply(&record, sizeof record);
}

uint8_t getMfg2(DcmdExchange &x) {
  VX_MFC_MFG_2 record = {};
  fillRecord(findObject(x.controller, "mfg2"), kMfg2, record);
  return x.reply(&record, sizeof record);
}

// The built-in module: a cache-protection module with its design data and the usual modes.
void addModuleDetails(Json &machine) {
  Json &controller = defaultRaidController(machine);
  Json *module = findObject(controller, "battery");
  if (module == nullptr) return;
  Json &design = objectMember(*module, "design");
  design["mfg_date"] = (2019u << 9) | (5u << 5) | 21u;
  design["design_capacity"] = 288;
  design["design_voltage"] = 9500;
  design["mfg_name"] = "VTX";
  design["device_chemistry"] = "EDLC";
  design["design_mode"] = 0;
  design["module_version"] = "6635-02A";
  design["serial_number"] = 4127;
  (*module)["current"] = 0;
  (*module)["gauge"] = {{"pack_energy", 436}, {"capacitance", 100}, {"remaining_reserve_space", 0}};
  objectMember(*module, "properties")["bbu_mode"] = 0;
  (*module)["charge_time"] = 0;
  (*module)["voltage"] = 9438;
  (*module)["modes"] = Json::array({
      {{"mode", 1}, {"retention_hours", 12}, {"service_life", 5}, {"flags", 0}},
      {{"mode", 2}, {"retention_hours", 12}, {"service_life", 3}, {"flags", 1}},
      {{"mode", 3}, {"retention_hours", 24}, {"service_life", 3}, {"flags", 1}},
      {{"mode", 4}, {"retention_hours", 48}, {"service_life", 0}, {"flags", 0}},
  });
  // Manufactured 2019-03-14 and 2019-07-02 (years counted from 1980).
  (*module)["pages"] = Json::array(
      {{{"pcb_version", "A2"}, {"battery_version", "03"}, {"serial_number", {0x1A, 0x2B}},
        {"mfg_date", (39u << 9) | (3u << 5) | 14u}, {"pcb_assembly_no", "VX-TMM0412"},
        {"pack_assembly_no", "VX-PK-0233"}},
       {{"pcb_version", "B1"}, {"battery_version", "01"}, {"serial_number", {0x3C, 0x4D}},
        {"mfg_date", (39u << 9) | (7u << 5) | 2u}, {"pcb_assembly_no", "VX-SCP-0107"},
        {"pack_assembly_no", "VX-SC-118"}}});
  controller["mfg2"] = {{"battery_fru", ""}, {"module_fru", "VX0M4F2"}};
}

const DcmdRegistration modesRegistration(VX_DCMD_BBU_MODES_GET, getModes);
const DcmdRegistration pageRegistration(VX_DCMD_BBU_MODE_DATA_GET, getComponentPage);
const DcmdRegistration mfg2Registration(VX_DCMD_CTRL_MFC_MFG_GET_EXT, getMfg2);
const DefaultMachinePart part(20, addModuleDetails);

} // namespace

} // namespace emu
