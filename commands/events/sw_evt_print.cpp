// The text form of one event record, on the console or into a file: the common lines, then
// the argument part of the record's argument form.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "commands/events/sw_evt_cp.h"
#include "commands/events/sw_evt_support.h"
#include "core/app_log.h"
#include "core/ct_message.h"
#include "core/fw_time.h"
#include "core/run_flags.h"
#include "core/status.h"
#include "dispatch/cp_controller.h"

namespace {

// The coded messages of the records.
enum : uint32_t {
  kMsgText = 0x00001,
  kMsgNewline = 0x00002,
  kMsgArrayNumber = 0x00003,
  kMsgByte = 0x00004,
  kMsgSeqNum = 0x34003,
  // The ids ending in Oem take the place of their plain counterparts when altTerminology is set.
  kMsgSeqNumOem = 0x34044,
  kMsgSinceReboot = 0x34004,
  kMsgTime = 0x34005,
  kMsgCode = 0x34006,
  kMsgCodeOem = 0x34045,
  kMsgDescription = 0x34007,
  kMsgEventData = 0x34008,
  kMsgNone = 0x34009,
  kMsgLdCount = 0x3400A,
  kMsgCdb = 0x3400B,
  kMsgSense = 0x3400C,
  kMsgLba = 0x3400D,
  kMsgVdLba = 0x3400E,
  kMsgStrip = 0x3400F,
  kMsgPdAddress = 0x34010,
  kMsgOwner = 0x34011,
  kMsgState = 0x34012,
  kMsgError = 0x34013,
  kMsgPci = 0x34014,
  kMsgRate = 0x34015,
  kMsgString = 0x34016,
  kMsgElapsed = 0x34017,
  kMsgEcc = 0x34018,
  kMsgPreviousProps = 0x34019,
  kMsgNewProps = 0x3401A,
  kMsgProps = 0x3401B,
  kMsgSpare = 0x3401C,
  kMsgIndex = 0x3401D,
  kMsgDiagPass = 0x3401E,
  kMsgDiagFail = 0x3401F,
  kMsgLbaLba = 0x34020,
  kMsgPortPhy = 0x34021,
  kMsgMissing = 0x34022,
  kMsgNotDecoded = 0x34023,
  kMsgPd = 0x34024,
  kMsgLd = 0x34025,
  kMsgPdOem = 0x34026,
  kMsgPdAddressOem = 0x34042,
  kMsgRedundantPath = 0x36044,
  kMsgSasAddress2 = 0x36061,
  kMsgPdLba = 0x36064,
  kMsgMedia = 0x37235,
  kMsgMediaOem = 0x37238,
};

// One message on the console (file null, never fails) or into the file: 0 or -1.
int32_t out(FileHandle *file, uint32_t id, ...) {
  va_list args;
  // The argument types are not checked against the message text, so callers must pass what its
  // format expects; 64-bit values are cast to unsigned long long for that reason. There is a
  // single exit so that va_end is reached for both outputs.
  va_start(args, id);
  int32_t result = 0;
  if (file == nullptr) {
    vprintCtMessage(id, args);
  } else {
    result = vfprintCtMessage(file, id, args);
  }
  va_end(args);
  return result;
}

using sw_evt::textAt;
using sw_evt::u16At;
using sw_evt::u32At;
using sw_evt::u64At;
using sw_evt::u8At;

int32_t i32At(const VX_EVT_DETAIL &r, size_t at) { return static_cast<int32_t>(u32At(r, at)); }
// A drive takes four bytes from `at` on: two for the device id, then one each for enclosure and
// slot. Offsets count from the start of the record, so the argument area's first drive is at 32.
VX_EVT_ARGS_PD pdAt(const VX_EVT_DETAIL &r, size_t at) {
  VX_EVT_ARGS_PD pd = {};
  pd.device_id = u16At(r, at);
  pd.encl_index = u8At(r, at + 2);
  pd.slot = u8At(r, at + 3);
  return pd;
}
// Just the target id is taken from the record; whatever else the structure has stays zero.
VX_EVT_ARGS_LD ldAt(const VX_EVT_DETAIL &r, size_t at) {
  VX_EVT_ARGS_LD ld = {};
  ld.target_id = u16At(r, at);
  return ld;
}

// Message 0x3401B for the property block at `block`.
int32_t printProperties(const VX_EVT_DETAIL &r, size_t block, FileHandle *file) {
  using namespace vx_evt;
  // The previous and the new properties have the same layout, so one function prints both and the
  // caller chooses the block's offset.
  return out(file, kMsgProps, u8At(r, block + kPropAccess), u8At(r, block + kPropCurrentCache),
             u8At(r, block + kPropDefaultCache), u8At(r, block + kPropDiskCache),
             textAt(r, block + kPropName).c_str(), u8At(r, block + kPropNoBgi));
}

// "%.2f" of a region bound, in single precision as the reports compute it.
std::string regionBound(float width, uint32_t index, const char *unit) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f %s", static_cast<double>(width * static_cast<float>(index)),
                unit);
  return text;
}

