// The error counters a drive and its slot keep, and the PHY counters of the drive itself:
//
//   VX_DCMD_PD_ERROR_STATS   byte 0: 0 read, 1 reset; byte 1: 1 the drive (device id at 2-3),
//                            2 the slot (slot at 2-3, enclosure device id at 4-5). The reply:
//                            516 bytes, the counter at 4 + 2 x (device id or slot).
//       drive "error_count": n;  controller "slot_error_counts": {"<enclosure>:<slot>": n}
//   LOG SENSE page 0x18      SAS: the port's descriptor per drive PHY, drive "phy_counters":
//                            [[invalid dwords, disparity errors, loss of sync, reset problems]]
//   LOG SELECT 4C 02 40      SAS: zeroes them
//   LOG SENSE page 0x2F      SAS: the informational-exceptions page (the SMART data, the
//                            temperature the temperature page gives)
//   MODE SENSE(6) page 0x08  the caching page, WCE from drive "write_cache" (default false)
//   VX_DCMD_DPM_GET_DATA     type (mailbox 4-7) and device id, then 0xA5 bytes
//   ATA PASS-THROUGH(16)     SATA: READ LOG EXT of log 0x11, drive "phy_events":
//                            [{"id": n (bit 15 vendor), "length": bytes, "value": v}];
//                            feature bit 0 reads and then zeroes them; byte 511 is the
//                            log's checksum
//
// Drive "phy_log_overrun": true makes the last record of either log run past its 512 bytes.
#include <algorithm>
#include <cstring>
#include <string>

#include "emu/device_validation.h"
#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/pd/pd_info.h"
#include "emu/vki/pd/pd_scsi.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

constexpr size_t kStatsSize = 516;
constexpr size_t kLogSize = 512;

std::string slotKey(uint16_t enclosure, uint16_t slot) {
  return std::to_string(enclosure) + ":" + std::to_string(slot);
}

uint8_t errorStats(DcmdExchange &x) {
  const uint8_t action = x.mailbox.u8(0);
  const uint8_t kind = x.mailbox.u8(1);
  const uint16_t index = x.mailbox.u16(2);
  if (action > 1 || (kind != 1 && kind != 2)) return kFwInvalidArguments;
  uint16_t count = 0;
  if (kind == 1) {
    const auto held = loadConfigModel(x.controller);
    const CfgDrive *drive = held->drive(index);
    if (drive == nullptr) return kFwNoDevice;
    if (action == 1) {
      ConfigChange change(x);
      if (uint8_t s = change.setDriveField(index, "error_count", 0)) return s;
      change.commit();
      return 0;
    }
    count = static_cast<uint16_t>(getUnsigned(*drive->json, "error_count", 0, 0xFFFF));
  } else {
    const uint16_t enclosure = x.mailbox.u16(4);
    const auto held = loadConfigModel(x.controller);
    const CfgEnclosure *found = nullptr;
    for (const CfgEnclosure &e : held->enclosures) {
      if (e.deviceId == enclosure) found = &e;
    }
    if (found == nullptr || index >= found->slots) return kFwNoDevice;
    Json &slots = objectMember(x.controller, "slot_error_counts");
    const std::string key = slotKey(enclosure, index);
    if (action == 1) {
      slots[key] = 0;
    } else {
      count = static_cast<uint16_t>(getUnsigned(slots, key.c_str(), 0, 0xFFFF));
    }
  }
  if (action == 1) {
    x.setChanged();
    return 0;
  }
  uint8_t reply[kStatsSize] = {0};
  const size_t at = 4 + 2 * size_t{index};
  if (at + 2 <= sizeof reply) {
    reply[at] = static_cast<uint8_t>(count);
    reply[at + 1] = static_cast<uint8_t>(count >> 8);
  }
  return x.reply(reply, sizeof reply);
}

