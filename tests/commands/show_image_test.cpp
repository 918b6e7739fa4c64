// "show file=<image>": the component versions of controller packages, IT firmware images and
// complete IT flash images, read from files made at test time; damaged files end cleanly.
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "commands/firmware/show_system_cp.h"
#include "tests/commands/fw_download_support.h"

namespace show_image_test {

namespace {

using fw_images::Component;
using nlohmann::json;

// Passed as the fifth argument of Component. In these tests it turns the answer for a file of one
// component around: a lone application is accepted with it and refused without it, while the lone
// BIOS is accepted without it and refused with it.
constexpr uint32_t kSigned = fw_images::kSignedWord;

// The tests compare whole rows, so an extra member in the shown row fails as surely as a wrong
// version. Member order does not matter, since nlohmann::json sorts its keys.
json rowOf(const std::string &component, const std::string &version) {
  return {{"Component", component}, {"Version", version}};
}

// An empty version stands for a ROM that is not there: the expected row then says "No" and has "-"
// for its version, never an empty string.
json romRow(const std::string &name, const std::string &version) {
  if (version.empty()) return {{"OpROM", name}, {"Present", "No"}, {"Version", "-"}};
  return {{"OpROM", name}, {"Present", "Yes"}, {"Version", version}};
}

// A boot record whose table names vendor 1FC4, device 0016, subsystem 1FC5:4240.
std::vector<uint8_t> bootRecordBytes() {
  // Each word holds the device in its upper half and the vendor in its lower: 0x00161FC4 gives
  // 1FC4_0016 and 0x42401FC5 gives 1FC5_4240. The first entry leaves no trace in the expected ID.
  return fw_images::bootRecord("SBR-1.04", {{0xFFFF0000, 0}, {0x00161FC4, 0}, {0x42401FC5, 11}});
}

// Puts the parts end to end with no padding, so a part's offset is the sum of the sizes before it.
// The damaged-file cases count on this to find words inside a package.
std::vector<uint8_t> joined(const std::vector<std::vector<uint8_t>> &parts) {
  std::vector<uint8_t> bytes;
  for (const auto &p : parts) bytes.insert(bytes.end(), p.begin(), p.end());
  return bytes;
}

// Each test builds an image in memory, has it written to a file and runs the real command on it.
// The base class keeps the command's output in printed, which the checks attach to their failure
// messages.
class ShowImage : public fw_test::DownloadRun {
 protected:
  // The file name is the same for each call, so a test that shows several images relies on the new
  // bytes replacing the old ones.
  json show(const std::vector<uint8_t> &bytes, int *status = nullptr) {
    image("image.bin", bytes);
    return runDocument("show file=image.bin", status);
  }
  // Shown, with the exit status and description expected.
  json expectShown(const std::vector<uint8_t> &bytes, int exit, const std::string &description) {
    // Starts at a value that matches neither expected exit code, 0 or 255, so a run that sets no
    // status cannot pass.
    int status = -1;
    // Kept non-const because operator[] on a const nlohmann object must not be given a missing
    // key. Here a missing block reads as null and shows up as an ordinary mismatch.
    json doc = show(bytes, &status);
    EXPECT_EQ(exit, status) << printed;
    EXPECT_EQ(description, doc["Command Status"]["Description"]) << printed;
    EXPECT_EQ(exit == 0 ? "Success" : "Failure", doc["Command Status"]["Status"]) << printed;
    return doc;
  }
};

TEST_F(ShowImage, APackageListsEveryAcceptedComponentInFileOrder) {
  const std::vector<uint8_t> bytes = joined({
      bootRecordBytes(),
      fw_images::component(Component("APP ", "5.240.03-4000", "52.24.1-5000")),
      fw_images::component(Component("BIOS", "7.24.02.0   ")),
      fw_images::component(Component("BOOT", "1.2")),
      fw_images::component(Component("HIIM", "07.24.02.00")),
      fw_images::component(Component("TMMC", "not listed")),
      fw_images::component(Component("CTLR", "4.10")),
  });
  json doc = expectShown(bytes, 0, "None");
  const json data = doc["Response Data"];
  // One boot record and six components give seven rows: the record yields both SBR and PnP ID,
  // TMMC yields none, and BOOT keeps its row but without a version. The blanks that pad the BIOS
  // version are gone.
  EXPECT_EQ(json::array({rowOf("SBR", "SBR-1.04"), rowOf("PnP ID", "1FC4_0016_1FC5_4240"),
                         rowOf("APP ", "5.240.03-4000"), rowOf("BIOS", "7.24.02.0"),
                         {{"Component", "BOOT"}}, rowOf("HIIM", "07.24.02.00"),
                         rowOf("CTLR", "4.10")}),
            data["Image Overview"]);
  // This is the third argument of the APP component above; the BIOS and the others carry no
  // package version of their own.
  EXPECT_EQ(json({{"Version", "52.24.1-5000"}}), data["Firmware Package Version"]);
}

TEST_F(ShowImage, PackageVersionIsNaWithoutAnEntryAndAbsentForOneComponent) {
  // The application is built without a package version here, so a package of two components still
  // has the member, with "NA" in it.
  json doc = expectShown(joined({fw_images::component(Component("APP ", "5.240.03-4000")),
                                 fw_images::component(Component("BIOS", "7.24.02.0"))}),
                         0, "None");
  EXPECT_EQ(json({{"Version", "NA"}}), doc["Response Data"]["Firmware Package Version"]);

  // One signed application component is a package too, without a package version.
  Component app("APP ", "5.240.03-4000", "52.24.1-5000", 4096, kSigned);
  // The component does carry the package version "52.24.1-5000", yet the member must be missing
  // altogether, not "NA", because the file holds a single component.
  doc = expectShown(fw_images::component(app), 0, "None");
  EXPECT_EQ(json::array({rowOf("APP ", "5.240.03-4000")}), doc["Response Data"]["Image Overview"]);
  EXPECT_FALSE(doc["Response Data"].contains("Firmware Package Version"));
  // So is a lone BIOS.
  doc = expectShown(fw_images::component(Component("BIOS", "7.24.02.0 \t ")), 0, "None");
  // The stored text ends in a blank, a tab and a blank; all three are trimmed.
  EXPECT_EQ(json::array({rowOf("BIOS", "7.24.02.0")}), doc["Response Data"]["Image Overview"]);
}

TEST_F(ShowImage, RefusedFilesFailWithTheirText) {
  // Builds a zeroed 4096-byte file with only an MPI header at its start. The header's image size
  // equals the file's, so a wrong size cannot be what gets it refused.
  const auto mpi = [](bool mpi26) {
    std::vector<uint8_t> bytes(4096, 0);
    fw_images::MpiHeader h;
    h.mpi26 = mpi26;
    h.imageSize = 4096;
    fw_images::putMpiHeader(bytes, 0, h);
    // Words at 4, 8 and 12 exactly, whatever the first word.
    return bytes;
  };
  // The same kind of component passes alone when unsigned, as the test above shows, so the signed
  // word is what leads to the refusal.
  std::vector<uint8_t> signedBios = fw_images::component(Component("BIOS", "7.1", "", 4096, kSigned));
  const struct {
    const char *name;
    std::vector<uint8_t> bytes;
  } kCases[] = {
      {"a single application", fw_images::component(Component("APP ", "5.240.03-4000"))},
      {"MPI 2 words", mpi(false)},
      {"a signed BIOS without its fields", signedBios},
      {"no header at all", std::vector<uint8_t>(8192, 0x11)},
  };
  for (const auto &k : kCases) {
    SCOPED_TRACE(k.name);
    json doc = expectShown(k.bytes, 255, "Invalid image");
    // This check means something only because expectShown() touches nothing but "Command Status":
    // indexing a missing "Response Data" on a non-const document would have created it.
    EXPECT_FALSE(doc.contains("Response Data"));
  }
  // An empty vector gives a file of no bytes. It fails with the text for an unreadable file, the
  // same as the missing one below, and not with "Invalid image".
  expectShown({}, 255, "Reading File failed");
  // Goes through run() and not show(), since show() would first write a file.
  EXPECT_EQ(255, run("show file=missing.bin"));
  EXPECT_NE(std::string::npos, printed.find("Reading File failed"));
}

TEST_F(ShowImage, AnEmptyFileNameIsRefused) {
  ShowSystemCp processor;
  int32_t result = 0;
  // Hands the token straight to the processor, past the command line. The result is therefore the
  // processor's own -1 and not the exit status 255 seen in the other tests.
  const nlohmann::ordered_json doc = runDirect(processor, {{TOKEN_FILEPATH, ""}}, &result);
  EXPECT_EQ(-1, result);
  EXPECT_EQ("source file name is missing", doc["Command Status"]["Description"]);
}

TEST_F(ShowImage, TheBootRecordsLastEntriesGiveThePnpId) {
  // In the first case two entries name a device and the later one wins, 0022 over 0016. The
  // subsystem entry is recognised with 0x40B, which is 0x400 + 11, just as with 11 in
  // bootRecordBytes(). Halves that no entry supplies stay at 0000.
  const struct {
    std::vector<std::pair<uint32_t, uint16_t>> entries;
    const char *pnp;
  } kCases[] = {
      {{{0x00161FC4, 0}, {0x00221FC4, 0x400}, {0x42401FC5, 0x40B}}, "1FC4_0022_1FC5_4240"},
      {{{0x00161FC4, 0}}, "1FC4_0016_0000_0000"},
      {{}, "0000_0000_0000_0000"},
  };
  for (const auto &k : kCases) {
    json doc = expectShown(
        joined({fw_images::bootRecord("SBR-1", k.entries),
                fw_images::component(Component("APP ", "5.1"))}),
        0, "None");
    // Row 1 is the PnP ID because the boot record comes first in the file and its SBR row takes
    // index 0.
    EXPECT_EQ(rowOf("PnP ID", k.pnp), doc["Response Data"]["Image Overview"][1]);
  }
}

// --- IT images ---------------------------------------------------------------------------

fw_images::ItImageParts itParts() { return fw_images::sampleItImage(); }

TEST_F(ShowImage, AnItFirmwareImageListsFirmwarePackageNvdataAndPnpId) {
  json doc =
      expectShown(fw_images::itFirmwareImage(itParts()), 0, "File is a IT Firmware image with NVDATA");
  // IT images give the PnP ID in lower-case hex with an extra field, "e1", between the vendor and
  // the subsystem, unlike the upper-case form taken from a boot record.
  EXPECT_EQ(json::array({rowOf("Firmware", "16.00.01.00"), rowOf("FW Package", "16.17.00.00"),
                         rowOf("NVDATA", "0e.01.02.03"), rowOf("PnP ID", "1fc4_e1_1fc5_4810")}),
            doc["Response Data"]["Image Overview"]);
  EXPECT_FALSE(doc["Response Data"].contains("OpROM Overview"));
}

TEST_F(ShowImage, AnItImageWithoutNvdataOrPackageSucceeds) {
  fw_images::ItImageParts p = itParts();
  // Removing the NVDATA costs two rows, NVDATA and PnP ID, as the ID is read from there. The
  // emptied package version below costs the third, which leaves Firmware alone.
  p.nvdata = false;
  p.firmware.package = {};
  json doc = expectShown(fw_images::itFirmwareImage(p), 0,
                               "File is a IT Firmware image without NVDATA");
  EXPECT_EQ(json::array({rowOf("Firmware", "16.00.01.00")}), doc["Response Data"]["Image Overview"]);
}

TEST_F(ShowImage, AnItImageWhoseWordsDoNotSumToZeroIsUnknown) {
  fw_images::ItImageParts p = itParts();
  p.balanced = false;
  // Unlike the refused packages, this failure still comes with response data: the firmware and
  // package rows are dropped and the rest stays.
  json doc = expectShown(fw_images::itFirmwareImage(p), 255, "Unknown file");
  // Its NVDATA is still read.
  EXPECT_EQ(json::array({rowOf("NVDATA", "0e.01.02.03"), rowOf("PnP ID", "1fc4_e1_1fc5_4810")}),
            doc["Response Data"]["Image Overview"]);
}

TEST_F(ShowImage, ASignedImageWithABootBlockIsRead) {
  fw_images::SignedImageParts p;
  p.bootVersion = {3, 4, 0, 1};
  p.appVersion = {16, 0, 2, 0};
  json doc =
      expectShown(fw_images::signedItImage(p), 0, "File is a IT Firmware image with NVDATA");
  EXPECT_EQ(json::array({rowOf("Firmware", "03.04.00.01"), rowOf("NVDATA", "0e.01.02.03"),
                         rowOf("PnP ID", "1fc4_e1_1fc5_4810")}),
            doc["Response Data"]["Image Overview"]);
}

fw_images::CompleteFlashParts flashParts() { return fw_images::sampleCompleteFlash(); }

TEST_F(ShowImage, ACompleteFlashImageListsItsOptionRoms) {
  json doc =
      expectShown(fw_images::completeFlashImage(flashParts()), 0, "File is a IT Complete flash image");
  const json data = doc["Response Data"];
  EXPECT_EQ(json::array({rowOf("Firmware", "16.00.05.00"), rowOf("FW Package", "16.17.01.00"),
                         rowOf("NVDATA", "0e.01.02.03"), rowOf("PnP ID", "1fc4_e1_1fc5_4810")}),
            data["Image Overview"]);
  // The ROM rows have a fixed order. The FCODE version is printed as two hex digits for each part,
  // so 0A is a decimal 10.
  EXPECT_EQ(json::array({romRow("Legacy BIOS", "08.18.03.04"), romRow("EFI BIOS", "23.00.02.01"),
                         romRow("FCODE", "040A0307")}),
            data["OpROM Overview"]);
}

TEST_F(ShowImage, OptionRomVersionsThatAreAbsentOrCutShort) {
  fw_images::CompleteFlashParts p = flashParts();
  // These four changes together leave the legacy BIOS without a version, and its row turns to
  // "No". The other two ROMs must not be affected.
  p.roms[0].version[0] = 0;
  p.roms[0].version[1] = 0;
  p.roms[0].codeRevision = 0;
  p.roms[0].structureRevision = 2;
  // Only three parts are given: 4.10.03 becomes 04, 0A and 03, and the missing fourth is filled
  // with 00, giving 040A0300.
  p.roms[2].fcodeText = "@(#) VX FCode Version 4.10.03 (2026)\n";
  json doc = expectShown(fw_images::completeFlashImage(p), 0, "File is a IT Complete flash image");
  EXPECT_EQ(json::array({romRow("Legacy BIOS", ""), romRow("EFI BIOS", "23.00.02.01"),
                         romRow("FCODE", "040A0300")}),
            doc["Response Data"]["OpROM Overview"]);

  // Without a BIOS region the table is there, nameless.
  p.biosRegion = false;
  // A missing BIOS region is no failure: the command still succeeds, with three rows whose names
  // are empty.
  doc = expectShown(fw_images::completeFlashImage(p), 0, "File is a IT Complete flash image");
  EXPECT_EQ(json::array({romRow("", ""), romRow("", ""), romRow("", "")}),
            doc["Response Data"]["OpROM Overview"]);
}

TEST_F(ShowImage, OnlyLayoutsWithoutGapsMayComeBeforeTheFilesOwn) {
  fw_images::CompleteFlashParts p = flashParts();
  // The regions cover the whole 0x100000: the first ends at 0x80000, where the second starts, and
  // that one ends at 0x100000. The layout below stops its first region at 0x40000, leaving 0x40000
  // to 0x80000 uncovered.
  p.before = {{0x100000, {{1, 0, 0x80000}, {2, 0x80000, 0x80000}}}};
  expectShown(fw_images::completeFlashImage(p), 0, "File is a IT Complete flash image");
  p.before = {{0x100000, {{1, 0, 0x40000}, {2, 0x80000, 0x80000}}}};
  json doc = expectShown(fw_images::completeFlashImage(p), 255, "Unknown file");
  EXPECT_FALSE(doc["Response Data"].contains("OpROM Overview"));
}

// --- Damaged files -----------------------------------------------------------------------

using Bytes = std::vector<uint8_t>;

// Takes the image by value, so each case damages its own copy and the base image stays whole for
// the next one.
Bytes with(Bytes bytes, size_t at, uint32_t value) {
  fw_images::put32(bytes, at, value);
  return bytes;
}

// Only ever shortens: a size beyond the end leaves the image as it is, where a bare resize() would
// pad it with zeros.
Bytes cut(Bytes bytes, size_t size) {
  bytes.resize(size < bytes.size() ? size : bytes.size());
  return bytes;
}

// Every damaged file ends with a result document, within the file's bytes (the sanitizer
// build watches the reads), and fails whenever it says so.
TEST_F(ShowImage, DamagedFilesEndCleanly) {
  using fw_images::CompleteFlashParts;
  using fw_images::ItImageParts;
  const Bytes it = fw_images::itFirmwareImage(itParts());
  const Bytes flash = fw_images::completeFlashImage(flashParts());
  const Bytes signedImage = fw_images::signedItImage(fw_images::SignedImageParts());
  const size_t fwExt = ItImageParts::kFirmwareAt + ItImageParts::kExtAt;
  const size_t flashFw = CompleteFlashParts::kFirmwareAt;
  // The cases below place the region entries from 32 bytes into the layout, 16 bytes apart:
  // firmware at +32, BIOS at +48. In each, the offset is at +4 and the size at +8.
  const size_t layout = flashFw + 0x240;
  // The ROM's word at 24 points to its PCI data structure, which lies at 0x1C here. The image
  // length is 16 bytes into that structure and counts units of 512 bytes.
  const size_t rom = CompleteFlashParts::kBiosAt;
  // The next-header word is 12 bytes into an extended header and counts from the start of the
  // firmware. Sending the header at 0x400 back to 0x200 closes a loop that a check for a header
  // naming itself would not notice.
  Bytes twoLoop = with(flash, flashFw + 0x400 + 12, 0x200);
  twoLoop[flashFw + 0x400] = 9;
  const Bytes package = joined({bootRecordBytes(), fw_images::component(Component("APP ", "5.1", "52.1"))});
  // Counts 1084 + 4096 = 5180 bytes back from the end, which works because the application is the
  // last part. If component() changes its sizes, this offset and the cases built on it must
  // follow.
  const size_t app = package.size() - 1084 - 4096;
  Bytes longVersion = package;
  // Fills 128 bytes with text and no terminator, so a reader that looks for the end of the string
  // runs on past the field.
  std::fill(longVersion.begin() + app + 0x100, longVersion.begin() + app + 0x180, 'x');

  // Values such as 0xFFFFFFF0 also test for wraparound: adding 0x10 in 32 bits gives 0, which
  // would pass a bounds check made after the sum. 0x7FFFFFF0 does the same for signed arithmetic.
  const struct {
    const char *name;
    Bytes bytes;
  } kCases[] = {
      {"firmware header past the end", with(it, 44, 0xFFFFFFF0)},
      {"extended header past the end", with(it, ItImageParts::kFirmwareAt + 48, 0x7FFFFFF0)},
      {"extended header chain to itself", with(it, fwExt + 12, ItImageParts::kExtAt)},
      {"NVDATA ids past the end", with(it, fwExt + 64 + 28, 0xFFFF)},
      {"IT image cut in its header", cut(it, 30)},
      {"IT image cut in its firmware", cut(it, ItImageParts::kFirmwareAt + 40)},
      {"IT image of three bytes", cut(it, 3)},
      {"flash image cut after its layout", cut(flash, layout + 40)},
      {"flash image cut in its option ROM", cut(flash, rom + 30)},
      {"layout count and regions at their most", with(flash, layout + 4, 0xFFFFFFFF)},
      {"region entries of no size", with(flash, layout, 0)},
      {"region entries of one byte", with(flash, layout, 0x00010000)},
      {"firmware region past the end", with(flash, layout + 32 + 4, 0xFFFFFFF0)},
      {"firmware region of no size", with(flash, layout + 32 + 8, 0)},
      {"BIOS region past the end", with(flash, layout + 48 + 4, 0xFFFFFF00)},
      {"BIOS region running past the end", with(flash, layout + 48 + 8, 0xFFFFFFF0)},
      {"chain of two headers pointing at each other", twoLoop},
      {"option ROM of no length", with(flash, rom + 0x1C + 16, 0)},
      {"option ROM data past the region", with(flash, rom + 24, 0xFFFF)},
      {"option ROM longer than the region", with(flash, rom + 0x1C + 16, 0x7FFF)},
      {"signed image whose application lies past the end", with(signedImage, 24, 0xFFFFF000)},
      {"signed chain past the end", with(signedImage, 0x1000 + 124, 0x7FFFFFFF)},
      {"signed image cut short", cut(signedImage, 0x1000 + 100)},
      {"package version offset past the end", with(package, app + 28, 0xFFFFFFF0)},
      {"package environment past the end", with(package, app + 40, 0x7FFFFFF0)},
      {"package environment longer than the file", with(package, app + 0x200, 0xFFFFFFF0)},
      {"boot record table past its copy", with(package, 1024 + 4, 0xFFFFFF00)},
      {"boot record table cut by the file", cut(package, 1024 + 40)},
      {"component of no size", with(package, 24, 0)},
      {"version text without an end", longVersion},
  };
  for (const auto &k : kCases) {
    SCOPED_TRACE(k.name);
    int status = -1;
    json doc = show(k.bytes, &status);
    // Fatal, unlike the other checks, because the lines below index into this block; a failure
    // here also skips the remaining cases.
    ASSERT_TRUE(doc.contains("Command Status")) << printed;
    // Either outcome is accepted for a damaged file. What must hold is that the exit status agrees
    // with the status the document reports.
    EXPECT_EQ(doc["Command Status"]["Status"] == "Success" ? 0 : 255, status) << printed;
    // A document without response data passes through: the missing members read as null, and
    // iterating over null runs the loop zero times.
    for (const json &row : doc["Response Data"]["Image Overview"]) {
      if (row.contains("Version")) {
        // Limits the text a damaged file can bring into a row; the 128 bytes of 'x' above would
        // break it if they were shown whole.
        EXPECT_LE(row["Version"].get<std::string>().size(), 49u);
      }
    }
  }
}

}  // namespace

}  // namespace show_image_test
