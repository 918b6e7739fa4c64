/*
 * Delivers controller events from three sources (the driver's ring, the firmware log and the
 * library's own list) to registered callbacks. A registration goes into a table kept per Copy; a
 * driver notification or a finished enclosure scan then runs RetrieveNewAens, which counts new
 * events and starts an event thread for a registration that has some. That thread reads the
 * sources again from the registration's own positions, calls the client and stores the new
 * positions. The table mutex guards the list of registrations, and a mutex in each registration
 * guards its positions and flags; where both are needed, the table's is taken first. Shutting down
 * sets the exiting flag, unregisters what it can, waits for the event threads and only then frees
 * what is left.
 */
#include "tarnlib/aen.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "platform/clock.h"
#include "platform/events.h"
#include "platform/sync.h"
#include "tarnlib/encl_monitor.h"
#include "tarnlib/events.h"
#include "tarnlib/held_reads.h"
#include "tarnlib/library.h"
#include "tarnlib/os_layer.h"
#include "tarnlib/os_seam.h"
#include "wire/mpi/event_messages.h"
#include "wire/vki/ctrl_queries.h"

namespace tarnlib {

using namespace mpi_wire;

namespace {

constexpr uint32_t kClientSettleMs = 5000;
constexpr uint32_t kControllerSettleMs = 2000;
// Bounds one wait for the event threads, both between attempts to unregister and for the last wait
// before registrations are freed.
constexpr uint32_t kCleanUpRetryMs = 1000;
// Counts failures in a row: a successful unregistration starts the count again.
constexpr int kCleanUpAttempts = 12;
constexpr int8_t kLowestClass = -2;
constexpr int8_t kHighestClass = 4;
constexpr uint16_t kAllLocales = 0xFFFF;
constexpr uint16_t kLocaleLimit = 0x100;

// One registration: a client's (or the library's own) controllers and how far it has read.
struct CAenProcessor {
  // RetrieveNewAens adds to this and the event thread zeroes it before a round over the slots. A
  // value other than 0 at the end of the round means that events were found meanwhile and makes
  // the thread go round again.
  uint32_t m_newEventFound = 0;      // under m_mutex
  // 1 from before the event thread starts until its last touch of the registration. It keeps a
  // second thread from starting and makes UnRegister refuse.
  uint32_t m_callbackInProgress = 0; // under m_mutex
  TL_REG_AEN_INPUT_S m_regAenInput = {};
  // The next sequence number to read, indexed by the slot in m_regAenInput.entry and not by the
  // controller's table index. The firmware log's position is kept in that entry's startSeqNum
  // instead.
  uint32_t m_drvEvtSeqNum[TL_MAX_CONTROLLERS] = {}; // under m_mutex once the thread may run
  uint32_t m_libEvtSeqNum[TL_MAX_CONTROLLERS] = {}; // under m_mutex
  platform::MutexHandle m_mutex = nullptr;
  uint32_t m_regId = 0;
};

// The registration table of one copy and the machinery beside it.
template <typename Copy> struct CAenRegistration {
  // Entries 0 to m_count - 1 of m_reg are in use without gaps; UnRegister closes the gap it makes.
  uint32_t m_count = 0;
  CAenProcessor *m_reg[TL_MAX_AEN_REGISTRATIONS] = {};
  // The id the next client registration will get, chosen in advance by takeNextRegId.
  uint32_t nextRegId = 0;
  // 1 while the driver notifications are set up. The first registration sets it, and it goes back
  // to 0 when the last one is removed or the library shuts down.
  uint32_t m_initAenDOne = 0;
  platform::EventSubscription subscription = nullptr;
  // Set while the library shuts down (and, in the IT copy, while the notifications end).
  std::atomic<bool> exiting{false};
  // Set once the library shuts down: every wait of the event machinery ends at once.
  platform::EventHandle stop = platform::createEvent();
  // Event threads still running, so that shutting down waits for them.
  std::mutex threadsLock;
  std::condition_variable threadsDone;
  uint32_t threads = 0;
  // Controllers whose firmware log was cleared, by table index, until their readers restart.
  std::atomic<uint64_t> logCleared{0};

  platform::MutexHandle *mutex() { return &library<Copy>().eventMutex; }
};

template <typename Copy> CAenRegistration<Copy> &table() {
  // Never destroyed: a thread of a program that never shut the library down may still look at
  // it while the program exits.
  static CAenRegistration<Copy> *t = new CAenRegistration<Copy>();
  return *t;
}

// A wait of the event machinery, on the clock of the library's threads (platform/clock.h); it
// ends as the library shuts down, and none starts after that.
template <typename Copy> void aenSleep(uint32_t milliseconds) {
  CAenRegistration<Copy> &t = table<Copy>();
  if (t.exiting.load()) return;
  // Without the event there is nothing to wake the wait, so this sleep runs its full time even if
  // a shutdown starts.
  if (t.stop == nullptr) {
    deviceSeam().sleepMilliseconds(milliseconds);
    return;
  }
  platform::waitEventUntil(t.stop, platform::waitClockMilliseconds() + milliseconds);
}

// Scoped hold of the table's mutex. release() and take() let a caller give it up for a while; the
// destructor releases only what is held at that moment.
template <typename Copy> class TableMutex {
 public:
  TableMutex() : status_(TLAcquireMutex<Copy>(table<Copy>().mutex())) {}
  ~TableMutex() { release(); }
  TableMutex(const TableMutex &) = delete;
  TableMutex &operator=(const TableMutex &) = delete;
  TL_STATUS status() const { return status_; }
  void release() {
    if (status_ == TL_SUCCESS && held_) TLReleaseMutex<Copy>(table<Copy>().mutex());
    held_ = false;
  }
  void take() {
    if (held_) return;
    status_ = TLAcquireMutex<Copy>(table<Copy>().mutex());
    held_ = status_ == TL_SUCCESS;
  }

 private:
  TL_STATUS status_;
  // Must stay declared after status_: members are initialised in the order of declaration, and
  // this one reads the status of the acquisition.
  bool held_ = status_ == TL_SUCCESS;
};

// Scoped hold of one registration's mutex. The class itself is not a template, so it keeps a
// pointer to the release function of the Copy that acquired the mutex.
class ProcessorMutex {
 public:
  template <typename Copy> static ProcessorMutex of(CAenProcessor *proc) {
    ProcessorMutex m;
    m.mutex_ = &proc->m_mutex;
    m.held_ = TLAcquireMutex<Copy>(m.mutex_) == TL_SUCCESS;
    m.release_ = &TLReleaseMutex<Copy>;
    return m;
  }
  ProcessorMutex(ProcessorMutex &&other) noexcept
      : mutex_(other.mutex_), held_(other.held_), release_(other.release_) {
    // The source gives up its hold, so that the mutex is released once and not by both objects.
    other.held_ = false;
  }
  ~ProcessorMutex() {
    if (held_) release_(mutex_);
  }
  ProcessorMutex &operator=(const ProcessorMutex &) = delete;

