// Machines of host bus adapters made at run time, for the tests and the benchmarks that count
// what a command asks of an adapter at several drive counts: the built-in RAID controller and
// one or more IT or IR3 adapters of the built-in kinds, each with its drives in enclosures
// behind a cascade of expanders (the first expander on the adapter's PHYs 0-3, each further
// one on PHYs 4-7 of the one before, each carrying an enclosure with its share of the drives).
// An IR3 adapter has one RAID 1 volume on its first two drives.
//
//   nlohmann::json m = adapter_machines::machine(adapter_machines::Kind::Ir3, 1, 32);
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "emu/default_machine.h"
#include "emu/ioc/ioc_defaults.h"
#include "emu/machine.h"

namespace adapter_machines {

enum class Kind { It, Ir3 };

inline const char *kindName(Kind kind) { return kind == Kind::It ? "IT" : "IR3"; }

inline std::string hexAddress(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(value));
  return text;
}

// The adapter object `model` with `drives` SAS disks in enclosures of `slots` slots; `which`
// keeps the addresses of two adapters apart.
inline nlohmann::json cascadeAdapter(nlohmann::json model, Kind kind, int drives, int which,
                                     int slots = 24) {
  const int expanders = drives > 0 ? (drives + slots - 1) / slots : 1;
  const uint64_t base = 0x500605B0D0000000ull + (uint64_t(which) << 20);
  nlohmann::json xs = nlohmann::json::array(), es = nlohmann::json::array(),
                 ds = nlohmann::json::array();
  int id = 100;
  for (int x = 0; x < expanders; ++x) {
    const uint64_t address = base + (uint64_t(x) << 8);
    const nlohmann::json link =
        x == 0 ? nlohmann::json{{"phy", 0}, {"width", 4}, {"controller_phy", 0}}
               : nlohmann::json{{"phy", 0}, {"width", 4}, {"expander", hexAddress(address - 0x100)},
                                {"expander_phy", 4}};
    const int enclosure = id++;
    es.push_back({{"device_id", enclosure}, {"slots", slots}, {"sas_address", hexAddress(address | 0xFE)},
                  {"vendor", "VANTORIX"}, {"product", "VX-JB24-12G"}, {"revision", "0210"}});
    xs.push_back({{"device_id", id++}, {"sas_address", hexAddress(address)}, {"phys", 36},
                  {"enclosure", enclosure}, {"links", {link}}});
    for (int s = 0; s < slots && static_cast<int>(ds.size()) < drives; ++s) {
      const int n = static_cast<int>(ds.size());
      char serial[32];
      std::snprintf(serial, sizeof serial, "VXB%02d%06d", which, n);
      ds.push_back({{"device_id", id++}, {"enclosure", enclosure}, {"slot", s}, {"interface", "SAS"},
                    {"medium", "HDD"},
                    {"sas_address", hexAddress(0x5000C500D0000000ull + (uint64_t(which) << 16) + n)},
                    {"blocks", 3907029168ull}, {"vendor", "VANTORIX"}, {"product", "VX-HD2T-12S"},
                    {"serial", serial}});
    }
  }
  model["expanders"] = xs;
  model["enclosures"] = es;
  model["drives"] = ds;
  model["sas_address"] = hexAddress(0x500605B0C0000000ull + (uint64_t(which) << 8));
  if (kind == Kind::Ir3) {
    nlohmann::json volumes = nlohmann::json::array();
    if (drives >= 2) {
      volumes.push_back({{"handle", 0x0120}, {"raid_level", 1}, {"state", "optimal"},
                         {"members", {ds[0]["device_id"], ds[1]["device_id"]}}, {"name", "VX-IR1"}});
    }
    model["volumes"] = volumes;
  }
  return model;
}

// The built-in RAID controller and `count` adapters of the kind (ports 2 on), `drives` drives
// each; the adapters come after the RAID controller in the machine's controller numbers.
inline nlohmann::json machine(Kind kind, int count, int drives, int slots = 24) {
  nlohmann::json m = emu::defaultMachine();
  const nlohmann::json raid = *emu::findPort(m, emu::kDefaultRaidPort);
  const nlohmann::json model =
      *emu::findPort(m, kind == Kind::It ? emu::kDefaultItPort : emu::kDefaultIr3Port);
  nlohmann::json ports = nlohmann::json::array({raid});
  for (int a = 0; a < count; ++a) {
    nlohmann::json port = model;
    port["port"] = 2 + a;
    port["pci"]["bus"] = 0x40 + a;
    port["adapter"] = cascadeAdapter(model["adapter"], kind, drives, a, slots);
    ports.push_back(port);
  }
  m["ports"] = ports;
  return m;
}

}  // namespace adapter_machines
