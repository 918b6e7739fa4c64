// The IR3 copy's host diagnostic buffer (register, query, read, release, unregister) and the
// firmware's diagnostic triggers (master, event, SCSI, MPI: set, get, clear).
#pragma once

#include "tarnlib/library.h"
#include "tarnlib/tarnlib.h"

// The diagnostic commands of the controller type.
inline constexpr uint8_t TL_DIAG_BUFFER_QUERY = 27;
inline constexpr uint8_t TL_DIAG_BUFFER_REGISTER = 28;
inline constexpr uint8_t TL_DIAG_BUFFER_READ = 29;
inline constexpr uint8_t TL_DIAG_BUFFER_RELEASE = 30;
inline constexpr uint8_t TL_DIAG_BUFFER_UNREGISTER = 31;
inline constexpr uint8_t TL_SET_MASTER_TRIGGER = 32; // then get and clear; event from 35,
                                                     // SCSI from 38, MPI from 41

namespace tarnlib {

template <typename Copy> TL_STATUS DiagnosticCommand(TL_LIB_CMD_PARAM_S *plcp);

} // namespace tarnlib
