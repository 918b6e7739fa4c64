// The controller summary on a large emulated machine: "/call show J" over RAID controllers
// with many drives and virtual drives. Each run is a child process (a fresh program, as an
// administrator's run is); the parent reports its wall time, CPU time, peak memory, exit
// status and the firmware exchanges it made beside the distinct ones among them, the CPU
// time jq needs in the same run to read the state file and to print the command's output,
// and for one controller at several drive counts the same figures and the instructions per
// drive (under valgrind's callgrind, when it is installed and BENCH_KORBCLI names the
// program), so that the cost per drive can be seen to stay flat. It also gives the run's
// accesses to the machine's state and its port opens, discovery's apart (discovery probes
// 250 ports, each an open attempt; one the machine lacks is answered without the lock while
// the state file is unchanged, which the run counts apart). It exits 1 when a run of the
// program did not exit 0.
//
//   korb_summary_bench [controllers] [drives] [vds]     (default 8 240 64)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include "access/controller_id.h"
#include "access/dp_params.h"
#include "access/vki_data_provider.h"
#include "access/windows_controller_mgmt.h"
#include "bench/bench_support.h"
#include "cli/ct_main.h"
#include "emu/default_machine.h"
#include "emu/emulator.h"
#include "emu/machine.h"
#include "emu/state.h"
#include "wire/vki/frame.h"

using bench::bestProgram;
using bench::onPath;
using bench::runProgram;

