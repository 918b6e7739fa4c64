// The battery or cache-protection module, "battery" of the controller:
//
//   "battery": {"type": 6, "sub_type": 0, "temperature": 28, "current": -12,
//               "fw_status": "0x00000000", "charge_time": 48,
//               "gauge": {"pack_energy": 436, "capacitance": 100, ...},
//               "capacity": {"relative_state_of_charge": 100, ...},
//               "design": {"device_name": "VX-CPM2", "transparent_learn_support": 1},
//               "properties": {"auto_learn_period": 2419200, "next_learn_time": ..., ...}}
//
// "gauge" fills the status record's gas-gauge part in the layout of the module's type: for
// types 1, 3, 4 and 5 gas_gauge_status, relative_state_of_charge, charger_system_state,
// charger_system_ctrl, charging_current, absolute_state_of_charge, max_error; for type 2
// gas_gauge_status, relative_state_of_charge, charger_status, remaining_capacity,
// full_charge_capacity, is_soh_good, auto_learn_mode_support; for type 6 pack_energy (joules),
// capacitance and remaining_reserve_space.
//
// A controller without the member has no module: the battery requests answer status 34 and
// the controller information clears its module bit (hardware present, bit 0).
#include <cstdint>
#include <string>

#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/ctrl/ctrl_info.h"
#include "wire/vki/ctrl_bbu.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

// The first two entries are written out because their JSON names differ from the record's fields.
// "current" is not in the table: it is signed, and getStatus reads and checks it separately.
const RecordField kStatus[] = {
    {"type", offsetof(VX_BBU_STATUS, battery_type), 1, RecordField::Number},
    {"sub_type", offsetof(VX_BBU_STATUS, battery_sub_type), 1, RecordField::Number},
    EMU_FIELD(VX_BBU_STATUS, voltage),
    EMU_FIELD(VX_BBU_STATUS, temperature),
    EMU_FIELD(VX_BBU_STATUS, fw_status),
    EMU_FIELD(VX_BBU_STATUS, charge_time),
};

// Shared by types 1, 3, 4 and 5; fillGauge picks the table, so a new type needs a case there as
// well.
const RecordField kNamedGauge[] = {
    EMU_FIELD(VX_BBU_GAUGE_NAMED, gas_gauge_status),
    EMU_FIELD(VX_BBU_GAUGE_NAMED, relative_state_of_charge),
    EMU_FIELD(VX_BBU_GAUGE_NAMED, charger_system_state),
    EMU_FIELD(VX_BBU_GAUGE_NAMED, charger_system_ctrl),
    EMU_FIELD(VX_BBU_GAUGE_NAMED, charging_current),
    EMU_FIELD(VX_BBU_GAUGE_NAMED, absolute_state_of_charge),
    EMU_FIELD(VX_BBU_GAUGE_NAMED, max_error),
};

const RecordField kGenericGauge[] = {
    EMU_FIELD(VX_BBU_GAUGE_GENERIC, gas_gauge_status),
    EMU_FIELD(VX_BBU_GAUGE_GENERIC, relative_state_of_charge),
    EMU_FIELD(VX_BBU_GAUGE_GENERIC, charger_status),
    EMU_FIELD(VX_BBU_GAUGE_GENERIC, remaining_capacity),
    EMU_FIELD(VX_BBU_GAUGE_GENERIC, full_charge_capacity),
    EMU_FIELD(VX_BBU_GAUGE_GENERIC, is_soh_good),
    EMU_FIELD(VX_BBU_GAUGE_GENERIC, auto_learn_mode_support),
};

// "pack_energy" is left out because the record splits it over two separate byte fields, which
// fillGauge fills by hand.
const RecordField kModuleGauge[] = {
    EMU_FIELD(VX_BBU_GAUGE_MODULE, capacitance),
    EMU_FIELD(VX_BBU_GAUGE_MODULE, remaining_reserve_space),
};

