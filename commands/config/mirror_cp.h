// MirrorCp: /cx/dx add mirror src=<0|1|2> [force] joins each drive group's split mirror back
// (0 the virtual drive's data onto the split half, 1 the half's data onto the virtual drive,
// 2 the half as a virtual drive of its own); /cx/dx split mirror is refused for every group,
// splitting being an offline operation. Groups are numbered as every command numbers them
// (model/dg_numbering.h). One row per drive group; the processor prints its result itself.
#pragma once

#include <cstdint>
#include <string>

#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/json.h"
#include "core/list.h"
#include "dispatch/root_cp.h"

class CmdObject;
class CpController;

class MirrorCp : public kit::RaidProcessor<MirrorCp, TOKEN_CPID_DG_MIRROR> {
 public:
  MirrorCp() {}
  ~MirrorCp() override {}

  int32_t process(CpController *controller, CmdObject *command) override;
  int32_t setMirrorStatus(int32_t status, std::string text);
  static void buildDgRow(uint8_t dg, int32_t code, const std::string &text, json::Object &row);
};
