/*
 * Checks what the battery and cache-protection module views show, as JSON, as text and as exit
 * status, on an emulated controller. One group of tests runs whole command lines, while another
 * calls the handler directly and inspects the summary table it adds to an output object. Both
 * first shape the emulated battery record or plant a failing request, then run the code and
 * compare rows. The formatting of firmware times is tested by itself, without a machine.
 */
#include <string>
#include <vector>

#include "commands/battery/sw_bbu_cp.h"
#include "dispatch/cp_controller.h"
#include "tests/commands/command_run.h"
#include "tests/data/data_test_support.h"
#include "tests/support/case_name.h"

namespace bbu_show_test {

namespace {

using nlohmann::json;

// Runs complete command lines, so path checks, printing and exit status are covered together with
// the handler.
class BbuShow : public command_test::CommandRun {
 protected:
  // A battery of the given type in place of the built-in cache-protection module.
  void fitBattery(int type, int subType = 0) {
    // Changes only the two type members; name, temperature and the other records remain those of
    // the built-in module.
    editController([type, subType](json &c) {
      c["battery"]["type"] = type;
      c["battery"]["sub_type"] = subType;
    });
  }
  // Takes the first row only, which is enough for commands on a single controller. It relies on
  // the document having a detailed status.
  json failureRow(const json &document) {
    return document["Command Status"]["Detailed Status"][0];
  }
};

TEST_F(BbuShow, TheBuiltInModuleShowsItsSummaryRow) {
  int status = -1;
  json doc = runJson("/c0/cg show", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Success", doc["Command Status"]["Status"]);
  const json expected = {{"Model", "VX-CPM2"}, {"State", "Optimal"}, {"Temp", "28C"},
                         {"Mode", "-"},       {"MfgDate", "2019/05/21"}};
  // The whole row is compared, so an additional member fails the test as well. Member order is not
  // covered here, because this JSON type keeps its keys sorted; the text test below checks it.
  EXPECT_EQ(expected, doc["Response Data"]["Cellguard_Info"][0]) << printed;
  EXPECT_FALSE(doc["Response Data"].contains("BBU_Info"));
  EXPECT_FALSE(doc["Response Data"].contains("Legacy Message"));
}

TEST_F(BbuShow, TheTextTableKeepsTheMemberOrderAndTheModeText) {
  // Mode 3 is made current because the explanatory message appears only for a mode found in the
  // module's list.
  editController([](json &c) { c["battery"]["properties"]["bbu_mode"] = 3; });
  EXPECT_EQ(0, run("/c0/cg show")) << printed;
  // Column widths follow the values: Model is padded to the seven characters of VX-CPM2 and then
  // separated by one space, giving three spaces. A longer device name would change this header.
  EXPECT_NE(std::string::npos, printed.find("Model   State   Temp Mode MfgDate")) << printed;
  EXPECT_NE(std::string::npos,
            printed.find("Mode 3: 24+ Hrs retention with a transparent learn cycle \n"
                         "           and balanced service life."))
      << printed;
}

TEST_F(BbuShow, TheBatterysTextsAreShownPrintableOrBlank) {
  // The name contains an escape character, which a terminal would act on. The hex escape in the
  // literal ends at the bracket, as that is no hex digit.
  editController([](json &c) { c["battery"]["design"]["device_name"] = "AB\x1b[2J"; });
  for (const char *command : {"/c0/cg show", "/c0/cg show all"}) {
    EXPECT_EQ(0, run(command)) << printed;
    EXPECT_EQ(std::string::npos, printed.find('\x1b')) << command << printed;
    // The escape character becomes one blank and the rest of the name is kept, in the short and in
    // the full view.
    EXPECT_NE(std::string::npos, printed.find("AB [2J")) << command << printed;
  }
  int status = -1;
  const json doc = runJson("/c0/cg show", &status);
  // JSON output keeps the name as the module gave it; the blanking belongs to the text output
  // alone.
  EXPECT_EQ("AB\x1b[2J", doc["Response Data"]["Cellguard_Info"][0]["Model"]) << doc;
}

struct RefusalCase {
  const char *name;
  int batteryType;  // -1: no module fitted
  const char *command;
  const char *message;
  // The code in the row and the exit status are separate checks, although they are equal in each
  // case listed.
  int errCd;
  int status;
};

class BbuRefusal : public BbuShow, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(BbuRefusal, EndsWithItsFailureRow) {
  const RefusalCase &c = GetParam();
  // Erasing the record is what makes the module absent; a type of 0 would still be a fitted
  // record.
  if (c.batteryType < 0) {
    editController([](json &ctrl) { ctrl.erase("battery"); });
  } else {
    fitBattery(c.batteryType);
  }
  int status = 0;
  json doc = runJson(c.command, &status);
  EXPECT_EQ(c.status, status) << printed;
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  const json row = failureRow(doc);
  EXPECT_EQ(json({{"Ctrl", 0}, {"Status", "Failed"}, {"Property", "-"}, {"ErrMsg", c.message},
                  {"ErrCd", c.errCd}}),
            row)
      << printed;
  // A refusal must not leave an empty or half-filled data section behind.
  EXPECT_FALSE(doc.contains("Response Data")) << printed;
}

// Type 1 stands for a battery and type 6 for the module. The last two cases use the right path for
// type 6, so they get past the module check and are refused for the form of the command instead.
INSTANTIATE_TEST_SUITE_P(
    Frame, BbuRefusal,
    ::testing::Values(
        RefusalCase{"CgOnBattery", 1, "/c0/cg show", "Cellguard doesn't exist", 255, 255},
        RefusalCase{"BbuOnModule", 6, "/c0/bbu show", "use /cx/cg", 255, 255},
        RefusalCase{"NoBattery", -1, "/c0/bbu show", "Battery is absent!", 34, 34},
        RefusalCase{"NoModule", -1, "/c0/cg show", "Cellguard is absent!", 34, 34},
        // The module check refuses before the form of the command is looked at.
        RefusalCase{"PropertiesOnCgBattery", 1, "/c0/cg show properties",
                    "Cellguard doesn't exist", 255, 255},
        RefusalCase{"PropertiesOnModule", 6, "/c0/cg show properties", "Invalid command", 255,
                    255},
        RefusalCase{"ModesOnModule", 6, "/c0/cg show modes", "Invalid command", 255, 255}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return info.param.name; });

TEST_F(BbuShow, AFailedStatusReadStillShowsTheViewOnAZeroRecord) {
  // With a good read this path would be refused on a cache-protection module. The failed read
  // leaves the type at 0, so the command carries on as for a battery.
  machine.addFault({{"opcode", "0x05010000"}, {"action", "status"}, {"status", 3}});
  int status = -1;
  json doc = runJson("/c0/bbu show", &status);
  // Shown, but not as a success.
  EXPECT_EQ(3, status);
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  // A zeroed record is type 0: no module named, on the battery's section.
  EXPECT_EQ("NO_BATT", doc["Response Data"]["BBU_Info"][0]["Model"]) << printed;
  EXPECT_EQ("0C", doc["Response Data"]["BBU_Info"][0]["Temp"]);
}

// The summary table as the controller summary borrows it, on the emulated controller.
class BbuSummary : public ::testing::Test {
 protected:
  // Turns the built-in module into a generic battery with a neutral OEM value, the starting point
  // the row cases patch. The members below are already constructed when this body runs.
  BbuSummary() {
    machine.edit([](json &m) {
      m["ports"][1]["controller"]["battery"]["type"] = 2;
      m["ports"][1]["controller"]["oem"] = 0;
    });
  }
  void editBattery(const json &patch) {
    // A JSON merge patch: objects are merged member by member, null removes a member and an array
    // replaces the old one entirely. A case can thus change one property and keep the rest, but
    // must give the full list of modes.
    machine.edit([&patch](json &m) { m["ports"][1]["controller"]["battery"].merge_patch(patch); });
  }
  void setOem(uint32_t oem) {
    machine.edit([oem](json &m) { m["ports"][1]["controller"]["oem"] = oem; });
  }
  // Calls the handler without the command line in between and returns its output in the JSON type
  // the tests compare with. The handler's result goes to status if one is passed.
  json show(int32_t *status = nullptr) {
    SwBbuCp *bbu = SwBbuCp::create(7);
    EXPECT_NE(nullptr, bbu);
    // An explicit return, since the fatal assertions of the test library cannot be used in a
    // function that returns a value.
    if (bbu == nullptr) return json();
    ::json::Object output;
    const int32_t result = bbu->handleBbuShowInfo(&cp, output);
    if (status != nullptr) *status = result;
    // The handler from create belongs to the caller and has to be deleted here, after its result
    // has been taken.
    delete bbu;
    return command_test::toJson(output);
  }
  // Finds the row under whichever section was written. Without one it returns a null value, which
  // the is_object check in the row test reports.
  json row(const json &output) {
    const char *name = output.contains("Cellguard_Info") ? "Cellguard_Info" : "BBU_Info";
    return output.contains(name) ? output[name][0] : json();
  }

  // The order of these members matters: cp is built from the controller, so the controller must be
  // declared before it.
  test_support::EmulatedMachine machine;
  test_support::TestController controller;
  QenSasHwrCpController cp{controller.get(), nullptr};
};

struct RowCase {
  const char *name;
  json battery;  // merged over the built-in module, turned into a generic battery
  uint32_t oem;
  json expected;  // the members checked; null: the member must be absent
};

class BbuSummaryRow : public BbuSummary, public ::testing::WithParamInterface<RowCase> {};

// The patch is applied after the constructor's edit, so a case that names a type overrides the
// generic battery.
TEST_P(BbuSummaryRow, ShowsWhatTheRecordsGive) {
  const RowCase &c = GetParam();
  editBattery(c.battery);
  setOem(c.oem);
  const json r = row(show());
  ASSERT_TRUE(r.is_object());
  for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
    if (it.value().is_null()) {
      EXPECT_FALSE(r.contains(it.key())) << it.key() << "\n" << r;
    } else {
      // A missing member reads as null here, so it shows up as an ordinary mismatch with its key
      // and row instead of an exception.
      EXPECT_EQ(it.value(), r.value(it.key(), json())) << it.key() << "\n" << r;
    }
  }
}

const uint32_t kNextLearn = 86400;  // 2000/01/02

// Retention is exact up to 48 hours, and 49 already reads "48 hours +". A charge time of 0 gives
// "N/A" with OEM 6 but "0 hour(s)" with OEM 0. Auto-learn mode 1 shows None even with a stored
// time, while mode 2 shows the date. Type 5 is named BBU-5 with sub-type 0 and by its device name
// with sub-type 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, BbuSummaryRow,
    ::testing::Values(
        RowCase{"GenericBattery", json::object(), 0, {{"Model", "BBU"}}},
        RowCase{"NoBatteryType", {{"type", 0}}, 0, {{"Model", "NO_BATT"}}},
        RowCase{"NamedType", {{"type", 5}, {"sub_type", 0}}, 0, {{"Model", "BBU-5"}}},
        RowCase{"NamedSubType", {{"type", 5}, {"sub_type", 1}}, 0, {{"Model", "VX-CPM2"}}},
        RowCase{"Retention48", {{"charge_time", 48}}, 0, {{"RetentionTime", "48 hour(s)"}}},
        RowCase{"Retention49", {{"charge_time", 49}}, 0, {{"RetentionTime", "48 hours +"}}},
        RowCase{"RetentionNotKept", {{"charge_time", 0}}, 6, {{"RetentionTime", "N/A"}}},
        RowCase{"RetentionZero", {{"charge_time", 0}}, 0, {{"RetentionTime", "0 hour(s)"}}},
        RowCase{"Temperature", {{"temperature", 35}}, 0, {{"Temp", "35C"}}},
        RowCase{"DesignMode", {{"design", {{"design_mode", 4}}}}, 0, {{"Mode", "4"}}},
        RowCase{"NoDesignMode", {{"design", {{"design_mode", 0}}}}, 0, {{"Mode", "-"}}},
        RowCase{"AutoLearnDisabled",
                {{"properties", {{"auto_learn_mode", 1}, {"next_learn_time", kNextLearn}}}}, 0,
                {{"Next Learn", "None"}}},
        RowCase{"NextLearn",
                {{"properties", {{"auto_learn_mode", 2}, {"next_learn_time", kNextLearn}}}}, 0,
                {{"Next Learn", "2000/01/02  00:00:00"}}},
        RowCase{"NextLearnNone", {{"properties", {{"auto_learn_mode", 0}, {"next_learn_time", 0}}}},
                0, {{"Next Learn", "None"}}},
        RowCase{"NoNextLearnForOem2", json::object(), 2, {{"Next Learn", nullptr}}},
        RowCase{"ModuleHasNoBatteryRows", {{"type", 6}}, 0,
                {{"RetentionTime", nullptr}, {"Next Learn", nullptr}, {"Model", "VX-CPM2"}}}),
    [](const ::testing::TestParamInfo<RowCase> &info) { return info.param.name; });

// The caller's output must stay empty, without even a section name, and the absence is reported
// through the result alone.
TEST_F(BbuSummary, NoModuleAddsNothing) {
  machine.edit([](json &m) { m["ports"][1]["controller"].erase("battery"); });
  int32_t status = 0;
  EXPECT_EQ(json::object(), show(&status));
  EXPECT_EQ(34, status);
}

TEST_F(BbuSummary, AModuleWithoutDesignRecordHasNoDesignMembers) {
  editBattery({{"type", 6}});
  machine.addFault({{"opcode", "0x05030000"}, {"action", "status"}, {"status", 3}});
  const json output = show();
  // Comparing the whole row proves that model, mode and manufacturing date are left out rather
  // than shown as blanks or zeros.
  EXPECT_EQ(json({{"State", "Optimal"}, {"Temp", "28C"}}), output["Cellguard_Info"][0]) << output;
}

// The row is still built from the records that could be read, but the failure must not get lost:
// status 3 comes back along with the table.
TEST_F(BbuSummary, AFailedPropertiesReadLeavesOutTheNextLearnAndIsTheResult) {
  machine.addFault({{"opcode", "0x05050100"}, {"action", "status"}, {"status", 3}});
  int32_t status = 0;
  const json r = row(show(&status));
  EXPECT_FALSE(r.contains("Next Learn")) << r;
  EXPECT_EQ(3, status);
}

// Eight characters fill the field and leave no room for a terminator, so the length has to be
// bounded by the field size. The chemistry is given a text as well, so that reading on could be
// noticed.
TEST_F(BbuSummary, ADeviceNameFillingItsFieldIsNotReadPastIt) {
  editBattery({{"type", 6}, {"design", {{"device_name", "ABCDEFGH"}, {"device_chemistry", "LION"}}}});
  EXPECT_EQ("ABCDEFGH", row(show())["Model"]);
}

struct ModeCase {
  const char *name;
  int current;
  int modeCount;  // modes 1..n, the current one as given below
  // Merged over a default entry of 12 hours, service life 0 and flags 0, so a case lists only what
  // differs.
  json entry;     // the current mode's entry
  const char *legacy;  // null: no message
};

class BbuLegacyMessage : public BbuSummary, public ::testing::WithParamInterface<ModeCase> {};

// Builds the list of modes, makes one current and checks the message that describes it, or that
// there is none.
TEST_P(BbuLegacyMessage, DescribesTheCurrentMode) {
  const ModeCase &c = GetParam();
  json modes = json::array();
  for (int m = 1; m <= c.modeCount; ++m) {
    json entry = {{"mode", m}, {"retention_hours", 12}, {"service_life", 0}, {"flags", 0}};
    // If the current mode is 0 or beyond the list, no entry matches and the patch is unused; those
    // cases expect no message.
    if (m == c.current) entry.merge_patch(c.entry);
    modes.push_back(entry);
  }
  editBattery({{"modes", modes}, {"properties", {{"bbu_mode", c.current}}}});
  const json output = show();
  if (c.legacy == nullptr) {
    EXPECT_FALSE(output.contains("Legacy Message")) << output;
  } else {
    EXPECT_EQ(json::array({c.legacy}), output.value("Legacy Message", json())) << output;
  }
}

// Retention of 24 and 48 hours is named as such, while 36 falls back to "12+". Service life 3
// reads balanced and 5 best; 9 and 0 both read moderate. Flags 1 gives a transparent learn cycle
// and 0 a non-transparent one.
INSTANTIATE_TEST_SUITE_P(
    Modes, BbuLegacyMessage,
    ::testing::Values(
        ModeCase{"Balanced", 3, 4, {{"retention_hours", 24}, {"service_life", 3}, {"flags", 1}},
                 "Mode 3: 24+ Hrs retention with a transparent learn cycle \n"
                 "           and balanced service life."},
        ModeCase{"Best", 2, 4, {{"retention_hours", 48}, {"service_life", 5}, {"flags", 0}},
                 "Mode 2: 48+ Hrs retention with a non-transparent learn cycle \n"
                 "           and best service life."},
        ModeCase{"OtherRetention", 1, 4, {{"retention_hours", 36}, {"service_life", 9}},
                 "Mode 1: 12+ Hrs retention with a non-transparent learn cycle \n"
                 "           and moderate service life."},
        ModeCase{"NoCurrentMode", 0, 4, json::object(), nullptr},
        ModeCase{"CurrentModeNotListed", 9, 4, json::object(), nullptr},
        ModeCase{"NoModes", 1, 0, json::object(), nullptr},
        // Past 31 modes a one-byte list size would wrap; the list is still read whole.
        ModeCase{"FortyModes", 40, 40, {{"retention_hours", 24}},
                 "Mode 40: 24+ Hrs retention with a non-transparent learn cycle \n"
                 "           and moderate service life."}),
    [](const ::testing::TestParamInfo<ModeCase> &info) { return info.param.name; });

struct FwTimeCase {
  uint32_t value;
  const char *text;
};

class FwTime : public ::testing::TestWithParam<FwTimeCase> {};

TEST_P(FwTime, Formats) {
  std::string text;
  // The text is handed back through the second argument, which starts out empty here.
  SwBbuCp::formatFwTime(GetParam().value, text);
  EXPECT_EQ(GetParam().text, text);
}

// Seconds count from the start of 2000, so 59 * 86400 = 5097600 is 29 February of that leap year.
// A top byte of 0xFF is special: the year reads 9999 and the low 24 bits count on from 1 January,
// so 0x000E10 = 3600 gives 01:00:00. 0xFEFFFFFF, just below that range, is still an ordinary date.
INSTANTIATE_TEST_SUITE_P(
    Texts, FwTime,
    ::testing::Values(FwTimeCase{0, "None"}, FwTimeCase{86400, "2000/01/02  00:00:00"},
                      FwTimeCase{5097600, "2000/02/29  00:00:00"},
                      FwTimeCase{5184000, "2000/03/01  00:00:00"},
                      FwTimeCase{0xFF000E10u, "9999/01/01  01:00:00"},
                      FwTimeCase{31622400 + 3661, "2001/01/01  01:01:01"},
                      // 2100 is no leap year: its 28 February is followed by 1 March.
                      FwTimeCase{3160857600u, "2100/03/01  00:00:00"},
                      FwTimeCase{0xFEFFFFFFu, "2135/07/28  02:07:59"}),
    [](const ::testing::TestParamInfo<FwTimeCase> &info) {
      // The texts contain slashes, colons and spaces, which test names may not, so the name is
      // made by a helper from the index and the text.
      return test_support::caseName(info.index, info.param.text);
    });

TEST(BbuCreate, ServesOnlyTheFirmwareFrameControllers) {
  command_test::expectRaidProcessor<SwBbuCp>(30);
}

}  // namespace

}  // namespace bbu_show_test
