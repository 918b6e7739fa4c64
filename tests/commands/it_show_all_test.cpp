// "/cx show all" and the settings commands of the library's adapters over a scripted library:
// the sections from crafted records, one report that keeps every section when steps fail, the
// enclosure table, and the failure rows and refusals of the settings that a scripted adapter
// shows best (a page that cannot be read or written, a reset that fails).
#include <cstring>
#include <string>
#include <vector>

#include "data/it/it_utils.h"
#include "tests/support/it_command_test.h"
#include "wire/mpi/pages.h"

namespace it_show_all_test {

namespace {

using it_support::Drive;
using command_test::keysOf;
using nlohmann::ordered_json;
using test_support::fakeIt;

const std::vector<std::string> kSections = {
    "Basics", "Version", "PCI Version", "Pending Images in Flash", "Status",
    "Supported Adapter Operations", "HwCfg", "Policies", "Boot", "Defaults", "Capabilities",
    "Scheduled Tasks"};

const it_support::PageKey kMan0 = it_support::ordinaryPage(mpi_wire::kMpiPageTypeManufacturing, 0);
const it_support::PageKey kMan2 = it_support::ordinaryPage(mpi_wire::kMpiPageTypeManufacturing, 2);
const it_support::PageKey kMan5 = it_support::ordinaryPage(mpi_wire::kMpiPageTypeManufacturing, 5);

void component(VX_IMAGE_COMPONENT &c, const char *name, const char *version) {
  std::memcpy(c.name, name, std::min(std::strlen(name), sizeof c.name));
  std::strcpy(c.version, version);
}

VX_ENCL_INFO enclosure(uint16_t id, uint8_t fault) {
  VX_ENCL_INFO e = {};
  e.device_id = id;
  e.slot_count = 12;
  e.psu_count = 2;
  e.fan_count = 3;
  e.status = fault;
  e.pd_count = 2;
  return e;
}

class ItShowAll : public test_support::ItCommandTest {
 protected:
  void SetUp() override {
    ItCommandTest::SetUp();
    addIt(&adapter);
    adapter.ownInfo = true;
    VX_CTRL_INFO &info = adapter.info;
    std::strcpy(info.product_name, "VX-9300-8i");
    info.pci_vendor_id = 0x1FC4;
    info.pci_device_id = 0x00A2;
    info.pci_sub_vendor_id = 0x1FC5;
    info.pci_sub_device_id = 0x3090;
    std::memcpy(info.chip_revision, "C0", 2);
    std::strcpy(info.package_version, "24.00.00.00");
    info.image_component_count = 3;
    component(info.image_component[0], "BOOTLDR", "1.2");
    component(info.image_component[1], "APP", "24.00.01.00");
    component(info.image_component[2], "XYZ", "9");
    info.host_interface = 0x03;
    info.device_interface = 0x48;
    info.pd_mix_support = 0x2;
    info.stripe_size_min = 0;
    info.stripe_size_max = 7;
    adapter.prop.ecc_bucket_leak_rate = 1439;
    adapter.prop.rebuild_rate = 30;
    adapter.drives = {it_support::disk(12, 2, 3, VX_PD_INTERFACE_SAS, "VX-HDD-B"),
                      it_support::disk(11, 2, 1, VX_PD_INTERFACE_SAS, "VX-HDD-A")};
    Drive ses = it_support::disk(2, 2, 0, VX_PD_INTERFACE_SAS, "VX-SES");
    ses.address.scsi_dev_type = VX_PD_DEVICE_ENCLOSURE;
    ses.info.scsi_dev_type = VX_PD_DEVICE_ENCLOSURE;
    adapter.drives.push_back(ses);
    adapter.enclosures = {enclosure(2, 0)};
    std::vector<uint8_t> man0 = it_support::page(mpi_wire::kMpiPageTypeManufacturing, 0, 76);
    adapter.pages[kMan0] = man0;
    std::vector<uint8_t> man5 = it_support::page(mpi_wire::kMpiPageTypeManufacturing, 5, 48);
    man5[4] = 2;
    adapter.pages[kMan5] = man5;
  }

  // The controller-information reads discovery makes before the processor's first.
  int discoveryReads() {
    adapter.infoReads = 0;
    run("/c1 show vpd");
    const int reads = adapter.infoReads;
    adapter.infoReads = 0;
    return reads;
  }


