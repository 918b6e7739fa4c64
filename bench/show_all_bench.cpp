// The full controller report on the summary benchmark's large emulated machine: "/call show
// all J" beside "/call show J" (the reference, run on the same machine in the same run), with
// wall and CPU time, peak memory and the firmware exchanges per controller by opcode; then
// one controller's report at several drive counts, so that the cost per drive can be seen to
// stay flat.
//
//   korb_show_all_bench [controllers] [drives] [vds]     (default 8 240 64)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"

using bench::RunResult;
using bench::bestOf;
using bench::runCommand;
using bench::writeMachine;

namespace {

void printRun(const char *title, const RunResult &r, int controllers) {
  std::printf("%s\n", title);
  std::printf("  wall time            %8.3f s\n", r.seconds);
  std::printf("  CPU time             %8.3f s\n", r.cpuSeconds);
  std::printf("  peak memory          %8.1f MB\n", r.peakKb / 1024.0);
  std::printf("  firmware exchanges   %8llu (%llu per controller), exit status %d\n", r.exchanges,
              controllers > 0 ? r.exchanges / controllers : 0, r.status);
}

}  // namespace

int main(int argc, char **argv) {
  const int controllers = argc > 1 ? std::atoi(argv[1]) : 8;
  const int drives = argc > 2 ? std::atoi(argv[2]) : 240;
  const int vds = argc > 3 ? std::atoi(argv[3]) : 64;
  const std::string folder = bench::benchFolder();
  if (folder.empty()) return 1;

  const std::string large = writeMachine(folder, controllers, drives, vds);
  runCommand(large, {"/c0", "show", "J"});  // warms the page cache
  const RunResult summary = bestOf(3, large, {"/call", "show", "J"});
  const RunResult report = bestOf(3, large, {"/call", "show", "all", "J"});
  char title[160];
  std::snprintf(title, sizeof title, "/call show all J, %d controllers x %d drives x %d VDs",
                controllers, drives, vds);
  printRun(title, report, controllers);
  printRun("/call show J on the same machine (reference)", summary, controllers);
  std::printf("  report / summary: wall %.2f, CPU %.2f, memory %.2f, exchanges %.2f\n",
              summary.seconds > 0 ? report.seconds / summary.seconds : 0.0,
              summary.cpuSeconds > 0 ? report.cpuSeconds / summary.cpuSeconds : 0.0,
              summary.peakKb > 0 ? static_cast<double>(report.peakKb) / summary.peakKb : 0.0,
              summary.exchanges > 0 ? static_cast<double>(report.exchanges) / summary.exchanges
                                    : 0.0);

  std::printf("exchanges per controller by opcode (/call show all J):\n");
  std::printf("  %-10s %10s %10s\n", "opcode", "report", "summary");
  for (const auto &entry : report.byOpcode) {
    const auto other = summary.byOpcode.find(entry.first);
    const uint64_t reference = other != summary.byOpcode.end() ? other->second : 0;
    std::printf("  0x%08X %10.1f %10.1f\n", entry.first,
                controllers > 0 ? static_cast<double>(entry.second) / controllers : 0.0,
                controllers > 0 ? static_cast<double>(reference) / controllers : 0.0);
  }

  std::printf("one controller, /c0 show all J, by drive count:\n");
  std::printf("  %6s %6s %10s %12s %14s\n", "drives", "VDs", "wall s", "exchanges",
              "exch./drive");
  for (int n : {drives / 4, drives / 2, drives}) {
    const int v = vds * n / (drives > 0 ? drives : 1);
    const std::string one = writeMachine(folder, 1, n, v);
    const RunResult r = bestOf(3, one, {"/c0", "show", "all", "J"});
    std::printf("  %6d %6d %10.3f %12llu %14.2f\n", n, v, r.seconds, r.exchanges,
                n > 0 ? static_cast<double>(r.exchanges) / n : 0.0);
  }
  bench::dropBenchFolder(folder);
  return report.status == 0 ? 0 : 1;
}
