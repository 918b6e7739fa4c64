// The in-house library's copies as the layers above access/ reach them, each command block
// built here once: whether a copy is up, an adapter's controller information and the shut-down
// of a copy. The copy is the one of controller type CTRL_ID_TARNLIB_IT or CTRL_ID_TARNLIB_IR3.
#pragma once

#include <cstdint>

struct VX_CTRL_INFO;

namespace library_reads {

// Whether the copy is up, brought up on first use.
bool copyUp(uint32_t type);
// TL_GET_CTRL_INFO of the copy's controller ctrlId into info (zeroed first): the library's
// status; kStatusFailure when the copy does not come up.
uint32_t readCtrlInfo(uint32_t type, uint32_t ctrlId, VX_CTRL_INFO *info);
// Whether the copy came up already, without ever trying to bring it up.
bool copyStarted(uint32_t type);
// Completes the copy's start for a summary as it stands, when it was one
// (TarnlibItDp::completeStart).
void completeStart(uint32_t type);
// Takes the rest of it but the events, for a run of summaries (TarnlibItDp::startSummaryRun).
void startSummaryRun(uint32_t type);
// TL_EXIT_LIB to the copy when it came up: the library's status; 0 for a copy never brought
// up, which is not brought up to be shut down.
uint32_t shutDown(uint32_t type);

}  // namespace library_reads
