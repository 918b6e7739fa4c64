/*
 * Turns the firmware's event log into event records with readable texts, and answers the commands
 * that query or clear that log. GetLogPage0 reads the log page, CCircularQueue sorts its entries
 * by sequence number and finds the newest and oldest across a wrap, and beginMapping works out
 * where a reader stands. MapFirmwareLog then hands each entry to LogEntryMapping, which fills
 * record and text from table rows and may rebuild the drive cache on the way. The one state kept
 * between calls is, per copy and controller, the log entry that last caused such a rebuild.
 */
#include "tarnlib/events.h"

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <numeric>

#include "platform/os.h"
#include "tarnlib/aen.h"
#include "tarnlib/config_pages.h"
#include "tarnlib/ir3_volumes.h"
#include "tarnlib/library.h"
#include "tarnlib/os_seam.h"
#include "tarnlib/pd_cache.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/event_messages.h"
#include "wire/mpi/log_codes.h"
#include "wire/mpi/pages.h"
#include "wire/mpi/raid_pages.h"
#include "wire/product/event_catalogue.h"
#include "wire/vki/ctrl_queries.h"

namespace tarnlib {

using namespace mpi_wire;

namespace {

// Sizes and limits used below. kSecondsTo2000 is the span from 1970-01-01 to 2000-01-01, 10957
// days x 86400. kDescriptionMax stops one byte short of the field, so that a description copied
// into a zeroed record keeps its terminating zero.
constexpr uint32_t kDriverEventSize = 200;
constexpr uint64_t kSeqWrap32 = 0x100000000ull;
constexpr uint32_t kSecondsTo2000 = 946684800;
constexpr uint32_t kDescriptionMax = VX_EVT_DESCRIPTION_SIZE - 1;
constexpr uint32_t kCacheWaitMs = 1000;


// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so that the leap day falls at the end and the month lengths
  // follow one formula. Traced for 2000-01-01: y becomes 1999, era 4, yoe 399, doy 306, doe
  // 146037, and 4 x 146097 + 146037 - 719468 = 10957 days.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Takes apart a packed drive reference: device id in bits 0-15, enclosure in 16-23, slot in 24-31.
// 0x05020011 gives "PD 11(e2/s5)", the id in hexadecimal and the other two in decimal.
// LogEntryMapping::reference packs the same way.
std::string driveText(uint32_t ref) {
  char t[32];
  std::snprintf(t, sizeof t, "PD %02x(e%d/s%d)", ref & 0xFFFF, (ref >> 16) & 0xFF, (ref >> 24) & 0xFF);
  return t;
}
std::string volumeText(uint32_t ref) {
  char t[16];
  std::snprintf(t, sizeof t, "LD %02x", ref & 0xFFFF);
  return t;
}
std::string progressText(uint32_t v) {
  // The low half is a fraction of 65535 and the high half a number of seconds. 0x003C8000 gives
  // 32768 x 10000 / 65535 = 5000 hundredths, printed as "50.00%(60s)". The largest product, 65535
  // x 10000, still fits 32 bits.
  const uint32_t hundredths = (v & 0xFFFF) * 10000u / 65535u;
  char t[32];
  std::snprintf(t, sizeof t, "%u.%02u%%(%us)", hundredths / 100, hundredths % 100, v >> 16);
  return t;
}
// A block address above 32 bits is shown as 0xFFFFFFFF instead of losing its high bits where
// unsigned long has 32 bits, as on Windows.
unsigned long capped(uint64_t lba) { return static_cast<unsigned long>(std::min<uint64_t>(lba, 0xFFFFFFFFu)); }

template <typename Copy> std::string driveStateText(uint64_t state) {
  struct Name {
    uint64_t value;
    const char *text;
  };
  // The unconfigured states first: a copy that names no RAID states names those two alone.
  static const Name kNames[] = {{0, "UNCONFIGURED_GOOD(%x)"}, {1, "UNCONFIGURED_BAD(%x)"}, {2, "HOT SPARE(%x)"},
                                {0x10, "OFFLINE(%x)"},          {0x11, "FAILED(%x)"},           {0x14, "REBUILD(%x)"},
                                {0x18, "ONLINE(%x)"}};
  // The number is printed beside the name, so a state without a name can still be read: 0x18 gives
  // "ONLINE(18)" in a copy that names RAID states and "UNKNOWN(18)" in one that does not. The
  // slice taken here depends on the two unconfigured rows staying first in the table.
  const size_t named = Copy::kNamesRaidDriveStates ? std::size(kNames) : 2;
  const char *format = "UNKNOWN(%x)";
  for (size_t i = 0; i < named; ++i) format = kNames[i].value == state ? kNames[i].text : format;
  char t[32];
  std::snprintf(t, sizeof t, format, static_cast<unsigned>(state));
  return t;
}
std::string volumeStateText(uint64_t state) {
  static const char *const kNames[] = {"OFFLINE(%x)", "PARTIALLY DEGRADED(%x)", "DEGRADED(%x)", "OPTIMAL(%x)"};
  char t[40];
  std::snprintf(t, sizeof t, state < 4 ? kNames[state] : "UNKNOWN(%x)", static_cast<unsigned>(state));
  return t;
}
std::string bytesText(const uint8_t *p, uint32_t n) {
  std::string out;
  char b[4];
  for (uint32_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, " %02x", p[i]);
    out += b;
  }
  return out;
}

// The forms both copies write, and those of volumes, which only a copy that writes them has.
bool formOfCopy(uint8_t form, bool volumes) {
  switch (form) {
  case 1: case 10: case 11: case 12: case 15: case 23: case 26: case 34: return true;
  case 2: case 6: case 7: case 8: case 13: case 14: case 21: case 22: return volumes;
  default: return false;
  }
}
// The argument count a form requires. GenerateDescStr compares it with the caller's count and
// writes nothing on a mismatch, so a new form has to be added here, in formOfCopy and in the
// switch of GenerateDescStr together. With -1 from here its text would stay empty.
int argCountOf(uint8_t form) {
  switch (form) {
  case 2: case 10: case 22: return 1;
  case 1: case 7: case 11: case 12: case 14: case 23: return 2;
  case 8: case 13: case 15: case 21: case 26: case 34: return 3;
  case 6: return 4;
  default: return -1;
  }
}

} // namespace

