// The full text report: its pieces (host date line, RAID-level list, size rule, redundant
// space, event lines and the report's own calendar) and the whole report on the emulated
// controller, with the failures that drop a line, end the report or leave it going.
#include <cstring>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "commands/events/sw_ali_log_cp.h"
#include "emu/request_trace.h"
#include "tests/commands/command_run.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_evt.h"
#include "wire/vki/vx_ld_info.h"

namespace alilog_test {

namespace {

using Json = nlohmann::json;

// Formats into a zeroed buffer of the formatter's own text size and checks that it returns 0, so
// that callers only have to compare the text.
std::string eventTime(uint32_t stamp) {
  char text[SwAliLogCp::kEventTimeTextSize] = {0};
  EXPECT_EQ(0, SwAliLogCp::formatEventTime(stamp, text));
  return text;
}

// Zeroes the whole record first, so a field that a test doesn't set reads as 0; the zero time
// stamp is why the expected lines below start at 00-01-01,00:00:00. A description that is as long
// as its field or longer fills it without a terminating zero, which the case with 200 letters
// needs.
VX_EVT_DETAIL event(uint32_t seq, int8_t eventClass, const std::string &description) {
  VX_EVT_DETAIL e;
  std::memset(&e, 0, sizeof e);
  e.seqNum = seq;
  e.eventClass = eventClass;
  std::memcpy(e.description, description.data(),
              description.size() < sizeof e.description ? description.size() : sizeof e.description);
  return e;
}

class AliLog : public command_test::CommandRun {
 protected:
  // The positions of the texts in the output, in the order given; npos for a missing one.
  void expectInOrder(const std::vector<std::string> &texts) {
    // Each search resumes behind the last match, so a text listed twice must also occur twice. A
    // failed ASSERT returns only from this helper; the calling test runs on.
    size_t at = 0;
    for (const std::string &t : texts) {
      const size_t found = printed.find(t, at);
      ASSERT_NE(std::string::npos, found) << "missing or out of order: " << t;
      at = found + t.size();
    }
  }
  // Copies the traced requests with this opcode in the order of the trace. The trace must be
  // started before the command runs, and the tests read it before they stop it.
  static std::vector<emu::TracedRequest> requests(int64_t opcode) {
    std::vector<emu::TracedRequest> found;
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      if (r.opcode == opcode) found.push_back(r);
    }
    return found;
  }
  // Finds the defect list reads by their SCSI operation code, 0x37 for READ DEFECT DATA (10). The
  // test for an empty command block comes first because such a request has no byte 0 to look at.
  static std::vector<emu::TracedRequest> defectReads() {
    std::vector<emu::TracedRequest> found;
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      if (r.frameCmd == 4 && !r.cdb.empty() && r.cdb[0] == 0x37) found.push_back(r);
    }
    return found;
  }
  // Applies the change to each drive with this device id. If none has it, nothing changes and
  // nothing fails here, so a wrong id shows up only in the checks that follow.
  void editDrive(uint16_t deviceId, const std::function<void(Json &)> &change) {
    editController([&](Json &c) {
      for (Json &d : c["drives"]) {
        if (d["device_id"] == deviceId) change(d);
      }
    });
  }
};

}  // namespace

// Noon and midnight are the edges of the twelve-hour clock: hour 12 stays 12 and is PM, hour 0
// becomes 12 AM. From 13 on, 12 is taken off, so 13:05 reads 01:05 PM.
TEST(AliLogText, TheDateLineUsesTheTwelveHourClock) {
  struct Case {
    int hour, minute;
    const char *expected;
  };
  for (const Case &c : {Case{12, 30, "Tue Dec 15 12:30:00 PM"}, Case{0, 30, "Tue Dec 15 12:30:00 AM"},
                        Case{13, 5, "Tue Dec 15 01:05:00 PM"}, Case{23, 59, "Tue Dec 15 11:59:00 PM"},
                        Case{11, 0, "Tue Dec 15 11:00:00 AM"}}) {
    // The fields are filled by hand and not normalised, so the weekday has to be given with the
    // date: tm_wday 2 is Tuesday, and tm_mon 11 is December because months count from 0. The year
    // isn't part of the expected line.
    std::tm local = {};
    local.tm_year = 126;
    local.tm_mon = 11;
    local.tm_mday = 15;
    local.tm_wday = 2;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    EXPECT_EQ(std::string("Date/Time:          ") + c.expected + "\n", SwAliLogCp::dateTimeLine(local))
        << c.hour << ":" << c.minute;
  }
}

