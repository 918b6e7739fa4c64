/*
 * Defines the process-wide busy flag, which starts out false.
 */
#include "dispatch/controller_busy.h"

bool controllerBusy = false;
