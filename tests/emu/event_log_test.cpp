// The event log the emulated firmware keeps: the ring's bounds and counters, the entries read
// back as the event records need them, and the events the firmware commands that change the
// machine log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

#include "emu/state.h"
#include "emu/vki/cfg/cfg_model.h"
#include "emu/vki/events/event_log.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "wire/vki/ctrl_bios.h"
#include "wire/vki/ctrl_prop.h"
#include "wire/vki/ctrl_queries.h"
#include "wire/vki/ctrl_sas.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_cfg_data.h"
#include "wire/vki/vx_evt.h"
#include "wire/vki/vx_ld_info.h"
#include "wire/vki/vx_pd_info.h"

namespace event_log_test {

using test_support::EmulatedMachine;
using test_support::sendRawDcmd;

namespace {

uint32_t u32At(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Appends events to the RAID controller of the machine.
void append(int count, const std::string &text = "event") {
  ASSERT_TRUE(emu::withMachine([&](nlohmann::json &m) {
    nlohmann::json &controller = m["ports"][1]["controller"];
    for (int i = 0; i < count; ++i) {
      emu::appendEvent(m, controller, 0x0999, emu::kEvtClassWarning, emu::kEvtLocalePd,
                       emu::eventArgsText(text), text + " " + std::to_string(i));
    }
    return true;
  }));
}

nlohmann::json controllerOf(const EmulatedMachine &machine) {
  return machine.state()["ports"][1]["controller"];
}

} // namespace

// Past its capacity the log lets its oldest records go: "oldest" moves on to hold at most
// capacity records, the stored entries below it go, the other counters stay, and the
// firmware's event-log information reports the same numbers.
TEST(EmulatedEventLog, RingKeepsItsNewestEntriesAndItsCounters) {
  EmulatedMachine machine("default_machine.json");
  machine.edit([](nlohmann::json &m) {
    m["ports"][1]["controller"]["event_log"] = {{"newest", 100}, {"oldest", 1}, {"clear", 40},
                                               {"shutdown", 90}, {"boot", 91}, {"capacity", 3}};
  });
  struct Step {
    int appended;
    uint32_t newest, oldest;
    size_t kept;
  } steps[] = {{1, 101, 99, 1}, {2, 103, 101, 3}, {1, 104, 102, 3}, {5, 109, 107, 3}};
  for (const Step &s : steps) {
    append(s.appended);
    const nlohmann::json controller = controllerOf(machine);
    const emu::EventCounters c = emu::eventCounters(controller);
    EXPECT_EQ(s.newest, c.newest);
    EXPECT_EQ(s.oldest, c.oldest);
    EXPECT_EQ(40u, c.clear);
    EXPECT_EQ(90u, c.shutdown);
    EXPECT_EQ(91u, c.boot);
    const std::vector<emu::EventEntry> entries = emu::eventEntries(controller);
    ASSERT_EQ(s.kept, entries.size());
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(s.newest - s.kept + 1 + i, entries[i].seq);
    VX_EVT_LOG_INFO info = {};
    test_support::DcmdAnswer a = sendRawDcmd(VX_DCMD_CTRL_EVENT_GET_INFO, {}, sizeof info);
    std::memcpy(&info, a.data.data(), sizeof info);
    EXPECT_EQ(s.newest, info.newestSeqNum);
    EXPECT_EQ(s.oldest, info.oldestSeqNum);
  }
  ASSERT_TRUE(emu::withMachine([](nlohmann::json &m) {
    emu::clearEventLog(m, m["ports"][1]["controller"]);
    return true;
  }));
  EXPECT_EQ(110u, emu::eventCounters(controllerOf(machine)).clear);
  const std::vector<emu::EventEntry> kept = emu::eventEntries(controllerOf(machine));
  ASSERT_EQ(3u, kept.size()) << "cleared entries stay readable";
  EXPECT_EQ(emu::kEvtLogCleared, kept.back().code) << "the clear logs its own event";
  EXPECT_EQ(110u, kept.back().seq);
}

// An entry carries what an event record holds: code, class, locale, argument form and area,
// and a description cut to the record's 127 characters.
TEST(EmulatedEventLog, EntryReadsBackAsTheRecordNeedsIt) {
  EmulatedMachine machine("default_machine.json");
  const std::string longText(300, 'x');
  ASSERT_TRUE(emu::withMachine([&](nlohmann::json &m) {
    nlohmann::json &controller = m["ports"][1]["controller"];
    std::shared_ptr<const emu::ConfigModel> model = emu::loadConfigModel(controller);
    emu::appendEvent(m, controller, 0x0201, emu::kEvtClassCritical, emu::kEvtLocalePd,
                     emu::eventArgsPdState(*model->drive(10), VX_PD_STATE_ONLINE, VX_PD_STATE_FAILED),
                     longText, 777);
    return true;
  }));
  const std::vector<emu::EventEntry> entries = emu::eventEntries(controllerOf(machine));
  ASSERT_EQ(1u, entries.size());
  const emu::EventEntry &e = entries[0];
  EXPECT_EQ(5242u, e.seq);
  EXPECT_EQ(777u, e.time);
  EXPECT_EQ(0x0201u, e.code);
  EXPECT_EQ(emu::kEvtClassCritical, e.eventClass);
  EXPECT_EQ(emu::kEvtLocalePd, e.locale);
  EXPECT_EQ(emu::kEvtArgsPdState, e.form);
  EXPECT_EQ(10, e.args[0] | e.args[1] << 8); // device id
  EXPECT_EQ(1, e.args[2]);                   // enclosure index
  EXPECT_EQ(2, e.args[3]);                   // slot
  EXPECT_EQ(uint32_t{VX_PD_STATE_ONLINE}, u32At(e.args + 4));
  EXPECT_EQ(uint32_t{VX_PD_STATE_FAILED}, u32At(e.args + 8));
  EXPECT_EQ(longText.substr(0, 127), e.text);
}

// Time stamps count the seconds since 2000-01-01 in the controller's local time.
TEST(EmulatedEventLog, TimeStampsAreLocalSecondsSince2000) {
  const char *saved = std::getenv("TZ");
  const std::string previous = saved != nullptr ? saved : "";
  struct Case {
    const char *zone;
    uint64_t clockMs;
    uint32_t stamp;
  } cases[] = {
      {"UTC0", 946684800000ull, 0},
      {"UTC0", 946684800000ull + 86400000ull * 366 + 1999, 86400 * 366 + 1},
      {"XST-2", 946684800000ull + 3600000ull, 3 * 3600},
      {"YST5", 946684800000ull + 6 * 3600000ull, 3600},
      {"UTC0", 1000, 0}, // before 2000: the first second
  };
  for (const Case &c : cases) {
    ::setenv("TZ", c.zone, 1);
    ::tzset();
    EXPECT_EQ(c.stamp, emu::eventTimeAt(c.clockMs)) << c.zone << " " << c.clockMs;
  }
  if (saved != nullptr) ::setenv("TZ", previous.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}

// Every firmware command that changes the machine today logs its event.
TEST(EmulatedEventLog, ChangingCommandsLogTheirEvents) {
  VX_CTLR_PROP properties = {};
  VX_BIOS_DATA bios = {};
  bios.checksum = biosDataChecksum(bios);
  VX_LD_PROP ld = {};
  std::strcpy(ld.name, "Renamed");
  VX_AUTO_CONFIG_PARAMS autoConfig = {};
  VX_SAS_MUX_INFO mux = {}; // the default controller has no multiplexer: count 0
  auto bytesOf = [](const void *p, size_t n) {
    const uint8_t *b = static_cast<const uint8_t *>(p);
    return std::vector<uint8_t>(b, b + n);
  };
  struct Case {
    const char *name;
    uint32_t opcode;
    std::vector<uint8_t> mailbox;
    std::vector<uint8_t> data;
    uint32_t code;
  } cases[] = {
      {"controller properties", VX_DCMD_CTRL_SET_PROPERTIES, {}, bytesOf(&properties, sizeof properties),
       emu::kEvtCtrlPropertiesChanged},
      {"BIOS data", VX_DCMD_CTRL_BIOS_DATA_SET, {}, bytesOf(&bios, sizeof bios), emu::kEvtCtrlBiosChanged},
      {"auto-configuration", VX_DCMD_CFG_AUTO_CONFIG_PARAMS, {1, 0, 0, 0}, bytesOf(&autoConfig, sizeof autoConfig),
       emu::kEvtCtrlAutoConfigChanged},
      {"multiplexer modes", VX_DCMD_SAS_CONFIG_SET_MUX_INFO, {}, bytesOf(&mux, sizeof mux), emu::kEvtCtrlMuxChanged},
      {"VD properties", VX_DCMD_LD_SET_PROPERTIES, {0, 0, 0xFF, 0xFF}, bytesOf(&ld, sizeof ld),
       emu::kEvtLdPropertiesChanged},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedMachine machine("default_machine.json");
    test_support::DcmdAnswer a = sendRawDcmd(c.opcode, c.mailbox, static_cast<uint32_t>(c.data.size()),
                                             true, c.data);
    ASSERT_EQ(0, a.status);
    const std::vector<emu::EventEntry> entries = emu::eventEntries(controllerOf(machine));
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(c.code, entries[0].code);
  }
}

namespace {

std::vector<uint8_t> words(uint32_t first, uint32_t filter) {
  std::vector<uint8_t> mailbox(12, 0);
  std::memcpy(mailbox.data(), &first, 4);
  std::memcpy(mailbox.data() + 4, &filter, 4);
  return mailbox;
}

uint32_t countOf(uint32_t first, uint32_t filter) {
  test_support::DcmdAnswer a = sendRawDcmd(VX_DCMD_CTRL_EVENT_COUNT, words(first, filter), 4);
  EXPECT_EQ(0, a.status);
  return u32At(a.data.data());
}

// The records of a list reply, as many as its count says.
std::vector<VX_EVT_DETAIL> listOf(const test_support::DcmdAnswer &a) {
  std::vector<VX_EVT_DETAIL> records(u32At(a.data.data()));
  for (size_t i = 0; i < records.size(); ++i) {
    std::memcpy(&records[i], a.data.data() + VX_EVT_LIST_HEADER_SIZE + i * VX_EVT_DETAIL_SIZE,
                sizeof(VX_EVT_DETAIL));
  }
  return records;
}

void setLog(EmulatedMachine &machine, const nlohmann::json &log) {
  machine.edit([&](nlohmann::json &m) { m["ports"][1]["controller"]["event_log"] = log; });
}

} // namespace

// The history a log holds between its counters is made from the sequence number alone: the
// same record every time, the boot and shutdown events at their numbers, a mix of classes,
// locales and forms, and never a record the listings look for (fatal, 63, 543).
TEST(EmulatedEventLog, HistoryIsDeterministicAndMixed) {
  emu::EventCounters c;
  c.present = true;
  c.oldest = 1;
  c.newest = 20000;
  c.boot = 5199;
  c.shutdown = 5198;
  std::set<int> classes, forms;
  std::set<uint16_t> locales;
  size_t sinceBoot = 0;
  for (uint32_t seq = c.oldest; seq <= c.newest; ++seq) {
    const emu::EventEntry e = emu::generatedEvent(c, seq);
    ASSERT_EQ(seq, e.seq);
    EXPECT_LT(e.eventClass, emu::kEvtClassFatal) << seq;
    EXPECT_NE(VX_EVT_CODE_CC_INCONSISTENCY, e.code) << seq;
    EXPECT_NE(VX_EVT_CODE_PD_MEDIA_ERRORS, e.code) << seq;
    EXPECT_FALSE(e.text.empty()) << seq;
    classes.insert(e.eventClass);
    forms.insert(e.form);
    locales.insert(e.locale);
    if (isEventTimeSinceBoot(e.time)) ++sinceBoot;
  }
  EXPECT_EQ(std::set<int>({-2, -1, 0, 1, 2}), classes);
  EXPECT_GE(forms.size(), 6u);
  EXPECT_GE(locales.size(), 6u);
  EXPECT_EQ(3u, sinceBoot) << "the records right after the boot count seconds since it";
  EXPECT_EQ(emu::kEvtCtrlBooted, emu::generatedEvent(c, 5199).code);
  EXPECT_EQ(emu::kEvtCtrlShutDown, emu::generatedEvent(c, 5198).code);
  const emu::EventEntry a = emu::generatedEvent(c, 777), b = emu::generatedEvent(c, 777);
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(0, std::memcmp(a.args, b.args, sizeof a.args));
  EXPECT_EQ(a.time, b.time);
}

// The count and the list select by locale mask and class floor from a sequence number on;
// stored entries stand in for the history at their numbers.
TEST(EmulatedEventLog, CountAndListSelectByFilter) {
  EmulatedMachine machine("default_machine.json");
  setLog(machine, {{"newest", 400}, {"oldest", 101}, {"clear", 0}, {"boot", 0}, {"shutdown", 0},
                   {"entries", {{{"seq", 150}, {"code", 63}, {"class", 3}, {"locale", 1}, {"text", "a"}},
                                {{"seq", 390}, {"code", 543}, {"class", 3}, {"locale", 3}, {"text", "b"}}}}});
  struct Case {
    const char *name;
    uint32_t first;
    uint16_t mask;
    int8_t floor;
  } cases[] = {{"everything", 0, 0xFFFF, -2},       {"from inside", 250, 0xFFFF, -2},
               {"drives, info and up", 0, 0x0002, 0}, {"virtual drives", 0, 0x0001, 0},
               {"fatal only", 0, 0xFFFF, 3},          {"past the newest", 401, 0xFFFF, -2},
               {"no locale", 0, 0x0000, -2}};
  const nlohmann::json controller = controllerOf(machine);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t filter = vxEventFilter(c.mask, c.floor);
    uint32_t expected = 0;
    std::vector<uint32_t> expectedSeqs;
    emu::EventLogReader(controller).forEach(c.first, [&](const emu::EventEntry &e) {
      if (vxEventSelected(e.locale, e.eventClass, filter)) {
        ++expected;
        if (expectedSeqs.size() < 128) expectedSeqs.push_back(e.seq);
      }
      return true;
    });
    EXPECT_EQ(expected, countOf(c.first, filter));
    test_support::DcmdAnswer a = sendRawDcmd(VX_DCMD_CTRL_EVENT_GET, words(c.first, filter), VX_EVT_BATCH_SIZE);
    ASSERT_EQ(0, a.status);
    std::vector<uint32_t> seqs;
    for (const VX_EVT_DETAIL &r : listOf(a)) {
      EXPECT_TRUE(vxEventSelected(r.locale, r.eventClass, filter)) << r.seqNum;
      seqs.push_back(r.seqNum);
    }
    EXPECT_EQ(expectedSeqs, seqs);
  }
  EXPECT_EQ(2u, countOf(0, vxEventFilter(0xFFFF, 3)));
  test_support::DcmdAnswer fatal = sendRawDcmd(VX_DCMD_CTRL_EVENT_GET, words(0, vxEventFilter(0xFFFF, 3)), 1024);
  const std::vector<VX_EVT_DETAIL> stored = listOf(fatal);
  ASSERT_EQ(2u, stored.size());
  EXPECT_EQ(63u, stored[0].code);
  EXPECT_STREQ("b", stored[1].description);
}

// A list holds as many whole records as its data length has room for, never more, and a
// length without room for one is refused.
TEST(EmulatedEventLog, ListFillsTheLengthItIsGiven) {
  EmulatedMachine machine("default_machine.json");
  const uint32_t all = vxEventFilter(0xFFFF, -2);
  struct Case {
    uint32_t length;
    uint8_t status;
    uint32_t count;
  } cases[] = {{0, 0x03, 0}, {263, 0x03, 0}, {264, 0, 1}, {264 + 255, 0, 1}, {264 + 256, 0, 2},
               {VX_EVT_BATCH_SIZE, 0, 128}, {8 + 256 * 300, 0, 300}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    test_support::DcmdAnswer a = sendRawDcmd(VX_DCMD_CTRL_EVENT_GET, words(1000, all), c.length);
    EXPECT_EQ(c.status, a.status);
    if (c.status != 0) continue;
    const std::vector<VX_EVT_DETAIL> records = listOf(a);
    ASSERT_EQ(c.count, records.size());
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(1000 + i, records[i].seqNum);
  }
}

// The clear moves the clear number past the newest and logs its own event; the records stay
// readable and the change is saved.
TEST(EmulatedEventLog, ClearKeepsTheRecordsAndLogsItself) {
  EmulatedMachine machine("default_machine.json");
  test_support::DcmdAnswer a = sendRawDcmd(VX_DCMD_CTRL_EVENT_CLEAR, {}, 0);
  ASSERT_EQ(0, a.status);
  const emu::EventCounters c = emu::eventCounters(controllerOf(machine));
  EXPECT_EQ(5242u, c.clear);
  EXPECT_EQ(5242u, c.newest);
  EXPECT_EQ(1u, c.oldest);
  EXPECT_EQ(1u, countOf(c.clear, vxEventFilter(0xFFFF, -2)));
  EXPECT_EQ(5242u, countOf(0, vxEventFilter(0xFFFF, -2)));
  test_support::DcmdAnswer list = sendRawDcmd(VX_DCMD_CTRL_EVENT_GET, words(c.clear, vxEventFilter(0xFFFF, -2)), 264);
  const std::vector<VX_EVT_DETAIL> records = listOf(list);
  ASSERT_EQ(1u, records.size());
  EXPECT_STREQ("Event log cleared", records[0].description);
}

// A machine without a log, and one whose newest is below its oldest, hold no records; the
// first event appended starts the log.
TEST(EmulatedEventLog, EmptyLogsHoldNothing) {
  EmulatedMachine machine("default_machine.json");
  for (const nlohmann::json &log : {nlohmann::json(), nlohmann::json({{"newest", 9}, {"oldest", 10}})}) {
    machine.edit([&](nlohmann::json &m) {
      nlohmann::json &controller = m["ports"][1]["controller"];
      if (log.is_null()) controller.erase("event_log"); else controller["event_log"] = log;
    });
    EXPECT_EQ(0u, countOf(0, vxEventFilter(0xFFFF, -2)));
    append(1);
    const emu::EventCounters c = emu::eventCounters(controllerOf(machine));
    EXPECT_EQ(c.newest, c.oldest);
    EXPECT_EQ(1u, countOf(0, vxEventFilter(0xFFFF, -2)));
  }
}

// Entries out of order are a damaged state, reported as such.
TEST(EmulatedEventLog, EntriesOutOfOrderAreRefused) {
  EmulatedMachine machine("default_machine.json");
  setLog(machine, {{"newest", 20}, {"oldest", 1}, {"entries", {{{"seq", 9}}, {{"seq", 9}}}}});
  test_support::DcmdAnswer a = sendRawDcmd(VX_DCMD_CTRL_EVENT_COUNT, words(0, 0xFFFFFFFF), 4);
  EXPECT_EQ(emu::kErrorStateUnusable, a.error);
}

// The properties-changed event carries both whole property blocks, each with its own drive
// reference, at 36 and 68 of the record: the names lie at 40 and 72.
TEST(EmulatedEventLog, PropertyEventHoldsBothBlocks) {
  VX_LD_PROP before = {}, after = {};
  std::strcpy(before.name, "Old");
  std::strcpy(after.name, "New");
  after.access_policy = 2;
  const emu::EventArgs args = emu::eventArgsLdProp(1, &before, &after);
  emu::EventEntry e;
  e.form = args.form;
  std::memcpy(e.args, args.bytes, sizeof e.args);
  uint8_t record[VX_EVT_DETAIL_SIZE];
  emu::eventRecord(e, record);
  EXPECT_STREQ("Old", reinterpret_cast<const char *>(record + 40));
  EXPECT_STREQ("New", reinterpret_cast<const char *>(record + 72));
  EXPECT_EQ(2, record[vx_evt::kLdPropNew + vx_evt::kPropAccess]);
  EXPECT_EQ(1, record[32]);
}

}  // namespace event_log_test
