// The newest events (a walk backwards in batches), the consistency-check inconsistencies of
// chosen virtual drives, and the collecting of every selected record into one list that the
// latter and the media-error export share.
#include <cstring>
#include <new>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/events/sw_evt_cp.h"
#include "commands/events/sw_evt_support.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/status.h"
#include "model/adapter.h"
#include "model/raid_element.h"
#include "model/raid_manager.h"
#include "model/vd_id.h"
#include "model/virtual_disk.h"

namespace {

using sw_evt::ListingFile;

constexpr uint32_t kMsgRmInstance = 0x30021;
constexpr uint32_t kMsgNoAdapter = 0x30023;
constexpr uint32_t kMsgNoMemory = 0x00014;
constexpr uint32_t kMsgFailedOperation = 0x36017;
constexpr uint32_t kMsgNothingLogged = 0x34041;
constexpr uint32_t kMsgAdapterHeading = 0x00012;
constexpr uint32_t kMsgNoCcErrors = 0x36202;
// The key value that selects every virtual drive.
constexpr int32_t kAllVirtualDrives = TOKEN_OBJ_ALL;

// One record on the console or into the open file: 0, or -1 when the file write failed.
int32_t printOne(const VX_EVT_DETAIL &record, FileHandle *file) {
  // Only a file write can fail here. The console branch answers 0 whatever printEventDetail does,
  // so callers can test one result for both outputs.
  if (file != nullptr) return SwEvtCp::printEventDetailToFile(record, file);
  SwEvtCp::printEventDetail(record);
  return 0;
}

} // namespace

// Both ends are counted. With oldest 100 and newest 250, a start of 50 is raised to 100 and gives
// 151; a start of 251 lies past the newest record and gives 0 instead of wrapping below zero.
uint32_t SwEvtCp::eventsInRange(const VX_EVT_LOG_INFO &log, uint32_t start) {
  const uint32_t from = start < log.oldestSeqNum ? log.oldestSeqNum : start;
  return log.newestSeqNum >= from ? log.newestSeqNum - from + 1 : 0;
}

uint32_t SwEvtCp::readBatch(Adapter *adapter, uint32_t start, uint32_t filter, EventList &batch) {
  // The request below names a full batch as its length, so a smaller or missing buffer is refused
  // before the memset and the reply could run past its end.
  if (batch.bytes == nullptr || batch.size < VX_EVT_BATCH_SIZE) return kStatusFailure;
  // The same buffer serves one batch after another. Clearing it keeps the count and records of the
  // previous batch from being read as part of a shorter reply.
  std::memset(batch.bytes.get(), 0, VX_EVT_BATCH_SIZE);
  return adapter->getEventList(start, batch.bytes.get(), VX_EVT_BATCH_SIZE, filter);
}

int32_t SwEvtCp::listingStart(CpController *controller, RaidManager **manager, Adapter **adapter,
                              VX_EVT_LOG_INFO *log) {
  *adapter = adapterOf(controller, manager);
  // The manager is tested before the adapter so that a missing manager gets its own message;
  // adapterOf answers null for the adapter in both cases.
  if (*manager == nullptr) {
    printCtMessage(kMsgRmInstance, static_cast<int>(ctrlNum));
    return kStatusSignedFailure;
  }
  if (*adapter == nullptr) {
    printCtMessage(kMsgNoAdapter, static_cast<int>(ctrlNum));
    return kStatusSignedFailure;
  }
  // The information is copied into the caller's own structure at the end, so the listings work on
  // one fixed set of sequence numbers and do not hold this pointer.
  VX_EVT_LOG_INFO *info = nullptr;
  const uint32_t status = (*adapter)->getEventLogInfo(&info);
  if (status != 0) return static_cast<int32_t>(status);
  if (info == nullptr) return kStatusSignedFailure;
  *log = *info;
  return 0;
}

