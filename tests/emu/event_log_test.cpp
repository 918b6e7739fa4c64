// The event log the emulated firmware keeps: the ring's bounds and counters, the entries read
// back as the event records need them, and the events the firmware commands that change the
// machine log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "access/dcmd_opcodes.h"
#include "data/records/ctrl_bios.h"
#include "data/records/ctrl_prop.h"
#include "data/records/ctrl_queries.h"
#include "data/records/ctrl_sas.h"
#include "data/records/vx_cfg_data.h"
#include "data/records/vx_ld_info.h"
#include "data/records/vx_pd_info.h"
#include "emu/fw/cfg_model.h"
#include "emu/fw/event_log.h"
#include "emu/state.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"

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

// Past its capacity the ring drops its oldest entries; newest and oldest follow, the other
// counters stay, and the firmware's event-log information reports the same numbers.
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
  } steps[] = {{1, 101, 101, 1}, {2, 103, 101, 3}, {1, 104, 102, 3}, {5, 109, 107, 3}};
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
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(s.oldest + i, entries[i].seq);
    VX_EVT_LOG_INFO info = {};
    test_support::DcmdAnswer a = sendRawDcmd(VX_DCMD_CTRL_EVENT_GET_INFO, {}, sizeof info);
    std::memcpy(&info, a.data.data(), sizeof info);
    EXPECT_EQ(s.newest, info.newestSeqNum);
    EXPECT_EQ(s.oldest, info.oldestSeqNum);
  }
  ASSERT_TRUE(emu::withMachine([](nlohmann::json &m) {
    emu::clearEventLog(m["ports"][1]["controller"]);
    return true;
  }));
  EXPECT_EQ(110u, emu::eventCounters(controllerOf(machine)).clear);
  EXPECT_EQ(3u, emu::eventEntries(controllerOf(machine)).size()) << "cleared entries stay readable";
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
