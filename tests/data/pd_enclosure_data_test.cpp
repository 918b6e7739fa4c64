// The enclosure device's own data members: the REPORT PHY ERROR LOG of an expander PHY and
// SES page 0x0A, asked through the controller.
#include <gtest/gtest.h>

#include <memory>

#include "data/drive/pd_data_vki.h"
#include "tests/data/data_test_support.h"
#include "tests/data/pd_test_support.h"
#include "wire/scsi/sas_smp.h"
#include "wire/scsi/ses_pages.h"

namespace pd_enclosure_data_test {

namespace {

constexpr uint64_t kExpander = 0x500605B0000E0200ull;

struct PdEnclosureData : testing::Test {
  // The default is the enclosure's own device id; the expander tests pass another one.
  PdDataVki enclosure(uint16_t deviceId = 252) {
    return PdDataVki(controller.get(), new PdIdVki(0xFF, 0xFF, deviceId, 0xFFFF));
  }
  test_support::EmulatedMachine machine;
  test_support::TestController controller;
};

TEST_F(PdEnclosureData, PhyErrorLogOfAnExpanderPhy) {
  test_support::patchRaidController(machine, "encl_cascade.json");
  struct Case {
    const char *what;
    uint8_t phy;
    // The status tells whether the request went through, the result what the expander answered.
    // PHY 16 has status 0 and still no counters, so a caller has to look at both.
    uint32_t status;
    uint8_t result;
    uint8_t counters[16];
  } cases[] = {
      {"counted PHY", 5, 0, 0, {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 7}},
      {"quiet PHY", 6, 0, 0, {}},
      {"PHY beyond the count", 16, 0, kSmpPhyDoesNotExist, {}},
  };
  for (const Case &c : cases) {
    PdDataVki pd = enclosure(70);
    uint8_t *raw = nullptr;
    EXPECT_EQ(c.status, pd.getPhyEnclErrorCounters(kExpander, c.phy, &raw)) << c.what;
    // The buffer belongs to the caller and is freed with delete[]. It is taken over before the
    // ASSERT, so an early return does not leak it.
    std::unique_ptr<uint8_t[]> response(raw);
    ASSERT_NE(nullptr, response) << c.what;
    EXPECT_EQ(kSmpResponseFrame, response[0]) << c.what;
    EXPECT_EQ(c.result, response[kSmpFunctionResult]) << c.what;
    EXPECT_EQ(0, std::memcmp(c.counters, response.get() + kSmpErrorLogCounters, 16)) << c.what;
  }
  // A failed request still hands its response buffer over; a device without information
  // sends nothing.
  machine.addFault({{"smp", kSmpReportPhyErrorLog}, {"action", "status"}, {"status", 0x0C}});
  PdDataVki pd = enclosure(70);
  uint8_t *raw = nullptr;
  EXPECT_EQ(0x0Cu, pd.getPhyEnclErrorCounters(kExpander, 1, &raw));
  std::unique_ptr<uint8_t[]> failed(raw);
  EXPECT_NE(nullptr, failed);
  PdDataVki missing = enclosure(199);
  // The earlier buffer now belongs to failed. Clearing raw lets the check below show that no new
  // one was made, since the status 0x0C is the same in both cases.
  raw = nullptr;
  EXPECT_EQ(0x0Cu, missing.getPhyEnclErrorCounters(kExpander, 1, &raw));
  EXPECT_EQ(nullptr, raw);
}

TEST_F(PdEnclosureData, AdditionalElementStatusPage) {
  PdDataVki pd = enclosure();
  uint8_t page[kSesAdditionalPageBuffer + 1];
  // A guard byte just behind the buffer size that the call is allowed to fill.
  page[kSesAdditionalPageBuffer] = 0xA5;
  ASSERT_EQ(0u, pd.getEnclExpanderData(page, 252));
  EXPECT_EQ(kSesAdditionalStatusPage, page[0]);
  EXPECT_EQ(0xA5, page[kSesAdditionalPageBuffer]) << "255 bytes, no more";
  // page is not initialised here, so this 0 was written by the call: it clears what the shorter
  // reply leaves unfilled.
  EXPECT_EQ(0, page[kSesAdditionalPageAllocation]) << "the allocation length cut the page";
  // The first descriptor follows the 8-byte page header. In 0x16 the low digit 6 is the SAS
  // protocol, and 0x10 says that an element index is present.
  EXPECT_EQ(0x16, page[8]) << "slot 0: a SAS descriptor";
  EXPECT_EQ(0x2Du, pd.getEnclExpanderData(page, 8)) << "a drive answers no SES page";
}

}  // namespace

}  // namespace pd_enclosure_data_test
