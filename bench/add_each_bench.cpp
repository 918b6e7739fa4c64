// add vd each r0 on a generated controller of 64 unconfigured drives (max_lds 64): one RAID 0
// virtual drive per drive, the configuration read again after each. Each run is a child
// process on a fresh copy of the machine; it reports wall time and firmware exchanges, beside
// the controller summary of the same machine in the same run as the reference, and exits 1
// when a run did not exit 0.
//
//   korb_add_each_bench [drives] [runs]     (default 64 3)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"

int main(int argc, char **argv) {
  const int drives = argc > 1 ? std::atoi(argv[1]) : 64;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string folder = bench::benchFolder();
  if (folder.empty()) return 1;
  const std::string generated = bench::writeMachine(folder, 1, drives, 0);
  const std::string machine = folder + "/machine.json";
  bench::RunResult best;
  bool failed = false;
  for (int i = 0; i < runs; ++i) {
    std::filesystem::copy_file(generated, machine, std::filesystem::copy_options::overwrite_existing);
    bench::RunResult r = bench::runCommand(machine, {"/c0", "add", "vd", "each", "r0"});
    failed = failed || r.status != 0;
    if (i == 0 || r.seconds < best.seconds) best = r;
  }
  const bench::RunResult reference = bench::bestOf(runs, machine, {"/c0", "show"});
  std::printf("add vd each r0, %d drives: %.3f s wall, %llu exchanges (exit %d)\n", drives,
              best.seconds, best.exchanges, best.status);
  std::printf("controller summary, %d drives: %.3f s wall, %llu exchanges\n", drives,
              reference.seconds, reference.exchanges);
  if (reference.seconds > 0) std::printf("ratio to the summary: %.1f\n", best.seconds / reference.seconds);
  bench::dropBenchFolder(folder);
  return failed || reference.status != 0 ? 1 : 0;
}
