// The library's statuses by name (wire/tarnlib/statuses.def) and the system's texts for them.
#pragma once

#include <cstdint>

using TL_STATUS = uint32_t;

#define TL_STATUS_ROW(name, code, text) inline constexpr TL_STATUS name = code;
#define TL_STATUS_ALIAS(name, of) inline constexpr TL_STATUS name = of;
#include "wire/tarnlib/statuses.def"
#undef TL_STATUS_ROW
#undef TL_STATUS_ALIAS

// An MPI request that completed with an IOC status error: this bit OR the status.
inline constexpr TL_STATUS TL_ERR_IOC_STATUS_BASE = 0x4000;

namespace tl_wire {

// The name of a status (its first name where it has two), or null for a code without one.
const char *statusName(TL_STATUS status);

// The system's text for a status, or null where it has none.
const char *statusText(TL_STATUS status);

} // namespace tl_wire
