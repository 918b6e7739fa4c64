/*
 * Keeps a ring of driver events for each adapter in the machine's JSON and answers the driver
 * functions that query, enable and read it. An event enters the ring only while its type's bit is
 * enabled; appending it marks the machine changed and wakes the threads in waitForDriverEvents.
 * Those threads share one process-wide Watch, whose lock guards an append count and the numbers
 * that keep the clock's view of running threads right. A watcher takes driverEventsAppended first
 * and passes it as the seen value, so an append between the two calls ends the wait at once.
 */
#include "emu/ioc/ioc_driver_events.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "emu/clock.h"
#include "emu/device_validation.h"
#include "emu/emulator.h"
#include "emu/ioc/ioc_exchange.h"
#include "emu/machine.h"
#include "emu/state.h"
#include "wire/mpi/driver_request.h"
#include "wire/mpi/event_messages.h"

namespace emu {

namespace {

using namespace mpi_wire;

// The ring's capacity: at most what a 16-bit count can name.
constexpr uint64_t kMostCapacity = 0xFFFF;

// The watchers waiting, and how many of them were handed on by the change that wakes them
// (emu/clock.h): they count as running from that moment.
struct Watch {
  std::mutex lock;
  std::condition_variable changed;
  // Counts appends in this process for all adapters together. It is not saved with the machine,
  // unlike the sequence numbers.
  uint64_t appended = 0;
  // Only threads the clock counts are included; others wait without touching this.
  uint32_t waiting = 0;
  uint32_t handedOver = 0;
};

Watch &watch() {
  static Watch w;
  return w;
}

// Under the watch's lock: every waiting watcher runs now.
void handOverWatchers(Watch &w) {
  // Only the difference is handed on, so a second append before the watchers wake does not count
  // them twice: with 3 waiting and 1 handed over, 2 are passed to the clock.
  if (w.waiting <= w.handedOver) return;
  clockHandOver(w.waiting - w.handedOver);
  w.handedOver = w.waiting;
}

void noteAppended() {
  Watch &w = watch();
  {
    // The count and the hand-over change under one lock, so a watcher cannot see the new count
    // without the hand-over. The notification follows the unlock, so woken threads need not wait
    // for this one.
    std::lock_guard<std::mutex> guard(w.lock);
    ++w.appended;
    handOverWatchers(w);
  }
  w.changed.notify_all();
}

// A stored 0 reads as the default, which keeps zero out of the modulo in appendDriverEvent. The
// upper bound lets eventQuery narrow the result to 16 bits.
uint32_t capacityOf(const Json &events) {
  const uint64_t c = getUnsigned(events, "capacity", kDefaultDriverEventCapacity, kMostCapacity);
  return static_cast<uint32_t>(c == 0 ? kDefaultDriverEventCapacity : c);
}

// Words absent from the list stay 0, so their event types are off; surplus list entries are
// ignored.
void typesOf(const Json &events, uint32_t types[kDriverEventTypeWords]) {
  std::fill(types, types + kDriverEventTypeWords, 0u);
  const Json *list = findArray(events, "types");
  for (size_t i = 0; list != nullptr && i < list->size() && i < kDriverEventTypeWords; ++i) {
    types[i] = static_cast<uint32_t>(asUnsigned((*list)[i], "driver_events types", UINT32_MAX));
  }
}

// Lets readers treat an adapter without events as an empty object, without adding the member to
// it.
const Json &eventsOf(const Json &adapter) {
  static const Json none = Json::object();
  const Json *e = findObject(adapter, "driver_events");
  return e != nullptr ? *e : none;
}

uint32_t eventQuery(DriverFunctionExchange &x) {
  const Json &events = eventsOf(x.adapter);
  MPI_DRIVER_EVENT_QUERY q = {};
  q.entries = static_cast<uint16_t>(capacityOf(events));
  typesOf(events, q.types);
  x.data.putBytes(0, &q, sizeof q);
  return 0;
}

// The request replaces the whole set of types and does not add to it. Events already in the ring
// stay.
uint32_t eventEnable(DriverFunctionExchange &x) {
  if (!x.data.has(0, sizeof(MPI_DRIVER_EVENT_ENABLE))) return kErrorInvalidParameter;
  Json types = Json::array();
  for (uint32_t i = 0; i < kDriverEventTypeWords; ++i) types.push_back(hexText(x.data.u32(i * 4)));
  Json &events = objectMember(x.adapter, "driver_events");
  // Sending the same set again leaves the machine unmarked.
  if (events.value("types", Json()) != types) {
    events["types"] = types;
    x.io.changed = true;
    noteMachineChanged();
  }
  return 0;
}

uint32_t eventBuffer(DriverFunctionExchange &x) {
  // Slots the ring does not fill read as zeros, and so with event code 0.
  x.data.fill(0, x.data.size(), 0);
  const Json &events = eventsOf(x.adapter);
  const Json *ring = findArray(events, "ring");
  const size_t slots = std::min<size_t>(x.data.size() / kDriverEventSize, capacityOf(events));
  // Entries go out by slot, not by age. With capacity 4 and sequences 0 to 5 appended, the slots
  // hold 4, 5, 2, 3; the context field carries the sequence that gives the order.
  for (size_t i = 0; ring != nullptr && i < ring->size() && i < slots; ++i) {
    const Json &e = (*ring)[i];
    if (!e.is_object()) throw StateError("\"driver_events\" ring entries are objects");
    MPI_DRIVER_EVENT entry = {};
    entry.eventCode = static_cast<uint32_t>(getUnsigned(e, "code", 0, UINT32_MAX));
    entry.context = static_cast<uint32_t>(getUnsigned(e, "sequence", 0, UINT32_MAX));
    const std::vector<uint8_t> data = hexBytes(getString(e, "data", ""), "data");
    // Longer data is cut to the entry's field; shorter data leaves the rest zero.
    std::memcpy(entry.data, data.data(), std::min(data.size(), sizeof entry.data));
    x.data.putBytes(i * kDriverEventSize, &entry, sizeof entry);
  }
  return 0;
}

// A damaged ring is refused when the machine loads, not by the first read of it.
void checkDriverEvents(const Json &, const Json &, const Json &adapter) {
  const Json &events = eventsOf(adapter);
  capacityOf(events);
  uint32_t types[kDriverEventTypeWords];
  typesOf(events, types);
  getUnsigned(events, "next_sequence", 0, UINT32_MAX);
  getUnsigned(events, "next_slot", 0, UINT32_MAX);
  const Json *ring = findArray(events, "ring");
  // Goes through the whole ring, including entries past the capacity that eventBuffer would not
  // reach.
  for (size_t i = 0; ring != nullptr && i < ring->size(); ++i) {
    const Json &e = (*ring)[i];
    if (!e.is_object()) throw StateError("\"driver_events\" ring entries are objects");
    getUnsigned(e, "code", 0, UINT32_MAX);
    getUnsigned(e, "sequence", 0, UINT32_MAX);
    hexBytes(getString(e, "data", ""), "data");
  }
}

const DeviceValidationRegistration ringValidation(PortKind::Adapter, checkDriverEvents);
const DriverFunctionRegistration queryRegistration(kDriverFunctionEvent10, eventQuery);
const DriverFunctionRegistration enableRegistration(kDriverFunctionEvent11, eventEnable);
const DriverFunctionRegistration bufferRegistration(kDriverFunctionEventBuffer, eventBuffer);

} // namespace

// Returns false when the event's type is not enabled; no sequence number is used up then.
bool appendDriverEvent(Json &adapter, uint32_t code, const std::vector<uint8_t> &data) {
  Json &events = objectMember(adapter, "driver_events");
  uint32_t types[kDriverEventTypeWords];
  typesOf(events, types);
  // The word index is checked before it is used on the array. Code 0 is refused, as it would look
  // like an unfilled slot.
  if (code == 0 || eventTypeWord(code) >= kDriverEventTypeWords ||
      (types[eventTypeWord(code)] & eventTypeBit(code)) == 0) {
    return false;
  }
  const uint32_t capacity = capacityOf(events);
  const uint64_t sequence = getUnsigned(events, "next_sequence", 0, UINT32_MAX);
  Json &ring = arrayMember(events, "ring");
  // A ring stored without a next slot goes on after its last entry.
  uint64_t slot = getUnsigned(events, "next_slot", ring.size(), UINT32_MAX);
  const size_t keep = std::min<size_t>(data.size(), sizeof(MPI_DRIVER_EVENT::data));
  Json entry = {{"sequence", sequence}, {"code", code}, {"data", hexOfBytes(data.data(), keep)}};
  // After the capacity was lowered, the entries in the highest slots go, whatever their age: 10
  // entries with capacity 8 lose slots 8 and 9.
  if (ring.size() > capacity) ring.erase(ring.begin() + capacity, ring.end());
  if (slot >= capacity) slot = 0;
  if (slot < ring.size()) {
    ring[slot] = entry;
  } else {
    // A slot past the ring's end would leave a gap, so the entry is put at the end and slot
    // corrected: with 2 entries and a stored slot of 5, it lands in 2 and the next is 3.
    ring.push_back(entry);
    slot = ring.size() - 1;
  }
  events["next_slot"] = (slot + 1) % capacity;
  // The cast takes 0xFFFFFFFF back to 0, within the range the load check allows.
  events["next_sequence"] = static_cast<uint32_t>(sequence + 1);
  noteMachineChanged();
  noteAppended();
  return true;
}

// The result is a value to compare, not a number of events: one adapter with next sequence 6 and 4
// ring entries gives 10.
uint64_t driverEventMarkOf(const Json &machine) {
  uint64_t mark = 0;
  const Json *ports = findArray(machine, "ports");
  for (size_t i = 0; ports != nullptr && i < ports->size(); ++i) {
    const Json *adapter = (*ports)[i].is_object() ? findObject((*ports)[i], "adapter") : nullptr;
    if (adapter == nullptr) continue;
    const Json &events = eventsOf(*adapter);
    // The ring's length counts too: a sequence that wrapped back to where it stood still moves it.
    const Json *ring = findArray(events, "ring");
    mark += getUnsigned(events, "next_sequence", 0, UINT32_MAX) + (ring != nullptr ? ring->size() : 0);
  }
  return mark;
}

// True means the adapter was found, even if the event was dropped because its type is off; kept
// tells the two apart. It is set to false on failure as well.
bool postDriverEvent(uint32_t port, uint32_t code, const std::vector<uint8_t> &data, bool *kept) {
  bool appended = false;
  bool found = false;
  const bool ok = withMachine([&](Json &machine) {
    Json *p = findPort(machine, port);
    Json *adapter = p != nullptr ? portAdapter(*p) : nullptr;
    if (adapter == nullptr) return false;
    found = true;
    appended = appendDriverEvent(*adapter, code, data);
    return appended;
  });
  if (kept != nullptr) *kept = appended;
  return ok && found;
}

uint64_t driverEventsAppended() {
  Watch &w = watch();
  std::lock_guard<std::mutex> guard(w.lock);
  return w.appended;
}

uint64_t waitForDriverEvents(uint64_t seen, uint32_t timeoutMs, const std::atomic<bool> &stop) {
  Watch &w = watch();
  std::unique_lock<std::mutex> guard(w.lock);
  const auto done = [&] { return w.appended != seen || stop.load(); };
  // Leaves before the clock is told anything when there is nothing to wait for.
  if (done()) return w.appended;
  const bool counted = clockThreadCounted();
  if (counted) {
    // Done under the lock that the wait gives up only as it goes to sleep, so no append can miss
    // this watcher.
    ++w.waiting;
    clockThreadBlocked();
  }
  // Also ends on the timeout; the caller sees that from a return value equal to the seen one.
  w.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), done);
  if (counted) {
    --w.waiting;
    // A hand-over already made the clock count this thread as running, so resuming again would
    // count it twice. Only a thread that no change handed over, as after a timeout, resumes
    // itself.
    if (w.handedOver > 0) {
      --w.handedOver;
    } else {
      clockThreadResumed();
    }
  }
  return w.appended;
}

// The stop flag must be set before this call, or the watchers find their condition still false and
// sleep on.
void wakeDriverEventWaiters() {
  Watch &w = watch();
  {
    // Taking the lock also keeps the notification from falling between a watcher's test of its
    // stop flag and its sleep, where it would be lost.
    std::lock_guard<std::mutex> guard(w.lock);
    handOverWatchers(w);
  }
  w.changed.notify_all();
}

uint64_t driverEventMark() {
  uint64_t mark = 0;
  // The callback only reads, so it returns false, as postDriverEvent's does when nothing was
  // appended.
  withMachine([&](Json &machine) {
    mark = driverEventMarkOf(machine);
    return false;
  });
  return mark;
}

} // namespace emu
