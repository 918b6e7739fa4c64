// The SAS expanders behind an emulated RAID controller and the SMP functions they answer
// (frame command 7 to an expander's SAS address): REPORT GENERAL, DISCOVER and REPORT PHY
// ERROR LOG. They live in the controller's object:
//
//   "expanders": [
//     {"sas_address": "0x500605B0000E0100", "phys": 36, "type": "edge",     (or "fanout")
//      "links": [
//        {"phy": 0, "width": 4, "controller_phy": 0},        PHYs 0-3 to controller PHYs 0-3
//        {"phy": 4, "width": 4, "expander": "0x500605B0000E0200", "expander_phy": 0},
//        {"phy": 30, "drive": 20, "path": 1},                 a drive (its second path)
//        {"phy": 31, "enclosure": 70, "virtual": true}],      an enclosure's SES device
//      "enclosure": 252, "slot_phys": 8,
//      "counters": [{"phy": 5, "values": [1, 2, 3, 4]}]}]
//
// A link of one expander to another is seen from both (the other's PHYs attach back). An
// "enclosure" carries that enclosure: its drives on the PHYs from "slot_phys" (default 8) on,
// by slot, and its SES device on the last PHY, a virtual one. The counters of a PHY are its
// invalid dwords, running disparity errors, loss of dword synchronisation and PHY reset
// problems (0 when not given). A controller PHY that an expander links to is attached to that
// expander: the PHY connection record names its address, its PHY and its type.
//
// An SMP request to an address no expander has ends with firmware status 0x0C; a PHY beyond
// an expander's count, or an unknown function, answers a non-zero function result.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "emu/vki/cfg/cfg_model.h"

namespace emu {

struct ExpanderPhy {
  enum class Kind { None, Controller, Expander, Drive, Enclosure };
  Kind kind = Kind::None;
  uint8_t remotePhy = 0;     // the controller PHY, or the other expander's PHY
  size_t expander = 0;       // the other expander's index
  uint16_t device = 0;       // drive or enclosure device id
  uint64_t address = 0;      // the attached SAS address
  uint8_t targets = 0;       // the attached device's target protocol bits
  bool virtualPhy = false;
  std::array<uint32_t, 4> counters{};
};

struct EmuExpander {
  uint64_t sasAddress = 0;
  uint8_t type = 2;          // 2 edge, 3 fanout
  std::vector<ExpanderPhy> phys;
};

struct ControllerPhyLink {
  bool attached = false;
  uint64_t address = 0;
  uint8_t phy = 0;
  uint8_t type = 0;
};

struct ExpanderModel {
  std::vector<EmuExpander> expanders;
  // Per controller PHY (as many as the controller's "phys" list), what an expander links.
  std::vector<ControllerPhyLink> controllerPhys;
  const EmuExpander *find(uint64_t sasAddress) const;
};

// Reads and checks the expanders of a controller; throws StateError for one that cannot be.
ExpanderModel buildExpanderModel(const Json &controller, const ConfigModel &m);
// The same, held while the machine is unchanged (as loadConfigModel holds its model), for
// controller objects that live in the state.
std::shared_ptr<const ExpanderModel> loadExpanderModel(const Json &controller);

} // namespace emu