// The media-error report of argument form 51 (console only).
void printMediaErrors(const VX_EVT_DETAIL &r) {
  using namespace vx_evt;
  // The lowest bit is the unit and the rest the capacity, so a word of 17 prints as 8 TB.
  const uint16_t capacityWord = u16At(r, kMediaCapacity);
  const int capacity = capacityWord >> 1;
  const char *unit = (capacityWord & 1) != 0 ? "TB" : "GB";
  out(nullptr, altTerminology ? kMsgMediaOem : kMsgMedia, textAt(r, kMediaVendor).c_str(),
      textAt(r, kMediaModel).c_str(), textAt(r, kMediaSerial).c_str(), capacity, unit,
      static_cast<int>(u16At(r, kMediaBadCount)), static_cast<int>(u16At(r, kMediaDeviceId)),
      static_cast<int>(u8At(r, kMediaEnclosure)), static_cast<int>(u8At(r, kMediaSlot)));
  char line[160];
  // With flag bit 0 set, the report ends with a time period in place of the region lines, so the
  // early return must stay.
  if ((u16At(r, kMediaFlags) & 1) != 0) {
    const int minutes = u16At(r, kMediaPeriod);
    char period[48];
    if (minutes < 60) {
      std::snprintf(period, sizeof period, "%d Mins", minutes);
    } else {
      // A period of 135 minutes prints as 2 Hours 15 Mins; anything under 60 has no hours part.
      std::snprintf(period, sizeof period, "%d Hours %d Mins", minutes / 60, minutes % 60);
    }
    std::snprintf(line, sizeof line, "\t  Time Period %s\n", period);
    out(nullptr, kMsgText, line);
    return;
  }
  out(nullptr, kMsgText, "Error Localitiy Information\n");
  const float width = static_cast<float>(capacity) / 16.0f;
  for (uint32_t i = 0; i < kMediaRegionCount; ++i) {
    // The upper bound is the lower bound of the next region, so the lines join without gaps. At 8
    // TB a region is 0.5 wide, and region 3 runs from 1.50 TB to 2.00 TB.
    const std::string range = regionBound(width, i, unit) + " to " + regionBound(width, i + 1, unit);
    std::snprintf(line, sizeof line, "     Region %d (%s) is errors %d\n", static_cast<int>(i),
                  range.c_str(), static_cast<int>(u8At(r, kMediaRegions + i)));
    out(nullptr, kMsgText, line);
  }
}

// Leaves the calling function with -1 at the first failed write, so no further lines follow into
// the file. The do-while form makes it one statement, which the loops without braces below depend
// on. On the console out answers 0 and the macro does not return.
#define TRY(call)                                                                                 \
  do {                                                                                            \
    if ((call) != 0) return kStatusSignedFailure;                                                 \
  } while (0)

