/*
 * Keeps an adapter's firmware log as JSON in its state and lays it out as binary entries when the
 * configuration page is read. The functions that log an event or a state change look up the log
 * code, fill a zeroed block of log data and hand both to appendFirmwareLog, which numbers the
 * entry and trims the list. The page builder later turns the stored hex back into fixed-size
 * entries. The two sides share only the "firmware_log" member and the limit on its entries.
 */
#include "emu/ioc/ioc_events.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "emu/ioc/ioc_devices.h"
#include "emu/ioc/page_store.h"
#include "wire/mpi/event_messages.h"
#include "wire/mpi/log_codes.h"
#include "wire/mpi/pages.h"
#include "wire/product/event_catalogue.h"

namespace emu {

namespace {

using namespace mpi_wire;

// The page holds at most this many entries, so that its length in dwords fits 16 bits.
constexpr size_t kMostLogEntries = 1000;

// An adapter without a log still gets a page, with count 0 and at least the empty page's size.
// Only a nonzero address is turned down.
bool logPage0(const Json &, const Json &adapter, uint32_t address, PageImage *page) {
  if (address != 0) return false;
  static const Json none = Json::object();
  const Json *log = findObject(adapter, "firmware_log");
  const Json *entries = log != nullptr ? findArray(*log, "entries") : nullptr;
  const size_t count = entries != nullptr ? std::min(entries->size(), kMostLogEntries) : 0;
  page->bytes.assign(std::max<size_t>(kLogPage0EmptySize, kLogPage0EntriesAt + count * kLogEntrySize), 0);
  const uint16_t n = static_cast<uint16_t>(count);
  std::memcpy(&page->bytes[kLogPage0CountAt], &n, sizeof n);
  for (size_t i = 0; i < count; ++i) {
    // An element that is not an object reads as an empty one: its sequence becomes its index and
    // its other fields 0, so the count still matches the entries laid out.
    const Json &e = (*entries)[i].is_object() ? (*entries)[i] : none;
    MPI_LOG_PAGE0_ENTRY entry = {};
    entry.timeStamp = getUnsigned(e, "timestamp", 0);
    entry.logSequence = static_cast<uint16_t>(getUnsigned(e, "sequence", i, 0xFFFF));
    entry.qualifier = static_cast<uint16_t>(getUnsigned(e, "qualifier", 0, 0xFFFF));
    const uint32_t code = static_cast<uint32_t>(getUnsigned(e, "code", 0, UINT32_MAX));
    std::memcpy(entry.logData, &code, sizeof code);
    const std::vector<uint8_t> data = hexBytes(getString(e, "data", ""), "data");
    // The code takes the first 4 bytes of the log data. Longer stored data is cut to the room
    // left, and shorter data leaves zeros behind it.
    const size_t room = sizeof entry.logData - sizeof code;
    if (!data.empty()) std::memcpy(entry.logData + sizeof code, data.data(), std::min(data.size(), room));
    std::memcpy(&page->bytes[kLogPage0EntriesAt + i * kLogEntrySize], &entry, sizeof entry);
  }
  page->attributes = kMpiPageAttrChangeable;
  return true;
}

const PageBuilderRegistration log0(kMpiExtPageTypeLog, 0, logPage0);

} // namespace

void clearFirmwareLog(Json &adapter) {
  Json &log = objectMember(adapter, "firmware_log");
  log["entries"] = Json::array();
  // The counter must restart too, since the next append prefers a stored counter to the last
  // entry's number.
  log["next_sequence"] = 0;
}

namespace {

// Log data from byte 4 on (L+n is data[n - 4]).
struct LogData {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(24, 0);
  void put16(size_t at, uint16_t v) { std::memcpy(&bytes[at - 4], &v, sizeof v); }
  void put32(size_t at, uint32_t v) { std::memcpy(&bytes[at - 4], &v, sizeof v); }
  void put8(size_t at, uint8_t v) { bytes[at - 4] = v; }
};

// A drive's device address: its handle, its enclosure's index (the low byte of its handle) and
// its slot.
void putDeviceAddress(const Json &adapter, LogData *d, size_t at, uint16_t handle) {
  d->put16(at, handle);
  const std::shared_ptr<const IocDevices> devices = iocDevices(adapter);
  // A handle with no device leaves the enclosure and slot bytes at 0.
  if (const IocDevice *dev = devices->byHandle(handle)) {
    d->put8(at + 2, static_cast<uint8_t>(dev->enclosureHandle & 0xFF));
    d->put8(at + 3, static_cast<uint8_t>(dev->slot));
  }
}

} // namespace

void appendFirmwareLog(Json &adapter, uint64_t timeMs, uint32_t logCode, const std::vector<uint8_t> &data) {
  Json &log = objectMember(adapter, "firmware_log");
  Json &entries = arrayMember(log, "entries");
  uint64_t next = getUnsigned(log, "next_sequence", 0, 0xFFFF);
  // A state without a counter goes on from its last entry: after sequence 100 comes 101, after
  // 65535 comes 0.
  if (!log.contains("next_sequence") && !entries.empty() && entries.back().is_object()) {
    next = (getUnsigned(entries.back(), "sequence", 0, 0xFFFF) + 1) & 0xFFFF;
  }
  std::string hex;
  char b[3];
  for (uint8_t byte : data) {
    std::snprintf(b, sizeof b, "%02x", byte);
    hex += b;
  }
  // Added before the trim, so a full log of 1000 entries loses its oldest one and the others keep
  // their numbers.
  entries.push_back({{"sequence", next}, {"timestamp", timeMs}, {"code", logCode}, {"data", hex}});
  while (entries.size() > kMostLogEntries) entries.erase(entries.begin());
  log["next_sequence"] = (next + 1) & 0xFFFF;
}

void logVolumeEvent(Json &adapter, uint64_t timeMs, uint32_t event, uint16_t volumeHandle) {
  const mpi_wire::LogCodeRow *row = mpi_wire::logCodeRow(mpi_wire::logCodeOfEvent(event));
  // An event without a row writes no entry; a row with another argument layout is still logged,
  // with zeroed data.
  if (row == nullptr) return;
  LogData d;
  if (row->args == mpi_wire::LogArgs::VolumeAt8) d.put16(8, volumeHandle);
  if (row->args == mpi_wire::LogArgs::VolumeAt16) d.put16(16, volumeHandle);
  appendFirmwareLog(adapter, timeMs, row->logCode, d.bytes);
}

void logDriveEvent(Json &adapter, uint64_t timeMs, uint32_t event, uint16_t driveHandle) {
  const uint32_t code = mpi_wire::logCodeOfEvent(event);
  if (code == 0) return;
  LogData d;
  putDeviceAddress(adapter, &d, 8, driveHandle);
  appendFirmwareLog(adapter, timeMs, code, d.bytes);
}

void logEvent(Json &adapter, uint64_t timeMs, uint32_t event) {
  const uint32_t code = mpi_wire::logCodeOfEvent(event);
  if (code != 0) appendFirmwareLog(adapter, timeMs, code, {});
}

void logVolumeState(Json &adapter, uint64_t timeMs, uint16_t volumeHandle, uint8_t before, uint8_t after) {
  if (before == after) return;
  LogData d;
  d.put16(8, volumeHandle);
  // Each state byte is widened to a dword, the old one at 12 and the new one at 16.
  d.put32(12, before);
  d.put32(16, after);
  appendFirmwareLog(adapter, timeMs, mpi_wire::logCodeOfEvent(event_catalogue::kEventVolumeStateChange), d.bytes);
}

void logDriveState(Json &adapter, uint64_t timeMs, uint16_t driveHandle, uint8_t before, uint8_t after) {
  if (before == after) return;
  LogData d;
  // The address fills offsets 8 to 11, just ahead of the states at 12 and 16.
  putDeviceAddress(adapter, &d, 8, driveHandle);
  d.put32(12, before);
  d.put32(16, after);
  appendFirmwareLog(adapter, timeMs, mpi_wire::logCodeOfEvent(event_catalogue::kEventDriveStateChange), d.bytes);
}

} // namespace emu
