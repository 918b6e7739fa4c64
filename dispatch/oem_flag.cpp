/*
 * Binds a second name to altTerminology, so both names share one variable.
 */
#include "dispatch/oem_flag.h"

#include "dispatch/cp_controller.h"

bool &oemType3Present = altTerminology;

void resetOemType3Present() { altTerminology = false; }
