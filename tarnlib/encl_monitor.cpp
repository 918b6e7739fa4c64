/*
 * Watches the enclosures and disk firmware of each controller and turns what changed into library
 * events. Discovery calls initMonitorRecords, which stores one status baseline per enclosure and
 * one firmware record per disk. A background thread then runs scanEnclosureFaults periodically: it
 * reads the same data again, compares it with the stored state, queues events in a per-controller
 * buffer, moves the stored state forward and calls the listener, while copyLibraryEvents hands the
 * buffer out. All state sits in one MonitorState per Copy. Discovery has to fill it before the
 * thread starts, and the thread has to be joined before the state is cleared.
 */
#include "tarnlib/encl_monitor.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/clock.h"
#include "platform/sync.h"
#include "tarnlib/drive_queries.h"
#include "tarnlib/drives.h"
#include "tarnlib/encl_status.h"
#include "tarnlib/events.h"
#include "tarnlib/ir3_volumes.h"
#include "tarnlib/library.h"
#include "tarnlib/os_layer.h"
#include "tarnlib/pd_cache.h"
#include "tarnlib/passthru.h"
#include "wire/product/event_catalogue.h"
#include "wire/scsi/ses_pages.h"
#include "wire/vki/vx_pd_list.h"

namespace tarnlib {

namespace {

// Equal to TL_PD_LIST_MAX_SIZE in drives.h: an 8-byte header and 256 entries of 24 bytes, 8 + 256
// * 24 = 6152.
constexpr uint32_t kDriveListSize = 6152;
constexpr uint16_t kEnclosureLocale = 0x0004;

// INQUIRY fills only the first 4 bytes of revision. The other 4 stay zero and end the string for
// the %s log lines, so a longer copy into it would break those.
struct FwRevRecord {
  char revision[8];
  uint64_t sasAddress;
};

// The monitor's state of one copy. The event buffers are read by the event delivery while the
// monitor writes them: every access holds `lock` (taken innermost). The baselines and firmware
// records are made by discovery before the thread starts and then touched by the thread only.
template <typename Copy> struct MonitorState {
  std::mutex lock;
  // Null until initEnclosureStatus has run for that enclosure; getEnclosureFault refuses to
  // compare without one.
  std::unique_ptr<uint8_t[]> baseline[TL_MAX_CONTROLLERS][TL_ENCL_BASELINES];
  // Sized to TL_LIB_EVENTS_PER_CTRL at the first event. Only the first count[i] entries are valid;
  // those behind them are left over from earlier scans or empty.
  std::vector<VX_EVT_DETAIL> events[TL_MAX_CONTROLLERS];
  uint32_t count[TL_MAX_CONTROLLERS] = {};
  // Runs on across scans, although count returns to 0 at each one, so numbers do not repeat until
  // resetEnclosureMonitor. An event that finds the buffer full has already drawn its number and
  // leaves a gap.
  uint32_t nextSeq[TL_MAX_CONTROLLERS] = {};
  // The drives' firmware revisions as last seen, keyed by their first SAS address.
  std::vector<FwRevRecord> fwRevs[TL_MAX_CONTROLLERS];
  // The thread: its stop flag, the event that ends its wait at once, the clock reading it
  // started at (taken before the thread runs, so that no step of the clock is missed).
  std::atomic<bool> stop{false};
  // Tells that setup succeeded and no stop has joined the thread yet. It stays true after a mere
  // stop request, even when the thread has already left its loop.
  std::atomic<bool> running{false};
  platform::EventHandle wake = nullptr;
  uint64_t startedAt = 0;
  std::atomic<EnclosureScanListener> listener{nullptr};
};

// Never destroyed: the process's end frees it (and a thread still running then finds it).
template <typename Copy> MonitorState<Copy> &monitor() {
  // The language makes the first call of a local static's initialiser thread-safe, so no extra
  // lock is needed here. Each Copy gets its own instance.
  static MonitorState<Copy> &state = *new MonitorState<Copy>;
  return state;
}

// The possible elements of an SES type in an extended record, and the entry of its element i.
uint8_t countOf(const uint8_t *record, uint8_t type) { return record[TL_ENCL_STATUS_EX_COUNTS_AT + type]; }
// Entries of all types lie in one array, ordered by type from 1 up, so the counts of the lower
// types are added to i. With counts 0, 2 and 4 for types 1 to 3, element 1 of type 3 is entry 0 +
// 2 + 1 = 3. An entry past the end of the record reads as 0, that is, with no condition bit set.
uint8_t byte3Of(const uint8_t *record, uint8_t type, uint32_t i) {
  uint32_t entry = i;
  for (uint8_t t = 1; t < type; ++t) entry += countOf(record, t);
  const uint32_t at = TL_ENCL_STATUS_EX_HDR_SIZE + entry * sizeof(TL_ENCL_ELEMENT_S);
  if (at + sizeof(TL_ENCL_ELEMENT_S) > TL_ENCL_STATUS_EX_MONITOR_SIZE) return 0;
  return record[at + 3];
}

// The events of one comparison, for one enclosure.
template <typename Copy> struct EnclEvents {
  uint32_t ctrlIndex;
  uint16_t enclDeviceId;
  uint8_t enclIndex;

  // Builds one event and queues it. A code without a catalogue row is dropped before a sequence
  // number is drawn. The caller must not hold the monitor's lock: fillEnclEvent and
  // addLibraryEvent each take it, and std::mutex is not recursive.
  void raise(uint32_t code, uint32_t element) const {
    const event_catalogue::EventRow *row = event_catalogue::eventRow(code);
    if (row == nullptr) return;
    VX_EVT_DETAIL r;
    std::memset(&r, 0, sizeof r);
    fillEnclEvent<Copy>(ctrlIndex, &r, code, row->eventClass, enclIndex, enclDeviceId);
    // fillEnclEvent has used argument bytes 0 to 2 for the device id and enclosure index; the
    // element number takes bytes 4 to 7.
    std::memcpy(r.args + 4, &element, sizeof element);
    char text[TL_DESC_TEXT_SIZE] = {};
    GenerateDescStr<Copy>(text, row->argType, row->format, 2, enclIndex, element, 0, 0);
    // At most size - 1 bytes are copied into the zeroed record, so the description keeps its
    // terminating zero.
    std::memcpy(r.description, text, std::min<size_t>(std::strlen(text), VX_EVT_DESCRIPTION_SIZE - 1));
    if (!addLibraryEvent<Copy>(ctrlIndex, r)) {
      TLDebugLog<Copy>(kLogError, "%s: library event buffer full, event %d dropped", "getEnclosureFault", code);
    }
  }
  // A change of the element count: one event per index that came or went; true when it changed.
  bool counted(uint8_t before, uint8_t now, uint32_t inserted, uint32_t removed) const {
    // At most one of the two loops runs. Going from 2 to 4 raises inserted for indexes 2 and 3;
    // going from 4 to 2 raises removed for 2 and 3.
    for (uint32_t i = before; i < now; ++i) raise(inserted, i);
    for (uint32_t i = now; i < before; ++i) raise(removed, i);
    return before != now;
  }
  // A bit that was clear and is set, or was set and is clear.
  void edge(uint8_t was, uint8_t is, uint8_t bit, uint32_t set, uint32_t cleared, uint32_t element) const {
    // Code 0 means that this direction has no event. A bit that is the same in both records raises
    // nothing, which keeps a lasting fault from being reported at every scan.
    if ((was & bit) == 0 && (is & bit) != 0 && set != 0) raise(set, element);
    if ((was & bit) != 0 && (is & bit) == 0 && cleared != 0) raise(cleared, element);
  }
};

// Compares two extended records type by type. For power supplies and fans the bits are compared
// only when the element count stayed the same, so that index i exists in both records.
template <typename Copy>
void compare(const EnclEvents<Copy> &ev, const uint8_t *before, const uint8_t *now) {
  if (!ev.counted(countOf(before, kSesPowerSupply), countOf(now, kSesPowerSupply), 172, 173)) {
    for (uint32_t i = 0; i < countOf(now, kSesPowerSupply); ++i) {
      const uint8_t was = byte3Of(before, kSesPowerSupply, i), is = byte3Of(now, kSesPowerSupply, i);
      // The 0 stands for no event when the fail bit clears: a supply going from good to failed
      // raises 171 once, and its recovery raises nothing.
      ev.edge(was, is, kSesFailBit, 171, 0, i);
      ev.edge(was, is, kSesOffBit, 204, 205, i);
      ev.edge(was, is, kSesAcFailBit, 206, 207, i);
    }
  }
  if (!ev.counted(countOf(before, kSesCooling), countOf(now, kSesCooling), 169, 170)) {
    for (uint32_t i = 0; i < countOf(now, kSesCooling); ++i) {
      const uint8_t was = byte3Of(before, kSesCooling, i), is = byte3Of(now, kSesCooling, i);
      ev.edge(was, is, kSesFailBit, 168, 0, i);
      ev.edge(was, is, kSesOffBit, 0, 208, i);
      // The speed code is a field of several bits, so it is compared as a whole; a change in
      // either direction raises the same event.
      if ((was & kSesSpeedCodeMask) != (is & kSesSpeedCodeMask)) ev.raise(243, i);
    }
  }
  // Temperature conditions are reported at every scan while they last.
  static const struct {
    uint8_t bit;
    uint32_t code;
  } kTemperature[] = {{kSesUnderWarningBit, 177}, {kSesUnderFailureBit, 178}, {kSesOverWarningBit, 179},
                      {kSesOverFailureBit, 180}};
  for (uint32_t i = 0; i < countOf(now, kSesTemperatureSensor); ++i) {
    const uint8_t is = byte3Of(now, kSesTemperatureSensor, i);
    for (const auto &t : kTemperature) {
      if ((is & t.bit) != 0) ev.raise(t.code, i);
    }
    // The index check matters for a sensor that is new in this scan: without it byte3Of would run
    // on into the entries of the next type. A new sensor counts as having had no condition.
    const bool wasOff = i < countOf(before, kSesTemperatureSensor) &&
                        (byte3Of(before, kSesTemperatureSensor, i) & kSesTemperatureBits) != 0;
    // The return to normal is raised once, when the last temperature bit has cleared. A sensor
    // going from failure to warning still has a bit set and does not get it.
    if (wasOff && (is & kSesTemperatureBits) == 0) ev.raise(233, i);
  }
  for (uint32_t i = 0; i < countOf(now, kSesCommunicationPort); ++i) {
    // A port that the old record lacks is taken as enabled, so one that first appears disabled
    // raises 166.
    const uint8_t was = i < countOf(before, kSesCommunicationPort) ? byte3Of(before, kSesCommunicationPort, i) : 0;
    ev.edge(was, byte3Of(now, kSesCommunicationPort, i), kSesDisabledBit, 166, 167, i);
  }
}

// Holds a controller's mutex for the monitor's requests, so that they never meet a command's
// cache rebuild of the same controller. A failed acquire is logged and the work goes on.
template <typename Copy> class MonitorCtrlLock {
public:
  // With wanted false, or for an unknown controller, nothing is locked and the destructor does
  // nothing. mutex_ is set only after a successful acquire, so a mutex that was not obtained is
  // never released.
  MonitorCtrlLock(uint32_t ctrlId, bool wanted) {
    CTLController *ctrl = wanted ? GetCtrl<Copy>(ctrlId) : nullptr;
    if (ctrl == nullptr) return;
    const TL_STATUS status = TLAcquireMutex<Copy>(&ctrl->mutex);
    if (status == TL_SUCCESS) {
      mutex_ = &ctrl->mutex;
    } else {
      TLDebugLog<Copy>(kLogError, "monitorEnclosureFault: TLAcquireMutex Failed %d\n", status);
    }
  }
  ~MonitorCtrlLock() {
    if (mutex_ == nullptr) return;
    const TL_STATUS status = TLReleaseMutex<Copy>(mutex_);
    if (status != TL_SUCCESS) TLDebugLog<Copy>(kLogError, "monitorEnclosureFault: TLReleaseMutex Failed %d\n", status);
  }
  MonitorCtrlLock(const MonitorCtrlLock &) = delete;
  MonitorCtrlLock &operator=(const MonitorCtrlLock &) = delete;

private:
  platform::MutexHandle *mutex_ = nullptr;
};

// A controller's table index, or TL_MAX_CONTROLLERS after the function's log line.
template <typename Copy> uint32_t tableIndexOf(uint32_t ctrlId, const char *name) {
  const uint32_t index = GetCtrlIndex<Copy>(ctrlId);
  if (index < TL_MAX_CONTROLLERS) return index;
  TLDebugLog<Copy>(kLogError, "%s: Error: Invalid ctrlId (for ctrlIndex) %d", name, ctrlId);
  return TL_MAX_CONTROLLERS;
}

// A controller's drive list; false when it could not be read.
template <typename Copy>
bool driveListOf(uint32_t ctrlId, std::vector<VX_PD_ADDRESS> *out, bool lockCtrl) {
  // Fetches the list in the firmware's layout and unpacks it: the entry count at byte 4, the
  // entries from byte 8. On failure the output is left empty. lockCtrl says whether the controller
  // mutex is taken around the request.
  out->clear();
  std::vector<uint8_t> list(kDriveListSize, 0);
  if (GetCtrl<Copy>(ctrlId) == nullptr) return false;
  TL_STATUS status;
  {
    MonitorCtrlLock<Copy> lock(ctrlId, lockCtrl);
    status = GetPDList<Copy>(ctrlId, list.data(), kDriveListSize);
  }
  if (status != TL_SUCCESS) return false;
  uint32_t count;
  std::memcpy(&count, &list[4], sizeof count);
  const uint32_t room = (kDriveListSize - 8) / sizeof(VX_PD_ADDRESS);
  // The count is limited to what the buffer holds, (6152 - 8) / 24 = 256 entries, so a larger
  // count cannot lead the copy past its end.
  for (uint32_t i = 0; i < count && i < room; ++i) {
    VX_PD_ADDRESS a;
    std::memcpy(&a, &list[8 + i * sizeof a], sizeof a);
    out->push_back(a);
  }
  return true;
}

// An enclosure's own entry names itself as its enclosure; a drive's entry names another device id.
bool isEnclosure(const VX_PD_ADDRESS &a) { return a.device_id == a.encl_device_id; }

constexpr uint32_t kInquirySize = 96;
// Standard INQUIRY data holds the 4-character product revision level at bytes 32 to 35.
constexpr uint32_t kInquiryRevisionAt = 32;
constexpr uint32_t kMostFwRevs = 256;
constexpr uint32_t kMicrocodeDone = 300;
constexpr uint64_t kMonitorStepMs = 3000;

// A disk's firmware revision as its standard INQUIRY tells it, and (IR3) whether the volume
// layer counts it a volume member, whose INQUIRY then takes the RAID path. Runs under the
// controller mutex: the entry is read and the request sent as a command would.
struct DiskRevision {
  // Stays TL_SUCCESS when the device is not cached or is no disk, since no INQUIRY is sent then.
  // Callers must test disk before they rely on it.
  TL_STATUS status = TL_SUCCESS;
  bool found = false; // in the cache
  bool disk = false;  // and of SCSI device type 0
  uint8_t scsiDevType = 0;
  bool volumeMember = false;
  char revision[8] = {};
  uint64_t sasAddress = 0;
  // The drive's event arguments, taken from the cache entry here so that monitorPdFwRev can raise
  // its event without another lookup.
  VX_EVT_ARGS_PD pd = {};
};

template <typename Copy> DiskRevision diskRevision(uint32_t ctrlId, uint16_t deviceId) {
  DiskRevision out;
  MonitorCtrlLock<Copy> lock(ctrlId, true);
  const PdEntry<Copy> *found = GetPdInfoByDeviceId<Copy>(pdCacheOf<Copy>(ctrlId), deviceId, false);
  if (found == nullptr) return out;
  // A copy, so that the requests below do not depend on a pointer into the cache.
  const PdEntry<Copy> e = *found;
  out.found = true;
  out.scsiDevType = e.scsiDevType;
  if (e.scsiDevType != 0) return out;
  out.disk = true;
  out.sasAddress = e.sasAddr[0];
  out.pd = {e.deviceId, static_cast<uint8_t>(e.enclIndex), e.slotNumber};
  TL_DEVICE_ADDRESS_S address;
  address.ctrlId = ctrlId;
  address.bus = 0;
  address.targetId = e.targetId;
  address.devHandle = e.deviceHandle;
  address.raidPath = false;
  if (Copy::kHasRaidPath) {
    TL_PD_VOLUME_INFO_S volume;
    // If the volume query fails, the disk is treated as no member and asked over the plain path.
    // physDiskNum is set only together with raidPath.
    if (GetPDVolumeInfo<Copy>(ctrlId, e.targetId, &volume) == TL_SUCCESS && volume.inVolume != 0) {
      out.volumeMember = true;
      address.physDiskNum = volume.page.physDiskNum;
      address.raidPath = true;
    }
  }
  uint8_t inquiry[kInquirySize] = {};
  out.status = FireSCSIInquiry<Copy>(address, kInquirySize, inquiry, 0);
  if (out.status == TL_SUCCESS) std::memcpy(out.revision, inquiry + kInquiryRevisionAt, 4);
  return out;
}

} // namespace

// Fills the fields that enclosure events have in common and draws the sequence number. The lock is
// held only for the number, because the record still belongs to the caller. An index outside the
// table gets number 0.
template <typename Copy>
void fillEnclEvent(uint32_t ctrlIndex, VX_EVT_DETAIL *record, uint32_t code, int8_t eventClass, uint8_t enclIndex,
                   uint16_t enclDeviceId) {
  MonitorState<Copy> &m = monitor<Copy>();
  {
    std::lock_guard<std::mutex> guard(m.lock);
    record->seqNum = ctrlIndex < TL_MAX_CONTROLLERS ? m.nextSeq[ctrlIndex]++ : 0;
  }
  record->timeStamp = GetCurrentFwTimeStamp();
  record->code = code;
  record->locale = kEnclosureLocale;
  record->eventClass = eventClass;
  record->argType = vx_evt_args::VX_EVT_ARGS_PD_INDEX;
  std::memcpy(record->args, &enclDeviceId, sizeof enclDeviceId);
  record->args[2] = enclIndex;
}

template <typename Copy> bool addLibraryEvent(uint32_t ctrlIndex, const VX_EVT_DETAIL &record) {
  if (ctrlIndex >= TL_MAX_CONTROLLERS) return false;
  MonitorState<Copy> &m = monitor<Copy>();
  std::lock_guard<std::mutex> guard(m.lock);
  // A full buffer refuses the new event and keeps the older ones. Room returns when the next scan
  // of this controller sets count to 0.
  if (m.count[ctrlIndex] >= TL_LIB_EVENTS_PER_CTRL) return false;
  if (m.events[ctrlIndex].size() < TL_LIB_EVENTS_PER_CTRL) m.events[ctrlIndex].resize(TL_LIB_EVENTS_PER_CTRL);
  m.events[ctrlIndex][m.count[ctrlIndex]++] = record;
  return true;
}

// Copies without consuming: a second call before the controller's next scan returns the same
// events again. The next sequence number is read under the same lock as the events, so the two
// belong together. With an invalid index nextSeqNum is left untouched.
template <typename Copy>
uint32_t copyLibraryEvents(uint32_t ctrlIndex, VX_EVT_DETAIL *records, uint32_t capacity, uint32_t *nextSeqNum) {
  if (ctrlIndex >= TL_MAX_CONTROLLERS) return 0;
  MonitorState<Copy> &m = monitor<Copy>();
  std::lock_guard<std::mutex> guard(m.lock);
  const uint32_t n = std::min(m.count[ctrlIndex], capacity);
  for (uint32_t i = 0; i < n; ++i) records[i] = m.events[ctrlIndex][i];
  if (nextSeqNum != nullptr) *nextSeqNum = m.nextSeq[ctrlIndex];
  return n;
}

template <typename Copy> TL_STATUS initEnclosureStatus(uint32_t ctrlId, uint16_t enclDeviceId, uint16_t enclIndex) {
  static const char *const kName = "initEnclosureStatus";
  if (GetCtrl<Copy>(ctrlId) == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: Null controller pointer.", kName);
    return TL_ERR_NULL_DATA_PTR;
  }
  const uint32_t index = GetCtrlIndex<Copy>(ctrlId);
  if (index >= TL_MAX_CONTROLLERS || enclIndex >= TL_ENCL_BASELINES) {
    TLDebugLog<Copy>(kLogError, "%s: Error: Invalid ctrlId (for ctrlIndex) %d", kName, ctrlId);
    return index >= TL_MAX_CONTROLLERS ? TL_ERR_INVALID_CTRL : TL_ERR_INVALID_PARAM;
  }
  std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[TL_ENCL_STATUS_EX_MONITOR_SIZE]());
  std::unique_ptr<uint8_t[]> baseline(new (std::nothrow) uint8_t[TL_ENCL_STATUS_EX_MONITOR_SIZE]());
  if (work == nullptr || baseline == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: Memory allocation of ptrCurEnclStatus failed.", kName);
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  const TL_STATUS status = GetEnclStatusExFunc<Copy>(ctrlId, enclDeviceId, TL_ENCL_STATUS_EX_MONITOR_SIZE, work.get());
  // After a failed read the baseline is still stored, all zero. The next good read then finds
  // counts of 0 before, so compare raises an inserted event for every power supply and fan
  // present.
  if (status == TL_SUCCESS) std::memcpy(baseline.get(), work.get(), TL_ENCL_STATUS_EX_MONITOR_SIZE);
  MonitorState<Copy> &m = monitor<Copy>();
  std::lock_guard<std::mutex> guard(m.lock);
  // This frees any earlier baseline. getEnclosureFault uses the raw pointer after it has let go of
  // the lock, so this must not run for an enclosure that is being compared.
  m.baseline[index][enclIndex] = std::move(baseline);
  return status;
}

template <typename Copy> TL_STATUS initPdFwRevList(uint32_t ctrlId, uint16_t deviceId) {
  static const char *const kName = "initPdFwRevList";
  TLDebugLog<Copy>(kLogInfo, "%s: Entry ", kName);
  const uint32_t index = tableIndexOf<Copy>(ctrlId, kName);
  if (index >= TL_MAX_CONTROLLERS) return TL_ERR_INVALID_CTRL;
  const DiskRevision d = diskRevision<Copy>(ctrlId, deviceId);
  // Devices that are not cached or are no disk get no record and count as success.
  if (!d.disk) return TL_SUCCESS;
  std::vector<FwRevRecord> &records = monitor<Copy>().fwRevs[index];
  // A disk that did not answer keeps an empty record at its position.
  if (records.size() >= kMostFwRevs) return d.status;
  // A disk that failed to answer is stored with address 0. Unless a listed drive has that address,
  // the next monitorPdFwRev drops the record and later stores the disk afresh, without an event.
  FwRevRecord r = {};
  if (d.status == TL_SUCCESS) {
    std::memcpy(r.revision, d.revision, sizeof r.revision);
    r.sasAddress = d.sasAddress;
    TLDebugLog<Copy>(kLogInfo, "%s: DeviceId %d ------ Firmware Revision %.4s", kName, deviceId, d.revision);
  } else {
    TLDebugLog<Copy>(kLogError, "initPdFwRevList: FireSCSIInquiry failed!! pageCode 0, deviceId %d, rval %x\n",
                     deviceId, d.status);
  }
  records.push_back(r);
  return d.status;
}

// One comparison for one enclosure: read the current status under the controller mutex, raise
// events for the differences from the baseline, then make the current status the baseline.
template <typename Copy> TL_STATUS getEnclosureFault(uint32_t ctrlId, uint16_t enclDeviceId, uint16_t enclIndex) {
  static const char *const kName = "getEnclosureFault";
  if (GetCtrl<Copy>(ctrlId) == nullptr) {
    TLDebugLog<Copy>(kLogError, "getEnclosureFault: Null controller pointer.");
    return TL_ERR_NULL_DATA_PTR;
  }
  const uint32_t index = tableIndexOf<Copy>(ctrlId, kName);
  if (index >= TL_MAX_CONTROLLERS) return TL_ERR_INVALID_CTRL;
  MonitorState<Copy> &m = monitor<Copy>();
  uint8_t *baseline = nullptr;
  {
    // The lock covers only fetching the pointer. The comparison runs without it because raising an
    // event takes the same lock.
    std::lock_guard<std::mutex> guard(m.lock);
    if (enclIndex < TL_ENCL_BASELINES) baseline = m.baseline[index][enclIndex].get();
  }
  if (baseline == nullptr) {
    TLDebugLog<Copy>(kLogError, "getEnclosureFault: Null pointer for previous enclosure status");
    return TL_ERR_NULL_DATA_PTR;
  }
  std::unique_ptr<uint8_t[]> current(new (std::nothrow) uint8_t[TL_ENCL_STATUS_EX_MONITOR_SIZE]());
  if (current == nullptr) {
    TLDebugLog<Copy>(kLogError, "getEnclosureFault: Memory allocation of ptrCurEnclStatus failed.");
    return TL_ERR_MEMORY_ALLOC_FAILED;
  }
  TL_STATUS status;
  {
    MonitorCtrlLock<Copy> lock(ctrlId, true);
    status = GetEnclStatusExFunc<Copy>(ctrlId, enclDeviceId, TL_ENCL_STATUS_EX_MONITOR_SIZE, current.get());
  }
  // A failed read keeps the baseline: the next scan compares with what was last seen.
  if (status != TL_SUCCESS) return status;
  const EnclEvents<Copy> ev{index, enclDeviceId, static_cast<uint8_t>(enclIndex)};
  compare(ev, baseline, current.get());
  // Done after the comparison, so each change of a bit or count is seen by one scan only.
  std::memcpy(baseline, current.get(), TL_ENCL_STATUS_EX_MONITOR_SIZE);
  return TL_SUCCESS;
}

// Makes the firmware records and enclosure baselines for a controller. The list is read without
// taking the controller mutex here. If it cannot be read, nothing is recorded and later scans find
// no baseline for these enclosures.
template <typename Copy> void initMonitorRecords(uint32_t ctrlId) {
  std::vector<VX_PD_ADDRESS> drives;
  if (!driveListOf<Copy>(ctrlId, &drives, false)) return;
  for (const VX_PD_ADDRESS &e : drives) {
    if (e.scsi_dev_type == 0 && initPdFwRevList<Copy>(ctrlId, e.device_id) == TL_SUCCESS &&
        Copy::kLogsFwRevDetails) {
      TLDebugLog<Copy>(kLogInfo, "%s : initPdFwRevList is success\n", "DiscoverCtrl");
    }
    if (isEnclosure(e)) initEnclosureStatus<Copy>(ctrlId, e.device_id, e.encl_index);
  }
}

// Asks each disk for its revision and raises an event when it differs from the stored one. A disk
// seen for the first time is only recorded. The result is the status of the last disk asked, so an
// earlier failure shows only in the log.
template <typename Copy> TL_STATUS monitorPdFwRev(uint32_t ctrlId, const std::vector<VX_PD_ADDRESS> &drives) {
  static const char *const kName = "monitorPdFwRev";
  TLDebugLog<Copy>(kLogInfo, "%s: Entry ", kName);
  const uint32_t index = tableIndexOf<Copy>(ctrlId, kName);
  if (index >= TL_MAX_CONTROLLERS) return TL_ERR_INVALID_CTRL;
  MonitorState<Copy> &m = monitor<Copy>();
  std::vector<FwRevRecord> &records = m.fwRevs[index];
  // Drives that left the controller lose their records.
  std::vector<FwRevRecord> kept;
  // The break keeps a record once even if its address is listed twice.
  for (const FwRevRecord &r : records) {
    for (const VX_PD_ADDRESS &d : drives) {
      if (d.sas_address == r.sasAddress) {
        kept.push_back(r);
        break;
      }
    }
  }
  records = kept;
  // Records appended below lie behind this mark and are not searched in this pass. With 5 records,
  // of which one drive has left, 4 survive and a new disk goes to position 4.
  const size_t survivors = records.size();
  TL_STATUS status = TL_SUCCESS;
  for (const VX_PD_ADDRESS &d : drives) {
    // Checked for each drive, because every pass may send a request to a device and a stop should
    // not wait for the whole list.
    if (m.stop.load()) break;
    const DiskRevision disk = diskRevision<Copy>(ctrlId, d.device_id);
    if (!disk.disk) {
      if (Copy::kLogsFwRevDetails && disk.found) {
        TLDebugLog<Copy>(kLogInfo, "%s: scsi device type:0x%x", kName, disk.scsiDevType);
      }
      continue;
    }
    status = disk.status;
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "monitorPdFwRev: FireSCSIInquiry failed!! pageCode 0, deviceId %d, rval %x\n",
                       d.device_id, status);
      continue;
    }
    FwRevRecord *found = nullptr;
    for (size_t i = 0; i < survivors && found == nullptr; ++i) {
      if (records[i].sasAddress == disk.sasAddress) found = &records[i];
    }
    if (found == nullptr) {
      if (records.size() < kMostFwRevs) {
        FwRevRecord r = {};
        std::memcpy(r.revision, disk.revision, sizeof r.revision);
        r.sasAddress = disk.sasAddress;
        records.push_back(r);
      }
      continue;
    }
    if (Copy::kLogsRevisionsInOneLine) {
      TLDebugLog<Copy>(kLogInfo, "%s: Drive Firmware Revision stored %s   From INQ cmd %s ", kName,
                       found->revision, disk.revision);
    } else {
      TLDebugLog<Copy>(kLogInfo, "monitorPdFwRev: Firmware Revision stored %s", found->revision);
      TLDebugLog<Copy>(kLogInfo, "monitorPdFwRev: Firmware Revision from INQ cmd %s", disk.revision);
    }
    if (std::memcmp(found->revision, disk.revision, 4) == 0) {
      TLDebugLog<Copy>(kLogInfo, "monitorPdFwRev: Firmware Revision same as previous ");
      continue;
    }
    // Stored before the volume member test, so a member's new revision is remembered too and is
    // not seen as a change again at the next scan.
    std::memcpy(found->revision, disk.revision, sizeof found->revision);
    TLDebugLog<Copy>(kLogInfo, "monitorPdFwRev: Firmware Revision updated to %s", disk.revision);
    // A volume member's microcode is the volume's business: nothing is raised for it (only a
    // copy with a RAID path knows its members).
    if (disk.volumeMember) continue;
    const event_catalogue::EventRow *row = event_catalogue::eventRow(kMicrocodeDone);
    if (row == nullptr) continue;
    VX_EVT_DETAIL r;
    std::memset(&r, 0, sizeof r);
    {
      // The block ends the lock before addLibraryEvent, which takes it again.
      std::lock_guard<std::mutex> guard(m.lock);
      r.seqNum = m.nextSeq[index]++;
    }
    r.timeStamp = GetCurrentFwTimeStamp();
    r.code = kMicrocodeDone;
    r.locale = row->locale;
    r.eventClass = row->eventClass;
    r.argType = row->argType;
    std::memcpy(r.args, &disk.pd, sizeof disk.pd);
    // The first four bytes of the drive's arguments go into the description text as a single
    // number.
    uint32_t ref;
    std::memcpy(&ref, &disk.pd, sizeof ref);
    char text[TL_DESC_TEXT_SIZE] = {};
    GenerateDescStr<Copy>(text, row->argType, row->format, 1, ref, 0, 0, 0);
    std::memcpy(r.description, text, std::min<size_t>(std::strlen(text), VX_EVT_DESCRIPTION_SIZE - 1));
    if (!addLibraryEvent<Copy>(index, r)) {
      TLDebugLog<Copy>(kLogError, "%s: library event buffer full, event %d dropped", kName, kMicrocodeDone);
    }
  }
  TLDebugLog<Copy>(kLogInfo, "monitorPdFwRev: Exit ");
  return status;
}

