// ShowEpdInfoCp: the show verb on JBOD drives and EPD volumes of the firmware-frame RAID
// controllers (single drives the controller presents as logical drives):
//
//   /cx/jbodx show           the table of the drives behind the volumes and its legend
//   /cx/jbodx show all       the full report of each
//   /cx/jbodx show unmap     the unmap setting of each
//
// Each drive handled or refused gets a row in "Detailed Status"; a refused or failed drive
// fails the command.
#pragma once

#include <cstdint>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;

class ShowEpdInfoCp : public kit::RaidProcessor<ShowEpdInfoCp, TOKEN_CPID_SHOW_EPD_INFO> {
 public:
  ShowEpdInfoCp() {}
  ~ShowEpdInfoCp() override {}

  int32_t process(CpController *controller, CmdObject *command) override;
};
