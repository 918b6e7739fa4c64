// "/cx show" of the library's adapters over a scripted library: the summary with its drive
// table and requested boot drive, the property keywords, and what each failure prints.
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/it_command_test.h"
#include "wire/mpi/pages.h"

namespace it_show_test {

namespace {

using it_support::Drive;
using nlohmann::ordered_json;
using test_support::fakeIt;

std::vector<std::string> keysOf(const ordered_json &object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

const it_support::PageKey kMan0 = it_support::ordinaryPage(mpi_wire::kMpiPageTypeManufacturing, 0);
const it_support::PageKey kMan5 = it_support::ordinaryPage(mpi_wire::kMpiPageTypeManufacturing, 5);
const it_support::PageKey kMan11 = it_support::ordinaryPage(mpi_wire::kMpiPageTypeManufacturing, 11);
const it_support::PageKey kBios2 = it_support::ordinaryPage(mpi_wire::kMpiPageTypeBios, 2);

class ItShow : public test_support::ItCommandTest {
 protected:
  void SetUp() override {
    ItCommandTest::SetUp();
    addIt(&adapter);
    addIr3(&ir3Adapter).productName = "VX-9361-8i";
    for (it_support::Adapter *a : {&adapter, &ir3Adapter}) {
      a->ownInfo = true;
      std::strcpy(a->info.product_name, "VX-9300-8i");
      std::strcpy(a->info.serial_no, "SV00000001");
      a->info.pci_vendor_id = 0x1FC4;
      a->info.pci_device_id = 0x00A2;
      a->info.pci_sub_vendor_id = 0x1FC5;
      a->info.pci_sub_device_id = 0x3090;
      std::strcpy(a->info.package_version, "24.00.00.00");
      a->info.image_component_count = 3;
      std::strcpy(a->info.image_component[0].name, "APP");
      std::strcpy(a->info.image_component[0].version, "24.00.01.00");
      std::strcpy(a->info.image_component[1].name, "BIOS");
      std::strcpy(a->info.image_component[1].version, "9.47.00.00");
      std::strcpy(a->info.image_component[2].name, "BTBL");
      std::strcpy(a->info.image_component[2].version, "1.0");
      std::vector<uint8_t> man0 = it_support::page(mpi_wire::kMpiPageTypeManufacturing, 0, 76);
      std::memcpy(man0.data() + 28, "VX-9300-8i", 10);
      std::memcpy(man0.data() + 60, "TRC0001", 7);
      a->pages[kMan0] = man0;
      std::vector<uint8_t> man5 = it_support::page(mpi_wire::kMpiPageTypeManufacturing, 5, 40);
      const uint64_t address = 0x500605B0000272F0ull;
      std::memcpy(man5.data() + 16, &address, 8);
      a->pages[kMan5] = man5;
      a->pages[kMan11] = it_support::page(mpi_wire::kMpiPageTypeManufacturing, 11, 92);
      a->pages[kBios2] = it_support::page(mpi_wire::kMpiPageTypeBios, 2, 120);
      a->firmwareImage.assign(256, 0);
      a->firmwareImage[34] = 0x13;
      a->firmwareImage[35] = 0x22;
      std::strcpy(a->driver.driver_name, "vxsas3");
      std::strcpy(a->driver.driver_version, "2.51.25.0");
    }
    Drive tape = it_support::disk(14, 2, 6, VX_PD_INTERFACE_SAS, "VX-TAPE");
    tape.address.scsi_dev_type = VX_PD_DEVICE_TAPE;
    tape.info.scsi_dev_type = VX_PD_DEVICE_TAPE;
    Drive ses = it_support::disk(2, 2, 0, VX_PD_INTERFACE_SAS, "VX-SES");
    ses.address.scsi_dev_type = VX_PD_DEVICE_ENCLOSURE;
    ses.info.scsi_dev_type = VX_PD_DEVICE_ENCLOSURE;
    // In list order: enclosure 2 before 1, the drive outside any enclosure first.
    adapter.drives = {it_support::disk(20, 0xFFFF, 4, VX_PD_INTERFACE_SATA, "VX-SATA"),
                      it_support::disk(12, 2, 3, VX_PD_INTERFACE_SAS, "VX-HDD-B"),
                      ses,
                      it_support::disk(11, 2, 1, VX_PD_INTERFACE_SAS, "VX-HDD-A"),
                      tape,
                      it_support::disk(10, 1, 5, VX_PD_INTERFACE_SAS, "VX-HDD-C")};
    ir3Adapter.drives = {it_support::disk(30, 0xFFFF, 0, VX_PD_INTERFACE_SAS, "VX-IR3")};
  }

  void bootForm(it_support::Adapter &a, uint8_t form, uint64_t device, uint16_t slot) {
    a.pages[kBios2][28] = form;
    std::memcpy(a.pages[kBios2].data() + 32, &device, 8);
    std::memcpy(a.pages[kBios2].data() + 48, &slot, 2);
  }

  it_support::Adapter adapter;
  it_support::Adapter ir3Adapter;
};

}  // namespace

TEST_F(ItShow, SummaryListsTheBasicsThenTheDrives) {
  int status = -1;
  const ordered_json doc = runOrdered("/c1 show", &status);
  ASSERT_EQ(0, status) << printed;
  const ordered_json data = doc["Response Data"];
  EXPECT_EQ((std::vector<std::string>{
                "Product Name", "Serial Number", "SAS Address", "PCI Address", "System Time",
                "FW Package Build", "FW Version", "BIOS Version", "Firmware Product ID",
                "Driver Name", "Driver Version", "Bus Number", "Device Number", "Function Number",
                "Vendor Id", "Device Id", "SubVendor Id", "SubDevice Id", "Board Name",
                "Board Assembly", "Board Tracer Number", "Physical Drives", "PD LIST",
                "Requested Boot Drive"}),
            keysOf(data));
  EXPECT_EQ("VX-9300-8i", data["Product Name"]);
  EXPECT_EQ("00:41:00:00", data["PCI Address"]);
  EXPECT_EQ("24.00.01.00", data["FW Version"]);
  EXPECT_EQ(0x2213, data["Firmware Product ID"]);
  EXPECT_EQ("vxsas3", data["Driver Name"]);
  EXPECT_EQ("VX-9300-8i", data["Board Name"]);
  EXPECT_EQ("N/A", data["Board Assembly"]);
  EXPECT_EQ("TRC0001", data["Board Tracer Number"]);
  // Six devices less the enclosure: the tape is counted, though it has no row.
  EXPECT_EQ(5, data["Physical Drives"]);
  std::vector<std::string> places;
  for (const ordered_json &row : data["PD LIST"]) places.push_back(row["EID:Slt"]);
  EXPECT_EQ((std::vector<std::string>{"1:5", "2:1", "2:3", " :4"}), places);
  EXPECT_EQ("Not Set", data["Requested Boot Drive"]);

  // Text: the product id in hexadecimal.
  EXPECT_EQ(0, run("/c1 show"));
  EXPECT_NE(std::string::npos, printed.find("Firmware Product ID = 0x2213")) << printed;
  EXPECT_NE(std::string::npos, printed.find("EID-Enclosure Device ID|Slt-Slot No.")) << printed;

  // The IR3 adapter is shown through its own copy.
  EXPECT_EQ(1, runOrdered("/c2 show", &status)["Response Data"]["Physical Drives"]) << printed;
  EXPECT_EQ(0, status);
}

TEST_F(ItShow, RequestedBootDrive) {
  struct Case {
    const char *name;
    uint8_t form;
    uint64_t device;
    uint16_t slot;
    const char *summary;
    const char *property;
  };
  const uint64_t logical = 0x500605B000AA0000ull;
  const Case cases[] = {
      {"no boot device", 0, 0, 0, "Not Set", "No Boot Drive"},
      {"by SAS address, outside an enclosure", 5, 0x5000C50000000000ull + 20, 0, "/c1/s4",
       "/c1/s4"},
      {"by SAS address, in an enclosure", 5, 0x5000C50000000000ull + 12, 0, "/c1/e2/s3",
       "/c1/e2/s3"},
      {"by enclosure and slot", 6, logical, 1, "/c1/e2/s1", "/c1/e2/s1"},
      {"enclosure matches, slot does not", 6, logical, 2, "Not Set", "No Boot Drive"},
  };
  for (Drive &d : adapter.drives) {
    if (d.info.encl_device_id == 2) d.info.encl_logical_id = logical;
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bootForm(adapter, c.form, c.device, c.slot);
    EXPECT_EQ(c.summary, runOrdered("/c1 show")["Response Data"]["Requested Boot Drive"]) << printed;
    const ordered_json rows =
        runOrdered("/c1 show bootdrive")["Response Data"]["Controller Properties"];
    EXPECT_EQ(ordered_json::parse(std::string(R"([{"Ctrl_Prop": "BootDrive", "Value": ")") +
                                  c.property + "\"}]"),
              rows)
        << printed;
  }
}

TEST_F(ItShow, AdapterWithoutDrivesShowsItsBasicsOnly) {
  adapter.drives = {};
  int status = -1;
  ordered_json data = runOrdered("/c1 show", &status)["Response Data"];
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ("Board Tracer Number", keysOf(data).back());
  // Only enclosures: the same.
  Drive ses = it_support::disk(2, 2, 0, VX_PD_INTERFACE_SAS, "VX-SES");
  adapter.drives = {ses};
  data = runOrdered("/c1 show", &status)["Response Data"];
  EXPECT_EQ("Board Tracer Number", keysOf(data).back()) << printed;
  // BIOS page 2 is still read, and its failure still reported.
  adapter.drives = {};
  adapter.pageStatus[kBios2] = 0x8111;
  const ordered_json doc = runOrdered("/c1 show", &status);
  EXPECT_NE(0, status);
  EXPECT_EQ("Failed to retreive Config Page BIOS 2.", doc["Command Status"]["Description"]);
}

TEST_F(ItShow, SummaryFailures) {
  struct Case {
    const char *name;
    void (*arrange)(it_support::Adapter &);
    const char *description;
    const char *errMsg;  // null: no detailed status
    int32_t errCd;
    bool table;  // the drive table is still shown
  };
  const Case cases[] = {
      {"drive list", [](it_support::Adapter &a) { a.listStatus = 0x8017; }, nullptr,
       "Failed to get PD Info", 0x8017, false},
      {"a drive record", [](it_support::Adapter &a) { a.drives[1].infoStatus = 0x8017; }, nullptr,
       "Failed to get PD Info", 0x8017, false},
      {"BIOS page 2", [](it_support::Adapter &a) { a.pageStatus[kBios2] = 0x8111; },
       "Failed to retreive Config Page BIOS 2.", nullptr, 0, false},
      {"controller information",
       [](it_support::Adapter &a) {
         // Discovery's reads succeed; the processor's, the run's last, fails.
         a.infoFailFrom = a.infoReads - 1;
         a.infoReads = 0;
         a.infoStatus = 0x8017;
       },
       nullptr, "Failed to get Ctrl info", 0x8017, true},
      {"manufacturing page 0", [](it_support::Adapter &a) { a.pageStatus[kMan0] = 0x8111; },
       nullptr, "Failed to get Ctrl info", 0x8111, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    it_support::Adapter saved = adapter;
    adapter.infoReads = 0;
    runOrdered("/c1 show");
    c.arrange(adapter);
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
      EXPECT_EQ(c.table, doc["Response Data"].contains("PD LIST"));
    }
    adapter = saved;
  }
}

TEST_F(ItShow, DriveCountIsCutToTheListsRoom) {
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
  adapter.firmwareImage.assign(35, 0);
  EXPECT_EQ("N/A", runOrdered("/c1 show")["Response Data"]["Firmware Product ID"]) << printed;
  adapter.uploadStatus = 0x8128;
  EXPECT_EQ("N/A", runOrdered("/c1 show")["Response Data"]["Firmware Product ID"]) << printed;
}

TEST_F(ItShow, Properties) {
  struct Case {
    const char *name;
    const char *command;
    void (*arrange)(it_support::Adapter &);
    int status;  // 0, or non-zero
    const char *rows;
  };
  const Case cases[] = {
      {"boot drive and SAS address", "/c1 show bootdrive sasadd", [](it_support::Adapter &) {}, 0,
       R"([{"Ctrl_Prop":"BootDrive","Value":"No Boot Drive"},
           {"Ctrl_Prop":"SAS Address","Value":" 500605b0000272f0"}])"},
      {"host trace buffer off", "/c1 show htbparams", [](it_support::Adapter &) {}, 0,
       R"([{"Ctrl_Prop":"Host Trace Buffer","Value":"Disabled"}])"},
      {"host trace buffer sizes", "/c1 show htbparams",
       [](it_support::Adapter &a) {
         a.pages[kMan11][80] = 0x00;
         a.pages[kMan11][81] = 0x04;
         a.pages[kMan11][82] = 64;
         a.pages[kMan11][78] = 16;
       },
       0,
       R"([{"Ctrl_Prop":"Host Trace Buffer Maximun Size","Value":"1024 KB"},
           {"Ctrl_Prop":"Host Trace Buffer Minimun Size","Value":"64 KB"},
           {"Ctrl_Prop":"Host Trace Buffer Decrement Size","Value":"16 KB"}])"},
      {"page 0 texts", "/c1 show assemblynumber tracernumber boardname",
       [](it_support::Adapter &a) { std::memcpy(a.pages[kMan0].data() + 28, "ABCDEFGHIJKLMNOP", 16); },
       0,
       R"([{"Ctrl_Prop":"Assembly Number","Value":"Assembly Number is not programmed on this controller."},
           {"Ctrl_Prop":"Tracer Number","Value":"TRC0001"},
           {"Ctrl_Prop":"Board Name","Value":"ABCDEFGHIJKLMNOP"}])"},
      {"unreadable page 5", "/c1 show sasadd",
       [](it_support::Adapter &a) { a.pageStatus[kMan5] = 0x8111; }, 1,
       R"([{"Ctrl":1,"Status":"Failed","ErrCd":255,"ErrMsg":"Failed to get SAS Address"}])"},
      {"boot drive without a drive list", "/c1 show assemblynumber bootdrive",
       [](it_support::Adapter &a) { a.listStatus = 0x8017; }, 1,
       R"([{"Ctrl":1,"Status":"Failed","ErrCd":32791,"ErrMsg":"Failed to get boot device"}])"},
      {"man page 11 too short", "/c1 show htbparams",
       [](it_support::Adapter &a) { a.pages[kMan11] = it_support::page(9, 11, 8); }, 1,
       R"([{"Ctrl":1,"Status":"Failed","ErrCd":255,"ErrMsg":"man page 11 is not supported."}])"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    it_support::Adapter saved = adapter;
    c.arrange(adapter);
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
    adapter = saved;
  }
}

TEST_F(ItShow, PropertyFailuresThatEndTheCommand) {
  // An unknown keyword: printed at once, with the rows of the keywords before it.
  int status = 0;
  ordered_json doc = runOrdered("/c1 show sasadd alarm htbparams", &status);
  EXPECT_NE(0, status) << printed;
  EXPECT_EQ("Un-supported Command", doc["Command Status"]["Description"]);
  EXPECT_EQ(ordered_json::parse(R"([{"Ctrl_Prop":"SAS Address","Value":" 500605b0000272f0"}])"),
            doc["Command Status"]["Detailed Status"]);
  EXPECT_EQ(2, adapter.pageReads) << "page 5's header and page; nothing after the keyword";
  // A page 0 keyword whose page cannot be read ends the command with the page's status.
  it_support::Adapter saved = adapter;
  adapter.pageStatus[kMan0] = 0x8111;
  doc = runOrdered("/c1 show boardname", &status);
  EXPECT_NE(0, status) << printed;
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  EXPECT_FALSE(doc.contains("Response Data")) << printed;
  adapter = saved;
}

}  // namespace it_show_test
