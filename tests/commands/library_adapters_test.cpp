// The library's adapters as the commands see them, over a scripted library beside the
// emulated RAID controller: the system view's versions and "IT System Overview" rows, the
// numbering of the adapters after the RAID controller, and "/cx restart" through the library.
#include <cstring>
#include <string>
#include <vector>

#include "access/controller_mgmt.h"
#include "commands/ctrlops/it_restart_cp.h"
#include "commands/firmware/show_system_cp.h"
#include "tests/support/it_command_test.h"

namespace library_adapters_test {

namespace {

using nlohmann::ordered_json;
using test_support::FakeAdapter;
using test_support::fakeIr3;
using test_support::fakeIt;

std::vector<std::string> keysOf(const ordered_json &object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

class LibraryAdapters : public test_support::ItCommandTest {
 protected:
  void SetUp() override {
    ItCommandTest::SetUp();
    FakeAdapter &it = addIt();
    it.device = 0;
    it.function = 0;
    FakeAdapter &ir3 = addIr3();
    ir3.device = 3;
    ir3.function = 1;
    ir3.deviceId = 0x00AC;
    ir3.productName = "VX-9361-8i";
    ir3.revision = "B1";
  }
};

}  // namespace

TEST_F(LibraryAdapters, ShowListsTheAdaptersAfterTheRaidController) {
  int status = -1;
  const ordered_json doc = runOrdered("show", &status);
  EXPECT_EQ(0, status) << printed;
  const ordered_json data = doc["Response Data"];
  EXPECT_EQ((std::vector<std::string>{"Number of Controllers", "Host Name", "Operating System ",
                                      "TarnLib IT Version", "TarnLib IR3 Version",
                                      "System Overview", "IT System Overview"}),
            keysOf(data));
  EXPECT_EQ(3, data["Number of Controllers"]);
  EXPECT_EQ("07.1100.0200.0300", data["TarnLib IT Version"]);
  EXPECT_EQ("16.07-0", data["TarnLib IR3 Version"]);
  ASSERT_EQ(1u, data["System Overview"].size());
  EXPECT_EQ(0, data["System Overview"][0]["Ctl"]);
  const ordered_json expected = ordered_json::parse(R"js([
      {"Ctl": 1, "Model": "VX-9300-8i", "AdapterType": "  VXC3008(C0)", "VendId": 8132,
       "DevId": 162, "SubVendId": 8133, "SubDevId": 12432, "PCI Address": "00:41:00:00"},
      {"Ctl": 2, "Model": "VX-9361-8i", "AdapterType": "  VXC3324(B1)", "VendId": 8132,
       "DevId": 172, "SubVendId": 8133, "SubDevId": 12432, "PCI Address": "00:42:03:01"}])js");
  EXPECT_EQ(expected, data["IT System Overview"]);

