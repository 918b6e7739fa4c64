// "/cx show all", the full controller report, run as the program runs it.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "commands/controller/sw_ct_al_cp.h"
#include "core/ct_print.h"
#include "core/resource.h"
#include "core/run_flags.h"
#include "data/controller/ctrl_report_rows.h"
#include "dispatch/cp_controller.h"
#include "emu/default_machine.h"
#include "emu/emulator.h"
#include "model/rm_data_factory.h"
#include "model/snapshot_raid_manager.h"
#include "tests/commands/command_run.h"
#include "tests/data/data_test_support.h"
#include "wire/vki/opcodes.h"

namespace show_all_test {

namespace {

using ordered = nlohmann::ordered_json;

// Section names in the order they are printed; the JSON test compares them as a sequence, so a
// moved section fails as well as a missing one. The tables that follow are added by that test.
const std::vector<std::string> kReportSections = {
    "Basics", "Version", "Bus", "Pending Images in Flash", "Status",
    "Supported Adapter Operations", "Enterprise Key management", "Supported PD Operations",
    "Supported VD Operations", "HwCfg", "Policies", "Boot", "High Availability", "Defaults",
    "Capabilities", "Scheduled Tasks", "Secure Boot"};

// Works on ordered_json, which keeps members in the order of the text; the plain json type would
// sort them by name and hide a wrong order.
std::vector<std::string> keysOf(const ordered &object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Fixture for full report runs. The driver version query needs a made-up answer from the fault
// list, so a helper that replaces the machine has to add that answer again.
class ShowAll : public command_test::CommandRun {
 protected:
  void SetUp() override {
    CommandRun::SetUp();
    machine.addFault(test_support::driverVersionReply(1));
  }

  // The built-in machine again, with the driver's answer.
  void restart() {
    // Setting the state drops the edits and faults of the case before, the driver's answer among
    // them, so it is added afterwards.
    machine.setState(emu::defaultMachine());
    machine.addFault(test_support::driverVersionReply(1));
  }

  void useFixture(const std::string &name, std::vector<uint32_t> ports = {1}) {
    std::ifstream in(test_support::fixturePath(name));
    std::stringstream text;
    text << in.rdbuf();
    // The file's text replaces the whole machine; the answers are therefore added after it, one
    // for each port the caller lists.
    machine.writeFile(text.str());
    for (uint32_t port : ports) machine.addFault(test_support::driverVersionReply(port));
  }

  void failOpcode(uint32_t opcode, uint32_t status, int count = -1, uint32_t port = 1) {
    nlohmann::json fault = {{"port", port}, {"opcode", emu::hexText(opcode)},
                            {"action", "status"}, {"status", status}};
    // A negative count leaves the member out, and the fault then answers without limit; with count
    // 1 it answers once.
    if (count >= 0) fault["count"] = count;
    // Ahead of the made-up driver answer, so that it fires first.
    machine.edit([&](nlohmann::json &m) { m["faults"].insert(m["faults"].begin(), fault); });
  }

  // The processor itself on the machine's controller of port 1, as the command layer runs it
  // after its own preparation: its result, and the printed JSON document.
  ordered runProcessor(int32_t *result) {
    // Does by hand what the command layer would do: sets the current manager and controller, JSON
    // output and the console as target, and then runs the processor with no parsed command. The
    // manager may be null here, as NoRaidManagerIsAFailure wants.
    test_support::TestController controller;
    QenSasHwrCpController cp(controller.get(), nullptr);
    currentRaidManager = RaidManager::getInstance(controller.get());
    currentCpController = &cp;
    setOutputMode(OUTPUT_MODE_JSON);
    CtPrint::getInstance()->setMode(CTPRINT_CONSOLE);
    SwCtAlCp processor(CP_KIND_QEN_SAS_HWR);
    testing::internal::CaptureStdout();
    *result = processor.process(&cp, nullptr);
    fflush(stdout);
    printed = testing::internal::GetCapturedStdout();
    setOutputMode(OUTPUT_MODE_TEXT);
    // The manager was made for the local controller object, which ends with this function, so it
    // must not stay behind for a later run.
    RaidManager::deleteInstances();
    // With exceptions off a bad text gives a discarded value, so the test fails with the printed
    // text shown instead of ending on a parse exception.
    ordered document = ordered::parse(printed, nullptr, false);
    EXPECT_FALSE(document.is_discarded()) << printed;
    return document.is_discarded() ? ordered::object() : document["Controllers"][0];
  }

  // The one controller's document of a JSON run, members in the order printed.
  ordered report(const std::string &line, int *status = nullptr) {
    const int exit = run(line + " J");
    if (status != nullptr) *status = exit;
    ordered document = ordered::parse(printed, nullptr, false);
    EXPECT_FALSE(document.is_discarded()) << printed;
    if (document.is_discarded()) return ordered::object();
    return document["Controllers"][0];
  }
};

}  // namespace

TEST(ShowAllCreate, ServesOnlyTheFirmwareFrameControllers) {
  command_test::expectRaidProcessor<SwCtAlCp>(TOKEN_CPID_CTRL_SWALL);
}

// A code n means 512 bytes doubled n times: 7 gives 512 * 128 = 65536 bytes, 64 KB, and 11 gives
// 512 * 2048, one megabyte, which is written with three decimals.
TEST(ShowAllStripSizes, CodesToTexts) {
  const struct {
    uint8_t code;
    const char *text;
  } cases[] = {{0, "512Bytes"}, {1, "1 KB"}, {7, "64 KB"}, {8, "128 KB"}, {11, "1.000 MB"}};
  for (const auto &c : cases) EXPECT_EQ(c.text, report::stripSizeText(c.code)) << int(c.code);
}

TEST_F(ShowAll, TheJsonReportHoldsTheSectionsInOrder) {
  int status = -1;
  ordered doc = report("/c0 show all", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Success", doc["Command Status"]["Status"]);
  EXPECT_FALSE(doc["Command Status"].contains("Detailed Status"));
  std::vector<std::string> keys = keysOf(doc["Response Data"]);
  std::vector<std::string> expected = kReportSections;
  for (const char *table : {"Drive Groups", "TOPOLOGY", "Virtual Drives", "VD LIST",
                            "Physical Drives", "PD LIST", "Cellguard_Info"}) {
    expected.push_back(table);
  }
  EXPECT_EQ(expected, keys);
  EXPECT_EQ(0, doc["Response Data"]["Basics"]["Controller"]);
  EXPECT_EQ("Optimal", doc["Response Data"]["Status"]["Controller Status"]);
  EXPECT_EQ("No pending images", doc["Response Data"]["Pending Images in Flash"]["Image name"]);
  const ordered &table = doc["Response Data"]["Policies"]["Policies Table"];
  ASSERT_TRUE(table.is_array());
  EXPECT_EQ(9u, table.size());
  for (const ordered &row : table) {
    EXPECT_EQ((std::vector<std::string>{"Policy", "Current", "Default"}), keysOf(row));
  }
  const std::vector<std::string> capabilities = keysOf(doc["Response Data"]["Capabilities"]);
  // The index size() - 2 below would wrap around on a shorter list, so the length is asserted
  // first.
  ASSERT_GE(capabilities.size(), 2u);
  EXPECT_EQ("Min Strip Size", capabilities[capabilities.size() - 2]);
  EXPECT_EQ("Max Strip Size", capabilities.back());
  EXPECT_EQ("64 KB", doc["Response Data"]["Capabilities"]["Min Strip Size"]);
  EXPECT_EQ("1.000 MB", doc["Response Data"]["Capabilities"]["Max Strip Size"]);
  // No missing-drive table in the report.
  EXPECT_FALSE(doc["Response Data"].contains("Missing Drives"));
}

// With two images the firmware versions stand in the Version section as Active and Backup
// Firmware, and the pending images section and the package build are dropped.
TEST_F(ShowAll, DualImageControllersShowTheirImagesInTheVersionSection) {
  useFixture("ctrl_dual_image.json");
  ordered doc = report("/c0 show all");
  const ordered &data = doc["Response Data"];
  EXPECT_FALSE(data.contains("Pending Images in Flash"));
  // Asserted before the lookups, because operator[] on a const object must not be used with a
  // missing member.
  ASSERT_TRUE(data.contains("Version")) << printed;
  const std::vector<std::string> version = keysOf(data["Version"]);
  EXPECT_NE(version.end(), std::find(version.begin(), version.end(), "Active Firmware"));
  EXPECT_NE(version.end(), std::find(version.begin(), version.end(), "Backup Firmware"));
  EXPECT_FALSE(data["Version"].contains("Firmware Package Build"));
}

TEST_F(ShowAll, SectionsThatDependOnTheController) {
  // Each patch replaces one operations mask and leaves the rest of the controller alone. The
  // section it governs disappears, and the status stays 0: an unsupported section is no failure.
  const struct {
    const char *name;
    nlohmann::json patch;
    const char *member;
    bool present;
  } cases[] = {
      {"no key management", {{"adapter_operations", "0x3BF7FFDF"}}, "Enterprise Key management", false},
      {"no secure boot", {{"adapter_operations6", "0x00006111"}}, "Secure Boot", false},
      {"dual images", {{"adapter_operations5", "0x0C01"}}, "Pending Images in Flash", false},
  };
  for (const auto &c : cases) {
    editController([&](nlohmann::json &ctrl) { ctrl.merge_patch(c.patch); });
    int status = -1;
    ordered doc = report("/c0 show all", &status);
    EXPECT_EQ(c.present, doc["Response Data"].contains(c.member)) << c.name;
    EXPECT_EQ(0, status) << c.name;
    restart();
  }
}

TEST_F(ShowAll, StripSizesOfTheController) {
  // Codes 0 and 8 differ from the built-in 64 KB and 1.000 MB, so the texts must come from the
  // controller's values: 512 bytes undoubled, and 512 * 256 = 131072 bytes, 128 KB.
  editController([](nlohmann::json &c) {
    c["stripe_size_min"] = 0;
    c["stripe_size_max"] = 8;
  });
  ordered doc = report("/c0 show all");
  EXPECT_EQ("512Bytes", doc["Response Data"]["Capabilities"]["Min Strip Size"]);
  EXPECT_EQ("128 KB", doc["Response Data"]["Capabilities"]["Max Strip Size"]);
}

TEST_F(ShowAll, NothingScheduledIsNoFailure) {
  // Status 2 on this read is taken as nothing scheduled: the section becomes the plain text NA
  // instead of an object, and the command still succeeds.
  failOpcode(VX_DCMD_CTRL_CC_SCHED_PROPERTIES_GET, 2);
  int status = -1;
  ordered doc = report("/c0 show all", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("NA", doc["Response Data"]["Scheduled Tasks"]);
  EXPECT_EQ("Success", doc["Command Status"]["Status"]);
}

TEST_F(ShowAll, AFailingSectionFailsTheReportWhateverFollows) {
  // rows lists what the section still holds after its failure: Basics keeps the controller number,
  // Version its firmware and BIOS rows among others, and the key-management section has none, as
  // it is left out altogether.
  const struct {
    const char *name;
    uint32_t opcode;
    int count;
    const char *section;
    std::vector<std::string> rows;  // the section's members; empty: the section is not written
    const char *errMsg;
  } cases[] = {
      // A status without firmware text: the section's own text.
      {"basics", VX_DCMD_CTRL_MFC_MFG_GET, -1, "Basics", {"Controller"},
       "Failed to get Basic Information"},
      {"driver version", VX_DRIVER_CTRL_VERSION_GET, -1, "Version",
       {"Firmware Package Build", "Firmware Version", "Bios Version", "Preboot CLI Version",
        "Boot Block Version", "NVDATA Version", "HII Version"},
       "Failed to get Version Info"},
      // The key-management section is written only when it works; the firmware's text.
      {"key management", VX_DCMD_CTRL_BIOS_DATA_GET, 1, "Enterprise Key management", {},
       "command is not supported"},
  };
  for (const auto &c : cases) {
    restart();
    // Set after restart(), which would wipe it. Status 0x29 has no firmware text, so the section's
    // own message appears; status 1 has one, and that is shown instead. Comparing with a
    // std::string compares the characters, not the pointers.
    failOpcode(c.opcode, c.name == std::string("key management") ? 1 : 0x29, c.count);
    int status = 0;
    ordered doc = report("/c0 show all", &status);
    EXPECT_NE(0, status) << c.name;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]) << c.name;
    const ordered &details = doc["Command Status"]["Detailed Status"];
    // One row exactly: the sections that work later neither add rows nor turn the failure back
    // into a success.
    ASSERT_EQ(1u, details.size()) << c.name << printed;
    EXPECT_EQ(c.errMsg, details[0]["ErrMsg"]) << c.name;
    EXPECT_EQ("Failed", details[0]["Status"]) << c.name;
    if (c.rows.empty()) {
      EXPECT_FALSE(doc["Response Data"].contains(c.section)) << c.name;
    } else {
      EXPECT_EQ(c.rows, keysOf(doc["Response Data"][c.section])) << c.name;
    }
    // The battery after it worked.
    EXPECT_TRUE(doc["Response Data"].contains("Cellguard_Info")) << c.name;
  }
}

TEST_F(ShowAll, TheFailureOfOneControllerStaysWithIt) {
  useFixture("two_controllers.json", {1, 3});
  // The second controller keeps the built-in controller's schedules.
  const nlohmann::json builtIn = emu::defaultMachine()["ports"][1]["controller"];
  machine.edit([&](nlohmann::json &m) {
    m["ports"][2]["controller"]["cc_schedule"] = builtIn["cc_schedule"];
    m["ports"][2]["controller"]["patrol_read"] = builtIn["patrol_read"];
  });
  // The fault is tied to port 1, so the same read succeeds for the other controller.
  failOpcode(VX_DCMD_CTRL_MFC_MFG_GET, 0x29, -1, 1);
  int status = 0;
  run("/call show all J");
  status = 0;
  ordered document = ordered::parse(printed, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << printed;
  ASSERT_EQ(2u, document["Controllers"].size());
  EXPECT_EQ("Failure", document["Controllers"][0]["Command Status"]["Status"]);
  EXPECT_EQ("Success", document["Controllers"][1]["Command Status"]["Status"]) << printed;
  EXPECT_EQ(1, document["Controllers"][1]["Response Data"]["Basics"]["Controller"]);
  (void)status;
}

TEST_F(ShowAll, TheAlternateTermsNameTheDriveSectionAndShowNoBattery) {
  // This build serves no controller of that OEM type, so the processor runs as the command
  // layer would run it for one.
  altTerminology = true;
  Resource::getInstance()->setPersonality(3);
  int32_t result = -1;
  ordered doc = runProcessor(&result);
  altTerminology = false;
  Resource::getInstance()->setPersonality(0);
  EXPECT_EQ(0, result) << printed;
  const ordered &data = doc["Response Data"];
  EXPECT_TRUE(data.contains("Supported Drive Operations")) << printed;
  EXPECT_FALSE(data.contains("Supported PD Operations"));
  EXPECT_TRUE(data["Status"].contains("Energy Pack Status"));
  EXPECT_TRUE(data.contains("PD LIST"));
  EXPECT_TRUE(data.contains("Arrays"));
  EXPECT_FALSE(data.contains("Cellguard_Info"));
}

TEST_F(ShowAll, TheTextReportStartsWithTheMessage) {
  EXPECT_EQ(0, run("/c0 show all")) << printed;
  // Position 0 means nothing is printed ahead of the message. JSON runs go without it, as their
  // output has to parse as one document.
  EXPECT_EQ(0u, printed.find("Generating detailed summary of the adapter, it may take a while to "
                             "complete.\n\n"));
  EXPECT_NE(std::string::npos, printed.find("Basics :\n======\nController = 0\n"));
}

namespace {

// A snapshot manager whose rebuild fails at one call of a run.
class FlakyManager : public SnapShotRaidManager {
 public:
  using SnapShotRaidManager::SnapShotRaidManager;
  // Static because the maker may build more than one manager during a run; the count goes across
  // them.
  static int calls;
  static int failAt;
  uint32_t initialize() override {
    // Counted before the comparison, so the first call is number 1 and failAt 0 never matches. The
    // failing call returns a nonzero status and leaves the base class's rebuild undone.
    if (++calls == failAt) return 0x0C;
    return SnapShotRaidManager::initialize();
  }
};
int FlakyManager::calls = 0;
int FlakyManager::failAt = 0;

RaidManager *flakyManager(Controller *controller) {
  RmData *data = RmDataFactory::getInstance()->create(controller);
  return data != nullptr ? new FlakyManager(controller, data) : nullptr;
}

RaidManager *noManager(Controller *) { return nullptr; }

}  // namespace

TEST_F(ShowAll, AFailedSnapshotRebuildEndsTheReport) {
  RaidManager::Maker previous = RaidManager::setMaker(&flakyManager);
  FlakyManager::calls = 0;
  // A first run with failAt 0 counts the rebuilds, so that the failing call can be chosen by its
  // place in the run instead of a fixed number.
  FlakyManager::failAt = 0;
  run("/c0 show all J");
  const int rebuilds = FlakyManager::calls;
  ASSERT_GE(rebuilds, 3);
  // The report's first rebuild follows the command layer's; its second one precedes the
  // tables, and the battery section makes the run's last one.
  for (int failAt : {2, rebuilds - 1}) {
    FlakyManager::calls = 0;
    FlakyManager::failAt = failAt;
    int status = 0;
    ordered doc = report("/c0 show all", &status);
    EXPECT_EQ(255, status) << failAt << " of " << rebuilds;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]) << failAt;
    EXPECT_EQ("getAdapter failed", doc["Command Status"]["Description"]) << failAt;
    // A failure after the report sections prints them with it.
    EXPECT_EQ(failAt != 2, doc.contains("Response Data") &&
                               doc["Response Data"].contains("Secure Boot"))
        << failAt;
    EXPECT_FALSE(doc.contains("Response Data") && doc["Response Data"].contains("TOPOLOGY"));
  }
  RaidManager::setMaker(previous);
}

TEST_F(ShowAll, NoRaidManagerIsAFailure) {
  // Managers made earlier are removed so that runProcessor's getInstance has to ask the new maker,
  // which gives none.
  RaidManager::deleteInstances();
  RaidManager::Maker previous = RaidManager::setMaker(&noManager);
  int32_t result = 0;
  ordered doc = runProcessor(&result);
  RaidManager::setMaker(previous);
  // The processor's own result is -1; a run of the whole program reports the same message with
  // 255.
  EXPECT_EQ(-1, result);
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]) << printed;
  EXPECT_EQ("getAdapter failed", doc["Command Status"]["Description"]) << printed;
}

