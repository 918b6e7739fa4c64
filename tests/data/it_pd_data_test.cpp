// The drive data object on a library adapter: the unit serial page and the SATA pass-through
// request go through the in-house library, on the emulated adapters; pages no drive sends and a
// device id past a byte are scripted.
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
#include "wire/scsi/cdb.h"
#include "tests/data/it_adapter_support.h"
#include "tests/support/fake_library.h"
#include "tests/support/library_machine_test.h"

namespace it_pd_data_test {

namespace {

constexpr uint32_t kId = 0x05000000;

// A library adapter's controller, and the data object of a drive on it.
struct OpenAdapter : test_support::LibraryController {
  PdDataVki drive(uint16_t deviceId) {
    return PdDataVki(controller.get(), new PdIdVki(0xFF, 0xFF, deviceId, 0xFFFF));
  }
};

class ScriptedItPdData : public testing::Test {
 protected:
  void SetUp() override {
    test_support::installFakeLibrary();
    test_support::fakeIt().adapters = {test_support::FakeAdapter{kId}};
    it_support::install(15, kId, &adapter);
    opened.open(CTRL_ID_TARNLIB_IT, kId, 0x41);
  }
  void TearDown() override {
    opened.controller.reset();
    test_support::removeFakeLibrary();
  }
  it_support::Adapter adapter;
  OpenAdapter opened;
};

// The library on the emulated machine: the IT adapter's SAS disk is device 1, its SATA disk
// on PHY 4 device 6.
class ItPdData : public test_support::LibraryMachineTest {
 protected:
  void SetUp() override {
    LibraryMachineTest::SetUp();
    opened.open(CTRL_ID_TARNLIB_IT, kItId, 0x3B);
  }
  void TearDown() override {
    opened.controller.reset();
    LibraryMachineTest::TearDown();
  }
  OpenAdapter opened;
};

std::vector<uint8_t> serialPage(uint8_t code, const std::string &text) {
  std::vector<uint8_t> page = {0, code, 0, static_cast<uint8_t>(text.size())};
  page.insert(page.end(), text.begin(), text.end());
  return page;
}

}  // namespace

// The SAS disk's serial as its unit serial page gives it.
TEST_F(ItPdData, UnitSerialPageThroughTheLibrary) {
  struct Case {
    const char *name;
    const char *serial;  // the drive's
    int notReady;        // commands answered CHECK CONDITION, NOT READY
    uint32_t status;
    const char *read;
  };
  const Case cases[] = {
      {"trimmed at both ends", "  VXS0001234  ", 0, 0, "VXS0001234"},
      {"at most the first 20 bytes", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, 0, "ABCDEFGHIJKLMNOPQRST"},
      // The library tries again while the drive is not ready, then gives up busy.
      {"a drive that stays not ready", "VXS0001234", 100, TL_ERR_SCSI_BUSY, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    editAdapter(kItPort, [&](nlohmann::json &a) {
      a["drives"][0]["serial"] = c.serial;
      a["drives"][0]["not_ready_commands"] = c.notReady;
    });
    char serial[32];
    std::memset(serial, 'z', sizeof serial);
    PdDataVki pd = opened.drive(1);
    EXPECT_EQ(c.status, pd.tlReadUnitSerialPage(serial));
    EXPECT_STREQ(c.read, serial);
  }
  char serial[32];
  PdDataVki pd = opened.drive(99);
  EXPECT_EQ(TL_ERR_NO_DEVICE, pd.tlReadUnitSerialPage(serial));
  EXPECT_STREQ("", serial);
}

// Pages no drive of the machine sends, of a drive whose device id is past a byte: the library
// is asked for the drive itself, not its low byte.
TEST_F(ScriptedItPdData, UnitSerialPageThroughTheLibrary) {
  struct Case {
    const char *name;
    std::vector<uint8_t> page;
    uint8_t scsiStatus;
    uint32_t status;
    const char *serial;
  };
  const Case cases[] = {
      {"trimmed at both ends", serialPage(0x80, "  VXS0001234  "), 0, 0, "VXS0001234"},
      {"unprintable bytes left out", serialPage(0x80, "AB\x01" "CD"), 0, 0, "ABCD"},
      {"another page answered", serialPage(0x83, "XYZ"), 0, 0, "N/A"},
      {"a check condition", serialPage(0x80, "XYZ"), 2, 2, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    it_support::Drive d = it_support::disk(0x0123, 1, 0, VX_PD_INTERFACE_SAS, "D");
    d.serialPage = c.page;
    d.scsiStatus = c.scsiStatus;
    adapter.drives = {d};
    char serial[32];
    std::memset(serial, 'z', sizeof serial);
    PdDataVki pd = opened.drive(0x0123);
    EXPECT_EQ(c.status, pd.tlReadUnitSerialPage(serial));
    EXPECT_STREQ(c.serial, serial);
  }
}

// IDENTIFY DEVICE to the SATA disk, then a write it refuses: the records as the system hands
// them to the library, the status FIS and the data back.
TEST_F(ItPdData, SataRequestIsTheLibrarysRecord) {
  PdDataVki pd = opened.drive(6);
  const uint8_t fis[24] = {0x27, 0x80, ata::kIdentifyDevice, 0, 0, 0, 0, 0xA0, 0, 0, 0, 0, 1,
                           0, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
  uint8_t reply[20] = {};
  uint8_t data[512] = {};
  std::unique_ptr<DpParams> request(
      pd.createStpRequest(6, 0, fis, sizeof fis, reply, sizeof data, data, 2, 17));
  ASSERT_NE(nullptr, request);
  ASSERT_EQ(0, opened.controller->sendCommand(request.get()));
  const auto sent = [] { return test_support::tappedIt().of(TL_PASSTHRU_CMD_TYPE, TL_STP_PASSTHRU); };
  ASSERT_EQ(1u, sent().size());
  // The record: target, direction, transfer word, the FIS cut to 20 bytes, 20 status bytes
  // asked for, the data length; 20 + 512 + 42 bytes in all.
  const std::vector<uint8_t> record = sent()[0].data;
  ASSERT_EQ(20u + 512 + 42, record.size());
  EXPECT_EQ(6, record[0]);
  EXPECT_EQ(2, record[1]);
  EXPECT_EQ(17, record[4]);
  EXPECT_EQ(0, std::memcmp(record.data() + 8, fis, 20));
  EXPECT_EQ(20, record[32]);
  EXPECT_EQ(0, record[34]) << "the data length is little-endian";
  EXPECT_EQ(2, record[37]);
  // The status FIS (device to host) and the identify data (the model in words 27-46, each
  // word's bytes swapped) come back into the caller's buffers.
  EXPECT_EQ(0x34, reply[0]);
  EXPECT_EQ(0, reply[3] & 0x01) << "no error";
  EXPECT_EQ("XVH-1D-TG6", std::string(reinterpret_cast<const char *>(data) + 54, 10));

  // A write carries the data in the record; without data there is no request.
  uint8_t out[512];
  std::memset(out, 0xC3, sizeof out);
  request.reset(pd.createStpRequest(6, 0, fis, 20, nullptr, sizeof out, out, 1, 18));
  ASSERT_NE(nullptr, request);
  opened.controller->sendCommand(request.get());
  ASSERT_EQ(2u, sent().size());
  EXPECT_EQ(0xC3, sent()[1].data[40 + 20]);
  EXPECT_EQ(0xC3, sent()[1].data[40 + 20 + 511]);
  EXPECT_EQ(nullptr, pd.createStpRequest(6, 0, fis, 20, nullptr, 512, nullptr, 1, 18));

  // A failed request leaves the caller's buffers alone.
  machine.addFault({{"port", kItPort}, {"mpi_function", "sata"}, {"action", "os_error"}});
  std::memset(data, 0x77, sizeof data);
  std::memset(reply, 0x77, sizeof reply);
  request.reset(pd.createStpRequest(6, 0, fis, 20, reply, sizeof data, data, 2, 17));
  EXPECT_EQ(TL_ERR_IOCTL_FAILED, opened.controller->sendCommand(request.get()));
  EXPECT_EQ(0x77, data[54]);
  EXPECT_EQ(0x77, reply[0]);
}

}  // namespace it_pd_data_test