namespace {

// What the child counted, sent back through a pipe.
struct Counts {
  unsigned long long exchanges = 0;
  unsigned long long distinct = 0;  // distinct requests and answers
  unsigned long long accesses = 0;  // state accesses of the whole run
  unsigned long long unlocked = 0;  // questions answered without the lock (missing ports)
  unsigned long long opens = 0;     // successful port opens of the whole run
  unsigned long long reads = 0;     // state file reads
  unsigned long long saves = 0;     // state file writes
};

struct RunResult {
  double seconds = 0;
  double cpuSeconds = 0;
  long peakKb = 0;
  Counts counts;
  int status = -1;
};

// The exchanges of one run and the distinct ones among them: the port, the request as its
// frame carries it (without the buffer address, which differs from request to request) and
// the answer the caller's buffer received.
std::unordered_set<std::string> &answersSeen() {
  static std::unordered_set<std::string> seen;
  return seen;
}

void noteExchange(const VkiDpParams &request, uint32_t status) {
  std::string key;
  if (WindowsCtrlId *id = dynamic_cast<WindowsCtrlId *>(request.getCtrlId())) {
    id->getDevicePath(key);
  }
  uint8_t frame[VkiFrame::kSize];
  std::memcpy(frame, request.getFrame()->getBuffer(), sizeof frame);
  if (frame[vki_wire::kFrameCmd] == VKI_FRAME_DCMD) {
    std::memset(frame + vki_wire::kDcmdSgAddress, 0, 8);
  }
  key.append(reinterpret_cast<const char *>(frame), sizeof frame);
  key.append(reinterpret_cast<const char *>(&status), sizeof status);
  const uint32_t length = request.getDataLength();
  if ((request.getFlags() & vki_wire::kFlagFromDevice) != 0 && request.getDataBuffer() != nullptr &&
      length <= request.getDataCapacity()) {
    key.append(static_cast<const char *>(request.getDataBuffer()), length);
  }
  answersSeen().insert(key);
}

Counts countsNow() {
  Counts c;
  c.exchanges = emu::emulatorStats().exchanges;
  c.distinct = answersSeen().size();
  c.opens = emu::emulatorStats().opens;
  const emu::StateStats s = emu::stateStats();
  c.accesses = s.accesses;
  c.unlocked = s.unlocked;
  c.reads = s.reads;
  c.saves = s.saves;
  return c;
}

// Runs body (which answers an exit status) in a child process on the machine, its output to
// `output`, and answers what the child counted.
template <class Body>
RunResult runChild(const std::string &machine, const char *output, Body body) {
  int pipeEnds[2];
  RunResult result;
  if (::pipe(pipeEnds) != 0) return result;
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    if (std::freopen(output, "w", stdout) == nullptr) _exit(2);
    ::setenv("ARVOCLI_EMULATOR", machine.c_str(), 1);
    emu::resetEmulatorStats();
    setVkiExchangeObserver(noteExchange);
    const int exitStatus = body();
    const Counts counts = countsNow();
    std::fflush(stdout);
    if (::write(pipeEnds[1], &counts, sizeof counts) != sizeof counts) _exit(2);
    // The status the program itself would exit with.
    _exit(static_cast<unsigned>(exitStatus) & 0xFFu);
  }
  ::close(pipeEnds[1]);
  int status = 0;
  struct rusage usage = {};
  ::wait4(child, &status, 0, &usage);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peakKb = usage.ru_maxrss;
  result.cpuSeconds = bench::cpuSecondsOf(usage);
  if (::read(pipeEnds[0], &result.counts, sizeof result.counts) != sizeof result.counts) {
    result.counts = Counts();
  }
  ::close(pipeEnds[0]);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// One command, as a fresh program runs it; its output goes to `output`.
RunResult runCommand(const std::string &machine, const std::vector<std::string> &words,
                     const char *output = "/dev/null") {
  return runChild(machine, output, [&] {
    std::vector<std::string> args = {"korbcli"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return bench::runProgramMain(static_cast<int>(args.size()), argv.data());
  });
}

// Discovery alone: what every command spends before it reaches a controller.
RunResult runDiscovery(const std::string &machine) {
  return runChild(machine, "/dev/null", [] {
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
  std::printf("  without the lock     %8llu (discovery %llu, then %llu for %d controllers)\n",
              c.unlocked, d.unlocked, c.unlocked - d.unlocked, controllers);
  std::printf("  port opens           %8llu (discovery %llu, then %llu for %d controllers)\n",
              c.opens, d.opens, c.opens - d.opens, controllers);
  std::printf("  state file reads     %8llu, writes %llu\n", c.reads, c.saves);
}

// The best of a few runs, figure by figure: the machine's noise only ever adds time.
RunResult bestOf(int runs, const std::string &machine, const std::vector<std::string> &words) {
  RunResult best;
  for (int i = 0; i < runs; ++i) {
    RunResult r = runCommand(machine, words);
    if (i == 0) {
      best = r;
      continue;
    }
    best.seconds = std::min(best.seconds, r.seconds);
    best.cpuSeconds = std::min(best.cpuSeconds, r.cpuSeconds);
    best.peakKb = std::min(best.peakKb, r.peakKb);
    if (r.status != 0) best.status = r.status;
  }
  return best;
}

// Instructions of one run of the program under callgrind; 0 without valgrind.
unsigned long long instructionsOf(const std::string &valgrind, const std::string &korbcli,
                                  const std::string &machine) {
  if (valgrind.empty() || korbcli.empty()) return 0;
  std::string errors;
  runProgram({valgrind, "--tool=callgrind", "--callgrind-out-file=/dev/null", korbcli, "/c0",
              "show", "J"},
             machine, &errors);
  const size_t at = errors.find("Collected : ");
  return at == std::string::npos ? 0 : std::strtoull(errors.c_str() + at + 12, nullptr, 10);
}

}  // namespace

int main(int argc, char **argv) {
  const int controllers = argc > 1 ? std::atoi(argv[1]) : 8;
  const int drives = argc > 2 ? std::atoi(argv[2]) : 240;
  const int vds = argc > 3 ? std::atoi(argv[3]) : 64;
  // The program itself, for the instruction counts (they need a process of its own).
  const char *program = std::getenv("BENCH_KORBCLI");
  std::string korbcli;
  if (program != nullptr) {
    char resolved[PATH_MAX];
    if (::realpath(program, resolved) != nullptr) korbcli = resolved;
  }
  std::string folder = std::filesystem::temp_directory_path().string() + "/korb-bench-XXXXXX";
  if (::mkdtemp(&folder[0]) == nullptr) return 1;
  ::setenv("ARVOCLI_EMULATOR_FAST_CLOCK", "1", 1);
  ::setenv("HOME", folder.c_str(), 1);
  if (::chdir(folder.c_str()) != 0) return 1;
  int failed = 0;

  const std::string large = bench::writeMachine(folder, controllers, drives, vds);
  // The first run writes nothing back; warm the page cache once, and keep its output for
  // the reference.
  const std::string output = folder + "/call-show.json";
  const RunResult kept = runCommand(large, {"/call", "show", "J"}, output.c_str());
  const RunResult all = bestOf(3, large, {"/call", "show", "J"});
  if (kept.status != 0 || all.status != 0) failed = 1;
  std::printf("/call show J, %d controllers x %d drives x %d VDs (exit status %d)\n", controllers,
              drives, vds, all.status);
  std::printf("  wall time            %8.3f s\n", all.seconds);
  std::printf("  CPU time             %8.3f s\n", all.cpuSeconds);
  std::printf("  peak memory          %8.1f MB\n", all.peakKb / 1024.0);
  const unsigned long long per = controllers > 0 ? all.counts.exchanges / controllers : 0;
  const unsigned long long distinctPer = controllers > 0 ? all.counts.distinct / controllers : 0;
  std::printf("  firmware exchanges   %8llu (%llu per controller, %llu distinct: %.2f x)\n",
              all.counts.exchanges, per, distinctPer,
              distinctPer > 0 ? static_cast<double>(per) / distinctPer : 0.0);
  printCounts(all, runDiscovery(large), controllers);

  // The reference, in the same run: jq reading the state file and printing the output.
  const std::string jq = onPath("jq");
  if (jq.empty()) {
    std::printf("  reference: jq not found\n");
  } else {
    const double parse = bestProgram(3, {jq, "empty", large}, large);
    const double print = bestProgram(3, {jq, ".", output}, large);
    if (parse < 0 || print < 0) {
      std::printf("  reference: jq failed\n");
    } else {
      std::printf("  jq: parse the state %.3f s + print the output %.3f s = %.3f s; "
                  "CPU ratio %.2f\n",
                  parse, print, parse + print, all.cpuSeconds / (parse + print));
    }
  }

  const std::string valgrind = onPath("valgrind");
  std::printf("one controller, /c0 show J, by drive count:\n");
  std::printf("  %6s %6s %8s %10s %9s %9s %14s %10s %8s\n", "drives", "VDs", "wall s", "CPU s",
              "exch.", "distinct", "instr./drive", "accesses", "opens");
  for (int n : {drives / 4, drives / 2, drives}) {
    const int v = vds * n / (drives > 0 ? drives : 1);
    const std::string one = bench::writeMachine(folder, 1, n, v);
    const RunResult r = bestOf(3, one, {"/c0", "show", "J"});
    if (r.status != 0) failed = 1;
    const unsigned long long instructions = instructionsOf(valgrind, korbcli, one);
    const RunResult d = runDiscovery(one);
    std::printf("  %6d %6d %8.3f %10.3f %9llu %9llu ", n, v, r.seconds, r.cpuSeconds,
                r.counts.exchanges, r.counts.distinct);
    if (instructions != 0 && n > 0) {
      std::printf("%14.0f", static_cast<double>(instructions) / n);
    } else {
      std::printf("%14s", "-");
    }
    std::printf(" %4llu + %-3llu %3llu + %llu\n", d.counts.accesses,
                r.counts.accesses - d.counts.accesses, d.counts.opens,
                r.counts.opens - d.counts.opens);
  }
  std::printf("  (accesses and opens: discovery's + the command's own; the ports found missing\n"
              "   without the lock are not accesses)\n");
  if (korbcli.empty() || valgrind.empty()) {
    std::printf("  (instructions need valgrind and BENCH_KORBCLI naming the program)\n");
  }
  if (std::getenv("BENCH_KEEP") != nullptr) {
    std::printf("machines kept in %s\n", folder.c_str());
  } else {
    std::filesystem::remove_all(folder);
  }
  return failed;
}
