// The full text report's event history: the log's sequence numbers, then every event from the
// oldest, each time stamp in the report's own calendar.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "commands/events/sw_ali_log_cp.h"
#include "commands/events/sw_ali_log_text.h"
#include "commands/kit/processor_kit.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/printable_text.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"
#include "model/adapter.h"
#include "model/raid_manager.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/vx_evt.h"

using ali_log::printed;
using ali_log::put;
using ali_log::putLine;

namespace {

constexpr uint32_t kMsgNoRaidManager = 0x30022;
constexpr uint32_t kMsgNoAdapter = 0x30023;
// Every locale and every class from debug up.
constexpr uint32_t kReportFilter = vxEventFilter(VX_EVT_LOCALE_ALL, VX_EVT_CLASS_DEBUG);
constexpr uint32_t kReportBatch = 256;
constexpr size_t kDescriptionMax = 127;
constexpr size_t kLineMax = 799;
// The sense bytes are taken from the raw record by offset: their number from the byte at 37, the
// bytes from 56 on. With the cap of 64 the last one read is at offset 119.
constexpr size_t kSenseLength = 37;
constexpr size_t kSenseData = 56;
constexpr size_t kSenseMax = 64;

// Indexed by event class plus 2, so class -2 is "DEBUG", 0 is "Info" and 4 is "DEAD". The range
// test in eventLine must match the number of words.
const char *const kClassWords[] = {"DEBUG", "BG Work", "Info", "WARNING", "CRITICAL", "FATAL", "DEAD"};

}  // namespace

namespace {

// A number's decimal digits, at least `width` of them (leading zeros): the report writes one
// stamp per event, and a formatting call per field would cost more than the rest of its line.
void appendDecimal(std::string &text, uint32_t value, int width) {
  char digits[10];
  int n = 0;
  // The digits come out lowest first and are appended backwards below; testing after the division
  // gives zero its one digit. With width 2, 7 becomes "07" and 136 stays "136".
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = n; i < width; ++i) text += '0';
  while (n > 0) text += digits[--n];
}

// The text into a buffer of kEventTimeTextSize bytes, cut to fit.
void copyText(const std::string &text, char *to, size_t room) {
  // One byte is kept for the terminating zero, so room must be at least 1: with 0 the subtraction
  // would wrap and nothing would be cut.
  const size_t n = std::min(text.size(), room - 1);
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
}

}  // namespace

