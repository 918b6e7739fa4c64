// "/cx show" of the library's adapters: the summary with its drive table and requested boot
// drive, the property keywords, and what each failure prints, through the library on the
// emulated adapters. What no adapter answers (a drive list the library cannot read, a drive
// record that fails while its list names it, a list that claims more drives than it holds)
// is scripted.
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/adapter_command_test.h"
#include "tests/support/it_command_test.h"
#include "wire/mpi/driver_request.h"
#include "wire/mpi/pages.h"

namespace it_show_test {

namespace {

using command_test::keysOf;
using nlohmann::json;
using nlohmann::ordered_json;

constexpr int kManufacturing = mpi_wire::kMpiPageTypeManufacturing;

json pageFault(int type, int number) {
  return {{"port", test_support::AdapterCommandTest::kItPort}, {"mpi_function", "config"}, {"page", type},
          {"page_number", number}, {"action", "os_error"}};
}

class ItShow : public test_support::AdapterCommandTest {};

// The IT adapter of the scripted library, its records from the adapter below.
class ScriptedItShow : public test_support::ItCommandTest {
 protected:
  void SetUp() override {
    ItCommandTest::SetUp();
    addIt(&adapter);
    ownRecord(adapter);
    adapter.pages[it_support::ordinaryPage(kManufacturing, 0)] = it_support::page(kManufacturing, 0, 76);
    adapter.pages[it_support::ordinaryPage(kManufacturing, 5)] = it_support::page(kManufacturing, 5, 40);
    adapter.pages[it_support::ordinaryPage(mpi_wire::kMpiPageTypeBios, 2)] =
        it_support::page(mpi_wire::kMpiPageTypeBios, 2, 120);
    adapter.drives = {it_support::disk(12, 2, 3, VX_PD_INTERFACE_SAS, "VX-HDD-B"),
                      it_support::disk(11, 2, 1, VX_PD_INTERFACE_SAS, "VX-HDD-A")};
  }