 private:
  ProcessorMutex() = default;
  platform::MutexHandle *mutex_ = nullptr;
  bool held_ = false;
  TL_STATUS (*release_)(platform::MutexHandle *) = nullptr;
};

// The driver's ring of one controller as a queue (the buffer of gMaxDriverEvents entries).
template <typename Copy> TL_STATUS readDriverQueue(uint32_t ctrlId, std::vector<uint8_t> *buffer,
                                                   std::unique_ptr<CCircularQueue> *queue) {
  const uint16_t entries = maxDriverEvents<Copy>();
  buffer->assign(size_t{entries} * kDriverEventSize, 0);
  const TL_STATUS status = GetDriverEventsWithMutex<Copy>(ctrlId, buffer->data(), static_cast<uint32_t>(buffer->size()));
  // On failure *queue keeps whatever it held, so callers must look at the status before using it.
  if (status != TL_SUCCESS) return status;
  queue->reset(new CCircularQueue(CCircularQueue::kDriverEvents, buffer->data(), entries));
  return TL_SUCCESS;
}

// The firmware log of one controller as a queue; no queue for an empty log.
template <typename Copy> TL_STATUS readLogQueue(uint32_t ctrlId, std::unique_ptr<CCircularQueue> *queue) {
  std::vector<uint8_t> page;
  const TL_STATUS status = GetFirmwareLogWithMutex<Copy>(ctrlId, &page);
  // Reset before the status is checked: callers pass the pointer that still holds the driver's
  // queue, which must not be taken for the log when the log is empty or the read fails.
  queue->reset();
  if (status != TL_SUCCESS) return status;
  const uint16_t entries = logEntryCount(page);
  if (entries > 0) {
    queue->reset(new CCircularQueue(CCircularQueue::kFirmwareLog, &page[kLogPage0EntriesAt], entries));
  }
  return TL_SUCCESS;
}

// The library events of one controller as a queue, with the next sequence number.
template <typename Copy>
std::unique_ptr<CCircularQueue> libraryQueue(uint32_t index, std::vector<VX_EVT_DETAIL> *records, uint32_t *next) {
  // Sized to the full capacity for the copy, then cut to the n records really copied, so that
  // records->size() is the number to deliver.
  records->assign(TL_LIB_EVENTS_PER_CTRL, VX_EVT_DETAIL());
  const uint32_t n = copyLibraryEvents<Copy>(index, records->data(), TL_LIB_EVENTS_PER_CTRL, next);
  records->resize(n);
  return std::unique_ptr<CCircularQueue>(new CCircularQueue(
      CCircularQueue::kLibraryEvents, reinterpret_cast<const uint8_t *>(records->data()), static_cast<uint16_t>(n)));
}

// The position behind the newest entry: a newest sequence number of 41 gives 42. An empty queue
// gives 0, which is why passOverSlot keeps its old position when the driver's ring is empty.
uint32_t newestPlusOne(const CCircularQueue &queue) {
  const int16_t newest = queue.GetNewestElementIndex();
  return newest < 0 ? 0 : queue.seqAt(newest) + 1;
}

// The callback's result is only logged and changes nothing. The library's own registration has no
// callback, so its events end here.
template <typename Copy> void deliver(const CAenProcessor *proc, TL_AEN_CALLBACK_DATA_S *data) {
  if (proc->m_regAenInput.pFunc == nullptr) return;
  const uint32_t result = proc->m_regAenInput.pFunc(data);
  TLDebugLog<Copy>(kLogDetail, "GetEventsCallback: App callback returned %d", result);
}

// Hands records of one source to the client, one call each.
template <typename Copy>
void deliverAll(const CAenProcessor *proc, const TL_AEN_CALLBACK_DATA_S &base, uint8_t source,
                const VX_EVT_DETAIL *records, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    // A fresh copy for each call, so that whatever a callback writes into its data does not reach
    // the next record.
    TL_AEN_CALLBACK_DATA_S data = base;
    data.source = source;
    data.evtDetail = records[i];
    deliver<Copy>(proc, &data);
  }
}

// A failed read told to the client (IT copy) and logged.
template <typename Copy> void deliverFailure(const CAenProcessor *proc, TL_AEN_CALLBACK_DATA_S base, TL_STATUS status) {
  uint32_t cret = 0;
  if (Copy::kReportsReadFailures && proc->m_regAenInput.pFunc != nullptr) {
    base.status = static_cast<uint16_t>(status);
    cret = proc->m_regAenInput.pFunc(&base);
  }
  TLDebugLog<Copy>(kLogError, "GetEvents failed!! nResult %X, App callback cret %d", status, cret);
}

// One pass over one slot of a registration.
template <typename Copy> bool passOverSlot(CAenProcessor *proc, uint32_t k) {
  const TL_REG_AEN_ENTRY_S &entry = proc->m_regAenInput.entry[k];
  TL_AEN_CALLBACK_DATA_S base;
  std::memset(&base, 0, sizeof base);
  base.ctrlId = entry.ctrlId;
  base.regId = proc->m_regId;
  const uint32_t index = GetCtrlIndex<Copy>(entry.ctrlId);
  // The controller is no longer known. The false ends the event thread's loop, even if further
  // events were announced.
  if (index == kFreeSlot) return false;
  uint32_t drvSeq, fwSeq, libSeq;
  {
    // Positions are copied under the mutex and written back at the end. In between it is free, so
    // slow reads and client callbacks do not hold up a retrieval that needs this registration.
    ProcessorMutex lock = ProcessorMutex::of<Copy>(proc);
    drvSeq = proc->m_drvEvtSeqNum[k];
    fwSeq = entry.startSeqNum;
    libSeq = proc->m_libEvtSeqNum[k];
  }
  std::vector<VX_EVT_DETAIL> records;

  // Driver events.
  std::vector<uint8_t> buffer;
  std::unique_ptr<CCircularQueue> queue;
  TL_STATUS status = readDriverQueue<Copy>(entry.ctrlId, &buffer, &queue);
  if (status != TL_SUCCESS) {
    deliverFailure<Copy>(proc, base, status);
  } else {
    const uint16_t n = GetQueueCount<Copy>(*queue, &drvSeq, entry.ctrlId);
    if (n > 0) {
      // The number of records is worked out separately from the n queue entries, and the array is
      // sized by it rather than by n.
      const uint32_t count = driverRecordCount(*queue, drvSeq, n);
      records.assign(count, VX_EVT_DETAIL());
      TL_EVT_MAP_CONTEXT_S context = {queue.get(), entry.ctrlId, entry.locale, entry.eventClass, drvSeq, count};
      MapDriverEventsWithMutex<Copy>(entry.ctrlId, &context, records.data());
      // The mapping gets the context by pointer and can change its count. The smaller value keeps
      // the delivery inside the array: with 4 records allocated and a count of 6, only 4 are
      // handed out.
      deliverAll<Copy>(proc, base, TL_AEN_SOURCE_DRIVER, records.data(), std::min(context.count, count));
    }
    // Moves past the newest entry whether or not anything was delivered, so the same entries are
    // not looked at again.
    if (queue->count() > 0) drvSeq = newestPlusOne(*queue);
  }

  // Firmware log.
  const uint32_t fwSeqRead = fwSeq;
  status = readLogQueue<Copy>(entry.ctrlId, &queue);
  if (status != TL_SUCCESS) {
    deliverFailure<Copy>(proc, base, status);
  } else if (queue) {
    const uint16_t n = GetQueueCount<Copy>(*queue, &fwSeq, entry.ctrlId);
    if (n > 0) {
      records.assign(n, VX_EVT_DETAIL());
      TL_EVT_MAP_CONTEXT_S context = {queue.get(), entry.ctrlId, entry.locale, entry.eventClass, fwSeq, n};
      MapFirmwareLogWithMutex<Copy>(entry.ctrlId, &context, records.data());
      deliverAll<Copy>(proc, base, TL_AEN_SOURCE_FIRMWARE_LOG, records.data(), std::min<uint32_t>(context.count, n));
    }
    fwSeq = newestPlusOne(*queue);
  }

  // Library events: every record of the list once any is new.
  uint32_t nextLib = 0;
  const std::unique_ptr<CCircularQueue> lib = libraryQueue<Copy>(index, &records, &nextLib);
  if (GetQueueCount<Copy>(*lib, &libSeq, entry.ctrlId) != 0) {
    deliverAll<Copy>(proc, base, TL_AEN_SOURCE_LIBRARY, records.data(), static_cast<uint32_t>(records.size()));
    // The position comes from the copy that was just delivered, so an event added to the list
    // since then still counts as new next time.
    libSeq = nextLib;
  }

  ProcessorMutex lock = ProcessorMutex::of<Copy>(proc);
  proc->m_drvEvtSeqNum[k] = drvSeq;
  proc->m_libEvtSeqNum[k] = libSeq;
  // A clear of the log while this pass read it restarts the reader at 0: that stands.
  if (proc->m_regAenInput.entry[k].startSeqNum == fwSeqRead) proc->m_regAenInput.entry[k].startSeqNum = fwSeq;
  return true;
}

// Takes one thread off the count and wakes waitForThreads. It touches only the table, which is
// never destroyed, because the registration may already be gone by now.
template <typename Copy> void threadEnded() {
  CAenRegistration<Copy> &t = table<Copy>();
  {
    std::lock_guard<std::mutex> guard(t.threadsLock);
    --t.threads;
  }
  t.threadsDone.notify_all();
}

// Body of an event thread: goes over the registration's slots again and again until a whole round
// passes without RetrieveNewAens announcing anything new, a controller is unknown or the library
// is exiting.
template <typename Copy> void GetEventsCallback(CAenProcessor *proc) {
  for (;;) {
    {
      ProcessorMutex lock = ProcessorMutex::of<Copy>(proc);
      // Cleared before the sources are read, not after. Events announced during the round then
      // leave a value other than 0 and cause another round; clearing afterwards would lose them.
      proc->m_newEventFound = 0;
    }
    bool known = true;
    for (uint32_t k = 0; k < proc->m_regAenInput.count && known && !IsLibraryExiting<Copy>(); ++k) {
      known = passOverSlot<Copy>(proc, k);
    }
    // Checking for new events and clearing m_callbackInProgress happen under one hold of the
    // mutex. RetrieveNewAens therefore either adds its count in time for this check or finds no
    // thread in progress and starts one; no announcement falls between the two.
    ProcessorMutex lock = ProcessorMutex::of<Copy>(proc);
    if (proc->m_newEventFound == 0 || !known || IsLibraryExiting<Copy>()) {
      TLDebugLog<Copy>(kLogInfo, "m_newEventFound is zero, breaking from loop");
      // The last touch of the registration: it may be removed once this is released.
      proc->m_callbackInProgress = 0;
      return;
    }
  }
}

template <typename Copy> void eventThread(void *arg) {
  GetEventsCallback<Copy>(static_cast<CAenProcessor *>(arg));
  threadEnded<Copy>();
}

// Starts the event thread of a registration (its m_callbackInProgress set by the caller).
template <typename Copy> int startEventThread(CAenProcessor *proc) {
  CAenRegistration<Copy> &t = table<Copy>();
  {
    // Counted before the thread exists. Otherwise a thread that ends quickly would take the count
    // below zero, and a shutdown could see 0 while a thread is just starting.
    std::lock_guard<std::mutex> guard(t.threadsLock);
    ++t.threads;
  }
  const TL_STATUS error = TLCreateEventThread<Copy>(eventThread<Copy>, proc);
  // No thread was made that could take itself off the count, so it is done here.
  if (error != TL_SUCCESS) threadEnded<Copy>();
  return static_cast<int>(error);
}

// Waits (real time) until no event thread runs, or the time has passed; true when none runs.
template <typename Copy> bool waitForThreads(uint32_t milliseconds) {
  CAenRegistration<Copy> &t = table<Copy>();
  std::unique_lock<std::mutex> guard(t.threadsLock);
  // The condition is tested under threadsLock before and after waiting, so a count already at 0
  // returns at once and a spurious wakeup does not end the wait early.
  return t.threadsDone.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return t.threads == 0; });
}

