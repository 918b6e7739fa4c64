// The event queue over a source's snapshot, the event texts, and the event-log commands 7/0,
// 7/1 and 7/2 of the IT copy against the emulated IT adapter's firmware log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "emu/emulator.h"
#include "tarnlib/copy_trait.h"
#include "tarnlib/events.h"
#include "tarnlib/tarnlib.h"
#include "tests/support/emulated_machine.h"
#include "tests/tarnlib/fake_adapter_support.h"
#include "wire/mpi/event_messages.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/vx_evt.h"
#include "wire/vki/vx_pd_list.h"

namespace event_log_test {

namespace {

using nlohmann::json;
using tarnlib::CCircularQueue;
using tarnlib_test::block;

using tarnlib_test::kIt;

// A log snapshot with the given sequence numbers, in that order.
std::vector<uint8_t> logEntries(const std::vector<uint16_t> &seqs) {
  // Fields other than the sequence number stay zero, so tests built on this snapshot turn on
  // sequence numbers and slot order alone.
  std::vector<uint8_t> raw(seqs.size() * sizeof(MPI_LOG_PAGE0_ENTRY), 0);
  for (size_t i = 0; i < seqs.size(); ++i) {
    MPI_LOG_PAGE0_ENTRY e = {};
    e.logSequence = seqs[i];
    std::memcpy(&raw[i * sizeof e], &e, sizeof e);
  }
  return raw;
}

// The cast lets the numbers wrap as the log's 16-bit counter does: range(65534, 4) would give
// 65534, 65535, 0, 1.
std::vector<uint16_t> range(uint16_t first, uint16_t count) {
  std::vector<uint16_t> v;
  for (uint16_t i = 0; i < count; ++i) v.push_back(static_cast<uint16_t>(first + i));
  return v;
}

// The firmware log of the IT adapter (port 2): `count` entries from `first`, code 94 (a drive
// firmware download done) for the drive of handle 11 in enclosure index `enclIndex`, slot 0.
json microcodeLog(uint16_t first, uint16_t count, uint32_t enclIndex) {
  json entries = json::array();
  char data[24];
  // The text is 16 hex digits, eight bytes: byte 4 is 0b, the handle 11, and byte 6 the enclosure
  // index, so index 2 gives 000000000b000200. Masking with 0xFF keeps that byte at two digits; a
  // longer number would shift the last byte.
  std::snprintf(data, sizeof data, "000000000b00%02x00", enclIndex & 0xFF);
  for (uint16_t i = 0; i < count; ++i) {
    entries.push_back({{"sequence", first + i}, {"timestamp", 1700000000000ull + i}, {"code", 94}, {"data", data}});
  }
  return entries;
}

// Runs the IT copy against an emulated machine for the length of one test. The machine is a
// member, so it exists before SetUp initialises the library and is still there when TearDown shuts
// it down. Tests put a log on port 2 with setLog and then read it back through the library's
// commands.
class LibraryEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    TL_CTRL_LIST_S list = {};
    // A fatal failure here makes googletest skip the test body, so no test runs on a library that
    // did not start.
    ASSERT_EQ(TL_SUCCESS, tarnlib_test::initLibrary(ProcessLibCommandIT, &list));
  }
  void TearDown() override { tarnlib_test::exitLibrary(ProcessLibCommandIT); }

