// ITCtFlshCp: "korbcli /cx download [bios|efibios|fcode|cpld|psoc] file=<image> [noverchk]
// [noreset]" (command-processor id 103) on an adapter of the in-house library (IT and IR3).
// The image is read whole and recognised (ImageHandler), its signature, sum and versions
// checked against what the adapter runs, and handed to the library in one flash command; an IR3 adapter is reset
// by this processor afterwards, an IT adapter by the library.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;

class ITCtFlshCp : public kit::LibraryProcessor<ITCtFlshCp, TOKEN_CPID_CTRL_FWFLASH> {
 public:
  int32_t process(CpController *controller, CmdObject *command) override;

  // The text and the response status of a library status (the result is the status, 0 for
  // the power-cycle answer, -1 for a status without a text of its own).
  static std::string flashStatusText(uint32_t status, int32_t *reportStatus, int32_t *result);
};
