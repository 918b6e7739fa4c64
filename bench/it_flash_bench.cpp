// The IT adapter's flash at size: "/c1 download file=<64 MiB image>" and "/c1 get flash
// file=<file>" of a 64 MiB flash, each run as a fresh program on the built-in machine: wall
// and CPU time, peak memory and exchanges. Target: under 2 s each.
//
//   korb_it_flash_bench [MiB]   (default 64)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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
    if (port.contains("adapter")) port["adapter"]["flash_size"] = mib << 20;
  }
  const std::string machinePath = folder + "/it-flash.json";
  std::ofstream(machinePath) << machine.dump(1);
  fw_images::FlashImageParts parts;
  parts.size = mib << 20;
  const std::string image = folder + "/fw.bin";
  fw_images::writeFile(image, fw_images::flashImage(parts));

  std::printf("%u MiB image and flash (wall, CPU, peak memory, exchanges)\n", mib);
  report("download file=<image> noreset", bench::runCommand(machinePath, {"/c1", "download", "file=" + image, "noreset"}));
  report("get flash file=<file>", bench::runCommand(machinePath, {"/c1", "get", "flash", "file=" + folder + "/flash.bin"}));
  return 0;
}