// Rebuilds a controller's drive cache under its mutex and waits while a rebuild was cut short.
template <typename Copy> void RebuildCacheAndWait(uint32_t ctrlId) {
  CTLController *ctrl = GetCtrl<Copy>(ctrlId);
  if (ctrl == nullptr) return;
  // The command entry already holds this mutex when an event command gets here, so the acquisition
  // has to be able to nest within one thread. The rebuild goes ahead even when the acquisition
  // fails; the flag makes sure that only a mutex really taken is released.
  const bool locked = TLAcquireMutex<Copy>(&ctrl->mutex) == TL_SUCCESS;
  UpdateCtrlCache<Copy>(ctrlId);
  // Each turn sleeps 1000 ms, so the turn count is the wait in seconds and kCacheWaitLimitSeconds
  // bounds it. The mutex stays held throughout, which keeps other commands for this controller out
  // until the wait ends.
  for (uint32_t waited = 0; IsCacheUpdateAborted<Copy>() && !IsCacheUpdateComplete<Copy>() &&
                            waited < kCacheWaitLimitSeconds;
       ++waited) {
    TLDebugLog<Copy>(kLogInfo, "Waiting for UpdateCtrlCache to complete");
    deviceSeam().sleepMilliseconds(kCacheWaitMs);
  }
  if (locked) TLReleaseMutex<Copy>(&ctrl->mutex);
}

// --- Event queue ---------------------------------------------------------------------------

uint32_t CCircularQueue::elementSize(uint8_t type) {
  // Bytes per element for each kind of queue. An unknown type gives 0, on which the constructor
  // leaves the queue empty.
  switch (type) {
  case kDriverEvents: return kDriverEventSize;
  case kFirmwareLog: return kLogEntrySize;
  case kLibraryEvents: return VX_EVT_DETAIL_SIZE;
  default: return 0;
  }
}

CCircularQueue::CCircularQueue(uint8_t type, const uint8_t *data, uint16_t maxEvents)
    : m_type(type), m_seqWrap(type == kFirmwareLog ? kLogSequenceWrap : kSeqWrap32) {
  const uint32_t size = elementSize(type);
  // The queue stays empty for an unknown type, no events or no data, and the index lookups then
  // answer -1. Otherwise the elements are copied, so the caller's buffer need not outlive the
  // constructor.
  if (size == 0 || maxEvents == 0 || data == nullptr) return;
  std::vector<uint32_t> seq;
  for (uint16_t i = 0; i < maxEvents; ++i) {
    const uint8_t *e = data + size_t{i} * size;
    if (type == kDriverEvents && eventU32(e) == 0) break; // the valid events end at the first empty one
    // The sequence number sits at a different place in each kind: 16 bits at offset 12 of a log
    // entry, 32 bits at offset 4 of a driver event, 32 bits at offset 0 of a library event.
    seq.push_back(type == kFirmwareLog ? eventU16(e + 12) : type == kDriverEvents ? eventU32(e + 4) : eventU32(e));
  }
  // Indices are sorted instead of the elements, so each element is copied once, straight into its
  // final place. The sort is stable: elements with the same number keep the order they had in the
  // buffer.
  std::vector<uint16_t> order(seq.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](uint16_t a, uint16_t b) { return seq[a] < seq[b]; });
  m_count = static_cast<uint16_t>(seq.size());
  m_seqQueue.resize(m_count);
  m_evtDataQueue.resize(size_t{m_count} * size);
  for (uint16_t i = 0; i < m_count; ++i) {
    m_seqQueue[i] = seq[order[i]];
    std::memcpy(&m_evtDataQueue[size_t{i} * size], data + size_t{order[i]} * size, size);
  }
}

const uint8_t *CCircularQueue::element(int16_t index) const {
  if (index < 0 || index >= m_count) return nullptr;
  return &m_evtDataQueue[static_cast<size_t>(index) * elementSize(m_type)];
}

// When the sorted numbers spread no wider than the count, the last one is the newest; this
// tolerates one missing number. A wider spread is taken as a wrap, and the newest is the element
// before the first gap. Sorted 0, 1, 65534, 65535 spreads 65535 over 4 elements, the gap follows
// index 1, and so the element numbered 1 is the newest.
int16_t CCircularQueue::GetNewestElementIndex() const {
  if (m_count == 0) return -1;
  if (m_seqQueue[m_count - 1] - m_seqQueue[0] <= m_count) return static_cast<int16_t>(m_count - 1);
  for (uint16_t i = 0; i + 1 < m_count; ++i) {
    if (m_seqQueue[i + 1] - m_seqQueue[i] > 1) return static_cast<int16_t>(i);
  }
  return -1;
}

int16_t CCircularQueue::GetOldestElementIndex() const {
  const int16_t newest = GetNewestElementIndex();
  if (m_count == 0 || newest < 0) return newest;
  // The elements form a ring in sorted order, so the oldest follows the newest. Without a wrap
  // that is index 0; for 0, 1, 65534, 65535 with the newest at index 1 it is index 2, number
  // 65534.
  return static_cast<int16_t>((newest + 1) % m_count);
}

// Gives the sorted index of a number, or a negative value when it is not held. That value is not
// always -1: number 5 in a queue starting at 10 gives -5, so callers test for below zero.
int16_t CCircularQueue::GetElementIndex(uint32_t seqNum) const {
  if (m_count == 0) return -1;
  // First guess: without gaps, the distance from the lowest number is the index itself. With 10,
  // 11, 12 held, number 12 gives 2. The guess counts only after the number stored there has been
  // compared.
  int16_t i = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(seqNum) -
                                                         static_cast<uint16_t>(m_seqQueue[0])));
  if (i >= 0) {
    if (i > m_count) {
      // Beyond the count, the guess is made from the other end. With 0, 1, 300, 301 held, number
      // 300 gives distance 300, then 4 - (301 - 300) - 1 = 2, which is its index.
      i = static_cast<int16_t>(static_cast<uint16_t>(
          m_count - static_cast<uint16_t>(m_seqQueue[m_count - 1] - seqNum) - 1));
    }
    if (i >= 0 && i < m_count && m_seqQueue[static_cast<size_t>(i)] == seqNum) return i;
    i = -1;
  }
  // Numbers that wrapped inside the snapshot sort their older part last, where the 16-bit
  // offset from the lowest number cannot reach: such an element is found among the sorted
  // numbers, else a reader before the wrap would be told nothing is new.
  const auto end = m_seqQueue.begin() + m_count;
  const auto at = std::lower_bound(m_seqQueue.begin(), end, seqNum);
  const ptrdiff_t found = at - m_seqQueue.begin();
  if (at != end && *at == seqNum && found <= INT16_MAX) return static_cast<int16_t>(found);
  return i;
}