  // Replaces the whole firmware_log object, so a next_sequence left by an earlier clear goes away
  // along with the old entries.
  void setLog(const json &entries) {
    machine.edit([&](json &m) {
      for (json &p : m["ports"]) {
        if (p.value("port", -1) == 2) p["adapter"]["firmware_log"] = {{"entries", entries}};
      }
    });
  }
  // Gives an empty object when the adapter has no log, so callers can use value() with a default
  // to tell a missing key from a zero.
  json log() {
    const json state = machine.state();
    for (const json &p : state["ports"]) {
      if (p.value("port", -1) == 2) return p["adapter"].value("firmware_log", json::object());
    }
    return json::object();
  }
  // The drive in slot 0 of the adapter's enclosure, as the drive list gives it.
  VX_PD_ADDRESS slotZeroDrive() {
    // The list has an 8-byte header, with the count at offset 4, followed by the addresses; there
    // is room for 64 of them.
    std::vector<uint8_t> raw(8 + 64 * sizeof(VX_PD_ADDRESS), 0);
    TL_LIB_CMD_PARAM_S b = block(TL_CTRL_CMD_TYPE, TL_GET_PD_LIST, kIt, raw.data(), static_cast<uint32_t>(raw.size()));
    EXPECT_EQ(TL_SUCCESS, ProcessLibCommandIT(&b));
    uint32_t count;
    std::memcpy(&count, &raw[4], sizeof count);
    // The bound of 64 keeps the reads inside the buffer even if the library reports more drives
    // than it had room for.
    for (uint32_t i = 0; i < count && i < 64; ++i) {
      VX_PD_ADDRESS a;
      std::memcpy(&a, &raw[8 + i * sizeof a], sizeof a);
      // Passes over entries whose device id is their own enclosure's id, and those with 0xFFFF as
      // enclosure id, since slot 0 there would not name a drive in the enclosure.
      if (a.device_id != a.encl_device_id && a.encl_device_id != 0xFFFF && a.slot_number == 0) return a;
    }
    // A non-fatal failure is used because ASSERT macros cannot return from a function with a
    // value; the caller goes on with a zeroed address.
    ADD_FAILURE() << "no drive in slot 0";
    return VX_PD_ADDRESS{};
  }
  // Asks for the events from seqNum on; the size of the caller's list tells the library how many
  // records it may return.
  TL_STATUS details(uint32_t seqNum, uint32_t mask, std::vector<uint8_t> *list) {
    TL_LIB_CMD_PARAM_S b = block(TL_EVENT_CMD_TYPE, TL_GET_EVENT_DETAILS, kIt, list->data(),
                                 static_cast<uint32_t>(list->size()));
    // The 32-bit sequence number travels in two 16-bit fields, low half first: 0x00012345 becomes
    // devId 0x2345 and targetId 1.
    b.devId = static_cast<uint16_t>(seqNum);
    b.targetId = static_cast<uint16_t>(seqNum >> 16);
    b.cmdParam_4b[0] = mask;
    return ProcessLibCommandIT(&b);
  }
  TL_STATUS sequenceInfo(VX_EVT_LOG_INFO *info) {
    TL_LIB_CMD_PARAM_S b = block(TL_EVENT_CMD_TYPE, TL_GET_EVENT_SEQUENCE_INFO, kIt, info, sizeof *info);
    return ProcessLibCommandIT(&b);
  }

  test_support::EmulatedMachine machine;
};

// Does no bounds check of its own: i must be below countOf(list), which is why tests assert the
// count before they read records.
VX_EVT_DETAIL recordAt(const std::vector<uint8_t> &list, uint32_t i) {
  VX_EVT_DETAIL r;
  std::memcpy(&r, &list[VX_EVT_LIST_HEADER_SIZE + i * sizeof r], sizeof r);
  return r;
}
// Needs a list of at least four bytes, the size of the count at its front.
uint32_t countOf(const std::vector<uint8_t> &list) {
  uint32_t c;
  std::memcpy(&c, list.data(), sizeof c);
  return c;
}

}  // namespace

// A driver event takes 200 bytes and starts with its event code and sequence number. The third
// slot has code 0, so counting stops at two although slots 3 and 4 hold events with higher
// numbers.
TEST(EventQueue, DriverEventsEndAtTheFirstEmptyEvent) {
  std::vector<uint8_t> ring(5 * 200, 0);
  const uint32_t events[][2] = {{0x1C, 7}, {0x0F, 8}, {0, 9}, {0x16, 10}, {0x1D, 11}};
  for (size_t i = 0; i < 5; ++i) std::memcpy(&ring[i * 200], events[i], 8);
  const CCircularQueue q(CCircularQueue::kDriverEvents, ring.data(), 5);
  EXPECT_EQ(2, q.count());
  EXPECT_EQ(1, q.GetNewestElementIndex());
  EXPECT_EQ(0, q.GetOldestElementIndex());
}

