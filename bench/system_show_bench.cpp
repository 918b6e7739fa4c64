// The system view and the image inspection, each run as a fresh program:
// - "show all J" on the large machine of the summary benchmark (8 controllers of 240 drives
//   and 64 virtual drives), beside "/call show J" on the same machine in the same run;
// - "show file=" of a complete flash image (default 64 MiB, the largest image read), beside
//   "show ctrlcount" (the program's start and discovery alone): the difference in peak memory
//   is what the inspection holds, which must be one copy of the file.
// Reported: wall and CPU time, peak memory, firmware exchanges and the exit status. Targets:
// "show all J" under 1 s, "show file=" under 0.5 s.
//
//   korb_system_show_bench [controllers] [drives] [vds] [image MiB]   (default 8 240 64 64)
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "tests/support/fw_images.h"

using bench::RunResult;
using bench::bestOf;

namespace {

void report(const char *what, const RunResult &r, const RunResult &reference) {
  std::printf("  %-44s %7.3f s %7.3f s %6.2fx %8.1f MB %+8.1f MB %8llu %s\n", what, r.seconds,
              r.cpuSeconds, reference.seconds > 0 ? r.seconds / reference.seconds : 0.0,
              r.peakKb / 1024.0, (r.peakKb - reference.peakKb) / 1024.0, r.exchanges,
              r.status == 0 ? "" : "(failed)");
}

}  // namespace

int main(int argc, char **argv) {
  const int controllers = argc > 1 ? std::atoi(argv[1]) : 8;
  const int drives = argc > 2 ? std::atoi(argv[2]) : 240;
  const int vds = argc > 3 ? std::atoi(argv[3]) : 64;
  const uint32_t imageMiB = argc > 4 ? static_cast<uint32_t>(std::atoi(argv[4])) : 64;
  const std::string folder = bench::benchFolder();
  if (folder.empty()) return 1;

  const std::string large = bench::writeMachine(folder, controllers, drives, vds);
  // The image is made in a child of its own, so that its making stays out of the runs' peak
  // memory (a child starts with what its parent holds).
  const pid_t maker = ::fork();
  if (maker == 0) {
    fw_images::CompleteFlashParts parts = fw_images::sampleCompleteFlash();
    parts.size = imageMiB << 20;
    fw_images::writeFile("flash.bin", fw_images::completeFlashImage(parts));
    _exit(0);
  }
  int made = 0;
  if (maker < 0 || ::waitpid(maker, &made, 0) != maker || made != 0) return 1;

  bench::runCommand(large, {"/c0", "show", "J"});  // warms the page cache
  const RunResult summary = bestOf(3, large, {"/call", "show", "J"});
  const RunResult overview = bestOf(3, large, {"show", "all", "J"});
  const RunResult count = bestOf(3, large, {"show", "ctrlcount", "J"});
  const RunResult image = bestOf(3, large, {"show", "file=flash.bin", "J"});

  std::printf("%-46s %9s %9s %7s %11s %11s %8s\n", "run (best of 3)", "wall", "CPU", "ratio",
              "peak mem", "vs ref", "exch.");
  char label[96];
  std::snprintf(label, sizeof label, "/call show J, %d x %d drives x %d VDs (ref)", controllers,
                drives, vds);
  report(label, summary, summary);
  report("show all J", overview, summary);
  report("show ctrlcount J (ref)", count, count);
  std::snprintf(label, sizeof label, "show file= (%u MiB complete flash image)", imageMiB);
  report(label, image, count);
  std::printf("  show all J: %s 1 s; show file=: %s 0.5 s, %.2f copies of the file held\n",
              overview.seconds < 1.0 ? "under" : "NOT under", image.seconds < 0.5 ? "under" : "NOT under",
              imageMiB > 0 ? (image.peakKb - count.peakKb) / 1024.0 / imageMiB : 0.0);
  bench::dropBenchFolder(folder);
  return overview.status == 0 && image.status == 0 && count.status == 0 ? 0 : 1;
}