// Bit 0x200 works the other way round from the rest: level 00 is listed while the bit is clear. So
// 0x3 gives "0 1 00" but 0x203 gives "0 1", an empty mask still gives "00", and "NONE" appears for
// 0x200 alone, when nothing is left to list.
TEST(AliLogText, TheRaidLevelListNamesEachLevelInItsOrder) {
  struct Case {
    uint32_t levels;
    const char *expected;
  };
  for (const Case &c : {Case{0, "00"}, Case{0x200, "NONE"}, Case{0x203, "0 1"}, Case{0x3, "0 1 00"},
                        Case{0xFFF, "0 1 5 1E 6 10 50 60 PRL 11 PRL 11 with spanning SRL 3 supported"},
                        Case{0x900, "00 PRL 11 with spanning SRL 3 supported"}}) {
    EXPECT_EQ(c.expected, SwAliLogCp::raidLevelList(c.levels)) << std::hex << c.levels;
  }
}

// A stamp counts seconds from the start of 2000, and the year prints as years since 2000, so 2100
// is 100. With 0xFF in the top byte, the lower 24 bits count seconds since power-on and print as
// days:hours:minutes without padding: 86400 + 7200 + 59 gives 1:2:0, and the 59 seconds are
// dropped.
TEST(AliLogText, EventTimesFollowTheCalendarFrom2000) {
  struct Case {
    uint32_t stamp;
    const char *expected;
  };
  // A worked case: 131371201 is 1520 days and 43201 seconds. The years 2000 to 2003 take 1461
  // days, which leaves day 59, counted from 0, of the leap year 2004: February 29 at 12:00:01.
  for (const Case &c : {
           Case{0, "00-01-01,00:00:00 "},
           Case{86400u * 366, "01-01-01,00:00:00 "},   // 2000 is a leap year
           Case{86400u * 365, "00-12-31,00:00:00 "},   // its day 365 stays in 2000
           Case{31622399, "00-12-31,23:59:59 "},
           Case{86400u * 59, "00-02-29,00:00:00 "},
           Case{131371201, "04-02-29,12:00:01 "},
           Case{3160857600u, "100-03-01,00:00:00 "},  // 2100 is no leap year
           Case{0xFF000E10u, "0:1:0 "},               // an hour after power-on
           Case{0xFF000000u + 86400 + 7200 + 59, "1:2:0 "},
       }) {
    EXPECT_EQ(c.expected, eventTime(c.stamp)) << std::hex << c.stamp;
  }
}

// The century rule is what matters here: 1900 and 2100 divide by 100 but not by 400 and are common
// years, while 2000 and 2400 are leap years. Event stamps reach past 2100, so a plain test for
// division by four would shift their dates by a day.
TEST(AliLogText, LeapYears) {
  for (int year : {2000, 2004, 2024, 2400}) EXPECT_TRUE(SwAliLogCp::isLeapYear(year)) << year;
  for (int year : {1900, 2001, 2100, 2023}) EXPECT_FALSE(SwAliLogCp::isLeapYear(year)) << year;
}

// The result is in whole units of 1048576 bytes, rounded down, and a block size of 0 counts as
// 512. One million blocks of 520 bytes are 520000000 bytes, or 495.9 units, so 495; 2047 blocks of
// 512 bytes fall one short of the first unit and give 0. The last case checks that a product of
// 2^62 bytes comes through without loss.
TEST(AliLogText, SizesCountEveryBlockSize) {
  struct Case {
    uint64_t blocks;
    uint16_t blockSize;
    uint64_t mb;
  };
  for (const Case &c : {Case{2048, 512, 1}, Case{2048, 0, 1}, Case{1000000, 512, 488},
                        Case{1000000, 4096, 3906}, Case{1000000, 520, 495}, Case{2047, 512, 0},
                        Case{uint64_t{1} << 50, 4096, uint64_t{1} << 42}}) {
    EXPECT_EQ(c.mb, SwAliLogCp::sizeInMb(c.blocks, c.blockSize)) << c.blocks << " x " << c.blockSize;
  }
}

