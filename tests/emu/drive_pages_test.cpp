// What the RAID controller's drives answer about themselves through the pass-through, checked
// against the layouts of the command sets and against one another: the log pages they list
// and serve (supported pages, self-test results, the SAS port page), their capacity, one
// temperature and one write cache in every page that reports them, their WWN, and the SATA
// PHY event log with its checksum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "access/vki_requests.h"
#include "data/drive/pd_support.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"
#include "wire/scsi/cdb.h"
#include "wire/vki/opcodes.h"
#include "wire/vki/vx_pd_info.h"

namespace drive_pages_test {

namespace {

using nlohmann::json;
using test_support::driveJson;

uint64_t be(const std::vector<uint8_t> &b, size_t at, size_t width) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) v = v << 8 | b.at(at + i);
  return v;
}

class DrivePages : public ::testing::Test {
 protected:
  // One command to a drive: its status; the data in *data (room bytes).
  uint32_t command(uint16_t id, std::vector<uint8_t> cdb, std::vector<uint8_t> *data, uint32_t room = 512) {
    data->assign(room, 0xEE);
    return pdScsiCommand(controller.get(), id, cdb.data(), static_cast<uint8_t>(cdb.size()), data->data(), room);
  }
  std::vector<uint8_t> logPage(uint16_t id, uint8_t page, uint16_t allocation = 1024) {
    std::vector<uint8_t> data;
    EXPECT_EQ(0u, command(id, {scsi::kLogSense, 0, static_cast<uint8_t>(0x40 | page), 0, 0, 0, 0,
                               static_cast<uint8_t>(allocation >> 8), static_cast<uint8_t>(allocation), 0},
                          &data, 1024))
        << "page " << int(page) << " of drive " << id;
    return data;
  }
  VX_PD_INFO info(uint16_t id) {
    VX_PD_INFO i = {};
    DcmdVkiDpParams request(VX_DCMD_PD_GET_INFO, id, 0, 0, DpBuffer(i), 0, 0, 0);
    EXPECT_EQ(0, controller.get()->sendCommand(&request));
    return i;
  }
  std::vector<uint8_t> identify(uint16_t id) {
    std::vector<uint8_t> data;
    const scsi::Cdb cdb = scsi::ataPassThrough12(scsi::kAtaPioDataIn, scsi::kAtaFromDevice | scsi::kAtaLengthInTpsiu,
                                                 {0, 0, 0, 0, 0, 0, ata::kIdentifyDevice});
    EXPECT_EQ(0u, command(id, std::vector<uint8_t>(cdb.bytes, cdb.bytes + cdb.length), &data));
    return data;
  }
  void edit(uint16_t id, const std::function<void(json &)> &change) {
    machine.edit([&](json &m) { change(driveJson(m, id)); });
  }

  test_support::EmulatedMachine machine;
  test_support::TestController controller;
};

// Every page a drive lists answers, ascending, and what it does not serve it does not list.
TEST_F(DrivePages, TheSupportedLogPagesAreThoseTheDriveServes) {
  edit(9, [](json &d) { d["bridge"] = json::object(); });
  const struct {
    uint16_t id;
    std::vector<uint8_t> pages;
  } cases[] = {
      {8, {0x00, 0x0D, 0x10, 0x18, 0x2F}},        // SAS
      {9, {0x00, 0x0D, 0x10, 0x18, 0x2F, 0x35}},  // SAS behind a bridge
      {11, {0x00, 0x0D, 0x10, 0x2F}},             // SATA: no SAS port page
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    const std::vector<uint8_t> page = logPage(c.id, 0x00);
    EXPECT_EQ(0x00, page[0]);
    const size_t count = be(page, 2, 2);
    ASSERT_EQ(c.pages.size(), count);
    EXPECT_EQ(c.pages, std::vector<uint8_t>(page.begin() + 4, page.begin() + 4 + count));
    for (uint8_t listed : c.pages) {
      std::vector<uint8_t> data;
      EXPECT_EQ(0u, command(c.id, {scsi::kLogSense, 0, listed, 0, 0, 0, 0, 0x04, 0x00, 0}, &data, 1024))
          << int(listed);
      EXPECT_EQ(listed, data[0] & 0x3F) << int(listed);
    }
  }
  std::vector<uint8_t> data;
  EXPECT_NE(0u, command(11, {scsi::kLogSense, 0, scsi::kLogProtocolPort, 0, 0, 0, 0, 0x02, 0x00, 0}, &data));
}