// Some names, such as relative_state_of_charge, also occur in the gauge tables, but these are read
// from "capacity" and those from "gauge". Changing one does not change the other, so a state that
// should agree in both replies must be set in both objects.
const RecordField kCapacity[] = {
    EMU_FIELD(VX_BBU_CAPACITY_INFO, relative_state_of_charge),
    EMU_FIELD(VX_BBU_CAPACITY_INFO, absolute_state_of_charge),
    EMU_FIELD(VX_BBU_CAPACITY_INFO, remaining_capacity),
    EMU_FIELD(VX_BBU_CAPACITY_INFO, full_charge_capacity),
    EMU_FIELD(VX_BBU_CAPACITY_INFO, run_time_to_empty),
    EMU_FIELD(VX_BBU_CAPACITY_INFO, average_time_to_empty),
    EMU_FIELD(VX_BBU_CAPACITY_INFO, average_time_to_full),
    EMU_FIELD(VX_BBU_CAPACITY_INFO, cycle_count),
    EMU_FIELD(VX_BBU_CAPACITY_INFO, max_error),
    EMU_FIELD(VX_BBU_CAPACITY_INFO, remaining_capacity_alarm),
    EMU_FIELD(VX_BBU_CAPACITY_INFO, remaining_time_alarm),
};

const RecordField kDesign[] = {
    EMU_FIELD(VX_BBU_DESIGN_INFO, mfg_date),
    EMU_FIELD(VX_BBU_DESIGN_INFO, design_capacity),
    EMU_FIELD(VX_BBU_DESIGN_INFO, design_voltage),
    EMU_FIELD(VX_BBU_DESIGN_INFO, spec_info),
    EMU_FIELD(VX_BBU_DESIGN_INFO, serial_number),
    EMU_FIELD(VX_BBU_DESIGN_INFO, pack_stat_config),
    EMU_TEXT(VX_BBU_DESIGN_INFO, mfg_name),
    EMU_TEXT(VX_BBU_DESIGN_INFO, device_name),
    EMU_TEXT(VX_BBU_DESIGN_INFO, device_chemistry),
    EMU_FIELD(VX_BBU_DESIGN_INFO, design_mode),
    EMU_FIELD(VX_BBU_DESIGN_INFO, transparent_learn_support),
    EMU_TEXT(VX_BBU_DESIGN_INFO, module_version),
    EMU_FIELD(VX_BBU_DESIGN_INFO, app_data),
};

// These names must match what bbu_settings.cpp stores: setProperties writes four of them and
// finishBatteryLearn writes last_successful_learn_time, so a renamed member would no longer show
// up in the reply.
const RecordField kProperties[] = {
    EMU_FIELD(VX_BBU_PROPERTIES, auto_learn_period),
    EMU_FIELD(VX_BBU_PROPERTIES, next_learn_time),
    EMU_FIELD(VX_BBU_PROPERTIES, learn_delay_interval),
    EMU_FIELD(VX_BBU_PROPERTIES, auto_learn_mode),
    EMU_FIELD(VX_BBU_PROPERTIES, bbu_mode),
    EMU_FIELD(VX_BBU_PROPERTIES, last_successful_learn_time),
};

// Looked up afresh for each request, so adding or removing the member takes effect with the next
// one. Null means the controller has no module.
const Json *battery(const DcmdExchange &x) { return findObject(x.controller, "battery"); }

// The gas-gauge part in the layout of the module's type; other types leave it zero.
void fillGauge(const Json *gauge, uint8_t type, VX_BBU_GAUGE &detail) {
  // The type alone selects the layout. Members of "gauge" that belong to another type's layout are
  // not read.
  switch (type) {
    case 1:
    case 3:
    case 4:
    case 5:
      fillRecord(gauge, kNamedGauge, detail.named);
      break;
    case 2:
      fillRecord(gauge, kGenericGauge, detail.generic);
      break;
    case 6: {
      fillRecord(gauge, kModuleGauge, detail.module);
      // Without a "gauge" the energy is 0. The limit of 0xFFFF ensures that the value fits the two
      // bytes below.
      const uint64_t energy = gauge != nullptr ? getUnsigned(*gauge, "pack_energy", 0, 0xFFFF) : 0;
      // An energy of 436 is 0x01B4: the low byte becomes 0xB4 (180) and the high byte 0x01, and 1
      // * 256 + 180 gives 436 again.
      detail.module.pack_energy_low = static_cast<uint8_t>(energy & 0xFF);
      detail.module.pack_energy_high = static_cast<uint8_t>(energy >> 8);
      break;
    }
    // Also reached by a module without a "type", which reads as 0. The gauge part stays zero
    // because getStatus clears the whole record first.
    default:
      break;
  }
}

