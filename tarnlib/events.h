// The library's events: the event queue over one source (the driver's ring, the firmware's
// log, the library's own list), the firmware log and its mapping to event records, the event
// texts and the event-log commands TL_GET_EVENT_SEQUENCE_INFO, TL_GET_EVENT_DETAILS and TL_CLEAR_EVENT_LOG.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tarnlib/library.h"
#include "tarnlib/tarnlib.h"
#include "wire/mpi/event_messages.h"
#include "wire/vki/vx_evt.h"

namespace tarnlib {

// Little-endian fields of raw event bytes.
inline uint16_t eventU16(const uint8_t *p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline uint32_t eventU32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A sorted, wrap-aware snapshot of one event source.
class CCircularQueue {
 public:
  enum BufferType : uint8_t { kDriverEvents = 0, kFirmwareLog = 1, kLibraryEvents = 2 };

  // Copies maxEvents elements of the type's size from data; any other type, or no events,
  // gives an empty queue.
  CCircularQueue(uint8_t type, const uint8_t *data, uint16_t maxEvents);

  static uint32_t elementSize(uint8_t type);
  uint16_t count() const { return m_count; }
  uint8_t type() const { return m_type; }
  uint64_t seqWrap() const { return m_seqWrap; }
  uint32_t seqAt(int16_t index) const { return m_seqQueue[static_cast<size_t>(index)]; }
  // The element at an index; null outside 0 .. count - 1.
  const uint8_t *element(int16_t index) const;

  int16_t GetNewestElementIndex() const;
  int16_t GetOldestElementIndex() const;
  int16_t GetElementIndex(uint32_t seqNum) const;

 private:
  uint8_t m_type;
  uint64_t m_seqWrap;
  uint16_t m_count = 0;
  std::vector<uint32_t> m_seqQueue;
  std::vector<uint8_t> m_evtDataQueue;
};

// The number of elements from the reader's next sequence number to the newest; moves next to
// the oldest element (and rebuilds the controller's drive cache) when the reader's last element
// was overwritten.
template <typename Copy> uint16_t GetQueueCount(const CCircularQueue &queue, uint32_t *next, uint32_t ctrlId);

// What a mapping reads and how many records it may write (count out).
struct TL_EVT_MAP_CONTEXT_S {
  const CCircularQueue *queue;
  uint32_t ctrlId;
  uint16_t locale;
  int8_t eventClass;
  uint32_t seqNum;
  uint32_t count;
};

// Runs fn (answering a status) under a controller's mutex: TL_ERR_INVALID_CTRL for an unknown
// controller, a failed acquisition's status, else fn's status, or the release's when fn
// succeeded.
template <typename Copy, typename Fn> TL_STATUS withCtrlMutex(uint32_t ctrlId, Fn fn) {
  CTLController *ctrl = GetCtrl<Copy>(ctrlId);
  if (ctrl == nullptr) return TL_ERR_INVALID_CTRL;
  TL_STATUS status = TLAcquireMutex<Copy>(&ctrl->mutex);
  if (status != TL_SUCCESS) return status;
  const TL_STATUS done = fn();
  status = TLReleaseMutex<Copy>(&ctrl->mutex);
  return done != TL_SUCCESS ? done : status;
}

// Rebuilds a controller's drive cache under its mutex and waits while a rebuild was cut short.
template <typename Copy> void RebuildCacheAndWait(uint32_t ctrlId);

// --- The driver's event ring ---
inline constexpr uint16_t TL_DEFAULT_DRIVER_EVENTS = 200;
// The most ring entries the library reads at a time, whatever the driver reports.
inline constexpr uint16_t TL_MOST_DRIVER_EVENTS = 4096;
// The capacity of the driver's ring as the library last learnt it (0 before any registration).
template <typename Copy> uint16_t maxDriverEvents();
template <typename Copy> void setMaxDriverEvents(uint16_t entries);
// Driver functions 10 and 11: the ring's capacity and recorded types, and the types to record.
template <typename Copy> TL_STATUS GetEventQuery(uint32_t ctrlId, MPI_DRIVER_EVENT_QUERY *query);
template <typename Copy> TL_STATUS EnableEvent(uint32_t ctrlId, const uint32_t types[4]);
// The ring (driver function 12) into a zeroed buffer of size / 200 entries.
template <typename Copy> TL_STATUS GetEventsPage(uint32_t ctrlId, uint8_t *buffer, uint32_t size);
template <typename Copy> TL_STATUS GetDriverEventsWithMutex(uint32_t ctrlId, uint8_t *buffer, uint32_t size);
// The records n driver events from the reader's sequence number give at most (a topology
// change list gives one per entry).
uint32_t driverRecordCount(const CCircularQueue &queue, uint32_t seqNum, uint16_t n);
template <typename Copy> void MapDriverEvents(TL_EVT_MAP_CONTEXT_S *context, VX_EVT_DETAIL *records);
template <typename Copy>
TL_STATUS MapDriverEventsWithMutex(uint32_t ctrlId, TL_EVT_MAP_CONTEXT_S *context, VX_EVT_DETAIL *records);
// The event types the copy has the driver record.
template <typename Copy> void LibraryEventTypes(uint32_t types[4]);
// Forget the sequence numbers of the last rebuilds of driver events and of firmware-log entries
// (the library starts again).
template <typename Copy> void ResetDriverEventMapping();
template <typename Copy> void ResetFirmwareLogMapping();

// The first steps of a mapping: the capacity taken from the context (whose count is then 0),
// the index of the first entry and the entries to walk (an overflow moves the reader to the
// oldest one); the controller, null (logged) when it is unknown.
struct TL_EVT_MAP_START_S {
  uint32_t capacity;
  int16_t idx;
  uint16_t n;
};
template <typename Copy> CTLController *beginMapping(TL_EVT_MAP_CONTEXT_S *context, TL_EVT_MAP_START_S *start);

// The firmware log page 0 (grown to the page's size) and the reads of it.
template <typename Copy> TL_STATUS GetLogPage0(uint32_t ctrlId, std::vector<uint8_t> *page);
template <typename Copy> TL_STATUS GetFirmwareLogWithMutex(uint32_t ctrlId, std::vector<uint8_t> *page);
// The entries of a log page: its count bounded by the bytes read.
uint16_t logEntryCount(const std::vector<uint8_t> &page);

template <typename Copy> void MapFirmwareLog(TL_EVT_MAP_CONTEXT_S *context, VX_EVT_DETAIL *records);
template <typename Copy>
TL_STATUS MapFirmwareLogWithMutex(uint32_t ctrlId, TL_EVT_MAP_CONTEXT_S *context, VX_EVT_DETAIL *records);
template <typename Copy> void FillDeviceAddress(uint32_t ctrlId, const uint8_t address[4], VX_EVT_DETAIL *record);

// Time: local seconds since 2000-01-01, the local time of a UTC time, and a log time stamp.
uint32_t GetCurrentFwTimeStamp();
uint64_t getLocalTime(uint64_t utcSeconds);
uint32_t convertLogTimeStamp(uint64_t timeStamp);

// The description of an event (text of 512 bytes, zeroed by the caller); nothing when the
// format is null, the form not handled by the copy, or argc not the form's.
template <typename Copy>
void GenerateDescStr(char *text, uint8_t form, const char *format, int argc, uint32_t arg1, uint64_t arg2,
                     uint64_t arg3, uint64_t arg4);
inline constexpr uint32_t TL_DESC_TEXT_SIZE = 512;

// The event-log commands.
template <typename Copy> TL_STATUS GetEventSequenceInfoFunc(uint32_t ctrlId, void *info);
template <typename Copy>
TL_STATUS GetEventDetailsFunc(uint32_t ctrlId, uint32_t seqNum, uint32_t dataSize, uint32_t mask, void *list);
template <typename Copy> TL_STATUS ClearLogPage0(uint32_t ctrlId);
template <typename Copy> TL_STATUS GetEventSequenceInfo(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS GetEventDetails(TL_LIB_CMD_PARAM_S *plcp);
template <typename Copy> TL_STATUS ClearEventLog(TL_LIB_CMD_PARAM_S *plcp);

} // namespace tarnlib
