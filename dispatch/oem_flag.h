// The alternate-terminology flag (altTerminology, dispatch/cp_controller.h) under the name the
// data objects read it by: set for the whole run once any controller reports OEM type 3,
// never cleared. The data objects only read it.
#pragma once

extern bool &oemType3Present;

// Back to clear; for tests.
void resetOemType3Present();
