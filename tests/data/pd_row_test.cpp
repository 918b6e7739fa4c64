// The drive list row and the JBOD row, from the worked rows: state words, drive groups, sizes,
// interface and medium, sector size, model texts; and the two legends word for word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "core/run_flags.h"
#include "data/drive/pd_data_vki.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"

namespace pd_row_test {

using test_support::driveJson;
using test_support::EmulatedMachine;
using test_support::hexOf;
using test_support::raidController;
using test_support::rowText;
using test_support::TestController;

namespace {

// A drive the configuration does not hold, so that its row depends on its record alone.
constexpr uint16_t kLoose = 99;

// The baseline record for most tests below: an online SAS hard disk at enclosure 252, slot 3.
// Fields not set here are zero, and the tables rely on that, for example for the medium, the power
// state and the security flags.
VX_PD_INFO looseDrive() {
  VX_PD_INFO i = {};
  i.device_id = kLoose;
  i.seq_num = 1;
  std::memcpy(i.inquiry_data + kVxInquiryVendorOffset, "VANTORIX", 8);
  // INQUIRY texts have fixed widths and no terminator, so the product is padded to its full 16
  // characters.
  std::memcpy(i.inquiry_data + kVxInquiryProductOffset, "VX-SAS-HDD2T0   ", 16);
  i.fw_state = VX_PD_STATE_ONLINE;
  // The interface is stored in ddf_type, shifted, and also in interface_type below. The row's
  // interface word follows ddf_type: the tests change that field alone and see the word change.
  i.ddf_type = static_cast<uint16_t>(VX_PD_INTERFACE_SAS << kVxPdDdfInterfaceShift);
  // Raw and coerced size differ, so a row shows which of them it was computed from.
  i.raw_size = 3907029168ull;
  i.coerced_size = 3905945600ull;
  i.encl_device_id = 252;
  i.slot_number = 3;
  i.block_size = 512;
  i.interface_type = VX_PD_INTERFACE_SAS;
  i.path_count = 1;
  i.connector_index[0] = 0;
  i.connector_index[1] = 0xFF;
  i.sas_address[0] = 0x5000C50000000990ull;
  return i;
}

// Returns a member's value as text. A member that is missing gives a marker of its own, since
// several tests must tell it from a member that is present but empty.
std::string member(const json::Object &row, const char *name) {
  auto it = row.Find(name);
  if (it == row.end()) {
    return "<absent>";
  }
  json::UnknownElement::const_toStringVisitor v;
  it->element.Accept(v);
  return v.text;
}

struct PdRowTest : testing::Test {
  EmulatedMachine machine{"default_machine.json"};
  TestController controller;
  // The terminology flag is global and would carry over into later tests. Resetting it in the
  // destructor also covers a test that leaves early through a failed ASSERT.
  ~PdRowTest() override { resetRunFlags(); }

