/*
 * Gives processors their common groundwork: it turns any parsed object into the command object
 * that process expects, fills in an enclosure id left open, and converts hexadecimal text. The
 * text conversion keeps no state, while the enclosure lookup asks the controller's RAID model and
 * prints a message for the failures it knows.
 */
#include "dispatch/command_processor.h"

#include <cstring>

#include "access/controller.h"
#include "access/controller_id.h"
#include "cli/parsed_command.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "dispatch/cp_controller.h"
#include "model/raid_manager.h"

int32_t CommandProcessor::processParsed(CpController *controller, ParsedObject *parsed) {
  CmdObject *command = dynamic_cast<CmdObject *>(parsed);
  // A null object is passed on as a null command, so process has to expect one.
  if (command != nullptr || parsed == nullptr) return process(controller, command);
  CmdObject standIn;
  standIn.setTokenId(parsed->getTokenId());
  standIn.setCtrlId(parsed->getCtrlId());
  standIn.setNewSyntax(parsed->isNewSyntax());
  return process(controller, &standIn);
}

int32_t CommandProcessor::validateEnclId(CpController *controller, uint16_t *enclId) {
  appLog(AppLogLevel::INFO, "Entering CommandProcessor::validateEnclId");
  Controller *device = controller != nullptr ? controller->getController() : nullptr;
  RaidManager *manager = nullptr;
  int32_t number = controller != nullptr ? controller->getCommandCtrlId() : kNoControllerId;
  if (device != nullptr) {
    if (device->getControllerId() != nullptr) number = device->getControllerId()->getIndex();
    manager = RaidManager::getInstance(device);
  }
  if (manager == nullptr) {
    printCtMessage(0x30021, number);
    return -1;
  }
  // The model is checked first, so a controller without one fails even for an id that needs no
  // lookup.
  if (enclId == nullptr || *enclId != kEnclIdPlaceholder) return 0;

  uint16_t single = 0xFFFF;
  const int32_t answer = static_cast<int32_t>(manager->getSingleEnclDevId(&single));
  switch (answer) {
    case 0:
      *enclId = single;
      return 0;
    case 1:
      printCtMessage(0x33008);
      return 1;
    case 2:
      printCtMessage(0x33009);
      return 2;
    default:
      return answer;
  }
}

uint8_t CommandProcessor::hexDigitValue(char c, uint8_t radix) {
  static const char kDigits[] = "0123456789ABCDEF";
  // Lower case moves to upper: 'f' (102) becomes 'F' (70). Other characters shifted here land on
  // no digit.
  if (c >= 'a') c = static_cast<char>(c - 32);
  const uint8_t limit = radix < 16 ? radix : 16;
  for (uint8_t i = 0; i < limit; ++i) {
    if (kDigits[i] == c) return i;
  }
  return 255;
}

namespace {

// Reads count digits, most significant first, into *word: false at the first non-digit.
bool readHexGroup(const char *digits, size_t count, uint32_t *word) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t value = CommandProcessor::hexDigitValue(digits[i], 16);
    if (value == 255) return false;
    *word = (*word << 4) | value;
  }
  return true;
}

}  // namespace

bool CommandProcessor::parseHex64(const char *text, uint32_t *low, uint32_t *high) {
  if (low == nullptr || high == nullptr) return false;
  *low = 0;
  *high = 0;
  if (text == nullptr) return false;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  const size_t count = std::strlen(text);
  if (count > 16) return false;
  size_t lowStart = 0;
  if (count > 8) {
    // The last eight digits form the low word: "123456789A" has ten, so lowStart is 2, high
    // becomes 0x12 and low 0x3456789A. A bad digit in the high part returns with low still 0.
    lowStart = count - 8;
    if (!readHexGroup(text, lowStart, high)) return false;
  }
  return readHexGroup(text + lowStart, count - lowStart, low);
}
