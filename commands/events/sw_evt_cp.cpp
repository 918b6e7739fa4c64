/*
 * Runs the commands on a controller's event log: deleting its events, showing its sequence
 * numbers, exporting media-error events, and listing events to the output or a file. process()
 * resets the fields of the last run, then chooses one of these ways by the command's token and
 * options. A handler returns a status, which its caller turns into a result row; the row goes into
 * the response on success and into the detailed status on failure, before handleOuput is called.
 * The type listing reads the log in batches through an EventList and moves on by the last record's
 * sequence number.
 */
#include "commands/events/sw_evt_cp.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "access/controller.h"
#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/kit/processor_kit.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/output_mode.h"
#include "dispatch/cp_controller.h"
#include "commands/events/sw_evt_support.h"
#include "dispatch/processor_sets.h"
#include "model/adapter.h"
#include "model/raid_manager.h"

KORB_REGISTER_SUB_PROCESSOR(CP_SET_RAID, SwEvtCp);

namespace {

using sw_evt::ListingFile;

// The command's result when the media-error export fails.

std::string upperCased(const std::string &text) {
  std::string word = text;
  // toupper is defined only for unsigned char values and EOF; a plain char above 127 may be
  // negative, hence the inner cast.
  for (char &c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

std::string filePathOf(const KeyValueList &options) {
  KeyValue *path = options.findKey(TOKEN_FILEPATH, 0);
  return path != nullptr ? path->getValue() : std::string();
}

} // namespace

bool EventList::allocate(size_t bytesWanted) {
  // A lack of memory becomes a false return instead of an exception, and size is then 0 so that
  // count() finds no records. The bytes are not cleared: count() means something only after a
  // reply has been read into them.
  bytes.reset(new (std::nothrow) uint8_t[bytesWanted]);
  size = bytes != nullptr ? bytesWanted : 0;
  return bytes != nullptr;
}

// Takes the number in the reply's first four bytes, cut to the whole records the buffer can hold:
// a reply that says 300 in a buffer with room for 256 counts as 256. A loop up to this count
// therefore keeps record() within the buffer.
uint32_t EventList::count() const {
  if (bytes == nullptr || size < VX_EVT_LIST_HEADER_SIZE) return 0;
  uint32_t n = 0;
  std::memcpy(&n, bytes.get(), sizeof n);
  const size_t held = (size - VX_EVT_LIST_HEADER_SIZE) / VX_EVT_DETAIL_SIZE;
  return n < held ? n : static_cast<uint32_t>(held);
}

// The index is not checked and must be below count(). The pointer leads into the batch itself, so
// it must not be kept once the buffer is refilled or replaced.
const VX_EVT_DETAIL *EventList::record(uint32_t index) const {
  return reinterpret_cast<const VX_EVT_DETAIL *>(bytes.get() + VX_EVT_LIST_HEADER_SIZE +
                                                 size_t{index} * VX_EVT_DETAIL_SIZE);
}

SwEvtCp::SwEvtCp(uint16_t) {}

SwEvtCp::~SwEvtCp() {}

bool SwEvtCp::readsNoSnapshot(CmdObject *command) {
  if (command == nullptr) return false;
  const KeyValueList options(*command);
  for (uint32_t i = 0; i < options.size(); ++i) {
    KeyValue *item = options.itemAt(i);
    if (item != nullptr && item->getKey() == TOKEN_RAID_TYPE &&
        upperCased(item->getValue()) == "CCINCON") {
      return false;
    }
  }
  return true;
}

// The adapter is asked for only when the session has found the controller. The callers here treat
// a null adapter as failure; manager may be null when it is not wanted.
Adapter *SwEvtCp::adapterOf(CpController *controller, RaidManager **manager) {
  kit::Session session;
  if (session.find(controller)) session.askAdapter();
  if (manager != nullptr) *manager = session.manager;
  return session.adapter;
}

// value has two uses: the row's "Value" when status is 0, the error text beside the status
// otherwise. Callers therefore choose it by the same status they pass.
void SwEvtCp::addResultRow(uint8_t ctrl, uint32_t status, const std::string &method,
                           const std::string &value, json::Object &row) {
  kit::ResultRow r(row);
  r.ctrl(ctrl).status(status == 0).text("Method", method);
  if (status == 0) {
    r.text("Value", value);
  } else {
    r.failure(value, status);
  }
}

// Class options add up, and each matches its own class exactly, not those above it: with warning
// and fatal given, a critical event is dropped. A filter that names none of the four classes lets
// every record through, as does no filter.
bool SwEvtCp::passesClassFilter(const KeyValueList &options, const VX_EVT_DETAIL &record) {
  if (options.countKey(TOKEN_FILTER) == 0) return true;
  static const struct {
    uint32_t key;
    int8_t eventClass;
  } kClasses[] = {{TOKEN_PRINFO, VX_EVT_CLASS_INFO},
                  {TOKEN_EVENT_WARNING, VX_EVT_CLASS_WARNING},
                  {TOKEN_EVENT_CRITICAL, VX_EVT_CLASS_CRITICAL},
                  {TOKEN_EVENT_FATAL, VX_EVT_CLASS_FATAL}};
  bool any = false;
  for (const auto &c : kClasses) {
    if (options.countKey(c.key) == 0) continue;
    any = true;
    if (record.eventClass == c.eventClass) return true;
  }
  return !any;
}

// The listings of "show events", by their type word: the response member each adds before it
// runs, and its result row's method, value and error text. The four type words are the type
// listing with their codes; the others have handlers of their own.
struct EventListing {
  const char *word;
  // Non-zero selects handleSuboption with this code. With 0, runListing calls run without testing
  // it, so such a row must have a handler.
  uint32_t type;
  int32_t (SwEvtCp::*run)(CpController *controller, CmdObject *command);
  const char *member;
  const char *text;  // the member's text; null: the number of events asked for
  const char *method;
  const char *success;
  const char *failure;
};

namespace {

// The words must be in upper case, since process() upper-cases the typed word before it is
// compared.
const EventListing kListings[] = {
    {"SINCEREBOOT", 1, nullptr, "Events", "SINCEREBOOT", "handleSuboption", "Events", "handleSuboption failed"},
    {"SINCESHUTDOWN", 2, nullptr, "Events", "SINCESHUTDOWN", "handleSuboption", "Events", "handleSuboption failed"},
    {"INCLUDEDELETED", 3, nullptr, "Events", "INCLUDEDELETED", "handleSuboption", "Events",
     "handleSuboption failed"},
    {"GETEVENTS", 4, nullptr, "Events", "GETEVENTS", "handleSuboption", "Events", "handleSuboption failed"},
    {"LATEST", 0, &SwEvtCp::handleGetLatestSuboption, "Latest Event:", nullptr, "GetLatest", "Latest Event",
     "Latest failed"},
    {"CCINCON", 0, &SwEvtCp::handleGetCCInconSuboption, "CCINCON:", "Event with Included VDs", "GetCCIncon",
     "CCINCON", "handleGetCCInconSuboption failed"},
};

// Gives null for a word not in the table; runListing then adds no row and ends with 0.
const EventListing *listingOf(const std::string &word) {
  for (const EventListing &listing : kListings) {
    if (word == listing.word) return &listing;
  }
  return nullptr;
}

// The media-error export's error text by its status.
const char *pdFailEventsFailure(int32_t status) {
  return status == -4   ? "SasAddress present in the file is different"
         : status == -3 ? "Error in the SeqNum input"
         : status == -2 ? "File read Error"
                        : "GetEventLog failed";
}

} // namespace

int32_t SwEvtCp::process(CpController *controller, CmdObject *command) {
  appLog(AppLogLevel::INFO, "Entering SwEvtCp::process");
  // Reset before anything can return, so that an option missing from this command does not inherit
  // the value of an earlier run.
  lastOneDay = 0;
  lastSeqNum = kNoSeqNum;
  csvHeaderPending = 1;
  sasLineFound = 0;
  controllerSasAddress = 0;
  setCtrlIndex(controller);
  ctrlNum = getCtrlId();
  if (command == nullptr) return handleOuput(-1, std::string());
  appLog(AppLogLevel::INFO, "SwEvtCp::process operation=%d", static_cast<int>(command->getTokenId()));
  const KeyValueList options(*command);
  json::Object row;
  if (command->getTokenId() == TOKEN_DELETE) {
    const int32_t status = handleDeleteSuboption(controller, command);
    addResultRow(ctrlNum, static_cast<uint32_t>(status), "DeleteEvents",
                 status == 0 ? "Events" : "Delete Events failed", row);
    return outputAtOnce(status, row);
  }
  // A show command without a type option thus lists from the last log clear on.
  std::string typeWord = "GETEVENTS";
  uint64_t latest = 0;
  const bool show = command->getTokenId() == TOKEN_SHOW;
  for (uint32_t i = 0; show && i < options.size(); ++i) {
    KeyValue *item = options.itemAt(i);
    if (item == nullptr) continue;
    // The log information and the media-error export run at once; later options are ignored.
    if (item->getKey() == TOKEN_EVENTLOG_INFO) {
      const int32_t status = handleGetEventLogSuboption(controller, command);
      addResultRow(ctrlNum, static_cast<uint32_t>(status), "EventLogInfo",
                   status == 0 ? "Events" : "GetEventLog failed", row);
      return outputAtOnce(status, row);
    }
    if (item->getKey() == TOKEN_PDFAILEVENTS) return runPdFailEvents(controller, command, options);
    if (item->getKey() == TOKEN_RAID_TYPE) typeWord = upperCased(item->getValue());
    // Going through 32 bits keeps a negative number from being widened with its sign: -1 becomes
    // 4294967295.
    if (item->getKey() == TOKEN_LATEST) latest = static_cast<uint32_t>(item->getIntValue());
  }
  return runListing(controller, command, show ? listingOf(typeWord) : nullptr, show, latest);
}

// handleOuput is told only 0 or 1, while the caller gets the exact status back. The detailed
// status is replaced on success too, by an empty array.
int32_t SwEvtCp::outputAtOnce(int32_t status, const json::Object &row) {
  json::Array successRows;
  json::Array failureRows;
  (status == 0 ? successRows : failureRows).Insert(json::UnknownElement(row));
  *detailedStatus = failureRows;
  if (!successRows.Empty()) (*responseData)["Controller Properties"] = successRows;
  handleOuput(status != 0 ? 1 : 0, std::string());
  return status;
}

int32_t SwEvtCp::runPdFailEvents(CpController *controller, CmdObject *command, const KeyValueList &options) {
  // The handler takes only the controller and the command, so the options read here are left in
  // fields before it is called.
  if (options.countKey(TOKEN_LASTONEDAY) > 0) lastOneDay = 1;
  if (KeyValue *seq = options.findKey(TOKEN_LASTSEQNUM, 0)) {
    lastSeqNum = static_cast<uint32_t>(seq->getIntValue());
  }
  const int32_t status = handleGetPDFailEventLogSuboption(controller, command);
  json::Object row;
  addResultRow(ctrlNum, static_cast<uint32_t>(status), "PDEventLog", status == 0 ? "Events" : pdFailEventsFailure(status),
               row);
  outputAtOnce(status, row);
  // The exact status survives only in the row: -3 shows as "Error in the SeqNum input", but the
  // command returns kStatusEventExportFailed as for any other failure of the export.
  return status == 0 ? 0 : kStatusEventExportFailed;
}

int32_t SwEvtCp::runListing(CpController *controller, CmdObject *command, const EventListing *listing, bool show,
                            uint64_t latest) {
  // Every show command prints text, whatever output it asked for.
  if (show) setOutputMode(OUTPUT_MODE_TEXT);
  json::Array successRows;
  json::Array failureRows;
  int32_t status = 0;
  if (listing != nullptr) {
    (*responseData)[listing->member] =
        listing->text != nullptr ? json::UnknownElement(json::String(listing->text))
                                 : json::UnknownElement(json::UInt64(latest, json::FORMAT_INTEGER));
    status = listing->type != 0 ? handleSuboption(controller, command, listing->type)
                                : (this->*listing->run)(controller, command);
    json::Object row;
    addResultRow(ctrlNum, static_cast<uint32_t>(status), listing->method,
                 status == 0 ? listing->success : listing->failure, row);
    (status == 0 ? successRows : failureRows).Insert(json::UnknownElement(row));
  }
  // A failure as the detailed status; a success with its row, printed now.
  *detailedStatus = failureRows;
  if (status != 0) {
    handleOuput(1, std::string());
    return status;
  }
  if (!successRows.Empty()) (*responseData)["Controller Properties"] = successRows;
  handleOuput(0, std::string());
  responsePrinted = true;
  return 0;
}

int32_t SwEvtCp::handleDeleteSuboption(CpController *controller, CmdObject *) {
  appLog(AppLogLevel::INFO, "Entering SwEvtCp::handleDeleteSuboption");
  Adapter *adapter = adapterOf(controller);
  if (adapter == nullptr) return kStatusSignedFailure;
  const uint32_t status = adapter->clearEventLog();
  appLog(AppLogLevel::EVERYTHING, "SwEvtCp::handleDeleteSuboption clearEventLog returned with retCode=%d",
         static_cast<int>(status));
  return static_cast<int32_t>(status);
}

int32_t SwEvtCp::handleGetEventLogSuboption(CpController *controller, CmdObject *) {
  appLog(AppLogLevel::INFO, "Entering SwEvtCp::handleGetEventLogSuboption");
  Adapter *adapter = adapterOf(controller);
  if (adapter == nullptr) return kStatusSignedFailure;
  VX_EVT_LOG_INFO *info = nullptr;
  const uint32_t status = adapter->getEventLogInfo(&info);
  if (status != 0 || info == nullptr) {
    appLog(AppLogLevel::EVERYTHING,
           "SwEvtCp::handleGetEventLogSuboption getEventLogInfo returned with retCode=%d",
           static_cast<int>(status));
    return kStatusSignedFailure;
  }
  static const char *const kNames[] = {"Newest Sequence Number", "Oldest Sequence Number",
                                       "Clear Sequence Number", "Shutdown Sequence Number",
                                       "Reboot Sequence Number"};
  // In the same order as kNames, since one index reads both.
  const uint32_t values[] = {info->newestSeqNum, info->oldestSeqNum, info->clearSeqNum,
                             info->shutdownSeqNum, info->bootSeqNum};
  for (size_t i = 0; i < 5; ++i) {
    char text[32];
    // The value 4660 comes out as "00004660" with altTerminology set and as "0x00001234" without
    // it.
    if (altTerminology) {
      std::snprintf(text, sizeof text, "%08d", static_cast<int32_t>(values[i]));
    } else {
      std::snprintf(text, sizeof text, "0x%08x", values[i]);
    }
    (*responseData)[kNames[i]] = json::String(text);
  }
  return 0;
}

int32_t SwEvtCp::handleSuboption(CpController *controller, CmdObject *command, uint32_t type) {
  appLog(AppLogLevel::INFO, "Entering SwEvtCp::handleSuboption suboption=%d", static_cast<int>(type));
  const KeyValueList options(*command);
  Adapter *adapter = adapterOf(controller);
  if (adapter == nullptr) return kStatusSignedFailure;
  VX_EVT_LOG_INFO *info = nullptr;
  const uint32_t infoStatus = adapter->getEventLogInfo(&info);
  if (infoStatus != 0 || info == nullptr) return static_cast<int32_t>(infoStatus != 0 ? infoStatus : kStatusFailure);
  const VX_EVT_LOG_INFO log = *info;

  ListingFile file;
  const std::string path = filePathOf(options);
  if (!path.empty() && !file.open(path)) return kStatusSignedFailure;

  uint32_t start = type == 1 ? log.bootSeqNum : type == 2 ? log.shutdownSeqNum
                 : type == 4 ? log.clearSeqNum : 0;
  // The log may no longer hold the wanted start: a clear at 500 with the oldest event at 900
  // starts at 900. Type 3 has no start of its own, so its 0 is raised to the oldest event.
  if (start < log.oldestSeqNum) start = log.oldestSeqNum;
  const uint32_t filter = vxEventFilter(VX_EVT_LOCALE_ALL, VX_EVT_CLASS_PROGRESS);
  EventList batch;
  if (!batch.allocate(VX_EVT_BATCH_SIZE)) return kStatusSignedFailure;

  uint32_t count = 0;
  const uint32_t countStatus = adapter->getEventCnt(&count, start, filter);
  appLog(AppLogLevel::EVERYTHING, "SwEvtCp::handleSuboption getEventCnt return with=%d evtCount=%u",
         static_cast<int>(countStatus), count);
  if (!sw_evt::countSucceeded(countStatus)) return kStatusSignedFailure;
  if (file.handle != nullptr) {
    if (fprintCtMessage(file.handle, 0x00002) != 0 ||
        fprintCtMessage(file.handle, 0x34002, static_cast<int>(ctrlNum), count) != 0) {
      return kStatusSignedFailure;
    }
  }

  uint32_t status = 0;
  uint32_t size = VX_EVT_BATCH;
  // size begins as a full batch to let the loop in, and a shorter batch ends it. It counts records
  // before the class options are applied, so dropped ones do not end the walk early. The newest
  // number was read beforehand, so events logged meanwhile cannot keep the walk going.
  while (size == VX_EVT_BATCH && start <= log.newestSeqNum) {
    status = readBatch(adapter, start, filter, batch);
    if (status != 0) break;
    size = batch.count();
    for (uint32_t i = 0; i < size; ++i) {
      const VX_EVT_DETAIL &record = *batch.record(i);
      if (!passesClassFilter(options, record)) continue;
      if (file.handle != nullptr) {
        if (printEventDetailToFile(record, file.handle) != 0) return kStatusSignedFailure;
      } else {
        printEventDetail(record);
      }
    }
    // Going on from the last record's own number allows for gaps in the numbering: a batch ending
    // at 355 leads to 356. After 4294967295 the sum wraps to 0, which the test below takes as no
    // progress.
    const uint32_t next = size > 0 ? batch.record(size - 1)->seqNum + 1 : start;
    // A reply that does not move the walk on ends it.
    if (size == 0 || next <= start) break;
    start = next;
  }
  // The status is 0 when the walk ran out of events, otherwise that of the batch that failed.
  return file.settle(static_cast<int32_t>(status));
}
