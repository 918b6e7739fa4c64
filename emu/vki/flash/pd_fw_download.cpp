// Microcode downloads to drives and enclosure devices (emu/vki/flash/pd_microcode.h holds the format).
//
// The controller frames them:
//   VX_DCMD_CTRL_DEV_FW_DOWNLOAD prepares one device (mailbox u16 = device id) or
//     a parallel update (u16 = 1, byte 2 = 1, byte 3 force; the devices in the record's bitmap).
//     12 for an unknown id, 61 for a drive with "microcode_update": false, 64 while another
//     drive of the same array is prepared, 1 for parallel on a controller without it
//     (pd_operations bit 17), 3 for a record without transfers or size.
//   VX_DCMD_CTRL_DEV_FW_OFFLINE_ENABLE byte 0: the staged modes' offline state.
//   VX_DCMD_CTRL_DEV_FW_DOWNLOAD_STATUS: the devices of the last parallel update
//     and their results.
// The bytes go to the device (frame 4) in WRITE BUFFER modes 05 (whole, activate), 07 (pieces
// in order, activate), 0E (pieces in order, store) and 0F (activate what is stored), or for a
// SATA drive in ATA PASS-THROUGH(12) DOWNLOAD MICROCODE with features 07 (whole) or 03
// (pieces). A device takes them only while it is prepared or the offline state is on; anything
// out of order, not microcode for the device, or a transfer that ends before the microcode's
// length or with a checksum that does not hold ends in CHECK CONDITION, ILLEGAL REQUEST: the
// revision stays and the device's session goes. A staged download to a device that was not
// prepared ends when the offline state does: one not whole then is discarded (status 0x12).
// A device with "microcode_offsets": false takes microcode only whole and refuses pieces (07,
// 0E, ATA 03) as they stand.
// Activated microcode sets the drive's "revision" (and "firmware") or the enclosure's
// "revision"; stored microcode waits in "deferred_revision".
//
// State: "device_downloads": {"15": {"transfers": 3, "size": 70000, "received": 32768, ...}}
// (a prepared drive holds its array for ten minutes of machine time at most; a prepared
// download in mode 0E lasts until the activation that follows it),
// "device_fw_offline": true, "device_fw_update": {"devices": {"13": 0, "15": 0}}.
#include <algorithm>
#include <string>
#include <vector>

#include "emu/clock.h"
#include "emu/state.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/events/event_log.h"
#include "emu/vki/flash/pd_fw_download.h"
#include "emu/vki/flash/pd_microcode.h"
#include "emu/vki/pd/pd_info.h"
#include "emu/vki/pd/pd_scsi.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

