// "/cx download file=<package>": the controller flash against the emulated controller, from the
// checks before anything is sent to the transaction's failures and what a flash leaves in the
// controller's state.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "commands/firmware/ct_flsh_cp.h"
#include "core/regular_file.h"
#include "tests/commands/fw_download_support.h"
#include "tests/data/emu_dcmd.h"

namespace ctrl_flash_test {

namespace {

using fw_images::Component;
using nlohmann::json;

// Also expected while the newer package is merely pending, not yet running.
const char kNotNewer[] =
    "The image file has older version than or same as that on the controller. The controller "
    "is not flashed";
// The text for a flash that still needs a reboot; a successful resetnow gives a shorter one.
const char kCompleted[] =
    "F/W Flash Completed. Please reboot the system for the changes to take effect";

// Shared ground for the flash tests. They judge a run by its exit status and description and then
// by the emulated controller's state, because a transaction left open or an image left pending
// would not show in the output alone.
class CtrlFlash : public fw_test::DownloadRun {
 protected:
  // The newer package of the cases: application, BIOS and a package version above the
  // built-in machine's 52.24.0-4872.
  std::string newerPackage(const std::string &name = "pkg.rom") {
    // The application's four-character tag is written with a trailing blank, while the
    // controller's lists name the same component "APP" without it. The package version travels
    // with the application component, not with the BIOS.
    return image(name, fw_images::package({Component("APP ", "5.240.03-4000", "52.24.1-5000"),
                                          Component("BIOS", "7.24.02.0")}));
  }
  // The emulated controller's state has this member while a flash is in progress, so its absence
  // after a failure shows that the command closed what it had opened.
  bool transactionOpen() const { return controller().contains("flash_transaction"); }
  // Returns the version of the first entry with that name. A name the list lacks gives an empty
  // string, so a missing component fails the comparison instead of throwing.
  static std::string versionOf(const json &list, const std::string &name) {
    for (const json &entry : list) {
      if (entry["name"] == name) return entry["version"];
    }
    return "";
  }
};

TEST(CtFlshCpRegistration, ServesRaidControllersUnderItsId) {
  command_test::expectRaidProcessor<CtFlshCp>(103);
}

TEST_F(CtrlFlash, ANewerPackageIsFlashedAndPendingThenRefusedAsNotNewer) {
  const std::string file = newerPackage();
  EXPECT_EQ(0, run("/c0 download file=" + file)) << printed;
  EXPECT_NE(std::string::npos, printed.find("Download Completed.")) << printed;
  EXPECT_NE(std::string::npos, printed.find("Flashing image to adapter...\n"));
  EXPECT_NE(std::string::npos, printed.find(std::string("Description = ") + kCompleted));
  EXPECT_NE(std::string::npos, printed.find("Current package version = 52.24.0-4872"));
  EXPECT_NE(std::string::npos, printed.find("New package version = 52.24.1-5000"));

  // The state is copied once and examined as a whole: the new application is pending, the old one
  // is still running and the transaction is closed.
  const json c = controller();
  EXPECT_EQ("5.240.03-4000", versionOf(c["pending_images"], "APP"));
  EXPECT_EQ("52.24.1-5000", versionOf(c["image_lists"]["pending"], "PACKAGE"));
  // Still running the old application until the controller restarts.
  EXPECT_EQ("5.240.02-3957", versionOf(c["images"], "APP"));
  EXPECT_FALSE(transactionOpen());
  // The full report reads the pending list through the image-list request.
  EXPECT_EQ(0, run("/c0 show all"));
  const size_t pending = printed.find("Pending Images in Flash");
  ASSERT_NE(std::string::npos, pending) << printed;
  // The search starts at the pending heading, so a version printed earlier in the report cannot
  // satisfy it.
  EXPECT_NE(std::string::npos, printed.find("Firmware Version    5.240.03-4000", pending)) << printed;

  int status = 0;
  // The running package is still 52.24.0-4872, so the same file is refused because the pending
  // 52.24.1-5000 counts in the comparison.
  const json doc = runDocument("/c0 download file=" + file, &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ(kNotNewer, doc["Command Status"]["Description"]);
}

TEST_F(CtrlFlash, ResetNowRunsTheNewImageAtOnce) {
  const std::string file = newerPackage();
  int status = -1;
  const json doc = runDocument("/c0 download file=" + file + " resetnow", &status);
  EXPECT_EQ(0, status) << printed;
  // No request for a reboot follows here, because the new image is already running.
  EXPECT_EQ("F/W Flash Completed.", doc["Command Status"]["Description"]);
  const json c = controller();
  EXPECT_EQ("5.240.03-4000", versionOf(c["images"], "APP"));
  EXPECT_EQ("7.24.02.0", versionOf(c["images"], "BIOS"));
  EXPECT_EQ("52.24.1-5000", c["package_version"]);
  // Activation moves the images out of the pending list; if the member stayed, a later download
  // would be compared with a package that is no longer waiting.
  EXPECT_FALSE(c.contains("pending_images"));
  // The summary reads the running versions from the controller information.
  EXPECT_EQ(0, run("/c0 show"));
  EXPECT_NE(std::string::npos, printed.find("FW Version = 5.240.03-4000")) << printed;
  EXPECT_NE(std::string::npos, printed.find("FW Package Build = 52.24.1-5000"));
}

TEST_F(CtrlFlash, APendingImageRunsAfterTheRestartAndADualImageControllerKeepsTheOldOne) {
  editController([](json &c) { c["adapter_operations5"] = "0x0E01"; });
  EXPECT_EQ(0, run("/c0 download file=" + newerPackage())) << printed;
  // The controller restarts (mailbox byte 1).
  const std::vector<uint8_t> restart = {0, 1};
  // The restart is sent as a raw request, not through a command line, so that flashing and
  // activation are seen as two separate steps.
  test_support::DcmdAnswer answer = test_support::sendRawDcmd(0x01050000, restart, 0);
  EXPECT_EQ(0, answer.status);
  const json c = controller();
  EXPECT_EQ("5.240.03-4000", versionOf(c["images"], "APP"));
  // The displaced application and its package version both go to the backup list, and the pending
  // list disappears as a whole.
  EXPECT_EQ("5.240.02-3957", versionOf(c["image_lists"]["backup"], "APP"));
  EXPECT_EQ("52.24.0-4872", versionOf(c["image_lists"]["backup"], "PACKAGE"));
  EXPECT_FALSE(c["image_lists"].contains("pending"));
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters,
// digits and underscores.
struct RefusalCase {
  const char *name;
  const char *options;  // after the file
  const char *description;
  int status;
};

class CtrlFlashRefusal : public CtrlFlash, public ::testing::WithParamInterface<RefusalCase> {};

// Each refusal leaves the machine exactly as it was: nothing reached the controller.
TEST_P(CtrlFlashRefusal, ChangesNothing) {
  const RefusalCase &c = GetParam();
  const std::string file = newerPackage();
  // Applied to every row, though it is the resetnow row that depends on it; the others are refused
  // for their own option.
  editController([](json &ctrl) { ctrl["adapter_operations3"] = "0x3132EBCF"; });  // no online update
  run("/c0 show");  // the state file as the machine stands
  const std::string before = stateBytes();
  int status = 0;
  const json doc = runDocument(std::string("/c0 download file=") + file + " " + c.options, &status);
  EXPECT_EQ(c.status, status) << printed;
  EXPECT_EQ(c.description, doc["Command Status"]["Description"]);
  EXPECT_EQ(before, stateBytes());
}

// Expected descriptions are compared whole, so a change in the command's wording must be repeated
// here. The package itself is newer in each row, which leaves the option as the reason for the
// refusal.
INSTANTIATE_TEST_SUITE_P(
    Table, CtrlFlashRefusal,
    ::testing::Values(RefusalCase{"InvalidType", "fwtype=5", "Invalid FW Type", 255},
                      RefusalCase{"BootBlockType", "fwtype=3", "Unsupported Command.", 255},
                      RefusalCase{"LocaleWithoutDualImage", "locale=active", "Dual FW update not supported", 255},
                      RefusalCase{"ResetNowWithoutOnlineUpdate", "resetnow",
                                  "Online FW update not supported", 255}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return info.param.name; });

TEST_F(CtrlFlash, FilesThatAreNotPackagesAreRefusedBeforeAnyRequest) {
  struct Case {
    const char *file;
    std::vector<uint8_t> bytes;
    const char *description;
    int status;
  };
  // Two stages show in the statuses. A file of 65536 + 100 bytes is turned away with 17 when the
  // file is validated, while one of exactly 65536 bytes gets past that and fails with 255 on its
  // contents. The rows with components claim version 99.0, so none of them can be refused for
  // being too old.
  const std::vector<Case> cases = {
      {"odd.rom", std::vector<uint8_t>(65536 + 100, 0xFF), "Failed to validate Image file odd.rom", 17},
      {"blank.rom", std::vector<uint8_t>(65536, 0xFF), "The image file is invalid!!!", 255},
      {"foreign.rom",
       fw_images::package({Component("APP ", "9.0", "99.0", 4096, flash_product::kForeignFamilyWord)}),
       "checkword not matched. Image file is invalid!!!", 255},
      {"zero.rom", fw_images::package({Component("APP ", "9.0", "99.0", 4096,
                                                 flash_product::kEmulatedFamilyWord, 0)}),
       "The image file is invalid!!!", 255},
      {"past.rom", fw_images::package({Component("APP ", "9.0", "99.0", 4096,
                                                 flash_product::kEmulatedFamilyWord, 0x40000)}),
       "The image file is invalid!!!", 255},
  };
  // Brings the state file to the form a run leaves, so the byte comparison in the loop can use a
  // single snapshot for every case.
  run("/c0 show");
  const std::string before = stateBytes();
  for (const Case &c : cases) {
    image(c.file, c.bytes);
    int status = 0;
    const json doc = runDocument(std::string("/c0 download file=") + c.file, &status);
    EXPECT_EQ(c.status, status) << c.file;
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]) << c.file;
    EXPECT_EQ(before, stateBytes()) << c.file;
  }
  int status = 0;
  // A file that does not exist ends like one of the wrong size: status 17 and the validation text.
  const json doc = runDocument("/c0 download file=absent.rom", &status);
  EXPECT_EQ(17, status);
  EXPECT_EQ("Failed to validate Image file absent.rom", doc["Command Status"]["Description"]);
}

// A package name that is a FIFO, a directory or too large a file is refused unread (a FIFO is never waited on)
// and the refusal named once; a link to a package is followed.
TEST_F(CtrlFlash, OnlyARegularFileIsReadAsThePackage) {
  ASSERT_EQ(0, mkfifo((machine.folder() + "/fifo-package.rom").c_str(), 0644));
  ASSERT_EQ(0, mkdir((machine.folder() + "/folder-package.rom").c_str(), 0755));
  // Sparse: one byte past the limit costs no disk.
  image("huge-package.rom", {});
  // The file is extended without writing data, to 536870913 bytes, one more than the limit named
  // in the refusal.
  ASSERT_EQ(0, truncate((machine.folder() + "/huge-package.rom").c_str(),
                        static_cast<off_t>(kImageFileLimit + 1)));
  run("/c0 show");
  const std::string before = stateBytes();
  const struct {
    const char *file;
    const char *refusal;
  } cases[] = {
      {"fifo-package.rom", "\"fifo-package.rom\" is a FIFO, not a regular file: it is not read\n"},
      {"folder-package.rom",
       "\"folder-package.rom\" is a directory, not a regular file: it is not read\n"},
      {"huge-package.rom",
       "\"huge-package.rom\" is larger than the 536870912 bytes allowed: it is not read\n"},
  };
  for (const auto &c : cases) {
    int status = 0;
    const json doc = runDocument(std::string("/c0 download file=") + c.file, &status);
    // Compared as a whole and not searched for, so a refusal printed twice or any extra note fails
    // the test.
    EXPECT_EQ(c.refusal, console);
    EXPECT_EQ(17, status) << c.file;
    EXPECT_EQ(std::string("Failed to validate Image file ") + c.file,
              doc["Command Status"]["Description"]);
    EXPECT_EQ(before, stateBytes()) << c.file;
  }
  // The counterpart to the refusals: the type test applies to what the link leads to, not to the
  // link itself.
  const std::string file = newerPackage("linked-target.rom");
  ASSERT_EQ(0, symlink(file.c_str(), (machine.folder() + "/linked.rom").c_str()));
  EXPECT_EQ(0, run("/c0 download file=linked.rom")) << printed;
  EXPECT_EQ("5.240.03-4000", versionOf(controller()["pending_images"], "APP"));
}

// Version and environment offsets outside the header: refused, never read.
TEST_F(CtrlFlash, GarbledHeaderTextsAreRefused) {
  Component version("APP ", "9.0", "99.0");
  // Each of the two components has one bad field, so that either check failing to work would show
  // on its own.
  version.versionOffset = 5000;
  Component env("APP ", "9.0", "99.0");
  env.envLength = 4000;
  for (const Component &c : {version, env}) {
    // Both rounds write the same file name; the second replaces the first.
    const std::string file = image("garbled.rom", fw_images::package({c}));
    int status = 0;
    const json doc = runDocument("/c0 download file=" + file, &status);
    EXPECT_EQ(255, status);
    EXPECT_EQ("The image file is invalid!!!", doc["Command Status"]["Description"]);
  }
}

TEST_F(CtrlFlash, ForeignFamilyWithNosigchkIsRefusedByTheFirmwareAndClosed) {
  const std::string file = image("foreign.rom", fw_images::package({Component(
      "APP ", "9.0", "99.0", 4096, flash_product::kForeignFamilyWord)}));
  int status = 0;
  // Without nosigchk the same kind of package is stopped by the command with 255 and a checkword
  // message. With it the package reaches the firmware, whose own refusal, 104, becomes the exit
  // status.
  const json doc = runDocument("/c0 download file=" + file + " nosigchk", &status);
  EXPECT_EQ(104, status) << printed;
  EXPECT_EQ("Flash image is not supported, Try force.", doc["Command Status"]["Description"]);
  const json c = controller();
  EXPECT_FALSE(c.contains("pending_images"));
  EXPECT_EQ("52.24.0-4872", c["package_version"]);
  // The refusal comes after the flash was opened, so the command has to close it; left open, it
  // would stand in the way of the next download.
  EXPECT_FALSE(transactionOpen());
}

TEST_F(CtrlFlash, OpenFailingThreeTimesRetriesThreeTimesAndEndsWithItsStatus) {
  const std::string file = newerPackage();
  // The fault answers exactly three opens. A fourth would succeed and the flash would go through,
  // so ending with status 15 shows that the third failure is final.
  machine.addFault({{"opcode", "0x010F0100"}, {"action", "status"}, {"status", 15}, {"count", 3}});
  int status = 0;
  const json doc = runDocument("/c0 download file=" + file, &status);
  EXPECT_EQ(15, status);
  // The retry line is printed for the last failure as well, hence three lines for three opens.
  EXPECT_EQ(3u, occurrences(console, "Controller FLASH Open Failed. Retrying...\n"));
  EXPECT_EQ("Flash download is already in progress. Stop!!!", doc["Command Status"]["Description"]);
}

TEST_F(CtrlFlash, OpenStatusesHaveTheirOwnTexts) {
  const std::string file = newerPackage();
  struct Case {
    int status;
    const char *text;
  };
  for (const Case &c : {Case{14, "Firmware Failed to Allocate Memory for Flash. Stop!!!"},
                        Case{84, "Controller has preserved cache for offline or missing VD's."}}) {
    // A count of 3 is used up by the three opens of one run. Anything left over would answer the
    // next case with the wrong status.
    machine.addFault({{"opcode", "0x010F0100"}, {"action", "status"}, {"status", c.status}, {"count", 3}});
    int status = 0;
    const json doc = runDocument("/c0 download file=" + file, &status);
    EXPECT_EQ(c.status, status);
    EXPECT_EQ(c.text, doc["Command Status"]["Description"]);
  }
}

TEST_F(CtrlFlash, TheControllersOwnOpenRefusals) {
  const std::string file = newerPackage();
  // No fault is injected in this test: the emulated controller itself refuses the open, first for
  // preserved cache and then for lack of room.
  editController([](json &c) { c["preserved_cache"] = json::array({1}); });
  int status = 0;
  json doc = runDocument("/c0 download file=" + file, &status);
  EXPECT_EQ(84, status);
  editController([](json &c) {
    // The preserved cache has to go first, or the second run could end with 84 again and never
    // reach the size test.
    c.erase("preserved_cache");
    c["flash_size"] = 0;  // no room for 64 KiB
  });
  doc = runDocument("/c0 download file=" + file, &status);
  EXPECT_EQ(14, status);
  EXPECT_EQ("Firmware Failed to Allocate Memory for Flash. Stop!!!", doc["Command Status"]["Description"]);
}

TEST_F(CtrlFlash, AnOsErrorAtTheThirdChunkEndsWithItsStatusAndNoOpenTransaction) {
  // Three blocks of 65536 bytes are sent as six chunks of 32768, so the failing third chunk falls
  // in the middle of the download.
  const std::string file = image("big.rom", fw_images::packageOfSize(3 * 65536, "5.240.03-4000", "52.24.1-5000"));
  // Two chunks pass and the third meets the operating system error. Its number, 31, is expected as
  // the exit status, unlike a firmware status, which the next test covers.
  machine.addFault({{"opcode", "0x010F0200"}, {"action", "os_error"}, {"error", 31}, {"after", 2},
                    {"count", 1}});
  int status = 0;
  const json doc = runDocument("/c0 download file=" + file, &status);
  EXPECT_EQ(31, status) << printed;
  EXPECT_EQ("Failed to Download Flash. Stop!!!", doc["Command Status"]["Description"]);
  EXPECT_FALSE(transactionOpen());
  EXPECT_FALSE(controller().contains("pending_images"));
}

TEST_F(CtrlFlash, AFailingChunkKeepsItsFirmwareStatus) {
  const std::string file = newerPackage();
  // The first chunk passes and the second is answered with status 3. The package must therefore
  // need at least two chunks for this test to mean anything.
  machine.addFault({{"opcode", "0x010F0200"}, {"action", "status"}, {"status", 3}, {"after", 1}});
  int status = 0;
  runDocument("/c0 download file=" + file, &status);
  EXPECT_EQ(3, status);
  EXPECT_FALSE(transactionOpen());
}

TEST_F(CtrlFlash, ATransactionLeftOpenIsClosedFirst) {
  const std::string file = newerPackage();
  editController([](json &c) {
    // A transaction broken off halfway, with 32768 of 65536 bytes received. The download can
    // succeed only if the command closes it before opening its own.
    c["flash_transaction"] = {{"size", 65536}, {"received", 32768}, {"reader", json::object()}};
  });
  EXPECT_EQ(0, run("/c0 download file=" + file)) << printed;
  EXPECT_FALSE(transactionOpen());
  EXPECT_TRUE(controller().contains("pending_images"));
}

TEST_F(CtrlFlash, ThreeBlocksGoAsSixChunks) {
  const std::string file = image("big.rom", fw_images::packageOfSize(3 * 65536, "5.240.03-4000", "52.24.1-5000"));
  // A seventh chunk would meet the fault once its six passes are used up.
  machine.addFault({{"opcode", "0x010F0200"}, {"action", "status"}, {"status", 3}, {"after", 6}});
  EXPECT_EQ(0, run("/c0 download file=" + file)) << printed;
  const json faults = machine.state()["faults"];
  ASSERT_EQ(1u, faults.size());
  // The count of passes has gone from 6 to 0 while the fault itself is still listed: six chunks
  // were sent and no seventh. Fewer chunks would leave a number above zero.
  EXPECT_EQ(0, faults[0]["after"]);
  // One progress line per chunk: 15, 30, 45, 65, 80 and 95 per cent.
  EXPECT_EQ(6u, occurrences(printed, " %  Download Completed")) << printed;
}

// The rule is the name of a flag in the controller's flash_rules, which decides how the emulated
// firmware answers the flash.
struct FlashAnswerCase {
  const char *name;
  const char *rule;
  const char *options;
  int status;
  const char *description;
};

class CtrlFlashAnswers : public CtrlFlash, public ::testing::WithParamInterface<FlashAnswerCase> {};

// Some of these answers count as success and others as failure, but the transaction must be closed
// after each of them.
TEST_P(CtrlFlashAnswers, AreReportedAsTheirStatusAsks) {
  const FlashAnswerCase &c = GetParam();
  const std::string file = newerPackage();
  editController([&c](json &ctrl) {
    // One rule is switched on per case, on a package that would otherwise be flashed without
    // complaint.
    ctrl["flash_rules"][c.rule] = true;
    ctrl["adapter_operations4"] = "0x5C5FBB0C";  // forced flash supported
  });
  int status = -1;
  const json doc = runDocument("/c0 download file=" + file + " " + c.options, &status);
  EXPECT_EQ(c.status, status) << printed;
  EXPECT_EQ(c.description, doc["Command Status"]["Description"]);
  EXPECT_FALSE(transactionOpen());
}

// A required shutdown gives the same text with and without resetnow, and status 0 both times. The
// needs_force pair uses the same rule twice: 158 without the option, completion with it. The line
// break at the end of the last text is part of what is compared.
INSTANTIATE_TEST_SUITE_P(
    Table, CtrlFlashAnswers,
    ::testing::Values(
        FlashAnswerCase{"ShutdownWithResetNow", "shutdown_required", "resetnow", 0,
                        "F/W Flash Completed. Please shutdown the system for the changes to take effect"},
        FlashAnswerCase{"ShutdownWithout", "shutdown_required", "", 0,
                        "F/W Flash Completed. Please shutdown the system for the changes to take effect"},
        FlashAnswerCase{"TryForce", "needs_force", "", 158,
                        "Flashing this firmware image will disable firmware device re-ordering, Try force."},
        FlashAnswerCase{"ForceLiftsIt", "needs_force", "force", 0, kCompleted},
        FlashAnswerCase{"NoOnlineReset", "no_online_reset", "resetnow", 105,
                        "Online FW update is not possible.Please reboot the system for the changes "
                        "to take effect\n"}),
    [](const ::testing::TestParamInfo<FlashAnswerCase> &info) { return info.param.name; });

TEST_F(CtrlFlash, ForceWhereTheControllerCannotIsRefusedAndClosed) {
  const std::string file = newerPackage();
  int status = 0;
  // The controller's operations are left as built in, without the forced-flash support that the
  // table above switches on, so the option itself is the reason for the refusal.
  const json doc = runDocument("/c0 download file=" + file + " force", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("FW force flash is not supported", doc["Command Status"]["Description"]);
  EXPECT_FALSE(transactionOpen());
  EXPECT_FALSE(controller().contains("pending_images"));
}

TEST_F(CtrlFlash, PackageVersionsDecideAndTheApplicationVersionWithoutThem) {
  struct Case {
    const char *running;
    const char *app;
    const char *package;
    int status;
  };
  // In the first two rows the package application, 5.140.00-3000, is older than the running
  // 5.240.02-3957, yet the second row is flashed: once package versions exist, they alone decide.
  // An equal version is refused, as 3000 against 3000, and one build higher is accepted, as 2999
  // against 3000.
  const std::vector<Case> cases = {
      {"5.140.00-3000", "5.140.00-3000", "5.140.00-3000", 255},
      {"5.140.00-2999", "5.140.00-3000", "5.140.00-3000", 0},
      // No PACKAGE entry: the running application's version decides.
      {"", "5.240.02-3957", "", 255},
      {"", "5.240.02-3958", "", 0},
  };
  for (const Case &c : cases) {
    editController([&c](json &ctrl) {
      ctrl["package_version"] = c.running;
      // A successful case leaves its package pending, and pending versions count in the
      // comparison, so the lists are removed before the next case.
      ctrl.erase("pending_images");
      ctrl.erase("image_lists");
      ctrl.erase("running_package_version");
    });
    const std::string file = image("v.rom", fw_images::package({Component("APP ", c.app, c.package)}));
    EXPECT_EQ(c.status, run("/c0 download file=" + file)) << c.running << " " << c.app << printed;
  }
}

TEST_F(CtrlFlash, ModuleFirmwareComparesSixCharactersOfTheModuleVersion) {
  // The built-in module reports 6635-02A.
  struct Case {
    const char *version;
    int status;
  };
  // Six characters of 6635-02A are "6635-0". The first version gives "6634-9", which is lower and
  // refused. The other two give "6635-0", which is equal and accepted, even though 6635-01Z would
  // be older if compared in full. Equality is thus enough here, unlike for packages.
  for (const Case &c : {Case{"6634-99", 255}, Case{"6635-01Z", 0}, Case{"6635-03", 0}}) {
    const std::vector<uint8_t> bytes = fw_images::package({Component("TMMC", c.version, "", 100000 - 1084)}, 0);
    const std::string file = image("tmmc.rom", bytes);
    EXPECT_EQ(c.status, run("/c0 download file=" + file + " fwtype=1")) << c.version << printed;
  }
  // The cases build on one another, since the machine is not reset between them; the last accepted
  // version is the one that stays.
  EXPECT_EQ("6635-03", controller()["battery"]["design"]["module_version"]);
}

// This build serves OEM type 2 controllers only, which take a CPLD image without the version
// test (the base part and revision rules are in the format tests).
TEST_F(CtrlFlash, CpldImagesNeedAnUpgradableCpld) {
  editController([](json &c) {
    c["adapter_operations4"] = "0x5C7F3B0C";  // CPLD supported
    c["hw_present"] = "0x00000C12";           // not upgradable
    c["cpld_version"] = "CP2201-07";
  });
  // The image has the very version the controller reports, so a version test would refuse it; the
  // success further down shows that none is made.
  const std::string file = image("cpld.rom", fw_images::package({Component("CPLD", "CP2201-07")}));
  int status = 0;
  json doc = runDocument("/c0 download file=" + file, &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("UpgradableCPLD is not supported on this controller", doc["Command Status"]["Description"]);
  // Differs from the value above in the bit 0x4000 alone, and that turns the refusal into a flash
  // of the same file.
  editController([](json &c) { c["hw_present"] = "0x00004C12"; });
  doc = runDocument("/c0 download file=" + file, &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ(kCompleted, doc["Command Status"]["Description"]);
  EXPECT_FALSE(doc.contains("Response Data"));  // no version test ran
  EXPECT_EQ("CP2201-07", controller()["cpld_version"]);
}

TEST_F(CtrlFlash, EventsRecordTheFlashAndTheActivation) {
  EXPECT_EQ(0, run("/c0 download file=" + newerPackage() + " resetnow")) << printed;
  const json entries = controller()["event_log"]["entries"];
  // Must stop the test when it fails: with fewer than two entries, size() - 2 would wrap around to
  // a huge index.
  ASSERT_GE(entries.size(), 2u);
  // The order matters: the flash is logged first as pending, and the activation that resetnow
  // brings about is the last entry.
  EXPECT_EQ("Controller firmware package 52.24.1-5000 flashed, pending activation",
            entries[entries.size() - 2]["text"]);
  EXPECT_EQ("Controller firmware package 52.24.1-5000 activated", entries.back()["text"]);
}

}  // namespace

}  // namespace ctrl_flash_test
