// STP frame command 8: ATA commands in a register FIS to the SATA drives that answer them
// themselves (not behind a SAS-SATA bridge). Served: SMART READ DATA (command 0xB0, feature
// 0xD0, signature 4F C2 in LBA mid and high), 512 bytes of attributes.
//
// Drive members:
//   "power_on_hours", "power_on_ms"  attribute 9: the hours in raw bytes 0-3, milliseconds
//                                    past the last hour in raw bytes 4-5 and the reserved byte
//   "smart_attributes"               [{"id": 9, "current": 100, "raw": "34 12 00 00 80 EE 36"}]:
//                                    the table as it stands (raw: up to 7 bytes from raw byte 0)
#include <algorithm>
#include <cstring>
#include <vector>

#include "access/vki_wire.h"
#include "emu/fw/pd_info.h"
#include "emu/fw/pd_scsi.h"
#include "emu/machine.h"
#include "emu/registry.h"

namespace emu {

namespace {

using namespace vki_wire;

constexpr uint8_t kStatusNoDevice = 0x0C;
constexpr uint8_t kStatusAtaError = 0x2D;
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
  const uint8_t fis[20] = {0x34, 0x00, status, error};
  f.replyFis.putBytes(0, fis, sizeof fis);
}

void sataPassThrough(FrameExchange &f) {
  Json &controller = *portController(f.io.port);
  const auto held = loadConfigModel(controller);
  const ConfigModel &m = *held;
  const CfgDrive *drive = driveByTarget(m, f.frame.u8(kStpTarget));
  if (drive == nullptr) {
    f.status = kStatusNoDevice;
    return;
  }
  VX_PD_INFO info;
  buildPdInfo(m, *drive, info);
  Bytes fis = f.frame.sub(kStpFis, kStpFisSize);
  const bool native = drive->interface == VX_PD_INTERFACE_SATA && info.sat_bridge_exists == 0;
  const bool smartRead = fis.u8(0) == 0x27 && fis.u8(2) == 0xB0 && fis.u8(3) == 0xD0 &&
                         fis.u8(5) == 0x4F && fis.u8(6) == 0xC2;
  if (!native || !smartRead) {
    replyFis(f, 0x51, 0x04); // error, command aborted
    f.status = kStatusAtaError;
    return;
  }
  uint8_t data[kSmartDataSize];
  smartReadData(*drive, info.temperature, data);
  f.data.putBytes(0, data, sizeof data);
  replyFis(f, 0x50, 0x00);
  f.status = 0;
}

const FrameRegistration stpRegistration(8, sataPassThrough);

} // namespace

} // namespace emu
