// What the host bus adapters' commands ask of the adapters and what they cost, in one run, on
// machines generated at run time: the built-in RAID controller and 1 or 8 IT or IR3 adapters,
// each with 8, 32 or 128 drives in 24-slot enclosures behind a cascade of expanders (the IR3
// adapters with one RAID 1 volume on their first two drives).
//
// For each command, run as a fresh child process with its output kept:
// - CPU time (the program itself, BENCH_KORBCLI, best of three) against the floor of the same
//   run: jq reading the state file (jq empty) and pretty-printing the command's output (jq .),
//   or, for the text summary of the built-in machine's RAID controller, `lsblk -J`;
// - the exchanges with the devices against the distinct requests among them (the RAID
//   controllers' frames with their addresses and statuses masked; the library's exchanges as
//   the bytes it sends, and its disk reads), the host-disk and SMP exchanges among them, and
//   the exchanges each added drive costs from 8 to 32 and from 32 to 128 drives an adapter;
// - the adapters' share of a RAID command's exchanges (`/c0 show` against `/c0 show VXONLY`);
// - the IT flash of a 64 MiB image: its peak memory beyond the adapter summary's and its CPU
//   time (both run as the others, without their request watch);
// - under callgrind (valgrind installed, BENCH_KORBCLI set): the instructions of the summary
//   and of `lsblk -J`, of each adapter command at 8, 32 and 128 drives, and of `/call show J`
//   on 8 RAID controllers of 240 drives and 64 virtual drives (the emulator's share of the
//   RAID wing).
//
// - the small adapter commands (`/c1 show`, `/c2 show`, `show`) on the built-in machine against
//   `lsblk -J`, each run in turn with it 21 times (the medians of the two CPU times and of the
//   pairs' ratios), with their instructions under callgrind;
//
// Targets (reported): CPU at most the floor (the RAID summary: 1.3 x lsblk -J); sends per distinct
// request at most 1.05; exchanges per added drive flat; the adapters' share below 25 %; the
// flash's peak at most the image + 16 MB. Exits 1 when a run of the program failed.
//
//   korb_library_economy_bench [filter]   (only the runs whose label contains the filter)
//   BENCH_REQUESTS=file appends the requests each run sent more than once to the file
//   (BENCH_REQUESTS_MIN=n: at least n times).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "emu/state.h"
#include "tests/support/adapter_machines.h"
#include "tests/support/fw_images.h"
#include "wire/mpi/codes.h"