template <typename Copy> uint16_t GetQueueCount(const CCircularQueue &queue, uint32_t *next, uint32_t ctrlId) {
  if (GetCtrl<Copy>(ctrlId) == nullptr) {
    TLDebugLog<Copy>(kLogError, "MapDriverEvents: Invalid Ctrl Id %d\n", ctrlId);
    return 0;
  }
  const int16_t newest = queue.GetNewestElementIndex();
  if (newest < 0) return 0;
  const uint16_t count = queue.count();
  // The number before *next is the last one the reader had. When it is no longer held, the reader
  // is either ahead of the newest, which leaves nothing to read, or has missed entries. In that
  // case the cache is rebuilt, since the missed entries may have concerned drives, and *next moves
  // to the oldest. With 10 to 19 held and *next 5, it becomes 10 and the count is 10.
  if (queue.GetElementIndex(*next - 1) < 0) {
    if (*next > queue.seqAt(newest)) return 0;
    TLDebugLog<Copy>(kLogInfo, "GetCount: BUFFER OVERFLOW CASE hence updating cache\n");
    RebuildCacheAndWait<Copy>(ctrlId);
    *next = queue.seqAt(static_cast<int16_t>((newest + 1) % count));
  }
  // Counts from *next through the newest. Across a wrap this is negative, and the wrap less the
  // lowest number corrects it. With a wrap at 65536, numbers 0, 1, 65534, 65535 and *next 65534: 1
  // - 65534 + 1 = -65532, plus 65536 gives 4.
  int32_t n = static_cast<int32_t>(queue.seqAt(newest) - *next + 1);
  if (n < 0 && queue.seqAt(newest) < *next) {
    n += static_cast<int32_t>(static_cast<uint32_t>(queue.seqWrap() - queue.seqAt(0)));
  }
  // A result outside 0 to count cannot describe this snapshot and is answered as nothing to read,
  // so that the mapping does not go round the ring twice.
  return n < 0 || n > count ? 0 : static_cast<uint16_t>(n);
}

// --- Firmware log --------------------------------------------------------------------------

uint16_t logEntryCount(const std::vector<uint8_t> &page) {
  // The page's own entry count is limited to the whole entries its bytes have room for, so a
  // cut-short page is never read past its end. A page too short to reach the first entry counts as
  // empty.
  if (page.size() < kLogPage0EntriesAt) return 0;
  const size_t room = (page.size() - kLogPage0EntriesAt) / kLogEntrySize;
  return static_cast<uint16_t>(std::min<size_t>(eventU16(&page[kLogPage0CountAt]), room));
}

template <typename Copy> TL_STATUS GetLogPage0(uint32_t ctrlId, std::vector<uint8_t> *page) {
  // The request starts from the size of an empty log page. *page is replaced only on success; on
  // failure it keeps what it held.
  TL_CONFIG_PAGE_REQ_S req =
      pageRequest(ctrlId, kMpiPageTypeExtended, 0, kMpiExtPageTypeLog, 0, kLogPage0EmptySize);
  const TL_STATUS status = GetConfigPage<Copy>(&req, kMpiConfigActionReadCurrent);
  if (status == (TL_ERR_IOC_STATUS_BASE | MPI_IOCSTATUS_CONFIG_INVALID_PAGE)) {
    TLDebugLog<Copy>(kLogError, "GetLogPage0: LogPage0 may not be supported by this version of the firmware.\n");
  }
  if (status != TL_SUCCESS) return status;
  *page = std::move(req.page);
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS GetFirmwareLogWithMutex(uint32_t ctrlId, std::vector<uint8_t> *page) {
  return withCtrlMutex<Copy>(ctrlId, [&] { return GetLogPage0<Copy>(ctrlId, page); });
}

// --- Time ----------------------------------------------------------------------------------

uint64_t getLocalTime(uint64_t utcSeconds) {
  struct tm local {};
  if (!platform::localCalendar(static_cast<time_t>(utcSeconds), &local)) return utcSeconds;
  // The local calendar fields are counted as if they were UTC, which yields the time shifted by
  // the zone's offset. One hour ahead of UTC, 946684800 becomes 946688400. When the calendar
  // conversion fails, the time is returned unshifted.
  const int64_t asUtc = daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                      static_cast<unsigned>(local.tm_mday)) *
                            86400 +
                        local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return static_cast<uint64_t>(asUtc);
}

// The present local time in seconds since 2000-01-01, the same scale convertLogTimeStamp gives for
// dated entries; 0 when the clock cannot be read.
uint32_t GetCurrentFwTimeStamp() {
  platform::LocalTime now{};
  if (!platform::localTimeNow(&now)) return 0;
  const int64_t seconds = daysFromCivil(now.year, static_cast<unsigned>(now.month), static_cast<unsigned>(now.day)) *
                              86400 +
                          now.hour * 3600 + now.minute * 60 + now.second;
  return static_cast<uint32_t>(seconds - kSecondsTo2000);
}

// A stamp above 32 bits is milliseconds since 1970 and becomes local seconds since 2000: at UTC,
// 946684860000 gives 60. A smaller one is kept as a time since boot and marked by the flag. The
// two ranges do not clash for real dates, since 2^32 ms is less than 50 days after 1970. Zero
// stays 0, without the flag.
uint32_t convertLogTimeStamp(uint64_t timeStamp) {
  if (timeStamp > 0xFFFFFFFFull) return static_cast<uint32_t>(getLocalTime(timeStamp / 1000) - kSecondsTo2000);
  if (timeStamp == 0) return 0;
  return static_cast<uint32_t>(timeStamp) | VX_EVT_TIME_SINCE_BOOT;
}

// --- Texts ---------------------------------------------------------------------------------

