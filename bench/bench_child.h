// Runs of the program as fresh child processes for the benchmarks: each child runs a body (a
// whole command, as an administrator's run is) on a machine's state file with its output
// thrown away; the parent gets its wall time, CPU time and peak memory and what the child
// counted (firmware exchanges, state accesses, port opens, state reads and writes).
//
//   bench::RunResult r = bench::runCommand(machinePath, {"/c0", "show", "J"});
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/ct_main.h"
#include "emu/emulator.h"
#include "emu/state.h"

namespace bench {

// What the child counted, sent back through a pipe.
struct Counts {
  unsigned long long exchanges = 0;
  unsigned long long accesses = 0;      // state accesses of the whole run
  unsigned long long opens = 0;         // successful port opens of the whole run
  unsigned long long reads = 0;         // state file reads
  unsigned long long saves = 0;         // state file writes
};

struct RunResult {
  double seconds = 0;
  double cpuSeconds = 0;
  long peakKb = 0;
  Counts counts;
  int status = -1;
};

inline Counts countsNow() {
  Counts c;
  c.exchanges = emu::emulatorStats().exchanges;
  c.opens = emu::emulatorStats().opens;
  const emu::StateStats s = emu::stateStats();
  c.accesses = s.accesses;
  c.reads = s.reads;
  c.saves = s.saves;
  return c;
}

// Runs body (answering an exit status) in a child process on the machine, its output going to
// /dev/null, and answers what the child counted and the status.
template <class Body>
RunResult runChild(const std::string &machine, Body body) {
  int pipeEnds[2];
  RunResult result;
  if (::pipe(pipeEnds) != 0) return result;
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::freopen("/dev/null", "w", stdout);
    ::setenv("ARVOCLI_EMULATOR", machine.c_str(), 1);
    emu::resetEmulatorStats();
    const int code = body();
    const Counts counts = countsNow();
    if (::write(pipeEnds[1], &counts, sizeof counts) != sizeof counts) _exit(2);
    std::fflush(stdout);
    _exit(code);
  }
  ::close(pipeEnds[1]);
  int status = 0;
  struct rusage usage = {};
  ::wait4(child, &status, 0, &usage);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peakKb = usage.ru_maxrss;
  result.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                      (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (::read(pipeEnds[0], &result.counts, sizeof result.counts) != sizeof result.counts) {
    result.counts = Counts();
  }
  ::close(pipeEnds[0]);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// One command, as a fresh program runs it.
inline RunResult runCommand(const std::string &machine, const std::vector<std::string> &words) {
  return runChild(machine, [&] {
    std::vector<std::string> args = {"korbcli"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return CtMain::main(static_cast<int>(args.size()), argv.data());
  });
}

}  // namespace bench