// These two only fit RetrieveNewAens to the signatures of the driver notification and of the scan
// listener; their arguments are not used.
template <typename Copy> void notifyNewEvents(void *) { RetrieveNewAens<Copy>(); }
template <typename Copy> void retrieveAfterScan(uint32_t) { RetrieveNewAens<Copy>(); }

template <typename Copy> void CleanupAenHandler();

// A program that exits without shutting the library down: its threads end in the order of
// TL_EXIT_LIB (the monitor, the event threads, the notifications) before what they use is
// destroyed.
template <typename Copy> void endLibraryThreadsAtExit() {
  SetLibraryExiting<Copy>();
  stopEnclosureFaultMonitor<Copy>();
  {
    // A retrieval under way holds the table: once it is free, no event thread starts any more.
    TableMutex<Copy> settled;
  }
  // The result is not looked at: at exit the notifications are ended even if a thread is still
  // running after the wait.
  waitForThreads<Copy>(kCleanUpRetryMs);
  CleanupAenHandler<Copy>();
}

template <typename Copy> TL_STATUS InitAEN() {
  platform::EventSubscribeResult result;
  // What the library's threads reach exists before the exit hook, so that it outlives the hook.
  copyLibraryEvents<Copy>(0, nullptr, 0, nullptr);
  table<Copy>().subscription =
      platform::subscribeDriverEvents(library<Copy>().is64BitSystem, notifyNewEvents<Copy>, nullptr, &result);
  // After the subscription, whose own exit hook (a watcher left running) then runs after this one.
  static const bool hooked = std::atexit(endLibraryThreadsAtExit<Copy>) == 0;
  (void)hooked;
  if (table<Copy>().subscription != nullptr) return TL_SUCCESS;
  // The code serves the log only. The status returned depends on which step of the subscription
  // failed.
  const auto hr = static_cast<unsigned>(result.code);
  switch (result.failed) {
  case platform::EventSubscribeStep::Sink:
    TLDebugLog<Copy>(kLogError, "CAenWbemObjectSink memory allocation failed\n");
    return TL_ERR_MEMORY_ALLOC_FAILED;
  case platform::EventSubscribeStep::Locator:
    TLDebugLog<Copy>(kLogError, "InitAEN CoCreateInstance failed 0x%x\n", hr);
    return TL_ERR_COM_INIT;
  case platform::EventSubscribeStep::Context:
    TLDebugLog<Copy>(kLogError, "Failed to create IWbemContext object. Error: 0x%x\n", hr);
    return TL_ERR_COM_INIT;
  case platform::EventSubscribeStep::ContextValue: return TL_ERR_WMI_CONTEXT;
  case platform::EventSubscribeStep::Connect:
    TLDebugLog<Copy>(kLogError, "InitAEN ConnectServer failed 0x%x\n", hr);
    return TL_ERR_WMI_CONNECT;
  case platform::EventSubscribeStep::Security: return TL_ERR_WMI_CONNECT;
  default:
    TLDebugLog<Copy>(kLogError, "InitAEN: WMI event notification failed!! nResult %X, GetLastError() %d\n", hr,
                     result.lastError);
    return TL_ERR_AEN_REGISTER;
  }
}

