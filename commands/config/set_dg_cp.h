// SetDgCp: /cx/dx set security=on|off, hidden=on|off and transport=on|off [EDHSP=on|off]
// [SDHSP=on|off]: properties of whole drive groups (secured, hidden, ready to move to another
// controller with or without their dedicated hot spares), each sent through the group's first
// virtual drive. One row per drive group; the processor prints its result itself.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;

class SetDgCp : public kit::RaidProcessor<SetDgCp, TOKEN_CPID_SET_DG_PROPERTY> {
 public:
  SetDgCp() {}
  ~SetDgCp() override {}

  int32_t process(CpController *controller, CmdObject *command) override;
  // The status with its description: the firmware's text of a failure first, "Set Security
  // Failed" or "Set Security Succeeded" for an empty text.
  int32_t setDgStatus(int32_t status, std::string text);
  static void buildDgPropRow(uint8_t dg, const std::string &property, const std::string &value,
                             int32_t code, const std::string &text, json::Object &row);

  // The options byte of a transport: 0 every dedicated spare goes along, 1 none, 2 only the
  // exclusive ones. edhsp and sdhsp are 0 absent, else TOKEN_ON or TOKEN_OFF; *refused is set
  // when the choice takes the shared spares without the exclusive ones while the group has one.
  static uint8_t transportOptions(int32_t edhsp, int32_t sdhsp, bool exclusivePresent, bool *refused);

 private:
  // A drive group's row, into "Detailed Status".
  void putGroupRow(uint8_t dg, const std::string &property, const std::string &value, int32_t code,
                   const std::string &text);
};
