// The topology record (library command 1/6) of the IT adapter, through the library's IT entry
// in this process, on a machine whose adapter reaches a chain of cascaded expanders (each
// carrying an enclosure with its share of the drives), beside the record of the built-in
// machine's IT adapter. Reported: wall time of the record alone (the library's start left
// out), its size, and the exchanges by kind. Target: under 0.5 s.
//
//   korb_it_topology_bench [expanders] [drives]   (default 8 and 240)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tarnlib/tarnlib.h"
#include "wire/mpi/codes.h"

namespace {

constexpr uint32_t kItId = 0x05000000;
constexpr uint32_t kPhysPerExpander = 48;
constexpr uint32_t kSlotPhys = 8;

std::string hex16(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(v));
  return text;
}

// The built-in machine with the IT adapter's fabric replaced: expander 0 on PHYs 0-3, each
// further one on the PHYs 4-7 of the one before, drives spread over their enclosures.
nlohmann::json cascade(int expanders, int drives) {
  nlohmann::json m = emu::defaultMachine();
  nlohmann::json &a = m["ports"][2]["adapter"];
  nlohmann::json xs = nlohmann::json::array(), es = nlohmann::json::array(), ds = nlohmann::json::array();
  const int perEnclosure = (drives + expanders - 1) / expanders;
  int id = 100;
  for (int x = 0; x < expanders; ++x) {
    const uint64_t address = 0x500605B00C000000ull + (uint64_t(x) << 16);
    nlohmann::json link = x == 0 ? nlohmann::json{{"phy", 0}, {"width", 4}, {"controller_phy", 0}}
                                 : nlohmann::json{{"phy", 0}, {"width", 4}, {"expander", hex16(address - 0x10000)},
                                                  {"expander_phy", 4}};
    const int enclosure = id++;
    es.push_back({{"device_id", enclosure}, {"slots", perEnclosure}, {"sas_address", hex16(address | 0xFE)}});
    xs.push_back({{"device_id", id++}, {"sas_address", hex16(address)}, {"phys", kPhysPerExpander},
                  {"enclosure", enclosure}, {"slot_phys", kSlotPhys}, {"links", {link}}});
    for (int s = 0; s < perEnclosure && int(ds.size()) < drives; ++s) {
      ds.push_back({{"device_id", id++}, {"enclosure", enclosure}, {"slot", s}, {"interface", "SAS"},
                    {"medium", "HDD"}, {"sas_address", hex16(0x5000C50C00000000ull + ds.size())},
                    {"blocks", 1953525168}});
    }
  }
  a["expanders"] = xs;
  a["enclosures"] = es;
  a["drives"] = ds;
  return m;
}

struct Result {
  double seconds = 0;
  uint32_t size = 0;
  TL_STATUS status = 0;
  emu::EmulatorStats stats;
};

Result topology(const std::string &path) {
  ::setenv("ARVOCLI_EMULATOR", path.c_str(), 1);
  TL_CTRL_LIST_S list = {};
  TL_LIB_CMD_PARAM_S init = {};
  init.cmdType = TL_SYSTEM_CMD_TYPE;
  init.cmd = TL_INIT_LIB;
  init.dataSize = sizeof list;
  init.pData = &list;
  Result r;
  r.status = ProcessLibCommandIT(&init);
  if (r.status != TL_SUCCESS) return r;
  std::vector<uint8_t> record(65536, 0);
  TL_LIB_CMD_PARAM_S b = {};
  b.cmdType = TL_CTRL_CMD_TYPE;
  b.cmd = TL_GET_TOPOLOGY;
  b.ctrlId = kItId;
  b.dataSize = static_cast<uint32_t>(record.size());
  b.pData = record.data();
  emu::resetEmulatorStats();
  const auto start = std::chrono::steady_clock::now();
  r.status = ProcessLibCommandIT(&b);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.stats = emu::emulatorStats();
  r.size = b.dataSize;
  TL_LIB_CMD_PARAM_S exit = {};
  exit.cmdType = TL_SYSTEM_CMD_TYPE;
  exit.cmd = TL_EXIT_LIB;
  ProcessLibCommandIT(&exit);
  return r;
}

void report(const char *what, const Result &r) {
  const auto count = [&](uint32_t f) {
    auto it = r.stats.byMpiFunction.find(f);
    return it != r.stats.byMpiFunction.end() ? static_cast<unsigned long long>(it->second) : 0ull;
  };
  std::printf("  %-34s %8.3f s %7u B %8llu %8llu %8llu %s\n", what, r.seconds, r.size,
              static_cast<unsigned long long>(r.stats.exchanges), count(MPI_FUNCTION_CONFIG),
              count(MPI_FUNCTION_SMP_PASSTHROUGH), r.status == 0 ? "" : "(failed)");
}

}  // namespace

int main(int argc, char **argv) {
  const int expanders = argc > 1 ? std::atoi(argv[1]) : 8;
  const int drives = argc > 2 ? std::atoi(argv[2]) : 240;
  if (expanders < 1 || drives < 0) return 2;
  const std::string folder = bench::benchFolder();
  if (folder.empty()) return 1;
  const std::string basePath = folder + "/it-base.json";
  const std::string largePath = folder + "/it-cascade.json";
  std::ofstream(basePath) << emu::defaultMachine().dump(1);
  std::ofstream(largePath) << cascade(expanders, drives).dump(1);
  const Result base = topology(basePath);
  Result large = topology(largePath);
  for (int i = 0; i < 2; ++i) {
    const Result again = topology(largePath);
    if (again.seconds < large.seconds) large = again;
  }
  std::printf("%-36s %10s %9s %8s %8s %8s\n", "record (best of 3)", "wall", "size", "exch.",
              "config", "smp");
  report("built-in IT adapter (ref)", base);
  char label[96];
  std::snprintf(label, sizeof label, "%d cascaded expanders, %d drives", expanders, drives);
  report(label, large);
  std::printf("  1/6 on the cascade %s 0.5 s\n", large.seconds < 0.5 ? "under" : "NOT under");
  bench::dropBenchFolder(folder);
  return base.status == 0 && large.status == 0 ? 0 : 1;
}
