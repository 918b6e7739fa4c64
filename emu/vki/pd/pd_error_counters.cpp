// The error counters a drive and its slot keep, and the PHY counters of the drive itself:
//
//   VX_DCMD_PD_ERROR_STATS   byte 0: 0 read, 1 reset; byte 1: 1 the drive (device id at 2-3),
//                            2 the slot (slot at 2-3, enclosure device id at 4-5). The reply:
//                            516 bytes, the counter at 4 + 2 x (device id or slot).
//       drive "error_count": n;  controller "slot_error_counts": {"<enclosure>:<slot>": n}
//   LOG SENSE page 0x18      SAS: one descriptor per drive PHY, drive "phy_counters":
//                            [[invalid dwords, disparity errors, loss of sync, reset problems]]
//   LOG SELECT 4C 02 40      SAS: zeroes them
//   LOG SENSE page 0x2F      SAS: the informational-exceptions page (the SMART data)
//   MODE SENSE(6) page 0x08  the caching page, WCE from drive "write_cache" (default true)
//   VX_DCMD_DPM_GET_DATA     type (mailbox 4-7) and device id, then 0xA5 bytes
//   ATA PASS-THROUGH(16)     SATA: READ LOG EXT of log 0x11, drive "phy_events":
//                            [{"id": n (bit 15 vendor), "length": bytes, "value": v}];
//                            feature bit 0 reads and then zeroes them
//
// Drive "phy_log_overrun": true makes the last record of either log run past its 512 bytes.
#include <cstring>
#include <string>

#include "emu/registry.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/ctrl/ctrl_fields.h"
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

// LOG SENSE page 0x18: the SAS protocol-specific port page, one 48-byte descriptor per PHY.
uint8_t protocolPortPage(ScsiExchange &s) {
  if (s.drive == nullptr || s.drive->json == nullptr) return s.invalidField();
  uint8_t page[kLogSize] = {0};
  page[0] = 0x18;
  const Json *phys = findArray(*s.drive->json, "phy_counters");
  const size_t count = phys != nullptr ? phys->size() : 0;
  page[11] = static_cast<uint8_t>(count);
  const bool overrun = getBool(*s.drive->json, "phy_log_overrun", false);
  size_t at = 12;
  for (size_t p = 0; p < count && at + 48 <= sizeof page; ++p) {
    page[at + 1] = static_cast<uint8_t>(p);
    page[at + 3] = 44;
    const Json &counters = (*phys)[p];
    for (size_t c = 0; c < 4 && c < counters.size(); ++c) {
      const uint32_t v = static_cast<uint32_t>(asUnsigned(counters[c], "phy_counters", UINT32_MAX));
      putBigEndian(Bytes(page, sizeof page), at + 32 + 4 * c, v, 4);
    }
    at += 48;
  }
  if (overrun) {
    // A descriptor that claims more PHYs and starts 8 bytes before the end.
    page[11] = 0xFF;
    page[sizeof page - 8 + 3] = 44;
  }
  const size_t allocation = size_t{s.cdb.u8(7)} << 8 | s.cdb.u8(8);
  return s.reply(page, sizeof page, allocation);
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
      if (at + 2 + length > sizeof log) break;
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
  page[10] = static_cast<uint8_t>(getUnsigned(*s.drive->json, "temperature", 30, 255));
  for (size_t i = 12; i < sizeof page; ++i) page[i] = static_cast<uint8_t>(i * 7 + s.drive->deviceId);
  const size_t allocation = size_t{s.cdb.u8(7)} << 8 | s.cdb.u8(8);
  return s.reply(page, sizeof page, allocation);
}

// MODE SENSE(6) of the caching page (0x08): WCE from drive "write_cache" (default on).
uint8_t cachingPage(ScsiExchange &s) {
  if (s.drive == nullptr || s.drive->json == nullptr) return s.invalidField();
  uint8_t reply[4 + 20] = {sizeof reply - 1};
  reply[4] = 0x08;
  reply[5] = 18;
  if (getBool(*s.drive->json, "write_cache", true)) reply[6] |= 0x04;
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

}  // namespace

}  // namespace emu