// Twenty result parameters of 20 bytes, the latest first with the drive's hours.
TEST_F(DrivePages, TheSelfTestResultsPageHoldsItsTwentyResults) {
  edit(8, [](json &d) { d["self_test_log"] = {{"code", 0x21}, {"hours", 0x1234}}; });
  const std::vector<uint8_t> page = logPage(8, scsi::kLogSelfTestResults);
  EXPECT_EQ(0x190u, be(page, 2, 2));
  for (size_t r = 0; r < 20; ++r) {
    const size_t at = 4 + 20 * r;
    EXPECT_EQ(r + 1, be(page, at, 2)) << r;
    EXPECT_EQ(0x10, page[at + 3]) << r;
  }
  EXPECT_EQ(0x21, page[8]);
  EXPECT_EQ(0x1234u, be(page, 10, 2));
  EXPECT_EQ(0, page[28]) << "an older result holds no test";
}

// One target port holding a descriptor per PHY: the drive's address, what it is attached to,
// the rate and the four counters.
TEST_F(DrivePages, TheSasPortPageDescribesEachPhyOfThePort) {
  test_support::patchRaidController(machine, "encl_cascade.json");
  edit(8, [](json &d) {
    d["phy_counters"] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    d["second_path"] = {{"sas_address", "0x5000C50000000F81"}};
  });
  const VX_PD_INFO drive = info(8);
  const std::vector<uint8_t> page = logPage(8, scsi::kLogProtocolPort);
  const size_t length = be(page, 2, 2);
  EXPECT_EQ(4u + 4 + 2 * 48, length) << "the parameter's header, protocol and count, two PHYs";
  EXPECT_EQ(1u, be(page, 4, 2)) << "the relative target port";
  EXPECT_EQ(4u + 2 * 48, page[7]);
  EXPECT_EQ(6, page[8] & 0x0F) << "SAS";
  ASSERT_EQ(2, page[11]);
  for (size_t p = 0; p < 2; ++p) {
    SCOPED_TRACE(p);
    const size_t at = 12 + 48 * p;
    EXPECT_EQ(p, page[at + 1]);
    EXPECT_EQ(44, page[at + 3]);
    EXPECT_EQ(uint64_t{drive.sas_address[p]}, be(page, at + 8, 8)) << "each port's own address";
    EXPECT_EQ(0x0B, page[at + 5] & 0x0F) << "12 Gb/s";
    for (size_t c = 0; c < 4; ++c) EXPECT_EQ(4 * p + c + 1, be(page, at + 32 + 4 * c, 4));
  }
  // The drive sits on a PHY of the first expander of the cascade.
  EXPECT_EQ(2, page[12 + 4] >> 4) << "an edge expander";
  EXPECT_EQ(0x500605B0000E0100ull, be(page, 12 + 16, 8));
}