// True when every wanted bit is set in every word; extra bits do no harm. Have 0x0F with want 0x05
// passes, but want 0x15 fails, since 0x0F & 0x15 is 0x05.
bool holdsTypes(const uint32_t have[kDriverEventTypeWords], const uint32_t want[kDriverEventTypeWords]) {
  for (uint32_t i = 0; i < kDriverEventTypeWords; ++i) {
    if ((have[i] & want[i]) != want[i]) return false;
  }
  return true;
}

// Makes the driver record the event types the library wants, controller by controller, and learns
// the ring size that readDriverQueue uses. A failed query moves on to the next controller, while a
// failed enable ends the loop.
template <typename Copy> TL_STATUS EnableIRAEN(const TL_REG_AEN_INPUT_S &input, uint32_t regId) {
  uint32_t wanted[kDriverEventTypeWords];
  LibraryEventTypes<Copy>(wanted);
  TL_STATUS status = TL_SUCCESS;
  for (uint32_t i = 0; i < input.count && i < TL_MAX_CONTROLLERS; ++i) {
    const uint32_t ctrlId = input.entry[i].ctrlId;
    MPI_DRIVER_EVENT_QUERY query;
    status = GetEventQuery<Copy>(ctrlId, &query);
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "EnableIRAEN : GetEventQuery failed; regId = %d, rval = %x\n", regId, status);
      continue;
    }
    setMaxDriverEvents<Copy>(query.entries);
    // The driver already records all wanted types, so nothing is enabled anew; only a ring size of
    // 0 may need the default.
    if (holdsTypes(query.types, wanted)) {
      if (Copy::kDefaultsEnabledDriverEvents && maxDriverEvents<Copy>() == 0) {
        setMaxDriverEvents<Copy>(TL_DEFAULT_DRIVER_EVENTS);
      }
      continue;
    }
    status = EnableEvent<Copy>(ctrlId, wanted);
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "EnableIRAEN : EnableEvent failed; regId = %d, rval = %x\n", regId, status);
      return status;
    }
    // The ring may have had no size before its events were enabled, so it is asked for again. If
    // the query fails or still says 0, the default is used, as a size of 0 would leave the read
    // buffer empty.
    if (maxDriverEvents<Copy>() == 0) {
      status = GetEventQuery<Copy>(ctrlId, &query);
      setMaxDriverEvents<Copy>(status == TL_SUCCESS && query.entries != 0 ? query.entries : TL_DEFAULT_DRIVER_EVENTS);
    }
  }
  return status;
}

// Ends the notifications and asks the enclosure monitor to stop. It can be called again without
// harm, because the subscription is set to null once cancelled.
template <typename Copy> void CleanupAenHandler() {
  CAenRegistration<Copy> &t = table<Copy>();
  requestEnclosureFaultMonitorStop<Copy>();
  const bool wasExiting = t.exiting.load();
  // Loops that ask IsLibraryExiting stop early while the cancel runs. The former value is put back
  // afterwards: false after an ordinary last unregistration, but true must survive when the whole
  // library is shutting down.
  if (Copy::kCancelsAsExiting) t.exiting.store(true);
  if (t.subscription != nullptr) {
    const int32_t hr = platform::cancelDriverEvents(t.subscription);
    if (Copy::kLogsCancelFailure && hr != 0) {
      TLDebugLog<Copy>(kLogError, "CancelAsyncCall failed 0x%x", static_cast<unsigned>(hr));
    }
    t.subscription = nullptr;
  }
  if (Copy::kCancelsAsExiting) t.exiting.store(wasExiting);
}

// The caller makes sure that no event thread still uses the registration. The mutex is destroyed
// first, as deleting the object alone would leave its handle open.
template <typename Copy> void destroyProcessor(CAenProcessor *proc) {
  if (proc == nullptr) return;
  if (proc->m_mutex != nullptr) TLDestroyMutex<Copy>(&proc->m_mutex);
  delete proc;
}

// A client's registration settles for a while before the table is free again, whatever it
// answers: held after the table's lock, it goes first.
template <typename Copy> struct ClientSettle {
  bool client;
  ~ClientSettle() {
    if (client) aenSleep<Copy>(kClientSettleMs);
  }
};

