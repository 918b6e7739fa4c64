// The library adapters' discovery: "show J" on a machine of the built-in RAID controller and
// eight IT adapters (each copy of the library starts, finds its adapters and reads each one's
// record), beside "show VXONLY J" on the same machine in the same run (the RAID controller
// alone, the library left out) and "show J" with one IT adapter. Reported: wall and CPU time,
// the ratio to the reference, exchanges with the emulated devices and port opens. Target:
// "show J" with eight adapters under 0.3 s.
//
// Then the end of a run: the program itself (korbcli beside the bench's folder, or the path
// given) on the default machine under a pseudo-terminal, so that its output comes out line by
// line as on a console, and the time from its last output to its exit: "show" with the
// library's threads (the IR3 copy's enclosure monitor; and the IT copy's with ENCLOSUREPOLLING),
// beside "-v", which starts no library, in the same run. Target: "show" ends within 50 ms of
// its last output.
//
//   korb_library_discovery_bench [adapters [korbcli]]   (default 8)
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// One run of the program under a pseudo-terminal: the seconds from its last output to its exit,
// and of the whole run.
struct ExitTiming {
  double afterOutput = -1;
  double total = -1;
  int status = -1;
};

ExitTiming timeExit(const std::string &program, const std::string &machine, const std::string &folder,
                    const std::vector<std::string> &words) {
  std::fflush(stdout);
  ExitTiming t;
  int master = -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (child < 0) return t;
  if (child == 0) {
    if (::chdir(folder.c_str()) != 0) _exit(127);
    ::setenv("ARVOCLI_EMULATOR", machine.c_str(), 1);
    std::vector<std::string> args = {program};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  auto lastOutput = start;
  char buffer[4096];
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) break;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break; // the terminal's other side closed: the program is ending
    lastOutput = std::chrono::steady_clock::now();
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  ::close(master);
  t.afterOutput = std::chrono::duration<double>(end - lastOutput).count();
  t.total = std::chrono::duration<double>(end - start).count();
  t.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return t;
}

// Of `runs` runs: the longest time after the last output (the bound is what counts) and the
// shortest run in all.
ExitTiming exitOf(int runs, const std::string &program, const std::string &machine, const std::string &folder,
                  const std::vector<std::string> &words) {
  ExitTiming worst;
  for (int i = 0; i < runs; ++i) {
    const ExitTiming t = timeExit(program, machine, folder, words);
    if (t.status != 0) return t;
    if (i == 0 || t.afterOutput > worst.afterOutput) worst.afterOutput = t.afterOutput;
    if (i == 0 || t.total < worst.total) worst.total = t.total;
    worst.status = t.status;
  }
  return worst;
}

void reportExit(const char *what, const ExitTiming &t, const ExitTiming &reference) {
  std::printf("  %-46s %8.1f ms %8.1f ms %+8.1f ms %s\n", what, t.afterOutput * 1e3, t.total * 1e3,
              (t.afterOutput - reference.afterOutput) * 1e3, t.status == 0 ? "" : "(failed)");
}

// The program beside the bench's own folder (build/bench/.. holds korbcli).
std::string programBesideBench() {
  std::error_code e;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", e);
  return e ? std::string() : (self.parent_path().parent_path() / "korbcli").string();
}

}  // namespace

int main(int argc, char **argv) {
  const int adapters = argc > 1 ? std::atoi(argv[1]) : 8;
  // Before the bench's folder becomes the working directory.
  const std::string program = std::filesystem::absolute(argc > 2 ? argv[2] : programBesideBench()).string();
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

  const std::string defaultMachine = folder + "/default.json";
  const std::string polling = folder + "/polling";
  std::filesystem::create_directory(polling);
  std::ofstream(polling + "/tarnlibconfit.ini") << "ENCLOSUREPOLLING=300\n";
  const ExitTiming version = exitOf(9, program, defaultMachine, folder, {"-v"});
  const ExitTiming count = exitOf(9, program, defaultMachine, folder, {"show", "ctrlcount"});
  const ExitTiming show = exitOf(9, program, defaultMachine, folder, {"show"});
  const ExitTiming showPolling = exitOf(9, program, defaultMachine, polling, {"show"});
  std::printf("\n%-48s %11s %11s %11s\n", "end of a run (9 runs, default machine)", "after out.", "run",
              "vs ref.");
  reportExit("-v (ref: no library)", version, version);
  reportExit("show ctrlcount", count, version);
  reportExit("show (IR3 monitor)", show, version);
  reportExit("show, ENCLOSUREPOLLING=300 (IT, IR3 monitors)", showPolling, version);
  const bool inTime = show.afterOutput < 0.05 && showPolling.afterOutput < 0.05;
  std::printf("  show ends %s 50 ms after its last output\n", inTime ? "within" : "NOT within");
  bench::dropBenchFolder(folder);
  return reference.status == 0 && single.status == 0 && all.status == 0 && version.status == 0 &&
                 count.status == 0 && show.status == 0 && showPolling.status == 0
             ? 0
             : 1;
}
