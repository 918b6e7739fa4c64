// The event commands of both library copies on the emulated adapters: the firmware log as
// event records (every log code each copy maps, with its arguments and text), the sequence
// summary, the list from a sequence number under a mask, the clear, and the log the emulated
// IR3 firmware writes as its RAID engine works.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tarnlib/tarnlib.h"
#include "tests/tarnlib/conformance_support.h"
#include "wire/product/event_catalogue.h"
#include "wire/vki/vx_evt.h"

namespace conformance_event_test {

namespace {

using conformance::Command;
using conformance::Target;
using conformance::kIr3;
using conformance::kIt;
using nlohmann::json;

// The log data of an entry from its byte 4 on (L+n below is the byte n of the log data).
class LogData {
 public:
  // Setters return the object so that a row can chain them. Values are copied in the byte order of
  // the machine running the test, and the tables expect the low byte first: 0x1FC4 at 8 puts C4 in
  // byte 8 and 1F in byte 9.
  LogData &u8(size_t at, uint8_t v) { return put(at, &v, 1); }
  LogData &u16(size_t at, uint16_t v) { return put(at, &v, 2); }
  LogData &u32(size_t at, uint32_t v) { return put(at, &v, 4); }
  LogData &u64(size_t at, uint64_t v) { return put(at, &v, 8); }
  // Copies the characters without their terminator, which the zeroed buffer supplies. "VX-IR3-FW"
  // at 8 takes bytes 8 to 16 and leaves byte 17 zero. Text starting at 8 has room for 20
  // characters.
  LogData &text(size_t at, const char *t) { return put(at, t, std::strlen(t)); }
  // A firmware device address: handle, enclosure index, slot.
  LogData &drive(size_t at, uint16_t handle, uint8_t enclosure, uint8_t slot) {
    // Four bytes in all, so a drive at 8 ends at byte 11. Handle 9, enclosure 1 and slot 0 give 09
    // 00 01 00.
    return u16(at, handle).u8(at + 2, enclosure).u8(at + 3, slot);
  }
  // Gives two digits for each of the 24 bytes, set or not, so the string is always 48 digits long.
  // A drive at 8 with handle 9, enclosure 1 and slot 0 gives 0000000009000100 and then 32 zeros.
  std::string hex() const {
    std::string out;
    // Two digits and the terminator that snprintf writes.
    char b[3];
    for (uint8_t v : bytes_) {
      std::snprintf(b, sizeof b, "%02x", v);
      out += b;
    }
    return out;
  }

