// The full text report at length: "/c0 show alilog" on one controller of the summary
// benchmark's large machine (generated at run time) with a long event log, beside
// "/c0 show J" on the same machine (the reference of the same run), with wall and CPU time,
// peak memory and firmware exchanges; then the report at several drive counts and event
// counts, so that the cost per drive and per event can be seen to stay flat.
//
//   korb_alilog_bench [drives] [vds] [events]     (default 240 64 20000)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/bench_support.h"

using bench::RunResult;
using bench::bestOf;

namespace {

// One controller of `drives` drives and `vds` VDs whose log holds `events` records.
std::string writeMachine(const std::string &folder, int drives, int vds, int events) {
  const std::string path = bench::writeMachine(folder, 1, drives, vds);
  nlohmann::json machine = nlohmann::json::parse(std::ifstream(path));
  machine["ports"][0]["controller"]["event_log"] = {
      {"newest", events}, {"oldest", 1}, {"clear", 1}, {"shutdown", 0}, {"boot", 1},
      {"capacity", events > 0 ? events : 1}};
  const std::string out = folder + "/alilog-" + std::to_string(drives) + "x" +
                          std::to_string(events) + ".json";
  std::ofstream(out) << machine.dump(1);
  return out;
}

void printRun(const char *title, const RunResult &r) {
  std::printf("%s\n", title);
  std::printf("  wall time            %8.3f s\n", r.seconds);
  std::printf("  CPU time             %8.3f s\n", r.cpuSeconds);
  std::printf("  peak memory          %8.1f MB\n", r.peakKb / 1024.0);
  std::printf("  firmware exchanges   %8llu, exit status %d\n", r.exchanges, r.status);
}

}  // namespace

int main(int argc, char **argv) {
  const int drives = argc > 1 ? std::atoi(argv[1]) : 240;
  const int vds = argc > 2 ? std::atoi(argv[2]) : 64;
  const int events = argc > 3 ? std::atoi(argv[3]) : 20000;
  const std::string folder = bench::benchFolder();
  if (folder.empty()) return 1;

  const std::string large = writeMachine(folder, drives, vds, events);
  bench::runCommand(large, {"/c0", "show", "J"});  // warms the page cache
  const RunResult reference = bestOf(3, large, {"/c0", "show", "J"});
  const RunResult report = bestOf(3, large, {"/c0", "show", "alilog"});
  char title[160];
  std::snprintf(title, sizeof title, "/c0 show alilog, %d drives x %d VDs x %d events", drives, vds,
                events);
  printRun(title, report);
  printRun("/c0 show J on the same machine (reference)", reference);
  std::printf("  report / reference: wall %.2f, CPU %.2f, memory %.2f, exchanges %.2f\n",
              reference.seconds > 0 ? report.seconds / reference.seconds : 0.0,
              reference.cpuSeconds > 0 ? report.cpuSeconds / reference.cpuSeconds : 0.0,
              reference.peakKb > 0 ? static_cast<double>(report.peakKb) / reference.peakKb : 0.0,
              reference.exchanges > 0 ? static_cast<double>(report.exchanges) / reference.exchanges
                                      : 0.0);

  std::printf("by drive count (%d events):\n", events);
  std::printf("  %6s %6s %10s %12s %14s\n", "drives", "VDs", "wall s", "exchanges", "exch./drive");
  for (int n : {drives / 4, drives / 2, drives}) {
    const int v = vds * n / (drives > 0 ? drives : 1);
    const RunResult r = bestOf(3, writeMachine(folder, n, v, events), {"/c0", "show", "alilog"});
    std::printf("  %6d %6d %10.3f %12llu %14.2f\n", n, v, r.seconds, r.exchanges,
                n > 0 ? static_cast<double>(r.exchanges) / n : 0.0);
  }
  std::printf("by event count (%d drives):\n", drives);
  std::printf("  %6s %10s %12s %16s\n", "events", "wall s", "peak MB", "ms per 1000 ev.");
  for (int n : {events / 4, events / 2, events}) {
    const RunResult r = bestOf(3, writeMachine(folder, drives, vds, n), {"/c0", "show", "alilog"});
    std::printf("  %6d %10.3f %12.1f %16.2f\n", n, r.seconds, r.peakKb / 1024.0,
                n > 0 ? r.seconds * 1e6 / n : 0.0);
  }
  bench::dropBenchFolder(folder);
  return report.status == 0 ? 0 : 1;
}