// One pass over the controllers. Each gets its old events dropped, then the firmware check, then
// one comparison per enclosure, then the listener call. A stop request ends the pass early,
// without the listener call for the controller in progress.
template <typename Copy> void scanEnclosureFaults() {
  CTLLibrary &lib = library<Copy>();
  MonitorState<Copy> &m = monitor<Copy>();
  for (uint32_t i = 0; i < TL_MAX_CONTROLLERS && i < lib.count; ++i) {
    if (m.stop.load()) return;
    const CTLController *ctrl = GetCtrlByIndex<Copy>(i);
    if (ctrl == nullptr) {
      TLDebugLog<Copy>(kLogError, Copy::kMonitorNoCtrlLog, i);
      continue;
    }
    const uint32_t ctrlId = ctrl->ctrlId;
    TLDebugLog<Copy>(kLogInfo, "monitorEnclosureFault: ctrlId 0x%x", ctrlId);
    {
      // Only this controller's events of the last scan go; the others' wait for delivery.
      std::lock_guard<std::mutex> guard(m.lock);
      m.count[i] = 0;
    }
    std::vector<VX_PD_ADDRESS> drives;
    // The old events are already gone at this point, so a controller whose list cannot be read has
    // none until a later scan, and its listener call is skipped.
    if (!driveListOf<Copy>(ctrlId, &drives, true)) continue;
    // Drive firmware replaced behind the library's back gives its microcode event.
    if (Copy::kLogsFwRevCall) TLDebugLog<Copy>(kLogInfo, "monitorEnclosureFault: Calling monitorPdFwRev");
    monitorPdFwRev<Copy>(ctrlId, drives);
    for (const VX_PD_ADDRESS &e : drives) {
      if (m.stop.load()) return;
      if (!isEnclosure(e)) continue;
      const TL_STATUS status = getEnclosureFault<Copy>(ctrlId, e.device_id, e.encl_index);
      if (status != TL_SUCCESS && Copy::kLogsEnclosureFaultFailures) {
        TLDebugLog<Copy>(kLogError, "%s: Error getEnclosureFault CtrlID:%d Result %d", "monitorEnclosureFault", ctrlId,
                         status);
      }
    }
    // Loaded once, so that a change between the test and the call cannot matter. It runs on the
    // scanning thread with no monitor lock held, even when the scan raised nothing, and may
    // therefore call copyLibraryEvents.
    const EnclosureScanListener listener = m.listener.load();
    if (listener != nullptr) listener(ctrlId);
  }
}