// Level 1 and level 17 double the size for each span. Level 5 has one parity drive in a span, so
// three drives give 1000 / (3 - 1) = 500, and two spans give 1000. Level 6 has two, so four drives
// give 1000 / (4 - 2) * 2 = 1000. Where no data drive would remain (0 or 1 drives at level 5, 1 or
// 2 at level 6) the answer is 0, with no division by zero or by a wrapped count. Levels without a
// rule, such as 7, also give 0.
TEST(AliLogText, TheRedundantSpaceFollowsTheRaidLevel) {
  struct Case {
    uint8_t prl, drives, spans;
    uint64_t size, redundant;
  };
  for (const Case &c : {Case{0, 4, 1, 1000, 0}, Case{1, 2, 1, 1000, 1000}, Case{1, 2, 2, 1000, 2000},
                        Case{17, 2, 1, 1000, 1000}, Case{5, 3, 1, 1000, 500}, Case{5, 3, 2, 1000, 1000},
                        Case{5, 1, 1, 1000, 0}, Case{5, 0, 1, 1000, 0}, Case{6, 4, 1, 1000, 1000},
                        Case{6, 2, 1, 1000, 0}, Case{6, 1, 1, 1000, 0}, Case{7, 4, 1, 1000, 0}}) {
    VX_LD_INFO ld = {};
    ld.parameters.prl = c.prl;
    ld.parameters.num_drives = c.drives;
    ld.parameters.span_depth = c.spans;
    ld.size = c.size;
    EXPECT_EQ(c.redundant, SwAliLogCp::redundantBlocks(ld))
        << int(c.prl) << " " << int(c.drives) << "x" << int(c.spans);
  }
}

// Classes -2 to 4 have a word; others print as UNDEF with their number in hexadecimal. The class
// is a signed byte that is widened before printing, so -3 appears as FFFFFFFD and not as FD.
TEST(AliLogText, EventLinesShowNumberTimeClassAndText) {
  struct Case {
    int8_t eventClass;
    const char *expected;
  };
  for (const Case &c : {Case{-2, "7: 00-01-01,00:00:00 DEBUG:text\n"},
                        Case{-1, "7: 00-01-01,00:00:00 BG Work:text\n"},
                        Case{0, "7: 00-01-01,00:00:00 Info:text\n"},
                        Case{1, "7: 00-01-01,00:00:00 WARNING:text\n"},
                        Case{2, "7: 00-01-01,00:00:00 CRITICAL:text\n"},
                        Case{3, "7: 00-01-01,00:00:00 FATAL:text\n"},
                        Case{4, "7: 00-01-01,00:00:00 DEAD:text\n"},
                        Case{5, "7: 00-01-01,00:00:00 UNDEF- 5 :text\n"},
                        Case{-3, "7: 00-01-01,00:00:00 UNDEF- FFFFFFFD:text\n"}}) {
    EXPECT_EQ(c.expected, SwAliLogCp::eventLine(event(7, c.eventClass, "text"))) << int(c.eventClass);
  }
  // Sequence numbers print unsigned; a description filling its field is cut to 127 characters.
  const VX_EVT_DETAIL high = event(0x80000001u, 0, std::string(200, 'x'));
  EXPECT_EQ("2147483649: 00-01-01,00:00:00 Info:" + std::string(127, 'x') + "\n",
            SwAliLogCp::eventLine(high));
}

// The sense bytes on the line come from the record, not from the description: in the second case
// the text behind "Sense: " (70 00 03 ...) is cut and the recorded A0 takes its place. The marker
// is matched with its capital letter, so "Unexpected sense: " is kept whole and the bytes are
// added behind it.
TEST(AliLogText, SenseEventsEndWithTheirSenseBytes) {
  // Fills the record by byte offset: the sense length at 37 and the 64 sense bytes, A0 to DF, from
  // 56 on. These offsets must agree with the layout of VX_EVT_DETAIL, and a changed layout needs
  // them changed too.
  auto senseEvent = [](const std::string &description, uint8_t length) {
    VX_EVT_DETAIL e = event(9, 0, description);
    e.argType = vx_evt_args::VX_EVT_ARGS_CDB_SENSE;
    uint8_t *record = reinterpret_cast<uint8_t *>(&e);
    record[37] = length;
    for (size_t i = 0; i < 64; ++i) record[56 + i] = static_cast<uint8_t>(0xA0 + i);
    return e;
  };
  EXPECT_EQ("9: 00-01-01,00:00:00 Info:Unexpected sense: A0 A1 A2 \n",
            SwAliLogCp::eventLine(senseEvent("Unexpected sense: ", 3)))
      << "without the marker the whole description stays";
  EXPECT_EQ("9: 00-01-01,00:00:00 Info:PD 08 Sense: A0 \n",
            SwAliLogCp::eventLine(senseEvent("PD 08 Sense: 70 00 03 ...", 1)));
  // The record claims 200 bytes, but the line must end with the last one in the area, 0xA0 + 63 =
  // 0xDF.
  const std::string all = SwAliLogCp::eventLine(senseEvent("s", 200));
  EXPECT_EQ(std::string::npos, all.find("E0 ")) << "at most the 64 bytes of the area";
  EXPECT_NE(std::string::npos, all.find("DF \n"));
}

