// The event log an emulated controller keeps: a bounded ring of event entries in the
// controller's "event_log", with the sequence counters the event-log information reports.
//
//   "event_log": {"newest": 5243, "oldest": 5242, "clear": 0, "shutdown": 5198, "boot": 5199,
//                 "capacity": 512,
//                 "entries": [{"seq": 5242, "time": 825000000, "code": 513, "class": 0,
//                              "locale": 2, "arg_type": 15, "args": "0a000102...",
//                              "text": "Drive 252:2 (device 10) changed from Rebuild to Online"},
//                             ...]}
//
// Each entry holds what one event record carries: sequence number, time stamp (seconds since
// 2000-01-01 local time, as the controller clock counts), code, class (-2 debug to 4 dead),
// locale bits, argument form and the argument area (hex of its 96 bytes, trailing zeros left
// out), and the description. Entries are kept oldest first; past "capacity" (default 512) the
// oldest go. "oldest" is the sequence number of the oldest entry kept (the counters a machine
// starts with stand until its first event), "newest" that of the last one appended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emu/fw/cfg_model.h"
#include "emu/json_access.h"

namespace emu {

inline constexpr size_t kEventArgsSize = 96;
inline constexpr size_t kEventTextSize = 128; // with its terminating zero
inline constexpr uint64_t kDefaultEventCapacity = 512;
inline constexpr uint64_t kMaxEventCapacity = 65536;

// Classes (severity).
inline constexpr int8_t kEvtClassDebug = -2;
inline constexpr int8_t kEvtClassProgress = -1;
inline constexpr int8_t kEvtClassInfo = 0;
inline constexpr int8_t kEvtClassWarning = 1;
inline constexpr int8_t kEvtClassCritical = 2;
inline constexpr int8_t kEvtClassFatal = 3;
inline constexpr int8_t kEvtClassDead = 4;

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

// The emulator's event codes (docs/emulator.md lists which change logs which).
inline constexpr uint32_t kEvtCtrlPropertiesChanged = 0x0101;
inline constexpr uint32_t kEvtCtrlBiosChanged = 0x0102;
inline constexpr uint32_t kEvtCtrlAutoConfigChanged = 0x0103;
inline constexpr uint32_t kEvtCtrlMuxChanged = 0x0104;
inline constexpr uint32_t kEvtPdStateChange = 0x0201;
inline constexpr uint32_t kEvtPdInserted = 0x0202;
inline constexpr uint32_t kEvtPdRemoved = 0x0203;
inline constexpr uint32_t kEvtSpareCreated = 0x0204;
inline constexpr uint32_t kEvtSpareRemoved = 0x0205;
inline constexpr uint32_t kEvtLdStateChange = 0x0301;
inline constexpr uint32_t kEvtLdCreated = 0x0302;
inline constexpr uint32_t kEvtLdDeleted = 0x0303;
inline constexpr uint32_t kEvtLdPropertiesChanged = 0x0304;
inline constexpr uint32_t kEvtArrayCreated = 0x0401;
inline constexpr uint32_t kEvtArrayDeleted = 0x0402;
inline constexpr uint32_t kEvtArrayResized = 0x0403;
// Operations: the kind's base code (see operationEvents) plus one of these.
inline constexpr uint32_t kEvtOpStarted = 0;
inline constexpr uint32_t kEvtOpProgress = 1;
inline constexpr uint32_t kEvtOpComplete = 2;
inline constexpr uint32_t kEvtOpAborted = 3;

// The argument form and the 96-byte argument area of one event.
struct EventArgs {
  uint8_t form = kEvtArgsNone;
  uint8_t bytes[kEventArgsSize] = {};
};

EventArgs eventArgsPd(const CfgDrive &d);
EventArgs eventArgsPdState(const CfgDrive &d, uint32_t previous, uint32_t next);
EventArgs eventArgsLd(uint8_t targetId);
EventArgs eventArgsLdState(uint8_t targetId, uint32_t previous, uint32_t next);
// The two 32-byte VX_LD_PROP records, before and after.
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

struct EventCounters {
  uint32_t newest = 0, oldest = 0, clear = 0, shutdown = 0, boot = 0;
  uint64_t capacity = kDefaultEventCapacity;
};
EventCounters eventCounters(const Json &controller);

// The log cleared: "clear" becomes the next sequence number; the entries stay readable.
void clearEventLog(Json &controller);

// Codes and nouns of the background operations' events.
struct OperationEvents {
  const char *kind;
  OpOwner owner;
  uint32_t base; // + kEvtOpStarted ... kEvtOpAborted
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