// The monitor thread: a scan once its elapsed count reaches the period, counted in steps of
// 3 seconds on the clock of the library's waits; each wait ends at once when the stop flag is set.
template <typename Copy> void monitorEnclosureFault() {
  MonitorState<Copy> &m = monitor<Copy>();
  if (m.stop.load()) return;
  uint64_t elapsed = 0;
  uint64_t wakeAt = m.startedAt;
  for (;;) {
    // The count grows by 3000 per pass and the scan takes a pass of its own. With a period of
    // 9000, say, the passes at 0, 3 and 6 s bring it to 9000 and the pass at 9 s scans; the next
    // scan comes at 21 s.
    if (elapsed >= TL_ENCL_MONITOR_FIRST_SCAN_MS) {
      elapsed = 0;
      scanEnclosureFaults<Copy>();
    } else {
      elapsed += kMonitorStepMs;
    }
    if (m.stop.load()) break;
    wakeAt += kMonitorStepMs;
    platform::waitEventUntil(m.wake, wakeAt);
    if (m.stop.load()) break;
    // Steps the clock passed while the thread scanned or waited count once, so that a monitor
    // that fell behind scans once rather than once per period it missed.
    const uint64_t now = platform::waitClockMilliseconds();
    // Moves wakeAt on by whole steps, which keeps it on the grid that began at startedAt. With
    // wakeAt 30000 and now 37500, two steps were missed: wakeAt becomes 36000 and elapsed grows by
    // 6000, up to the period at most.
    if (now > wakeAt) {
      const uint64_t missed = (now - wakeAt) / kMonitorStepMs;
      wakeAt += missed * kMonitorStepMs;
      elapsed = std::min<uint64_t>(TL_ENCL_MONITOR_FIRST_SCAN_MS, elapsed + missed * kMonitorStepMs);
    }
  }
}

