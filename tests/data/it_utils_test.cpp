// The IT layer over the library on the emulated adapters: the lists, records and pages it
// reads, what it bounds, and the drive rows it builds (what it hands the library seen through
// the library's tap). What no adapter answers is scripted: a list that claims more than a reply
// holds or that cannot be read, a drive record that no firmware gives, identification pages
// of chosen designators.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/json.h"
#include "data/it/it_utils.h"
#include "tests/commands/command_run.h"
#include "tests/data/it_adapter_support.h"
#include "emu/default_machine.h"
#include "tests/support/adapter_machines.h"
#include "tests/support/fake_library.h"
#include "tests/support/library_machine_test.h"
#include "wire/mpi/pages.h"

namespace it_utils_test {

namespace {

using it_support::Adapter;
using it_support::Drive;
using test_support::fakeIt;

constexpr uint32_t kIt = 15;
constexpr uint32_t kId = 0x05000000;

class ScriptedItUtils : public testing::Test {
 protected:
  void SetUp() override {
    test_support::installFakeLibrary();
    ITUtils::resetForTests();
    fakeIt().adapters = {test_support::FakeAdapter{kId}};
    it_support::install(kIt, kId, &adapter);
  }
  void TearDown() override {
    test_support::removeFakeLibrary();
    ITUtils::resetForTests();
  }

  int sent(uint8_t type, uint8_t cmd) const { return fakeIt().count(type, cmd); }