template <typename Copy>
void GenerateDescStr(char *text, uint8_t form, const char *format, int argc, uint32_t arg1, uint64_t arg2,
                     uint64_t arg3, uint64_t arg4) {
  // Nothing is written for a form this copy does not have, a wrong argument count or a missing
  // format. The caller's text must therefore start out empty, as MapFirmwareLog makes it.
  if (format == nullptr || !formOfCopy(form, Copy::kWritesVolumeForms) || argc != argCountOf(form)) return;
  const auto a2 = static_cast<uint32_t>(arg2);
  const auto a3 = static_cast<uint32_t>(arg3);
  switch (form) {
  case 1: {
    // Here arg2 carries the address of an argument block, not a number. Byte 4 is the command
    // length and byte 5 the sense length; the bytes themselves start at 8 and 24. The limits of 16
    // and 64 keep the command from running into the sense bytes (8 + 16 = 24) and both reads
    // within bounds.
    const auto *block = reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(arg2));
    if (block == nullptr) return;
    const std::string cdb = bytesText(block + 8, std::min<uint8_t>(block[4], 16));
    const std::string sense = bytesText(block + 24, std::min<uint8_t>(block[5], 64));
    std::snprintf(text, TL_DESC_TEXT_SIZE, format, driveText(arg1).c_str(), cdb.c_str(), sense.c_str());
    return;
  }
  case 2: std::snprintf(text, TL_DESC_TEXT_SIZE, format, volumeText(arg1).c_str()); return;
  case 6:
    // The text's order differs from the arguments': the volume's block address, arg3, is printed
    // before the drive, arg2. Form 13 likewise prints the drive first although the volume is arg1.
    std::snprintf(text, TL_DESC_TEXT_SIZE, format, volumeText(arg1).c_str(), capped(arg3), driveText(a2).c_str(),
                  capped(arg4));
    return;
  case 7: std::snprintf(text, TL_DESC_TEXT_SIZE, format, volumeText(arg1).c_str(), progressText(a2).c_str()); return;
  case 8:
    std::snprintf(text, TL_DESC_TEXT_SIZE, format, volumeText(arg1).c_str(), volumeStateText(arg2).c_str(),
                  volumeStateText(arg3).c_str());
    return;
  // A format that names more than the drive reads 0 for the rest, never a missing argument.
  case 10: std::snprintf(text, TL_DESC_TEXT_SIZE, format, driveText(arg1).c_str(), 0u, 0u); return;
  case 11: std::snprintf(text, TL_DESC_TEXT_SIZE, format, driveText(arg1).c_str(), a2); return;
  case 12: std::snprintf(text, TL_DESC_TEXT_SIZE, format, driveText(arg1).c_str(), capped(arg2)); return;
  case 13:
    std::snprintf(text, TL_DESC_TEXT_SIZE, format, driveText(a2).c_str(), capped(arg3), volumeText(arg1).c_str());
    return;
  case 14: std::snprintf(text, TL_DESC_TEXT_SIZE, format, driveText(arg1).c_str(), progressText(a2).c_str()); return;
  case 15:
    std::snprintf(text, TL_DESC_TEXT_SIZE, format, driveText(arg1).c_str(), driveStateText<Copy>(arg2).c_str(),
                  driveStateText<Copy>(arg3).c_str());
    return;
  case 21: {
    const auto *props = reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(arg3));
    if (props == nullptr) return;
    char t[64];
    std::snprintf(t, sizeof t, "[ID=%02x,cp=%02x,ap=%x,dc=%x,dbgi=%x]", props[0], props[23], props[21], props[22],
                  props[24]);
    std::snprintf(text, TL_DESC_TEXT_SIZE, format, volumeText(arg1).c_str(), t);
    return;
  }
  case 22: std::snprintf(text, TL_DESC_TEXT_SIZE, format, driveText(arg1).c_str(), "global"); return;
  case 23: {
    char t[16];
    std::snprintf(t, sizeof t, "%x", arg1);
    std::snprintf(text, TL_DESC_TEXT_SIZE, format, t, a2);
    return;
  }
  case 26:
    std::snprintf(text, TL_DESC_TEXT_SIZE, format, driveText(arg1).c_str(), capped(arg2), capped(arg3));
    return;
  case 34: {
    char t[96];
    std::snprintf(t, sizeof t, "Path: %d (PD: %s SasAddr: %" PRIx64 ")", a2, driveText(arg1).c_str(), arg3);
    std::snprintf(text, TL_DESC_TEXT_SIZE, format, t);
    return;
  }
  default: (void)a3; return;
  }
}

// --- Mapping -------------------------------------------------------------------------------

template <typename Copy> void FillDeviceAddress(uint32_t ctrlId, const uint8_t address[4], VX_EVT_DETAIL *record) {
  if (GetCtrl<Copy>(ctrlId) == nullptr) return;
  // The address is four bytes: a 16-bit device handle, the enclosure index and the slot. The
  // handle is looked up as a drive's target; a copy that tries partners then also searches the
  // drives' second paths. If neither finds a drive, the record still gets enclosure and slot, with
  // the invalid device id.
  const uint16_t handle = eventU16(address);
  VX_EVT_ARGS_PD pd;
  pd.device_id = GetDeviceIdByTargetId<Copy>(ctrlId, handle);
  if (pd.device_id == TL_INVALID_DEVICE_ID && Copy::kEventAddressTriesPartner) {
    const PdEntry<Copy> *e = GetPdInfoByPartnerTargetId<Copy>(pdCacheOf<Copy>(ctrlId), handle, false);
    if (e != nullptr) pd.device_id = e->deviceId;
  }
  pd.encl_index = Copy::kChecksEventEnclosureIndex ? static_cast<uint8_t>(IsSepEnclIndex<Copy>(ctrlId, address[2]))
                                                   : address[2];
  pd.slot = address[3];
  std::memcpy(record->args, &pd, sizeof pd);
}