// The second argument tells spun up (0) from spun down (1) and is tried with 1 for state 0 only.
// Codes without a word of their own, such as state 3 and speed 5, give "Unknown" and never a null
// text.
TEST(AliLogText, DriveWords) {
  EXPECT_STREQ("Unconfigured(good), Spun Up", SwAliLogCp::firmwareStateText(0, 0));
  EXPECT_STREQ("Unconfigured(good), Spun down", SwAliLogCp::firmwareStateText(0, 1));
  // The first entry names its pair type because the loop's list takes its element type from it;
  // bare braces in every entry would not compile.
  for (auto c : {std::pair<uint16_t, const char *>{1, "Unconfigured(bad)"}, {2, "Hotspare"},
                 {16, "Offline"}, {17, "Failed"}, {20, "Rebuild"}, {24, "Online"}, {32, "Copyback"},
                 {128, "UGShld"}, {130, "HSPShld"}, {144, "CFShld"}, {3, "Unknown"}}) {
    EXPECT_STREQ(c.second, SwAliLogCp::firmwareStateText(c.first, 0)) << c.first;
  }
  for (auto c : {std::pair<uint8_t, const char *>{0, "Unknown"}, {1, "1.5Gb/s"}, {2, "3.0Gb/s"},
                 {3, "6.0Gb/s"}, {4, "12.0Gb/s"}, {128, "2.5GT/s"}, {129, "5.0GT/s"},
                 {130, "8.0GT/s"}, {131, "16.0GT/s"}, {5, "Unknown"}}) {
    EXPECT_STREQ(c.second, SwAliLogCp::speedText(c.first)) << int(c.first);
  }
}

TEST_F(AliLog, TheProcessorServesTheRaidControllersUnderItsId) {
  command_test::expectRaidProcessor<SwAliLogCp>(TOKEN_CPID_CTRL_VW_ALILOG);
}

TEST_F(AliLog, TheReportHoldsItsSectionsInOrder) {
  // The trace has to run before the command does, since the defect reads checked at the end are
  // found only in it.
  emu::startRequestTrace();
  EXPECT_EQ(0, run("/c0 show alilog"));
  // "Date/Time:" is listed twice on purpose: one date line stands at the head of the report, the
  // other behind the firmware log.
  expectInOrder({"      SAS RAID Management Tool Command Line Utilities \n", "Adapter #0\n\n",
                 "Date/Time:", "Operating system:   Microsoft Windows Ver: 10.0 Rev 0 Bld 17763 \n",
                 "Physical Memory:    32768 MB\n", "Operating Version:  ", "Driver Name:        ",
                 "Driver version:     ", "Processor:          x86 Family 6 Model 85\n",
                 "     RAID Controller ", "RAID Type:", "Slot/Address:       23/0\n",
                 "APP  Version:       5.240.02-3957", "RAID Level:         0 1 5 6 00 10",
                 "High Availability Properties\n", "Controller Properties\n",
                 "Restore Hot Spare on Insertion                 : ", "BBU Properties\n",
                 "BBU Battery Type:                             VX-CPM2", "BBU Firmware Status\n",
                 "Device Information", "Primary Defect:    0", "Grown Defect:        0",
                 "# of Logical Drives :2 \n", "Total Redundant space(MB)       :",
                 "Strip Size per DDF            : 7 (64K)", "Number of Physical Devices  : 2 \n",
                 "NVRAM Event History", "Sequence # of newest event in the log    : 5241",
                 "EVENT DETAILS\n------------\n1: ", "5241: ", "Online History",
                 "Firmware Term Log Information on controller 0:\n", "Date/Time:", "Status = Success"});
  // Every disk's two lists are read at its own device id, with an allocation length of 4.
  const auto reads = defectReads();
  // Two reads for each of eight disks make 16, and the first two belong to the same disk.
  ASSERT_EQ(16u, reads.size());
  // Byte 2 selects the list: 0x15 carries the primary-list bit 0x10, and 0x0D on the next read
  // carries the grown-list bit 0x08.
  EXPECT_EQ(0x15, reads[0].cdb[2]);
  EXPECT_EQ(0x0D, reads[1].cdb[2]);
  EXPECT_EQ(8, reads[0].target);
  // Four bytes have room for the header with the length of the list, but for none of its entries.
  EXPECT_EQ(4, reads[0].cdb[8]);
  emu::stopRequestTrace();
}