 private:
  // The one place that turns a log data offset into an index, by taking off 4. Nothing checks the
  // range: `at` must be 4 or more and `at + n` at most 28. The furthest fields in the tables, a
  // drive at 24 or a byte at 27, end exactly on the last byte.
  LogData &put(size_t at, const void *v, size_t n) {
    std::memcpy(&bytes_[at - 4], v, n);
    return *this;
  }
  // Bytes 4 to 27 of the log data. They start at zero, so a row names just the fields that matter
  // to it, and what it leaves out is logged as zero.
  uint8_t bytes_[24] = {};
};

// One log entry and the record expected from it. Rows are brace-initialised by position, so a new
// field belongs at the end and needs a default, or the existing rows change meaning.
struct LogCase {
  // Not unique in a table: a code may appear again with other data to show another outcome, as 21
  // does for the IR3 copy and 94 for the IT copy.
  uint32_t logCode;
  LogData data;
  // The code of the record, which is numbered apart from the log code. Several log codes can share
  // one event: 49 and 52 both become 66.
  uint32_t event;     // 0xFFFFFFFF: no record
  std::string text;   // the whole description, or its start when `prefix`
  bool prefix = false;
  // Offsets count from the start of the record, whose argument area begins at byte 32, so {40,
  // 'W'} is byte 8 of that area. Bytes not named here are not compared; the argument layout test
  // below checks the whole area.
  std::vector<std::pair<size_t, uint8_t>> bytes = {}; // record bytes of the arguments, by offset
};

// Stands for "no record expected". Such rows leave the comparison before the catalogue lookup, so
// the value never needs a catalogue row.
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint16_t kVolume = 0x0120; // the IR3 adapter's volume: target id 1
// A handle, not the device id: the log carries 9, while most descriptions print the device id and
// read "PD 00".
constexpr uint16_t kDrive9 = 9;      // its first drive: device id 0, SAS 0x5000C500A1B20001

// The IR3 copy's 52 codes and a few it does not map.
std::vector<LogCase> ir3Cases() {
  // How the drive reads when enclosure index 1 is kept. Rows whose text reads e0 or prints the
  // handle spell the drive out instead.
  const std::string pd = "PD 00(e1/s0)";
  // The common layouts: a drive at byte 8, or a volume handle at byte 8 or 16. Which one applies
  // depends on the log code. A consistency check's start (49, 52) has the volume at 16 and its end
  // (50, 53) has it at 8, so swapping v8 and v16 would log volume handle 0.
  const LogData d8 = LogData().drive(8, kDrive9, 1, 0);
  const LogData v8 = LogData().u16(8, kVolume);
  const LogData v16 = LogData().u16(16, kVolume);
  return {
      {1, LogData().u16(8, 0x1FC4).u16(10, 0x00AC).u16(12, 0x1FC4).u16(14, 0x30AC), 0,
       "Firmware initialization started (PCI ID 00ac/1fc4/30ac/1fc4)", false,
       {{32, 0xC4}, {33, 0x1F}, {34, 0xAC}, {35, 0x00}, {38, 0xAC}, {39, 0x30}}},
      {2, LogData(), 20, "Flash error"},
      {3, LogData().text(8, "VX-IR3-FW"), 21, "Flashing image: VX-IR3-FW", false, {{32, 'V'}, {40, 'W'}, {41, 0}}},
      {4, LogData(), 22, "Flash of new firmware image(s)complete"},
      {5, LogData().u64(8, 0x1000).u16(24, kVolume).u8(26, 1).u8(27, 0), 47,
       "Background Initialization corrected medium error (LD 01 at 1000, PD 00(e1/s0) at 0)", false,
       {{33, 0x10}, {48, 1}, {52, 0}, {54, 1}, {55, 0}}},
      // The drive's handle stands in its device id here.
      {7, LogData().u64(8, 0x2000).drive(16, kDrive9, 1, 0).u16(20, kVolume), 50,
       "Background Initialization detected uncorrectable multiple medium errors (PD 09(e1/s0) at 2000 on LD 01)", false,
       {{33, 0x20}, {40, 9}, {42, 1}, {44, 1}}},
      {8, v8, 68, "Initialization failed on LD 01"},
      {9, v8, 70, "Fast initialization started on LD 01"},
      {10, v8, 72, "Initialization complete on LD 01"},
      {11, LogData().u16(8, kVolume).u8(12, 2).u8(13, 1), 73, "LD 01 Properties updated to [ID=00,cp=00,ap=0,dc=1,dbgi=0]",
       false, {{32, 1}, {58, 2}, {90, 1}}},
      {12, LogData().u16(8, kVolume).u32(12, 5).u32(16, 4), 81, "State change on LD 01 from OPTIMAL(3) to DEGRADED(2)",
       false, {{32, 1}, {36, 3}, {40, 2}}},
      {13, d8, 92, pd + " is not supported"},
      {14, d8, 96, "Predictive failure: " + pd},
      {15, d8, 100, "Rebuild complete on " + pd},
      {17, d8, 102, "Rebuild failed on " + pd + " due to target drive error"},
      {19, d8, 105, "Rebuild started on " + pd},
      {21, LogData().drive(8, kDrive9, 1, 0).u32(12, 7).u32(16, 2), 114,
       "State change on " + pd + " from ONLINE(18) to OFFLINE(10)", false, {{34, 1}, {36, 0x18}, {40, 0x10}}},
      // A drive that goes missing after it failed has no state to map.
      {21, LogData().drive(8, kDrive9, 1, 0).u32(12, 2).u32(16, 1), kNone, ""},
      {22, d8, 135, "Global Hot Spare created on " + pd + " (global)"},
      {23, d8, 136, "Global Hot Spare " + pd + " (global) disabled"},
      {24, d8, 137, "Global Hot Spare " + pd + " does not cover all arrays"},
      {25, v8, 138, "Created LD 01"},
      {26, v8, 139, "Deleted LD 01"},
      {27, d8, 189, "SAS/SATA mixing not supported in enclosure; " + pd + " disabled"},
      {28, d8, 196, "Bad block table on " + pd + " is 80% full"},
      {30, LogData(), 222, "NVRAM mismatch occurred"},
      {31, LogData().u64(8, 0x10).u64(16, 0x20).drive(24, kDrive9, 1, 0), 226,
       "Bad block reassigned on " + pd + " at 10 to 20", false, {{32, 0x10}, {40, 0x20}, {48, 0}, {50, 1}}},
      {32, d8, 193, "PD too small to be used for auto-rebuild on " + pd},
      {33, d8, 245, pd + " rebuild not possible as SAS/SATA is not supported in an array"},
      {34, LogData().drive(8, kDrive9, 1, 0).u8(12, 0x28).u8(13, 0x03).u8(14, 0x11).u8(15, 0x00), 113,
       "Unexpected sense: " + pd + ", CDB: 28 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00, Sense: 70 00 03 00", true,
       {{36, 16}, {37, 64}, {40, 0x28}, {56, 0x70}, {58, 0x03}, {68, 0x11}, {69, 0x00}}},
      {35, LogData().u64(8, 0x30).drive(24, kDrive9, 1, 0), 197,
       "Bad block table on " + pd + " is full; unable to log block 30", false, {{32, 0x30}, {40, 0}, {42, 1}}},
      {36, d8, 91, "Inserted: " + pd},
      {37, d8, 112, "Removed: " + pd},
      // The enclosure index is the one of an enclosure device the library knows, else 0.
      {39, LogData().u64(8, 0x40).drive(16, kDrive9, 1, 0), 109, "Unrecoverable medium error during rebuild on PD 00(e0/s0) at 40"},
      {41, LogData(), 219, "Foreign Configuration Imported"},
      {42, LogData(), 220, "Foreign Configuration Cleared"},
      {43, LogData().drive(8, kDrive9, 1, 0), 289,
       "Redundant path broken for Path: 0 (PD: PD 00(e0/s0) SasAddr: 5000c500a1b20001)", false,
       {{32, 0}, {36, 0}, {40, 0x01}, {47, 0x50}}},
      {44, LogData().drive(8, kDrive9, 1, 0), 288,
       "Redundant path restored for Path: 0 (PD: PD 00(e0/s0) SasAddr: 5000c500a1b20001)"},
      {47, v16, 53, "Background Initialization started on LD 01"},
      {48, v8, 48, "Background Initialization completed on LD 01"},
      {49, v16, 66, "Consistency Check started on LD 01"},
      {50, v8, 58, "Consistency Check done on LD 01"},
      {51, LogData().u64(8, 0x50).u16(16, kVolume), 60,
       "Consistency Check detected uncorrectable multiple medium errors (PD ffff(e255/s255) at 50 on LD 01)", false,
       {{32, 0x50}, {40, 0xFF}, {43, 0xFF}, {44, 1}}},
      {52, v16, 66, "Consistency Check started on LD 01"},
      {53, v8, 58, "Consistency Check done on LD 01"},
      {54, LogData().u64(8, 0x60).u16(16, kVolume), 60,
       "Consistency Check detected uncorrectable multiple medium errors (PD ffff(e255/s255) at 60 on LD 01)"},
      {55, v16, 56, "Consistency Check aborted on LD 01"},
      {57, v16, 61, "Consistency Check failed on LD 01"},
      {59, d8, 236, pd + " is not a certified drive"},
      {61, v8, 80, "Reconstruction started on LD 01"},
      {62, v8, 74, "Reconstruction complete on LD 01"},
      {93, d8, 299, "Microcode update started on " + pd},
      {94, d8, 300, "Microcode update completed on " + pd},
      {0, LogData(), kNone, ""},
      {6, d8, kNone, ""},
      {95, d8, kNone, ""},
  };
}

// The IT copy maps eight codes; the drive of its log is drive 11 (device id 1) in the
// enclosure whose index is 2.
std::vector<LogCase> itCases() {
  // Handle 11, enclosure index 2 and slot 0 at byte 8, which the descriptions print as PD
  // 01(e2/s0).
  const LogData d = LogData().drive(8, 11, 2, 0);
  return {
      {1, LogData().u16(8, 0x1FC4).u16(10, 0x00A2).u16(12, 0x1FC4).u16(14, 0x30A2), 0,
       "Firmware initialization started (PCI ID 00a2/1fc4/30a2/1fc4)"},
      {2, LogData(), 20, "Flash error"},
      {3, LogData().text(8, "VX-IT-FW"), 21, "Flashing image: VX-IT-FW"},
      {4, LogData(), 22, "Flash of new firmware image(s)complete"},
      {27, d, 189, "SAS/SATA mixing not supported in enclosure; PD 01(e2/s0) disabled"},
      {30, LogData(), 222, "NVRAM mismatch occurred"},
      {93, d, 299, "Microcode update started on PD 01(e2/s0)"},
      {94, d, 300, "Microcode update completed on PD 01(e2/s0)"},
      // An enclosure index no enclosure device has reads 0.
      {94, LogData().drive(8, 11, 5, 0), 300, "Microcode update completed on PD 01(e0/s0)"},
      {25, LogData().u16(8, 0x0120), kNone, ""},
      {36, d, kNone, ""},
      {12, LogData().u16(8, 0x0120).u32(12, 5).u32(16, 4), kNone, ""},
  };
}

// The records the copy makes of the whole log: 7/1 from the first sequence number, every
// locale and class.
std::vector<VX_EVT_DETAIL> events(const Target &t, uint32_t first = 0, uint32_t mask = 0xFE00FFFF) {
  // Room for an 8-byte header and 256 records. A table with more entries than that needs a larger
  // buffer here and a higher limit below.
  std::vector<uint8_t> list(8 + 256 * sizeof(VX_EVT_DETAIL), 0);
  Command c{TL_EVENT_CMD_TYPE, TL_GET_EVENT_DETAILS};
  // The 32-bit sequence number travels in two 16-bit fields, low half first: 0x00012345 would be
  // sent as devId 0x2345 and targetId 1.
  c.devId = static_cast<uint16_t>(first);
  c.targetId = static_cast<uint16_t>(first >> 16);
  c.param4 = mask;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
  // return the records.
  EXPECT_EQ(TL_SUCCESS, conformance::send(t, c, list.data(), static_cast<uint32_t>(list.size())));
  uint32_t count = 0;
  std::memcpy(&count, list.data(), 4);
  // The count is limited to what the buffer holds, so a larger answer cannot make the copy below
  // read past its end.
  std::vector<VX_EVT_DETAIL> out(std::min<uint32_t>(count, 256));
  // The records start after the 8-byte header, of which only the count in the first four bytes is
  // used. An empty vector may have a null data pointer, which must not be passed to memcpy.
  if (!out.empty()) std::memcpy(out.data(), &list[8], out.size() * sizeof(VX_EVT_DETAIL));
  return out;
}

// Shared steps of the event tests: replace the adapter's firmware log with the rows of a table,
// read it back through the library, and match the records to the rows by sequence number.
class Events : public conformance::Library {
 protected:
  // Row i gets sequence number 100 + i, which the checks rely on to tie a record to its row. The
  // whole log is replaced, so entries written earlier do not show up in the results.
  void writeLog(uint32_t port, const std::vector<LogCase> &cases) {
    json entries = json::array();
    for (size_t i = 0; i < cases.size(); ++i) {
      entries.push_back({{"sequence", 100 + i}, {"timestamp", 0}, {"code", cases[i].logCode}, {"data", cases[i].data.hex()}});
    }
    // The next number follows the last entry: three rows take 100 to 102 and leave 103.
    editAdapter(port, [&](json &a) { a["firmware_log"] = {{"entries", entries}, {"next_sequence", 100 + cases.size()}}; });
  }
  // Walks two lists at once: `i` over the log entries and `next` over the records. `next` moves
  // only when a row expects a record, so unmapped codes do not shift the later comparisons.
  void expectLog(const Target &t, const std::vector<LogCase> &cases) {
    writeLog(t.port, cases);
    const std::vector<VX_EVT_DETAIL> got = events(t);
    size_t next = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
      const LogCase &c = cases[i];
      // The sequence number is needed in the trace because a log code can occur in more than one
      // row.
      SCOPED_TRACE("log code " + std::to_string(c.logCode) + " at sequence " + std::to_string(100 + i));
      // An unmapped entry must be skipped. In the IR3 table the second row of code 21 has sequence
      // 117; 17 records come before it, so got[17] must be the next entry, 118, and not 117. At
      // the end of the list there is nothing to compare, and the final count check catches a
      // surplus record.
      if (c.event == kNone) {
        if (next < got.size()) {
          EXPECT_NE(100 + i, got[next].seqNum) << "no record";
        }
        continue;
      }
      // Stops before the index below would run past the records. ASSERT leaves this function only,
      // not the test that called it.
      ASSERT_LT(next, got.size());
      const VX_EVT_DETAIL &r = got[next++];
      EXPECT_EQ(100 + i, r.seqNum);
      EXPECT_EQ(c.event, r.code);
      // The length is bounded by the field, so a description that fills it without a terminator is
      // not read past its end.
      const std::string text(r.description, strnlen(r.description, sizeof r.description));
      const auto *bytes = reinterpret_cast<const uint8_t *>(&r);
      for (const auto &b : c.bytes) EXPECT_EQ(b.second, bytes[b.first]) << "record byte " << b.first;
      // Locale, class and argument type are not repeated in each row; they are looked up by event
      // code. The row must exist before it is read, hence the ASSERT.
      const event_catalogue::EventRow *row = event_catalogue::eventRow(c.event);
      ASSERT_NE(nullptr, row);
      EXPECT_EQ(row->locale, r.locale);
      EXPECT_EQ(row->eventClass, r.eventClass);
      EXPECT_EQ(row->argType, r.argType);
      // For a description too long for its field, only the start is compared. The length check
      // also proves the terminator: without one, strnlen would return the full field size, one
      // more than expected.
      if (c.prefix) {
        EXPECT_EQ(0u, text.find(c.text)) << text << "\n" << c.text;
        EXPECT_EQ(sizeof r.description - 1, text.size()) << "cut to 127 characters";
      } else {
        EXPECT_EQ(c.text, text);
      }
    }
    // Records left over here were made for entries that expect none, or beyond the table.
    EXPECT_EQ(next, got.size()) << "no other records";
  }
};

}  // namespace