// Asks for the records in batches and packs them behind a single header. The caller's list is
// emptied first and filled only at the end, so after a failure it holds nothing rather than a
// partial result.
int32_t SwEvtCp::collectEvents(Adapter *adapter, uint32_t first, uint32_t filter, uint32_t count,
                               EventList &list) {
  list.bytes.reset();
  list.size = 0;
  if (adapter == nullptr) return kStatusSignedFailure;
  const uint32_t wanted = count < kMaxCollected ? count : kMaxCollected;
  // The multiplication is done in size_t, and the clamp above bounds it, so the allocation has
  // room for every record the loop can copy.
  const size_t size = VX_EVT_LIST_HEADER_SIZE + size_t{wanted} * VX_EVT_DETAIL_SIZE;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size]);
  std::unique_ptr<uint8_t[]> batch(new (std::nothrow) uint8_t[VX_EVT_BATCH_SIZE]);
  if (bytes == nullptr || batch == nullptr) {
    printCtMessage(kMsgNoMemory, "getting events");
    return kStatusSignedFailure;
  }
  std::memset(bytes.get(), 0, VX_EVT_LIST_HEADER_SIZE);
  uint32_t held = 0;
  uint32_t remaining = wanted;
  uint32_t start = first;
  while (remaining > 0) {
    // A wanted count of 300 is requested as 128, 128 and 44 records.
    const uint32_t n = remaining < VX_EVT_BATCH ? remaining : VX_EVT_BATCH;
    const uint32_t length = VX_EVT_LIST_HEADER_SIZE + n * VX_EVT_DETAIL_SIZE;
    std::memset(batch.get(), 0, length);
    const uint32_t status = adapter->getEventList(start, batch.get(), length, filter);
    if (status != 0) return static_cast<int32_t>(status);
    uint32_t answered = 0;
    std::memcpy(&answered, batch.get(), sizeof answered);
    // Never more than asked for, which is all the reply has room for.
    const uint32_t c = answered < n ? answered : n;
    // An empty reply means nothing more matches the filter. It ends the collecting without an
    // error, and what is held so far becomes the list.
    if (c == 0) break;
    std::memcpy(bytes.get() + VX_EVT_LIST_HEADER_SIZE + size_t{held} * VX_EVT_DETAIL_SIZE,
                batch.get() + VX_EVT_LIST_HEADER_SIZE, size_t{c} * VX_EVT_DETAIL_SIZE);
    held += c;
    // This falls by the number asked for, not the number received, so the loop ends after a fixed
    // number of requests even when replies are short. As c is at most n, held cannot pass wanted
    // and the copy above stays inside the buffer.
    remaining -= n;
    const VX_EVT_DETAIL *last = reinterpret_cast<const VX_EVT_DETAIL *>(
        batch.get() + VX_EVT_LIST_HEADER_SIZE + size_t{c - 1} * VX_EVT_DETAIL_SIZE);
    // The filter can leave gaps in the sequence numbers, so the next request goes on after the
    // last record received and not at start plus the batch size.
    start = last->seqNum + 1;
  }
  // The header gets the number really held, which may be below the number the buffer was sized
  // for; readers of the list go by this count.
  std::memcpy(bytes.get(), &held, sizeof held);
  list.bytes = std::move(bytes);
  list.size = size;
  return 0;
}