TEST_F(AliLog, DefectCountsComeFromTheDrive) {
  editDrive(8, [](Json &d) { d["defects"] = {{"primary", 12}, {"grown", 3}}; });
  // A drive whose reads fail shows "---" in both columns, which keeps it apart from a drive with a
  // true count of 0, and the report still ends in success.
  editDrive(9, [](Json &d) { d["defects"] = {{"fails", true}}; });
  EXPECT_EQ(0, run("/c0 show alilog"));
  EXPECT_NE(std::string::npos,
            printed.find("Primary Defect:    12                       Grown Defect:        3  "));
  EXPECT_NE(std::string::npos,
            printed.find("Primary Defect:    ---                      Grown Defect:        ---\n"));
  EXPECT_NE(std::string::npos, printed.find("Status = Success"));
}

// Each edit goes to a different drive, so one run can show all four effects without one hiding
// another.
TEST_F(AliLog, DriveStatesSizesAndPaths) {
  editDrive(15, [](Json &d) { d["power_state"] = 1; });
  editDrive(14, [](Json &d) { d["reported_block_size"] = 520; });
  editDrive(8, [](Json &d) { d["second_path"] = {{"sas_address", "0x5000C50000000081"}}; });
  editDrive(9, [](Json &d) { d["path_count"] = 0; });
  EXPECT_EQ(0, run("/c0 show alilog"));
  EXPECT_NE(std::string::npos, printed.find("Firmware State:      Unconfigured(good), Spun down"));
  EXPECT_NE(std::string::npos,
            printed.find("SAS Address 0:     0x5000c50000000080       SAS Address 1:       0x5000c50000000081"));
  EXPECT_NE(std::string::npos, printed.find("Path Count:        2 "));
  const size_t lost = printed.find("Vendor Specific:     WFK0A1C7");
  ASSERT_NE(std::string::npos, lost);
  // The check is confined to one drive's section, up to the next "Device Name:", because other
  // drives do print addresses. For the last drive the search gives npos, and the very large length
  // makes substr run to the end of the output.
  const size_t next = printed.find("Device Name:", lost);
  EXPECT_EQ(std::string::npos, printed.substr(lost, next - lost).find("SAS Address")) << "no path, no address";
  EXPECT_NE(std::string::npos, printed.find("Path Count:        0 "));
  // 520-byte blocks count 520 / 1024 KB each, not 0.
  EXPECT_NE(std::string::npos, printed.find("Raw size:          1937537 MB"));
}

