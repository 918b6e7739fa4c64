// The library's adapters as the commands see them beside the emulated RAID controller: the
// system view's versions and "IT System Overview" rows, the numbering of the adapters after
// the RAID controller, and "/cx restart" through the library, on the emulated adapters (the
// library's blocks seen through its tap). What no adapter answers (a revision text of one
// character, versions the library cannot read) is scripted.
#include <cstring>
#include <string>
#include <vector>

#include "access/controller_mgmt.h"
#include "commands/ctrlops/it_restart_cp.h"
#include "commands/firmware/show_system_cp.h"
#include "emu/ioc/ioc_defaults.h"
#include "tests/support/adapter_machines.h"
#include "tests/support/it_command_test.h"
#include "tests/support/library_tap.h"
#include "wire/mpi/driver_request.h"

namespace library_adapters_test {

namespace {

using command_test::keysOf;
using nlohmann::json;
using nlohmann::ordered_json;
using test_support::tappedIr3;
using test_support::tappedIt;

// Both port constants serve two ways here: as the index into the machine state's "ports" array and
// as the "port" of a fault. They match the default machine's layout, so a test that rearranges the
// ports cannot rely on them.
constexpr size_t kItPort = emu::kDefaultItPort;
constexpr size_t kIr3Port = emu::kDefaultIr3Port;
// The ctrlId expected in the tapped reset block for the default machine's IT adapter. It is
// compared byte for byte below.
constexpr uint32_t kItId = 0x05000000;

// Runs commands on the emulated machine with the tap in place, so a test can check three things
// side by side: the printed document, the blocks handed to each copy of the library, and the reset
// counters the emulated adapters keep.
class LibraryAdapters : public command_test::CommandRun {
 protected:
  void SetUp() override {
    CommandRun::SetUp();
    // The tap goes in after the base fixture is up and comes out before the base is torn down, the
    // reverse order.
    test_support::installLibraryTap();
  }
  void TearDown() override {
    test_support::removeLibraryTap();
    CommandRun::TearDown();
  }

  // An adapter's state may have no "resets" member, and the default makes that count as 0. The
  // state is read afresh at each call, so the count covers all runs of the test so far.
  uint64_t resets(size_t port) { return machine.state()["ports"][port]["adapter"].value("resets", 0u); }
};

// The answers no adapter gives, from a script.
class ScriptedLibraryAdapters : public test_support::ItCommandTest {
 protected:
  // One adapter of each kind is ready before the test body runs. The bodies then change its
  // answers through fakeIt() and fakeIr3(), which must happen before the command is run.
  void SetUp() override {
    ItCommandTest::SetUp();
    addIt();
    addIr3().deviceId = 0x00AC;
  }
};

}  // namespace

TEST_F(LibraryAdapters, ShowListsTheAdaptersAfterTheRaidController) {
  // The IR3 adapter at a device and function of its own.
  machine.edit([](json &m) { m["ports"][kIr3Port]["pci"] = {{"bus", 0x5E}, {"device", 3}, {"function", 1}}; });
  int status = -1;
  const ordered_json doc = runOrdered("show", &status);
  EXPECT_EQ(0, status) << printed;
  const ordered_json data = doc["Response Data"];
  // Comparing the whole key list checks the order of the members and that no others appear. The
  // trailing space in "Operating System " is part of the key.
  EXPECT_EQ((std::vector<std::string>{"Number of Controllers", "Host Name", "Operating System ",
                                      "TarnLib IT Version", "TarnLib IR3 Version",
                                      "System Overview", "IT System Overview"}),
            keysOf(data));
  // One RAID controller, which keeps number 0, and two library adapters numbered 1 and 2.
  EXPECT_EQ(3, data["Number of Controllers"]);
  EXPECT_EQ("07.1100.0200.0300", data["TarnLib IT Version"]);
  EXPECT_EQ("16.07-0", data["TarnLib IR3 Version"]);
  ASSERT_EQ(1u, data["System Overview"].size());
  EXPECT_EQ(0, data["System Overview"][0]["Ctl"]);
  // JSON gives the ids as decimal numbers: 8132 is 0x1FC4, which the text view below prints in
  // hexadecimal, and 172 is 0x00AC. The address 00:5e:03:01 follows from the edit above: bus 0x5E,
  // device 3, function 1.
  const ordered_json expected = ordered_json::parse(R"js([
      {"Ctl": 1, "Model": "VX-9300-8i", "AdapterType": "  VXC3008(B0)", "VendId": 8132,
       "DevId": 162, "SubVendId": 8133, "SubDevId": 12450, "PCI Address": "00:3b:00:00"},
      {"Ctl": 2, "Model": "VX-9341-8i", "AdapterType": "  VXC3324(B0)", "VendId": 8132,
       "DevId": 172, "SubVendId": 8133, "SubDevId": 12460, "PCI Address": "00:5e:03:01"}])js");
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
    const char *fixture;
    json fault;  // on every request, discovery's too
    const char *adapterType;
    const char *address;
  };
  // The first case takes its odd answer from the fixture and has a null fault. The second keeps
  // the default machine and makes its PCI information request fail, which turns the address into
  // zeros but leaves the chip name intact.
  const Case cases[] = {
      {"device id not in the chip table", "it_unknown_chip.json", nullptr, "  UNKNOWN(X2)", "00:3b:00:00"},
      {"PCI record failed", "default_machine.json",
       {{"port", kItPort}, {"driver_function", mpi_wire::kDriverFunctionPciInfo}, {"action", "os_error"}},
       "  VXC3008(B0)", "00:00:00:00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    useFixture(c.fixture);
    if (!c.fault.is_null()) machine.addFault(c.fault);
    int status = -1;
    const ordered_json doc = runOrdered("show", &status);
    // A value that could not be read is replaced in its row. The row stays and the command still
    // succeeds.
    EXPECT_EQ(0, status) << printed;
    const ordered_json row = doc["Response Data"]["IT System Overview"][0];
    EXPECT_EQ(c.adapterType, row["AdapterType"]);
    EXPECT_EQ(c.address, row["PCI Address"]);
  }
}

