// The controller's event log: appending, the ring's bounds and counters, reading entries back.
#include "emu/vki/events/event_log.h"

#include <cstring>

#include "emu/clock.h"
#include "emu/registry.h"
#include "emu/vki/events/tty_log.h"
#include "wire/vki/vx_cfg_data.h"
#include "wire/vki/vx_evt.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_info.h"

namespace emu {

namespace {

// 2000-01-01 00:00:00 in Unix seconds.
constexpr int64_t kEpoch2000 = 946684800;

void put16(uint8_t *at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t *at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// VX_EVT_ARGS_PD at the start of the area: device id, enclosure index, slot.
void putPd(uint8_t *at, const CfgDrive &d) {
  put16(at, d.deviceId);
  at[2] = d.enclIndex;
  at[3] = d.slot;
}

// Writes only as many bytes as the text holds and leaves the rest of the area alone, so the caller
// must pass a zeroed one; that is how the trailing zeros appendEvent leaves out come back.
void bytesOfHex(const std::string &text, uint8_t (&out)[kEventArgsSize]) {
  const std::vector<uint8_t> bytes = hexBytes(text, "args");
  if (bytes.size() > kEventArgsSize) {
    throw StateError("an event's \"args\" must be at most 96 bytes of hex");
  }
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
}

Json &logOf(Json &controller) { return objectMember(controller, "event_log"); }

uint32_t counter(const Json &log, const char *key) {
  return static_cast<uint32_t>(getUnsigned(log, key, 0, UINT32_MAX));
}

// The bases stand at least 0x10 apart, which leaves room for the kEvtOp offsets: a completed
// rebuild logs 0x0510 + 2 = 0x0512. "erase" is listed for both owners, so a kind alone does not
// pick a row.
const OperationEvents kOperationEvents[] = {
    {"rebuild", OpOwner::Drive, 0x0510, "Rebuild"},
    {"copyback", OpOwner::Drive, 0x0520, "Copyback"},
    {"patrol_read", OpOwner::Drive, 0x0530, "Patrol read"},
    {"clear", OpOwner::Drive, 0x0540, "Clear"},
    {"erase", OpOwner::Drive, 0x0550, "Erase"},
    {"sanitize", OpOwner::Drive, 0x0560, "Sanitize"},
    {"cc", OpOwner::Ld, 0x0610, "Consistency check"},
    {"bgi", OpOwner::Ld, 0x0620, "Background initialization"},
    {"fgi", OpOwner::Ld, 0x0630, "Initialization"},
    {"recon", OpOwner::Ld, 0x0640, "Reconstruction"},
    {"erase", OpOwner::Ld, 0x0650, "Erase"},
};

} // namespace

EventArgs eventArgsPd(const CfgDrive &d) {
  EventArgs a;
  a.form = kEvtArgsPd;
  putPd(a.bytes, d);
  return a;
}

// A state change: the reference (4 bytes), then the previous and the new state.
static EventArgs withStates(EventArgs a, uint8_t form, uint32_t previous, uint32_t next) {
  a.form = form;
  put32(a.bytes + 4, previous);
  put32(a.bytes + 8, next);
  return a;
}

EventArgs eventArgsPdState(const CfgDrive &d, uint32_t previous, uint32_t next) {
  return withStates(eventArgsPd(d), kEvtArgsPdState, previous, next);
}

EventArgs eventArgsLd(uint8_t targetId) {
  EventArgs a;
  a.form = kEvtArgsLd;
  put16(a.bytes, targetId);
  return a;
}

EventArgs eventArgsLdState(uint8_t targetId, uint32_t previous, uint32_t next) {
  return withStates(eventArgsLd(targetId), kEvtArgsLdState, previous, next);
}

EventArgs eventArgsLdProp(uint8_t targetId, const void *before, const void *after) {
  EventArgs a;
  a.form = kEvtArgsLdProp;
  put16(a.bytes, targetId);
  // The vx_evt offsets count from the start of the whole record, so kArgs is taken off to get a
  // place in the argument area. Both pointers must give sizeof(VX_LD_PROP) readable bytes.
  std::memcpy(a.bytes + (vx_evt::kLdPropPrevious - vx_evt::kArgs), before, sizeof(VX_LD_PROP));
  std::memcpy(a.bytes + (vx_evt::kLdPropNew - vx_evt::kArgs), after, sizeof(VX_LD_PROP));
  return a;
}

EventArgs eventArgsPdSpare(const CfgDrive &d, const CfgSpare &spare) {
  EventArgs a;
  a.form = kEvtArgsPdSpare;
  putPd(a.bytes, d);
  // The spare block: device id, sequence number, type, array count, array refs.
  put16(a.bytes + 4, d.deviceId);
  put16(a.bytes + 6, d.seqNum);
  a.bytes[8] = spare.type;
  // Arrays past kVxSpareMaxArrays are left out, and the stored count covers only the references
  // written, 2 bytes each from offset 12.
  const size_t count = spare.arrays.size() < kVxSpareMaxArrays ? spare.arrays.size() : kVxSpareMaxArrays;
  a.bytes[11] = static_cast<uint8_t>(count);
  for (size_t i = 0; i < count; ++i) put16(a.bytes + 12 + 2 * i, spare.arrays[i]);
  return a;
}

EventArgs eventArgsText(const std::string &text) {
  EventArgs a;
  a.form = kEvtArgsText;
  // A text of 96 bytes or more fills the area with no terminating zero; a shorter one is followed
  // by the zeros EventArgs starts with.
  std::memcpy(a.bytes, text.data(), text.size() < kEventArgsSize ? text.size() : kEventArgsSize);
  return a;
}

uint32_t eventTimeNow(const Json &machine) { return eventTimeAt(clockMilliseconds(machine)); }

uint32_t eventTimeAt(uint64_t clockMs) {
  const int64_t unixSeconds = static_cast<int64_t>(clockMs / 1000);
  // The offset is asked for at the instant being converted, not for the present. With an offset of
  // 3600, a clock of 946684805000 ms gives 946684805 + 3600 - 946684800 = 3605.
  const int64_t local = unixSeconds + localOffsetSeconds(unixSeconds) - kEpoch2000;
  // Times before 2000 become 0 and late ones stop at 0xFEFFFFFF, which also keeps a converted time
  // from being taken for kEventTimeNow when it is passed to appendEvent.
  return local < 0 ? 0 : local >= 0xFF000000 ? 0xFEFFFFFF : static_cast<uint32_t>(local);
}

uint32_t appendEvent(Json &machine, Json &controller, uint32_t code, int8_t eventClass,
                     uint16_t locale, const EventArgs &args, const std::string &text,
                     uint32_t timeStamp) {
  const EventCounters before = eventCounters(controller);
  Json &log = logOf(controller);
  Json &entries = arrayMember(log, "entries");
  const uint32_t seq = before.newest + 1;
  // Counts the bytes up to the last one that is not zero: device 10, index 1, slot 2 is 0a 00 01
  // 02 and gives 4, while an area of zeros gives 0 and an empty string.
  size_t used = kEventArgsSize;
  while (used > 0 && args.bytes[used - 1] == 0) --used;
  Json entry = {{"seq", seq},
                {"time", timeStamp != kEventTimeNow ? timeStamp : eventTimeNow(machine)},
                {"code", code},
                {"class", eventClass},
                {"locale", locale},
                {"arg_type", args.form},
                {"args", hexOfBytes(args.bytes, used)},
                {"text", text.substr(0, kEventTextSize - 1)}};
  entries.push_back(std::move(entry));
  // An empty log starts at the new record; a full one lets its oldest go.
  uint64_t oldest = before.empty() ? seq : before.oldest;
  // A capacity of 0 counts as 1, so the record just added is kept. With 8192, record 8193 of a log
  // that starts at 1 makes 8193 > 8192 and moves oldest to 8193 - 8192 + 1 = 2.
  const uint64_t keep = before.capacity > 0 ? before.capacity : 1;
  if (seq - oldest + 1 > keep) oldest = seq - keep + 1;
  size_t drop = 0;
  while (drop < entries.size() && getUnsigned(entries[drop], "seq", 0, UINT32_MAX) < oldest) ++drop;
  // With entries in ascending order, those below oldest are all at the front. There may be none
  // although oldest moved, since generated records have no entry.
  if (drop > 0) entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(drop));
  log["newest"] = seq;
  log["oldest"] = oldest;
  // The firmware writes what it logs on its console too.
  ttyAppend(controller, "Event " + std::to_string(seq) + ": " + text.substr(0, kEventTextSize - 1));
  return seq;
}

namespace {

EventEntry entryOf(const Json &e) {
  asRecord(e);
  EventEntry entry;
  entry.seq = static_cast<uint32_t>(getUnsigned(e, "seq", 0, UINT32_MAX));
  entry.time = static_cast<uint32_t>(getUnsigned(e, "time", 0, UINT32_MAX));
  entry.code = static_cast<uint32_t>(getUnsigned(e, "code", 0, UINT32_MAX));
  entry.locale = static_cast<uint16_t>(getUnsigned(e, "locale", 0, 0xFFFF));
  // Read as signed and checked by hand because classes go below zero (debug is -2); the check
  // keeps the cast to int8_t from changing the value.
  const int64_t eventClass = getSigned(e, "class", 0);
  if (eventClass < -128 || eventClass > 127) throw StateError("an event's \"class\" is not -128 to 127");
  entry.eventClass = static_cast<int8_t>(eventClass);
  entry.form = static_cast<uint8_t>(getUnsigned(e, "arg_type", 0, 255));
  bytesOfHex(getString(e, "args"), entry.args);
  entry.text = getString(e, "text").substr(0, kEventTextSize - 1);
  return entry;
}

uint32_t seqOf(const Json &e) {
  asRecord(e);
  return static_cast<uint32_t>(getUnsigned(e, "seq", 0, UINT32_MAX));
}

} // namespace

std::vector<EventEntry> eventEntries(const Json &controller) {
  std::vector<EventEntry> result;
  const Json *log = findObject(controller, "event_log");
  const Json *entries = log != nullptr ? findArray(*log, "entries") : nullptr;
  if (entries == nullptr) return result;
  for (const Json &e : *entries) result.push_back(entryOf(e));
  return result;
}

EventCounters eventCounters(const Json &controller) {
  EventCounters c;
  const Json *log = findObject(controller, "event_log");
  if (log == nullptr) return c;
  c.present = true;
  c.newest = counter(*log, "newest");
  c.oldest = counter(*log, "oldest");
  c.clear = counter(*log, "clear");
  c.shutdown = counter(*log, "shutdown");
  c.boot = counter(*log, "boot");
  c.capacity = getUnsigned(*log, "capacity", kDefaultEventCapacity, kMaxEventCapacity);
  const uint64_t keep = c.capacity > 0 ? c.capacity : 1;
  // A log may state a wider range than its capacity: newest 10000, oldest 1 and capacity 8192 give
  // oldest 1809. empty() is asked first because the subtraction needs newest >= oldest. Only the
  // answer is corrected, not the stored value.
  if (!c.empty() && uint64_t{c.newest} - c.oldest + 1 > keep) {
    c.oldest = static_cast<uint32_t>(c.newest - keep + 1);
  }
  return c;
}

uint32_t clearEventLog(Json &machine, Json &controller) {
  const EventCounters c = eventCounters(controller);
  // Must come before the append: newest + 1 is the number appendEvent is about to give, so with
  // newest 5243 both "clear" and the cleared event are 5244.
  logOf(controller)["clear"] = static_cast<uint64_t>(c.newest) + 1;
  return appendEvent(machine, controller, kEvtLogCleared, kEvtClassInfo, kEvtLocaleController,
                     EventArgs(), "Event log cleared");
}

// The counters are a snapshot, but entries_ points into the controller's JSON, so the controller
// must outlive the reader and its entries should stay unchanged meanwhile.
EventLogReader::EventLogReader(const Json &controller) : counters_(eventCounters(controller)) {
  const Json *log = findObject(controller, "event_log");
  entries_ = log != nullptr ? findArray(*log, "entries") : nullptr;
  if (entries_ == nullptr) return;
  for (size_t i = 1; i < entries_->size(); ++i) {
    // Equal numbers are refused as well as falling ones: forEach takes one entry for each number,
    // and a duplicate would hold back all the entries after it.
    if (seqOf((*entries_)[i]) <= seqOf((*entries_)[i - 1])) {
      throw StateError("event entries must be in ascending order of their \"seq\"");
    }
  }
}

void EventLogReader::forEach(uint32_t from, const std::function<bool(const EventEntry &)> &visit,
                             bool headsOnly) const {
  if (counters_.empty()) return;
  // Kept in 64 bits so that the loop ends when newest is UINT32_MAX; a 32-bit counter would wrap
  // to 0 and go on. A start above newest visits nothing.
  uint64_t seq = from < counters_.oldest ? counters_.oldest : from;
  size_t next = 0;
  if (entries_ != nullptr) {
    // Binary search for the first entry at or above the start. With entries 5, 9 and 12 and a
    // start of 10 it ends at the third, so 10 and 11 are generated and 12 is read from its entry.
    size_t low = 0, high = entries_->size();
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      if (seqOf((*entries_)[middle]) < seq) low = middle + 1; else high = middle;
    }
    next = low;
  }
  for (; seq <= counters_.newest; ++seq) {
    const uint32_t number = static_cast<uint32_t>(seq);
    // The entry at next has a number no lower than the current one, so a single comparison tells
    // whether this record is stored. A stored one comes whole even with headsOnly.
    bool stored = entries_ != nullptr && next < entries_->size() && seqOf((*entries_)[next]) == number;
    const EventEntry entry = stored      ? entryOf((*entries_)[next++])
                             : headsOnly ? generatedEventHead(counters_, number)
                                         : generatedEvent(counters_, number);
    if (!visit(entry)) return;
  }
}

