// The controller-data object's requests to the devices behind the controller: an expander
// PHY's DISCOVER, an enclosure's diagnostic pages, a drive's defect lists and the commands of a
// device's firmware download. A target id the one-byte frame field cannot carry is refused
// before anything is sent.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/controller/adapter_data_vki.h"
#include "emu/request_trace.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"
#include "wire/scsi/cdb.h"
#include "wire/scsi/sas_smp.h"
#include "wire/scsi/ses_pages.h"

namespace adapter_devices_test {

namespace {

constexpr uint64_t kExpander = 0x500605B0000E0200ull;
// The value fits the one-byte target field. Adding 4 gives 256, the first id that doesn't fit, and
// its low byte is 0.
constexpr uint16_t kEnclosure = 252;

// Traces requests so that a test can tell a refusal made before sending from a failure that came
// back. The trace starts in SetUp, after the members are built, so requests made while opening the
// controller come before it.
struct AdapterDevices : testing::Test {
  void SetUp() override { emu::startRequestTrace(); }
  void TearDown() override { emu::stopRequestTrace(); }
  // Changes the drives whose device_id matches. An id that matches none changes nothing and raises
  // no error, so a mistyped id shows up as a failed expectation later.
  void editDrive(uint16_t deviceId, const std::function<void(nlohmann::json &)> &change) {
    machine.edit([&](nlohmann::json &m) {
      for (nlohmann::json &d : test_support::raidController(m)["drives"]) {
        if (d["device_id"] == deviceId) change(d);
      }
    });
  }
  size_t sent() const { return emu::requestTrace().size(); }