// Prints newest first: it begins with the batch that ends at the newest record, prints each batch
// from its last record to its first, and steps back until enough records are printed or the oldest
// is reached.
int32_t SwEvtCp::handleGetLatestSuboption(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SwEvtCp::handleGetLatestSuboption");
  const KeyValueList options(*command);
  KeyValue *latest = options.findKey(TOKEN_LATEST, 0);
  // Without the key the wanted number is 0, so the loop below does not run and no record is
  // printed.
  const uint32_t wanted = latest != nullptr ? static_cast<uint32_t>(latest->getIntValue()) : 0;
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  VX_EVT_LOG_INFO log = {};
  if (const int32_t started = listingStart(controller, &manager, &adapter, &log)) return started;

  ListingFile file;
  KeyValue *path = options.findKey(TOKEN_FILEPATH, 0);
  if (path != nullptr && !path->getValue().empty() && !file.open(path->getValue())) return kStatusSignedFailure;
  EventList batch;
  if (!batch.allocate(VX_EVT_BATCH_SIZE)) {
    printCtMessage(kMsgNoMemory, "getting events");
    return kStatusSignedFailure;
  }
  // The request itself does not carry the command's class filter. That is applied to each record
  // by passesClassFilter, so total can be higher than the number of records that end up printed.
  const uint32_t filter = vxEventFilter(VX_EVT_LOCALE_ALL, VX_EVT_CLASS_DEBUG);
  uint32_t total = 0;
  const uint32_t countStatus = adapter->getEventCnt(&total, log.oldestSeqNum, filter);
  if (!sw_evt::countSucceeded(countStatus)) return kStatusSignedFailure;

  // With more than one batch in the log, the first one ends exactly at the newest record: newest
  // 1000 gives a start of 873, and 873 to 1000 are 128 records.
  uint32_t start = total <= VX_EVT_BATCH ? log.oldestSeqNum : log.newestSeqNum - (VX_EVT_BATCH - 1);
  uint32_t printed = 0;
  bool limited = false;
  uint32_t limit = 0;
  uint32_t status = 0;
  while (printed < wanted && printed < total && start >= log.oldestSeqNum &&
         start <= log.newestSeqNum) {
    status = readBatch(adapter, start, filter, batch);
    if (status != 0) break;
    uint32_t counted = batch.count();
    if (limited && limit < counted) counted = limit;
    // The index counts down from one past the record, because an unsigned i could not go below
    // zero to end the loop. Records that fail the class filter do not count towards wanted.
    for (uint32_t i = counted; i > 0 && printed < wanted; --i) {
      const VX_EVT_DETAIL &record = *batch.record(i - 1);
      if (!passesClassFilter(options, record)) continue;
      if (printOne(record, file.handle) != 0) return kStatusSignedFailure;
      ++printed;
    }
    const uint32_t firstSeq = counted > 0 ? batch.record(0)->seqNum : log.oldestSeqNum;
    // The batch from the oldest is the last one, as is a short one.
    if (counted < VX_EVT_BATCH || firstSeq == log.oldestSeqNum || limited) break;
    uint32_t next;
    // Less than a full batch is left below this one. With oldest 100 and a batch that began at
    // 173, the next request starts at 100 and would answer 100 to 227, so the limit of 73 keeps
    // just 100 to 172 and no record is printed twice.
    if (firstSeq < log.oldestSeqNum + VX_EVT_BATCH) {
      limited = true;
      limit = start - log.oldestSeqNum;
      next = log.oldestSeqNum;
    } else {
      // The next batch ends right before this one: after a first record of 500 it starts at 372
      // and runs to 499.
      next = firstSeq - VX_EVT_BATCH;
    }
    // The walk only goes backwards.
    if (next >= start) break;
    start = next;
  }
  // The status of the last batch read is handed on, so a request that fails midway is not reported
  // as success although earlier records were printed.
  return file.settle(static_cast<int32_t>(status));
}