  it_support::Adapter adapter;
};

}  // namespace

// The drives sorted by enclosure and slot whatever the library's order (the first disk moved
// to slot 3, a second enclosure behind the first), the drive outside any enclosure last.
TEST_F(ItShow, SummaryListsTheBasicsThenTheDrives) {
  machine.setState(test_support::fixtureJson("it_two_enclosures.json"));
  editAdapter(kItPort, [](json &a) {
    a["drives"][0]["slot"] = 3;
    a["drives"][3]["slot"] = 0;
    a["board_assembly"] = "";
  });
  int status = -1;
  const ordered_json doc = runOrdered("/c1 show", &status);
  ASSERT_EQ(0, status) << printed;
  const ordered_json data = doc["Response Data"];
  EXPECT_EQ((std::vector<std::string>{
                "Product Name", "Serial Number", "SAS Address", "PCI Address", "System Time",
                "FW Package Build", "FW Version", "BIOS Version", "NVDATA Version", "Firmware Product ID",
                "Driver Name", "Driver Version", "Bus Number", "Device Number", "Function Number",
                "Vendor Id", "Device Id", "SubVendor Id", "SubDevice Id", "Board Name",
                "Board Assembly", "Board Tracer Number", "Physical Drives", "PD LIST",
                "Requested Boot Drive"}),
            keysOf(data));
  EXPECT_EQ("VX-9300-8i", data["Product Name"]);
  EXPECT_EQ("00:3b:00:00", data["PCI Address"]);
  EXPECT_EQ("16.00.03.00", data["FW Version"]);
  EXPECT_EQ(0x2290, data["Firmware Product ID"]);
  EXPECT_EQ("vxsas3", data["Driver Name"]);
  EXPECT_EQ("VX-9300-8i", data["Board Name"]);
  EXPECT_EQ("N/A", data["Board Assembly"]);
  EXPECT_EQ("VXT93A0C0412", data["Board Tracer Number"]);
  // Eight drives, the tape among them, though it has no row; the enclosures are not counted.
  EXPECT_EQ(8, data["Physical Drives"]);
  std::vector<std::string> places;
  for (const ordered_json &row : data["PD LIST"]) places.push_back(row["EID:Slt"]);
  EXPECT_EQ((std::vector<std::string>{"0:0", "0:1", "0:2", "0:3", "7:0", " :0", " :4"}), places);
  EXPECT_EQ("VX-HD8T-4KN     ", data["PD LIST"][0]["Model"]);
  EXPECT_EQ("Not Set", data["Requested Boot Drive"]);

  // Text: the product id in hexadecimal.
  EXPECT_EQ(0, run("/c1 show"));
  EXPECT_NE(std::string::npos, printed.find("Firmware Product ID = 0x2290")) << printed;
  EXPECT_NE(std::string::npos, printed.find("EID-Enclosure Device ID|Slt-Slot No.")) << printed;

  // The IR3 adapter is shown through its own copy.
  EXPECT_EQ(4, runOrdered("/c2 show", &status)["Response Data"]["Physical Drives"]) << printed;
  EXPECT_EQ(0, status);
}

TEST_F(ItShow, RequestedBootDrive) {
  struct Case {
    const char *name;
    json device;  // BIOS page 2's requested boot device
    const char *summary;
    const char *property;
  };
  const char *const logical = "0x500605B0090A1CFE";
  const Case cases[] = {
      {"no boot device", nullptr, "Not Set", "No Boot Drive"},
      {"by SAS address, outside an enclosure", {{"form", 5}, {"sas_address", "0x500605B0090A1C04"}}, "/c1/s4",
       "/c1/s4"},
      {"by SAS address, in an enclosure", {{"form", 5}, {"sas_address", "0x5000C500D4E70001"}}, "/c1/e0/s3",
       "/c1/e0/s3"},
      {"by enclosure and slot", {{"form", 6}, {"enclosure_logical_id", logical}, {"slot", 1}}, "/c1/e0/s1",
       "/c1/e0/s1"},
      {"enclosure matches, slot does not", {{"form", 6}, {"enclosure_logical_id", logical}, {"slot", 7}},
       "Not Set", "No Boot Drive"},
  };
  editAdapter(kItPort, [&](json &a) { a["enclosures"][0]["logical_id"] = logical; });
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    editAdapter(kItPort, [&](json &a) {
      a.erase("boot_device");
      if (!c.device.is_null()) a["boot_device"] = c.device;
    });
    EXPECT_EQ(c.summary, runOrdered("/c1 show")["Response Data"]["Requested Boot Drive"]) << printed;
    const ordered_json rows =
        runOrdered("/c1 show bootdrive")["Response Data"]["Controller Properties"];
    EXPECT_EQ(ordered_json::parse(std::string(R"([{"Ctrl_Prop": "BootDrive", "Value": ")") +
                                  c.property + "\"}]"),
              rows)
        << printed;
  }
}

// The adapter's texts (the board's tracer and assembly numbers, its name) reach the terminal
// printable or blank, in the summary and in the property view; the JSON output keeps them.
TEST_F(ItShow, TheBoardsTextsAreShownPrintableOrBlank) {
  editAdapter(kItPort, [](json &a) {
    a["board_tracer"] = "T\x1b[2J";
    a["board_assembly"] = "A\x07!";
  });
  for (const char *line : {"/c1 show", "/c1 show tracernumber", "/c1 show assemblynumber"}) {
    SCOPED_TRACE(line);
    run(line);
    EXPECT_EQ(std::string::npos, printed.find_first_of("\x1b\x07")) << printed;
  }
  run("/c1 show");
  EXPECT_NE(std::string::npos, printed.find("T [2J")) << printed;
  EXPECT_NE(std::string::npos, printed.find("A !")) << printed;
  int status = -1;
  const ordered_json data = runOrdered("/c1 show", &status)["Response Data"];
  EXPECT_EQ("T\x1b[2J", data["Board Tracer Number"]);
}

