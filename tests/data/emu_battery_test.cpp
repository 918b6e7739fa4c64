// The emulated battery and cache-protection module below the request objects: the gauge
// layouts of the status record, the settings, sleep and seal, the learn cycle on the clock,
// the controller's seconds clock and the gas gauge's EEPROM read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "emu/vki/events/event_log.h"
#include "tests/data/ctrl_data_support.h"
#include "tests/data/emu_dcmd.h"
#include "tests/support/emulated_machine.h"
#include "wire/vki/ctrl_bbu.h"
#include "wire/vki/opcodes.h"

namespace emu_battery_test {

namespace {

using nlohmann::json;
using test_support::DcmdAnswer;
using test_support::sendRawDcmd;

// Statuses the emulated firmware answers: kInvalid for a refused setting or EEPROM address,
// kNotSupported for a module without the function, kWrongState for a learn started while one runs,
// kNoModule without a battery.
constexpr uint8_t kInvalid = 0x03;
constexpr uint8_t kNotSupported = 0x01;
constexpr uint8_t kWrongState = 0x32;
constexpr uint8_t kNoModule = 0x22;

// 2024-03-04 10:30:15 UTC, the battery fixtures' pinned clock.
constexpr uint64_t kPinnedMs = 1709548215000ull;

class EmuBattery : public ::testing::Test {
 protected:
  // Replaces the whole machine state. A test that doesn't call it runs on the built-in machine,
  // whose module is of type 6.
  void use(const char *fixture) { machine.setState(test_support::fixtureJson(fixture)); }
  // A copy of the model at the time of the call: changes to it don't reach the machine, and it has
  // to be taken again after a command. Changes go through machine.edit.
  json module() { return machine.state()["ports"][1]["controller"]["battery"]; }
  json events() { return machine.state()["ports"][1]["controller"]["event_log"]["entries"]; }
  // Adds to the offset and leaves the pinned time alone, so successive calls add up: 7199 and then
  // 1 make 7200 seconds.
  void advance(uint64_t seconds) {
    machine.edit([seconds](json &m) {
      m["clock"]["offset_ms"] = m["clock"]["offset_ms"].get<uint64_t>() + seconds * 1000;
    });
  }
  VX_BBU_STATUS status() {
    DcmdAnswer a = sendRawDcmd(VX_DCMD_BBU_GET_STATUS, {}, sizeof(VX_BBU_STATUS));
    EXPECT_EQ(0, a.status);
    VX_BBU_STATUS record;
    std::memcpy(&record, a.data.data(), sizeof record);
    return record;
  }
  // The bytes sent are the whole record in any case; length changes only the data length the
  // request states, which is how a refusal case claims 31 bytes.
  DcmdAnswer setProperties(const VX_BBU_PROPERTIES &p, uint32_t length = sizeof(VX_BBU_PROPERTIES)) {
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t *>(&p),
                               reinterpret_cast<const uint8_t *>(&p) + sizeof p);
    return sendRawDcmd(VX_DCMD_BBU_SET_PROPERTIES, {}, length, true, bytes);
  }

  ScopedTimeZone zone{"UTC0"};  // the controller clock counts local seconds
  // Declared after the zone, so it is built once the zone is set and destroyed before the zone is
  // restored.
  test_support::EmulatedMachine machine;
};

TEST_F(EmuBattery, TheGaugeIsLaidOutByType) {
  use("bbu_type1.json");
  machine.edit([](json &m) {
    json &b = m["ports"][1]["controller"]["battery"];
    b["gauge"] = {{"gas_gauge_status", "0x8010"}, {"relative_state_of_charge", 97}, {"max_error", 3}};
  });
  VX_BBU_STATUS s = status();
  EXPECT_EQ(-85, s.current);
  EXPECT_EQ(0x8010, s.detail.named.gas_gauge_status);
  EXPECT_EQ(97, s.detail.named.relative_state_of_charge);
  EXPECT_EQ(3, s.detail.named.max_error);
  EXPECT_EQ(48, s.charge_time);

  // The same module is turned into another type with a new gauge, so the same status request must
  // now lay out its detail area differently.
  machine.edit([](json &m) {
    json &b = m["ports"][1]["controller"]["battery"];
    b["type"] = 2;
    b["gauge"] = {{"charger_status", 2}, {"is_soh_good", 1}, {"auto_learn_mode_support", 1}};
  });
  s = status();
  EXPECT_EQ(2, s.detail.generic.charger_status);
  EXPECT_EQ(1, s.detail.generic.is_soh_good);
  // Read by its place in the record, since the offset of auto_learn_mode_support is what is being
  // checked.
  EXPECT_EQ(1, reinterpret_cast<const uint8_t *>(&s)[43]);

  machine.edit([](json &m) {
    json &b = m["ports"][1]["controller"]["battery"];
    b["type"] = 6;
    b["gauge"] = {{"pack_energy", 272}, {"capacitance", 93}, {"remaining_reserve_space", 4}};
  });
  s = status();
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&s);
  // 272 is 0x0110, so byte 32 holds its low byte, 0x10 or 16. Capacitance and reserve space follow
  // in bytes 33 and 34, and byte 35 reads 1, the value of the high byte.
  EXPECT_EQ(16, bytes[32]);
  EXPECT_EQ(93, bytes[33]);
  EXPECT_EQ(4, bytes[34]);
  EXPECT_EQ(1, bytes[35]);
}

