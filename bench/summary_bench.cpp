// The controller summary on a large emulated machine: "/call show J" over RAID controllers
// with many drives and virtual drives. Each run is a child process (a fresh program, as an
// administrator's run is); the parent reports its wall time, its peak memory, the firmware
// exchanges it made, its accesses to the machine's state (lock taken and file checked) and
// its port opens, and the same for one controller at several drive counts, so that the cost
// per drive can be seen to stay flat. Discovery probes 250 ports, each an open attempt and
// a state access of its own; the counts after it are reported apart.
//
//   korb_summary_bench [controllers] [drives] [vds]     (default 8 240 64)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "access/controller_id.h"
#include "access/windows_controller_mgmt.h"
#include "cli/ct_main.h"
#include "emu/default_machine.h"
#include "emu/emulator.h"
#include "emu/machine.h"
#include "emu/state.h"
#include "bench/bench_child.h"

namespace {

using bench::Counts;
using bench::RunResult;
using bench::runChild;
using bench::runCommand;

const int kSlotsPerEnclosure = 24;
const int kDrivesPerArray = 3;

// One RAID controller of the built-in kind with `drives` drives in enclosures of 24 slots and
// `vds` RAID 5 virtual drives, one per array of three drives; the other drives stay
// unconfigured.
nlohmann::json controllerWith(const nlohmann::json &model, int drives, int vds) {
  nlohmann::json controller = model;
  const nlohmann::json driveModel = model["drives"][0];
  const nlohmann::json enclosureModel = model["enclosures"][0];
  nlohmann::json enclosures = nlohmann::json::array();
  const int enclosureCount = (drives + kSlotsPerEnclosure - 1) / kSlotsPerEnclosure;
  for (int e = 0; e < enclosureCount; ++e) {
    nlohmann::json enclosure = enclosureModel;
    enclosure["device_id"] = 2 + e;
    enclosure["position"] = 1 + e;
    enclosure["slots"] = kSlotsPerEnclosure;
    enclosures.push_back(enclosure);
  }
  nlohmann::json list = nlohmann::json::array();
  for (int d = 0; d < drives; ++d) {
    nlohmann::json drive = driveModel;
    drive["device_id"] = 100 + d;
    drive["enclosure"] = 2 + d / kSlotsPerEnclosure;
    drive["slot"] = d % kSlotsPerEnclosure;
    drive["serial"] = "WFK" + std::to_string(100000 + d);
    list.push_back(drive);
  }
  nlohmann::json arrays = nlohmann::json::array();
  nlohmann::json lds = nlohmann::json::array();
  const nlohmann::json ldModel = model["config"]["lds"][0];
  for (int v = 0; v < vds && (v + 1) * kDrivesPerArray <= drives; ++v) {
    nlohmann::json members = nlohmann::json::array();
    for (int m = 0; m < kDrivesPerArray; ++m) members.push_back(100 + v * kDrivesPerArray + m);
    arrays.push_back({{"drives", members}, {"ref", v}});
    nlohmann::json ld = ldModel;
    ld["target_id"] = v;
    ld["seq"] = v + 1;
    ld["name"] = "Vol" + std::to_string(v);
    ld["spans"] = nlohmann::json::array({{{"array", v}}});
    lds.push_back(ld);
  }
  controller["enclosures"] = enclosures;
  controller["drives"] = list;
  controller["config"]["arrays"] = arrays;
  controller["config"]["lds"] = lds;
  controller["config"]["spares"] = nlohmann::json::array();
  return controller;
}

std::string writeMachine(const std::string &folder, int controllers, int drives, int vds) {
  nlohmann::json machine = emu::defaultMachine();
  const nlohmann::json raid = *emu::findPort(machine, emu::kDefaultRaidPort);
  nlohmann::json ports = nlohmann::json::array();
  for (int c = 0; c < controllers; ++c) {
    nlohmann::json port = raid;
    port["port"] = 1 + c;
    port["pci"]["bus"] = 0x20 + c;
    port["controller"] = controllerWith(raid["controller"], drives, vds);
    ports.push_back(port);
  }
  machine["ports"] = ports;
  const std::string path = folder + "/machine-" + std::to_string(controllers) + "x" +
                           std::to_string(drives) + ".json";
  std::ofstream(path) << machine.dump(1);
  return path;
}

// Discovery alone: what every command spends before it reaches a controller.
RunResult runDiscovery(const std::string &machine) {
  return runChild(machine, [] {
    ArrayList<ControllerId *> *ids = WindowsControllerMgmt::getInstance()->getControllerIds();
    for (uint16_t i = 0; ids != nullptr && i < ids->getCount(); ++i) delete ids->get(i);
    delete ids;
    return 0;
  });
}

void printCounts(const RunResult &run, const RunResult &discovery, int controllers) {
  const Counts &c = run.counts;
  const Counts &d = discovery.counts;
  std::printf("  state accesses       %8llu (discovery %llu, then %llu for %d controllers)\n",
              c.accesses, d.accesses, c.accesses - d.accesses, controllers);
  std::printf("  port opens           %8llu (discovery %llu, then %llu for %d controllers)\n",
              c.opens, d.opens, c.opens - d.opens, controllers);
  std::printf("  state file reads     %8llu, writes %llu\n", c.reads, c.saves);
}

// The best of a few runs: the machine's noise only ever adds time.
RunResult bestOf(int runs, const std::string &machine, const std::vector<std::string> &words) {
  RunResult best;
  for (int i = 0; i < runs; ++i) {
    RunResult r = runCommand(machine, words);
    if (i == 0 || r.seconds < best.seconds) best = r;
  }
  return best;
}

}  // namespace

