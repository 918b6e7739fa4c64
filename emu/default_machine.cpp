/*
 * Collects the functions that DefaultMachinePart objects register, then runs them by rank over one
 * machine and validates the result.
 */
#include "emu/default_machine.h"

#include <algorithm>
#include <vector>

#include "emu/machine.h"

namespace emu {

namespace {

struct RankedPart {
  int rank;
  size_t order;
  MachinePart part;
};

// Built on first use, so static initialisers in other files can register in whatever order they
// run.
std::vector<RankedPart> &parts() {
  static std::vector<RankedPart> list;
  return list;
}

} // namespace

DefaultMachinePart::DefaultMachinePart(int rank, MachinePart part) {
  parts().push_back({rank, parts().size(), part});
}

Json defaultMachine() {
  std::vector<RankedPart> ordered = parts();
  std::sort(ordered.begin(), ordered.end(), [](const RankedPart &a, const RankedPart &b) {
    // std::sort is not stable, so order breaks ties: (20, 0) runs before (20, 3).
    return a.rank != b.rank ? a.rank < b.rank : a.order < b.order;
  });
  Json machine = Json::object();
  machine["ports"] = Json::array();
  for (const RankedPart &p : ordered) {
    p.part(machine);
  }
  validateMachine(machine);
  return machine;
}

Json &defaultRaidController(Json &machine) {
  // The part that adds port 1 must have run before this call.
  Json *port = findPort(machine, kDefaultRaidPort);
  if (port == nullptr) {
    throw StateError("the built-in machine has no port " + std::to_string(kDefaultRaidPort));
  }
  return objectMember(*port, "controller");
}

} // namespace emu
