/*
 * Checks PdDataVki, the reader of one physical drive's data, against an emulated machine whose
 * drives are described in JSON. The fixture tests shape a drive by editing that JSON or adding a
 * fault, build a PdDataVki for it, and compare the getters' status, output and number of
 * exchanges. The getters share one held drive information record, so the exchange count tells a
 * fresh request from a reuse. Output variables start at odd values to show whether a failing call
 * wrote to them. The text trims and the size conversion are static and run without a machine.
 */
#include "data/drive/pd_data_vki.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/system.h"
#include "tests/data/data_test_support.h"

namespace pd_data_test {

using test_support::EmulatedMachine;
using test_support::exchanges;
using test_support::raidController;
using test_support::TestController;

namespace {

struct PdDataTest : testing::Test {
  EmulatedMachine machine{"default_machine.json"};
  TestController controller;
  PdDataVki drive(uint16_t deviceId) {
    // The parts filled with ones leave the device id as the only given part of the identity.
    return PdDataVki(controller.get(), new PdIdVki(0xFF, 0xFF, deviceId, 0xFFFF));
  }
};

TEST_F(PdDataTest, DriveInformationIsFetchedOnce) {
  PdDataVki pd(controller.get(), new PdIdVki(1, 2, 11, 252));
  uint16_t state = 0, enclosure = 0;
  uint64_t coerced = 0;
  ASSERT_EQ(0u, pd.getFwState(&state));
  ASSERT_EQ(0u, pd.getEnclDeviceId(&enclosure));
  ASSERT_EQ(0u, pd.getCoercedSize(&coerced));
  // The first getter fetched the record and the other two read from it, hence one exchange for
  // three calls.
  EXPECT_EQ(1u, exchanges());
  EXPECT_EQ(0x18, state);
  EXPECT_EQ(252, enclosure);
  EXPECT_GT(coerced, 0u);
  uint32_t ref = 0;
  ASSERT_EQ(0u, pd.getVxPdRef(&ref));
  EXPECT_EQ(0x0001000Bu, ref); // sequence number 1, device id 11
  uint8_t interface = 0, medium = 0;
  pd.getDeviceInterface(&interface);
  pd.getPhyDeviceType(&medium);
  EXPECT_EQ(VX_PD_INTERFACE_SATA, interface);
  EXPECT_EQ(1, medium);
  char vendor[9];
  // The fill shows that the getter writes its own terminator: eight characters, padded with
  // spaces, then the zero in the ninth byte.
  std::memset(vendor, 'x', sizeof vendor);
  ASSERT_EQ(0u, pd.getPDVendorName(vendor));
  EXPECT_STREQ("ATA     ", vendor);
  const uint64_t *sas = nullptr;
  ASSERT_EQ(0u, pd.getPathInfoSasAddr(&sas));
  EXPECT_NE(0u, sas[0]);
  EXPECT_EQ(0u, sas[1]); // one path
  EXPECT_EQ(1u, exchanges());
}

TEST_F(PdDataTest, FailedFetchKeepsNothingAndIsAskedAgain) {
  // With count 1 the fault is used up by the first request, so the second one reaches the drive.
  machine.addFault({{"port", 1}, {"opcode", "0x02020000"}, {"action", "status"}, {"status", 45}, {"count", 1}});
  PdDataVki pd = drive(8);
  uint16_t state = 0x1234;
  EXPECT_EQ(45u, pd.getFwState(&state));
  EXPECT_EQ(0x1234, state);
  // A failed fetch must leave no record behind. A held one would be taken as the answer by the
  // next getter, and the drive would not be asked again.
  EXPECT_EQ(nullptr, pd.heldPdInfo());
  EXPECT_EQ(0u, pd.getFwState(&state));
  EXPECT_EQ(0x18, state);
  EXPECT_EQ(2u, exchanges());
}

TEST_F(PdDataTest, GettersOfADriveThatDoesNotExist) {
  PdDataVki pd = drive(99);
  uint8_t slot = 7;
  uint64_t size = 7;
  EXPECT_EQ(12u, pd.getSlotNumber(&slot));
  EXPECT_EQ(12u, pd.getRawSize(&size));
  EXPECT_EQ(7, slot);
  EXPECT_EQ(7u, size);
  VX_PD_INFO copy;
  // The caller's record must stay as it was on failure, so the fill has to survive the call.
  std::memset(&copy, 0xAB, sizeof copy);
  EXPECT_EQ(12u, pd.getPDInfo(&copy));
  EXPECT_EQ(0xAB, reinterpret_cast<uint8_t *>(&copy)[0]);
  // Missing is an answer: the run's last error stays clear.
  setLastError(0x12345);
  uint8_t missing = 0;
  EXPECT_EQ(0u, pd.isPdMissing(&missing));
  EXPECT_EQ(1, missing);
  // The error was set to 0x12345 just before, so 0 shows that the call itself clears it.
  EXPECT_EQ(0u, getLastError());
  PdDataVki present = drive(8);
  EXPECT_EQ(0u, present.isPdMissing(&missing));
  EXPECT_EQ(0, missing);
}

TEST_F(PdDataTest, BlockSizes) {
  // Index 6 is device id 14: the drives edited here start at id 8, so the index is the id less 8.
  machine.edit([](nlohmann::json &m) { raidController(m)["drives"][6]["reported_block_size"] = 0; });
  uint16_t size = 0, emulated = 9;
  PdDataVki zero = drive(14);
  ASSERT_EQ(0u, zero.getBlockSize(&size));
  EXPECT_EQ(512, size) << "block size 0 is read as 512";
  ASSERT_EQ(0u, zero.getEmulatedBlockSize(&emulated));
  // The value is an exponent, not a size: 512 shifted left by 3 gives 4096-byte physical blocks.
  EXPECT_EQ(3, emulated);
  PdDataVki native = drive(15);
  ASSERT_EQ(0u, native.getBlockSize(&size));
  EXPECT_EQ(4096, size);
}

TEST_F(PdDataTest, EnclosureDeviceDescribesItself) {
  // 252 is the id of the enclosure itself, so it reports its own id as its enclosure. 0x0D is the
  // SCSI device type of enclosure services.
  PdDataVki encl = drive(252);
  uint16_t enclosure = 0;
  uint8_t type = 0;
  ASSERT_EQ(0u, encl.getEnclDeviceId(&enclosure));
  ASSERT_EQ(0u, encl.getDeviceType(&type));
  EXPECT_EQ(252, enclosure);
  EXPECT_EQ(0x0D, type);
}

TEST_F(PdDataTest, ForeignStateAndSequenceFlag) {
  PdDataVki pd = drive(8);
  uint16_t state = 0;
  ASSERT_EQ(0u, pd.getFrnFwState(&state));
  // 0xFFFF stands until a foreign state is set. State and flag live in the object, which is why no
  // exchange is counted.
  EXPECT_EQ(0xFFFF, state);
  pd.setFrnFwState(0x18);
  ASSERT_EQ(0u, pd.getFrnFwState(&state));
  EXPECT_EQ(0x18, state);
  EXPECT_EQ(0, pd.isSeqNumZero());
  pd.markSeqNumZero();
  EXPECT_EQ(1, pd.isSeqNumZero());
  EXPECT_EQ(0u, exchanges()) << "no request";
}

// Without a record to fill nothing is asked of the drive beyond its information.
TEST_F(PdDataTest, ReadsWithoutRecordRefuse) {
  PdDataVki pd = drive(8);
  EXPECT_EQ(0xFFFFFFFFu, pd.getDiskCacheInfo(nullptr));
  EXPECT_EQ(0xFFFFFFFFu, pd.getDpmHistDataSum(nullptr));
  EXPECT_EQ(0xFFFFFFFFu, pd.getDrvErrCounters(nullptr));
  EXPECT_LE(exchanges(), 1u);
}

// The extended record of type 2 is 400 bytes, of any other type 40: no byte beyond is written.
TEST_F(PdDataTest, DpmRecordsTakeTheirSize) {
  PdDataVki pd = drive(8);
  uint8_t record[512];
  std::memset(record, 0x11, sizeof record);
  EXPECT_EQ(0u, pd.getDpmDataEx(2, record));
  EXPECT_EQ(0xA5, record[399]);
  EXPECT_EQ(0x11, record[400]);
  // The fill is renewed before each read. Otherwise bytes left by the 400-byte record would hide
  // where the 40-byte one ends.
  std::memset(record, 0x11, sizeof record);
  EXPECT_EQ(0u, pd.getDpmDataEx(0, record));
  EXPECT_EQ(0xA5, record[39]);
  EXPECT_EQ(0x11, record[40]);
  std::memset(record, 0x11, sizeof record);
  EXPECT_EQ(0u, pd.getDpmHistDataSum(record));
  EXPECT_EQ(3, record[0]);
  EXPECT_EQ(0xA5, record[151]);
  EXPECT_EQ(0x11, record[152]);
  // The caching page's write-cache bit, as the drive's write cache stands.
  uint8_t cache = 7;
  EXPECT_EQ(0u, pd.getDiskCacheInfo(&cache));
  EXPECT_EQ(0, cache);
  machine.edit([](nlohmann::json &m) { raidController(m)["drives"][0]["write_cache"] = true; });
  // A new object is built after the edit, so nothing that pd already holds can supply the answer.
  PdDataVki cached = drive(8);
  EXPECT_EQ(0u, cached.getDiskCacheInfo(&cache));
  EXPECT_EQ(1, cache);
}

// Counter kinds other than the drive's (1) and its slot's (2) send nothing; the SMART read of
// another drive kind neither.
TEST_F(PdDataTest, CounterResetOfAnotherKindSendsNothing) {
  PdDataVki pd = drive(8);
  uint8_t data[512] = {0};
  const uint32_t before = exchanges();
  EXPECT_EQ(0u, pd.resetPdErrStats(3));
  EXPECT_EQ(0u, pd.PdSmartInfo(data, sizeof data, 5));
  EXPECT_LE(exchanges() - before, 1u) << "at most the drive information";
}

// rtrim leaves the first character alone even if it is blank, so three spaces become one, while
// ltrim and trim give an empty text.
TEST(PdDataTrim, Texts) {
  struct Case {
    const char *text, *ltrimmed, *rtrimmed, *trimmed;
  } cases[] = {
      {"", "", "", ""},
      {"   ", "", " ", ""},
      {" a b ", "a b ", " a b", "a b"},
      {"\tx\n", "x\n", "\tx", "x"},
      {"abc", "abc", "abc", "abc"},
  };
  for (const Case &c : cases) {
    // Each trim gets its own writable copy, so that one cannot change the input of the next.
    char l[16], r[16], t[16];
    std::strcpy(l, c.text);
    std::strcpy(r, c.text);
    std::strcpy(t, c.text);
    EXPECT_STREQ(c.ltrimmed, PdDataVki::ltrim(l)) << '"' << c.text << '"';
    EXPECT_STREQ(c.rtrimmed, PdDataVki::rtrim(r)) << '"' << c.text << '"';
    EXPECT_STREQ(c.trimmed, PdDataVki::trim(t)) << '"' << c.text << '"';
  }
  EXPECT_EQ(nullptr, PdDataVki::trim(nullptr));
}

TEST(PdDataSize, SizeAndUnit) {
  double value = 0;
  uint16_t unit = 0;
  ASSERT_EQ(0u, PdDataVki::getSizeAndUnit(4000000, &value, &unit));
  // The size is in KB: 4000000 / 1024 / 1024 = 3.8147, cut to three decimals and not rounded,
  // which would give 3.815.
  EXPECT_DOUBLE_EQ(3.814, value);
  // The unit is two characters packed into 16 bits without a terminator, so it is compared as
  // bytes.
  EXPECT_EQ(0, std::memcmp(&unit, "GB", 2));
}

TEST(PdDataWithoutId, FetchFailsWithoutRequest) {
  PdDataVki pd(nullptr, nullptr);
  uint16_t state = 5;
  EXPECT_EQ(0xFFFFFFFFu, pd.getFwState(&state));
  EXPECT_EQ(5, state);
}

} // namespace

namespace {

// The SCT exchanges of a SATA drive: the vendor identify, and the block query whose table
// index comes from the caller's record.
TEST_F(PdDataTest, SctQueriesOfASataDrive) {
  uint8_t identify[512] = {0};
  EXPECT_EQ(0u, drive(11).DiagIdentify(identify));
  EXPECT_EQ(0x5A, identify[2]);
  EXPECT_EQ(1u, drive(8).DiagIdentify(identify)) << "a SAS drive answers no SCT command";

  uint8_t record[22] = {0};
  record[16] = 0x34;
  uint16_t result = 0;
  EXPECT_EQ(0u, drive(11).GetBlockInfo(0, record, &result));
  EXPECT_EQ(0xA000, result) << "reply byte 3 is 0";

  machine.edit([](nlohmann::json &m) {
    auto &d = raidController(m)["drives"][3];
    d["sct_block"] = {{"byte2", 2}, {"byte3", 6}};
    // The table's words count up from this base, so word 24 is 0x118 and word 255 is 0x1FF.
    d["sct_block_base"] = 0x100;
  });
  record[8] = 3;  // index (3 x 8) | 0 = 24: the word 0x118
  result = 0;
  EXPECT_EQ(0u, drive(11).GetBlockInfo(0, record, &result));
  EXPECT_EQ(0xA001, result);
  // The word found goes back into the caller's record, low byte first: 0x118 becomes 0x18, 0x01.
  EXPECT_EQ(0x18, record[16]);
  EXPECT_EQ(0x01, record[17]);

  // The highest index the record can give (255) reads inside the table: word 0x1FF.
  std::memset(record, 0xFF, sizeof record);
  result = 0;
  EXPECT_EQ(0u, drive(11).GetBlockInfo(0, record, &result));
  EXPECT_EQ(0xA001, result);
  EXPECT_EQ(0xFF, record[16]);
  // This byte is the telling one: the fill left both at 0xFF, so 0x01 proves that the table word
  // was stored.
  EXPECT_EQ(0x01, record[17]);
}

}  // namespace

}  // namespace pd_data_test
