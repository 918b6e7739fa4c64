// VX_DCMD_CTRL_FLASH_ERASE: the flash of the cache-protection module, "flash" of the
// controller's "battery":
//
//   "battery": {..., "flash": {"size_mb": 8192, "bad_blocks": 0, "erases": 0}}
//
// Mailbox byte 0 = 1 asks for the flash's size and bad-block count and changes nothing; any
// other value erases the flash and answers the same record; the erase counts in "erases" (and
// in the emulator's stats). Without a module or without its flash the command answers status 34.
#include "emu/device_validation.h"
#include "emu/default_machine.h"
#include "emu/emulator.h"
#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "wire/vki/ctrl_flash.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

constexpr uint8_t kQueryOnly = 1;

uint64_t erasesOf(const Json &flash) { return getUnsigned(flash, "erases", 0); }

// The load check reads what only an erase reads (the query reads the rest).
void checkErases(const Json &, const Json &, const Json &controller) {
  const Json *module = findObject(controller, "battery");
  const Json *flash = module != nullptr ? findObject(*module, "flash") : nullptr;
  if (flash != nullptr) (void)erasesOf(*flash);
}

const DeviceValidationRegistration erasesValidation(PortKind::RaidController, checkErases);

uint8_t flashErase(DcmdExchange &x) {
  Json *module = findObject(x.controller, "battery");
  Json *flash = module != nullptr ? findObject(*module, "flash") : nullptr;
  if (flash == nullptr) return kFwNotPresent;
  VX_FLASH_ERASE_INFO info = {};
  info.flash_size_kb = getUnsigned(*flash, "size_mb", 0);
  info.bad_block_count = getUnsigned(*flash, "bad_blocks", 0);
  if (x.mailbox.u8(0) != kQueryOnly) {
    (*flash)["erases"] = erasesOf(*flash) + 1;
    countFlashErase();
    x.setChanged();
  }
  return x.reply(&info, sizeof info);
}

void addModuleFlash(Json &machine) {
  Json &controller = defaultRaidController(machine);
  if (Json *module = findObject(controller, "battery")) {
    (*module)["flash"] = {{"size_mb", 8192}, {"bad_blocks", 2}, {"erases", 0}};
  }
}

const DcmdRegistration registration(VX_DCMD_CTRL_FLASH_ERASE, flashErase);
const DefaultMachinePart part(21, addModuleFlash);

} // namespace

} // namespace emu