// Each case fails one request that the report can do without. Only the lines that need its answer
// vanish or turn into a replacement text, while the command still returns 0.
TEST_F(AliLog, FailuresThatLeaveTheReportGoing) {
  struct Case {
    const char *name;
    Json fault;
    std::vector<std::string> absent;
    std::vector<std::string> present;
  };
  const std::vector<Case> cases = {
      {"driver record", {{"opcode", VX_DRIVER_CTRL_VERSION_GET}, {"action", "status"}, {"status", 1}},
       {"Operating Version:", "Driver Name:", "Driver version:", "Slot/Address:"},
       {"Processor:", "Online History"}},
      {"terminal log", {{"opcode", VX_DCMD_CTRL_TTY_READ}, {"action", "status"}, {"status", 4}},
       {},
       {"Firmware Term Log Information on controller 0:\n\nError reading firmware term log data.\n"
        "\n\nDate/Time:"}},
      {"battery status", {{"opcode", VX_DCMD_BBU_GET_STATUS}, {"action", "status"}, {"status", 34}},
       {"BBU Voltage:"},
       {"BBU Battery Type:                             No Battery\n\n\n"}},
  };
  for (const Case &c : cases) {
    // Faults stay in the machine's state, so those of the case before are cleared first; otherwise
    // they would add up and hide which one caused a change.
    machine.edit([](Json &m) { m["faults"] = Json::array(); });
    Json fault = c.fault;
    fault["port"] = 1;
    machine.addFault(fault);
    EXPECT_EQ(0, run("/c0 show alilog")) << c.name;
    for (const std::string &t : c.absent) EXPECT_EQ(std::string::npos, printed.find(t)) << c.name << ": " << t;
    for (const std::string &t : c.present) EXPECT_NE(std::string::npos, printed.find(t)) << c.name << ": " << t;
    EXPECT_NE(std::string::npos, printed.find("Status = Success")) << c.name;
  }
}

// A failed read of a drive, a virtual drive or the event log stops the report on the spot. What is
// already printed stays, later sections such as "Online History" are missing, and the status of
// the request becomes the exit status.
TEST_F(AliLog, FailuresThatEndTheReport) {
  struct Case {
    const char *name;
    uint32_t opcode;
    int status;
    // These two fix the place where the report stops: lastShown is printed before the failing
    // request is sent, notShown needs its answer.
    const char *lastShown;
    const char *notShown;
  };
  for (const Case &c : {Case{"drive information", VX_DCMD_PD_GET_INFO, 12, "Device Information",
                             "Device Name:"},
                        Case{"virtual-drive information", VX_DCMD_LD_GET_INFO, 12,
                             "Logical Drive# 0 ", "Detail Logical Drive Information"},
                        Case{"event batch", VX_DCMD_CTRL_EVENT_GET, 4, "EVENT DETAILS", "------------\n1: "}}) {
    machine.edit([](Json &m) { m["faults"] = Json::array(); });
    machine.addFault({{"port", 1}, {"opcode", c.opcode}, {"action", "status"}, {"status", c.status}});
    EXPECT_EQ(c.status, run("/c0 show alilog")) << c.name;
    EXPECT_NE(std::string::npos, printed.find(c.lastShown)) << c.name;
    EXPECT_EQ(std::string::npos, printed.find(c.notShown)) << c.name;
    EXPECT_EQ(std::string::npos, printed.find("Online History")) << c.name;
    EXPECT_NE(std::string::npos, printed.find("Status = Failure")) << c.name;
  }
}

TEST_F(AliLog, EventsAreReadInBatchesOf256) {
  editController([](Json &c) { c["event_log"] = {{"oldest", 1}, {"newest", 600}}; });
  emu::startRequestTrace();
  EXPECT_EQ(0, run("/c0 show alilog"));
  std::vector<uint32_t> lengths, firsts, filters;
  for (const emu::TracedRequest &r : requests(VX_DCMD_CTRL_EVENT_GET)) {
    lengths.push_back(r.dataLength);
    uint32_t word = 0;
    // The mailbox's first word holds the sequence number to start from and its second the event
    // filter; memcpy reads them without relying on the alignment of the bytes.
    std::memcpy(&word, r.mailbox.data(), 4);
    firsts.push_back(word);
    std::memcpy(&word, r.mailbox.data() + 4, 4);
    filters.push_back(word);
  }
  emu::stopRequestTrace();
  // A batch takes 8 bytes plus 256 for each event. The 600 events split into 256, 256 and 88, so
  // the lengths are 8 + 256 * 256 = 65544 twice and then 8 + 88 * 256 = 22536.
  EXPECT_EQ((std::vector<uint32_t>{65544, 65544, 22536}), lengths);
  EXPECT_EQ((std::vector<uint32_t>{1, 257, 513}), firsts);
  EXPECT_EQ((std::vector<uint32_t>{0xFE00FFFF, 0xFE00FFFF, 0xFE00FFFF}), filters);
  // Events 256 and 257 lie on either side of the first batch border, where a wrong start number
  // would lose one.
  expectInOrder({"\n1: ", "\n256: ", "\n257: ", "\n600: ", "Online History"});
}