TEST_F(EmuBattery, TheSettingsAreStored) {
  use("bbu_type1.json");
  VX_BBU_PROPERTIES p = {};
  p.auto_learn_period = 1;  // the firmware's own: not taken
  // On the scale of the pinned clock, 762863415, this is 2024-03-11 03:00, a little under a week
  // later.
  p.next_learn_time = 763441200;
  // 168 hours are 7 days, the longest delay taken: the refusal cases below show 169 turned down.
  p.learn_delay_interval = 168;
  p.auto_learn_mode = 3;  // type 1 takes it
  p.bbu_mode = 2;
  EXPECT_EQ(0, setProperties(p).status);
  const json props = module()["properties"];
  EXPECT_EQ(763441200, props["next_learn_time"]);
  EXPECT_EQ(168, props["learn_delay_interval"]);
  EXPECT_EQ(3, props["auto_learn_mode"]);
  EXPECT_EQ(2, props["bbu_mode"]);
  // The fixture's 28 days (28 * 86400) stay, although the record sent asked for 1.
  EXPECT_EQ(2419200, props["auto_learn_period"]);
  EXPECT_EQ(emu::kEvtBbuPropertiesChanged, events().back()["code"]);
  EXPECT_EQ("Battery properties changed", events().back()["text"]);
}

// Each case breaks one rule and keeps to the others, so a refusal can have only that cause.
struct SetRefusal {
  const char *name;
  uint8_t delay;
  uint8_t mode;
  uint32_t length;
};

// EmuBattery is already a ::testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class EmuBatteryRefusal : public EmuBattery, public ::testing::WithParamInterface<SetRefusal> {};

TEST_P(EmuBatteryRefusal, StoresNothing) {
  const SetRefusal &c = GetParam();
  const json before = machine.state();  // the built-in module, type 6
  VX_BBU_PROPERTIES p = {};
  p.learn_delay_interval = c.delay;
  p.auto_learn_mode = c.mode;
  EXPECT_EQ(kInvalid, setProperties(p, c.length).status);
  // Comparing the whole machine also shows that a refused write logs no event.
  EXPECT_EQ(before, machine.state());
}

INSTANTIATE_TEST_SUITE_P(Settings, EmuBatteryRefusal,
                         ::testing::Values(SetRefusal{"DelayPastAWeek", 169, 0, 32},
                                           SetRefusal{"WideModeOnAModule", 0, 3, 32},
                                           SetRefusal{"ShortRecord", 0, 0, 31}),
                         [](const ::testing::TestParamInfo<SetRefusal> &info) {
                           // The name becomes part of the test's name, so it must be unique and
                           // made of letters and digits.
                           return info.param.name;
                         });

// The built-in type 6 module refuses both commands and stays as it was; the battery fixture takes
// both and keeps a flag for each.
TEST_F(EmuBattery, SleepAndSealAreBatteryCommands) {
  const json before = machine.state();
  EXPECT_EQ(kNotSupported, sendRawDcmd(VX_DCMD_BBU_SLEEP, {}, 0).status);
  EXPECT_EQ(kNotSupported, sendRawDcmd(VX_DCMD_BBU_SEAL, {}, 0).status);
  EXPECT_EQ(before, machine.state());
  use("bbu_type2.json");
  EXPECT_EQ(0, sendRawDcmd(VX_DCMD_BBU_SLEEP, {}, 0).status);
  EXPECT_EQ(0, sendRawDcmd(VX_DCMD_BBU_SEAL, {}, 0).status);
  EXPECT_EQ(true, module()["sleeping"]);
  EXPECT_EQ(true, module()["sealed"]);
}

TEST_F(EmuBattery, ALearnEndsOnTheClock) {
  use("bbu_type1.json");  // learns for two hours
  EXPECT_EQ(0, sendRawDcmd(VX_DCMD_BBU_LEARN, {}, 0).status);
  // 0x40 in fw_status is set as long as the learn runs, and is the sign by which the steps below
  // tell whether it has ended.
  EXPECT_EQ(0x40u, status().fw_status);
  EXPECT_EQ("Battery learn started", events().back()["text"]);
  EXPECT_EQ(kWrongState, sendRawDcmd(VX_DCMD_BBU_LEARN, {}, 0).status);

  // One second short of the two hours the learn must still be running; the next second completes
  // 7200 and ends it.
  advance(7199);
  EXPECT_EQ(0x40u, status().fw_status);
  advance(1);
  EXPECT_EQ(0u, status().fw_status);
  const json b = module();
  EXPECT_FALSE(b.contains("operations"));
  // The start on the pinned clock plus two hours, 762870615. Both the module's last learn time and
  // the event carry the end of the learn, not its start.
  const uint32_t ended = 762863415 + 7200;
  EXPECT_EQ(ended, b["properties"]["last_successful_learn_time"]);
  const json last = events().back();
  EXPECT_EQ(emu::kEvtBbuLearnComplete, last["code"]);
  EXPECT_EQ(ended, last["time"]);
  EXPECT_EQ(emu::kEvtLocaleBattery, last["locale"]);
  // And the next can start.
  EXPECT_EQ(0, sendRawDcmd(VX_DCMD_BBU_LEARN, {}, 0).status);
}