  // Text: the ids in hexadecimal, the legend after both tables.
  EXPECT_EQ(0, run("show"));
  EXPECT_NE(std::string::npos, printed.find("IT System Overview :")) << printed;
  EXPECT_NE(std::string::npos, printed.find("0x1FC4")) << printed;
  EXPECT_LT(printed.find("IT System Overview :"), printed.find("Ctl=Controller Index")) << printed;
}

TEST_F(LibraryAdapters, RowsShowWhatTheLibraryCouldNotRead) {
  struct Case {
    const char *name;
    uint16_t deviceId;
    std::string revision;
    uint32_t infoStatus;  // a failure after discovery: the row shows the zeroed record
    uint32_t pciStatus;
    const char *adapterType;
    const char *address;
  };
  const Case cases[] = {
      {"device id not in the chip table", 0x00E5, "A0", 0, 0, "  UNKNOWN(A0)", "00:41:00:00"},
      {"revision of one character", 0x0090, "3", 0, 0, "  VXC2004(3)", "00:41:00:00"},
      {"PCI record failed", 0x00A2, "C0", 0, 0x8017, "  VXC3008(C0)", "00:00:00:00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fakeIt().adapters[0].deviceId = c.deviceId;
    fakeIt().adapters[0].revision = c.revision;
    fakeIt().adapters[0].pciStatus = c.pciStatus;
    int status = -1;
    const ordered_json doc = runOrdered("show", &status);
    EXPECT_EQ(0, status) << printed;
    const ordered_json row = doc["Response Data"]["IT System Overview"][0];
    EXPECT_EQ(c.adapterType, row["AdapterType"]);
    EXPECT_EQ(c.address, row["PCI Address"]);
  }
}

TEST_F(LibraryAdapters, CountsAndNumbersOnlyServedAdapters) {
  FakeAdapter foreign{0x05000001};
  foreign.subVendor = 0x1234;
  fakeIt().adapters.insert(fakeIt().adapters.begin(), foreign);
  EXPECT_EQ(3, runOrdered("show ctrlcount")["Response Data"]["Controller Count"]) << printed;
  const ordered_json rows = runOrdered("show")["Response Data"]["IT System Overview"];
  ASSERT_EQ(2u, rows.size()) << printed;
  EXPECT_EQ(1, rows[0]["Ctl"]);
  EXPECT_EQ(0x00A2, rows[0]["DevId"]);
  EXPECT_EQ(2, rows[1]["Ctl"]);
}

TEST_F(LibraryAdapters, VxOnlyLeavesTheLibraryOut) {
  const ordered_json data = runOrdered("show vxonly")["Response Data"];
  EXPECT_EQ(1, data["Number of Controllers"]) << printed;
  EXPECT_FALSE(data.contains("IT System Overview"));
  EXPECT_FALSE(data.contains("TarnLib IT Version"));
  EXPECT_TRUE(fakeIt().blocks.empty());
  EXPECT_TRUE(fakeIr3().blocks.empty());
}

TEST_F(LibraryAdapters, VersionFailuresLeaveTheirMembersOut) {
  fakeIr3().versionStatus = 0x8017;
  fakeIt().versionStatus = 0x8017;
  EXPECT_EQ(0, run("show J"));
  EXPECT_EQ("LibraryVersion: ProcessLibCommandCall failed; rval = 0x8017\n", noted);
  const ordered_json doc = ordered_json::parse(printed);
  const ordered_json data = doc["Controllers"][0]["Response Data"];
  EXPECT_FALSE(data.contains("TarnLib IT Version"));
  EXPECT_FALSE(data.contains("TarnLib IR3 Version"));
  EXPECT_EQ(2u, data["IT System Overview"].size());
}

TEST_F(LibraryAdapters, ShowAllOfAdaptersAloneEndsWithTheLegend) {
  machine.setState(nlohmann::json::parse(R"({"extends": "default", "ports": []})"));
  int status = -1;
  const ordered_json doc = runOrdered("show all", &status);
  EXPECT_EQ(0, status) << printed;
  const ordered_json data = doc["Response Data"];
  EXPECT_EQ(2, data["Number of Controllers"]);
  EXPECT_FALSE(data.contains("System Overview"));
  EXPECT_FALSE(data.contains("Need Attention"));
  EXPECT_EQ(2u, data["IT System Overview"].size());
  EXPECT_EQ(0, data["IT System Overview"][0]["Ctl"]);
  EXPECT_EQ(0, run("show all"));
  EXPECT_NE(std::string::npos, printed.find("Ctl=Controller Index")) << printed;
}

TEST_F(LibraryAdapters, RestartResetsTheAdapterThroughTheLibrary) {
  int status = -1;
  const ordered_json doc = runOrdered("/c1 restart", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Success", doc["Command Status"]["Status"]);
  EXPECT_EQ("Reset Controller successful", doc["Command Status"]["Description"]);
  const ordered_json row = ordered_json::parse(R"([{"Ctrl": 1, "Property": "Adapter Restart",
                                                    "Value": 0}])");
  EXPECT_EQ(row, doc["Command Status"]["Detailed Status"]);
  ASSERT_EQ(1, fakeIt().count(TL_CTRL_CMD_TYPE, TL_RESET_CTRL));
  // The block: 01 1A 00 00, the adapter's id, nothing else.
  TL_LIB_CMD_PARAM_S reset{};
  for (const TL_LIB_CMD_PARAM_S &b : fakeIt().blocks) {
    if (b.cmdType == TL_CTRL_CMD_TYPE && b.cmd == TL_RESET_CTRL) reset = b;
  }
  TL_LIB_CMD_PARAM_S expected{};
  expected.cmdType = 1;
  expected.cmd = 26;
  expected.ctrlId = kItId;
  EXPECT_EQ(0, std::memcmp(&expected, &reset, sizeof reset));
  EXPECT_EQ(0, fakeIr3().count(TL_CTRL_CMD_TYPE, TL_RESET_CTRL));

  // The IR3 adapter is reset through its own copy.
  EXPECT_EQ(0, run("/c2 restart J")) << printed;
  EXPECT_EQ(1, fakeIr3().count(TL_CTRL_CMD_TYPE, TL_RESET_CTRL));
}

TEST_F(LibraryAdapters, RestartFailureIsReportedWithoutARow) {
  fakeIt().adapters[0].resetStatus = TL_ERR_INVALID_CTRL;
  int status = 0;
  const ordered_json doc = runOrdered("/c1 restart", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  EXPECT_EQ("Reset Controller failed\n", doc["Command Status"]["Description"]);
  EXPECT_FALSE(doc["Command Status"].contains("Detailed Status"));
}

TEST_F(LibraryAdapters, RestartServesOnlyLibraryKinds) {
  for (uint16_t kind : {0, 7}) EXPECT_EQ(nullptr, ITRestartCp::create(kind)) << kind;
  for (uint16_t kind : {15, 16}) {
    ITRestartCp *made = ITRestartCp::create(kind);
    EXPECT_NE(nullptr, made) << kind;
    delete made;
  }
  // The RAID controller's restart never goes to the library.
  run("/c0 restart J");
  EXPECT_EQ(0, fakeIt().count(TL_CTRL_CMD_TYPE, TL_RESET_CTRL));
  EXPECT_EQ(0, fakeIr3().count(TL_CTRL_CMD_TYPE, TL_RESET_CTRL));
}

}  // namespace library_adapters_test
