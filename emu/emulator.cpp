#include "emu/emulator.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <time.h>
#include <unordered_map>
#include <vector>

#include "emu/clock.h"
#include "emu/faults.h"
#include "emu/host/disk_device.h"
#include "emu/ioc/ioc_timeline.h"
#include "emu/machine.h"
#include "emu/miniport.h"
#include "emu/registry.h"
#include "emu/request_trace.h"
#include "emu/state.h"
#include "emu/vki/ops/machine_time.h"
#include "wire/vki/frame.h"

namespace emu {

namespace {

// An open port holds a session on the state (emu/state.h): the machine is locked and loaded
// once while any port is open, and saved when the last one closes.
struct OpenPort {
  uint32_t number;
  uint64_t session;
};

struct Devices {
  std::mutex lock;
  std::unordered_map<Handle, OpenPort> open;
  Handle next = 1;
  EmulatorStats stats;
};

Devices &devices() {
  static Devices d;
  return d;
}

} // namespace

// Prints each distinct state-file problem once per process.
void reportStateError() {
  // Never destroyed: a session still open at exit reports through it too.
  static std::mutex *lock = new std::mutex;
  static std::set<std::string> *reported = new std::set<std::string>;
  std::lock_guard<std::mutex> guard(*lock);
  const std::string why = stateError();
  if (!why.empty() && reported->insert(why).second) {
    std::fprintf(stderr, "%s\n", why.c_str());
  }
}

namespace {

enum class DeviceKind { Port, Disk };

// "\\.\scsiN:" (a port) or "\\.\PhysicalDriveN" (a host disk), any case, N of at most three
// digits.
bool parsePortPath(const char *path, DeviceKind *kind, uint32_t *number) {
  if (path == nullptr || std::strncmp(path, "\\\\.\\", 4) != 0) {
    return false;
  }
  static const struct {
    const char *name;
    const char *end;
    DeviceKind kind;
  } kKinds[] = {{"scsi", ":", DeviceKind::Port}, {"physicaldrive", "", DeviceKind::Disk}};
  for (const auto &k : kKinds) {
    const char *p = path + 4;
    const char *n = k.name;
    // ASCII letters without regard to case (the C library's tolower asks the locale).
    while (*n != '\0' && (*p == *n || (*p >= 'A' && *p <= 'Z' && *p - 'A' + 'a' == *n))) {
      ++p;
      ++n;
    }
    if (*n != '\0') {
      continue;
    }
    if (p[0] == '0' && std::isdigit(static_cast<unsigned char>(p[1]))) {
      return false; // "scsi01:" is another name
    }
    uint32_t value = 0;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p)) && digits < 4) {
      value = value * 10 + static_cast<uint32_t>(*p - '0');
      ++p;
      ++digits;
    }
    if (digits == 0 || digits > 3 || std::strcmp(p, k.end) != 0) {
      return false;
    }
    *kind = k.kind;
    *number = value;
    return true;
  }
  return false;
}

// Cuts or scrambles what a handler answered outside a protocol's data areas: the answered
// bytes, a "short" fault answering fewer.
// Whether the machine lacks the port, from its port numbers as they stand at the machine's
// epoch: discovery asks for a few hundred port numbers a command, and the list is read once
// for them. Asked only under the store's lock (withCurrentMachine), so one list serves.
bool machineLacksPort(const Json &machine, uint32_t number) {
  static struct {
    const Json *machine = nullptr;
    uint64_t epoch = 0;
    std::vector<uint64_t> numbers;
  } known;
  const uint64_t epoch = machineEpoch();
  if (known.machine != &machine || known.epoch != epoch) {
    known.machine = nullptr;
    known.numbers.clear();
    const Json *ports = findArray(machine, "ports");
    if (ports != nullptr) {
      for (const Json &port : *ports) {
        if (port.is_object()) known.numbers.push_back(getUnsigned(port, "port", UINT64_MAX));
      }
    }
    known.machine = &machine;
    known.epoch = epoch;
  }
  return std::find(known.numbers.begin(), known.numbers.end(), number) == known.numbers.end();
}

void spoilAnswer(const Fault &fault, IoctlExchange &x) {
  spoilBytes(fault, x.buffer.data(), std::min<size_t>(x.bytesReturned, x.buffer.size()));
  if (fault.action == FaultAction::Short) {
    x.bytesReturned = std::min<uint32_t>(x.bytesReturned, fault.length);
  }
}

// A miniport request of a known protocol meets faults in that protocol's forms; every other
// exchange of a port has no status form and no made-up replies.
FaultForms portFaultForms(const MiniportProtocol *protocol) {
  if (protocol == nullptr) return FaultForms{nullptr, spoilAnswer, false};
  return FaultForms{protocol->answerStatus, protocol->spoil, protocol->madeUpReplies};
}

