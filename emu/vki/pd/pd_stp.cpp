// STP frame command 8: ATA commands in a register FIS to the SATA drives that answer them
// themselves (not behind a SAS-SATA bridge). Served: SMART READ DATA (command 0xB0, feature
// 0xD0, signature 4F C2 in LBA mid and high), 512 bytes of attributes; SMART WRITE LOG (0xD6)
// of the SCT command log 0xE0 and SMART READ LOG (0xD5) of 0xE0 (the SCT status) and of the
// SCT data log 0xE1, which answers the last SCT command written:
//   action 0xC002                    512 bytes of vendor identify data (0x5A from byte 2)
//   action 0xC03B, function 0        reply bytes 2 and 3 from drive "sct_block": {"byte2", "byte3"}
//   action 0xC03B, function 1        1024 bytes: the word at 2 x i is i + drive "sct_block_base"
//
// Drive members:
//   "power_on_hours", "power_on_ms"  attribute 9: the hours in raw bytes 0-3, milliseconds
//                                    past the last hour in raw bytes 4-5 and the reserved byte
//   "smart_attributes"               [{"id": 9, "current": 100, "raw": "34 12 00 00 80 EE 36"}]:
//                                    the table as it stands (raw: up to 7 bytes from raw byte 0)
#include <algorithm>
#include <cstring>
#include <vector>

#include "emu/machine.h"
#include "emu/registry.h"
#include "emu/state.h"
#include "emu/vki/pd/pd_info.h"
#include "emu/vki/pd/pd_scsi.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/frame.h"
#include "wire/vki/fw_status.h"

