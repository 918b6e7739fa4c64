// The battery and cache-protection module views: the status report, the capacity, design,
// properties and learn views, the modes and the gas-gauge read, on the emulated module.
#include <array>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "commands/battery/sw_bbu_cp.h"
#include "emu/emulator.h"
#include "tests/commands/command_run.h"
#include "tests/data/ctrl_data_support.h"
#include "wire/vki/opcodes.h"

namespace bbu_views_test {

namespace {

using nlohmann::json;
using ordered = nlohmann::ordered_json;

// Collects the keys in the order the object holds them. ordered_json keeps insertion order where
// plain json sorts by key, so comparing this list with a literal one checks which sections a
// report has and also their sequence. An empty object gives an empty list.
std::vector<std::string> keysOf(const ordered &object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Lists the row names of a section in display order. A row without a "Property" key turns up as
// "?", which keeps it apart from a row whose property is the empty string: several sections are
// expected to end with such an "" row.
std::vector<std::string> propertiesOf(const ordered &rows) {
  std::vector<std::string> names;
  for (const ordered &row : rows) names.push_back(row.value("Property", std::string("?")));
  return names;
}

// The value of the section's row with that property; null when no row has it.
ordered valueOf(const ordered &rows, const std::string &property) {
  // A linear search in which the first matching row wins, so a duplicate further down would go
  // unnoticed here; the tests that compare propertiesOf() lists do catch one.
  for (const ordered &row : rows) {
    // The default for a row without "Property" is an empty string, so it compares unequal to any
    // real name instead of throwing.
    if (row.value("Property", std::string()) == property) return row["Value"];
  }
  // Null also comes back for a row whose value is itself null, so a null result alone does not
  // prove that the row is missing.
  return nullptr;
}

// Base of the view tests. A test prepares the emulated controller by loading a fixture, patching
// its state or adding a fault, then runs one command line and compares the JSON answer. The
// parameterised suites below derive from it to reuse the same helpers.
class BbuViews : public command_test::CommandRun {
 protected:
  // Sets the machine's state from a named fixture. Tests that also edit the state call this first,
  // because an edit made before it would belong to the state being replaced.
  void useFixture(const char *name) { machine.setState(test_support::fixtureJson(name)); }
  // Applies a JSON merge patch to the battery part of the controller: nested objects are merged
  // key by key, a null removes a key, and an array replaces the old one as a whole. An empty
  // object therefore changes nothing.
  void editBattery(const json &patch) {
    editController([&patch](json &c) { c["battery"].merge_patch(patch); });
  }
  // Runs a command line and keeps just the response part, returned by value so that it outlives
  // the temporary document. Tests that need the command status or its description call
  // runOrdered() themselves.
  ordered data(const std::string &line, int *status = nullptr) {
    return runOrdered(line, status)["Response Data"];
  }

  // The learn texts read the local clock.
  ScopedTimeZone zone{"UTC0"};
};

TEST_F(BbuViews, TheBuiltInModuleShowsItsWholeReport) {
  // The flash checks at the end read these statistics, so they have to start from this command
  // alone.
  emu::resetEmulatorStats();
  // Starting from -1 means the later check for 0 passes only if the run really wrote a status. The
  // other tests do the same.
  int status = -1;
  const ordered doc = runOrdered("/c0/cg show all", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Success", doc["Command Status"]["Status"]);
  const ordered &d = doc["Response Data"];
  // The section order is part of the expectation, since keysOf() returns the keys as they were
  // inserted.
  EXPECT_EQ((std::vector<std::string>{"Cellguard_Info", "Firmware_Status", "GasGaugeStatus",
                                      "Design_Info", "Properties"}),
            keysOf(d));
  // The last row has an empty property name and belongs to the expected output.
  EXPECT_EQ((std::vector<std::string>{"Type", "Temperature", "State", "Design Mode", ""}),
            propertiesOf(d["Cellguard_Info"]));
  EXPECT_EQ("VX-CPM2", valueOf(d["Cellguard_Info"], "Type"));
  // This controller does not report the NV cache state.
  EXPECT_EQ((std::vector<std::string>{"Replacement required", "No space to cache offload",
                                      "Module microcode update required"}),
            propertiesOf(d["Firmware_Status"]));
  // Comparing whole parsed rows also pins the value types: the energy and capacitance are strings
  // with a unit, while the remaining space is the number 0, so "0" would fail.
  EXPECT_EQ(ordered::parse(R"([{"Property": "Pack Energy", "Value": "436 J"},
                               {"Property": "Capacitance", "Value": "100 %"},
                               {"Property": "Remaining Reserve Space", "Value": 0}])"),
            d["GasGaugeStatus"]);
  EXPECT_EQ((std::vector<std::string>{
                "Date of Manufacture", "Serial Number", "Manufacture Name", "Design Capacity",
                "Device Name", "tmmFru", "CellGuard Flash Size", "tmmBatversionNo", "tmmSerialNo",
                "tmm Date of Manufacture", "tmmPcbAssmNo", "tmmPCBversionNo", "tmmBatPackAssmNo",
                "scapBatversionNo", "scapSerialNo", "scap Date of Manufacture", "scapPcbAssmNo",
                "scapPCBversionNo", "scapBatPackAssmNo", "Module Version"}),
            propertiesOf(d["Design_Info"]));
  // The values below fix the formatting of each field. The two PCB versions differ on purpose in
  // this expectation: the tmm one carries a 0x prefix and the scap one does not. The top-level
  // serial number is a JSON number, the tmm one a hexadecimal string.
  const ordered &design = d["Design_Info"];
  EXPECT_EQ("8.000 GB", valueOf(design, "CellGuard Flash Size"));
  EXPECT_EQ("0xA2", valueOf(design, "tmmPCBversionNo"));
  EXPECT_EQ("B1", valueOf(design, "scapPCBversionNo"));
  EXPECT_EQ("0x1a2b", valueOf(design, "tmmSerialNo"));
  EXPECT_EQ("14/03/2019", valueOf(design, "tmm Date of Manufacture"));
  EXPECT_EQ("21/05/2019", valueOf(design, "Date of Manufacture"));
  EXPECT_EQ(4127, valueOf(design, "Serial Number"));
  // OEM type 2: no next learn time.
  EXPECT_EQ((std::vector<std::string>{"Auto Learn Period", "Learn Delay Interval",
                                      "Auto-Learn Mode"}),
            propertiesOf(d["Properties"]));

  // The flash was asked with the read-only form, and nothing erased.
  const emu::EmulatorStats stats = emu::emulatorStats();
  // Asserted rather than expected, because at() on the next line would throw if the command had
  // never been sent.
  ASSERT_EQ(1u, stats.lastDcmd.count(VX_DCMD_CTRL_FLASH_ERASE));
  // A 1 in the first mailbox byte is the read-only form of this erase command, which lets a view
  // ask for the flash size. Losing that byte would turn a show command into one that erases.
  EXPECT_EQ(1, stats.lastDcmd.at(VX_DCMD_CTRL_FLASH_ERASE).mailbox[0]);
  EXPECT_EQ(0u, stats.flashErases);
  // The emulated battery keeps its own erase counter, so the absence of an erase is confirmed from
  // the device state as well as from the statistics.
  EXPECT_EQ(0, machine.state()["ports"][1]["controller"]["battery"]["flash"]["erases"]);
}

// Failing the flash query must cost no more than the value: the row stays in the design section
// and reads "N/A". A missing row would give null here and fail the comparison.
TEST_F(BbuViews, AFailedFlashQueryShowsNotAvailable) {
  machine.addFault({{"opcode", "0x010F0600"}, {"action", "status"}, {"status", 3}});
  const ordered d = data("/c0/cg show all");
  EXPECT_EQ("N/A", valueOf(d["Design_Info"], "CellGuard Flash Size"));
}

// Covers the battery form of the full report, with its own section names and with capacity and
// firmware sections longer than the module's. Large sections are checked by row count plus a few
// telling values.
TEST_F(BbuViews, ABatteryShowsEverySection) {
  useFixture("bbu_type1.json");
  int status = -1;
  const ordered d = data("/c0/bbu show all", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ((std::vector<std::string>{"BBU_Info", "BBU_Firmware_Status", "GasGaugeStatus",
                                      "BBU_Capacity_Info", "BBU_Design_Info", "BBU_Properties"}),
            keysOf(d));
  EXPECT_EQ((std::vector<std::string>{"Type", "Voltage", "Current", "Temperature",
                                      "Battery State", "Design Mode", ""}),
            propertiesOf(d["BBU_Info"]));
  // A negative reading has to keep its sign; taken as unsigned it would show as a large positive
  // current.
  EXPECT_EQ("-85 mA", valueOf(d["BBU_Info"], "Current"));
  EXPECT_EQ("1: 12+ Hrs retention with a non-transparent learn cycle",
            valueOf(d["BBU_Info"], "Design Mode"));
  EXPECT_EQ(16u, d["BBU_Firmware_Status"].size());
  EXPECT_EQ(13u, d["BBU_Design_Info"].size());
  EXPECT_EQ("VX1B4A7", valueOf(d["BBU_Design_Info"], "Battery FRU"));
  EXPECT_EQ("D", valueOf(d["BBU_Design_Info"], "Pack Stat Configuration"));
  EXPECT_EQ(11u, d["BBU_Capacity_Info"].size());
  // The text is built from the local clock, so it is stable only because the fixture class fixes
  // the time zone to UTC.
  EXPECT_EQ("Completed, MON, February 12, 2024 at 09:15:00",
            valueOf(d["BBU_Properties"], "Last Successful Learn Time"));
}

// One view's rows as the records give them: the patch goes over the built-in module.
struct RowCase {
  const char *name;
  // Merge patch for the battery. The key adapter_operations6 is an exception: the test moves it up
  // to the controller.
  json battery;
  const char *command;
  const char *section;
  json expected;  // property: value; null: no such row
};

// Runs one row check per RowCase; the four instantiations below group the cases by the view they
// look at.
class BbuRows : public BbuViews, public ::testing::WithParamInterface<RowCase> {};

// Patches the built-in module, runs the view and compares just the rows the case names, so other
// rows of the section may change without breaking it. The command must also succeed in each case.
TEST_P(BbuRows, ShowWhatTheRecordsGive) {
  const RowCase &c = GetParam();
  editController([&c](json &ctrl) {
    ctrl["battery"].merge_patch(c.battery);
    // A case carries a single patch, yet this field belongs to the controller and not to its
    // battery. After the merge it is copied one level up and removed from the battery, where it
    // would be a stray key.
    if (c.battery.contains("adapter_operations6")) {
      ctrl["adapter_operations6"] = c.battery["adapter_operations6"];
      ctrl["battery"].erase("adapter_operations6");
    }
  });
  int status = -1;
  const ordered d = data(c.command, &status);
  EXPECT_EQ(0, status) << printed;
  // The section must exist before the loop indexes it in a const document. It also stops a null
  // expectation from passing merely because the whole section is gone.
  ASSERT_TRUE(d.contains(c.section)) << printed;
  for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
    // An expected null matches the null that valueOf() returns when no row has the property, so
    // one comparison covers both shown and absent rows.
    const ordered shown = valueOf(d[c.section], it.key());
    // The expectation is plain json and the answer is ordered json, two distinct types, hence the
    // conversion. On a mismatch the whole section is printed.
    EXPECT_EQ(ordered(it.value()), shown) << it.key() << "\n" << d[c.section].dump(1);
  }
}

// Turns the built-in module into a battery of type 1. Transparent learn support is switched off
// because with it an auto-learn mode of 0 reads "Transparent" instead of "Enabled", as the
// Properties cases show.
const json kBattery = {{"type", 1}, {"design", {{"transparent_learn_support", 0}}}};

// Lays a patch over a copy of kBattery and leaves the constant untouched. The patch wins where
// both set a key: battery({{"type", 5}}) is of type 5 and still has transparent learn support off.
json battery(const json &patch) {
  json b = kBattery;
  b.merge_patch(patch);
  return b;
}

// Status rows by battery type. Type 1 caps the relative charge, so 101 shows as "100%", while type
// 2 shows "101%". Charge time is spelled out up to 48 hours: 48 gives "48 hour(s)", 49 gives "48
// hours +", and 0 stays "0 hour(s)". Firmware status 0x18 adds 0x08 to the 0x10 it shares with
// 0x96, and Charging then takes precedence over Discharging. Types that show the raw gauge code
// print it without leading zeros, 0x00A0 as "0xA0", and answer "N/A" for the flags.
INSTANTIATE_TEST_SUITE_P(
    Status, BbuRows,
    ::testing::Values(
        RowCase{"ModuleNvCacheReported",
                {{"fw_status", "0x00040000"}, {"adapter_operations6", "0x00007119"}},
                "/c0/cg show status", "Firmware_Status",
                {{"NVCache State", "Faulty"}, {"Replacement required", "No"}}},
        RowCase{"ModuleHasNoBatteryRows", {{"fw_status", "0x0000FFFF"}}, "/c0/cg show status",
                "Firmware_Status",
                {{"NVCache State", nullptr}, {"Voltage", nullptr}, {"Charging Status", nullptr},
                 {"Replacement required", "Yes"}, {"No space to cache offload", "Yes"}}},
        RowCase{"ChargingWins", battery({{"fw_status", "0x00000018"}}), "/c0/bbu show status",
                "BBU_Firmware_Status",
                {{"Charging Status", "Charging"}, {"Learn Cycle Status", "OK"}}},
        RowCase{"Discharging", battery({{"fw_status", "0x00000096"}}), "/c0/bbu show status",
                "BBU_Firmware_Status",
                {{"Charging Status", "Discharging"}, {"Voltage", "Low"}, {"Temperature", "High"},
                 {"Learn Cycle Status", "Failed"}, {"NVCache State", nullptr}}},
        RowCase{"NamedGaugeIsCapped",
                battery({{"gauge", {{"gas_gauge_status", "0x8010"}, {"relative_state_of_charge", 101},
                                    {"charger_system_state", 7}}}}),
                "/c0/bbu show status", "GasGaugeStatus",
                {{"Fully Discharged", "Yes"}, {"Over Charged", "Yes"}, {"Fully Charged", "No"},
                 {"Relative State of Charge", "100%"}, {"Charger System State", 7},
                 {"GasGauge StatusCode", nullptr}}},
        RowCase{"GenericGaugeIsNot",
                battery({{"type", 2},
                         {"gauge", {{"relative_state_of_charge", 101}, {"charger_status", 3},
                                    {"is_soh_good", 1}, {"remaining_capacity", 900}}}}),
                "/c0/bbu show status", "GasGaugeStatus",
                {{"Relative State of Charge", "101%"}, {"Charger System State", "Unknown"},
                 {"Is SOH Good", "Yes"}, {"Remaining Capacity", 900}, {"Initialized", "No"}}},
        RowCase{"GenericSubTypeShowsTheCode",
                battery({{"type", 2}, {"sub_type", 1}, {"gauge", {{"gas_gauge_status", "0x00A0"}}}}),
                "/c0/bbu show status", "GasGaugeStatus",
                {{"GasGauge StatusCode", "0xA0"}, {"Fully Charged", "N/A"}, {"Over Charged", "N/A"}}},
        RowCase{"NamedTypeFiveShowsTheCode",
                battery({{"type", 5}, {"gauge", {{"gas_gauge_status", "0x0000"}}}}),
                "/c0/bbu show status", "GasGaugeStatus",
                {{"GasGauge StatusCode", "0x0"}, {"Initialized", "N/A"},
                 {"Relative State of Charge", "0%"}}},
        RowCase{"ModulePackEnergy", {{"gauge", {{"pack_energy", 272}, {"capacitance", 93}}}},
                "/c0/cg show status", "GasGaugeStatus",
                {{"Pack Energy", "272 J"}, {"Capacitance", "93 %"},
                 {"Battery backup charge time", nullptr}}},
        RowCase{"ChargeTime48", battery({{"charge_time", 48}}), "/c0/bbu show status",
                "GasGaugeStatus", {{"Battery backup charge time", "48 hour(s)"}}},
        RowCase{"ChargeTime49", battery({{"charge_time", 49}}), "/c0/bbu show status",
                "GasGaugeStatus", {{"Battery backup charge time", "48 hours +"}}},
        RowCase{"ChargeTimeZero", battery({{"charge_time", 0}}), "/c0/bbu show status",
                "GasGaugeStatus", {{"Battery backup charge time", "0 hour(s)"}}},
        RowCase{"UnknownTypeIsABattery", battery({{"type", 9}, {"charge_time", 3}}),
                "/c0/bbu show status", "GasGaugeStatus",
                {{"Battery backup charge time", "3 hour(s)"}, {"Fully Charged", nullptr},
                 {"Relative State of Charge", nullptr}}},
        RowCase{"LearningBattery", battery({{"fw_status", "0x00000040"}}), "/c0/bbu show status",
                "BBU_Info", {{"Battery State", "Learning"}, {"Type", "iBBU"}}},
        RowCase{"GenericType", battery({{"type", 2}, {"sub_type", 3}}), "/c0/bbu show status",
                "BBU_Info", {{"Type", "BBU"}}},
        RowCase{"NamedTypeFive", battery({{"type", 5}}), "/c0/bbu show status", "BBU_Info",
                {{"Type", "BBU-5"}}},
        RowCase{"NamedSubType", battery({{"type", 5}, {"sub_type", 1}}), "/c0/bbu show status",
                "BBU_Info", {{"Type", "VX-CPM2"}}},
        RowCase{"UnknownTypeByDesign", battery({{"type", 200}}), "/c0/bbu show status",
                "BBU_Info", {{"Type", "VX-CPM2"}, {"Voltage", "9438 mV"}}}),
    [](const ::testing::TestParamInfo<RowCase> &info) { return info.param.name; });

// A time of 65535 is the marker for no value and reads "Unavailable", whereas 0 is a real value
// and reads "0 min". Type 5 has no alarm rows, and it drops the maximum error with them.
INSTANTIATE_TEST_SUITE_P(
    Capacity, BbuRows,
    ::testing::Values(
        RowCase{"Times",
                battery({{"capacity", {{"run_time_to_empty", 65535}, {"average_time_to_empty", 90},
                                       {"average_time_to_full", 0}, {"max_error", 3},
                                       {"remaining_time_alarm", 10}}}}),
                "/c0/bbu show all", "BBU_Capacity_Info",
                {{"Run time to empty", "Unavailable"}, {"Average time to empty", "90 min"},
                 {"Average Time to full", "0 min"}, {"Max Error", "3%"},
                 {"Remaining Time Alarm", "10 minutes(s)"}}},
        RowCase{"TypeFiveHasNoAlarms", battery({{"type", 5}}), "/c0/bbu show all",
                "BBU_Capacity_Info",
                {{"Cycle Count", "0"}, {"Max Error", nullptr}, {"Remaining Capacity Alarm", nullptr}}}),
    [](const ::testing::TestParamInfo<RowCase> &info) { return info.param.name; });

// The controller counts seconds from 2000-01-01, not from the Unix epoch: 8850 days of 86400
// seconds plus 3 hours make 764650800.
const uint32_t kMarch25At3 = 764650800;  // 2024-03-25 03:00:00

// Property rows: 2419200 seconds divided by 86400 are 28 days, shown together with the raw count.
// Two learn times are markers and not dates: 1 reads "Unknown" and 0xFFFFFFFF reads "Completed,
// time unknown". The mode row is absent for the type 1 battery although bbu_mode is set, and
// present for type 5 with design mode 1.
INSTANTIATE_TEST_SUITE_P(
    Properties, BbuRows,
    ::testing::Values(
        RowCase{"Enabled",
                battery({{"properties", {{"auto_learn_period", 2419200}, {"auto_learn_mode", 0},
                                         {"learn_delay_interval", 5}, {"bbu_mode", 2}}}}),
                "/c0/bbu show properties", "BBU_Properties",
                {{"Auto Learn Period", "28d (2419200 seconds)"}, {"Next Learn time", nullptr},
                 {"Learn Delay Interval", "5 hour(s)"}, {"Auto-Learn Mode", "Enabled"},
                 {"Last Successful Learn Time", nullptr}, {"BBU Mode", nullptr}}},
        RowCase{"Disabled", battery({{"properties", {{"auto_learn_mode", 1}}}}),
                "/c0/bbu show properties", "BBU_Properties",
                {{"Auto Learn Period", "None"}, {"Auto-Learn Mode", "Disabled"}}},
        RowCase{"Warn", battery({{"properties", {{"auto_learn_mode", 2}}}}), "/c0/bbu show properties",
                "BBU_Properties", {{"Auto-Learn Mode", "Warn via Event"}}},
        RowCase{"Transparent",
                battery({{"design", {{"transparent_learn_support", 1}}},
                         {"properties", {{"auto_learn_mode", 0}}}}),
                "/c0/bbu show properties", "BBU_Properties", {{"Auto-Learn Mode", "Transparent"}}},
        RowCase{"LearnTimeKeptUnknown",
                battery({{"properties", {{"last_successful_learn_time", 1}}}}),
                "/c0/bbu show properties", "BBU_Properties",
                {{"Last Successful Learn Time", "Unknown"}}},
        RowCase{"LearnTimeNotKept",
                battery({{"properties", {{"last_successful_learn_time", "0xFFFFFFFF"}}}}),
                "/c0/bbu show properties", "BBU_Properties",
                {{"Last Successful Learn Time", "Completed, time unknown"}}},
        RowCase{"ModeOfTypeFive",
                battery({{"type", 5}, {"design", {{"design_mode", 1}}},
                         {"properties", {{"bbu_mode", 4}}}}),
                "/c0/bbu show properties", "BBU_Properties", {{"BBU Mode", "4"}}}),
    [](const ::testing::TestParamInfo<RowCase> &info) { return info.param.name; });

// The learn view gives the interval in weeks and days: 2678400 seconds are 31 days, hence "4 Weeks
// 3 Days". The long interval is 154828800 / 604800 = 256 weeks, the first count that would wrap to
// 0 in eight bits. A type 2 battery shows its learn mode only when the gauge reports support for
// it; without that the row is left out, but the schedule row remains.
INSTANTIATE_TEST_SUITE_P(
    Learn, BbuRows,
    ::testing::Values(
        RowCase{"Scheduled",
                battery({{"properties", {{"auto_learn_mode", 0}, {"next_learn_time", kMarch25At3},
                                         {"auto_learn_period", 2678400}}}}),
                "/c0/bbu show learn", "BBU Learn",
                {{"Auto Learn Mode", "Enabled"}, {"Schedule Time", "MON, March 25, 2024 at 03:00:00"},
                 {"Interval", "4 Weeks 3 Days"}, {"Learn Cycle Active", "No"}}},
        RowCase{"Disabled", battery({{"properties", {{"auto_learn_mode", 1}}}}), "/c0/bbu show learn",
                "BBU Learn", {{"Auto Learn Mode", "Disabled"}, {"Schedule Time", "None"}}},
        // 256 weeks: no count held in a byte.
        RowCase{"LongInterval", battery({{"properties", {{"auto_learn_period", 154828800}}}}),
                "/c0/bbu show learn", "BBU Learn", {{"Interval", "256 Weeks 0 Days"}}},
        RowCase{"GenericWithoutSupport",
                battery({{"type", 2}, {"properties", {{"auto_learn_mode", 2}}}}),
                "/c0/bbu show learn", "BBU Learn",
                {{"Auto Learn Mode", nullptr}, {"Schedule Time", "None"}}},
        RowCase{"GenericWithSupport",
                battery({{"type", 2},
                         {"gauge", {{"auto_learn_mode_support", 1}}},
                         {"properties", {{"auto_learn_mode", 2}}}}),
                "/c0/bbu show learn", "BBU Learn", {{"Auto Learn Mode", "Warn via Event"}}},
        RowCase{"ModuleActive", {{"fw_status", "0x00000040"}, {"properties", {{"auto_learn_mode", 0}}}},
                "/c0/cg show learn", "Cellguard Learn",
                {{"Auto Learn Mode", "Transparent"}, {"Learn Cycle Active", "Yes"}}}),
    [](const ::testing::TestParamInfo<RowCase> &info) { return info.param.name; });

// A record that could not be read thins the report; the command still succeeds.
struct ReadCase {
  const char *name;
  const char *fixture;  // null: the built-in module
  const char *command;
  // Given to the emulator as is; with a "count" it hits that many reads, otherwise the case lets
  // the opcode keep failing.
  json fault;
  const char *section;
  json rows;  // the section's properties in order; null: no section
};

// Runs one failed read per ReadCase and looks at the single section that depends on it.
class BbuReads : public BbuViews, public ::testing::WithParamInterface<ReadCase> {};

// Breaks one record read and checks what is left of its section. The status must still be 0, since
// these reads are optional for the full report.
TEST_P(BbuReads, LeaveOutWhatTheyHold) {
  const ReadCase &c = GetParam();
  // The fixture goes in before the fault, so the fault acts on the state that the command will
  // meet.
  if (c.fixture != nullptr) useFixture(c.fixture);
  machine.addFault(c.fault);
  int status = -1;
  const ordered d = data(c.command, &status);
  EXPECT_EQ(0, status) << printed;
  // With null rows the section has to be absent altogether; an empty list under its name would not
  // do.
  if (c.rows.is_null()) {
    EXPECT_FALSE(d.contains(c.section)) << printed;
    return;
  }
  ASSERT_TRUE(d.contains(c.section)) << printed;
  // Both sides are JSON arrays, so the order of the remaining rows counts, and an extra row fails
  // as surely as a missing one.
  EXPECT_EQ(c.rows, json(propertiesOf(d[c.section]))) << d[c.section].dump(1);
}

// Builds the usual fault: the given opcode answers with status 3. Cases that need a limit or a
// delay write the object out with "count" or "after".
json failing(const char *opcode) {
  return {{"opcode", opcode}, {"action", "status"}, {"status", 3}};
}

// Losing the design or properties record removes its section. Losing the capacity record leaves
// three rows, which therefore do not come from opcode 0x05020000. In the last case "count" is 1,
// so just the first page read fails: the tmm rows of that page vanish, while tmmFru and the scap
// rows stay because they come from other reads.
INSTANTIATE_TEST_SUITE_P(
    Flags, BbuReads,
    ::testing::Values(
        ReadCase{"NoDesign", "bbu_type1.json", "/c0/bbu show all", failing("0x05030000"),
                 "BBU_Design_Info", nullptr},
        ReadCase{"NoProperties", "bbu_type1.json", "/c0/bbu show all", failing("0x05050100"),
                 "BBU_Properties", nullptr},
        ReadCase{"NoCapacityKeepsTheAlarms", "bbu_type1.json", "/c0/bbu show all",
                 failing("0x05020000"), "BBU_Capacity_Info",
                 {"Max Error", "Remaining Capacity Alarm", "Remaining Time Alarm"}},
        ReadCase{"NoFirstPage", nullptr, "/c0/cg show all",
                 {{"opcode", "0x05070200"}, {"action", "status"}, {"status", 3}, {"count", 1}},
                 "Design_Info",
                 {"Date of Manufacture", "Serial Number", "Manufacture Name", "Design Capacity",
                  "Device Name", "tmmFru", "CellGuard Flash Size", "scapBatversionNo",
                  "scapSerialNo", "scap Date of Manufacture", "scapPcbAssmNo", "scapPCBversionNo",
                  "scapBatPackAssmNo", "Module Version"}}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return info.param.name; });

// Feeds the design section with fields that are full, empty or cut short, and checks that each is
// printed from its own bytes without running into its neighbour.
TEST_F(BbuViews, DesignFieldsAreReadWithinTheirBounds) {
  editController([](json &c) {
    c["mfg2"]["module_fru"] = "VX0M4F2X";  // all eight characters, no end
    // The first page is empty and the second has five bytes, the rest being unset. The byte 0x41
    // at index 4 is the character that comes out as "0xA" below; version fields with nothing in
    // them come out as "0x0".
    c["battery"]["pages"] = json::array({json::object(), json::array({0, 0, 0, 0, 0x41})});
    c["battery"]["design"]["module_version"] = "";
  });
  const ordered design = data("/c0/cg show all")["Design_Info"];
  // A field filled to its last character has no terminator, so the text has to end at the field's
  // length.
  EXPECT_EQ("VX0M4F2X", valueOf(design, "tmmFru"));
  EXPECT_EQ("0x0", valueOf(design, "tmmBatversionNo"));
  EXPECT_EQ("0x0", valueOf(design, "tmmPCBversionNo"));
  EXPECT_EQ("0x0", valueOf(design, "scapPCBversionNo"));
  EXPECT_EQ("0xA", valueOf(design, "scapBatversionNo"));
  // An unset date is still formatted: day and month are 0 and the year is the base year 1980.
  EXPECT_EQ("00/00/1980", valueOf(design, "tmm Date of Manufacture"));
  EXPECT_EQ("", valueOf(design, "tmmPcbAssmNo"));
  // Null here covers both a missing row and a row with a null value; the check accepts either.
  EXPECT_TRUE(valueOf(design, "Module Version").is_null());

  // The second half starts over from a battery fixture, which replaces the state edited above.
  useFixture("bbu_type2.json");
  editController([](json &c) { c["mfg2"]["battery_fru"] = ""; });
  const ordered battery = data("/c0/bbu show all")["BBU_Design_Info"];
  // An empty battery FRU reads "N/A", unlike the empty tmmPcbAssmNo above, which stays an empty
  // string. The row count below shows that the row is kept and not dropped.
  EXPECT_EQ("N/A", valueOf(battery, "Battery FRU"));
  EXPECT_EQ(13u, battery.size());
}

// The description has to name the object and the operation; other views such as the modes have
// texts of their own.
TEST_F(BbuViews, TheLearnViewNamesItsOperation) {
  int status = -1;
  const ordered doc = runOrdered("/c0/cg show learn", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("Get Cellguard Learn Succeeded.", doc["Command Status"]["Description"]);
}

// OEM type 6 changes two rows; this build serves no such controller, so the processor runs
// by itself.
TEST_F(BbuViews, OemSixShowsNotAvailableForZeroTimes) {
  editController([](json &c) {
    c["oem"] = 6;
    // This assigns the whole battery where the row tests merge into it. Nothing of the built-in
    // module remains, so the fields not named here are absent from the emulated state.
    c["battery"] = battery({{"charge_time", 0},
                            {"capacity", {{"average_time_to_full", 0}}},
                            {"properties", {{"next_learn_time", 86400}, {"auto_learn_mode", 0}}}});
  });
  SwBbuCp processor(7);
  int32_t result = -1;
  // The tokens stand in for the parsed command line: the battery object plus "all". runDirect()
  // hands them to the processor, and its outcome arrives in result.
  const ordered doc =
      runDirect(processor, {{TOKEN_OBJ_BBU, ""}, {TOKEN_ALL, ""}}, &result);
  EXPECT_EQ(0, result) << printed;
  ASSERT_TRUE(doc.contains("Response Data")) << printed;
  const ordered &d = doc["Response Data"];
  EXPECT_EQ("N/A", valueOf(d["GasGaugeStatus"], "Battery backup charge time"));
  // The trailing space is part of the expected text and differs from the "N/A" of the charge time
  // above; trimming it would break the comparison.
  EXPECT_EQ("N/A ", valueOf(d["BBU_Capacity_Info"], "Average Time to full"));
  // Not the OEM type that hides it: the next learn time shows.
  EXPECT_EQ("2000/01/02  00:00:00 (86400 seconds)", valueOf(d["BBU_Properties"], "Next Learn time"));
}

// Counterpart of the zero case: with the same OEM type, 12 and 30 take the ordinary "hour(s)" and
// "min" forms, so "N/A" is tied to the value 0 and not to the OEM type alone.
TEST_F(BbuViews, OemSixShowsNonZeroTimes) {
  editController([](json &c) {
    c["oem"] = 6;
    c["battery"] = battery({{"charge_time", 12}, {"capacity", {{"average_time_to_full", 30}}}});
  });
  SwBbuCp processor(7);
  int32_t result = -1;
  const ordered doc = runDirect(processor, {{TOKEN_OBJ_BBU, ""}, {TOKEN_ALL, ""}}, &result);
  ASSERT_TRUE(doc.contains("Response Data")) << printed;
  const ordered &d = doc["Response Data"];
  EXPECT_EQ("12 hour(s)", valueOf(d["GasGaugeStatus"], "Battery backup charge time"));
  EXPECT_EQ("30 min", valueOf(d["BBU_Capacity_Info"], "Average Time to full"));
}

TEST_F(BbuViews, AnUnreadableControllerInformationFailsTheReport) {
  // Once the command runs: the command layer needs it before.
  machine.addFault({{"opcode", "0x01010000"}, {"action", "status"}, {"status", 12}});
  SwBbuCp processor(7);
  int32_t result = -1;
  const ordered doc = runDirect(processor, {{TOKEN_OBJ_CG, ""}, {TOKEN_STATUS, ""}}, &result);
  // The status of the failed read, 12, comes back unchanged as the result and is not mapped to a
  // general error. Unlike the optional records, this one leaves no partial report behind.
  EXPECT_EQ(12, result) << printed;
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  EXPECT_FALSE(doc.contains("Response Data")) << printed;
}

// A battery of type 0 still gets a report and status 0, but its information section shrinks to the
// type row and the firmware status section is left out.
TEST_F(BbuViews, TypeZeroKeepsItsTypeInItsSection) {
  useFixture("bbu_type0.json");
  int status = -1;
  const ordered d = data("/c0/bbu show all", &status);
  EXPECT_EQ(0, status) << printed;
  // Comparing the whole array proves that no second row follows the type.
  EXPECT_EQ(ordered::parse(R"([{"Property": "Type", "Value": "No_Batt"}])"), d["BBU_Info"]);
  // at() throws on an empty list, so a missing capacity section also ends up as a failure of this
  // test.
  EXPECT_EQ("Relative State of Charge", propertiesOf(d["BBU_Capacity_Info"]).at(0));
  EXPECT_FALSE(d.contains("BBU_Firmware_Status"));
}

TEST_F(BbuViews, AnUnreadableStateFailsOnlyItsRow) {
  useFixture("bbu_type1.json");
  // The command's status read passes; the state's own read of the record fails.
  machine.addFault({{"opcode", "0x05010000"}, {"action", "status"}, {"status", 3}, {"after", 1}});
  int status = -1;
  const ordered doc = runOrdered("/c0/bbu show status", &status);
  // A failed row turns the command status into 255, not the 3 that the read itself returned.
  EXPECT_EQ(255, status) << printed;
  const ordered &info = doc["Response Data"]["BBU_Info"];
  // "Battery State" is missing while its neighbours keep their order; the reason for it moves to
  // the detailed status checked below.
  EXPECT_EQ((std::vector<std::string>{"Type", "Voltage", "Current", "Temperature", "Design Mode",
                                      ""}),
            propertiesOf(info));
  EXPECT_EQ(16u, doc["Response Data"]["BBU_Firmware_Status"].size());
  const ordered &details = doc["Command Status"]["Detailed Status"];
  // Exactly one entry is expected, and the assertion also guards the access to details[0].
  ASSERT_EQ(1u, details.size()) << printed;
  EXPECT_EQ(ordered::parse(R"({"Ctrl": 0, "Status": "Failed", "Property": "Battery State",
                               "ErrMsg": "Unable to get battery Status", "ErrCd": 255})"),
            details[0]);
}

// In the learn view the status read is not optional: its status 3 becomes the command's status.
// The section is still printed, with "Learn Cycle Active" at "No" although the state could not be
// read, so a caller has to look at the status first.
TEST_F(BbuViews, AFailedStatusReadFailsTheLearnView) {
  machine.addFault({{"opcode", "0x05010000"}, {"action", "status"}, {"status", 3}});
  int status = -1;
  const ordered doc = runOrdered("/c0/bbu show learn", &status);
  EXPECT_EQ(3, status) << printed;
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  EXPECT_EQ("No", valueOf(doc["Response Data"]["BBU Learn"], "Learn Cycle Active"));
}

TEST_F(BbuViews, TheModesOfTheBattery) {
  useFixture("bbu_type1.json");
  int status = -1;
  const ordered d = data("/c0/bbu show modes", &status);
  EXPECT_EQ(0, status) << printed;
  // The modes form an object keyed "Mode-N", not a list of property rows, which is why the size
  // checks further down count its entries.
  EXPECT_EQ(ordered::parse(R"({
      "Mode-1": "12+ Hrs retention with a non-transparent learn cycle and best service life.",
      "Mode-2": "24+ Hrs retention with a transparent learn cycle and balanced service life."})"),
            d["Available BBU Modes"]);
}

struct ModesCase {
  const char *name;
  // Merged over the type 1 fixture; an empty object leaves the fixture's own modes in place.
  json battery;
  json fault;  // on the mode list, or null
  // Also selects the checks: 0 means a mode list must be present, any other value means there must
  // be no response data at all.
  int status;
  const char *description;
  // Compared just for successful cases; the failing ones carry 0 as a filler.
  size_t shown;  // entries of "Available BBU Modes"
};

// Runs the modes view once per ModesCase, on the same fixture each time.
class BbuModes : public BbuViews, public ::testing::WithParamInterface<ModesCase> {};

// Builds a mode list numbered from 1 to count, with modes(0) giving an empty array. As a merge
// patch replaces arrays whole, the fixture's modes do not add to the number.
json modes(int count) {
  json list = json::array();
  for (int m = 1; m <= count; ++m) {
    // Mode 40 gets 36 retention hours where the others have 12, so the end of a long list differs
    // from its start.
    list.push_back({{"mode", m}, {"retention_hours", m == 40 ? 36 : 12}, {"service_life", 3}});
  }
  return list;
}

// Sets up fixture, patch and optional fault in that order, then checks status and description
// together, since each kind of failure has its own text.
TEST_P(BbuModes, AreListedOrExplained) {
  const ModesCase &c = GetParam();
  useFixture("bbu_type1.json");
  editBattery(c.battery);
  if (!c.fault.is_null()) machine.addFault(c.fault);
  int status = -1;
  const ordered doc = runOrdered("/c0/bbu show modes", &status);
  EXPECT_EQ(c.status, status) << printed;
  EXPECT_EQ(c.description, doc["Command Status"]["Description"]) << printed;
  if (c.status == 0) {
    EXPECT_EQ(c.shown, doc["Response Data"]["Available BBU Modes"].size()) << printed;
  } else {
    // A failed modes command must leave the response part out, not return it empty.
    EXPECT_FALSE(doc.contains("Response Data")) << printed;
  }
}

// An empty list is a success with no entries, whereas a current mode of 0 fails with 255 even
// though the list is there. Status 2 has its own "not available" text, and 12 gets the general
// failure text. In the last case "after" is 1, so the first answer is genuine and just the later
// one is replaced; two entries must show.
INSTANTIATE_TEST_SUITE_P(
    Views, BbuModes,
    ::testing::Values(
        ModesCase{"Forty", {{"modes", modes(40)}}, nullptr, 0, "Get BBU Modes Succeeded.", 40},
        ModesCase{"None", {{"modes", json::array()}}, nullptr, 0, "Get BBU Modes Succeeded.", 0},
        ModesCase{"NoCurrentMode", {{"properties", {{"bbu_mode", 0}}}}, nullptr, 255,
                  "Undefined BBU Modes.", 0},
        ModesCase{"NotAvailable", json::object(),
                  {{"opcode", "0x05070100"}, {"action", "status"}, {"status", 2}}, 2,
                  "BBU Mode Information not available.", 0},
        ModesCase{"Failed", json::object(),
                  {{"opcode", "0x05070100"}, {"action", "status"}, {"status", 12}}, 12,
                  "Get BBU Mode Failed.", 0},
        // A list that says more than the head promised is walked only as far as it was read.
        ModesCase{"ListLongerThanItsHead", json::object(),
                  {{"opcode", "0x05070100"},
                   {"action", "reply"},
                   {"data", "09000000" "010c050000000000" "020c030001000000"},
                   {"after", 1}},
                  0, "Get BBU Modes Succeeded.", 2}),
    [](const ::testing::TestParamInfo<ModesCase> &info) { return info.param.name; });

struct GaugeCase {
  const char *name;
  // The offset as typed on the command line, read as hexadecimal with or without a 0x prefix.
  const char *offset;
  uint16_t expectedOffset;
};

// Runs the gas-gauge read once per GaugeCase and inspects the command that reached the emulator.
class BbuGasGauge : public BbuViews, public ::testing::WithParamInterface<GaugeCase> {};

// Checks the parsing of the offset through the mailbox that was sent, so it does not depend on
// what the gauge holds at that address.
TEST_P(BbuGasGauge, ReadsTheWordAtTheHexOffset) {
  useFixture("bbu_type1.json");
  // Clears the record of earlier commands, so the mailbox below can only come from this run.
  emu::resetEmulatorStats();
  int status = -1;
  const ordered d =
      data(std::string("/c0/bbu show gasgauge offset=") + GetParam().offset + " numbytes=32",
           &status);
  EXPECT_EQ(0, status) << printed;
  const emu::EmulatorStats stats = emu::emulatorStats();
  ASSERT_EQ(1u, stats.lastDcmd.count(VX_DCMD_CTRL_GG_EEPROM_GET));
  const emu::EmulatorStats::SeenDcmd &seen = stats.lastDcmd.at(VX_DCMD_CTRL_GG_EEPROM_GET);
  // The offset sits in bytes 4 and 5, low byte first, and the requested count in byte 8. Offset
  // 0x1A therefore gives 1,0,0,0,0x1A,0,0,0,32,0,0,0.
  const std::array<uint8_t, 12> mailbox = {
      1, 0, 0, 0, static_cast<uint8_t>(GetParam().expectedOffset & 0xFF),
      static_cast<uint8_t>(GetParam().expectedOffset >> 8), 0, 0, 32, 0, 0, 0};
  EXPECT_EQ(mailbox, seen.mailbox);
  // The transfer length is 9 although numbytes is 32: the requested count travels in the mailbox
  // and does not size the buffer.
  EXPECT_EQ(9u, seen.dataLength);
  // The received value is compared for offset 0x1A alone; for the other offset the request is what
  // matters. The value is printed in decimal with a leading space, 4660 being 0x1234.
  if (GetParam().expectedOffset == 0x1A) {
    EXPECT_EQ(ordered::parse(R"([{"Property": "Data Received (in decimal) = ", "Value": " 4660"}])"),
              d["GasGauge"]);
  }
}

// "1a" has no prefix and must still be read as hexadecimal. "12zz" stops at the first character
// that is no hex digit and gives 0x12, which is 18 and not 12.
INSTANTIATE_TEST_SUITE_P(Offsets, BbuGasGauge,
                         ::testing::Values(GaugeCase{"Prefixed", "0x1A", 0x1A},
                                           GaugeCase{"Bare", "1a", 0x1A},
                                           GaugeCase{"StopsAtTheFirstOther", "12zz", 0x12}),
                         [](const ::testing::TestParamInfo<GaugeCase> &info) {
                           return info.param.name;
                         });

// A failing gauge read passes its status 3 on, and the description says that the feature is not
// supported instead of reporting a general failure. The spelling of the text is compared
// literally.
TEST_F(BbuViews, AGasGaugeThatCannotBeReadIsNotSupported) {
  useFixture("bbu_type1.json");
  int status = -1;
  const ordered doc = runOrdered("/c0/bbu show gasgauge offset=0x7f numbytes=2", &status);
  EXPECT_EQ(3, status) << printed;
  EXPECT_EQ("BBU GasGuage not supported.", doc["Command Status"]["Description"]);
}

// The learn clock: the controller's local seconds as a date, in a fixed time zone.
struct ClockCase {
  const char *name;
  // A POSIX time zone string, so the case brings its own rules and does not depend on the host's
  // zone.
  const char *zone;
  uint32_t fwTime;
  // When set, the text is prefixed with "Completed, ".
  bool completed;
  const char *text;
};

// Derives from the plain gtest base and not from BbuViews: the formatter is a static function and
// needs no emulated controller.
class LearnClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(LearnClock, ReadsTheLocalDate) {
  const ClockCase &c = GetParam();
  // Must be in force before the call below, because the formatter works with the local time zone.
  ScopedTimeZone zone(c.zone);
  std::string text;
  SwBbuCp::formatLearnClock(c.fwTime, c.completed, text);
  EXPECT_EQ(c.text, text);
}

// In POSIX notation the -1 means one hour ahead of UTC. Summer time runs from the last Sunday of
// March to the last Sunday of October, ending at 03:00.
const char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";

// Each count starts at 2000-01-01 00:00 on the local clock. For example 762863415 is 8829 days and
// 37815 seconds: March 4, 2024 at 10:30:15. The summer case, 773150400, is 8948 days and 43200
// seconds, so exactly noon; applying the daylight shift once more would show 13:00.
INSTANTIATE_TEST_SUITE_P(
    Zones, LearnClock,
    ::testing::Values(
        ClockCase{"Epoch", "UTC0", 0, false, "SAT, January 1, 2000 at 00:00:00"},
        ClockCase{"Completed", "UTC0", 762863415, true, "Completed, MON, March 4, 2024 at 10:30:15"},
        ClockCase{"Winter", kCentralEurope, 758025015, false, "MON, January 8, 2024 at 10:30:15"},
        // The controller counts wall-clock seconds: summer time reads them back unshifted.
        ClockCase{"Summer", kCentralEurope, 773150400, false, "MON, July 1, 2024 at 12:00:00"}),
    [](const ::testing::TestParamInfo<ClockCase> &info) { return info.param.name; });

// 1 and 0xFFFFFFFF are markers and must be caught before the date is formatted, or they would read
// as one second into 2000 and as a date far in the future. An ordinary count such as 86400, one
// day, gets the "Completed" prefix and the date.
TEST(LastLearn, SpecialTimes) {
  ScopedTimeZone zone("UTC0");
  EXPECT_EQ("Unknown", SwBbuCp::lastLearnText(1));
  EXPECT_EQ("Completed, time unknown", SwBbuCp::lastLearnText(0xFFFFFFFFu));
  EXPECT_EQ("Completed, SUN, January 2, 2000 at 00:00:00", SwBbuCp::lastLearnText(86400));
}

}  // namespace

}  // namespace bbu_views_test
