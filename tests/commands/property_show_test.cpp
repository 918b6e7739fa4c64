// "/cx show <keyword> ...", the controller property views: the named commands as the program
// runs them, every keyword of the table on the built-in machine and on one without any
// capability bit, a failing source per keyword, and the loop's frame.
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/parsed_command.h"
#include "cli/token_ids.h"
#include "commands/controller/property_rows.h"
#include "commands/controller/sw_ct_pr_cp.h"
#include "core/output_mode.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "dispatch/cp_controller.h"
#include "emu/default_machine.h"
#include "emu/emulator.h"
#include "tests/commands/command_run.h"
#include "tests/data/data_test_support.h"
#include "wire/vki/opcodes.h"

namespace property_show_test {

namespace {

using Labels = std::vector<std::string>;

// Two jobs hang on this name: it is the fixture to load, and the big keyword test compares the
// fixture's name with it to decide which expectations apply.
const char *const kNoOperations = "ctrl_no_operations.json";

// A row's label: its "Ctrl_Prop", or its first member's name in angle brackets.
std::string labelOf(const nlohmann::json &row) {
  // A row without "Ctrl_Prop" is named after its first member, and nlohmann::json sorts the
  // members of an object by name, so "first" means alphabetically first, not first printed. The
  // power monitoring row comes out as "<Controller>" this way. An empty or null row gives an empty
  // label.
  if (row.contains("Ctrl_Prop")) return row["Ctrl_Prop"];
  return row.empty() ? std::string() : "<" + row.begin().key() + ">";
}

// A null value gives an empty list, just as an empty array does. The tests can thus compare with
// Labels{} whether a run left no list at all or a list without rows. The labels keep the order of
// the rows, and comparisons with them check that order too.
Labels labelsOf(const nlohmann::json &rows) {
  Labels labels;
  if (!rows.is_array()) return labels;
  for (const nlohmann::json &row : rows) labels.push_back(labelOf(row));
  return labels;
}

// The pointer refers into the caller's list and is good only while that list lives unchanged. Null
// means that the label is absent or that there is no list. With duplicate labels the first row
// wins.
const nlohmann::json *rowLabelled(const nlohmann::json &rows, const std::string &label) {
  if (!rows.is_array()) return nullptr;
  for (const nlohmann::json &row : rows) {
    if (labelOf(row) == label) return &row;
  }
  return nullptr;
}

// What one run of the processor left: its result, the printed output, and the document's
// model (negative numbers as they are, before the writers print them).
struct Shown {
  // What process() returned: 0 for success, else a status such as 12 or -1. It stays signed, so
  // tests can compare with -1 directly.
  int32_t result = 0;
  std::string printed;
  nlohmann::json details;     // "Detailed Status"
  // Taken out of the response, and null when the response holds no such member, for example when
  // the only keyword was refused.
  nlohmann::json properties;  // "Controller Properties"
  nlohmann::json response;    // "Response Data"
  // Filled only in JSON mode and only if the printed text parsed. After a text run it is null, so
  // text tests look at the printed string instead.
  nlohmann::json printedDocument;  // the one controller's document, JSON runs
};

// Adds two tools to the shared command fixture: failOpcode plants a failure in the emulated
// machine, and runKeys runs the processor directly with chosen keys. Tests that need the whole
// path from the command line use run and runJson instead.
class PropertyShow : public command_test::CommandRun {
 protected:

  // Plants a fault for one opcode on port 1. The first "after" matching requests pass, then
  // "count" requests are answered with the status. With after = 2 and the default count, the third
  // request fails. A fault that has been used up leaves the machine's fault list, which one test
  // relies on to prove that it was met.
  void failOpcode(uint32_t opcode, uint32_t status, uint32_t after = 0, int count = 1) {
    nlohmann::json fault = {{"port", 1}, {"opcode", emu::hexText(opcode)},
                            {"action", "status"}, {"status", status}};
    // The member is left out for 0, so the fault applies from the first matching request.
    if (after > 0) fault["after"] = after;
    // A negative count leaves the member out, so the fault then carries no limit of its own.
    if (count >= 0) fault["count"] = count;
    machine.addFault(fault);
  }

  // The processor on the machine's controller of port 1, as the command layer runs it after
  // its own preparation, with the controller item and the keys.
  Shown runKeys(const std::vector<uint16_t> &keys, uint32_t mode = OUTPUT_MODE_JSON) {
    resetAll();
    Shown shown;
    test_support::TestController controller;
    // The failure rows show this index as their "Ctrl" member, which is why the expected rows in
    // these tests say 0.
    if (controller.get()->getControllerId() != nullptr) controller.get()->getControllerId()->setIndex(0);
    QenSasHwrCpController cp(controller.get(), nullptr);
    currentRaidManager = RaidManager::getInstance(controller.get());
    currentCpController = &cp;
    // As the command layer does before the processor runs.
    EXPECT_EQ(0u, currentRaidManager->initialize());
    // The terms are switched on again for each run, after the reset at the top and before the
    // processor is made. Both the flag and the personality are set here for the run.
    if (altTerms) {
      altTerminology = true;
      Resource::getInstance()->setPersonality(3);
    }
    setOutputMode(mode);
    CtPrint::getInstance()->setMode(CTPRINT_CONSOLE);
    CmdObject command;
    // The value "0" picks the controller, while the keys below are added with empty values. The
    // order of the keys matters, since the rows come out in the order the keys were given.
    command.addOption(TOKEN_OBJ_CONTROLLER, "0");
    for (uint16_t key : keys) command.addOption(key, "");
    SwCtPrCp processor(CP_KIND_QEN_SAS_HWR);
    // Capturing starts only here, so that anything printed during the preparation stays out of the
    // text that is parsed as one JSON document.
    testing::internal::CaptureStdout();
    shown.result = processor.process(&cp, &command);
    // Output still held in the C library's buffer would miss the capture, or show up in a later
    // one, so it is flushed before the capture is closed.
    fflush(stdout);
    shown.printed = testing::internal::GetCapturedStdout();
    json::Object holder;
    // The lists are read from the processor after it ran, not from the printed text. A code of -1
    // is therefore still -1 here, although the printed document shows 255.
    holder["details"] = processor.detailList();
    holder["response"] = processor.responseObject();
    const nlohmann::json model = command_test::toJson(holder);
    shown.details = model["details"];
    shown.response = model["response"];
    // The check keeps the lookup from adding a null member to the response, since operator[] on a
    // non-const JSON object creates what it does not find. Tests ask the response which members it
    // contains.
    if (shown.response.contains("Controller Properties")) {
      shown.properties = shown.response["Controller Properties"];
    }
    if (mode == OUTPUT_MODE_JSON) {
      // With exceptions turned off, text that is no JSON gives a discarded value. The test then
      // fails with the printed text in its message instead of ending in an exception.
      nlohmann::json document = nlohmann::json::parse(shown.printed, nullptr, false);
      EXPECT_FALSE(document.is_discarded()) << shown.printed;
      if (!document.is_discarded()) shown.printedDocument = document["Controllers"][0];
    }
    // The output mode outlives this call, so a JSON run must not leave it set for what the test
    // does next.
    setOutputMode(OUTPUT_MODE_TEXT);
    return shown;
  }

