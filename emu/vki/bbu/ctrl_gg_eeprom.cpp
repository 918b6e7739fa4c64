// VX_DCMD_CTRL_GG_EEPROM_GET (a private request): reads of the battery's gas
// gauge, one form per value of mailbox byte 0; a form this table does not list answers the
// invalid-parameter status. Nothing is changed.
//
// Form 1 reads one word of the gauge's EEPROM, "eeprom" of the controller's "battery" (hex
// text, blanks ignored):
//
//   "battery": {..., "eeprom": "00 01 02 ... 34 12 ..."}
//
// Mailbox bytes 4-5 give the offset, bytes 8-11 the byte count the caller asked for. The reply
// is 9 bytes, the word at the offset in bytes 7-8, cut to the request's data length: the count
// in the mailbox never decides how much is written. An offset whose word lies past the EEPROM
// answers the invalid-parameter status, a module without gauge EEPROM "not supported", a
// controller without module 34.
//
// Form 4 reads the gauge's private table, "gg_private_table" of the battery (hex, at most 256
// bytes): the u32 at mailbox byte 8 is the number of bytes asked (1 to 256, else invalid
// parameter), answered as VX_GG_EEPROM_PRIVATE_TABLE with the bytes from byte 7; bytes the
// state does not give read 0. A controller without module answers 34.
//
//   "battery": {..., "gg_private_table": "1a2b3c..."}
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "emu/default_machine.h"
#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "wire/vki/ctrl_bbu.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

constexpr size_t kEepromReplySize = 9;
constexpr size_t kEepromWordAt = 7;

uint8_t readEepromWord(DcmdExchange &x) {
  const Json *module = findObject(x.controller, "battery");
  if (module == nullptr) return kFwNotPresent;
  if (!module->contains("eeprom")) return kFwCommandUnsupported;
  const std::vector<uint8_t> eeprom = hexBytes(getString(*module, "eeprom"), "battery eeprom");
  const size_t offset = x.mailbox.u16(4);
  if (offset + 2 > eeprom.size()) return kFwInvalidArguments;
  uint8_t reply[kEepromReplySize] = {};
  reply[kEepromWordAt] = eeprom[offset];
  reply[kEepromWordAt + 1] = eeprom[offset + 1];
  return x.reply(reply, sizeof reply);
}

uint8_t readPrivateTable(DcmdExchange &x) {
  const Json *module = findObject(x.controller, "battery");
  if (module == nullptr) return kFwNotPresent;
  const uint32_t length = x.mailbox.u32(8);
  if (length == 0 || length > kGgEepromPrivateTableBytes) return kFwInvalidArguments;
  const std::vector<uint8_t> bytes =
      hexBytes(getString(*module, "gg_private_table"), "gg_private_table");
  if (bytes.size() > kGgEepromPrivateTableBytes) {
    throw StateError("\"gg_private_table\" holds more than 256 bytes");
  }
  VX_GG_EEPROM_PRIVATE_TABLE record = {};
  record.table = kGgEepromPrivateTable;
  record.length = static_cast<uint16_t>(length);
  for (size_t i = 0; i < bytes.size() && i < length; ++i) record.data[i] = bytes[i];
  return x.reply(&record, offsetof(VX_GG_EEPROM_PRIVATE_TABLE, data) + length);
}

struct EepromForm {
  uint8_t selector; // mailbox byte 0
  DcmdHandler handler;
};

const EepromForm kForms[] = {
    {1, readEepromWord},
    {kGgEepromPrivateTable, readPrivateTable},
};

uint8_t getGasGaugeEeprom(DcmdExchange &x) {
  const uint8_t selector = x.mailbox.u8(0);
  for (const EepromForm &form : kForms) {
    if (form.selector == selector) return form.handler(x);
  }
  return kFwInvalidArguments;
}

// The built-in module's private table: every byte a step of a fixed sequence.
void addPrivateTable(Json &machine) {
  Json &module = defaultRaidController(machine)["battery"];
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint32_t i = 0; i < kGgEepromPrivateTableBytes; ++i) {
    const uint8_t byte = static_cast<uint8_t>(i * 37 + 11);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  module["gg_private_table"] = hex;
}

const DcmdRegistration registration(VX_DCMD_CTRL_GG_EEPROM_GET, getGasGaugeEeprom);
const DefaultMachinePart part(22, addPrivateTable);

} // namespace

} // namespace emu