namespace {

const int kSizes[] = {8, 32, 128};
const int kAdapterCount = 8;

using adapter_machines::Kind;
using adapter_machines::kindName;

// The built-in RAID controller and `count` adapters of the kind, `drives` drives each.
std::string writeAdapterMachine(const std::string &folder, Kind kind, int count, int drives) {
  const std::string path = folder + "/" + kindName(kind) + "-" + std::to_string(count) + "x" +
                           std::to_string(drives) + ".json";
  std::ofstream(path) << adapter_machines::machine(kind, count, drives).dump(1);
  return path;
}

// ---- one run ----

struct Counts {
  unsigned long long exchanges = 0;
  unsigned long long distinct = 0;
  unsigned long long hostDisk = 0;
  unsigned long long smp = 0;
};

using Run = bench::ChildRun<Counts>;

// The requests of the run sent more than once, appended to the file: a line with the command,
// then one line per request, its count and its key in hexadecimal (the device's path first).
void dumpRepeated(const char *file, const std::string &text) {
  FILE *out = std::fopen(file, "a");
  if (out == nullptr) return;
  std::fprintf(out, "# %s\n", text.c_str());
  const char *least = std::getenv("BENCH_REQUESTS_MIN");
  const unsigned minimum = least != nullptr ? static_cast<unsigned>(std::atoi(least)) : 2;
  for (const auto &entry : bench::requestsSeen()) {
    if (entry.second < minimum) continue;
    std::fprintf(out, "%u ", entry.second);
    for (unsigned char c : entry.first) std::fprintf(out, "%02x", c);
    std::fprintf(out, "\n");
  }
  std::fclose(out);
}

// The command in a child process, as a fresh program runs it, its requests counted; its
// output goes to `output`.
Run countedRun(const std::string &machine, const std::string &text, const std::string &output) {
  const auto watch = [] {
    emu::resetEmulatorStats();
    bench::watchRequests();
  };
  const auto count = [&text] {
    Counts counts;
    for (const auto &entry : bench::requestsSeen()) counts.exchanges += entry.second;
    counts.distinct = bench::requestsSeen().size();
    counts.hostDisk = bench::libraryWatch().hostDiskExchanges;
    const emu::EmulatorStats stats = emu::emulatorStats();
    for (const auto &entry : stats.bySmpFunction) counts.smp += entry.second;
    const auto smpPassThrough = stats.byMpiFunction.find(MPI_FUNCTION_SMP_PASSTHROUGH);
    if (smpPassThrough != stats.byMpiFunction.end()) counts.smp += smpPassThrough->second;
    if (const char *list = std::getenv("BENCH_REQUESTS")) dumpRepeated(list, text);
    return counts;
  };
  return bench::runInChild<Counts>(machine, text, output, watch, count);
}

struct Tools {
  std::string korbcli;
  std::string jq;
  std::string lsblk;
  std::string valgrind;
};

// The program's CPU seconds, best of three; negative when a run failed.
double programCpu(const Tools &tools, const std::string &machine, const std::string &text) {
  if (tools.korbcli.empty()) return -1;
  std::vector<std::string> words = {tools.korbcli};
  for (const std::string &w : bench::wordsOf(text)) words.push_back(w);
  return bench::bestProgram(3, words, machine);
}

double jqFloor(const Tools &tools, const std::string &machine, const std::string &output) {
  if (tools.jq.empty()) return -1;
  const double parse = bench::bestProgram(3, {tools.jq, "empty", machine}, machine);
  const double print = bench::bestProgram(3, {tools.jq, ".", output}, machine);
  return parse >= 0 && print >= 0 ? parse + print : -1;
}

const char *verdict(bool ok) { return ok ? "ok" : "MISS"; }

int g_failed = 0;
int g_misses = 0;

void noteRun(const Run &run) {
  if (run.status != 0) g_failed = 1;
}

void printHeader() {
  std::printf("%-28s %-10s %7s %7s %6s %9s %9s %6s %8s %8s %9s\n", "command", "machine", "CPU s",
              "floor s", "ratio", "exchanges", "distinct", "sends", "disk", "SMP", "per drive");
}

// One row: the command's CPU against its floor, its exchanges, and (given) the exchanges per
// added drive against the size before.
// A ratio given (above 0) stands for the one of the two times.
void printRow(const std::string &text, const std::string &machineLabel, double cpu, double floor,
              const Run &run, const char *perDrive, double given = 0) {
  const double ratio = given > 0 ? given : cpu > 0 && floor > 0 ? cpu / floor : 0;
  const double sends = run.counts.distinct > 0
                           ? static_cast<double>(run.counts.exchanges) / run.counts.distinct
                           : 0;
  const bool sendsOk = sends <= 1.05;
  if (!sendsOk) ++g_misses;
  std::printf("%-28s %-10s %7.3f %7.3f %6.2f %9llu %9llu %6.3f %8llu %8llu %9s %s%s\n", text.c_str(),
              machineLabel.c_str(), cpu, floor, ratio, run.counts.exchanges, run.counts.distinct,
              sends, run.counts.hostDisk, run.counts.smp, perDrive, sendsOk ? "" : "sends MISS",
              run.status == 0 ? "" : " (failed)");
}

bool wanted(const std::string &filter, const std::string &label) {
  return filter.empty() || label.find(filter) != std::string::npos;
}

// ---- the sections ----

// `/call show J` on the RAID controller and 8 adapters of the kind, 8 to 128 drives each.
void manyAdapters(const Tools &tools, const std::string &folder, const std::string &filter, Kind kind) {
  const std::string text = "/call show J";
  unsigned long long before = 0;
  int beforeSize = 0;
  std::vector<double> steps;
  for (int size : kSizes) {
    const std::string label = std::string(kindName(kind)) + " 8x" + std::to_string(size);
    if (!wanted(filter, label + " " + text)) continue;
    const std::string machine = writeAdapterMachine(folder, kind, kAdapterCount, size);
    const std::string output = folder + "/output.json";
    const Run run = countedRun(machine, text, output);
    noteRun(run);
    const double cpu = programCpu(tools, machine, text);
    const double floor = jqFloor(tools, machine, output);
    char perDrive[32] = "";
    if (beforeSize > 0) {
      const double step = (static_cast<double>(run.counts.exchanges) - static_cast<double>(before)) /
                          (kAdapterCount * (size - beforeSize));
      steps.push_back(step);
      std::snprintf(perDrive, sizeof perDrive, "%.1f", step);
    }
    printRow(text, label, cpu, floor, run, perDrive);
    if (cpu > 0 && floor > 0 && cpu > floor) ++g_misses;
    before = run.counts.exchanges;
    beforeSize = size;
  }
  if (steps.size() == 2) {
    const bool flat = steps[1] <= steps[0] * 1.1 + 0.5;
    if (!flat) ++g_misses;
    std::printf("  %s: exchanges per added drive %.1f then %.1f: %s\n", kindName(kind), steps[0], steps[1],
                flat ? "flat" : "GROWING");
  }
}

// The adapter's full report and every drive's on the RAID controller and one adapter of the
// kind, 8 to 128 drives; instructions per added drive under callgrind.
void oneAdapter(const Tools &tools, const std::string &folder, const std::string &filter, Kind kind) {
  for (const char *text : {"/c1 show all J", "/c1/eall/sall show all J"}) {
    unsigned long long before = 0, beforeInstructions = 0;
    int beforeSize = 0;
    std::vector<double> steps, instructionSteps;
    for (int size : kSizes) {
      const std::string label = std::string(kindName(kind)) + " 1x" + std::to_string(size);
      if (!wanted(filter, label + " " + text)) continue;
      const std::string machine = writeAdapterMachine(folder, kind, 1, size);
      const std::string output = folder + "/output.json";
      const Run run = countedRun(machine, text, output);
      noteRun(run);
      const double cpu = programCpu(tools, machine, text);
      const double floor = jqFloor(tools, machine, output);
      const unsigned long long instructions =
          bench::instructionsOf(tools.valgrind, tools.korbcli, machine, bench::wordsOf(text));
      char perDrive[32] = "";
      if (beforeSize > 0) {
        const double step = (static_cast<double>(run.counts.exchanges) - static_cast<double>(before)) /
                            (size - beforeSize);
        steps.push_back(step);
        std::snprintf(perDrive, sizeof perDrive, "%.1f", step);
        if (instructions > 0 && beforeInstructions > 0) {
          instructionSteps.push_back((static_cast<double>(instructions) -
                                      static_cast<double>(beforeInstructions)) /
                                     (size - beforeSize));
        }
      }
      printRow(text, label, cpu, floor, run, perDrive);
      if (instructions > 0) std::printf("  %42s %.1f M instructions\n", "", instructions / 1e6);
      if (cpu > 0 && floor > 0 && cpu > floor) ++g_misses;
      before = run.counts.exchanges;
      beforeInstructions = instructions;
      beforeSize = size;
    }
    if (steps.size() == 2) {
      const bool flat = steps[1] <= steps[0] * 1.1 + 0.5;
      if (!flat) ++g_misses;
      std::printf("  %s %s: exchanges per added drive %.1f then %.1f: %s", kindName(kind), text, steps[0],
                  steps[1], flat ? "flat" : "GROWING");
      if (instructionSteps.size() == 2) {
        std::printf("; instructions per added drive %.0fk then %.0fk", instructionSteps[0] / 1e3,
                    instructionSteps[1] / 1e3);
      }
      std::printf("\n");
    }
  }
}

// The RAID controller's summary on the built-in machine against lsblk -J, and the adapters'
// share of its exchanges.
void raidSummary(const Tools &tools, const std::string &folder, const std::string &filter) {
  const std::string text = "/c0 show";
  if (!wanted(filter, "default " + text)) return;
  const std::string machine = folder + "/default.json";
  std::ofstream(machine) << emu::defaultMachine().dump(1);
  const std::string output = folder + "/output.txt";
  const Run run = countedRun(machine, text, output);
  const Run alone = countedRun(machine, text + " VXONLY", output);
  noteRun(run);
  noteRun(alone);
  const double cpu = programCpu(tools, machine, text);
  const double lsblk = tools.lsblk.empty() ? -1 : bench::bestProgram(3, {tools.lsblk, "-J"}, machine);
  printRow(text, "default", cpu, lsblk, run, "");
  printRow(text + " VXONLY", "default", programCpu(tools, machine, text + " VXONLY"), lsblk, alone, "");
  const double share = run.counts.exchanges > 0
                           ? 1.0 - static_cast<double>(alone.counts.exchanges) / run.counts.exchanges
                           : 0;
  const bool cpuOk = cpu > 0 && lsblk > 0 && cpu <= 1.3 * lsblk;
  if (!cpuOk || share >= 0.25) ++g_misses;
  std::printf("  %s: %.2f x lsblk -J (%s); the adapters' share of its exchanges %.0f %% (%s)\n",
              text.c_str(), cpu > 0 && lsblk > 0 ? cpu / lsblk : 0.0, verdict(cpuOk), share * 100,
              verdict(share < 0.25));
  if (!tools.valgrind.empty() && !tools.korbcli.empty()) {
    const unsigned long long own =
        bench::instructionsOf(tools.valgrind, tools.korbcli, machine, bench::wordsOf(text));
    const unsigned long long ref =
        tools.lsblk.empty() ? 0 : bench::instructionsOf(tools.valgrind, tools.lsblk, machine, {"-J"});
    std::printf("  instructions: %s %.1f M, lsblk -J %.1f M\n", text.c_str(), own / 1e6, ref / 1e6);
  }
}

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A command and `lsblk -J` run in turn, so that the machine's drift under a shared load moves
// both alike: the medians of their CPU times and of the pairs' ratios (a pair with a failed
// run counts no ratio).
struct PairedCpu {
  double cpu = -1, reference = -1, ratio = 0;
};
constexpr int kCpuPairs = 21;

PairedCpu pairedWithLsblk(const Tools &tools, const std::string &machine, const std::string &text) {
  PairedCpu paired;
  if (tools.korbcli.empty() || tools.lsblk.empty()) return paired;
  std::vector<std::string> words = {tools.korbcli};
  for (const std::string &w : bench::wordsOf(text)) words.push_back(w);
  std::vector<double> own, reference, ratios;
  for (int i = 0; i < kCpuPairs; ++i) {
    const double a = bench::runProgram(words, machine);
    const double b = bench::runProgram({tools.lsblk, "-J"}, machine);
    if (a < 0 || b <= 0) continue;
    own.push_back(a);
    reference.push_back(b);
    ratios.push_back(a / b);
  }
  if (ratios.empty()) return paired;
  paired.cpu = median(own);
  paired.reference = median(reference);
  paired.ratio = median(ratios);
  return paired;
}

// The small adapter commands a user types most, on the built-in machine against lsblk -J in
// the same run: each adapter's summary (the IT adapter /c1, the IR3 adapter /c2) and the
// system summary, with their instructions under callgrind.
void smallCommands(const Tools &tools, const std::string &folder, const std::string &filter) {
  const std::string machine = folder + "/default.json";
  std::ofstream(machine) << emu::defaultMachine().dump(1);
  const std::string output = folder + "/output.txt";
  const unsigned long long reference =
      tools.lsblk.empty() ? 0 : bench::instructionsOf(tools.valgrind, tools.lsblk, machine, {"-J"});
  for (const char *text : {"/c1 show", "/c2 show", "show"}) {
    if (!wanted(filter, std::string("default ") + text)) continue;
    const Run run = countedRun(machine, text, output);
    noteRun(run);
    const PairedCpu cpu = pairedWithLsblk(tools, machine, text);
    printRow(text, "default", cpu.cpu, cpu.reference, run, "", cpu.ratio);
    const bool cpuOk = cpu.ratio > 0 && cpu.ratio <= 1;
    if (!cpuOk) ++g_misses;
    const unsigned long long own =
        bench::instructionsOf(tools.valgrind, tools.korbcli, machine, bench::wordsOf(text));
    std::printf("  %s: %.2f x lsblk -J, median of %d pairs (%s)", text, cpu.ratio, kCpuPairs,
                verdict(cpuOk));
    if (own > 0 && reference > 0) {
      std::printf("; instructions %.1f M, lsblk -J %.1f M (%.2f x)", own / 1e6, reference / 1e6,
                  static_cast<double>(own) / reference);
    }
    std::printf("\n");
  }
}

// The IT flash of a 64 MiB image: peak memory beyond the adapter summary's.
void itFlash(const std::string &folder, const std::string &filter) {
  if (!wanted(filter, "flash")) return;
  const uint32_t mib = 64;
  nlohmann::json machine = emu::defaultMachine();
  for (nlohmann::json &port : machine["ports"]) {
    // The firmware region is a quarter of the flash.
    if (port.contains("adapter")) port["adapter"]["flash_size"] = uint64_t{mib} << 22;
  }
  const std::string path = folder + "/it-flash.json";
  std::ofstream(path) << machine.dump(1);
  fw_images::FlashImageParts parts;
  parts.size = mib << 20;
  const std::string image = folder + "/fw.bin";
  fw_images::writeFile(image, fw_images::flashImage(parts));
  // Without the request watch of the other runs, which keeps what every request sent.
  const bench::RunResult reference = bench::runCommand(path, {"/c1", "show"});
  const bench::RunResult flash = bench::runCommand(path, {"/c1", "download", "file=" + image, "noreset"});
  if (reference.status != 0 || flash.status != 0) g_failed = 1;
  const double beyond = (flash.peakKb - reference.peakKb) / 1024.0;
  const bool ok = beyond <= mib + 16;
  if (!ok) ++g_misses;
  std::printf("  IT flash of a %u MiB image: peak %.1f MB, %.1f MB beyond the summary's (%s); CPU %.3f s; %llu exchanges\n",
              mib, flash.peakKb / 1024.0, beyond, verdict(ok), flash.cpuSeconds, flash.exchanges);
}

// The RAID wing's summary on its large machine, under callgrind.
void raidWing(const Tools &tools, const std::string &folder, const std::string &filter) {
  if (!wanted(filter, "raid 8x240") || tools.valgrind.empty() || tools.korbcli.empty()) return;
  const std::string machine = bench::writeMachine(folder, 8, 240, 64);
  const unsigned long long instructions =
      bench::instructionsOf(tools.valgrind, tools.korbcli, machine, {"/call", "show", "J"});
  std::printf("  /call show J, 8 RAID controllers x 240 drives x 64 VDs: %.1f M instructions\n",
              instructions / 1e6);
}

}  // namespace

