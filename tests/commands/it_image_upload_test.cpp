// The IT image upload ("/c1 get bios|firmware|flash file=...") against the emulated adapter's
// flash: the file, which stood there before, holds exactly the region the adapter serves.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emu/ioc/ioc_images.h"
#include "platform/host/file_system_faults.h"
#include "platform/os.h"
#include "tests/commands/command_run.h"
#include "tests/core/output_test_support.h"
#include "tests/support/fw_images.h"
#include "wire/mpi/fw_image.h"

namespace it_image_upload_test {

namespace {

using nlohmann::json;

class ItImageUpload : public command_test::CommandRun {
 protected:
  void TearDown() override {
    platform::host::endFileSystemFaults();
    CommandRun::TearDown();
  }
  // The region of that image type as the adapter serves it, whole.
  std::vector<uint8_t> region(uint8_t imageType) {
    const emu::IocImage image = emu::iocImage(machine.state()["ports"][2]["adapter"], imageType);
    std::vector<uint8_t> bytes(image.size, 0);
    emu::readIocImage(image, 0, emu::Bytes(bytes.data(), bytes.size()));
    return bytes;
  }
  static std::string text(const std::vector<uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }
  static void write(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  static bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }
  // A file of that many bytes that takes no room (sparse).
  static int sparseFile(const std::string &path, off_t size) {
    write(path, "");
    return truncate(path.c_str(), size);
  }
};

}  // namespace

TEST_F(ItImageUpload, TheFileHoldsExactlyTheRegion) {
  machine.edit([](json &m) {
    json &a = m["ports"][2]["adapter"];
    a["bios"]["fcode"] = "0x040A0307";
    a["flash_size"] = 0x30000;
    a["firmware"]["size"] = 0x12345;
  });
  struct Case {
    const char *kind;
    uint8_t imageType;
    const char *done;
  };
  const Case cases[] = {
      {"bios", mpi_wire::kMpiFwImageBiosRegion, "Upload BIOS Success "},
      {"firmware", mpi_wire::kMpiFwImageRunning, "Upload firmware Success"},
      {"flash", mpi_wire::kMpiFwImageFlash, "Upload Flash Success"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    write("out.bin", "an older file, longer than nothing");
    int status = -1;
    const json doc = runJson(std::string("/c1 get ") + c.kind + " file=out.bin", &status);
    EXPECT_EQ(0, status) << printed;
    EXPECT_EQ(c.done, doc["Command Status"]["Description"]);
    const std::vector<uint8_t> expected = region(c.imageType);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(text(expected), test_support::fileText("out.bin"));
    EXPECT_FALSE(exists("out.bin.part"));
  }
}

// The NVDATA upload finds the NVDATA image of what a download wrote, as the download's check
// found it: an IR3 image's chain from its header at 0 (its word at 44, the image's size, names
// no header), an IT image's from the header its word at 44 names; and that of the adapter's own
// image, whose word at 44 names a second header.
TEST_F(ItImageUpload, TheNvdataOfAFlashedImageIsFoundAsItsCheckFoundIt) {
  struct Case {
    const char *name;
    const char *ctrl;
    fw_images::FlashImageParts parts;
    size_t nvdataAt;  // in the image
  };
  const Case cases[] = {
      {"IR3", "/c2", fw_images::ir3FlashParts(), 0x300},
      {"IT", "/c1", fw_images::FlashImageParts(), fw_images::FlashImageParts::kItFirmwareAt + 0x300},
  };
  // The adapter's own image first: the NVDATA image behind its second header.
  int status = -1;
  EXPECT_EQ("Upload NVDATA Success", runJson("/c2 get nvdata file=own.bin", &status)["Command Status"]["Description"]);
  EXPECT_EQ(0, status) << printed;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> image = fw_images::flashImage(c.parts);
    write("fw.bin", text(image));
    ASSERT_EQ(0, run(std::string(c.ctrl) + " download file=fw.bin")) << printed;
    const json doc = runJson(std::string(c.ctrl) + " get nvdata file=nv.bin", &status);
    EXPECT_EQ(0, status) << printed;
    EXPECT_EQ("Upload NVDATA Success", doc["Command Status"]["Description"]) << printed;
    EXPECT_EQ(text(std::vector<uint8_t>(image.begin() + c.nvdataAt, image.begin() + c.nvdataAt + 0x100)),
              test_support::fileText("nv.bin"));
  }
}

// A target that cannot take the image was refused by ending the run at once: exit 1, nothing
// on standard output (no JSON under J), and standard error calling the target a temporary
// file. It is refused as any request is: the status block names it and says why, the adapter
// is asked nothing, and the target is as it was.
TEST_F(ItImageUpload, ATargetThatCannotTakeTheImageIsRefusedWithTheStatusBlock) {
  const std::string folder = machine.folder();
  ASSERT_EQ(0, mkfifo((folder + "/fifo").c_str(), 0600));
  ASSERT_EQ(0, mkdir((folder + "/dir").c_str(), 0700));
  ASSERT_EQ(0, symlink("/dev/null", (folder + "/device").c_str()));
  ASSERT_EQ(0, symlink("loop-b", (folder + "/loop-a").c_str()));
  ASSERT_EQ(0, symlink("loop-a", (folder + "/loop-b").c_str()));
  ASSERT_EQ(0, mkdir((folder + "/locked").c_str(), 0700));
  ASSERT_TRUE(testsupport::makeSocket(folder + "/socket"));
  struct Case {
    const char *target;
    const char *why;
  };
  const Case cases[] = {
      {"fifo", "\"fifo\" is a FIFO, not a regular file"},
      {"device", "\"device\" is a device, not a regular file"},
      {"socket", "\"socket\" is a socket, not a regular file"},
      {"dir", "\"dir\" is a directory, not a regular file"},
      {"loop-a", "\"loop-a\" cannot be opened: Too many levels of symbolic links"},
      {"missing/out.bin", "\"missing/out.bin\" cannot be opened: No such file or directory"},
      {"locked/out.bin", "\"locked/out.bin\" cannot be opened: Permission denied"},
  };
  (void)machine.state();
  platform::host::denyFiles(folder + "/locked/");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.target);
    const std::string state = stateText();
    int status = 0;
    const json doc = runJson(std::string("/c1 get flash file=") + c.target, &status);
    EXPECT_EQ(255, status);
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]) << printed;
    EXPECT_EQ(c.why, doc["Command Status"]["Description"]) << printed;
    EXPECT_EQ("", noted);
    EXPECT_EQ(state, stateText()) << "the adapter is asked nothing";
    // The text form: the same block.
    EXPECT_EQ(255, run(std::string("/c1 get flash file=") + c.target));
    EXPECT_NE(std::string::npos, printed.find(std::string("Description = ") + c.why + "\n")) << printed;
  }
  platform::host::endFileSystemFaults();
  EXPECT_EQ(platform::FileKind::FIFO, platform::fileFactsOf((folder + "/fifo").c_str()).kind);
  EXPECT_EQ(platform::FileKind::SOCKET, platform::fileFactsOf((folder + "/socket").c_str()).kind);
  EXPECT_TRUE(std::filesystem::is_empty(folder + "/dir"));
  EXPECT_TRUE(std::filesystem::is_empty(folder + "/locked"));
}

// An adapter that reports a region larger than any flash is refused by that bound, named, and
// nothing is allocated for it; an image file larger than any image is refused alike.
TEST_F(ItImageUpload, ImpossibleSizesAreRefusedByTheirBoundsNamed) {
  machine.edit([](json &m) { m["ports"][2]["adapter"]["flash_size"] = 4294967295u; });
  int status = 0;
  json doc = runJson("/c1 get flash file=out.bin", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("The adapter reports an image of 4294967295 bytes, larger than the 134217728 bytes "
            "(128 MiB) of the largest flash.\n",
            doc["Command Status"]["Description"]);
  EXPECT_FALSE(exists("out.bin"));

  ASSERT_EQ(0, sparseFile("big.bin", 100u << 20));
  (void)machine.state();
  const std::string state = stateText();
  doc = runJson("/c1 download file=big.bin", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Invalid image: the file is larger than the 67108864 bytes (64 MiB) an image may have.",
            doc["Command Status"]["Description"]);
  EXPECT_EQ(state, stateText());
}

}  // namespace it_image_upload_test