// The SAS rate code of a drive information speed code (1 1.5 Gb/s to 4 12 Gb/s).
uint8_t sasRate(uint8_t speed) {
  constexpr uint8_t kRate1_5 = 0x08;
  return speed >= 1 && speed <= 4 ? static_cast<uint8_t>(kRate1_5 + speed - 1) : 0;
}

// LOG SENSE page 0x18 of a SAS drive: the SAS protocol-specific port page, one parameter (the
// drive's target port, relative port 1) holding a 48-byte SAS PHY descriptor per drive PHY:
// its address, what it is attached to, its negotiated rate and its four error counters
// ("phy_counters"). The page length covers what it holds.
uint8_t protocolPortPage(ScsiExchange &s) {
  if (s.drive == nullptr || s.drive->interface != VX_PD_INTERFACE_SAS) return s.invalidField();
  constexpr size_t kParameter = 4;
  constexpr size_t kFirstPhy = 12;
  constexpr size_t kPhyBytes = 48;
  constexpr uint8_t kSasProtocol = 6;
  constexpr uint8_t kBinaryParameter = 0x03;
  constexpr uint8_t kInitiators = 0x0E;  // SSP, STP and SMP initiator
  const CfgDrive &d = *s.drive;
  uint8_t page[kLogSize] = {0};
  Bytes out(page, sizeof page);
  page[0] = scsi::kLogProtocolPort;
  const Json *phys = findArray(*d.json, "phy_counters");
  const size_t count = phys != nullptr ? std::min<size_t>(phys->size(), (kLogSize - kFirstPhy) / kPhyBytes) : 0;
  putBigEndian(out, kParameter, 1, 2);
  page[kParameter + 2] = kBinaryParameter;
  page[kParameter + 3] = static_cast<uint8_t>(4 + kPhyBytes * count);
  page[kParameter + 4] = kSasProtocol;
  page[kParameter + 7] = static_cast<uint8_t>(count);
  VX_PD_INFO info;
  buildPdInfo(s.model, d, info);
  const bool overrun = getBool(*d.json, "phy_log_overrun", false);
  size_t at = kFirstPhy;
  for (size_t p = 0; p < count; ++p, at += kPhyBytes) {
    page[at + 1] = static_cast<uint8_t>(p);
    page[at + 3] = kPhyBytes - 4;
    const uint64_t address = p == 0 || d.secondSasAddress == 0 ? d.sasAddress : d.secondSasAddress;
    for (const TopoAttachment &a : d.attachments) {
      if (a.path != p) continue;
      const bool expander = a.viaExpander;
      const uint8_t type = static_cast<uint8_t>(expander ? s.model.topology->expanders[a.expander].type
                                                          : TopoDeviceType::EndDevice);
      page[at + 4] = static_cast<uint8_t>(type << 4);
      page[at + 6] = expander ? 0 : kInitiators;
      putBigEndian(out, at + 16, expander ? s.model.topology->expanders[a.expander].sasAddress
                                          : s.model.topology->hostSasAddress, 8);
      page[at + 24] = a.phy;
    }
    page[at + 5] = sasRate(p == 0 ? info.link_speed : info.second_link_speed);
    page[at + 7] = d.targetProtocols;
    putBigEndian(out, at + 8, address, 8);
    const Json &counters = (*phys)[p];
    if (!counters.is_array()) throw StateError("a drive's \"phy_counters\" entry is not a list");
    for (size_t c = 0; c < 4 && c < counters.size(); ++c) {
      const uint32_t v = static_cast<uint32_t>(asUnsigned(counters[c], "phy_counters", UINT32_MAX));
      putBigEndian(out, at + 32 + 4 * c, v, 4);
    }
  }
  size_t size = at;
  if (overrun) {
    // A descriptor that claims more PHYs and starts 8 bytes before the end.
    page[kParameter + 7] = 0xFF;
    page[sizeof page - 8 + 3] = kPhyBytes - 4;
    size = sizeof page;
  }
  putBigEndian(out, 2, size - 4, 2);
  const size_t allocation = size_t{s.cdb.u8(7)} << 8 | s.cdb.u8(8);
  return s.reply(page, size, allocation);
}

