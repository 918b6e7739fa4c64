#include "emu/machine.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emu/device_validation.h"
#include "emu/emulator.h"
#include "emu/held_model.h"
#include "emu/state.h"

namespace emu {

namespace {

constexpr PortKind kDeviceKinds[] = {PortKind::RaidController, PortKind::Adapter};

// Each kind's member must be an object, and a port holds one kind at most: the driver that
// answers a port is chosen by it.
void validatePortKind(const Json &port, uint64_t number) {
  const std::string where = "port " + std::to_string(number);
  const char *held = nullptr;
  for (PortKind kind : kDeviceKinds) {
    const char *member = portKindMember(kind);
    if (!port.contains(member)) continue;
    if (!port.at(member).is_object()) {
      throw StateError(where + ": member \"" + member + "\" must be an object");
    }
    if (held != nullptr) {
      throw StateError(where + " holds both \"" + held + "\" and \"" + member +
                       "\": a port is one kind of device");
    }
    held = member;
  }
}

std::vector<std::pair<PortKind, DeviceValidation>> &deviceValidations() {
  static std::vector<std::pair<PortKind, DeviceValidation>> checks;
  return checks;
}

} // namespace

DeviceValidationRegistration::DeviceValidationRegistration(PortKind kind, DeviceValidation check) {
  deviceValidations().emplace_back(kind, check);
}

void validateDevice(PortKind kind, const Json &machine, const Json &port, const Json &device) {
  for (const auto &check : deviceValidations()) {
    if (check.first == kind) check.second(machine, port, device);
  }
}

namespace {

// The first member the top may not hold is refused, naming those it may.
void refuseUnknownMembers(const Json &machine) {
  for (auto it = machine.begin(); it != machine.end(); ++it) {
    const auto named = [&it](const char *member) { return it.key() == member; };
    if (std::any_of(std::begin(kMachineMembers), std::end(kMachineMembers), named)) continue;
    std::string members;
    for (const char *member : kMachineMembers) members += (members.empty() ? "\"" : ", \"") + std::string(member) + "\"";
    throw StateError("member " + shownText(it.key()) + " is not one a machine holds (" + members + ")");
  }
}

void validateMembers(const Json &machine) {
  refuseUnknownMembers(machine);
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
      validatePortKind(port, number);
      // What discovery and the port's driver read of every port, of another vendor's too.
      (void)portPciLocation(port);
      (void)getString(port, "driver");
    }
  }
  (void)findArray(machine, "faults");
  // Every access reads the clock: its members are checked once, here.
  const Json *clock = findObject(machine, "clock");
  if (clock != nullptr) {
    (void)getUnsigned(*clock, "offset_ms", 0);
    (void)getUnsigned(*clock, "pinned_ms", 0);
  }
  (void)hostOf(machine);
  // Each device, once the machine's own members hold (its checks may read the clock).
  for (size_t i = 0; ports != nullptr && i < ports->size(); ++i) {
    const Json &port = (*ports)[i];
    const PortKind kind = portKind(port);
    if (kind == PortKind::Foreign) continue;
    validateDevice(kind, machine, port, port.at(portKindMember(kind)));
  }
}

} // namespace

void validateMachine(const Json &machine) {
  // The checks build the devices' models: none held for another document at the same address
  // may stand in for this one's.
  noteMachineChanged();
  if (!machine.is_object()) {
    throw StateError("the top level must be an object");
  }
  try {
    validateMembers(machine);
  } catch (const StateError &fault) {
    if (fault.at() == nullptr) throw;
    throw StateError(placedFault(machine, fault));
  }
}

namespace {

// The port a number names, by a plain number compared where it stands.
bool portNumbered(const Json &port, uint32_t number) {
  if (!port.is_object()) return false;
  const Json::object_t &members = port.get_ref<const Json::object_t &>();
  const auto it = members.find(std::string_view("port"));
  if (it != members.end() && it->second.is_number_unsigned()) return it->second.get<uint64_t>() == number;
  return getUnsigned(port, "port", UINT64_MAX) == number;
}

// Where each port number stands first in the list, for the document as it is.
struct PortPlaces {
  std::vector<std::pair<uint32_t, size_t>> at;
};

PortPlaces portPlaces(const Json &ports) {
  PortPlaces places;
  for (size_t i = 0; i < ports.size(); ++i) {
    const Json &port = ports[i];
    if (!port.is_object()) continue;
    const uint64_t number = getUnsigned(port, "port", UINT64_MAX);
    if (number > UINT32_MAX) continue;
    bool seen = false;
    for (const auto &place : places.at) seen = seen || place.first == number;
    if (!seen) places.at.emplace_back(static_cast<uint32_t>(number), i);
  }
  return places;
}

} // namespace

const Json *findPort(const Json &machine, uint32_t number) {
  const Json *ports = findArray(machine, "ports");
  if (ports == nullptr) {
    return nullptr;
  }
  // Asked on every exchange: the place held for the document is taken when it still names the
  // port (anything else is searched for, as the list stands).
  static HeldModels<PortPlaces> &held = *new HeldModels<PortPlaces>;
  try {
    const auto places = held.get(*ports, [ports] { return portPlaces(*ports); });
    for (const auto &place : places->at) {
      if (place.first == number && place.second < ports->size() && portNumbered((*ports)[place.second], number)) {
        return &(*ports)[place.second];
      }
    }
  } catch (const StateError &) {
    // A port number of the wrong kind: the search below meets it as before.
  }
  for (const Json &port : *ports) {
    if (portNumbered(port, number)) return &port;
  }
  return nullptr;
}

Json *findPort(Json &machine, uint32_t number) {
  return const_cast<Json *>(findPort(static_cast<const Json &>(machine), number));
}

const char *portKindMember(PortKind kind) {
  switch (kind) {
    case PortKind::RaidController:
      return "controller";
    case PortKind::Adapter:
      return "adapter";
    case PortKind::Foreign:
      break;
  }
  return nullptr;
}

PortKind portKind(const Json &port) {
  for (PortKind kind : kDeviceKinds) {
    if (findObject(port, portKindMember(kind)) != nullptr) return kind;
  }
  return PortKind::Foreign;
}

Json *portController(Json &port) {
  return findObject(port, portKindMember(PortKind::RaidController));
}

Json *portAdapter(Json &port) { return findObject(port, portKindMember(PortKind::Adapter)); }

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
