/*
 * The flags start clear, and resetRunFlags restores exactly that state.
 */
#include "core/run_flags.h"

bool altTerminology = false;
bool controllerBusy = false;
bool discoveryIncomplete = false;

void resetRunFlags() {
  altTerminology = false;
  controllerBusy = false;
  discoveryIncomplete = false;
}
