// The detailed drive report over the emulated drives: the rules of its State, Device
// attributes and Policies/Settings sections, the raw data member, the tape report, and the
// failures that leave the caller's document untouched.
#include <gtest/gtest.h>

#include <string>

#include "data/drive/pd_data_vki.h"
#include "core/run_flags.h"
#include "tests/commands/command_run.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"

namespace pd_detail_test {

using test_support::EmulatedMachine;
using test_support::TestController;

namespace {

// Runs the detailed report on one emulated drive at a time. A test changes the drive's JSON, then
// section() builds the whole report anew and picks out the part to compare.
struct PdDetailTest : testing::Test {
  // The flag is global and outlives the test. Clearing it here also covers a test that an ASSERT
  // ends early.
  ~PdDetailTest() override { altTerminology = false; }
  // The drive is looked up by device id, so tests do not depend on its place in the machine's
  // list.
  void editDrive(uint16_t deviceId, const std::function<void(nlohmann::json &)> &change) {
    machine.edit([&](nlohmann::json &m) { change(test_support::driveJson(m, deviceId)); });
  }
  // The report of a drive, as JSON; the status in *status.
  nlohmann::json report(uint16_t deviceId, uint32_t *status = nullptr) {
    // Instances left by an earlier report are dropped first, so that this one does not start from
    // what they hold after the JSON has changed.
    RaidManager::deleteInstances();
    PdDataVki pd(controller.get(), new PdIdVki(0xFF, 0xFF, deviceId, 0xFFFF));
    json::Object document;
    const uint32_t result = pd.PdInfoDetail(document);
    if (status != nullptr) *status = result;
    // The document is converted even after a failure, which lets a test see that a failed report
    // added nothing to it.
    return command_test::toJson(document);
  }
  // One section of a drive's report ("State", "Device attributes", "Policies/Settings").
  nlohmann::json section(uint16_t deviceId, const std::string &name) {
    nlohmann::json r = report(deviceId);
    // The names nest: the drive's base name leads to the detailed part, and the base name plus the
    // section's name to the section. The slot is the device id less 8, so device 15 is s7. This
    // holds only for drives that sit in enclosure 252 in that order, so the tape at id 20 and a
    // drive without an enclosure need their names spelled out.
    const std::string base = "Drive " + ctrl() + "/e252/s" + std::to_string(deviceId - 8);
    return r[base + " - Detailed Information"][base + " " + name];
  }
  // The member of a section as the case expects it; a null expectation: the member is absent.
  static void expectMember(const nlohmann::json &section, const char *member,
                           const nlohmann::json &expected, const char *what) {
    if (expected.is_null()) {
      EXPECT_FALSE(section.contains(member)) << what;
    } else {
      // The null default turns a missing member into a failed comparison with a message, where
      // at() would throw.
      EXPECT_EQ(expected, section.value(member, nlohmann::json())) << what;
    }
  }
  // Drops the members a table of cases sets, then sets the case's.
  void resetDrive(uint16_t deviceId, std::initializer_list<const char *> members,
                  const nlohmann::json &change) {
    editDrive(deviceId, [&](nlohmann::json &d) {
      for (const char *k : members) d.erase(k);
      // An empty pair of braces in a table makes a null value, not an empty object. merge_patch
      // with a null would replace the whole drive by null, so such a case only erases.
      if (change.is_object()) d.merge_patch(change);
    });
  }
  // "/c%d" of the test's controller.
  std::string ctrl() const {
    return "/c" + std::to_string(controller.get()->getControllerId()->getIndex());
  }
  // Members are built in this order and destroyed in reverse, so the machine is there before the
  // controller and outlasts it.
  EmulatedMachine machine;
  TestController controller;
};

TEST_F(PdDetailTest, ReportLayout) {
  // Starting at 1 makes the later check for 0 prove that the status was written.
  uint32_t status = 1;
  const nlohmann::json r = report(8, &status);
  ASSERT_EQ(0u, status);
  std::vector<std::string> members;
  for (auto it = r.begin(); it != r.end(); ++it) members.push_back(it.key());
  // nlohmann orders keys; the order of the document is checked by the end-to-end cases.
  const std::string base = "Drive " + ctrl() + "/e252/s0";
  EXPECT_EQ((std::vector<std::string>{base, base + " - Detailed Information", "Legacy Message"}),
            members);
  const nlohmann::json &detail = r[base + " - Detailed Information"];
  EXPECT_TRUE(detail.contains(base + " State"));
  EXPECT_TRUE(detail.contains(base + " Device attributes"));
  EXPECT_TRUE(detail.contains(base + " Policies/Settings"));
  const std::string raw = detail["Inquiry Data"];
  // Each of the 128 bytes takes two hex digits and a space, 384 characters in all. The 48 compared
  // below are the first 16 bytes.
  EXPECT_EQ(128u * 3, raw.size());
  EXPECT_EQ("00 00 06 12 5b 00 00 02 56 41 4e 54 4f 52 49 58 ", raw.substr(0, 48));
  EXPECT_EQ("DriveGroup:0, Span:0, Row:0",
            detail[base + " Policies/Settings"]["Drive position"]);
}

TEST_F(PdDetailTest, ADriveOutsideAnEnclosureIsNamedWithoutIt) {
  // Without an enclosure the "/e252" part falls out of the name, and the section names follow, as
  // they are built on the same base.
  editDrive(13, [](nlohmann::json &d) { d.erase("enclosure"); });
  const nlohmann::json r = report(13);
  const std::string base = "Drive " + ctrl() + "/s5";
  EXPECT_TRUE(r.contains(base));
  EXPECT_TRUE(r[base + " - Detailed Information"].contains(base + " State"));
}

// The temperature is shown in both scales: 35 x 9 / 5 + 32 = 95. A reading of 255 is not valid and
// sends the report to the log page, where 0 counts as no reading and gives "N/A". The fraction of
// the life left is appended as it stands, so 97 and 5 make "97.5", while 0 and 255 both give
// "97.00".
TEST_F(PdDetailTest, StateSection) {
  struct Case {
    const char *what;
    // Members of the drive itself, while smart goes one level down, under the drive's "smart"
    // member.
    nlohmann::json drive;
    nlohmann::json smart;
    const char *member;
    nlohmann::json expected; // null: the member is absent
  } cases[] = {
      {"35 degrees", {{"temperature", 35}}, {}, "Drive Temperature", " 35C (95.00 F)"},
      {"invalid: from the log page", {{"temperature", 255}, {"log_temperature", 31}}, {},
       "Drive Temperature", " 31C (87.80 F)"},
      {"zero on the log page", {{"temperature", 255}}, {}, "Drive Temperature", "N/A"},
      {"BBM count valid", {{"bbm_errors", 0}}, {}, "BBM Error Count", 0},
      {"BBM count not valid", {}, {}, "BBM Error Count", nullptr},
      {"predictive failures", {{"pred_fail", 3}}, {}, "S.M.A.R.T alert flagged by drive", "Yes"},
      {"life left with a fraction", {}, {{"life_left", 97}, {"life_fraction", 5}}, "SSD Life Left", " 97.5"},
      {"fraction 0", {}, {{"life_left", 97}, {"life_fraction", 0}}, "SSD Life Left", " 97.00"},
      {"fraction 255", {}, {{"life_left", 97}, {"life_fraction", 255}}, "SSD Life Left", " 97.00"},
      {"flash type 3", {}, {{"flash_type", 3}}, "SSD Flash Type", nullptr},
      {"flash type 1", {}, {{"flash_type", 1}}, "SSD Flash Type", "cMLC"},
      {"throttling", {}, {{"flags", 1}}, "ThermalIOThrottleStatus", "Active"},
      {"locked flash", {}, {{"flags", 2}}, "Flash Module In  Locked State", "Yes"},
  };
  for (const Case &c : cases) {
    nlohmann::json change = c.drive.is_object() ? c.drive : nlohmann::json::object();
    // A case without smart values leaves the member out, so the drive falls back to the
    // emulation's defaults after the erase in resetDrive.
    if (!c.smart.empty()) change["smart"] = c.smart;
    resetDrive(9, {"temperature", "log_temperature", "bbm_errors", "pred_fail", "smart"}, change);
    expectMember(section(9, "State"), c.member, c.expected, c.what);
  }
}

TEST_F(PdDetailTest, SsdWearNeedsTheControllerAndTheDrive) {
  editDrive(15, [](nlohmann::json &d) { d["ssd_percent_used"] = 4; });
  nlohmann::json state = section(15, "State");
  EXPECT_EQ(4, state["SSD Percent Used"]);
  // The row for the remaining days comes with the percentage and reads "NA" here.
  EXPECT_EQ("NA", state["SSD Life Remaining (Days)"]);
  EXPECT_FALSE(section(8, "State").contains("SSD Percent Used")) << "a rotating drive";
}

// Sizes count the drive's own blocks: 0x1749a956 is 390703446 blocks, which at 4096 bytes make
// 1.455 TB in units of 1024. Padding depends on the source: the 16-character INQUIRY model and the
// 8-character release number keep their trailing spaces, while the serial number from the unit
// serial page loses the blanks at both ends.
TEST_F(PdDetailTest, DeviceAttributes) {
  struct Case {
    const char *what;
    uint16_t deviceId;
    nlohmann::json drive;
    const char *member;
    nlohmann::json expected; // null: absent
  } cases[] = {
      {"512-byte blocks", 8, {}, "Physical Sector Size", "512B"},
      {"512e", 14, {}, "Physical Sector Size", "4 KB"},
      {"4K native", 15, {}, "Logical Sector Size", "4 KB"},
      {"4K native sizes", 15, {}, "Raw size", "1.455 TB [0x1749a956 Sectors]"},
      {"speed code 0", 8, {{"speed", 0}}, "Device Speed", "Unknown"},
      {"speed code 5", 8, {{"speed", 5}}, "Device Speed", "Unknown"},
      {"PCIe speed", 8, {{"link_speed", 130}}, "Link Speed", "8.0GT/s"},
      {"write cache on", 8, {{"write_cache", true}}, "Write Cache", "Enabled"},
      {"NCQ only for SATA", 8, {}, "NCQ setting", nullptr},
      {"NCQ of a SATA drive", 14, {}, "NCQ setting", "Enabled"},
      {"SATA model from the identify data", 11, {{"model", "VX-SATA-SSD960 Pro"}}, "Model Number",
       "VX-SATA-SSD960 Pro"},
      {"SAS model from INQUIRY", 8, {}, "Model Number", "VX-SAS-HDD1T2   "},
      {"serial from the unit serial page", 8, {{"serial_page", "  PAGE80SN  "}}, "SN", "PAGE80SN"},
      {"release number", 8, {{"release", "R0A3"}}, "Firmware Release Number", "R0A3    "},
      {"no release page", 8, {}, "Firmware Release Number", "N/A"},
      {"no partner", 8, {}, "FRU/CRU", nullptr},
  };
  for (const Case &c : cases) {
    // The list holds what the cases set, so speed code 5, for example, is gone before the next
    // case on drive 8.
    resetDrive(c.deviceId, {"speed", "link_speed", "write_cache", "model", "serial_page", "release"},
               c.drive);
    expectMember(section(c.deviceId, "Device attributes"), c.member, c.expected, c.what);
  }
}

// A block size shifted by the record's exponent: an exponent no drive has must not overflow
// into a nonsense size.
TEST_F(PdDetailTest, PhysicalSectorExponentIsBounded) {
  // Holds a genuine record of drive 8, read before a fault is in place. The cases change one field
  // of it and play it back, so the rest of the report still has sensible data.
  VX_PD_INFO info = {};
  {
    PdDataVki pd(controller.get(), new PdIdVki(0xFF, 0xFF, 8, 0xFFFF));
    ASSERT_EQ(0u, pd.getPDInfo(&info));
  }
  struct Case {
    uint8_t exponent;
    // The size is 512 shifted left by the exponent: 3 gives 4096, and 15 gives 16777216, or 16 MB.
    // From 16 on the report says "Unknown" and shows no size.
    const char *expected;
  } cases[] = {{0, "512B"}, {3, "4 KB"}, {15, "16.000 MB"}, {16, "Unknown"}, {31, "Unknown"}};
  for (const Case &c : cases) {
    info.emulated_block_size = c.exponent;
    machine.edit([&](nlohmann::json &m) {
      // The list is assigned, not appended to, so each case replaces the reply of the case before.
      // There is no count, so the reply is not limited to the first information request of the
      // report.
      m["faults"] = nlohmann::json::array({{{"port", 1}, {"opcode", "0x02020000"}, {"action", "reply"},
                                            {"data", test_support::hexOf(&info, sizeof info)}}});
    });
    EXPECT_EQ(c.expected, section(8, "Device attributes")["Physical Sector Size"]) << int(c.exponent);
  }
}

// A diagnostics month of 0 means that none has completed. A real time is written month-day-year
// without leading zeros and ends in a newline. The sanitize row tells no support from support
// without a word for it: 0x300000 sets bits 20 and 21 alone, and the row is then empty instead of
// "Not supported". FDE type 3 reads "None", and "Certified" is inverted, 0 being "Yes".
TEST_F(PdDetailTest, PoliciesSettings) {
  struct Case {
    const char *what;
    uint16_t deviceId;
    nlohmann::json drive;
    const char *member;
    nlohmann::json expected; // null: absent
  } cases[] = {
      {"no drive group", 14, {}, "Drive position", nullptr},
      {"second array arm", 12, {}, "Drive position", "DriveGroup:1, Span:0, Row:1"},
      {"diagnostics never", 8, {{"diag_time", {2021, 0, 14, 10, 5, 9}}}, "Successful diagnostics completion on", "N/A"},
      {"diagnostics time", 8, {{"diag_time", {2021, 3, 14, 10, 5, 9}}},
       "Successful diagnostics completion on", "3-14-2021  10:5:9\n"},
      {"sanitize none", 8, {}, "Sanitize Support", "Not supported"},
      {"crypto and block erase", 8, {{"sanitize", {"crypto", "block"}}}, "Sanitize Support",
       "CryptoErase, BlockErase"},
      {"overwrite alone", 8, {{"sanitize", {"overwrite"}}}, "Sanitize Support", "OverWrite"},
      {"only the bits without words", 8, {{"properties", 0x300000}}, "Sanitize Support", ""},
      {"TCG Opal", 8, {{"fde_type", 2}}, "FDE Type", "TCG Opal"},
      {"FDE type 3", 8, {{"fde_type", 3}}, "FDE Type", "None"},
      {"certified is 0", 8, {}, "Certified", "Yes"},
      {"not certified", 8, {{"certified", 1}}, "Certified", "No"},
      {"PI type of a PI drive", 8, {{"pi_type", 2}}, "PI type", 2},
      {"no PI rows without PI", 8, {}, "PI type", nullptr},
      {"PI drive of 4K blocks", 15, {{"pi_type", 1}}, "Number of bytes of user data in LBA", "4 KB"},
      {"PI drive of 512-byte blocks", 8, {{"pi_type", 1}}, "Number of bytes of user data in LBA", "512B"},
      {"unmap for LDs", 15, {{"unmap_for_lds", true}}, "Unmap capable for LDs", "Yes"},
  };
  for (const Case &c : cases) {
    // Drive 8 serves many cases, so a PI type left standing would bring the PI rows into the case
    // that expects none.
    resetDrive(c.deviceId,
               {"diag_time", "sanitize", "properties", "fde_type", "certified", "pi_type", "unmap_for_lds"},
               c.drive);
    expectMember(section(c.deviceId, "Policies/Settings"), c.member, c.expected, c.what);
  }
}

TEST_F(PdDetailTest, PortRows) {
  // One path: one row.
  nlohmann::json ports = section(8, "Policies/Settings")["Port Information"];
  ASSERT_EQ(1u, ports.size());
  EXPECT_EQ((nlohmann::json{{"Port", 0}, {"Status", "Active"}, {"Linkspeed", "12.0Gb/s"},
                            {"SAS address", "0x5000c50000000080"}}),
            ports[0]);
  // A passive second path takes the second link speed.
  editDrive(8, [](nlohmann::json &d) {
    // Speed code 2 is shown as 3.0Gb/s. It differs from the first path's 12.0Gb/s, so a row that
    // took the wrong path's speed would be noticed.
    d["second_path"] = {{"sas_address", "0x5000C50000000081"}, {"link_speed", 2}, {"passive", true}};
  });
  ports = section(8, "Policies/Settings")["Port Information"];
  ASSERT_EQ(2u, ports.size());
  EXPECT_EQ("Passive", ports[1]["Status"]);
  EXPECT_EQ("3.0Gb/s", ports[1]["Linkspeed"]);
  EXPECT_EQ("0x5000c50000000081", ports[1]["SAS address"]);
  // Under the alternate terminology a path without an address is left out.
  editDrive(8, [](nlohmann::json &d) { d["second_path"] = {{"sas_address", 0}}; });
  // In the default terminology a second path with address 0 still gets its row; only the flag set
  // below removes it.
  EXPECT_EQ(2u, section(8, "Policies/Settings")["Port Information"].size());
  altTerminology = true;
  EXPECT_EQ(1u, section(8, "Policies/Settings")["Port Information"].size());
}

TEST_F(PdDetailTest, ConnectedPorts) {
  // More than 8 PHYs: the nibbles of the bitmap by path.
  editDrive(8, [](nlohmann::json &d) {
    // 0x21 is split by nibble: the low one, 1, belongs to path 0 and the high one, 2, to path 1.
    d["connected_ports"] = 0x21;
    d["second_path"] = {{"sas_address", "0x5000C50000000081"}};
  });
  EXPECT_EQ("1(path0) 2(path1) ", section(8, "Policies/Settings")["Connected Port Number"]);
  // At most 8 PHYs: each bit set.
  machine.edit([](nlohmann::json &m) {
    // A clear bit 18 makes the report treat the controller as one of at most 8 PHYs, and the same
    // field is then read as one bit per port.
    test_support::raidController(m)["adapter_operations"] = "0x3FF3FFDF"; // bit 18 clear
  });
  editDrive(8, [](nlohmann::json &d) { d["connected_ports"] = 0x03; });
  // 0x03 has bits 0 and 1 set, hence ports 0 and 1. The second path is still configured but no
  // longer affects the text.
  EXPECT_EQ("0 1 ", section(8, "Policies/Settings")["Connected Port Number"]);
}

TEST_F(PdDetailTest, BridgeRows) {
  editDrive(11, [](nlohmann::json &d) {
    d["bridge"] = {{"vendor", "VXBRIDGE"}, {"product", "VX-SATB-12G"}, {"revision", "0101"},
                   {"fw", "02.10.00.07"}, {"btldr", "01.00.03"}, {"cfg", "0042"}};
  });
  const nlohmann::json policies = section(11, "Policies/Settings");
  EXPECT_EQ("VXBRIDGE", policies["SasSataBridge Vendor"]);
  // The product id is shown as 8 characters, so "VX-SATB-12G" is cut after the second dash.
  EXPECT_EQ("VX-SATB-", policies["SasSataBridge Product Id"]);
  EXPECT_EQ("0101", policies["SasSataBridge Product Revision Level"]);
  EXPECT_EQ("02.10.00.07", policies["SasSataBridge FW Version"]);
  EXPECT_EQ("01.00.03", policies["SasSataBridge BTLDR Version"]);
  EXPECT_EQ("0042", policies["SasSataBridge CFG Version"]);
  EXPECT_FALSE(section(12, "Policies/Settings").contains("SasSataBridge Vendor"));
}

// An NVMe drive takes its serial number and model from its Identify Controller data, and
// names its path by its WWID.
TEST_F(PdDetailTest, NvmeDriveIsNamedByItsIdentifyData) {
  editDrive(15, [](nlohmann::json &d) {
    d["interface"] = "NVMe";
    d["model"] = "VX-NVME-SSD3T2";
    d["serial"] = "NV0A1B2C3D";
  });
  const nlohmann::json attributes = section(15, "Device attributes");
  // Identify Controller fields have a fixed width and are padded with spaces, which the report
  // keeps: 20 characters for the serial number and 40 for the model.
  EXPECT_EQ("NV0A1B2C3D          ", attributes["SN"]);
  EXPECT_EQ("VX-NVME-SSD3T2                          ", attributes["Model"]);
  // The model appears under "Model" for NVMe, so the member used for SAS and SATA drives must not
  // appear as well.
  EXPECT_FALSE(attributes.contains("Model Number"));
  const nlohmann::json ports = section(15, "Policies/Settings")["Port Information"];
  ASSERT_EQ(1u, ports.size());
  EXPECT_TRUE(ports[0].contains("WWID")) << ports;
  EXPECT_FALSE(ports[0].contains("SAS address")) << ports;
}

// The connector's member, the port and box, and the enclosure position's name follow the
// enclosure's connection kind and type.
TEST_F(PdDetailTest, AttachmentFollowsTheEnclosure) {
  // Each case names both the members that must appear and those that must not, since the
  // connection kinds exclude each other's rows.
  struct Case {
    const char *what;
    nlohmann::json enclosure;
    std::vector<const char *> present;  // Device attributes members
    std::vector<const char *> absent;
    const char *position;  // the Policies/Settings member of the enclosure position
  } cases[] = {
      {"backplane", {}, {"Connector Name"}, {"IOM Port number", "Port Number", "Box"}, "Enclosure position"},
      {"IOM", {{"position_kind", 3}}, {"IOM Port number"}, {"Connector Name", "Port Number"}, "Enclosure position"},
      {"chassis slot", {{"position_kind", 2}}, {}, {"Connector Name", "IOM Port number"}, "Chassis slot ID"},
      {"carrier managed", {{"type", 4}}, {"Connector Name", "Port Number", "Box"}, {"IOM Port number"},
       "Enclosure position"},
  };
  for (const Case &c : cases) {
    machine.edit([&](nlohmann::json &m) {
      nlohmann::json &e = test_support::raidController(m)["enclosures"][0];
      e.erase("position_kind");
      // Every case starts from type 2 without a position kind; otherwise the kind set for one case
      // would carry over into the next.
      e["type"] = 2;
      if (c.enclosure.is_object()) e.merge_patch(c.enclosure);
    });
    const nlohmann::json attributes = section(8, "Device attributes");
    for (const char *member : c.present) EXPECT_TRUE(attributes.contains(member)) << c.what << ": " << member;
    for (const char *member : c.absent) EXPECT_FALSE(attributes.contains(member)) << c.what << ": " << member;
    EXPECT_TRUE(section(8, "Policies/Settings").contains(c.position)) << c.what;
  }
}

TEST_F(PdDetailTest, RawDataOfASataDriveWhoseIdentifyFails) {
  PdDataVki pd(controller.get(), new PdIdVki(0xFF, 0xFF, 11, 0xFFFF));
  std::string raw;
  // inquiryDataText is called directly here, without PdInfoDetail, so the test fetches the drive
  // information itself beforehand.
  ASSERT_EQ(0u, pd.getVxPdInfo());
  ASSERT_EQ(0u, pd.inquiryDataText(&raw));
  EXPECT_EQ("40 00 ", raw.substr(0, 6)) << "the identify data";
  // 0xA1 is the ATA PASS-THROUGH (12) command, which carries the identify request to the SATA
  // drive.
  machine.addFault({{"port", 1}, {"frame", 4}, {"cdb", 0xA1}, {"action", "status"}, {"status", 0x2D}});
  // raw still holds the first text, so the empty result shows that the call clears it. The status
  // stays 0, because a failed identify does not fail the report.
  ASSERT_EQ(0u, pd.inquiryDataText(&raw));
  EXPECT_EQ("", raw) << "no identify data: no member, never an unset buffer";
}

TEST_F(PdDetailTest, AFailingPartnerCheckAddsNothing) {
  // 0x12 is INQUIRY. Its failure comes back as the report's status, and the document must not keep
  // a half-built drive entry.
  machine.addFault({{"port", 1}, {"frame", 4}, {"cdb", 0x12}, {"action", "status"}, {"status", 0x2D}});
  uint32_t status = 0;
  EXPECT_TRUE(report(8, &status).empty());
  EXPECT_EQ(0x2Du, status);
}

TEST_F(PdDetailTest, PartnerDriveShowsItsFru) {
  test_support::patchRaidController(machine, "pd_partner.json");
  EXPECT_EQ("VX00FRU08A1B", section(8, "Device attributes")["FRU/CRU"]);
  // The number fills a 12-character field. The shorter one keeps its four trailing spaces.
  EXPECT_EQ("VXFRU11C    ", section(11, "Device attributes")["FRU/CRU"]);
}

TEST_F(PdDetailTest, TapeReport) {
  test_support::patchRaidController(machine, "pd_tape.json");
  // Identification fields full to their end: no zero byte stops them.
  editDrive(20, [](nlohmann::json &d) {
    // These fill the INQUIRY fields exactly, 8 characters for the vendor and 16 for the product. A
    // reader that looked for a zero byte would run on into the next field.
    d["vendor"] = "VXTAPE01";
    d["product"] = "VX-LTO9-HH-FULL1";
  });
  uint32_t status = 1;
  const nlohmann::json r = report(20, &status);
  ASSERT_EQ(0u, status);
  // A tape drive gets a single flat member, without the detailed sections of a disk.
  ASSERT_EQ(1u, r.size());
  const nlohmann::json &tape = r["Tape Drive " + ctrl() + "/e252/s8"];
  EXPECT_EQ("VXTAPE01", tape["Manufacturer Id"]);
  EXPECT_EQ("VX-LTO9-HH-FULL1", tape["Model Number"]);
  EXPECT_EQ("Tape", tape["SCSI Device Type"]);
  EXPECT_EQ("VXT9001234", tape["SN"]);
  EXPECT_EQ("N5A1", tape["Firmware Revision"]);
  EXPECT_EQ("UGood", tape["State"]);
  EXPECT_EQ(20, tape["Device Id"]);
}

} // namespace

}  // namespace pd_detail_test
