// The event log an emulated controller keeps in its "event_log": the sequence counters the
// event-log information reports, the records appended since, and the history before them.
//
//   "event_log": {"newest": 5243, "oldest": 1, "clear": 5230, "shutdown": 5198, "boot": 5199,
//                 "capacity": 8192,
//                 "entries": [{"seq": 5242, "time": 825000000, "code": 513, "class": 0,
//                              "locale": 2, "arg_type": 15, "args": "0a000102...",
//                              "text": "Drive 252:2 (device 10) changed from Rebuild to Online"},
//                             ...]}
//
// The log holds the records oldest..newest. Each entry holds what one event record carries:
// sequence number, time stamp (seconds since 2000-01-01 local time, as the controller clock
// counts), code, class (-2 debug to 4 dead), locale bits, argument form and the argument area
// (hex of its 96 bytes, trailing zeros left out), and the description. Entries are kept in
// ascending sequence order; a number of the range that no entry lists has the record the
// history generates from the number alone (generatedEvent), so a fixture states only the
// records it cares about. At most "capacity" (default 8192) records are held: past it the
// oldest go, and "oldest" moves on. A controller without "event_log", or one whose newest is
// below its oldest, has an empty log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "emu/json_access.h"
#include "emu/vki/cfg/cfg_model.h"
#include "wire/vki/vx_evt.h"

