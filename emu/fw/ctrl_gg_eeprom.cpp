// The battery module's gas-gauge EEPROM (VX_DCMD_CTRL_GG_EEPROM_GET 0x010EE100). Mailbox byte 0
// names what is read:
//
//   4  the gauge's private table: u32 at mailbox byte 8 = the bytes asked (1 to 256), answered
//      as VX_GG_EEPROM_PRIVATE_TABLE from the module's "gg_private_table" (hex, at most 256
//      bytes; the bytes it does not give read 0)
//
//   "battery": {..., "gg_private_table": "1a2b3c..."}
//
// Any other table, and a length outside 1 to 256, answers invalid parameter; a controller
// without module answers 34. Nothing is changed.
#include <cstddef>
#include <string>
#include <vector>

#include "access/dcmd_opcodes.h"
#include "data/records/ctrl_bbu.h"
#include "emu/default_machine.h"
#include "emu/fw/ctrl_fields.h"
#include "emu/registry.h"

namespace emu {

namespace {

uint8_t privateTable(DcmdExchange &x, const Json &module) {
  const uint32_t length = x.mailbox.u32(8);
  if (length == 0 || length > kGgEepromPrivateTableBytes) return kStatusInvalidParameter;
  const std::vector<uint8_t> bytes =
      hexBytes(getString(module, "gg_private_table"), "gg_private_table");
  if (bytes.size() > kGgEepromPrivateTableBytes) {
    throw StateError("\"gg_private_table\" holds more than 256 bytes");
  }
  VX_GG_EEPROM_PRIVATE_TABLE record = {};
  record.table = kGgEepromPrivateTable;
  record.length = static_cast<uint16_t>(length);
  for (size_t i = 0; i < bytes.size() && i < length; ++i) record.data[i] = bytes[i];
  return x.reply(&record, offsetof(VX_GG_EEPROM_PRIVATE_TABLE, data) + length);
}

uint8_t getGgEeprom(DcmdExchange &x) {
  const Json *module = findObject(x.controller, "battery");
  if (module == nullptr) return kStatusNotPresent;
  switch (x.mailbox.u8(0)) {
    case kGgEepromPrivateTable: return privateTable(x, *module);
    default: return kStatusInvalidParameter;
  }
}

// A table the built-in module answers: every byte a step of a fixed sequence.
void addPrivateTable(Json &machine) {
  Json &module = defaultRaidController(machine)["battery"];
  std::string hex;
  static const char kDigits[] = "0123456789abcdef";
  for (uint32_t i = 0; i < kGgEepromPrivateTableBytes; ++i) {
    const uint8_t byte = static_cast<uint8_t>(i * 37 + 11);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  module["gg_private_table"] = hex;
}

const DcmdRegistration registration(VX_DCMD_CTRL_GG_EEPROM_GET, getGgEeprom);
const DefaultMachinePart part(22, addPrivateTable);

} // namespace

} // namespace emu
