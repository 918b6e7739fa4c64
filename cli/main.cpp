#include "cli/ct_main.h"
#include "platform/interrupt.h"
#include "platform/os.h"

int main(int argc, char **argv) {
  platform::prepareHeap();
  // An interrupted run leaves no half-written output behind its target's name.
  platform::removeTemporariesOnInterrupt();
  return CtMain::main(argc, argv);
}