TEST_F(ItShow, AdapterWithoutDrivesShowsItsBasicsOnly) {
  useFixture("it_no_drives.json");
  int status = -1;
  ordered_json data = runOrdered("/c1 show", &status)["Response Data"];
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Board Tracer Number", keysOf(data).back());
  // Only an enclosure: the same.
  machine.setState(test_support::fixtureJson("default_machine.json"));
  editAdapter(kItPort, [](json &a) {
    a["drives"] = json::array();
    a["pcie_lanes"] = json::array();
  });
  data = runOrdered("/c1 show", &status)["Response Data"];
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Board Tracer Number", keysOf(data).back()) << printed;
  // BIOS page 2 is still read, and its failure still reported.
  useFixture("it_no_drives.json");
  faultAfterDiscovery(pageFault(mpi_wire::kMpiPageTypeBios, 2));
  const ordered_json doc = runOrdered("/c1 show", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("Failed to retreive Config Page BIOS 2.", doc["Command Status"]["Description"]);
}

TEST_F(ItShow, SummaryFailures) {
  struct Case {
    const char *name;
    json fault;  // on the command's requests
    bool atStart;  // from the first read: the start's (the command asks again only what it did not read)
    const char *description;
    const char *errMsg;  // null: no detailed status
    int32_t errCd;
  };
  const char *const notUp = "The library could not bring the adapter up: it answers 0x8017";
  const Case cases[] = {
      {"BIOS page 2", pageFault(mpi_wire::kMpiPageTypeBios, 2), false, "Failed to retreive Config Page BIOS 2.",
       nullptr, 0},
      {"controller information", pageFault(mpi_wire::kMpiPageTypeIoc, 0), true, notUp, nullptr, 0},
      {"manufacturing page 0", pageFault(kManufacturing, 0), true, notUp, nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const json before = machine.state();
    if (c.atStart) {
      machine.addFault(c.fault);
    } else {
      faultAfterDiscovery(c.fault);
    }
    int status = 0;
    const ordered_json doc = runOrdered("/c1 show", &status);
    EXPECT_NE(0, status) << printed;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
    if (c.description != nullptr) {
      EXPECT_EQ(c.description, doc["Command Status"]["Description"]);
    }
    if (c.errMsg != nullptr) {
      const ordered_json row = {{"Ctrl", 1}, {"Status", "Failed"}, {"ErrCd", c.errCd},
                                {"ErrMsg", c.errMsg}};
      EXPECT_EQ(ordered_json::array({row}), doc["Command Status"]["Detailed Status"]);
      // The drive table is still shown.
      EXPECT_TRUE(doc["Response Data"].contains("PD LIST"));
    }
    machine.setState(before);
  }
}

// A PCI or driver record that cannot be read is told on the console with its status, its
// members show the zeroed record, and the summary goes on to a success. The summary takes the
// records the start read: the PCI record fails from the start's read on (the start goes on
// without it, and the summary asks again); the driver record is the start's, which no fault
// after it reaches (its failure at the start leaves the adapter out, it_report_model_test).
TEST_F(ItShow, AFailedPciOrDriverRecordIsToldAndReadsEmpty) {
  struct Case {
    const char *name;
    uint32_t function;
    bool atStart;  // the fault from the start's first read, else after discovery
    const char *console;
    ordered_json members;
  };
  const Case cases[] = {
      {"PCI information", mpi_wire::kDriverFunctionPciInfo, true,
       "\nError executing command _GET_PCI_INFO.\nReturn Code: 0x8017 \n",
       {{"PCI Address", "00:00:00:00"}, {"Bus Number", 0}, {"Device Number", 0}, {"Function Number", 0}}},
      {"driver version, after the start", mpi_wire::kDriverFunctionAdapterInfo, false, "",
       {{"Driver Name", "vxsas3"}, {"Driver Version", "2.51.25.02"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const json before = machine.state();
    const json fault = {{"port", kItPort}, {"driver_function", c.function}, {"action", "os_error"}};
    const auto place = [&] {
      if (c.atStart) {
        machine.addFault(fault);
      } else {
        faultAfterDiscovery(fault);
      }
    };
    place();
    int status = -1;
    const ordered_json doc = runOrderedAfterConsole("/c1 show", &status);
    EXPECT_EQ(0, status) << printed;
    EXPECT_EQ(c.console, noted);
    EXPECT_EQ("Success", doc["Command Status"]["Status"]);
    EXPECT_FALSE(doc["Command Status"].contains("Detailed Status"));
    const ordered_json data = doc["Response Data"];
    for (const auto &m : c.members.items()) EXPECT_EQ(m.value(), data[m.key()]) << m.key();
    // The members after the records, and the drive table, still stand.
    EXPECT_TRUE(data.contains("Board Tracer Number")) << printed;
    EXPECT_TRUE(data.contains("PD LIST")) << printed;
    // In text, the console lines come before the document.
    machine.setState(before);
    place();
    EXPECT_EQ(0, run("/c1 show"));
    EXPECT_EQ(0u, printed.find(std::string(c.console) + "CLI Version = ")) << printed;
    machine.setState(before);
  }
}

TEST_F(ScriptedItShow, DriveFailuresEndTheSummary) {
  struct Case {
    const char *name;
    void (*arrange)(it_support::Adapter &);
  };
  const Case cases[] = {
      {"drive list", [](it_support::Adapter &a) { a.listStatus = 0x8017; }},
      {"a drive record", [](it_support::Adapter &a) { a.drives[1].infoStatus = 0x8017; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    it_support::Adapter saved = adapter;
    c.arrange(adapter);
    int status = 0;
    const ordered_json doc = runOrdered("/c1 show", &status);
    EXPECT_NE(0, status) << printed;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
    const ordered_json row = {{"Ctrl", 1}, {"Status", "Failed"}, {"ErrCd", 0x8017},
                              {"ErrMsg", "Failed to get PD Info"}};
    EXPECT_EQ(ordered_json::array({row}), doc["Command Status"]["Detailed Status"]);
    EXPECT_FALSE(doc["Response Data"].contains("PD LIST"));
    adapter = saved;
  }
}

TEST_F(ScriptedItShow, DriveCountIsCutToTheListsRoom) {
  adapter.drives.clear();
  for (uint16_t i = 0; i < 300; ++i) {
    adapter.drives.push_back(it_support::disk(static_cast<uint16_t>(100 + i), 3,
                                              static_cast<uint8_t>(i), VX_PD_INTERFACE_SAS, "D"));
  }
  int status = -1;
  const ordered_json data = runOrdered("/c1 show", &status)["Response Data"];
  EXPECT_EQ(0, status);
  EXPECT_EQ(256, data["Physical Drives"]);
  EXPECT_EQ(256u, data["PD LIST"].size());
}

TEST_F(ItShow, ProductIdNeedsAWholeImageHeader) {
  editAdapter(kItPort, [](json &a) { a["firmware"]["size"] = 35; });
  EXPECT_EQ("N/A", runOrdered("/c1 show")["Response Data"]["Firmware Product ID"]) << printed;
  editAdapter(kItPort, [](json &a) { a["firmware"].erase("size"); });
  faultAfterDiscovery({{"port", kItPort}, {"mpi_function", "fw_upload"}, {"action", "ioc_status"},
                       {"ioc_status", 0x22}});
  EXPECT_EQ("N/A", runOrdered("/c1 show")["Response Data"]["Firmware Product ID"]) << printed;
}

TEST_F(ItShow, Properties) {
  struct Case {
    const char *name;
    const char *command;
    json adapter;  // merged over the IT adapter
    json fault;    // on the command's requests
    int status;    // 0, or non-zero
    const char *rows;
  };
  // Manufacturing page 11 as an older firmware has it: its header alone.
  const json shortPage11 = {{"pages", {{"0x09/11", {{"nvram", "00020b09"}}}}}};
  const Case cases[] = {
      {"boot drive and SAS address", "/c1 show bootdrive sasadd", json::object(), nullptr, 0,
       R"([{"Ctrl_Prop":"BootDrive","Value":"No Boot Drive"},
           {"Ctrl_Prop":"SAS Address","Value":" 500605b0090a1c00"}])"},
      {"host trace buffer off", "/c1 show htbparams", {{"host_trace_buffer", {{"max_kb", 0}}}}, nullptr, 0,
       R"([{"Ctrl_Prop":"Host Trace Buffer","Value":"Disabled"}])"},
      {"host trace buffer sizes", "/c1 show htbparams",
       {{"host_trace_buffer", {{"max_kb", 1024}, {"min_kb", 64}, {"decrement_kb", 16}}}}, nullptr, 0,
       R"([{"Ctrl_Prop":"Host Trace Buffer Maximun Size","Value":"1024 KB"},
           {"Ctrl_Prop":"Host Trace Buffer Minimun Size","Value":"64 KB"},
           {"Ctrl_Prop":"Host Trace Buffer Decrement Size","Value":"16 KB"}])"},
      {"page 0 texts", "/c1 show assemblynumber tracernumber boardname",
       {{"board_assembly", ""}, {"board_name", "ABCDEFGHIJKLMNOP"}}, nullptr, 0,
       R"([{"Ctrl_Prop":"Assembly Number","Value":"Assembly Number is not programmed on this controller."},
           {"Ctrl_Prop":"Tracer Number","Value":"VXT93A0C0412"},
           {"Ctrl_Prop":"Board Name","Value":"ABCDEFGHIJKLMNOP"}])"},
      // The page's header is the start's; the command's own read of the page fails.
      {"unreadable page 5", "/c1 show sasadd", json::object(), pageFault(kManufacturing, 5), 1,
       R"([{"Ctrl":1,"Status":"Failed","ErrCd":32791,"ErrMsg":"Failed to get SAS Address"}])"},
      {"man page 11 too short", "/c1 show htbparams", shortPage11, nullptr, 1,
       R"([{"Ctrl":1,"Status":"Failed","ErrCd":255,"ErrMsg":"man page 11 is not supported."}])"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const json before = machine.state();
    editAdapter(kItPort, [&](json &a) { a.merge_patch(c.adapter); });
    if (!c.fault.is_null()) faultAfterDiscovery(c.fault);
    int status = -1;
    const ordered_json doc = runOrdered(c.command, &status);
    if (c.status == 0) {
      EXPECT_EQ(0, status) << printed;
      EXPECT_EQ("Success", doc["Command Status"]["Status"]);
    } else {
      EXPECT_NE(0, status) << printed;
      EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
    }
    EXPECT_EQ(ordered_json::parse(c.rows), doc["Response Data"]["Controller Properties"]) << printed;
    machine.setState(before);
  }
}

TEST_F(ScriptedItShow, TheBootDriveNeedsTheDriveList) {
  adapter.listStatus = 0x8017;
  int status = -1;
  const ordered_json doc = runOrdered("/c1 show assemblynumber bootdrive", &status);
  EXPECT_NE(0, status) << printed;
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  EXPECT_EQ(ordered_json::parse(
                R"([{"Ctrl":1,"Status":"Failed","ErrCd":32791,"ErrMsg":"Failed to get boot device"}])"),
            doc["Response Data"]["Controller Properties"])
      << printed;
}

TEST_F(ItShow, PropertyFailuresThatEndTheCommand) {
  // An unknown keyword: printed at once, with the rows of the keywords before it.
  int status = 0;
  ordered_json doc = runOrdered("/c1 show sasadd alarm htbparams", &status);
  EXPECT_NE(0, status) << printed;
  EXPECT_EQ("Un-supported Command", doc["Command Status"]["Description"]);
  EXPECT_EQ(ordered_json::parse(R"([{"Ctrl_Prop":"SAS Address","Value":" 500605b0090a1c00"}])"),
            doc["Command Status"]["Detailed Status"]);
  EXPECT_EQ(2u, test_support::tappedIt().pages().size())
      << "page 5's header and page; nothing after the keyword";
  // A page 0 keyword whose page cannot be read ends the command with the page's status.
  faultAfterDiscovery(pageFault(kManufacturing, 0));
  doc = runOrdered("/c1 show boardname", &status);
  EXPECT_NE(0, status) << printed;
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  EXPECT_FALSE(doc.contains("Response Data")) << printed;
}

}  // namespace it_show_test
