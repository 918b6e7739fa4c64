// "/cx show all" and the settings and compare commands of the library's adapters, through the
// library on the emulated IT and IR3 adapters: the rows that follow the adapter's model, the
// report that keeps every section when a step fails, and the refusals that read no page.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "access/tl_link.h"
#include "emu/request_trace.h"
#include "tests/support/adapter_command_test.h"
#include "wire/mpi/codes.h"
#include "wire/mpi/pages.h"

namespace it_report_model_test {

namespace {

using command_test::keysOf;
using nlohmann::json;
using nlohmann::ordered_json;
using test_support::AdapterCommandTest;
// The number serves three ways here: as index into the state's "ports" array, as the "port" of an
// injected fault, and as the port that a traced request is matched against.
constexpr size_t kItPort = AdapterCommandTest::kItPort;  // "/c1"
constexpr size_t kIr3Port = AdapterCommandTest::kIr3Port; // "/c2"
// The state file keys its stored pages by this type and the page number, so "0x09/5" further down
// is manufacturing page 5.
constexpr int kManufacturing = mpi_wire::kMpiPageTypeManufacturing;

// The order matters: two tests compare this list with the report's keys as a whole, so a renamed,
// added or moved section fails them. The two sections that depend on enclosures and drives are
// left out and appended where a test expects them.
const std::vector<std::string> kSections = {
    "Basics", "Version", "PCI Version", "Pending Images in Flash", "Status",
    "Supported Adapter Operations", "HwCfg", "Policies", "Boot", "Defaults", "Capabilities",
    "Scheduled Tasks"};

// Builds a fault for a manufacturing page of one adapter. It names no "config_action"; the
// settings test adds one, 0, where the header request in particular is to fail.
json pageFault(size_t port, int number) {
  return {{"port", port}, {"mpi_function", "config"}, {"page", kManufacturing},
          {"page_number", number}, {"action", "os_error"}};
}

// Adds a counter of page requests to the shared adapter fixture. The counter reads the emulator's
// request trace, so a test has to start the trace before it runs the command it wants counted.
class ItReportModel : public test_support::AdapterCommandTest {
 protected:
  // Configuration requests for a manufacturing page on the IT adapter's port.
  static size_t pageRequests(int number) {
    size_t n = 0;
    for (const emu::TracedRequest &r : emu::requestTrace()) {
      // The whole condition is a bool, so a matching request adds 1 and another adds 0. Requests
      // for the same page number on the IR3 adapter's port don't count.
      n += r.port == kItPort && r.mpiFunction == MPI_FUNCTION_CONFIG && r.pageType == kManufacturing &&
           r.pageNumber == number;
    }
    return n;
  }
};

}  // namespace

// Each row as the library reads the adapter: its PHYs, connectors, drive mix, PCIe side, bus,
// flash, sensors, limits, the IR3 copy's RAID pages and a firmware that waits for the reset.
TEST_F(ItReportModel, RowsFollowTheAdaptersModel) {
  // One change to the adapter and the one row that must follow it. A case with an empty patch pins
  // what the unchanged fixture shows, which gives the changed cases beside it their contrast.
  struct Case {
    const char *name;
    size_t port;
    json port_patch;  // merged over the port
    const char *section;
    const char *row;
    // A JSON value and not a text, because rows come as numbers (9), texts ("8MB") or a whole
    // table row (the rebuild rate), and the comparison has to tell 9 from "9".
    json shown;
  };
  // Puts the members under "adapter", so the merge touches that part of the port. Patches for
  // "bus" and "pci" are written without it, since these belong to the port itself.
  auto adapter = [](json members) { return json{{"adapter", members}}; };
  // A merge patch replaces an array whole instead of merging its elements, so the adapter ends up
  // with exactly these nine PHYs, whatever the fixture listed.
  const json nine = json::array({json::object(), json::object(), json::object(), json::object(),
                                 json::object(), json::object(), json::object(), json::object(),
                                 json::object()});
  // Cases about the SAS and SATA mix also empty "pcie_lanes", because the fixture's lanes would
  // add NVMe to the same row. With the lanes gone, flags 0x0200 give "SAS", 0x0400 give "SATA",
  // and 0x0600, which holds both bits, gives "SAS" again. A flash of 8u << 20 is 8388608 bytes,
  // shown as "8MB".
  const Case cases[] = {
      {"eight PHYs", kItPort, json::object(), "Supported Adapter Operations",
       "Support more than 8 Phys", "No"},
      {"nine PHYs", kItPort, adapter({{"phys", nine}}), "Supported Adapter Operations",
       "Support more than 8 Phys", "Yes"},
      {"nine PHYs' ports", kItPort, adapter({{"phys", nine}}), "HwCfg", "Backend Port Count", 9},
      {"connectors", kItPort, json::object(), "Supported Adapter Operations",
       "Support Enclosure Enumeration", "Yes"},
      {"no connectors", kItPort, adapter({{"connectors", json::array()}}),
       "Supported Adapter Operations", "Support Enclosure Enumeration", "No"},
      {"SAS, SATA and the built-in lanes' NVMe", kItPort, json::object(), "Capabilities", "Supported Drives",
       "SAS, SATA, NVMe"},
      {"SAS and SATA", kItPort, adapter({{"pcie_lanes", json::array()}}), "Capabilities", "Supported Drives",
       "SAS, SATA"},
      {"SAS only", kItPort, adapter({{"sas_io_unit1", {{"control_flags", "0x0200"}}}, {"pcie_lanes", json::array()}}),
       "Capabilities", "Supported Drives", "SAS"},
      {"SATA only", kItPort, adapter({{"sas_io_unit1", {{"control_flags", "0x0400"}}}, {"pcie_lanes", json::array()}}),
       "Capabilities", "Supported Drives", "SATA"},
      {"both mix bits: SAS", kItPort,
       adapter({{"sas_io_unit1", {{"control_flags", "0x0600"}}}, {"pcie_lanes", json::array()}}), "Capabilities",
       "Supported Drives", "SAS"},
      {"PCIe lanes take NVMe", kItPort, adapter({{"pcie_lanes", json::array({json::object()})}}),
       "Capabilities", "Supported Drives", "SAS, SATA, NVMe"},
      {"lanes, page 9 says no NVMe", kItPort,
       adapter({{"pcie_lanes", json::array({json::object()})}, {"mfg9", {{"word14", 0}}}}),
       "Capabilities", "Supported Drives", "SAS, SATA"},
      {"IR3 on PCI-X", kIr3Port, {{"bus", "pci-x"}}, "PCI Version", "Host Interface", "PCIX"},
      {"IR3 on PCIe", kIr3Port, json::object(), "PCI Version", "Host Interface", "PCIE"},
      {"IT on PCI-X stays PCIe", kItPort, {{"bus", "pci-x"}}, "PCI Version", "Host Interface", "PCIE"},
      {"the bus", kItPort, {{"pci", {{"bus", 0x81}, {"device", 2}, {"function", 1}}}}, "Basics",
       "PCI Address", "00:81:02:01"},
      {"flash", kItPort, adapter({{"flash_size", 8u << 20}}), "HwCfg", "Flash Size", "8MB"},
      {"no sensors", kItPort, adapter({{"temperatures", {{"ioc_units", 0}, {"board_units", 0}}}}),
       "HwCfg", "Temperature Sensor for ROC", "Absent"},
      {"no sensors' reading", kItPort, adapter({{"temperatures", {{"ioc_units", 0}, {"board_units", 0}}}}),
       "HwCfg", "ROC temperature(Degree Celcius)", 255},
      {"request credit", kItPort, adapter({{"facts", {{"request_credit", 4096}}}}), "Basics",
       "Concurrent commands supported", 4096},
      {"request credit, capabilities", kItPort, adapter({{"facts", {{"request_credit", 4096}}}}),
       "Capabilities", "Max Parallel Commands", 4096},
      {"chain depth", kItPort, adapter({{"facts", {{"max_chain_depth", 64}}}}), "Capabilities",
       "Max SGE Count", 64},
      {"request frame", kItPort, adapter({{"facts", {{"ioc_request_frame_size", 128}}}}),
       "Capabilities", "Max Data Transfer Size", "128 sectors"},
      {"no tracer number", kItPort, adapter({{"board_tracer", ""}}), "Basics", "Serial Number",
       "500605b0090a1c00"},
      {"three BIOS images", kItPort, adapter({{"bios", {{"fcode", "0x040A0307"}}}}), "Version",
       "Bios Version", "08.18.01.00_14.02.00.00_040A0307"},
      {"a downloaded firmware in flash", kItPort,
       adapter({{"staged_firmware", {{"version", "0x11000000"}, {"package_version", "0x11000000"},
                                     {"nvdata_version", "0x0F000000"}}}}),
       "Version", "Firmware Version", "17.00.00.00"},
      {"... while the old NVDATA runs", kItPort,
       adapter({{"staged_firmware", {{"version", "0x11000000"}, {"nvdata_version", "0x0F000000"}}}}),
       "Version", "NVDATA Version", "14.00.00.03"},
      {"IR3 stripe map: 64 KB", kIr3Port, json::object(), "Capabilities", "Min Strip Size", "64 KB"},
      {"IR3 stripe map: its lowest size", kIr3Port,
       adapter({{"raid_limits", {{"stripe_map_raid0", "0xE0"}}}}), "Capabilities",
       "Max Strip Size", "16 KB"},
      {"IR3 empty stripe map", kIr3Port, adapter({{"raid_limits", {{"stripe_map_raid0", 0}}}}),
       "Capabilities", "Min Strip Size", "64 KB"},
      {"IR3 without PI", kIr3Port, json::object(), "Supported Adapter Operations", "Support PI", "No"},
      {"IR3 with PI", kIr3Port, adapter({{"mfg10", {{"valid", 1}, {"oem_flags", "0x100"}}}}),
       "Supported Adapter Operations", "Support PI", "Yes"},
      {"IR3 PI flag of a page not valid", kIr3Port,
       adapter({{"mfg10", {{"valid", 0}, {"oem_flags", "0x100"}}}}), "Supported Adapter Operations",
       "Support PI", "No"},
      {"IR3 expansion", kIr3Port, json::object(), "Supported Adapter Operations",
       "Support the OCE without adding drives", "Yes"},
      {"IR3 expansion turned off", kIr3Port, adapter({{"mfg10", {{"valid", 1}, {"oem_flags", "0x1"}}}}),
       "Supported Adapter Operations", "Support the OCE without adding drives", "No"},
      {"IR3 rebuild rate", kIr3Port, adapter({{"mfg4", {{"rate", 45}}}}), "Policies",
       "Policies Table", json{{"Policy", "Rebuild Rate"}, {"Current", "45 %"}, {"Default", "30%"}}},
      {"IR3 coercion", kIr3Port, adapter({{"mfg4", {{"flags", "0x400"}}}}), "Defaults",
       "Coercion Mode", "128 MB"},
      {"IR3 coercion, policies", kIr3Port, adapter({{"mfg4", {{"flags", "0x800"}}}}), "Policies",
       "Drive Coercion Mode", "1GB"},
      {"IR3 automatic rebuild", kIr3Port, json::object(), "Policies", "Auto Rebuild", "Off"},
      {"IR3 no automatic rebuild bits", kIr3Port, adapter({{"mfg4", {{"byte76", 0}}}}), "Policies",
       "Auto Rebuild", "On"},
      {"IT properties", kItPort, json::object(), "Policies", "Load Balance Mode", "None"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the patch and put back at the end of the pass, so patches don't pile up from
    // case to case. The checks between are EXPECTs, which don't leave the function, so a failed
    // case still reaches the restore.
    const json before = machine.state();
    // Objects merge member by member and an empty patch changes nothing, so a case spells out just
    // the settings it needs and the rest of the fixture stays.
    machine.edit([&](json &m) { m["ports"][c.port].merge_patch(c.port_patch); });
    int status = -1;
    const ordered_json data =
        runOrdered(c.port == kItPort ? "/c1 show all" : "/c2 show all", &status)["Response Data"];
    EXPECT_EQ(0, status) << printed;
    ordered_json value = data[c.section][c.row];
    // The policies table is an array of rows, and the rebuild rate is its fourth. A policy
    // inserted before it moves this index.
    if (std::string(c.row) == "Policies Table") value = value[3];
    // The report is held as ordered_json and the expected value as json. Converting to json drops
    // the key order, so a table row matches by its members alone.
    EXPECT_EQ(c.shown, json(value)) << printed;
    machine.setState(before);
  }
}

// What the library writes alike on every adapter it drives: the rows keep these values.
TEST_F(ItReportModel, RowsTheLibraryFillsAlike) {
  // Both adapters must give the same values here. Rows in which the two differ are checked after
  // the loop, adapter by adapter.
  for (const char *line : {"/c1 show all", "/c2 show all"}) {
    SCOPED_TRACE(line);
    const ordered_json data = runOrdered(line)["Response Data"];
    EXPECT_EQ("No pending images", data["Pending Images in Flash"]["Image name"]);
    // Some rows are numbers and some are texts with a unit, as "0MB" below. The comparison holds
    // the type too, so a change of 0 to "0" fails.
    EXPECT_EQ(0, data["Status"]["Memory Correctable Errors"]);
    EXPECT_EQ("0MB", data["HwCfg"]["On Board Memory Size"]);
    EXPECT_EQ("0KB", data["HwCfg"]["NVRAM Size"]);
    EXPECT_EQ("SAS-12G", data["PCI Version"]["Device Interface"]);
    EXPECT_EQ("Off", data["Policies"]["Battery Warning"]);
    EXPECT_EQ("On", data["Boot"]["Allow Boot with Preserved Cache"]);
    EXPECT_EQ(1, data["HwCfg"]["Front End Port Count"]);
  }
  EXPECT_EQ("Yes", runOrdered("/c1 show all")["Response Data"]["Capabilities"]["Enable JBOD"]);
  EXPECT_EQ("Not Allowed", runOrdered("/c2 show all")["Response Data"]["Capabilities"]["Enable JBOD"]);
  // The IT adapter gives a fixed text for this row, while the IR3 adapter's strip sizes follow its
  // stripe map, as the cases of the test above show.
  EXPECT_EQ("512Bytes", runOrdered("/c1 show all")["Response Data"]["Capabilities"]["Max Strip Size"]);
}

// The sections in their order, the enclosure's row from its own record and the drives by
// enclosure and slot whatever the library's order (the first disk moved to slot 3, the 4Kn
// disk to slot 0).
TEST_F(ItReportModel, SectionsInOrderWithTheEnclosuresAndDrives) {
  // Only the slot numbers change; the array keeps its order. A report that followed the array
  // would therefore begin with slot 3 and be caught below.
  editAdapter(kItPort, [](json &a) {
    a["drives"][0]["slot"] = 3;
    a["drives"][3]["slot"] = 0;
  });
  int status = -1;
  const ordered_json doc = runOrdered("/c1 show all", &status);
  ASSERT_EQ(0, status) << printed;
  const ordered_json data = doc["Response Data"];
  // A copy, since the shared list must stay without these two for the test of adapters that have
  // nothing attached.
  std::vector<std::string> expected = kSections;
  expected.push_back("Enclosure Information");
  expected.push_back("Physical Device Information");
  // Comparing the whole vectors checks the order and also that no further section has appeared.
  EXPECT_EQ(expected, keysOf(data));
  EXPECT_EQ(1, data["Basics"]["Controller"]);
  EXPECT_EQ(" VXC3008(B0)", data["Basics"]["Adapter Type"]);
  EXPECT_EQ("00:3b:00:00", data["Basics"]["PCI Address"]);
  // "APP" gives the firmware version in second place, after the package.
  EXPECT_EQ((std::vector<std::string>{"Firmware Package Build", "Firmware Version", "Bios Version",
                                      "NVDATA Version", "Driver Name", "Driver Version"}),
            keysOf(data["Version"]));
  EXPECT_EQ("16.00.02.00", data["Version"]["Firmware Package Build"]);
  EXPECT_EQ("16.00.03.00", data["Version"]["Firmware Version"]);
  const ordered_json ops = data["Supported Adapter Operations"];
  EXPECT_FALSE(ops.contains("Support LDPI Type1"));
  // Index 17 is the eighteenth row, so this pins a position as well as a name: a row added or
  // dropped anywhere before it shows up here.
  EXPECT_EQ("Support Shield State", keysOf(ops)[17]);
  // This section is a plain text where the others checked here are objects, so code that walks the
  // sections cannot expect rows in it.
  EXPECT_EQ("NA", data["Scheduled Tasks"]);
  EXPECT_EQ("Policies Table", keysOf(data["Policies"])[0]);
  EXPECT_EQ("none", data["Policies"]["Drive Coercion Mode"]);
  EXPECT_EQ("60 sec", data["Defaults"]["Time taken to detect CME"]);
  const ordered_json row = data["Enclosure Information"][0];
  EXPECT_EQ((std::vector<std::string>{"EID", "State", "Slots", "PD", "PS", "Fans", "TSs", "Alms",
                                      "SIM", "ProdID", "VendorSpecific"}),
            keysOf(row));
  EXPECT_EQ("VX-JB12-12G", row["ProdID"]);
  EXPECT_EQ("OK", row["State"]);
  // A drive has a key for its table and another with "Detailed" in it. Keeping the first kind
  // alone gives one entry per drive, in the order of the report.
  std::vector<std::string> drives;
  for (const std::string &key : keysOf(data["Physical Device Information"])) {
    if (key.find("Detailed") == std::string::npos && key.find("Drive ") == 0) drives.push_back(key);
  }
  // Asserted, not expected, because the next lines index the first two entries.
  ASSERT_LE(2u, drives.size());
  EXPECT_EQ("Drive /c1/e0/s0", drives[0]);
  // The model keeps its padding: 11 characters and five spaces make 16. That the 4Kn model stands
  // at slot 0 shows that the drive's data moved along with its slot, and not just the heading.
  EXPECT_EQ("VX-HD8T-4KN     ", data["Physical Device Information"]["Drive /c1/e0/s0"][0]["Model"]);
  EXPECT_EQ("Drive /c1/e0/s1", drives[1]);
}

// An enclosure with an element in unrecoverable state is at fault.
TEST_F(ItReportModel, AnEnclosureAtFaultSaysSo) {
  editAdapter(kItPort, [](json &a) {
    // Two power supplies, the first with SES status 4 (unrecoverable) and the second with its
    // defaults. One bad element is enough for the enclosure's state, and the failed supply still
    // counts in "PS", which stays 2.
    a["enclosures"][0]["ses"] = {{"power_supplies", {{{"status", 4}}, json::object()}}};
  });
  const ordered_json rows = runOrdered("/c1 show all")["Response Data"]["Enclosure Information"];
  // The rows are indexed next, so their number is asserted first; a missing section would
  // otherwise be read past its end.
  ASSERT_EQ(1u, rows.size()) << printed;
  EXPECT_EQ("Fault", rows[0]["State"]);
  EXPECT_EQ(2, rows[0]["PS"]);
}

TEST_F(ItReportModel, AFailingStepKeepsEverySectionAndFailsTheCommand) {
  // A request to fail, and what the command then says of it. The message in the detailed row names
  // the failed step; the description may be no more than "None".
  struct Case {
    const char *name;
    const char *line;
    json fault;
    int count;  // 0: every request after discovery
    const char *errMsg;
    const char *description;
    bool basicsRows;
  };
  const Case cases[] = {
      {"the PCI record", "/c1 show all",
       {{"port", kItPort}, {"driver_function", 3}, {"action", "os_error"}}, 0,
       "Failed to get BUS Info", "GetPciInfo Failed", true},
      {"the IR3 properties", "/c2 show all", pageFault(kIr3Port, 10), 0,
       "Failed to get Defaults Info", "None", true},
      // The enclosure's status page, which the library asks three times, is the command's
      // first SCSI I/O.
      {"the enclosure list", "/c1 show all",
       {{"port", kItPort}, {"mpi_function", "scsi_io"}, {"action", "os_error"}}, 3,
       "Failed to get Enclosure Info", "None", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const json before = machine.state();
    // The PCI record the report takes is the start's: it fails from the start's read on (the
    // start goes on without it, and the report asks again).
    if (c.fault.contains("driver_function") && c.fault["driver_function"] == 3) {
      machine.addFault(c.fault);
    } else {
      // Set after discovery, so the adapter still comes up and the failure falls in the report. A
      // count of 3 uses the fault up on the three tries for the enclosure's status page, and the
      // case then expects that one failure and no other.
      faultAfterDiscovery(c.fault, c.count);
    }
    int status = 0;
    const ordered_json doc = runOrderedAfterConsole(c.line, &status);
    EXPECT_NE(0, status) << printed;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]);
    const ordered_json rows = doc["Command Status"]["Detailed Status"];
    // One failed step gives one row; a second would mean that the failure had spread to a later
    // step.
    ASSERT_EQ(1u, rows.size()) << printed;
    EXPECT_EQ(c.errMsg, rows[0]["ErrMsg"]);
    EXPECT_EQ("Failed", rows[0]["Status"]);
    // Takes the controller's number from the command itself: the third character of "/c1 show all"
    // is '1', which gives 1. This holds for numbers of one digit.
    EXPECT_EQ(c.line[2] - '0', rows[0]["Ctrl"]);
    // The same code is expected whichever request failed, so it is the message and not the code
    // that tells the steps apart.
    EXPECT_EQ(TL_ERR_IOCTL_FAILED, rows[0]["ErrCd"]);
    const ordered_json data = doc["Response Data"];
    // Presence is checked here, not order. A failed step must leave its section in the report,
    // where scripts that read the JSON look for it.
    for (const std::string &section : kSections) EXPECT_TRUE(data.contains(section)) << section;
    EXPECT_TRUE(data.contains("Physical Device Information"));
    // More than one row is asked for, so a section that holds a single row doesn't pass as filled.
    EXPECT_EQ(c.basicsRows, data["Basics"].size() > 1);
    machine.setState(before);
  }
  {
    // The report takes the controller information the start read: a failure of it is the
    // start's, and no section is shown.
    SCOPED_TRACE("the controller information");
    const json before = machine.state();
    // The fault names action 1, the read of the current page, so the header request before it,
    // action 0, is not what fails here.
    machine.addFault({{"port", kItPort}, {"mpi_function", "config"}, {"page", 1}, {"page_number", 0},
                      {"config_action", 1}, {"action", "os_error"}});
    int status = 0;
    const ordered_json doc = runOrderedAfterConsole("/c1 show all", &status);
    EXPECT_NE(0, status) << printed;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
    EXPECT_EQ("The library could not bring the adapter up: it answers 0x8017", doc["Command Status"]["Description"]);
    // The start fails before any step of the report has run, so there is no step to give a row to.
    EXPECT_FALSE(doc["Command Status"].contains("Detailed Status")) << printed;
    machine.setState(before);
  }
  {
    // The report takes the driver record the start read; the start's own failure of it leaves
    // the adapter out of the list, and the first controller is the next one.
    SCOPED_TRACE("the driver record");
    const json before = machine.state();
    // The count of 1 spends the fault on a single request, so the next adapter's start is not held
    // up by it.
    machine.addFault({{"port", kItPort}, {"driver_function", 1}, {"action", "os_error"}, {"count", 1}});
    int status = -1;
    const ordered_json doc = runOrderedAfterConsole("/c1 show all", &status);
    // The command succeeds, but on another adapter. The model below is what shows that "/c1" now
    // names a different one, so both checks are needed.
    EXPECT_EQ(0, status) << printed;
    EXPECT_EQ("VX-9341-8i", doc["Response Data"]["Basics"]["Model"]) << printed;
    machine.setState(before);
  }
  {
    SCOPED_TRACE("the PCI record's rows read zero");
    // The same fault as in the table's first case, whose status and messages are checked there;
    // here it is the values of the rows that count. This block comes last and leaves its fault in
    // place, so a case added after it would run with the fault still set.
    machine.addFault({{"port", kItPort}, {"driver_function", 3}, {"action", "os_error"}});
    int status = 0;
    const ordered_json data = runOrderedAfterConsole("/c1 show all", &status)["Response Data"];
    EXPECT_EQ("00:00:00:00", data["Basics"]["PCI Address"]);
    EXPECT_EQ(0, data["PCI Version"]["Bus Number"]);
  }
}

TEST_F(ItReportModel, NothingBehindTheAdapterLeavesTheLastTwoOut) {
  useFixture("it_no_drives.json");
  int status = -1;
  const ordered_json data = runOrdered("/c1 show all", &status)["Response Data"];
  EXPECT_EQ(0, status) << printed;
  // Equality and not containment: the two sections must be absent altogether, not present and
  // empty.
  EXPECT_EQ(kSections, keysOf(data));
  // Drives on the IR3 adapter's own PHYs: drives, no enclosure.
  const ordered_json ir3 = runOrdered("/c2 show all")["Response Data"];
  EXPECT_FALSE(ir3.contains("Enclosure Information"));
  EXPECT_TRUE(ir3.contains("Physical Device Information"));
}

// Every drive of a report of several drives has the drive table's legend after its table and
// before its detailed information, as each report adds one more "Legacy Message".
TEST_F(ItReportModel, EachDrivesReportHoldsTheLegendAfterItsTable) {
  // A piece of the legend is enough to recognise it. The marker below stands once in each drive's
  // detailed heading, so counting it counts the drives.
  const char *const legend = "EID=Enclosure Device ID|Slt=Slot No.";
  const char *const detail = " - Detailed Information";
  for (const char *line : {"/c1 show all", "/c1/eall/sall show all", "/c2 show all"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(0, run(line)) << printed;
    const size_t reports = occurrences(printed, detail);
    // Guards the comparison that follows. With no drive at all the two counts would be equal at
    // zero, and with one drive a repeated legend could not be told from a single one.
    EXPECT_LT(1u, reports) << printed;
    EXPECT_EQ(reports, occurrences(printed, legend)) << printed;
    // One legend before each drive's detailed information, after the one before it.
    size_t from = 0;
    // Walks the text from marker to marker. Each stretch between two of them must hold exactly one
    // legend; equal totals alone would also allow two before one drive and none before the next.
    // Moving one character past the marker keeps the search from finding it again.
    for (size_t i = 0; i < reports; ++i) {
      const size_t to = printed.find(detail, from);
      EXPECT_EQ(1u, occurrences(printed.substr(from, to - from), legend)) << "drive " << i;
      from = to + 1;
    }
  }
}

// Texts refused by their length are refused before the command reads any page; a digit that
// is not hexadecimal is found once page 5 is read, and nothing is written.
TEST_F(ItReportModel, RefusedSettingsChangeNothing) {
  // Runs a command that changes no setting, to learn how many requests for pages 0 and 5 happen
  // anyway. A refused command must show the same numbers, which means it added none of its own.
  emu::startRequestTrace();
  run("/c1 show vpd");
  const size_t page0 = pageRequests(0);
  const size_t page5 = pageRequests(5);
  const std::string state = stateText();
  struct Case {
    const char *line;
    const char *description;
    bool readsPage5;
  };
  // The lengths decide. "500605b01234567" has 15 characters and the prefixed forms 17 and 18, so
  // none has the 16 wanted. "500605b01234567z" has 16 and gets past that check, then fails on its
  // last character. The two board numbers refused for length have 18 characters, one more than the
  // 17 that the test further down shows to be accepted.
  const Case cases[] = {
      {"/c1 set sasadd=500605b01234567", "Invalid SAS Address \n", false},
      {"/c1 set sasadd=0x500605b01234567", "Invalid SAS Address \n", false},
      {"/c1 set sasadd=0x500605b012345670", "Invalid SAS Address \n", false},
      {"/c1 set sasadd=500605b01234567z", "Invalid SAS Address", true},
      {"/c1 set assemblynumber=ASM001234567890123", "Invalid Assembly Number. \n", false},
      {"/c1 set tracernumber=TRC001234567890123", nullptr, false},
      // The page keeps the text and the reports show it again: no control character.
      {"/c1 set tracernumber=T\x1b[2J", "Invalid Tracer Number. \n", false},
      {"/c1 set assemblynumber=A\x07\x7f", "Invalid Assembly Number. \n", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // The trace is started anew for each case. The comparison with the counts taken above relies
    // on that, since requests of earlier cases would otherwise add up.
    emu::startRequestTrace();
    int status = 0;
    const json doc = runJson(c.line, &status);
    EXPECT_NE(0, status) << printed;
    // A null description means the text is not checked; the case still has to fail and leave the
    // state alone.
    if (c.description != nullptr) {
      EXPECT_EQ(c.description, doc["Command Status"]["Description"]);
    }
    EXPECT_EQ(page0, pageRequests(0));
    // The case with the bad digit is left out, because it does read page 5 before it is refused.
    if (!c.readsPage5) {
      EXPECT_EQ(page5, pageRequests(5));
    }
    // The text of the whole state is compared, so a write to any page would show, not just one to
    // pages 0 and 5.
    EXPECT_EQ(state, stateText());
  }
  emu::stopRequestTrace();
}

// The address as page 5 stores it for the first PHY: a whole text of 16 characters (a prefix
// among them) or a split one, read 8 digits high and the rest low.
TEST_F(ItReportModel, SasAddressFormsGiveTheirAddress) {
  struct Case {
    const char *line;
    const char *firstPhy;  // its u64 as the state file's bytes show it
  };
  // The u64 is little-endian, so 500605b012345670 appears as 70563412 b0050650. With a prefix, 14
  // digits are left: 500605b0 high and 123456 low, which is 00123456. The split forms read as if
  // written in one: 500605b and 12345 give 500605b1 high and 2345 low. Digits past the sixteenth,
  // as the 9ab of the fourth case, are dropped.
  const Case cases[] = {
      {"/c1 set sasadd=500605b012345670", "70563412b0050650"},
      {"/c1 set sasadd=0x500605b0123456", "56341200b0050650"},
      {"/c1 set sasaddhi=500605b sasaddlow=012345678", "78563412b0050650"},
      {"/c1 set sasaddhi=500605b sasaddlow=0123456789ab", "78563412b0050650"},
      {"/c1 set sasaddhi=500605b sasaddlow=12345", "45230000b1050650"},
  };
  const json before = machine.state();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    int status = -1;
    runJson(c.line, &status);
    EXPECT_EQ(0, status) << printed;
    const json pages = machine.state()["ports"][kItPort]["adapter"]["pages"];
    // The page is kept as hexadecimal text, two characters a byte, so this takes the 8 bytes at
    // offset 16.
    EXPECT_EQ(c.firstPhy, pages["0x09/5"].value("nvram", std::string()).substr(2 * 16, 16));
    machine.setState(before);
  }
}

// A board number of one character more than its field stores its first 16, and the row shows it
// as typed.
TEST_F(ItReportModel, BoardNumbersOfSeventeenCharactersKeepSixteen) {
  struct Case {
    const char *keyword;
    size_t offset;
  };
  // Byte offsets in manufacturing page 0. The fields touch: 44 + 16 = 60, so a seventeenth
  // character of the assembly number, if stored, would land in the first byte of the tracer
  // number.
  const Case cases[] = {{"assemblynumber", 44}, {"tracernumber", 60}};
  const json before = machine.state();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keyword);
    int status = -1;
    const json doc = runJson(std::string("/c1 set ") + c.keyword + "=ABCDEFGHIJKLMNOPQ", &status);
    EXPECT_EQ(0, status) << printed;
    // The answer repeats what was typed, all 17 letters, and so doesn't show that the Q is not
    // stored. The page has to be looked at for that.
    EXPECT_EQ("ABCDEFGHIJKLMNOPQ",
              doc["Response Data"]["Controller Properties"][0]["Value"]) << printed;
    const json pages = machine.state()["ports"][kItPort]["adapter"]["pages"];
    const std::string nvram = pages["0x09/0"].value("nvram", std::string());
    // substr throws when it starts past the end, so the length is asserted first. The tracer
    // number needs 2 * (60 + 16) = 152 characters.
    ASSERT_GE(nvram.size(), 2 * (c.offset + 16));
    // 41 to 50 are the letters A to P, 16 bytes in 32 characters; the Q, 51, is missing.
    EXPECT_EQ("4142434445464748494a4b4c4d4e4f50", nvram.substr(2 * c.offset, 32));
    machine.setState(before);
  }
}

