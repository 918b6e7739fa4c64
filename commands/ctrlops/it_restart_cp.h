// ITRestartCp: "korbcli /cx restart" (command-processor id 51) on an adapter of the in-house
// library: the library resets the adapter; the RAID controllers have their own restart
// (RestartCp). The processor does not wait for the adapter to come back.
#pragma once

#include <cstdint>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"

class CmdObject;
class CpController;

class ITRestartCp : public kit::LibraryProcessor<ITRestartCp, TOKEN_CPID_CTRL_RESTART> {
 public:
  // 0 after a reset; the library's status (or -1 without a library copy) otherwise, with
  // "Reset Controller failed\n" already printed.
  int32_t process(CpController *controller, CmdObject *command) override;

  // Sends the reset; a failure prints the response at once.
  int32_t ResetController(CpController *controller);
  // {"Ctrl", "Property" "Adapter Restart", "Value" 0}.
  static void buildSuccessRow(uint8_t ctrl, json::Object &row);
};
