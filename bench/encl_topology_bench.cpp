// The PHY error counters of every enclosure behind a deep SAS topology: "/c0/eall show
// phyerrorcounters J" on one RAID controller with 16 cascaded expanders of 36 PHYs, each
// carrying an enclosure of 12 drives, run as a fresh program. It reports wall and CPU time
// against the enclosure summary "/c0/eall show J" of the same machine in the same run (the
// machine is shared and noisy, so the ratio is the steadier figure), and the SMP exchanges by
// function: one REPORT GENERAL per expander, at most one DISCOVER per expander PHY, one
// REPORT PHY ERROR LOG per enclosure PHY. It exits 1 when a run did not exit 0, took 0.5 s or
// more, or sent more SMP requests than that.
//
//   korb_encl_topology_bench [expanders]     (default 16)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "wire/scsi/sas_smp.h"

namespace {

const int kPhys = 36;
const int kSlots = 12;

std::string expanderAddress(int i) {
  char text[24];
  std::snprintf(text, sizeof text, "0x500605B0002%05X", i);
  return text;
}

// Expander i: PHYs 0-3 up (to the controller, or to expander i - 1's PHYs 4-7), 4-7 down,
// 8-19 its enclosure's drives, 35 the enclosure's SES device.
std::string writeTopology(const std::string &folder, int expanders) {
  nlohmann::json machine = emu::defaultMachine();
  nlohmann::json *port = emu::findPort(machine, emu::kDefaultRaidPort);
  nlohmann::json &controller = (*port)["controller"];
  const nlohmann::json driveModel = controller["drives"][0];
  const nlohmann::json enclosureModel = controller["enclosures"][0];
  nlohmann::json enclosures = nlohmann::json::array(), drives = nlohmann::json::array(),
                 list = nlohmann::json::array();
  for (int e = 0; e < expanders; ++e) {
    nlohmann::json enclosure = enclosureModel;
    enclosure["device_id"] = 2 + e;
    enclosure["position"] = 1 + e;
    enclosure["slots"] = kSlots;
    enclosures.push_back(enclosure);
    for (int s = 0; s < kSlots; ++s) {
      nlohmann::json drive = driveModel;
      drive["device_id"] = 100 + e * kSlots + s;
      drive["enclosure"] = 2 + e;
      drive["slot"] = s;
      drive["serial"] = "WFK" + std::to_string(100000 + e * kSlots + s);
      drives.push_back(drive);
    }
    nlohmann::json links = nlohmann::json::array();
    if (e == 0) links.push_back({{"phy", 0}, {"width", 4}, {"controller_phy", 0}});
    if (e + 1 < expanders) {
      links.push_back({{"phy", 4}, {"width", 4}, {"expander", expanderAddress(e + 1)},
                       {"expander_phy", 0}});
    }
    list.push_back({{"sas_address", expanderAddress(e)}, {"phys", kPhys}, {"links", links},
                    {"enclosure", 2 + e}, {"slot_phys", 8},
                    {"counters", {{{"phy", e % kPhys}, {"values", {e, 1, 2, 3}}}}}});
  }
  controller["enclosures"] = enclosures;
  controller["drives"] = drives;
  controller["config"] = {{"arrays", nlohmann::json::array()},
                          {"lds", nlohmann::json::array()},
                          {"spares", nlohmann::json::array()}};
  controller["expanders"] = list;
  const std::string path = folder + "/topology-" + std::to_string(expanders) + ".json";
  std::ofstream(path) << machine.dump(1);
  return path;
}

uint64_t count(const bench::RunResult &r, uint8_t function) {
  const auto it = r.bySmpFunction.find(function);
  return it != r.bySmpFunction.end() ? it->second : 0;
}

}  // namespace

int main(int argc, char **argv) {
  const int expanders = argc > 1 ? std::atoi(argv[1]) : 16;
  const std::string folder = bench::benchFolder();
  if (folder.empty() || expanders < 1 || expanders > 20) return 1;
  const std::string machine = writeTopology(folder, expanders);

  bench::runCommand(machine, {"/c0/eall", "show", "J"});  // warms the page cache
  const bench::RunResult counters =
      bench::bestOf(3, machine, {"/c0/eall", "show", "phyerrorcounters", "J"});
  const bench::RunResult summary = bench::bestOf(3, machine, {"/c0/eall", "show", "J"});
  const uint64_t general = count(counters, kSmpReportGeneral);
  const uint64_t discover = count(counters, kSmpDiscover);
  const uint64_t errorLog = count(counters, kSmpReportPhyErrorLog);
  const uint64_t phys = uint64_t(expanders) * kPhys;

  std::printf("/c0/eall show phyerrorcounters J, %d cascaded expanders of %d PHYs, %d enclosures\n",
              expanders, kPhys, expanders);
  std::printf("  wall time            %8.3f s (%.2f x the enclosure summary's %.3f s)\n",
              counters.seconds, summary.seconds > 0 ? counters.seconds / summary.seconds : 0.0,
              summary.seconds);
  std::printf("  CPU time             %8.3f s\n", counters.cpuSeconds);
  std::printf("  peak memory          %8.1f MB\n", counters.peakKb / 1024.0);
  std::printf("  firmware exchanges   %8llu, exit status %d\n", counters.exchanges, counters.status);
  std::printf("  REPORT GENERAL       %8llu (one per expander: %d)\n",
              static_cast<unsigned long long>(general), expanders);
  std::printf("  DISCOVER             %8llu (at most one per expander PHY: %llu)\n",
              static_cast<unsigned long long>(discover), static_cast<unsigned long long>(phys));
  std::printf("  REPORT PHY ERROR LOG %8llu (one per enclosure PHY: %llu)\n",
              static_cast<unsigned long long>(errorLog), static_cast<unsigned long long>(phys));
  const bool fast = counters.seconds < 0.5;
  const bool bounded = general == uint64_t(expanders) && discover <= phys && errorLog == phys;
  std::printf("%s, %s\n", fast ? "under 0.5 s" : "0.5 s OR MORE",
              bounded ? "SMP exchanges as bounded" : "SMP exchanges BEYOND their bound");
  bench::dropBenchFolder(folder);
  return counters.status == 0 && summary.status == 0 && fast && bounded ? 0 : 1;
}
