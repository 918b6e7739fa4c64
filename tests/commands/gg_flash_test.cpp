// "/cx download file=<image> fwtype=2": the battery's gas-gauge firmware and VPD against the
// emulated controller, whose firmware checks the flashed component itself (CRC, module model).
#include <string>
#include <vector>

#include "commands/firmware/ct_gg_flash_cp.h"
#include "tests/commands/fw_download_support.h"

namespace gg_flash_test {

namespace {

using fw_images::GasGauge;
using nlohmann::json;

// The fixture of the gas-gauge tests. A test puts an image file into the machine's folder, runs
// the download as JSON and compares the result rows with expected ones. It then reads the battery
// back through controller(), which takes it from the machine's state, so what the command reports
// and what the controller keeps are checked apart.
class GgFlash : public fw_test::DownloadRun {
 protected:
  // The fitted module is 4410-A3 before any run. An unchanged GasGauge brings 4410-B1, the same
  // model with another revision, so by default an update is due; tests that need another module
  // set it again.
  GgFlash() {
    editController([](json &c) { c["battery"]["design"]["module_version"] = "4410-A3"; });
  }
  json rowsOf(const json &doc) { return doc["Response Data"]["Flash Details"]; }
  // A negative code shows as 255, as every negative number of a result document does.
  static json row(const char *status, int code, const std::string &image, const std::string &module) {
    return {{"Image_Name", "BQMI"}, {"Status", status}, {"ImageVersion", image},
            {"ModuleVersion", module}, {"ErrCd", code < 0 ? 255 : code}};
  }
  // Writes gg.img anew on each call, so a second call with the same image repeats the same
  // download against whatever the first one left in the controller.
  json flash(const GasGauge &g, const std::string &options = "", int *status = nullptr) {
    image("gg.img", fw_images::gasGauge(g));
    return runDocument("/c0 download file=gg.img fwtype=2" + (options.empty() ? "" : " " + options),
                       status);
  }
};

TEST(CtGGFlashCpRegistration, ServesRaidControllersUnderItsId) {
  command_test::expectRaidProcessor<CtGGFlashCp>(74);
}

// The same image is flashed twice. The second run is refused only because the first one stored
// 4410-B1 as the fitted version, so it also proves that the command reads the version back from
// the controller.
TEST_F(GgFlash, FlashesTheFirmwareWritesTheVpdAndThenNeedsNoUpdate) {
  GasGauge g;
  int status = -1;
  json doc = flash(g, "", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Success", doc["Command Status"]["Status"]);
  // The ModuleVersion of the firmware row is the one fitted before the flash, not the new one. The
  // VPD has a row of its own after it, which carries no versions.
  EXPECT_EQ(json::array({row("Firmware updated, reboot required", 0, "4410-B1", "4410-A3"),
                         row("VPD updated", 0, "-", "-")}),
            rowsOf(doc));
  const json battery = controller()["battery"];
  EXPECT_EQ("4410-B1", battery["design"]["module_version"]);
  std::string vpd;
  // The state keeps the VPD as hex text, two digits a byte: 96 bytes of 0x5a make 192 characters.
  for (int i = 0; i < 96; ++i) vpd += "5a";
  EXPECT_EQ(vpd, battery["vpd"]);

  doc = flash(g, "", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ(json::array({row("Doesn't need update", -1, "4410-B1", "4410-B1")}), rowsOf(doc));
}

// With resetnow the status text loses its "reboot required".
TEST_F(GgFlash, ResetNowRestartsTheControllerAfterTheVpd) {
  int status = -1;
  const json doc = flash(GasGauge(), "resetnow", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Firmware updated", rowsOf(doc)[0]["Status"]);
  const json log = controller()["event_log"];
  EXPECT_EQ("Controller started", log["entries"].back()["text"]);
  // The boot number of the log equals the sequence number of its last entry, so the restart is the
  // last thing that happened; a VPD written after it would have to leave no event.
  EXPECT_EQ(log["boot"], log["entries"].back()["seq"]);
}

// Without the extension both version columns are empty texts, not the "-" of a refused image, and
// the download still ends with 0.
TEST_F(GgFlash, AnImageWithoutTheExtensionIsFlashedWithoutVersionsOrVpd) {
  GasGauge g;
  g.extension = false;
  int status = -1;
  const json doc = flash(g, "", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ(json::array({row("Firmware updated, reboot required", 0, "", "")}), rowsOf(doc));
  EXPECT_FALSE(controller()["battery"].contains("vpd"));
}

// One refused download: the module version and memory size are put into the controller first, the
// image and options make the command, and the remaining fields are what the run must report.
struct RefusalCase {
  const char *name;
  std::string moduleVersion;  // fitted
  uint32_t memoryMb;
  GasGauge image;
  const char *options;
  json rows;
  int status;
  // It stays "None" where the row alone tells the reason.
  const char *description;
};

GasGauge imageOf(const std::string &version) {
  GasGauge g;
  g.moduleVersion = version;
  return g;
}

// Sets only the length fields and leaves the contents alone, so the fields can contradict the size
// of the file.
GasGauge withLengths(uint32_t flashLength, uint32_t vpdLength) {
  GasGauge g;
  g.flashLengthField = flashLength;
  g.vpdLengthField = vpdLength;
  return g;
}

// The same row as GgFlash::row(), already wrapped in an array; the table is built outside the
// fixture, where that protected method cannot be called.
json oneRow(const char *status, int code, const std::string &image, const std::string &module) {
  return json::array({{{"Image_Name", "BQMI"}, {"Status", status}, {"ImageVersion", image},
                       {"ModuleVersion", module}, {"ErrCd", code < 0 ? 255 : code}}});
}

// The length cases sit on both sides of the valid range: 1u << 20 claims 1048576 bytes, and 100 is
// too short for a header. In VpdPastTheFile the sum matters: 40000 + 0xFFFFFF00 wraps in 32 bits
// to 39744, which would pass for an offset inside a file of that size, so the bounds test must not
// add the two lengths in 32 bits.
std::vector<RefusalCase> refusalCases() {
  GasGauge foreign;
  foreign.checkWord = flash_product::kForeignFamilyWord;
  return {
      {"OtherModel", "4410-A3", 8192, imageOf("5510-B1"), "", oneRow("Module version doesn't match", -1, "5510-B1", "4410-A3"), 255, "None"},
      {"SameRevision", "4410-A3", 8192, imageOf("4410-A3"), "", oneRow("Doesn't need update", -1, "4410-A3", "4410-A3"), 255, "None"},
      {"CheckWord", "4410-A3", 8192, foreign, "", oneRow("Invalid Check Word", -1, "-", "-"), 255, "None"},
      {"EmptyModuleVersion", "ABC", 8192, imageOf("XABC-B1"), "", oneRow("Empty ModuleVersion", -1, "XABC-B1", "-"), 255,
       "Update adapter firmware (or) try fwtype=0"},
      {"SubstitutionWantsTheReplacement", "K3301-A1", 8192, imageOf("K3301-B1"), "",
       oneRow("Module version mismatch", -1, "K3301-B1", "K3301-A1"), 255, "None"},
      {"FlashLengthPastTheFile", "4410-A3", 8192, withLengths(1u << 20, 96), "", oneRow("Invalid Image", -1, "-", "-"), 255, "None"},
      {"FlashLengthBelowAHeader", "4410-A3", 8192, withLengths(100, 96), "", oneRow("Invalid Image", -1, "-", "-"), 255, "None"},
      {"VpdPastTheFile", "4410-A3", 8192, withLengths(40000, 0xFFFFFF00), "", oneRow("Invalid Image", -1, "-", "-"), 255, "None"},
  };
}

class GgFlashRefusal : public GgFlash, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(GgFlashRefusal, LeavesItsRowAndChangesNothing) {
  const RefusalCase &c = GetParam();
  editController([&c](json &ctrl) {
    ctrl["battery"]["design"]["module_version"] = c.moduleVersion;
    ctrl["memory_size"] = c.memoryMb;
  });
  image("gg.img", fw_images::gasGauge(c.image));
  // A first run may itself change the state file. Doing a harmless one before the snapshot leaves
  // the download as the only possible cause of a difference.
  run("/c0 show");
  const std::string before = stateBytes();
  int status = 0;
  const json doc = runDocument(std::string("/c0 download file=gg.img fwtype=2 ") + c.options, &status);
  EXPECT_EQ(c.status, status) << printed;
  EXPECT_EQ(c.rows, rowsOf(doc));
  EXPECT_EQ(c.description, doc["Command Status"]["Description"]);
  EXPECT_EQ(before, stateBytes());
}

// GoogleTest builds the test names from these, so each must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, GgFlashRefusal, ::testing::ValuesIn(refusalCases()),
                         [](const ::testing::TestParamInfo<RefusalCase> &info) { return info.param.name; });

// Revision A0 replaces B5 here, which an ordinary revision comparison could refuse. The table's
// K3301-B1 case is the other half of the rule: for a fitted K3301 the same model is a mismatch.
TEST_F(GgFlash, TheSubstitutionTakesTheReplacementModelWithoutARevisionTest) {
  editController([](json &c) { c["battery"]["design"]["module_version"] = "K3301-B5"; });
  int status = -1;
  const json doc = flash(imageOf("K3302-A0"), "", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Firmware updated, reboot required", rowsOf(doc)[0]["Status"]);
  EXPECT_EQ("K3302-A0", controller()["battery"]["design"]["module_version"]);
}

// The option lifts the command's own check-word test, which ends with 255 in the table. The image
// now reaches the emulated firmware, whose refusal comes back as exit status 104.
TEST_F(GgFlash, WithNosigchkAForeignImageIsRefusedByTheFirmware) {
  GasGauge foreign;
  foreign.checkWord = flash_product::kForeignFamilyWord;
  int status = 0;
  const json doc = flash(foreign, "nosigchk", &status);
  EXPECT_EQ(104, status) << printed;
  EXPECT_EQ("Firmware update failed", rowsOf(doc)[0]["Status"]);
  EXPECT_EQ("4410-A3", controller()["battery"]["design"]["module_version"]);
  // A refused flash must not leave its transaction open in the controller.
  EXPECT_FALSE(controller().contains("flash_transaction"));
}

// With the VPD bytes gone the firmware part ends where the file ends, so there is nothing left to
// send and only the firmware row appears.
TEST_F(GgFlash, AFlashLengthFillingTheFileSendsNoVpd) {
  GasGauge g;
  g.vpd.clear();
  int status = -1;
  const json doc = flash(g, "", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ(1u, rowsOf(doc).size());
  EXPECT_FALSE(controller()["battery"].contains("vpd"));
}

// A file that yields no component fails in the command's description; one that yields a wrong
// component fails in a row.
TEST_F(GgFlash, FilesThatCannotBeReadOrHoldNoComponent) {
  struct Case {
    const char *file;
    std::vector<uint8_t> bytes;
    const char *description;
  };
  GasGauge g;
  // Two whole gas-gauge components back to back: each is well formed, but the pair is refused as
  // one invalid image.
  std::vector<uint8_t> two = fw_images::gasGauge(g);
  const std::vector<uint8_t> second = fw_images::component({"BQMI", "2"});
  two.insert(two.end(), second.begin(), second.end());
  // An empty file counts as a failed read, like the absent one below, while 5000 zero bytes are
  // read and then hold no component.
  const std::vector<Case> cases = {
      {"empty.img", {}, "Read File failed"},
      {"blank.img", std::vector<uint8_t>(5000, 0), "Invalid file"},
  };
  for (const Case &c : cases) {
    image(c.file, c.bytes);
    int status = 0;
    const json doc = runDocument(std::string("/c0 download file=") + c.file + " fwtype=2", &status);
    EXPECT_EQ(255, status);
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]) << c.file;
  }
  int status = 0;
  json doc = runDocument("/c0 download file=absent.img fwtype=2", &status);
  EXPECT_EQ("Read File failed", doc["Command Status"]["Description"]);
  image("two.img", two);
  doc = runDocument("/c0 download file=two.img fwtype=2", &status);
  EXPECT_EQ(oneRow("Invalid Image", -1, "-", "-"), rowsOf(doc));
  image("app.img", fw_images::package({fw_images::Component("APP ", "1.0")}, 0));
  doc = runDocument("/c0 download file=app.img fwtype=2", &status);
  // The row names the component found in the file, its trailing space included, rather than the
  // expected BQMI.
  EXPECT_EQ("APP ", rowsOf(doc)[0]["Image_Name"]);
  EXPECT_EQ("Invalid Image", rowsOf(doc)[0]["Status"]);
}

}  // namespace

}  // namespace gg_flash_test
