// Drive identity over the emulated drives' pass-through answers, and the bounds on what a
// drive reports about its own lengths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/drive/pd_data_vki.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"

namespace pd_identity_test {

using test_support::EmulatedMachine;
using test_support::exchanges;
using test_support::hexOf;
using test_support::raidController;
using test_support::TestController;

namespace {

// The machine is declared ahead of the controller, so it exists before the controller is built and
// outlives it. Tests that count exchanges read the drive information first, then take their
// starting count.
struct PdIdentityTest : testing::Test {
  EmulatedMachine machine{"default_machine.json"};
  TestController controller;
  PdDataVki drive(uint16_t deviceId) {
    return PdDataVki(controller.get(), new PdIdVki(0xFF, 0xFF, deviceId, 0xFFFF));
  }
  void editDrive(uint16_t deviceId, const std::function<void(nlohmann::json &)> &change) {
    machine.edit([&](nlohmann::json &m) { change(test_support::driveJson(m, deviceId)); });
  }
  // Every SCSI command to a drive is answered with these bytes, the rest filled with `fill`.
  void scsiReply(const std::string &hex, int fill = 0) {
    // The reply stays in force for later commands until the fault list is emptied, so a test that
    // needs a second reply clears the list before it adds one.
    machine.addFault({{"port", 1}, {"frame", 4}, {"action", "reply"}, {"status", 0},
                      {"fill", fill}, {"data", hex}});
  }
};

TEST_F(PdIdentityTest, SataRevisionSwapsTheAtaTexts) {
  editDrive(11, [](nlohmann::json &d) {
    d["model"] = "VX5300 SATA SSD 960GB";
    d["firmware"] = "HXT7404Q";
  });
  PdDataVki pd = drive(11);
  // Exactly 20 + 40 + 8 = 68 characters with no room for a terminator, so the checks below build
  // their strings from explicit lengths.
  char text[68];
  uint8_t length = 0;
  ASSERT_EQ(0u, pd.getSATAPDRevision(text, &length));
  EXPECT_EQ(68, length);
  // ATA identify data holds its texts with the two characters of each word exchanged; reading them
  // in normal order here proves the swap. The 13-character serial is padded to 20 and the
  // 21-character model to 40.
  EXPECT_EQ(std::string("S4NHNA0M51220       "), std::string(text, 20));
  EXPECT_EQ(std::string("VX5300 SATA SSD 960GB") + std::string(19, ' '), std::string(text + 20, 40));
  EXPECT_EQ(std::string("HXT7404Q"), std::string(text + 60, 8));
}

TEST_F(PdIdentityTest, IdentifyOfANonSataDriveFails) {
  PdDataVki pd = drive(8);
  uint8_t identify[512];
  EXPECT_EQ(0x2Du, pd.getSATAIdentifyData(identify));
  char text[68];
  uint8_t length = 0;
  EXPECT_EQ(0x2Du, pd.getSATAPDRevision(text, &length));
  // The length keeps its starting 0, so a caller sees no text after a failure.
  EXPECT_EQ(0, length);
}

TEST_F(PdIdentityTest, UnitSerialNumber) {
  // The output array has 64 bytes, so 63 characters and a terminator fit: of the 80 sent, 40 x and
  // 23 y remain. That page also costs a second INQUIRY, since its length exceeds what the first
  // one asked for. In the last row the literal is split because \x01C would be read as one hex
  // escape, and its length of 5 is given explicitly.
  struct Case {
    const char *what;
    std::string page;     // the drive's unit serial page text
    std::string expected; // what the member keeps
    uint64_t inquiries;
  } cases[] = {
      {"short", "WFK0A1B2", "WFK0A1B2", 1},
      {"embedded blanks kept", "AB 12 CD", "AB 12 CD", 1},
      {"80 characters: asked again, 63 kept", std::string(40, 'x') + std::string(40, 'y'),
       std::string(40, 'x') + std::string(23, 'y'), 2},
      {"non-printable bytes dropped", std::string("A\tB\x01" "C", 5), "ABC", 1},
  };
  for (const Case &c : cases) {
    editDrive(8, [&](nlohmann::json &d) { d["serial_page"] = c.page; });
    PdDataVki pd = drive(8);
    uint16_t id = 0;
    pd.getDeviceId(&id); // the drive information first, so that only INQUIRYs are counted
    uint64_t before = exchanges();
    char serial[64];
    // With the array full of z, a missing terminator or an untouched buffer would make the
    // comparison fail.
    std::memset(serial, 'z', sizeof serial);
    pd.getVPDPage80SNo(serial);
    EXPECT_EQ(c.expected, std::string(serial)) << c.what;
    EXPECT_EQ(c.inquiries, exchanges() - before) << c.what;
  }
}

TEST_F(PdIdentityTest, UnitSerialPageLengthsAreBounded) {
  PdDataVki pd = drive(8);
  uint16_t id = 0;
  // Reads the drive information before the made-up replies are installed, leaving the serial page
  // as the thing under test.
  pd.getDeviceId(&id);
  // A page that claims 65535 bytes and is all 'A': the text stops at its 63 characters, and
  // nothing is read past the reply buffer.
  scsiReply("0080FFFF", 'A');
  char serial[64];
  pd.getVPDPage80SNo(serial);
  EXPECT_EQ(std::string(63, 'A'), std::string(serial));
  // A reply of another page leaves the text empty.
  machine.edit([](nlohmann::json &m) { m["faults"] = nlohmann::json::array(); });
  // Byte 1 says page 0x83 where 0x80 was asked for, so its 16 stated bytes must be ignored.
  scsiReply("00830010", 'B');
  pd.getVPDPage80SNo(serial);
  // The array still held the 63 characters of the first read, so an empty text shows that the
  // method clears it rather than leaving the old serial behind.
  EXPECT_STREQ("", serial);
}

TEST_F(PdIdentityTest, SerialOfAMissingDriveIsEmpty) {
  PdDataVki pd = drive(99);
  char serial[64];
  // The z filling shows that the terminator is written even though drive 99 does not exist and no
  // page can be read.
  std::memset(serial, 'z', sizeof serial);
  pd.getVPDPage80SNo(serial);
  EXPECT_STREQ("", serial);
}

TEST_F(PdIdentityTest, ReleaseNumberFromVendorPage) {
  PdDataVki plain = drive(8);
  char text[32];
  // A drive that does not list page 0xC0 is no error: the status is 0 and the text is N/A.
  EXPECT_EQ(0u, plain.getSASDriveInqInfo(text));
  EXPECT_STREQ("N/A", text) << "page 0xC0 not listed";
  EXPECT_EQ(0, plain.isDrivePageSupported(0xC0));
  EXPECT_EQ(1, plain.isDrivePageSupported(0x80));
  EXPECT_EQ(1, plain.isDrivePageSupported(0x83));

  // Giving the drive a release makes it list page 0xC0, which the last check of this test
  // confirms.
  editDrive(9, [](nlohmann::json &d) { d["release"] = "R0417A"; });
  PdDataVki released = drive(9);
  EXPECT_EQ(0u, released.getSASDriveInqInfo(text));
  // The field is 8 characters wide and its padding is kept, hence two blanks after the 6-character
  // release.
  EXPECT_STREQ("R0417A  ", text);
  EXPECT_EQ(1, released.isDrivePageSupported(0xC0));
}

TEST_F(PdIdentityTest, SupportedPageListIsBounded) {
  PdDataVki pd = drive(8);
  uint16_t id = 0;
  pd.getDeviceId(&id);
  // A list that claims 255 codes, none of them 0xC0: every code is read from the reply.
  scsiReply("000000FF", 0x11);
  char text[32];
  EXPECT_EQ(0u, pd.getSASDriveInqInfo(text));
  EXPECT_STREQ("N/A", text);
  EXPECT_EQ(1, pd.isDrivePageSupported(0x11));
  EXPECT_EQ(0, pd.isDrivePageSupported(0xC0));
}

TEST_F(PdIdentityTest, WorldWideNames) {
  // Both addresses are set by hand so that the result can be told apart from them. The SATA name
  // shares just its low digits with the address, and the SAS name ends in 0 where the address ends
  // in 1, so neither is a plain copy of the address.
  editDrive(11, [](nlohmann::json &d) { d["sas_address"] = "0x5000C50012345678"; });
  editDrive(8, [](nlohmann::json &d) { d["sas_address"] = "0x5000C500ABCDEF01"; });
  char wwn[64] = {};
  PdDataVki sata = drive(11);
  ASSERT_EQ(0u, sata.getWWN(wwn, sizeof wwn));
  EXPECT_STREQ("5001FC4012345678", wwn) << "the drive's own name over the low bits of its address";
  PdDataVki sas = drive(8);
  ASSERT_EQ(0u, sas.getWWN(wwn, sizeof wwn));
  EXPECT_STREQ("5000C500ABCDEF00", wwn) << "the logical unit's name string, without \"naa.\"";
}

// The drive information with a hand-made identification page, for the walk's bounds.
struct WwnCase {
  const char *what;
  uint8_t interface;
  // Bytes 2-3 are the page length. Each descriptor after them has a 4-byte header (code set, type,
  // reserved, length) followed by its data.
  std::vector<uint8_t> page; // the 128-byte image's first bytes
  const char *expected;
};

TEST_F(PdIdentityTest, WorldWideNameWalkStaysInTheImage) {
  // An NAA designator is turned into hex digits; a name string loses its 4-character prefix, so
  // the 2-character one gives an empty text. A descriptor of 200 bytes in a page of 8 is not used.
  // In the page of 255, the second descriptor's data would start at offset 16 and end at 136, past
  // the 128-byte image, so the walk stops and the first name stands.
  const WwnCase cases[] = {
      {"NVMe NAA designator", VX_PD_INTERFACE_NVME,
       {0, 0x83, 0, 12, 0x01, 0x03, 0, 8, 0x6C, 0xE3, 0x8E, 0x10, 0x00, 0x00, 0x12, 0x34},
       "6CE38E1000001234"},
      {"name string shorter than its prefix", VX_PD_INTERFACE_SAS,
       {0, 0x83, 0, 6, 0x03, 0x08, 0, 2, 'n', 'a'}, ""},
      {"descriptor longer than the page", VX_PD_INTERFACE_SAS,
       {0, 0x83, 0, 8, 0x03, 0x08, 0, 200, 'n', 'a', 'a', '.', 'X'}, "unchanged"},
      {"page longer than the image", VX_PD_INTERFACE_NVME,
       {0, 0x83, 0, 255, 0x01, 0x03, 0, 4, 0xAA, 0xBB, 0xCC, 0xDD, 0x01, 0x03, 0, 120}, "AABBCCDD"},
      {"other interface", VX_PD_INTERFACE_FC,
       {0, 0x83, 0, 12, 0x01, 0x03, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8}, "unchanged"},
  };
  for (const WwnCase &c : cases) {
    VX_PD_INFO info = {};
    info.device_id = 8;
    info.interface_type = c.interface;
    // The image is zero-filled and the longest page above has 16 bytes, so the copy fits. The
    // record holds the image as two halves of 64 bytes, which is why it is split below.
    uint8_t image[128] = {};
    std::memcpy(image, c.page.data(), c.page.size());
    std::memcpy(info.vpd_page83, image, 64);
    std::memcpy(info.vpd_page83_ext, image + 64, 64);
    // Removes the record served for the previous case, so that this case's page is the one read.
    machine.edit([](nlohmann::json &m) { m["faults"] = nlohmann::json::array(); });
    machine.addFault({{"port", 1}, {"opcode", "0x02020000"}, {"action", "reply"}, {"status", 0},
                      {"data", hexOf(&info, sizeof info)}});
    PdDataVki pd = drive(8);
    char wwn[64];
    // The status is 0 in each case, so this marker is what tells a name that was not found from an
    // empty one.
    std::strcpy(wwn, "unchanged");
    ASSERT_EQ(0u, pd.getWWN(wwn, sizeof wwn)) << c.what;
    EXPECT_STREQ(c.expected, wwn) << c.what;
  }
}

TEST(PdNandVendor, LetterAfterTheFirstHyphen) {
  struct Case {
    const char *product;
    uint32_t result;
    const char *vendor;
  } cases[] = {
      {"VX-T960", 1, "Toshiba"}, {"VX-g960", 1, "Samsung"}, {"A-I-M", 1, "Intel"},
      {"VX-m1", 1, "Micron"},    {"VX-S", 1, "Sandisk"},    {"VX-X960", 1, "unchanged"},
      {"VX960", 0, "unchanged"}, {"VX-", 1, "unchanged"},
  };
  // No controller and no drive id are needed, because the answer comes from the product text
  // alone.
  PdDataVki pd(nullptr, nullptr);
  for (const Case &c : cases) {
    char vendor[16];
    std::strcpy(vendor, "unchanged");
    EXPECT_EQ(c.result, pd.getPdNandVendor(vendor, c.product)) << c.product;
    EXPECT_STREQ(c.vendor, vendor) << c.product;
  }
}

TEST_F(PdIdentityTest, NvmeIdentifyController) {
  machine.edit([](nlohmann::json &m) {
    raidController(m)["drives"].push_back({{"device_id", 40}, {"slot", 4}, {"interface", "NVMe"},
                                           {"medium", "SSD"}, {"blocks", 3750748848u},
                                           {"vendor", "NVMe"}, {"product", "VX-NV3840"},
                                           {"model", "VX NVMe PCIe SSD 3.84TB"},
                                           {"serial", "NV2231A0042"}, {"firmware", "2.1.0"}});
  });
  PdDataVki pd = drive(40);
  uint8_t identify[4096];
  ASSERT_EQ(0u, pd.getNVMeIdentityData(identify));
  // The serial fills bytes 4-23 and the model bytes 24-63 of the controller data. Both are
  // blank-padded and unterminated: 11 + 9 = 20 and 23 + 17 = 40 characters.
  EXPECT_EQ(std::string("NV2231A0042") + std::string(9, ' '),
            std::string(reinterpret_cast<char *>(identify + 4), 20));
  EXPECT_EQ(std::string("VX NVMe PCIe SSD 3.84TB") + std::string(17, ' '),
            std::string(reinterpret_cast<char *>(identify + 24), 40));
  PdDataVki sas = drive(8);
  EXPECT_EQ(0x2Du, sas.getNVMeIdentityData(identify));
}

TEST_F(PdIdentityTest, BridgeVersion) {
  editDrive(14, [](nlohmann::json &d) { d["sat_bridge"] = 1; });
  PdDataVki pd = drive(14);
  uint8_t page[158] = {};
  EXPECT_EQ(0, pd.getSasSataBridgeVersion(page, 14));
  EXPECT_EQ(0x35, page[0]);
  // The same object is asked about another drive, so the id passed in decides which drive is
  // queried, not the one the object was made for.
  EXPECT_EQ(0x2D, pd.getSasSataBridgeVersion(page, 8)) << "no bridge in front of drive 8";
}

TEST_F(PdIdentityTest, KeyIdUpToItsFirstNul) {
  // The 9 bytes are the 8 characters and their terminator. The x filling after them would appear
  // in the text if the copy did not stop at the NUL.
  machine.addFault({{"port", 1}, {"opcode", "0x01150301"}, {"action", "reply"}, {"status", 0},
                    {"fill", 'x'}, {"data", hexOf("Key-2031", 9)}});
  PdDataVki pd = drive(8);
  char keyId[256];
  ASSERT_EQ(0u, pd.getKeyID(keyId));
  EXPECT_STREQ("Key-2031", keyId);
  machine.edit([](nlohmann::json &m) { m["faults"] = nlohmann::json::array(); });
  // No terminator at all: the text stops at the reply's end.
  machine.addFault({{"port", 1}, {"opcode", "0x01150301"}, {"action", "reply"}, {"status", 0},
                    {"fill", 'k'}, {"data", ""}});
  ASSERT_EQ(0u, pd.getKeyID(keyId));
  // The array has 256 bytes: 255 characters of the reply and the terminator.
  EXPECT_EQ(std::string(255, 'k'), std::string(keyId));
}

TEST_F(PdIdentityTest, LibrarySerialOnAFirmwareFrameController) {
  PdDataVki pd = drive(8);
  char serial[32];
  std::memset(serial, 'z', sizeof serial);
  uint64_t before = exchanges();
  // The call succeeds with an empty text and sends nothing: the exchange count stays the same and
  // the z filling is overwritten by a terminator.
  EXPECT_EQ(0u, pd.tlReadUnitSerialPage(serial));
  EXPECT_STREQ("", serial);
  EXPECT_EQ(before, exchanges());
}

} // namespace

}  // namespace pd_identity_test