TEST_F(Events, TheIr3CopyMapsEachCodeOfItsFirmwareLog) { expectLog(kIr3, ir3Cases()); }

// Twelve entries give nine records: code 94 is logged twice, and codes 25, 36 and 12, which the
// IR3 copy maps, must give nothing here.
TEST_F(Events, TheItCopyMapsItsEightCodes) { expectLog(kIt, itCases()); }

// Each argument layout of the log fills the bytes of the record's argument area it names and
// leaves every other one zero. One entry per layout, on the IR3 copy (which maps them all);
// the drive of handle 9 is device 0 in the enclosure of index 1, slot 0, the volume of handle
// 0x0120 has target id 1.
TEST_F(Events, EachArgumentLayoutFillsItsBytesOfTheRecordAndNoOthers) {
  // Offsets here count from the argument area, unlike LogCase::bytes, which counts from the start
  // of the record: for log code 11, 26 here is 58 there.
  struct Bytes {
    size_t at; // in the argument area (record byte 32 + at)
    std::vector<uint8_t> values;
  };
  struct Case {
    LogCase entry;
    std::vector<Bytes> args;
  };
  const LogData d8 = LogData().drive(8, kDrive9, 1, 0);
  // The drive as the record holds it: device id 0 in two bytes, enclosure index 1, slot 0. The
  // log's handle 9 has been replaced by the device id.
  const std::vector<uint8_t> drive = {0x00, 0x00, 0x01, 0x00};
  const std::vector<uint8_t> volume = {0x01, 0x00};
  // Only bytes up to the last nonzero one need listing, since the rest are expected to be zero:
  // 0x1000 is given as 00 10. For log code 34 the logged 0xF3 must arrive as 0x03, so its upper
  // four bits are dropped. Each row must yield a record, because records are matched to rows by
  // position.
  const std::vector<Case> cases = {
      {{2, LogData(), 20, "Flash error"}, {}},
      {{1, LogData().u16(8, 0x1FC4).u16(10, 0x00AC).u16(12, 0x1FC4).u16(14, 0x30AC), 0,
        "Firmware initialization started (PCI ID 00ac/1fc4/30ac/1fc4)"},
       {{0, {0xC4, 0x1F, 0xAC, 0x00, 0xC4, 0x1F, 0xAC, 0x30}}}},
      {{3, LogData().text(8, "VX-IR3-FW"), 21, "Flashing image: VX-IR3-FW"},
       {{0, {'V', 'X', '-', 'I', 'R', '3', '-', 'F', 'W'}}}},
      {{13, d8, 92, "PD 00(e1/s0) is not supported"}, {{0, drive}}},
      {{8, LogData().u16(8, kVolume), 68, "Initialization failed on LD 01"}, {{0, volume}}},
      {{47, LogData().u16(16, kVolume), 53, "Background Initialization started on LD 01"}, {{0, volume}}},
      {{5, LogData().u64(8, 0x1000).u16(24, kVolume).u8(26, 1).u8(27, 0), 47,
        "Background Initialization corrected medium error (LD 01 at 1000, PD 00(e1/s0) at 0)"},
       {{0, {0x00, 0x10}}, {16, volume}, {20, drive}}},
      {{7, LogData().u64(8, 0x2000).drive(16, kDrive9, 1, 0).u16(20, kVolume), 50,
        "Background Initialization detected uncorrectable multiple medium errors (PD 09(e1/s0) at 2000 on LD 01)"},
       {{0, {0x00, 0x20}}, {8, {0x09, 0x00, 0x01, 0x00}}, {12, volume}}},
      {{11, LogData().u16(8, kVolume).u8(12, 2).u8(13, 1), 73,
        "LD 01 Properties updated to [ID=00,cp=00,ap=0,dc=1,dbgi=0]"},
       {{0, volume}, {26, {2}}, {58, {1}}}},
      {{12, LogData().u16(8, kVolume).u32(12, 5).u32(16, 4), 81, "State change on LD 01 from OPTIMAL(3) to DEGRADED(2)"},
       {{0, volume}, {4, {3}}, {8, {2}}}},
      {{21, LogData().drive(8, kDrive9, 1, 0).u32(12, 7).u32(16, 2), 114,
        "State change on PD 00(e1/s0) from ONLINE(18) to OFFLINE(10)"},
       {{0, drive}, {4, {0x18}}, {8, {0x10}}}},
      {{22, d8, 135, "Global Hot Spare created on PD 00(e1/s0) (global)"}, {{0, drive}}},
      {{31, LogData().u64(8, 0x10).u64(16, 0x20).drive(24, kDrive9, 1, 0), 226,
        "Bad block reassigned on PD 00(e1/s0) at 10 to 20"},
       {{0, {0x10}}, {8, {0x20}}, {16, drive}}},
      {{34, LogData().drive(8, kDrive9, 1, 0).u8(12, 0x28).u8(13, 0xF3).u8(14, 0x11).u8(15, 0x02), 113,
        "Unexpected sense: PD 00(e1/s0), CDB:", true},
       {{0, drive}, {4, {16, 64}}, {8, {0x28}}, {24, {0x70, 0x00, 0x03}}, {36, {0x11, 0x02}}}},
      {{35, LogData().u64(8, 0x30).drive(24, kDrive9, 1, 0), 197, "Bad block table on PD 00(e1/s0) is full; unable to log block 30"},
       {{0, {0x30}}, {8, drive}}},
      // The enclosure index is one an enclosure device of the cache has, else 0.
      {{39, LogData().u64(8, 0x40).drive(16, kDrive9, 1, 0), 109,
        "Unrecoverable medium error during rebuild on PD 00(e0/s0) at 40"},
       {{0, {0x40}}}},
      {{43, LogData().drive(8, kDrive9, 1, 0), 289,
        "Redundant path broken for Path: 0 (PD: PD 00(e0/s0) SasAddr: 5000c500a1b20001)"},
       {{8, {0x01, 0x00, 0xB2, 0xA1, 0x00, 0xC5, 0x00, 0x50}}}},
      // No drive is logged.
      {{51, LogData().u64(8, 0x50).u16(16, kVolume), 60,
        "Consistency Check detected uncorrectable multiple medium errors (PD ffff(e255/s255) at 50 on LD 01)"},
       {{0, {0x50}}, {8, {0xFF, 0xFF, 0xFF, 0xFF}}, {12, volume}}},
  };
  std::vector<LogCase> entries;
  for (const Case &c : cases) entries.push_back(c.entry);
  writeLog(kIr3.port, entries);
  const std::vector<VX_EVT_DETAIL> got = events(kIr3);
  // Must hold before the loop, which uses one index for both lists. A missing record would
  // otherwise compare each later row with the wrong one.
  ASSERT_EQ(cases.size(), got.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("log code " + std::to_string(cases[i].entry.logCode));
    const std::string text(got[i].description, strnlen(got[i].description, sizeof got[i].description));
    EXPECT_EQ(0u, text.find(cases[i].entry.text)) << text;
    if (!cases[i].entry.prefix) {
      EXPECT_EQ(cases[i].entry.text, text);
    }
    // Starts at zero so that every byte a row does not name is expected to be zero. For log code
    // 47 that means 1 in byte 0 and zero everywhere else, which catches an argument written at a
    // wrong offset as well as a missing one.
    uint8_t expected[VX_EVT_ARGS_SIZE] = {};
    for (const Bytes &b : cases[i].args) std::copy(b.values.begin(), b.values.end(), expected + b.at);
    for (size_t k = 0; k < VX_EVT_ARGS_SIZE; ++k) EXPECT_EQ(expected[k], got[i].args[k]) << "argument byte " << k;
  }
}

