// The system's own entry point inside the benchmarks' program: `korb_tool_bench <command>` runs
// the command as korbcli does. The tool itself links statically, and a heap profiler
// (valgrind's DHAT) sees no allocation in a static program; this one links the C library shared.
#include "platform/os.h"

int main(int argc, char **argv) {
  platform::prepareHeap();
  return bench::runProgramMain(argc, argv);
}