template <typename Copy> void monitorThreadBody(void *) { monitorEnclosureFault<Copy>(); }

template <typename Copy> TL_STATUS setupEnclosureFaultMonitor() {
  MonitorState<Copy> &m = monitor<Copy>();
  // A second start while one is in force changes nothing and reports success.
  if (m.running.load()) return TL_SUCCESS;
  if (m.wake == nullptr) m.wake = platform::createEvent();
  TL_STATUS status = TL_ERR_MEMORY_ALLOC_FAILED;
  if (m.wake != nullptr) {
    // The stop flag and the start time must be set before the thread is created, since the thread
    // reads both as soon as it runs. If creation fails, the event is kept and the next attempt
    // uses it again.
    m.stop.store(false);
    m.startedAt = platform::waitClockMilliseconds();
    status = TLCreateEventThreadForEncl<Copy>(monitorThreadBody<Copy>, nullptr);
  }
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "setupEnclosureFaultMonitor: Win Enclosure fault monitor setup failed , rval = 0x%x",
                     status);
    return status;
  }
  m.running.store(true);
  return TL_SUCCESS;
}

template <typename Copy> TL_STATUS startEnclosureFaultMonitor() {
  // A copy that needs polling starts the thread only when the library parameters ask for it;
  // otherwise this returns success with no thread. The parameters are copied even if the library
  // mutex was not obtained, and only a mutex that was obtained is released.
  if (Copy::kMonitorNeedsPolling) {
    TL_LIB_PARAMS_S params;
    {
      CTLLibrary &lib = library<Copy>();
      const bool locked = lib.mutex != nullptr && TLAcquireMutex<Copy>(&lib.mutex) == TL_SUCCESS;
      params = lib.params;
      if (locked) TLReleaseMutex<Copy>(&lib.mutex);
    }
    if (params.enclosurePolling == 0) return TL_SUCCESS;
  }
  const TL_STATUS status = setupEnclosureFaultMonitor<Copy>();
  if (status != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "InternalRegisterForAEN: setupEnclosure Fault Monitor failed. retVal = %x", status);
  }
  return status;
}