namespace emu {

namespace {

using namespace vki_wire;

constexpr size_t kSmartDataSize = 512;
constexpr size_t kAttributeTable = 2;
constexpr size_t kAttributeSize = 12;
constexpr size_t kAttributeCount = 30;

struct Attribute {
  uint8_t id;
  uint8_t current;
  std::vector<uint8_t> raw; // raw bytes 0-5 and the reserved byte
};

std::vector<uint8_t> littleEndian(uint64_t value, size_t width) {
  std::vector<uint8_t> bytes(width);
  for (size_t i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

std::vector<Attribute> attributesOf(const CfgDrive &d, uint8_t temperature) {
  const Json &j = *d.json;
  std::vector<Attribute> table;
  if (const Json *given = findArray(j, "smart_attributes")) {
    for (const Json &a : *given) {
      std::vector<uint8_t> raw = hexBytes(getString(a, "raw"), "raw");
      if (raw.size() > 7) {
        throw StateError("a SMART attribute's raw value holds at most 7 bytes");
      }
      table.push_back({static_cast<uint8_t>(getUnsigned(a, "id", 0, 255)),
                       static_cast<uint8_t>(getUnsigned(a, "current", 100, 255)), raw});
      if (table.size() > kAttributeCount) {
        throw StateError("a SMART attribute table holds at most 30 attributes");
      }
    }
    return table;
  }
  const uint64_t hours = getUnsigned(j, "power_on_hours", 12000 + 37u * d.deviceId, UINT32_MAX);
  const uint64_t ms = getUnsigned(j, "power_on_ms", 0, 3599999);
  std::vector<uint8_t> poh = littleEndian(hours, 4);
  const std::vector<uint8_t> msBytes = littleEndian(ms, 3);
  poh.insert(poh.end(), msBytes.begin(), msBytes.end());
  table.push_back({1, 100, {}});
  table.push_back({5, 100, {}});
  table.push_back({9, 99, poh});
  table.push_back({12, 100, littleEndian(42, 2)});
  table.push_back({194, 70, {temperature}});
  return table;
}

void smartReadData(const CfgDrive &d, uint8_t temperature, uint8_t (&data)[kSmartDataSize]) {
  std::memset(data, 0, sizeof data);
  data[0] = 0x10; // revision
  const std::vector<Attribute> table = attributesOf(d, temperature);
  for (size_t i = 0; i < table.size(); ++i) {
    uint8_t *entry = data + kAttributeTable + i * kAttributeSize;
    entry[0] = table[i].id;
    entry[1] = 0x32;
    entry[3] = table[i].current;
    entry[4] = table[i].current;
    std::copy(table[i].raw.begin(), table[i].raw.end(), entry + 5);
  }
  uint8_t sum = 0;
  for (size_t i = 0; i + 1 < sizeof data; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  data[sizeof data - 1] = static_cast<uint8_t>(0x100 - sum);
}

// The device-to-host register FIS that ends the command.
void replyFis(FrameExchange &f, uint8_t status, uint8_t error) {
  const uint8_t fis[20] = {ata::kFisRegisterDeviceToHost, 0x00, status, error};
  f.replyFis.putBytes(0, fis, sizeof fis);
}

// The SCT logs: a write of 0xE0 keeps the command (action, function, parameters) in the state
// ("sct_command"); a read of 0xE1 answers it; a read of 0xE0 is the status, all zero.
void sctLog(FrameExchange &f, Json &controller, const CfgDrive &d, bool write, uint8_t log) {
  const Json *drive = d.json;
  ConfigChange change(f, controller);
  const Json command = {{"action", f.data.u16(0)}, {"function", f.data.u16(2)},
                        {"p0", f.data.u8(4)}, {"p1", f.data.u8(5)}};
  if (drive == nullptr || (write && log != 0xE0) ||
      (write && change.setDriveField(d.deviceId, "sct_command", command) != 0)) {
    replyFis(f, 0x51, 0x04);
    f.status = kFwDeviceError;
    return;
  }
  if (write) {
    change.commit();
  } else if (log == 0xE1) {
    const Json *command = findObject(*drive, "sct_command");
    const uint64_t action = command != nullptr ? getUnsigned(*command, "action", 0, 0xFFFF) : 0;
    const uint64_t function = command != nullptr ? getUnsigned(*command, "function", 0, 0xFFFF) : 0;
    f.data.fill(0, f.data.size(), 0);
    if (action == 0xC002) {
      f.data.fill(2, f.data.size() > 2 ? f.data.size() - 2 : 0, 0x5A);
    } else if (action == 0xC03B && function == 0) {
      const Json *block = findObject(*drive, "sct_block");
      f.data.put8(2, static_cast<uint8_t>(block != nullptr ? getUnsigned(*block, "byte2", 0, 255) : 0));
      f.data.put8(3, static_cast<uint8_t>(block != nullptr ? getUnsigned(*block, "byte3", 0, 255) : 0));
    } else if (action == 0xC03B) {
      const uint64_t base = getUnsigned(*drive, "sct_block_base", 0, 0xFFFF);
      for (size_t i = 0; 2 * i + 1 < f.data.size(); ++i) {
        f.data.put16(2 * i, static_cast<uint16_t>(base + i));
      }
    }
  } else {
    f.data.fill(0, f.data.size(), 0);
  }
  replyFis(f, ata::kRegisterReady, 0x00);
  f.status = 0;
}

void sataPassThrough(FrameExchange &f) {
  Json &controller = *portController(f.io.port);
  const auto held = loadConfigModel(controller);
  const ConfigModel &m = *held;
  const CfgDrive *drive = driveByTarget(m, f.frame.u8(kStpTarget));
  if (drive == nullptr) {
    f.status = kFwNoDevice;
    return;
  }
  VX_PD_INFO info;
  buildPdInfo(m, *drive, info);
  Bytes fis = f.frame.sub(kStpFis, kStpFisSize);
  const bool native = drive->interface == VX_PD_INTERFACE_SATA && info.sat_bridge_exists == 0;
  const bool smart = fis.u8(0) == ata::kFisRegisterHostToDevice &&
                     fis.u8(ata::kFisCommandAt) == ata::kSmart && fis.u8(5) == 0x4F &&
                     fis.u8(6) == 0xC2;
  const bool smartRead = smart && fis.u8(3) == ata::kSmartReadData;
  const bool smartLog = smart &&
                        (fis.u8(3) == ata::kSmartReadLog || fis.u8(3) == ata::kSmartWriteLog) &&
                        (fis.u8(4) == 0xE0 || fis.u8(4) == 0xE1);
  if (native && smartLog) {
    sctLog(f, controller, *drive, fis.u8(3) == ata::kSmartWriteLog, fis.u8(4));
    return;
  }
  if (!native || !smartRead) {
    replyFis(f, 0x51, 0x04); // error, command aborted
    f.status = kFwDeviceError;
    return;
  }
  uint8_t data[kSmartDataSize];
  smartReadData(*drive, info.temperature, data);
  f.data.putBytes(0, data, sizeof data);
  replyFis(f, ata::kRegisterReady, 0x00);
  f.status = 0;
}

const FrameRegistration stpRegistration(VKI_FRAME_STP, sataPassThrough);

} // namespace

} // namespace emu
