// The snapdump download at length: "get snapdump id=all norttdump" of one snapdump of 16, 32
// and 64 MiB (a zip archive; the largest also as text), each a fresh program on the built-in
// machine with the directory set when it runs. The reference of the same run is "show
// snapdump" on the same machine: the program's start, discovery and the directory read. The
// copy must stay under 2 s at 64 MiB, its cost per MiB beyond the reference flat, and its
// peak memory the same whatever the snapdump's size (one transfer buffer at a time).
//
//   korb_snapdump_bench [MiB]     (default 64; the smaller ones are a quarter and a half)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "emu/default_machine.h"
#include "emu/machine.h"

namespace {

constexpr uint32_t kMiB = 1024 * 1024;

std::string writeMachine(const std::string &folder, uint32_t mib, int type) {
  nlohmann::json machine = emu::defaultMachine();
  nlohmann::json &controller = (*emu::findPort(machine, emu::kDefaultRaidPort))["controller"];
  controller["snapdump"]["entries"] = nlohmann::json::array(
      {{{"id", 1}, {"time", {2024, 3, 5, 7, 8, 9}}, {"trigger", 1}, {"type", type},
        {"size", uint64_t{mib} * kMiB}}});
  const std::string path = folder + "/snapdump-" + std::to_string(mib) + "-" + std::to_string(type) + ".json";
  std::ofstream(path) << machine.dump(1);
  return path;
}

}  // namespace

int main(int argc, char **argv) {
  const uint32_t largest = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 64;
  const std::string folder = bench::benchFolder();
  if (folder.empty()) return 1;
  const std::vector<std::string> get = {"/c0", "get", "snapdump", "id=all", "norttdump"};
  const std::vector<std::string> show = {"/c0", "show", "snapdump"};
  struct Run {
    uint32_t mib;
    int type;
  };
  const Run runs[] = {{largest / 4, 2}, {largest / 2, 2}, {largest, 2}, {largest, 1}};

  int failures = 0;
  std::printf("%-6s %5s %9s %9s %9s %9s %11s %10s %9s\n", "MiB", "type", "wall s", "cpu s",
              "ref s", "peak MB", "exchanges", "ref peak", "ms/MiB");
  for (const Run &run : runs) {
    const std::string machine = writeMachine(folder, run.mib, run.type);
    bench::runCommand(machine, show);  // warm the page cache
    const bench::RunResult reference = bench::bestOf(3, machine, show);
    const bench::RunResult best = bench::bestOf(3, machine, get);
    if (best.status != 0 || reference.status != 0) ++failures;
    const double beyond = best.seconds - reference.seconds;
    std::printf("%-6u %5s %9.3f %9.3f %9.3f %9.1f %11llu %10.1f %9.2f\n", run.mib,
                run.type == 1 ? "text" : "zip", best.seconds, best.cpuSeconds, reference.seconds,
                best.peakKb / 1024.0, best.exchanges, reference.peakKb / 1024.0,
                run.mib > 0 ? 1e3 * (beyond > 0 ? beyond : 0) / run.mib : 0.0);
    for (const auto &f : std::filesystem::directory_iterator(folder)) {
      if (f.path().filename().string().rfind("snapdump_c0_", 0) == 0) std::filesystem::remove(f.path());
    }
  }
  std::printf("(ref: show snapdump on the same machine; ms/MiB: the copy's time beyond it)\n");
  bench::dropBenchFolder(folder);
  return failures == 0 ? 0 : 1;
}
