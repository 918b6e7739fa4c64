// SetDrvStateCp: /cx[/ex]/sx set online|offline|good [force]|missing|jbod|bootdrive=on|off|
// security=on|taskmgmt abort|reset|lunreset, and del jbod [force]: the state of each selected
// drive, or an action on it as a whole. InsertDrvCp: /cx[/ex]/sx insert dg=A array=B row=C puts
// one drive in the place of a missing one; the firmware then rebuilds onto it.
#pragma once

#include <cstdint>
#include <string>

#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;
class PhysicalDevice;

class SetDrvStateCp : public VWCliRootCp {
 public:
  static SetDrvStateCp *create(uint16_t kind);
  static ArrayList<unsigned short> *getSubTokenIdList();
  int32_t process(CpController *controller, CmdObject *command) override;

  // The task-management codes of the private request: 1 abort, 2 reset, 3 LUN reset.
  enum TaskMgmtType : uint8_t { kTaskAbort = 1, kTaskReset = 2, kTaskLunReset = 3 };
};

class InsertDrvCp : public VWCliRootCp {
 public:
  InsertDrvCp() { *operationName = "Insert Drive"; }
  static InsertDrvCp *create(uint16_t kind);
  static ArrayList<unsigned short> *getSubTokenIdList();
  int32_t process(CpController *controller, CmdObject *command) override;
};
