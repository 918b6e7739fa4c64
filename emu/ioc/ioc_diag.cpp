// The IR3 driver's diagnostic requests: one host trace buffer per adapter ("diag_buffer":
// its unique id, size and whether it was released; the firmware's trace fills it with a fixed
// pattern) and the firmware's diagnostic triggers ("diag_triggers": the hex bytes of each
// trigger set). The driver answers in the header's ReturnCode; a refused request changes
// nothing.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "emu/device_validation.h"
#include "emu/emulator.h"
#include "emu/ioc/ioc_adapter.h"
#include "emu/miniport.h"
#include "emu/registry.h"
#include "wire/mpi/diag_request.h"
#include "wire/vki/frame.h"

namespace emu {

namespace {

using namespace mpi_wire;
using vki_wire::kHeaderSize;
using vki_wire::kLengthOffset;
using vki_wire::kReturnCodeOffset;

const MiniportProtocol kDiag{"MPI_DIAG"};

// The trace's byte at an offset of the buffer.
uint8_t traceByte(uint32_t offset) { return static_cast<uint8_t>((offset * 7u) ^ (offset >> 8)); }

// Null unless the port has an adapter object of the IR3 family. Both handlers turn null into
// kErrorInvalidFunction, so an adapter of another family gets an error status and no ReturnCode.
Json *adapterOf(IoctlExchange &io) {
  Json *adapter = findObject(io.port, "adapter");
  return adapter != nullptr && iocFamily(*adapter) == IocFamily::Ir3 ? adapter : nullptr;
}

// The request completes with status 0 even when it is refused: the refusal is only the code in the
// header. The whole outSize is returned, so replies written in place after the header go back with
// it.
uint32_t answer(IoctlExchange &io, uint32_t code) {
  io.buffer.put32(kReturnCodeOffset, code);
  io.bytesReturned = io.outSize;
  return 0;
}

// Called only after the adapter's JSON was altered. Query, Read, Get and the refused requests do
// not come here.
void changed(IoctlExchange &io) {
  io.changed = true;
  noteMachineChanged();
}

// A word of the registered buffer ("diag_buffer"), 0 without one.
uint32_t heldWord(const Json *held, const char *key) {
  return held != nullptr ? static_cast<uint32_t>(getUnsigned(*held, key, 0, UINT32_MAX)) : 0;
}
// A missing member means not released. Register writes none, so registering the same id again also
// ends a release.
bool heldReleased(const Json &held) { return getBool(held, "released", false); }

// Get and the load check both decode through here, so they accept the same text.
std::vector<uint8_t> triggerBytes(const Json &triggers, const char *name) {
  return hexBytes(getString(triggers, name), "diag trigger");
}

// The operation picks the structure that the request must hold, and each case checks the size
// before it reads a field. The id and size of the held buffer are copied out first, because
// Register and the last case alter the object that held points to.
uint32_t bufferRequest(IoctlExchange &io) {
  Json *adapter = adapterOf(io);
  if (adapter == nullptr) return kErrorInvalidFunction;
  // A length that makes the sum pass 32 bits leaves end below kHeaderSize.
  const uint32_t end = kHeaderSize + io.buffer.u32(kLengthOffset);
  if (end < kDiagRequestOffset) return kErrorInvalidParameter;
  // What Query and Read put into this window is their reply: nothing is copied back afterwards.
  Bytes request = io.buffer.sub(kDiagRequestOffset, end - kDiagRequestOffset);
  const uint32_t op = io.buffer.u32(kDiagOperationOffset);
  const Json *held = findObject(*adapter, "diag_buffer");
  const uint32_t heldId = heldWord(held, "unique_id");
  const uint32_t heldSize = heldWord(held, "size");
  switch (op) {
  case kDiagOpRegister: {
    if (request.size() < sizeof(MPI_DIAG_REGISTER)) return answer(io, kDiagReturnInvalid);
    const uint32_t id = request.u32(offsetof(MPI_DIAG_REGISTER, uniqueId));
    const uint32_t size = request.u32(offsetof(MPI_DIAG_REGISTER, requestedBufferSize));
    // Only a different id is busy. With id 5 held, a request for id 5 replaces the size and trace
    // level, while id 6 is turned away, even after a release, since a released buffer is still
    // held.
    if (held != nullptr && heldId != id) return answer(io, kDiagReturnBusy);
    if (request.u8(offsetof(MPI_DIAG_REGISTER, bufferType)) != kDiagBufferTypeTrace || size == 0) {
      return answer(io, kDiagReturnInvalid);
    }
    (*adapter)["diag_buffer"] = {{"unique_id", id}, {"size", size},
                                 {"trace_level", request.u8(offsetof(MPI_DIAG_REGISTER, traceLevel))}};
    changed(io);
    return answer(io, kDiagReturnSuccess);
  }
  case kDiagOpQuery: {
    if (request.size() < sizeof(MPI_DIAG_QUERY)) return answer(io, kDiagReturnInvalid);
    // The null test is needed beside the id test: heldId is 0 without a buffer, so a request for
    // id 0 would otherwise match.
    if (held == nullptr || request.u32(offsetof(MPI_DIAG_QUERY, uniqueId)) != heldId) {
      return answer(io, kDiagReturnNoBuffer);
    }
    // Bit 0x1 is set for a held buffer, and bit 0x2 is added once it was released.
    request.put16(offsetof(MPI_DIAG_QUERY, applicationFlags), heldReleased(*held) ? 0x3 : 0x1);
    request.put32(offsetof(MPI_DIAG_QUERY, totalBufferSize), heldSize);
    return answer(io, kDiagReturnSuccess);
  }
  case kDiagOpRead: {
    if (request.size() < sizeof(MPI_DIAG_READ)) return answer(io, kDiagReturnInvalid);
    if (held == nullptr || request.u32(offsetof(MPI_DIAG_READ, uniqueId)) != heldId) {
      return answer(io, kDiagReturnNoBuffer);
    }
    const uint32_t offset = request.u32(offsetof(MPI_DIAG_READ, startingOffset));
    const uint32_t count = request.u32(offsetof(MPI_DIAG_READ, bytesToRead));
    // The sum is taken in 64 bits, so offset 0xFFFFFFFF with count 2 does not wrap to 1. With a
    // size of 4096, offset 4000 allows 96 bytes and refuses 97. The subtraction cannot go below
    // zero, because the size was checked at the top of the case.
    if (uint64_t{offset} + count > heldSize || count > request.size() - sizeof(MPI_DIAG_READ)) {
      return answer(io, kDiagReturnOutOfRange);
    }
    // The byte depends on its place in the buffer, not in the reply, so overlapping reads agree.
    // Offset 300 gives 0x35 (2100 is 0x834, xor 1, low byte), whether the read starts at 300 or at
    // 256.
    for (uint32_t i = 0; i < count; ++i) request.put8(sizeof(MPI_DIAG_READ) + i, traceByte(offset + i));
    return answer(io, kDiagReturnSuccess);
  }
  case kDiagOpRelease:
  case kDiagOpUnregister: {
    // The id is the only field used here, so four bytes are enough, and a shorter request is
    // answered like an unknown id.
    if (request.size() < 4 || held == nullptr || request.u32(0) != heldId) return answer(io, kDiagReturnNoBuffer);
    if (op == kDiagOpRelease) {
      (*adapter)["diag_buffer"]["released"] = true;
    } else {
      // After this held no longer points to a live object. A released buffer can still be queried
      // and read; an unregistered one is gone, and any id may register next.
      adapter->erase("diag_buffer");
    }
    changed(io);
    return answer(io, kDiagReturnSuccess);
  }
  default:
    return answer(io, kDiagReturnInvalid);
  }
}

// The names are the keys under "diag_triggers", so changing one would lose sight of triggers
// already stored. Null marks an unknown type.
const char *triggerName(uint32_t type) {
  switch (type) {
  case kDiagTriggerMaster: return "master";
  case kDiagTriggerEvent: return "event";
  case kDiagTriggerScsi: return "scsi";
  case kDiagTriggerMpi: return "mpi";
  default: return nullptr;
  }
}

// Event and SCSI triggers share the last size. An unknown type would get it too, so triggerRequest
// checks the name first.
uint32_t triggerSize(uint32_t type) {
  return type == kDiagTriggerMaster ? kDiagTriggerMasterSize
         : type == kDiagTriggerMpi  ? kDiagTriggerMpiSize
                                    : kDiagTriggerEventSize;
}

uint32_t triggerRequest(IoctlExchange &io) {
  Json *adapter = adapterOf(io);
  if (adapter == nullptr) return kErrorInvalidFunction;
  // Every action needs the full fixed size, even Clear, which reads only the action and the type.
  if (kHeaderSize + io.buffer.u32(kLengthOffset) < kDiagTriggerRequestSize) return kErrorInvalidParameter;
  const uint32_t action = io.buffer.u32(kDiagTriggerActionOffset);
  const uint32_t type = io.buffer.u32(kDiagTriggerTypeOffset);
  const char *name = triggerName(type);
  if (name == nullptr) return answer(io, kDiagTriggerReturnInvalidType);
  const uint32_t size = triggerSize(type);
  Json *triggers = findObject(*adapter, "diag_triggers");
  switch (action) {
  case kDiagTriggerSet: {
    // The pointer found above may be null on the first Set, so the member is taken again through
    // objectMember.
    triggers = &objectMember(*adapter, "diag_triggers");
    // The length is cut at the end of the fixed request, so a trigger size larger than the room
    // after the offset does not read beyond it.
    Bytes data = io.buffer.sub(kDiagTriggerSetOffset, std::min<uint32_t>(size, kDiagTriggerRequestSize - kDiagTriggerSetOffset));
    (*triggers)[name] = hexOfBytes(data.data(), data.size());
    changed(io);
    return answer(io, 0);
  }
  case kDiagTriggerGet: {
    if (triggers == nullptr || !triggers->contains(name)) return answer(io, kDiagTriggerReturnNotSet);
    const std::vector<uint8_t> bytes = triggerBytes(*triggers, name);
    io.buffer.sub(kDiagTriggerGetOffset, kDiagTriggerRequestSize - kDiagTriggerGetOffset)
        .putBytes(0, bytes.data(), bytes.size());
    return answer(io, 0);
  }
  case kDiagTriggerClear:
    // Clearing a trigger that is not set succeeds too, but does not mark the machine as changed.
    if (triggers != nullptr && triggers->contains(name)) {
      triggers->erase(name);
      changed(io);
    }
    return answer(io, 0);
  default:
    return answer(io, kDiagTriggerReturnInvalidAction);
  }
}

// The load check: the registered buffer and the triggers set.
void checkDiag(const Json &, const Json &, const Json &adapter) {
  // The values are thrown away: they are read only so that malformed ones are met at load and not
  // by a later request.
  if (const Json *held = findObject(adapter, "diag_buffer")) {
    (void)heldWord(held, "unique_id");
    (void)heldWord(held, "size");
    (void)heldReleased(*held);
  }
  if (const Json *triggers = findObject(adapter, "diag_triggers")) {
    // Only the four known names are decoded; other members are passed over.
    for (uint32_t type : {kDiagTriggerMaster, kDiagTriggerEvent, kDiagTriggerScsi, kDiagTriggerMpi}) {
      const char *name = triggerName(type);
      if (triggers->contains(name)) (void)triggerBytes(*triggers, name);
    }
  }
}

const DeviceValidationRegistration diagValidation(PortKind::Adapter, checkDiag);

// Both registrations share the protocol and port kind; the signature and control code decide which
// handler runs.
const MiniportDecoderRegistration bufferRegistration({&kDiag, kDiagBufferSignature, kDiagBufferCode,
                                                      PortKind::Adapter, bufferRequest});
const MiniportDecoderRegistration triggerRegistration({&kDiag, kDiagTriggerSignature, kDiagTriggerCode,
                                                       PortKind::Adapter, triggerRequest});

} // namespace

} // namespace emu
