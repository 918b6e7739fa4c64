// Patrol read on a firmware-frame RAID controller (kind 7), one processor per request, one
// family: each request's success is a row of "Controller Properties", a failure or refusal
// a row under "Detailed Status".
//
//   StrtCtrP  /cx start patrolread   (10)
//   StopCtrP  /cx stop patrolread    (8)   only a patrol read that is not stopped
//   SusCtrP   /cx pause patrolread   (9)   only where background operations can be paused
//   ResCtrP   /cx resume patrolread  (6)   the same
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"
#include "core/list.h"
#include "commands/ctrlops/ctrlops_family.h"
#include "dispatch/root_cp.h"

class Adapter;
class CmdObject;
class CpController;

struct PrRequest;

class PrCtrlCp : public VWCliRootCp {
 public:
  // The status of the last request that failed (0 when none did), -1 or a refusal's
  // failure, the support check's status when it cannot be read.
  int32_t run(CpController *controller, CmdObject *command, const PrRequest &request);
};

KORB_CTRLOPS_CP_CLASS(StrtCtrP, PrCtrlCp);
KORB_CTRLOPS_CP_CLASS(StopCtrP, PrCtrlCp);
KORB_CTRLOPS_CP_CLASS(SusCtrP, PrCtrlCp);
KORB_CTRLOPS_CP_CLASS(ResCtrP, PrCtrlCp);
