// The detailed drive report of every drive of a large controller: "/c0/eall/sall show all J"
// on one RAID controller with 240 drives in ten 24-slot enclosures and 64 RAID 5 virtual
// drives, each run a fresh program. It reports wall and CPU time, peak memory and firmware
// exchanges, the controller summary on the same machine as the reference of the same run
// (the machine is shared and noisy, so the ratio is the steadier figure), and the exchanges
// per drive at 60, 120 and 240 drives, which must stay the same. It exits 1 when a run did
// not exit 0 or the exchanges per drive grow.
//
//   korb_drive_show_bench [drives] [vds]     (default 240 64)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"

int main(int argc, char **argv) {
  const int drives = argc > 1 ? std::atoi(argv[1]) : 240;
  const int vds = argc > 2 ? std::atoi(argv[2]) : 64;
  const std::string folder = bench::benchFolder();
  if (folder.empty()) return 1;

  const std::string machine = bench::writeMachine(folder, 1, drives, vds);
  bench::runCommand(machine, {"/c0", "show", "J"});  // warms the page cache
  const bench::RunResult report = bench::bestOf(3, machine, {"/c0/eall/sall", "show", "all", "J"});
  const bench::RunResult summary = bench::bestOf(3, machine, {"/c0", "show", "J"});
  std::printf("/c0/eall/sall show all J, %d drives, %d VDs\n", drives, vds);
  std::printf("  wall time            %8.3f s (%.2f x the summary's %.3f s)\n", report.seconds,
              summary.seconds > 0 ? report.seconds / summary.seconds : 0.0, summary.seconds);
  std::printf("  CPU time             %8.3f s\n", report.cpuSeconds);
  std::printf("  peak memory          %8.1f MB\n", report.peakKb / 1024.0);
  std::printf("  firmware exchanges   %8llu (%.2f per drive), exit status %d\n", report.exchanges,
              drives > 0 ? static_cast<double>(report.exchanges) / drives : 0.0, report.status);

  std::printf("by drive count:\n");
  std::printf("  %6s %10s %12s %14s\n", "drives", "wall s", "exchanges", "exch./drive");
  bool flat = true;
  double first = 0;
  for (int n : {drives / 4, drives / 2, drives}) {
    const std::string one = bench::writeMachine(folder, 1, n, vds * n / (drives > 0 ? drives : 1));
    const bench::RunResult r = bench::bestOf(3, one, {"/c0/eall/sall", "show", "all", "J"});
    const double perDrive = n > 0 ? static_cast<double>(r.exchanges) / n : 0.0;
    if (first == 0) first = perDrive;
    // A fixed part (controller and list reads) shrinks per drive as drives grow; a part that
    // grows with the drives would show here.
    if (perDrive > first * 1.05 || r.status != 0) flat = false;
    std::printf("  %6d %10.3f %12llu %14.2f\n", n, r.seconds, r.exchanges, perDrive);
  }
  std::printf("exchanges per drive %s\n", flat ? "stay flat" : "GROW with the drive count");
  bench::dropBenchFolder(folder);
  return report.status == 0 && flat ? 0 : 1;
}