// The argument part of a record; file null prints on the console.
int32_t printArguments(const VX_EVT_DETAIL &r, FileHandle *file) {
  using namespace vx_evt;
  namespace F = vx_evt_args;
  const uint8_t form = r.argType;
  // The media-error report is written for the console, so in a file that form gets the same line
  // as the forms above the path information. The check stands before the switch because the
  // media-error case there ignores the file.
  if (file != nullptr && (form == F::VX_EVT_ARGS_PD_MEDIA_ERRORS || form > F::VX_EVT_ARGS_PD_PATHINFO)) {
    return out(file, kMsgNotDecoded);
  }
  switch (form) {
  case F::VX_EVT_ARGS_NONE:
    return out(file, kMsgNone);
  case F::VX_EVT_ARGS_CDB_SENSE:
    // The drive is at 32, the two numbers for the heading lines at 36 and 37, the 16 command bytes
    // from 40 and the 64 sense bytes from 56. Both byte areas are printed in full, whatever the
    // two numbers say.
    TRY(SwEvtCp::printPdDetails(pdAt(r, 32), file));
    TRY(out(file, kMsgCdb, static_cast<int>(u8At(r, 36))));
    for (size_t i = 0; i < 16; ++i) TRY(out(file, kMsgByte, static_cast<unsigned>(u8At(r, 40 + i))));
    TRY(out(file, kMsgSense, static_cast<int>(u8At(r, 37))));
    for (size_t i = 0; i < 64; ++i) TRY(out(file, kMsgByte, static_cast<unsigned>(u8At(r, 56 + i))));
    return 0;
  case F::VX_EVT_ARGS_LD:
    return SwEvtCp::printLdDetails(ldAt(r, 32), file);
  case F::VX_EVT_ARGS_LD_COUNT:
    // The count is printed before the drive although it lies behind it in the record.
    TRY(out(file, kMsgLdCount, i32At(r, 36)));
    return SwEvtCp::printLdDetails(ldAt(r, 32), file);
  case F::VX_EVT_ARGS_LD_LBA:
    // In the forms with block addresses the 64-bit values come first in the argument area, so the
    // drive moves from 32 to 40, or to 48 behind two addresses.
    TRY(out(file, kMsgLba, static_cast<unsigned long long>(u64At(r, 32))));
    return SwEvtCp::printLdDetails(ldAt(r, 40), file);
  case F::VX_EVT_ARGS_LD_OWNER:
    TRY(out(file, kMsgOwner, i32At(r, 36), i32At(r, 40)));
    return SwEvtCp::printLdDetails(ldAt(r, 32), file);
  case F::VX_EVT_ARGS_LD_LBA_PD_LBA:
    TRY(out(file, kMsgVdLba, static_cast<unsigned long long>(u64At(r, 32))));
    TRY(out(file, kMsgPdLba, static_cast<unsigned long long>(u64At(r, 40))));
    // The virtual drive at 48 and the physical drive at 52 follow the two addresses directly, each
    // in four bytes.
    TRY(SwEvtCp::printLdDetails(ldAt(r, 48), file));
    return SwEvtCp::printPdDetails(pdAt(r, 52), file);
  case F::VX_EVT_ARGS_LD_STATE:
    TRY(SwEvtCp::printLdDetails(ldAt(r, 32), file));
    return out(file, kMsgState, i32At(r, 36), i32At(r, 40));
  case F::VX_EVT_ARGS_LD_STRIP:
    TRY(SwEvtCp::printLdDetails(ldAt(r, kStripLd), file));
    return out(file, kMsgStrip, static_cast<unsigned long long>(u64At(r, kStripLba)));
  case F::VX_EVT_ARGS_PD:
    return SwEvtCp::printPdDetails(pdAt(r, 32), file);
  case F::VX_EVT_ARGS_PD_ERR:
    TRY(SwEvtCp::printPdDetails(pdAt(r, 32), file));
    return out(file, kMsgError, i32At(r, 36));
  case F::VX_EVT_ARGS_PD_LBA:
    TRY(SwEvtCp::printPdDetails(pdAt(r, 40), file));
    return out(file, kMsgLba, static_cast<unsigned long long>(u64At(r, 32)));
  case F::VX_EVT_ARGS_PD_LBA_LD:
    TRY(SwEvtCp::printPdDetails(pdAt(r, 40), file));
    TRY(SwEvtCp::printLdDetails(ldAt(r, 44), file));
    return out(file, kMsgLba, static_cast<unsigned long long>(u64At(r, 32)));
  case F::VX_EVT_ARGS_PD_PROGRESS:
    // Progress records have no argument lines: the output ends with the event-data heading and
    // counts as a success.
    return 0;
  case F::VX_EVT_ARGS_PD_STATE:
    TRY(SwEvtCp::printPdDetails(pdAt(r, 32), file));
    return out(file, kMsgState, i32At(r, 36), i32At(r, 40));
  case F::VX_EVT_ARGS_PCI:
    return out(file, kMsgPci, static_cast<unsigned>(u16At(r, 32)), static_cast<unsigned>(u16At(r, 34)),
               static_cast<unsigned>(u16At(r, 36)), static_cast<unsigned>(u16At(r, 38)));
  case F::VX_EVT_ARGS_RATE:
    return out(file, kMsgRate, i32At(r, 32));
  case F::VX_EVT_ARGS_STR:
    return out(file, kMsgString, textAt(r, 32).c_str());
  case F::VX_EVT_ARGS_TIME:
    // The elapsed value at 36 is printed ahead of the time stamp at 32. That stamp is converted
    // without the daylight-saving correction, unlike the record's own time in printRecord.
    TRY(out(file, kMsgElapsed, i32At(r, 36)));
    return out(file, kMsgTime, SwEvtCp::eventTimeText(u32At(r, 32), false).c_str());
  case F::VX_EVT_ARGS_ECC:
    return out(file, kMsgEcc, u32At(r, 32), u32At(r, 36), textAt(r, 40).c_str());
  case F::VX_EVT_ARGS_LD_PROP:
    TRY(SwEvtCp::printLdDetails(ldAt(r, 32), file));
    // The two heading messages are the only thing that tells the blocks apart in the output, so
    // each must stay directly before its block.
    TRY(out(file, kMsgPreviousProps));
    TRY(printProperties(r, kLdPropPrevious, file));
    TRY(out(file, kMsgNewProps));
    return printProperties(r, kLdPropNew, file);
  case F::VX_EVT_ARGS_PD_SPARE: {
    TRY(SwEvtCp::printPdDetails(pdAt(r, 32), file));
    const uint8_t type = u8At(r, kSpareType);
    // The bits are independent, and an unset one passes an empty text so that the message gets its
    // three arguments. A type of 5 prints Dedicated and Enclosure Affinity.
    TRY(out(file, kMsgSpare, (type & 1) != 0 ? "Dedicated" : "",
            (type & 2) != 0 ? "Revertible" : "", (type & 4) != 0 ? "Enclosure Affinity" : ""));
    // The count is the firmware's; the area holds 42 numbers.
    const size_t count = u8At(r, kSpareArrayCount) < kSpareArraysHeld ? u8At(r, kSpareArrayCount)
                                                                         : kSpareArraysHeld;
    for (size_t i = 0; i < count; ++i) {
      // The numbers are two bytes each and are printed one message at a time; the newline message
      // after the loop closes the line, also when the count is 0.
      TRY(out(file, kMsgArrayNumber, static_cast<int>(u16At(r, kSpareArrays + 2 * i))));
    }
    return out(file, kMsgNewline);
  }
  case F::VX_EVT_ARGS_PD_INDEX:
    TRY(SwEvtCp::printPdDetails(pdAt(r, 32), file));
    return out(file, kMsgIndex, i32At(r, 36));
  case F::VX_EVT_ARGS_DIAG_PASS:
    return out(file, kMsgDiagPass, i32At(r, 32), textAt(r, 36).c_str());
  case F::VX_EVT_ARGS_DIAG_FAIL:
    return out(file, kMsgDiagFail, i32At(r, 32), i32At(r, 36), static_cast<int>(u8At(r, 40)),
               static_cast<int>(u8At(r, 41)), textAt(r, 44).c_str());
  case F::VX_EVT_ARGS_PD_LBA_LBA:
    // Two 64-bit addresses at 32 and 40 put the drive at 48.
    TRY(SwEvtCp::printPdDetails(pdAt(r, 48), file));
    return out(file, kMsgLbaLba, static_cast<unsigned long long>(u64At(r, 32)),
               static_cast<unsigned long long>(u64At(r, 40)));
  case F::VX_EVT_ARGS_PORT_PHY:
    return out(file, kMsgPortPhy, u32At(r, 32), u32At(r, 36));
  case F::VX_EVT_ARGS_PD_MISSING:
    TRY(SwEvtCp::printPdDetails(pdAt(r, 32), file));
    return out(file, kMsgMissing, u32At(r, 36), u32At(r, 40));
  case F::VX_EVT_ARGS_PD_ADDRESS:
    // Two 16-bit numbers, two single bytes and a 64-bit address fill the first message. The second
    // address at 48 has a message of its own.
    TRY(out(file, altTerminology ? kMsgPdAddressOem : kMsgPdAddress,
            static_cast<int>(u16At(r, 32)), static_cast<int>(u16At(r, 34)),
            static_cast<int>(u8At(r, 36)), static_cast<int>(u8At(r, 37)),
            static_cast<unsigned long long>(u64At(r, 40))));
    return out(file, kMsgSasAddress2, static_cast<unsigned long long>(u64At(r, 48)));
  case F::VX_EVT_ARGS_PD_PATHINFO:
    return out(file, kMsgRedundantPath, i32At(r, 36));
  case F::VX_EVT_ARGS_PD_MEDIA_ERRORS:
    // Reached on the console alone, as a file has already been answered before the switch.
    printMediaErrors(r);
    return 0;
  default:
    // An unknown form is not an error: one line says so and the listing goes on with the next
    // record.
    return out(file, kMsgNotDecoded);
  }
}

