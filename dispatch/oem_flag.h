// The alternate-terminology flag: set for the whole run once any controller reports OEM type
// 3, never cleared. The data objects only read it.
#pragma once

#include <cstdint>

extern uint8_t oemType3Present;

// Back to 0; for tests.
void resetOemType3Present();
