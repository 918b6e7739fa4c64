// TrmLgCP: the firmware terminal log of a firmware-frame RAID controller (command-processor id
// 42): /cx show termlog [type=config|contents] prints the log (the grammar adds
// type=contents when no type is given) or shows its battery-backup setting, /cx set
// termlog=on|off|offthisboot changes the setting, /cx delete termlog clears the log.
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

class TrmLgCP : public kit::RaidProcessor<TrmLgCP, TOKEN_CPID_CTRL_TRMLOG> {
 public:
  explicit TrmLgCP(uint16_t kind);
  ~TrmLgCP() override;

  // The terminal log is read and set through the controller alone.
  static bool readsNoSnapshot(CmdObject *) { return true; }

  // The firmware status of the request (0, 116 or the failure), -1 without a RAID manager.
  int32_t process(CpController *controller, CmdObject *command) override;

  // One piece of the log from the offset into the buffer (at least `length` bytes): the
  // request's status.
  static int32_t readTTYLog(uint16_t length, uint32_t offset, void *buffer, CpController *controller);
  // The log printed piece by piece from its start on the console, each piece's text as it
  // stands; a failed read prints "Error reading firmware term log data." and ends it. The
  // status of the last read. The full text report prints its closing section with it.
  static int32_t printTTYLog(CpController *controller);
};