namespace emu {

inline constexpr size_t kEventArgsSize = 96;
inline constexpr size_t kEventTextSize = 128; // with its terminating zero
inline constexpr uint64_t kDefaultEventCapacity = 8192;
inline constexpr uint64_t kMaxEventCapacity = 65536;

// Classes (severity), as the records carry them.
inline constexpr int8_t kEvtClassDebug = VX_EVT_CLASS_DEBUG;
inline constexpr int8_t kEvtClassProgress = VX_EVT_CLASS_PROGRESS;
inline constexpr int8_t kEvtClassInfo = VX_EVT_CLASS_INFO;
inline constexpr int8_t kEvtClassWarning = VX_EVT_CLASS_WARNING;
inline constexpr int8_t kEvtClassCritical = VX_EVT_CLASS_CRITICAL;
inline constexpr int8_t kEvtClassFatal = VX_EVT_CLASS_FATAL;
inline constexpr int8_t kEvtClassDead = VX_EVT_CLASS_DEAD;

// Locale bits: what an event concerns.
inline constexpr uint16_t kEvtLocaleLd = 0x0001;
inline constexpr uint16_t kEvtLocalePd = 0x0002;
inline constexpr uint16_t kEvtLocaleEnclosure = 0x0004;
inline constexpr uint16_t kEvtLocaleBattery = 0x0008;
inline constexpr uint16_t kEvtLocaleSas = 0x0010;
inline constexpr uint16_t kEvtLocaleController = 0x0020;
inline constexpr uint16_t kEvtLocaleConfig = 0x0040;

// Argument forms the emulator writes.
inline constexpr uint8_t kEvtArgsNone = 0;
inline constexpr uint8_t kEvtArgsLd = 2;
inline constexpr uint8_t kEvtArgsLdState = 8;
inline constexpr uint8_t kEvtArgsPd = 10;
inline constexpr uint8_t kEvtArgsPdState = 15;
inline constexpr uint8_t kEvtArgsText = 18;
inline constexpr uint8_t kEvtArgsLdProp = 21;
inline constexpr uint8_t kEvtArgsPdSpare = 22;
inline constexpr uint8_t kEvtArgsLdStrip = 9;
inline constexpr uint8_t kEvtArgsPdLba = 12;
inline constexpr uint8_t kEvtArgsTime = 19;
inline constexpr uint8_t kEvtArgsPortPhy = 27;
inline constexpr uint8_t kEvtArgsPdMediaErrors = 51;

// The emulator's event codes (docs/emulator.md lists which change logs which). The log's own:
inline constexpr uint32_t kEvtCtrlBooted = 0x0001;
inline constexpr uint32_t kEvtCtrlShutDown = 0x0002;
inline constexpr uint32_t kEvtLogCleared = 0x0003;
inline constexpr uint32_t kEvtCtrlPropertiesChanged = 0x0101;
inline constexpr uint32_t kEvtCtrlBiosChanged = 0x0102;
inline constexpr uint32_t kEvtCtrlAutoConfigChanged = 0x0103;
inline constexpr uint32_t kEvtCtrlMuxChanged = 0x0104;
inline constexpr uint32_t kEvtCtrlFlashed = 0x0105;
inline constexpr uint32_t kEvtCtrlActivated = 0x0106;
inline constexpr uint32_t kEvtModuleFlashed = 0x0107;
inline constexpr uint32_t kEvtGasGaugeVpd = 0x0108;
inline constexpr uint32_t kEvtCpldFlashed = 0x0109;
inline constexpr uint32_t kEvtCtrlSnapdumpSettingsChanged = 0x010A;
inline constexpr uint32_t kEvtCtrlSnapdumpTaken = 0x010B;
inline constexpr uint32_t kEvtCtrlSnapdumpsDeleted = 0x010C;
inline constexpr uint32_t kEvtPdStateChange = 0x0201;
inline constexpr uint32_t kEvtPdInserted = 0x0202;
inline constexpr uint32_t kEvtPdRemoved = 0x0203;
inline constexpr uint32_t kEvtSpareCreated = 0x0204;
inline constexpr uint32_t kEvtSpareRemoved = 0x0205;
inline constexpr uint32_t kEvtMicrocodeActivated = 0x0206;
inline constexpr uint32_t kEvtMicrocodeStored = 0x0207;
inline constexpr uint32_t kEvtPdLocateStarted = 0x0208;
inline constexpr uint32_t kEvtPdLocateStopped = 0x0209;
inline constexpr uint32_t kEvtPdSpunDown = 0x020A;
inline constexpr uint32_t kEvtPdSpunUp = 0x020B;
inline constexpr uint32_t kEvtPdTaskManagement = 0x020C;
inline constexpr uint32_t kEvtPdSecurityChange = 0x0220;
inline constexpr uint32_t kEvtLdStateChange = 0x0301;
inline constexpr uint32_t kEvtLdCreated = 0x0302;
inline constexpr uint32_t kEvtLdDeleted = 0x0303;
inline constexpr uint32_t kEvtLdPropertiesChanged = 0x0304;
inline constexpr uint32_t kEvtArrayCreated = 0x0401;
inline constexpr uint32_t kEvtArrayDeleted = 0x0402;
inline constexpr uint32_t kEvtArrayResized = 0x0403;
inline constexpr uint32_t kEvtBbuPropertiesChanged = 0x0701;
inline constexpr uint32_t kEvtBbuLearnStarted = 0x0702;
inline constexpr uint32_t kEvtBbuLearnComplete = 0x0703;
// Operations: the kind's base code (see operationEvents) plus one of these.
inline constexpr uint32_t kEvtOpStarted = 0;
inline constexpr uint32_t kEvtOpProgress = 1;
inline constexpr uint32_t kEvtOpComplete = 2;
inline constexpr uint32_t kEvtOpAborted = 3;
inline constexpr uint32_t kEvtOpPaused = 4;
inline constexpr uint32_t kEvtOpResumed = 5;

// The argument form and the 96-byte argument area of one event.
struct EventArgs {
  uint8_t form = kEvtArgsNone;
  uint8_t bytes[kEventArgsSize] = {};
};

EventArgs eventArgsPd(const CfgDrive &d);
EventArgs eventArgsPdState(const CfgDrive &d, uint32_t previous, uint32_t next);
EventArgs eventArgsLd(uint8_t targetId);
EventArgs eventArgsLdState(uint8_t targetId, uint32_t previous, uint32_t next);
// The two 32-byte VX_LD_PROP records, before and after, whole (each with its own reference).
EventArgs eventArgsLdProp(uint8_t targetId, const void *before, const void *after);
EventArgs eventArgsPdSpare(const CfgDrive &d, const CfgSpare &spare);
EventArgs eventArgsText(const std::string &text);

// The controller clock as event time stamps count it: seconds since 2000-01-01 local time,
// now or at a time of the machine's clock (milliseconds since the Unix epoch).
uint32_t eventTimeNow(const Json &machine);
uint32_t eventTimeAt(uint64_t clockMs);

// Appends an event to the controller's log, stamped with the controller clock (or with
// timeStamp when it is given), and answers its sequence number. The text is cut to 127
// characters; the ring drops its oldest entries past its capacity.
inline constexpr uint32_t kEventTimeNow = 0xFFFFFFFF;
uint32_t appendEvent(Json &machine, Json &controller, uint32_t code, int8_t eventClass,
                     uint16_t locale, const EventArgs &args, const std::string &text,
                     uint32_t timeStamp = kEventTimeNow);

// The one way a command marks a change of the controller's own settings: the exchange is
// changed and the controller logs the setting's event (by default "properties changed").
void logSettingChange(DcmdExchange &x, const std::string &text,
                      uint32_t code = kEvtCtrlPropertiesChanged);

// One entry as the event-log readers need it; throws StateError for a malformed entry.
struct EventEntry {
  uint32_t seq = 0;
  uint32_t time = 0;
  uint32_t code = 0;
  uint16_t locale = 0;
  int8_t eventClass = 0;
  uint8_t form = 0;
  uint8_t args[kEventArgsSize] = {};
  std::string text;
};
std::vector<EventEntry> eventEntries(const Json &controller);

// The counters; "oldest" as the log holds it (never more than "capacity" records below the
// newest).
struct EventCounters {
  uint32_t newest = 0, oldest = 0, clear = 0, shutdown = 0, boot = 0;
  uint64_t capacity = kDefaultEventCapacity;
  bool present = false; // the controller has an "event_log"
  bool empty() const { return !present || newest < oldest; }
};
EventCounters eventCounters(const Json &controller);

// The log cleared: "clear" becomes the next sequence number, then the log's own "cleared"
// event is appended; the cleared records stay readable. Answers the cleared event's number.
uint32_t clearEventLog(Json &machine, Json &controller);

// The record of a sequence number that no entry lists, made from the number and the counters
// alone: a boot and a shutdown event at their numbers, else a mix of classes, locales and
// argument forms (never fatal, never a consistency-check or media-error report).
EventEntry generatedEvent(const EventCounters &counters, uint32_t seq);
// The same record without its text and arguments: what a count needs (sequence number, time,
// code, class, locale, argument form).
EventEntry generatedEventHead(const EventCounters &counters, uint32_t seq);

// The log's records in sequence order, stored or generated. The entries must be in ascending
// order of unique sequence numbers (StateError otherwise).
class EventLogReader {
 public:
  explicit EventLogReader(const Json &controller);
  const EventCounters &counters() const { return counters_; }
  // Calls visit with each record from `from` (the oldest when lower) to the newest, in order,
  // while visit answers true. With headsOnly, generated records come without text and
  // arguments.
  void forEach(uint32_t from, const std::function<bool(const EventEntry &)> &visit,
               bool headsOnly = false) const;

 private:
  const Json *entries_ = nullptr;
  EventCounters counters_;
};

// The 256-byte VX_EVT_DETAIL of an entry.
void eventRecord(const EventEntry &entry, uint8_t *record);

// Codes and nouns of the background operations' events.
struct OperationEvents {
  const char *kind;
  OpOwner owner;
  uint32_t base; // + kEvtOpStarted ... kEvtOpResumed
  const char *noun;
};
// The kind's events, or null for a kind that logs none.
const OperationEvents *operationEvents(OpOwner owner, const std::string &kind);

// "252:2 (device 10)", or "device 10" for a drive attached directly.
std::string driveLabel(const CfgDrive &d);
// "Online", "Unconfigured Good", ... of a drive state code; "Optimal", ... of an LD state.
std::string driveStateText(uint16_t state);
std::string ldStateText(uint8_t state);

} // namespace emu
