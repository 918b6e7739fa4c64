// The basic information block of the controller show command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_flags.h"
#include "tests/data/ctrl_data_support.h"
#include "wire/vki/opcodes.h"

namespace ctrl_basic_info_test {

namespace {

// Checks which rows getBasicCtrlInfo puts into a JSON block, in what order and with what texts,
// and the version lists that getShowDualImageInfo builds for controllers with two images. Each
// test opens a controller description, may edit it or make a query fail, and then fills a fresh
// block. The small helpers read the finished block: its row names in order, one text, or whether a
// row exists. The failure tests separate queries that end the block from those that only cost
// their own row.
std::vector<std::string> names(const json::Object &block) {
  std::vector<std::string> out;
  for (const json::Object::Member &m : block) out.push_back(m.name);
  return out;
}

// The cast is unchecked, so the row must hold a json::String. The numeric PCI Slot Number is read
// through ConvertTo instead.
std::string text(json::Object &block, const std::string &name) {
  return static_cast<json::String &>(block[name]).Value();
}

// Walks the members and so works on a const block, without going through the index operator that
// text uses.
bool has(const json::Object &block, const std::string &name) {
  for (const json::Object::Member &m : block) {
    if (m.name == name) return true;
  }
  return false;
}

// The dual-image, OEM and marked-id tests call open again with their own arguments, in place of
// the controller opened here.
class CtrlBasicInfo : public CtrlDataTest {
 protected:
  void SetUp() override { open("ctrl_plain.json"); }
};

} // namespace

TEST_F(CtrlBasicInfo, RowsInTheirOrder) {
  json::Object block;
  EXPECT_EQ(0u, data().getBasicCtrlInfo(block));
  // The whole list is compared, so an extra, missing or moved row fails the test.
  EXPECT_EQ((std::vector<std::string>{"Product Name", "Serial Number", "PCI Slot Number",
                                      "SAS Address", "PCI Address", "System Time", "Mfg. Date",
                                      "Controller Time", "FW Package Build",
                                      // in the order of the components: BIOS comes first
                                      "BIOS Version", "FW Version", "Driver Name",
                                      "Driver Version", "Current Personality",
                                      // the bus rows close the block
                                      "Vendor Id", "Device Id", "SubVendor Id", "SubDevice Id",
                                      "Host Interface", "Device Interface", "Bus Number",
                                      "Device Number", "Function Number"}),
            names(block));
  EXPECT_EQ("Vantorix VX-4240-16i", text(block, "Product Name"));
  EXPECT_EQ("SKC4012345", text(block, "Serial Number"));
  EXPECT_EQ(3, block["PCI Slot Number"].ConvertTo<json::Long>().Value());
  // The address is lower-case hex behind one blank, without a 0x prefix.
  EXPECT_EQ(" 500605b00a1b2c30", text(block, "SAS Address"));
  EXPECT_EQ("00:17:00:00", text(block, "PCI Address"));
  EXPECT_EQ("01/19/21", text(block, "Mfg. Date"));
  EXPECT_EQ("52.24.0-4872", text(block, "FW Package Build"));
  EXPECT_EQ("5.240.02-3957", text(block, "FW Version"));
  EXPECT_EQ("7.24.01.0_0x07180100", text(block, "BIOS Version"));
  // Personality 0x09 on OEM type 2.
  EXPECT_EQ("RAID-Mode eHBA-Mode", text(block, "Current Personality"));
  // The time differs from run to run, so only the length of its text is checked.
  EXPECT_EQ(19u, text(block, "System Time").size());
}

// The driver rows stand whatever the driver answers: its name and version, or empty texts.
TEST_F(CtrlBasicInfo, DriverRowsFromTheDriversAnswer) {
  json::Object block;
  data().getBasicCtrlInfo(block);
  EXPECT_EQ("vxraid", text(block, "Driver Name"));
  EXPECT_EQ("8.12.0.1044", text(block, "Driver Version"));

  // The driver version belongs to the port, not to its controller, so the machine itself is
  // edited.
  machine().edit([](nlohmann::json &m) { m["ports"][0]["driver_version"] = "8.14.2.1207"; });
  reopen();
  json::Object newer;
  data().getBasicCtrlInfo(newer);
  EXPECT_EQ("8.14.2.1207", text(newer, "Driver Version"));

  failOpcode(VX_DRIVER_CTRL_VERSION_GET, 0x01, 1);
  reopen();
  json::Object failed;
  // The failed driver query leaves both rows in place with empty texts, and the block still
  // returns 0.
  EXPECT_EQ(0u, data().getBasicCtrlInfo(failed)) << "the query's status is not the block's";
  EXPECT_EQ("", text(failed, "Driver Name"));
  EXPECT_EQ("", text(failed, "Driver Version"));
}

TEST_F(CtrlBasicInfo, PersonalityWordingOfOtherOemTypes) {
  editController([](nlohmann::json &c) { c["oem"] = 6; });
  json::Object block;
  data().getBasicCtrlInfo(block);
  // The trailing blank is part of the expected text; the wording for OEM type 2 has none.
  EXPECT_EQ("RAID-Mode JBOD-Mode ", text(block, "Current Personality"));
  // No personality change supported: no row.
  editController([](nlohmann::json &c) { c["adapter_operations4"] = 0; });
  // The first block has already read the controller information, so the edit needs a reopen to be
  // seen.
  reopen();
  json::Object plain;
  data().getBasicCtrlInfo(plain);
  EXPECT_FALSE(has(plain, "Current Personality"));
}

TEST_F(CtrlBasicInfo, SasAddressRows) {
  const struct {
    const char *address;
    const char *row;
  } cases[] = {{"0x0", "N/A"}, {"0x1234", " 1234"}};
  // Zero is shown as N/A. 0x1234 gets a single blank in front and is not padded to the full 16
  // digits.
  for (const auto &c : cases) {
    editController([&](nlohmann::json &s) { s["mfc_defaults"]["sas_address"] = c.address; });
    reopen();
    json::Object block;
    data().getBasicCtrlInfo(block);
    EXPECT_EQ(c.row, text(block, "SAS Address"));
  }
}

TEST_F(CtrlBasicInfo, DualImagesLeaveOutTheVersionRows) {
  open("ctrl_dual_image.json");
  json::Object block;
  data().getBasicCtrlInfo(block);
  // The versions are shown for each list by getShowDualImageInfo instead, as the next test checks.
  EXPECT_FALSE(has(block, "FW Package Build"));
  EXPECT_FALSE(has(block, "FW Version"));
  EXPECT_FALSE(has(block, "BIOS Version"));
}

// Firmware names its components with blank-padded names ("APP "): each list shows the
// firmware version beside the package build.
TEST_F(CtrlBasicInfo, DualImageListsShowTheirFirmwareVersions) {
  open("ctrl_dual_image.json");
  json::Object target;
  ASSERT_EQ(0, data().getShowDualImageInfo(target));
  const struct {
    const char *list, *package, *firmware;
  } cases[] = {{"Active Firmware", "52.24.0-4872", "5.240.02-3957"},
               {"Backup Firmware", "52.22.0-4544-ABCDEFGHIJKLMNOPQR", "5.220.01-3691"},
               {"Pending Firmware", "52.26.0-5011", "5.260.00-4101"}};
  for (const auto &c : cases) {
    // Names the list in a failure message, since the three cases share the same checks.
    SCOPED_TRACE(c.list);
    json::Object &versions = target[c.list];
    EXPECT_EQ(c.package, text(versions, "FW Package Build"));
    EXPECT_EQ(c.firmware, text(versions, "FW Version"));
  }
}

// A version text holds up to 32 characters: the whole of a 32-character text arrives, a
// longer one shows its first 32; the running components of the controller information alike.
TEST_F(CtrlBasicInfo, ImageVersionsKeepTheirFirst32Characters) {
  const std::string full = "5.290.00-4200-ABCDEFGHIJKLMNOPQR";  // 32
  // Eight more characters make 40. Cut to 32 this equals the full text, so every check below
  // compares with that one string.
  const std::string longer = full + "STUVWXYZ";
  editController([&](nlohmann::json &c) {
    c["image_lists"]["active"] = {{{"name", "APP"}, {"version", full}},
                                  {{"name", "PACKAGE"}, {"version", longer}}};
    // The running components are kept apart from the image lists, so the cut is checked on both
    // paths; getFwVersion reads this one.
    c["images"] = {{{"name", "APP"}, {"version", longer}}};
  });
  reopen();
  json::Object target;
  ASSERT_EQ(0, data().getShowDualImageInfo(target));
  json::Object &active = target["Active Firmware"];
  EXPECT_EQ(full, text(active, "FW Version"));
  EXPECT_EQ(full, text(active, "FW Package Build"));
  std::string running;
  EXPECT_EQ(0u, data().getFwVersion(&running));
  EXPECT_EQ(full, running);
}

TEST_F(CtrlBasicInfo, AMarkedIdShowsNoSerialAndNoPackage) {
  open("ctrl_plain.json", 1);
  json::Object block;
  data().getBasicCtrlInfo(block);
  // Both rows stay in the block and show NA; they are not left out.
  EXPECT_EQ("NA", text(block, "Serial Number"));
  EXPECT_EQ("NA", text(block, "FW Package Build"));
}

TEST_F(CtrlBasicInfo, TheAlternateTerminologyTakesTheControllerSerial) {
  open("ctrl_oem3.json");
  // A global flag that outlives the fixture. It must be back at 0 before the test ends, or later
  // tests would see the other serial number.
  altTerminology = 1;
  json::Object block;
  data().getBasicCtrlInfo(block);
  EXPECT_EQ("VXR4C3B0201", text(block, "Serial Number"));
  altTerminology = 0;
  reopen();
  json::Object board;
  data().getBasicCtrlInfo(board);
  EXPECT_EQ("BOARD0123456789Z", text(board, "Serial Number"));
}

TEST_F(CtrlBasicInfo, FailuresBeforeAndBetweenTheRows) {
  // The failure applies once, so the second call below gets past this query. That also shows that
  // a failed answer is not held.
  failOpcode(VX_DCMD_CTRL_MFC_MFG_GET, 0x0C, 1);
  json::Object block;
  EXPECT_EQ(0x0Cu, data().getBasicCtrlInfo(block));
  // This query runs before the first row is written, so its failure leaves nothing behind.
  EXPECT_TRUE(block.Empty());
  // A failed PCI-slot query ends the block after the serial number.
  failOpcode(VX_DCMD_CTRL_BIOS_INFO_GET, 0x0C, 1);
  json::Object partial;
  EXPECT_EQ(0x0Cu, data().getBasicCtrlInfo(partial));
  // Rows written before a failure stay, so a caller that gets a nonzero status may hold a partly
  // filled block.
  EXPECT_EQ((std::vector<std::string>{"Product Name", "Serial Number"}), names(partial));
  // The clock and the personality are optional.
  failOpcode(VX_DCMD_CTRL_TIME_GET, 0x0C, 1);
  failOpcode(VX_DCMD_CTRL_PERSONALITY_GET, 0x0C, 1);
  json::Object rest;
  data().getBasicCtrlInfo(rest);
  EXPECT_FALSE(has(rest, "Controller Time"));
  EXPECT_FALSE(has(rest, "Current Personality"));
  // This row comes after Controller Time, so finding it proves that the block went on past the
  // failed clock query.
  EXPECT_TRUE(has(rest, "FW Version"));
}

}  // namespace ctrl_basic_info_test