  PdDataVki drive(uint16_t deviceId) {
    return PdDataVki(controller.get(), new PdIdVki(0xFF, 0xFF, deviceId, 0xFFFF));
  }
  // Every drive-information request is answered with this record.
  void serve(const VX_PD_INFO &info) {
    // The fault list is emptied first, so each call replaces the record served before. It also
    // drops other faults, so a test that needs one must add it after this call.
    machine.edit([](nlohmann::json &m) { m["faults"] = nlohmann::json::array(); });
    machine.addFault({{"port", 1}, {"opcode", "0x02020000"}, {"action", "reply"}, {"status", 0},
                      {"data", hexOf(&info, sizeof info)}});
  }
  json::Object rowOf(const VX_PD_INFO &info, uint32_t *status = nullptr) {
    serve(info);
    // The object is made after the record is in place and for the id in that record, so nothing
    // read for an earlier case can be reused.
    PdDataVki pd = drive(info.device_id);
    json::Object row;
    uint32_t s = pd.PdInfo(row);
    if (status != nullptr) {
      *status = s;
    }
    return row;
  }
};

TEST_F(PdRowTest, TheWholeRowInItsOrder) {
  // The size is cut, not rounded: 3905945600 blocks of 512 bytes are 1.8188 TB in binary units,
  // shown as 1.818.
  EXPECT_EQ("EID:Slt=\"252:3\"|DID=99|State=\"Onln\"|DG=\"-\"|Size=\"1.818 TB\"|Intf=\"SAS\"|"
            "Med=\"HDD\"|SED=\"N\"|PI=\"N\"|SeSz=\"512B\"|Model=\"VX-SAS-HDD2T0   \"|Sp=\"U\"|"
            "Type=\"-\"",
            rowText(rowOf(looseDrive())));
}

struct RowCase {
  const char *what;
  // Edits a copy of the baseline, so a row states only what makes it different.
  std::function<void(VX_PD_INFO &)> change;
  const char *member;
  const char *expected;
};

TEST_F(PdRowTest, MembersByTheRecord) {
  // Sizes are blocks times block size, cut to three decimals. 1000000 x 4096 bytes is 3.8147 GB,
  // shown as 3.814; 2048 x 520 is 1.0156 MB, shown as 1.015; 2000000 x 512 is 976.5625 MB, shown
  // as 976.562. The raw size is used in the JBOD state and when bit 15 of the properties is set,
  // otherwise the coerced one.
  const RowCase cases[] = {
      {"outside any enclosure", [](VX_PD_INFO &i) { i.encl_device_id = 0xFFFF; i.slot_number = 4; },
       "EID:Slt", " :4"},
      {"4 KB sectors", [](VX_PD_INFO &i) { i.block_size = 4096; i.coerced_size = 1000000; },
       "Size", "3.814 GB"},
      {"4 KB sector size", [](VX_PD_INFO &i) { i.block_size = 4096; }, "SeSz", "4 KB"},
      {"block size 0 is 512", [](VX_PD_INFO &i) { i.block_size = 0; i.coerced_size = 1000; },
       "Size", "500 KB"},
      // A 520-byte drive keeps its capacity (blocks x 520 / 1024), not 0 KB.
      {"520-byte blocks", [](VX_PD_INFO &i) { i.block_size = 520; i.coerced_size = 2048; },
       "Size", "1.015 MB"},
      {"520-byte sector size", [](VX_PD_INFO &i) { i.block_size = 520; }, "SeSz", "520B"},
      {"JBOD uses the raw size",
       [](VX_PD_INFO &i) { i.fw_state = VX_PD_STATE_SYSTEM; i.raw_size = 2000000; }, "Size",
       "976.562 MB"},
      {"EPD uses the raw size", [](VX_PD_INFO &i) { i.properties = 1u << 15; i.raw_size = 2000000; },
       "Size", "976.562 MB"},
      {"others the coerced size", [](VX_PD_INFO &i) { i.raw_size = 2000000; i.coerced_size = 1000000; },
       "Size", "488.281 MB"},
      {"solid state", [](VX_PD_INFO &i) { i.phy_device_type = 1; }, "Med", "SSD"},
      {"other medium: no member", [](VX_PD_INFO &i) { i.phy_device_type = 2; }, "Med", "<absent>"},
      {"self-encrypting", [](VX_PD_INFO &i) { i.security_flags = 1; }, "SED", "Y"},
      {"protection information", [](VX_PD_INFO &i) { i.properties = 1u << 4; }, "PI", "Y"},
      {"spun down", [](VX_PD_INFO &i) { i.power_state = 1; }, "Sp", "D"},
      {"in transition", [](VX_PD_INFO &i) { i.power_state = 255; }, "Sp", "T"},
      {"power state 2", [](VX_PD_INFO &i) { i.power_state = 2; }, "Sp", "-"},
      {"foreign", [](VX_PD_INFO &i) { i.ddf_type |= VX_PD_DDF_FOREIGN; }, "DG", "F"},
      {"foreign dedicated spare",
       [](VX_PD_INFO &i) {
         // Both role bits are set here, and foreign wins over the dedicated spare. The next row
         // drops the foreign bit and gets an empty group, because no group holds the spare.
         i.fw_state = VX_PD_STATE_HOT_SPARE;
         i.ddf_type |= VX_PD_DDF_FOREIGN | VX_PD_DDF_DEDICATED_SPARE;
       },
       "DG", "F"},
      {"dedicated spare of no group",
       [](VX_PD_INFO &i) { i.fw_state = VX_PD_STATE_HOT_SPARE; i.ddf_type |= VX_PD_DDF_DEDICATED_SPARE; },
       "DG", ""},
      {"model of an unknown interface",
       [](VX_PD_INFO &i) { i.ddf_type = static_cast<uint16_t>(VX_PD_INTERFACE_FC << kVxPdDdfInterfaceShift); },
       "Model", "N/A"},
      {"non-printable model bytes",
       [](VX_PD_INFO &i) { std::memcpy(i.inquiry_data + kVxInquiryProductOffset, "VX\x01\x7F-HDD\t   \0\0\0\0", 16); },
       "Model", "VX  -HDD        "},
      {"SATA behind a bridge: the INQUIRY model",
       [](VX_PD_INFO &i) {
         // Replaces ddf_type as a whole, so the interface is SATA with no role bits. With the
         // bridge flag set, the model is taken from the INQUIRY text in the record and the drive
         // is not asked.
         i.ddf_type = static_cast<uint16_t>(VX_PD_INTERFACE_SATA << kVxPdDdfInterfaceShift);
         i.sat_bridge_exists = 1;
       },
       "Model", "VX-SAS-HDD2T0   "},
  };
  for (const RowCase &c : cases) {
    // A fresh baseline for each row keeps changes from adding up.
    VX_PD_INFO info = looseDrive();
    c.change(info);
    uint32_t status = 9;
    json::Object row = rowOf(info, &status);
    EXPECT_EQ(0u, status) << c.what;
    EXPECT_EQ(c.expected, member(row, c.member)) << c.what;
  }
}

TEST_F(PdRowTest, StateWords) {
  // The unsupported flag gives states 0x00 and 0x01 a second word. State 0x02 is named by its role
  // bits: global, dedicated, or the general word when neither is set. Values without a word of
  // their own, such as 0x03 and 0xFF, show a dash.
  struct Case {
    uint16_t state;
    uint8_t notSupported;
    uint16_t roles;
    const char *word;
  } cases[] = {
      {0x00, 0, 0, "UGood"},   {0x00, 1, 0, "UGUnsp"},  {0x01, 0, 0, "UBad"},
      {0x01, 1, 0, "UBUnsp"},  {0x02, 0, VX_PD_DDF_GLOBAL_SPARE, "GHS"},
      {0x02, 0, VX_PD_DDF_DEDICATED_SPARE, "DHS"},      {0x02, 0, 0, "HSP"},
      {0x04, 0, 0, "Sntze"},   {0x10, 0, 0, "Offln"},   {0x11, 0, 0, "Failed"},
      {0x14, 0, 0, "Rbld"},    {0x18, 0, 0, "Onln"},    {0x20, 0, 0, "Cpybck"},
      {0x40, 0, 0, "JBOD"},    {0x80, 0, 0, "UGShld"},  {0x82, 0, 0, "HSPShld"},
      {0x90, 0, 0, "CFShld"},  {0x03, 0, 0, "-"},       {0xFF, 0, 0, "-"},
  };
  for (const Case &c : cases) {
    VX_PD_INFO info = looseDrive();
    info.fw_state = c.state;
    info.not_supported = c.notSupported;
    // The roles are added with OR because ddf_type also holds the interface, which must stay SAS.
    info.ddf_type |= c.roles;
    EXPECT_EQ(c.word, member(rowOf(info), "State")) << std::hex << c.state;
  }
}

TEST_F(PdRowTest, InterfaceWords) {
  // Indexed by the four-bit interface code. Code 0 and codes 7 to 15 have no name and share one
  // word, so the loop covers the complete range of the field.
  const char *words[16] = {"Unknown", "Parallel SCSI", "SAS", "SATA", "FC", "NVMe", "AHCI", "Unknown",
                           "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown",
                           "Unknown", "Unknown"};
  for (uint16_t code = 0; code < 16; ++code) {
    VX_PD_INFO info = looseDrive();
    info.ddf_type = static_cast<uint16_t>(code << kVxPdDdfInterfaceShift);
    // Without this, the SATA and NVMe codes would have the model asked of a drive the
    // configuration does not hold.
    info.sat_bridge_exists = 1; // the model from the record for every interface
    EXPECT_EQ(words[code], member(rowOf(info), "Intf")) << code;
  }
}

TEST_F(PdRowTest, TheStoredForeignStateWins) {
  serve(looseDrive());
  PdDataVki pd = drive(kLoose);
  // Stored in the object before the row is built. The record served says online, so the word UBad
  // can only come from this stored state.
  pd.setFrnFwState(VX_PD_STATE_UNCONFIGURED_BAD);
  json::Object row;
  ASSERT_EQ(0u, pd.PdInfo(row));
  EXPECT_EQ("UBad", member(row, "State"));
}

TEST_F(PdRowTest, TapeHasNoRow) {
  VX_PD_INFO info = looseDrive();
  // Device type 1 is the SCSI code for sequential-access devices. Skipping one is not an error:
  // the status is 0 and the row stays empty, so a caller has to check for an empty row before
  // using it.
  info.scsi_dev_type = 1;
  uint32_t status = 9;
  json::Object row = rowOf(info, &status);
  EXPECT_EQ(0u, status);
  EXPECT_TRUE(row.Empty());
}

TEST_F(PdRowTest, FailedFetchLeavesTheRowAlone) {
  // The machine has no drive 98, and no record is served for it. The firmware's status 12 comes
  // back unchanged, which sets this empty row apart from the tape's.
  PdDataVki pd = drive(98);
  json::Object row;
  EXPECT_EQ(12u, pd.PdInfo(row));
  EXPECT_TRUE(row.Empty());
}

TEST_F(PdRowTest, ModelsAskedOfTheDrive) {
  // No record is served in this test: the drives are part of the machine, so their identify data
  // can really be asked for.
  machine.edit([](nlohmann::json &m) {
    driveJson(m, 11)["model"] = "VX5300 SATA SSD 960GB";
    raidController(m)["drives"].push_back({{"device_id", 40}, {"slot", 6}, {"interface", "NVMe"},
                                           {"medium", "SSD"}, {"blocks", 3750748848u},
                                           {"product", "VX-NV3840"},
                                           {"model", "VX NVMe PCIe SSD 3.84TB"}});
  });
  json::Object sata, nvme, sas;
  PdDataVki s = drive(11), n = drive(40), a = drive(8);
  EXPECT_EQ(0u, s.PdInfo(sata));
  EXPECT_EQ(0u, n.PdInfo(nvme));
  EXPECT_EQ(0u, a.PdInfo(sas));
  EXPECT_EQ("VX5300 SATA SSD 960GB", member(sata, "Model")) << "trailing blanks removed";
  // The 23-character model keeps its 17 blanks of padding, whereas the SATA model above is
  // trimmed. Code that compares models has to allow for both.
  EXPECT_EQ("VX NVMe PCIe SSD 3.84TB                 ", member(nvme, "Model"))
      << "all 40 characters";
  EXPECT_EQ("VX-SAS-HDD1T2   ", member(sas, "Model")) << "the INQUIRY's 16, blanks kept";
  // The new drive was given a slot but no enclosure, so the part before the colon is a blank.
  EXPECT_EQ(" :6", member(nvme, "EID:Slt"));
  EXPECT_EQ("NVMe", member(nvme, "Intf"));
}

TEST_F(PdRowTest, SataIdentifyFailureStillGivesTheRow) {
  // Fails the pass-through commands but not the drive-information request, so the record arrives
  // and the model query alone goes wrong.
  machine.addFault({{"port", 1}, {"frame", 4}, {"action", "status"}, {"status", 0x2D}});
  PdDataVki pd = drive(11);
  json::Object row;
  // The status is not 0 although the row is usable, so a caller must not discard the row because
  // of the status alone.
  EXPECT_EQ(0x2Du, pd.PdInfo(row)) << "the identify status";
  EXPECT_EQ("VX-SATA-SSD960  ", member(row, "Model")) << "the INQUIRY text stands";
  EXPECT_EQ("U", member(row, "Sp")) << "the row is complete";
  // Removes the first fault before the NVMe half, so that only the one added below can affect
  // drive 40.
  machine.edit([](nlohmann::json &m) {
    m["faults"] = nlohmann::json::array();
    raidController(m)["drives"].push_back(
        {{"device_id", 40}, {"slot", 6}, {"interface", "NVMe"}, {"medium", "SSD"}, {"blocks", 1000000}});
  });
  machine.addFault({{"port", 1}, {"frame", 9}, {"action", "status"}, {"status", 0x2D}});
  PdDataVki nv = drive(40);
  json::Object nvme;
  // The same kind of failure is handled differently here: for SATA it becomes the result of
  // PdInfo, for NVMe it is dropped and the INQUIRY text is used.
  EXPECT_EQ(0u, nv.PdInfo(nvme)) << "an NVMe identify failure is not the row's";
  EXPECT_EQ("VX-SSD-960      ", member(nvme, "Model"));
}

TEST_F(PdRowTest, EpdTypeFromTheAutoConfiguration) {
  machine.edit([](nlohmann::json &m) {
    // Bit 15 of the properties marks the drive as an EPD; the controller's automatic setting then
    // picks the word, EPD for 5 and JBOD for 1.
    driveJson(m, 14)["properties"] = 1u << 15;
    raidController(m)["auto_config"] = {{"auto_pd_cache", 5}};
  });
  PdDataVki epd = drive(14);
  json::Object row;
  ASSERT_EQ(0u, epd.PdInfo(row));
  EXPECT_EQ("EPD", member(row, "Type"));
  machine.edit([](nlohmann::json &m) { raidController(m)["auto_config"]["auto_pd_cache"] = 1; });
  PdDataVki jbod = drive(14);
  json::Object second;
  ASSERT_EQ(0u, jbod.PdInfo(second));
  EXPECT_EQ("JBOD", member(second, "Type"));
  // With the setting unreadable, the row leaves Type out instead of guessing, and the call still
  // succeeds.
  machine.addFault({{"port", 1}, {"opcode", "0x04070100"}, {"action", "status"}, {"status", 3}});
  PdDataVki unknown = drive(14);
  json::Object third;
  EXPECT_EQ(0u, unknown.PdInfo(third));
  EXPECT_EQ("<absent>", member(third, "Type"));
}

TEST_F(PdRowTest, AlternateTerminologyShowsDecimalCapacity) {
  // The fixture's destructor puts this flag back.
  altTerminology = 1;
  VX_PD_INFO info = looseDrive();
  // Far too small to give the expected size. The raw 3907029168 blocks of 512 bytes are 2.0004 x
  // 10^12 bytes, shown as 2.00 TB, although this online drive would use the coerced size under the
  // normal terminology.
  info.coerced_size = 1000;
  json::Object row = rowOf(info);
  EXPECT_EQ("2.00 TB", member(row, "Size")) << "from the raw size, whatever the state";
}

TEST_F(PdRowTest, JbodRow) {
  VX_PD_INFO info = looseDrive();
  info.fw_state = VX_PD_STATE_SYSTEM;
  info.raw_size = 2000000;
  // The drive row leaves the medium out for this type, but the JBOD row keeps the member and gives
  // it a null text, so its columns stay the same for each drive.
  info.phy_device_type = 2; // no medium in the drive row
  serve(info);
  PdDataVki pd = drive(kLoose);
  json::Object row;
  ASSERT_EQ(0u, pd.pdJbodInfo(row));
  // The port text comes from the first connector index, 0, and ends in a blank. The size is the
  // raw one: 2000000 x 512 bytes, cut to 976.562 MB.
  EXPECT_EQ("EID:Slt=\"252:3\"|DID=99|State=\"JBOD\"|Intf=\"SAS\"|Med=\"<Null>\"|"
            "Size=\"976.562 MB\"|SeSz=\"512B\"|Model=\"VX-SAS-HDD2T0   \"|Vendor=\"VANTORIX\"|"
            "Port=\"C0 \"",
            rowText(row))
      << "exactly ten members";
}

TEST_F(PdRowTest, JbodRowVendorAndPort) {
  VX_PD_INFO info = looseDrive();
  // Zeroing the first byte is enough to empty the vendor: the text ends at the NUL, although seven
  // letters still follow it.
  info.inquiry_data[kVxInquiryVendorOffset] = 0;
  serve(info);
  // This edit comes after the record is served and leaves the fault list alone, so both are in
  // force when the row is built.
  machine.edit([](nlohmann::json &m) {
    raidController(m)["adapter_operations"] = "0x3FF3FFDF";  // 8 PHYs or fewer
    raidController(m)["adapter_operations4"] = "0x585F3B0C";
  });
  PdDataVki pd = drive(kLoose);
  json::Object row;
  ASSERT_EQ(0u, pd.pdJbodInfo(row));
  EXPECT_EQ("", member(row, "Vendor"));
  EXPECT_EQ("", member(row, "Port"));
}

TEST(PdLegends, WordForWord) {
  // The legends depend on the run flag and not on a drive, so neither a controller nor an id is
  // needed.
  PdDataVki pd(nullptr, nullptr);
  std::string legend = pd.getLegend();
  std::string jbod = pd.getJbodLegend();
  EXPECT_EQ(495u, legend.size());
  EXPECT_EQ(125u, jbod.size());
  EXPECT_EQ("EID=Enclosure Device ID|Slt=Slot No.|DID=Device ID|DG=DriveGroup\n",
            legend.substr(0, legend.find('\n') + 1));
  // The search starts at size - 2 to step over the final line break; the one found before it ends
  // the line above, so the substring is the last line.
  EXPECT_EQ("UBUnsp=UBad Unsupported|rbld=Rebuild\n", legend.substr(legend.rfind('\n', legend.size() - 2) + 1));
  EXPECT_EQ("EID=Enclosure Device ID|Slt=Slot No.|DID=Device ID|Onln=Online|\n"
            "Offln=Offline|Intf=Interface|Med=Media Type|SeSz=Sector Size\n",
            jbod);
  EXPECT_EQ(8, std::count(legend.begin(), legend.end(), '\n'));
  // The texts are fetched again after the flag is set, since the wording is chosen at the time of
  // the call. The strings taken earlier are copies and keep the normal wording.
  altTerminology = 1;
  std::string alternate = pd.getLegend();
  std::string jbodAlternate = pd.getJbodLegend();
  // This is a plain TEST without the row fixture, so no destructor resets the flag. It is reset
  // before the checks, which work on the copies.
  resetRunFlags();
  EXPECT_EQ(522u, alternate.size());
  EXPECT_EQ(129u, jbodAlternate.size());
  EXPECT_NE(std::string::npos, alternate.find("|Slt=Drive Bay No|DID=Device ID|DG=Arrays\n"));
  EXPECT_NE(std::string::npos, alternate.find("UBad=Unconfigured Bad|Sntze=Sanitize|Onln=Online|"));
  EXPECT_EQ(8, std::count(alternate.begin(), alternate.end(), '\n'));
  EXPECT_EQ(2, std::count(jbodAlternate.begin(), jbodAlternate.end(), '\n'));
}

} // namespace

}  // namespace pd_row_test
