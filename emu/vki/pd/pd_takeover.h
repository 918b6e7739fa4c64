// A hot spare taking over a failed or offline array member (emu/vki/pd/pd_operations.cpp).
#pragma once

#include <cstdint>

#include "emu/json_access.h"
#include "emu/vki/cfg/cfg_model.h"

namespace emu {

// While the controller rebuilds on its own ("properties.auto_rebuild" 0), a member gone
// offline or failed under a virtual drive that still runs degraded is replaced by a hot spare
// of its block size and the array's room (one dedicated to its array first, else a global
// one): the spare takes the row and rebuilds it, the member leaves the array (a failed one
// unconfigured bad). Applies it to the change and answers true, or answers false (nothing to
// take over, or a step refused: the change is then not to be committed).
bool takeOverBySpare(ConfigChange &change, const Json &controller, uint16_t memberId);

// What the firmware does when it finds its arrays: every failed or offline member with a
// spare to take its row is taken over, each in a change of its own. Answers whether anything
// changed.
bool takeOverFailedMembers(Json &machine, Json &controller);

} // namespace emu
