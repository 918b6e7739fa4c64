// The controller-wide actions of a firmware-frame RAID controller (kind 7), one processor
// each, one family: the controller's Adapter is asked for one action and the answer is the
// status block with its description and the rows under "Detailed Status".
//
//   FlushCacheCp      /cx flushcache             (49) controller and drive caches flushed
//   FlashEraseCp      /cx flasherase             (50) the cache-protection flash erased
//   DownGradeCp       /cx transform iVX          (54) the firmware downgrade accepted
//   RestartCp         /cx restart                (51) the controller restarts
//   ShutDownCp        /cx shutdown               (56) the controller shuts down
//   SetFacDefaultsCp  /cx set factory defaults   (61) factory defaults at the next restart
#pragma once

#include <cstdint>

#include "core/json.h"
#include "core/list.h"
#include "commands/ctrlops/ctrlops_family.h"
#include "dispatch/root_cp.h"

class Adapter;
class CmdObject;
class CpController;

// What one member of the family does and says.
struct CtrlAction {
  // The success row: none, {"Ctrl", "Property", "Value"} (the action's value, a 32-bit
  // number, or the 64-bit bad-block count), or {"Ctrl", "Status" "Success", "Ctrl_Oper"}.
  enum SuccessRow : uint8_t { kNoRow, kPropertyRow, kCountRow, kOperationRow };

  const char *className;       // for the trace lines
  const char *operation;       // "Ctrl_Oper" of the failure row
  const char *success;         // the description on success ("" none)
  SuccessRow row;
  const char *rowText;         // the row's "Property", or its "Ctrl_Oper"
  const char *noManager;       // the description without a RAID manager
  const char *noAdapter;       // the description without an Adapter; null: coded text 60
  // The action: its status, and the value its success row shows.
  uint32_t (*act)(Adapter *adapter, uint64_t *value);
  // Asks first whether the controller offers the NV-cache erase; without it nothing is sent.
  bool needsNvCacheErase = false;
};

class CtrlActionCp : public VWCliRootCp {
 public:
  // 0, the firmware status of the action, or -1 without a RAID manager or Adapter.
  int32_t run(CpController *controller, CmdObject *command, const CtrlAction &action);
};

KORB_CTRLOPS_CP_CLASS(FlushCacheCp, CtrlActionCp);
KORB_CTRLOPS_CP_CLASS(FlashEraseCp, CtrlActionCp);
KORB_CTRLOPS_CP_CLASS(DownGradeCp, CtrlActionCp);
KORB_CTRLOPS_CP_CLASS(RestartCp, CtrlActionCp);
KORB_CTRLOPS_CP_CLASS(ShutDownCp, CtrlActionCp);
KORB_CTRLOPS_CP_CLASS(SetFacDefaultsCp, CtrlActionCp);