namespace {

constexpr uint32_t kParallelBit = 17;
constexpr size_t kPrepareRecordBytes = 1032;
constexpr size_t kStatusRecordBytes = 16928;
constexpr uint64_t kMaxMicrocodeBytes = 64u << 20;
// A prepared device that got nothing for this long no longer holds its array back.
constexpr uint64_t kSessionLifeMs = 10 * 60 * 1000;

const char kSessions[] = "device_downloads";
const char kOffline[] = "device_fw_offline";
const char kUpdate[] = "device_fw_update";

std::string key(uint16_t id) { return std::to_string(id); }

Json *sessionOf(Json &controller, uint16_t id) {
  Json *sessions = findObject(controller, kSessions);
  if (sessions == nullptr) return nullptr;
  auto it = sessions->find(key(id));
  return it != sessions->end() ? &*it : nullptr;
}

// The last session gone, the member goes too: a download that ends leaves no trace.
void dropSessionMember(Json &controller, const std::string &name) {
  Json *sessions = findObject(controller, kSessions);
  if (sessions == nullptr) return;
  sessions->erase(name);
  if (sessions->empty()) controller.erase(kSessions);
}

void dropSession(Json &controller, uint16_t id) { dropSessionMember(controller, key(id)); }

bool offline(const Json &controller) { return getBool(controller, kOffline, false); }

// The parallel session the device takes part in, or null.
Json *parallelFor(Json &controller, uint16_t id) {
  Json *sessions = findObject(controller, kSessions);
  Json *p = sessions != nullptr && sessions->contains("parallel") ? &(*sessions)["parallel"] : nullptr;
  if (p == nullptr) return nullptr;
  for (const Json &d : arrayMember(*p, "devices")) {
    if (asUnsigned(d, "devices", 0xFFFF) == id) return p;
  }
  return nullptr;
}

std::string inquiryProduct(const VX_PD_INFO &info) {
  std::string text(reinterpret_cast<const char *>(info.inquiry_data + kVxInquiryProductOffset), 16);
  size_t end = text.find_last_not_of(" \0", std::string::npos, 2);
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

struct Device {
  uint16_t id = 0;
  const CfgDrive *drive = nullptr;
  const CfgEnclosure *enclosure = nullptr;
  std::string model;
};

Device deviceOf(const ScsiExchange &s) {
  Device d;
  VX_PD_INFO info;
  if (s.drive != nullptr) {
    d.id = s.drive->deviceId;
    d.drive = s.drive;
    buildPdInfo(s.model, *s.drive, info);
  } else {
    d.id = s.enclosure->deviceId;
    d.enclosure = s.enclosure;
    buildEnclosurePdInfo(s.model, *s.enclosure, info);
  }
  d.model = inquiryProduct(info);
  return d;
}

const Json &deviceJson(const Device &d) { return d.drive != nullptr ? *d.drive->json : *d.enclosure->json; }

std::string labelOf(const ConfigModel &m, uint16_t id) {
  if (const CfgDrive *d = m.drive(id)) return "drive " + driveLabel(*d);
  return "enclosure " + std::to_string(id);
}

// Sets the revision (activate) or the stored revision of devices, in one change.
void applyRevision(ScsiExchange &s, const std::vector<uint16_t> &ids, const std::string &revision,
                   bool activate) {
  Json &machine = s.frame.io.machine;
  ConfigChange change(s.frame, s.controller);
  for (uint16_t id : ids) {
    const CfgDrive *drive = s.model.drive(id);
    if (drive != nullptr) {
      if (activate) {
        change.setDriveField(id, "revision", revision);
        if (drive->json->contains("firmware")) change.setDriveField(id, "firmware", revision);
        change.setDriveField(id, "deferred_revision", nullptr);
      } else {
        change.setDriveField(id, "deferred_revision", revision);
      }
    } else if (activate) {
      change.setEnclosureField(id, "revision", revision);
      change.setEnclosureField(id, "deferred_revision", nullptr);
    } else {
      change.setEnclosureField(id, "deferred_revision", revision);
    }
  }
  change.commit();
  for (uint16_t id : ids) {
    const CfgDrive *drive = s.model.drive(id);
    const EventArgs args = drive != nullptr ? eventArgsPd(*drive) : EventArgs();
    const uint16_t locale = drive != nullptr ? kEvtLocalePd : kEvtLocaleEnclosure;
    if (activate) {
      appendEvent(machine, s.controller, kEvtMicrocodeActivated, kEvtClassInfo, locale, args,
                  "Microcode revision " + revision + " activated on " + labelOf(s.model, id));
    } else {
      appendEvent(machine, s.controller, kEvtMicrocodeStored, kEvtClassInfo, locale, args,
                  "Microcode revision " + revision + " stored on " + labelOf(s.model, id));
    }
  }
}

// A refused microcode ends the device's session, and the parallel update it takes part in.
uint8_t refused(ScsiExchange &s, uint16_t id) {
  if (parallelFor(s.controller, id) != nullptr) dropSessionMember(s.controller, "parallel");
  dropSession(s.controller, id);
  s.frame.io.changed = true;
  noteMachineChanged();
  return s.invalidField();
}

// The size a device was prepared to receive (the prepare record's), or 0.
uint64_t preparedSize(const Json *own, const Json *parallel) {
  const Json *session = parallel != nullptr ? parallel : own;
  return session != nullptr ? getUnsigned(*session, "size", 0, UINT32_MAX) : 0;
}

// One piece of microcode for the device at offset; activate: mode 05/07, else 0E. whole: the
// piece is the whole transfer (mode 05, ATA 07); otherwise the transfer ends with the piece
// that reaches the size the device was prepared for (a device that was not prepared learns
// its end only from the microcode's own length).
uint8_t takePiece(ScsiExchange &s, uint64_t offset, const uint8_t *data, size_t length,
                  bool activate, bool whole) {
  const Device device = deviceOf(s);
  Json *parallel = parallelFor(s.controller, device.id);
  const Json *ownSession = sessionOf(s.controller, device.id);
  const bool own = ownSession != nullptr && ownSession->contains("transfers");
  const bool prepared = own || parallel != nullptr;
  if (!prepared && !offline(s.controller)) return s.checkCondition(scsi::kSenseIllegalRequest, scsi::kAscCommandSequenceError, 0);
  if (offset + length > kMaxMicrocodeBytes) return refused(s, device.id);
  const uint64_t size = preparedSize(own ? ownSession : nullptr, parallel);
  MicrocodeReader::Transfer transfer;
  transfer.model = device.model;
  transfer.limit = whole ? length : size != 0 ? size : kMaxMicrocodeBytes;
  transfer.ends = whole || (size != 0 && offset + length >= size);
  Json &session = objectMember(objectMember(s.controller, kSessions), key(device.id).c_str());
  if (offset == 0) session.erase("received"), session.erase("header"), session.erase("sum");
  MicrocodeReader reader = MicrocodeReader::fromJson(session);
  std::string why;
  if (!reader.feed(offset, data, length, transfer, &why)) return refused(s, device.id);
  s.frame.io.changed = true;
  noteMachineChanged();
  if (!reader.complete()) {
    reader.store(session);
    return 0;
  }
  std::vector<uint16_t> ids = {device.id};
  Json devices = Json::object();
  if (parallel != nullptr) {
    // The controller hands the update to every drive of the bitmap that it fits.
    ids.clear();
    for (const Json &d : (*parallel)["devices"]) {
      const uint16_t id = static_cast<uint16_t>(asUnsigned(d, "devices", 0xFFFF));
      const CfgDrive *drive = s.model.drive(id);
      VX_PD_INFO info;
      bool fits = false;
      if (drive != nullptr) {
        buildPdInfo(s.model, *drive, info);
        fits = inquiryProduct(info) == device.model;
      }
      devices[key(id)] = fits ? 0 : kFwDeviceError;
      if (fits) ids.push_back(id);
    }
    dropSessionMember(s.controller, "parallel");
    s.controller[kUpdate] = {{"devices", devices}};
  }
  if (!activate && own) {
    // A prepared download that only stores the microcode ends with its activation (mode 0F),
    // the last transfer the device was prepared for: the session lasts until then.
    session.erase("received"), session.erase("header"), session.erase("sum");
  } else {
    dropSession(s.controller, device.id);
  }
  applyRevision(s, ids, reader.revision(), activate);
  return 0;
}

uint32_t be24(Bytes cdb, size_t at) { return uint32_t(cdb.u8(at)) << 16 | uint32_t(cdb.u8(at + 1)) << 8 | cdb.u8(at + 2); }

uint8_t writeBuffer(ScsiExchange &s) {
  const uint8_t mode = s.cdb.u8(1) & 0x1F;
  const Device device = deviceOf(s);
  if (mode == scsi::kWriteBufferActivate) {
    const std::string stored = getString(deviceJson(device), "deferred_revision");
    if (stored.empty()) return s.checkCondition(scsi::kSenseIllegalRequest, scsi::kAscCommandSequenceError, 0);
    if (sessionOf(s.controller, device.id) == nullptr && !offline(s.controller)) {
      return s.checkCondition(scsi::kSenseIllegalRequest, scsi::kAscCommandSequenceError, 0);
    }
    dropSession(s.controller, device.id);
    applyRevision(s, {device.id}, stored, true);
    return 0;
  }
  const bool piece = mode == scsi::kWriteBufferOffsetsSave || mode == scsi::kWriteBufferOffsetsDefer;
  if (piece && !takesMicrocodeInPieces(deviceJson(device))) return s.invalidField();
  const uint32_t offset = be24(s.cdb, 3);
  const uint32_t length = be24(s.cdb, 6);
  if (length > s.data.size()) return s.invalidField();
  switch (mode) {
    case scsi::kWriteBufferDownloadSave:
      if (offset != 0) return s.invalidField();
      return takePiece(s, 0, s.data.data(), length, true, true);
    case scsi::kWriteBufferOffsetsSave: return takePiece(s, offset, s.data.data(), length, true, false);
    case scsi::kWriteBufferOffsetsDefer:
      if (!offline(s.controller) && sessionOf(s.controller, device.id) == nullptr) {
        return s.checkCondition(scsi::kSenseIllegalRequest, scsi::kAscCommandSequenceError, 0);
      }
      return takePiece(s, offset, s.data.data(), length, false, false);
    default: return s.invalidField();
  }
}

uint8_t prepare(DcmdExchange &x) {
  Json &c = x.controller;
  const auto held = loadConfigModel(c);
  const ConfigModel &m = *held;
  const uint16_t id = x.mailbox.u16(0);
  const uint8_t transfers = x.data.u8(0);
  const uint32_t size = x.data.u32(4);
  if (x.data.size() < kPrepareRecordBytes || transfers == 0 || size == 0) {
    return kFwInvalidArguments;
  }
  Json &sessions = objectMember(c, kSessions);
  if (id == 1 && x.mailbox.u8(2) == 1) {
    if (((getUnsigned(c, "pd_operations", 0, UINT32_MAX) >> kParallelBit) & 1) == 0) {
      return kFwCommandUnsupported;
    }
    Json devices = Json::array();
    for (uint32_t n = 0; n < 256; ++n) {
      if (((x.data.u8(8 + n / 8) >> (n % 8)) & 1) == 0) continue;
      const CfgDrive *drive = m.drive(static_cast<uint16_t>(n));
      if (drive == nullptr) return kFwNoDevice;
      if (!getBool(*drive->json, "microcode_update", true)) return kFwHardwareUnsupported;
      devices.push_back(n);
    }
    if (devices.empty()) return kFwInvalidArguments;
    sessions["parallel"] = {{"devices", devices}, {"transfers", transfers}, {"size", size},
                            {"force", x.mailbox.u8(3) != 0}};
    x.controller.erase(kUpdate);
    x.setChanged();
    return 0;
  }
  const CfgDrive *drive = m.drive(id);
  if (drive == nullptr && m.enclosure(id) == nullptr) return kFwNoDevice;
  const uint64_t now = clockMilliseconds(x.machine);
  if (drive != nullptr) {
    if (!getBool(*drive->json, "microcode_update", true)) return kFwHardwareUnsupported;
    if (drive->arrayIndex >= 0) {
      for (uint16_t other : m.arrays[static_cast<size_t>(drive->arrayIndex)].drives) {
        auto it = other != id ? sessions.find(key(other)) : sessions.end();
        if (it == sessions.end()) continue;
        if (now - std::min(now, getUnsigned(*it, "started_ms", 0)) < kSessionLifeMs) {
          return kFwArrayBusy;
        }
        sessions.erase(it);
      }
    }
  }
  sessions[key(id)] = {{"transfers", transfers}, {"size", size}, {"started_ms", now}};
  x.setChanged();
  return 0;
}

// Bringing the devices back online ends the downloads of those that were not prepared (the
// staged ones, whose end only the microcode's length tells): one that has not arrived whole
// is discarded, and the answer says so.
uint8_t offlineEnable(DcmdExchange &x) {
  const bool on = x.mailbox.u8(0) != 0;
  uint8_t status = 0;
  if (!on) {
    std::vector<std::string> unfinished;
    if (const Json *sessions = findObject(x.controller, kSessions)) {
      for (auto it = sessions->begin(); it != sessions->end(); ++it) {
        if (it.key() != "parallel" && it->is_object() && !it->contains("transfers")) {
          unfinished.push_back(it.key());
        }
      }
    }
    for (const std::string &name : unfinished) dropSessionMember(x.controller, name);
    if (!unfinished.empty()) {
      status = kFwImageIncomplete;
      x.setChanged();
    }
  }
  if (getBool(x.controller, kOffline, false) != on) {
    if (on) {
      x.controller[kOffline] = true;
    } else {
      x.controller.erase(kOffline);
    }
    x.setChanged();
  }
  return status;
}

uint8_t downloadStatus(DcmdExchange &x) {
  x.data.fill(0, x.data.size(), 0);
  const Json *update = findObject(x.controller, kUpdate);
  const Json *devices = update != nullptr ? findObject(*update, "devices") : nullptr;
  if (devices == nullptr) return 0;
  for (auto it = devices->begin(); it != devices->end(); ++it) {
    const uint64_t id = asUnsigned(Json(std::stoull(it.key())), "devices", 255);
    x.data.put8(id / 8, static_cast<uint8_t>(x.data.u8(id / 8) | 1u << (id % 8)));
    x.data.put8(32 + id, static_cast<uint8_t>(asUnsigned(*it, "devices", 255)));
  }
  (void)kStatusRecordBytes;
  return 0;
}

const ScsiCdbRegistration writeBufferRegistration(scsi::kWriteBuffer, kAnyScsiPage, writeBuffer);
const DcmdRegistration prepareRegistration(VX_DCMD_CTRL_DEV_FW_DOWNLOAD, prepare);
const DcmdRegistration offlineRegistration(VX_DCMD_CTRL_DEV_FW_OFFLINE_ENABLE, offlineEnable);
const DcmdRegistration statusRegistration(VX_DCMD_CTRL_DEV_FW_DOWNLOAD_STATUS, downloadStatus);

} // namespace

uint8_t ataDownloadMicrocode(ScsiExchange &s) {
  const uint8_t features = s.cdb.u8(3);
  uint32_t blocks = 0;
  uint32_t offset = 0;
  if (features == ata::kMicrocodeSave) {
    blocks = s.cdb.u8(4) | uint32_t(s.cdb.u8(5)) << 8;
  } else if (features == ata::kMicrocodeWithOffsets) {
    if (!takesMicrocodeInPieces(deviceJson(deviceOf(s)))) return s.invalidField();
    blocks = s.cdb.u8(4) | uint32_t(s.cdb.u8(5)) << 8;
    offset = (s.cdb.u8(6) | uint32_t(s.cdb.u8(7)) << 8) * 512u;
  } else {
    return s.invalidField();
  }
  const size_t length = size_t{blocks} * 512;
  if (length == 0 || length > s.data.size()) return s.invalidField();
  return takePiece(s, offset, s.data.data(), length, true, features == ata::kMicrocodeSave);
}

} // namespace emu
