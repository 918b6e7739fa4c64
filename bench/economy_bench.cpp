// What each command asks of the controllers and what it costs, for a fixed list of commands
// (the reports of every object, the event listings, the full text report, the system views
// and help) in one run on one generated machine: 8 RAID controllers of 240 drives and 64
// RAID 5 virtual drives, the first with a full event ring of 65 536 events.
//
// For each command, run as a fresh child process with its output in a file:
// - CPU time against the reference of the same run: jq reading the state file (jq empty)
//   plus printing the command's output, jq . for JSON and a plain sed copy for text;
// - the firmware exchanges against the distinct requests among them (a request is its port,
//   its frame with every buffer address, the frame's own address and the status bytes
//   masked, and the data it sends), and the opens of the host's disks;
// - under valgrind's callgrind (when it is installed and BENCH_KORBCLI names the program),
//   the instructions on one controller of 60, 120 and 240 drives (16, 32 and 64 VDs), and
//   what each added object (drive or VD) costs from one size to the next: for a cost that
//   is linear in the objects the two steps agree.
//
// Targets (reported, never timed tests): exchanges / distinct at most 1.02; the two steps'
// instructions per object within 15 %; the event listing on the full ring within the
// reference. Exits 1 when a run of the program did not exit with its expected status.
//
//   korb_economy_bench [filter]     (only the commands whose text contains the filter)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "access/controller_id.h"
#include "access/dp_params.h"
#include "access/vki_data_provider.h"
#include "access/vki_requests.h"
#include "bench/bench_support.h"
#include "cli/ct_main.h"
#include "emu/emulator.h"
#include "emu/host/disk_device.h"
#include "wire/vki/frame.h"

namespace {

using namespace vki_wire;

const int kControllers = 8;
const int kDrives = 240;
const int kVds = 64;
const uint32_t kRingEvents = 65536;

struct Command {
  std::string text;
  bool json;       // its output is JSON (else text)
  bool perObject;  // its cost follows the drives and VDs (measured at three sizes)
};

const Command kCommands[] = {
    {"show", false, true},
    {"show all J", true, true},
    {"/call show J", true, true},
    {"/call show all J", true, true},
    {"/c0 show J", true, true},
    {"/c0 show all J", true, true},
    {"/c0 show alilog", false, true},
    {"/c0/vall show J", true, true},
    {"/c0/vall show all J", true, true},
    {"/c0/dall show J", true, true},
    {"/c0/dall show all J", true, true},
    {"/c0/eall/sall show J", true, true},
    {"/c0/eall/sall show all J", true, true},
    {"/c0/eall show all J", true, true},
    {"/c0/fall show all J", true, true},
    {"/c0 show energypack J", true, false},
    {"/c0 show events", false, false},
    {"/c0 show events type=latest=1000", false, false},
    {"/c0 show eventloginfo J", true, false},
    {"help", false, false},
};

using bench::wordsOf;

// ---- distinct requests ----

using bench::requestsSeen;

// The requests sent at least `least` times, on standard error (BENCH_REQUESTS set; "all"
// lists every request, anything else those sent more than once): the device path,
// the frame command, then the opcode and mailbox (DCMD) or the CDB (SCSI), and the count.
void listRepeatedRequests(unsigned least) {
  for (const auto &entry : requestsSeen()) {
    if (entry.second < least) continue;
    const std::string &key = entry.first;
    std::string path = key.substr(0, key.find(':') + 1);
    const uint8_t *frame = reinterpret_cast<const uint8_t *>(key.data()) + path.size();
    if (key.size() < path.size() + VkiFrame::kSize) continue;
    std::fprintf(stderr, "  %ux %s frame %u", entry.second, path.c_str(), frame[kFrameCmd]);
    if (frame[kFrameCmd] == VKI_FRAME_DCMD) {
      uint32_t opcode = 0, mailbox = 0, length = 0;
      std::memcpy(&opcode, frame + kDcmdOpcode, 4);
      std::memcpy(&mailbox, frame + kDcmdMailbox, 4);
      std::memcpy(&length, frame + kDcmdSgLength, 4);
      std::fprintf(stderr, " opcode 0x%08X mailbox 0x%08X length %u", opcode, mailbox, length);
    } else {
      std::fprintf(stderr, " target %u cdb", frame[kDcdbTarget]);
      for (int i = 0; i < 6; ++i) std::fprintf(stderr, " %02X", frame[kDcdbCdb + i]);
    }
    std::fprintf(stderr, "\n");
  }
}

// ---- one run ----

struct Counts {
  unsigned long long exchanges = 0;
  unsigned long long distinct = 0;
  unsigned long long diskOpens = 0;
  unsigned long long diskExchanges = 0;
};

using Run = bench::ChildRun<Counts>;

// The command in a child process, as a fresh program runs it; its output goes to `output`.
Run runCommand(const std::string &machine, const std::string &text, const std::string &output) {
  const auto watch = [] {
    emu::resetEmulatorStats();
    emu::resetHostDiskStats();
    setVkiExchangeObserver(bench::noteVkiRequest);
  };
  const auto count = [] {
    Counts counts;
    for (const auto &entry : requestsSeen()) counts.exchanges += entry.second;
    counts.distinct = requestsSeen().size();
    counts.diskOpens = emu::hostDiskStats().opens;
    counts.diskExchanges = emu::hostDiskStats().exchanges;
    if (const char *list = std::getenv("BENCH_REQUESTS")) {
      listRepeatedRequests(std::strcmp(list, "all") == 0 ? 1 : 2);
    }
    return counts;
  };
  return bench::runInChild<Counts>(machine, text, output, watch, count);
}

// ---- other programs ----

using bench::onPath;
using bench::runProgram;

double bestProgram(const std::vector<std::string> &words, const std::string &machine) {
  return bench::bestProgram(3, words, machine);
}

unsigned long long instructionsOf(const std::string &valgrind, const std::string &korbcli,
                                  const std::string &machine, const std::string &text) {
  return bench::instructionsOf(valgrind, korbcli, machine, wordsOf(text));
}

// ---- machines ----

// The first controller's event log: a full ring of `events`, oldest 1 (the records
// themselves are made up by the emulated firmware).
std::string withFullRing(const std::string &path, uint32_t events) {
  nlohmann::json machine = nlohmann::json::parse(std::ifstream(path));
  machine["ports"][0]["controller"]["event_log"] = {
      {"newest", events}, {"oldest", 1},   {"clear", 1},
      {"shutdown", 0},    {"boot", 1},     {"capacity", events}};
  std::ofstream(path) << machine.dump(1);
  return path;
}

const char *verdict(bool ok) { return ok ? "ok" : "MISS"; }

}  // namespace

