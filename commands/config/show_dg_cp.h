// CpShowDgrp: /cx/dx show [all], /cx/dall show swiftkeep and /cx/dall show mirror, the
// drive-group views of a firmware-frame RAID controller: the topology of the chosen groups
// and the hot spares, with all also their virtual drives, their drives, the unconfigured
// drives (dall only) and their free space; the SSD-cache groups with the virtual drives they
// cache; the groups whose virtual drive can be joined as a mirror. Groups are numbered as
// every command numbers them (model/dg_numbering.h). Nothing is sent of its own.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;
class DiskGroup;
class KeyValueList;

class CpShowDgrp : public kit::RaidProcessor<CpShowDgrp, TOKEN_CPID_SHOW_DG> {
 public:
  CpShowDgrp() {}
  ~CpShowDgrp() override {}

  int32_t process(CpController *controller, CmdObject *command) override;
  int32_t process_cc(CpController *controller, ArrayList<DiskGroup *> *groups);
  int32_t process_mirror(CpController *controller, CmdObject *command, ArrayList<DiskGroup *> *groups);
  // The status with its description (the firmware's text of a failure first): the status.
  int32_t setShowStatus(int32_t status, std::string text);
};
