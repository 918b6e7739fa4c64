// The emulated machine's document, in its own terms.
//
//   {
//     "ports":  [ { "port": 1, "pci": {...}, "controller": {...}, ... }, ... ],
//     "faults": [ ... ],            (emu/faults.h)
//     "clock":  { "offset_ms": 0 }  (emu/clock.h)
//   }
//
// A port's kind is the member it holds: "controller" a RAID controller the VKI firmware runs,
// "adapter" a host bus adapter its own protocol library drives; a port with neither belongs to
// some other vendor's driver: it opens, but the family's driver requests fail on it. Each area
// of the emulator keeps its own members under the port or its device and reads them through
// the helpers of emu/json_access.h.
#pragma once

#include <cstdint>

#include "emu/json_access.h"

namespace emu {

// Highest SCSI port number a machine may have.
inline constexpr uint32_t kMaxPortNumber = 999;

// Checks the shape every handler relies on; throws StateError.
void validateMachine(const Json &machine);

// The members a machine's document may hold at its top ("extends" and "patch" are taken away
// as the file is read); any other is a fault of the file, a typo most likely.
inline constexpr const char *kMachineMembers[] = {"ports", "faults", "clock", "host", "host_disks"};

struct HostInfo;
// The host the document describes (emu/host/host_info.cpp; the load check reads it too);
// StateError for a damaged member.
HostInfo hostOf(const Json &machine);

// The port object with that number, or null.
const Json *findPort(const Json &machine, uint32_t number);
Json *findPort(Json &machine, uint32_t number);

enum class PortKind { Foreign, RaidController, Adapter };

// The member that makes a port of each kind ("controller", "adapter"); null for Foreign.
const char *portKindMember(PortKind kind);

// What the port holds; validateMachine has made sure it holds at most one of the members.
PortKind portKind(const Json &port);

// The controller object of a port, or null for a port of another kind.
Json *portController(Json &port);

// The adapter object of a port, or null for a port of another kind.
Json *portAdapter(Json &port);

struct PciLocation {
  uint32_t bus = 0;
  uint8_t device = 0;
  uint8_t function = 0;
};

// "pci": {"bus": 1, "device": 0, "function": 0} of a port.
PciLocation portPciLocation(const Json &port);

} // namespace emu
