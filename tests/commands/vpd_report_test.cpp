// The VPD report: the text report of a well-formed image, the raw bytes of one that does not
// follow the layout, region 1, the refusals that create no file, a failed read that leaves an
// existing file alone, and images whose lengths point past their end.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/token_ids.h"
#include "commands/ctrlops/get_vpd_cp.h"
#include "emu/request_trace.h"
#include "tests/commands/command_run.h"
#include "wire/vki/opcodes.h"

namespace vpd_report_test {

namespace {

using J = nlohmann::json;

using test_support::fileText;

std::vector<uint8_t> fromHex(const std::string &hex) {
  std::vector<uint8_t> bytes;
  // Two digits make one byte, so "82ff" gives 0x82 and 0xFF. The bound i + 1 drops an odd last
  // digit rather than reading half a pair.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  // Pads a short image with zero bytes and cuts a long one, so a fixture needs to hold only the
  // start of an image and the result still has the size the command saves.
  bytes.resize(GetVPDCp::kImageSize, 0);
  return bytes;
}

class VpdReport : public command_test::CommandRun {
 protected:
  // The state has to be in place before the command runs. Tests that keep the default state run
  // the same "/c0 show" themselves before they ask for the VPD.
  void useFixture(const char *name) {
    machine.setState(test_support::fixtureJson(name));
    run("/c0 show");
  }
  std::string path(const char *name) { return machine.folder() + "/" + name; }
  // Takes the expected bytes from the state the emulated machine holds, so a raw file is compared
  // with the fixture itself. The controller is looked up under the second entry of "ports", which
  // a fixture must therefore have.
  std::vector<uint8_t> image(const char *member) {
    return fromHex(machine.state()["ports"][1]["controller"]["vpd"][member].get<std::string>());
  }
};

}  // namespace

TEST_F(VpdReport, AWellFormedImageGivesTheTextReport) {
  run("/c0 show");
  int exit = -1;
  J doc = runJson("/c0 get vpd file=vpd.txt", &exit);
  EXPECT_EQ(0, exit);
  EXPECT_EQ("Get VPD Succeeded.", doc["Command Status"]["Description"]);
  const std::string text = fileText(path("vpd.txt"));
  const std::string hyphens(59, '-');
  const std::string expected = "-\n\t\t\t  VPD Information\n" + hyphens +
                               "\nProduct Name     : Vantorix VX-4240-16i RAID Controller\n"
                               "V0               : VX-4240-16i\n"
                               "V1               : 03-50077-01\n"
                               "V2               : A0\n"
                               "V3               : VX-SKU-4240\n"
                               "V4               : VTX-11872\n"
                               "V5               : 12Gb/s SAS/SATA/NVMe\n"
                               "V6               : PCIe 4.0 x8\n"
                               "V7               : VTX\n"
                               "RV               : 0xfa\n" + hyphens + "\n";
  // Has to stop the test here: with a shorter text the subtraction below would wrap around and
  // substr would throw.
  ASSERT_GE(text.size(), expected.size());
  EXPECT_EQ(expected, text.substr(text.size() - expected.size()));
  // rfind with position 0 can match only at the start, so this asks for a first line of 76
  // asterisks. What stands between that line and the report is left unchecked.
  EXPECT_EQ(0u, text.rfind(std::string(76, '*') + "\n", 0));
}

TEST_F(VpdReport, AnImageOffTheLayoutIsSavedRaw) {
  for (const char *fixture : {"vpd_pn_first.json", "vpd_bad_end.json"}) {
    SCOPED_TRACE(fixture);
    useFixture(fixture);
    int exit = -1;
    runJson("/c0 get vpd file=raw.bin", &exit);
    EXPECT_EQ(0, exit);
    const std::vector<uint8_t> expected = image("region0");
    // Building the string from the iterator range keeps zero bytes, which a C string would end at.
    EXPECT_EQ(std::string(expected.begin(), expected.end()), fileText(path("raw.bin")));
  }
}

TEST_F(VpdReport, RegionOneListsItsKeywordLists) {
  useFixture("vpd_region1.json");
  int exit = -1;
  runJson("/c0 get vpd region=1 file=mpb.txt", &exit);
  EXPECT_EQ(0, exit);
  const std::string text = fileText(path("mpb.txt"));
  // The leading newline and space tie the match to the start of a line, so the keyword cannot be
  // found inside another value.
  EXPECT_NE(std::string::npos, text.find("\n Product Name   : VX-4240-16i MPB copy "));
  EXPECT_NE(std::string::npos, text.find("\n PN             : VX-4240-16i"));
  EXPECT_NE(std::string::npos, text.find("\n SN             : VXR4C2A0178"));
  // RV in upper case is the checksum byte; in lower case it is text.
  EXPECT_NE(std::string::npos, text.find("\n RV             : 0x5a "));
  EXPECT_NE(std::string::npos, text.find("\n rv             : abc"));
  // 79 hyphens and the newline make 80 characters, so the comparison covers exactly the last line.
  EXPECT_EQ(std::string(79, '-') + "\n", text.substr(text.size() - 80));
}

TEST_F(VpdReport, RegionOneNotProgrammedLeavesAnEmptyFile) {
  useFixture("vpd_region1_blank.json");
  int exit = -1;
  J doc = runJson("/c0 get vpd region=1 file=mpb.txt", &exit);
  EXPECT_EQ(0, exit);
  EXPECT_EQ("VPD information is not programmed on this controller", doc["Command Status"]["Description"]);
  // Tells an empty file from a missing one before the content is compared. The command succeeds
  // here, unlike the refusals, which leave no file at all.
  ASSERT_TRUE(std::filesystem::exists(path("mpb.txt")));
  EXPECT_EQ("", fileText(path("mpb.txt")));
}

TEST_F(VpdReport, RefusalsCreateNoFile) {
  struct Case {
    const char *command;
    const char *description;
  };
  const Case cases[] = {
      {"/c0 get vpd region=2 file=out.txt", "Invalid VPD region"},
      // 256 is 0 in 8 bits: the typed number is what is checked.
      {"/c0 get vpd region=256 file=out.txt", "Invalid VPD region"},
      {"/c0 get vpd region=1 file=out.txt", "Controller does not support flashing VPD in MPB"},
  };
  run("/c0 show");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    int exit = -1;
    J doc = runJson(c.command, &exit);
    // A refusal ends with 255, while a status from the controller becomes the exit code itself,
    // such as the 12 in the failed read below.
    EXPECT_EQ(255, exit);
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]);
    // The cases share one file name, so a file created by one of them would also show up in those
    // after it.
    EXPECT_FALSE(std::filesystem::exists(path("out.txt")));
  }
}

