// The IT adapter's summary, "/c1 show J", run as a fresh program on a machine whose IT adapter
// holds many drives in many enclosures (default: the fixture of 240 drives in 10 enclosures),
// beside the same command on the built-in machine in the same run. Reported: wall and CPU
// time, exchanges in all and per drive (the adapter's drives counted from the machine), and
// the extra exchanges each further drive costs. Targets: under 1 s; exchanges per drive flat.
//
//   korb_it_summary_bench [fixture]   (default tests/fixtures/it_bench_240.json)
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "emu/state.h"

using bench::RunResult;
using bench::bestOf;

namespace {

// The drives of every library adapter of the machine.
size_t adapterDrives(const nlohmann::json &machine) {
  size_t drives = 0;
  for (const nlohmann::json &port : machine.value("ports", nlohmann::json::array())) {
    if (port.contains("adapter") && port["adapter"].contains("drives")) {
      drives += port["adapter"]["drives"].size();
    }
  }
  return drives;
}

void report(const char *what, const RunResult &r, size_t drives, const RunResult &reference) {
  std::printf("  %-44s %7.3f s %7.3f s %6.2fx %8llu %4zu %9.1f %s\n", what, r.seconds,
              r.cpuSeconds, reference.seconds > 0 ? r.seconds / reference.seconds : 0.0,
              r.exchanges, drives, drives > 0 ? static_cast<double>(r.exchanges) / drives : 0.0,
              r.status == 0 ? "" : "(failed)");
}

}  // namespace

int main(int argc, char **argv) {
  const std::string fixture = argc > 1 ? argv[1] : "tests/fixtures/it_bench_240.json";
  const std::string folder = bench::benchFolder();
  if (folder.empty()) return 1;
  nlohmann::json large;
  std::ifstream in(fixture);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", fixture.c_str());
    return 1;
  }
  in >> large;
  const nlohmann::json expanded = emu::expandMachine(large);
  const nlohmann::json builtIn = emu::defaultMachine();
  const std::string largePath = folder + "/it-large.json";
  const std::string basePath = folder + "/it-base.json";
  std::ofstream(largePath) << expanded.dump(1);
  std::ofstream(basePath) << builtIn.dump(1);
  const size_t largeDrives = adapterDrives(expanded);
  const size_t baseDrives = adapterDrives(builtIn);

  bench::runCommand(largePath, {"/c1", "show", "J"});  // warms the page cache
  const RunResult base = bestOf(3, basePath, {"/c1", "show", "J"});
  const RunResult summary = bestOf(3, largePath, {"/c1", "show", "J"});

  std::printf("%-46s %9s %9s %7s %8s %4s %9s\n", "run (best of 3)", "wall", "CPU", "ratio",
              "exch.", "pds", "exch./pd");
  report("/c1 show J, built-in machine (ref)", base, baseDrives, base);
  char label[96];
  std::snprintf(label, sizeof label, "/c1 show J, %zu drives", largeDrives);
  report(label, summary, largeDrives, base);
  const double marginal =
      largeDrives > baseDrives
          ? (static_cast<double>(summary.exchanges) - static_cast<double>(base.exchanges)) /
                static_cast<double>(largeDrives - baseDrives)
          : 0.0;
  std::printf("  %.1f exchanges for each further drive; /c1 show J %s 1 s\n", marginal,
              summary.seconds < 1.0 ? "under" : "NOT under");
  bench::dropBenchFolder(folder);
  return base.status == 0 && summary.status == 0 ? 0 : 1;
}
