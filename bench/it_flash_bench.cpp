// The IT adapter's flash at size: "/c1 download file=<64 MiB image>" and "/c1 get flash
// file=<file>" of a 64 MiB flash, each run as a fresh program on the built-in machine: wall
// and CPU time, peak memory and exchanges, and their ratios to the adapter summary "/c1 show"
// of the same machine in the same run (the reference: the shared machine is noisy, the ratio
// is the steadier figure). Target: under 2 s each.
//
//   korb_it_flash_bench [MiB]   (default 64; the download's flash four times that, the firmware
//   region being a quarter; the upload's flash the image's size)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "bench/bench_support.h"
#include "emu/state.h"
#include "tests/support/fw_images.h"

namespace {

void report(const char *what, const bench::RunResult &r) {
  std::printf("  %-34s %7.3f s %7.3f s %8ld KB %8llu %s\n", what, r.seconds, r.cpuSeconds, r.peakKb,
              r.exchanges, r.status == 0 && r.seconds < 2.0 ? "" : "(failed or over 2 s)");
}

}  // namespace

int main(int argc, char **argv) {
  const uint32_t mib = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 64;
  const std::string folder = bench::benchFolder();
  if (folder.empty() || mib == 0 || mib > 120) return 1;
  nlohmann::json machine = emu::defaultMachine();
  for (nlohmann::json &port : machine["ports"]) {
    // The firmware region is a quarter of the flash.
    if (port.contains("adapter")) port["adapter"]["flash_size"] = uint64_t{mib} << 22;
  }
  const std::string machinePath = folder + "/it-flash.json";
  std::ofstream(machinePath) << machine.dump(1);
  // The upload reads a flash of the image's size: four times it may be more than any adapter
  // of the family holds, which the command refuses.
  for (nlohmann::json &port : machine["ports"]) {
    if (port.contains("adapter")) port["adapter"]["flash_size"] = uint64_t{mib} << 20;
  }
  const std::string uploadPath = folder + "/it-upload.json";
  std::ofstream(uploadPath) << machine.dump(1);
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
  return download.status == 0 && upload.status == 0 && reference.status == 0 ? 0 : 1;
}