TEST_F(ShowAll, NoShowCommandErasesTheFlash) {
  // Every show command there is; each later one adds its keywords here.
  const char *const commands[] = {"/c0 show",      "/c0 show J",      "/c0 show all",
                                  "/c0 show all J", "/call show all", "/c0/fall show",
                                  "/c0/bbu show",  "/c0/cg show",     "/c0/cg show all",
                                  "/c0/cg show all J", "/c0/cg show status", "/c0/cg show learn",
                                  "/c0 show energypack"};
  // The controller property views, each keyword alone and all of them in one command.
  const char *const keywords[] = {
      "abortcconerror", "activityforlocate", "alarm", "autoconfig", "autopdcache",
      "autorebuild", "backplane", "badblocks", "batterywarning", "bgirate", "bios", "bootdrive",
      "bootwithpinnedcache", "cachebypass", "cacheflushint", "cc", "consistencycheck", "ccrate",
      "coercion", "configautobalance", "copyback", "deviceorderbyfirmware", "directpdmapping",
      "dpm", "driveactivityled", "eccbucketleakrate", "eccbucketsize", "eghs",
      "failpdonsmarterror", "flushwriteverify", "foreignautoimport", "hddthermalpollinterval",
      "immediateio", "iov", "jbod", "jbodwritecache", "securitykey keyid", "largeiosupport",
      "largeqd", "ldlimit", "limitmaxratesata", "loadbalancemode", "maintainpdfailhistory",
      "maintenance", "ncq", "ocr", "patrolread", "pr", "pci", "pdfaileventoptions", "perfmode",
      "perfmodevalues", "personality", "pi", "powermonitoringinfo",
      "prcorrectunconfiguredareas", "prrate", "rebuildrate", "reconrate", "migraterate",
      "restorehotspare", "sbr", "sesmonitoring", "sesmultipathcfg", "sgpioforce",
      "smartpollinterval", "spinupdelay", "spinupdrivecount", "ssdthermalpollinterval", "time",
      "unmap", "usefdeonlyencrypt", "wbsupport"};
  emu::resetEmulatorStats();
  for (const char *command : commands) run(command);
  // Collects the keywords behind one /c0 show, so that views that pass alone are also tried
  // together in one command.
  std::string all = "/c0 show";
  for (const char *keyword : keywords) {
    run(std::string("/c0 show ") + keyword);
    run(std::string("/c0 show ") + keyword + " J");
    all += std::string(" ") + keyword;
  }
  run(all);
  EXPECT_EQ(0u, emu::emulatorStats().flashErases);
  EXPECT_EQ(0, machine.state()["ports"][1]["controller"]["battery"]["flash"]["erases"]);
  // The report did ask the flash.
  EXPECT_GT(emu::emulatorStats().byOpcode[VX_DCMD_CTRL_FLASH_ERASE], 0u);
}

}  // namespace show_all_test