// The first registration starts the event handling: a failure to enable it undoes the start.
template <typename Copy> TL_STATUS startEventHandling(const TL_REG_AEN_INPUT_S &input, uint32_t regId) {
  TL_STATUS status = InitAEN<Copy>();
  if (status == TL_SUCCESS) {
    status = EnableIRAEN<Copy>(input, regId);
    if (status != TL_SUCCESS) CleanupAenHandler<Copy>();
  }
  return status;
}

// The registration's controllers: each known one with a valid mask, its driver queue's and its
// log's events counted into *newEvents from where the registration starts. A failed queue
// read fails the registration; none taken is TL_ERR_INVALID_CTRL.
template <typename Copy>
TL_STATUS takeControllers(TL_REG_AEN_INPUT_S *input, CAenProcessor *proc, TL_REG_AEN_OUTPUT_S *output,
                          uint32_t *newEvents) {
  // i walks the request and k the accepted controllers, so the slots have no gaps: if the second
  // of three entries is unknown, the first and third go to slots 0 and 1.
  uint32_t k = 0;
  std::vector<uint8_t> buffer;
  for (uint32_t i = 0; i < input->count; ++i) {
    TL_REG_AEN_ENTRY_S &entry = input->entry[i];
    // Packs the two into the form IsEventMaskValid reads: locale 0xFFFF with class -2 gives
    // 0xFE00FFFF. The cast to uint8_t keeps a negative class from spreading its sign over the
    // other bits.
    const uint32_t mask = uint32_t{entry.locale} | uint32_t{static_cast<uint8_t>(entry.eventClass)} << 24;
    if (GetCtrl<Copy>(entry.ctrlId) == nullptr || !IsEventMaskValid(mask)) continue;
    output->ctrlId[k] = entry.ctrlId;
    proc->m_regAenInput.entry[k] = entry;
    std::unique_ptr<CCircularQueue> queue;
    TL_STATUS status = readDriverQueue<Copy>(entry.ctrlId, &buffer, &queue);
    if (status != TL_SUCCESS) {
      // The slots already taken are withdrawn from the answer, because the whole registration
      // fails.
      output->regCtrlCount = 0;
      return status;
    }
    // Driver events start behind the newest one now in the ring, whereas the log below is counted
    // from the startSeqNum the client asked for.
    proc->m_drvEvtSeqNum[k] = newestPlusOne(*queue);
    *newEvents += GetQueueCount<Copy>(*queue, &proc->m_drvEvtSeqNum[k], entry.ctrlId);
    status = readLogQueue<Copy>(entry.ctrlId, &queue);
    if (status != TL_SUCCESS) {
      output->regCtrlCount = 0;
      return status;
    }
    if (queue) *newEvents += GetQueueCount<Copy>(*queue, &entry.startSeqNum, entry.ctrlId);
    ++k;
    output->regCtrlCount = k;
  }
  return k == 0 ? TL_ERR_INVALID_CTRL : TL_SUCCESS;
}

// The next client id: the smallest one no registration holds.
template <typename Copy> TL_STATUS takeNextRegId(CAenRegistration<Copy> *t) {
  // Stops short of the library's own id, so no client can be given it. With ids 0, 1 and 3 held,
  // the result is 2.
  for (uint32_t id = 0; id < TL_INTERNAL_REG_ID; ++id) {
    bool used = false;
    for (uint32_t r = 0; r < t->m_count && !used; ++r) used = t->m_reg[r]->m_regId == id;
    if (!used) {
      t->nextRegId = id;
      return TL_SUCCESS;
    }
  }
  TLDebugLog<Copy>(kLogError, "Max. registration reached");
  return TL_ERR_AEN_REGISTER;
}

// Adds one registration, for a client or for the library itself. The table stays locked from the
// check of its size to the insertion, so the new registration becomes visible to others only when
// it is complete.
template <typename Copy> TL_STATUS Register(const TL_REG_AEN_INPUT_S &request, TL_REG_AEN_OUTPUT_S *output,
                                            bool internal) {
  if (output == nullptr) return TL_ERR_INVALID_PARAM;
  // Cleared before anything can fail, so that a failed call does not answer with controllers left
  // over from the caller's buffer.
  output->regCtrlCount = 0;
  std::memset(output->ctrlId, 0, sizeof output->ctrlId);
  TL_REG_AEN_INPUT_S input;
  std::memcpy(&input, &request, sizeof input);
  // The loops over input.entry trust this count, so it is capped at the size of the array.
  input.count = std::min<uint32_t>(input.count, TL_MAX_CONTROLLERS);
  if (library<Copy>().initialized == 0) {
    TLDebugLog<Copy>(kLogError, "TarnlibIR not yet initialized");
    return TL_ERR_AEN_NOT_INITIALIZED;
  }
  CAenRegistration<Copy> &t = table<Copy>();
  TableMutex<Copy> lock;
  if (lock.status() != TL_SUCCESS) return lock.status();
  const ClientSettle<Copy> settle{!internal};

  // If the start fails, m_initAenDOne stays 0 and the next registration tries again. If a later
  // step fails, the event handling stays started.
  if (t.m_initAenDOne == 0) {
    const TL_STATUS status = startEventHandling<Copy>(input, internal ? TL_INTERNAL_REG_ID : t.nextRegId);
    if (status != TL_SUCCESS) return status;
    t.m_initAenDOne = 1;
  }
  // The table holds 128 registrations.
  if (t.m_count >= TL_MAX_AEN_REGISTRATIONS) {
    TLDebugLog<Copy>(kLogError, "Max. registration reached");
    return TL_ERR_AEN_REGISTER;
  }
  std::unique_ptr<CAenProcessor> proc(new (std::nothrow) CAenProcessor());
  if (proc == nullptr) return TL_ERR_MEMORY_ALLOC_FAILED;
  const TL_STATUS made = TLInitMutex<Copy>(&proc->m_mutex);
  if (made != TL_SUCCESS) return Copy::kAnswersRegistrationMutexStatus ? made : TL_ERR_MEMORY_ALLOC_FAILED;
  // The unique_ptr alone would delete the registration without destroying its mutex. This guard is
  // declared after proc and so runs first on each early return; once proc is released into the
  // table, it does nothing.
  struct Owner {
    std::unique_ptr<CAenProcessor> &p;
    ~Owner() {
      if (p) destroyProcessor<Copy>(p.release());
    }
  } owner{proc};

  uint32_t newEvents = 0;
  const TL_STATUS taken = takeControllers<Copy>(&input, proc.get(), output, &newEvents);
  if (taken != TL_SUCCESS) return taken;
  const uint32_t k = output->regCtrlCount;
  proc->m_regAenInput.count = k;
  proc->m_regAenInput.pFunc = input.pFunc;
  proc->m_regId = internal ? TL_INTERNAL_REG_ID : t.nextRegId;
  if (!internal) output->regId = proc->m_regId;

  if (newEvents != 0) {
    // Set without the registration's mutex, as no other thread knows of it yet. Both must be set
    // before the thread starts, because the thread clears them itself.
    proc->m_newEventFound = 1;
    proc->m_callbackInProgress = 1;
    if (startEventThread<Copy>(proc.get()) != 0) {
      proc->m_callbackInProgress = 0;
      output->regCtrlCount = 0;
      return TL_ERR_AEN_REGISTER;
    }
  }
  // Inserted before takeNextRegId runs, so that the id just given counts as used when the next one
  // is chosen.
  t.m_reg[t.m_count++] = proc.release();
  return internal ? TL_SUCCESS : takeNextRegId<Copy>(&t);
}