namespace {

// Per copy, per controller table index: the firmware-log entry that last rebuilt the drive cache
// (kept apart from the driver events' one; changed under that controller's mutex).
template <typename Copy> struct LogRebuildState {
  // The flag is needed beside the number because 0 can itself be a sequence number; without the
  // flag, an entry numbered 0 would look as if it had already rebuilt the cache.
  bool rebuilt[TL_MAX_CONTROLLERS] = {};
  uint32_t rebuiltSeq[TL_MAX_CONTROLLERS] = {};
};
template <typename Copy> LogRebuildState<Copy> &logRebuilds() {
  static LogRebuildState<Copy> state;
  return state;
}

// A drive of the cache as the path events look it up: taken once per mapping.
struct PathDrive {
  uint16_t deviceId;
  uint16_t targetId;
  uint16_t partnerTargetId;
  // Indexed by path: 0 belongs to targetId, 1 to partnerTargetId. pathDrive returns that same
  // index.
  uint64_t sasAddr[2];
};

// The drives are copied by value, so the list stays readable whatever a rebuild during the mapping
// does to the cache entries.
template <typename Copy> std::vector<PathDrive> pathDrives(uint32_t ctrlId) {
  std::vector<PathDrive> out;
  PdCache<Copy> *cache = pdCacheOf<Copy>(ctrlId);
  for (const PdEntry<Copy> *e = GetFirstPd<Copy>(cache, false); e != nullptr; e = GetNextPd<Copy>(cache, e, false)) {
    out.push_back({e->deviceId, e->targetId, e->partnerTargetId, {e->sasAddr[0], e->sasAddr[1]}});
  }
  return out;
}

// One firmware-log entry as a record and its text, by the row of its code.
template <typename Copy> class LogEntryMapping {
 public:
  // The object keeps a pointer into the entry and a reference to the drive list, so both must
  // outlive it. The record must come in zeroed. When map returns false, the record may be partly
  // filled and is not to be used.
  LogEntryMapping(uint32_t ctrlId, const MPI_LOG_PAGE0_ENTRY &entry, VX_EVT_DETAIL *record, char *text,
                  const std::vector<PathDrive> &drives)
      : ctrlId_(ctrlId), L_(entry.logData), seq_(entry.logSequence), r_(record), text_(text), drives_(drives) {}

  // False when the entry gives no record.
  bool map() {
    const uint32_t logCode = eventU32(L_ + kLogDataCodeAt);
    const mpi_wire::LogCodeRow *row = mpi_wire::logCodeRow(logCode);
    if (row == nullptr || (!Copy::kMapsEveryLogCode && !row->itCopy)) {
      TLDebugLog<Copy>(kLogInfo, "MapFirmwareLog : Event not mapped; pLogDetail->EventCode = 0x%x\n", logCode);
      return false;
    }
    event_ = event_catalogue::eventRow(row->event);
    if (event_ == nullptr) return false;
    r_->code = row->event;
    // Before: the arguments are looked up in the rebuilt cache. After: they are looked up in the
    // cache as it stood, and the rebuild follows. An entry dropped by its arguments causes no
    // rebuild of the After or Always kind.
    if (row->cache == mpi_wire::LogCache::Before) rebuildOnce();
    if (!arguments(row->args)) return false;
    if (row->cache == mpi_wire::LogCache::After) rebuildOnce();
    if (row->cache == mpi_wire::LogCache::Always) RebuildCacheAndWait<Copy>(ctrlId_);
    // The firmware's start: later entries of the same run rebuild the cache anew.
    if (Copy::kFirmwareStartRearmsRebuild && logCode == 1) noteRebuilt();
    return true;
  }

 private:
  uint16_t u16(size_t at) const { return eventU16(L_ + at); }
  uint32_t u32(size_t at) const { return eventU32(L_ + at); }
  uint64_t u64(size_t at) const {
    uint64_t v;
    std::memcpy(&v, L_ + at, sizeof v);
    return v;
  }
  // A record offset of the argument union (32 to 127).
  void put(size_t recordOffset, const void *value, size_t n) {
    std::memcpy(reinterpret_cast<uint8_t *>(r_) + recordOffset, value, n);
  }
  template <typename T> void put(size_t recordOffset, T value) { put(recordOffset, &value, sizeof value); }
  template <typename T> T at(size_t recordOffset) const {
    T v;
    std::memcpy(&v, reinterpret_cast<const uint8_t *>(r_) + recordOffset, sizeof v);
    return v;
  }
  uint16_t volume(size_t handleAt) const { return volumeTargetOf<Copy>(ctrlId_, u16(handleAt)); }
  // The drive's reference of a device address of the log data.
  uint32_t drive(size_t addressAt) const {
    // A scratch record lets FillDeviceAddress do the lookup without touching the real one; the
    // first four argument bytes are then taken as the packed reference. For an unknown controller
    // the scratch stays zero and so does the reference.
    VX_EVT_DETAIL scratch = {};
    FillDeviceAddress<Copy>(ctrlId_, L_ + addressAt, &scratch);
    uint32_t ref;
    std::memcpy(&ref, scratch.args, sizeof ref);
    return ref;
  }
  // The enclosure index of the log data when an enclosure device of the cache has it, else 0.
  uint8_t knownEnclosure(size_t at) const { return static_cast<uint8_t>(IsSepEnclIndex<Copy>(ctrlId_, L_[at])); }
  // A reference of a device id and the enclosure index and slot of the log data.
  uint32_t reference(uint16_t deviceId, uint8_t enclosure, size_t slotAt) const {
    return uint32_t{deviceId} | uint32_t{enclosure} << 16 | uint32_t{L_[slotAt]} << 24;
  }
  // The cached drive whose path 0 or path 1 has the target of the handle, and which path.
  const PathDrive *pathDrive(size_t handleAt, uint32_t *path) const {
    const uint16_t target = u16(handleAt);
    for (const PathDrive &p : drives_) {
      // The first drive that matches wins, and path 0 wins when both targets of a drive match.
      // With no match the result is null and the path 0, so a path number alone does not tell
      // whether a drive was found.
      if (p.targetId == target || p.partnerTargetId == target) {
        *path = p.targetId == target ? 0 : 1;
        return &p;
      }
    }
    *path = 0;
    return nullptr;
  }
  // The address of a place in the record, as a number that can travel with the other values; forms
  // 1 and 21 turn it back into a pointer. It is good only while the record stays in place.
  uintptr_t block(size_t recordOffset) const { return reinterpret_cast<uintptr_t>(reinterpret_cast<const uint8_t *>(r_) + recordOffset); }
  void putNumber(size_t recordOffset, uint64_t value, uint8_t bytes) {
    switch (bytes) {
    case 1: put(recordOffset, static_cast<uint8_t>(value)); return;
    case 2: put(recordOffset, static_cast<uint16_t>(value)); return;
    case 4: put(recordOffset, static_cast<uint32_t>(value)); return;
    case 8: put(recordOffset, value); return;
    // A width of none of these sizes writes nothing, so a piece can serve the text alone.
    default: return;
    }
  }

  // The entry's arguments, by the row of its layout; false when the entry gives no record.
  bool arguments(mpi_wire::LogArgs args) {
    const LogArgLayout &layout = logArgLayout(args);
    uint64_t values[kLogMostPieces] = {};
    // Pieces are read and stored in table order, and the first one that refuses drops the entry.
    // The text is made after the loop because a block address may point at record bytes that
    // another piece fills.
    for (size_t i = 0; i < kLogMostPieces && layout.pieces[i].piece != LogPiece::End; ++i) {
      const LogPieceAt &p = layout.pieces[i];
      if (!read(p, &values[i])) return false;
      if (p.piece == LogPiece::Name) put(p.recordAt, L_ + p.logAt, logPieceBytes(p.piece));
      putNumber(p.recordAt, values[i], recordPieceBytes(p));
    }
    describe(layout, values);
    return true;
  }

  // A piece's value: a number, or the address of an argument block; false when the piece
  // drops the entry.
  bool read(const LogPieceAt &p, uint64_t *value) {
    uint32_t path = 0;
    switch (p.piece) {
    case LogPiece::End: case LogPiece::Name: return true;
    case LogPiece::Word: *value = u16(p.logAt); return true;
    case LogPiece::Byte: *value = L_[p.logAt]; return true;
    case LogPiece::LowNibble: *value = L_[p.logAt] & 0x0Fu; return true;
    case LogPiece::Lba: *value = u64(p.logAt); return true;
    case LogPiece::Fixed: *value = p.value; return true;
    case LogPiece::Block: *value = block(p.recordAt); return true;
    case LogPiece::Volume: *value = volume(p.logAt); return true;
    case LogPiece::Drive: *value = drive(p.logAt); return true;
    // Takes the device id just as the log has it, with the enclosure at +2 and the slot at +3.
    // DriveOfTarget below reads the same layout but treats the first word as a target to be looked
    // up, and checks the enclosure index against the cache.
    case LogPiece::DriveAsLogged: *value = reference(u16(p.logAt), L_[p.logAt + 2], p.logAt + 3); return true;
    case LogPiece::DriveOfTarget: {
      const uint16_t deviceId = GetDeviceIdByTargetId<Copy>(ctrlId_, u16(p.logAt));
      *value = reference(deviceId, knownEnclosure(p.logAt + 2), p.logAt + 3);
      return true;
    }
    // The log data gives enclosure and slot, and the cache supplies the device id. An empty slot
    // gives device id 0, unlike PathDrive, which gives the invalid id when no drive matches.
    case LogPiece::DriveInSlot: {
      const PdEntry<Copy> *e =
          GetPdInfoByEnclIndexAndSlot<Copy>(pdCacheOf<Copy>(ctrlId_), L_[p.logAt], L_[p.logAt + 1], false);
      *value = reference(e != nullptr ? e->deviceId : uint16_t{0}, L_[p.logAt], p.logAt + 1);
      return true;
    }
    case LogPiece::PathDrive: {
      const PathDrive *d = pathDrive(p.logAt, &path);
      *value = reference(d != nullptr ? d->deviceId : TL_INVALID_DEVICE_ID, knownEnclosure(p.logAt + 2), p.logAt + 3);
      return true;
    }
    case LogPiece::PathNumber: pathDrive(p.logAt, &path); *value = path; return true;
    case LogPiece::PathAddress: {
      const PathDrive *d = pathDrive(p.logAt, &path);
      *value = d != nullptr ? d->sasAddr[path] : 0;
      return true;
    }
    case LogPiece::VolumeState: {
      uint8_t state = 0;
      MapVolumeStateToLdState(static_cast<uint8_t>(u32(p.logAt)), &state);
      *value = state;
      return true;
    }
    case LogPiece::DriveState: *value = MapPhysDiskStateToPdState(static_cast<uint8_t>(u32(p.logAt)), 0, 0); return true;
    case LogPiece::MissingState:
      // This piece works as a filter: one state drops the whole entry, any other passes and leaves
      // the value 0.
      if (u32(p.logAt) != mpi_wire::kMpiRaidPdStateNotCompatible) return true;
      TLDebugLog<Copy>(kLogInfo,
                       "IOPI_LOG_CODE_PD_STATE_CHANGE: Pd state change from FAILED to MISSING, skipping this event "
                       "seqNum %d since we cannot map MISSING state",
                       seq_);
      return false;
    }
    return false;
  }

  void describe(const LogArgLayout &layout, const uint64_t *values) {
    uint64_t a[kLogMostTextArgs] = {};
    // argv names pieces by index, so the text can take its values in another order than the
    // record. Arguments the layout does not name stay 0, which lets the calls below pass all four
    // whatever the count.
    for (size_t k = 0; k < layout.argc; ++k) a[k] = values[layout.argv[k]];
    const char *format = event_->format;
    switch (layout.text) {
    case LogText::Form:
      GenerateDescStr<Copy>(text_, event_->argType, format, layout.argc, static_cast<uint32_t>(a[0]), a[1], a[2], a[3]);
      return;
    // Printed through "%s" because there are no arguments: a percent sign in the format then stays
    // plain text.
    case LogText::Format: std::snprintf(text_, TL_DESC_TEXT_SIZE, "%s", format); return;
    case LogText::Numbers:
      std::snprintf(text_, TL_DESC_TEXT_SIZE, format, static_cast<unsigned>(a[0]), static_cast<unsigned>(a[1]),
                    static_cast<unsigned>(a[2]), static_cast<unsigned>(a[3]));
      return;
    case LogText::Name: {
      const LogPieceAt &p = layout.pieces[layout.argv[0]];
      // The name is read from the log data, as read() gives no value for it. The zeroed array ends
      // it even when the logged bytes carry no terminator.
      char name[21] = {};
      std::memcpy(name, L_ + p.logAt, logPieceBytes(p.piece));
      std::snprintf(text_, TL_DESC_TEXT_SIZE, format, name);
      return;
    }
    }
  }

  void rebuildOnce() {
    const uint32_t index = ctrlId_ & 0xFFFFFF;
    LogRebuildState<Copy> &s = logRebuilds<Copy>();
    // Only the latest rebuilding entry is remembered. Mapping entry 40 twice running rebuilds
    // once, while 40, 41, 40 rebuilds three times when each of them asks for it. A controller
    // index outside the table rebuilds nothing here.
    if (index >= TL_MAX_CONTROLLERS || (s.rebuilt[index] && s.rebuiltSeq[index] == seq_)) return;
    noteRebuilt();
    RebuildCacheAndWait<Copy>(ctrlId_);
  }
  void noteRebuilt() {
    const uint32_t index = ctrlId_ & 0xFFFFFF;
    if (index >= TL_MAX_CONTROLLERS) return;
    logRebuilds<Copy>().rebuilt[index] = true;
    logRebuilds<Copy>().rebuiltSeq[index] = seq_;
  }

  uint32_t ctrlId_;
  const uint8_t *L_;
  uint32_t seq_;
  VX_EVT_DETAIL *r_;
  char *text_;
  const std::vector<PathDrive> &drives_;
  const event_catalogue::EventRow *event_ = nullptr;
};

} // namespace

