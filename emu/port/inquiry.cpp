// IOCTL_SCSI_GET_INQUIRY_DATA: the logical units a port shows, in the SCSI_ADAPTER_BUS_INFO
// layout. A port lists them per bus in "inquiry":
//
//   "inquiry": [ [ {"path": 1, "target": 64, "lun": 0, "claimed": false,
//                   "vendor": "QEN", "product": "VX-4240-16i", "device_type": 3} ] ]
//
// (a list of buses, each a list of entries in the order the driver reports them). A RAID port
// without "inquiry" shows one processor device at path 1, target 64.
#include <string>

#include "emu/emulator.h"
#include "emu/machine.h"
#include "emu/registry.h"
#include "wire/vki/frame.h"

namespace emu {

namespace {

constexpr uint32_t kBusDataOffset = 4;
constexpr uint32_t kBusDataSize = 8;
constexpr uint32_t kEntryHeaderSize = 12;
constexpr uint32_t kInquirySize = 36;
constexpr uint32_t kEntrySize = kEntryHeaderSize + kInquirySize; // multiple of 4

Json defaultInquiry() {
  return Json::array({Json::array({{{"path", 1}, {"target", 64}, {"lun", 0}, {"device_type", 3}}})});
}

void putText(Bytes at, const std::string &text, size_t size) {
  at.fill(0, size, ' ');
  at.putBytes(0, text.data(), text.size() < size ? text.size() : size);
}

uint32_t inquiryData(IoctlExchange &x) {
  Json fallback = defaultInquiry();
  const Json *buses = findArray(x.port, "inquiry");
  if (buses == nullptr) {
    buses = portController(x.port) != nullptr ? &fallback : nullptr;
  }
  size_t busCount = buses != nullptr ? buses->size() : 0;
  if (busCount > 255) {
    throw StateError("\"inquiry\" lists more than 255 buses");
  }
  size_t entries = 0;
  for (size_t b = 0; b < busCount; ++b) {
    if (!(*buses)[b].is_array() || (*buses)[b].size() > 255) {
      throw StateError("each bus of \"inquiry\" must be an array of at most 255 entries");
    }
    entries += (*buses)[b].size();
  }
  uint32_t first = kBusDataOffset + static_cast<uint32_t>(busCount) * kBusDataSize;
  uint32_t total = first + static_cast<uint32_t>(entries) * kEntrySize;
  if (total > x.outSize) {
    return kErrorInsufficientBuffer;
  }
  Bytes out = x.buffer.sub(0, x.outSize);
  out.fill(0, total, 0);
  out.put8(0, static_cast<uint8_t>(busCount));
  uint32_t at = first;
  for (size_t b = 0; b < busCount; ++b) {
    const Json &bus = (*buses)[b];
    uint32_t record = kBusDataOffset + static_cast<uint32_t>(b) * kBusDataSize;
    out.put8(record, static_cast<uint8_t>(bus.size()));
    out.put32(record + 4, bus.empty() ? 0 : at);
    for (size_t e = 0; e < bus.size(); ++e) {
      const Json &unit = bus[e];
      out.put8(at, static_cast<uint8_t>(getUnsigned(unit, "path", b, 255)));
      out.put8(at + 1, static_cast<uint8_t>(getUnsigned(unit, "target", 0, 255)));
      out.put8(at + 2, static_cast<uint8_t>(getUnsigned(unit, "lun", 0, 255)));
      out.put8(at + 3, getBool(unit, "claimed", false) ? 1 : 0);
      out.put32(at + 4, kInquirySize);
      out.put32(at + 8, e + 1 < bus.size() ? at + kEntrySize : 0);
      Bytes inquiry = out.sub(at + kEntryHeaderSize, kInquirySize);
      inquiry.put8(0, static_cast<uint8_t>(getUnsigned(unit, "device_type", 0, 0x1F)));
      inquiry.put8(2, 6);  // SPC-4
      inquiry.put8(3, 2);  // response data format
      inquiry.put8(4, kInquirySize - 5);
      putText(inquiry.sub(8, 8), getString(unit, "vendor", "QEN"), 8);
      putText(inquiry.sub(16, 16), getString(unit, "product"), 16);
      putText(inquiry.sub(32, 4), getString(unit, "revision", "1.0"), 4);
      at += kEntrySize;
    }
  }
  x.bytesReturned = total;
  return 0;
}

const IoctlRegistration inquiryRegistration(vki_wire::IOCTL_SCSI_GET_INQUIRY_DATA, inquiryData);

} // namespace

} // namespace emu