uint8_t getStatus(DcmdExchange &x) {
  const Json *module = battery(x);
  if (module == nullptr) return kFwNotPresent;
  // Cleared first, so whatever the table and the gauge layout do not fill is sent as zero and not
  // as stray memory.
  VX_BBU_STATUS record = {};
  fillRecord(module, kStatus, record);
  // Read as signed because a current may be negative, as the -12 of the example above.
  const int64_t current = getSigned(*module, "current", 0);
  // Checked at 64 bits, before the cast: 40000 would otherwise wrap to -25536 and be reported as a
  // plausible current. The bounds themselves, -32768 and 32767, are accepted.
  if (current < INT16_MIN || current > INT16_MAX) {
    throw StateError("battery current " + std::to_string(current) + " is out of range");
  }
  record.current = static_cast<int16_t>(current);
  // Takes the type from the record, so fillRecord must have run before; with the type still zero,
  // no gauge layout would be filled.
  fillGauge(findObject(*module, "gauge"), record.battery_type, record.detail);
  return x.reply(&record, sizeof record);
}

uint8_t getCapacity(DcmdExchange &x) {
  const Json *module = battery(x);
  // Status 34 depends on the module alone; a module that merely lacks "capacity" is not answered
  // with it.
  if (module == nullptr) return kFwNotPresent;
  VX_BBU_CAPACITY_INFO record = {};
  fillRecord(findObject(*module, "capacity"), kCapacity, record);
  return x.reply(&record, sizeof record);
}

uint8_t getDesign(DcmdExchange &x) {
  const Json *module = battery(x);
  if (module == nullptr) return kFwNotPresent;
  // The record is cleared before the texts and numbers are filled in, so the unused parts of its
  // text fields do not carry old stack contents into the reply.
  VX_BBU_DESIGN_INFO record = {};
  fillRecord(findObject(*module, "design"), kDesign, record);
  return x.reply(&record, sizeof record);
}

// The read side of the learn settings. It changes nothing, so unlike setProperties it neither
// marks the machine changed nor logs an event.
uint8_t getProperties(DcmdExchange &x) {
  const Json *module = battery(x);
  if (module == nullptr) return kFwNotPresent;
  VX_BBU_PROPERTIES record = {};
  fillRecord(findObject(*module, "properties"), kProperties, record);
  return x.reply(&record, sizeof record);
}

// Sets or clears bit 0 explicitly, so the result does not depend on what was in the word before,
// and the other hardware bits are kept: without a module 0x05 becomes 0x04, with one 0x04 becomes
// 0x05.
void moduleInInfo(const Json &, const Json &controller, VX_CTRL_INFO &info) {
  if (findObject(controller, "battery") != nullptr) {
    info.hw_present |= 1u;
  } else {
    info.hw_present &= ~1u;
  }
}

// These objects exist for their constructors, which tie each opcode to its handler during static
// initialisation; no other code here refers to them.
const DcmdRegistration statusRegistration(VX_DCMD_BBU_GET_STATUS, getStatus);
const DcmdRegistration capacityRegistration(VX_DCMD_BBU_GET_CAPACITY_INFO, getCapacity);
const DcmdRegistration designRegistration(VX_DCMD_BBU_GET_DESIGN_INFO, getDesign);
const DcmdRegistration propertiesRegistration(VX_DCMD_BBU_GET_PROPERTIES, getProperties);
// Has moduleInInfo take part in building the controller information, which keeps the module bit in
// step with the same "battery" member the requests above look up.
const CtrlInfoContribution infoContribution(moduleInInfo);

} // namespace

} // namespace emu
