// The host of the emulated machine: "host": {"memory_mb": 32768, "processor_level": 6,
// "processor_revision": "0x5504", "processor_count": 16}; absent members keep the built-in
// values.
#include "emu/emulator.h"
#include "emu/json_access.h"
#include "emu/machine.h"
#include "emu/state.h"

namespace emu {

// Reads the host's memory size and processor identity from the machine's JSON; hostInfo runs this
// inside withMachine. HostInfo's own values are the fallbacks, so absent members keep them. Memory
// is read in megabytes and kept in bytes: 32768 becomes 34359738368.
HostInfo hostOf(const Json &machine) {
  HostInfo found;
  const Json *host = findObject(machine, "host");
  if (host == nullptr) return found;
  found.totalMemory = getUnsigned(*host, "memory_mb", found.totalMemory >> 20, uint64_t{1} << 40)
                      << 20;
  found.processorLevel =
      static_cast<uint16_t>(getUnsigned(*host, "processor_level", found.processorLevel, 0xFFFF));
  found.processorRevision = static_cast<uint16_t>(
      getUnsigned(*host, "processor_revision", found.processorRevision, 0xFFFF));
  found.processorCount = static_cast<uint32_t>(
      getUnsigned(*host, "processor_count", found.processorCount, 0xFFFFFFFF));
  return found;
}

bool hostInfo(HostInfo *out) {
  if (out == nullptr) return false;
  // Copied to out whatever withMachine returns; if the callback did not run, the caller gets
  // HostInfo's defaults.
  HostInfo found;
  const bool read = withMachine([&found](Json &machine) {
    found = hostOf(machine);
    return false;
  });
  *out = found;
  return read;
}

} // namespace emu
