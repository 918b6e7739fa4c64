// Exchanges per second of VX_DCMD_CTRL_GET_INFO through the whole request road (request
// object, VKI transport, device seam, emulated driver and firmware) on the built-in machine
// and on a large one: 8 RAID controllers with 240 drives each. The two should be about equal:
// the state file is parsed once and not written by read-only commands.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "access/controller_id.h"
#include "access/vki_data_provider.h"
#include "access/vki_requests.h"
#include "emu/default_machine.h"
#include "emu/machine.h"
#include "emu/state.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info.h"

namespace {

nlohmann::json largeMachine() {
  nlohmann::json machine = emu::defaultMachine();
  nlohmann::json raid = *emu::findPort(machine, emu::kDefaultRaidPort);
  nlohmann::json &ports = machine["ports"];
  for (int c = 0; c < 8; ++c) {
    nlohmann::json port = raid;
    port["port"] = 2 + c;
    port["pci"]["bus"] = 0x20 + c;
    nlohmann::json drives = nlohmann::json::array();
    for (int d = 0; d < 240; ++d) {
      // Stand-ins of the size of real drive entries; the drive model has its own schema.
      drives.push_back({{"device_id", d},
                        {"enclosure", 252 + d / 24},
                        {"slot", d % 24},
                        {"state", "online"},
                        {"media", d % 3 == 0 ? "SSD" : "HDD"},
                        {"interface", d % 2 == 0 ? "SAS" : "SATA"},
                        {"model", "VXD-SAS-12G-3840"},
                        {"serial", "S" + std::to_string(100000 + c * 1000 + d)},
                        {"firmware", "A0F3"},
                        {"size_blocks", 7501476528ull},
                        {"sas_address", "0x5000C50012345678"}});
    }
    port["controller"]["drives"] = drives;
    ports.push_back(port);
  }
  return machine;
}

double exchangesPerSecond(const std::string &path, const char *devicePath, int count) {
  ::setenv("ARVOCLI_EMULATOR", path.c_str(), 1);
  WindowsCtrlId id(0, 0, 0, 0, devicePath, 0);
  VkiDataProvider *vki = VkiDataProvider::getInstance(0);
  VX_CTRL_INFO info;
  for (int i = 0; i < 100; ++i) { // warm up: the first exchange parses the file
    DcmdVkiDpParams req(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, DpBuffer(info), 0, 0, 0);
    req.setCtrlId(&id);
    if (vki->process(&req) != 0) {
      std::fprintf(stderr, "exchange failed: %s\n", emu::stateError().c_str());
      std::exit(1);
    }
  }
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    DcmdVkiDpParams req(VX_DCMD_CTRL_GET_INFO, 0, 0, 0, DpBuffer(info), 0, 0, 0);
    req.setCtrlId(&id);
    vki->process(&req);
  }
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return count / seconds;
}

} // namespace

int main(int argc, char **argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 20000;
  std::string folder = std::filesystem::temp_directory_path().string() + "/korb-bench-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) {
    return 1;
  }
  ::setenv("ARVOCLI_EMULATOR_FAST_CLOCK", "1", 1);
  std::string small = folder + "/default.json";
  std::string large = folder + "/large.json";
  std::ofstream(large) << largeMachine().dump(2);

  double a = exchangesPerSecond(small, "\\\\.\\scsi1:", count);
  emu::StateStats afterSmall = emu::stateStats();
  double b = exchangesPerSecond(large, "\\\\.\\scsi9:", count);
  emu::StateStats afterLarge = emu::stateStats();

  std::printf("VX_DCMD_CTRL_GET_INFO, %d exchanges each\n", count);
  std::printf("  default machine (1 controller):        %10.0f exchanges/s  (%ju KB state)\n", a,
              static_cast<uintmax_t>(std::filesystem::file_size(small) / 1024));
  std::printf("  8 controllers x 240 drives:            %10.0f exchanges/s  (%ju KB state)\n", b,
              static_cast<uintmax_t>(std::filesystem::file_size(large) / 1024));
  std::printf("  state file parses %ju, writes %ju (over %ju accesses)\n",
              static_cast<uintmax_t>(afterLarge.loads), static_cast<uintmax_t>(afterLarge.saves),
              static_cast<uintmax_t>(afterLarge.accesses));
  (void)afterSmall;
  std::filesystem::remove_all(folder);
  return 0;
}
