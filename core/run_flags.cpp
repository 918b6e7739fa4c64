#include "core/run_flags.h"

bool altTerminology = false;
bool controllerBusy = false;

void resetRunFlags() {
  altTerminology = false;
  controllerBusy = false;
}
