// Drive microcode through the adapter's SCSI I/O. A drive takes the microcode format of
// emu/vki/flash/pd_microcode.h for its own product: WRITE BUFFER mode 05 (the whole microcode
// at once, padded), 07 (pieces in order, activated once whole), 0E (pieces in order, stored)
// and 0F (activates the stored revision); a SATA drive the same through ATA PASS-THROUGH(12)
// DOWNLOAD MICROCODE, features 07 (whole) and 03 (pieces, in 512-byte blocks). Anything out of
// order, for another product, short of its length or with a checksum that does not hold
// answers CHECK CONDITION, ILLEGAL REQUEST: the revision stays and the drive's download ends.
// A piece of no bytes changes nothing (WRITE BUFFER: GOOD; ATA, no blocks: refused). A drive
// with "microcode_offsets": false takes microcode only whole and refuses every piece (07, 0E,
// ATA 03) as it stands.
//
// State, in the drive: "microcode_download" (the pieces so far), "deferred_revision" (stored,
// waiting for its activation); an activated microcode sets "revision" (and "firmware").
#include "emu/ioc/ioc_microcode.h"

#include <string>

#include "emu/device_validation.h"
#include "emu/ioc/ioc_adapter.h"
#include "emu/ioc/ioc_devices.h"
#include "emu/topology/topology_change.h"
#include "emu/vki/flash/pd_microcode.h"
#include "emu/vki/pd/pd_identity.h"
#include "wire/scsi/cdb.h"

