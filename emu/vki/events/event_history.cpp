// The history of an event log: the records of the numbers no entry lists, made from the
// sequence number alone, so that a machine states its counters and the few records a test
// needs and still answers a realistic log of any length.
#include <cstdio>
#include <cstring>

#include "emu/bytes.h"
#include "emu/vki/events/event_log.h"
#include "wire/vki/vx_evt.h"

namespace emu {

namespace {

// The history's clock: the first record at 2022-03-07 20:26:40 controller time, one record
// every 90 seconds.
constexpr uint32_t kHistoryStart = 700000000;
constexpr uint32_t kHistoryStep = 90;
// Records logged right after a boot, before the clock is set, count seconds since the boot.
constexpr uint32_t kRecordsBeforeClock = 3;

// A well-mixed number of the sequence number.
uint32_t mix(uint32_t seq) {
  uint32_t h = seq * 0x9E3779B1u;
  h ^= h >> 15;
  h *= 0x85EBCA77u;
  h ^= h >> 13;
  return h;
}

// The drives and virtual drives the history speaks of: enclosure 252 (index 1), slots 0-7,
// device ids 8-15; virtual drives 0 and 1.
struct DriveRef {
  uint16_t deviceId;
  uint8_t slot;
};
DriveRef driveOf(uint32_t h) {
  const uint8_t slot = static_cast<uint8_t>((h >> 8) % 8);
  return DriveRef{static_cast<uint16_t>(8 + slot), slot};
}
void putDrive(Bytes area, size_t at, const DriveRef &d) {
  area.put16(at, d.deviceId);
  area.put8(at + 2, 1);
  area.put8(at + 3, d.slot);
}
std::string driveText(const DriveRef &d) {
  return "252:" + std::to_string(d.slot) + " (device " + std::to_string(d.deviceId) + ")";
}

struct Kind {
  uint32_t code;
  int8_t eventClass;
  uint16_t locale;
  uint8_t form;
  uint32_t weight; // of 100
};

// The mix: progress and debug records are common, warnings rare, critical ones rarer.
const Kind kKinds[] = {
    {0x0531, kEvtClassProgress, kEvtLocalePd, kEvtArgsPd, 22},        // patrol read progress
    {0x0611, kEvtClassProgress, kEvtLocaleLd, kEvtArgsLd, 8},         // consistency check progress
    {0x0021, kEvtClassDebug, kEvtLocaleController, kEvtArgsTime, 15}, // time established
    {0x0031, kEvtClassInfo, kEvtLocaleBattery, kEvtArgsNone, 10},     // battery temperature
    {0x0041, kEvtClassInfo, kEvtLocaleEnclosure, kEvtArgsNone, 8},    // enclosure temperature
    {0x0051, kEvtClassInfo, kEvtLocaleSas, kEvtArgsPortPhy, 8},       // PHY link rate
    {0x0022, kEvtClassInfo, kEvtLocaleController, kEvtArgsText, 7},   // host driver message
    {0x0612, kEvtClassInfo, kEvtLocaleLd, kEvtArgsLd, 7},             // consistency check done
    {0x0211, kEvtClassWarning, kEvtLocalePd, kEvtArgsPdLba, 12},      // recovered media error
    {0x0212, kEvtClassCritical, kEvtLocalePd, kEvtArgsPd, 3},         // predictive failure
};

const Kind &kindOf(uint32_t h) {
  uint32_t pick = h % 100;
  for (const Kind &k : kKinds) {
    if (pick < k.weight) return k;
    pick -= k.weight;
  }
  return kKinds[0];
}

uint32_t stampOf(const EventCounters &c, uint32_t seq) {
  if (seq > c.boot && seq - c.boot <= kRecordsBeforeClock) {
    return VX_EVT_TIME_SINCE_BOOT | ((seq - c.boot) * 4);
  }
  return kHistoryStart + static_cast<uint32_t>(static_cast<uint64_t>(seq) * kHistoryStep % 0x7F000000u);
}

void describe(EventEntry &e, const Kind &k, uint32_t h) {
  const Bytes args(e.args, sizeof e.args);
  const DriveRef drive = driveOf(h);
  const uint8_t ld = static_cast<uint8_t>((h >> 12) & 1);
  const uint32_t percent = 10 * (1 + (h >> 16) % 9);
  switch (k.code) {
  case 0x0531:
    putDrive(args, 0, drive);
    e.text = "Patrol read on drive " + driveText(drive) + " at " + std::to_string(percent) + "%";
    break;
  case 0x0611:
    args.put16(0, ld);
    e.text = "Consistency check on VD " + std::to_string(ld) + " at " + std::to_string(percent) + "%";
    break;
  case 0x0021:
    args.put32(0, e.time);
    args.put32(4, 30 + (h >> 20) % 600);
    e.text = "Controller time established";
    break;
  case 0x0031:
    e.text = "Cache-protection module temperature is normal";
    break;
  case 0x0041:
    e.text = "Enclosure 252 temperature is normal";
    break;
  case 0x0051: {
    const uint32_t phy = (h >> 8) % 8;
    args.put32(0, phy / 4);
    args.put32(4, phy);
    e.text = "PHY " + std::to_string(phy) + " linked at 12.0 Gb/s";
    break;
  }
  case 0x0022: {
    const char text[] = "Host driver is loaded and operational";
    args.putBytes(0, text, sizeof text - 1);
    e.text = text;
    break;
  }
  case 0x0612:
    args.put16(0, ld);
    e.text = "Consistency check complete on VD " + std::to_string(ld);
    break;
  case 0x0211:
    args.put64(0, 0x100000ull + (h >> 4) % 0x1000000ull);
    putDrive(args, 8, drive);
    e.text = "Recovered media error on drive " + driveText(drive);
    break;
  default:
    putDrive(args, 0, drive);
    e.text = "Predictive failure reported by drive " + driveText(drive);
    break;
  }
}

} // namespace

namespace {

EventEntry generated(const EventCounters &c, uint32_t seq, bool described) {
  EventEntry e;
  e.seq = seq;
  e.time = stampOf(c, seq);
  if (seq == c.boot || seq == c.shutdown) {
    const bool boot = seq == c.boot;
    e.code = boot ? kEvtCtrlBooted : kEvtCtrlShutDown;
    e.eventClass = kEvtClassInfo;
    e.locale = kEvtLocaleController;
    e.form = kEvtArgsNone;
    e.text = boot ? "Controller started" : "Controller shut down";
    return e;
  }
  const uint32_t h = mix(seq);
  const Kind &k = kindOf(h);
  e.code = k.code;
  e.eventClass = k.eventClass;
  e.locale = k.locale;
  e.form = k.form;
  if (described) describe(e, k, h);
  return e;
}

} // namespace

EventEntry generatedEvent(const EventCounters &c, uint32_t seq) { return generated(c, seq, true); }

EventEntry generatedEventHead(const EventCounters &c, uint32_t seq) {
  return generated(c, seq, false);
}

} // namespace emu