// No source, or a buffer type the queue does not know (whatever the buffer holds), gives an
// empty queue.
TEST(EventQueue, AnEmptySourceHasNoElements) {
  const std::vector<uint8_t> raw = logEntries(range(100, 4));
  struct Case {
    const char *what;
    uint8_t type;
    const uint8_t *data;
    uint16_t events;
  };
  const Case cases[] = {
      {"no events", CCircularQueue::kFirmwareLog, nullptr, 0},
      {"another buffer type", 3, raw.data(), 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const CCircularQueue q(c.type, c.data, c.events);
    EXPECT_EQ(0, q.count());
    EXPECT_EQ(-1, q.GetNewestElementIndex());
    EXPECT_EQ(-1, q.GetOldestElementIndex());
    // Sequence number 100 is in the second case's buffer, so -1 shows that the unknown type, not a
    // missing entry, stops the lookup.
    EXPECT_EQ(-1, q.GetElementIndex(100));
    EXPECT_EQ(nullptr, q.element(0));
  }
}

TEST(EventQueue, FindsNewestAndOldestAcrossAWrap) {
  // The writer wrapped: 200-202 overwrote the oldest, 150-199 remain after them.
  std::vector<uint16_t> seqs = range(150, 50);
  // Slots 0 to 2 held 150 to 152 and now hold 200 to 202, so the newest entry is in slot 2 and the
  // oldest one left, 153, in slot 3.
  for (uint16_t s : {200, 201, 202}) seqs[s - 200] = s;
  const std::vector<uint8_t> raw = logEntries(seqs);
  const CCircularQueue q(CCircularQueue::kFirmwareLog, raw.data(), static_cast<uint16_t>(seqs.size()));
  EXPECT_EQ(202u, q.seqAt(q.GetNewestElementIndex()));
  EXPECT_EQ(153u, q.seqAt(q.GetOldestElementIndex()));
  EXPECT_LT(q.GetElementIndex(150), 0) << "overwritten";
}

// The count runs from the reader's next number to the newest entry: from 130 in a log of 100 to
// 139 that is 10. When the entry before that number is gone from the snapshot, the reader may have
// missed events, so it is moved to the oldest entry and the library's cache is rebuilt.
TEST_F(LibraryEvents, QueueCountsFromTheReadersNextSequenceNumber) {
  const std::vector<uint8_t> raw = logEntries(range(100, 40));
  const CCircularQueue q(CCircularQueue::kFirmwareLog, raw.data(), 40);
  struct Case {
    uint32_t next;
    uint16_t count;
    uint32_t nextAfter;
    bool rebuilds;
  };
  // With next at 100 the last entry seen was 99, which the snapshot no longer holds, so even an
  // exact match with the oldest entry rebuilds. A number beyond the newest, 200, gives nothing and
  // stays as it is.
  const Case cases[] = {
      {130, 10, 130, false}, {140, 0, 140, false}, {100, 40, 100, true},
      {50, 40, 100, true},   // the reader's last entry was overwritten: the cache is rebuilt
      {200, 0, 200, false},
  };
  for (const Case &c : cases) {
    uint32_t next = c.next;
    // A rebuild has to talk to the adapter, so a change in the emulator's exchange count reveals
    // it.
    const uint64_t before = emu::emulatorStats().exchanges;
    EXPECT_EQ(c.count, tarnlib::GetQueueCount<tarnlib::ItCopy>(q, &next, kIt)) << c.next;
    EXPECT_EQ(c.nextAfter, next) << c.next;
    EXPECT_EQ(c.rebuilds, emu::emulatorStats().exchanges != before) << c.next;
  }
  uint32_t next = 130;
  // From 130 a known controller would get ten events; the zero here comes from the controller id
  // alone.
  EXPECT_EQ(0, tarnlib::GetQueueCount<tarnlib::ItCopy>(q, &next, 0x05000033)) << "unknown controller";
}

// A driver ring of events with these sequence numbers, in ring order.
std::vector<uint8_t> driverEvents(const std::vector<uint32_t> &seqs) {
  // The event code must not be zero, because the queue ends at the first event whose code is.
  std::vector<uint8_t> raw(seqs.size() * 200, 0);
  for (size_t i = 0; i < seqs.size(); ++i) {
    const uint32_t event[2] = {mpi_wire::kMpiEventSasDiscovery, seqs[i]};
    std::memcpy(&raw[i * 200], event, sizeof event);
  }
  return raw;
}

// Sequence numbers that wrapped inside the snapshot (past 2^32 for the driver's events, past
// 2^16 for the firmware log): a reader whose next number lies before the wrap gets the events
// after it, those before the wrap and those after it.
TEST_F(LibraryEvents, QueueCountsAcrossTheWrapOfTheSequenceNumbers) {
  // The writer wrapped too: slots 0 and 1 hold the newest events and slot 2 the oldest, so neither
  // slot order nor plain numeric order gives the age.
  const std::vector<uint8_t> driver = driverEvents({0, 1, 0xFFFFFFFD, 0xFFFFFFFE, 0xFFFFFFFF});
  const std::vector<uint8_t> firmware = logEntries({0, 1, 65533, 65534, 65535});
  const CCircularQueue driverQueue(CCircularQueue::kDriverEvents, driver.data(), 5);
  const CCircularQueue logQueue(CCircularQueue::kFirmwareLog, firmware.data(), 5);
  struct Case {
    const char *what;
    const CCircularQueue &queue;
    uint32_t next;
    uint16_t count;
  };
  // The next number is the last one seen plus one in 32 bits. After 0xFFFFFFFF the driver's reader
  // stands at 0, but after 65535 the log's reader stands at 65536, which must be matched with the
  // log's entry 0; both then get the two events 0 and 1.
  const Case cases[] = {
      {"driver, last seen the oldest", driverQueue, 0xFFFFFFFE, 4},
      {"driver, before the wrap", driverQueue, 0xFFFFFFFF, 3},
      {"driver, last seen the last before the wrap", driverQueue, 0, 2},
      {"driver, after the wrap", driverQueue, 1, 1},
      {"driver, nothing new", driverQueue, 2, 0},
      {"log, last seen the oldest", logQueue, 65534, 4},
      {"log, before the wrap", logQueue, 65535, 3},
      {"log, last seen the last before the wrap", logQueue, 65536, 2},
      {"log, after the wrap", logQueue, 1, 1},
      {"log, nothing new", logQueue, 2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t next = c.next;
    const uint64_t before = emu::emulatorStats().exchanges;
    EXPECT_EQ(c.count, tarnlib::GetQueueCount<tarnlib::ItCopy>(c.queue, &next, kIt));
    EXPECT_EQ(c.next, next) << "the reader's last event is in the snapshot";
    EXPECT_EQ(before, emu::emulatorStats().exchanges) << "nothing was lost: no rebuild";
  }
}

// Checks how the form number picks the way the arguments are turned into text, and that a form,
// argument count or format that does not fit leaves the text empty.
TEST(EventText, FormsBuildTheirDescriptions) {
  struct Case {
    bool ir3;
    uint8_t form;
    const char *format;
    int argc;
    uint32_t arg1;
    uint64_t arg2, arg3;
    const char *expected;
  };
  // A drive argument packs the device id in its low half, then the enclosure and the slot:
  // 0x03020005 is PD 05 in e2/s3. Progress has the fraction of 65535 in the low half and seconds
  // in the high half; 32767 is 49.999%, which is cut, not rounded, to 49.99%. The 33-bit address
  // 0x123456789 prints as ffffffff, the 32-bit limit, rather than as its low digits.
  const Case cases[] = {
      {false, 10, "Inserted: %s", 1, 0x03020005, 0, 0, "Inserted: PD 05(e2/s3)"},
      {false, 10, "Inserted: %s", 2, 0x03020005, 0, 0, ""},  // not the form's argument count
      {false, 12, "Error on %s at %lx", 2, 0x00000001, 0x123456789ull, 0, "Error on PD 01(e0/s0) at ffffffff"},
      {false, 15, "State change on %s from %s to %s", 3, 0x1, 0, 7, "State change on PD 01(e0/s0) from UNCONFIGURED_GOOD(0) to UNKNOWN(7)"},
      {true, 15, "%s %s %s", 3, 0x1, 0x18, 0x11, "PD 01(e0/s0) ONLINE(18) FAILED(11)"},
      {false, 7, "Progress on %s is %s", 2, 0x5, 0, 0, ""},  // a volume form: not in the IT copy
      {true, 14, "Rebuild progress on %s is %s", 2, 0x0005, (90u << 16) | 32767u, 0,
       "Rebuild progress on PD 05(e0/s0) is 49.99%(90s)"},
      {true, 7, "Progress on %s is %s", 2, 0x0003, 65535u, 0, "Progress on LD 03 is 100.00%(0s)"},
      {true, 8, "State change on %s from %s to %s", 3, 2, 3, 9, "State change on LD 02 from OPTIMAL(3) to UNKNOWN(9)"},
      {false, 23, "Enclosure %s fan %d removed", 2, 0x1c, 3, 0, "Enclosure 1c fan 3 removed"},
      {false, 34, "Redundant path broken for %s", 3, 0x0102000A, 1, 0x5000C500D4E50002ull,
       "Redundant path broken for Path: 1 (PD: PD 0a(e2/s1) SasAddr: 5000c500d4e50002)"},
      {false, 0, "Flash error", 0, 0, 0, 0, ""},
      {false, 10, nullptr, 1, 0, 0, 0, ""},
  };
  for (const Case &c : cases) {
    // Starts zeroed, so a form that writes nothing compares equal to the empty string.
    char text[tarnlib::TL_DESC_TEXT_SIZE] = {};
    // The copy is a template argument, fixed at compile time, so the flag in the table has to
    // choose between two calls.
    if (c.ir3) {
      tarnlib::GenerateDescStr<tarnlib::Ir3Copy>(text, c.form, c.format, c.argc, c.arg1, c.arg2, c.arg3, 0);
    } else {
      tarnlib::GenerateDescStr<tarnlib::ItCopy>(text, c.form, c.format, c.argc, c.arg1, c.arg2, c.arg3, 0);
    }
    EXPECT_STREQ(c.expected, text) << int(c.form);
  }
}

TEST(EventText, LogTimeStampsKeepTheFirmwaresForms) {
  EXPECT_EQ(0u, tarnlib::convertLogTimeStamp(0));
  // 3600 is 0xE10; the top byte 0xFF marks the value as counted from power-on instead of from
  // 2000.
  EXPECT_EQ(0xFF000E10u, tarnlib::convertLogTimeStamp(3600)) << "time since power-on";
  // Milliseconds since 1970 become local seconds since 2000.
  const uint32_t t = tarnlib::convertLogTimeStamp(946684800000ull + 86400000ull);
  // 946684800 is the start of 2000 in UTC seconds. Taking the expected value through getLocalTime
  // makes the test hold in any time zone; in UTC it is 86400, one day.
  EXPECT_EQ(static_cast<uint32_t>(tarnlib::getLocalTime(946684800ull + 86400) - 946684800ull), t);
}

TEST_F(LibraryEvents, SequenceInfoNamesNewestOldestAndBoot) {
  json entries = microcodeLog(100, 40, 0);
  // Index 20 is sequence number 120, which is expected below as both the boot and the shutdown
  // number.
  entries[20]["timestamp"] = 0;  // written at start-up, before the firmware knew the time
  setLog(entries);
  VX_EVT_LOG_INFO info = {};
  ASSERT_EQ(TL_SUCCESS, sequenceInfo(&info));
  EXPECT_EQ(139u, info.newestSeqNum);
  EXPECT_EQ(100u, info.oldestSeqNum);
  EXPECT_EQ(100u, info.clearSeqNum);
  EXPECT_EQ(120u, info.bootSeqNum);
  EXPECT_EQ(120u, info.shutdownSeqNum);

  setLog(json::array());
  // A value left from before would show if the command did not write the record for an empty log.
  info.newestSeqNum = 7;
  ASSERT_EQ(TL_SUCCESS, sequenceInfo(&info));
  EXPECT_EQ(0u, info.newestSeqNum) << "an empty log gives a zero record";
}

TEST_F(LibraryEvents, DetailsFromASequenceNumberNameTheDrive) {
  // The address is read first because the log entry must carry the drive's enclosure index for the
  // library to find the drive and name it.
  const VX_PD_ADDRESS drive = slotZeroDrive();
  setLog(microcodeLog(100, 40, drive.encl_index));
  // Filled with 0xEE so that the last check can tell bytes the library zeroed from bytes it did
  // not touch.
  std::vector<uint8_t> list(VX_EVT_BATCH_SIZE, 0xEE);
  ASSERT_EQ(TL_SUCCESS, details(130, 0xFFFF, &list));
  ASSERT_EQ(10u, countOf(list));
  char expected[128];
  std::snprintf(expected, sizeof expected, "Microcode update completed on PD %02x(e%d/s0)", drive.device_id,
                drive.encl_index);
  for (uint32_t i = 0; i < 10; ++i) {
    const VX_EVT_DETAIL r = recordAt(list, i);
    EXPECT_EQ(130 + i, r.seqNum);
    // The firmware's code 94 comes out as event code 300; the argument type 10 below is the form
    // that prints one drive.
    EXPECT_EQ(300u, r.code);
    EXPECT_EQ(2, r.locale);
    EXPECT_EQ(0, r.eventClass);
    EXPECT_EQ(10, r.argType);
    VX_EVT_ARGS_PD pd;
    std::memcpy(&pd, r.args, sizeof pd);
    EXPECT_EQ(drive.device_id, pd.device_id);
    EXPECT_STREQ(expected, r.description);
  }
  EXPECT_EQ(0, list[VX_EVT_LIST_HEADER_SIZE + 10 * VX_EVT_DETAIL_SIZE]) << "the rest of the list is zeroed";
}

TEST_F(LibraryEvents, DetailsFillAsManyRecordsAsTheBufferHolds) {
  setLog(microcodeLog(0, 200, 0));
  struct Case {
    uint32_t size;
    uint32_t count;
  };
  // Each record takes 256 bytes after the 8-byte header: 32776 holds (32776 - 8) / 256 = 128, 264
  // holds one, and 263 is a byte short of one. Four bytes still hold the count, so that call
  // succeeds with zero. The log's 200 entries are more than any of these sizes can take.
  for (const Case c : {Case{32776, 128}, Case{8 + 256, 1}, Case{263, 0}, Case{4, 0}}) {
    std::vector<uint8_t> list(c.size, 0xEE);
    ASSERT_EQ(TL_SUCCESS, details(0, 0xFFFF, &list)) << c.size;
    EXPECT_EQ(c.count, countOf(list)) << c.size;
  }
  std::vector<uint8_t> tiny(3, 0);
  EXPECT_EQ(TL_ERR_INCORRECT_DATA_SIZE, details(0, 0xFFFF, &tiny)) << "no room for the count";
}

TEST_F(LibraryEvents, DetailsKeepOnlyWhatTheMaskWants) {
  json entries = microcodeLog(10, 2, 0);
  entries.push_back({{"sequence", 12}, {"timestamp", 0}, {"code", 2}});  // flash error, critical
  setLog(entries);
  struct Case {
    uint32_t mask;
    uint32_t count;
  };
  // The low half of the mask selects locales, and the top byte is the lowest class let through.
  // The two download events have locale 2 and class 0, so 0x01000002 drops them; the flash error
  // has locale 0x20 and class 2, so it passes with 2 in the top byte but not with 3.
  const Case cases[] = {{0xFFFF, 3}, {0x0002, 2}, {0x0020, 1}, {0x01000002, 0}, {0x02000020, 1}, {0x03000020, 0}};
  for (const Case &c : cases) {
    std::vector<uint8_t> list(VX_EVT_BATCH_SIZE, 0);
    ASSERT_EQ(TL_SUCCESS, details(10, c.mask, &list));
    EXPECT_EQ(c.count, countOf(list)) << std::hex << c.mask;
  }
}

TEST_F(LibraryEvents, ClearEmptiesTheLogAndItStartsAgainFromZero) {
  setLog(microcodeLog(100, 40, 0));
  TL_LIB_CMD_PARAM_S clear = block(TL_EVENT_CMD_TYPE, TL_CLEAR_EVENT_LOG, kIt);
  ASSERT_EQ(TL_SUCCESS, ProcessLibCommandIT(&clear));
  EXPECT_EQ(0u, log()["entries"].size());
  // The default of -1 keeps a missing next_sequence from passing as a zero.
  EXPECT_EQ(0, log().value("next_sequence", -1));
  VX_EVT_LOG_INFO info = {};
  ASSERT_EQ(TL_SUCCESS, sequenceInfo(&info));
  EXPECT_EQ(0u, info.newestSeqNum);
  // After the clear the numbers start below those read before. Finding all three from 0 shows that
  // no position or entry from the old 100 to 139 is still in use.
  setLog(microcodeLog(0, 3, 0));
  std::vector<uint8_t> list(VX_EVT_BATCH_SIZE, 0);
  ASSERT_EQ(TL_SUCCESS, details(0, 0xFFFF, &list));
  ASSERT_EQ(3u, countOf(list));
  EXPECT_EQ(0u, recordAt(list, 0).seqNum);
}

}  // namespace event_log_test
