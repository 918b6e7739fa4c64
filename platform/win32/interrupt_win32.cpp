#include "platform/interrupt.h"

#include <windows.h>

namespace platform {

namespace {

// Runs on a thread of its own while the program goes on; the files it removes are still open
// (they were made shared for deletion) and go once the process ends.
BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      removeHeldTemporaries();
      break;
    default:
      break;
  }
  // The next handler, in the end the system's own, ends the process as it always does.
  return FALSE;
}

}  // namespace

void removeTemporariesOnInterrupt() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // A Ctrl+C the program was started to ignore reaches no handler, and stays ignored.
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

}  // namespace platform
