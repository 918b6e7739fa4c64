// The IR3 copy's host diagnostic buffer (register, query, read, release, unregister) and the
// firmware's diagnostic triggers (master, event, SCSI, MPI: set, get, clear).
#pragma once

#include "tarnlib/library.h"
#include "tarnlib/tarnlib.h"

namespace tarnlib {

template <typename Copy> TL_STATUS DiagnosticCommand(TL_LIB_CMD_PARAM_S *plcp);

} // namespace tarnlib
