// The consistency-check schedule and patrol read in both record forms, their status records,
// and the controller's clock converted in zones with and without daylight saving.
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "tests/data/ctrl_data_support.h"
#include "wire/vki/opcodes.h"

namespace ctrl_schedules_test {

namespace {

// Zones given by rule, so that no zone database is needed: Central Europe (daylight saving in
// summer), south-east Australia (daylight saving in the southern summer, so at 2000-01-01)
// and one without daylight saving.
const char *const kEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
const char *const kAustralia = "AEST-10AEDT,M10.1.0,M4.1.0/3";
const char *const kNoDst = "JST-9";

std::vector<uint16_t> items(const ArrayList<uint16_t> &list) {
  std::vector<uint16_t> out;
  for (uint16_t i = 0; i < list.getCount(); ++i) out.push_back(list.get(i));
  return out;
}

class CtrlSchedules : public CtrlDataTest {
 protected:
  void SetUp() override { open("ctrl_plain.json"); }
};

} // namespace

TEST_F(CtrlSchedules, ListedVirtualDrivesInBothForms) {
  ArrayList<uint16_t> cc, pr;
  EXPECT_EQ(0u, data().getCcSchedExcludedLdList(&cc));
  EXPECT_EQ(0u, data().getPRSchedExcludedLdList(&pr));
  EXPECT_EQ((std::vector<uint16_t>{0, 9}), items(cc));
  EXPECT_EQ((std::vector<uint16_t>{3}), items(pr));
  // The short form lists them as a map: ids in ascending order.
  open("ctrl_extended_vd.json");
  ArrayList<uint16_t> ccShort, prShort;
  EXPECT_EQ(0u, data().getCcSchedExcludedLdList(&ccShort));
  EXPECT_EQ(0u, data().getPRSchedExcludedLdList(&prShort));
  EXPECT_EQ((std::vector<uint16_t>{0, 9, 200}), items(ccShort));
  EXPECT_EQ((std::vector<uint16_t>{0, 9, 255}), items(prShort));
}

TEST_F(CtrlSchedules, AnEmptyList) {
  editController([](nlohmann::json &c) { c["cc_schedule"]["lds"] = nlohmann::json::array(); });
  ArrayList<uint16_t> cc;
  EXPECT_EQ(0u, data().getCcSchedExcludedLdList(&cc));
  EXPECT_EQ(0, cc.getCount());
}

TEST_F(CtrlSchedules, ACountBeyondTheRecordIsCut) {
  // A long-form patrol-read reply claiming 255 excluded drives: the record holds 96.
  ASSERT_EQ(0u, data().getCtlrInfo());
  machine().addFault({{"port", 1}, {"opcode", "0x01070200"}, {"action", "reply"},
                      {"count", 1}, {"fill", 1}, {"data", "010800FF"}});
  ArrayList<uint16_t> pr;
  EXPECT_EQ(0u, data().getPRSchedExcludedLdList(&pr));
  EXPECT_EQ(96, pr.getCount());
  EXPECT_EQ(0x0101, pr.get(95));
}

TEST_F(CtrlSchedules, TheScheduleIsReadOnceThePatrolReadEveryTime) {
  for (const char *fixture : {"ctrl_plain.json", "ctrl_extended_vd.json"}) {
    open(fixture);
    ASSERT_EQ(0u, data().getCtlrInfo());
    resetExchanges();
    uint8_t mode = 9;
    uint32_t delay = 0;
    EXPECT_EQ(0u, data().getCcSchedMode(&mode));
    EXPECT_EQ(0u, data().getCcSchedExecDelay(&delay));
    EXPECT_EQ(1, mode);
    EXPECT_EQ(604800u, delay);
    EXPECT_EQ(1u, exchanges()) << fixture;
    EXPECT_EQ(1, data().getPrMode());
    EXPECT_EQ(8, data().getPrConcurrentPd());
    EXPECT_EQ(604800u, data().getPrExecDelay());
    EXPECT_EQ(4u, exchanges()) << fixture;
  }
}

TEST_F(CtrlSchedules, StatusRecords) {
  uint8_t state = 9, done = 9;
  uint32_t iterations = 0;
  EXPECT_EQ(0u, data().getCcSchedState(&state));
  EXPECT_EQ(0u, data().getCcSchedNumIteration(&iterations));
  EXPECT_EQ(0u, data().getCcSchedNumLdDone(&done));
  EXPECT_EQ(0, state);
  EXPECT_EQ(14u, iterations);
  EXPECT_EQ(0, done);
  EXPECT_EQ(3u, exchanges());
  EXPECT_EQ(2, data().getPrState());
  EXPECT_EQ(52u, data().getPrNumIteration());
  EXPECT_EQ(5, data().getPrNumPdComplete());
  // Drives done count only while patrol read is active.
  editController([](nlohmann::json &c) { c["pr_status"] = {{"state", 1}, {"num_done", 5}}; });
  EXPECT_EQ(0, data().getPrNumPdComplete());
}

TEST_F(CtrlSchedules, ValueGettersAnswerTheirFallbackOnFailure) {
  failOpcode(VX_DCMD_CTRL_PR_GET_PROPERTIES, 0x0C);
  failOpcode(VX_DCMD_CTRL_PR_GET_STATUS, 0x0C);
  EXPECT_EQ(0, data().getPrMode());
  EXPECT_EQ(0u, data().getPrExecDelay());
  EXPECT_EQ(0, data().getPrConcurrentPd());
  EXPECT_EQ(3, data().getPrState());
  EXPECT_EQ(0u, data().getPrNumIteration());
  EXPECT_EQ(0, data().getPrNumPdComplete());
  uint8_t v = 9;
  EXPECT_EQ(0x0Cu, data().getMaxConcurrentPD(&v));
  EXPECT_EQ(9, v);
}

TEST_F(CtrlSchedules, SsdPatrolReadComesFromThePatrolReadRecord) {
  uint8_t status = 9;
  EXPECT_EQ(0u, data().getSSDPrStatus(&status));
  EXPECT_EQ(1, status);
  failOpcode(VX_DCMD_CTRL_GET_PROPERTIES, 0x0C);
  reopen();
  status = 9;
  EXPECT_EQ(0x0Cu, data().getSSDPrStatus(&status));
  EXPECT_EQ(9, status);
}

TEST_F(CtrlSchedules, ControllersWithoutSchedules) {
  // Answered 2 for a controller that has no schedule; the getters hand that on.
  failOpcode(VX_DCMD_CTRL_CC_SCHED_PROPERTIES_GET, 2);
  failOpcode(VX_DCMD_CTRL_CC_SCHED_STATUS_GET, 2);
  uint8_t v = 9;
  std::tm start = {};
  EXPECT_EQ(2u, data().getCcSchedMode(&v));
  EXPECT_EQ(2u, data().getCcSchedState(&v));
  EXPECT_EQ(2u, data().getCcSchedStartTime(&start));
  EXPECT_EQ(9, v);
}

TEST(CtrlClock, DaylightSavingBias) {
  {
    ScopedTimeZone zone(kEurope);
    EXPECT_EQ(3600, AdapterDataVki::getdstInSec());
  }
  {
    ScopedTimeZone zone(kAustralia);
    EXPECT_EQ(3600, AdapterDataVki::getdstInSec());
  }
  {
    ScopedTimeZone zone(kNoDst);
    EXPECT_EQ(0, AdapterDataVki::getdstInSec());
  }
}

TEST(CtrlClock, FirmwareTimesAreLocalWallClockTime) {
  struct Case {
    const char *zone;
    uint32_t seconds;
    int year, month, day, hour, minute;
  } const cases[] = {
      // The epoch itself, in standard time, in daylight saving time and without it.
      {kEurope, 0, 2000, 1, 1, 0, 0},
      {kAustralia, 0, 2000, 1, 1, 0, 0},
      {kNoDst, 0, 2000, 1, 1, 0, 0},
      // 2000-07-01 12:30 (182 days and 12.5 hours): summer in Europe.
      {kEurope, 182 * 86400 + 45000, 2000, 7, 1, 12, 30},
      {kAustralia, 182 * 86400 + 45000, 2000, 7, 1, 12, 30},
      {kNoDst, 182 * 86400 + 45000, 2000, 7, 1, 12, 30},
  };
  for (const Case &c : cases) {
    ScopedTimeZone zone(c.zone);
    std::tm t = AdapterDataVki::firmwareTimeToLocal(c.seconds);
    EXPECT_EQ(c.year, t.tm_year + 1900) << c.zone << " " << c.seconds;
    EXPECT_EQ(c.month, t.tm_mon + 1) << c.zone << " " << c.seconds;
    EXPECT_EQ(c.day, t.tm_mday) << c.zone << " " << c.seconds;
    EXPECT_EQ(c.hour, t.tm_hour) << c.zone << " " << c.seconds;
    EXPECT_EQ(c.minute, t.tm_min) << c.zone << " " << c.seconds;
  }
}

TEST_F(CtrlSchedules, StartTimesOfBothSchedules) {
  ScopedTimeZone zone(kEurope);
  // The schedule starts at the epoch; patrol read 182 days later (in summer).
  std::tm cc = {}, pr = {};
  EXPECT_EQ(0u, data().getCcSchedStartTime(&cc));
  EXPECT_EQ(100, cc.tm_year);
  EXPECT_EQ(0, cc.tm_mon);
  EXPECT_EQ(1, cc.tm_mday);
  EXPECT_EQ(0, cc.tm_hour);
  EXPECT_EQ(0u, data().getPatrolReadSchedStartTime(&pr));
  EXPECT_EQ(6, pr.tm_mon);
  EXPECT_EQ(1, pr.tm_mday);
  EXPECT_EQ(0, pr.tm_hour);
}

}  // namespace ctrl_schedules_test
