// CpDelVD: deleting virtual drives, EPD and JBOD volumes one by one, and clearing a
// controller's configuration, on the firmware-frame RAID controllers:
//
//   /cx/vx del [swiftkeep] [discardcache] [force]    /cx/vall del    /cx/jbodx del [force]
//   /cx delete config [force]                        (process_vall)
//
// Each handled drive gets a row {kind word: number, "ErrCd", "Status"} in "Detailed Status",
// printed only when the command fails. A drive that holds a partition (an operating system or
// a file system), or whose scan fails, is kept unless `force` is given; an SSD-cache drive is
// deleted only with `swiftkeep`. The processor leaves its status and description for the root
// processor to print.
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

class CpDelVD : public kit::RaidProcessor<CpDelVD, TOKEN_CPID_DEL_VD> {
 public:
  CpDelVD() {}
  ~CpDelVD() override {}

  int32_t process(CpController *controller, CmdObject *command) override;
  // /cx delete config [force].
  int32_t process_vall(KeyValueList *options);
  // The description of a status (the firmware's text for a firmware status, the kind's
  // success or failure message when none is given), stored with it: the status.
  int32_t setDeleteStatus(int32_t status, std::string text, bool vdKind, bool epdKind);
  static std::string getLegend();
};
