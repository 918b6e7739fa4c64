// The controller summary on a large emulated machine: "/call show J" over RAID controllers
// with many drives and virtual drives. Each run is a child process (a fresh program, as an
// administrator's run is); the parent reports its wall time, its peak memory and the
// firmware exchanges it made, and the same for one controller at several drive counts, so
// that the cost per drive can be seen to stay flat.
//
//   korb_summary_bench [controllers] [drives] [vds]     (default 8 240 64)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"

using bench::RunResult;
using bench::bestOf;
using bench::runCommand;
using bench::writeMachine;

int main(int argc, char **argv) {
  const int controllers = argc > 1 ? std::atoi(argv[1]) : 8;
  const int drives = argc > 2 ? std::atoi(argv[2]) : 240;
  const int vds = argc > 3 ? std::atoi(argv[3]) : 64;
  const std::string folder = bench::benchFolder();
  if (folder.empty()) return 1;

  const std::string large = writeMachine(folder, controllers, drives, vds);
  // The first run writes nothing back; warm the page cache once.
  runCommand(large, {"/c0", "show", "J"});
  const RunResult all = bestOf(3, large, {"/call", "show", "J"});
  std::printf("/call show J, %d controllers x %d drives x %d VDs\n", controllers, drives, vds);
  std::printf("  wall time            %8.3f s\n", all.seconds);
  std::printf("  CPU time             %8.3f s\n", all.cpuSeconds);
  std::printf("  peak memory          %8.1f MB\n", all.peakKb / 1024.0);
  std::printf("  firmware exchanges   %8llu (%llu per controller), exit status %d\n",
              all.exchanges, controllers > 0 ? all.exchanges / controllers : 0, all.status);

  std::printf("one controller, /c0 show J, by drive count:\n");
  std::printf("  %6s %6s %10s %12s %14s\n", "drives", "VDs", "wall s", "exchanges",
              "exch./drive");
  for (int n : {drives / 4, drives / 2, drives}) {
    const int v = vds * n / (drives > 0 ? drives : 1);
    const std::string one = writeMachine(folder, 1, n, v);
    const RunResult r = bestOf(3, one, {"/c0", "show", "J"});
    std::printf("  %6d %6d %10.3f %12llu %14.2f\n", n, v, r.seconds, r.exchanges,
                n > 0 ? static_cast<double>(r.exchanges) / n : 0.0);
  }
  bench::dropBenchFolder(folder);
  return all.status == 0 ? 0 : 1;
}
