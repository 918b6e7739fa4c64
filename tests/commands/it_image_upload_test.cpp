// The IT image upload ("/c1 get bios|firmware|flash file=...") against the emulated adapter's
// flash: the file, which stood there before, holds exactly the region the adapter serves.
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "emu/ioc/ioc_images.h"
#include "tests/commands/command_run.h"
#include "tests/support/fw_images.h"
#include "wire/mpi/fw_image.h"

namespace it_image_upload_test {

namespace {

using nlohmann::json;

class ItImageUpload : public command_test::CommandRun {
 protected:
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

}  // namespace it_image_upload_test
