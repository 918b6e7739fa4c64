// The records read afresh for the battery, link, lane and clock processors: a failed read hands
// back the firmware's status and a zeroed copy (never what the caller's buffer held before),
// and a list read with no room sends nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/data/ctrl_data_support.h"
#include "wire/vki/opcodes.h"

namespace ctrl_fresh_reads_test {

namespace {

// These tests make the firmware refuse a command, call the matching read on the adapter data and
// look at both the returned status and what is left in the caller's memory. The whole-record and
// list reads share one table and one loop, with a lambda in each row fitting the member's own
// pointer type to a plain byte buffer. Separate tests cover calls turned down before a command
// goes out, and a single-word read, which on failure leaves the caller's value alone instead of
// clearing it.
class CtrlFreshReads : public CtrlDataTest {
 protected:
  void SetUp() override { open("ctrl_plain.json"); }
};

constexpr uint32_t kRefused = 0x0C;

// A read into a buffer of `size` bytes: the member's status.
struct ReadCase {
  const char *name;
  uint32_t opcode;
  uint32_t size;
  std::function<uint32_t(AdapterData &, uint8_t *)> read;
};

}  // namespace

TEST_F(CtrlFreshReads, AFailedReadLeavesAZeroedCopyAndItsStatus) {
  // The size in each row is both the length of the buffer and the extent expected to be cleared.
  // The two list reads take their length as an argument, so the number inside their lambda must
  // equal the one in the row.
  const std::vector<ReadCase> cases = {
      {"readPhyConnections", VX_DCMD_SAS_CONFIG_GET_PHY_CONNECTIONS, sizeof(VX_SAS_PHY_CONNECTIONS),
       [](AdapterData &d, uint8_t *b) {
         return d.readPhyConnections(reinterpret_cast<VX_SAS_PHY_CONNECTIONS *>(b));
       }},
      {"readPcieLinkConfigHead", VX_DCMD_PCIE_LINK_CONFIG_GET, sizeof(VX_PCIE_LINK_CONFIG),
       [](AdapterData &d, uint8_t *b) {
         return d.readPcieLinkConfigHead(reinterpret_cast<VX_PCIE_LINK_CONFIG *>(b));
       }},
      {"readPcieLinkConfig", VX_DCMD_PCIE_LINK_CONFIG_GET, 112,
       [](AdapterData &d, uint8_t *b) { return d.readPcieLinkConfig(b, 112); }},
      {"readBbuModeHead", VX_DCMD_BBU_MODES_GET, sizeof(VX_BBU_MODES),
       [](AdapterData &d, uint8_t *b) {
         return d.readBbuModeHead(reinterpret_cast<VX_BBU_MODES *>(b));
       }},
      {"readBbuModeList", VX_DCMD_BBU_MODES_GET, 40,
       [](AdapterData &d, uint8_t *b) { return d.readBbuModeList(b, 40); }},
      {"readBbuModeData", VX_DCMD_BBU_MODE_DATA_GET, sizeof(VX_BBU_MODE_DATA),
       [](AdapterData &d, uint8_t *b) {
         return d.readBbuModeData(2, reinterpret_cast<VX_BBU_MODE_DATA *>(b));
       }},
      {"readGasGaugeTable", VX_DCMD_CTRL_GG_EEPROM_GET, sizeof(VX_GG_EEPROM_PRIVATE_TABLE),
       [](AdapterData &d, uint8_t *b) {
         return d.readGasGaugeTable(reinterpret_cast<VX_GG_EEPROM_PRIVATE_TABLE *>(b));
       }},
      {"readCtrlSeconds", VX_DCMD_CTRL_TIME_SECS_GET, sizeof(uint32_t),
       [](AdapterData &d, uint8_t *b) {
         return d.readCtrlSeconds(reinterpret_cast<uint32_t *>(b));
       }},
  };
  for (const ReadCase &c : cases) {
    reopen();
    failOpcode(c.opcode, kRefused, 1);
    // The fill is not zero, so a read that returned the status without clearing would leave 0xAB
    // bytes for the comparison below to find.
    std::vector<uint8_t> buffer(c.size, 0xAB);
    EXPECT_EQ(kRefused, c.read(iface(), buffer.data())) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(c.size, 0), buffer) << c.name << ": a stale copy";
  }
}

TEST_F(CtrlFreshReads, AListReadWithNoRoomSendsNothing) {
  uint8_t list[16] = {};
  // Starts the count afresh, so that the zero at the end speaks for these four calls only. Each
  // member gets a null buffer with a good size and a good buffer with size zero, so each condition
  // must be refused by itself.
  resetExchanges();
  EXPECT_EQ(kStatusFailure, iface().readBbuModeList(nullptr, 16));
  EXPECT_EQ(kStatusFailure, iface().readBbuModeList(list, 0));
  EXPECT_EQ(kStatusFailure, iface().readPcieLinkConfig(nullptr, 16));
  EXPECT_EQ(kStatusFailure, iface().readPcieLinkConfig(list, 0));
  EXPECT_EQ(0u, exchanges());
}

TEST_F(CtrlFreshReads, AFailedGasGaugeReadLeavesTheWord) {
  failOpcode(VX_DCMD_CTRL_GG_EEPROM_GET, kRefused, 1);
  // 0x5A5A is neither zero nor the status, so a word that was cleared or overwritten would show.
  uint16_t word = 0x5A5A;
  EXPECT_EQ(kRefused, iface().readGasGaugeWord(0x10, 2, &word));
  EXPECT_EQ(0x5A5A, word);
}

}  // namespace ctrl_fresh_reads_test