// Removes one registration, but refuses while its event thread runs; the caller has to try again
// later.
template <typename Copy> TL_STATUS UnRegister(uint32_t regId) {
  CAenRegistration<Copy> &t = table<Copy>();
  TableMutex<Copy> lock;
  if (lock.status() != TL_SUCCESS) return lock.status();
  uint32_t at = TL_MAX_AEN_REGISTRATIONS;
  for (uint32_t r = 0; r < t.m_count; ++r) {
    if (t.m_reg[r]->m_regId == regId) {
      at = r;
      break;
    }
  }
  if (at == TL_MAX_AEN_REGISTRATIONS) {
    TLDebugLog<Copy>(kLogError, "Could not find the registration id 0x%x", regId);
    return TL_ERR_AEN_INVALID_ID;
  }
  CAenProcessor *proc = t.m_reg[at];
  {
    // The hold ends with this block, because the mutex is destroyed together with the
    // registration. The flag cannot be set again in between: RetrieveNewAens sets it only while
    // holding the table, which is held here.
    ProcessorMutex busy = ProcessorMutex::of<Copy>(proc);
    if (proc->m_callbackInProgress != 0) {
      TLDebugLog<Copy>(kLogError, "Event callback is in progress. Aborting unregister command");
      return TL_ERR_AEN_INVALID_ID;
    }
  }
  destroyProcessor<Copy>(proc);
  // Closes the gap and keeps the order: with 4 entries and the one at 1 removed, 2 and 3 move to 1
  // and 2, and the old last slot becomes null.
  for (uint32_t r = at; r + 1 < t.m_count; ++r) t.m_reg[r] = t.m_reg[r + 1];
  t.m_reg[--t.m_count] = nullptr;
  if (t.m_count == 0) {
    // The table is given up while the notifications end, so that a retrieval waiting for it can
    // finish meanwhile.
    lock.release();
    CleanupAenHandler<Copy>();
    lock.take();
    t.m_initAenDOne = 0;
  }
  return TL_SUCCESS;
}

} // namespace

// The class is the signed top byte, the locale the low 16 bits; bits 16 to 23 are ignored.
// 0xFE00FFFF is valid (class -2, all locales), 0x05000001 is not (class 5 is above 4), nor is
// 0x00000100 (locale at the limit).
bool IsEventMaskValid(uint32_t mask) {
  const auto eventClass = static_cast<int8_t>(static_cast<uint8_t>(mask >> 24));
  const auto locale = static_cast<uint16_t>(mask & 0xFFFF);
  return eventClass >= kLowestClass && eventClass <= kHighestClass && (locale == kAllLocales || locale < kLocaleLimit);
}

template <typename Copy> bool IsLibraryExiting() { return table<Copy>().exiting.load(); }

template <typename Copy> void SetLibraryExiting() {
  CAenRegistration<Copy> &t = table<Copy>();
  // The flag is set before the event, so a thread woken by the event already finds it set. The
  // event is a manual-reset one and stays set for later waits until ClearAenRegistrations resets
  // it.
  t.exiting.store(true);
  platform::setEvent(t.stop);
}

template <typename Copy> TL_STATUS RegisterForAEN(TL_LIB_CMD_PARAM_S *plcp) {
  static const char *const kName = "RegisterForAEN";
  if (plcp == nullptr || plcp->pData == nullptr) return TL_ERR_NULL_DATA_PTR;
  if (plcp->dataSize < sizeof(TL_REG_AEN_OUTPUT_S)) {
    TLDebugLog<Copy>(kLogError, "%s: dataSize (%d) < TL_REG_AEN_OUTPUT_S (%d) ", kName, plcp->dataSize,
                     static_cast<int>(sizeof(TL_REG_AEN_OUTPUT_S)));
    return TL_ERR_INCORRECT_DATA_SIZE;
  }
  const auto *input = static_cast<const TL_REG_AEN_INPUT_S *>(plcp->cmdParam_ptr);
  if (input == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: pRegAenInput was NULL", kName);
    return TL_ERR_NULL_DATA_PTR;
  }
  TL_REG_AEN_INPUT_S request;
  std::memcpy(&request, input, sizeof request);
  if (Copy::kRefusesNullCallback && request.pFunc == nullptr) {
    TLDebugLog<Copy>(kLogError, "%s: pRegAenInput->pFunc was NULL", kName);
    return TL_ERR_NULL_DATA_PTR;
  }
  TL_REG_AEN_OUTPUT_S output;
  std::memcpy(&output, plcp->pData, sizeof output);
  // Only the library itself registers as its own: a client's preset id is a client's.
  const TL_STATUS status = Register<Copy>(request, &output, false);
  // Copied back on failure too, so the client sees the cleared or partly filled answer beside the
  // status.
  std::memcpy(plcp->pData, &output, sizeof output);
  return status;
}

template <typename Copy> TL_STATUS UnRegisterForAEN(TL_LIB_CMD_PARAM_S *plcp) {
  return UnRegister<Copy>(plcp->cmdParam_4b[0]);
}