// The answer of an exchange whose change the machine could not keep: the protocol's own, or
// a failed device call.
uint32_t answerUnkept(uint32_t number, uint32_t controlCode, const MiniportProtocol *protocol,
                      Bytes buffer, uint32_t inSize, uint32_t outSize, const void *in,
                      uint32_t *returned) {
  *returned = 0;
  if (protocol == nullptr || protocol->answerUnkept == nullptr) return kErrorIoDevice;
  uint32_t result = kErrorIoDevice;
  const bool ok = withMachine([&](Json &machine) {
    Json *port = findPort(machine, number);
    if (port == nullptr) return false;
    IoctlExchange x{machine, *port, number, controlCode, buffer, inSize, outSize,
                    0,       reinterpret_cast<uintptr_t>(in), false};
    protocol->answerUnkept(x);
    *returned = outSize;
    result = 0;
    return false;
  });
  if (!ok) reportStateError();
  return ok ? result : kErrorStateUnusable;
}

} // namespace

Handle openDevice(const char *path, uint32_t shareMode, uint32_t *error) {
  uint32_t number = 0;
  DeviceKind kind = DeviceKind::Port;
  if (!parsePortPath(path, &kind, &number)) {
    *error = kErrorFileNotFound;
    return kNoHandle;
  }
  if (kind == DeviceKind::Disk) {
    return openHostDisk(number, error);
  }
  // Discovery tries every port number there can be, a few hundred a command: one the machine
  // does not have is answered from the machine read last while the file is unchanged, without
  // the lock. (No fault applies to a port that is not there, and the time adds no ports: its
  // due changes wait for the next access, as they would between two commands.)
  const auto lacksPort = [number](const Json &machine) { return machineLacksPort(machine, number); };
  if (withCurrentMachine(lacksPort)) {
    *error = kErrorFileNotFound;
    return kNoHandle;
  }
  uint64_t session = 0;
  if (!beginMachineSession(&session)) {
    reportStateError();
    *error = kErrorStateUnusable;
    return kNoHandle;
  }
  uint32_t result = 0;
  bool ok = withMachine([&](Json &machine) {
    bool changed = advanceMachine(machine);
    if (findPort(machine, number) == nullptr) {
      result = kErrorFileNotFound;
      return changed;
    }
    FaultPoint point;
    point.port = number;
    point.atOpen = true;
    Fault fault;
    if (takeFault(machine, point, &fault, &changed)) {
      result = fault.error;
    }
    return changed;
  });
  if (!ok || result != 0) {
    if (!ok) {
      reportStateError();
    }
    endMachineSession(session);
    *error = ok ? result : kErrorStateUnusable;
    return kNoHandle;
  }
  Devices &d = devices();
  std::lock_guard<std::mutex> guard(d.lock);
  ++d.stats.opens;
  if ((shareMode & 3u) != 3u) ++d.stats.exclusiveOpens;
  Handle h = d.next++;
  d.open[h] = OpenPort{number, session};
  return h;
}

void closeDevice(Handle handle) {
  if (isHostDiskHandle(handle)) {
    closeHostDisk(handle);
    return;
  }
  uint64_t session = 0;
  {
    Devices &d = devices();
    std::lock_guard<std::mutex> guard(d.lock);
    auto it = d.open.find(handle);
    if (it == d.open.end()) {
      return;
    }
    session = it->second.session;
    d.open.erase(it);
  }
  endMachineSession(session);
}

