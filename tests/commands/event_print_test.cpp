// The text form of event records: the common lines, every argument form the console and the
// file show, local times with and without daylight saving, and the OEM wording.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "commands/events/sw_evt_cp.h"
#include "core/run_flags.h"
#include "core/ct_print.h"
#include "core/file_io.h"
#include "dispatch/cp_controller.h"

namespace event_print_test {

namespace {

// Runs body with TZ set to the zone, then restores it.
class ZoneScope {
 public:
  // The old value is copied before setenv, which may invalidate the pointer getenv returned. had_
  // tells an unset TZ from an empty one, so the destructor can put back either.
  explicit ZoneScope(const char *zone) {
    const char *old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Runs at the end of the enclosing block, so even a failed test leaves no foreign zone to later
  // ones. Changing the variable alone may not refresh the zone data the C library holds, hence the
  // second tzset.
  ~ZoneScope() {
    if (had_) ::setenv("TZ", old_.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

const char *const kUtc = "UTC0";
// One hour ahead of UTC, and two from the last Sunday in March to the last Sunday in October. With
// the rule spelled out, no zone file is needed.
const char *const kCentral = "CET-1CEST,M3.5.0,M10.5.0/3";

// The offset counts from the start of the whole record, not of its arguments; the argument forms
// below write from 32 on. memcpy stores the value in host byte order at any alignment. Nothing
// checks the offset, so the value has to end within the record.
void put16(VX_EVT_DETAIL &r, size_t at, uint16_t v) {
  std::memcpy(reinterpret_cast<uint8_t *>(&r) + at, &v, 2);
}
void put32(VX_EVT_DETAIL &r, size_t at, uint32_t v) {
  std::memcpy(reinterpret_cast<uint8_t *>(&r) + at, &v, 4);
}
void put64(VX_EVT_DETAIL &r, size_t at, uint64_t v) {
  std::memcpy(reinterpret_cast<uint8_t *>(&r) + at, &v, 8);
}
// Copies no terminating zero. A shorter text ends at the zeros recordOf left, while one that fills
// its field has no end mark at all.
void putText(VX_EVT_DETAIL &r, size_t at, const char *text) {
  std::memcpy(reinterpret_cast<uint8_t *>(&r) + at, text, std::strlen(text));
}
// The drive reference takes four bytes, the device ID in two, then enclosure index and slot: at
// offset 32 it fills 32 to 35.
void putPd(VX_EVT_DETAIL &r, size_t at, uint16_t device, uint8_t index, uint8_t slot) {
  put16(r, at, device);
  reinterpret_cast<uint8_t *>(&r)[at + 2] = index;
  reinterpret_cast<uint8_t *>(&r)[at + 3] = slot;
}

VX_EVT_DETAIL recordOf(uint8_t form, const std::function<void(VX_EVT_DETAIL &)> &fill) {
  VX_EVT_DETAIL r = {};
  r.seqNum = 0x1234;
  // A top byte of 0xFF marks seconds since the last reboot instead of calendar time: this value
  // prints as 60 seconds.
  r.timeStamp = 0xFF00003C;
  r.code = 0x71;
  r.locale = 2;
  r.eventClass = 1;
  r.argType = form;
  std::strcpy(r.description, "Something happened");
  // Runs last, so a case can replace the common fields set above, as the time test does with the
  // stamp. An empty function is skipped, since calling it would throw.
  if (fill) fill(r);
  return r;
}

std::string console(const VX_EVT_DETAIL &r) {
  OsCtPrint::getInstance()->reset();
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, SwEvtCp::printEventDetail(r));
  // Text still in the stdio buffer has to be pushed out before the capture ends, or it would be
  // missing from the result.
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

std::string inFile(const VX_EVT_DETAIL &r, int32_t *result = nullptr) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("korb-evt-" + std::to_string(::getpid()) + ".txt")).string();
  // The file is opened for appending, so a leftover from an earlier run would come before the new
  // text.
  std::remove(path.c_str());
  FileIO *io = FileIO::getInstance();
  FileHandle *file = io->open(path.c_str(), "a+");
  EXPECT_NE(nullptr, file);
  const int32_t status = SwEvtCp::printEventDetailToFile(r, file);
  if (result != nullptr) *result = status;
  io->close(file);
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

// What follows the "Event Data" lines.
std::string argumentPart(const std::string &text) {
  const std::string mark = "Event Data:\n===========\n";
  const size_t at = text.find(mark);
  // A missing heading gives a visible marker, because an empty argument part is a valid result, as
  // for drive progress.
  return at == std::string::npos ? "<no event data>" : text.substr(at + mark.size());
}

// A 4 TB drive is split into sixteen regions of 4 / 16 = 0.25 TB. The 5 errors in region 0 and the
// 9 in region 15 are the bytes mediaReport sets, and together they make its count of 14.
const char kRegions4Tb[] =
    "Error Localitiy Information\n"
    "     Region 0 (0.00 TB to 0.25 TB) is errors 5\n"
    "     Region 1 (0.25 TB to 0.50 TB) is errors 0\n"
    "     Region 2 (0.50 TB to 0.75 TB) is errors 0\n"
    "     Region 3 (0.75 TB to 1.00 TB) is errors 0\n"
    "     Region 4 (1.00 TB to 1.25 TB) is errors 0\n"
    "     Region 5 (1.25 TB to 1.50 TB) is errors 0\n"
    "     Region 6 (1.50 TB to 1.75 TB) is errors 0\n"
    "     Region 7 (1.75 TB to 2.00 TB) is errors 0\n"
    "     Region 8 (2.00 TB to 2.25 TB) is errors 0\n"
    "     Region 9 (2.25 TB to 2.50 TB) is errors 0\n"
    "     Region 10 (2.50 TB to 2.75 TB) is errors 0\n"
    "     Region 11 (2.75 TB to 3.00 TB) is errors 0\n"
    "     Region 12 (3.00 TB to 3.25 TB) is errors 0\n"
    "     Region 13 (3.25 TB to 3.50 TB) is errors 0\n"
    "     Region 14 (3.50 TB to 3.75 TB) is errors 0\n"
    "     Region 15 (3.75 TB to 4.00 TB) is errors 9\n";

const char kMediaLines[] =
    "Vendor: VXTA\nModel: VX-HD4000S\nSerial No: WFK0A1D3\nCapacity :4 TB\n"
    "Bad Mediar error count: 14\nDevice ID: 10\nEnclosure ID: 1\nSlot Number: 2\n";

// Builds either variant of the media report for the same drive: flag value 1 goes with a time
// period, 0 with one error counter byte per region. The lines in kMediaLines are expected for
// both.
void mediaReport(VX_EVT_DETAIL &r, bool period, uint16_t minutes) {
  putPd(r, vx_evt::kMediaDeviceId, 10, 1, 2);
  putText(r, vx_evt::kMediaVendor, "VXTA");
  putText(r, vx_evt::kMediaModel, "VX-HD4000S");
  putText(r, vx_evt::kMediaSerial, "WFK0A1D3");
  put16(r, vx_evt::kMediaCapacity, 9);  // 4 TB
  put16(r, vx_evt::kMediaFlags, period ? 1 : 0);
  put16(r, vx_evt::kMediaBadCount, 14);
  if (period) {
    // The printer splits minutes at 60: 59 prints as 59 Mins, 60 as 1 Hours 0 Mins and 90 as 1
    // Hours 30 Mins.
    put16(r, vx_evt::kMediaPeriod, minutes);
  } else {
    reinterpret_cast<uint8_t *>(&r)[vx_evt::kMediaRegions] = 5;
    reinterpret_cast<uint8_t *>(&r)[vx_evt::kMediaRegions + 15] = 9;
  }
}

struct FormCase {
  const char *name;
  uint8_t form;
  std::function<void(VX_EVT_DETAIL &)> fill;
  std::string consoleLines;  // the argument part on the console
  std::string fileLines;     // and in a file; "=" the same
};

std::string cdbSense() {
  std::string text = "Device ID: 4\nEnclosure Index: 0\nSlot Number: 3\nCDB Length: 6\nCDB Data:\n";
  for (int i = 0; i < 16; ++i) text += i == 0 ? "0028 " : "0000 ";
  text += "Sense Length: 255\nSense Data:\n";
  for (int i = 0; i < 64; ++i) text += i == 63 ? "00ab " : "0000 ";
  return text;
}

const FormCase kForms[] = {
    {"no arguments", vx_evt_args::VX_EVT_ARGS_NONE, nullptr, "None\n", "="},
    // Sixteen CDB and 64 sense bytes whatever the lengths say; the sense header follows the
    // last CDB byte on its line.
    {"CDB and sense", vx_evt_args::VX_EVT_ARGS_CDB_SENSE,
     [](VX_EVT_DETAIL &r) {
       // The lengths sit at 36 and 37, the CDB starts at 40 and the sense data at 40 + 16 = 56, so
       // offset 119 is sense byte 63, the last one printed. Length 6 is below the fixed 16 and 255
       // above the fixed 64.
       putPd(r, 32, 4, 0, 3);
       reinterpret_cast<uint8_t *>(&r)[36] = 6;
       reinterpret_cast<uint8_t *>(&r)[37] = 255;
       reinterpret_cast<uint8_t *>(&r)[40] = 0x28;
       reinterpret_cast<uint8_t *>(&r)[119] = 0xAB;
     },
     cdbSense(), "="},
    {"drive progress prints nothing", vx_evt_args::VX_EVT_ARGS_PD_PROGRESS,
     [](VX_EVT_DETAIL &r) { putPd(r, 32, 4, 0, 3); }, "", "="},
    {"strip", vx_evt_args::VX_EVT_ARGS_LD_STRIP,
     [](VX_EVT_DETAIL &r) {
       // Wider than 32 bits: cut to 32, the strip would print as 591751049 instead of 4886718345.
       put64(r, 32, 0x123456789ull);
       put16(r, 40, 3);
     },
     "Target Id: 3\nStrip: 4886718345\n", "="},
    {"VD and drive LBAs", vx_evt_args::VX_EVT_ARGS_LD_LBA_PD_LBA,
     [](VX_EVT_DETAIL &r) {
       put64(r, 32, 1ull << 40);
       put64(r, 40, 7);
       put16(r, 48, 1);
       putPd(r, 52, 9, 1, 1);
     },
     "VD LBA: 1099511627776\nPD LBA: 7\nTarget Id: 1\nDevice ID: 9\nEnclosure Index: 1\nSlot Number: 1\n",
     "="},
    // Both LBAs are 64-bit and keep their arguments in step.
    {"bad and remapped LBA", vx_evt_args::VX_EVT_ARGS_PD_LBA_LBA,
     [](VX_EVT_DETAIL &r) {
       // Cut to 32 bits this LBA would print as 1. The next one, 2^64 - 2, would print as -2 if
       // taken as signed.
       put64(r, 32, 0x1'0000'0001ull);
       put64(r, 40, 0xFFFF'FFFF'FFFF'FFFEull);
       putPd(r, 48, 11, 1, 3);
     },
     "Device ID: 11\nEnclosure Index: 1\nSlot Number: 3\n"
     "Bad LBA     : 4294967297\nRemapped LBA: 18446744073709551614\n",
     "="},
    {"properties before and after", vx_evt_args::VX_EVT_ARGS_LD_PROP,
     [](VX_EVT_DETAIL &r) {
       put16(r, 32, 2);
       putText(r, vx_evt::kLdPropPrevious + vx_evt::kPropName, "Old");
       reinterpret_cast<uint8_t *>(&r)[vx_evt::kLdPropPrevious + vx_evt::kPropAccess] = 0;
       reinterpret_cast<uint8_t *>(&r)[vx_evt::kLdPropPrevious + vx_evt::kPropDefaultCache] = 1;
       // These sixteen characters are written without a terminating zero, and all of them have to
       // appear.
       putText(r, vx_evt::kLdPropNew + vx_evt::kPropName, "SixteenCharName!");
       reinterpret_cast<uint8_t *>(&r)[vx_evt::kLdPropNew + vx_evt::kPropAccess] = 2;
       reinterpret_cast<uint8_t *>(&r)[vx_evt::kLdPropNew + vx_evt::kPropNoBgi] = 1;
     },
     "Target Id: 2\nPrevious LD Properties\n"
     "Access Policy: 0\nCurrent Cache Policy: 0\nDefault Cache Policy: 1\nDisk Cache Policy: 0\nName: Old\nNoBgi: 0\n"
     "New LD Properties\n"
     "Access Policy: 2\nCurrent Cache Policy: 0\nDefault Cache Policy: 0\nDisk Cache Policy: 0\nName: SixteenCharName!\nNoBgi: 1\n",
     "="},
    {"spare of type 0", vx_evt_args::VX_EVT_ARGS_PD_SPARE,
     [](VX_EVT_DETAIL &r) {
       putPd(r, 32, 12, 1, 4);
       reinterpret_cast<uint8_t *>(&r)[vx_evt::kSpareArrayCount] = 2;
       // Array number 0 is a real entry and not an end mark: the count of 2 alone decides that 0
       // and 5 are printed.
       put16(r, vx_evt::kSpareArrays, 0);
       put16(r, vx_evt::kSpareArrays + 2, 5);
     },
     "Device ID: 12\nEnclosure Index: 1\nSlot Number: 4\nSpare Type:   \nArrays Dedicated to:0 5 \n", "="},
    // A count beyond the 42 numbers the area holds is cut there.
    {"spare claiming 200 arrays", vx_evt_args::VX_EVT_ARGS_PD_SPARE,
     [](VX_EVT_DETAIL &r) {
       putPd(r, 32, 12, 1, 4);
       reinterpret_cast<uint8_t *>(&r)[vx_evt::kSpareType] = 7;
       reinterpret_cast<uint8_t *>(&r)[vx_evt::kSpareArrayCount] = 200;
       for (int i = 0; i < 42; ++i) put16(r, vx_evt::kSpareArrays + 2 * i, 1);
       // Should the printer read a 43rd number, it would take two of these bytes and print 0x4444,
       // which is 17476, after the forty-two ones.
       std::memset(r.description, 'D', sizeof r.description);  // right after the area
     },
     "Device ID: 12\nEnclosure Index: 1\nSlot Number: 4\n"
     "Spare Type: Dedicated Revertible Enclosure Affinity\nArrays Dedicated to:" +
         [] { std::string s; for (int i = 0; i < 42; ++i) s += "1 "; return s; }() + "\n",
     "="},
    {"SAS addresses", vx_evt_args::VX_EVT_ARGS_PD_ADDRESS,
     [](VX_EVT_DETAIL &r) {
       // The enclosure's own device ID at 34 moves index and slot to 36 and 37, so the layout of
       // putPd does not fit here.
       put16(r, 32, 10);
       put16(r, 34, 252);
       reinterpret_cast<uint8_t *>(&r)[36] = 1;
       reinterpret_cast<uint8_t *>(&r)[37] = 2;
       put64(r, 40, 0x500605B00A1B2C30ull);
       put64(r, 48, 0x500605B00A1B2C31ull);
     },
     "Device ID: 10\nEnclosure Device ID: 252\nEnclosure Index: 1\nSlot Number: 2\n"
     "SAS Address 1: 500605b00a1b2c30\nSAS Address 2: 500605b00a1b2c31\n",
     "="},
    {"redundant path", vx_evt_args::VX_EVT_ARGS_PD_PATHINFO,
     [](VX_EVT_DETAIL &r) { put32(r, 36, 1); }, "Redundant path is 1 \n", "="},
    {"an undecoded form", 7, nullptr, "None\n", "="},
    {"a form above 51", 52, nullptr, "None\n", "="},
    {"a form from 35 to 50", 40, nullptr, "None\n", "="},
    // The media-error reports; a file shows none of them.
    {"media errors over 59 minutes", vx_evt_args::VX_EVT_ARGS_PD_MEDIA_ERRORS,
     [](VX_EVT_DETAIL &r) { mediaReport(r, true, 59); },
     std::string(kMediaLines) + "\t  Time Period 59 Mins\n", "None\n"},
    {"media errors over 60 minutes", vx_evt_args::VX_EVT_ARGS_PD_MEDIA_ERRORS,
     [](VX_EVT_DETAIL &r) { mediaReport(r, true, 60); },
     std::string(kMediaLines) + "\t  Time Period 1 Hours 0 Mins\n", "None\n"},
    {"media errors over 90 minutes", vx_evt_args::VX_EVT_ARGS_PD_MEDIA_ERRORS,
     [](VX_EVT_DETAIL &r) { mediaReport(r, true, 90); },
     std::string(kMediaLines) + "\t  Time Period 1 Hours 30 Mins\n", "None\n"},
    {"media errors by region of 4 TB", vx_evt_args::VX_EVT_ARGS_PD_MEDIA_ERRORS,
     [](VX_EVT_DETAIL &r) { mediaReport(r, false, 0); }, std::string(kMediaLines) + kRegions4Tb,
     "None\n"},
};

} // namespace

class EventForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(EventForms, PrintTheirArgumentPart) {
  const FormCase &c = GetParam();
  for (const char *zone : {kUtc, kCentral}) {
    SCOPED_TRACE(zone);
    // Lives for one pass of the loop, so both prints below see this zone and the next pass starts
    // from the original one.
    ZoneScope scope(zone);
    const VX_EVT_DETAIL r = recordOf(c.form, c.fill);
    EXPECT_EQ(c.consoleLines, argumentPart(console(r)));
    int32_t status = -9;
    EXPECT_EQ(std::string(c.fileLines) == "=" ? c.consoleLines : c.fileLines, argumentPart(inFile(r, &status)));
    EXPECT_EQ(0, status);
  }
}

INSTANTIATE_TEST_SUITE_P(Record, EventForms, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<FormCase> &info) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // needs unique names, so two cases must not differ in blanks or
                           // punctuation alone. The case "redundant path" becomes redundantpath.
                           std::string name;
                           for (const char *p = info.param.name; *p != '\0'; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// The common lines; a time stamp is shown as local calendar time with the daylight-saving
// correction, except the clock time of argument form 19, which has none.
TEST(EventRecord, CommonLinesAndTimes) {
  // 2000 is a leap year, so January to June have 31 + 29 + 31 + 30 + 31 + 30 = 182 days.
  const uint32_t july = 182 * 86400;  // 2000-07-01 00:00:00
  // The July row for kCentral tells the two lines apart: the stamp prints as 00:00 after one hour
  // is taken off, the clock time as 01:00.
  struct Case {
    const char *zone;
    uint32_t stamp;
    const char *timeLine;
    const char *clockLine;  // argument form 19 with the stamp as its clock time
  } cases[] = {
      {kUtc, 0, "Time: Sat Jan  1 00:00:00 2000\n\n", "Time: Sat Jan  1 00:00:00 2000\n\n"},
      {kCentral, 0, "Time: Sat Jan  1 00:00:00 2000\n\n", "Time: Sat Jan  1 00:00:00 2000\n\n"},
      {kUtc, july, "Time: Sat Jul  1 00:00:00 2000\n\n", "Time: Sat Jul  1 00:00:00 2000\n\n"},
      {kCentral, july, "Time: Sat Jul  1 00:00:00 2000\n\n", "Time: Sat Jul  1 01:00:00 2000\n\n"},
      {kUtc, 0xFF00003C, "Seconds since last reboot: 60\n", "Time: Sat Jan  1 00:01:00 2000\n\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.stamp));
    ZoneScope scope(c.zone);
    const VX_EVT_DETAIL r = recordOf(vx_evt_args::VX_EVT_ARGS_TIME, [&](VX_EVT_DETAIL &d) {
      d.timeStamp = c.stamp;
      // The mask drops the top byte: 0xFF00003C becomes 60, shown as 00:01:00 on the first day.
      // The July stamp, 15724800, is below 0x01000000 and passes unchanged.
      put32(d, 32, c.stamp & 0x00FFFFFFu);
      put32(d, 36, 77);
    });
    const std::string expected = std::string("\n\nseqNum: 0x00001234\n") + c.timeLine +
                                 "Code: 0x00000071\nClass: 1\nLocale: 0x02\n"
                                 "Event Description: Something happened\n"
                                 "Event Data:\n===========\n"
                                 "Elapsed Time since power-on: 77\n" + c.clockLine;
    EXPECT_EQ(expected, console(r));
    EXPECT_EQ(expected, inFile(r));
  }
  // The test expects 3600 in whatever season it runs.
  ZoneScope scope(kCentral);
  EXPECT_EQ(3600, SwEvtCp::getDaylightOffset());
}

// A description that fills its 128 bytes is cut to 127 characters.
TEST(EventRecord, DescriptionStaysInItsField) {
  VX_EVT_DETAIL r = recordOf(0, nullptr);
  std::memset(r.description, 'x', sizeof r.description);
  const std::string text = console(r);
  EXPECT_NE(std::string::npos, text.find("Event Description: " + std::string(127, 'x') + "\n"));
}

// The firmware's texts (the description, a text argument) reach the console and the file
// printable or blank: an escape in them changes no terminal.
TEST(EventRecord, TheFirmwaresTextsArePrintableOrBlank) {
  // Each control byte turns into one blank: the escape gives the one before [2J, the bell the
  // first of the two before news.
  VX_EVT_DETAIL r = recordOf(0, [](VX_EVT_DETAIL &d) { std::strcpy(d.description, "Bad\x1b[2J\x07 news"); });
  for (const std::string &text : {console(r), inFile(r)}) {
    EXPECT_NE(std::string::npos, text.find("Event Description: Bad [2J  news\n")) << text;
    EXPECT_EQ(std::string::npos, text.find_first_of("\x1b\x07")) << text;
  }
}

// Under the OEM terms sequence numbers, codes, classes and locales are decimal and drives
// have bays.
TEST(EventRecord, OemTermsWording) {
  altTerminology = true;
  VX_EVT_DETAIL r = recordOf(vx_evt_args::VX_EVT_ARGS_PD, [](VX_EVT_DETAIL &d) { putPd(d, 32, 8, 1, 0); });
  const std::string text = console(r);
  VX_EVT_DETAIL address = recordOf(vx_evt_args::VX_EVT_ARGS_PD_ADDRESS, nullptr);
  const std::string addressText = argumentPart(console(address));
  VX_EVT_DETAIL media = recordOf(vx_evt_args::VX_EVT_ARGS_PD_MEDIA_ERRORS,
                                 [](VX_EVT_DETAIL &d) { mediaReport(d, true, 5); });
  const std::string mediaText = argumentPart(console(media));
  // The flag is global, so it is cleared once all three texts are made; later tests in this
  // process expect the usual wording.
  altTerminology = false;
  EXPECT_EQ("\n\nseqNum: 4660\nSeconds since last reboot: 60\nCode: 113\nClass: 1\nLocale: 2\n"
            "Event Description: Something happened\nEvent Data:\n===========\n"
            "Device ID: 8\nEnclosure Index: 1\nBay Number: 0\n",
            text);
  EXPECT_NE(std::string::npos, addressText.find("Bay Number: 0\nSAS Address 1: 0\n")) << addressText;
  EXPECT_NE(std::string::npos, mediaText.find("Enclosure ID: 1\nBay Number: 2\n")) << mediaText;
}

// The file printer reports the first write that fails.
TEST(EventRecord, FailedFileWriteIsReported) {
  FileIO *io = FileIO::getInstance();
  FileHandle *file = io->open("/dev/full", "a");
  if (file == nullptr) GTEST_SKIP() << "no /dev/full";
  VX_EVT_DETAIL r = recordOf(vx_evt_args::VX_EVT_ARGS_CDB_SENSE, nullptr);
  int32_t status = 0;
  // A buffered write can succeed before the device refuses it, so records are repeated until an
  // error appears. Each one dumps 80 bytes at five characters, 400 in all, so 64 of them make more
  // than 25600 characters.
  for (int i = 0; i < 64 && status == 0; ++i) status = SwEvtCp::printEventDetailToFile(r, file);
  io->close(file);
  EXPECT_EQ(-1, status);
}

// CSV cells from the drive: commas, quotes and line breaks are quoted, a leading formula
// character is neutralised, and any other cell stays as it is.
TEST(EventCsvCell, QuotesAndNeutralises) {
  // The apostrophe goes in before the quoting: a leading carriage return gets both, with the
  // apostrophe inside the quotes, while a leading tab gets the apostrophe alone. Only the first
  // character counts as a formula sign, which leaves 1-2 unchanged.
  struct Case {
    const char *text;
    // An upper limit and not a length: VXTAB at width 4 is cut to VXTA, while A,B at width 16 ends
    // at its terminating zero.
    size_t width;
    const char *cell;
  } cases[] = {{"VX-HD4000S", 16, "VX-HD4000S"},
               {"VXTA", 4, "VXTA"},
               {"VXTAB", 4, "VXTA"},
               {"", 4, ""},
               {"A,B", 16, "\"A,B\""},
               {"say \"hi\"", 16, "\"say \"\"hi\"\"\""},
               {"two\nlines", 16, "\"two\nlines\""},
               {"=SUM", 4, "'=SUM"},
               {"+1", 4, "'+1"},
               {"-1", 4, "'-1"},
               {"@A1", 4, "'@A1"},
               {"\tX", 4, "'\tX"},
               {"\rX", 4, "\"'\rX\""},
               {"=A,B", 16, "\"'=A,B\""},
               {"1-2", 4, "1-2"}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.cell, SwEvtCp::csvCell(c.text, c.width)) << c.text;
  }
}

TEST(EventCsvCell, TrimKeepsTheText) {
  struct Case {
    const char *text;
    const char *trimmed;
  } cases[] = {{"  a b \r\n", "a b"}, {"\t\v\f", ""}, {"", ""}, {"x", "x"}, {" \nx", "x"}};
  for (const Case &c : cases) {
    // trim changes its argument in place, so the literal is copied to a writable buffer, whose 32
    // bytes have to hold the longest text and its terminating zero.
    char buffer[32];
    std::strcpy(buffer, c.text);
    SwEvtCp::trim(buffer);
    EXPECT_STREQ(c.trimmed, buffer) << c.text;
  }
}

}  // namespace event_print_test
