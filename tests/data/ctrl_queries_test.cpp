// Direct controller queries: one request per call, their records and the two-step lists.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "emu/request_trace.h"
#include "tests/data/ctrl_data_support.h"
#include "wire/vki/opcodes.h"

namespace ctrl_queries_test {

namespace {

class CtrlQueries : public CtrlDataTest {
 protected:
  void SetUp() override { open("ctrl_plain.json"); }

  void reply(const char *opcode, const std::string &data) {
    machine().addFault(
        {{"port", 1}, {"opcode", opcode}, {"action", "reply"}, {"count", 1}, {"data", data}});
  }
};

} // namespace

TEST_F(CtrlQueries, Alarm) {
  uint8_t state = 9;
  EXPECT_EQ(0u, data().getalarmState(&state));
  EXPECT_EQ(1, state);
  // No alarm fitted: state 3 with success.
  open("ctrl_no_battery.json");
  state = 9;
  EXPECT_EQ(0u, data().getalarmState(&state));
  EXPECT_EQ(3, state);
  // A reply outside the states answers success and leaves the value as it was.
  editController([](nlohmann::json &c) { c["alarm"] = 5; });
  state = 9;
  EXPECT_EQ(0u, data().getalarmState(&state));
  EXPECT_EQ(9, state);
}

TEST_F(CtrlQueries, EventLogInformation) {
  VX_EVT_LOG_INFO *first = nullptr, *second = nullptr;
  EXPECT_EQ(0u, data().getEventLogInfo(&first));
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(5241u, first->newestSeqNum);
  EXPECT_EQ(5199u, first->bootSeqNum);
  editController([](nlohmann::json &c) { c["event_log"]["newest"] = 5300; });
  EXPECT_EQ(0u, data().getEventLogInfo(&second));
  EXPECT_EQ(first, second);
  EXPECT_EQ(5300u, second->newestSeqNum);
  EXPECT_EQ(2u, exchanges());
  failOpcode(VX_DCMD_CTRL_EVENT_GET_INFO, 0x0C, 1);
  VX_EVT_LOG_INFO *third = nullptr;
  EXPECT_EQ(0x0Cu, data().getEventLogInfo(&third));
  EXPECT_EQ(nullptr, third);
}

TEST_F(CtrlQueries, ScrubPatternsInTwoSteps) {
  VX_MEM_SCRUB_PATTERNS *patterns = nullptr;
  EXPECT_EQ(0u, data().getMemScrubPatterns(&patterns));
  ASSERT_NE(nullptr, patterns);
  EXPECT_EQ(3u, patterns->count);
  // The third pattern arrived, so the second request had room for 8 + 3 x 64 bytes.
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(patterns);
  EXPECT_STREQ("checkerboard", reinterpret_cast<const char *>(bytes + 8 + 2 * 64));
  delete[] bytes;
  EXPECT_EQ(2u, exchanges());
  // No patterns: the first reply alone.
  editController([](nlohmann::json &c) { c["scrub_patterns"] = nlohmann::json::array(); });
  resetExchanges();
  EXPECT_EQ(0u, data().getMemScrubPatterns(&patterns));
  EXPECT_EQ(0u, patterns->count);
  delete[] reinterpret_cast<uint8_t *>(patterns);
  EXPECT_EQ(1u, exchanges());
  // A count beyond any controller's is cut before the list is sized.
  reply("0x01120400", "48000000FFFFFFFF");
  reply("0x01120400", "48000000FFFFFFFF");
  EXPECT_EQ(0u, data().getMemScrubPatterns(&patterns));
  EXPECT_EQ(64u, patterns->count);
  delete[] reinterpret_cast<uint8_t *>(patterns);
}

TEST_F(CtrlQueries, SsdCacheTargetIdsInTwoSteps) {
  // The first reply tells 2 ids; the second, 32 bytes long, carries them and a last byte.
  reply("0x03100200", "0D0000000200000000000000");
  std::string second(64, '0');
  second.replace(0, 2, "0D");
  second.replace(8, 2, "02");
  second.replace(22, 4, "0507");
  second.replace(62, 2, "AB");
  reply("0x03100200", second);
  uint8_t *list = nullptr;
  EXPECT_EQ(0u, data().getSscdTargetIds(&list, 4));
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(5, list[11]);
  EXPECT_EQ(7, list[12]);
  EXPECT_EQ(0xAB, list[31]);
  delete[] list;
  // No ids: the first reply alone.
  reply("0x03100200", "0B000000000000000000000000000000");
  EXPECT_EQ(0u, data().getSscdTargetIds(&list, 4));
  delete[] list;
  // An id count beyond its list is cut to what the list holds.
  reply("0x03100200", "00000000FFFFFFFF");
  reply("0x03100200", "00000000FFFFFFFF");
  EXPECT_EQ(0u, data().getSscdTargetIds(&list, 4));
  uint32_t count = 0;
  std::memcpy(&count, list + 4, 4);
  EXPECT_EQ(16u * 256 - 11, count);
  delete[] list;
}

TEST_F(CtrlQueries, SmallRecords) {
  uint8_t v = 9, w = 9;
  uint16_t first = 0, second = 0;
  EXPECT_EQ(0u, data().getAutoPDCache(&v));
  EXPECT_EQ(2, v);
  VX_AUTO_CONFIG_PARAMS params;
  std::memset(&params, 0x5A, sizeof params);
  EXPECT_EQ(0u, data().getAutoConfigParam(&params, 0, 0));
  EXPECT_EQ(2, params.auto_pd_cache);
  // The other selector asks what the controller supports, which this one does not name.
  std::memset(&params, 0x5A, sizeof params);
  EXPECT_EQ(0u, data().getAutoConfigParam(&params, 1, 0));
  EXPECT_EQ(0, params.auto_pd_cache);
  EXPECT_EQ(0, params.auto_cfg_options);
  EXPECT_EQ(0u, data().getControllerHA(&v));
  EXPECT_EQ(0, v);
  VX_DPM_CONFIG dpm = {};
  EXPECT_EQ(0u, data().getDPMCfg(&v, &dpm));
  EXPECT_EQ(1, v);
  EXPECT_EQ(1, dpm.state);
  EXPECT_EQ(0u, data().getDPMCfg(&v, nullptr));
  EXPECT_EQ(0u, data().getOOBInfo(&v, &first, &second, 0));
  EXPECT_EQ(1, v);
  EXPECT_EQ(7, first);
  EXPECT_EQ(9, second);
  EXPECT_EQ(0u, data().getSnapDumpInfo(&v, &w));
  EXPECT_EQ(2, v);
  EXPECT_EQ(15, w);
  VX_PERSONALITY_INFO personality = {};
  EXPECT_EQ(0u, data().getPersonality(&personality));
  EXPECT_EQ(9, personality.personalities);
  std::string text;
  EXPECT_EQ(0u, data().getKeyID(&text, 0));
  EXPECT_EQ("KeyId-0001", text);
  EXPECT_EQ(0u, data().getSuggestedSecurityKey(&text));
  EXPECT_EQ("Suggested#Key1", text);
  // The data object holds nothing; the controller answers the repeated drive-power record from
  // its first answer.
  EXPECT_EQ(10u, exchanges());
}

TEST_F(CtrlQueries, HighAvailabilityOnFailure) {
  failOpcode(VX_DCMD_CTRL_HA_GET, 0x0C);
  uint8_t mode = 9;
  EXPECT_EQ(0x0Cu, data().getControllerHA(&mode));
  EXPECT_EQ(0, mode);
}

TEST_F(CtrlQueries, AKeyIdIsReadWithinItsReply) {
  editController([](nlohmann::json &c) { c["key_id"] = std::string(300, 'K'); });
  std::string text;
  EXPECT_EQ(0u, data().getKeyID(&text, 1));
  EXPECT_EQ(std::string(255, 'K'), text);
}

TEST_F(CtrlQueries, PreservedCacheMaps) {
  editController([](nlohmann::json &c) { c["preserved_cache"] = {3, 63, 200}; });
  uint8_t plain[8] = {}, extended[32] = {};
  EXPECT_EQ(0u, data().getPreservedCacheVDBits(plain));
  EXPECT_EQ(0u, data().getPreservedCacheVDBitsExt(extended));
  EXPECT_EQ(0x08, plain[0]);
  EXPECT_EQ(0x80, plain[7]);
  EXPECT_EQ(0x08, extended[0]);
  EXPECT_EQ(0x01, extended[25]);
}

TEST_F(CtrlQueries, TheFullInformationIntoTheCallersCopy) {
  std::unique_ptr<VX_CTRL_INFO> info(new VX_CTRL_INFO());
  std::memset(info.get(), 0x5A, sizeof *info);
  failOpcode(VX_DCMD_CTRL_GET_INFO, 0x0C, 1);
  EXPECT_EQ(0x0Cu, data().getControllerInfo(info.get()));
  EXPECT_EQ(0, info->max_lds); // zeroed before the request
  EXPECT_EQ(0u, data().getControllerInfo(info.get()));
  EXPECT_EQ(64, info->max_lds);
}

TEST_F(CtrlQueries, ConfiguredSsdCacheSize) {
  uint64_t size = 7;
  EXPECT_EQ(0u, data().getCurrentConfigSSCSize(&size));
  EXPECT_EQ(0u, size);
  failOpcode(0x04010000, 0x0C, 1);
  size = 7;
  EXPECT_EQ(0x0Cu, data().getCurrentConfigSSCSize(&size));
  EXPECT_EQ(0u, size);
}

TEST_F(CtrlQueries, AllowedOperationsWord) {
  EXPECT_EQ(0u, data().getConfigAllowedOps());
  EXPECT_EQ(3u, data().configAllowedOps());
  failOpcode(VX_DCMD_CFG_GET_ALLOWED_OPS, 0x0C, 1);
  EXPECT_EQ(0x0Cu, data().getConfigAllowedOps());
  EXPECT_EQ(0u, data().configAllowedOps());
}

// The clear: one request, no data and an all-zero mailbox; the firmware's status unchanged.
TEST_F(CtrlQueries, ClearEventLog) {
  emu::startRequestTrace();
  EXPECT_EQ(0u, data().clearEventLog());
  const std::vector<emu::TracedRequest> trace = emu::requestTrace();
  emu::stopRequestTrace();
  ASSERT_EQ(1u, trace.size());
  EXPECT_EQ(VX_DCMD_CTRL_EVENT_CLEAR, trace[0].opcode);
  EXPECT_EQ(std::vector<uint8_t>(12, 0), trace[0].mailbox);
  EXPECT_EQ(0u, trace[0].dataLength);
  VX_EVT_LOG_INFO *info = nullptr;
  ASSERT_EQ(0u, data().getEventLogInfo(&info));
  EXPECT_EQ(5242u, info->clearSeqNum);
  failOpcode(VX_DCMD_CTRL_EVENT_CLEAR, 0x0C, 1);
  EXPECT_EQ(0x0Cu, data().clearEventLog());
}

}  // namespace ctrl_queries_test