TEST_F(AliLog, AnEmptyEventLogPrintsOnlyItsHeader) {
  // A newest number one below the oldest stands for an empty log: 9 - 10 + 1 is 0 events, so no
  // event request may go out.
  editController([](Json &c) { c["event_log"] = {{"oldest", 10}, {"newest", 9}}; });
  emu::startRequestTrace();
  EXPECT_EQ(0, run("/c0 show alilog"));
  EXPECT_TRUE(requests(VX_DCMD_CTRL_EVENT_GET).empty());
  emu::stopRequestTrace();
  EXPECT_NE(std::string::npos,
            printed.find("EVENT DETAILS\n------------\n\n\n                              Online History"));
}

TEST_F(AliLog, HighAvailabilityState) {
  editController([](Json &c) {
    c["max_ha_nodes"] = 2;
    c["cluster_status"] = 0x1 | 0x8 | 0x100;
    c["domain_id"] = Json::array();
    // Bytes of 0xFF are left out of the printed id: the second byte is missing from the expected
    // text, where 0a is followed directly by the fourteen 5a. An id made up of 0xFF alone
    // therefore prints as nothing, as the second half checks.
    for (int i = 0; i < 16; ++i) c["domain_id"].push_back(i == 0 ? 0x0A : i == 1 ? 0xFF : 0x5A);
  });
  EXPECT_EQ(0, run("/c0 show alilog"));
  expectInOrder({"Topology Type:      Server Storage Cluster\n",
                 "Domain Id                    : 0a5a5a5a5a5a5a5a5a5a5a5a5a5a5a\n",
                 "Peer Controller Status       : Active\n", "Mamimum Controller Nodes      : 2 \n",
                 "Incompatible Details          :\nFW Level Mismatch.\n\n"
                 "Security key mismatch between controllers.\n\n",
                 "Controller Properties\n"});
  EXPECT_EQ(std::string::npos, printed.find("Cluster Enable")) << "a cluster hides the setting";

  editController([](Json &c) {
    // The peer's state and the list of details are read from different bits: the first value gave
    // Active together with two details, while 0x3 gives Incompatible with "None." The node count
    // of 2 set by the first edit is still in force.
    c["cluster_status"] = 0x3;
    c["domain_id"] = Json::array();
    for (int i = 0; i < 16; ++i) c["domain_id"].push_back(0xFF);
  });
  EXPECT_EQ(0, run("/c0 show alilog"));
  EXPECT_NE(std::string::npos, printed.find("Domain Id                    : \n"));
  EXPECT_NE(std::string::npos, printed.find("Peer Controller Status       : Incompatible\n"));
  EXPECT_NE(std::string::npos, printed.find("Incompatible Details          :\nNone.\n\n"));
}

TEST_F(AliLog, UnreadableControllerInformationEndsTheCommandWithItsStatus) {
  machine.addFault({{"port", 1}, {"opcode", VX_DCMD_CTRL_GET_INFO}, {"action", "status"}, {"status", 4}});
  // The processor runs without the command line here, so its result and its document can be
  // checked directly. Controller information is needed before anything is printed, so not even the
  // adapter heading may appear, unlike with the failures that stop the report midway.
  SwAliLogCp processor(7);
  int32_t result = 0;
  const nlohmann::ordered_json doc = runDirect(processor, {}, &result);
  EXPECT_EQ(4, result);
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  EXPECT_EQ("Failed to get ALILog Information.", doc["Command Status"]["Description"]);
  EXPECT_EQ(std::string::npos, printed.find("Adapter #0"));
}