TEST_F(VpdReport, AFailedReadLeavesAnExistingFileAlone) {
  run("/c0 show");
  { std::ofstream(path("vpd.txt")) << "kept\n"; }
  // Requests with this opcode now come back with status 12. The file must not be opened for
  // writing before the read has succeeded, or its old content would already be gone.
  machine.addFault({{"opcode", "0x010E0384"}, {"action", "status"}, {"status", 12}});
  int exit = -1;
  J doc = runJson("/c0 get vpd file=vpd.txt", &exit);
  EXPECT_EQ(12, exit);
  EXPECT_EQ("Get VPD Failed", doc["Command Status"]["Description"]);
  EXPECT_EQ("kept\n", fileText(path("vpd.txt")));
}

TEST_F(VpdReport, LengthsPastTheImageEndReadNothingBeyondIt) {
  // Each image in a buffer of exactly 256 bytes, so that a read past it is a fault.
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
    uint32_t region;
    // The expected return value of writeReport: true where the image is to be saved as raw bytes.
    bool raw;
  };
  // The filler is 0x41 and not zero, so whatever is parsed behind the head sees further names and
  // lengths instead of an end. Read as keyword entries it is "AA" with length 65: after the 'y'
  // below these start at 11, 79, 147 and 215, and the last would run to 283 in a 256-byte image.
  auto image = [](std::vector<uint8_t> head) {
    head.resize(GetVPDCp::kImageSize, 0x41);
    return head;
  };
  // Lengths are stored low byte first. 0xFD, 0x00 is 253, which with the 3 header bytes ends at
  // 256, so the identifier fills the image and leaves no room for a next tag.
  const Case cases[] = {
      {"identifier length 0xFFFF", image({0x82, 0xFF, 0xFF}), 0, true},
      {"identifier to the last byte", image({0x82, 0xFD, 0x00}), 0, true},
      {"keyword length past the end", image({0x82, 1, 0, 'x', 0x90, 0, 0, 'V', '0', 0xFF}), 0, true},
      {"region 1 identifier 0xFFFF", image({0x82, 0xFF, 0xFF}), 1, false},
      {"region 1 list past the end", image({0x82, 1, 0, 'x', 0x91, 0xF0, 0x00, 'P', 'N', 1, 'y'}), 1, true},
      {"region 1 tags to the last byte", [] {
         // Empty three-byte lists follow the 4-byte identifier: 4, 7, 10 and so on up to 253,
         // where the loop stops.
         std::vector<uint8_t> b = {0x82, 1, 0, 'x'};
         while (b.size() + 3 <= GetVPDCp::kImageSize - 3) b.insert(b.end(), {0x91, 0, 0});
         // The last 3 bytes become a tag with length 0x9191, whose header ends on the final byte
         // of the image.
         b.resize(GetVPDCp::kImageSize, 0x91);
         return b;
       }(), 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A vector may own spare capacity behind its data, so the bytes go into an allocation of the
    // exact size.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[GetVPDCp::kImageSize]);
    std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
    GetVPDCp processor(7);
    uint8_t writeFile = 1;
    EXPECT_EQ(c.raw, processor.writeReport(exact.get(), c.region, &writeFile));
    EXPECT_EQ(1, writeFile);
  }
}

TEST_F(VpdReport, TheCommandOnImagesWithBadLengthsSavesThemRaw) {
  useFixture("vpd_lengths_past_end.json");
  for (const char *command : {"/c0 get vpd file=a.bin", "/c0 get vpd region=1 file=a.bin"}) {
    SCOPED_TRACE(command);
    int exit = -1;
    runJson(command, &exit);
    EXPECT_EQ(0, exit);
    // The second command finds the file of the first. One image's size is expected again, so the
    // file is replaced and not appended to.
    EXPECT_EQ(GetVPDCp::kImageSize, fileText(path("a.bin")).size());
  }
}

TEST_F(VpdReport, WithoutAFileNameNothingIsRead) {
  run("/c0 show");
  emu::startRequestTrace();
  GetVPDCp processor(7);
  int32_t result = 0;
  // Only the VPD token is passed, without one for a file, so the processor has to refuse by
  // itself.
  const auto doc = runDirect(processor, {{TOKEN_VPD, ""}}, &result, TOKEN_GET);
  EXPECT_EQ(-1, result);
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  // The show command ran before the trace began, so its requests do not count. Other requests are
  // allowed; only the one that fetches the VPD is not.
  for (const emu::TracedRequest &r : emu::requestTrace()) EXPECT_NE(VX_DCMD_CTRL_VPD_GET, r.opcode);
  emu::stopRequestTrace();
}

}  // namespace vpd_report_test
