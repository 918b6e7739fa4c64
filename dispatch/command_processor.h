// CommandProcessor: the base of every command processor. A processor carries out one command
// for one controller; the registries create it through its creator, the dispatcher calls
// process with the command-layer controller and the parsed command, and the result comes back
// as a status and the shared result document (dispatch/root_cp.h).
#pragma once

#include <cstdint>

#include "core/output_mode.h"  // getOutputMode / setOutputMode, shared by the processors

class CpController;
class CmdObject;
class ParsedObject;

// The placeholder enclosure id of a drive path given without its enclosure ("/cx/e?/sy").
const uint16_t kEnclIdPlaceholder = 0xCCCC;

class CommandProcessor {
 public:
  CommandProcessor() {}
  CommandProcessor(const CommandProcessor &) = delete;
  CommandProcessor &operator=(const CommandProcessor &) = delete;

  // 0 success; a positive firmware or processor failure; a negative failure of the processor
  // itself. The command is the controller's own copy of the parsed command.
  virtual int32_t process(CpController *controller, CmdObject *command) = 0;
  // The completion predicate: a processor answering false is run again for the same
  // controller (CpControllerMgmt's driver loop).
  virtual bool isComplete() { return true; }
  virtual ~CommandProcessor() {}

  // The entry the command-layer controller calls with the parsed object as the front end made
  // it. A current-syntax command is a CmdObject and goes to process as it is. Any other parsed
  // object (the legacy version query's) reaches process as a command object carrying its first
  // word and controller number, the object itself staying CpController::getParsedObject; a
  // processor that needs more of such an object overrides this entry.
  virtual int32_t processParsed(CpController *controller, ParsedObject *parsed);

  // Resolves the placeholder kEnclIdPlaceholder to the controller's only enclosure (0xFFFF
  // when it has none) and leaves any other id untouched. 0 when the id is usable; 1 several
  // enclosures, 2 a drive without enclosure (both with their message); -1 when the
  // controller has no RAID model.
  int32_t validateEnclId(CpController *controller, uint16_t *enclId);

  // Hexadecimal text of up to 16 digits, an optional "0x"/"0X" first, into two 32-bit words.
  // False for null pointers, more than 16 digits or a character that is no digit; the words
  // then hold 0 or what was converted so far. An empty text and the prefix alone give 0.
  static bool parseHex64(const char *text, uint32_t *low, uint32_t *high);
  // The value of a digit among the first radix (at most 16) characters of
  // "0123456789ABCDEF", either case; 255 when it is not one of them.
  static uint8_t hexDigitValue(char c, uint8_t radix);
};