int32_t SwEvtCp::handleGetCCInconSuboption(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SwEvtCp::handleGetCCInconSuboption");
  const KeyValueList options(*command);
  RaidManager *manager = nullptr;
  Adapter *adapter = nullptr;
  VX_EVT_LOG_INFO log = {};
  if (const int32_t started = listingStart(controller, &manager, &adapter, &log)) return started;

  uint8_t vdCount = 0;
  if (manager->getVdCount(&vdCount) != 0) {
    printCtMessage(kMsgFailedOperation, static_cast<int>(ctrlNum), "VD count");
    return kStatusSignedFailure;
  }
  const uint32_t given = static_cast<uint32_t>(options.countKey(TOKEN_OBJ_VD));
  KeyValue *firstValue = options.findKey(TOKEN_OBJ_VD, 0);
  // Only the first value is tested for the key that means all drives; the number of rounds then
  // comes from the manager and not from the command.
  const bool all = firstValue != nullptr && firstValue->getIntValue() == kAllVirtualDrives;
  const uint32_t selection = all ? vdCount : given;

  const uint32_t filter = vxEventFilter(VX_EVT_LOCALE_LD, VX_EVT_CLASS_INFO);
  uint32_t count = 0;
  const uint32_t countStatus = adapter->getEventCnt(&count, log.bootSeqNum, filter);
  if (!sw_evt::countSucceeded(countStatus)) return static_cast<int32_t>(countStatus);
  // With nothing logged since boot the message goes to the console even when a file is named,
  // since the file is opened further down.
  if (count == 0) {
    printCtMessage(kMsgNothingLogged, static_cast<int>(ctrlNum), "VD");
    return 0;
  }
  // The firmware's count is capped by what the log can hold from the boot record on. With boot at
  // 900 and newest at 1000, a count of 500 is cut to 101.
  const uint32_t inRange = eventsInRange(log, log.bootSeqNum);
  EventList events;
  const int32_t collected =
      collectEvents(adapter, log.bootSeqNum, filter, count < inRange ? count : inRange, events);
  if (collected != 0) return collected;

  ArrayList<VirtualDisk *> *vds = nullptr;
  if (manager->getVdList(&vds) != 0 || vds == nullptr) return kStatusSignedFailure;
  manager->sortVdList(vds);

  ListingFile file;
  KeyValue *path = options.findKey(TOKEN_FILEPATH, 0);
  if (path != nullptr && !path->getValue().empty()) file.open(path->getValue());
  auto say = [&](uint32_t id, int value) {
    if (file.handle != nullptr) return fprintCtMessage(file.handle, id, value);
    printCtMessage(id, value);
    return 0;
  };
  if (say(kMsgAdapterHeading, ctrlNum) != 0) return kStatusSignedFailure;

  bool printedAny = false;
  for (uint32_t i = 0; i < selection; ++i) {
    uint32_t target = 0;
    if (all) {
      // The drive count and the drive list come from separate calls, so the list's own size ends
      // the loop should it be the shorter.
      if (i >= vds->getCount()) break;
      const VdId *id = dynamic_cast<const VdId *>(vds->get(static_cast<uint16_t>(i))->getId());
      if (id == nullptr) continue;
      target = id->getValue();
    } else {
      KeyValue *value = options.findKey(TOKEN_OBJ_VD, i);
      if (value == nullptr) continue;
      target = static_cast<uint32_t>(value->getIntValue());
      // The range test has to come before the cast to one byte, as 256 would turn into target 0
      // and list another drive. Numbers not in use are passed over without a message.
      if (target > 0xFF || !manager->isTargetIdUsed(static_cast<uint8_t>(target), 0)) continue;
    }
    bool listed = false;
    for (uint16_t v = 0; v < vds->getCount() && !listed; ++v) {
      const VdId *id = dynamic_cast<const VdId *>(vds->get(v)->getId());
      listed = id != nullptr && id->getValue() == target;
    }
    if (!listed) continue;
    // The whole event list is scanned once per chosen drive, so the output is grouped by drive in
    // the order chosen and follows the collected order within each.
    for (uint32_t e = 0; e < events.count(); ++e) {
      const VX_EVT_DETAIL &record = *events.record(e);
      // The argument form is checked along with the code because the strip's drive number is at
      // kStripLd only in that form.
      if (record.code != VX_EVT_CODE_CC_INCONSISTENCY ||
          record.argType != vx_evt_args::VX_EVT_ARGS_LD_STRIP) {
        continue;
      }
      if (sw_evt::u16At(record, vx_evt::kStripLd) != target) continue;
      if (printOne(record, file.handle) != 0) return kStatusSignedFailure;
      printedAny = true;
    }
  }
  // One message covers the whole selection; a single drive without inconsistencies is not
  // mentioned when another had some.
  if (!printedAny) {
    if (file.handle != nullptr) {
      if (fprintCtMessage(file.handle, kMsgNoCcErrors) != 0) return kStatusSignedFailure;
    } else {
      printCtMessage(kMsgNoCcErrors);
    }
  }
  return file.settle(0);
}