// The century rule matters here: 2000 is a leap year, 2100 is not, and a 32-bit count of seconds
// from 2000 reaches into 2136.
bool SwAliLogCp::isLeapYear(int32_t year) {
  return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

// Writes one of two forms, both with a trailing space that parts the stamp from what eventLine
// appends. text needs room for kEventTimeTextSize bytes; a null text is left alone, and the result
// is 0 either way.
int32_t SwAliLogCp::formatEventTime(uint32_t timeStamp, char *text) {
  if (text == nullptr) return 0;
  const bool sinceBoot = isEventTimeSinceBoot(timeStamp);
  // The low 24 bits carry the seconds of a since-boot stamp. 93784 of them give "1:2:3 ": one day,
  // two hours and three minutes, with the remaining 4 seconds not shown.
  const uint32_t seconds = sinceBoot ? timeStamp & 0x00FFFFFFu : timeStamp;
  uint32_t days = seconds / 86400;
  uint32_t rest = seconds - days * 86400;
  const uint32_t hours = rest / 3600;
  rest -= hours * 3600;
  const uint32_t minutes = rest / 60;
  const uint32_t secs = rest - minutes * 60;
  std::string shown;
  if (sinceBoot) {
    appendDecimal(shown, days, 1);
    shown += ':';
    appendDecimal(shown, hours, 1);
    shown += ':';
    appendDecimal(shown, minutes, 1);
    shown += ' ';
    copyText(shown, text, kEventTimeTextSize);
    return 0;
  }
  int32_t year = 2000;
  while (days >= 365) {
    // Day 365, counted from zero, is 31 December of a leap year and stays in that year; taking off
    // 366 would wrap the unsigned count. From 2000, day 365 gives "00-12-31," and day 366 gives
    // "01-01-01,".
    if (days == 365 && isLeapYear(year)) break;
    days -= isLeapYear(year) ? 366 : 365;
    ++year;
  }
  static const uint32_t kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  // Stopping at index 11 leaves the remaining days to December and keeps the index within the
  // table. days then counts from zero within the month, hence the + 1 below.
  for (; month < 11; ++month) {
    const uint32_t length = kMonthDays[month] + (month == 1 && isLeapYear(year) ? 1 : 0);
    if (days < length) break;
    days -= length;
  }
  const uint32_t fields[] = {static_cast<uint32_t>(year - 2000), static_cast<uint32_t>(month + 1), days + 1,
                             hours, minutes, secs};
  const char separators[] = {'-', '-', ',', ':', ':', ' '};
  for (size_t i = 0; i < 6; ++i) {
    appendDecimal(shown, fields[i], 2);
    shown += separators[i];
  }
  copyText(shown, text, kEventTimeTextSize);
  return 0;
}

std::string SwAliLogCp::eventLine(const VX_EVT_DETAIL &event) {
  std::string line;
  appendDecimal(line, event.seqNum, 1);
  line += ": ";
  char time[kEventTimeTextSize] = {0};
  formatEventTime(event.timeStamp, time);
  line += time;
  const int32_t classIndex = static_cast<int32_t>(event.eventClass) + 2;
  if (classIndex >= 0 && classIndex <= 6) {
    line += kClassWords[classIndex];
    line += ':';
  } else {
    line += printed("%s %-2X:", "UNDEF-", static_cast<unsigned>(static_cast<int32_t>(event.eventClass)));
  }
  // The firmware's text reaches the terminal printable or blank.
  std::string description =
      printableOrBlank(std::string(event.description, strnlen(event.description, sizeof event.description)));
  if (description.size() > kDescriptionMax) description.resize(kDescriptionMax);
  if (event.argType == vx_evt_args::VX_EVT_ARGS_CDB_SENSE) {
    // The firmware's text names the sense bytes itself: they follow the marker instead.
    const size_t marker = description.find("Sense:");
    // Keeps the marker and the one character after it: "CDB: 12, Sense: 70 00" ends at "Sense: ",
    // and the record's own bytes follow. Without a marker the text stays whole and the bytes come
    // after it.
    if (marker != std::string::npos && marker + 7 <= description.size()) description.resize(marker + 7);
    line += description;
    const uint8_t *record = reinterpret_cast<const uint8_t *>(&event);
    size_t length = record[kSenseLength];
    if (length > kSenseMax) length = kSenseMax;
    for (size_t i = 0; i < length; ++i) line += printed("%02X ", record[kSenseData + i]);
    line += '\n';
  } else {
    line += description;
    line += '\n';
  }
  if (line.size() > kLineMax) line.resize(kLineMax);
  return line;
}

// Works on the adapter of raidManager, not on the controller argument. Lines printed before a
// failing batch stay on the output, and that batch's status is returned.
int32_t SwAliLogCp::PrintEventDetails(CpController *controller) {
  appLog(AppLogLevel::INFO, "Entering SwAliLogCp::PrintEventDetails ");
  const int32_t ctrl = static_cast<int32_t>(ctrlNumber_);
  if (raidManager == nullptr || raidManager->initialize() != 0) {
    printCtMessage(kMsgNoRaidManager, ctrl);
    return kStatusSignedFailure;
  }
  Adapter *adapter = kit::adapterOf(raidManager);
  if (adapter == nullptr) {
    printCtMessage(kMsgNoAdapter, ctrl);
    return kStatusSignedFailure;
  }
  (void)controller;
  VX_EVT_LOG_INFO *log = nullptr;
  uint32_t status = adapter->getEventLogInfo(&log);
  if (status != 0 || log == nullptr) return status != 0 ? static_cast<int32_t>(status) : -1;
  const VX_EVT_LOG_INFO info = *log;

  put("                            NVRAM Event History");
  put("\n                           ===================");
  putLine();
  putLine();
  put("EVENT SEQUENCE INFORMATION");
  put("\n--------------------------");
  const struct {
    const char *label;
    uint32_t value;
  } kSequences[] = {
      {"Sequence # of newest event in the log", info.newestSeqNum},
      {"Sequence # of oldest event in the log", info.oldestSeqNum},
      {"Sequence # of last log clear", info.clearSeqNum},
      {"Sequence # of last clean shutdown", info.shutdownSeqNum},
      {"Sequence # of this session boot", info.bootSeqNum},
  };
  for (const auto &s : kSequences) put(printed("\n%-40s : %u", s.label, s.value));
  putLine();
  put("EVENT DETAILS");
  put("\n------------\n");

  appLog(AppLogLevel::EVERYTHING,
         "SwAliLogCp::PrintEventDetails eventLogPtr_->oldestSeqNum=0x%X, eventLogPtr_->newestSeqNum=0x%X",
         info.oldestSeqNum, info.newestSeqNum);
  uint32_t first = info.oldestSeqNum;
  // Both ends count, so 100 to 700 is 601 numbers, asked for in batches of 256, 256 and 89.
  int32_t remaining = static_cast<int32_t>(info.newestSeqNum - info.oldestSeqNum + 1);
  appLog(AppLogLevel::EVERYTHING, "SwAliLogCp::PrintEventDetails numEvents=%d", remaining);
  const uint32_t batchSize = VX_EVT_LIST_HEADER_SIZE + kReportBatch * VX_EVT_DETAIL_SIZE;
  std::unique_ptr<uint8_t[]> batch(new (std::nothrow) uint8_t[batchSize]);
  if (batch == nullptr) return kStatusSignedFailure;
  while (remaining >= 1) {
    const uint32_t asked = static_cast<uint32_t>(remaining) < kReportBatch ? static_cast<uint32_t>(remaining)
                                                                           : kReportBatch;
    const uint32_t length = asked == kReportBatch ? batchSize : (asked - 1) * VX_EVT_DETAIL_SIZE + VX_EVT_LIST_MIN_SIZE;
    // Zeroed for each request, so that whatever the reply does not fill in reads as zero and not
    // as the previous batch's records.
    std::memset(batch.get(), 0, length);
    status = adapter->getEventList(first, batch.get(), length, kReportFilter);
    if (status != 0) return static_cast<int32_t>(status);
    VX_EVT_LIST_HEADER header;
    std::memcpy(&header, batch.get(), sizeof header);
    // Never more records than the batch holds.
    const uint32_t room = (length - VX_EVT_LIST_HEADER_SIZE) / VX_EVT_DETAIL_SIZE;
    const uint32_t count = header.count < room ? header.count : room;
    for (uint32_t i = 0; i < count; ++i) {
      VX_EVT_DETAIL event;
      std::memcpy(&event, batch.get() + VX_EVT_LIST_HEADER_SIZE + size_t{i} * VX_EVT_DETAIL_SIZE, sizeof event);
      put(eventLine(event));
    }
    // After a full batch more may follow, and the next one starts count numbers further on: 100
    // plus 256 gives 356. A shorter batch ends the walk.
    if (count >= kReportBatch) {
      remaining -= static_cast<int32_t>(count);
      first += count;
    } else {
      remaining = 0;
    }
  }
  return 0;
}