// Forgets the remembered entries of all controllers of this copy, so the next entry that asks for
// a rebuild gets one even if its sequence number was seen before.
template <typename Copy> void ResetFirmwareLogMapping() { logRebuilds<Copy>() = LogRebuildState<Copy>(); }

template <typename Copy> CTLController *beginMapping(TL_EVT_MAP_CONTEXT_S *context, TL_EVT_MAP_START_S *start) {
  const CCircularQueue &queue = *context->queue;
  // On entry, count is the room in the caller's records; from here on it is the number produced.
  // It is set to 0 at once, so that a caller who stops early reports none.
  start->capacity = context->count;
  context->count = 0;
  // Looked up before GetQueueCount, which may move seqNum on to the oldest entry. If the number
  // was not held but there are entries to read, reading starts at the oldest, in step with the
  // moved seqNum.
  start->idx = queue.GetElementIndex(context->seqNum);
  start->n = GetQueueCount<Copy>(queue, &context->seqNum, context->ctrlId);
  if (start->n != 0 && start->idx < 0) start->idx = queue.GetOldestElementIndex();
  CTLController *ctrl = GetCtrl<Copy>(context->ctrlId);
  if (ctrl == nullptr) TLDebugLog<Copy>(kLogError, "MapDriverEvents: Invalid Ctrl Id %d\n", context->ctrlId);
  return ctrl;
}