TEST_F(DrivePages, ReadCapacityGivesTheLastBlockAndTheBlockLength) {
  const struct {
    uint16_t id;
    uint64_t blocks;
    uint32_t length;
    uint8_t perPhysical;  // log2 of the logical blocks per physical block
  } cases[] = {{8, 2344225968, 512, 0}, {14, 3907029168, 512, 3} /* 512e */, {15, 390703446, 4096, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<uint8_t> data;
    ASSERT_EQ(0u, command(c.id, {scsi::kReadCapacity10, 0, 0, 0, 0, 0, 0, 0, 0, 0}, &data));
    EXPECT_EQ(std::min<uint64_t>(c.blocks - 1, UINT32_MAX), be(data, 0, 4));
    EXPECT_EQ(c.length, be(data, 4, 4));
    const scsi::Cdb sixteen = scsi::readCapacity16(32);
    ASSERT_EQ(0u, command(c.id, std::vector<uint8_t>(sixteen.bytes, sixteen.bytes + sixteen.length), &data));
    EXPECT_EQ(c.blocks - 1, be(data, 0, 8));
    EXPECT_EQ(c.length, be(data, 8, 4));
    EXPECT_EQ(c.perPhysical, data[13] & 0x0F);
  }
  std::vector<uint8_t> data;
  EXPECT_NE(0u, command(252, {scsi::kReadCapacity10, 0, 0, 0, 0, 0, 0, 0, 0, 0}, &data)) << "an enclosure";
}

// The temperature page and the SMART page say what the drive's temperature is.
TEST_F(DrivePages, OneTemperatureInEveryPageThatReportsIt) {
  const struct {
    const char *name;
    json members;
    uint8_t celsius;
  } cases[] = {
      {"the drive's own", json{{"temperature", 44}}, 44},
      {"the log's", json{{"temperature", 255}, {"log_temperature", 37}}, 37},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    edit(8, [&](json &d) { d.merge_patch(c.members); });
    EXPECT_EQ(c.celsius, logPage(8, scsi::kLogTemperature)[9]);
    EXPECT_EQ(c.celsius, logPage(8, scsi::kLogInformationalExceptions)[10]);
  }
}

// The drive information, the caching page and a SATA drive's IDENTIFY data agree.
TEST_F(DrivePages, OneWriteCacheInEveryPageThatReportsIt) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    edit(11, [on](json &d) { d["write_cache"] = on; });
    EXPECT_EQ(on, (info(11).properties & VX_PD_PROP_WRITE_CACHE) != 0);
    std::vector<uint8_t> mode;
    ASSERT_EQ(0u, command(11, {scsi::kModeSense6, 0, scsi::kModeCaching, 0, 24, 0}, &mode));
    EXPECT_EQ(on, (mode[4 + 2] & 0x04) != 0) << "WCE";
    const std::vector<uint8_t> id = identify(11);
    EXPECT_EQ(on, (id[2 * 85] & 0x20) != 0) << "word 85 bit 5";
    EXPECT_NE(0, id[2 * 82] & 0x20) << "supported either way";
  }
}

// A SATA drive's world wide name is its own: IDENTIFY words 108-111 are the NAA designator
// of its identification page, which is no address the controller assigned.
TEST_F(DrivePages, ASataDrivesWwnIsItsOwnInBothPlaces) {
  for (uint16_t id : {11, 12, 14}) {
    SCOPED_TRACE(id);
    const VX_PD_INFO drive = info(id);
    const std::vector<uint8_t> page(drive.vpd_page83, drive.vpd_page83 + 16);
    const uint64_t naa = be(page, 8, 8);
    EXPECT_EQ(5u, naa >> 60) << "an IEEE registered name";
    EXPECT_NE(drive.sas_address[0] & ~uint64_t(3), naa);
    const std::vector<uint8_t> ident = identify(id);
    uint64_t wwn = 0;
    for (size_t w = 108; w < 112; ++w) wwn = wwn << 16 | (uint64_t{ident[2 * w + 1]} << 8 | ident[2 * w]);
    EXPECT_EQ(naa, wwn);
    uint8_t sum = 0;
    for (uint8_t b : std::vector<uint8_t>(ident.begin(), ident.begin() + 512)) sum = static_cast<uint8_t>(sum + b);
    EXPECT_EQ(0, sum) << "the integrity word still holds";
  }
}

// READ LOG EXT of the PHY event counters: all 512 bytes sum to zero, whatever the log holds.
TEST_F(DrivePages, TheSataPhyEventLogCarriesItsChecksum) {
  const struct {
    const char *name;
    json events;
  } cases[] = {
      {"no counters", json::array()},
      {"three counters", json::array({{{"id", 1}, {"length", 4}, {"value", 70000}},
                                      {{"id", 0x0B}, {"length", 2}, {"value", 9}},
                                      {{"id", 0x8001}, {"length", 8}, {"value", 0x1122334455667788}}})},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    edit(11, [&](json &d) { d["phy_events"] = c.events; });
    std::vector<uint8_t> log;
    const std::vector<uint8_t> cdb = {scsi::kAtaPassThrough16, 0x08, 0x0E, 0, 0, 0, 1, 0, 0x11, 0, 0, 0, 0, 0,
                                      ata::kReadLogExt, 0};
    ASSERT_EQ(0u, command(11, cdb, &log));
    uint8_t sum = 0;
    for (uint8_t b : log) sum = static_cast<uint8_t>(sum + b);
    EXPECT_EQ(0, sum);
  }
}

}  // namespace

}  // namespace drive_pages_test