// Only asks for the stop and does not wait for it. The flag is set before the event, so that the
// woken thread finds it set when it checks after the wait.
template <typename Copy> void requestEnclosureFaultMonitorStop() {
  MonitorState<Copy> &m = monitor<Copy>();
  m.stop.store(true);
  if (m.wake != nullptr) platform::setEvent(m.wake);
}

template <typename Copy> void stopEnclosureFaultMonitor() {
  MonitorState<Copy> &m = monitor<Copy>();
  requestEnclosureFaultMonitorStop<Copy>();
  // The join comes before the event is closed, because until then the thread may still be waiting
  // on it.
  TLJoinEventThreadForEncl<Copy>();
  m.running.store(false);
  if (m.wake != nullptr) {
    platform::closeEvent(m.wake);
    m.wake = nullptr;
  }
}

template <typename Copy> bool enclosureFaultMonitorRunning() { return monitor<Copy>().running.load(); }

template <typename Copy> void setEnclosureScanListener(EnclosureScanListener listener) {
  monitor<Copy>().listener.store(listener);
}

// Returns the state to that of a fresh start. The thread is joined first, since it uses the
// baselines and firmware records without the lock. Clearing the stop flag matters for direct calls
// as well: scanEnclosureFaults returns at once while it is set.
template <typename Copy> void resetEnclosureMonitor() {
  stopEnclosureFaultMonitor<Copy>();
  MonitorState<Copy> &m = monitor<Copy>();
  // A library started again scans again.
  m.stop.store(false);
  std::lock_guard<std::mutex> guard(m.lock);
  for (uint32_t i = 0; i < TL_MAX_CONTROLLERS; ++i) {
    for (auto &b : m.baseline[i]) b.reset();
    m.events[i].clear();
    // Gives the buffer's memory back; addLibraryEvent sizes it again at the next event.
    m.events[i].shrink_to_fit();
    m.count[i] = 0;
    m.nextSeq[i] = 0;
    m.fwRevs[i].clear();
  }
}

