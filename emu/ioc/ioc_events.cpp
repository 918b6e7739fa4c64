#include "emu/ioc/ioc_events.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "emu/ioc/page_store.h"
#include "wire/mpi/event_messages.h"
#include "wire/mpi/pages.h"

namespace emu {

namespace {

using namespace mpi_wire;

// The page holds at most this many entries, so that its length in dwords fits 16 bits.
constexpr size_t kMostLogEntries = 1000;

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
    const Json &e = (*entries)[i].is_object() ? (*entries)[i] : none;
    MPI_LOG_PAGE0_ENTRY entry = {};
    entry.timeStamp = getUnsigned(e, "timestamp", 0);
    entry.logSequence = static_cast<uint16_t>(getUnsigned(e, "sequence", i, 0xFFFF));
    entry.qualifier = static_cast<uint16_t>(getUnsigned(e, "qualifier", 0, 0xFFFF));
    const uint32_t code = static_cast<uint32_t>(getUnsigned(e, "code", 0, UINT32_MAX));
    std::memcpy(entry.logData, &code, sizeof code);
    const std::vector<uint8_t> data = hexBytes(getString(e, "data", ""), "data");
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
  log["next_sequence"] = 0;
}

} // namespace emu
