// The in-house library as access/ reaches it: the command block, the two entries and the
// command and status codes, from the library's own interface.
#pragma once

#include "tarnlib/tarnlib.h"

inline constexpr uint32_t TL_LIB_VERSION_SIZE = sizeof(TL_LIB_VERSION_S);
inline constexpr uint32_t TL_LIB_VERSION_EXT_SIZE = sizeof(TL_LIB_VERSION_EXT_S);