namespace emu {

namespace {

const char kSession[] = "microcode_download";
const char kDeferred[] = "deferred_revision";
constexpr uint64_t kMaxMicrocodeBytes = 64u << 20;
constexpr uint32_t kBlockBytes = 512;

uint32_t be24(Bytes cdb, size_t at) {
  return uint32_t(cdb.u8(at)) << 16 | uint32_t(cdb.u8(at + 1)) << 8 | cdb.u8(at + 2);
}

std::string trimmed(std::string text) {
  const size_t end = text.find_last_not_of(std::string(" \0", 2));
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

class DriveChange {
 public:
  DriveChange(MpiExchange &x, uint16_t id)
      : change_(x.io, x.adapter, topologyHost(x.adapter, iocSasAddress(x.adapter))), id_(id) {}
  void set(const char *key, const Json &value) {
    if (change_.setDriveField(id_, key, value) == TopologyRefusal::None) touched_ = true;
  }
  ~DriveChange() {
    if (touched_) change_.commit();
  }

 private:
  TopologyChange change_;
  uint16_t id_;
  bool touched_ = false;
};

IocMicrocodeAnswer refuse(MpiExchange &x, const CfgDrive &drive) {
  if (drive.json->contains(kSession)) DriveChange(x, drive.deviceId).set(kSession, nullptr);
  return IocMicrocodeAnswer::Refused;
}

void activate(MpiExchange &x, const CfgDrive &drive, const std::string &revision) {
  DriveChange change(x, drive.deviceId);
  change.set("revision", revision);
  if (drive.json->contains("firmware")) change.set("firmware", revision);
  change.set(kDeferred, nullptr);
  change.set(kSession, nullptr);
}

// One piece at offset; whole: the piece is the whole transfer. activateWhenDone: modes 05 and
// 07, else the revision is stored.
IocMicrocodeAnswer takePiece(MpiExchange &x, const IocDevices &view, const CfgDrive &drive,
                             uint64_t offset, const uint8_t *data, size_t length, bool whole,
                             bool activateWhenDone) {
  if (offset + length > kMaxMicrocodeBytes) return refuse(x, drive);
  Json session = Json::object();
  if (offset != 0) {
    if (const Json *kept = findObject(*drive.json, kSession)) session = *kept;
  }
  MicrocodeReader reader = MicrocodeReader::fromJson(session);
  MicrocodeReader::Transfer transfer;
  transfer.model = trimmed(driveIdentity(*view.model, drive).product);
  transfer.limit = whole ? length : kMaxMicrocodeBytes;
  transfer.ends = whole;
  std::string why;
  if (!reader.feed(offset, data, length, transfer, &why)) return refuse(x, drive);
  if (!reader.complete()) {
    reader.store(session);
    DriveChange(x, drive.deviceId).set(kSession, session);
    return IocMicrocodeAnswer::Taken;
  }
  if (activateWhenDone) {
    activate(x, drive, reader.revision());
  } else {
    DriveChange change(x, drive.deviceId);
    change.set(kDeferred, reader.revision());
    change.set(kSession, nullptr);
  }
  return IocMicrocodeAnswer::Taken;
}

IocMicrocodeAnswer writeBuffer(MpiExchange &x, const IocDevices &view, const CfgDrive &drive,
                               Bytes cdb) {
  const uint8_t mode = cdb.u8(1) & 0x1F;
  Bytes data = x.written();
  if (mode == scsi::kWriteBufferActivate) {
    const std::string stored = getString(*drive.json, kDeferred);
    if (stored.empty()) return IocMicrocodeAnswer::Refused;
    activate(x, drive, stored);
    return IocMicrocodeAnswer::Taken;
  }
  const bool piece = mode == scsi::kWriteBufferOffsetsSave || mode == scsi::kWriteBufferOffsetsDefer;
  if (piece && !takesMicrocodeInPieces(*drive.json)) return IocMicrocodeAnswer::Refused;
  const uint32_t offset = be24(cdb, 3);
  const uint32_t length = be24(cdb, 6);
  if (length > data.size()) return refuse(x, drive);
  // A piece of no bytes moves nothing: the drive keeps what it had, and no download begins.
  if (length == 0 && piece) {
    return IocMicrocodeAnswer::Taken;
  }
  switch (mode) {
  case scsi::kWriteBufferDownloadSave:
    if (offset != 0) return refuse(x, drive);
    // The padding of the data area beyond the parameter list length belongs to the transfer.
    return takePiece(x, view, drive, 0, data.data(), data.size(), true, true);
  case scsi::kWriteBufferOffsetsSave:
    return takePiece(x, view, drive, offset, data.data(), length, false, true);
  case scsi::kWriteBufferOffsetsDefer:
    return takePiece(x, view, drive, offset, data.data(), length, false, false);
  default: return refuse(x, drive);
  }
}

IocMicrocodeAnswer ataDownload(MpiExchange &x, const IocDevices &view, const CfgDrive &drive,
                               Bytes cdb) {
  const uint8_t features = cdb.u8(3);
  const uint32_t blocks = uint32_t(cdb.u8(4)) | uint32_t(cdb.u8(5)) << 8;
  const uint32_t blockOffset = uint32_t(cdb.u8(6)) | uint32_t(cdb.u8(7)) << 8;
  const uint64_t length = uint64_t{blocks} * kBlockBytes;
  Bytes data = x.written();
  if (features == ata::kMicrocodeWithOffsets && !takesMicrocodeInPieces(*drive.json)) {
    return IocMicrocodeAnswer::Refused;
  }
  if (length == 0) return IocMicrocodeAnswer::Refused; // no blocks: aborted, the drive unchanged
  if (length > data.size()) return refuse(x, drive);
  if (features == ata::kMicrocodeSave) {
    return takePiece(x, view, drive, 0, data.data(), length, true, true);
  }
  if (features == ata::kMicrocodeWithOffsets) {
    return takePiece(x, view, drive, uint64_t{blockOffset} * kBlockBytes, data.data(), length,
                     false, true);
  }
  return refuse(x, drive);
}

// The load check: a drive's download under way and its stored revision.
void checkDownloads(const Json &, const Json &, const Json &adapter) {
  for (const CfgDrive &drive : iocDevices(adapter)->model->drives) {
    if (const Json *session = findObject(*drive.json, kSession)) (void)MicrocodeReader::fromJson(*session);
    (void)getString(*drive.json, kDeferred);
    (void)takesMicrocodeInPieces(*drive.json);
  }
}

const DeviceValidationRegistration downloadValidation(PortKind::Adapter, checkDownloads);

} // namespace

IocMicrocodeAnswer iocMicrocodeCommand(MpiExchange &x, const IocDevices &view,
                                       const IocDevice &device, Bytes cdb) {
  if (device.kind != IocDeviceKind::Drive || device.drive == nullptr) {
    return IocMicrocodeAnswer::NotMicrocode;
  }
  const CfgDrive &drive = *device.drive;
  if (cdb.u8(0) == scsi::kWriteBuffer) return writeBuffer(x, view, drive, cdb);
  if (cdb.u8(0) == scsi::kAtaPassThrough12 && drive.protocol == DriveProtocol::Sata &&
      cdb.u8(9) == ata::kDownloadMicrocode) {
    return ataDownload(x, view, drive, cdb);
  }
  return IocMicrocodeAnswer::NotMicrocode;
}

} // namespace emu