// The common lines and the argument part.
int32_t printRecord(const VX_EVT_DETAIL &r, FileHandle *file) {
  // The order of the lines is the same on the console and in a file. Each must succeed before the
  // next is tried, so a failed write leaves the record cut off at that point.
  TRY(out(file, altTerminology ? kMsgSeqNumOem : kMsgSeqNum, r.seqNum));
  if (isEventTimeSinceBoot(r.timeStamp)) {
    // The low 24 bits are the number to show when the stamp is not a date; the test on the stamp
    // has to come first, or it would be converted to a meaningless date.
    TRY(out(file, kMsgSinceReboot, static_cast<int>(r.timeStamp & 0x00FFFFFFu)));
  } else {
    TRY(out(file, kMsgTime, SwEvtCp::eventTimeText(r.timeStamp, true).c_str()));
  }
  if (altTerminology) {
    // The two wordings take their numbers in different types: this one prints the code and the
    // locale as signed, the other as unsigned. The casts belong to the message id beside them and
    // must change with it.
    TRY(out(file, kMsgCodeOem, static_cast<int>(r.code), static_cast<int>(r.eventClass),
            static_cast<int>(r.locale)));
  } else {
    TRY(out(file, kMsgCode, r.code, static_cast<int>(r.eventClass), static_cast<unsigned>(r.locale)));
  }
  // The text reader takes an offset from the start of the record, hence offsetof and not the
  // member itself.
  TRY(out(file, kMsgDescription, textAt(r, offsetof(VX_EVT_DETAIL, description)).c_str()));
  TRY(out(file, kMsgEventData));
  return printArguments(r, file);
}