TEST_F(ItReportModel, SettingsFailuresNameTheUsersController) {
  struct Case {
    const char *name;
    const char *line;
    json fault;
    const char *errMsg;
  };
  // Not const, because the action is added afterwards. With action 0 the header request is the one
  // to fail, which comes before any read or write of the page.
  json header5 = pageFault(kItPort, 5);
  header5["config_action"] = 0;
  json header2 = pageFault(kItPort, 2);
  header2["config_action"] = 0;
  const Case cases[] = {
      {"page 0 cannot be read", "/c1 set assemblynumber=ASM1", pageFault(kItPort, 0),
       "Failed to programmed Assembly Number"},
      {"page 0 cannot be read, tracer", "/c1 set tracernumber=TRC1", pageFault(kItPort, 0),
       "Failed to programmed Tracer Number "},
      {"page 5 header", "/c1 set sasadd=500605b012345670", header5,
       "Failed to programmed SAS Address "},
      {"page 2 header", "/c1 set sbr", header2, "Failed to update the SBR."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const json before = machine.state();
    // Set after discovery, so a failure is the setting's own and the adapter is up when the
    // command runs.
    faultAfterDiscovery(c.fault);
    int status = 0;
    const ordered_json doc = runOrderedAfterConsole(c.line, &status);
    EXPECT_EQ(255, status) << printed;
    const ordered_json rows = doc["Command Status"]["Detailed Status"];
    ASSERT_EQ(1u, rows.size()) << printed;
    EXPECT_EQ(1, rows[0]["Ctrl"]);  // not the library id's low byte (0)
    EXPECT_EQ("Failed", rows[0]["Status"]);
    EXPECT_EQ("-", rows[0]["Value"]);
    EXPECT_EQ(c.errMsg, rows[0]["ErrMsg"]);
    // Only the stored pages are compared, as the state also carries the list of faults and would
    // differ by the one just added. An adapter with no "pages" yet counts as having an empty set.
    EXPECT_EQ(before["ports"][kItPort]["adapter"].value("pages", json::object()),
              machine.state()["ports"][kItPort]["adapter"].value("pages", json::object()));
    machine.setState(before);
  }
}

// The SBR's NVRAM copy is written back as stored, which the adapter then runs from, only when
// the current copy differs from it.
TEST_F(ItReportModel, SbrIsWrittenOnlyWhenItsCopiesDiffer) {
  // The four header bytes give the length 0x10 in dwords, the page number 02 and the type 09. 16
  // dwords are 64 bytes, so the loop adds the 60 that remain.
  std::string stored = "00100209";  // 16 dwords of manufacturing page 2
  for (int i = 4; i < 64; ++i) stored += "5a";
  std::string current = stored;
  // Changes byte 8, which lies behind the header, so the copies differ in one byte of their
  // content.
  current.replace(2 * 8, 2, "11");
  // Only the NVRAM copy is given at first. The adapter then has no differing current copy, which
  // is the case that needs no update.
  editAdapter(kItPort, [&](json &a) { a["pages"]["0x09/2"] = {{"nvram", stored}}; });
  // Lists the actions on manufacturing page 2 in the order they were sent, so the test can check
  // the sequence as well as whether a write took place.
  auto actions = [] {
    std::vector<int> seen;
    for (const test_support::TappedPage &p : test_support::tappedIt().pages()) {
      if (p.type == kManufacturing && p.number == 2) seen.push_back(p.action);
    }
    return seen;
  };
  ordered_json doc = runOrdered("/c1 set sbr");
  EXPECT_EQ("SBR update is not required.", doc["Response Data"]["Controller Properties"][0]["Value"])
      << printed;
  // The header and the two copies, no write.
  EXPECT_EQ((std::vector<int>{mpi_wire::kMpiConfigActionHeader, mpi_wire::kMpiConfigActionReadCurrent,
                              mpi_wire::kMpiConfigActionReadNvram}),
            actions());

  editAdapter(kItPort, [&](json &a) { a["pages"]["0x09/2"]["current"] = current; });
  // Without this the three actions of the first run would stand before those of the second.
  test_support::tappedIt().blocks.clear();
  doc = runOrdered("/c1 set sbr");
  EXPECT_EQ("SBR has been updated.Please reset the adapter.",
            doc["Response Data"]["Controller Properties"][0]["Value"])
      << printed;
  EXPECT_EQ((std::vector<int>{mpi_wire::kMpiConfigActionHeader, mpi_wire::kMpiConfigActionReadCurrent,
                              mpi_wire::kMpiConfigActionReadNvram, mpi_wire::kMpiConfigActionWriteNvram}),
            actions());
  // Gathers the written bytes as hexadecimal text, to compare them with the form in which the
  // state stores the page.
  std::string written;
  for (const test_support::TappedPage &p : test_support::tappedIt().pages()) {
    if (p.action != mpi_wire::kMpiConfigActionWriteNvram) continue;
    char byte[3];
    for (uint8_t b : p.bytes) {
      std::snprintf(byte, sizeof byte, "%02x", b);
      written += byte;
    }
  }
  // Leaves out the header's 8 characters on both sides and compares the 60 bytes after it. The
  // content must be the NVRAM copy, whose byte 8 is 5a, and not the current one with 11.
  EXPECT_EQ(stored.substr(8), written.substr(8, stored.size() - 8));
  EXPECT_EQ(current, adapter()["pages"]["0x09/2"]["current"]) << "the current copy waits for the reset";
}

TEST_F(ItReportModel, SasAddressResetFailureKeepsThePageWritten) {
  // The fault is tied to one control code, so the page requests before the reset go through and
  // the write takes place.
  machine.addFault({{"port", kItPort}, {"control_code", "0x80727374"}, {"action", "os_error"},
                    {"error", 31}});
  int status = 0;
  const json doc = runJson("/c1 set sasadd=500605b012345670", &status);
  // The exit status reports failure although the new address is already stored, so a failed
  // command here does not mean an unchanged adapter.
  EXPECT_EQ(255, status);
  EXPECT_EQ("Reset Controller failed.", doc["Command Status"]["Description"]) << printed;
  // Written to NVRAM before the reset; without the reset it is not current yet.
  const json pages = machine.state()["ports"][kItPort]["adapter"]["pages"];
  const std::string nvram = pages["0x09/5"].value("nvram", std::string());
  EXPECT_EQ("70563412b0050650", nvram.substr(2 * 16, 16)) << pages.dump();
}

TEST_F(ItReportModel, CompareReadsTheAdapter) {
  struct Case {
    const char *line;
    int status;
    const char *description;
  };
  const Case cases[] = {
      {"/c1 compare firmware ver=16.00.03.00", 0, "Firmware Version check SUCCESSFUL."},
      {"/c1 compare firmware ver=16.00.03.0", 255, "Firmware Version check FAILED."},
      {"/c1 compare bios ver=08.18.01.00_14.02.00.00", 0, "BIOS Version check SUCCESSFUL."},
      {"/c1 compare ssid ver=1fc5:30a2", 0, "Current adapter verified for SSVID:SSDID."},
      {"/c1 compare ssid ver=0x1FC5:0x30A2", 0, "Current adapter verified for SSVID:SSDID."},
      // Read as far as the text is hexadecimal.
      {"/c1 compare ssid ver=1fc5:30a2z", 0, "Current adapter verified for SSVID:SSDID."},
      {"/c1 compare ssid ver=1fc5:30a2:77", 0, "Current adapter verified for SSVID:SSDID."},
      {"/c1 compare ssid ver=1fc5", 255, "SSVID:SSDID Version check Failed"},
      {"/c1 compare fwprodid ver=0x2290", 0, "Firmware Product ID Version check SUCCESSFUL."},
      {"/c1 compare fwprodid ver=2290q", 0, "Firmware Product ID Version check SUCCESSFUL."},
      {"/c2 compare fwprodid ver=0x2291", 0, "Firmware Product ID Version check SUCCESSFUL."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // Starts at -1, which no case expects, so a status that was never set cannot pass for success.
    int status = -1;
    const json doc = runJson(c.line, &status);
    EXPECT_EQ(c.status, status) << printed;
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]);
  }
}

