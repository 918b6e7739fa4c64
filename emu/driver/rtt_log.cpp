// The driver's RTT log of a port (VX_DRIVER_CTRL_RTT_PARAMS_RW, VX_DRIVER_CTRL_RTT_LOG_READ),
// from the port's "rtt":
//
//   "rtt": {"name": "vxraid", "size": 70000, "seed": 3, "logging": 1, "chunk": 32760,
//           "cursor": 0}
//
// name is the header's name text (a name of 68 characters or more fills the field without a
// terminating zero); size the log bytes after the header; the bytes follow from the seed
// (emu/generated_data.h, text). logging is byte 16 of the parameter block as last written;
// chunk the most a chunk delivers; cursor where the next chunk starts (a header read puts it
// back to 0). A port without "rtt" answers 2 to both commands.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "emu/clock.h"
#include "emu/default_machine.h"
#include "emu/generated_data.h"
#include "emu/machine.h"
#include "emu/registry.h"
#include "wire/vki/ctrl_dumps.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

constexpr uint32_t kParamsVersion = 1;

// Mailbox byte 0: 0 reads the block, 1 writes it (byte 16 is kept).
uint8_t rttParams(DcmdExchange &x) {
  Json *rtt = findObject(x.port, "rtt");
  if (rtt == nullptr) return kFwCommandInvalid;
  if (x.data.size() < sizeof(VX_DRIVER_CTRL_RTT_PARAMS)) return kFwInvalidArguments;
  const uint8_t form = x.mailbox.u8(0);
  if (form == 1) {
    (*rtt)["logging"] = x.data.u8(offsetof(VX_DRIVER_CTRL_RTT_PARAMS, logging));
    x.setChanged();
    return 0;
  }
  if (form != 0) return kFwInvalidArguments;
  VX_DRIVER_CTRL_RTT_PARAMS block = {};
  const uint32_t size = static_cast<uint32_t>(getUnsigned(*rtt, "size", 0, INT32_MAX));
  std::memcpy(block.reserved_0, &kParamsVersion, sizeof kParamsVersion);
  std::memcpy(block.reserved_0 + 4, &size, sizeof size);
  block.logging = static_cast<uint8_t>(getUnsigned(*rtt, "logging", 1, 255));
  x.data.fill(0, x.data.size(), 0);
  return x.reply(&block, sizeof block);
}

void putHeader(DcmdExchange &x, const Json &rtt) {
  RttLogHeader header = {};
  const std::string name = getString(rtt, "name");
  std::memcpy(header.name, name.data(), std::min(name.size(), sizeof header.name));
  header.total_size = static_cast<int32_t>(getUnsigned(rtt, "size", 0, INT32_MAX));
  const time_t now = static_cast<time_t>(clockMilliseconds(x.machine) / 1000);
  if (const std::tm *local = std::localtime(&now)) {
    header.time.year = static_cast<uint16_t>(local->tm_year + 1900);
    header.time.month = static_cast<uint16_t>(local->tm_mon + 1);
    header.time.day_of_week = static_cast<uint16_t>(local->tm_wday);
    header.time.day = static_cast<uint16_t>(local->tm_mday);
    header.time.hour = static_cast<uint16_t>(local->tm_hour);
    header.time.minute = static_cast<uint16_t>(local->tm_min);
    header.time.second = static_cast<uint16_t>(local->tm_sec);
    header.time.milliseconds = static_cast<uint16_t>(clockMilliseconds(x.machine) % 1000);
  }
  x.data.fill(0, x.data.size(), 0);
  x.reply(&header, sizeof header);
}

// Mailbox byte 0: 0 the header (the cursor back to the start), 1 the next chunk.
uint8_t rttRead(DcmdExchange &x) {
  Json *rtt = findObject(x.port, "rtt");
  if (rtt == nullptr) return kFwCommandInvalid;
  const uint8_t form = x.mailbox.u8(0);
  if (form == 0) {
    putHeader(x, *rtt);
    (*rtt)["cursor"] = 0;
    x.setChanged();
    return 0;
  }
  const size_t header = offsetof(RttLogChunk, payload);
  if (form != 1 || x.data.size() < header) return kFwInvalidArguments;
  const uint64_t size = getUnsigned(*rtt, "size", 0, INT32_MAX);
  const uint64_t cursor = std::min(getUnsigned(*rtt, "cursor", 0, INT32_MAX), size);
  uint64_t n = std::min<uint64_t>(x.data.size() - header, kRttChunkPayloadMax);
  n = std::min(n, getUnsigned(*rtt, "chunk", kRttChunkPayloadMax, UINT32_MAX));
  n = std::min(n, size - cursor);
  x.data.fill(0, x.data.size(), 0);
  x.data.put32(offsetof(RttLogChunk, length), static_cast<uint32_t>(n));
  x.data.put32(offsetof(RttLogChunk, flag), cursor + n >= size ? kRttChunkLast : 0);
  generatedBytes(getUnsigned(*rtt, "seed", 0), true, cursor, x.data.data() + header,
                 static_cast<size_t>(n));
  (*rtt)["cursor"] = cursor + n;
  x.setChanged();
  return 0;
}

void addRttLog(Json &machine) {
  Json *port = findPort(machine, kDefaultRaidPort);
  if (port == nullptr) throw StateError("the built-in machine has no RAID port");
  (*port)["rtt"] = {{"name", "vxraid"}, {"size", 70000}, {"seed", 11}, {"logging", 1}};
}

const DriverCommandRegistration paramsRegistration(VX_DRIVER_CTRL_RTT_PARAMS_RW, rttParams);
const DriverCommandRegistration readRegistration(VX_DRIVER_CTRL_RTT_LOG_READ, rttRead);
const DefaultMachinePart part(20, addRttLog);

} // namespace

} // namespace emu