TEST_F(AliLog, RunningOperationsAndPreservedCache) {
  // Progress is a fraction of 65535 shown as a whole percentage: 32768 gives 50, 16384 gives 25
  // and 65535 gives 100. Dividing by 65536 would show the finished reconstruction below as 99.
  editDrive(8, [](Json &d) {
    d["operations"] = {{{"kind", "rebuild"}, {"progress", 32768}, {"elapsed", 600}}};
  });
  editController([](Json &c) {
    // Without point-in-time progress the records' time words are the seconds run.
    c["adapter_operations3"] = "0x3113EBCF";
    c["config"]["lds"][0]["operations"] = {{{"kind", "cc"}, {"progress", 16384}, {"elapsed", 60}},
                                           {{"kind", "recon"}, {"progress", 65535}, {"elapsed", 7}}};
    c["config"]["lds"][1]["owner"] = 9;
    c["preserved_cache"] = {1};
  });
  EXPECT_EQ(0, run("/c0 show alilog"));
  expectInOrder({"Device ID:           8 ",
                 "\nDrive Progress Information          :Rebuild in progress                 : "
                 "Progress = 50; Elapsed Seconds = 600\n",
                 "Device ID:           9 ", "Logical Drive# 0 ",
                 "Total size of the logical drive: 2289152MBProgress Information\n"
                 "\tCheck Consistency in progress : Progress = 25; Elapsed Secs = 60\n"
                 "\tReconstruction in progress : Progress = 100; Elapsed Secs = 7\n"
                 "\nLogical Drive owner's Device ID: 0\n",
                 "Logical Drive# 1 ", "\nPreserved Cache Data\t\t   : Yes",
                 "\nLogical Drive owner's Device ID: 9\n"});
  EXPECT_EQ(1u, occurrences(printed, "Drive Progress Information")) << "only the drive at work";
  EXPECT_EQ(1u, occurrences(printed, "Preserved Cache Data")) << "only the drive with cache held";
}

// Virtual drive 1 is left as it was, so its usual words behind those of drive 0 show that the
// fallback text belongs to the edited drive alone.
TEST_F(AliLog, AnInitStateWithoutAWordShowsItsNumber) {
  editController([](Json &c) {
    c["config"]["lds"][0]["init_state"] = 7;
    c["config"]["lds"][0]["consistent"] = false;
  });
  EXPECT_EQ(0, run("/c0 show alilog"));
  expectInOrder({"Logical Drive# 0 ", "\nInit Progress State            : Unknown Init State : 7",
                 "\nConsistentcy                   : Not Consistent or Not Applicable", "Logical Drive# 1 ",
                 "\nInit Progress State            : No init in progress",
                 "\nConsistentcy                   : Consistent"});
}

TEST_F(AliLog, ADriveIdBeyondTheTargetByteIsNotAskedForDefects) {
  // 264 shares its low byte with drive 8: a request would read drive 8's lists.
  editDrive(15, [](Json &d) { d["device_id"] = 264; });
  // Drive 8 gets counts of its own, so they would show up under drive 264 if that id were cut to
  // its low byte (264 - 256 = 8).
  editDrive(8, [](Json &d) { d["defects"] = {{"primary", 5}, {"grown", 1}}; });
  emu::startRequestTrace();
  EXPECT_EQ(0, run("/c0 show alilog"));
  const auto reads = defectReads();
  emu::stopRequestTrace();
  EXPECT_EQ(14u, reads.size()) << "two lists for each of the seven other disks";
  size_t toEight = 0;
  for (const emu::TracedRequest &r : reads) toEight += r.target == 8 ? 1 : 0;
  // These are drive 8's own two reads; four would mean that drive 264 had been asked under the
  // same target.
  EXPECT_EQ(2u, toEight);
  const size_t drive = printed.find("Device ID:           264 ");
  ASSERT_NE(std::string::npos, drive);
  // Both searches start at drive 264's own line. Equal positions mean that the first defect line
  // behind it is the one with "---", not a later drive's.
  EXPECT_EQ(printed.find("Primary Defect:    ---                      Grown Defect:        ---", drive),
            printed.find("Primary Defect:", drive));
}

// Two things are checked, since hiding the section alone would still send the request: no battery
// status is asked for, and no battery heading is printed.
TEST_F(AliLog, UnderTheOemTermsTheBatteryIsNeitherAskedNorShown) {
  reportOem(3);
  emu::startRequestTrace();
  EXPECT_EQ(0, run("/c0 show alilog"));
  EXPECT_TRUE(requests(VX_DCMD_BBU_GET_STATUS).empty());
  emu::stopRequestTrace();
  EXPECT_EQ(std::string::npos, printed.find("BBU Properties"));
  // The exact run of line ends between the last controller property and the next heading shows
  // that nothing is left where the battery section would stand.
  EXPECT_NE(std::string::npos,
            printed.find("Expose Enclosure Devices                      : YES\n\n\n\n\n"
                         "                              Device Information"));
}

}  // namespace alilog_test
