// The event log at length: "show events type=includedeleted" (every record, read forwards in
// batches of 128 and printed) and "show pdfailevents" into a CSV file (every drive record
// collected into one list, the media-error reports written) on logs of 5 000, 10 000 and
// 20 000 events, each a fresh program on a machine generated when it runs. The reference of
// the same run is "show eventloginfo" on the same machine: the program's start, discovery
// and one request. What a listing costs per event beyond the reference must stay flat as the
// log grows (linear), and the largest log must stay within its targets.
//
//   korb_events_bench [events]     (default 20000; the smaller logs are a quarter and a half)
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

// A media-error report of a drive of the built-in machine, every 100th event.
nlohmann::json mediaReport(uint32_t seq) {
  return {{"seq", seq},       {"time", 850000000 + seq}, {"code", 543}, {"class", 0},
          {"locale", 2},      {"arg_type", 51},
          {"args", "0a0001025658544156582d4844343030305300000000000057464b30413144330000090000"
                   "00070000030000010000000000000200000001"},
          {"text", "Media errors on drive 252:2 (device 10)"}};
}

std::string writeMachine(const std::string &folder, uint32_t events) {
  nlohmann::json machine = emu::defaultMachine();
  nlohmann::json &controller = (*emu::findPort(machine, emu::kDefaultRaidPort))["controller"];
  nlohmann::json entries = nlohmann::json::array();
  for (uint32_t seq = 100; seq <= events; seq += 100) entries.push_back(mediaReport(seq));
  controller["event_log"] = {{"newest", events}, {"oldest", 1},    {"clear", 1},
                             {"shutdown", 0},    {"boot", 1},      {"capacity", events},
                             {"entries", entries}};
  const std::string path = folder + "/events-" + std::to_string(events) + ".json";
  std::ofstream(path) << machine.dump(1);
  return path;
}

struct Line {
  const char *name;
  std::vector<std::string> words;
};

}  // namespace

int main(int argc, char **argv) {
  const uint32_t largest = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 20000;
  const std::string folder = bench::benchFolder();
  if (folder.empty()) return 1;

  const Line lines[] = {
      {"show events type=includedeleted", {"/c0", "show", "events", "type=includedeleted"}},
      {"show pdfailevents file=pd.csv", {"/c0", "show", "pdfailevents", "file=pd.csv"}},
  };
  int failures = 0;
  std::printf("%-34s %7s %9s %9s %9s %10s %11s %12s\n", "command", "events", "wall s", "ref s",
              "ratio", "peak MB", "exchanges", "us/event");
  for (uint32_t events : {largest / 4, largest / 2, largest}) {
    const std::string machine = writeMachine(folder, events);
    bench::runCommand(machine, {"/c0", "show", "eventloginfo"});  // warm the page cache
    const bench::RunResult reference = bench::bestOf(3, machine, {"/c0", "show", "eventloginfo"});
    for (const Line &line : lines) {
      std::filesystem::remove(folder + "/pd.csv");
      // Each run writes a new CSV file, so that each exports the whole log.
      bench::RunResult best;
      for (int i = 0; i < 3; ++i) {
        std::filesystem::remove(folder + "/pd.csv");
        bench::RunResult r = bench::runCommand(machine, line.words);
        if (i == 0 || r.seconds < best.seconds) best = r;
      }
      if (best.status != 0) ++failures;
      const double beyond = best.seconds - reference.seconds;
      std::printf("%-34s %7u %9.3f %9.3f %9.1f %10.1f %11llu %12.2f\n", line.name, events,
                  best.seconds, reference.seconds,
                  reference.seconds > 0 ? best.seconds / reference.seconds : 0.0,
                  best.peakKb / 1024.0, best.exchanges,
                  events > 0 ? 1e6 * (beyond > 0 ? beyond : 0) / events : 0.0);
    }
  }
  std::printf("(ref: show eventloginfo on the same machine; us/event: the listing's time beyond it)\n");
  bench::dropBenchFolder(folder);
  return failures == 0 ? 0 : 1;
}