// Registers the library itself for all locales from class 0 up on the listed controllers. pFunc
// stays null, so this registration calls nobody; it makes RetrieveNewAens look at the controllers
// even when there is no client.
template <typename Copy> TL_STATUS InternalRegisterForAEN(const TL_CTRL_LIST_S &list) {
  TL_REG_AEN_INPUT_S input = {};
  input.count = std::min<uint32_t>(list.count, TL_MAX_CONTROLLERS);
  for (uint32_t i = 0; i < input.count; ++i) {
    TL_REG_AEN_ENTRY_S &e = input.entry[i];
    e.ctrlId = list.ctrlId[i];
    e.locale = kAllLocales;
    e.eventClass = 0;
    VX_EVT_LOG_INFO info = {};
    const TL_STATUS status = GetEventSequenceInfoFunc<Copy>(e.ctrlId, &info);
    if (status != TL_SUCCESS) {
      TLDebugLog<Copy>(kLogError, "InternalRegisterForAEN: GetEventSequenceInfo failed rval 0x%x ctrlId 0x%x",
                       status, e.ctrlId);
      // Depending on the copy, one unreadable log either fails the whole registration or leaves
      // that controller with the zeroed startSeqNum.
      if (Copy::kInternalRegistrationNeedsLogInfo) return status;
      continue;
    }
    // Starts behind what the log holds now: a newest number of 100 gives 101, so old entries are
    // not reported as new.
    e.startSeqNum = info.newestSeqNum + 1;
  }
  TL_REG_AEN_OUTPUT_S output = {};
  output.regId = TL_INTERNAL_REG_ID;
  const TL_STATUS status = Register<Copy>(input, &output, true);
  if (status != TL_SUCCESS) return status;
  // Each controller's scan hands its new events on; a monitor that does not start is only logged.
  setEnclosureScanListener<Copy>(retrieveAfterScan<Copy>);
  startEnclosureFaultMonitor<Copy>();
  return TL_SUCCESS;
}

// Puts the table back to its first state so that the library can start again. It takes no lock and
// frees the registrations without asking, so no event thread or retrieval may be running.
template <typename Copy> void ClearAenRegistrations() {
  CAenRegistration<Copy> &t = table<Copy>();
  for (uint32_t r = 0; r < t.m_count; ++r) {
    destroyProcessor<Copy>(t.m_reg[r]);
    t.m_reg[r] = nullptr;
  }
  t.m_count = 0;
  t.nextRegId = 0;
  t.m_initAenDOne = 0;
  // The flag and the stop event are undone together; if either stayed set, the waits of the next
  // run would end at once.
  t.exiting.store(false);
  platform::resetEvent(t.stop);
  t.logCleared.store(0);
  ResetDriverEventMapping<Copy>();
  ResetFirmwareLogMapping<Copy>();
}

template <typename Copy> void CleanUpAenRegistrations() {
  CAenRegistration<Copy> &t = table<Copy>();
  // Without the table's mutex the event handling cannot have been used, so there is nothing to
  // end.
  if (library<Copy>().eventMutex == nullptr) return;
  // Long loops and waits of the event threads end from here on.
  SetLibraryExiting<Copy>();
  int failures = 0;
  for (;;) {
    uint32_t regId = 0;
    {
      TableMutex<Copy> lock;
      if (lock.status() != TL_SUCCESS || t.m_initAenDOne == 0 || t.m_count == 0) break;
      // Always the first entry, since UnRegister moves the others down. Only the id is taken out
      // of the block, because UnRegister locks the table itself and looks the registration up
      // again.
      regId = t.m_reg[0]->m_regId;
    }
    const TL_STATUS status = UnRegister<Copy>(regId);
    if (status == TL_SUCCESS) {
      failures = 0;
      continue;
    }
    TLDebugLog<Copy>(kLogError, "CleanUp: UnRegister of 0x%x failed 0x%x", regId, status);
    // A registration that keeps refusing costs at most 11 waits of up to 1000 ms here, as the
    // twelfth failure leaves the loop, plus the final wait below.
    if (++failures >= kCleanUpAttempts) break;
    // A running event thread ends soon now: wait for it rather than for the full second.
    waitForThreads<Copy>(kCleanUpRetryMs);
  }
  // Whatever stayed (a thread that never ended) is not freed under it; the notifications end.
  const bool ended = waitForThreads<Copy>(kCleanUpRetryMs);
  CleanupAenHandler<Copy>();
  TableMutex<Copy> lock;
  // When a thread is still running, its registration has to stay in memory, and so the whole table
  // is left as it is.
  if (ended) {
    for (uint32_t r = 0; r < t.m_count; ++r) {
      destroyProcessor<Copy>(t.m_reg[r]);
      t.m_reg[r] = nullptr;
    }
    t.m_count = 0;
  }
  t.m_initAenDOne = 0;
}