// The template bodies are visible only here, so the functions that other sources call are
// instantiated by name. A new one has to be added to this list, or its callers will not link.
#define TARNLIB_ENCL_MONITOR(Copy)                                                             \
  template TL_STATUS initEnclosureStatus<Copy>(uint32_t, uint16_t, uint16_t);                  \
  template TL_STATUS getEnclosureFault<Copy>(uint32_t, uint16_t, uint16_t);                    \
  template void scanEnclosureFaults<Copy>();                                                   \
  template void initMonitorRecords<Copy>(uint32_t);                                            \
  template TL_STATUS initPdFwRevList<Copy>(uint32_t, uint16_t);                                \
  template TL_STATUS startEnclosureFaultMonitor<Copy>();                                       \
  template TL_STATUS setupEnclosureFaultMonitor<Copy>();                                       \
  template void requestEnclosureFaultMonitorStop<Copy>();                                      \
  template void stopEnclosureFaultMonitor<Copy>();                                             \
  template bool enclosureFaultMonitorRunning<Copy>();                                          \
  template void setEnclosureScanListener<Copy>(EnclosureScanListener);                         \
  template uint32_t copyLibraryEvents<Copy>(uint32_t, VX_EVT_DETAIL *, uint32_t, uint32_t *);  \
  template bool addLibraryEvent<Copy>(uint32_t, const VX_EVT_DETAIL &);                        \
  template void fillEnclEvent<Copy>(uint32_t, VX_EVT_DETAIL *, uint32_t, int8_t, uint8_t, uint16_t); \
  template void resetEnclosureMonitor<Copy>();                                                  \
  template TL_STATUS monitorPdFwRev<Copy>(uint32_t, const std::vector<VX_PD_ADDRESS> &);
// Each copy gets its own functions and its own MonitorState, and with it a separate thread,
// listener and set of event buffers.
TARNLIB_ENCL_MONITOR(ItCopy)
TARNLIB_ENCL_MONITOR(Ir3Copy)
#undef TARNLIB_ENCL_MONITOR

} // namespace tarnlib
