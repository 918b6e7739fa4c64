// The drive data object on a library adapter: the unit serial page and the SATA pass-through
// request go through the in-house library, the drive named by its whole device id.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "access/controller.h"
#include "access/tl_it_controller_mgmt.h"
#include "access/tl_stp_request.h"
#include "data/drive/pd_data_vki.h"
#include "model/pd_id.h"
#include "tests/data/it_adapter_support.h"
#include "tests/support/fake_library.h"

namespace it_pd_data_test {

namespace {

constexpr uint32_t kId = 0x05000000;

class ItPdData : public testing::Test {
 protected:
  void SetUp() override {
    test_support::installFakeLibrary();
    test_support::fakeIt().adapters = {test_support::FakeAdapter{kId}};
    it_support::install(15, kId, &adapter);
    id = std::make_unique<TlItCtrlId>(kId, 0x41, 0, 0, TlItCtrlId::kUsable, 1);
    id->setType(CTRL_ID_TARNLIB_IT);
    controller.reset(TlItControllerMgmt::getInstance()->getController(id.get()));
    ASSERT_NE(nullptr, controller);
  }
  void TearDown() override {
    controller.reset();
    test_support::removeFakeLibrary();
  }
  PdDataVki drive(uint16_t deviceId) {
    return PdDataVki(controller.get(), new PdIdVki(0xFF, 0xFF, deviceId, 0xFFFF));
  }

  it_support::Adapter adapter;
  std::unique_ptr<TlItCtrlId> id;
  std::unique_ptr<Controller> controller;
};

std::vector<uint8_t> serialPage(uint8_t code, const std::string &text) {
  std::vector<uint8_t> page = {0, code, 0, static_cast<uint8_t>(text.size())};
  page.insert(page.end(), text.begin(), text.end());
  return page;
}

}  // namespace

TEST_F(ItPdData, UnitSerialPageThroughTheLibrary) {
  struct Case {
    const char *name;
    std::vector<uint8_t> page;
    uint8_t scsiStatus;
    uint32_t status;
    const char *serial;
  };
  const Case cases[] = {
      {"trimmed at both ends", serialPage(0x80, "  VXS0001234  "), 0, 0, "VXS0001234"},
      {"at most the first 20 bytes", serialPage(0x80, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 0, 0,
       "ABCDEFGHIJKLMNOPQRST"},
      {"unprintable bytes left out", serialPage(0x80, "AB\x01" "CD"), 0, 0, "ABCD"},
      {"another page answered", serialPage(0x83, "XYZ"), 0, 0, "N/A"},
      {"a check condition", serialPage(0x80, "XYZ"), 2, 2, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A device id above 255: the library is asked for the drive itself, not its low byte.
    it_support::Drive d = it_support::disk(0x0123, 1, 0, VX_PD_INTERFACE_SAS, "D");
    d.serialPage = c.page;
    d.scsiStatus = c.scsiStatus;
    adapter.drives = {d};
    char serial[32];
    std::memset(serial, 'z', sizeof serial);
    PdDataVki pd = drive(0x0123);
    EXPECT_EQ(c.status, pd.tlReadUnitSerialPage(serial));
    EXPECT_STREQ(c.serial, serial);
  }
  adapter.drives = {};
  char serial[32];
  PdDataVki pd = drive(0x0123);
  EXPECT_EQ(TL_ERR_NO_DEVICE, pd.tlReadUnitSerialPage(serial));
  EXPECT_STREQ("", serial);
}

TEST_F(ItPdData, SataRequestIsTheLibrarysRecord) {
  PdDataVki pd = drive(7);
  const uint8_t fis[24] = {0x27, 0x80, 0xB0, 0xD0, 0, 0x4F, 0xC2, 0, 0, 0, 0, 0, 1,
                           9, 9, 9, 9, 9, 9, 9, 0xEE, 0xEE, 0xEE, 0xEE};
  uint8_t reply[20] = {};
  uint8_t data[512] = {};
  adapter.stpAnswer.assign(20, 0x34);
  adapter.stpAnswer.resize(20 + 512, 0x5A);
  std::unique_ptr<DpParams> request(
      pd.createStpRequest(7, 0, fis, sizeof fis, reply, sizeof data, data, 2, 17));
  ASSERT_NE(nullptr, request);
  ASSERT_EQ(0, controller->sendCommand(request.get()));
  // The record: target, direction, transfer word, the FIS cut to 20 bytes, 20 status bytes
  // asked for, the data length; 20 + 512 + 42 bytes in all.
  ASSERT_EQ(20u + 512 + 42, adapter.stpSeen.size());
  EXPECT_EQ(7, adapter.stpSeen[0]);
  EXPECT_EQ(2, adapter.stpSeen[1]);
  EXPECT_EQ(17, adapter.stpSeen[4]);
  EXPECT_EQ(0, std::memcmp(adapter.stpSeen.data() + 8, fis, 20));
  EXPECT_EQ(20, adapter.stpSeen[32]);
  EXPECT_EQ(0, adapter.stpSeen[34]) << "the data length is little-endian";
  EXPECT_EQ(2, adapter.stpSeen[37]);
  // The status FIS and the data come back into the caller's buffers.
  EXPECT_EQ(0x34, reply[0]);
  EXPECT_EQ(0x34, reply[19]);
  EXPECT_EQ(0x5A, data[0]);
  EXPECT_EQ(0x5A, data[511]);

  // A write carries the data in the record; without data there is no request.
  uint8_t out[512];
  std::memset(out, 0xC3, sizeof out);
  request.reset(pd.createStpRequest(7, 0, fis, 20, nullptr, sizeof out, out, 1, 18));
  ASSERT_NE(nullptr, request);
  ASSERT_EQ(0, controller->sendCommand(request.get()));
  EXPECT_EQ(0xC3, adapter.stpSeen[40 + 20]);
  EXPECT_EQ(0xC3, adapter.stpSeen[40 + 20 + 511]);
  EXPECT_EQ(nullptr, pd.createStpRequest(7, 0, fis, 20, nullptr, 512, nullptr, 1, 18));

  // A failed request leaves the caller's buffers alone.
  adapter.stpStatus = 0x4045;
  std::memset(data, 0, sizeof data);
  request.reset(pd.createStpRequest(7, 0, fis, 20, reply, sizeof data, data, 2, 17));
  EXPECT_EQ(0x4045, controller->sendCommand(request.get()));
  EXPECT_EQ(0, data[0]);
}

}  // namespace it_pd_data_test