#undef TRY

} // namespace

int32_t SwEvtCp::getDaylightOffset() { return localDaylightOffset(); }

std::string SwEvtCp::eventTimeText(uint32_t stamp, bool dstCorrection) {
  struct tm local = {};
  // A stamp that cannot be converted gives a bare line end, so a listing still ends its line, and
  // the CSV export, which removes it, gets an empty cell.
  if (!firmwareStampToLocal(stamp, dstCorrection, local)) return "\n";
  // The C runtime's fixed date text: "Sat Jan  1 00:00:00 2000\n".
  static const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The double remainder keeps the index inside the table even for a negative field: -1 becomes 6
  // and a 9 becomes 2. The month below is handled the same way.
  const char *day = kDays[(local.tm_wday % 7 + 7) % 7];
  const char *month = kMonths[(local.tm_mon % 12 + 12) % 12];
  const int year = 1900 + local.tm_year;
  // A full listing converts every record: the fields of an ordinary date are put by hand.
  if (local.tm_mday >= 1 && local.tm_mday <= 31 && local.tm_hour >= 0 && local.tm_hour <= 23 &&
      local.tm_min >= 0 && local.tm_min <= 59 && local.tm_sec >= 0 && local.tm_sec <= 60 &&
      year >= 1000 && year <= 9999) {
    // The template already holds the blanks, colons and line end, so the writes below must keep to
    // their fixed positions.
    char text[] = "Www Mmm dd hh:mm:ss yyyy\n";
    // Writes exactly two digits and is right for 0 to 99 only, which the range test above ensures
    // for each field passed in.
    auto two = [&text](size_t at, int value) {
      text[at] = static_cast<char>('0' + value / 10);
      text[at + 1] = static_cast<char>('0' + value % 10);
    };
    std::memcpy(text, day, 3);
    std::memcpy(text + 4, month, 3);
    two(8, local.tm_mday);
    // A day below ten has a blank and not a zero in front, as in the sample date above.
    if (local.tm_mday < 10) text[8] = ' ';
    two(11, local.tm_hour);
    two(14, local.tm_min);
    two(17, local.tm_sec);
    // The year is written as two pairs, 2024 as 20 and 24, which is why the fast path needs a year
    // of four digits.
    two(20, year / 100);
    two(22, year % 100);
    // The array's last byte is the NUL, so 25 of its 26 bytes go into the text.
    return std::string(text, sizeof text - 1);
  }
  // Fields outside the ordinary ranges come here, where snprintf lets a number take more places
  // than the fixed template has and cuts the text at the buffer's size if need be.
  char text[64];
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", day, month, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec, year);
  return text;
}