TEST_F(ScriptedLibraryAdapters, ARevisionOfOneCharacterEndsTheAdapterType) {
  // These answers override what SetUp added. The revisions in the other tests have two characters,
  // as in "(B0)"; here the single "3" must be followed directly by the closing parenthesis.
  test_support::fakeIt().adapters[0].deviceId = 0x0090;
  test_support::fakeIt().adapters[0].revision = "3";
  int status = -1;
  const ordered_json doc = runOrdered("show", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("  VXC2004(3)", doc["Response Data"]["IT System Overview"][0]["AdapterType"]);
}

// Two IT adapters, the first of another subsystem vendor: the second is the first served.
TEST_F(LibraryAdapters, CountsAndNumbersOnlyServedAdapters) {
  json m = adapter_machines::machine(adapter_machines::Kind::It, 2, 0);
  m["ports"][1]["adapter"]["pci_sub_vendor_id"] = "0x1234";
  machine.setState(m);
  // Two adapters are present but one is served, so the count is the RAID controller plus one.
  EXPECT_EQ(2, runOrdered("show ctrlcount")["Response Data"]["Controller Count"]) << printed;
  const ordered_json rows = runOrdered("show")["Response Data"]["IT System Overview"];
  ASSERT_EQ(1u, rows.size()) << printed;
  // The adapter passed over takes no number: the second one gets 1 directly after the RAID
  // controller. Its PCI address proves which of the two the row describes.
  EXPECT_EQ(1, rows[0]["Ctl"]);
  EXPECT_EQ("00:41:00:00", rows[0]["PCI Address"]);
}

TEST_F(LibraryAdapters, VxOnlyLeavesTheLibraryOut) {
  const ordered_json data = runOrdered("show vxonly")["Response Data"];
  EXPECT_EQ(1, data["Number of Controllers"]) << printed;
  EXPECT_FALSE(data.contains("IT System Overview"));
  EXPECT_FALSE(data.contains("TarnLib IT Version"));
  // Empty taps show that neither copy was handed a block at all, which is more than the rows being
  // left out of the output.
  EXPECT_TRUE(tappedIt().blocks.empty());
  EXPECT_TRUE(tappedIr3().blocks.empty());
}

TEST_F(ScriptedLibraryAdapters, VersionFailuresLeaveTheirMembersOut) {
  test_support::fakeIr3().versionStatus = 0x8017;
  test_support::fakeIt().versionStatus = 0x8017;
  EXPECT_EQ(0, run("show J"));
  // Both copies fail, yet the note appears once. The comparison covers the whole text, so a second
  // line would fail it.
  EXPECT_EQ("LibraryVersion: ProcessLibCommandCall failed; rval = 0x8017\n", noted);
  const ordered_json doc = ordered_json::parse(printed);
  const ordered_json data = doc["Controllers"][0]["Response Data"];
  EXPECT_FALSE(data.contains("TarnLib IT Version"));
  EXPECT_FALSE(data.contains("TarnLib IR3 Version"));
  // A failed version costs its own member and nothing else: the adapters are still listed and the
  // exit stays 0.
  EXPECT_EQ(2u, data["IT System Overview"].size());
}

TEST_F(LibraryAdapters, ShowAllOfAdaptersAloneEndsWithTheLegend) {
  // Removing an array element by a JSON patch moves the later ports down by one, so kItPort and
  // kIr3Port may not fit this machine. The test therefore uses no resets() and no port faults.
  machine.setState(json::parse(R"({"extends": "default", "patch": [{"op": "remove", "path": "/ports/1"}]})"));
  int status = -1;
  const ordered_json doc = runOrdered("show all", &status);
  EXPECT_EQ(0, status) << printed;
  const ordered_json data = doc["Response Data"];
  EXPECT_EQ(2, data["Number of Controllers"]);
  EXPECT_FALSE(data.contains("System Overview"));
  EXPECT_FALSE(data.contains("Need Attention"));
  EXPECT_EQ(2u, data["IT System Overview"].size());
  // With no RAID controller ahead of them, the adapters are numbered from 0.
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
  // The printed success is checked against the emulated hardware: exactly one reset, on the
  // addressed adapter.
  EXPECT_EQ(1u, resets(kItPort));
  EXPECT_EQ(0u, resets(kIr3Port));
  // The block: 01 1A 00 00, the adapter's id, nothing else.
  const std::vector<test_support::TappedBlock> sent = tappedIt().of(TL_CTRL_CMD_TYPE, TL_RESET_CTRL);
  ASSERT_EQ(1u, sent.size());
  // The braces zero the block, so each field not set below is expected to be zero. The memcmp then
  // catches a stray value anywhere in what was sent.
  TL_LIB_CMD_PARAM_S expected{};
  // Plain numbers (26 is 0x1A) pin the values sent. The tap's filter uses the TL_ constants and
  // would follow them if they changed.
  expected.cmdType = 1;
  expected.cmd = 26;
  expected.ctrlId = kItId;
  EXPECT_EQ(0, std::memcmp(&expected, &sent[0].block, sizeof expected));
  EXPECT_EQ(0, tappedIr3().count(TL_CTRL_CMD_TYPE, TL_RESET_CTRL));

  // The IR3 adapter is reset through its own copy.
  EXPECT_EQ(0, run("/c2 restart J")) << printed;
  EXPECT_EQ(1, tappedIr3().count(TL_CTRL_CMD_TYPE, TL_RESET_CTRL));
  // The counters run on from the first restart, so 1 here means that the second command did not
  // reset the IT adapter again.
  EXPECT_EQ(1u, resets(kItPort));
  EXPECT_EQ(1u, resets(kIr3Port));
}

TEST_F(LibraryAdapters, RestartFailureIsReportedWithoutARow) {
  machine.addFault({{"port", kItPort}, {"control_code", mpi_wire::kResetCode}, {"action", "os_error"}});
  // Starting from 0 means that a status left unset would fail the check below.
  int status = 0;
  const ordered_json doc = runOrdered("/c1 restart", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  // The newline at the end belongs to the description in this failure; the success text has none.
  EXPECT_EQ("Reset Controller failed\n", doc["Command Status"]["Description"]);
  EXPECT_FALSE(doc["Command Status"].contains("Detailed Status"));
  EXPECT_EQ(0u, resets(kItPort));
}

TEST_F(LibraryAdapters, RestartServesOnlyLibraryKinds) {
  for (uint16_t kind : {0, 7}) EXPECT_EQ(nullptr, ITRestartCp::create(kind)) << kind;
  for (uint16_t kind : {15, 16}) {
    // The caller owns the object create() returns, so it is deleted here. For a kind it does not
    // serve, create() returns null.
    ITRestartCp *made = ITRestartCp::create(kind);
    EXPECT_NE(nullptr, made) << kind;
    delete made;
  }
  // The RAID controller's restart never goes to the library.
  run("/c0 restart J");
  EXPECT_EQ(0, tappedIt().count(TL_CTRL_CMD_TYPE, TL_RESET_CTRL));
  EXPECT_EQ(0, tappedIr3().count(TL_CTRL_CMD_TYPE, TL_RESET_CTRL));
  EXPECT_EQ(0u, resets(kItPort));
  EXPECT_EQ(0u, resets(kIr3Port));
}

}  // namespace library_adapters_test
