// ITEraseCp: "korbcli /cx erase perconfpage" (command-processor id 77) on an adapter of the
// in-house library: the library's flash clean of the persistent configuration pages. Every
// other erase kind is refused before anything is sent.
#pragma once

#include <cstdint>

#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;

class ITEraseCp : public VWCliRootCp {
 public:
  explicit ITEraseCp(uint16_t kind);
  ~ITEraseCp() override {}

  // A new processor for kinds 15 and 16, else null.
  static ITEraseCp *create(uint16_t kind);
  // {77}; the caller deletes the list.
  static ArrayList<unsigned short> *getSubTokenIdList();

  // 0 after the erase, -1 otherwise.
  int32_t process(CpController *controller, CmdObject *command) override;
};