int32_t SwEvtCp::printEventDetail(const VX_EVT_DETAIL &record) {
  appLog(AppLogLevel::INFO, "Entering SwEvtCp::printEventDetail seqNum=0x%08x", record.seqNum);
  // The result is dropped because a null file means the console, where no message reports a
  // failure.
  printRecord(record, nullptr);
  return 0;
}

int32_t SwEvtCp::printEventDetailToFile(const VX_EVT_DETAIL &record, FileHandle *file) {
  appLog(AppLogLevel::INFO, "Entering SwEvtCp::printEventDetailToFile with evt Seqnum=0x%08x",
         record.seqNum);
  // A null file has to be refused here: printRecord would take it for the console and report
  // success while nothing reached a file.
  if (file == nullptr) return kStatusSignedFailure;
  return printRecord(record, file);
}

// Used for the drive part of many argument forms. A null file prints on the console, and the
// wording follows altTerminology.
int32_t SwEvtCp::printPdDetails(const VX_EVT_ARGS_PD &pd, FileHandle *file) {
  return out(file, altTerminology ? kMsgPdOem : kMsgPd, static_cast<int>(pd.device_id),
             static_cast<int>(pd.encl_index), static_cast<int>(pd.slot));
}

// The virtual-drive counterpart, with one wording for both terminologies.
int32_t SwEvtCp::printLdDetails(const VX_EVT_ARGS_LD &ld, FileHandle *file) {
  return out(file, kMsgLd, static_cast<int>(ld.target_id));
}