uint8_t logSelect(ScsiExchange &s) {
  if (s.drive == nullptr || s.cdb.u8(1) != 0x02 || (s.cdb.u8(2) & 0xC0) != 0x40) {
    return s.invalidField();
  }
  const Json *phys = findArray(*s.drive->json, "phy_counters");
  if (phys == nullptr) return 0;
  Json zeroed = *phys;
  for (Json &counters : zeroed) {
    for (Json &c : counters) c = 0;
  }
  ConfigChange change(s.frame, s.controller);
  if (change.setDriveField(s.drive->deviceId, "phy_counters", zeroed) != 0) return s.invalidField();
  change.commit();
  return 0;
}

// ATA PASS-THROUGH(16) READ LOG EXT of the SATA PHY event counters (log 0x11).
uint8_t ataPassThrough16(ScsiExchange &s) {
  if (s.drive == nullptr || s.drive->interface != 3 || s.cdb.u8(14) != ata::kReadLogExt ||
      s.cdb.u8(8) != 0x11) {
    return s.invalidField();
  }
  const Json *drive = s.drive->json;
  if (drive == nullptr) return s.invalidField();
  uint8_t log[kLogSize] = {0};
  size_t at = 4;
  if (const Json *events = findArray(*drive, "phy_events")) {
    for (const Json &e : *events) {
      const uint16_t id = static_cast<uint16_t>(getUnsigned(e, "id", 0, 0xFFFF));
      const size_t length = getUnsigned(e, "length", 2, 8) & ~size_t{1};
      if (at + 2 + length > sizeof log - 1) break; // the checksum ends the log
      const uint16_t word = static_cast<uint16_t>((id & 0x8FFF) | ((length / 2) << 12));
      log[at] = static_cast<uint8_t>(word);
      log[at + 1] = static_cast<uint8_t>(word >> 8);
      const uint64_t value = getUnsigned(e, "value", 0);
      for (size_t b = 0; b < length; ++b) log[at + 2 + b] = static_cast<uint8_t>(value >> (8 * b));
      at += 2 + length;
    }
  }
  if (getBool(*drive, "phy_log_overrun", false)) {
    // The last record starts 4 bytes before the end and claims 8 value bytes.
    log[sizeof log - 4] = 0x0B;
    log[sizeof log - 3] = 0x40;
  }
  // The checksum: all 512 bytes sum to zero.
  uint8_t sum = 0;
  for (size_t i = 0; i + 1 < sizeof log; ++i) sum = static_cast<uint8_t>(sum + log[i]);
  log[sizeof log - 1] = static_cast<uint8_t>(-sum);
  const uint8_t reply = s.reply(log, sizeof log);
  const Json *events = findArray(*drive, "phy_events");
  if ((s.cdb.u8(4) & 1) != 0 && events != nullptr) {
    Json zeroed = *events;
    for (Json &e : zeroed) e["value"] = 0;
    ConfigChange change(s.frame, s.controller);
    if (change.setDriveField(s.drive->deviceId, "phy_events", zeroed) != 0) return s.invalidField();
    change.commit();
  }
  return reply;
}

// LOG SENSE page 0x2F: the informational-exceptions page, 512 bytes; drive "smart_asc" and
// the temperature in its one parameter.
uint8_t informationalExceptions(ScsiExchange &s) {
  if (s.drive == nullptr || s.drive->json == nullptr) return s.invalidField();
  uint8_t page[kLogSize] = {0};
  page[0] = 0x2F;
  page[3] = 8;
  page[7] = 4;  // parameter 0000, four bytes
  page[8] = static_cast<uint8_t>(getUnsigned(*s.drive->json, "smart_asc", 0, 255));
  page[10] = driveLogTemperature(s.model, *s.drive); // the temperature page's

  for (size_t i = 12; i < sizeof page; ++i) page[i] = static_cast<uint8_t>(i * 7 + s.drive->deviceId);
  const size_t allocation = size_t{s.cdb.u8(7)} << 8 | s.cdb.u8(8);
  return s.reply(page, sizeof page, allocation);
}

