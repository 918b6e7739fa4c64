#include "emu/machine.h"

#include <set>

namespace emu {

void validateMachine(const Json &machine) {
  if (!machine.is_object()) {
    throw StateError("the top level must be an object");
  }
  const Json *ports = findArray(machine, "ports");
  if (ports != nullptr) {
    std::set<uint64_t> seen;
    for (const Json &port : *ports) {
      if (!port.is_object()) {
        throw StateError("every entry of \"ports\" must be an object");
      }
      if (!port.contains("port")) {
        throw StateError("a port has no member \"port\"");
      }
      uint64_t number = getUnsigned(port, "port", 0, kMaxPortNumber);
      if (!seen.insert(number).second) {
        throw StateError("port " + std::to_string(number) + " is listed twice");
      }
      (void)findObject(port, "controller");
    }
  }
  (void)findArray(machine, "faults");
  // Every access reads the clock: its members are checked once, here.
  const Json *clock = findObject(machine, "clock");
  if (clock != nullptr) {
    (void)getUnsigned(*clock, "offset_ms", 0);
    (void)getUnsigned(*clock, "pinned_ms", 0);
  }
}

Json *findPort(Json &machine, uint32_t number) {
  Json *ports = findArray(machine, "ports");
  if (ports == nullptr) {
    return nullptr;
  }
  for (Json &port : *ports) {
    if (port.is_object() && getUnsigned(port, "port", UINT64_MAX) == number) {
      return &port;
    }
  }
  return nullptr;
}

Json *portController(Json &port) { return findObject(port, "controller"); }

PciLocation portPciLocation(const Json &port) {
  PciLocation location;
  const Json *pci = findObject(port, "pci");
  if (pci != nullptr) {
    location.bus = static_cast<uint32_t>(getUnsigned(*pci, "bus", 0, 0xFFFFFF));
    location.device = static_cast<uint8_t>(getUnsigned(*pci, "device", 0, 31));
    location.function = static_cast<uint8_t>(getUnsigned(*pci, "function", 0, 7));
  }
  return location;
}

} // namespace emu