  it_support::Adapter adapter;
};

}  // namespace

TEST_F(ItShowAll, SectionsFromTheRecords) {
  int status = -1;
  const ordered_json doc = runOrdered("/c1 show all", &status);
  ASSERT_EQ(0, status) << printed;
  const ordered_json data = doc["Response Data"];
  std::vector<std::string> expected = kSections;
  expected.push_back("Enclosure Information");
  expected.push_back("Physical Device Information");
  EXPECT_EQ(expected, keysOf(data));
  EXPECT_EQ(1, data["Basics"]["Controller"]);
  EXPECT_EQ(" VXC3008(C0)", data["Basics"]["Adapter Type"]);
  EXPECT_EQ("00:41:00:00", data["Basics"]["PCI Address"]);
  // "APP" replaces the package version in second place; "BOOTLDR" fills the boot loader row.
  EXPECT_EQ((std::vector<std::string>{"Firmware Package Build", "Firmware Version",
                                      "Bootloader Version", "Driver Name", "Driver Version"}),
            keysOf(data["Version"]));
  EXPECT_EQ("24.00.01.00", data["Version"]["Firmware Version"]);
  EXPECT_EQ("PCIX", data["PCI Version"]["Host Interface"]);
  EXPECT_EQ("SATA-6G", data["PCI Version"]["Device Interface"]);
  EXPECT_EQ("No pending images", data["Pending Images in Flash"]["Image name"]);
  const ordered_json ops = data["Supported Adapter Operations"];
  EXPECT_FALSE(ops.contains("Support LDPI Type1"));
  EXPECT_EQ("Support Shield State", keysOf(ops)[17]);
  EXPECT_EQ("SATA", data["Capabilities"]["Supported Drives"]);
  EXPECT_EQ("512Bytes", data["Capabilities"]["Min Strip Size"]);
  EXPECT_EQ("64 KB", data["Capabilities"]["Max Strip Size"]);
  EXPECT_EQ("NA", data["Scheduled Tasks"]);
  const ordered_json policies = data["Policies"];
  EXPECT_EQ("Policies Table", keysOf(policies)[0]);
  EXPECT_EQ((ordered_json{{"Policy", "Rebuild Rate"}, {"Current", "30 %"}, {"Default", "30%"}}),
            policies["Policies Table"][3]);
  EXPECT_EQ(23, policies["ECC Bucket Leak Rate (hrs)"]);
  EXPECT_EQ("On", policies["Auto Rebuild"]);
  EXPECT_EQ("Auto", policies["Load Balance Mode"]);
  EXPECT_EQ("none", policies["Drive Coercion Mode"]);
  EXPECT_EQ("On", data["Boot"]["Allow Boot with Preserved Cache"]);
  EXPECT_EQ("60 sec", data["Defaults"]["Time taken to detect CME"]);
  // The enclosure's own record names its product.
  const ordered_json row = data["Enclosure Information"][0];
  EXPECT_EQ((std::vector<std::string>{"EID", "State", "Slots", "PD", "PS", "Fans", "TSs", "Alms",
                                      "SIM", "ProdID", "VendorSpecific"}),
            keysOf(row));
  EXPECT_EQ("VX-SES", row["ProdID"]);
  EXPECT_EQ("OK", row["State"]);
  // Drives by enclosure and slot, whatever the library's order.
  std::vector<std::string> drives;
  for (const std::string &key : keysOf(data["Physical Device Information"])) {
    if (key.find("Detailed") == std::string::npos && key.find("Drive ") == 0) drives.push_back(key);
  }
  ASSERT_LE(2u, drives.size());
  EXPECT_EQ("Drive /c1/e2/s1", drives[0]);
}

TEST_F(ItShowAll, PendingImageNamesStayWithinTheirText) {
  VX_CTRL_INFO &info = adapter.info;
  struct Case {
    const char *name;
    std::vector<const char *> names;
    uint32_t count;
    const char *shown;
  };
  const Case cases[] = {
      {"two names joined", {"APP", "BIOS"}, 2, "APPBIOS"},
      {"eight names of eight characters", {"ABCDEFGH", "ABCDEFGH", "ABCDEFGH", "ABCDEFGH",
                                            "ABCDEFGH", "ABCDEFGH", "ABCDEFGH", "ABCDEFGH"},
       8, "ABCDEFGHABCDEFGHABCDEFGHABCDEFGHABCDEFGHABCDEFGHA"},
      {"a count past the entries", {"APP"}, 4000, "APP"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(info.pending_image_component, 0, sizeof info.pending_image_component);
    for (size_t i = 0; i < c.names.size(); ++i) component(info.pending_image_component[i], c.names[i], "1");
    info.pending_image_component_count = c.count;
    EXPECT_EQ(c.shown, runOrdered("/c1 show all")["Response Data"]["Pending Images in Flash"]["Image name"])
        << printed;
  }
}

// The report only reads: the controller information its first section read serves every
// later section and the drives' reports, so the adapter is asked it once beyond discovery.
TEST_F(ItShowAll, TheControllerInformationIsReadOnceForTheReport) {
  const int discovery = discoveryReads();
  int status = -1;
  runOrdered("/c1 show all", &status);
  EXPECT_EQ(0, status) << printed;
  EXPECT_EQ(discovery + 1, adapter.infoReads);
}

TEST_F(ItShowAll, AFailingStepKeepsEverySectionAndFailsTheCommand) {
  struct Case {
    const char *name;
    void (*arrange)(it_support::Adapter &, int discovery);
    const char *errMsg;
    const char *description;
    bool basicsRows;
  };
  const Case cases[] = {
      {"the first controller information read",
       [](it_support::Adapter &a, int d) {
         a.infoFailFrom = d;
         a.infoFailTo = d + 1;
         a.infoStatus = 0x8017;
       },
       "Failed to get Basic Info", "None", false},
      {"the PCI record",
       [](it_support::Adapter &, int) { fakeIt().adapters[0].pciStatus = 0x8017; },
       "Failed to get BUS Info", "GetPciInfo Failed", true},
      {"the driver record", [](it_support::Adapter &a, int) { a.driverStatus = 0x8017; },
       "Failed to get Version Info", "None", true},
      {"the controller properties", [](it_support::Adapter &a, int) { a.propStatus = 0x8017; },
       "Failed to get Defaults Info", "None", true},
      {"the enclosure list", [](it_support::Adapter &a, int) { a.enclStatus = 0x8017; },
       "Failed to get Enclosure Info", "None", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    it_support::Adapter saved = adapter;
    c.arrange(adapter, discoveryReads());
    ITUtils::resetForTests();
    int status = 0;
    const ordered_json doc = runOrderedAfterConsole("/c1 show all", &status);
    EXPECT_NE(0, status) << printed;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]);
    const ordered_json row = {{"Ctrl", 1}, {"Status", "Failed"}, {"ErrCd", 0x8017},
                              {"ErrMsg", c.errMsg}};
    EXPECT_EQ(ordered_json::array({row}), doc["Command Status"]["Detailed Status"]);
    const ordered_json data = doc["Response Data"];
    for (const std::string &section : kSections) EXPECT_TRUE(data.contains(section)) << section;
    EXPECT_TRUE(data.contains("Physical Device Information"));
    EXPECT_EQ(c.basicsRows, data["Basics"].size() > 1);
    adapter = saved;
    fakeIt().adapters[0].pciStatus = 0;
  }
}

TEST_F(ItShowAll, EnclosureTable) {
  {
    SCOPED_TRACE("no enclosures: no table");
    adapter.enclosures.clear();
    EXPECT_FALSE(runOrdered("/c1 show all")["Response Data"].contains("Enclosure Information"));
  }
  {
    SCOPED_TRACE("a fault, and an enclosure whose record cannot be read");
    adapter.enclosures = {enclosure(2, 1), enclosure(7, 0)};
    const ordered_json rows = runOrdered("/c1 show all")["Response Data"]["Enclosure Information"];
    ASSERT_EQ(2u, rows.size()) << printed;
    EXPECT_EQ("Fault", rows[0]["State"]);
    EXPECT_EQ("-", rows[1]["ProdID"]);
    EXPECT_EQ("-", rows[1]["VendorSpecific"]);
  }
  {
    SCOPED_TRACE("a count past the list's room is cut to it");
    adapter.enclosures.assign(32, enclosure(7, 0));
    adapter.enclListedCount = 1000;
    EXPECT_EQ(32u, runOrdered("/c1 show all")["Response Data"]["Enclosure Information"].size());
  }
}

TEST_F(ItShowAll, ADriveListThatCannotBeReadFailsWithItsStatus) {
  adapter.listStatus = 0x8017;
  int status = 0;
  const ordered_json doc = runOrdered("/c1 show all", &status);
  EXPECT_EQ(255, status);  // a library status is above a byte: the byte failure
  EXPECT_FALSE(doc["Response Data"].contains("Physical Device Information"));
  EXPECT_EQ("Failed to get Physical Drive Information",
            doc["Command Status"]["Detailed Status"][0]["ErrMsg"]);
}

TEST_F(ItShowAll, SettingsFailuresNameTheUsersController) {
  struct Case {
    const char *name;
    const char *line;
    void (*arrange)(it_support::Adapter &);
    const char *errMsg;
  };
  const Case cases[] = {
      {"page 0 cannot be read", "/c1 set assemblynumber=ASM1",
       [](it_support::Adapter &a) { a.pageStatus[kMan0] = 0x8111; },
       "Failed to programmed Assembly Number"},
      {"page 0 cannot be read, tracer", "/c1 set tracernumber=TRC1",
       [](it_support::Adapter &a) { a.pageStatus[kMan0] = 0x8111; },
       "Failed to programmed Tracer Number "},
      {"page 5 header", "/c1 set sasadd=500605b012345670",
       [](it_support::Adapter &a) { a.headerStatus[kMan5] = 0x8111; },
       "Failed to programmed SAS Address "},
      {"page 2 header", "/c1 set sbr", [](it_support::Adapter &a) { a.headerStatus[kMan2] = 0x8111; },
       "Failed to update the SBR."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    it_support::Adapter saved = adapter;
    adapter.pages[kMan2] = it_support::page(mpi_wire::kMpiPageTypeManufacturing, 2, 64);
    c.arrange(adapter);
    const std::vector<uint8_t> man0 = adapter.pages[kMan0];
    int status = 0;
    const ordered_json doc = runOrderedAfterConsole(c.line, &status);
    EXPECT_EQ(255, status) << printed;
    const ordered_json row = doc["Command Status"]["Detailed Status"][0];
    EXPECT_EQ(1, row["Ctrl"]) << printed;  // not the library id's low byte (0)
    EXPECT_EQ("Failed", row["Status"]);
    EXPECT_EQ("-", row["Value"]);
    EXPECT_EQ(c.errMsg, row["ErrMsg"]);
    EXPECT_EQ(man0, adapter.pages[kMan0]);
    adapter = saved;
  }
}

TEST_F(ItShowAll, SbrIsWrittenOnlyWhenItsCopiesDiffer) {
  std::vector<uint8_t> stored = it_support::page(mpi_wire::kMpiPageTypeManufacturing, 2, 64);
  stored[8] = 0x11;
  adapter.pages[kMan2] = stored;
  const int before = adapter.pageReads;
  ordered_json doc = runOrdered("/c1 set sbr");
  EXPECT_EQ("SBR update is not required.", doc["Response Data"]["Controller Properties"][0]["Value"]);
  const int reads = adapter.pageReads - before;
  EXPECT_EQ(3, reads);  // the header and the two copies, no write
  adapter.currentPages[kMan2] = it_support::page(mpi_wire::kMpiPageTypeManufacturing, 2, 64);
  doc = runOrdered("/c1 set sbr");
  EXPECT_EQ("SBR has been updated.Please reset the adapter.",
            doc["Response Data"]["Controller Properties"][0]["Value"])
      << printed;
  EXPECT_EQ(stored, adapter.pages[kMan2]);
}

TEST_F(ItShowAll, SasAddressResetFailure) {
  fakeIt().adapters[0].resetStatus = 0x8135;
  int status = 0;
  const ordered_json doc = runOrdered("/c1 set sasadd=500605b012345670", &status);
  EXPECT_EQ(255, status);
  EXPECT_EQ("Reset Controller failed.", doc["Command Status"]["Description"]) << printed;
  // The page was written before the reset.
  uint64_t address = 0;
  std::memcpy(&address, adapter.pages[kMan5].data() + 16, sizeof address);
  EXPECT_EQ(0x500605B012345670ull, address);
}

TEST_F(ItShowAll, CompareFailsWhenTheControllerInformationCannotBeRead) {
  for (const char *line : {"/c1 compare firmware ver=1", "/c1 compare bios ver=1",
                           "/c1 compare ssid ver=0:0"}) {
    SCOPED_TRACE(line);
    const int discovery = discoveryReads();
    adapter.infoFailFrom = discovery;
    adapter.infoStatus = 0x8017;
    int status = 0;
    const ordered_json doc = runOrdered(line, &status);
    EXPECT_EQ(255, status) << printed;
    EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
    adapter.infoFailFrom = -1;
    adapter.infoStatus = 0;
  }
  // With the record read, the same texts compare against what it holds.
  int status = -1;
  runOrdered("/c1 compare firmware ver=24.00.01.00", &status);
  EXPECT_EQ(0, status) << printed;
}

TEST_F(ItShowAll, ProductIdNeedsAWholeImageHeader) {
  struct Case {
    size_t size;
    uint32_t uploadStatus;
    const char *description;
    int status;
  };
  const Case cases[] = {
      {36, 0, "Firmware Product ID Version check SUCCESSFUL.", 0},
      {35, 0, "Firmware Product ID Version check FAILED.", 255},
      {36, 0x8128, "Failed to Get the Length of Image.\n", 255},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    adapter.firmwareImage.assign(c.size, 0);
    if (c.size >= 36) adapter.firmwareImage[34] = 0x16;
    adapter.uploadStatus = c.uploadStatus;
    int status = -1;
    const ordered_json doc = runOrdered("/c1 compare fwprodid ver=0x0016", &status);
    EXPECT_EQ(c.status, status);
    EXPECT_EQ(c.description, doc["Command Status"]["Description"]) << printed;
  }
}

}  // namespace it_show_all_test
