// SetGetConfigCp: saving a RAID controller's configuration to a file and loading a saved one
// back, on the firmware-frame RAID controllers:
//
//   /cx get config file=<name>     (saveCFG: refused while a drive rebuilds)
//   /cx set config file=<name>     (restoreCFG)
//
// The file itself is written and checked by the configuration data (saveConfiguration,
// restoreConfiguration). Neither form asks for a confirmation: a save overwrites the file it
// is told to write, and a restore cannot touch drives or target ids in use, which the
// controller refuses. The processor prints its result itself.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;
class KeyValueList;
class RaidManager;

class SetGetConfigCp : public kit::RaidProcessor<SetGetConfigCp, TOKEN_CPID_SET_GET_CONFIG> {
 public:
  SetGetConfigCp();
  ~SetGetConfigCp() override {}

  int32_t process(CpController *controller, CmdObject *command) override;
  int32_t saveCFG(CpController *controller, KeyValueList *options, std::string *text);
  int32_t restoreCFG(CpController *controller, KeyValueList *options, std::string *text);

 private:
  // The controller's RAID manager, made current and refreshed: 0, or the failure (printed at
  // once when there is no manager, else described in text).
  int32_t readyManager(CpController *controller, RaidManager **manager, std::string *text);
};
