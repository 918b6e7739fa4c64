// Connector and enclosure naming over the emulated controller's connectors, PHYs and
// enclosure devices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/drive/pd_data_vki.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"

namespace pd_connectors_test {

using test_support::EmulatedMachine;
using test_support::hexOf;
using test_support::raidController;
using test_support::TestController;

namespace {

// The controller is held by pointer to delay its making. It is still declared after the machine,
// so it is destroyed first.
struct PdConnectorsTest : testing::Test {
  EmulatedMachine machine{"default_machine.json"};
  std::unique_ptr<TestController> controller;
  // The controller is made on first use, after the test has shaped the machine.
  PdDataVki drive(uint16_t deviceId) {
    // Later calls in the same test share this controller; an edit made after the first call
    // changes the machine but brings no new controller.
    if (controller == nullptr) {
      controller.reset(new TestController());
    }
    return PdDataVki(controller->get(), new PdIdVki(0xFF, 0xFF, deviceId, 0xFFFF));
  }
  // PHYs first..last form port `port` on their connectors (index = phy / 4).
  void phyPort(int first, int last, int port) {
    // Both ends are included: 8 to 15 marks eight PHYs, on connectors 8 / 4 = 2 to 15 / 4 = 3.
    // PHYs left out keep the port they had.
    machine.edit([&](nlohmann::json &m) {
      auto &phys = raidController(m)["phys"];
      for (int p = first; p <= last; ++p) {
        phys[p]["port"] = port;
        phys[p]["port_valid"] = true;
      }
    });
  }
  void setOps(const char *word, const char *value) {
    machine.edit([&](nlohmann::json &m) { raidController(m)[word] = value; });
  }
};

TEST_F(PdConnectorsTest, NameAndWidthOfAPort) {
  phyPort(4, 7, 1);
  phyPort(8, 15, 2);
  PdDataVki pd = drive(8);
  char name[64];
  struct Case {
    // A nonzero noWidth drops the PHY count but keeps the blank before it, so such names end in a
    // blank.
    uint8_t port, noWidth;
    const char *expected;
  } cases[] = {
      {0, 0, "C0 x4"},        // four PHYs of C0
      {0, 1, "C0 "},          // the width left off
      {2, 0, "C2 & C3 x8"},   // a wide port over two connectors
      {2, 1, "C2 & C3 "},
      {5, 0, ""},             // no PHY on that port
  };
  for (const Case &c : cases) {
    // With this text in place, the empty name expected for port 5 shows that the buffer is cleared
    // and not just left alone.
    std::strcpy(name, "unchanged");
    ASSERT_EQ(0u, pd.getConnectorName(c.port, name, sizeof name, c.noWidth));
    EXPECT_STREQ(c.expected, name) << "port " << int(c.port);
  }
  // Four bytes hold three characters and the end byte, so "C2 & C3 x8" is cut after the first
  // blank and still terminated.
  char small[4];
  ASSERT_EQ(0u, pd.getConnectorName(2, small, sizeof small, 0));
  EXPECT_STREQ("C2 ", small) << "cut to the caller's room";
}

TEST_F(PdConnectorsTest, NvmeDrivesCountLanes) {
  machine.edit([](nlohmann::json &m) {
    auto &c = raidController(m);
    c["lanes"] = nlohmann::json::array();
    for (int lane = 0; lane < 8; ++lane) {
      // Lanes 0-3 on connector 1 form port 3; lanes 4-7 are not in use.
      uint32_t flags = lane < 4 ? (0x8000u | 3u << 9) : (3u << 9);
      c["lanes"].push_back({{"connector_index", lane < 4 ? 1 : 2}, {"flags", flags}});
    }
    c["drives"].push_back({{"device_id", 40}, {"slot", 0}, {"interface", "NVMe"},
                           {"medium", "SSD"}, {"blocks", 3750748848u}});
  });
  PdDataVki pd = drive(40);
  char name[32];
  ASSERT_EQ(0u, pd.getConnectorName(3, name, sizeof name, 0));
  EXPECT_STREQ("C1 x4", name);
}

// Names with numbers are ordered by value, so C9 comes before C10 although text order would
// reverse them; names without numbers go by text. A trailing blank is kept ahead of the " & ",
// hence the two blanks after C0. An empty name drops out together with the separator, and two
// empty ones leave the buffer untouched.
TEST(PdConnectorNames, SortedPairs) {
  struct Case {
    const char *first, *second, *expected;
  } cases[] = {
      {"C1 ", "C0 ", "C0  & C1 "},  // by number; each keeps its trailing blank
      {"C0 ", "C1 ", "C0  & C1 "},
      {"C2", "C2", "C2 & C2"},      // equal numbers: the first first
      {"Top", "Bottom", "Bottom & Top"},
      {"C10", "C9", "C9 & C10"},    // numbers, not text order
      {"Top", "", "Top"},
      {"", "C1", "C1"},
      {"", "", "unchanged"},
  };
  for (const Case &c : cases) {
    char out[32];
    std::strcpy(out, "unchanged");
    EXPECT_EQ(0u, PdDataVki::sortConName(c.first, c.second, out, sizeof out));
    EXPECT_STREQ(c.expected, out) << '"' << c.first << "\" \"" << c.second << '"';
  }
}

// The first run of digits counts, so "Port 12-15" gives 12. Text without digits returns 1 and sets
// the number to 0xFFFFFFFF; an overlong run stops one short of that, at 0xFFFFFFFE, and so stays
// distinct from it.
TEST(PdConnectorNames, NumberOfAName) {
  struct Case {
    const char *text;
    uint32_t result, number;
  } cases[] = {
      {"C0", 0, 0},  {"Port 12-15", 0, 12}, {"x", 1, 0xFFFFFFFFu}, {"", 1, 0xFFFFFFFFu},
      // A digit run beyond 32 bits saturates instead of wrapping to a small number.
      {"C99999999999999999999", 0, 0xFFFFFFFEu},
  };
  for (const Case &c : cases) {
    uint32_t number = 7;
    EXPECT_EQ(c.result, PdDataVki::splitConnectorName(c.text, &number)) << c.text;
    EXPECT_EQ(c.number, number) << c.text;
  }
}

TEST_F(PdConnectorsTest, DriveConnectorOnAController) {
  PdDataVki pd = drive(8);
  char name[30];
  std::strcpy(name, "unchanged");
  ASSERT_EQ(0u, pd.getPDConnectorName(name));
  EXPECT_STREQ("C0 ", name) << "in a backplane enclosure: no width";
}

TEST_F(PdConnectorsTest, NoNameOnEightPhysOrFewer) {
  setOps("adapter_operations", "0x3FF3FFDF");  // bit 18 clear
  setOps("adapter_operations4", "0x585F3B0C"); // bit 26 clear
  PdDataVki pd = drive(8);
  char name[30];
  std::strcpy(name, "unchanged");
  // The call succeeds without writing a name, so a caller must set its buffer beforehand.
  ASSERT_EQ(0u, pd.getPDConnectorName(name));
  EXPECT_STREQ("unchanged", name);
}

TEST_F(PdConnectorsTest, TwoPathsAreJoinedInConnectorOrder) {
  phyPort(4, 7, 1);
  // A dual-ported drive: path 0 on port 1 (C1), path 1 on port 0 (C0), directly attached.
  VX_PD_INFO info = {};
  info.device_id = 8;
  info.encl_device_id = 0xFFFF;
  info.path_count = 2;
  // Path 0 gets the higher connector on purpose: joined in path order the name would begin with
  // C1.
  info.connector_index[0] = 1;
  info.connector_index[1] = 0;
  info.port_number[0] = 1;
  info.port_number[1] = 0;
  info.sas_address[0] = 0x5000C50000000081ull;
  info.sas_address[1] = 0x5000C50000000082ull;
  info.interface_type = VX_PD_INTERFACE_SAS;
  machine.addFault({{"port", 1}, {"opcode", "0x02020000"}, {"action", "reply"}, {"status", 0},
                    {"data", hexOf(&info, sizeof info)}});
  PdDataVki pd = drive(8);
  char name[30] = {};
  ASSERT_EQ(0u, pd.getPDConnectorName(name));
  EXPECT_STREQ("C0 x4 & C1 x4", name) << "not in an enclosure: each with its width";
}

TEST_F(PdConnectorsTest, EnclosureMembers) {
  PdDataVki pd = drive(8);
  // The index starts at 9 because 0 is the expected answer and must be seen to be written.
  uint8_t position = 0, index = 9, location = 0, index0 = 0, index1 = 0;
  ASSERT_EQ(0u, pd.getEnclosurePosition(&position, 0));
  EXPECT_EQ(1, position);
  ASSERT_EQ(0u, pd.getEnclosureConnectorIndex(&index, 0));
  EXPECT_EQ(0, index);
  ASSERT_EQ(0u, pd.getEnclosureConnectorLocation(&location));
  EXPECT_EQ(1, location);
  char name[16] = {};
  ASSERT_EQ(0u, pd.getEnclosureConnectorName(name, 0));
  EXPECT_STREQ("C0", name);
  ASSERT_EQ(0u, pd.getPDConnectorIndexes(&index0, &index1));
  EXPECT_EQ(0, index0);
  // 255 stands for no connector: this drive has no second path.
  EXPECT_EQ(255, index1);
  uint16_t partner = 0;
  ASSERT_EQ(0u, pd.getEnclPartnerDevId(&partner));
  // The call succeeds and 0xFFFF says that there is no partner, unlike the failure in the next
  // test, where the controller does not offer partner ids.
  EXPECT_EQ(0xFFFF, partner);
  EXPECT_TRUE(pd.isPdInEnclosure());
  EXPECT_FALSE(pd.isPdInBackPlaneEnclosure()) << "the enclosure sits on a connector";

  // Asked about itself, an enclosure gives its own position and counts as being in an enclosure.
  PdDataVki enclosure = drive(252);
  ASSERT_EQ(0u, enclosure.getEnclosurePosition(&position, 0));
  EXPECT_EQ(1, position);
  EXPECT_TRUE(enclosure.isPdInEnclosure());
}

TEST_F(PdConnectorsTest, EnclosureWithoutConnector) {
  machine.edit([](nlohmann::json &m) {
    raidController(m)["enclosures"][0]["connector"] = 255;
    raidController(m)["adapter_operations"] = "0x3EF7FFDF"; // no partner ids (bit 24)
  });
  PdDataVki pd = drive(8);
  EXPECT_FALSE(pd.isPdInEnclosure()) << "its enclosure is on no controller connector";
  uint8_t index = 9;
  // The last argument decides how a missing connector is told: with 0 the call fails, with 1 it
  // returns success but writes nothing, so success alone does not make the index valid.
  EXPECT_EQ(0xFFFFFFFFu, pd.getEnclosureConnectorIndex(&index, 0));
  ASSERT_EQ(0u, pd.getEnclosureConnectorIndex(&index, 1));
  EXPECT_EQ(9, index) << "no qualifying path: the answer is left alone";
  char name[16] = {};
  ASSERT_EQ(0u, pd.getEnclosureConnectorName(name, 1));
  EXPECT_STREQ("C0", name) << "falls back to connector 0";
  // The reverse of the test above: with no connector of its own the enclosure counts as a
  // backplane, while isPdInEnclosure says no.
  EXPECT_TRUE(pd.isPdInBackPlaneEnclosure());
  uint16_t partner = 0;
  EXPECT_EQ(0xFFFFFFFFu, pd.getEnclPartnerDevId(&partner));
}

TEST_F(PdConnectorsTest, InEnclosureWhenItCannotBeDecided) {
  machine.edit([](nlohmann::json &m) {
    raidController(m)["drives"].push_back(
        {{"device_id", 40}, {"slot", 4}, {"interface", "SAS"}, {"blocks", 1000000}});
  });
  PdDataVki direct = drive(40);
  EXPECT_FALSE(direct.isPdInEnclosure()) << "attached directly";
  PdDataVki pd = drive(8);
  uint16_t id = 0;
  // Makes the drive read its own record before the fault is set. Both reads use the same opcode,
  // so without this call the drive's own read would fail as well.
  pd.getDeviceId(&id);
  // The enclosure's own information cannot be read.
  machine.addFault({{"port", 1}, {"opcode", "0x02020000"}, {"action", "status"}, {"status", 12}});
  // When the enclosure cannot be read the bool form settles on yes, while the position, which has
  // a status to return, reports the failure.
  EXPECT_TRUE(pd.isPdInEnclosure());
  uint8_t position = 0;
  EXPECT_EQ(0xFFFFFFFFu, pd.getEnclosurePosition(&position, 0));
}

TEST_F(PdConnectorsTest, EnclosureNamedByADriveThatIsNoEnclosure) {
  // A drive whose record names drive 9 as its enclosure: drive 9 does not describe itself as
  // an enclosure, so it is not asked (the questions would go round).
  VX_PD_INFO info = {};
  info.device_id = 8;
  info.encl_device_id = 9;
  info.path_count = 1;
  info.connector_index[1] = 0xFF;
  // The count of 1 limits the made-up record to the first read, that of drive 8. The read of drive
  // 9 then gets its real record, which is what shows that it is no enclosure.
  machine.addFault({{"port", 1}, {"opcode", "0x02020000"}, {"action", "reply"}, {"status", 0},
                    {"data", hexOf(&info, sizeof info)}, {"count", 1}});
  PdDataVki pd = drive(8);
  uint8_t position = 0;
  EXPECT_EQ(0xFFFFFFFFu, pd.getEnclosurePosition(&position, 1));
}

} // namespace

}  // namespace pd_connectors_test
