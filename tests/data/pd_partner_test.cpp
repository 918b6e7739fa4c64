// Partner-programme drives and enclosures, recognised by their INQUIRY or identify texts, and
// the FRU data read from their further INQUIRY pages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/drive/pd_data_vki.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"

namespace pd_partner_test {

using test_support::EmulatedMachine;
using test_support::exchanges;
using test_support::TestController;

namespace {

// One helper serves drives and enclosures alike, because both are addressed by device id. The
// machine precedes the controller so that it is built first and destroyed last.
struct PdPartnerTest : testing::Test {
  PdDataVki device(uint16_t deviceId) {
    return PdDataVki(controller.get(), new PdIdVki(0xFF, 0xFF, deviceId, 0xFFFF));
  }
  void editDevice(const char *list, uint16_t deviceId,
                  const std::function<void(nlohmann::json &)> &change) {
    machine.edit([&](nlohmann::json &m) {
      // The list is drives or enclosures. An id that is not in it changes nothing and raises no
      // error, so a mistyped id shows up later as a wrong result.
      for (nlohmann::json &d : test_support::raidController(m)[list]) {
        if (d["device_id"] == deviceId) change(d);
      }
    });
  }
  EmulatedMachine machine;
  TestController controller;
};

TEST_F(PdPartnerTest, Drives) {
  // Builds the front of the 40-character model: the 14-character name is padded to 20, and the FRU
  // number takes positions 20-27. Six blanks and a six-character partner name then make 28 + 12 =
  // 40.
  const std::string model40 = [] {
    std::string m = "VX-SATA-SSD960";
    m.resize(20, ' ');
    return m + "VXFRU11C";
  }();
  // SAS drives are judged by the INQUIRY vendor, where a longer name that merely begins like a
  // partner's does not count. SATA drives are judged by the end of the model. The last row has a
  // model that matched earlier, but with a bridge the vendor decides, so it is no partner and has
  // no FRU number.
  struct Case {
    const char *what;
    uint16_t deviceId;
    nlohmann::json change;
    uint8_t partner;
    std::string fru;
  } cases[] = {
      {"SAS vendor IBM-ESXS", 8, {{"vendor", "IBM-ESXS"}, {"fru", "VX00FRU08A1B"}}, 1, "VX00FRU08A1B"},
      {"SAS vendor LEN, blank-padded", 8, {{"vendor", "LEN"}, {"fru", "VXFRU0000001"}}, 1, "VXFRU0000001"},
      {"SAS vendor of no partner", 8, {{"vendor", "LENOVOX"}, {"fru", "VXFRU0000001"}}, 0, ""},
      {"SATA model ending in the six characters", 11, {{"model", model40 + "      LENOVO"}}, 1,
       "VXFRU11C"},
      {"SATA model whose last four are LEN and a blank", 11, {{"model", model40 + "       LEN "}}, 1,
       "VXFRU11C"},
      {"SATA model of no partner", 11, {{"model", model40 + "      VXDISK"}}, 0, ""},
      {"SATA behind a bridge takes the SAS road", 11,
       {{"model", model40 + "      LENOVO"}, {"bridge", {{"vendor", "VXBR"}}}}, 0, ""},
  };
  for (const Case &c : cases) {
    editDevice("drives", c.deviceId, [&](nlohmann::json &d) {
      // The cases reuse drives 8 and 11, so the keys of the previous case are removed first;
      // otherwise a leftover vendor, model or bridge could decide the next one.
      for (const char *k : {"vendor", "fru", "model", "bridge"}) d.erase(k);
      d.merge_patch(c.change);
    });
    PdDataVki pd = device(c.deviceId);
    // Starts at 0xFF so that the answer 0 has to be written by the call and cannot be a leftover.
    uint8_t partner = 0xFF;
    char fru[13] = {};
    ASSERT_EQ(0u, pd.checkifQUAMETdrive(&partner, fru)) << c.what;
    EXPECT_EQ(c.partner, partner) << c.what;
    EXPECT_EQ(c.fru, std::string(fru)) << c.what;
  }
}

TEST_F(PdPartnerTest, AFailingInquiryIsReturned) {
  machine.addFault({{"port", 1}, {"frame", 4}, {"cdb", 0x12}, {"action", "status"}, {"status", 0x2D}});
  PdDataVki pd = device(8);
  uint8_t partner = 0xFF;
  char fru[13] = {};
  EXPECT_EQ(0x2Du, pd.checkifQUAMETdrive(&partner, fru));
  // The partner flag is cleared even though the INQUIRY failed, so a caller that overlooks the
  // status does not see a partner.
  EXPECT_EQ(0, partner);
}

TEST_F(PdPartnerTest, PartnerEnclosure) {
  test_support::patchRaidController(machine, "pd_partner.json");
  // The product padded with blanks to its 16 characters, as INQUIRY carries it.
  PdDataVki encl = device(252);
  // Done before the count is taken, so that the three exchanges below are INQUIRYs alone.
  ASSERT_EQ(0u, encl.getVxPdInfo());
  uint8_t partner = 0, three[3] = {};
  char serial[250] = {}, fru[9] = {}, esm[7] = {};
  uint32_t zoning = 0xFFFF;
  const uint64_t before = exchanges();
  ASSERT_EQ(0u, encl.checkifQUAMETEnclosure(&partner, serial, three, fru, esm, &zoning));
  EXPECT_EQ(3u, exchanges() - before) << "standard INQUIRY, pages 0x01 and 0xC3";
  EXPECT_EQ(1, partner);
  EXPECT_EQ("EB51FC", std::string(serial, 6)) << "8 bytes of the INQUIRY serial field";
  EXPECT_EQ("VX81Y243", std::string(fru, 8));
  EXPECT_EQ("ES0252", std::string(esm, 6));
  EXPECT_EQ("B02", std::string(reinterpret_cast<char *>(three), 3));
  EXPECT_EQ(2u, zoning);
}

TEST_F(PdPartnerTest, OtherEnclosureReadsItsUnitSerialNumber) {
  test_support::patchRaidController(machine, "pd_partner.json");
  // One changed product text is enough to leave the partner path; the serial number is still
  // delivered, now as a terminated string.
  editDevice("enclosures", 252, [](nlohmann::json &e) { e["product"] = "EXP2512X"; });
  PdDataVki encl = device(252);
  ASSERT_EQ(0u, encl.getVxPdInfo());
  uint8_t partner = 0xFF, three[3] = {};
  char serial[250] = {}, fru[9] = {}, esm[7] = {};
  uint32_t zoning = 0xFFFF;
  ASSERT_EQ(0u, encl.checkifQUAMETEnclosure(&partner, serial, three, fru, esm, &zoning));
  EXPECT_EQ(0, partner);
  EXPECT_STREQ("EB51FC", serial);
}

// The serial page may state a length longer than the 24 bytes its allocation lets through;
// only the bytes received are copied.
TEST_F(PdPartnerTest, EnclosureSerialIsBoundedByTheBytesReceived) {
  PdDataVki encl = device(252);
  ASSERT_EQ(0u, encl.getVxPdInfo());
  // 0xC8 is 200, but the text holds 200 hex digits and so supplies just 100 bytes, each 0xAA.
  // Stated length, supplied length and the 24 bytes let through all differ, which shows which
  // limit applies.
  std::string page = "0D8000C8" + std::string(100 * 2, 'A'); // states 200 bytes of 'A' (0xAA)
  // Supported pages first (0x80 listed), then the serial page as made up above.
  machine.addFault({{"port", 1}, {"frame", 4}, {"cdb", 0x12}, {"action", "reply"}, {"count", 2},
                    {"data", "0D 00 00 01 80"}});
  machine.addFault({{"port", 1}, {"frame", 4}, {"cdb", 0x12}, {"action", "reply"}, {"data", page}});
  uint8_t partner = 0xFF, three[3] = {};
  char serial[250];
  std::memset(serial, 'z', sizeof serial);
  char fru[9] = {}, esm[7] = {};
  uint32_t zoning = 0;
  ASSERT_EQ(0u, encl.checkifQUAMETEnclosure(&partner, serial, three, fru, esm, &zoning));
  // A length of 24 in an array filled with z means that a terminator was written right after the
  // last byte received.
  EXPECT_EQ(24u, strnlen(serial, sizeof serial));
}

} // namespace

}  // namespace pd_partner_test
