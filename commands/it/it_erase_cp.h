// ITEraseCp: "korbcli /cx erase perconfpage" (command-processor id 77) on an adapter of the
// in-house library: the library's flash clean of the persistent configuration pages. Every
// other erase kind is refused before anything is sent.
#pragma once

#include <cstdint>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"

class CmdObject;
class CpController;

class ITEraseCp : public kit::LibraryProcessor<ITEraseCp, TOKEN_CPID_CTRL_ERASE> {
 public:
  // 0 after the erase, -1 otherwise.
  int32_t process(CpController *controller, CmdObject *command) override;
};
