// Snapdumps: the settings (VX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES / SET_PROPERTIES), the
// directory and data (..._GET_DATA), deletion (..._DELETE) and the on-demand snapdump
// (..._TRIGGER), from the controller's "snapdump" (emu/vki/ctrl/snapdump.h).
#include "emu/vki/ctrl/snapdump.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "emu/clock.h"
#include "emu/default_machine.h"
#include "emu/device_validation.h"
#include "emu/generated_data.h"
#include "emu/registry.h"
#include "emu/vki/ctrl/ctrl_fields.h"
#include "emu/vki/events/event_log.h"
#include "wire/vki/ctrl_dumps.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/fw_status.h"
#include "wire/vki/opcodes.h"

namespace emu {

namespace {

// The size trigger gives a new snapdump when "on_demand" is absent or names no size.
constexpr uint64_t kDefaultOnDemandSize = 70000;
// Both bounds are inclusive: setProperties accepts 15 and 60 and refuses 14 and 61.
constexpr uint8_t kOcrDelayMin = 15;
constexpr uint8_t kOcrDelayMax = 60;

// F describes a number and B a run of raw bytes. One table serves both getProperties and
// setProperties, so what is written can be read back; leaving the reserved bytes out of it would
// lose them between a set and the next get.
#define F(field) EMU_FIELD(VX_SNAPDUMP_PROPERTIES, field)
#define B(field) EMU_BYTES(VX_SNAPDUMP_PROPERTIES, field)
const RecordField kFields[] = {F(save_count), B(reserved_1), F(delay_ocr), B(reserved_4)};
#undef B
#undef F

// A controller without "snapdump" or without "seed" uses 0. The seed goes into the data of each
// snapdump, so changing it changes what existing entries download.
uint64_t seedOf(const Json &controller) {
  const Json *snapdump = findObject(controller, "snapdump");
  return snapdump != nullptr ? getUnsigned(*snapdump, "seed", 0) : 0;
}

// The load check reads what only a snapdump's download reads (the directory the rest).
void checkSeed(const Json &, const Json &, const Json &controller) { (void)seedOf(controller); }

const DeviceValidationRegistration seedValidation(PortKind::RaidController, checkSeed);

// The pointer refers into the caller's vector and holds only until that vector is changed. Null
// means no entry has the id; with duplicates the first one wins.
const SnapdumpEntry *findEntry(const std::vector<SnapdumpEntry> &entries, uint8_t id) {
  for (const SnapdumpEntry &e : entries) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

uint8_t getProperties(DcmdExchange &x) {
  VX_SNAPDUMP_PROPERTIES record = {};
  fillRecord(findObject(x.controller, "snapdump"), kFields, record);
  return x.reply(&record, sizeof record);
}

// Every byte is kept as written; an OCR delay outside 15-60 seconds is refused.
uint8_t setProperties(DcmdExchange &x) {
  // Both checks come before the state is touched, so a refused record leaves the old settings
  // whole.
  VX_SNAPDUMP_PROPERTIES record = {};
  if (!takeWritten(x.data, record)) return kFwInvalidArguments;
  if (record.delay_ocr < kOcrDelayMin || record.delay_ocr > kOcrDelayMax) {
    return kFwInvalidArguments;
  }
  // The settings share the "snapdump" object with "seed" and "entries". A lower save count removes
  // nothing here; trigger applies it when the next snapdump is taken.
  storeRecord(objectMember(x.controller, "snapdump"), kFields, record);
  logSettingChange(x, "Snapdump settings changed", kEvtCtrlSnapdumpSettingsChanged);
  return 0;
}

// Converts the entry to its wire layout field by field. The caller must have made sure that a
// whole record fits at this place, as getData does. The record starts zeroed, so bytes no field
// sets go out as zeros.
void putEntry(Bytes at, const SnapdumpEntry &e) {
  SnapDumpHdrEntry record = {};
  record.id = e.id;
  record.year = e.year;
  record.month = e.month;
  record.day = e.day;
  record.hour = e.hour;
  record.minute = e.minute;
  record.second = e.second;
  record.trigger = e.trigger;
  record.content_type = e.contentType;
  record.size = e.size;
  at.putBytes(0, &record, sizeof record);
}

// Mailbox byte 0: 1 the directory (the count, then as many whole entries as the length
// holds); 2 the data of the snapdump of byte 1 from the offset of bytes 4-7.
uint8_t getData(DcmdExchange &x) {
  const std::vector<SnapdumpEntry> entries = snapdumpEntries(x.controller);
  // Clearing first means that whatever the reply does not reach, such as the space after the last
  // entry, reads as zeros.
  x.data.fill(0, x.data.size(), 0);
  const uint8_t form = x.mailbox.u8(0);
  if (form == 1) {
    // This is the full count even when fewer entries fit, so a requester with a short buffer can
    // tell that more exist.
    x.data.put8(0, static_cast<uint8_t>(entries.size()));
    size_t at = kSnapDumpHdrListHeaderSize;
    for (const SnapdumpEntry &e : entries) {
      if (!x.data.has(at, sizeof(SnapDumpHdrEntry))) break;
      putEntry(x.data.sub(at), e);
      at += sizeof(SnapDumpHdrEntry);
    }
    return 0;
  }
  if (form != 2) return kFwInvalidArguments;
  const SnapdumpEntry *entry = findEntry(entries, x.mailbox.u8(1));
  const uint32_t offset = x.mailbox.u32(4);
  const size_t header = offsetof(SnapDumpDataChunk, payload);
  // The null test must come first, as the next one reads the entry. An offset equal to the size is
  // accepted and yields a chunk of length 0, the end of the data. The length test keeps the
  // unsigned subtraction below from wrapping.
  if (entry == nullptr || offset > entry->size || x.data.size() < header) {
    return kFwInvalidArguments;
  }
  // The chunk is the smallest of the buffer's room, the payload limit and what is left of the
  // snapdump. For a 4096-byte snapdump read from offset 4000, with room and limit large enough,
  // that is 96 bytes.
  uint64_t n = std::min<uint64_t>(x.data.size() - header, kSnapDumpChunkPayloadMax);
  n = std::min<uint64_t>(n, entry->size - offset);
  x.data.put32(offsetof(SnapDumpDataChunk, length), static_cast<uint32_t>(n));
  snapdumpBytes(seedOf(x.controller), *entry, offset, x.data.data() + header,
                static_cast<size_t>(n));
  return 0;
}

uint8_t deleteAll(DcmdExchange &x) {
  Json &snapdump = objectMember(x.controller, "snapdump");
  // Only the list is replaced; the settings and the seed stay. As trigger derives ids from the
  // entries present, numbering starts again at 1 afterwards.
  snapdump["entries"] = Json::array();
  x.setChanged();
  appendEvent(x.machine, x.controller, kEvtCtrlSnapdumpsDeleted, kEvtClassInfo,
              kEvtLocaleController, EventArgs(), "Snapdumps deleted");
  return 0;
}

// A new on-demand entry with the next id and the clock's time; the oldest entries beyond the
// save count go (the new one always stays).
uint8_t trigger(DcmdExchange &x) {
  // The next id is one above the highest in use, or 1 for an empty list: ids 1 and 2 give 3. The
  // sum is made in unsigned, so id 255 gives 256 and is caught below instead of wrapping to 0.
  std::vector<SnapdumpEntry> entries = snapdumpEntries(x.controller);
  Json &snapdump = objectMember(x.controller, "snapdump");
  unsigned id = 1;
  for (const SnapdumpEntry &e : entries) id = std::max<unsigned>(id, e.id + 1u);
  if (id > 255) {
    // Past 255 the lowest free id is taken: with 1, 2 and 255 in use it is 3. The range is tested
    // before the narrowing cast, so 256 is not looked up as 0. When all of 1 to 255 are held, the
    // command fails before any entry is added.
    id = 1;
    while (id <= 255 && findEntry(entries, static_cast<uint8_t>(id)) != nullptr) ++id;
    if (id > 255) return kFwLimitReached;
  }
  SnapdumpEntry made;
  made.id = static_cast<uint8_t>(id);
  const time_t now = static_cast<time_t>(clockMilliseconds(x.machine) / 1000);
  // std::tm counts years from 1900 and months from 0, hence the two additions. If the conversion
  // fails, the entry keeps its default date and the snapdump is still made.
  if (const std::tm *local = std::localtime(&now)) {
    made.year = static_cast<uint16_t>(local->tm_year + 1900);
    made.month = static_cast<uint8_t>(local->tm_mon + 1);
    made.day = static_cast<uint8_t>(local->tm_mday);
    made.hour = static_cast<uint8_t>(local->tm_hour);
    made.minute = static_cast<uint8_t>(local->tm_min);
    made.second = static_cast<uint8_t>(local->tm_sec);
  }
  made.trigger = kSnapdumpOnDemand;
  // "on_demand" is optional, and so is each of its members: either may be given while the other
  // takes its default.
  const Json *onDemand = findObject(snapdump, "on_demand");
  made.contentType = static_cast<uint8_t>(onDemand ? getUnsigned(*onDemand, "type", 2, 255) : 2);
  made.size = static_cast<uint32_t>(
      onDemand ? getUnsigned(*onDemand, "size", kDefaultOnDemandSize, UINT32_MAX)
               : kDefaultOnDemandSize);
  entries.push_back(made);
  // New entries go to the end, so the front is the oldest. With a save count of 2 and entries 1, 2
  // and the new 3, one is erased and 2 and 3 remain. A save count of 0 is treated as 1, which
  // protects the entry just added.
  const size_t keep = std::max<size_t>(getUnsigned(snapdump, "save_count", 0, 255), 1);
  if (entries.size() > keep) {
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(entries.size() - keep));
  }
  storeSnapdumpEntries(x.controller, entries);
  x.setChanged();
  appendEvent(x.machine, x.controller, kEvtCtrlSnapdumpTaken, kEvtClassInfo,
              kEvtLocaleController, EventArgs(),
              "Snapdump " + std::to_string(id) + " taken on demand");
  return 0;
}

// The built-in controller keeps one snapdump the firmware took and one taken on demand.
void addSnapdumps(Json &machine) {
  // The two entries already fill the save count of 2, so the first trigger drops id 1. There is no
  // "on_demand", so that snapdump gets the default type and size.
  Json &c = defaultRaidController(machine);
  c["snapdump"] = {
      {"save_count", 2},
      {"delay_ocr", 15},
      {"seed", 20240305},
      {"entries",
       Json::array({{{"id", 1}, {"time", {2024, 3, 5, 7, 8, 9}}, {"trigger", 1}, {"type", 2},
                     {"size", 70000}},
                    {{"id", 2}, {"time", {2024, 3, 6, 11, 42, 0}}, {"trigger", 2}, {"type", 1},
                     {"size", 4096}}})}};
}

const DcmdRegistration getRegistration(VX_DCMD_CTRL_SNAPDUMP_GET_PROPERTIES, getProperties);
const DcmdRegistration setRegistration(VX_DCMD_CTRL_SNAPDUMP_SET_PROPERTIES, setProperties);
const DcmdRegistration dataRegistration(VX_DCMD_CTRL_SNAPDUMP_GET_DATA, getData);
const DcmdRegistration deleteRegistration(VX_DCMD_CTRL_SNAPDUMP_DELETE, deleteAll);
const DcmdRegistration triggerRegistration(VX_DCMD_CTRL_SNAPDUMP_TRIGGER, trigger);
const DefaultMachinePart part(20, addSnapdumps);

} // namespace

// Gives the entries in stored order, which trigger relies on as oldest first; a missing "snapdump"
// or list gives an empty vector. The entries are copies, so changes reach the state only through
// storeSnapdumpEntries.
std::vector<SnapdumpEntry> snapdumpEntries(const Json &controller) {
  std::vector<SnapdumpEntry> out;
  const Json *snapdump = findObject(controller, "snapdump");
  const Json *entries = snapdump != nullptr ? findArray(*snapdump, "entries") : nullptr;
  if (entries == nullptr) return out;
  for (const Json &e : *entries) {
    asRecord(e);
    SnapdumpEntry entry;
    entry.id = static_cast<uint8_t>(getUnsigned(e, "id", 0, 255));
    if (const Json *time = findArray(e, "time")) {
      // "time" may be left out, which keeps the default date, but when present it must have
      // exactly six numbers; the indexing below depends on it.
      if (time->size() != 6) throw StateError("a snapdump's \"time\" is [y, m, d, h, min, s]");
      entry.year = static_cast<uint16_t>(asUnsigned((*time)[0], "time", 0xFFFF));
      entry.month = static_cast<uint8_t>(asUnsigned((*time)[1], "time", 255));
      entry.day = static_cast<uint8_t>(asUnsigned((*time)[2], "time", 255));
      entry.hour = static_cast<uint8_t>(asUnsigned((*time)[3], "time", 255));
      entry.minute = static_cast<uint8_t>(asUnsigned((*time)[4], "time", 255));
      entry.second = static_cast<uint8_t>(asUnsigned((*time)[5], "time", 255));
    }
    entry.trigger = static_cast<uint8_t>(getUnsigned(e, "trigger", 0, 255));
    entry.contentType = static_cast<uint8_t>(getUnsigned(e, "type", 0, 255));
    entry.size = static_cast<uint32_t>(getUnsigned(e, "size", 0, UINT32_MAX));
    out.push_back(entry);
  }
  return out;
}

// Writes the same keys snapdumpEntries reads. The whole list is rebuilt, so any other member an
// entry had in the state is dropped, and an entry that had no "time" gains one.
void storeSnapdumpEntries(Json &controller, const std::vector<SnapdumpEntry> &entries) {
  Json list = Json::array();
  for (const SnapdumpEntry &e : entries) {
    list.push_back({{"id", e.id},
                    {"time", {e.year, e.month, e.day, e.hour, e.minute, e.second}},
                    {"trigger", e.trigger},
                    {"type", e.contentType},
                    {"size", e.size}});
  }
  objectMember(controller, "snapdump")["entries"] = std::move(list);
}

void snapdumpBytes(uint64_t seed, const SnapdumpEntry &entry, uint64_t offset, uint8_t *out,
                   size_t size) {
  // The data is generated on demand from the seed, id, content type and offset, not stored. Time
  // and trigger play no part, so a later snapdump that reuses an id with the same content type
  // asks for the same bytes.
  generatedBytes(itemSeed(seed, entry.id), entry.contentType == kSnapdumpText, offset, out, size);
}

} // namespace emu