template <typename Copy> void MapFirmwareLog(TL_EVT_MAP_CONTEXT_S *context, VX_EVT_DETAIL *records) {
  const CCircularQueue &queue = *context->queue;
  TL_EVT_MAP_START_S start;
  if (beginMapping<Copy>(context, &start) == nullptr) return;
  const uint32_t capacity = start.capacity;
  const uint16_t n = start.n;
  int16_t idx = start.idx;
  uint32_t produced = 0;
  // The drives of path events (among the codes only a copy that maps every one maps), in the
  // cache as it stood when the mapping began.
  const std::vector<PathDrive> drives =
      Copy::kMapsEveryLogCode ? pathDrives<Copy>(context->ctrlId) : std::vector<PathDrive>();
  // Ends at the entries available or at the caller's room, whichever comes first. The index moves
  // on before any entry is skipped and wraps at the end of the sorted order: with 0, 1, 65534,
  // 65535 and a start at index 2 the order is 2, 3, 0, 1.
  for (uint16_t i = 0; i < n && produced < capacity && idx >= 0; ++i) {
    const uint8_t *raw = queue.element(idx);
    idx = static_cast<int16_t>((idx + 1) % queue.count());
    if (raw == nullptr) break;
    MPI_LOG_PAGE0_ENTRY entry;
    std::memcpy(&entry, raw, sizeof entry);
    VX_EVT_DETAIL &r = records[produced];
    // A skipped entry leaves its slot to the next one, so whatever it had already written is
    // cleared here.
    std::memset(&r, 0, sizeof r);
    char text[TL_DESC_TEXT_SIZE] = {};
    r.seqNum = entry.logSequence;
    r.timeStamp = convertLogTimeStamp(entry.timeStamp);
    if (!LogEntryMapping<Copy>(context->ctrlId, entry, &r, text, drives).map()) continue;
    const event_catalogue::EventRow *row = event_catalogue::eventRow(r.code);
    // An event below the wanted class, or sharing no locale bit with the caller, takes no slot.
    // The test comes after map, so the cache rebuilds an entry causes take place even when the
    // caller does not want its event.
    if (row->eventClass < context->eventClass || (row->locale & context->locale) == 0) continue;
    r.locale = row->locale;
    r.eventClass = row->eventClass;
    r.argType = row->argType;
    std::memcpy(r.description, text, std::min<size_t>(std::strlen(text), kDescriptionMax));
    ++produced;
  }
  context->count = produced;
}

template <typename Copy>
TL_STATUS MapFirmwareLogWithMutex(uint32_t ctrlId, TL_EVT_MAP_CONTEXT_S *context, VX_EVT_DETAIL *records) {
  // Success here says only that the mapping ran; how many records came out is in context->count.
  return withCtrlMutex<Copy>(ctrlId, [&] {
    MapFirmwareLog<Copy>(context, records);
    return TL_SUCCESS;
  });
}

// --- Event-log commands --------------------------------------------------------------------

template <typename Copy> TL_STATUS GetEventSequenceInfoFunc(uint32_t ctrlId, void *out) {
  VX_EVT_LOG_INFO info = {};
  // Zeros go out first, so that a failed read, an empty log or a log without a newest entry still
  // leaves a defined answer. The caller must have checked that the buffer holds the whole
  // structure.
  std::memcpy(out, &info, sizeof info);
  std::vector<uint8_t> page;
  const TL_STATUS status = GetLogPage0<Copy>(ctrlId, &page);
  if (status != TL_SUCCESS) return status;
  const uint16_t entries = logEntryCount(page);
  if (entries == 0) return TL_SUCCESS;
  const CCircularQueue queue(CCircularQueue::kFirmwareLog, &page[kLogPage0EntriesAt], entries);
  const int16_t newest = queue.GetNewestElementIndex();
  if (newest < 0) return TL_SUCCESS;
  info.newestSeqNum = queue.seqAt(newest);
  info.oldestSeqNum = info.clearSeqNum = queue.seqAt(queue.GetOldestElementIndex());
  // Walks back from the newest entry to the first one with time stamp 0, whose number serves as
  // both boot and shutdown number. If there is none, both stay 0.
  for (int16_t i = newest; i >= 0; --i) {
    MPI_LOG_PAGE0_ENTRY e;
    std::memcpy(&e, queue.element(i), sizeof e);
    if (e.timeStamp == 0) {
      info.shutdownSeqNum = info.bootSeqNum = e.logSequence;
      break;
    }
  }
  std::memcpy(out, &info, sizeof info);
  return TL_SUCCESS;
}

