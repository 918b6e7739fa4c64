// ResetDrvPhyErrorCcounters: /cx[/ex]/sx reset phyerrorcounters | errorcounters type=1|2
// (command-processor id 52) resets, for each named drive, the PHY counters the drive keeps
// or the firmware's drive (type 1) or slot (type 2) error counters; type 2 also resets the
// counters of a named slot that holds no drive. Each drive or slot gets its status row.
#pragma once

#include <cstdint>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;

class ResetDrvPhyErrorCcounters : public kit::RaidProcessor<ResetDrvPhyErrorCcounters, TOKEN_CPID_CTRL_RESET_PHY_ERROR> {
 public:
  ResetDrvPhyErrorCcounters() {}
  ~ResetDrvPhyErrorCcounters() override {}

  int32_t process(CpController *controller, CmdObject *command) override;
};