// The emulated IR3 firmware logs what its RAID engine does, and the library reads it back.
TEST_F(Events, TheIr3FirmwareLogsItsRaidWork) {
  // Starts from an empty log, so that the list at the end holds just what the steps below cause.
  editAdapter(conformance::kIr3Port, [](json &a) { a["firmware_log"] = {{"entries", json::array()}, {"next_sequence", 0}}; });
  const uint16_t member = conformance::deviceWithAddress(kIr3, 0x5000C500A1B20001);
  const uint16_t free = conformance::deviceWithAddress(kIr3, 0x5000C500A1B20004);
  // The order matters. The member has to go offline before it can be brought back, and bringing it
  // back starts a rebuild instead of returning it straight to ONLINE. Volume commands pass 0 and
  // target id 1; drive commands pass a device id.
  const Command steps[] = {
      {TL_LD_CMD_TYPE, TL_START_CC, 0, 1},     {TL_LD_CMD_TYPE, TL_STOP_CC, 0, 1},
      {TL_PD_CMD_TYPE, TL_MAKE_PD_OFFLINE, member}, {TL_PD_CMD_TYPE, TL_MAKE_PD_ONLINE, member},
      {TL_PD_CMD_TYPE, TL_MAKE_HOT_SPARE, free}, {TL_PD_CMD_TYPE, TL_REMOVE_HOT_SPARE, free},
  };
  for (const Command &c : steps) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.cmd));
    // ASSERT, since later steps build on the state that earlier ones leave.
    ASSERT_EQ(TL_SUCCESS, conformance::send(kIr3, c, nullptr, 0));
  }
  // The rebuild ends an hour on.
  machine.edit([](json &m) { m["clock"]["offset_ms"] = m["clock"].value("offset_ms", uint64_t{0}) + 3600000; });
  // Sent after the clock has moved, so the records of the finished rebuild are expected ahead of
  // the deletion.
  ASSERT_EQ(TL_SUCCESS, conformance::send(kIr3, {TL_LD_CMD_TYPE, TL_DELETE_LD, 0, 1}, nullptr, 0));
  std::vector<std::string> texts;
  for (const VX_EVT_DETAIL &r : events(kIr3)) texts.emplace_back(r.description, strnlen(r.description, sizeof r.description));
  const std::string pd = "PD 00(e1/s0)";
  const std::string spare = "PD 03(e1/s3)";
  // One step can log several lines: taking the member offline also degrades the volume, and the
  // end of the rebuild logs the completion and then both state changes back.
  const std::vector<std::string> expected = {
      "Consistency Check started on LD 01",
      "Consistency Check aborted on LD 01",
      "State change on " + pd + " from ONLINE(18) to OFFLINE(10)",
      "State change on LD 01 from OPTIMAL(3) to DEGRADED(2)",
      "State change on " + pd + " from OFFLINE(10) to REBUILD(14)",
      "Rebuild started on " + pd,
      "Global Hot Spare created on " + spare + " (global)",
      "Global Hot Spare " + spare + " (global) disabled",
      "Rebuild complete on " + pd,
      "State change on " + pd + " from REBUILD(14) to ONLINE(18)",
      "State change on LD 01 from DEGRADED(2) to OPTIMAL(3)",
      "Deleted LD 01",
  };
  // Compares the whole list, so an extra, missing or reordered line fails as well as a wrong text.
  EXPECT_EQ(expected, texts);
}

}  // namespace conformance_event_test