uint32_t deviceControl(Handle handle, uint32_t controlCode, const void *in, uint32_t inSize,
                       void *out, uint32_t outSize, uint32_t *bytesReturned) {
  if (isHostDiskHandle(handle)) {
    return hostDiskControl(handle, controlCode, in, inSize, out, outSize, bytesReturned);
  }
  if (bytesReturned != nullptr) {
    *bytesReturned = 0;
  }
  uint32_t number = 0;
  {
    Devices &d = devices();
    std::lock_guard<std::mutex> guard(d.lock);
    auto it = d.open.find(handle);
    if (it == d.open.end()) {
      return kErrorInvalidHandle;
    }
    number = it->second.number;
    ++d.stats.exchanges;
  }
  if ((in == nullptr && inSize != 0) || (out == nullptr && outSize != 0)) {
    return kErrorInvalidParameter;
  }
  // The driver's system buffer: the input, then zeros up to the output's size.
  const uint8_t *input = static_cast<const uint8_t *>(in);
  std::vector<uint8_t> system(input, input + inSize);
  system.resize(std::max(inSize, outSize), 0);
  Bytes buffer(system.data(), system.size());

  FaultPoint point;
  point.port = number;
  point.controlCode = controlCode;
  if (controlCode == vki_wire::IOCTL_SCSI_MINIPORT) {
    point.protocol = miniportProtocolOf(buffer.sub(0, inSize));
    if (point.protocol != nullptr && point.protocol->peek != nullptr) {
      point.protocol->peek(buffer.sub(0, inSize), point);
    }
  }

  uint32_t result = 0;
  uint32_t returned = 0;
  const AccessOutcome outcome = changeMachine([&](Json &machine, SaveFailure *failure) {
    const MachineChange own =
        advanceMachine(machine) ? MachineChange::WithSession : MachineChange::None;
    Json *port = findPort(machine, number);
    if (port == nullptr) {
      result = kErrorDeviceRemoved;
      return own;
    }
    Fault fault;
    bool used = false;
    const bool faulty = takeFault(machine, point, &fault, &used);
    IoctlExchange x{machine, *port, number, controlCode, buffer, inSize, outSize,
                    0,       reinterpret_cast<uintptr_t>(in), false};
    result = answerUnderFault(x, faulty ? &fault : nullptr, portFaultForms(point.protocol));
    returned = std::min(x.bytesReturned, outSize);
    if (!x.changed) return used ? MachineChange::WithSession : own;
    // The firmware answers once what it changed is kept.
    *failure = takeSaveFault(machine, &point);
    return MachineChange::Now;
  });
  if (outcome == AccessOutcome::NotKept) {
    reportStateError();
    // Answered as the request came: the handler's answer is not what the device kept.
    std::copy(input, input + inSize, system.begin());
    std::fill(system.begin() + inSize, system.end(), 0);
    result = answerUnkept(number, controlCode, point.protocol, buffer, inSize, outSize, in,
                          &returned);
  } else if (outcome == AccessOutcome::Failed) {
    result = kErrorStateUnusable;
    reportStateError();
  }
  if (requestTraceWanted()) {
    traceExchange(number, controlCode, point.protocol, static_cast<const uint8_t *>(in), inSize,
                  system.data(), result == 0 ? returned : 0, result);
  }
  if (result != 0) {
    return result;
  }
  if (returned != 0) {
    std::memcpy(out, system.data(), returned);
  }
  if (bytesReturned != nullptr) {
    *bytesReturned = returned;
  }
  return 0;
}

bool runMachineClock(uint64_t milliseconds) {
  // The wait adds its milliseconds to the clock's offset, in steps; the host's time moves the
  // clock besides.
  uint64_t left = milliseconds;
  // A machine that changes at every look (it should not) still lets the wait end.
  int changes = 0;
  for (;;) {
    const uint64_t next = settleStartedThreads();
    uint64_t now = 0;
    uint64_t change = UINT64_MAX;
    bool changed = false;
    // The machine at the clock's time, and its next scheduled change, a step of its own: what
    // the change makes the library's threads do comes within the wait too.
    if (!withMachine([&](Json &machine) {
          now = clockMilliseconds(machine);
          changed = advanceMachine(machine);
          change = nextAdapterTimelineChange(machine);
          return changed;
        })) {
      return false;
    }
    if (changed && ++changes < 64) continue;
    if (next <= now) {
      // A wait at its end (one of no time, or passed by the host's time): its thread runs first.
      releaseClockWaits(now);
      continue;
    }
    // Settled, and no wait is due: the wait is over once the clock has moved its milliseconds.
    if (left == 0) return true;
    const uint64_t step = std::min({next - now, change > now ? change - now : 1, left});
    if (!withMachine([&](Json &machine) {
          advanceClock(machine, step);
          advanceMachine(machine);
          return true;
        })) {
      return false;
    }
    left -= step;
  }
}

void sleepMilliseconds(uint32_t milliseconds) {
  {
    Devices &d = devices();
    std::lock_guard<std::mutex> guard(d.lock);
    ++d.stats.sleeps;
    d.stats.sleptMilliseconds += milliseconds;
  }
  if (fastClock()) {
    if (!runMachineClock(milliseconds)) reportStateError();
    return;
  }
  struct timespec left;
  left.tv_sec = milliseconds / 1000;
  left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

EmulatorStats emulatorStats() {
  Devices &d = devices();
  std::lock_guard<std::mutex> guard(d.lock);
  return d.stats;
}

void countMiniportCommand(uint32_t opcode, const EmulatorStats::SeenDcmd &seen) {
  Devices &d = devices();
  std::lock_guard<std::mutex> guard(d.lock);
  ++d.stats.byOpcode[opcode];
  d.stats.lastDcmd[opcode] = seen;
}

void countSmpFunction(uint32_t function) {
  Devices &d = devices();
  std::lock_guard<std::mutex> guard(d.lock);
  ++d.stats.bySmpFunction[function];
}

void countMpiFunction(uint32_t function) {
  Devices &d = devices();
  std::lock_guard<std::mutex> guard(d.lock);
  ++d.stats.byMpiFunction[function];
}

void countAdapterReset() {
  Devices &d = devices();
  std::lock_guard<std::mutex> guard(d.lock);
  ++d.stats.adapterResets;
}

void countFlashErase() {
  Devices &d = devices();
  std::lock_guard<std::mutex> guard(d.lock);
  ++d.stats.flashErases;
}

void resetEmulatorStats() {
  Devices &d = devices();
  std::lock_guard<std::mutex> guard(d.lock);
  d.stats = EmulatorStats();
}

} // namespace emu
