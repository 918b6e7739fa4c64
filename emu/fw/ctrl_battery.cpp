// The battery or cache-protection module, "battery" of the controller:
//
//   "battery": {"type": 6, "sub_type": 0, "temperature": 28, "fw_status": "0x00000000",
//               "capacity": {"relative_state_of_charge": 100, ...},
//               "design": {"device_name": "VX-CPM2", "transparent_learn_support": 1},
//               "properties": {"auto_learn_period": 2419200, "next_learn_time": ..., ...}}
//
// A controller without the member has no module: the battery requests answer status 34 and
// the controller information clears its module bit (hardware present, bit 0).
#include "access/dcmd_opcodes.h"
#include "data/records/ctrl_bbu.h"
#include "emu/fw/ctrl_fields.h"
#include "emu/fw/ctrl_info.h"
#include "emu/registry.h"

namespace emu {

namespace {

// The first two entries are written out because their state names, "type" and "sub_type", differ
// from the struct members battery_type and battery_sub_type. The offsets come from the struct, so
// the order of the entries does not matter.
const RecordField kStatus[] = {
    {"type", offsetof(VX_BBU_STATUS, battery_type), 1, RecordField::Number},
    {"sub_type", offsetof(VX_BBU_STATUS, battery_sub_type), 1, RecordField::Number},
    EMU_FIELD(VX_BBU_STATUS, voltage),
    EMU_FIELD(VX_BBU_STATUS, temperature),
    EMU_FIELD(VX_BBU_STATUS, fw_status),
    EMU_FIELD(VX_BBU_STATUS, charge_time),
};

const RecordField kCapacity[] = {
    EMU_FIELD(VX_BBU_CAPACITY_INFO, relative_state_of_charge),
    EMU_FIELD(VX_BBU_CAPACITY_INFO, remaining_capacity),
    EMU_FIELD(VX_BBU_CAPACITY_INFO, full_charge_capacity),
    EMU_FIELD(VX_BBU_CAPACITY_INFO, average_time_to_empty),
};

// EMU_TEXT marks the members that hold text, EMU_FIELD the others; an entry of the wrong kind
// would have its value read in the wrong form.
const RecordField kDesign[] = {
    EMU_FIELD(VX_BBU_DESIGN_INFO, mfg_date),
    EMU_FIELD(VX_BBU_DESIGN_INFO, design_capacity),
    EMU_FIELD(VX_BBU_DESIGN_INFO, design_voltage),
    EMU_TEXT(VX_BBU_DESIGN_INFO, mfg_name),
    EMU_TEXT(VX_BBU_DESIGN_INFO, device_name),
    EMU_TEXT(VX_BBU_DESIGN_INFO, device_chemistry),
    EMU_FIELD(VX_BBU_DESIGN_INFO, design_mode),
    EMU_FIELD(VX_BBU_DESIGN_INFO, transparent_learn_support),
    EMU_TEXT(VX_BBU_DESIGN_INFO, module_version),
};

const RecordField kProperties[] = {
    EMU_FIELD(VX_BBU_PROPERTIES, auto_learn_period),
    EMU_FIELD(VX_BBU_PROPERTIES, next_learn_time),
    EMU_FIELD(VX_BBU_PROPERTIES, learn_delay_interval),
    EMU_FIELD(VX_BBU_PROPERTIES, auto_learn_mode),
    EMU_FIELD(VX_BBU_PROPERTIES, bbu_mode),
    EMU_FIELD(VX_BBU_PROPERTIES, last_successful_learn_time),
};

// Null means that the controller has no module. Each handler looks this up anew, so adding or
// removing "battery" in the state takes effect with the next request.
const Json *battery(const DcmdExchange &x) { return findObject(x.controller, "battery"); }

uint8_t getStatus(DcmdExchange &x) {
  const Json *module = battery(x);
  if (module == nullptr) return kStatusNotPresent;
  // Zeroed first, so that bytes no entry of kStatus covers do not carry stack contents into the
  // reply.
  VX_BBU_STATUS record = {};
  // The status members lie directly in "battery", while the other three handlers read a nested
  // object of it.
  fillRecord(module, kStatus, record);
  return x.reply(&record, sizeof record);
}

uint8_t getCapacity(DcmdExchange &x) {
  const Json *module = battery(x);
  if (module == nullptr) return kStatusNotPresent;
  VX_BBU_CAPACITY_INFO record = {};
  // Only a missing "battery" answers status 34; a module without "capacity" still gets a reply.
  // The null check above must come first, since module is dereferenced here.
  fillRecord(findObject(*module, "capacity"), kCapacity, record);
  return x.reply(&record, sizeof record);
}

uint8_t getDesign(DcmdExchange &x) {
  const Json *module = battery(x);
  if (module == nullptr) return kStatusNotPresent;
  VX_BBU_DESIGN_INFO record = {};
  fillRecord(findObject(*module, "design"), kDesign, record);
  return x.reply(&record, sizeof record);
}

uint8_t getProperties(DcmdExchange &x) {
  const Json *module = battery(x);
  if (module == nullptr) return kStatusNotPresent;
  VX_BBU_PROPERTIES record = {};
  fillRecord(findObject(*module, "properties"), kProperties, record);
  return x.reply(&record, sizeof record);
}

// Sets or clears bit 0 alone and keeps the other bits of hw_present, so 0x06 becomes 0x07 with a
// module.
void moduleInInfo(const Json &, const Json &controller, VX_CTRL_INFO &info) {
  if (findObject(controller, "battery") != nullptr) {
    info.hw_present |= 1u;
  } else {
    // The bit is cleared explicitly because info may arrive with it set: 0x07 becomes 0x06.
    info.hw_present &= ~1u;
  }
}

// These namespace-scope objects tie each opcode to its handler when they are constructed during
// static initialization; nothing else here refers to the handlers, so a new one needs its own
// object.
const DcmdRegistration statusRegistration(VX_DCMD_BBU_GET_STATUS, getStatus);
const DcmdRegistration capacityRegistration(VX_DCMD_BBU_GET_CAPACITY_INFO, getCapacity);
const DcmdRegistration designRegistration(VX_DCMD_BBU_GET_DESIGN_INFO, getDesign);
const DcmdRegistration propertiesRegistration(VX_DCMD_BBU_GET_PROPERTIES, getProperties);
const CtrlInfoContribution infoContribution(moduleInInfo);

} // namespace

} // namespace emu
