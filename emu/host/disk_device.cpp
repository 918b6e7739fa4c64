/*
 * Maps open disk handles to disk numbers and carries out open, control and read requests against
 * the machine's state. A handle holds no disk data: control and read look the disk up again inside
 * withMachine, so one that has left the state since the open answers kErrorDeviceRemoved. Each
 * lambda returns whether it changed the state and passes the device's own error out through
 * result. The table and the counters share one lock, which is released before withMachine runs.
 */
#include "emu/host/disk_device.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "emu/faults.h"
#include "emu/host/host_disks.h"
#include "emu/machine.h"
#include "emu/registry.h"
#include "emu/state.h"
#include "wire/disk/os_disk.h"
#include "wire/vki/frame.h"

namespace emu {

namespace {

// Disk handles carry the top bit, so they never meet the ports' handles.
constexpr Handle kDiskHandleBit = Handle(1) << 63;

// The counter next only grows, so a closed handle's value is not handed out again and a stale
// handle fails in diskOf.
struct OpenDisks {
  std::mutex lock;
  std::unordered_map<Handle, uint32_t> open; // handle -> disk number
  Handle next = kDiskHandleBit | 1;
  HostDiskStats stats;
};

OpenDisks &openDisks() {
  static OpenDisks d;
  return d;
}

// Leaves *number untouched when the handle is not open.
bool diskOf(Handle handle, uint32_t *number) {
  OpenDisks &d = openDisks();
  std::lock_guard<std::mutex> guard(d.lock);
  auto it = d.open.find(handle);
  if (it == d.open.end()) {
    return false;
  }
  *number = it->second;
  return true;
}

// Opens and reads have no control code and pass 0 here.
FaultPoint diskPoint(const HostDisk &disk, uint32_t controlCode) {
  FaultPoint point;
  point.disk = disk.number;
  point.port = disk.port;
  point.controlCode = controlCode;
  return point;
}

// Cuts or scrambles the data an exchange answered: a pass-through's data area (its header
// then states the shorter length), else the whole answer.
void spoilDiskReply(const Fault &fault, IoctlExchange &x) {
  // The range [begin, end) is what the fault may touch. For a pass-through it is read from the
  // header the handler has already rewritten, so data_length is the count really moved and the
  // header itself stays intact.
  size_t begin = 0;
  size_t end = x.bytesReturned;
  os_disk_wire::SCSI_PASS_THROUGH header;
  bool passThrough = x.controlCode == vki_wire::IOCTL_SCSI_PASS_THROUGH;
  if (passThrough) {
    x.buffer.getBytes(0, &header, sizeof header);
    begin = static_cast<size_t>(std::min<uint64_t>(header.data_offset, x.buffer.size()));
    end = begin + header.data_length;
  }
  Bytes data = x.buffer.sub(begin, end > begin ? end - begin : 0);
  if (fault.action == FaultAction::Garble) {
    garbleBytes(data.data(), data.size(), fault.seed);
    return;
  }
  // A Short fault at least as long as the data leaves the answer as it was.
  if (fault.action != FaultAction::Short || fault.length >= data.size()) {
    return;
  }
  data.fill(fault.length, data.size(), 0);
  if (passThrough) {
    // Only the header's length shrinks here; bytesReturned stays, because the answer still spans
    // the header and the data area behind it.
    x.buffer.put32(offsetof(os_disk_wire::SCSI_PASS_THROUGH, data_length), fault.length);
  } else {
    x.bytesReturned = fault.length;
  }
}

// A disk has no status form; its handlers never make up replies.
const FaultForms kDiskFaultForms{nullptr, spoilDiskReply, false};

} // namespace

// Tests the form of the handle only. A closed disk handle passes too and is turned down later by
// diskOf.
bool isHostDiskHandle(Handle handle) { return (handle & kDiskHandleBit) != 0; }

// Registers the handle last, once the disk was found and no fault gave an error, so a failed open
// leaves nothing to close. A fault whose error is 0 does not stop the open.
Handle openHostDisk(uint32_t number, uint32_t *error) {
  {
    OpenDisks &d = openDisks();
    std::lock_guard<std::mutex> guard(d.lock);
    ++d.stats.opens;
  }
  uint32_t result = 0;
  bool ok = withMachine([&](Json &machine) {
    const HostDisk *disk = findHostDisk(machine, number);
    if (disk == nullptr) {
      result = kErrorFileNotFound;
      return false;
    }
    FaultPoint point = diskPoint(*disk, 0);
    point.atOpen = true;
    bool changed = false;
    Fault fault;
    if (takeFault(machine, point, &fault, &changed)) {
      result = fault.error;
    }
    return changed;
  });
  if (!ok) {
    reportStateError();
    *error = kErrorStateUnusable;
    return kNoHandle;
  }
  if (result != 0) {
    *error = result;
    return kNoHandle;
  }
  OpenDisks &d = openDisks();
  std::lock_guard<std::mutex> guard(d.lock);
  Handle h = d.next++;
  d.open[h] = number;
  return h;
}

// Closing an unknown or already closed handle does nothing.
void closeHostDisk(Handle handle) {
  OpenDisks &d = openDisks();
  std::lock_guard<std::mutex> guard(d.lock);
  d.open.erase(handle);
}

// The caller's out buffer and a nonzero *bytesReturned are written only on success; each error
// path leaves the count at 0.
uint32_t hostDiskControl(Handle handle, uint32_t controlCode, const void *in, uint32_t inSize,
                         void *out, uint32_t outSize, uint32_t *bytesReturned) {
  if (bytesReturned != nullptr) {
    *bytesReturned = 0;
  }
  uint32_t number = 0;
  if (!diskOf(handle, &number)) {
    return kErrorInvalidHandle;
  }
  {
    OpenDisks &d = openDisks();
    std::lock_guard<std::mutex> guard(d.lock);
    // Counted before the buffers are checked: a call with bad pointers counts as an exchange, one
    // with an unknown handle does not.
    ++d.stats.exchanges;
  }
  if ((in == nullptr && inSize != 0) || (out == nullptr && outSize != 0)) {
    return kErrorInvalidParameter;
  }
  // Buffered as Windows does: the input copied into a system buffer the handler answers in.
  std::vector<uint8_t> system(std::max(inSize, outSize), 0);
  if (inSize != 0) {
    std::memcpy(system.data(), in, inSize);
  }
  uint32_t result = 0;
  uint32_t returned = 0;
  bool ok = withMachine([&](Json &machine) {
    const HostDisk *found = findHostDisk(machine, number);
    if (found == nullptr) {
      result = kErrorDeviceRemoved;
      return false;
    }
    // A copy, so that x.disk stays valid for the handler even if the machine's state changes under
    // the pointer found.
    const HostDisk disk = *found;
    bool changed = false;
    Fault fault;
    const bool faulty = takeFault(machine, diskPoint(disk, controlCode), &fault, &changed);
    // The exchange needs a port object to refer to; this empty one serves when the disk's port is
    // not in the machine.
    Json none = Json::object();
    Json *port = findPort(machine, disk.port);
    IoctlExchange x{machine, port != nullptr ? *port : none, disk.port, controlCode,
                    Bytes(system.data(), system.size()), inSize, outSize, 0,
                    reinterpret_cast<uintptr_t>(in), false};
    x.disk = &disk;
    result = answerUnderFault(x, faulty ? &fault : nullptr, kDiskFaultForms);
    // The system buffer is as large as the larger of the two sizes. With inSize 100 and outSize 40
    // a handler could report more than the caller can take, so the count is cut to 40 before the
    // copy.
    returned = std::min(x.bytesReturned, outSize);
    return changed || x.changed;
  });
  if (!ok) {
    reportStateError();
    return kErrorStateUnusable;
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

// Reads whole blocks. Bytes past the disk's firstBlock data come back as zeros, and a read that
// starts at or beyond the end succeeds with a count of 0.
uint32_t readDevice(Handle handle, uint64_t offset, void *buffer, uint32_t size,
                    uint32_t *bytesRead) {
  if (bytesRead != nullptr) {
    *bytesRead = 0;
  }
  if (!isHostDiskHandle(handle)) {
    return kErrorInvalidFunction; // ports are not read
  }
  uint32_t number = 0;
  if (!diskOf(handle, &number)) {
    return kErrorInvalidHandle;
  }
  {
    OpenDisks &d = openDisks();
    std::lock_guard<std::mutex> guard(d.lock);
    ++d.stats.reads;
  }
  if (buffer == nullptr && size != 0) {
    return kErrorInvalidParameter;
  }
  uint32_t result = 0;
  uint32_t read = 0;
  bool ok = withMachine([&](Json &machine) {
    const HostDisk *disk = findHostDisk(machine, number);
    if (disk == nullptr) {
      result = kErrorDeviceRemoved;
      return false;
    }
    bool changed = false;
    Fault fault;
    bool faulty = takeFault(machine, diskPoint(*disk, 0), &fault, &changed);
    // Comes before the alignment check, so an injected error wins over kErrorInvalidParameter.
    if (faulty && fault.action == FaultAction::OsError) {
      result = fault.error;
      return changed;
    }
    if (offset % disk->blockSize != 0 || size % disk->blockSize != 0) {
      result = kErrorInvalidParameter;
      return changed;
    }
    uint64_t total = disk->blocks * disk->blockSize;
    // With 100 blocks of 512 bytes the total is 51200; a read of 1024 at offset 50688 is cut to
    // 512. Testing offset first keeps total - offset from wrapping.
    read = offset >= total ? 0 : static_cast<uint32_t>(std::min<uint64_t>(size, total - offset));
    Bytes out(static_cast<uint8_t *>(buffer), size);
    // Clears all of the caller's buffer, including the part past the count returned.
    out.fill(0, size, 0);
    if (offset < disk->firstBlock.size()) {
      size_t n = std::min<size_t>(disk->firstBlock.size() - offset, read);
      out.putBytes(0, disk->firstBlock.data() + offset, n);
    }
    // From here on read is the count reported, so a Short fault lowers it as well as clearing the
    // tail, and Garble touches only bytes within it.
    if (faulty && fault.action == FaultAction::Short && fault.length < read) {
      out.fill(fault.length, read - fault.length, 0);
      read = fault.length;
    } else if (faulty && fault.action == FaultAction::Garble) {
      garbleBytes(out.data(), read, fault.seed);
    }
    return changed;
  });
  if (!ok) {
    reportStateError();
    return kErrorStateUnusable;
  }
  if (result == 0 && bytesRead != nullptr) {
    *bytesRead = read;
  }
  return result;
}

HostDiskStats hostDiskStats() {
  OpenDisks &d = openDisks();
  std::lock_guard<std::mutex> guard(d.lock);
  return d.stats;
}

// Clears the counters only; open handles and the next handle value stay.
void resetHostDiskStats() {
  OpenDisks &d = openDisks();
  std::lock_guard<std::mutex> guard(d.lock);
  d.stats = HostDiskStats();
}

} // namespace emu