int main(int argc, char **argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  Tools tools;
  if (const char *program = std::getenv("BENCH_KORBCLI")) {
    char resolved[PATH_MAX];
    if (::realpath(program, resolved) != nullptr) tools.korbcli = resolved;
  }
  const std::string folder = bench::benchFolder();
  if (folder.empty()) return 1;
  tools.jq = bench::onPath("jq");
  tools.lsblk = bench::onPath("lsblk");
  tools.valgrind = bench::onPath("valgrind");

  printHeader();
  raidSummary(tools, folder, filter);
  smallCommands(tools, folder, filter);
  for (Kind kind : {Kind::It, Kind::Ir3}) manyAdapters(tools, folder, filter, kind);
  for (Kind kind : {Kind::It, Kind::Ir3}) oneAdapter(tools, folder, filter, kind);
  itFlash(folder, filter);
  raidWing(tools, folder, filter);
  std::printf("\nfloor: jq empty on the state + jq . on the output (the summary: lsblk -J); sends: "
              "exchanges per distinct request;\ndisk, SMP: host-disk and SMP exchanges among them; "
              "per drive: exchanges per added drive from the size before\n");
  if (tools.korbcli.empty()) std::printf("(CPU and instructions need BENCH_KORBCLI naming the program)\n");
  std::printf("%d target%s missed\n", g_misses, g_misses == 1 ? "" : "s");
  bench::dropBenchFolder(folder);
  return g_failed;
}