  // Declared before the controller, so it is built first and destroyed last; the controller has
  // its machine for its whole life.
  test_support::EmulatedMachine machine;
  test_support::TestController controller;
};

TEST_F(AdapterDevices, DiscoverOfAnExpanderPhy) {
  test_support::patchRaidController(machine, "encl_cascade.json");
  AdapterDataVki data(controller.get());
  struct Case {
    const char *what;
    uint8_t phy;
    uint8_t result;
  } cases[] = {
      {"a PHY of the expander", 0, kSmpFunctionAccepted},
      {"the PHY past the count", 16, kSmpPhyDoesNotExist},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> response(kSmpResponseRoom, 0);
    // The call succeeds for both PHYs. With numbering from 0, PHY 16 is one past the last, and the
    // response's function result reports that, so a caller has to check the status and that byte.
    ASSERT_EQ(0u, data.discoverExpanderPhy(kExpander, c.phy, response.data(), kSmpResponseRoom))
        << c.what;
    EXPECT_EQ(kSmpResponseFrame, response[0]) << c.what;
    EXPECT_EQ(kSmpDiscover, response[kSmpFunction]) << c.what;
    EXPECT_EQ(c.result, response[kSmpFunctionResult]) << c.what;
  }
  const size_t before = sent();
  EXPECT_EQ(0xFFFFFFFFu, data.discoverExpanderPhy(kExpander, 0, nullptr, kSmpResponseRoom));
  // A valid pointer with length 0 tests the length check apart from the null check above. Nothing
  // may be written to it, so it needs no initial value.
  uint8_t none[1];
  EXPECT_EQ(0xFFFFFFFFu, data.discoverExpanderPhy(kExpander, 0, none, 0));
  EXPECT_EQ(before, sent()) << "nothing sent without room for the response";
}

TEST_F(AdapterDevices, DiagnosticPagesOfAnEnclosure) {
  AdapterDataVki data(controller.get());
  std::vector<uint8_t> page(kSesConfigPageAllocation, 0);
  ASSERT_EQ(0u, data.readDiagnosticPage(kEnclosure, kSesConfigPage, kSesConfigPageAllocation,
                                        page.data()));
  EXPECT_EQ(kSesConfigPage, page[0]);
  // A request the device can't serve returns a status of its own, 0x2D, while a refusal before
  // sending gives 0xFFFFFFFF.
  EXPECT_EQ(0x2Du, data.readDiagnosticPage(8, kSesConfigPage, kSesConfigPageAllocation,
                                           page.data()))
      << "a drive answers no SES page";
  // Counted after the reads above, so that the comparison at the end covers the refused calls
  // alone.
  const size_t before = sent();
  EXPECT_EQ(0xFFFFFFFFu, data.readDiagnosticPage(kEnclosure + 4, kSesConfigPage,
                                                 kSesConfigPageAllocation, page.data()))
      << "id 256 would reach device 0";
  EXPECT_EQ(0xFFFFFFFFu, data.readDiagnosticPage(kEnclosure, kSesConfigPage,
                                                 kSesConfigPageAllocation, nullptr));
  EXPECT_EQ(before, sent());
}

TEST_F(AdapterDevices, DefectCountsOfADrive) {
  // The two counts differ, so reading the wrong list would show.
  editDrive(8, [](nlohmann::json &d) { d["defects"] = {{"primary", 12}, {"grown", 3}}; });
  editDrive(9, [](nlohmann::json &d) { d["defects"] = {{"fails", true}}; });
  AdapterDataVki data(controller.get());
  struct Case {
    const char *what;
    uint16_t drive;
    bool grown;
    bool succeeds;
    uint32_t defects;
  } cases[] = {
      {"primary list", 8, false, true, 12},
      {"grown list", 8, true, true, 3},
      {"a drive that fails the read", 9, false, false, 77},
      {"an id past the frame's byte", 8 + 256, false, false, 77},
  };
  for (const Case &c : cases) {
    // 77 matches neither count, so finding it afterwards proves that the output was left alone.
    uint32_t defects = 77;
    const size_t before = sent();
    const uint32_t status = data.readDefectCount(c.drive, c.grown, &defects);
    EXPECT_EQ(c.succeeds, status == 0) << c.what;
    EXPECT_EQ(c.defects, defects) << c.what << ": written on success only";
    // Cut to one byte, 264 would be 8, a drive that does answer: the caller would get a count of
    // 12 for a device it hadn't asked about.
    if (c.drive > 0xFF) {
      EXPECT_EQ(before, sent()) << c.what;
    }
  }
  EXPECT_EQ(0xFFFFFFFFu, data.readDefectCount(8, false, nullptr));
}

TEST_F(AdapterDevices, FirmwareDownloadCommandsOfADevice) {
  AdapterDataVki data(controller.get());
  // The length asked for equals the size of the reply buffer, so a full answer still fits.
  const scsi::Cdb inquiry = scsi::inquiry(255);
  uint8_t reply[255] = {};
  ASSERT_EQ(0u, data.deviceFirmwareCommand(kEnclosure, false, inquiry.bytes, inquiry.length,
                                           reply, sizeof reply));
  // In standard INQUIRY data the low five bits of the first byte hold the device type; the mask
  // removes the three bits above them.
  EXPECT_EQ(0x0D, reply[0] & 0x1F) << "an enclosure services device";
  // Takes a copy of the newest entry right after the call, before another request can take its
  // place at the end of the trace.
  const emu::TracedRequest asked = emu::requestTrace().back();
  EXPECT_EQ(4, asked.frameCmd);
  EXPECT_EQ(kEnclosure, asked.target);
  const size_t before = sent();
  // The low byte of 508 is 252, the same enclosure, so a shortened id would seem to work. The
  // request count below shows that the call was refused before sending.
  EXPECT_EQ(0xFFFFFFFFu, data.deviceFirmwareCommand(kEnclosure + 256, false, inquiry.bytes,
                                                    inquiry.length, reply, sizeof reply));
  EXPECT_EQ(0xFFFFFFFFu,
            data.deviceFirmwareCommand(kEnclosure, false, nullptr, 6, reply, sizeof reply));
  EXPECT_EQ(before, sent());
}

}  // namespace

}  // namespace adapter_devices_test