  Adapter adapter;
};

// The library on the emulated machine: the IT adapter's list holds its enclosure's SES device
// (device id 0), the disks of slots 0-3 (1 to 4), the tape (5), the SATA disk on PHY 4 (6) and
// the NVMe drive (7).
class ItUtils : public test_support::LibraryMachineTest {
 protected:
  static int sent(uint8_t type, uint8_t cmd) { return test_support::tappedIt().count(type, cmd); }
  // Every entry of the drive list.
  static std::vector<uint8_t> wholeList() {
    std::vector<uint8_t> out(kItPdListSize, 0);
    EXPECT_EQ(0, ITUtils::GetPdList(kIt, kItId, reinterpret_cast<VX_PD_LIST *>(out.data()), out.size()));
    return out;
  }
};

// The row's member names in order, and the row as JSON.
std::vector<std::string> namesOf(const json::Object &row) {
  std::vector<std::string> names;
  for (auto it = row.begin(); it != row.end(); ++it) names.push_back(it->name);
  return names;
}

std::string field(const char *record, size_t at, size_t room) {
  return ITUtils::fieldText(record + at, room);
}

}  // namespace

TEST_F(ItUtils, DriveListIsBoundedByTheRoom) {
  struct Case {
    const char *name;
    const char *fixture;  // nullptr: the built-in machine
    size_t room;
    uint32_t count;
  };
  const Case cases[] = {
      {"empty list", "it_no_drives.json", 32, 0},
      {"every entry", nullptr, kItPdListSize, 8},
      {"room for two entries only", nullptr, 8 + 2 * 24, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    restartLibraries();
    machine.setState(c.fixture != nullptr ? test_support::fixtureJson(c.fixture) : emu::defaultMachine());
    const std::vector<uint8_t> whole = wholeList();
    std::vector<uint8_t> out(c.room + 64, 0xEE);
    auto *list = reinterpret_cast<VX_PD_LIST *>(out.data());
    ASSERT_EQ(0, ITUtils::GetPdList(kIt, kItId, list, c.room));
    EXPECT_EQ(c.count, list->count);
    const size_t written = 8 + 24 * std::max<size_t>(c.count, 1);
    EXPECT_EQ(0xEE, out[written]) << "nothing past the entries";
    if (c.count == 0) {
      EXPECT_EQ(0, list->addr[0].device_id);
    }
    EXPECT_EQ(0, std::memcmp(whole.data() + 8, out.data() + 8, 24 * c.count)) << "the list's first entries";
  }
  const int before = sent(TL_CTRL_CMD_TYPE, TL_GET_PD_LIST);
  EXPECT_EQ(-1, ITUtils::GetPdList(kIt, kItId, nullptr, kItPdListSize));
  EXPECT_EQ(before, sent(TL_CTRL_CMD_TYPE, TL_GET_PD_LIST)) << "nothing sent for a null list";
}

TEST_F(ScriptedItUtils, ACountPastTheEntriesOfAReplyIsCut) {
  for (uint16_t i = 0; i < 256; ++i) {
    adapter.drives.push_back(it_support::disk(static_cast<uint16_t>(i + 1), 1, static_cast<uint8_t>(i),
                                              VX_PD_INTERFACE_SAS, "D"));
  }
  adapter.listedCount = 4000;
  std::vector<uint8_t> out(kItPdListSize + 64, 0xEE);
  auto *list = reinterpret_cast<VX_PD_LIST *>(out.data());
  ASSERT_EQ(0, ITUtils::GetPdList(kIt, kId, list, kItPdListSize));
  EXPECT_EQ(256u, list->count);
  EXPECT_EQ(0xEE, out[8 + 24 * 256]) << "nothing past the entries";
  VX_PD_ADDRESS last;
  std::memcpy(&last, out.data() + 8 + 24 * 255, sizeof last);
  EXPECT_EQ(256, last.device_id);
}

TEST_F(ItUtils, DriveRecordsAreReadEveryTime) {
  VX_PD_INFO info;
  ASSERT_EQ(0, ITUtils::getPdInfo(kIt, kItId, 1, &info));
  ASSERT_EQ(0, ITUtils::getPdInfo(kIt, kItId, 1, &info));
  EXPECT_EQ(2, sent(TL_PD_CMD_TYPE, TL_GET_PD_INFO));
  // A failed read leaves the caller's record as it was.
  std::memset(&info, 0x5A, sizeof info);
  EXPECT_EQ(static_cast<int32_t>(TL_ERR_NO_DEVICE), ITUtils::getPdInfo(kIt, kItId, 99, &info));
  EXPECT_EQ(0x5A5A, info.device_id);
}

// The IR3 adapters' rates come from their manufacturing page 4; a failed read of page 10 fails
// the properties.
TEST_F(ItUtils, PropertiesAreReadOncePerAdapter) {
  nlohmann::json two = adapter_machines::machine(adapter_machines::Kind::Ir3, 2, 2);
  two["ports"][1]["adapter"]["mfg4"] = {{"rate", 33}};
  two["ports"][2]["adapter"]["mfg4"] = {{"rate", 77}};
  machine.setState(two);
  // The copy comes up before the fault is placed.
  VX_CTRL_INFO info;
  ASSERT_EQ(0, ITUtils::getTlCtrlInfo(kIr3, kIr3Id, &info));
  machine.addFault({{"port", 2}, {"mpi_function", "config"}, {"page", mpi_wire::kMpiPageTypeManufacturing},
                    {"page_number", 10}, {"action", "os_error"}, {"count", 1}});
  test_support::noteAdapterEvent();  // the page the start read is asked again
  const auto sentIr3 = [] { return test_support::tappedIr3().count(TL_CTRL_CMD_TYPE, TL_GET_CTRL_PROP); };
  VX_CTLR_PROP prop;
  EXPECT_EQ(static_cast<int32_t>(TL_ERR_IOCTL_FAILED), ITUtils::getTlCtrlProp(kIr3, kIr3Id, &prop));
  EXPECT_EQ(0, ITUtils::getTlCtrlProp(kIr3, kIr3Id, &prop));
  EXPECT_EQ(0, ITUtils::getTlCtrlProp(kIr3, kIr3Id, &prop));
  EXPECT_EQ(33, prop.rebuild_rate);
  EXPECT_EQ(2, sentIr3()) << "a failed read is tried again";

  // A second adapter of the run has properties of its own.
  EXPECT_EQ(0, ITUtils::getTlCtrlProp(kIr3, kIr3Id + 1, &prop));
  EXPECT_EQ(77, prop.rebuild_rate);
  EXPECT_EQ(0, ITUtils::getTlCtrlProp(kIr3, kIr3Id, &prop));
  EXPECT_EQ(33, prop.rebuild_rate);
}

// The library zeroes a record it could not fill: the system's own clearing shows only with a
// copy that leaves the caller's bytes as they were.
TEST_F(ScriptedItUtils, FailedControllerInformationIsZeros) {
  adapter.ownInfo = true;
  adapter.infoStatus = 0x8017;
  VX_CTRL_INFO info;
  std::memset(&info, 0x5A, sizeof info);
  EXPECT_EQ(0x8017, ITUtils::getTlCtrlInfo(kIt, kId, &info));
  EXPECT_EQ(0, info.pci_vendor_id);
  EXPECT_EQ(-1, ITUtils::getTlCtrlInfo(3, kId, &info)) << "no provider for another type";
}

// A first read of 40 bytes; a list of more than one enclosure that needs more is read again,
// of the size it names.
TEST_F(ItUtils, ExtendedEnclosureListIsReadWhole) {
  struct Case {
    const char *name;
    const char *fixture;  // nullptr: the built-in machine
    uint32_t count;
    int requests;
  };
  const Case cases[] = {
      {"no enclosure", "it_no_drives.json", 0, 1},
      {"one enclosure", nullptr, 1, 1},
      {"two enclosures", "it_two_enclosures.json", 2, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    restartLibraries();
    machine.setState(c.fixture != nullptr ? test_support::fixtureJson(c.fixture) : emu::defaultMachine());
    std::vector<uint8_t> list;
    ASSERT_EQ(0, ITUtils::GetExtEnclList(kIt, kItId, &list));
    const std::vector<test_support::TappedBlock> reads =
        test_support::tappedIt().of(TL_CTRL_CMD_TYPE, TL_GET_ENCL_LIST);
    ASSERT_EQ(c.requests, static_cast<int>(reads.size()));
    EXPECT_EQ(40u, reads[0].block.dataSize);
    uint32_t size = 0, count = 0;
    std::memcpy(&size, list.data(), 4);
    std::memcpy(&count, list.data() + 4, 4);
    EXPECT_EQ(c.count, count);
    if (c.requests > 1) {
      EXPECT_LT(40u, size);
    }
    EXPECT_EQ(c.requests == 1 ? 40u : size, list.size());
    EXPECT_EQ(c.requests == 1 ? 40u : size, reads.back().block.dataSize);
  }
}

TEST_F(ItUtils, PagesWithAHeaderRead) {
  uint8_t out[32] = {};
  ASSERT_EQ(0, ITUtils::GetManufacturingPage5(kIt, kItId, out));
  EXPECT_EQ(mpi_wire::kMpiPageTypeManufacturing, out[3] & 0x0F);
  EXPECT_EQ(5, out[2]);
  EXPECT_EQ(8, out[4]) << "PHYs";
  uint64_t address = 0;
  std::memcpy(&address, out + 16, 8);
  EXPECT_EQ(0x500605B0090A1C00ull, address);
  uint8_t phys = 0;
  ASSERT_EQ(0, ITUtils::getNumPhys(kIt, kItId, &phys));
  EXPECT_EQ(8, phys);

  nlohmann::json fault = {{"port", kItPort}, {"mpi_function", "config"},
                          {"page", mpi_wire::kMpiPageTypeManufacturing}, {"page_number", 5},
                          {"config_action", mpi_wire::kMpiConfigActionHeader}, {"action", "os_error"}};
  machine.addFault(fault);
  test_support::noteAdapterEvent();  // the header the reads above asked is asked again
  EXPECT_EQ(-1, ITUtils::GetManufacturingPage5(kIt, kItId, out)) << "a failed header read";
  EXPECT_EQ(-1, ITUtils::getNumPhys(kIt, kItId, &phys));
  // The header read itself fails too when every read of the page does.
  fault.erase("config_action");
  machine.edit([&](nlohmann::json &m) { m["faults"] = nlohmann::json::array({fault}); });
  EXPECT_EQ(-1, ITUtils::GetManufacturingPage5(kIt, kItId, out));
}

TEST_F(ItUtils, ExtendedPageLengthIsSixteenBits) {
  // A SAS IO unit page 1 of 300 dwords: its length needs the whole 16-bit word.
  std::vector<uint8_t> io1(1200, 0);
  io1[1200 - 1] = 0xAB;
  editAdapter(kItPort, [&](nlohmann::json &a) {
    test_support::storePage(a, "0x10/1", "current", io1);
    test_support::storePage(a, "0x10/1", "nvram", io1);
  });
  std::vector<uint8_t> page;
  ASSERT_EQ(0, ITUtils::GetSasIoUnit1(kIt, kItId, &page));
  ASSERT_EQ(1200u, page.size());
  EXPECT_EQ(0xAB, page.back());
}

// Manufacturing page 11 in the adapter's NVRAM, each byte past the header its offset.
TEST_F(ItUtils, HostTraceBufferSizes) {
  std::vector<uint8_t> man11(92, 0);
  for (size_t i = 4; i < man11.size(); ++i) man11[i] = static_cast<uint8_t>(i);
  editAdapter(kItPort, [&](nlohmann::json &a) { test_support::storePage(a, "0x09/11", "nvram", man11); });
  uint32_t max = 0, min = 0, dec = 0;
  ASSERT_EQ(0, ITUtils::getHTBInfo(kIt, kItId, &max, &min, &dec));
  EXPECT_EQ(0x5150u, max);
  EXPECT_EQ(0x5352u, min);
  EXPECT_EQ(78u, dec);

  // The write keeps every other byte of the page.
  ASSERT_EQ(0, ITUtils::SetHTBInfo(kIt, kItId, 0x10400, 64, 0x1FF));
  std::vector<uint8_t> expected = man11;
  expected[80] = 0x00;
  expected[81] = 0x04;
  expected[82] = 64;
  expected[83] = 0;
  expected[78] = 0xFF;
  std::vector<uint8_t> written = test_support::storedPage(adapter(), "0x09/11", "nvram");
  ASSERT_EQ(expected.size(), written.size());
  EXPECT_EQ(std::vector<uint8_t>(expected.begin() + 4, expected.end()),
            std::vector<uint8_t>(written.begin() + 4, written.end()));

  // A page too short to hold the sizes has none, and is not written.
  editAdapter(kItPort, [&](nlohmann::json &a) {
    test_support::storePage(a, "0x09/11", "nvram", std::vector<uint8_t>(8, 0));
  });
  EXPECT_EQ(-1, ITUtils::getHTBInfo(kIt, kItId, &max, &min, &dec));
  EXPECT_EQ(-1, ITUtils::SetHTBInfo(kIt, kItId, 1, 1, 1));
  EXPECT_EQ(8u, test_support::storedPage(adapter(), "0x09/11", "nvram").size());
}

TEST_F(ScriptedItUtils, InquiryFailsOnACheckCondition) {
  Drive d = it_support::disk(5, 1, 0, VX_PD_INTERFACE_SAS, "PRODUCT");
  adapter.drives = {d};
  uint8_t out[128];
  ASSERT_EQ(0, ITUtils::readInquiryData(kIt, kId, VX_PD_INTERFACE_SAS, 5, out));
  EXPECT_EQ(0, std::memcmp(out + 16, "PRODUCT", 7));
  EXPECT_EQ(0, out[100]) << "zero past what the device sent";
  adapter.drives[0].scsiStatus = 0x02;
  EXPECT_EQ(0x02, ITUtils::readInquiryData(kIt, kId, VX_PD_INTERFACE_SAS, 5, out));
  EXPECT_EQ(static_cast<int32_t>(TL_ERR_NO_DEVICE),
            ITUtils::readInquiryData(kIt, kId, VX_PD_INTERFACE_SAS, 6, out));
}

TEST_F(ScriptedItUtils, WorldWideNames) {
  struct Case {
    const char *name;
    uint8_t interface;
    std::vector<uint8_t> page;
    const char *wwn;
  };
  // NAA designator of 8 bytes; SCSI name string; a descriptor claiming more than the page.
  const std::vector<uint8_t> naa = {0, 0x83, 0, 12, 1, 3, 0, 8, 0x50, 0, 0xC5, 0, 0x12, 0x34, 0x56, 0x78};
  const std::vector<uint8_t> name = {0, 0x83, 0, 12, 3, 8, 0, 8, 'n', 'a', 'a', '.', '5', '0', 0, 0};
  const std::vector<uint8_t> overlong = {0, 0x83, 0, 12, 3, 8, 0, 200, 'n', 'a', 'a', '.', '5', '0', 0, 0};
  const Case cases[] = {
      {"SAS without a name string", VX_PD_INTERFACE_SAS, naa, ""},
      {"SAS name string", VX_PD_INTERFACE_SAS, name, "naa.50"},
      {"NVMe NAA", VX_PD_INTERFACE_NVME, naa, "5000C50012345678"},
      {"SAS descriptor past the page", VX_PD_INTERFACE_SAS, overlong, ""},
      {"SATA from the record", VX_PD_INTERFACE_SATA, naa, "0102030405060708"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Drive d = it_support::disk(5, 1, 0, c.interface, "D");
    d.identificationPage = c.page;
    for (uint8_t i = 0; i < 8; ++i) d.info.vpd_page83[8 + i] = static_cast<uint8_t>(i + 1);
    adapter.drives = {d};
    std::string wwn = "old";
    ITUtils::getDeviceWwnText(kIt, kId, d.info, &wwn);
    EXPECT_EQ(c.wwn, wwn);
  }
}

TEST_F(ScriptedItUtils, InquiryTexts) {
  Drive d = it_support::disk(5, 1, 0, VX_PD_INTERFACE_SAS, "MY DRIVE");
  std::memset(d.info.inquiry_data + 8, ' ', 8);
  std::memcpy(d.info.inquiry_data + 32, "A\x01" "B ", 4);
  char out[90] = {};
  EXPECT_EQ(0, ITUtils::GetInquiryData(d.info, out));
  EXPECT_EQ(" ", field(out, 0, 20)) << "eight blanks become one";
  EXPECT_EQ("MY DRIVE", field(out, 20, 20)) << "embedded blanks stay";
  EXPECT_EQ("A B", field(out, 40, 20)) << "an unprintable byte is a blank";
}

TEST_F(ScriptedItUtils, HexadecimalTexts) {
  struct Case {
    const char *text;
    uint64_t value;
  };
  const Case cases[] = {{" 0x1fz", 31}, {"x12", 0}, {"", 0}, {"0XFF", 255}, {"500605b0", 0x500605b0}};
  for (const Case &c : cases) EXPECT_EQ(c.value, hexToValue(c.text)) << c.text;
  EXPECT_EQ(0u, hexToValue(nullptr));
}

// Enclosure 0 holds four disks and a tape besides its own SES device; the counter goes on
// from what it held.
TEST_F(ItUtils, DrivesOfAnEnclosure) {
  machine.setState(test_support::fixtureJson("it_two_enclosures.json"));
  struct Case {
    uint64_t enclosure;
    uint64_t counted;
  };
  for (const Case &c : {Case{0, 5}, Case{7, 1}, Case{12, 0}}) {
    uint64_t counter = 1;
    ASSERT_EQ(0, ITUtils::countPdsInEncl(kIt, kItId, c.enclosure, &counter));
    EXPECT_EQ(1 + c.counted, counter) << c.enclosure;
  }
}

TEST_F(ScriptedItUtils, DrivesOfAnEnclosureWhoseListCannotBeRead) {
  adapter.drives = {it_support::disk(1, 7, 0, VX_PD_INTERFACE_SAS, "D")};
  adapter.listStatus = 0x800A;
  uint64_t counter = 1;
  EXPECT_EQ(-1, ITUtils::countPdsInEncl(kIt, kId, 7, &counter));
}

TEST_F(ItUtils, ProductIdNeedsTheImageHeader) {
  uint16_t id = 0;
  editAdapter(kItPort, [](nlohmann::json &a) { a["firmware"]["size"] = 35; });
  EXPECT_NE(0, ITUtils::getFirmwareProductId(kIt, kItId, &id)) << "35 bytes hold no product id";
  editAdapter(kItPort, [](nlohmann::json &a) {
    a["firmware"]["size"] = 64;
    a["firmware"]["product_id"] = "0x2213";
  });
  ASSERT_EQ(0, ITUtils::getFirmwareProductId(kIt, kItId, &id));
  EXPECT_EQ(0x2213, id);
  machine.addFault({{"port", kItPort}, {"mpi_function", "fw_upload"}, {"action", "os_error"}});
  test_support::noteAdapterEvent();  // the image's size is asked again
  EXPECT_EQ(static_cast<int32_t>(TL_ERR_IOCTL_FAILED), ITUtils::getFirmwareProductId(kIt, kItId, &id));
}

// The rows of the built-in IT adapter's devices (its list's device ids).
TEST_F(ItUtils, DriveRows) {
  struct Case {
    const char *name;
    uint16_t device;
    uint8_t enclosure;  // the row is the enclosure's
    std::string row;    // the row as JSON
  };
  const Case cases[] = {
      {"SAS disk in an enclosure", 1, 0,
       R"({"EID:Slt":"0:0","DID":1,"State":"JBOD","DG":"-","Size":"3.638 TB","Intf":"SAS",)"
       R"("Med":"HDD","SED":"N","PI":"N","SeSz":"512B","Model":"VX-HD4T-12S     ","Sp":"U"})"},
      {"SATA solid state in an enclosure", 3, 0,
       R"({"EID:Slt":"0:2","DID":3,"State":"JBOD","DG":"-","Size":"447.130 GB","Intf":"SATA",)"
       R"("Med":"SSD","SED":"N","PI":"N","SeSz":"512B","Model":"VX-SD480-6G","Sp":"U"})"},
      {"4Kn disk", 4, 0,
       R"({"EID:Slt":"0:3","DID":4,"State":"JBOD","DG":"-","Size":"7.277 TB","Intf":"SAS",)"
       R"("Med":"HDD","SED":"N","PI":"N","SeSz":"4 KB","Model":"VX-HD8T-4KN     ","Sp":"U"})"},
      {"SATA disk outside an enclosure", 6, 0,
       R"({"EID:Slt":" :4","DID":6,"State":"JBOD","DG":"-","Size":"931.512 GB","Intf":"SATA",)"
       R"("Med":"HDD","SED":"N","PI":"N","SeSz":"512B","Model":"VX-HD1T-6G","Sp":"U"})"},
      {"NVMe drive", 7, 0,
       R"({"EID:Slt":" :0","DID":7,"State":"JBOD","DG":"-","Size":"931.512 GB","Intf":"NVMe",)"
       R"("Med":"SSD","SED":"N","PI":"N","SeSz":"512B","Model":"VX-NV1T-G4                              ",)"
       R"("Sp":"U"})"},
      {"enclosure device", 0, 1,
       R"({"EID":"0","DID":0,"State":"-","DG":"-","Size":"-","Intf":"-","Med":"ENCL",)"
       R"("SED":"-","PI":"-","SeSz":"-","Model":"VX-JB12-12G     ","Sp":"-"})"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    json::Object row;
    uint8_t enclosure = 0;
    uint64_t logical = 0;
    ASSERT_EQ(0, ITUtils::tlGetPdInfo(kIt, kItId, c.device, row, &enclosure, &logical));
    const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(c.row);
    std::vector<std::string> names;
    for (auto it = expected.begin(); it != expected.end(); ++it) names.push_back(it.key());
    EXPECT_EQ(names, namesOf(row));
    EXPECT_EQ(nlohmann::json::parse(c.row), command_test::toJson(row));
    EXPECT_EQ(c.enclosure, enclosure);
  }
}

// Records no adapter of the machine holds: states, media and power states the rows do not
// name, a drive of interface 0.
TEST_F(ScriptedItUtils, DriveRows) {
  struct Case {
    const char *name;
    Drive drive;
    std::string row;  // the row as JSON
  };
  auto make = [](uint16_t id, uint16_t encl, uint8_t slot, uint8_t intf,
                 void (*edit)(Drive &)) {
    Drive d = it_support::disk(id, encl, slot, intf, "VX-HDD-1");
    edit(d);
    return d;
  };
  const Case cases[] = {
      {"4Kn solid state, online, SED and PI, outside an enclosure",
       make(11, 0xFFFF, 3, VX_PD_INTERFACE_SAS,
            [](Drive &d) {
              d.info.block_size = 4096;
              d.info.phy_device_type = VX_PD_MEDIA_SOLID_STATE;
              d.info.fw_state = VX_PD_STATE_ONLINE;
              d.info.security_flags = VX_PD_SECURITY_FDE_CAPABLE;
              d.info.properties = VX_PD_PROP_PI_ELIGIBLE;
              d.info.power_state = VX_PD_POWER_SPUN_DOWN;
            }),
       R"({"EID:Slt":" :3","DID":11,"State":"Onln","DG":"-","Size":"3.814 GB","Intf":"SAS",)"
       R"("Med":"SSD","SED":"Y","PI":"Y","SeSz":"4 KB","Model":"VX-HDD-1        ","Sp":"D"})"},
      {"520-byte sectors, a state the rows do not name",
       make(12, 2, 4, VX_PD_INTERFACE_SAS,
            [](Drive &d) {
              d.info.block_size = 520;
              d.info.fw_state = VX_PD_STATE_HOT_SPARE;
              d.info.phy_device_type = 2;
              d.info.power_state = 7;
            }),
       R"({"EID:Slt":"2:4","DID":12,"State":"-","DG":"-","Size":"495.910 MB","Intf":"SAS",)"
       R"("SED":"N","PI":"N","SeSz":"520B","Model":"VX-HDD-1        ","Sp":"-"})"},
      {"interface 0 has no model", make(13, 2, 5, 0, [](Drive &) {}),
       R"({"EID:Slt":"2:5","DID":13,"State":"UGood","DG":"-","Size":"488.281 MB",)"
       R"("Intf":"Unknown","Med":"HDD","SED":"N","PI":"N","SeSz":"512B","Sp":"U"})"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    adapter.drives = {c.drive};
    json::Object row;
    uint8_t enclosure = 0;
    uint64_t logical = 0;
    ASSERT_EQ(0, ITUtils::tlGetPdInfo(kIt, kId, c.drive.info.device_id, row, &enclosure, &logical));
    const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(c.row);
    std::vector<std::string> names;
    for (auto it = expected.begin(); it != expected.end(); ++it) names.push_back(it.key());
    EXPECT_EQ(names, namesOf(row));
    EXPECT_EQ(nlohmann::json::parse(c.row), command_test::toJson(row));
    EXPECT_EQ(c.drive.info.encl_device_id == c.drive.info.device_id ? 1 : 0, enclosure);
  }
}

}  // namespace it_utils_test