template <typename Copy>
TL_STATUS GetEventDetailsFunc(uint32_t ctrlId, uint32_t seqNum, uint32_t dataSize, uint32_t mask, void *out) {
  auto *list = static_cast<uint8_t *>(out);
  std::memset(list, 0, dataSize);
  std::vector<uint8_t> page;
  const TL_STATUS status = GetLogPage0<Copy>(ctrlId, &page);
  if (status != TL_SUCCESS) return status;
  const uint16_t entries = logEntryCount(page);
  if (entries == 0) return TL_SUCCESS;
  const CCircularQueue queue(CCircularQueue::kFirmwareLog, &page[kLogPage0EntriesAt], entries);
  // The smallest list already holds one record. A buffer of exactly that size gives 1, one larger
  // by two records gives 3, and a smaller one gives 0, in which case only a zero count is
  // answered.
  const uint32_t capacity =
      dataSize >= VX_EVT_LIST_MIN_SIZE ? (dataSize - VX_EVT_LIST_MIN_SIZE) / VX_EVT_DETAIL_SIZE + 1 : 0;
  std::vector<VX_EVT_DETAIL> records(capacity);
  // The mask holds the locale in bits 0-15 and the lowest wanted class, signed, in bits 24-31.
  // 0xFF00FFFF asks for locale 0xFFFF and class -1 and above; bits 16-23 are ignored.
  TL_EVT_MAP_CONTEXT_S context = {&queue, ctrlId, static_cast<uint16_t>(mask & 0xFFFF),
                                  static_cast<int8_t>(static_cast<uint8_t>(mask >> 24)), seqNum, capacity};
  if (capacity > 0) MapFirmwareLog<Copy>(&context, records.data());
  const uint32_t count = capacity > 0 ? context.count : 0;
  std::memcpy(list, &count, sizeof count);
  if (count > 0) std::memcpy(list + VX_EVT_LIST_HEADER_SIZE, records.data(), count * VX_EVT_DETAIL_SIZE);
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS ClearLogPage0(uint32_t ctrlId) {
  TL_CONFIG_PAGE_REQ_S req = pageRequest(ctrlId, kMpiPageTypeExtended, 0, kMpiExtPageTypeLog, 0, 0);
  TL_STATUS status = GetConfigPageSize<Copy>(&req);
  if (status != TL_SUCCESS) return status;
  // A log page whose attribute is not changeable cannot be written. The answer is success with the
  // log left as it was, and no reader is told of a clearing.
  if ((req.request.pageType & kMpiPageAttrMask) != kMpiPageAttrChangeable) return TL_SUCCESS;
  // The page written is a header built from the one just read: version at 0, number at 2, type at
  // 3, extended length at 4 and extended type at 6. The bytes after it stay zero.
  req.page.assign(kLogPage0EmptySize, 0);
  req.page[0] = req.request.pageVersion;
  req.page[2] = req.request.pageNumber;
  req.page[3] = req.request.pageType;
  std::memcpy(&req.page[4], &req.request.extPageLength, sizeof req.request.extPageLength);
  req.page[6] = kMpiExtPageTypeLog;
  req.dataLen = kLogPage0EmptySize;
  status = WriteConfigPage<Copy>(&req, kMpiConfigActionWriteCurrent);
  // The readers restart once the controller's mutex is released: the registrations' mutexes
  // come before it.
  if (status == TL_SUCCESS) NoteFirmwareLogCleared<Copy>(ctrlId);
  return status;
}

template <typename Copy> TL_STATUS GetEventSequenceInfo(TL_LIB_CMD_PARAM_S *plcp) {
  // Decides which error a request with both faults gets: no buffer and size 0 answers the size
  // error in a copy that checks the size first, and the null-pointer error in the other.
  if (Copy::kEventInfoChecksSizeFirst && plcp->dataSize < sizeof(VX_EVT_LOG_INFO)) {
    TLDebugLog<Copy>(kLogError, "%s: dataSize (%d) < VX_EVT_LOG_INFO (%d)", "GetEventSequenceInfo", plcp->dataSize,
                     static_cast<int>(sizeof(VX_EVT_LOG_INFO)));
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  if (plcp->dataSize < sizeof(VX_EVT_LOG_INFO)) {
    TLDebugLog<Copy>(kLogError, "%s: dataSize (%d) < VX_EVT_LOG_INFO (%d)", "GetEventSequenceInfo", plcp->dataSize,
                     static_cast<int>(sizeof(VX_EVT_LOG_INFO)));
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  return GetEventSequenceInfoFunc<Copy>(plcp->ctrlId, plcp->pData);
}

template <typename Copy> TL_STATUS GetEventDetails(TL_LIB_CMD_PARAM_S *plcp) {
  if (plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  // The count word needs its four bytes.
  if (plcp->dataSize < sizeof(uint32_t)) return TL_ERR_INCORRECT_DATA_SIZE;
  // The first sequence number is the u32 at 8 (where the device and target ids sit).
  const uint32_t seqNum = uint32_t{plcp->devId} | uint32_t{plcp->targetId} << 16;
  return GetEventDetailsFunc<Copy>(plcp->ctrlId, seqNum, plcp->dataSize, plcp->cmdParam_4b[0], plcp->pData);
}

template <typename Copy> TL_STATUS ClearEventLog(TL_LIB_CMD_PARAM_S *plcp) { return ClearLogPage0<Copy>(plcp->ctrlId); }

// The templates are defined in this source file, so other files can link only to the instances
// listed here. A new template function used elsewhere needs its own line, and a changed signature
// has to be changed here too.
#define TARNLIB_EVENTS(Copy)                                                                   \
  template uint16_t GetQueueCount<Copy>(const CCircularQueue &, uint32_t *, uint32_t);        \
  template void RebuildCacheAndWait<Copy>(uint32_t);                                           \
  template CTLController *beginMapping<Copy>(TL_EVT_MAP_CONTEXT_S *, TL_EVT_MAP_START_S *);    \
  template void ResetFirmwareLogMapping<Copy>();                                               \
  template TL_STATUS GetLogPage0<Copy>(uint32_t, std::vector<uint8_t> *);                      \
  template TL_STATUS GetFirmwareLogWithMutex<Copy>(uint32_t, std::vector<uint8_t> *);          \
  template void MapFirmwareLog<Copy>(TL_EVT_MAP_CONTEXT_S *, VX_EVT_DETAIL *);                 \
  template TL_STATUS MapFirmwareLogWithMutex<Copy>(uint32_t, TL_EVT_MAP_CONTEXT_S *, VX_EVT_DETAIL *); \
  template void FillDeviceAddress<Copy>(uint32_t, const uint8_t *, VX_EVT_DETAIL *);          \
  template void GenerateDescStr<Copy>(char *, uint8_t, const char *, int, uint32_t, uint64_t, uint64_t, \
                                      uint64_t);                                               \
  template TL_STATUS GetEventSequenceInfoFunc<Copy>(uint32_t, void *);                         \
  template TL_STATUS GetEventDetailsFunc<Copy>(uint32_t, uint32_t, uint32_t, uint32_t, void *); \
  template TL_STATUS ClearLogPage0<Copy>(uint32_t);                                            \
  template TL_STATUS GetEventSequenceInfo<Copy>(TL_LIB_CMD_PARAM_S *);                         \
  template TL_STATUS GetEventDetails<Copy>(TL_LIB_CMD_PARAM_S *);                              \
  template TL_STATUS ClearEventLog<Copy>(TL_LIB_CMD_PARAM_S *);
TARNLIB_EVENTS(ItCopy)
TARNLIB_EVENTS(Ir3Copy)
#undef TARNLIB_EVENTS

} // namespace tarnlib
