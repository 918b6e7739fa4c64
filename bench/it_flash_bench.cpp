// The IT adapter's flash at size: "/c1 download file=<64 MiB image>" and "/c1 get flash
// file=<file>" of a 64 MiB flash, each run as a fresh program on the built-in machine: wall
// and CPU time, peak memory and exchanges, and their ratios to the adapter summary "/c1 show"
// of the same machine in the same run (the reference: the shared machine is noisy, the ratio
// is the steadier figure). Target: under 2 s each. With valgrind installed and BENCH_KORBCLI
// naming the program, also the passes the download makes over its image: the heap bytes read
// and written (valgrind's DHAT) per byte the image grows from 4 to 8 MiB.
//
//   korb_it_flash_bench [MiB]   (default 64; the download's flash four times that, the firmware
//   region being a quarter; the upload's flash the image's size)
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "emu/state.h"
#include "tests/support/fw_images.h"

namespace {

void report(const char *what, const bench::RunResult &r) {
  std::printf("  %-34s %7.3f s %7.3f s %8ld KB %8llu %s\n", what, r.seconds, r.cpuSeconds, r.peakKb,
              r.exchanges, r.status == 0 && r.seconds < 2.0 ? "" : "(failed or over 2 s)");
}

// The built-in machine with the IT adapter's flash `flash` bytes, written to `path`.
void writeMachine(const std::string &path, uint64_t flash) {
  nlohmann::json machine = emu::defaultMachine();
  for (nlohmann::json &port : machine["ports"]) {
    if (port.contains("adapter")) port["adapter"]["flash_size"] = flash;
  }
  std::ofstream(path) << machine.dump(1);
}

// A byte count DHAT printed after `label` ("Reads:     1,234 bytes"); 0 when it did not.
unsigned long long dhatCount(const std::string &text, const char *label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return 0;
  unsigned long long n = 0;
  for (size_t i = at + std::string(label).size(); i < text.size() && text[i] != '\n'; ++i) {
    if (text[i] >= '0' && text[i] <= '9') n = n * 10 + static_cast<unsigned>(text[i] - '0');
    if (text[i] == 'b') break;  // "bytes"
  }
  return n;
}

// The heap bytes read and written by the download of an image of `mib` MiB under DHAT.
bool heapTraffic(const std::string &valgrind, const std::string &program, const std::string &folder,
                 uint32_t mib, unsigned long long *reads, unsigned long long *writes) {
  const std::string machine = folder + "/passes-" + std::to_string(mib) + ".json";
  writeMachine(machine, uint64_t{mib} << 22);
  fw_images::FlashImageParts parts;
  parts.size = mib << 20;
  const std::string image = folder + "/passes-" + std::to_string(mib) + ".bin";
  fw_images::writeFile(image, fw_images::flashImage(parts));
  std::string errors;
  const double cpu = bench::runProgram({valgrind, "--tool=dhat", "--dhat-out-file=/dev/null", program, "/c1",
                                        "download", "file=" + image, "noreset"},
                                       machine, &errors);
  *reads = dhatCount(errors, "Reads:");
  *writes = dhatCount(errors, "Writes:");
  return cpu >= 0 && *reads != 0 && *writes != 0;
}

// The passes the download makes over its image: the heap traffic each byte more of the image
// adds, from 4 to 8 MiB.
void passes(const std::string &folder, const std::string &program) {
  const std::string valgrind = bench::onPath("valgrind");
  if (valgrind.empty() || program.empty()) {
    std::printf("  (the passes need valgrind and BENCH_KORBCLI naming the program)\n");
    return;
  }
  unsigned long long reads[2] = {};
  unsigned long long writes[2] = {};
  const uint32_t sizes[2] = {4, 8};
  for (int i = 0; i < 2; ++i) {
    if (!heapTraffic(valgrind, program, folder, sizes[i], &reads[i], &writes[i])) {
      std::printf("  (the download failed under valgrind)\n");
      return;
    }
  }
  const double added = static_cast<double>(sizes[1] - sizes[0]) * (1u << 20);
  std::printf("  download passes over its image (heap bytes per image byte, DHAT): %.2f read, %.2f written\n",
              (reads[1] - reads[0]) / added, (writes[1] - writes[0]) / added);
}

}  // namespace

int main(int argc, char **argv) {
  const uint32_t mib = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 64;
  // The program's path before the bench's folder becomes the working directory.
  std::string program;
  char resolved[PATH_MAX];
  if (const char *named = std::getenv("BENCH_KORBCLI")) {
    if (::realpath(named, resolved) != nullptr) program = resolved;
  }
  const std::string folder = bench::benchFolder();
  if (folder.empty() || mib == 0 || mib > 120) return 1;
  // The firmware region is a quarter of the flash.
  const std::string machinePath = folder + "/it-flash.json";
  writeMachine(machinePath, uint64_t{mib} << 22);
  // The upload reads a flash of the image's size: four times it may be more than any adapter
  // of the family holds, which the command refuses.
  const std::string uploadPath = folder + "/it-upload.json";
  writeMachine(uploadPath, uint64_t{mib} << 20);
  fw_images::FlashImageParts parts;
  parts.size = mib << 20;
  const std::string image = folder + "/fw.bin";
  fw_images::writeFile(image, fw_images::flashImage(parts));

  std::printf("%u MiB image and flash (wall, CPU, peak memory, exchanges)\n", mib);
  const bench::RunResult reference = bench::runCommand(machinePath, {"/c1", "show"});
  const bench::RunResult download =
      bench::runCommand(machinePath, {"/c1", "download", "file=" + image, "noreset"});
  const bench::RunResult upload =
      bench::runCommand(uploadPath, {"/c1", "get", "flash", "file=" + folder + "/flash.bin"});
  report("download file=<image> noreset", download);
  report("get flash file=<file>", upload);
  report("show (reference)", reference);
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  for (const auto &run : {std::make_pair("download", download), std::make_pair("get flash", upload)}) {
    std::printf("  %-10s / reference: wall %.1f, CPU %.1f, memory %.1f\n", run.first,
                ratio(run.second.seconds, reference.seconds), ratio(run.second.cpuSeconds, reference.cpuSeconds),
                ratio(static_cast<double>(run.second.peakKb), static_cast<double>(reference.peakKb)));
  }
  passes(folder, program);
  bench::dropBenchFolder(folder);
  return download.status == 0 && upload.status == 0 && reference.status == 0 ? 0 : 1;
}
