// The library adapters' discovery: "show J" on a machine of the built-in RAID controller and
// eight IT adapters (each copy of the library starts, finds its adapters and reads each one's
// record), beside "show VXONLY J" on the same machine in the same run (the RAID controller
// alone, the library left out) and "show J" with one IT adapter. Reported: wall and CPU time,
// the ratio to the reference, exchanges with the emulated devices and port opens. Target:
// "show J" with eight adapters under 0.3 s.
//
//   korb_library_discovery_bench [adapters]   (default 8)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "emu/ioc/ioc_defaults.h"

using bench::RunResult;
using bench::bestOf;

namespace {

// The built-in RAID controller and `adapters` IT adapters of the built-in kind on the ports
// after it, each on a bus and with a SAS address of its own.
std::string writeAdapterMachine(const std::string &folder, int adapters) {
  nlohmann::json machine = emu::defaultMachine();
  const nlohmann::json raid = *emu::findPort(machine, emu::kDefaultRaidPort);
  const nlohmann::json it = *emu::findPort(machine, emu::kDefaultItPort);
  nlohmann::json ports = nlohmann::json::array({raid});
  for (int a = 0; a < adapters; ++a) {
    nlohmann::json port = it;
    port["port"] = 2 + a;
    port["pci"]["bus"] = 0x40 + a;
    char address[32];
    std::snprintf(address, sizeof address, "0x500605B0090A%02X00", (0x20 + a) & 0xFF);
    port["adapter"]["sas_address"] = address;
    ports.push_back(port);
  }
  machine["ports"] = ports;
  const std::string path = folder + "/adapters-" + std::to_string(adapters) + ".json";
  std::ofstream(path) << machine.dump(1);
  return path;
}

void report(const char *what, const RunResult &r, const RunResult &reference) {
  std::printf("  %-40s %7.3f s %7.3f s %6.2fx %8llu %6llu %s\n", what, r.seconds, r.cpuSeconds,
              reference.seconds > 0 ? r.seconds / reference.seconds : 0.0, r.exchanges, r.opens,
              r.status == 0 ? "" : "(failed)");
}

}  // namespace

int main(int argc, char **argv) {
  const int adapters = argc > 1 ? std::atoi(argv[1]) : 8;
  const std::string folder = bench::benchFolder();
  if (folder.empty()) return 1;
  const std::string many = writeAdapterMachine(folder, adapters);
  const std::string one = writeAdapterMachine(folder, 1);

  bench::runCommand(many, {"show", "J"});  // warms the page cache
  const RunResult reference = bestOf(5, many, {"show", "VXONLY", "J"});
  const RunResult single = bestOf(5, one, {"show", "J"});
  const RunResult all = bestOf(5, many, {"show", "J"});

  std::printf("%-42s %9s %9s %7s %8s %6s\n", "run (best of 5)", "wall", "CPU", "ratio", "exch.",
              "opens");
  report("show VXONLY J, 1 RAID + adapters (ref)", reference, reference);
  report("show J, 1 RAID + 1 IT adapter", single, reference);
  char label[64];
  std::snprintf(label, sizeof label, "show J, 1 RAID + %d IT adapters", adapters);
  report(label, all, reference);
  std::printf("  show J with %d adapters: %s 0.3 s; %.1f exchanges per adapter\n", adapters,
              all.seconds < 0.3 ? "under" : "NOT under",
              adapters > 1 ? double(all.exchanges - single.exchanges) / (adapters - 1) : 0.0);
  bench::dropBenchFolder(folder);
  return reference.status == 0 && single.status == 0 && all.status == 0 ? 0 : 1;
}
