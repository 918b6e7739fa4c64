// DCDB frame command 4: SCSI commands to a drive or enclosure device, dispatched by operation
// code and page (emu/vki/pd/pd_scsi.h).
#include "emu/vki/pd/pd_scsi.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "emu/machine.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/frame.h"
#include "wire/vki/fw_status.h"

namespace emu {

namespace {

using namespace vki_wire;

// Built on the first call, since registrations run during static initialization, whose order
// across source files is not fixed.
std::map<uint32_t, ScsiCdbHandler> &handlers() {
  static std::map<uint32_t, ScsiCdbHandler> table;
  return table;
}

// Opcode 0x12 with page 0x80 gives 0x120080. CDB pages fit in one byte, so kAnyScsiPage (0xFFFF)
// cannot collide with one.
uint32_t keyOf(uint8_t opcode, uint16_t page) { return uint32_t(opcode) << 16 | page; }

// The page a CDB names, kAnyScsiPage for commands without one.
uint16_t pageOf(Bytes cdb) {
  switch (cdb.u8(0)) {
  case scsi::kInquiry: // byte 2 with EVPD
    return (cdb.u8(1) & 1) != 0 ? cdb.u8(2) : kAnyScsiPage;
  case scsi::kModeSense6:
  case scsi::kLogSense:
    return cdb.u8(2) & 0x3F;
  case scsi::kReceiveDiagnostic: // with PCV
    return (cdb.u8(1) & 1) != 0 ? cdb.u8(2) : kAnyScsiPage;
  default:
    return kAnyScsiPage;
  }
}

ScsiCdbHandler find(Bytes cdb) {
  const auto &table = handlers();
  uint16_t page = pageOf(cdb);
  if (page != kAnyScsiPage) {
    auto it = table.find(keyOf(cdb.u8(0), page));
    if (it != table.end()) {
      return it->second;
    }
  }
  // The whole-opcode handler also receives pages that have no handler of their own, so it must
  // check the page itself where that matters.
  auto it = table.find(keyOf(cdb.u8(0), kAnyScsiPage));
  return it != table.end() ? it->second : nullptr;
}

void driveScsi(FrameExchange &f) {
  Json &controller = *portController(f.io.port);
  // The drive and enclosure pointers refer into this model, so held must stay in scope until the
  // handler returns.
  const auto held = loadConfigModel(controller);
  const ConfigModel &m = *held;
  uint8_t target = f.frame.u8(kDcdbTarget);
  const CfgDrive *drive = driveByTarget(m, target);
  const CfgEnclosure *enclosure = nullptr;
  // Drives take precedence: an enclosure is looked up only when no drive has the same low byte.
  if (drive == nullptr) {
    for (const CfgEnclosure &e : m.enclosures) {
      if ((e.deviceId & 0xFF) == target) {
        enclosure = &e;
        break;
      }
    }
  }
  if ((drive == nullptr && enclosure == nullptr) || f.frame.u8(kDcdbLun) != 0) {
    f.status = kFwNoDevice;
    return;
  }
  uint8_t cdbLength = f.frame.u8(kDcdbCdbLength);
  ScsiExchange s{f,     controller, m, drive, enclosure,
                 f.frame.sub(kDcdbCdb, cdbLength < 16 ? cdbLength : 16), f.data};
  // Cleared before dispatch because checkCondition writes the same byte; clearing it afterwards
  // would erase a reported failure.
  f.frame.put8(kDcdbScsiStatus, 0);
  ScsiCdbHandler handler = find(s.cdb);
  f.status = handler != nullptr ? handler(s) : s.checkCondition(scsi::kSenseIllegalRequest, scsi::kAscInvalidOpcode, 0);
}

const FrameRegistration driveScsiRegistration(VKI_FRAME_PD_SCSI, driveScsi);

} // namespace

uint8_t ScsiExchange::reply(const void *bytes, size_t size, size_t allocation) {
  data.putBytes(0, bytes, size < allocation ? size : allocation);
  return 0;
}

// Sets the SCSI status in the frame, while the returned value becomes the frame's own status
// through driveScsi.
uint8_t ScsiExchange::checkCondition(uint8_t key, uint8_t code, uint8_t qualifier) {
  senseKey = key;
  asc = code;
  ascq = qualifier;
  frame.frame.put8(kDcdbScsiStatus, scsi::kStatusCheckCondition);
  return kFwDeviceError;
}

void registerScsiCdb(uint8_t opcode, uint16_t page, ScsiCdbHandler handler) {
  // emplace keeps the existing entry on a duplicate key, so without the abort, initialization
  // order would decide which handler wins.
  if (!handlers().emplace(keyOf(opcode, page), handler).second) {
    std::fprintf(stderr, "emulator: SCSI command 0x%02X page 0x%X registered twice\n", opcode,
                 page);
    std::abort();
  }
}

// The result points into m.drives and is valid only while the model lives.
const CfgDrive *driveByTarget(const ConfigModel &m, uint8_t target) {
  for (const CfgDrive &d : m.drives) {
    if ((d.deviceId & 0xFF) == target) {
      return &d;
    }
  }
  return nullptr;
}

// Value 0x1234 with width 2 writes 0x12, then 0x34. Width must not exceed 8, or the shift reaches
// the size of the type.
void putBigEndian(Bytes at, size_t offset, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    at.put8(offset + i, static_cast<uint8_t>(value >> (8 * (width - 1 - i))));
  }
}

} // namespace emu
