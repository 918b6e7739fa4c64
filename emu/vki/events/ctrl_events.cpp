// The event-log requests: the sequence numbers, the count and the list of the records a filter
// selects from a sequence number on, and the clear (emu/vki/events/event_log.h holds the log).
//
//   VX_DCMD_CTRL_EVENT_GET_INFO  VX_EVT_LOG_INFO (20 bytes)
//   VX_DCMD_CTRL_EVENT_COUNT     mailbox word 0 first sequence number, word 1 filter; u32 count
//   VX_DCMD_CTRL_EVENT_GET       the same mailbox; VX_EVT_LIST: count, then as many selected
//                                records as whole fit the data length (at least 264 bytes, else
//                                kFwInvalidArguments)
//   VX_DCMD_CTRL_EVENT_CLEAR     no data; "clear" becomes newest + 1, then the "cleared" event
//                                follows
#include <cstdint>

#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/events/event_log.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_evt.h"

namespace emu {

namespace {

uint8_t getEventLogInfo(DcmdExchange &x) {
  const EventCounters c = eventCounters(x.controller);
  VX_EVT_LOG_INFO record = {};
  record.newestSeqNum = c.newest;
  record.oldestSeqNum = c.oldest;
  record.clearSeqNum = c.clear;
  record.shutdownSeqNum = c.shutdown;
  record.bootSeqNum = c.boot;
  return x.reply(&record, sizeof record);
}

bool selected(const EventEntry &e, uint32_t filter) {
  return vxEventSelected(e.locale, e.eventClass, filter);
}

uint8_t countEvents(DcmdExchange &x) {
  const uint32_t from = x.mailbox.u32(0);
  const uint32_t filter = x.mailbox.u32(4);
  uint32_t count = 0;
  EventLogReader(x.controller).forEach(
      from,
      [&](const EventEntry &e) {
        if (selected(e, filter)) ++count;
        return true;
      },
      true);
  return x.reply(&count, sizeof count);
}

uint8_t getEvents(DcmdExchange &x) {
  if (x.data.size() < VX_EVT_LIST_MIN_SIZE) return kFwInvalidArguments;
  const uint32_t from = x.mailbox.u32(0);
  const uint32_t filter = x.mailbox.u32(4);
  const size_t room = (x.data.size() - VX_EVT_LIST_HEADER_SIZE) / VX_EVT_DETAIL_SIZE;
  x.data.fill(0, x.data.size(), 0);
  uint32_t count = 0;
  EventLogReader(x.controller).forEach(from, [&](const EventEntry &e) {
    if (!selected(e, filter)) return true;
    uint8_t record[VX_EVT_DETAIL_SIZE];
    eventRecord(e, record);
    x.data.putBytes(VX_EVT_LIST_HEADER_SIZE + size_t{count} * VX_EVT_DETAIL_SIZE, record,
                    sizeof record);
    ++count;
    return count < room;
  });
  x.data.put32(0, count);
  return 0;
}

uint8_t clearEvents(DcmdExchange &x) {
  clearEventLog(x.machine, x.controller);
  x.setChanged();
  return 0;
}

const DcmdRegistration infoRegistration(VX_DCMD_CTRL_EVENT_GET_INFO, getEventLogInfo);
const DcmdRegistration countRegistration(VX_DCMD_CTRL_EVENT_COUNT, countEvents);
const DcmdRegistration listRegistration(VX_DCMD_CTRL_EVENT_GET, getEvents);
const DcmdRegistration clearRegistration(VX_DCMD_CTRL_EVENT_CLEAR, clearEvents);

} // namespace

} // namespace emu