void eventRecord(const EventEntry &entry, uint8_t *record) {
  // Starts zeroed, so the description, cut one byte short of its field, keeps a terminating zero.
  // The caller's record must have room for the whole struct.
  VX_EVT_DETAIL detail = {};
  detail.seqNum = entry.seq;
  detail.timeStamp = entry.time;
  detail.code = entry.code;
  detail.locale = entry.locale;
  detail.eventClass = entry.eventClass;
  detail.argType = entry.form;
  std::memcpy(detail.args, entry.args, sizeof detail.args);
  std::memcpy(detail.description, entry.text.data(),
              entry.text.size() < sizeof detail.description - 1 ? entry.text.size()
                                                                 : sizeof detail.description - 1);
  std::memcpy(record, &detail, sizeof detail);
}

const OperationEvents *operationEvents(OpOwner owner, const std::string &kind) {
  for (const OperationEvents &e : kOperationEvents) {
    if (e.owner == owner && kind == e.kind) return &e;
  }
  return nullptr;
}

std::string driveLabel(const CfgDrive &d) {
  std::string id = "device " + std::to_string(d.deviceId);
  if (d.enclosure == kVxNoDevice) return id;
  return std::to_string(d.enclosure) + ":" + std::to_string(d.slot) + " (" + id + ")";
}

