// The adapter's other requests to the devices behind it, answered from its device view
// (emu/ioc/ioc_devices.h):
//   SATA pass-through   IDENTIFY DEVICE of a SATA drive (its identify data, as the RAID
//                       controllers' drives have it) with the status FIS; another command ends
//                       with the error bit and ABORT in the status FIS
//   NVMe encapsulated   Identify Controller of an NVMe drive; the completion queue entry goes
//                       in the sense area (the error response), another command answers an
//                       invalid opcode or field in it
//   SEP                 a slot's status read and written, by enclosure handle and slot or by
//                       the handle of the drive in the slot; what is written is kept in the
//                       enclosure's "slot_status", so the identify bit lasts
//   SMP pass-through    the SMP frames of the expander at the request's address (a response
//                       longer than the room given: cut, with IOC status 0x91)
// A handle no such device has answers IOC status 0x43.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "emu/device_validation.h"
#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/ioc_devices.h"
#include "emu/ioc/ioc_exchange.h"
#include "emu/topology/topology_change.h"
#include "emu/vki/encl/smp_answer.h"
#include "emu/vki/pd/pd_identity.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/device_messages.h"
#include "wire/mpi/device_pages.h"
#include "wire/scsi/cdb.h"

namespace emu {

namespace {

using namespace mpi_wire;

template <class Reply> void answer(MpiExchange &x, const Reply &r, uint16_t status) {
  x.reply.putBytes(0, &r, sizeof r);
  x.status(status);
}

// --- SATA pass-through --------------------------------------------------------------------

void sataPassThrough(MpiExchange &x) {
  Bytes request = x.frame();
  MPI_SATA_PASSTHROUGH_REPLY r = {};
  r.devHandle = request.u16(offsetof(MPI_SATA_PASSTHROUGH_REQUEST, devHandle));
  r.msgLength = sizeof r / 4;
  r.function = x.function;
  r.passthroughFlags = request.u16(offsetof(MPI_SATA_PASSTHROUGH_REQUEST, passthroughFlags));
  const auto view = iocDevices(x.adapter);
  const IocDevice *d = view->byHandle(r.devHandle);
  if (d == nullptr || d->kind != IocDeviceKind::Drive || d->drive->protocol != DriveProtocol::Sata) {
    return answer(x, r, MPI_IOCSTATUS_SCSI_DEVICE_NOT_THERE);
  }
  Bytes fis = request.sub(offsetof(MPI_SATA_PASSTHROUGH_REQUEST, commandFis), sizeof r.statusFis);
  r.statusFis[0] = ata::kFisRegisterDeviceToHost;
  if (fis.u8(0) == ata::kFisRegisterHostToDevice && fis.u8(ata::kFisCommandAt) == ata::kIdentifyDevice) {
    uint8_t identify[kAtaIdentifySize];
    buildAtaIdentify(*view->model, *d->drive, identify);
    const uint32_t asked = request.u32(offsetof(MPI_SATA_PASSTHROUGH_REQUEST, dataLength));
    r.transferCount = static_cast<uint32_t>(
        x.read.putBytes(0, identify, std::min<size_t>(sizeof identify, asked)));
    r.statusFis[ata::kFisStatusAt] = ata::kRegisterReady;
  } else {
    r.statusFis[ata::kFisStatusAt] = ata::kRegisterReady | ata::kRegisterError;
    r.statusFis[ata::kFisErrorAt] = ata::kErrorAbort;
  }
  answer(x, r, MPI_IOCSTATUS_SUCCESS);
}

// --- NVMe encapsulated --------------------------------------------------------------------

constexpr uint8_t kNvmeAdminIdentify = 0x06;
constexpr uint8_t kNvmeCnsController = 0x01;
constexpr size_t kNvmeCommandId = 2;  // u16 of the submission entry
constexpr size_t kNvmeCdw10 = 40;
constexpr size_t kNvmeCompletionSize = 16;
constexpr size_t kNvmeCompletionCommandId = 12;
constexpr size_t kNvmeCompletionWordAt = 14; // u16: the phase bit, then the status field
constexpr uint16_t kNvmeInvalidOpcode = 0x01;
constexpr uint16_t kNvmeInvalidField = 0x02;

void nvmeEncapsulated(MpiExchange &x) {
  Bytes request = x.frame();
  MPI_NVME_ENCAPSULATED_ERROR_REPLY r = {};
  r.devHandle = request.u16(offsetof(MPI_NVME_ENCAPSULATED_REQUEST, devHandle));
  r.msgLength = sizeof r / 4;
  r.function = x.function;
  r.encapsulatedCommandLength = request.u16(offsetof(MPI_NVME_ENCAPSULATED_REQUEST, encapsulatedCommandLength));
  const auto view = iocDevices(x.adapter);
  const IocDevice *d = view->byHandle(r.devHandle);
  if (iocFamily(x.adapter) != IocFamily::It) return answer(x, r, MPI_IOCSTATUS_INVALID_FUNCTION);
  if (d == nullptr || !d->nvme) return answer(x, r, MPI_IOCSTATUS_SCSI_DEVICE_NOT_THERE);
  Bytes command = request.sub(kMpiNvmeRequestHead, std::min<size_t>(r.encapsulatedCommandLength, kMpiNvmeMaxCommandLength));
  uint16_t code = 0;
  if (command.size() < 64 || command.u8(0) != kNvmeAdminIdentify) {
    code = kNvmeInvalidOpcode;
  } else if (command.u8(kNvmeCdw10) != kNvmeCnsController) {
    code = kNvmeInvalidField;
  } else {
    uint8_t identify[kNvmeIdentifySize];
    buildNvmeIdentifyController(*view->model, *d->drive, identify);
    const uint32_t asked = request.u32(offsetof(MPI_NVME_ENCAPSULATED_REQUEST, dataLength));
    x.read.putBytes(0, identify, std::min<size_t>(sizeof identify, asked));
  }
  uint8_t completion[kNvmeCompletionSize] = {};
  const uint16_t id = command.u16(kNvmeCommandId);
  std::memcpy(completion + kNvmeCompletionCommandId, &id, 2);
  const uint16_t status = static_cast<uint16_t>(code << 1 | 1); // the phase bit set
  std::memcpy(completion + kNvmeCompletionWordAt, &status, 2);
  const size_t room = std::min<size_t>(x.sense.size(), kMpiNvmeMaxErrorResponseLength);
  r.errorResponseCount = static_cast<uint16_t>(x.sense.sub(0, room).putBytes(0, completion, sizeof completion));
  answer(x, r, MPI_IOCSTATUS_SUCCESS);
}

// --- SCSI enclosure processor -------------------------------------------------------------

// The slot a request names: by enclosure handle and slot, or by the handle of a drive.
bool sepSlot(const IocDevices &v, Bytes request, const IocEnclosure **enclosure, uint16_t *slot) {
  uint16_t handle = request.u16(offsetof(MPI_SEP_REQUEST, enclosureHandle));
  *slot = request.u16(offsetof(MPI_SEP_REQUEST, slot));
  if (request.u8(offsetof(MPI_SEP_REQUEST, flags)) != kMpiSepFlagsEnclosureSlot) {
    const IocDevice *d = v.byHandle(request.u16(offsetof(MPI_SEP_REQUEST, devHandle)));
    if (d == nullptr || d->kind != IocDeviceKind::Drive) return false;
    handle = d->enclosureHandle;
    *slot = d->slot;
  }
  *enclosure = v.enclosure(handle);
  const IocEnclosure *e = *enclosure;
  return e != nullptr && e->enclosure != nullptr && (e->flags & kMpiEnclosureMgmtMask) != kMpiEnclosureMgmtNone &&
         *slot >= e->startSlot && *slot - e->startSlot < e->numSlots;
}

void sep(MpiExchange &x) {
  Bytes request = x.frame();
  MPI_SEP_REPLY r = {};
  r.devHandle = request.u16(offsetof(MPI_SEP_REQUEST, devHandle));
  r.msgLength = sizeof r / 4;
  r.function = x.function;
  r.action = request.u8(offsetof(MPI_SEP_REQUEST, action));
  r.flags = request.u8(offsetof(MPI_SEP_REQUEST, flags));
  r.slot = request.u16(offsetof(MPI_SEP_REQUEST, slot));
  r.enclosureHandle = request.u16(offsetof(MPI_SEP_REQUEST, enclosureHandle));
  const auto view = iocDevices(x.adapter);
  const IocEnclosure *e = nullptr;
  uint16_t slot = 0;
  if (!sepSlot(*view, request, &e, &slot)) return answer(x, r, MPI_IOCSTATUS_INVALID_FIELD);
  const CfgEnclosure &enclosure = *e->enclosure;
  const std::string key = std::to_string(slot - e->startSlot);
  const Json *kept = findObject(*enclosure.json, "slot_status");
  const bool occupied = view->inSlot(e->handle, slot) != nullptr;
  const uint32_t present = occupied ? kMpiSepSlotStatusNoError : 0;
  if (r.action == kMpiSepActionReadStatus) {
    r.slotStatus = kept != nullptr ? static_cast<uint32_t>(getUnsigned(*kept, key.c_str(), present, UINT32_MAX)) : present;
    return answer(x, r, MPI_IOCSTATUS_SUCCESS);
  }
  if (r.action != kMpiSepActionWriteStatus) return answer(x, r, MPI_IOCSTATUS_INVALID_FIELD);
  Json slots = kept != nullptr ? *kept : Json::object();
  slots[key] = request.u32(offsetof(MPI_SEP_REQUEST, slotStatus));
  TopologyChange change(x.io, x.adapter, topologyHost(x.adapter, iocSasAddress(x.adapter)));
  if (change.setEnclosureField(enclosure.deviceId, "slot_status", slots) != TopologyRefusal::None) {
    return answer(x, r, MPI_IOCSTATUS_INVALID_FIELD);
  }
  change.commit();
  r.slotStatus = request.u32(offsetof(MPI_SEP_REQUEST, slotStatus));
  answer(x, r, MPI_IOCSTATUS_SUCCESS);
}

// --- SMP pass-through ---------------------------------------------------------------------

constexpr uint8_t kSasNoDestination = 3; // no device at the address

void smpPassThrough(MpiExchange &x) {
  Bytes request = x.frame();
  MPI_SMP_PASSTHROUGH_REPLY r = {};
  r.msgLength = sizeof r / 4;
  r.function = x.function;
  r.physicalPort = request.u8(offsetof(MPI_SMP_PASSTHROUGH_REQUEST, physicalPort));
  const auto view = iocDevices(x.adapter);
  const TopologyModel &topology = *view->model->topology;
  const TopoExpander *expander = topology.expander(request.u64(offsetof(MPI_SMP_PASSTHROUGH_REQUEST, sasAddress)));
  const uint16_t length = request.u16(offsetof(MPI_SMP_PASSTHROUGH_REQUEST, requestDataLength));
  Bytes frame = x.written().sub(0, length);
  if (expander == nullptr) {
    r.sasStatus = kSasNoDestination;
    return answer(x, r, MPI_IOCSTATUS_SUCCESS);
  }
  if (!smpRequestValid(frame, x.read)) return answer(x, r, MPI_IOCSTATUS_INVALID_FIELD);
  const uint32_t produced = answerSmpRequest(topology, *expander, frame, x.read);
  r.responseDataLength = static_cast<uint16_t>(std::min<size_t>(produced, x.read.size()));
  // A response longer than the room given is cut, and the adapter says so.
  answer(x, r, produced > x.read.size() ? MPI_IOCSTATUS_SAS_SMP_DATA_OVERRUN : MPI_IOCSTATUS_SUCCESS);
}

// The load check: the status words a SEP read answers from what was written.
void checkSlotStatus(const Json &, const Json &, const Json &adapter) {
  const auto view = iocDevices(adapter);
  for (const IocEnclosure &e : view->enclosures) {
    const Json *kept = e.enclosure != nullptr ? findObject(*e.enclosure->json, "slot_status") : nullptr;
    if (kept == nullptr) continue;
    for (auto it = kept->begin(); it != kept->end(); ++it) (void)getUnsigned(*kept, it.key().c_str(), 0, UINT32_MAX);
  }
}

const DeviceValidationRegistration slotStatusValidation(PortKind::Adapter, checkSlotStatus);

const MpiRegistration sataRegistration(MPI_FUNCTION_SATA_PASSTHROUGH, sataPassThrough);
const MpiRegistration nvmeRegistration(MPI_FUNCTION_NVME_ENCAPSULATED, nvmeEncapsulated);
const MpiRegistration sepRegistration(MPI_FUNCTION_SCSI_ENCLOSURE_PROCESSOR, sep);
const MpiRegistration smpRegistration(MPI_FUNCTION_SMP_PASSTHROUGH, smpPassThrough);

} // namespace

} // namespace emu