  // Stays as set for the later runs of the same test, so one assignment covers them all.
  // GoogleTest builds a new fixture object for each test, which brings it back to false.
  bool altTerms = false;  // the processor runs under the OEM terms
};

// Every keyword of the table, on the built-in machine and on one whose capability words are
// all 0: the labels of the rows shown and of the rows refused or failed.
struct KeywordCase {
  uint16_t key;
  // The labels expected under "Controller Properties" on the built-in machine, in order.
  Labels shown;
  // The labels expected under "Detailed Status" on the built-in machine. A list that is not empty
  // also means that the command must fail.
  Labels failed;
  // When true, the two lists below are not looked at and the built-in expectations serve for the
  // cleared machine as well.
  bool sameWhenCleared;
  Labels clearedShown;
  Labels clearedFailed;
};

// For keywords that do not depend on the capability words. This covers both those that show their
// rows on each machine and those refused on each, such as the personality, which has only a failed
// row.
KeywordCase same(uint16_t key, Labels shown, Labels failed = {}) {
  return KeywordCase{key, shown, failed, true, {}, {}};
}
// For keywords that work on the built-in machine but change without the capability bits. The
// failed list of the built-in machine is fixed as empty, so a keyword that fails there needs the
// other helper. "pi" shows that a gate may close for one row only: "PI Import" is still shown
// while "PI Support" is refused.
KeywordCase gated(uint16_t key, Labels shown, Labels clearedShown, Labels clearedFailed) {
  return KeywordCase{key, shown, {}, false, clearedShown, clearedFailed};
}

// The order is the order of the rows. The test of the named commands appends this list after two
// other labels and compares the whole.
const Labels kBios = {"Basic Input/Output System (BIOS)", "Auto Boot Select(ABS)",
                      "BIOS Boot Mode", "Device Exposure"};
// Positions in this list are used elsewhere: index 1 is the delay, index 2 the start time that
// disappears when the check is disabled, and index 5 the count of completed drives. A change of
// order must be carried into those tests.
const Labels kCc = {"CC Operation Mode",       "CC Execution Delay",        "CC Next Starttime",
                    "CC Current State",        "CC Number of iterations",   "CC Number of VD completed",
                    "CC Excluded VDs"};
// Index 5, "PR Current State", is read by position in the test of the state line.
const Labels kPr = {"PR Mode",          "PR Execution Delay", "PR iterations completed",
                    "PR Next Start time", "PR on SSD",        "PR Current State",
                    "PR Excluded VDs",  "PR MaxConcurrentPd"};
// Two rows for each tuned mode, mode 0 first. The fixture with a single set yields only the first
// two.
const Labels kPerfValues = {"Perf Tuned Mode: 0, Max Flush lines",
                            "Perf Tuned Mode: 0, Max PD I/O Latency(ms)",
                            "Perf Tuned Mode: 1, Max Flush lines",
                            "Perf Tuned Mode: 1, Max PD I/O Latency(ms)"};

// On the built-in machine the keyword gives these eight rows. On the cleared machine it is refused
// as a whole, with one row labelled "GW".
const Labels kGw = {"SpnDwnUncDrv", "SpnDwnHS", "SpnDwnTm", "SpnDwnCfgDrv",
                    "DefaultLdPSPolicy", "DsblPwStt", "SpnUpEncDly", "spinUpEncDrvCnt"};
// The command ends at once: it fails with no row.
const char kEnds[] = "<ends>";

// One entry for each keyword of the show command. The table test compares the number of entries
// with the number of distinct keys in the product's table, so a keyword added there fails the test
// until it gets an entry here. An entry given twice would spoil that count.
const std::vector<KeywordCase> &keywordCases() {
  static const std::vector<KeywordCase> cases = {
      same(TOKEN_ABORTCCONERROR, {"AbortCCOnError"}),
      same(TOKEN_ACTIVITYFORLOCATE, {"Use Disk Activity For Locate"}),
      same(TOKEN_CTRL_ALARM, {"Alarm"}),
      same(TOKEN_AUTOCONFIG, {"AutoConfig"}),
      same(TOKEN_AUTOPDCACHE, {"AutoPDCache"}),
      same(TOKEN_AUTOREBUILD, {"AutoRebuild"}),
      same(TOKEN_AUTOBACKPLANE, {"BackPlaneState", "Expose Backplane"}),
      same(TOKEN_BADBLOCKS, {"Bad Block Count"}),
      same(TOKEN_BATTERYWARNING, {"BatteryWarning"}),
      same(TOKEN_BGIRATE, {"BGI Rate"}),
      same(TOKEN_BIOS, kBios),
      same(TOKEN_BOOTDRIVE, {"BootDrive"}),
      same(TOKEN_ALLOWBOOTWITHPINNEDCACHE, {"Boot With Pinned Cache"}),
      same(TOKEN_CACHEBYPASS, {"Cache By Pass"}),
      same(TOKEN_CACHEFLUSH, {"Cache Flush"}),
      same(TOKEN_CACHEFLUSH_INTERVAL, {"Cache Flush Interval"}),
      same(TOKEN_CC, kCc),
      same(TOKEN_CCRATE, {"CC Rate"}),
      same(TOKEN_MCOERCIONMODE, {"Coercion Mode"}),
      gated(TOKEN_CONFIGAUTOBALANCE, {"CONFIGAUTOBALANCE"}, {}, {"CONFIGAUTOBALANCE"}),
      same(TOKEN_COPYBACK, {"Copy Back", "SSDSMARTerEnabled", "SMARTerEnabled"}),
      same(TOKEN_FIRMWAREDEVICEORDER, {}, {"Firmware based device ordering"}),
      same(TOKEN_DIRECTPDMAPPING, {"Directpdmapping"}),
      same(TOKEN_DPM, {"DPMENABLE"}),
      gated(TOKEN_DRIVEACTIVITY_LED, {"Drive Activity LED"}, {}, {"Drive Activity LED"}),
      same(TOKEN_ECCBUCKETLEAKRATE, {"EccBucketLeakRate"}),
      same(TOKEN_ECCBUCKETSIZE, {"EccBucketSize"}),
      gated(TOKEN_ENBL_GHSP, {"EmergencySmarter", "EmergencyGHS", "EmergencyUG"}, {},
            {"EmergencySmarter"}),
      same(TOKEN_SMARTERROR, {"failPdOnSmartError"}),
      gated(TOKEN_ENABLEFLUSHWRITEVERIFY, {"Flush Write Verify"}, {}, {"Flush Write Verify"}),
      same(TOKEN_FOREIGNAUTOIMPORT, {"ForeignAutoImport"}),
      gated(TOKEN_GW, kGw, {}, {"GW"}),
      gated(TOKEN_HDDTHERMALPOLLINT, {"HDD ThermalPollInterval"}, {}, {"HDD ThermalPollInterval"}),
      gated(TOKEN_IMMEDIATE_IO, {"Immediate IO"}, {}, {"Immediate IO"}),
      same(TOKEN_CTRL_IOV, {"IOV support Reset NowEx"}),
      gated(TOKEN_JBOD, {"JBOD"}, {}, {"JBOD"}),
      gated(TOKEN_JBODWRITECACHE, {"JBOD Write Cache"}, {}, {"JBOD Write Cache"}),
      gated(TOKEN_KEYID, {"KeyID"}, {}, {"KeyID"}),
      gated(TOKEN_LARGEIOSUPPORT, {"Large IO Support"}, {}, {"Large IO Support"}),
      gated(TOKEN_LARGEQDEPTH, {"Large Queue Depth"}, {}, {"Large Queue Depth"}),
      same(TOKEN_LDRESTRICT, {}, {"LDLimit"}),
      gated(TOKEN_LIMIT_SATA_3G, {"LimitMaxRateSATAto3G"}, {}, {"LimitMaxRateSATAto3G"}),
      // Members of the response, no rows; without lane configuration the command ends.
      gated(TOKEN_LINK_INFO, {}, {}, {kEnds}),
      same(TOKEN_LOADBALANCE, {"Load Balance"}),
      same(TOKEN_MAINTAINPDFAILHISTORY, {"maintainPdFailHistory"}),
      gated(TOKEN_MAINTENANCE, {"Maintenance mode Support"}, {}, {"Maintenance mode Support"}),
      same(TOKEN_MNCQ, {"NCQ"}),
      same(TOKEN_OCR, {"Online Controller Reset"}),
      same(TOKEN_PATROLREAD, kPr),
      same(TOKEN_PCI, {"Bus Number", "Device Number", "Function Number"}),
      gated(TOKEN_PDFAILEVENT_OPT,
            {"Drive Detection Type", "Drive Corrective Action", "Drive Error Threshold"}, {},
            {"Drive Failure Event Options"}),
      gated(TOKEN_PERFMODE, {"Perf Mode"}, {}, {"Perf Mode"}),
      gated(TOKEN_PERFMODEVALUES, kPerfValues, {}, {"Perf Mode Values"}),
      same(TOKEN_PERSONALITY, {}, {"Current Personality"}),
      gated(TOKEN_PI, {"PI Support", "PI Import"}, {"PI Import"}, {"PI Support"}),
      same(TOKEN_POWER_MONITORING, {"<Controller>"}),
      same(TOKEN_PRCORRECTCONFGUREDAREAS, {"PR Correct UnConfigured Areas"}),
      same(TOKEN_PATROLREADRATE, {"Patrol Read Rate"}),
      same(TOKEN_REBUILDRATE, {"Rebuildrate"}),
      same(TOKEN_RECONRATE, {"ReconRate"}),
      same(TOKEN_RESTOREHOTSPAREONINSERTION, {"restoreHot SpareOnInsertion"}),
      same(TOKEN_SBR, {}),
      gated(TOKEN_SESMONITORING, {"SesMonitoring"}, {}, {"SesMonitoring"}),
      same(TOKEN_SESMULTIPATHCFG, {}, {"SesMultiPathCfg"}),
      same(TOKEN_SGPIOFORCE, {"SGPIOFORCE"}),
      same(TOKEN_SMARTPOLLINTERVAL, {"SmartPollInterval"}),
      same(TOKEN_SPINUPDELAY, {"Spin Up Delay"}),
      same(TOKEN_SPINUPDRVCNT, {"Spin Up Drive Count"}),
      gated(TOKEN_SSDTHERMALPOLLINT, {"SSD ThermalPollInterval"}, {}, {"SSD ThermalPollInterval"}),
      same(TOKEN_TIME, {"Time"}),
      gated(TOKEN_UNMAP, {"Scsi Unmap Support"}, {}, {"Scsi Unmap Support"}),
      same(TOKEN_USEFDEONLYENCRYPT, {"Use FDE Only Encrypt"}),
      same(TOKEN_WBSUPPORT, {"WBSUPPORT"}),
  };
  return cases;
}

}  // namespace

TEST(PropertyShowCreate, ServesOnlyTheFirmwareFrameControllers) {
  command_test::expectRaidProcessor<SwCtPrCp>(TOKEN_CPID_CTRL_INFO);
}

// The same value text lands in different members: with status 0 it is the "Value", with any other
// status it becomes the "ErrMsg" and "Value" is "-". The code is shown as a signed number, so
// 0xFFFFFFFF reads -1.
TEST(PropertyRow, TheStatusChoosesTheForm) {
  struct Case {
    uint32_t status;
    nlohmann::json row;
  };
  const Case cases[] = {
      {0, {{"Ctrl_Prop", "NCQ"}, {"Value", "ON"}}},
      {12,
       {{"Ctrl", 3}, {"Status", "Failed"}, {"Ctrl_Prop", "NCQ"}, {"Value", "-"},
        {"ErrMsg", "ON"}, {"ErrCd", 12}}},
      {0xFFFFFFFFu,
       {{"Ctrl", 3}, {"Status", "Failed"}, {"Ctrl_Prop", "NCQ"}, {"Value", "-"},
        {"ErrMsg", "ON"}, {"ErrCd", -1}}},
  };
  for (const Case &c : cases) {
    json::Object row;
    SwCtPrCp::buildPropertyRow(3, c.status, "NCQ", "ON", row);
    // This comparison cannot see the order of the members, since nlohmann::json keeps them sorted.
    // The walk over the row below checks the order separately.
    EXPECT_EQ(c.row, command_test::toJson(row)) << c.status;
    // The members stand in the order of the form.
    std::vector<std::string> order;
    for (json::Object::const_iterator it = row.begin(); it != row.end(); ++it) {
      order.push_back(it->name);
    }
    const std::vector<std::string> expected =
        c.status == 0 ? std::vector<std::string>{"Ctrl_Prop", "Value"}
                      : std::vector<std::string>{"Ctrl", "Status", "Ctrl_Prop", "Value", "ErrMsg",
                                                 "ErrCd"};
    EXPECT_EQ(expected, order) << c.status;
  }
}

TEST(PropertyTable, EveryKeywordHasOneRunOfRows) {
  size_t count = 0;
  const property::Row *rows = property::table(&count);
  // An empty table would make the loop below pass without looking at anything, so the test stops
  // here.
  ASSERT_GT(count, 0u);
  // The rows of one key stand together, so that the key's step meets them all.
  std::vector<uint16_t> seen;
  for (size_t i = 0; i < count; ++i) {
    // Rows of the set command alone are no keyword of the show command.
    if ((rows[i].flags & property::SET_ONLY) != 0) continue;
    // A row with the key of the row before it belongs to the same run and needs no further look.
    // Only the first row of a run reaches the checks below.
    if (i > 0 && rows[i].key == rows[i - 1].key) continue;
    // A key met again after another key means that its rows are split. With the keys A, A, B, A
    // the last row would fail here, because A is already in the list and the row before it is B's.
    EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), rows[i].key))
        << "key " << rows[i].key << " stands in two places";
    seen.push_back(rows[i].key);
    // The first row of a key must have something to produce it, either a source or a step.
    EXPECT_TRUE(rows[i].source != nullptr || rows[i].step != nullptr) << rows[i].key;
  }
  EXPECT_EQ(keywordCases().size(), seen.size()) << "every keyword of the table has a case";
  // Keys served elsewhere answer as keys without a step for now.
  size_t none = 0;
  // The key is known to the parser but has no rows in the table. The test of a key without a step
  // relies on this.
  for (uint16_t key : {TOKEN_PCIINFO}) {
    EXPECT_EQ(nullptr, property::rowsOf(key, &none)) << key;
  }
}

