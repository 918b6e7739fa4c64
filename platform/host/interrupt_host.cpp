#include "platform/interrupt.h"

#include <signal.h>

#include <initializer_list>

namespace platform {

namespace {

void onInterrupt(int signalNumber) {
  removeHeldTemporaries();
  // The handler was reset as it was entered and the signal is not blocked: raised again, it
  // ends the run as it would have without the handler.
  raise(signalNumber);
}

}  // namespace

void removeTemporariesOnInterrupt() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signalNumber : {SIGINT, SIGTERM}) {
    struct sigaction previous = {};
    if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(signalNumber, &action, nullptr);
  }
}

}  // namespace platform
