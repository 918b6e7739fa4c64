// The full report of every virtual drive of a large controller: "/c0/vall show all J" on one
// RAID controller with 64 RAID 5 virtual drives, each run a fresh program. It reports wall and
// CPU time, peak memory and firmware exchanges, the virtual-drive table ("/c0/vall show J") of
// the same machine as the reference of the same run (the machine is shared and noisy, so the
// ratio is the steadier figure), and the exchanges per virtual drive at 16 and 64 drives,
// which must stay the same. It exits 1 when a run did not exit 0, the exchanges per drive
// grow, or the report takes more than half a second or 100 MB.
//
//   korb_vd_show_bench [vds]     (default 64)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"

int main(int argc, char **argv) {
  const int vds = argc > 1 ? std::atoi(argv[1]) : 64;
  const int drives = vds * 3 < 240 ? 240 : vds * 3;
  const std::string folder = bench::benchFolder();
  if (folder.empty()) return 1;

  const std::string machine = bench::writeMachine(folder, 1, drives, vds);
  bench::runCommand(machine, {"/c0", "show", "J"});  // warms the page cache
  const bench::RunResult report = bench::bestOf(3, machine, {"/c0/vall", "show", "all", "J"});
  const bench::RunResult table = bench::bestOf(3, machine, {"/c0/vall", "show", "J"});
  std::printf("/c0/vall show all J, %d VDs on %d drives\n", vds, drives);
  std::printf("  wall time            %8.3f s (%.2f x the table's %.3f s)\n", report.seconds,
              table.seconds > 0 ? report.seconds / table.seconds : 0.0, table.seconds);
  std::printf("  CPU time             %8.3f s\n", report.cpuSeconds);
  std::printf("  peak memory          %8.1f MB\n", report.peakKb / 1024.0);
  std::printf("  firmware exchanges   %8llu (%.2f per VD), exit status %d\n", report.exchanges,
              vds > 0 ? static_cast<double>(report.exchanges) / vds : 0.0, report.status);

  std::printf("by VD count:\n");
  std::printf("  %6s %10s %12s %12s\n", "VDs", "wall s", "exchanges", "exch./VD");
  bool flat = true;
  double first = 0;
  for (int n : {vds / 4, vds}) {
    const std::string one = bench::writeMachine(folder, 1, drives, n);
    const bench::RunResult r = bench::bestOf(3, one, {"/c0/vall", "show", "all", "J"});
    const double perVd = n > 0 ? static_cast<double>(r.exchanges) / n : 0.0;
    if (first == 0) first = perVd;
    // A fixed part (controller and list reads) shrinks per drive as drives grow; a part that
    // grows with the count would show here.
    if (perVd > first * 1.05 || r.status != 0) flat = false;
    std::printf("  %6d %10.3f %12llu %12.2f\n", n, r.seconds, r.exchanges, perVd);
  }
  std::printf("exchanges per VD %s\n", flat ? "stay flat" : "GROW with the VD count");
  const bool within = report.seconds < 0.5 && report.peakKb < 100 * 1024;
  std::printf("target (under 0.5 s and 100 MB) %s\n", within ? "met" : "MISSED");
  bench::dropBenchFolder(folder);
  return report.status == 0 && flat && within ? 0 : 1;
}