// Runs each keyword alone, on two machines and in two output modes, and checks four things that
// must agree: the rows shown, the rows refused, the result and the printed status.
TEST_F(PropertyShow, EveryKeywordOnBothMachinesInBothModes) {
  for (const char *fixture : {"default_machine.json", kNoOperations}) {
    useFixture(fixture);
    const bool cleared = std::string(fixture) == kNoOperations;
    for (const KeywordCase &c : keywordCases()) {
      // The cleared lists count only on the cleared machine and only for a gated keyword. For the
      // unmap keyword that means one shown row on the built-in machine, and on the other no shown
      // row and one refused row.
      const Labels &shownWanted = cleared && !c.sameWhenCleared ? c.clearedShown : c.shown;
      const Labels &failedWanted = cleared && !c.sameWhenCleared ? c.clearedFailed : c.failed;
      for (uint32_t mode : {OUTPUT_MODE_JSON, OUTPUT_MODE_TEXT}) {
        const std::string what = std::string(fixture) + " key " + std::to_string(c.key) +
                                 (mode == OUTPUT_MODE_JSON ? " J" : " text");
        Shown s = runKeys({c.key}, mode);
        EXPECT_EQ(shownWanted, labelsOf(s.properties)) << what;
        // A command that worked keeps its detail rows to itself.
        const bool ends = failedWanted == Labels{kEnds};
        // The detail rows are compared only for a failed command. For one that worked, both sides
        // are empty whatever rows the processor holds.
        EXPECT_EQ(ends ? Labels{} : failedWanted, s.result != 0 ? labelsOf(s.details) : Labels{})
            << what;
        // A keyword is expected to fail exactly when its failed list holds something, and the
        // marker counts as something.
        const bool failed = !failedWanted.empty();
        EXPECT_EQ(failed, s.result != 0) << what << " result " << s.result;
        if (mode == OUTPUT_MODE_JSON) {
          EXPECT_EQ(failed ? "Failure" : "Success", s.printedDocument["Command Status"]["Status"])
              << what;
        } else {
          EXPECT_NE(std::string::npos,
                    s.printed.find(failed ? "Status = Failure" : "Status = Success"))
              << what;
        }
      }
    }
  }
}

// Whole rows are compared, so a refusal must have the right form as well as the right text. Four
// of the five have the short form with the reason as "Value", and only the key id has the long
// one.
TEST_F(PropertyShow, RefusalsCarryTheStatusTheirGateNames) {
  useFixture(kNoOperations);
  struct Case {
    uint16_t key;
    nlohmann::json row;
  };
  // Without a request the status word (0) decides the short form; drive security names -1.
  const Case cases[] = {
      {TOKEN_UNMAP,
       {{"Ctrl_Prop", "Scsi Unmap Support"},
        {"Value", "Controller does not support enable/disable Scsi Unmap"}}},
      {TOKEN_JBOD, {{"Ctrl_Prop", "JBOD"}, {"Value", "Controller does not support JBOD"}}},
      {TOKEN_PI, {{"Ctrl_Prop", "PI Support"}, {"Value", "Controller does not support Data Protection"}}},
      {TOKEN_PDFAILEVENT_OPT,
       {{"Ctrl_Prop", "Drive Failure Event Options"},
        {"Value", "Controller does not support Drive Failure Event Options"}}},
      {TOKEN_KEYID,
       {{"Ctrl", 0}, {"Status", "Failed"}, {"Ctrl_Prop", "KeyID"}, {"Value", "-"},
        {"ErrMsg", "Security is disabled."}, {"ErrCd", -1}}},
  };
  for (const Case &c : cases) {
    Shown s = runKeys({c.key});
    // The count is asserted first, because the next line reads the first row.
    ASSERT_EQ(1u, s.details.size()) << c.key;
    EXPECT_EQ(c.row, s.details[0]) << c.key;
  }
  // The printed document shows a negative code as 255, as every document does.
  Shown keyId = runKeys({TOKEN_KEYID});
  EXPECT_EQ(255, keyId.printedDocument["Command Status"]["Detailed Status"][0]["ErrCd"]);
}

TEST_F(PropertyShow, ANamedRefusalKeepsTheReadsStatus) {
  // The read comes before the gate: its failure shows in the refusal row.
  failOpcode(VX_DCMD_CTRL_GET_PROPERTIES, 12);
  // The keyword is refused on the built-in machine even when the read works. With the failed read
  // the refusal text stays the same, but the row takes the long form and the code 12.
  Shown s = runKeys({TOKEN_SESMULTIPATHCFG});
  ASSERT_EQ(1u, s.details.size());
  // The blank at the end belongs to the message.
  EXPECT_EQ("SesMultipathConfig Not Supported ", s.details[0]["ErrMsg"]);
  EXPECT_EQ(12, s.details[0]["ErrCd"]);
}

