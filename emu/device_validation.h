// The checks a device kind makes of its object when the machine is loaded: its models built,
// the members its requests read of the right types. validateMachine runs them for every port
// of the kind, so a damaged member is found once, at load, and no command serves (or writes
// back) a machine that another command would refuse.
#pragma once

#include "emu/json_access.h"
#include "emu/machine.h"

namespace emu {

// Throws StateError, naming the fault. The port is the device's entry of "ports" (its driver's
// members beside the device object).
using DeviceValidation = void (*)(const Json &machine, const Json &port, const Json &device);

struct DeviceValidationRegistration {
  DeviceValidationRegistration(PortKind kind, DeviceValidation check);
};

// Runs the checks registered for the kind on the port's device object.
void validateDevice(PortKind kind, const Json &machine, const Json &port, const Json &device);

} // namespace emu
