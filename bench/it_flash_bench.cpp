// The IT adapter's flash at size: "/c1 download file=<64 MiB image>" and "/c1 get flash
// file=<file>" of a 64 MiB flash, each run as a fresh program on the built-in machine: wall
// and CPU time, peak memory and exchanges, and their ratios to the adapter summary "/c1 show"
// of the same machine in the same run (the reference: the shared machine is noisy, the ratio
// is the steadier figure). Target: under 2 s each. With valgrind installed, also the passes the
// download makes over its image: the heap bytes read and written (valgrind's DHAT) per byte the
// image grows from 4 to 8 MiB, for the whole process and split between the tool and the
// emulator that plays its driver and firmware (the download run by korb_tool_bench beside this
// program, the same system linked with the C library shared, which DHAT can follow).
//
//   korb_it_flash_bench [MiB]   (default 64; the download's flash four times that, the firmware
//   region being a quarter; the upload's flash the image's size)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// Heap bytes read and written.
struct Traffic {
  double read = 0;
  double written = 0;
  void add(const nlohmann::json &pp) {
    read += pp.value("rb", 0.0);
    written += pp.value("wb", 0.0);
  }
  Traffic minus(const Traffic &o) const { return {read - o.read, written - o.written}; }
  Traffic per(double bytes) const { return {read / bytes, written / bytes}; }
};

// One download's heap traffic as DHAT's program points split it, by where each block was
// allocated: the emulator's (any frame an emu:: function: the driver's system buffer, the
// miniport and the emulated firmware), else the tool's; of the tool's, the block that holds
// the image (as large as the image or more, in one allocation) and the requests built from it
// (as many bytes as the image or more, in smaller blocks).
struct Split {
  Traffic whole;
  Traffic emulator;
  Traffic tool;
  Traffic image;
  Traffic requests;
};

// Whether a DHAT frame ("0x1234: emu::deviceControl(...) (in ...)") is an emu:: function.
bool emulatorFrame(const std::string &frame) {
  const size_t colon = frame.find(": ");
  return frame.compare(colon == std::string::npos ? 0 : colon + 2, 5, "emu::") == 0;
}

bool splitDhat(const std::string &path, double imageBytes, Split *split) {
  std::ifstream in(path);
  if (!in) return false;
  const nlohmann::json out = nlohmann::json::parse(in, nullptr, false);
  if (out.is_discarded() || !out.contains("pps") || !out.contains("ftbl")) return false;
  const nlohmann::json &frames = out["ftbl"];
  for (const nlohmann::json &pp : out["pps"]) {
    split->whole.add(pp);
    bool emulator = false;
    for (const nlohmann::json &f : pp.value("fs", nlohmann::json::array())) {
      const size_t i = f.get<size_t>();
      if (i < frames.size() && emulatorFrame(frames[i].get<std::string>())) emulator = true;
    }
    if (emulator) {
      split->emulator.add(pp);
      continue;
    }
    split->tool.add(pp);
    const double bytes = pp.value("tb", 0.0);
    const double blocks = pp.value("tbk", 0.0);
    if (bytes < imageBytes || blocks <= 0) continue;
    if (bytes / blocks >= imageBytes) {
      split->image.add(pp);
    } else {
      split->requests.add(pp);
    }
  }
  return split->whole.read > 0 && split->whole.written > 0;
}

// The heap traffic of the download of an image of `mib` MiB under DHAT.
bool heapTraffic(const std::string &valgrind, const std::string &program, const std::string &folder,
                 uint32_t mib, Split *split) {
  const std::string name = folder + "/passes-" + std::to_string(mib);
  const std::string machine = name + ".json";
  writeMachine(machine, uint64_t{mib} << 22);
  fw_images::FlashImageParts parts;
  parts.size = mib << 20;
  const std::string image = name + ".bin";
  fw_images::writeFile(image, fw_images::flashImage(parts));
  const std::string dhat = name + ".dhat.json";
  std::string errors;
  const double cpu = bench::runProgram({valgrind, "--tool=dhat", "--dhat-out-file=" + dhat, program, "/c1",
                                        "download", "file=" + image, "noreset"},
                                       machine, &errors);
  return cpu >= 0 && splitDhat(dhat, static_cast<double>(parts.size), split);
}

void printTraffic(const char *what, const Traffic &t) {
  std::printf("    %-42s %5.2f read %5.2f written\n", what, t.read, t.written);
}

// The passes the download makes over its image: the heap traffic each byte more of the image
// adds, from 4 to 8 MiB, for the whole process, the tool and the emulator. The tool's passes
// over its image are the reads and writes of the block that holds it: the file's read (the
// kernel's writes, which DHAT counts; one pass also where it would not), the sums and checks,
// and the read of each piece the library copies into its request.
void passes(const std::string &folder, const std::string &program) {
  const std::string valgrind = bench::onPath("valgrind");
  if (valgrind.empty() || program.empty()) {
    std::printf("  (the passes need valgrind)\n");
    return;
  }
  Split runs[2];
  const uint32_t sizes[2] = {4, 8};
  for (int i = 0; i < 2; ++i) {
    if (!heapTraffic(valgrind, program, folder, sizes[i], &runs[i])) {
      std::printf("  (the download failed under valgrind)\n");
      return;
    }
  }
  const double added = static_cast<double>(sizes[1] - sizes[0]) * (1u << 20);
  const auto grown = [&](Traffic Split::*part) { return (runs[1].*part).minus(runs[0].*part).per(added); };
  const Traffic image = grown(&Split::image);
  std::printf("  download passes over its image (heap bytes per image byte, DHAT):\n");
  printTraffic("whole process", grown(&Split::whole));
  printTraffic("the tool's blocks", grown(&Split::tool));
  printTraffic("  the image it holds", image);
  printTraffic("  the requests it copies the pieces into", grown(&Split::requests));
  printTraffic("the emulator's blocks", grown(&Split::emulator));
  std::printf("  the tool's passes over its image: %.2f (the file's read and each read of it)\n",
              image.read + std::max(image.written, 1.0));
}

}  // namespace

int main(int argc, char **argv) {
  const uint32_t mib = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 64;
  // The system beside this program, whose heap DHAT sees (the tool links statically).
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::string program = error ? std::string() : (self.parent_path() / "korb_tool_bench").string();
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
