// Connectors, PHYs, lanes, multiplexers and configuration pages.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/data/ctrl_data_support.h"
#include "wire/vki/opcodes.h"

namespace ctrl_backend_test {

namespace {

// Checks the getters for connectors, PHYs, configuration pages, multiplexers and lanes against an
// emulated controller described in JSON. Outputs are mostly preset to values such as 9, so a
// refused call that leaves its output alone can be told from one that writes. A test that has
// already read a record edits the controller or queues a fault reply and then reopens, so that the
// next read sees the change. The exchange counts show which getters share one fetched record and
// which ask again.
class CtrlBackend : public CtrlDataTest {
 protected:
  void SetUp() override { open("ctrl_plain.json"); }
};

} // namespace

TEST_F(CtrlBackend, Connectors) {
  uint8_t count = 0, location = 0;
  EXPECT_EQ(0u, data().getConnectorCount(&count));
  EXPECT_EQ(4, count);
  EXPECT_EQ(0u, data().getConnectorLocation(2, &location));
  EXPECT_EQ(2, location);
  char *name = nullptr;
  EXPECT_EQ(0u, data().getConnectorName(3, &name));
  ASSERT_NE(nullptr, name);
  EXPECT_STREQ("C3", name);
  // The name is an array made for the caller, who must release it with delete[].
  delete[] name;
  // The index equal to the count names no connector.
  name = reinterpret_cast<char *>(1);
  // The pointer holds a junk value here, so the null check proves that a refused name clears its
  // output. A refused location, below, leaves its output alone.
  EXPECT_EQ(0xFFFFFFFFu, data().getConnectorName(4, &name));
  EXPECT_EQ(nullptr, name);
  location = 9;
  EXPECT_EQ(0xFFFFFFFFu, data().getConnectorLocation(4, &location));
  EXPECT_EQ(9, location);
  VX_SAS_CONNECTORS all;
  EXPECT_EQ(0u, data().getConnectorsValue(&all));
  EXPECT_STREQ("C1", all.connector[1].name);
  // Six calls, two of them refused, cost one exchange: the record is fetched once and then held.
  EXPECT_EQ(1u, exchanges());
}

TEST_F(CtrlBackend, AConnectorCountBeyondTheRecordIsCut) {
  // A reply claiming 200 connectors with names that fill their fields.
  machine().addFault({{"port", 1}, {"opcode", "0x07030000"}, {"action", "reply"},
                      {"count", 1}, {"fill", 0x41}, {"data", "C8"}});
  uint8_t count = 0;
  EXPECT_EQ(0u, data().getConnectorCount(&count));
  // 0xC8 is 200, cut to the 8 entries the record holds; index 7 is then the last valid one and 8
  // is refused.
  EXPECT_EQ(8, count);
  char *name = nullptr;
  EXPECT_EQ(0u, data().getConnectorName(7, &name));
  ASSERT_NE(nullptr, name);
  // The fill leaves no zero byte in the name, so the getter must stop at the field's 16 characters
  // and end the text itself.
  EXPECT_STREQ("AAAAAAAAAAAAAAAA", name);
  delete[] name;
  EXPECT_EQ(0xFFFFFFFFu, data().getConnectorName(8, &name));
}

TEST_F(CtrlBackend, PhyEntries) {
  uint32_t count = 0, port = 9, valid = 9, speed = 9;
  uint64_t address = 0;
  uint8_t connector = 9;
  EXPECT_EQ(0u, data().getPhyCount(&count));
  EXPECT_EQ(16u, count);
  EXPECT_EQ(0u, data().getPhySASAddress(2, &address));
  EXPECT_EQ(0x500605B00A1B2C42u, address);
  EXPECT_EQ(0u, data().getSASPortNumber(9, &port));
  EXPECT_EQ(9u, port);
  EXPECT_EQ(0u, data().getSASPortNumberValid(1, &valid));
  EXPECT_EQ(1u, valid);
  EXPECT_EQ(0u, data().getLinkSpeed(1, &speed));
  EXPECT_EQ(8u, speed);
  EXPECT_EQ(0u, data().getConnectorIndex(13, &connector));
  EXPECT_EQ(3, connector);
  EXPECT_EQ(1u, exchanges());
  // Numbers outside the record's 24 entries.
  for (int32_t phy : {-1, -24, 24, 1000}) {
    // Set again on each pass, so that 7 afterwards shows a refused number wrote nothing.
    address = 7;
    EXPECT_EQ(0xFFFFFFFFu, data().getPhySASAddress(phy, &address)) << phy;
    EXPECT_EQ(7u, address);
  }
  // An entry past the count but inside the record reads as the firmware left it.
  EXPECT_EQ(0u, data().getPhySASAddress(20, &address));
  // The bound is the record's 24 entries, not the count of 16, so PHY 20 succeeds. A caller who
  // wants real PHYs must compare with the count first.
  EXPECT_EQ(0u, address);
  EXPECT_EQ(0u, data().getPhyConnection());
}

TEST_F(CtrlBackend, PhyPagesInBothForms) {
  uint8_t page[28] = {};
  EXPECT_EQ(0u, data().getConfigPageInfo(9, page));
  uint32_t invalid = 0, reset = 0;
  std::memcpy(&invalid, page + 12, 4);
  std::memcpy(&reset, page + 24, 4);
  // The emulated counters of PHY 9: 9, 18, 27, 36 (the MPI 1 form asked for address 1 of the
  // upper group).
  EXPECT_EQ(9u, invalid);
  // The four counters sit at bytes 12, 16, 20 and 24 and hold the PHY number times 1 to 4, so the
  // last is 9 * 4 = 36.
  EXPECT_EQ(36u, reset);
  // Cleared so that the second form cannot pass on bytes left by the first.
  std::memset(page, 0, sizeof page);
  EXPECT_EQ(0u, data().getConfigPageInfoMPI2(9, page));
  std::memcpy(&invalid, page + 12, 4);
  EXPECT_EQ(9u, invalid);
  EXPECT_EQ(0u, data().getConfigPageInfo(3, page));
  std::memcpy(&invalid, page + 12, 4);
  EXPECT_EQ(3u, invalid);
  // A PHY number not below the count.
  EXPECT_EQ(0xFFFFFFFFu, data().getConfigPageInfo(16, page));
  // PHY 0 is valid, so the null buffer alone causes this refusal.
  EXPECT_EQ(0xFFFFFFFFu, data().getConfigPageInfo(0, nullptr));
}

TEST_F(CtrlBackend, AnyConfigurationPage) {
  uint32_t header = 0;
  EXPECT_EQ(0u, data().getConfigPageHeader(15, 19, 1, 2, &header));
  // The header's second byte is the page length in 4-byte words: 7 * 4 = 28, the size the whole
  // page reports below.
  EXPECT_EQ(7u, (header >> 8) & 0xFF);
  uint8_t *page = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(0u, data().getConfigPageGeneric(15, 19, 1, 2, 0, &page, &size));
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(28u, size);
  uint32_t disparity = 0;
  std::memcpy(&disparity, page + 16, 4);
  EXPECT_EQ(4u, disparity);
  // The page is allocated by the getter and owned by the caller.
  delete[] page;
  // A page the controller does not have.
  EXPECT_EQ(0xFFFFFFFFu, data().getConfigPageGeneric(1, 0, 8, 0, 0, &page, &size));
}

// A code must match exactly: 3, which has the bits of both 1 and 2, gives N/A. The function is
// static, so no controller is opened.
TEST(CtrlLinkSpeed, Texts) {
  const struct {
    uint8_t code;
    const char *text;
  } cases[] = {{0, "No limit"}, {1, "1.5 Gbps"}, {2, "3.0 Gbps"}, {3, "N/A"},
               {4, "6.0 Gbps"}, {8, "12.0 Gbps"}, {16, "N/A"}, {255, "N/A"}};
  for (const auto &c : cases) EXPECT_STREQ(c.text, AdapterDataVki::GetSASPhyLinkSpeed(c.code));
}

TEST_F(CtrlBackend, Multiplexers) {
  uint8_t count = 0, mode = 0;
  EXPECT_EQ(0u, data().getMuxCount(&count));
  EXPECT_EQ(2, count);
  // The output comes first and the index second, the reverse of the connector and PHY getters.
  EXPECT_EQ(0u, data().getMuxMode(&mode, 1));
  EXPECT_EQ(2, mode);
  mode = 9;
  EXPECT_EQ(0xFFFFFFFFu, data().getMuxMode(&mode, 2));
  EXPECT_EQ(9, mode);
  // No multiplexers.
  editController([](nlohmann::json &c) { c["mux"] = nlohmann::json::array(); });
  reopen();
  EXPECT_EQ(0xFFFFFFFFu, data().getMuxMode(&mode, 0));
  // A count beyond the record's four modes.
  machine().addFault({{"port", 1}, {"opcode", "0x07020100"}, {"action", "reply"},
                      {"count", 1}, {"data", "FF01020304"}});
  reopen();
  EXPECT_EQ(0u, data().getMuxCount(&count));
  // 0xFF claims 255 multiplexers and is cut to 4, which makes index 4 the first one refused.
  EXPECT_EQ(4, count);
  EXPECT_EQ(0xFFFFFFFFu, data().getMuxMode(&mode, 4));
}

TEST_F(CtrlBackend, AMultiplexerModeIsHeldUntilTheUpdateEnds) {
  editController([](nlohmann::json &c) { c["mux"] = {1, 0}; });
  reopen();
  // Refused: beyond the count, no mode, a multiplexer that cannot be set.
  const struct {
    uint8_t mode;
    uint8_t index;
  } refused[] = {{3, 2}, {0, 0}, {4, 0}, {3, 1}};
  // With modes {1, 0} there are two multiplexers: index 2 is past the end, modes 0 and 4 are not
  // accepted, and multiplexer 1, whose mode is 0, refuses even mode 3.
  for (const auto &r : refused) {
    EXPECT_EQ(0xFFFFFFFFu, data().setMuxMode(r.mode, r.index)) << int(r.mode) << " " << int(r.index);
  }
  EXPECT_EQ(0u, data().setMuxMode(3, 0));
  EXPECT_EQ(1, machine().state()["ports"][0]["controller"]["mux"][0]) << "held, not written";
  // setMuxMode changes only the held record; this call sends it, so without it the change never
  // reaches the controller.
  EXPECT_EQ(0u, data().endMuxInfoUpdate());
  EXPECT_EQ((nlohmann::json{3, 0}), machine().state()["ports"][0]["controller"]["mux"]);
}

TEST_F(CtrlBackend, Lanes) {
  editController([](nlohmann::json &c) {
    c["lanes"] = {{{"connector_index", 1}, {"flags", 0x8000 | (3 << 9)}},
                  {{"connector_index", 2}, {"flags", 0}}};
  });
  VX_PCIE_LANE_CONNECTION entry = {};
  EXPECT_EQ(0u, data().getLaneConnectionInfo(&entry, 0));
  EXPECT_EQ(1, entry.lane_connector_index);
  EXPECT_EQ(0x8000u | (3u << 9), entry.lane_flags);
  // A lane past the count copies nothing and answers 0.
  std::memset(&entry, 0x5A, sizeof entry);
  // Status 0 does not prove that the entry was filled; callers must check the index against the
  // count.
  EXPECT_EQ(0u, data().getLaneConnectionInfo(&entry, 2));
  EXPECT_EQ(0x5A, entry.lane_connector_index);
  EXPECT_EQ(2u, exchanges()); // read afresh each time
  std::unique_ptr<VX_PCIE_LANE_CONNECTIONS> lanes(new VX_PCIE_LANE_CONNECTIONS());
  EXPECT_EQ(0u, data().getAllLaneConnectionInfo(lanes.get()));
  EXPECT_EQ(2u, lanes->count);
}

TEST_F(CtrlBackend, ExpanderPhyCountWhenTheExpanderDoesNotAnswer) {
  uint8_t count = 9;
  EXPECT_NE(0u, data().GetExpanderNumPhy(0x500605B00A1B2C40ull, &count));
  // On this failure the output is cleared to 0, not left at 9.
  EXPECT_EQ(0, count);
}

}  // namespace ctrl_backend_test