// A failing source per keyword: its failure row, and the rows of the keyword that still come.
TEST_F(PropertyShow, AFailingSourceGivesItsRowAndTheRowsAfterItFollow) {
  struct Case {
    uint16_t key;
    uint32_t opcode;
    uint32_t after;  // matching requests that pass first
    const char *label;
    // Compared as a whole, so odd spellings and double blanks in the messages are part of the
    // expectation.
    const char *message;
    // The rows that still reach "Controller Properties" in spite of the failure. An empty list
    // means that nothing else of the keyword is shown.
    Labels shown;
    // The default equals the status that the fault injects below. Only an entry whose source
    // replaces the status names its own code.
    int code = 12;  // the row's code
  };
  const uint32_t kProps = VX_DCMD_CTRL_GET_PROPERTIES;
  const Case cases[] = {
      {TOKEN_ABORTCCONERROR, kProps, 0, "AbortCCOnError", "getAbortCCOnError failed", {}},
      {TOKEN_ACTIVITYFORLOCATE, kProps, 0, "Use Disk Activity For Locate",
       "isDiskActivityUsedForLocate failed", {}},
      {TOKEN_CTRL_ALARM, VX_DCMD_CTRL_ALARM_GET, 0, "Alarm", "getalarmState failed", {}},
      // The supported settings are read first; their failure is not looked at.
      {TOKEN_AUTOCONFIG, VX_DCMD_CFG_AUTO_CONFIG_PARAMS, 1, "AutoConfig",
       "getautoPDcache failed", {}},
      {TOKEN_AUTOPDCACHE, VX_DCMD_CFG_AUTO_CONFIG_PARAMS, 1, "AutoPDCache",
       "getautoPDcache failed", {}},
      {TOKEN_AUTOREBUILD, kProps, 0, "AutoRebuild", "getautoRbldState failed", {}},
      {TOKEN_AUTOBACKPLANE, kProps, 0, "BackPlaneState", "getautoDetectBackPlaneState failed",
       {"Expose Backplane"}},
      {TOKEN_BADBLOCKS, VX_DCMD_CTRL_FLASH_ERASE, 0, "Bad Block Count", "BadBlockCount failed", {}},
      {TOKEN_BATTERYWARNING, kProps, 0, "BatteryWarning", "getBatteryWarningState failed", {}},
      {TOKEN_BGIRATE, kProps, 0, "BGI Rate", "getbgiRate failed", {}},
      {TOKEN_BIOS, VX_DCMD_CTRL_BIOS_DATA_GET, 0, "Basic Input/Output System (BIOS)", "Bios failed",
       {"Auto Boot Select(ABS)", "BIOS Boot Mode", "Device Exposure"}},
      {TOKEN_ALLOWBOOTWITHPINNEDCACHE, kProps, 0, "Boot With Pinned Cache",
       "getBootWithPinnedCacheState failed", {}},
      {TOKEN_CACHEBYPASS, kProps, 0, "Cache By Pass", "getCacheBypassState failed", {}},
      {TOKEN_CACHEFLUSH, kProps, 0, "Cache Flush", "getCacheBypassState failed", {}},
      {TOKEN_CACHEFLUSH_INTERVAL, kProps, 0, "Cache Flush Interval",
       "getcacheFlushInterval failed", {}},
      // The mode stays unknown, so the start time is still shown.
      {TOKEN_CC, VX_DCMD_CTRL_CC_SCHED_PROPERTIES_GET, 0, "CC Operation Mode",
       "getCcSchedMode failed",
       {"CC Execution Delay", "CC Next Starttime", "CC Current State", "CC Number of iterations",
        "CC Number of VD completed", "CC Excluded VDs"}},
      {TOKEN_CCRATE, kProps, 0, "CC Rate", "getccRate failed", {}},
      {TOKEN_MCOERCIONMODE, kProps, 0, "Coercion Mode", "getcoercionMode failed", {}},
      {TOKEN_CONFIGAUTOBALANCE, kProps, 0, "CONFIGAUTOBALANCE", "getConfigAutoBalance  failed", {}},
      // The first read ends the keyword.
      {TOKEN_COPYBACK, kProps, 0, "Copy Back", "getCopyBackState failed", {}},
      {TOKEN_DIRECTPDMAPPING, VX_DCMD_CTRL_MFC_DEFAULTS_GET, 0, "Directpdmapping",
       "Failed to get data on Controller", {}},
      {TOKEN_DPM, VX_DCMD_DPM_GET_CONFIG, 0, "DPMENABLE", "device does not exist", {}},
      {TOKEN_DRIVEACTIVITY_LED, kProps, 0, "Drive Activity LED", "getDriveActivityLED failed", {}},
      {TOKEN_ECCBUCKETLEAKRATE, kProps, 0, "EccBucketLeakRate", "getEccBucketLeakRate failed", {}},
      {TOKEN_ECCBUCKETSIZE, kProps, 0, "EccBucketSize", "getEccBucketSize failed", {}},
      {TOKEN_ENBL_GHSP, kProps, 0, "EmergencySmarter", "getUseEmergencySparesForSMARTer failed",
       {"EmergencyGHS", "EmergencyUG"}},
      {TOKEN_SMARTERROR, kProps, 0, "failPdOnSmartError", "failPdOnSmartError failed", {}},
      {TOKEN_ENABLEFLUSHWRITEVERIFY, kProps, 0, "Flush Write Verify", "get FlushWriteVerify failed",
       {}},
      {TOKEN_FOREIGNAUTOIMPORT, kProps, 0, "ForeignAutoImport",
       "getAutoEnhancedImportState failed", {}},
      {TOKEN_HDDTHERMALPOLLINT, kProps, 0, "HDD ThermalPollInterval",
       "getHDDThermalPollInterval failed", {}},
      {TOKEN_IMMEDIATE_IO, kProps, 0, "Immediate IO", "getImmediateIO failed", {}},
      {TOKEN_CTRL_IOV, VX_DCMD_CTRL_IOV_PRIVATE_INFO_GET, 0, "IOV support Reset NowEx",
       "getIOVPrivateInfo failed", {}},
      {TOKEN_JBOD, kProps, 0, "JBOD", "getJBODState failed", {}},
      {TOKEN_JBODWRITECACHE, kProps, 0, "JBOD Write Cache", "getJbodWriteCache failed", {}},
      {TOKEN_KEYID, VX_DCMD_CTRL_LOCK_KEY_KEYID_GET, 0, "KeyID", "device does not exist", {}},
      {TOKEN_LARGEIOSUPPORT, kProps, 0, "Large IO Support", "getLargeIoSupport failed", {}},
      {TOKEN_LARGEQDEPTH, kProps, 0, "Large Queue Depth", "getLargeQDepth failed", {}},
      {TOKEN_LIMIT_SATA_3G, kProps, 0, "LimitMaxRateSATAto3G", "get LimitMaxRateSATAto3G failed",
       {}},
      {TOKEN_LOADBALANCE, kProps, 0, "Load Balance", "getLoadBalanceState failed", {}},
      {TOKEN_MAINTAINPDFAILHISTORY, kProps, 0, "maintainPdFailHistory",
       "getMaintPDFailHistState failed", {}},
      {TOKEN_MNCQ, kProps, 0, "NCQ", "getNCQState failed", {}},
      {TOKEN_OCR, kProps, 0, "Online Controller Reset", "getOnlineCtrlResetState failed", {}},
      // The third read of the patrol-read properties is the start time's.
      {TOKEN_PATROLREAD, VX_DCMD_CTRL_PR_GET_PROPERTIES, 2, "PR Next Start time",
       "getPatrolReadSchedStartTime failed",
       {"PR Mode", "PR Execution Delay", "PR iterations completed", "PR on SSD",
        "PR Current State", "PR Excluded VDs", "PR MaxConcurrentPd"}},
      {TOKEN_PATROLREAD, VX_DCMD_CTRL_PR_GET_PROPERTIES, 4, "PR Excluded VDs",
       "getPRproperties failed",
       {"PR Mode", "PR Execution Delay", "PR iterations completed", "PR Next Start time",
        "PR on SSD", "PR Current State", "PR MaxConcurrentPd"}},
      // The driver's detection data answers any failure as 255.
      {TOKEN_PCI, VX_DRIVER_CTRL_INFO_GET, 0, "", "getpciinfo failed", {}, 255},
      {TOKEN_PDFAILEVENT_OPT, kProps, 0, "Drive Failure Event Options",
       "getPDDgdDetectionType failed", {"Drive Corrective Action", "Drive Error Threshold"}},
      {TOKEN_PI, kProps, 0, "PI Support", "getPreventEnablePI failed", {"PI Import"}},
      {TOKEN_POWER_MONITORING, VX_DCMD_CTRL_POWER_MONITOR_GET, 0, "PowerMonitoring",
       "Failed to get power information on Controller", {}},
      {TOKEN_PRCORRECTCONFGUREDAREAS, kProps, 0, "PR Correct UnConfigured Areas",
       "getPrCorrectUncfgdAreas failed", {}},
      {TOKEN_PATROLREADRATE, kProps, 0, "Patrol Read Rate", "Failed to get Patrol Read Rate", {}},
      {TOKEN_REBUILDRATE, kProps, 0, "Rebuildrate", "getRebuildRate failed", {}},
      {TOKEN_RECONRATE, kProps, 0, "ReconRate", "getReconRate failed", {}},
      {TOKEN_RESTOREHOTSPAREONINSERTION, kProps, 0, "restoreHot SpareOnInsertion",
       "getRestoreHotSpareOnInsertState failed", {}},
      {TOKEN_SBR, VX_DCMD_CTRL_GG_EEPROM_GET, 0, "SBR", "Failed to get data on Controller", {}},
      {TOKEN_SESMONITORING, kProps, 0, "SesMonitoring", "getDisableSESMonitoring failed", {}},
      {TOKEN_SGPIOFORCE, kProps, 0, "SGPIOFORCE", "SGPIOFORCE failed", {}},
      {TOKEN_SMARTPOLLINTERVAL, kProps, 0, "SmartPollInterval", "getpredFailPollInterval failed",
       {}},
      {TOKEN_SPINUPDELAY, kProps, 0, "Spin Up Delay", "getspinupDelay failed", {}},
      {TOKEN_SPINUPDRVCNT, kProps, 0, "Spin Up Drive Count", "getSpinupDriveCount failed", {}},
      {TOKEN_SSDTHERMALPOLLINT, kProps, 0, "SSD ThermalPollInterval",
       "getSSDThermalPollInterval failed", {}},
      {TOKEN_TIME, VX_DCMD_CTRL_TIME_GET, 0, "Time", "CTRL_TIME_GET failed", {}},
      // The firmware's description of the status, where it has one.
      {TOKEN_UNMAP, kProps, 0, "Scsi Unmap Support", "device does not exist", {}},
      {TOKEN_USEFDEONLYENCRYPT, kProps, 0, "Use FDE Only Encrypt", "getUseFDEOnlyEncrypt failed",
       {}},
      {TOKEN_WBSUPPORT, VX_DCMD_BBU_GET_STATUS, 0, "WBSUPPORT", "device does not exist", {}},
  };
  for (const Case &c : cases) {
    // The faults are part of the machine's state, so this must come before the new fault is
    // planted, or it would be wiped out. It also removes what the case before may have left.
    machine.setState(emu::defaultMachine());
    // The fault is in place before the run starts, so the requests of the whole run count against
    // it. That is why some cases let one or more requests pass first.
    failOpcode(c.opcode, 12, c.after);
    const std::string what = std::to_string(c.key) + " " + c.label;
    Shown s = runKeys({c.key});
    // Exactly one row may fail, even for keywords that read several sources.
    ASSERT_EQ(1u, s.details.size()) << what << " " << s.details.dump();
    EXPECT_EQ(c.label, s.details[0]["Ctrl_Prop"]) << what;
    EXPECT_EQ(c.message, s.details[0]["ErrMsg"]) << what;
    EXPECT_EQ(c.code, s.details[0]["ErrCd"]) << what;
    EXPECT_EQ(c.shown, labelsOf(s.properties)) << what;
    EXPECT_NE(0, s.result) << what;
    // A fault that was never reached would stay in the list. This catches a wrong opcode, or an
    // "after" larger than the number of requests the keyword makes.
    EXPECT_TRUE(machine.state()["faults"].empty()) << what << ": the fault was not met";
  }
}