// A subsystem id given alone compares the subsystem device id with 0.
TEST_F(ItReportModel, CompareSsidAloneMeansDeviceZero) {
  // With the device id at 0 the text "1fc5" matches, while the table above shows the same text
  // failing against device 30a2.
  machine.edit([](json &m) { m["ports"][kItPort]["adapter"]["pci_sub_device_id"] = "0x0000"; });
  int status = -1;
  const json doc = runJson("/c1 compare ssid ver=1fc5", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Current adapter verified for SSVID:SSDID.", doc["Command Status"]["Description"]);
}

TEST_F(ItReportModel, CompareFailsWhenTheControllerInformationCannotBeRead) {
  const json ioc0 = {{"port", kItPort}, {"mpi_function", "config"}, {"page", 1},
                     {"page_number", 0}, {"action", "os_error"}};
  // The firmware and BIOS versions come from the controller information the start read:
  // their failure is the start's. The subsystem ids are the command's own read.
  const struct {
    const char *line;
    bool atStart;
  } cases[] = {{"/c1 compare firmware ver=16.00.03.00", true},
               {"/c1 compare bios ver=08.18.01.00_14.02.00.00", true},
               {"/c1 compare ssid ver=0:0", false}};
  for (const auto &c : cases) {
    const char *line = c.line;
    SCOPED_TRACE(line);
    const json before = machine.state();
    // The moment matters. Set after discovery, the fault would come too late for the version
    // cases, which would compare the information already read and succeed.
    if (c.atStart) {
      machine.addFault(ioc0);
    } else {
      faultAfterDiscovery(ioc0);
    }
    int status = 0;
    const json doc = runJson(line, &status);
    // The ids asked for, 0:0, would match values left at zero by a failed read. A status of 255
    // shows that the failure is reported and not compared.
    EXPECT_EQ(255, status) << printed;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
    machine.setState(before);
  }
}

// The product id is the word at 34 of the running firmware's image, read only from an image
// that holds it.
TEST_F(ItReportModel, ProductIdNeedsAWholeImageHeader) {
  struct Case {
    uint32_t size;
    bool uploadFails;
    const char *description;
    int status;
  };
  // The word at 34 takes bytes 34 and 35, so 36 bytes are the smallest image that holds it. At 35
  // its second byte is missing, and at 0 there is no image at all.
  const Case cases[] = {
      {36, false, "Firmware Product ID Version check SUCCESSFUL.", 0},
      {35, false, "Firmware Product ID Version check FAILED.", 255},
      {0, false, "Firmware Product ID Version check FAILED.", 255},
      {36, true, "Failed to Get the Length of Image.\n", 255},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.uploadFails ? ", the upload fails" : ""));
    // This loop restores no state. Instead each pass sets the size again and empties the fault
    // list, so the order of the cases doesn't matter.
    machine.edit([&](json &m) {
      m["ports"][kItPort]["adapter"]["firmware"]["size"] = c.size;
      m["faults"] = json::array();
    });
    if (c.uploadFails) {
      faultAfterDiscovery({{"port", kItPort}, {"mpi_function", "fw_upload"}, {"action", "ioc_status"},
                           {"ioc_status", 0x22}});
    }
    int status = -1;
    const json doc = runJson("/c1 compare fwprodid ver=0x2290", &status);
    EXPECT_EQ(c.status, status);
    // The description separates the two failures, which share the status 255: an image too short
    // fails the comparison, while a failed upload is reported as such.
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]) << printed;
  }
}

}  // namespace it_report_model_test
