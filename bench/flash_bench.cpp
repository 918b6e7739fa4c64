// Firmware downloads on the emulated machine: a controller package streamed through the flash
// transaction and a drive's microcode in one transfer, each run as a fresh program. Reported
// per run: wall time, peak memory and firmware exchanges, and the same of the controller
// summary ("/c0 show J") on the same machine in the same session, as the reference the
// figures are read against (the machine is shared and its speed varies). Packages of 16 and
// 64 MiB show whether the package's size reaches the memory (it must not: it is streamed).
//
//   korb_flash_bench [package MiB] [drive image MiB]      (default 64 8)
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "emu/default_machine.h"
#include "emu/machine.h"
#include "tests/support/fw_images.h"

namespace {

std::string writeMachine(const std::string &folder) {
  nlohmann::json machine = emu::defaultMachine();
  nlohmann::json &controller = (*emu::findPort(machine, emu::kDefaultRaidPort))["controller"];
  controller["flash_size"] = 256;  // MB: room for the largest package
  const std::string path = folder + "/machine.json";
  std::ofstream(path) << machine.dump(1);
  return path;
}

void report(const char *what, const bench::RunResult &r, const bench::RunResult &reference) {
  std::printf("  %-34s %8.3f s %7.1fx %8.1f MB %+7.1f MB %9llu %s\n", what, r.seconds,
              reference.seconds > 0 ? r.seconds / reference.seconds : 0.0, r.peakKb / 1024.0,
              (r.peakKb - reference.peakKb) / 1024.0, r.exchanges,
              r.status == 0 ? "" : "(failed)");
}

}  // namespace

int main(int argc, char **argv) {
  const uint32_t packageMiB = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 64;
  const uint32_t driveMiB = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 8;
  const std::string folder = bench::benchFolder();
  if (folder.empty()) return 1;

  const std::string machine = writeMachine(folder);
  const uint32_t small = packageMiB / 4 > 0 ? packageMiB / 4 : 1;
  // The images are made in a child of their own: the memory their making takes stays out of
  // the runs' peak figures (a child starts with what its parent holds).
  const pid_t maker = ::fork();
  if (maker == 0) {
    fw_images::writeFile("small.rom", fw_images::packageOfSize(small << 20, "5.240.03-4000", "52.24.1-5000"));
    fw_images::writeFile("large.rom", fw_images::packageOfSize(packageMiB << 20, "5.240.03-4000", "52.24.1-5000"));
    fw_images::writeFile("drive.bin", fw_images::microcode("VX-SAS-SSD1T6", "0200", (driveMiB << 20) - 64));
    _exit(0);
  }
  int made = 0;
  if (maker < 0 || ::waitpid(maker, &made, 0) != maker || made != 0) return 1;

  bench::runCommand(machine, {"/c0", "show", "J"});  // warms the page cache
  const bench::RunResult reference = bench::bestOf(3, machine, {"/c0", "show", "J"});
  // noverchk: every run flashes again, whatever the one before left pending.
  const bench::RunResult smallRun = bench::bestOf(3, machine, {"/c0", "download", "file=small.rom", "noverchk"});
  const bench::RunResult largeRun = bench::bestOf(3, machine, {"/c0", "download", "file=large.rom", "noverchk"});
  const bench::RunResult driveRun = bench::bestOf(3, machine, {"/c0/e252/s7", "download", "src=drive.bin"});

  std::printf("%-36s %10s %8s %11s %10s %9s\n", "run (best of 3)", "wall", "ratio", "peak mem",
              "vs ref", "exchanges");
  report("/c0 show J (reference)", reference, reference);
  char label[64];
  std::snprintf(label, sizeof label, "download file= (%u MiB package)", small);
  report(label, smallRun, reference);
  std::snprintf(label, sizeof label, "download file= (%u MiB package)", packageMiB);
  report(label, largeRun, reference);
  std::snprintf(label, sizeof label, "/sx download src= (%u MiB image)", driveMiB);
  report(label, driveRun, reference);
  std::printf("  the %u MiB package over the %u MiB one: %+.1f MB of peak memory\n", packageMiB,
              small, (largeRun.peakKb - smallRun.peakKb) / 1024.0);

  bench::dropBenchFolder(folder);
  const bool ok = smallRun.status == 0 && largeRun.status == 0 && driveRun.status == 0;
  return ok ? 0 : 1;
}
