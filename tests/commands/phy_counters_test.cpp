// The parts of the PHY, lane and drive-counter commands that read what a controller or drive
// handed over: speed values as typed, speed masks, and logs whose records do not fit.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "commands/drive/drv_op_status_cp.h"
#include "commands/phy/phy_lane_cp.h"
#include "core/json.h"

namespace phy_counters_test {

namespace {

TEST(PhyLaneSpeed, NormalisesToOneFractionalDigit) {
  const struct {
    const char *typed;
    const char *normalised;
  } cases[] = {
      {"3", "3.0"},      {"12", "12.0"},     {"1.5", "1.5"},        {"1.50", "1.5"},
      {"1.55", "Not_Valid"}, {"2.5", "2.5"}, {"3.", "Not_Valid"},   {"16", "16.0"},
      {"1.5x", "Not_Valid"}, {"0", "0.0"},   {"2.500", "2.5"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.normalised, normaliseSpeedText(c.typed)) << c.typed;
  }
}

TEST(PhyLaneSpeed, MasksAndCodesReadAsShown) {
  EXPECT_EQ("2.5,5,8", CtLaneCp::mapSpeed(0x7));
  EXPECT_EQ("", CtLaneCp::mapSpeed(0));
  EXPECT_EQ("16", CtLaneCp::mapSpeed(0xF8));
  EXPECT_STREQ("12.0Gb/s ", CtPhyCp::linkSpeedText(8));
  EXPECT_STREQ("Not In Range ", CtPhyCp::linkSpeedText(3));
  EXPECT_STREQ("Edge Expander", CtPhyCp::deviceTypeText(2 | 1u << 9));
  EXPECT_STREQ("STP Target", CtPhyCp::deviceTypeText(1u << 8));
  EXPECT_STREQ("-", CtPhyCp::deviceTypeText(0));
}

size_t memberCount(const json::Object &o) { return o.getCount(); }

TEST(DrivePhyLogs, SataRecordRunningPastTheLogEndsTheList) {
  uint8_t log[512] = {0};
  // 0x00B, two value words: 2.
  log[4] = 0x0B;
  log[5] = 0x20;
  log[6] = 2;
  // A vendor record starting 4 bytes before the end that claims 8 value bytes.
  log[508] = 0x01;
  log[509] = 0xC0;
  json::Object events;
  ShowDrvOpStatus::sataPhyEvents(log, sizeof log, events);
  EXPECT_EQ(1u, memberCount(events));  // the named counter; no "Details" from the cut record
}

TEST(DrivePhyLogs, SataFirstIdZeroGivesNothing) {
  uint8_t log[512] = {0};
  log[6] = 0x0B;  // behind the end mark
  json::Object events;
  ShowDrvOpStatus::sataPhyEvents(log, sizeof log, events);
  EXPECT_EQ(0u, memberCount(events));
}

TEST(DrivePhyLogs, SasDescriptorsBoundedByCountAndBuffer) {
  uint8_t log[512] = {0};
  log[11] = 2;
  log[12 + 3] = 44;
  log[12 + 35] = 9;       // first descriptor, invalid dwords 9
  log[60 + 3] = 44;
  log[60 + 39] = 4;       // second descriptor, disparity errors 4
  json::Array rows;
  ShowDrvOpStatus::sasPhyCounters(log, sizeof log, rows);
  EXPECT_EQ(2u, rows.Size());

  // 255 PHYs claimed: only the descriptors that fit whole are read.
  log[11] = 255;
  for (size_t at = 12; at + 3 < sizeof log; at += 48) log[at + 3] = 44;
  json::Array all;
  ShowDrvOpStatus::sasPhyCounters(log, sizeof log, all);
  EXPECT_EQ((512u - 12u) / 48u, all.Size());

  // A short log (the drive answered fewer bytes) gives no descriptor at all.
  json::Array none;
  ShowDrvOpStatus::sasPhyCounters(log, 40, none);
  EXPECT_EQ(0u, none.Size());
}

}  // namespace

}  // namespace phy_counters_test