TEST_F(PropertyShow, ARowWithoutItsReadKeepsTheStatusWord) {
  // The boot drive's rows carry the status of the boot virtual drive's read: a failed read
  // names no boot device, in the failed form, among the values.
  failOpcode(VX_DCMD_CTRL_BIOS_DATA_GET, 12);
  Shown s = runKeys({TOKEN_BOOTDRIVE});
  // The failed row stands among the properties and not in the detailed status, unlike the failures
  // of the other keywords tested above.
  EXPECT_TRUE(s.details.empty());
  ASSERT_EQ(1u, s.properties.size());
  // The same words are an ordinary "Value" when the read works and no device is set. Status 12
  // moves them to "ErrMsg", as the row builder does for any status other than 0.
  EXPECT_EQ("No Boot Drive", s.properties[0]["ErrMsg"]);
  EXPECT_EQ(12, s.properties[0]["ErrCd"]);
}

TEST_F(PropertyShow, AKeyWithoutStepIsTheOneFailureAndTheNextStepStillRuns) {
  const uint16_t kNoStep = TOKEN_PCIINFO;
  // The counters must start from zero, as the test counts the requests of this one run.
  emu::resetEmulatorStats();
  Shown s = runKeys({kNoStep, TOKEN_REBUILDRATE});
  // The first key fails the command with -1, and the success of the key after it does not change
  // that.
  EXPECT_EQ(-1, s.result);
  EXPECT_EQ("Failure", s.printedDocument["Command Status"]["Status"]);
  EXPECT_EQ("Un-supported command", s.printedDocument["Command Status"]["Description"]);
  EXPECT_FALSE(s.printedDocument["Command Status"].contains("Detailed Status"));
  // The rate's row exists in the model, as the last check shows, but the printed document leaves
  // the response out.
  EXPECT_FALSE(s.printedDocument.contains("Response Data"));
  // The first and the last place of the text are the same only if it stands there once.
  EXPECT_EQ(s.printed.find("Command Status"), s.printed.rfind("Command Status")) << "one document";
  // The rate's step asked the controller properties.
  EXPECT_EQ(1u, emu::emulatorStats().byOpcode[VX_DCMD_CTRL_GET_PROPERTIES]);
  EXPECT_EQ((Labels{"Rebuildrate"}), labelsOf(s.properties));
}

TEST_F(PropertyShow, OemTermsChangeLabelsAndAddTheLegend) {
  altTerms = true;
  // The rows of the three keys follow one another: one for the rate, one for the hot spare, then
  // those of the consistency check from index 2 on. Its completed count has index 5 in its own
  // list, so it is found at 2 + 5 = 7.
  Shown s = runKeys({TOKEN_RECONRATE, TOKEN_RESTOREHOTSPAREONINSERTION, TOKEN_CC});
  EXPECT_EQ("TransRate", s.properties[0]["Ctrl_Prop"]);
  EXPECT_EQ("restoreSpareOnInsertion", s.properties[1]["Ctrl_Prop"]);
  EXPECT_EQ("CC Number of LD completed", s.properties[7]["Ctrl_Prop"]);
  ASSERT_TRUE(s.response.contains("Legacy Message"));
  EXPECT_EQ(VWCliRootCp::getLegend(), s.response["Legacy Message"][0]);

  // The terms are still on for the second run, so the failure message must use the other word too:
  // "getTransRate" in place of "getReconRate".
  failOpcode(VX_DCMD_CTRL_GET_PROPERTIES, 12);
  Shown failed = runKeys({TOKEN_RECONRATE});
  ASSERT_EQ(1u, failed.details.size());
  EXPECT_EQ("getTransRate failed", failed.details[0]["ErrMsg"]);
}

TEST_F(PropertyShow, TheLegendNeedsTheOemTerms) {
  // The patrol read keyword is run under the normal terms, so the response must not carry the
  // legend.
  Shown s = runKeys({TOKEN_PATROLREAD});
  EXPECT_FALSE(s.response.contains("Legacy Message"));
}