int main(int argc, char **argv) {
  const int controllers = argc > 1 ? std::atoi(argv[1]) : 8;
  const int drives = argc > 2 ? std::atoi(argv[2]) : 240;
  const int vds = argc > 3 ? std::atoi(argv[3]) : 64;
  std::string folder = std::filesystem::temp_directory_path().string() + "/korb-bench-XXXXXX";
  if (::mkdtemp(&folder[0]) == nullptr) return 1;
  ::setenv("ARVOCLI_EMULATOR_FAST_CLOCK", "1", 1);
  ::setenv("HOME", folder.c_str(), 1);
  if (::chdir(folder.c_str()) != 0) return 1;

  const std::string large = writeMachine(folder, controllers, drives, vds);
  // The first run writes nothing back; warm the page cache once.
  runCommand(large, {"/c0", "show", "J"});
  const RunResult all = bestOf(3, large, {"/call", "show", "J"});
  std::printf("/call show J, %d controllers x %d drives x %d VDs\n", controllers, drives, vds);
  std::printf("  wall time            %8.3f s\n", all.seconds);
  std::printf("  CPU time             %8.3f s\n", all.cpuSeconds);
  std::printf("  peak memory          %8.1f MB\n", all.peakKb / 1024.0);
  std::printf("  firmware exchanges   %8llu (%llu per controller), exit status %d\n",
              all.counts.exchanges, controllers > 0 ? all.counts.exchanges / controllers : 0,
              all.status);
  printCounts(all, runDiscovery(large), controllers);

  std::printf("one controller, /c0 show J, by drive count:\n");
  std::printf("  %6s %6s %10s %12s %14s %10s %8s\n", "drives", "VDs", "wall s", "exchanges",
              "exch./drive", "accesses", "opens");
  for (int n : {drives / 4, drives / 2, drives}) {
    const int v = vds * n / (drives > 0 ? drives : 1);
    const std::string one = writeMachine(folder, 1, n, v);
    const RunResult r = bestOf(3, one, {"/c0", "show", "J"});
    const RunResult d = runDiscovery(one);
    std::printf("  %6d %6d %10.3f %12llu %14.2f %4llu + %-3llu %3llu + %llu\n", n, v, r.seconds,
                r.counts.exchanges, n > 0 ? static_cast<double>(r.counts.exchanges) / n : 0.0,
                d.counts.accesses, r.counts.accesses - d.counts.accesses, d.counts.opens,
                r.counts.opens - d.counts.opens);
  }
  std::printf("  (accesses and opens: discovery's + the command's own)\n");
  if (std::getenv("BENCH_KEEP") != nullptr) {
    std::printf("machines kept in %s\n", folder.c_str());
  } else {
    std::filesystem::remove_all(folder);
  }
  return all.status == 0 ? 0 : 1;
}
