/*
 * Forwards requests to the library copy of a controller type. Reads use getInstance, which may
 * bring the copy up; start completion and shut-down use existing, which does not, so they do
 * nothing when there is no copy.
 */
#include "access/library_reads.h"

#include <cstring>

#include "access/tarnlib_it_dp.h"
#include "core/status.h"
#include "wire/vki/vx_ctrl_info.h"

namespace library_reads {

bool copyUp(uint32_t type) { return TarnlibItDp::getInstance(type) != nullptr; }

uint32_t readCtrlInfo(uint32_t type, uint32_t ctrlId, VX_CTRL_INFO *info) {
  TarnlibItDp *dp = TarnlibItDp::getInstance(type);
  if (dp == nullptr || info == nullptr) return kStatusFailure;
  // Zeroing comes after the null checks, so a kStatusFailure from them leaves info untouched.
  std::memset(info, 0, sizeof *info);
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_CTRL_CMD_TYPE, TL_GET_CTRL_INFO, ctrlId, info,
                                         static_cast<uint32_t>(sizeof *info));
  return dp->processLibCommand(&block);
}

bool copyStarted(uint32_t type) { return TarnlibItDp::existing(type) != nullptr; }

void completeStart(uint32_t type) {
  if (TarnlibItDp *dp = TarnlibItDp::existing(type)) dp->completeStart();
}

void startSummaryRun(uint32_t type) {
  if (TarnlibItDp *dp = TarnlibItDp::existing(type)) dp->startSummaryRun();
}

uint32_t shutDown(uint32_t type) {
  TarnlibItDp *dp = TarnlibItDp::existing(type);
  // A copy that exists but is not ready also gives 0, and no exit command is sent to it.
  if (dp == nullptr || dp->isLibReady() == 0) return 0;
  TL_LIB_CMD_PARAM_S block = makeTlBlock(TL_SYSTEM_CMD_TYPE, TL_EXIT_LIB);
  return dp->processLibCommand(&block);
}

}  // namespace library_reads