int main(int argc, char **argv) {
  const std::string filter = argc > 1 ? argv[1] : "";
  const char *program = std::getenv("BENCH_KORBCLI");
  std::string korbcli;
  if (program != nullptr) {
    char resolved[PATH_MAX];
    if (::realpath(program, resolved) != nullptr) korbcli = resolved;
  }
  const std::string folder = bench::benchFolder();
  if (folder.empty()) return 1;
  const std::string jq = onPath("jq");
  const std::string sed = onPath("sed");
  const std::string valgrind = onPath("valgrind");

  const std::string large =
      withFullRing(bench::writeMachine(folder, kControllers, kDrives, kVds), kRingEvents);
  std::vector<std::string> sized;
  for (int n : {kDrives / 4, kDrives / 2, kDrives}) {
    sized.push_back(bench::writeMachine(folder, 1, n, kVds * n / kDrives));
  }
  const double parse = jq.empty() ? -1 : bestProgram({jq, "empty", large}, large);
  runCommand(large, "/c0 show J", "/dev/null");  // warms the page cache

  std::printf("%d controllers x %d drives x %d VDs, %u events on /c0; jq empty on the state: "
              "%.3f s\n\n", kControllers, kDrives, kVds, kRingEvents, parse);
  std::printf("%-34s %8s %8s %6s %9s %9s %6s %7s  %s\n", "command", "CPU s", "ref. s", "ratio",
              "exchanges", "distinct", "ratio", "disks", "instructions per object");
  int failed = 0;
  int misses = 0;
  for (const Command &c : kCommands) {
    if (!filter.empty() && c.text.find(filter) == std::string::npos) continue;
    const std::string output = folder + "/output.txt";
    Run best;
    for (int i = 0; i < 3; ++i) {
      const Run r = runCommand(large, c.text, output);
      if (i == 0 || r.cpu < best.cpu) best = r;
      if (r.status != 0) failed = 1;
    }
    // The reference: read the state and print the output.
    double print = -1;
    if (c.json && !jq.empty()) print = bestProgram({jq, ".", output}, large);
    if (!c.json && !sed.empty()) print = bestProgram({sed, "-n", "p", output}, large);
    const double reference = parse >= 0 && print >= 0 ? parse + print : -1;
    const double cpuRatio = reference > 0 ? best.cpu / reference : 0;
    const double requestRatio =
        best.counts.distinct > 0 ? static_cast<double>(best.counts.exchanges) / best.counts.distinct
                                 : 0;
    const bool requestsOk = requestRatio <= 1.02;
    std::printf("%-34s %8.3f %8.3f %6.2f %9llu %9llu %6.3f %7llu ", c.text.c_str(), best.cpu,
                reference, cpuRatio, best.counts.exchanges, best.counts.distinct, requestRatio,
                best.counts.diskOpens);
    bool linear = true;
    if (c.perObject && !valgrind.empty() && !korbcli.empty()) {
      unsigned long long at[3];
      for (int i = 0; i < 3; ++i) at[i] = instructionsOf(valgrind, korbcli, sized[i], c.text);
      // Objects: drives and VDs together (they grow together).
      const int objects[3] = {kDrives / 4 + kVds / 4, kDrives / 2 + kVds / 2, kDrives + kVds};
      const double first = static_cast<double>(at[1] - at[0]) / (objects[1] - objects[0]);
      const double second = static_cast<double>(at[2] - at[1]) / (objects[2] - objects[1]);
      linear = at[0] != 0 && at[1] > at[0] && at[2] > at[1] && second <= first * 1.15 &&
               first <= second * 1.15;
      std::printf(" %7.0fk %7.0fk %s", first / 1000, second / 1000, verdict(linear));
    }
    const bool events = c.text == "/c0 show events";
    if (events) std::printf(" (CPU %s)", verdict(cpuRatio > 0 && cpuRatio <= 1.0));
    std::printf(" %s%s\n", requestsOk ? "" : "requests ", requestsOk ? "" : verdict(false));
    if (!requestsOk || !linear || (events && !(cpuRatio > 0 && cpuRatio <= 1.0))) ++misses;
    if (best.status != 0) std::printf("  (exit status %d)\n", best.status);
  }
  std::printf("\nref.: jq empty on the state + jq . (JSON) or sed -n p (text) on the output; "
              "disks: opens of the host's disks;\ninstructions per object: callgrind, one "
              "controller, from 60 to 120 drives (16 to 32 VDs) and from 120 to 240 (32 to 64)\n");
  if (valgrind.empty() || korbcli.empty()) {
    std::printf("(instructions need valgrind and BENCH_KORBCLI naming the program)\n");
  }
  std::printf("%d target%s missed\n", misses, misses == 1 ? "" : "s");
  bench::dropBenchFolder(folder);
  return failed;
}
