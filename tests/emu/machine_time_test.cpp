// Time acting on the emulated machine: a background operation that moves with the clock logs
// its progress and, when it ends, applies its end state once, as the commands then show it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "emu/state.h"
#include "emu/vki/events/event_log.h"
#include "tests/commands/command_run.h"

namespace machine_time_test {

namespace {

using test_support::fileText;

nlohmann::json fixture(const std::string &name) {
  std::ifstream in(test_support::fixturePath(name));
  return nlohmann::json::parse(in);
}

class MachineTime : public command_test::CommandRun {
 protected:
  void moveClock(uint64_t seconds) {
    machine.edit([seconds](nlohmann::json &m) {
      m["clock"]["offset_ms"] = m["clock"]["offset_ms"].get<uint64_t>() + seconds * 1000;
    });
  }
  std::vector<emu::EventEntry> eventsAfter(uint32_t seq) {
    std::vector<emu::EventEntry> after;
    for (const emu::EventEntry &e : emu::eventEntries(machine.state()["ports"][1]["controller"])) {
      if (e.seq > seq) after.push_back(e);
    }
    return after;
  }
};

// The drive rebuilds from 40 % at a rate that ends it in an hour: until then the drive shows
// Rbld and its group Dgrd, the progress milestones are logged as they pass, and after the hour
// the drive is Onln, the group Optl, and the log holds the end and the state changes, once.
TEST_F(MachineTime, RebuildAtFortyPercentEndsAfterAnHour) {
  machine.setState(fixture("rebuild_at_40.json"));
  const uint32_t start = emu::eventCounters(machine.state()["ports"][1]["controller"]).newest;
  ASSERT_EQ(0, run("/c0 show"));
  EXPECT_NE(std::string::npos, printed.find("252:2    10 Rbld")) << printed;
  EXPECT_NE(std::string::npos, printed.find(" 0 -   -   -        -   RAID5 Dgrd")) << printed;
  EXPECT_TRUE(eventsAfter(start).empty());

  moveClock(3540);
  ASSERT_EQ(0, run("/c0 show"));
  EXPECT_NE(std::string::npos, printed.find("252:2    10 Rbld")) << printed;
  std::vector<emu::EventEntry> events = eventsAfter(start);
  ASSERT_EQ(5u, events.size()) << "50 % to 90 %";
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(0x0511u, events[i].code);
    EXPECT_EQ(emu::kEvtClassProgress, events[i].eventClass);
    EXPECT_EQ("Rebuild on drive 252:2 (device 10) at " + std::to_string(50 + 10 * i) + "%",
              events[i].text);
  }

  moveClock(60);
  ASSERT_EQ(0, run("/c0 show"));
  EXPECT_NE(std::string::npos, printed.find("252:2    10 Onln")) << printed;
  EXPECT_NE(std::string::npos, printed.find(" 0 -   -   -        -   RAID5 Optl")) << printed;
  EXPECT_EQ(std::string::npos, printed.find("RAID5 Dgrd")) << printed;
  events = eventsAfter(start);
  ASSERT_EQ(8u, events.size());
  const std::vector<std::pair<uint32_t, std::string>> ends = {
      {0x0512, "Rebuild complete on drive 252:2 (device 10)"},
      {emu::kEvtPdStateChange, "Drive 252:2 (device 10) changed from Rebuild to Online"},
      {emu::kEvtLdStateChange, "VD 0 changed from Degraded to Optimal"}};
  for (size_t i = 0; i < ends.size(); ++i) {
    EXPECT_EQ(ends[i].first, events[5 + i].code);
    EXPECT_EQ(ends[i].second, events[5 + i].text);
  }
  for (size_t i = 1; i < events.size(); ++i) {
    EXPECT_EQ(events[i - 1].seq + 1, events[i].seq);
    EXPECT_LE(events[i - 1].time, events[i].time);
  }
  // The end happened 3600 s after the 40 % the machine started from.
  EXPECT_EQ(events[0].time + 3000, events[5].time);

  const std::string saved = fileText(machine.path());
  ASSERT_EQ(0, run("/c0 show"));
  EXPECT_NE(std::string::npos, printed.find("252:2    10 Onln")) << printed;
  EXPECT_EQ(saved, fileText(machine.path())) << "nothing applied twice, nothing written";
}

// A paused or fixed operation stands still however long the machine runs.
TEST_F(MachineTime, PausedAndFixedOperationsStandStill) {
  nlohmann::json m = fixture("rebuild_at_40.json");
  m["patch"][1]["value"] = {{{"kind", "rebuild"}, {"progress", 26214}}};
  m["patch"].push_back({{"op", "add"}, {"path", "/ports/1/controller/config/lds/0/operations"},
                        {"value", {{{"kind", "cc"}, {"started_ms", 1000}, {"duration_s", 60},
                                    {"paused_ms", 2000}}}}});
  machine.setState(m);
  const uint32_t start = emu::eventCounters(machine.state()["ports"][1]["controller"]).newest;
  moveClock(86400);
  ASSERT_EQ(0, run("/c0 show"));
  EXPECT_NE(std::string::npos, printed.find("252:2    10 Rbld")) << printed;
  EXPECT_TRUE(eventsAfter(start).empty());
}

// Each running operation keeps its own progress: a drive or virtual drive that lists two of
// one kind is damage, named once, and no time passes on it (no progress is logged again and
// again, and the file stays as it was).
TEST_F(MachineTime, TwoOperationsOfOneKindOnOneDeviceAreDamage) {
  const nlohmann::json halfway = {{"kind", "patrol_read"}, {"started_ms", 0}, {"duration_s", 14400}};
  nlohmann::json cc = halfway;
  cc["kind"] = "cc";
  const struct {
    const char *path;
    nlohmann::json operations;
    const char *named;
  } cases[] = {
      {"/ports/1/controller/drives/0/operations", {halfway, halfway},
       "runs two operations of kind \"patrol_read\""},
      {"/ports/1/controller/config/lds/0/operations", {cc, cc}, "runs two operations of kind \"cc\""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    const nlohmann::json file = {{"extends", "default"},
                                 {"clock", {{"pinned_ms", 7200000}}},
                                 {"patch", {{{"op", "add"}, {"path", c.path}, {"value", c.operations}}}}};
    machine.writeFile(file.dump());
    const std::string before = fileText(machine.path());
    std::string error;
    for (int i = 0; i < 2; ++i) {
      EXPECT_NE(0, run("/c0 show"));
      error += noted;
    }
    EXPECT_NE(std::string::npos, error.find(c.named)) << error;
    EXPECT_EQ(before, fileText(machine.path()));
  }
}

} // namespace

}  // namespace machine_time_test
