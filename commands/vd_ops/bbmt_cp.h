// BbmtCp: the bad-block tables of virtual drives on the firmware-frame RAID controllers:
//
//   /cx/vx show bbmt      per virtual drive, the corrected and uncorrected entries
//   /cx/vx delete bbmt    clears the table of each named drive that has entries
//
// A delete handles every drive and prints once at the end: Success when every table was
// cleared, else Failure with each drive's row.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "dispatch/root_cp.h"

class BbmtCp : public kit::RaidProcessor<BbmtCp, TOKEN_CPID_BBMT> {
 public:
  int32_t process(CpController *controller, CmdObject *command) override;
  // {"Ctrl", "VD", "Status", "ErrCd", "ErrMsg"}.
  void fillStatusRow(uint8_t ctrl, uint8_t targetId, uint32_t code, const std::string &message,
                     json::Object &row);
};