std::string driveStateText(uint16_t state) {
  switch (state) {
  case VX_PD_STATE_UNCONFIGURED_GOOD: return "Unconfigured Good";
  case VX_PD_STATE_UNCONFIGURED_BAD: return "Unconfigured Bad";
  case VX_PD_STATE_HOT_SPARE: return "Hot Spare";
  case VX_PD_STATE_SANITIZE: return "Sanitize";
  case VX_PD_STATE_OFFLINE: return "Offline";
  case VX_PD_STATE_FAILED: return "Failed";
  case VX_PD_STATE_REBUILD: return "Rebuild";
  case VX_PD_STATE_ONLINE: return "Online";
  case VX_PD_STATE_COPYBACK: return "Copyback";
  case VX_PD_STATE_SYSTEM: return "JBOD";
  case VX_PD_STATE_UNCONFIGURED_SHIELDED: return "Unconfigured Shielded";
  case VX_PD_STATE_HOT_SPARE_SHIELDED: return "Hot Spare Shielded";
  case VX_PD_STATE_CONFIGURED_SHIELDED: return "Configured Shielded";
  default: return "state " + std::to_string(state);
  }
}

std::string ldStateText(uint8_t state) {
  switch (state) {
  case VX_LD_STATE_OFFLINE: return "Offline";
  case VX_LD_STATE_PARTIALLY_DEGRADED: return "Partially Degraded";
  case VX_LD_STATE_DEGRADED: return "Degraded";
  case VX_LD_STATE_OPTIMAL: return "Optimal";
  default: return "state " + std::to_string(state);
  }
}

// The event carries no arguments, so the text alone tells what changed; through appendEvent it
// also reaches the terminal log.
void logSettingChange(DcmdExchange &x, const std::string &text, uint32_t code) {
  x.setChanged();
  appendEvent(x.machine, x.controller, code, kEvtClassInfo, kEvtLocaleController, EventArgs(),
              text);
}

} // namespace emu
