// VX_DCMD_CTRL_GG_EEPROM_GET (0x010EE100, a private request): reads of the battery's gas
// gauge, one form per value of mailbox byte 0; a form this table does not list answers the
// invalid-parameter status.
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
#include <cstddef>
#include <cstdint>
#include <vector>

#include "access/dcmd_opcodes.h"
#include "emu/fw/ctrl_fields.h"
#include "emu/registry.h"

namespace emu {

namespace {

constexpr size_t kEepromReplySize = 9;
constexpr size_t kEepromWordAt = 7;

uint8_t readEepromWord(DcmdExchange &x) {
  const Json *module = findObject(x.controller, "battery");
  if (module == nullptr) return kStatusNotPresent;
  if (!module->contains("eeprom")) return kStatusInvalidOpcode;
  const std::vector<uint8_t> eeprom = hexBytes(getString(*module, "eeprom"), "battery eeprom");
  const size_t offset = x.mailbox.u16(4);
  if (offset + 2 > eeprom.size()) return kStatusInvalidParameter;
  uint8_t reply[kEepromReplySize] = {};
  reply[kEepromWordAt] = eeprom[offset];
  reply[kEepromWordAt + 1] = eeprom[offset + 1];
  return x.reply(reply, sizeof reply);
}

struct EepromForm {
  uint8_t selector; // mailbox byte 0
  DcmdHandler handler;
};

const EepromForm kForms[] = {
    {1, readEepromWord},
};

uint8_t getGasGaugeEeprom(DcmdExchange &x) {
  const uint8_t selector = x.mailbox.u8(0);
  for (const EepromForm &form : kForms) {
    if (form.selector == selector) return form.handler(x);
  }
  return kStatusInvalidParameter;
}

const DcmdRegistration registration(VX_DCMD_CTRL_GG_EEPROM_GET, getGasGaugeEeprom);

} // namespace

} // namespace emu
