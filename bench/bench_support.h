// What the benchmarks over large emulated machines share: the machine generated at run time
// (RAID controllers of the built-in kind with many drives in 24-slot enclosures and RAID 5
// virtual drives on three-drive arrays) and one command run as a fresh child process, with
// its wall and CPU time, peak memory, device opens and firmware exchanges (in all, by opcode
// and by SMP function).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "access/controller_id.h"
#include "access/dp_params.h"
#include "access/vki_data_provider.h"
#include "access/vki_requests.h"
#include "cli/ct_main.h"
#include "emu/default_machine.h"
#include "emu/emulator.h"
#include "emu/machine.h"
#include "tarnlib/os_seam.h"
#include "wire/vki/frame.h"

namespace bench {

// The program's entry point, as the benchmarks call it: in the benchmarks' one program a macro
// renames each benchmark's `main` (bench/CMakeLists.txt), and with it any `CtMain::main` after it.
inline int runProgramMain(int argc, char **argv) { return CtMain::main(argc, argv); }


const int kSlotsPerEnclosure = 24;
const int kDrivesPerArray = 3;

// One RAID controller of the built-in kind with `drives` drives in enclosures of 24 slots and
// `vds` RAID 5 virtual drives, one per array of three drives; the other drives stay
// unconfigured.
inline nlohmann::json controllerWith(const nlohmann::json &model, int drives, int vds) {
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

inline std::string writeMachine(const std::string &folder, int controllers, int drives, int vds) {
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

struct RunResult {
  double seconds = 0;
  double cpuSeconds = 0;
  long peakKb = 0;
  unsigned long long exchanges = 0;
  unsigned long long opens = 0; // device opens, discovery's probes among them
  // DCMD opcode or driver command code -> exchanges.
  std::map<uint32_t, uint64_t> byOpcode;
  // SMP function -> exchanges.
  std::map<uint32_t, uint64_t> bySmpFunction;
  int status = -1;
};

// Marks the SMP counts among the child's (key, count) pairs.
const uint64_t kSmpKey = uint64_t(1) << 40;

// Runs one command in a child process on the machine; its output goes to /dev/null.
inline RunResult runCommand(const std::string &machine, const std::vector<std::string> &words) {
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
    std::vector<std::string> args = {"korbcli"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    emu::resetEmulatorStats();
    const int exitStatus = runProgramMain(static_cast<int>(args.size()), argv.data());
    const emu::EmulatorStats stats = emu::emulatorStats();
    const unsigned long long counts[2] = {stats.exchanges, stats.opens};
    bool written = ::write(pipeEnds[1], counts, sizeof counts) == sizeof counts;
    for (const auto &entry : stats.byOpcode) {
      const uint64_t pair[2] = {entry.first, entry.second};
      written = written && ::write(pipeEnds[1], pair, sizeof pair) == sizeof pair;
    }
    for (const auto &entry : stats.bySmpFunction) {
      const uint64_t pair[2] = {kSmpKey | entry.first, entry.second};
      written = written && ::write(pipeEnds[1], pair, sizeof pair) == sizeof pair;
    }
    std::fflush(stdout);
    _exit(written ? (exitStatus & 0xFF) : 254);
  }
  ::close(pipeEnds[1]);
  int status = 0;
  struct rusage usage = {};
  ::wait4(child, &status, 0, &usage);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peakKb = usage.ru_maxrss;
  result.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                      (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  unsigned long long counts[2] = {};
  if (::read(pipeEnds[0], counts, sizeof counts) == sizeof counts) {
    result.exchanges = counts[0];
    result.opens = counts[1];
  }
  uint64_t pair[2];
  while (::read(pipeEnds[0], pair, sizeof pair) == sizeof pair) {
    auto &counts = (pair[0] & kSmpKey) != 0 ? result.bySmpFunction : result.byOpcode;
    counts[static_cast<uint32_t>(pair[0])] = pair[1];
  }
  ::close(pipeEnds[0]);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The best of a few runs: the machine's noise only ever adds time.
inline RunResult bestOf(int runs, const std::string &machine, const std::vector<std::string> &words) {
  RunResult best;
  for (int i = 0; i < runs; ++i) {
    RunResult r = runCommand(machine, words);
    if (i == 0 || r.seconds < best.seconds) best = r;
  }
  return best;
}

// The CPU seconds (user and system) of a finished child.
inline double cpuSecondsOf(const struct rusage &usage) {
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The program at `path` found on PATH (for a bare name); empty when there is none.
inline std::string onPath(const std::string &name) {
  const char *path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  size_t from = 0;
  while (from <= dirs.size()) {
    size_t to = dirs.find(':', from);
    if (to == std::string::npos) to = dirs.size();
    const std::string candidate = dirs.substr(from, to - from) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    from = to + 1;
  }
  return std::string();
}

// Runs a program (no shell) with its output to /dev/null and its standard error to
// `errors` (null: /dev/null): its CPU seconds, or a negative value when it failed.
inline double runProgram(const std::vector<std::string> &words, const std::string &machine,
                  std::string *errors = nullptr) {
  const std::string errorFile = errors != nullptr ? machine + ".stderr" : "/dev/null";
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    if (std::freopen(errorFile.c_str(), "w", stderr) == nullptr) _exit(127);
    ::setenv("ARVOCLI_EMULATOR", machine.c_str(), 1);
    std::vector<std::string> args = words;
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage = {};
  ::wait4(child, &status, 0, &usage);
  if (errors != nullptr) {
    std::ifstream in(errorFile);
    errors->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? cpuSecondsOf(usage) : -1;
}

inline double bestProgram(int runs, const std::vector<std::string> &words, const std::string &machine) {
  double best = -1;
  for (int i = 0; i < runs; ++i) {
    const double cpu = runProgram(words, machine);
    if (cpu >= 0 && (best < 0 || cpu < best)) best = cpu;
  }
  return best;
}

// A fresh temporary folder for the run's machines, made the working directory and HOME, with
// the emulated clock fast; empty when it cannot be made.
inline std::string benchFolder() {
  std::string folder = std::filesystem::temp_directory_path().string() + "/korb-bench-XXXXXX";
  if (::mkdtemp(&folder[0]) == nullptr) return std::string();
  ::setenv("ARVOCLI_EMULATOR_FAST_CLOCK", "1", 1);
  ::setenv("HOME", folder.c_str(), 1);
  if (::chdir(folder.c_str()) != 0) return std::string();
  return folder;
}

// The words of a command text (split at blanks).
inline std::vector<std::string> wordsOf(const std::string &text) {
  std::vector<std::string> words;
  size_t from = 0;
  while (from < text.size()) {
    size_t to = text.find(' ', from);
    if (to == std::string::npos) to = text.size();
    if (to > from) words.push_back(text.substr(from, to - from));
    from = to + 1;
  }
  return words;
}

// Instructions of one run of `program` with `words` under callgrind; 0 when they cannot be had.
inline unsigned long long instructionsOf(const std::string &valgrind, const std::string &program,
                                         const std::string &machine,
                                         const std::vector<std::string> &words) {
  if (valgrind.empty() || program.empty()) return 0;
  std::vector<std::string> all = {valgrind, "--tool=callgrind", "--callgrind-out-file=/dev/null",
                                  program};
  all.insert(all.end(), words.begin(), words.end());
  std::string errors;
  runProgram(all, machine, &errors);
  const size_t at = errors.find("Collected : ");
  return at == std::string::npos ? 0 : std::strtoull(errors.c_str() + at + 12, nullptr, 10);
}

// ---- Requests and the distinct ones among them ----

// Each distinct request of a run (its key) and how often it was sent.
inline std::unordered_map<std::string, unsigned> &requestsSeen() {
  static std::unordered_map<std::string, unsigned> seen;
  return seen;
}

inline void clearFrameBytes(uint8_t *frame, uint32_t at, uint32_t size) {
  if (at + size <= VkiFrame::kSize) std::memset(frame + at, 0, size);
}

inline void appendBuffer(std::string &key, const DpBuffer &buffer, uint32_t length) {
  if (buffer.data != nullptr && length <= buffer.capacity) {
    key.append(static_cast<const char *>(buffer.data), length);
  }
}

// A RAID controller's request as the controller is asked it: its port's path, then its frame
// with what changes from one send to the next of the same request (the frame's own address,
// the buffers' addresses) and what the answer writes into the frame (statuses, lengths moved)
// masked, then the data it sends.
inline std::string vkiRequestKey(const VkiDpParams &request) {
  using namespace vki_wire;
  std::string key;
  if (WindowsCtrlId *id = dynamic_cast<WindowsCtrlId *>(request.getCtrlId())) {
    id->getDevicePath(key);
  }
  uint8_t frame[VkiFrame::kSize];
  std::memcpy(frame, request.getFrame()->getBuffer(), sizeof frame);
  clearFrameBytes(frame, kFrameStatus, 1);
  clearFrameBytes(frame, kFrameContext, 8);
  const uint8_t command = frame[kFrameCmd];
  if (command == VKI_FRAME_DCMD) {
    clearFrameBytes(frame, kDcmdSgAddress, 8);
  } else if (request.getType() == DP_DCDB) {
    clearFrameBytes(frame, kDcdbScsiStatus, 1);
    clearFrameBytes(frame, kDcdbSenseAddress, 8);
    clearFrameBytes(frame, kDcdbSgAddress, 8);
  } else if (request.getType() == DP_SMP) {
    clearFrameBytes(frame, kSmpResponseAddress, 8);
    clearFrameBytes(frame, kSmpRequestAddress, 8);
  } else if (request.getType() == DP_STP) {
    clearFrameBytes(frame, kStpReplyFisAddress, 8);
    clearFrameBytes(frame, kStpDataAddress, 8);
  } else if (request.getType() == DP_NVME) {
    clearFrameBytes(frame, kNvmeReturnedLength, 4);
    clearFrameBytes(frame, kNvmeCommandAddress, 8);
    clearFrameBytes(frame, kNvmeDataAddress, 8);
  }
  key.append(reinterpret_cast<const char *>(frame), sizeof frame);
  if (const auto *smp = dynamic_cast<const SMPVkiDpParams *>(&request)) {
    appendBuffer(key, smp->getRequestBuffer(), smp->getRequestLength());
  } else if (const auto *nvme = dynamic_cast<const NvmeVkiDpParams *>(&request)) {
    appendBuffer(key, nvme->getCommand(), nvme->getCommandLength());
  }
  if ((request.getFlags() & kFlagToDevice) != 0 && request.getType() != DP_SMP) {
    appendBuffer(key, request.getData(), request.getDataLength());
  }
  return key;
}

inline void noteVkiRequest(const VkiDpParams &request, uint32_t) {
  ++requestsSeen()[vkiRequestKey(request)];
}

// The in-house library's requests: every exchange and block read of either copy goes through
// its device seam, which this wraps. A request is the device's path, the control code and the
// bytes sent (the library zeroes its buffers, so the same request is the same bytes); a read
// is the path, its offset and size.
struct LibraryWatch {
  tarnlib::DeviceSeam inner{};
  std::map<platform::DeviceHandle, std::string> paths;
  unsigned long long hostDiskExchanges = 0;
};

inline LibraryWatch &libraryWatch() {
  static LibraryWatch watch;
  return watch;
}

inline platform::DeviceHandle watchedOpen(const char *path, uint32_t shareMode) {
  LibraryWatch &w = libraryWatch();
  const platform::DeviceHandle handle = w.inner.open(path, shareMode);
  if (handle != platform::kInvalidDevice) w.paths[handle] = path;
  return handle;
}

inline void watchedClose(platform::DeviceHandle device) {
  LibraryWatch &w = libraryWatch();
  w.paths.erase(device);
  w.inner.close(device);
}

inline bool hostDiskPath(const std::string &path) {
  return path.find("PhysicalDrive") != std::string::npos;
}

inline uint32_t watchedControl(platform::DeviceHandle device, uint32_t controlCode, const void *in,
                               uint32_t inSize, void *out, uint32_t outSize,
                               uint32_t *bytesReturned) {
  LibraryWatch &w = libraryWatch();
  std::string key = w.paths[device];
  if (hostDiskPath(key)) ++w.hostDiskExchanges;
  key.append(reinterpret_cast<const char *>(&controlCode), sizeof controlCode);
  if (in != nullptr) key.append(static_cast<const char *>(in), inSize);
  ++requestsSeen()[key];
  return w.inner.control(device, controlCode, in, inSize, out, outSize, bytesReturned);
}

inline uint32_t watchedRead(platform::DeviceHandle device, uint64_t offset, void *buffer,
                            uint32_t size, uint32_t *bytesRead) {
  LibraryWatch &w = libraryWatch();
  std::string key = w.paths[device] + "read";
  key.append(reinterpret_cast<const char *>(&offset), sizeof offset);
  key.append(reinterpret_cast<const char *>(&size), sizeof size);
  ++requestsSeen()[key];
  return w.inner.read != nullptr ? w.inner.read(device, offset, buffer, size, bytesRead)
                                 : platform::readDevice(device, offset, buffer, size, bytesRead);
}

// Counts the requests of both sides from here on: the RAID controllers' frames and the
// library's exchanges.
inline void watchRequests() {
  static tarnlib::DeviceSeam watched;
  LibraryWatch &w = libraryWatch();
  w.inner = tarnlib::deviceSeam();
  watched = w.inner;
  watched.open = watchedOpen;
  watched.close = watchedClose;
  watched.control = watchedControl;
  watched.read = watchedRead;
  tarnlib::setDeviceSeam(&watched);
  setVkiExchangeObserver(noteVkiRequest);
}

// One command run in a child process as a fresh program runs it, its output to `output`:
// `watch` runs in the child before the program, `count` after it and answers the plain
// record the child sends back. The child's CPU seconds and peak memory come with it.
template <class Counts>
struct ChildRun {
  Counts counts{};
  double cpu = 0;
  long peakKb = 0;
  int status = -1;
};

template <class Counts, class Watch, class Count>
ChildRun<Counts> runInChild(const std::string &machine, const std::string &text,
                            const std::string &output, Watch watch, Count count) {
  ChildRun<Counts> run;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return run;
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    if (std::freopen(output.c_str(), "w", stdout) == nullptr) _exit(254);
    ::setenv("ARVOCLI_EMULATOR", machine.c_str(), 1);
    watch();
    std::vector<std::string> args = wordsOf(text);
    args.insert(args.begin(), "korbcli");
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const int exitStatus = runProgramMain(static_cast<int>(args.size()), argv.data());
    std::fflush(stdout);
    const Counts counts = count();
    if (::write(pipeEnds[1], &counts, sizeof counts) != sizeof counts) _exit(254);
    _exit(static_cast<unsigned>(exitStatus) & 0xFFu);
  }
  ::close(pipeEnds[1]);
  int status = 0;
  struct rusage usage = {};
  ::wait4(child, &status, 0, &usage);
  run.cpu = cpuSecondsOf(usage);
  run.peakKb = usage.ru_maxrss;
  if (::read(pipeEnds[0], &run.counts, sizeof run.counts) != sizeof run.counts) run.counts = Counts();
  ::close(pipeEnds[0]);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Removes the folder, unless BENCH_KEEP asks to keep it.
inline void dropBenchFolder(const std::string &folder) {
  if (std::getenv("BENCH_KEEP") != nullptr) {
    std::printf("machines kept in %s\n", folder.c_str());
  } else {
    std::filesystem::remove_all(folder);
  }
}

}  // namespace bench