// MODE SENSE(6) of the caching page (0x08): WCE as the drive's write cache stands.
uint8_t cachingPage(ScsiExchange &s) {
  if (s.drive == nullptr || s.drive->json == nullptr) return s.invalidField();
  uint8_t reply[4 + 20] = {sizeof reply - 1};
  reply[4] = 0x08;
  reply[5] = 18;
  if (driveWriteCache(*s.drive)) reply[6] |= 0x04;
  return s.reply(reply, sizeof reply, s.cdb.u8(4));
}

// The drive's performance-monitoring records: the type at 0, the device id at 4, the rest
// 0xA5, as long as the request asks.
uint8_t dpmData(DcmdExchange &x) {
  const uint16_t deviceId = x.mailbox.u16(0);
  if (loadConfigModel(x.controller)->drive(deviceId) == nullptr) return kFwNoDevice;
  x.data.fill(0, x.data.size(), 0xA5);
  x.data.put32(0, x.mailbox.u32(4));
  x.data.put16(4, deviceId);
  return 0;
}

const DcmdRegistration statsRegistration(VX_DCMD_PD_ERROR_STATS, errorStats);
const ScsiCdbRegistration portPageRegistration(scsi::kLogSense, scsi::kLogProtocolPort, protocolPortPage);
const ScsiCdbRegistration exceptionsRegistration(scsi::kLogSense, scsi::kLogInformationalExceptions, informationalExceptions);
const ScsiCdbRegistration cachingRegistration(scsi::kModeSense6, scsi::kModeCaching, cachingPage);
const DcmdRegistration dpmRegistration(VX_DCMD_DPM_GET_DATA, dpmData);
const ScsiCdbRegistration logSelectRegistration(scsi::kLogSelect, kAnyScsiPage, logSelect);
const ScsiCdbRegistration ataRegistration(scsi::kAtaPassThrough16, kAnyScsiPage, ataPassThrough16);

// The load check: the error counts of the drives and slots, and each drive's PHY counters and
// events, as the log pages read them.
void checkPhyLogs(const Json &, const Json &, const Json &controller) {
  if (const Json *slots = findObject(controller, "slot_error_counts")) {
    for (auto it = slots->begin(); it != slots->end(); ++it) (void)getUnsigned(*slots, it.key().c_str(), 0, 0xFFFF);
  }
  const auto held = loadConfigModel(controller);
  for (const CfgDrive &d : held->drives) {
    if (d.json == nullptr) continue;
    (void)getUnsigned(*d.json, "error_count", 0, 0xFFFF);
    (void)getBool(*d.json, "phy_log_overrun", false);
    if (const Json *phys = findArray(*d.json, "phy_counters")) {
      for (const Json &counters : *phys) {
        if (!counters.is_array()) throw StateError("a drive's \"phy_counters\" entry is not a list");
        for (const Json &c : counters) (void)asUnsigned(c, "phy_counters", UINT32_MAX);
      }
    }
    if (const Json *events = findArray(*d.json, "phy_events")) {
      for (const Json &e : *events) {
        if (!e.is_object()) throw StateError("a drive's \"phy_events\" entry must be an object");
        (void)getUnsigned(e, "id", 0, 0xFFFF);
        (void)getUnsigned(e, "length", 2, 8);
        (void)getUnsigned(e, "value", 0);
      }
    }
  }
}

const DeviceValidationRegistration phyLogsValidation(PortKind::RaidController, checkPhyLogs);

}  // namespace

}  // namespace emu
