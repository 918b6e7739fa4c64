// "/cx show all" of the library's adapters over a scripted library, for the records no adapter
// gives through the library (the report and the settings on the emulated adapters are
// it_report_model_test's): image components it never names, interface and policy values of
// other firmware, pending images, properties and a drive list that fail, an enclosure without
// its own record and a list that claims more enclosures than it holds.
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/it_command_test.h"
#include "wire/mpi/pages.h"

namespace it_show_all_test {

namespace {

using it_support::Drive;
using command_test::keysOf;
using nlohmann::ordered_json;

const std::vector<std::string> kSections = {
    "Basics", "Version", "PCI Version", "Pending Images in Flash", "Status",
    "Supported Adapter Operations", "HwCfg", "Policies", "Boot", "Defaults", "Capabilities",
    "Scheduled Tasks"};

const it_support::PageKey kMan0 = it_support::ordinaryPage(mpi_wire::kMpiPageTypeManufacturing, 0);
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
    ownRecord(adapter);
    VX_CTRL_INFO &info = adapter.info;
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

// The rows as other firmware's records give them: the boot loader's and an unknown component,
// a PCI-X host interface and a 6G device interface on an IT adapter, strip sizes up to 64 KB,
// an ECC leak rate and load balancing the IT copy never reports.
TEST_F(ItShowAll, RowsOfRecordsTheLibraryNeverSends) {
  int status = -1;
  const ordered_json doc = runOrdered("/c1 show all", &status);
  ASSERT_EQ(0, status) << printed;
  const ordered_json data = doc["Response Data"];
  EXPECT_EQ(" VXC3008(C0)", data["Basics"]["Adapter Type"]);
  // "APP" replaces the package version in second place; "BOOTLDR" fills the boot loader row.
  EXPECT_EQ((std::vector<std::string>{"Firmware Package Build", "Firmware Version",
                                      "Bootloader Version", "Driver Name", "Driver Version"}),
            keysOf(data["Version"]));
  EXPECT_EQ("24.00.01.00", data["Version"]["Firmware Version"]);
  EXPECT_EQ("1.2", data["Version"]["Bootloader Version"]);
  EXPECT_EQ("PCIX", data["PCI Version"]["Host Interface"]);
  EXPECT_EQ("SATA-6G", data["PCI Version"]["Device Interface"]);
  EXPECT_EQ("SATA", data["Capabilities"]["Supported Drives"]);
  EXPECT_EQ("512Bytes", data["Capabilities"]["Min Strip Size"]);
  EXPECT_EQ("64 KB", data["Capabilities"]["Max Strip Size"]);
  const ordered_json policies = data["Policies"];
  EXPECT_EQ((ordered_json{{"Policy", "Rebuild Rate"}, {"Current", "30 %"}, {"Default", "30%"}}),
            policies["Policies Table"][3]);
  EXPECT_EQ(23, policies["ECC Bucket Leak Rate (hrs)"]);
  EXPECT_EQ("Auto", policies["Load Balance Mode"]);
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

// The IT copy's properties are its own: no adapter fails their read.
TEST_F(ItShowAll, FailingPropertiesKeepEverySectionAndFailTheCommand) {
  adapter.propStatus = 0x8017;
  int status = 0;
  const ordered_json doc = runOrderedAfterConsole("/c1 show all", &status);
  EXPECT_NE(0, status) << printed;
  EXPECT_EQ("Failure", doc["Command Status"]["Status"]);
  EXPECT_EQ("None", doc["Command Status"]["Description"]);
  const ordered_json row = {{"Ctrl", 1}, {"Status", "Failed"}, {"ErrCd", 0x8017},
                            {"ErrMsg", "Failed to get Defaults Info"}};
  EXPECT_EQ(ordered_json::array({row}), doc["Command Status"]["Detailed Status"]);
  const ordered_json data = doc["Response Data"];
  for (const std::string &section : kSections) EXPECT_TRUE(data.contains(section)) << section;
  EXPECT_TRUE(data.contains("Physical Device Information"));
  EXPECT_LT(1u, data["Basics"].size());
}

TEST_F(ItShowAll, EnclosureTable) {
  {
    SCOPED_TRACE("an enclosure whose record cannot be read");
    adapter.enclosures = {enclosure(2, 0), enclosure(7, 0)};
    const ordered_json rows = runOrdered("/c1 show all")["Response Data"]["Enclosure Information"];
    ASSERT_EQ(2u, rows.size()) << printed;
    EXPECT_EQ("VX-SES", rows[0]["ProdID"]);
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

}  // namespace it_show_all_test
