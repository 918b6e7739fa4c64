// The hot-spare commands of the firmware-frame RAID controllers, drive by drive, one status
// row per drive, each printing its own response:
//
//   AddHSPCp      /cx[/ex]/sx add hotsparedrive [DGs=<N|0,1,2...>] [enclaffinity] [nonrevertible]
//   DeleteHSPCp   /cx[/ex]/sx delete hotsparedrive
//
// DGs= dedicates the spare to every array of the named drive groups, numbered as every
// drive-group command numbers them (model/dg_numbering.h); without it the spare is global.
// Every drive is tried; one that fails makes the command fail, the others stay done.
#pragma once

#include <cstdint>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class Array;
class CmdObject;
class CpController;

class AddHSPCp : public kit::RaidProcessor<AddHSPCp, TOKEN_CPID_ADD_HSP_DRIVE> {
 public:
  AddHSPCp();
  ~AddHSPCp() override {}

  int32_t process(CpController *controller, CmdObject *command) override;
  // The arrays the options dedicate the spare to, into a new list (the caller's) in *arrays;
  // when they name none that exists, the reason is printed and *arrays stays null. 0, or the
  // printed status.
  uint8_t getDedicatedArrayList(CmdObject *command, ArrayList<Array *> **arrays);
};

class DeleteHSPCp : public kit::RaidProcessor<DeleteHSPCp, TOKEN_CPID_DELETE_HSP_DRIVE> {
 public:
  DeleteHSPCp();
  ~DeleteHSPCp() override {}

  int32_t process(CpController *controller, CmdObject *command) override;
};
