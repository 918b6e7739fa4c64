#include "cli/ct_main.h"
#include "platform/os.h"

int main(int argc, char **argv) {
  platform::prepareHeap();
  return CtMain::main(argc, argv);
}