TEST_F(EmuBattery, ThePinnedClockCountsSecondsSince2000) {
  use("bbu_type1.json");
  auto seconds = [] {
    DcmdAnswer a = sendRawDcmd(VX_DCMD_CTRL_TIME_SECS_GET, {}, 4);
    EXPECT_EQ(0, a.status);
    uint32_t value = 0;
    std::memcpy(&value, a.data.data(), 4);
    return value;
  };
  // The pinned 1709548215 seconds since 1970, less the 946684800 up to 2000-01-01, give 762863415.
  // The UTC0 zone of the fixture adds no shift.
  EXPECT_EQ(762863415u, seconds());
  EXPECT_EQ(762863415u, seconds()) << "the host's time does not move it";
  advance(60);
  EXPECT_EQ(762863475u, seconds());
  // The clock's time is the sum of both fields; advance(60) put 60000 ms into the offset.
  EXPECT_EQ(kPinnedMs + 60000, machine.state()["clock"]["pinned_ms"].get<uint64_t>() +
                                   machine.state()["clock"]["offset_ms"].get<uint64_t>());
}

struct EepromCase {
  const char *name;
  const char *fixture;
  // Mailbox byte 0. Form 1 is the one that reads a word; the case with 7 is refused.
  uint8_t form;
  // Mailbox bytes 4-5, a byte address in the EEPROM and not a word number: 62 reads the last word,
  // while 63 would need a byte past the end.
  uint16_t offset;
  uint32_t count;   // mailbox bytes 8-11
  uint32_t length;  // the request's data length
  uint8_t status;
  // The word sits in bytes 7 and 8, low byte first, so 0x1234 appears as 0x34, 0x12 after seven
  // zeros.
  std::vector<uint8_t> data;  // the data area afterwards
};

class EmuEeprom : public EmuBattery, public ::testing::WithParamInterface<EepromCase> {};

TEST_P(EmuEeprom, AnswersTheWordOrWhyNot) {
  const EepromCase &c = GetParam();
  use(c.fixture);
  std::vector<uint8_t> mailbox(12, 0);
  mailbox[0] = c.form;
  std::memcpy(&mailbox[4], &c.offset, 2);
  std::memcpy(&mailbox[8], &c.count, 4);
  const DcmdAnswer a = sendRawDcmd(VX_DCMD_CTRL_GG_EEPROM_GET, mailbox, c.length);
  EXPECT_EQ(c.status, a.status);
  // Checked for refusals too, where the area must still be all zeros.
  EXPECT_EQ(c.data, a.data);
}

// A word needs 9 bytes of data. With a length of 8 only its low byte, 0x34, fits, and the status
// is still 0; a count of 4096 changes nothing, as the length decides.
INSTANTIATE_TEST_SUITE_P(
    Reads, EmuEeprom,
    ::testing::Values(
        EepromCase{"Word", "bbu_type1.json", 1, 0x1A, 2, 9, 0, {0, 0, 0, 0, 0, 0, 0, 0x34, 0x12}},
        // The data length holds, whatever count is asked for.
        EepromCase{"CountPastTheBuffer", "bbu_type1.json", 1, 0x1A, 4096, 9, 0,
                   {0, 0, 0, 0, 0, 0, 0, 0x34, 0x12}},
        EepromCase{"ShortBuffer", "bbu_type1.json", 1, 0x1A, 2, 8, 0, {0, 0, 0, 0, 0, 0, 0, 0x34}},
        EepromCase{"LastWord", "bbu_type1.json", 1, 62, 2, 9, 0,
                   {0, 0, 0, 0, 0, 0, 0, 0xB5, 0xBC}},
        EepromCase{"PastTheEnd", "bbu_type1.json", 1, 63, 2, 9, kInvalid, std::vector<uint8_t>(9)},
        EepromCase{"NoGaugeEeprom", "default_machine.json", 1, 0, 2, 9, kNotSupported,
                   std::vector<uint8_t>(9)},
        EepromCase{"NoModule", "ctrl_no_battery.json", 1, 0, 2, 9, kNoModule,
                   std::vector<uint8_t>(9)},
        EepromCase{"OtherForm", "bbu_type1.json", 7, 0x1A, 2, 9, kInvalid,
                   std::vector<uint8_t>(9)}),
    [](const ::testing::TestParamInfo<EepromCase> &info) { return info.param.name; });

}  // namespace

}  // namespace emu_battery_test
