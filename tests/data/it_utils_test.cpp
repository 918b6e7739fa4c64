// The IT layer over a scripted library adapter: the lists, records and pages it reads, what
// it bounds, and the drive rows it builds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/json.h"
#include "data/it/it_utils.h"
#include "tests/commands/command_run.h"
#include "tests/data/it_adapter_support.h"
#include "tests/support/fake_library.h"
#include "wire/mpi/pages.h"

namespace it_utils_test {

namespace {

using it_support::Adapter;
using it_support::Drive;
using test_support::fakeIt;

constexpr uint32_t kIt = 15;
constexpr uint32_t kId = 0x05000000;

class ItUtils : public testing::Test {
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

TEST_F(ItUtils, DriveListIsBoundedByTheReplyAndTheRoom) {
  struct Case {
    const char *name;
    size_t drives;
    uint32_t claimed;  // 0: as many as there are
    size_t room;
    uint32_t count;
  };
  const Case cases[] = {
      {"empty list", 0, 0, 32, 0},
      {"three drives", 3, 0, kItPdListSize, 3},
      {"a count past the 256 entries a reply holds", 256, 4000, kItPdListSize, 256},
      {"room for two entries only", 3, 0, 8 + 2 * 24, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    adapter.drives.clear();
    for (size_t i = 0; i < c.drives; ++i) {
      adapter.drives.push_back(it_support::disk(static_cast<uint16_t>(i + 1), 1,
                                                static_cast<uint8_t>(i), VX_PD_INTERFACE_SAS, "D"));
    }
    adapter.listedCount = c.claimed;
    std::vector<uint8_t> out(c.room + 64, 0xEE);
    auto *list = reinterpret_cast<VX_PD_LIST *>(out.data());
    ASSERT_EQ(0, ITUtils::GetPdList(kIt, kId, list, c.room));
    EXPECT_EQ(c.count, list->count);
    const size_t written = 8 + 24 * std::max<size_t>(c.count, 1);
    EXPECT_EQ(0xEE, out[written]) << "nothing past the entries";
    if (c.count == 0) {
      EXPECT_EQ(0, list->addr[0].device_id);
    }
    if (c.count > 1) {
      VX_PD_ADDRESS last;
      std::memcpy(&last, out.data() + 8 + 24 * (c.count - 1), sizeof last);
      EXPECT_EQ(c.count, last.device_id);
    }
  }
  const int before = sent(TL_CTRL_CMD_TYPE, TL_GET_PD_LIST);
  EXPECT_EQ(-1, ITUtils::GetPdList(kIt, kId, nullptr, kItPdListSize));
  EXPECT_EQ(before, sent(TL_CTRL_CMD_TYPE, TL_GET_PD_LIST)) << "nothing sent for a null list";
}

TEST_F(ItUtils, DriveRecordsAreReadEveryTime) {
  adapter.drives = {it_support::disk(9, 1, 0, VX_PD_INTERFACE_SAS, "D")};
  VX_PD_INFO info;
  ASSERT_EQ(0, ITUtils::getPdInfo(kIt, kId, 9, &info));
  ASSERT_EQ(0, ITUtils::getPdInfo(kIt, kId, 9, &info));
  EXPECT_EQ(2, sent(TL_PD_CMD_TYPE, TL_GET_PD_INFO));
  // A failed read leaves the caller's record as it was.
  std::memset(&info, 0x5A, sizeof info);
  EXPECT_EQ(12, ITUtils::getPdInfo(kIt, kId, 10, &info));
  EXPECT_EQ(0x5A5A, info.device_id);
}

TEST_F(ItUtils, PropertiesAreReadOncePerAdapter) {
  adapter.propStatus = 0x8017;
  VX_CTLR_PROP prop;
  EXPECT_EQ(0x8017, ITUtils::getTlCtrlProp(kIt, kId, &prop));
  adapter.propStatus = 0;
  adapter.prop.rebuild_rate = 33;
  EXPECT_EQ(0, ITUtils::getTlCtrlProp(kIt, kId, &prop));
  EXPECT_EQ(0, ITUtils::getTlCtrlProp(kIt, kId, &prop));
  EXPECT_EQ(33, prop.rebuild_rate);
  EXPECT_EQ(2, sent(TL_CTRL_CMD_TYPE, TL_GET_CTRL_PROP)) << "a failed read is tried again";

  // A second adapter of the run has properties of its own.
  fakeIt().adapters.push_back(test_support::FakeAdapter{kId + 1});
  Adapter other;
  other.prop.rebuild_rate = 77;
  test_support::fakeIt().more = [&](TL_LIB_CMD_PARAM_S *block, TL_STATUS *status) {
    return (block->ctrlId == kId ? adapter : other).answer(block, status);
  };
  EXPECT_EQ(0, ITUtils::getTlCtrlProp(kIt, kId + 1, &prop));
  EXPECT_EQ(77, prop.rebuild_rate);
  EXPECT_EQ(0, ITUtils::getTlCtrlProp(kIt, kId, &prop));
  EXPECT_EQ(33, prop.rebuild_rate);
}

TEST_F(ItUtils, FailedControllerInformationIsZeros) {
  adapter.ownInfo = true;
  adapter.infoStatus = 0x8017;
  VX_CTRL_INFO info;
  std::memset(&info, 0x5A, sizeof info);
  EXPECT_EQ(0x8017, ITUtils::getTlCtrlInfo(kIt, kId, &info));
  EXPECT_EQ(0, info.pci_vendor_id);
  EXPECT_EQ(-1, ITUtils::getTlCtrlInfo(3, kId, &info)) << "no provider for another type";
}

TEST_F(ItUtils, ExtendedEnclosureListIsReadWhole) {
  struct Case {
    const char *name;
    uint32_t count;
    uint32_t size;
    int requests;
  };
  const Case cases[] = {
      {"no enclosure", 0, 8, 1},
      {"one enclosure", 1, 40, 1},
      {"two enclosures", 2, 8 + 2 * 40, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    adapter.extEnclList.assign(c.size, 0);
    std::memcpy(adapter.extEnclList.data(), &c.size, 4);
    std::memcpy(adapter.extEnclList.data() + 4, &c.count, 4);
    const int before = sent(TL_CTRL_CMD_TYPE, TL_GET_ENCL_LIST);
    std::vector<uint8_t> list;
    ASSERT_EQ(0, ITUtils::GetExtEnclList(kIt, kId, &list));
    EXPECT_EQ(c.requests, sent(TL_CTRL_CMD_TYPE, TL_GET_ENCL_LIST) - before);
    EXPECT_EQ(c.requests == 1 ? 40u : c.size, list.size());
    EXPECT_EQ(c.requests == 1 ? 40u : c.size, fakeIt().blocks.back().dataSize);
  }
}

TEST_F(ItUtils, PagesWithAHeaderRead) {
  std::vector<uint8_t> man5 = it_support::page(mpi_wire::kMpiPageTypeManufacturing, 5, 40);
  man5[4] = 8;  // PHYs
  const uint64_t address = 0x500605B0000272F0ull;
  std::memcpy(man5.data() + 16, &address, 8);
  adapter.pages[it_support::ordinaryPage(mpi_wire::kMpiPageTypeManufacturing, 5)] = man5;
  uint8_t out[32] = {};
  ASSERT_EQ(0, ITUtils::GetManufacturingPage5(kIt, kId, out));
  EXPECT_EQ(0, std::memcmp(out, man5.data(), sizeof out));
  uint8_t phys = 0;
  ASSERT_EQ(0, ITUtils::getNumPhys(kIt, kId, &phys));
  EXPECT_EQ(8, phys);

  const auto key = it_support::ordinaryPage(mpi_wire::kMpiPageTypeManufacturing, 5);
  adapter.headerStatus[key] = 0x8111;
  EXPECT_EQ(-1, ITUtils::GetManufacturingPage5(kIt, kId, out)) << "a failed header read";
  EXPECT_EQ(-1, ITUtils::getNumPhys(kIt, kId, &phys));
  adapter.headerStatus.clear();
  adapter.pageStatus[key] = 0x4022;
  // The header read itself fails too when every read of the page does.
  EXPECT_EQ(-1, ITUtils::GetManufacturingPage5(kIt, kId, out));
}

TEST_F(ItUtils, ExtendedPageLengthIsSixteenBits) {
  // A SAS IO unit page 1 of 300 dwords: its length needs the whole 16-bit word.
  std::vector<uint8_t> io1(1200, 0);
  io1[1200 - 1] = 0xAB;
  adapter.pages[it_support::extendedPage(mpi_wire::kMpiExtPageTypeSasIoUnit, 1)] = io1;
  std::vector<uint8_t> page;
  ASSERT_EQ(0, ITUtils::GetSasIoUnit1(kIt, kId, &page));
  ASSERT_EQ(1200u, page.size());
  EXPECT_EQ(0xAB, page.back());
}

TEST_F(ItUtils, HostTraceBufferSizes) {
  std::vector<uint8_t> man11 = it_support::page(mpi_wire::kMpiPageTypeManufacturing, 11, 92);
  for (size_t i = 4; i < man11.size(); ++i) man11[i] = static_cast<uint8_t>(i);
  const auto key = it_support::ordinaryPage(mpi_wire::kMpiPageTypeManufacturing, 11);
  adapter.pages[key] = man11;
  uint32_t max = 0, min = 0, dec = 0;
  ASSERT_EQ(0, ITUtils::getHTBInfo(kIt, kId, &max, &min, &dec));
  EXPECT_EQ(0x5150u, max);
  EXPECT_EQ(0x5352u, min);
  EXPECT_EQ(78u, dec);

  // The write keeps every other byte of the page.
  ASSERT_EQ(0, ITUtils::SetHTBInfo(kIt, kId, 0x10400, 64, 0x1FF));
  std::vector<uint8_t> expected = man11;
  expected[80] = 0x00;
  expected[81] = 0x04;
  expected[82] = 64;
  expected[83] = 0;
  expected[78] = 0xFF;
  EXPECT_EQ(expected, adapter.pages[key]);

  // A page too short to hold the sizes has none, and is not written.
  adapter.pages[key] = it_support::page(mpi_wire::kMpiPageTypeManufacturing, 11, 8);
  EXPECT_EQ(-1, ITUtils::getHTBInfo(kIt, kId, &max, &min, &dec));
  EXPECT_EQ(-1, ITUtils::SetHTBInfo(kIt, kId, 1, 1, 1));
  EXPECT_EQ(8u, adapter.pages[key].size());
}

TEST_F(ItUtils, InquiryFailsOnACheckCondition) {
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

TEST_F(ItUtils, WorldWideNames) {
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

TEST_F(ItUtils, InquiryTexts) {
  Drive d = it_support::disk(5, 1, 0, VX_PD_INTERFACE_SAS, "MY DRIVE");
  std::memset(d.info.inquiry_data + 8, ' ', 8);
  std::memcpy(d.info.inquiry_data + 32, "A\x01" "B ", 4);
  char out[90] = {};
  EXPECT_EQ(0, ITUtils::GetInquiryData(d.info, out));
  EXPECT_EQ(" ", field(out, 0, 20)) << "eight blanks become one";
  EXPECT_EQ("MY DRIVE", field(out, 20, 20)) << "embedded blanks stay";
  EXPECT_EQ("A B", field(out, 40, 20)) << "an unprintable byte is a blank";
}

TEST_F(ItUtils, HexadecimalTexts) {
  struct Case {
    const char *text;
    uint64_t value;
  };
  const Case cases[] = {{" 0x1fz", 31}, {"x12", 0}, {"", 0}, {"0XFF", 255}, {"500605b0", 0x500605b0}};
  for (const Case &c : cases) EXPECT_EQ(c.value, hexToValue(c.text)) << c.text;
  EXPECT_EQ(0u, hexToValue(nullptr));
}

TEST_F(ItUtils, DrivesOfAnEnclosure) {
  Drive tape = it_support::disk(2, 7, 1, VX_PD_INTERFACE_SAS, "T");
  tape.address.scsi_dev_type = VX_PD_DEVICE_TAPE;
  Drive ses = it_support::disk(3, 7, 2, VX_PD_INTERFACE_SAS, "E");
  ses.address.scsi_dev_type = VX_PD_DEVICE_ENCLOSURE;
  adapter.drives = {it_support::disk(1, 7, 0, VX_PD_INTERFACE_SAS, "D"), tape, ses,
                    it_support::disk(4, 8, 0, VX_PD_INTERFACE_SAS, "D")};
  uint64_t counter = 1;
  ASSERT_EQ(0, ITUtils::countPdsInEncl(kIt, kId, 7, &counter));
  EXPECT_EQ(3u, counter);
  adapter.listStatus = 0x800A;
  EXPECT_EQ(-1, ITUtils::countPdsInEncl(kIt, kId, 7, &counter));
}

TEST_F(ItUtils, ProductIdNeedsTheImageHeader) {
  uint16_t id = 0;
  adapter.firmwareImage.assign(35, 0);
  EXPECT_NE(0, ITUtils::getFirmwareProductId(kIt, kId, &id)) << "35 bytes hold no product id";
  adapter.firmwareImage.assign(64, 0);
  adapter.firmwareImage[34] = 0x13;
  adapter.firmwareImage[35] = 0x22;
  ASSERT_EQ(0, ITUtils::getFirmwareProductId(kIt, kId, &id));
  EXPECT_EQ(0x2213, id);
  adapter.uploadStatus = 0x8128;
  EXPECT_EQ(0x8128, ITUtils::getFirmwareProductId(kIt, kId, &id));
}

TEST_F(ItUtils, DriveRows) {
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
      {"SAS disk in an enclosure", make(10, 2, 3, VX_PD_INTERFACE_SAS, [](Drive &) {}),
       R"({"EID:Slt":"2:3","DID":10,"State":"UGood","DG":"-","Size":"488.281 MB","Intf":"SAS",)"
       R"("Med":"HDD","SED":"N","PI":"N","SeSz":"512B","Model":"VX-HDD-1        ","Sp":"U"})"},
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
      {"enclosure device", make(2, 2, 0, VX_PD_INTERFACE_SAS, [](Drive &) {}),
       R"({"EID":"2","DID":2,"State":"-","DG":"-","Size":"-","Intf":"-","Med":"ENCL",)"
       R"("SED":"-","PI":"-","SeSz":"-","Model":"VX-HDD-1        ","Sp":"-"})"},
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