TEST_F(PropertyShow, NamedCommandsOnTheBuiltInMachine) {
  // Preset to a failure, so that the check for 0 passes only if the call really stored a success.
  // Tests that expect a failure preset 0 for the same reason.
  int status = -1;
  // Goes through the command line, so the parsing of the keywords and the frame of the document
  // are tested together with the rows.
  nlohmann::json doc = runJson("/c0 show rebuildrate ncq bios", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("Success", doc["Command Status"]["Status"]);
  const nlohmann::json &rows = doc["Response Data"]["Controller Properties"];
  // The rows must follow the order of the keywords on the command line, with the several rows of
  // "bios" kept together at the end.
  Labels expected = {"Rebuildrate", "NCQ"};
  expected.insert(expected.end(), kBios.begin(), kBios.end());
  EXPECT_EQ(expected, labelsOf(rows));
  EXPECT_EQ("30%", rows[0]["Value"]);

  EXPECT_EQ(0, run("/c0 show rebuildrate ncq bios"));
  EXPECT_NE(std::string::npos, printed.find("Controller Properties :")) << printed;
  EXPECT_NE(std::string::npos, printed.find("Rebuildrate")) << printed;
}

TEST_F(PropertyShow, TheControllersKeyIdIsShownPrintableOrBlank) {
  // The id holds an escape character and, after it, the characters that would make a terminal
  // clear its screen. The hex escape in the literal ends before the bracket, as that is no hex
  // digit.
  editController([](nlohmann::json &c) { c["key_id"] = "K\x1b[2J"; });
  EXPECT_EQ(0, run("/c0 show securitykey keyid")) << printed;
  // In text output the control character is replaced by a blank, while the harmless characters
  // after it stay. The terminal then shows "K [2J" and does not act on it.
  EXPECT_EQ(std::string::npos, printed.find('\x1b')) << printed;
  EXPECT_NE(std::string::npos, printed.find("K [2J")) << printed;
  int status = -1;
  const nlohmann::json doc = runJson("/c0 show securitykey keyid", &status);
  // The JSON document keeps the id as it is. A control character is escaped inside a JSON string,
  // and parsing gives the original byte back.
  EXPECT_EQ("K\x1b[2J", doc["Response Data"]["Controller Properties"][0]["Value"]) << doc;
}

TEST_F(PropertyShow, PatrolReadShowsItsStateLineInTextOnly) {
  EXPECT_EQ(0, run("/c0 show pr"));
  // The state is printed twice in text mode, once as this separate line and once as a row. In JSON
  // mode the line must be missing, because text in front of the document would break it.
  const size_t line = printed.find("Current State: Ready\n");
  ASSERT_NE(std::string::npos, line) << printed;
  EXPECT_LT(line, printed.find("CLI Version")) << "the line comes before the response";

  int status = -1;
  nlohmann::json doc = runJson("/c0 show pr", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(std::string::npos, printed.find("Current State:"));
  const nlohmann::json &rows = doc["Response Data"]["Controller Properties"];
  EXPECT_EQ(kPr, labelsOf(rows));
  EXPECT_EQ("Ready", rows[5]["Value"]);
}

TEST_F(PropertyShow, PatrolReadStates) {
  struct Case {
    const char *name;
    // The state number as the controller reports it. The numbers tested here are 0, 3, 255, one
    // without a name, and 2 after the loop.
    uint32_t state;
    bool pausedDrive;
    nlohmann::json row;  // "PR Current State"
  };
  const Case cases[] = {
      {"stopped", 0, false, {{"Ctrl_Prop", "PR Current State"}, {"Value", "Stopped"}}},
      {"paused", 3, false, {{"Ctrl_Prop", "PR Current State"}, {"Value", "Paused"}}},
      {"aborted", 255, false, {{"Ctrl_Prop", "PR Current State"}, {"Value", "Aborted"}}},
      {"unknown", 9, false,
       {{"Ctrl", 0}, {"Status", "Failed"}, {"Ctrl_Prop", "PR Current State"}, {"Value", "-"},
        {"ErrMsg", "Unknown"}, {"ErrCd", -1}}},
      // A drive whose patrol read is paused makes any state from 3 on "Paused".
      {"unknown with a paused drive", 9, true,
       {{"Ctrl_Prop", "PR Current State"}, {"Value", "Paused"}}},
  };
  for (const Case &c : cases) {
    // The fixture is loaded again for each case, since the edit below may remove the paused drive,
    // and a later case needs it back.
    useFixture("prop_pr_paused.json");
    editController([&c](nlohmann::json &ctrl) {
      ctrl["pr_status"]["state"] = c.state;
      // The second drive carries the paused operation in this fixture. Erasing it leaves the
      // controller's own state as the only source of the row.
      if (!c.pausedDrive) ctrl["drives"][1].erase("operations");
    });
    Shown s = runKeys({TOKEN_PATROLREAD});
    const nlohmann::json *row = rowLabelled(s.properties, "PR Current State");
    ASSERT_NE(nullptr, row) << c.name;
    EXPECT_EQ(c.row, *row) << c.name;
    // Even the row in the failed form, for the state without a name, stands among the properties
    // and leaves the result at 0.
    EXPECT_EQ(0, s.result) << c.name << ": the row does not fail the command";
  }
  // The machine is still that of the last case, with its paused drive. State 2 lies below 3, so
  // the drive does not turn the row into "Paused".
  editController([](nlohmann::json &ctrl) {
    ctrl["pr_status"] = {{"num_iterations", 52}, {"state", 2}, {"num_done", 5}};
  });
  Shown active = runKeys({TOKEN_PATROLREAD});
  // The number after the word is "num_done", which was set to 5, and not the 52 iterations.
  EXPECT_EQ("Active 5", (*rowLabelled(active.properties, "PR Current State"))["Value"]);
}

TEST_F(PropertyShow, PatrolReadDelaysAndExclusions) {
  struct Case {
    uint64_t delay;
    const char *delayText;
    std::vector<int> excluded;
    const char *excludedText;
  };
  // The delay is given in seconds and shown in whole hours: 7200 / 3600 gives 2, and 3599 / 3600
  // is cut down to 0. The values 0 and 0xFFFFFFFF are words instead of times. The excluded drives
  // are joined by commas without blanks, and an empty list reads "None".
  const Case cases[] = {{0, "unknown", {}, "None"},
                        {0xFFFFFFFFu, "Continuous", {3}, "3"},
                        {7200, "2 hours", {0, 3, 5}, "0,3,5"},
                        {3599, "0 hours", {}, "None"}};
  for (const Case &c : cases) {
    // Both members are overwritten in each case, so nothing of the case before remains and the
    // fixture need not be loaded again.
    editController([&c](nlohmann::json &ctrl) {
      ctrl["patrol_read"]["exec_freq"] = c.delay;
      ctrl["patrol_read"]["excluded_lds"] = c.excluded;
    });
    Shown s = runKeys({TOKEN_PATROLREAD});
    EXPECT_EQ(c.delayText, (*rowLabelled(s.properties, "PR Execution Delay"))["Value"]) << c.delay;
    EXPECT_EQ(c.excludedText, (*rowLabelled(s.properties, "PR Excluded VDs"))["Value"]) << c.delay;
  }
}

TEST_F(PropertyShow, ConsistencyCheckRows) {
  int status = -1;
  nlohmann::json doc = runJson("/c0 show cc", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ(kCc, labelsOf(doc["Response Data"]["Controller Properties"]));
  // A bare number without a unit, unlike the patrol read delay, which adds "hours".
  EXPECT_EQ("168", doc["Response Data"]["Controller Properties"][1]["Value"]);

  editController([](nlohmann::json &ctrl) {
    // Mode 0 is shown as "Disabled" and takes the start time row away. When the mode cannot be
    // read at all, that row is kept, as the test of the failing sources shows.
    ctrl["cc_schedule"]["mode"] = 0;
    ctrl["cc_schedule"]["exec_freq"] = 0xFFFFFFFFu;
  });
  // The long spelling of the keyword gives the same view as "cc".
  doc = runJson("/c0 show consistencycheck", &status);
  Labels withoutStart = kCc;
  // Removes "CC Next Starttime", the third label, so the remaining rows must keep their order.
  withoutStart.erase(withoutStart.begin() + 2);
  EXPECT_EQ(withoutStart, labelsOf(doc["Response Data"]["Controller Properties"]));
  EXPECT_EQ("Disabled", doc["Response Data"]["Controller Properties"][0]["Value"]);
  EXPECT_EQ("Continuous", doc["Response Data"]["Controller Properties"][1]["Value"]);
}

TEST_F(PropertyShow, WriteBackSupport) {
  struct Case {
    const char *fixture;
    const char *reason;
  };
  // One machine for each kind of obstacle: no battery, a battery that is learning, and a virtual
  // drive under reconstruction.
  const Case cases[] = {
      {"prop_no_battery_module.json", "No battery present."},
      {"prop_battery_learning.json", "Learn cycle is active currently."},
      {"prop_vd_recon.json", "Reconstruction is in progress."},
  };
  for (const Case &c : cases) {
    useFixture(c.fixture);
    Shown s = runKeys({TOKEN_WBSUPPORT});
    EXPECT_NE(0, s.result) << c.fixture;
    EXPECT_EQ("Failure", s.printedDocument["Command Status"]["Status"]) << c.fixture;
    // The description only says that write back is impossible. The reason is found in the detail
    // row, so both are checked.
    EXPECT_EQ("Write Back is not possible now", s.printedDocument["Command Status"]["Description"])
        << c.fixture;
    ASSERT_EQ(1u, s.details.size()) << c.fixture;
    EXPECT_EQ("WBSUPPORT", s.details[0]["Ctrl_Prop"]) << c.fixture;
    EXPECT_EQ(c.reason, s.details[0]["ErrMsg"]) << c.fixture;
    // No request failed here, so the code is -1 and not a firmware status.
    EXPECT_EQ(-1, s.details[0]["ErrCd"]) << c.fixture;
  }
}

TEST_F(PropertyShow, WriteBackReasonsFollowTheBatteryBits) {
  struct Case {
    uint32_t type;
    uint32_t fwStatus;
    const char *reason;  // null: possible
  };
  // Some cases combine bits to fix which one wins. 0xC00 is 0x400 together with 0x800, and the
  // capacity message replaces the one about replacement. 0x1020 is 0x20 together with 0x1000, and
  // the added bit lifts the obstacle. With type 0 the status bits do not matter at all, so 0x400
  // still reads as no battery.
  const Case cases[] = {
      {6, 0x400, "Battery needs replacement."},
      {6, 0xC00, "Battery capacity is below the threshold value."},
      {6, 0x20, "Learn cycle is active currently."},
      {6, 0x1020, nullptr},  // a periodic learn request is no learn cycle
      {6, 0x10, "Learn cycle is active currently."},
      {6, 0x2, "Learn cycle is active currently."},
      {2, 0x40, nullptr},  // the generic battery keeps write back while it learns
      {0, 0x400, "No battery present."},
  };
  for (const Case &c : cases) {
    editController([&c](nlohmann::json &ctrl) {
      ctrl["battery"]["type"] = c.type;
      ctrl["battery"]["fw_status"] = c.fwStatus;
    });
    Shown s = runKeys({TOKEN_WBSUPPORT});
    const std::string what = std::to_string(c.type) + "/" + std::to_string(c.fwStatus);
    if (c.reason == nullptr) {
      EXPECT_EQ(0, s.result) << what;
      EXPECT_EQ((Labels{"WBSUPPORT"}), labelsOf(s.properties)) << what;
    } else {
      ASSERT_EQ(1u, s.details.size()) << what;
      EXPECT_EQ(c.reason, s.details[0]["ErrMsg"]) << what;
    }
  }
}

TEST_F(PropertyShow, TheWriteBackReasonStaysBesideOtherFailures) {
  useFixture("prop_no_battery_module.json");
  // Clearing this word takes away the unmap capability, so the second key is refused and there are
  // two failures in one run.
  editController([](nlohmann::json &ctrl) { ctrl["ld_operations"] = 0; });
  Shown s = runKeys({TOKEN_WBSUPPORT, TOKEN_UNMAP});
  // Both rows must be there, in the order of the keys. A later failure must not push out the
  // reason given for write back.
  EXPECT_EQ((Labels{"WBSUPPORT", "Scsi Unmap Support"}), labelsOf(s.details));
}

TEST_F(PropertyShow, RefusedOnTheMachineWithoutOperationBits) {
  useFixture(kNoOperations);
  int status = 0;
  nlohmann::json doc = runJson("/c0 show unmap", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  // The explicit array call is needed because a braced list alone could be read as an object
  // instead of a list with one row. The short form of the row, without a code, is what a refusal
  // with status 0 gives.
  EXPECT_EQ(nlohmann::json::array({{{"Ctrl_Prop", "Scsi Unmap Support"},
                                    {"Value", "Controller does not support enable/disable Scsi Unmap"}}}),
            doc["Command Status"]["Detailed Status"]);
  // The first test guards the second: a response that is missing altogether is as good as one
  // without properties.
  EXPECT_FALSE(doc.contains("Response Data") &&
               doc["Response Data"].contains("Controller Properties"));
  // The text form of the same command must report the failure through its status as well.
  EXPECT_NE(0, run("/c0 show unmap"));
}

TEST_F(PropertyShow, DriveSecurityOff) {
  useFixture("prop_security_disabled.json");
  int status = 0;
  nlohmann::json doc = runJson("/c0 show securitykey keyid", &status);
  EXPECT_NE(0, status);
  // The text and the status are checked in the printed document here. The code, which differs
  // between model and document, is covered by the test of the refusals.
  const nlohmann::json &row = doc["Command Status"]["Detailed Status"][0];
  EXPECT_EQ("Security is disabled.", row["ErrMsg"]);
  EXPECT_EQ("Failed", row["Status"]);
}

TEST_F(PropertyShow, ControllerTimeAndTheGasGaugeTable) {
  EXPECT_EQ(0, run("/c0 show time"));
  // Only the shape of the time is checked, since the value depends on the controller's clock.
  EXPECT_TRUE(std::regex_search(printed, std::regex("Time +[0-9]{4}/[0-9]{2}/[0-9]{2} "
                                                    "[0-9]{2}:[0-9]{2}:[0-9]{2}")))
      << printed;

  EXPECT_EQ(0, run("/c0 show sbr"));
  // Sixteen lines of sixteen bytes, 256 bytes in all, with a blank after each byte, also after the
  // last one of a line. The dump must be the end of the output, followed by one or two line
  // breaks.
  const std::string lines = "(\n([0-9a-f]{2} ){16}){16}\n\n?$";
  // The dump follows the description directly. It is not a property row, which is why the
  // keyword's entry in the case list expects no labels.
  EXPECT_TRUE(std::regex_search(printed, std::regex("Description = SBR\n\n" + lines))) << printed;
  EXPECT_NE(std::string::npos, printed.find("\n0b 30 55 7a ")) << "the built-in table's bytes";

  int status = -1;
  nlohmann::json doc = runJson("/c0 show sbr", &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("SBR", doc["Command Status"]["Description"]);
  const nlohmann::json &dump = doc["Response Data"]["SBR"];
  // Asserted because the last check reads the first line. In JSON each line of the dump is one
  // string of the array.
  ASSERT_EQ(16u, dump.size());
  for (const nlohmann::json &line : dump) {
    EXPECT_TRUE(std::regex_match(line.get<std::string>(), std::regex("([0-9a-f]{2} ){16}")));
  }
  EXPECT_EQ("0b 30 55 7a 9f c4 e9 0e 33 58 7d a2 c7 ec 11 36 ", dump[0]);
}

TEST_F(PropertyShow, TheGasGaugeDumpGoesToTheOutputFile) {
  EXPECT_EQ(0, run("/c0 show sbr logfile=dump.txt"));
  // With a log file named, the dump must not appear on the console as well.
  EXPECT_EQ(std::string::npos, printed.find("0b 30 55 7a")) << printed;
  // The relative name on the command line ends up in the machine's own folder.
  std::ifstream in(machine.folder() + "/dump.txt");
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_NE(std::string::npos, file.str().find("Description = SBR")) << file.str();
  EXPECT_NE(std::string::npos, file.str().find("\n0b 30 55 7a 9f")) << file.str();
}

TEST_F(PropertyShow, BadBlocksAreCountedWhole) {
  useFixture("prop_bad_blocks_wide.json");
  emu::resetEmulatorStats();
  int status = -1;
  nlohmann::json doc = runJson("/c0 show badblocks", &status);
  EXPECT_EQ(0, status);
  // This is 2 to the power of 32, one more than 32 bits can hold. A sum kept in 32 bits would
  // print 0 here.
  EXPECT_EQ("4294967296", doc["Response Data"]["Controller Properties"][0]["Value"]);
  // The count is asked for with the flash erase opcode, so the test makes sure that the single
  // request sent did not erase anything.
  EXPECT_EQ(0u, emu::emulatorStats().flashErases);
  EXPECT_EQ(1u, emu::emulatorStats().byOpcode[VX_DCMD_CTRL_FLASH_ERASE]);
}

TEST_F(PropertyShow, PersonalityAndAutoConfiguration) {
  int status = 0;
  nlohmann::json doc = runJson("/c0 show personality", &status);
  EXPECT_NE(0, status);
  // The built-in machine refuses the keyword, and the reason stands in "Value" because the refusal
  // has the short form.
  EXPECT_EQ("Controller does not support personality",
            doc["Command Status"]["Detailed Status"][0]["Value"]);

  useFixture("prop_personality.json");
  doc = runJson("/c0 show personality", &status);
  EXPECT_EQ(0, status);
  const nlohmann::json &rows = doc["Response Data"]["Controller Properties"];
  // The first three rows describe the personality itself, the others come from the automatic
  // configuration. The order and the blank at the end of the last label are part of the
  // expectation.
  EXPECT_EQ((Labels{"Current Personality", "Requested Personality", "Supported Personalities",
                    "Auto Configure Behavior", "Auto Secure JBOD SED", "Low Latency",
                    "BadBBU Latency", "Error Recovery", "Fail PD on Error", "SMART Mode",
                    "Pinned Cache", "Multipath", "Extended copy", "Multi Init",
                    "Fail Pd On Read MEError", "Discard PinnedCache "}),
            labelsOf(rows));
  // A single personality is printed with a blank after it, while the list of supported ones below
  // has the blank only between its two names.
  EXPECT_EQ("RAID ", rows[0]["Value"]);
  EXPECT_EQ("HBA ", rows[1]["Value"]);
  EXPECT_EQ("HBA eHBA", rows[2]["Value"]);
  EXPECT_EQ("EPD ", rows[3]["Value"]);
  EXPECT_EQ("1", (*rowLabelled(rows, "SMART Mode"))["Value"]);
  EXPECT_EQ("1", (*rowLabelled(rows, "Discard PinnedCache "))["Value"]);

  doc = runJson("/c0 show autoconfig", &status);
  // Many of the same settings appear as in the personality view, but in another order and without
  // some of the rows there, so the two lists cannot be shared.
  EXPECT_EQ((Labels{"AutoConfig", "Auto Secure JBOD SED", "Multipath", "Multi Init",
                    "Low Latency", "BadBBU Latency", "Error Recovery", "Fail PD on Error",
                    "SMART Mode", "Pinned Cache", "Extended copy"}),
            labelsOf(doc["Response Data"]["Controller Properties"]));
  // No blank follows the word here, unlike the behaviour row of the personality view.
  EXPECT_EQ("EPD", doc["Response Data"]["Controller Properties"][0]["Value"]);

  // Without the valid bit of the current options2 only the behaviour row is made.
  editController([](nlohmann::json &ctrl) { ctrl["auto_config"]["auto_cfg_options2"] = 2; });
  doc = runJson("/c0 show autoconfig", &status);
  EXPECT_EQ((Labels{"AutoConfig"}), labelsOf(doc["Response Data"]["Controller Properties"]));
}

TEST_F(PropertyShow, PersonalityEndsQuietlyWithoutTheAutoConfiguration) {
  useFixture("prop_personality.json");
  // The first request for the automatic configuration passes and the second fails. The
  // "autoconfig" keyword answers the same fault with a failure row, while the personality view
  // just stops.
  failOpcode(VX_DCMD_CFG_AUTO_CONFIG_PARAMS, 12, 1);
  Shown s = runKeys({TOKEN_PERSONALITY});
  EXPECT_TRUE(s.details.empty());
  // The three rows made before the failing read are kept.
  EXPECT_EQ((Labels{"Current Personality", "Requested Personality", "Supported Personalities"}),
            labelsOf(s.properties));
  EXPECT_EQ(12, s.result) << "the status word keeps the failure";
}

TEST_F(PropertyShow, BootDrives) {
  struct Case {
    const char *fixture;
    const char *value;  // null: the failure row
  };
  // The boot device may be a virtual drive or a physical one, and the prefix of the value tells
  // which. In the last machine a drive is named but cannot be read, which is a real failure and
  // fails the command.
  const Case cases[] = {
      {"default_machine.json", "VD:0"},
      {"prop_epd_boot.json", "PD:252_6"},
      {"prop_epd_boot_no_drive.json", nullptr},
  };
  for (const Case &c : cases) {
    useFixture(c.fixture);
    Shown s = runKeys({TOKEN_BOOTDRIVE});
    if (c.value != nullptr) {
      ASSERT_EQ(1u, s.properties.size()) << c.fixture;
      EXPECT_EQ(c.value, s.properties[0]["Value"]) << c.fixture;
      EXPECT_EQ(0, s.result) << c.fixture;
    } else {
      ASSERT_EQ(1u, s.details.size()) << c.fixture;
      EXPECT_EQ("Drive get failed", s.details[0]["ErrMsg"]) << c.fixture;
      EXPECT_NE(0, s.result) << c.fixture;
    }
  }
  // Without a boot device.
  useFixture("default_machine.json");
  // 0xFFFF as the target stands for no boot drive. The read itself works, so the words are the
  // "Value" of a normal row.
  editController([](nlohmann::json &ctrl) { ctrl["bios"]["boot_target_id"] = 0xFFFF; });
  Shown none = runKeys({TOKEN_BOOTDRIVE});
  EXPECT_EQ("No Boot Drive", none.properties[0]["Value"]);
}

TEST_F(PropertyShow, PerformanceTuning) {
  struct Case {
    const char *fixture;
    Labels labels;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {"prop_perf_one_set.json",
       {"Perf Tuned Mode: 0, Max Flush lines", "Perf Tuned Mode: 0, Max PD I/O Latency(ms)"},
       {"12", "100"}},
      {"prop_perf_two_sets.json", kPerfValues, {"12", "100", "20", "150"}},
  };
  for (const Case &c : cases) {
    useFixture(c.fixture);
    Shown s = runKeys({TOKEN_PERFMODEVALUES});
    EXPECT_EQ(c.labels, labelsOf(s.properties)) << c.fixture;
    std::vector<std::string> values;
    for (const nlohmann::json &row : s.properties) values.push_back(row["Value"]);
    EXPECT_EQ(c.values, values) << c.fixture;
  }
  // Another OEM: the second value counts orders of ten I/Os.
  editController([](nlohmann::json &ctrl) { ctrl["oem"] = 1; });
  Shown other = runKeys({TOKEN_PERFMODEVALUES, TOKEN_PERFMODE});
  // Only the second row of a set is looked at, as its label and its unit change with the OEM.
  EXPECT_EQ("Perf Tuned Mode: 0, Number Order IOs", other.properties[1]["Ctrl_Prop"]);
  EXPECT_EQ("40", other.properties[1]["Value"]);
  // The first key gives four rows, so the row of the second key has index 4.
  EXPECT_EQ("1 - tuned to provide Least Latency", other.properties[4]["Value"]);
  editController([](nlohmann::json &ctrl) { ctrl["perf_mode"] = 2; });
  Shown unnamed = runKeys({TOKEN_PERFMODE});
  // A mode without a description still gets its row, with an empty value and not a failure.
  EXPECT_EQ("", unnamed.properties[0]["Value"]);
}

TEST_F(PropertyShow, ValueWordsAtTheirEdges) {
  struct Case {
    uint16_t key;
    const char *member;  // of the controller properties, or of "bios"
    bool bios;
    uint64_t value;
    std::string label;
    std::string text;
  };
  // The cases mix normal values with numbers outside the known range, where each keyword has its
  // own answer: a coercion mode of 7 reads like 1, a load balance mode of 2 gives an empty text,
  // and a device exposure of 32 is printed as the number.
  const Case cases[] = {
      {TOKEN_MCOERCIONMODE, "coercion_mode", false, 1, "Coercion Mode", "128MB"},
      {TOKEN_MCOERCIONMODE, "coercion_mode", false, 0, "Coercion Mode", "Disabled"},
      {TOKEN_MCOERCIONMODE, "coercion_mode", false, 7, "Coercion Mode", "128MB"},
      {TOKEN_LOADBALANCE, "load_balance_mode", false, 2, "Load Balance", ""},
      {TOKEN_LOADBALANCE, "load_balance_mode", false, 1, "Load Balance", "OFF"},
      {TOKEN_BIOS, "continue_on_error", true, 7, "BIOS Boot Mode", "Stop on errors"},
      {TOKEN_BIOS, "continue_on_error", true, 3, "BIOS Boot Mode", "Safe mode on errors"},
      {TOKEN_BIOS, "device_exposure", true, 1, "Device Exposure", "Expose All"},
      {TOKEN_BIOS, "device_exposure", true, 32, "Device Exposure", "32"},
      {TOKEN_AUTOREBUILD, "auto_rebuild", false, 1, "AutoRebuild", "OFF"},
      {TOKEN_AUTOREBUILD, "auto_rebuild", false, 2, "AutoRebuild", "ON"},
      {TOKEN_BATTERYWARNING, "battery_warning", false, 3, "BatteryWarning", "OFF"},
      {TOKEN_JBODWRITECACHE, "jbod_write_cache", false, 2, "JBOD Write Cache", "Disabled"},
      {TOKEN_JBODWRITECACHE, "jbod_write_cache", false, 3, "JBOD Write Cache", ""},
      {TOKEN_SPINUPDELAY, "spinup_delay", false, 250, "Spin Up Delay", "250 second(s)"},
      {TOKEN_ECCBUCKETLEAKRATE, "ecc_bucket_leak_rate", false, 65535, "EccBucketLeakRate",
       "65535 min"},
  };
  for (const Case &c : cases) {
    // The edits add up from case to case, as the machine is not loaded again. That does no harm,
    // because each case sets its own member and looks only at the row with its own label.
    editController([&c](nlohmann::json &ctrl) {
      (c.bios ? ctrl["bios"] : ctrl["properties"])[c.member] = c.value;
    });
    Shown s = runKeys({c.key});
    const nlohmann::json *row = rowLabelled(s.properties, c.label);
    ASSERT_NE(nullptr, row) << c.label << " " << c.value;
    EXPECT_EQ(c.text, (*row)["Value"]) << c.label << " " << c.value;
  }
}

TEST_F(PropertyShow, ABackplaneModeWithoutWordIsAFailedRowAmongTheValues) {
  // The mode 4 has no word, so the first row takes the failed form with an empty message, yet the
  // command succeeds and the second row still follows.
  editController([](nlohmann::json &ctrl) { ctrl["properties"]["auto_detect_backplane"] = 4; });
  Shown s = runKeys({TOKEN_AUTOBACKPLANE});
  EXPECT_TRUE(s.details.empty());
  EXPECT_EQ(0, s.result);
  ASSERT_EQ(2u, s.properties.size());
  // The model itself holds 255 here, so this is not the printed form of -1.
  EXPECT_EQ(255, s.properties[0]["ErrCd"]);
  EXPECT_EQ("", s.properties[0]["ErrMsg"]);
  EXPECT_EQ("Expose Backplane", s.properties[1]["Ctrl_Prop"]);
}

TEST_F(PropertyShow, AnAlarmStateTheTableDoesNotNameIsUnknown) {
  struct Case {
    // Kept as JSON so that null can mark the case without an alarm, which the edit below turns
    // into a missing member.
    nlohmann::json alarm;
    const char *text;
  };
  // A state the firmware reports above 2 is an answer too, and leaves the preset.
  const Case cases[] = {{0, "OFF"}, {1, "ON"}, {2, "UNKNOWN"}, {5, "UNKNOWN"}, {nullptr, "Missing"}};
  for (const Case &c : cases) {
    // No alarm is an absent member (one that holds null is damage).
    editController([&c](nlohmann::json &ctrl) {
      if (c.alarm.is_null()) {
        ctrl.erase("alarm");
      } else {
        ctrl["alarm"] = c.alarm;
      }
    });
    Shown s = runKeys({TOKEN_CTRL_ALARM});
    ASSERT_EQ(1u, s.properties.size()) << c.alarm;
    EXPECT_EQ(c.text, s.properties[0]["Value"]) << c.alarm;
  }
}

TEST_F(PropertyShow, TheReadOnlyViewsLeaveTheMachineAsItWas) {
  size_t count = 0;
  const property::Row *rows = property::table(&count);
  std::vector<uint16_t> keys;
  for (size_t i = 0; i < count; ++i) {
    // Takes each run of rows with the same key as one key. Rows of the set command are not left
    // out here, unlike in the table test, so their keys are run as well.
    if (keys.empty() || keys.back() != rows[i].key) keys.push_back(rows[i].key);
  }
  // Taken before the first run, so that the comparison at the end covers all runs together.
  const nlohmann::json before = machine.state();
  emu::resetEmulatorStats();
  // Each key runs alone first. The run after the loop puts all of them into one command, where the
  // steps follow each other within one processor.
  for (uint16_t key : keys) runKeys({key});
  runKeys(keys);
  EXPECT_EQ(before, machine.state());
  // Checked apart from the state, as the bad block view uses the erase opcode to do its counting.
  EXPECT_EQ(0u, emu::emulatorStats().flashErases);
}

}  // namespace property_show_test
