// The processors that act on running background operations of virtual drives (and EPD or
// JBOD volumes) on the firmware-frame RAID controllers:
//
//   StopVdOpCp     /cx/vx stop init|cc|bgi|erase
//   SuspendVdOpCp  /cx/vx pause cc|bgi|migrate
//   ResumeVdOpCp   /cx/vx resume cc|bgi|migrate
//
// Each drive gets a row; an operation that does not run, or that the firmware does not allow
// to be stopped, paused or resumed now, is refused on that drive.
#pragma once

#include <cstdint>
#include <string>

#include "commands/vd_ops/vd_op_frame.h"

class StopVdOpCp : public VdOpFrame {
  VD_OP_FRAME_PROCESSOR(StopVdOpCp)
};

class SuspendVdOpCp : public VdOpFrame {
  VD_OP_FRAME_PROCESSOR(SuspendVdOpCp)
};

class ResumeVdOpCp : public VdOpFrame {
  VD_OP_FRAME_PROCESSOR(ResumeVdOpCp)
};
