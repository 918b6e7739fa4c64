// The report sections of the controller data that describe the controller itself: Basics,
// Version and pending images, Status, HwCfg, Boot, Secure Boot and High Availability.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/resource.h"
#include "core/run_flags.h"
#include "emu/emulator.h"
#include "emu/vki/ctrl/ctrl_info.h"
#include "model/raid_manager.h"
#include "tests/data/ctrl_data_support.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_ctrl_info.h"

namespace ctrl_report_sections_test {

namespace {

using section_rows::has;
using section_rows::names;
using section_rows::number;
using section_rows::text;

// The built-in controller, with the driver's version answer made up.
class CtrlReport : public CtrlDataTest {
 protected:
  void SetUp() override { openBuiltIn(); }
  // Also called in the middle of tests to start again with a fresh controller. An idType of 1 is
  // what the tables call a marked id, for which several rows read "NA".
  void openBuiltIn(uint8_t idType = 0) {
    open("", idType);
    // Added on each opening, so that a test which opens the built-in controller again still gets
    // the driver version rows.
    machine().addFault(test_support::driverVersionReply());
  }
  // The personality sits in a process-wide singleton, so a value set by one test would otherwise
  // reach the next.
  void TearDown() override { Resource::getInstance()->setPersonality(0); }

  // The controller information the emulator answers now, changed and answered instead.
  void answerInfo(const std::function<void(VX_CTRL_INFO &)> &change) {
    VX_CTRL_INFO info;
    nlohmann::json state = machine().state();
    // The record starts as the emulator's own answer for the present state, so a test changes only
    // the fields it is about.
    emu::buildCtrlInfo(state, state["ports"][1]["controller"], info);
    change(info);
    // Removes the faults of an earlier call, since this helper is also used in a loop and an old
    // reply must not answer in place of the new one. The driver version reply goes with them and
    // is added again below.
    machine().edit([](nlohmann::json &m) { m["faults"] = nlohmann::json::array(); });
    machine().addFault(test_support::driverVersionReply());
    machine().addFault(test_support::replyFault(1, VX_DCMD_CTRL_GET_INFO, &info, sizeof info));
    // Opens again after the replies are in place, so that the sections are built from the changed
    // record and not from one already held.
    reopen();
  }
};

}  // namespace

TEST_F(CtrlReport, BasicsRowsInTheirOrder) {
  json::Object section;
  // The caller's own row is put in first; the section's rows must be appended behind it and leave
  // it alone.
  section["Controller"] = json::Long(0);
  EXPECT_EQ(0u, data().getShowBasic(section));
  EXPECT_EQ((std::vector<std::string>{"Controller", "Model", "Serial Number", "PCI Slot Number",
                                      "Current Controller Date/Time", "Current System Date/time",
                                      "SAS Address", "PCI Address", "Mfg Date", "Rework Date",
                                      "Revision No"}),
            names(section));
  EXPECT_EQ("Vantorix VX-4240-16i", text(section, "Model"));
  EXPECT_EQ("SKC4012345", text(section, "Serial Number"));
  EXPECT_EQ(3, number(section, "PCI Slot Number"));
  // Lower-case, without prefix or leading blank.
  EXPECT_EQ("500605b00a1b2c30", text(section, "SAS Address"));
  // The address is shown as four two-digit parts.
  EXPECT_EQ("00:17:00:00", text(section, "PCI Address"));
  EXPECT_EQ("01/19/21", text(section, "Mfg Date"));
  EXPECT_EQ("00/00/00", text(section, "Rework Date"));
  EXPECT_EQ("A04", text(section, "Revision No"));
}

// Shows which source each text comes from. The alternate terms replace the serial number by
// another one but leave the revision as the manufacturing page has it, while a marked id hides
// both.
TEST_F(CtrlReport, BasicsSerialAndRevisionSources) {
  const struct {
    const char *name;
    uint8_t idType;
    bool alternate;
    const char *serial;
    const char *revision;
  } cases[] = {
      {"manufacturing page", 0, false, "0123456789ABCDEF", "REV-0123"},
      {"marked id", 1, false, "NA", "NA"},
      {"alternate terms", 0, true, "VXR4C2A0178", "REV-0123"},
  };
  for (const auto &c : cases) {
    // The id type is fixed when the controller is opened, so each case needs its own opening.
    openBuiltIn(c.idType);
    // Both texts fill their fields without a terminating zero.
    editController([](nlohmann::json &ctrl) {
      // Sixteen and eight characters; reading on past either field would add foreign characters to
      // the expected text.
      ctrl["mfg"]["serial_no"] = "0123456789ABCDEF";
      ctrl["mfg"]["revision_no"] = "REV-0123";
    });
    // A global switch that has to be set before the section is built. It is put back at the end of
    // each round, which is reached because the checks between do not stop the test.
    altTerminology = c.alternate ? 1 : 0;
    json::Object section;
    data().getShowBasic(section);
    EXPECT_EQ(c.serial, text(section, "Serial Number")) << c.name;
    EXPECT_EQ(c.revision, text(section, "Revision No")) << c.name;
    altTerminology = 0;
  }
}

TEST_F(CtrlReport, BasicsDatesAndAddresses) {
  // A date is packed with the day in the low 5 bits, the month in the 4 bits above and the year
  // from bit 9 up. 100, 12 and 31 give 51200 + 384 + 31 = 51615, shown as "12/31/100": the year is
  // not cut to two digits. A packed 0 shows as "00/00/00".
  setController({{"mfg", {{"mfg_date", 0}, {"rework_date", (100 << 9) | (12 << 5) | 31}}},
                 {"mfc_defaults", {{"sas_address", "0x0"}}}});
  json::Object section;
  data().getShowBasic(section);
  EXPECT_EQ("00/00/00", text(section, "Mfg Date"));
  EXPECT_EQ("12/31/100", text(section, "Rework Date"));
  // An address of zero keeps its row and reads "N/A"; when the fetch of the defaults fails, the
  // row is left out altogether.
  EXPECT_EQ("N/A", text(section, "SAS Address"));
}

TEST_F(CtrlReport, BasicsControllerClockInDaylightSavingTime) {
  // Half a year on the machine's clock puts a December run into the European summer; the
  // controller keeps local wall-clock time, and the row shows it as it is.
  const struct {
    const char *zone;
    int64_t offsetDays;
  } cases[] = {{"CET-1CEST,M3.5.0,M10.5.0/3", 182}, {"CET-1CEST,M3.5.0,M10.5.0/3", 0},
               {"JST-9", 182}};
  for (const auto &c : cases) {
    // Stays in force to the end of the round, so the section and the localtime calls below work in
    // the same zone.
    ScopedTimeZone zone(c.zone);
    // The product is formed in 64 bits because offsetDays is int64_t: 182 days are 15,724,800,000
    // ms, too many for 32 bits.
    machine().edit([&](nlohmann::json &m) { m["clock"]["offset_ms"] = c.offsetDays * 86400 * 1000; });
    reopen();
    // Taken before and after the section is built. If the minute turns in between, the row may
    // show either one, and both are accepted below.
    const time_t before = std::time(nullptr) + c.offsetDays * 86400;
    json::Object section;
    data().getShowBasic(section);
    const time_t after = std::time(nullptr) + c.offsetDays * 86400;
    // Copied by value, because localtime may return the same static object again on the next call.
    std::tm a = *std::localtime(&before);
    std::tm b = *std::localtime(&after);
    char first[64];
    char second[64];
    std::strftime(first, sizeof first, "%m/%d/%Y, %H:%M", &a);
    std::strftime(second, sizeof second, "%m/%d/%Y, %H:%M", &b);
    // The pattern gives 10 + 2 + 5 = 17 characters, so the cut leaves the seconds out of the
    // comparison.
    const std::string shown = text(section, "Current Controller Date/Time").substr(0, 17);
    EXPECT_TRUE(shown == first || shown == second)
        << c.zone << " shown " << shown << " expected " << first;
  }
}

// These fetches end the section at once with their own status, and the rows written before stay: a
// failed PCI slot query leaves Model and Serial Number.
TEST_F(CtrlReport, BasicsEarlyFailures) {
  const struct {
    const char *name;
    uint32_t opcode;
    uint32_t result;
    std::vector<std::string> rows;  // empty: no row at all
  } cases[] = {
      {"controller information", VX_DCMD_CTRL_GET_INFO, 0x0C, {}},
      {"manufacturing page, no firmware text", VX_DCMD_CTRL_MFC_MFG_GET, 0x29, {}},
      {"PCI slot", VX_DCMD_CTRL_BIOS_INFO_GET, 0x0C, {"Model", "Serial Number"}},
  };
  for (const auto &c : cases) {
    // A fresh controller for each case, so that a record held from the round before cannot stand
    // in for the failing fetch.
    openBuiltIn();
    failOpcode(c.opcode, c.result, 1);
    json::Object section;
    EXPECT_EQ(c.result, data().getShowBasic(section)) << c.name;
    EXPECT_EQ(c.rows, names(section)) << c.name;
  }
  // The manufacturing defaults only take the SAS address away; the driver's PCI record makes
  // the address "NA" and is the section's result, with the later rows in place.
  openBuiltIn();
  // Two failures are set up together, to tell the one that merely drops a row from the one that
  // becomes the result.
  failOpcode(VX_DCMD_CTRL_MFC_DEFAULTS_GET, 0x0C, 1);
  failOpcode(VX_DRIVER_CTRL_INFO_GET, 0x0C, 1);
  json::Object section;
  EXPECT_NE(0u, data().getShowBasic(section));
  EXPECT_FALSE(has(section, "SAS Address"));
  EXPECT_EQ("NA", text(section, "PCI Address"));
  EXPECT_EQ("A04", text(section, "Revision No"));
}

TEST_F(CtrlReport, VersionRowsOfASingleImageController) {
  json::Object section;
  EXPECT_EQ(0u, data().getShowVersion(section));
  // The APP component takes the package row's place.
  EXPECT_EQ((std::vector<std::string>{"Firmware Package Build", "Firmware Version",
                                      "Bios Version", "Preboot CLI Version",
                                      "Boot Block Version", "NVDATA Version", "HII Version",
                                      "Driver Name", "Driver Version"}),
            names(section));
  EXPECT_EQ("52.24.0-4872", text(section, "Firmware Package Build"));
  EXPECT_EQ("5.240.02-3957", text(section, "Firmware Version"));
  EXPECT_EQ("vxraid", text(section, "Driver Name"));
  // This is the made-up answer added when the controller was opened.
  EXPECT_EQ("7.724.03.0", text(section, "Driver Version"));
}

// The marked id turns the package row into "NA", and dual images take the package, firmware and
// BIOS rows away. With both, the package and firmware rows come back as "NA" while the BIOS row
// stays absent.
TEST_F(CtrlReport, VersionPackageRowsByIdKindAndImages) {
  const struct {
    const char *name;
    uint8_t idType;
    // 0x0E01 differs from 0x0401 in bits 9 and 11 and is the value used for the dual image cases.
    const char *ops5;
    const char *package;
    const char *firmware;
  } cases[] = {
      {"marked id", 1, "0x0401", "NA", "5.240.02-3957"},
      {"dual images", 0, "0x0E01", "<absent>", "<absent>"},
      {"marked id with dual images", 1, "0x0E01", "NA", "NA"},
  };
  for (const auto &c : cases) {
    openBuiltIn(c.idType);
    setController({{"adapter_operations5", c.ops5}});
    json::Object section;
    EXPECT_EQ(0u, data().getShowVersion(section)) << c.name;
    EXPECT_EQ(c.package, text(section, "Firmware Package Build")) << c.name;
    EXPECT_EQ(c.firmware, text(section, "Firmware Version")) << c.name;
    // Turned into a string first, so that the texts are compared and not the pointers.
    EXPECT_EQ(std::string(c.ops5) == "0x0E01" ? "<absent>" : "7.24.01.0_0x07180100",
              text(section, "Bios Version"))
        << c.name;
  }
}

// The row needs bit 14 of hw_present and bit 21 of adapter_operations4 together. 0x4C12 against
// 0x0C12 clears the first, 0x5C7F3B0C against 0x5C5F3B0C the second, and either one missing drops
// the row although a version text is there.
TEST_F(CtrlReport, VersionCpldRowNeedsBothBits) {
  const struct {
    const char *hw;
    const char *ops4;
    bool row;
  } cases[] = {{"0x00004C12", "0x5C7F3B0C", true},
               {"0x00000C12", "0x5C7F3B0C", false},
               {"0x00004C12", "0x5C5F3B0C", false}};
  for (const auto &c : cases) {
    setController({{"hw_present", c.hw}, {"adapter_operations4", c.ops4},
                   {"cpld_version", "VX-CPLD 2.1"}});
    json::Object section;
    data().getShowVersion(section);
    EXPECT_EQ(c.row ? "VX-CPLD 2.1" : "<absent>", text(section, "CPLD Version")) << c.hw << c.ops4;
  }
}

TEST_F(CtrlReport, VersionComponentLabels) {
  const struct {
    const char *name;
    const char *label;
  } cases[] = {{"APPX", "Firmware Version"}, {"SBR2", "SBR Version"}, {"CBB", "CBB Version"},
               {"BCON", "DeckROM Version"},  {"PSOC", "PSOC Version"}, {"GPIO", nullptr}};
  for (const auto &c : cases) {
    // Eight zeroed bytes, so the four characters copied in, without their own terminator, are
    // followed by zeros.
    char name[8] = {0};
    std::memcpy(name, c.name, std::strlen(c.name));
    const char *label = AdapterDataVki::imageComponentLabel(name);
    // A name without a label gives a null pointer, and EXPECT_STREQ accepts null on both sides as
    // equal.
    EXPECT_STREQ(c.label, label) << c.name;
  }
  // Two components of one label: one row, in the first one's place, with the last version.
  setController({{"images", {{{"name", "BIOS"}, {"version", "1"}},
                             {{"name", "HIIM"}, {"version", "2"}},
                             {{"name", "BIOS"}, {"version", "3"}}}}});
  json::Object section;
  data().getShowVersion(section);
  EXPECT_EQ((std::vector<std::string>{"Firmware Package Build", "Firmware Version",
                                      "Bios Version", "HII Version", "Driver Name",
                                      "Driver Version"}),
            names(section));
  // The row was first written with "1" and then overwritten in place with "3", which is why the
  // order above still has the BIOS row before the HII row.
  EXPECT_EQ("3", text(section, "Bios Version"));
}

TEST_F(CtrlReport, ImageCountsAreCutToTheRecordsTables) {
  // Counts far beyond the eight entries of each table, and texts that fill their fields.
  const uint32_t counts[] = {9, 0x7FFFFFFF, 0x80000000u};
  for (uint32_t count : counts) {
    answerInfo([&](VX_CTRL_INFO &info) {
      info.image_component_count = count;
      info.pending_image_component_count = count;
      for (int i = 0; i < 8; ++i) {
        std::memcpy(info.image_component[i].name, "PCLI", 4);
        // Fills the field to its last byte, so exactly 32 characters must come out below even
        // without a terminator.
        std::memset(info.image_component[i].version, 'v', sizeof info.image_component[i].version);
        std::memcpy(info.pending_image_component[i].name, "HIIA", 4);
      }
      std::memset(info.package_version, 'p', sizeof info.package_version);
      // Sets the two bits the CPLD row needs, so that its unterminated text is shown as well.
      info.hw_present |= 1u << 14;
      info.adapter_operations4 |= 1u << 21;
      std::memset(info.cpld_version, 'c', sizeof info.cpld_version);
    });
    json::Object version;
    data().getShowVersion(version);
    EXPECT_EQ(std::string(96, 'p'), text(version, "Firmware Package Build")) << count;
    EXPECT_EQ(std::string(12, 'c'), text(version, "CPLD Version")) << count;
    const bool negative = static_cast<int32_t>(count) <= 0;
    // Eight components share one label and so make a single row in the version section, unlike the
    // pending list below, which keeps one entry for each.
    EXPECT_EQ(negative ? "<absent>" : std::string(32, 'v'), text(version, "Preboot CLI Version"))
        << count;
    json::Object pending;
    EXPECT_EQ(0u, data().getShowPendingImages(pending));
    ASSERT_TRUE(has(pending, "Details")) << count;
    // A negative count is not zero, so the section still has its "Details" array, only empty, and
    // not the "No pending images" row.
    EXPECT_EQ(negative ? 0u : 8u, static_cast<json::Array &>(pending["Details"]).Size()) << count;
  }
}

// Without the controller information there is nothing to show. A failing driver query comes late
// enough that the firmware rows are already written, and its status is still the result.
TEST_F(CtrlReport, VersionFailures) {
  failOpcode(VX_DCMD_CTRL_GET_INFO, 0x0C, 1);
  json::Object none;
  EXPECT_EQ(0x0Cu, data().getShowVersion(none));
  EXPECT_TRUE(none.Empty());
  // A failing driver query keeps the firmware rows.
  open("");
  failOpcode(VX_DRIVER_CTRL_VERSION_GET, 0x0C);
  json::Object section;
  EXPECT_EQ(0x0Cu, data().getShowVersion(section));
  EXPECT_EQ("5.240.02-3957", text(section, "Firmware Version"));
  EXPECT_FALSE(has(section, "Driver Name"));
  EXPECT_FALSE(has(section, "Driver Version"));
}

TEST_F(CtrlReport, PendingImages) {
  json::Object none;
  EXPECT_EQ(0u, data().getShowPendingImages(none));
  // With nothing pending, one text row takes the place of the "Details" array.
  EXPECT_EQ((std::vector<std::string>{"Image name"}), names(none));
  EXPECT_EQ("No pending images", text(none, "Image name"));

  open("ctrl_pending_cpld.json");
  json::Object pending;
  EXPECT_EQ(0u, data().getShowPendingImages(pending));
  EXPECT_EQ((std::vector<std::string>{"Details"}), names(pending));
  json::Array &details = pending["Details"];
  // The CPLD image has no label: two rows.
  ASSERT_EQ(2u, details.Size());
  json::Object &first = details[0];
  EXPECT_EQ((std::vector<std::string>{"Name", "Version"}), names(first));
  // Pending images are named by the same labels as the rows of the version section, not by their
  // component names.
  EXPECT_EQ("Firmware Version", text(first, "Name"));
  EXPECT_EQ("5.240.03-4012", text(first, "Version"));

  setController({{"pending_images", {{{"name", "GPIO"}, {"version", "1"}}}}});
  json::Object unlabelled;
  data().getShowPendingImages(unlabelled);
  // An image is pending but has no label to show, so the array is there and empty; the "No pending
  // images" row is kept for a count of zero.
  EXPECT_TRUE(static_cast<json::Array &>(unlabelled["Details"]).Empty());
}

TEST_F(CtrlReport, StatusRowsOfTheBuiltInController) {
  json::Object section;
  EXPECT_EQ(0u, data().getShowStatus(section));
  EXPECT_EQ((std::vector<std::string>{
                "Controller Status", "Memory Correctable Errors", "Memory Uncorrectable Errors",
                "ECC Bucket Count", "Any Offline VD Cache Preserved", "BBU Status",
                "PD Firmware Download in progress", "Support PD Firmware Download",
                "Lock Key Assigned", "Failed to get lock key on bootup",
                "Lock key has not been backed up", "Bios was not detected during boot",
                "Controller must be rebooted to complete security operation",
                "A rollback operation is in progress", "SSC Policy is WB",
                "Controller has booted into safe mode", "Controller shutdown required"}),
            names(section));
  EXPECT_EQ("Optimal", text(section, "Controller Status"));
  // With a module fitted the status is a number; without one the same row holds the text "NA".
  EXPECT_EQ(0, number(section, "BBU Status"));
}

TEST_F(CtrlReport, StatusFlagsAndWording) {
  setController({{"status_flags", "0x0001"}, {"shutdown_required", 1}, {"personality", 9},
                 {"adapter_operations4", "0x5C5F3B0D"}});
  // The alternate terms rename "BBU Status" and the support row, but "PD Firmware Download in
  // progress" keeps its wording.
  altTerminology = 1;
  // Selects the wording of the personality row through the shared Resource object; TearDown sets
  // it back to 0.
  Resource::getInstance()->setPersonality(3);
  json::Object section;
  EXPECT_EQ(0u, data().getShowStatus(section));
  EXPECT_EQ("Yes", text(section, "PD Firmware Download in progress"));
  EXPECT_EQ("Yes", text(section, "Support Drive Firmware Download"));
  EXPECT_FALSE(has(section, "Support PD Firmware Download"));
  EXPECT_TRUE(has(section, "Energy Pack Status"));
  EXPECT_EQ("Yes", text(section, "Controller shutdown required"));
  // OEM identifier 2: the JBOD word is the eHBA one, without trailing blank.
  EXPECT_EQ("RAID-Mode eHBA-MODE", text(section, "Current Personality"));
}

TEST_F(CtrlReport, StatusWithoutModuleOrPersonality) {
  open("ctrl_no_battery.json");
  // The controller is opened directly here, so the driver version reply has to be added by hand.
  machine().addFault(test_support::driverVersionReply());
  setController({{"adapter_operations4", 0}});
  json::Object section;
  EXPECT_EQ(0u, data().getShowStatus(section));
  EXPECT_EQ("NA", text(section, "BBU Status"));
  // With adapter_operations4 at 0 there is no personality row, and the shutdown row is the last.
  EXPECT_EQ("Controller shutdown required", names(section).back());
  // A failing personality read is the result; the rows before it stay.
  openBuiltIn();
  // With this value the personality is asked for, so the failure set up next is actually met.
  setController({{"adapter_operations4", "0x5C5F3B0D"}});
  failOpcode(VX_DCMD_CTRL_PERSONALITY_GET, 0x0C);
  json::Object failing;
  EXPECT_EQ(0x0Cu, data().getShowStatus(failing));
  EXPECT_EQ("Controller shutdown required", names(failing).back());
}

namespace {

// Stands in as the maker, so that asking for a manager yields none.
RaidManager *noManager(Controller *) { return nullptr; }

}  // namespace

TEST_F(CtrlReport, StatusWithoutRaidManagerFails) {
  // Existing instances go first; otherwise one made earlier could be handed out without the maker
  // being asked.
  RaidManager::deleteInstances();
  RaidManager::Maker previous = RaidManager::setMaker(&noManager);
  json::Object section;
  EXPECT_EQ(0xFFFFFFFFu, data().getShowStatus(section));
  EXPECT_TRUE(section.Empty());
  // The maker is shared by the whole process and must be put back for later tests. The checks
  // above do not stop the test, so this line is reached even when they fail.
  RaidManager::setMaker(previous);
}

TEST_F(CtrlReport, HwCfgOfTheBuiltInController) {
  // The flash size is asked with the same opcode that erases the flash, so the erase count is
  // taken before the section is built and compared afterwards.
  const uint64_t before = emu::emulatorStats().flashErases;
  json::Object section;
  EXPECT_EQ(0u, data().getShowHwConfig(section));
  EXPECT_EQ((std::vector<std::string>{
                "ChipRevision", "BatteryFRU", "Front End Port Count", "Backend Port Count", "BBU",
                "Alarm", "Serial Debugger", "NVRAM Size", "Flash Size", "On Board Memory Size",
                "CellGuard Flash Size", "TPM", "On Board Expander", "Temperature Sensor for ROC",
                "Temperature Sensor for Controller", "Upgradable CPLD", "Upgradable PSOC",
                "Current Size of SwiftKeep (GB)", "Current Size of FW Cache (MB)",
                "ROC temperature(Degree Celsius)", "Ctrl temperature(Degree Celsius)"}),
            names(section));
  EXPECT_EQ(" C0", text(section, "ChipRevision"));
  EXPECT_EQ("Present", text(section, "BBU"));
  EXPECT_EQ("128KB", text(section, "NVRAM Size"));
  // The flash reports 8192 MB, and 8192 / 1024 gives 8.000 in GB.
  EXPECT_EQ("8.000 GB", text(section, "CellGuard Flash Size"));
  EXPECT_EQ(before, emu::emulatorStats().flashErases);
  // The controller's own counter is checked beside the emulator's statistics, so an erase would
  // show in either place.
  EXPECT_EQ(0, controllerState()["battery"]["flash"]["erases"]);
}

// A failing or odd side query changes one text and never the status of the section. An alarm value
// outside the known states still reads "On", while a failed alarm query reads "Unknown". A flash
// of 512 MB stays in MB, where the built-in 8192 MB are shown in GB.
TEST_F(CtrlReport, HwCfgSideQueriesBecomeTexts) {
  const struct {
    const char *name;
    nlohmann::json patch;
    uint32_t failing;  // an opcode answered with status 0x0C, or 0
    const char *row;
    const char *shown;
  } cases[] = {
      {"alarm disabled", {{"alarm", 0}}, 0, "Alarm", "Disable"},
      {"alarm silenced", {{"alarm", 2}}, 0, "Alarm", "Silent"},
      {"alarm state out of range", {{"alarm", 5}}, 0, "Alarm", "On"},
      {"alarm query fails", nlohmann::json::object(), VX_DCMD_CTRL_ALARM_GET, "Alarm", "Unknown"},
      {"no FRU text", {{"adapter_operations", "0x3FF7FF5F"}}, 0, "BatteryFRU", "N/A"},
      {"FRU text", {{"mfg2", {{"battery_fru", "VX-BF1"}}}}, 0, "BatteryFRU", "VX-BF1"},
      {"flash query fails", nlohmann::json::object(), VX_DCMD_CTRL_FLASH_ERASE,
       "CellGuard Flash Size", "NA"},
      {"smaller flash", {{"battery", {{"flash", {{"size_mb", 512}}}}}}, 0, "CellGuard Flash Size",
       "512.000 MB"},
  };
  for (const auto &c : cases) {
    openBuiltIn();
    setController(c.patch);
    // Zero means that no query is made to fail in this case.
    if (c.failing != 0) failOpcode(c.failing, 0x0C);
    json::Object section;
    EXPECT_EQ(0u, data().getShowHwConfig(section)) << c.name;
    EXPECT_EQ(c.shown, text(section, c.row)) << c.name;
  }
}

TEST_F(CtrlReport, HwCfgFlashSizeNeedsTheModuleBit) {
  // The flash answers, but the controller information says no module is fitted.
  answerInfo([](VX_CTRL_INFO &info) { info.hw_present &= ~1u; });
  json::Object section;
  EXPECT_EQ(0u, data().getShowHwConfig(section));
  EXPECT_EQ("NA", text(section, "CellGuard Flash Size"));
  EXPECT_EQ("Absent", text(section, "BBU"));
}

TEST_F(CtrlReport, HwCfgWithoutModuleAndUnderTheAlternateTerms) {
  // Opened with a marked id, which turns the chip revision into "NA"; the missing module accounts
  // for the other texts.
  open("ctrl_no_battery.json", 1);
  json::Object plain;
  data().getShowHwConfig(plain);
  EXPECT_EQ("NA", text(plain, "ChipRevision"));
  EXPECT_EQ("Absent", text(plain, "BBU"));
  EXPECT_EQ("Missing", text(plain, "Alarm"));
  EXPECT_EQ("NA", text(plain, "CellGuard Flash Size"));
  altTerminology = 1;
  // The switch has changed, so the controller is opened again before the section is built under
  // the new terms.
  reopen();
  json::Object alternate;
  data().getShowHwConfig(alternate);
  EXPECT_FALSE(has(alternate, "BBU"));
  EXPECT_EQ("Absent", text(alternate, "Energy Pack"));
  // Only the controller information fails the section.
  failOpcode(VX_DCMD_CTRL_GET_INFO, 0x0C, 1);
  // The information may be held from the sections above; opening again makes the failing request
  // happen.
  reopen();
  json::Object none;
  EXPECT_EQ(0x0Cu, data().getShowHwConfig(none));
  EXPECT_TRUE(none.Empty());
}

TEST_F(CtrlReport, HwCfgTemperatureRowsFollowTheSensors) {
  // 0x412 has bit 10 set and ends with the ROC row, without the controller temperature. 0x12 lacks
  // bit 10 too, and the list ends at the cache size before both temperature rows.
  setController({{"hw_present", "0x00000412"}});
  json::Object section;
  data().getShowHwConfig(section);
  EXPECT_EQ("ROC temperature(Degree Celsius)", names(section).back());
  setController({{"hw_present", "0x00000012"}});
  json::Object neither;
  data().getShowHwConfig(neither);
  EXPECT_EQ("Current Size of FW Cache (MB)", names(neither).back());
}

TEST_F(CtrlReport, BootRowsAndTheirSenses) {
  const struct {
    uint8_t spinDown;
    // Modes 0 to 3 have their own texts, with the differing capitals shown here; 4 lies outside
    // and falls back to "None".
    const char *mode;
  } modes[] = {{0, "None"}, {1, "Internal Only"}, {2, "external only"}, {3, "all"}, {4, "None"}};
  for (const auto &m : modes) {
    setController({{"mfc_defaults", {{"spin_down_mode", m.spinDown}, {"disable_ctrl_r", 0},
                                     {"deck_rom_enable", 0}, {"disable_preboot_cli", 0}}}});
    json::Object section;
    EXPECT_EQ(0u, data().getShowBoot(section));
    EXPECT_EQ(m.mode, text(section, "Spin Down Mode"));
    // The same byte value reads two ways.
    EXPECT_EQ("Yes", text(section, "Enable Ctrl-R"));
    EXPECT_EQ("No", text(section, "Enable Deck ROM"));
    EXPECT_EQ("Yes", text(section, "Enable PreBoot CLI"));
  }
  json::Object all;
  data().getShowBoot(all);
  EXPECT_EQ(12u, names(all).size());
  EXPECT_EQ(8, number(all, "Maximum number of direct attached drives to spin up in 1 min"));
}

// The section is built from several fetches, and the number of rows tells how far it came: none
// without the defaults, 1 without the BIOS data and 8 of the 12 without the properties. The status
// of the failed fetch is the result each time.
TEST_F(CtrlReport, BootStopsAtTheFirstFailedFetch) {
  const struct {
    uint32_t opcode;
    size_t rows;
  } cases[] = {{VX_DCMD_CTRL_MFC_DEFAULTS_GET, 0},
               {VX_DCMD_CTRL_BIOS_DATA_GET, 1},
               {VX_DCMD_CTRL_GET_PROPERTIES, 8}};
  for (const auto &c : cases) {
    // A fresh controller, so that a record fetched in the round before does not hide the failure.
    openBuiltIn();
    failOpcode(c.opcode, 0x0C, 1);
    json::Object section;
    EXPECT_EQ(0x0Cu, data().getShowBoot(section)) << std::hex << c.opcode;
    EXPECT_EQ(c.rows, names(section).size()) << std::hex << c.opcode;
  }
}

// The flags are independent of each other: 0x04 alone means enabled, and 0x0B, which is 8 + 2 + 1,
// sets the other three while enabled stays "No". The number of key slots is shown whatever the
// flags are.
TEST_F(CtrlReport, SecureBootBits) {
  const struct {
    int flags;
    const char *enabled, *soft, *hard, *pending;
  } cases[] = {{0x00, "No", "No", "No", "No"},
               {0x04, "Yes", "No", "No", "No"},
               {0x0B, "No", "Yes", "Yes", "Yes"}};
  for (const auto &c : cases) {
    setController({{"secure_boot_flags", c.flags}, {"secure_boot_key_slots", 5}});
    json::Object section;
    EXPECT_EQ(0u, data().getSecureBootDetails(section));
    EXPECT_EQ(c.enabled, text(section, "Secure Boot Enabled")) << c.flags;
    EXPECT_EQ(c.soft, text(section, "Controller in Soft Secure Mode")) << c.flags;
    EXPECT_EQ(c.hard, text(section, "Controller in Hard Secure Mode")) << c.flags;
    EXPECT_EQ(c.pending, text(section, "Key Update Pending")) << c.flags;
    EXPECT_EQ(5, number(section, "Remaining Secure Boot Key Slots"));
  }
}

// Such a controller gets three rows in place of the six of a cluster-capable one. A node count of
// 0 means not permitted, and a count of 1 permits a cluster without making it active.
TEST_F(CtrlReport, HighAvailabilityOfControllersThatCannotCluster) {
  const struct {
    int nodes;
    int active;
    const char *permitted;
    const char *activeText;
  } cases[] = {{0, 0, "No", "No"}, {1, 0, "Yes", "No"}, {1, 1, "Yes", "Yes"}};
  for (const auto &c : cases) {
    setController({{"max_ha_nodes", c.nodes}, {"cluster_active", c.active}});
    json::Object section;
    EXPECT_EQ(0u, data().getShowClusterInfo(section));
    EXPECT_EQ((std::vector<std::string>{"Topology Type", "Cluster Permitted", "Cluster Active"}),
              names(section));
    EXPECT_EQ("None", text(section, "Topology Type"));
    EXPECT_EQ(c.permitted, text(section, "Cluster Permitted"));
    EXPECT_EQ(c.activeText, text(section, "Cluster Active"));
  }
}

TEST_F(CtrlReport, HighAvailabilityOfAClusterCapableController) {
  open("ctrl_cluster.json");
  json::Object section;
  EXPECT_EQ(0u, data().getShowClusterInfo(section));
  EXPECT_EQ((std::vector<std::string>{"Topology Type", "Domain Id", "Peer Controller Status",
                                      "Maximum Controller Nodes", "ConfigAutoBalance",
                                      "Incompatible Details"}),
            names(section));
  EXPECT_EQ("Server Storage Cluster", text(section, "Topology Type"));
  // 0x01, 0xAB, 0xFF (left out), then thirteen zero bytes.
  EXPECT_EQ("01ab" + std::string(26, '0'), text(section, "Domain Id"));
  EXPECT_EQ("Incompatible", text(section, "Peer Controller Status"));
  EXPECT_EQ("Enable", text(section, "ConfigAutoBalance"));
  json::Array &reasons = section["Incompatible Details"];
  std::vector<std::string> details;
  // Each reason is an object of its own with one "Details" text; they are collected here so that
  // their order is checked too.
  for (json::UnknownElement &e : reasons) details.push_back(text(e, "Details"));
  EXPECT_EQ((std::vector<std::string>{"Hardware Incompatible", "FW Level Mismatch",
                                      "Controller Property Mismatch", "Cluster is Passive",
                                      "Security key mismatch between controllers"}),
            details);
}

TEST_F(CtrlReport, HighAvailabilityPeerAndBalanceRows) {
  const struct {
    // 0x1 makes the peer active. 0x80 (bit 7) brings a balance row, and 0x180 adds bit 8, which
    // yields the single reason.
    const char *status;
    // 0x3133EBCF and 0x3033EBCF differ in bit 24. With it clear the balance row has the longer
    // name and reads "Not supported"; with it set the short name shows the setting.
    const char *ops3;
    const char *peer;
    const char *balanceRow;  // null: neither balance row
    const char *balance;
    size_t reasons;          // 0: "None"
  } cases[] = {
      {"0x00000002", "0x3133EBCF", "Inactive", nullptr, nullptr, 0},
      {"0x00000001", "0x3133EBCF", "Active", nullptr, nullptr, 0},
      {"0x00000180", "0x3033EBCF", "Inactive", "Configuration Auto Balance", "Not supported", 1},
      {"0x00000080", "0x3133EBCF", "Inactive", "ConfigAutoBalance", "Disable", 0},
  };
  for (const auto &c : cases) {
    open("ctrl_cluster.json");
    setController({{"cluster_status", c.status}, {"adapter_operations3", c.ops3},
                   {"adapter_operations2", "0x00002000"}});
    json::Object section;
    data().getShowClusterInfo(section);
    EXPECT_EQ(c.peer, text(section, "Peer Controller Status")) << c.status;
    EXPECT_EQ(c.balanceRow != nullptr ? c.balance : "<absent>",
              text(section, c.balanceRow != nullptr ? c.balanceRow : "ConfigAutoBalance"))
        << c.status;
    // The line above looks for the short name only, so the long one is ruled out here when neither
    // row is expected.
    EXPECT_FALSE(c.balanceRow == nullptr && has(section, "Configuration Auto Balance"));
    // The same row has two shapes: the text "None" without reasons, and an array with them. The
    // cast to an array is therefore made just where reasons are expected.
    if (c.reasons == 0) {
      EXPECT_EQ("None", text(section, "Incompatible Details")) << c.status;
    } else {
      json::Array &reasons = section["Incompatible Details"];
      // Asserted, because the next line reads the first element.
      ASSERT_EQ(c.reasons, reasons.Size()) << c.status;
      EXPECT_EQ("Security key mismatch between controllers", text(reasons[0], "Details"));
    }
  }
}

// One opcode serves both the query and the erase. An erase value of 0 must only read the two
// figures; each non-zero value tried below must erase once.
TEST_F(CtrlReport, TheReadOnlyFlashQuery) {
  uint64_t bad = 99;
  uint64_t size = 99;
  EXPECT_EQ(0u, data().adpFlashErase(&bad, 0, &size));
  EXPECT_EQ(2u, bad);
  EXPECT_EQ(8192u, size);
  uint64_t onlyBad = 99;
  // The size output may be null, and the other figure is still delivered.
  EXPECT_EQ(0u, data().queryCacheFlash(&onlyBad, nullptr));
  EXPECT_EQ(2u, onlyBad);
  // The queries erased nothing; any other erase value is the erase itself.
  EXPECT_EQ(0u, emu::emulatorStats().flashErases);
  EXPECT_EQ(0, controllerState()["battery"]["flash"]["erases"]);
  // Starts the request count again, so the three counted below are those of the loop.
  resetExchanges();
  for (uint8_t erase : {1, 5, 255}) {
    // The value is printed as a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(0u, data().adpFlashErase(&bad, erase, &size)) << int(erase);
    EXPECT_EQ(0u, emu::emulatorStats().lastDcmd[VX_DCMD_CTRL_FLASH_ERASE].mailbox[0]);
  }
  EXPECT_EQ(3u, exchanges());
  // One erase for each of 1, 5 and 255, with the emulator's statistics and the controller's state
  // in agreement.
  EXPECT_EQ(3u, emu::emulatorStats().flashErases);
  EXPECT_EQ(3, controllerState()["battery"]["flash"]["erases"]);
  // Without a module: the firmware's status, the outputs untouched.
  open("ctrl_no_battery.json");
  // A seed other than the 2 read before, so an output written despite the failure would be seen.
  bad = 7;
  EXPECT_EQ(34u, data().queryCacheFlash(&bad, &size));
  EXPECT_EQ(7u, bad);
}

}  // namespace ctrl_report_sections_test