// Works in two steps with the table locked throughout. First each controller is read once, from
// the position of the first registration that names it; then the counts are handed to all
// registrations and event threads are started. Nothing is delivered here.
template <typename Copy> void RetrieveNewAens() {
  CAenRegistration<Copy> &t = table<Copy>();
  TableMutex<Copy> lock;
  if (lock.status() != TL_SUCCESS) {
    TLDebugLog<Copy>(kLogError, "RetrieveNewAens: TLAcquireMutex failed 0x%x", lock.status());
    return;
  }
  bool done[TL_MAX_CONTROLLERS] = {};
  uint32_t found[TL_MAX_CONTROLLERS] = {};
  std::vector<uint8_t> buffer;
  std::vector<VX_EVT_DETAIL> records;
  // Every way out of here releases the table and frees the buffers (their owners do).
  for (uint32_t r = 0; r < t.m_count; ++r) {
    CAenProcessor *proc = t.m_reg[r];
    for (uint32_t k = 0; k < proc->m_regAenInput.count; ++k) {
      if (IsLibraryExiting<Copy>()) return;
      const uint32_t ctrlId = proc->m_regAenInput.entry[k].ctrlId;
      const uint32_t index = GetCtrlIndex<Copy>(ctrlId);
      if (index >= TL_MAX_CONTROLLERS) return;
      // A controller shared by several registrations is waited for and read only once.
      if (done[index]) continue;
      if (GetCtrl<Copy>(ctrlId) == nullptr) {
        TLDebugLog<Copy>(kLogError, "RetrieveNewAens: controller 0x%x not found", ctrlId);
        return;
      }
      // Gives the controller 2 seconds before its events are read. With three different
      // controllers the table is held for about 6 seconds, unless a shutdown cuts the waits short.
      aenSleep<Copy>(kControllerSettleMs);
      uint32_t drvSeq, fwSeq, libSeq;
      {
        ProcessorMutex seqs = ProcessorMutex::of<Copy>(proc);
        drvSeq = proc->m_drvEvtSeqNum[k];
        fwSeq = proc->m_regAenInput.entry[k].startSeqNum;
        libSeq = proc->m_libEvtSeqNum[k];
      }
      // The positions as first read, needed below to tell whether an event thread has moved them
      // in the meantime.
      const uint32_t drvBefore = drvSeq, fwBefore = fwSeq, libBefore = libSeq;
      std::unique_ptr<CCircularQueue> queue;
      TL_STATUS status = readDriverQueue<Copy>(ctrlId, &buffer, &queue);
      uint32_t n = status == TL_SUCCESS ? GetQueueCount<Copy>(*queue, &drvSeq, ctrlId) : 0;
      // The log is read only when the driver's ring has nothing new. Any count above 0 is enough
      // to start the event thread, and that thread reads all sources itself.
      if (status == TL_SUCCESS && n == 0) {
        status = readLogQueue<Copy>(ctrlId, &queue);
        if (status == TL_SUCCESS && queue) n = GetQueueCount<Copy>(*queue, &fwSeq, ctrlId);
      }
      if (status != TL_SUCCESS) {
        TLDebugLog<Copy>(kLogError,
                         "RetrieveNewAens: Get events from driver or firmware failed with nResult 0x%x on "
                         "registration %d with input %d\n",
                         status, r, k);
        return;
      }
      uint32_t nextLib = 0;
      const std::unique_ptr<CCircularQueue> lib = libraryQueue<Copy>(index, &records, &nextLib);
      n += GetQueueCount<Copy>(*lib, &libSeq, ctrlId);
      {
        // Only an overflow moves a reader; a pass of the event thread in between keeps its own.
        ProcessorMutex seqs = ProcessorMutex::of<Copy>(proc);
        if (proc->m_drvEvtSeqNum[k] == drvBefore) proc->m_drvEvtSeqNum[k] = drvSeq;
        if (proc->m_regAenInput.entry[k].startSeqNum == fwBefore) proc->m_regAenInput.entry[k].startSeqNum = fwSeq;
        if (proc->m_libEvtSeqNum[k] == libBefore) proc->m_libEvtSeqNum[k] = libSeq;
      }
      done[index] = true;
      found[index] = n;
      // What the events report may have changed what is held of the adapter.
      if (n > 0) NoteAdaptersChanged<Copy>();
    }
  }
  for (uint32_t r = 0; r < t.m_count; ++r) {
    CAenProcessor *proc = t.m_reg[r];
    ProcessorMutex busy = ProcessorMutex::of<Copy>(proc);
    for (uint32_t k = 0; k < proc->m_regAenInput.count; ++k) {
      const uint32_t index = GetCtrlIndex<Copy>(proc->m_regAenInput.entry[k].ctrlId);
      // Adds what was found on each of its controllers: with 3 events on one and none on another,
      // a registration for both gets 3.
      if (index < TL_MAX_CONTROLLERS) proc->m_newEventFound += found[index];
    }
    // A thread already in progress needs no second one: it checks m_newEventFound under this same
    // mutex before it ends and goes round again.
    if (proc->m_newEventFound == 0 || proc->m_callbackInProgress != 0) continue;
    // A library shutting down waits for the threads it knows of: no further one starts.
    if (IsLibraryExiting<Copy>()) return;
    // Set before the thread starts and while the mutex is held, so the new thread waits at its
    // first lock until this step is finished.
    proc->m_callbackInProgress = 1;
    const int error = startEventThread<Copy>(proc);
    if (error != 0) {
      // m_newEventFound keeps its value, so the next retrieval tries to start the thread again
      // even if it finds nothing new.
      proc->m_callbackInProgress = 0;
      TLDebugLog<Copy>(kLogError, "AENSignalHandler::CreateThread failed, err %d\n", TL_ERR_AEN_NO_CTRL);
      return;
    }
  }
}

// Sends all readers of one controller's log back to sequence number 0. An event thread in the
// middle of a pass notices the change when it stores its positions and leaves the 0 in place.
template <typename Copy> void ResetFirmwareLogSequence(uint32_t ctrlId) {
  CAenRegistration<Copy> &t = table<Copy>();
  TableMutex<Copy> lock;
  if (lock.status() != TL_SUCCESS) return;
  for (uint32_t r = 0; r < t.m_count; ++r) {
    CAenProcessor *proc = t.m_reg[r];
    ProcessorMutex seqs = ProcessorMutex::of<Copy>(proc);
    for (uint32_t k = 0; k < proc->m_regAenInput.count; ++k) {
      if (proc->m_regAenInput.entry[k].ctrlId == ctrlId) proc->m_regAenInput.entry[k].startSeqNum = 0;
    }
  }
}

// Only notes the clear as a bit, so that no lock is needed here: index 3 sets 0x8. The readers are
// sent back later by RestartClearedLogReaders.
template <typename Copy> void NoteFirmwareLogCleared(uint32_t ctrlId) {
  const uint32_t index = GetCtrlIndex<Copy>(ctrlId);
  if (index < TL_MAX_CONTROLLERS) table<Copy>().logCleared.fetch_or(uint64_t{1} << index);
}

template <typename Copy> void RestartClearedLogReaders() {
  // Reads and empties the set in one step. A clear noted while the loop below runs is kept for the
  // next call instead of being wiped out.
  const uint64_t cleared = table<Copy>().logCleared.exchange(0);
  for (uint32_t i = 0; i < TL_MAX_CONTROLLERS; ++i) {
    // The shift binds before the mask: a set of 0x5 picks indexes 0 and 2. A controller that has
    // gone since the clear is skipped.
    const CTLController *ctrl = (cleared >> i & 1) != 0 ? GetCtrlByIndex<Copy>(i) : nullptr;
    if (ctrl != nullptr) ResetFirmwareLogSequence<Copy>(ctrl->ctrlId);
  }
}

// The templates are defined in this source file, so their callers elsewhere link against these
// instantiations. A new template function meant for use outside needs its own line here.
#define TARNLIB_AEN(Copy)                                                                      \
  template bool IsLibraryExiting<Copy>();                                                      \
  template void SetLibraryExiting<Copy>();                                                     \
  template TL_STATUS RegisterForAEN<Copy>(TL_LIB_CMD_PARAM_S *);                               \
  template TL_STATUS UnRegisterForAEN<Copy>(TL_LIB_CMD_PARAM_S *);                             \
  template TL_STATUS InternalRegisterForAEN<Copy>(const TL_CTRL_LIST_S &);                     \
  template void ClearAenRegistrations<Copy>();                                                 \
  template void CleanUpAenRegistrations<Copy>();                                               \
  template void RetrieveNewAens<Copy>();                                                       \
  template void ResetFirmwareLogSequence<Copy>(uint32_t);                                      \
  template void NoteFirmwareLogCleared<Copy>(uint32_t);                                        \
  template void RestartClearedLogReaders<Copy>();
// One full set for each copy. As table<Copy>() holds a static per type, the two share no
// registrations, threads or flags.
TARNLIB_AEN(ItCopy)
TARNLIB_AEN(Ir3Copy)
#undef TARNLIB_AEN

} // namespace tarnlib
